/*
 * Moves positions between two ellipsoids, in geographic or geocentric form. CDatumShift uses a
 * Helmert transformation with an optional rotation centre; its setters hold the forward values,
 * and ComputeInverse completes the reverse ones on first use. Direction is no argument: Side
 * derives it from the ellipsoid pointer a point carries, so SetEllipsoids must come first and
 * points must hold those same pointers. CFixedHeightShift runs the Helmert step at substitute
 * heights, CMolodensky replaces it with direct differences in latitude, longitude and height, and
 * CED50WGS84Sea joins it to an inner step between ED50 and an intermediate ED87 ellipsoid.
 */
#include "geodesy_legacy/datum_shift.h"

#include <cmath>

namespace {

constexpr double kArcSecond = 4.84813681109536e-6;
constexpr double kRadToArcSec = 57.29577951308232 * 3600.0;

// Row-major 3 by 3 product. The result is built in a local array because BuildRotation passes m_r
// as both the left factor and the output.
void Multiply(const double* a, const double* b, double* out)
{
    double r[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
    for (int i = 0; i < 9; ++i)
        out[i] = r[i];
}

void RotX(double a, double* m)
{
    const double c = std::cos(a), s = std::sin(a);
    const double r[9] = {1, 0, 0, 0, c, -s, 0, s, c};
    for (int i = 0; i < 9; ++i)
        m[i] = r[i];
}

void RotY(double b, double* m)
{
    const double c = std::cos(b), s = std::sin(b);
    const double r[9] = {c, 0, s, 0, 1, 0, -s, 0, c};
    for (int i = 0; i < 9; ++i)
        m[i] = r[i];
}

void RotZ(double g, double* m)
{
    const double c = std::cos(g), s = std::sin(g);
    const double r[9] = {c, -s, 0, s, c, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i)
        m[i] = r[i];
}

// Unlike Multiply this writes straight to out, so out must not be the same array as v.
void Apply(const double* m, const double* v, double* out)
{
    out[0] = m[0] * v[0] + m[1] * v[1] + m[2] * v[2];
    out[1] = m[3] * v[0] + m[4] * v[1] + m[5] * v[2];
    out[2] = m[6] * v[0] + m[7] * v[1] + m[8] * v[2];
}

} // namespace

CDatumShift::CDatumShift()
{
    // Indices 0, 4 and 8 are the diagonal, so both matrices start as the identity.
    for (int i = 0; i < 9; ++i)
        m_r[i] = m_rInv[i] = (i % 4 == 0) ? 1.0 : 0.0;
}

int CDatumShift::Initialize(const double*)
{
    return 0;
}

int CDatumShift::SetModel(int)
{
    return 0;
}

int CDatumShift::Prepare()
{
    return 0;
}

void CDatumShift::Notify(int) {}

void CDatumShift::GridToGeographic(const CGridPoint&, CGeographicPoint&) {}

void CDatumShift::GeographicToGrid(const CGeographicPoint&, CGridPoint&) {}

// Returns 1 for a point on the source ellipsoid, -1 on the target and 0 on neither. Pointers are
// compared, not axes, so an equal ellipsoid held in another object gives 0. The source is tested
// first and wins if both pointers are the same.
int CDatumShift::Side(const CNamedPoint& point) const
{
    if (point.GetEllipsoid() == m_from)
        return 1;
    if (point.GetEllipsoid() == m_to)
        return -1;
    return 0;
}

void CDatumShift::GeographicToGeographic(const CGeographicPoint& in, CGeographicPoint& out)
{
    Geographic(in, out, true);
}

// Runs the plain Helmert step even in a derived class. CFixedHeightShift relies on this: its own
// geocentric method calls its geographic one, so going through the override would recurse without
// end.
void CDatumShift::HelmertGeographic(const CGeographicPoint& in, CGeographicPoint& out)
{
    Geographic(in, out, false);
}

void CDatumShift::ToGeocentric(const CGeographicPoint& in, CGeocentricPoint& out, bool virtualStep)
{
    // Works on a copy because ApplyEllipsoidGrid alters the point and the caller's input is const.
    // The grid is applied with false before leaving the source ellipsoid and with true after
    // arriving on the target.
    CGeographicPoint corrected(in.GetEllipsoid());
    corrected.Latitude = in.Latitude;
    corrected.Longitude = in.Longitude;
    corrected.Height = in.Height;
    corrected.ApplyEllipsoidGrid(false);
    CGeocentricPoint geocentric;
    in.GetEllipsoid()->GeographicToGeocentric(corrected, geocentric);
    if (virtualStep)
        GeocentricToGeocentric(geocentric, out);
    else
        CDatumShift::GeocentricToGeocentric(geocentric, out);
}

void CDatumShift::Geographic(const CGeographicPoint& in, CGeographicPoint& out, bool virtualStep)
{
    if (Side(in) == 0)
        return;
    CGeocentricPoint geocentric;
    ToGeocentric(in, geocentric, virtualStep);
    // An overridden geocentric step may return without setting a result; there is then no
    // ellipsoid to convert on, and out stays untouched.
    if (geocentric.GetEllipsoid() == nullptr)
        return;
    geocentric.GetEllipsoid()->GeocentricToGeographic(geocentric, out);
    out.ApplyEllipsoidGrid(true);
}

void CDatumShift::GeographicToGeocentric(const CGeographicPoint& in, CGeocentricPoint& out)
{
    if (Side(in) != 0)
        ToGeocentric(in, out, true);
}

void CDatumShift::GeocentricToGeographic(const CGeocentricPoint& in, CGeographicPoint& out)
{
    if (Side(in) == 0)
        return;
    CGeocentricPoint geocentric;
    GeocentricToGeocentric(in, geocentric);
    if (geocentric.GetEllipsoid() == nullptr)
        return;
    geocentric.GetEllipsoid()->GeocentricToGeographic(geocentric, out);
    out.ApplyEllipsoidGrid(true);
}

// Forward is scale * R * (p - c) + c + t; reverse has the same form with the inverse members. The
// ellipsoid written to out marks the side reached, so passing the result in again goes back. A
// point on neither ellipsoid leaves out unchanged.
void CDatumShift::GeocentricToGeocentric(const CGeocentricPoint& in, CGeocentricPoint& out)
{
    const int side = Side(in);
    if (side == 0)
        return;
    // Copied first: the output may be the input.
    const double p[3] = {in.X, in.Y, in.Z};
    double d[3], r[3];
    if (side > 0) {
        for (int i = 0; i < 3; ++i)
            d[i] = p[i] - m_c[i];
        Apply(m_r, d, r);
        out.X = m_scale * r[0] + m_c[0] + m_t[0];
        out.Y = m_scale * r[1] + m_c[1] + m_t[1];
        out.Z = m_scale * r[2] + m_c[2] + m_t[2];
        out.SetEllipsoid(m_to);
    } else {
        // Setters only partly update the inverse, as it depends on the scale, rotation,
        // translation and centre together; it is completed here, once all of them are known.
        if (!m_inverseReady)
            ComputeInverse();
        for (int i = 0; i < 3; ++i)
            d[i] = p[i] - m_cInv[i];
        Apply(m_rInv, d, r);
        out.X = m_scaleInv * r[0] + m_cInv[0] + m_tInv[0];
        out.Y = m_scaleInv * r[1] + m_cInv[1] + m_tInv[1];
        out.Z = m_scaleInv * r[2] + m_cInv[2] + m_tInv[2];
        out.SetEllipsoid(m_from);
    }
}

// Gives the translation that undoes the given one. Without a centre, and for a method kind other
// than 2, it must be turned and scaled into the reverse frame, as in ComputeInverse; otherwise a
// change of sign is used.
void CDatumShift::ReverseVector(const CGeocentricPoint& vector, CGeocentricPoint& out)
{
    const double v[3] = {vector.X, vector.Y, vector.Z};
    if (m_methodKind != 2 && m_centreMode == 0) {
        double r[3];
        Apply(m_rInv, v, r);
        out.X = -m_scaleInv * r[0];
        out.Y = -m_scaleInv * r[1];
        out.Z = -m_scaleInv * r[2];
    } else {
        out.X = -v[0];
        out.Y = -v[1];
        out.Z = -v[2];
    }
    out.SetEllipsoid(m_to);
}

int CDatumShift::ComputeInverse()
{
    m_inverseReady = 1;
    // Solving p = s * R * q + t for q gives (1/s) * Rinv * p - (1/s) * Rinv * t, so the second
    // term becomes the reverse translation.
    if (m_centreMode == 0) {
        m_scaleInv = 1.0 / m_scale;
        double r[3];
        Apply(m_rInv, m_t, r);
        for (int i = 0; i < 3; ++i) {
            m_tInv[i] = -m_scaleInv * r[i];
            m_cInv[i] = 0.0;
        }
    } else if (m_centreMode == 1) {
        m_scaleInv = 1.0 / m_scale;
        // The reverse rotation turns about the shifted centre c + t. Adding m_cInv and m_tInv then
        // gives c again: for c = 100 and t = 5 they are 105 and -5.
        for (int i = 0; i < 3; ++i) {
            m_tInv[i] = -m_t[i];
            m_cInv[i] = m_c[i] + m_t[i];
        }
    }
    return 1;
}

// Exact comparison, so the smallest parameter counts. The centre is not tested because it cancels
// when there is neither rotation nor scale change: (p - c) + c = p.
int CDatumShift::IsIdentity() const
{
    return m_scale == 1.0 && m_t[0] == 0.0 && m_t[1] == 0.0 && m_t[2] == 0.0 && m_wx == 0.0 && m_wy == 0.0 &&
           m_wz == 0.0;
}

void CDatumShift::SetParameters(const DatumTransformationRecord& record)
{
    // Indexing from dX relies on dX, dY and dZ being adjacent doubles in the record.
    for (int i = 0; i < 3; ++i)
        m_t[i] = (&record.dX)[i];
    for (int i = 0; i < 3; ++i)
        m_tInv[i] = -m_t[i];
    // The kind has to be stored before BuildRotation, which selects the matrix by it. An
    // out-of-range kind or unit keeps the previous setting.
    if (record.methodKind >= 0 && record.methodKind <= 2)
        m_methodKind = record.methodKind;
    if (record.rotationUnit == 0 || record.rotationUnit == 1)
        m_rotationUnit = record.rotationUnit;
    m_convention = record.flags & 1;
    // Unit 0 is arc seconds and unit 1 is microradians; a rotation of 2 in unit 0 becomes about
    // 9.696e-6 rad. Convention 1 turns the opposite way, so its sign is flipped here and the
    // matrices need only one form.
    double factor = m_rotationUnit == 0 ? kArcSecond : 1e-6;
    if (m_convention == 1)
        factor = -factor;
    BuildRotation(factor, record.rX, record.rY, record.rZ);
    const double s = 1.0 + record.ppm * 1e-6;
    // A value of -1000000 ppm would give scale 0 and no inverse, so the former scale is kept.
    if (s != 0.0)
        m_scale = s;
    m_scaleInv = m_methodKind == 2 ? 2.0 - m_scale : 1.0 / m_scale;
    ResetInverseFlag();
    // Loading a record drops any rotation centre, so SetCentre must be called after this method.
    m_centreMode = 0;
    for (int i = 0; i < 3; ++i)
        m_c[i] = m_cInv[i] = 0.0;
}

int CDatumShift::SetTranslation(double dX, double dY, double dZ)
{
    m_t[0] = dX;
    m_t[1] = dY;
    m_t[2] = dZ;
    for (int i = 0; i < 3; ++i)
        m_tInv[i] = -m_t[i];
    ResetInverseFlag();
    return m_methodKind == 2 ? 1 : 0;
}

// Accepts kinds 3 and 4 as well, which SetParameters refuses. The kind is set first because the
// matrix built next depends on it.
void CDatumShift::SetRotations(int methodKind, int convention, int unit, double wx, double wy, double wz)
{
    if (methodKind >= 0 && methodKind <= 4)
        m_methodKind = methodKind;
    SetRotations(convention, unit, wx, wy, wz);
}

void CDatumShift::SetRotations(int convention, int unit, double wx, double wy, double wz)
{
    if (unit == 0 || unit == 1)
        m_rotationUnit = unit;
    if (convention == 0 || convention == 1)
        m_convention = convention;
    double factor = m_rotationUnit == 0 ? kArcSecond : 1e-6;
    if (m_convention == 1)
        factor = -factor;
    BuildRotation(factor, wx, wy, wz);
}

// Takes angles in radians with their sign already in the form of convention 0. The convention is
// recorded, which affects Describe, but does not flip the sign here.
void CDatumShift::SetRotations(int convention, double wx, double wy, double wz)
{
    if (convention == 0 || convention == 1)
        m_convention = convention;
    BuildRotation(1.0, wx, wy, wz);
}

void CDatumShift::BuildRotation(double factor, double wx, double wy, double wz)
{
    // The members keep the signed radians, which IsIdentity and Describe read later.
    const double a = m_wx = wx * factor;
    const double b = m_wy = wy * factor;
    const double c = m_wz = wz * factor;
    double x[9], y[9], z[9];
    RotX(a, x);
    RotY(b, y);
    RotZ(c, z);
    // Kinds 1 and 2 use the small-angle matrix. The others multiply full rotations, and the
    // rightmost factor acts first: X, Y, Z by default, Z, Y, X for kind 3, and Y, X, Z for kind 4.
    switch (m_methodKind) {
    case 1:
    case 2: {
        const double r[9] = {1, -c, b, c, 1, -a, -b, a, 1};
        for (int i = 0; i < 9; ++i)
            m_r[i] = r[i];
        break;
    }
    case 3:
        Multiply(x, y, m_r);
        Multiply(m_r, z, m_r);
        break;
    case 4:
        Multiply(z, x, m_r);
        Multiply(m_r, y, m_r);
        break;
    default:
        Multiply(z, y, m_r);
        Multiply(m_r, x, m_r);
        break;
    }
    // The small-angle matrix is not orthogonal, so kind 1 uses its closed-form inverse, where k is
    // one over the determinant. The transpose used for the other kinds is exact for full rotations
    // and correct to first order for kind 2.
    if (m_methodKind == 1) {
        const double k = 1.0 / (1.0 + a * a + b * b + c * c);
        const double r[9] = {1 + a * a, a * b + c, a * c - b, a * b - c, 1 + b * b,
                             b * c + a, a * c + b, b * c - a, 1 + c * c};
        for (int i = 0; i < 9; ++i)
            m_rInv[i] = k * r[i];
    } else {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                m_rInv[i * 3 + j] = m_r[j * 3 + i];
    }
    ResetInverseFlag();
}

void CDatumShift::SetScale(double s)
{
    if (s != 0.0)
        m_scale = s;
    m_scaleInv = m_methodKind == 2 ? 2.0 - m_scale : 1.0 / m_scale;
    ResetInverseFlag();
}

void CDatumShift::SetScalePpm(double ppm)
{
    SetScale(1.0 + ppm * 1e-6);
}

// Mode 0 clears the centre and mode 1 stores the given one; another mode leaves both as they are.
// Since m_cInv includes the translation, a later SetTranslation makes it out of date until
// ComputeInverse runs.
void CDatumShift::SetCentre(int mode, double x0, double y0, double z0)
{
    if (mode == 0) {
        m_centreMode = 0;
        for (int i = 0; i < 3; ++i)
            m_c[i] = m_cInv[i] = 0.0;
    } else if (mode == 1) {
        m_centreMode = 1;
        m_c[0] = x0;
        m_c[1] = y0;
        m_c[2] = z0;
        for (int i = 0; i < 3; ++i)
            m_cInv[i] = m_c[i] + m_t[i];
    }
    ResetInverseFlag();
}

void CDatumShift::SetCentre(const RotationCentreRecord& record)
{
    // A flag other than 0 or 1 keeps the current mode, but if that mode is 1 the record's
    // coordinates still replace the centre.
    const int mode = record.flag == 0 ? 0 : record.flag == 1 ? 1 : m_centreMode;
    SetCentre(mode, record.x, record.y, record.z);
}

// Only the pointers are kept, so both ellipsoids must outlive their use here. The inverse needs no
// reset because it does not depend on them.
void CDatumShift::SetEllipsoids(const CEllipsoid* from, const CEllipsoid* to)
{
    m_from = from;
    m_to = to;
}

void CDatumShift::UseGeographicForGridDatum(const DatumRecord& datum)
{
    if (datum.GetOptionType() == 3)
        m_coordinateKind = 1;
}

std::ostream& CDatumShift::Describe(std::ostream& out) const
{
    out << "Datumshift From " << (m_from ? m_from->GetName().GetString() : "") << " To "
        << (m_to ? m_to->GetName().GetString() : "") << std::endl;
    out << " dX: " << m_t[0] << " dY: " << m_t[1] << " dZ: " << m_t[2] << "\n";
    // Undoes the conversion to radians and, for convention 1, the sign flip: a record value of 2
    // arc seconds is held as -9.696e-6 rad and printed as 2 again.
    const double k = m_convention == 0 ? kRadToArcSec : -kRadToArcSec;
    out << (m_convention == 0 ? "Position Vector Rotation: " : "Coordinate Frame Rotation: ");
    out << " RX: " << m_wx * k << '"' << " RY: " << m_wy * k << '"' << " RZ: " << m_wz * k << '"' << "\n";
    out << "scale: " << (m_scale - 1.0) * 1e6 << " ppm" << std::endl;
    return out;
}

// --- fixed heights ---------------------------------------------------------

int CFixedHeightShift::SetModel(int shiftModelId)
{
    if (shiftModelId == 159 || shiftModelId == 9281)
        m_variant = 1;
    return m_variant != 0;
}

int CFixedHeightShift::Prepare()
{
    if (m_variant != 1)
        return 1;
    // Level 4 only (name and axes), "to" first.
    if (m_to != nullptr && m_to->IsBessel1841() == 4) {
        m_fromHeight = 43.0;
        m_toHeight = 0.0;
    } else if (m_from != nullptr && m_from->IsBessel1841() == 4) {
        m_fromHeight = 0.0;
        m_toHeight = 43.0;
    }
    m_active = true;
    return 1;
}

void CFixedHeightShift::GeographicToGeographic(const CGeographicPoint& in, CGeographicPoint& out)
{
    const int side = Side(in);
    if (side == 0)
        return;
    CGeographicPoint point(in.GetEllipsoid());
    point.Latitude = in.Latitude;
    point.Longitude = in.Longitude;
    point.Height = in.Height;
    double offset = 0.0;
    // The Helmert step runs at the fixed height and the difference is added back afterwards, so
    // latitude and longitude do not depend on the input height. For example, 50 m on the 43 m side
    // is shifted at 43 m and 7 m is added to the result.
    if (m_active) {
        const double fixed = side > 0 ? m_fromHeight : m_toHeight;
        offset = in.Height - fixed;
        point.Height = fixed;
    }
    HelmertGeographic(point, out);
    out.Height += offset;
}

void CFixedHeightShift::GeographicToGeocentric(const CGeographicPoint& in, CGeocentricPoint& out)
{
    if (Side(in) == 0)
        return;
    CGeographicPoint result;
    GeographicToGeographic(in, result);
    result.GetEllipsoid()->GeographicToGeocentric(result, out);
}

void CFixedHeightShift::GeocentricToGeographic(const CGeocentricPoint& in, CGeographicPoint& out)
{
    if (Side(in) == 0)
        return;
    CGeographicPoint point;
    in.GetEllipsoid()->GeocentricToGeographic(in, point);
    GeographicToGeographic(point, out);
}

// Goes through geographic coordinates on both sides, because the height can only be replaced
// there.
void CFixedHeightShift::GeocentricToGeocentric(const CGeocentricPoint& in, CGeocentricPoint& out)
{
    if (Side(in) == 0)
        return;
    CGeographicPoint point;
    in.GetEllipsoid()->GeocentricToGeographic(in, point);
    CGeographicPoint result;
    GeographicToGeographic(point, result);
    result.GetEllipsoid()->GeographicToGeocentric(result, out);
}

// --- Molodensky ------------------------------------------------------------

int CMolodensky::SetModel(int)
{
    // The model id is not used: variant 3, the averaged two-pass form, is chosen for each id.
    m_variant = 3;
    return 1;
}

int CMolodensky::Prepare()
{
    if (m_from == nullptr || m_to == nullptr)
        return 1;
    // Differences are target minus source and are kept for both directions; Shift reverses the
    // sign when going back.
    m_da = m_to->GetA() - m_from->GetA();
    m_df = m_to->GetF() - m_from->GetF();
    if (m_variant == 1) {
        // Products that do not depend on the position, computed once per ellipsoid so that Shift
        // can take the set belonging to the side it starts from.
        m_aFrom = m_from->GetA() / m_from->GetB() * m_df;
        m_aTo = m_to->GetA() / m_to->GetB() * m_df;
        m_bFrom = m_from->GetB() / m_from->GetA() * m_df;
        m_bTo = m_to->GetB() / m_to->GetA() * m_df;
        m_eFrom = m_from->GetE2() / m_from->GetA() * m_da;
        m_eTo = m_to->GetE2() / m_to->GetA() * m_da;
        m_dFrom = m_from->GetA() * m_da;
        m_dTo = m_to->GetA() * m_da;
    } else {
        // The factor turns radians to arc seconds and back to radians, so it is 1 to within
        // rounding.
        m_k = 1.0 / std::sin(kArcSecond) / 3600.0 * (3.14159265358979323846 / 180.0);
        m_sFrom = m_from->GetA() * m_df + m_from->GetF() * m_da;
        m_sTo = m_to->GetA() * m_df + m_to->GetF() * m_da;
    }
    return 1;
}

namespace {

struct Abridged
{
    double dLat, dLon, dH;
};

// Abridged Molodensky differences, in radians and metres; the input height is not needed. At
// latitude 0 and longitude 0 with t = (10, 20, 30), the terms are a = 20, u = 10 and v = 30,
// giving dLon = 20 / n, dLat = 30 / m and dH = 10 - da.
Abridged AbridgedTerms(const CEllipsoid& e, double s, double da, const double* t, double lat, double lon)
{
    const double sinLat = std::sin(lat), cosLat = std::cos(lat);
    const double a = -t[0] * std::sin(lon) + t[1] * std::cos(lon);
    const double b = t[0] * std::cos(lon) + t[1] * std::sin(lon);
    const double u = t[2] * sinLat + b * cosLat;
    const double v = t[2] * cosLat - b * sinLat;
    const double m = e.Rho(sinLat), n = e.Nu(sinLat);
    return {(2.0 * s * sinLat * cosLat + v) / m, a / (n * cosLat), s * sinLat * sinLat + u - da};
}

} // namespace

void CMolodensky::Shift(const CGeographicPoint& in, CGeographicPoint& out) const
{
    const int side = Side(in);
    double lat = in.Latitude, lon = in.Longitude, h = in.Height;
    // A point on neither ellipsoid is copied through with its own ellipsoid, whereas the base
    // class leaves the output alone.
    if (side == 0) {
        out.Latitude = lat;
        out.Longitude = lon;
        out.Height = h;
        out.SetEllipsoid(in.GetEllipsoid());
        return;
    }
    const double sign = side > 0 ? 1.0 : -1.0;
    const CEllipsoid& near = side > 0 ? *m_from : *m_to;
    const CEllipsoid& far = side > 0 ? *m_to : *m_from;
    const double sinLat = std::sin(lat), cosLat = std::cos(lat);
    // Variant 1 is the full form: the radii of curvature are increased by the height h.
    if (m_variant == 1) {
        const double a = -m_t[0] * std::sin(lon) + m_t[1] * std::cos(lon);
        const double b = m_t[0] * std::cos(lon) + m_t[1] * std::sin(lon);
        const double u = m_t[2] * sinLat + b * cosLat;
        const double v = m_t[2] * cosLat - b * sinLat;
        const double m = near.Rho(sinLat), n = near.Nu(sinLat);
        const double cA = side > 0 ? m_aFrom : m_aTo, cB = side > 0 ? m_bFrom : m_bTo;
        const double cE = side > 0 ? m_eFrom : m_eTo, cD = side > 0 ? m_dFrom : m_dTo;
        const double dLon = a / ((n + h) * cosLat);
        const double dLat = (((cB + cE) * n + cA * m) * sinLat * cosLat + v) / (m + h);
        const double dH = cB * sinLat * sinLat * n - cD / n + u;
        lon += sign * dLon;
        lat += sign * dLat;
        h += sign * dH;
    } else {
        const Abridged first = AbridgedTerms(near, side > 0 ? m_sFrom : m_sTo, m_da, m_t, lat, lon);
        const double lat1 = lat + sign * m_k * first.dLat;
        const double lon1 = lon + sign * m_k * first.dLon;
        const double h1 = h + sign * first.dH;
        // The second pass evaluates the terms at the shifted position on the other ellipsoid and
        // averages them with the first, which lessens the dependence on the starting end. Both
        // passes give target minus source, so one sign serves for both.
        if (m_variant == 3) {
            const Abridged second = AbridgedTerms(far, side > 0 ? m_sTo : m_sFrom, m_da, m_t, lat1, lon1);
            lat += sign * m_k * (first.dLat + second.dLat) / 2.0;
            lon += sign * m_k * (first.dLon + second.dLon) / 2.0;
            h += sign * (first.dH + second.dH) / 2.0;
        } else {
            lat = lat1;
            lon = lon1;
            h = h1;
        }
    }
    out.SetEllipsoid(side > 0 ? m_to : m_from);
    out.Latitude = lat;
    out.SetLongitude(lon);
    out.Height = h;
}

void CMolodensky::GeographicToGeographic(const CGeographicPoint& in, CGeographicPoint& out)
{
    Shift(in, out);
}

void CMolodensky::GeographicToGeocentric(const CGeographicPoint& in, CGeocentricPoint& out)
{
    CGeographicPoint result;
    Shift(in, result);
    // Shift passes an unmatched point through with its own ellipsoid, which may be null.
    if (result.GetEllipsoid() != nullptr)
        result.GetEllipsoid()->GeographicToGeocentric(result, out);
}

void CMolodensky::GeocentricToGeographic(const CGeocentricPoint& in, CGeographicPoint& out)
{
    if (in.GetEllipsoid() == nullptr)
        return;
    CGeographicPoint point;
    in.GetEllipsoid()->GeocentricToGeographic(in, point);
    Shift(point, out);
}

void CMolodensky::GeocentricToGeocentric(const CGeocentricPoint& in, CGeocentricPoint& out)
{
    if (in.GetEllipsoid() == nullptr)
        return;
    CGeographicPoint point;
    in.GetEllipsoid()->GeocentricToGeographic(in, point);
    CGeographicPoint result;
    Shift(point, result);
    if (result.GetEllipsoid() != nullptr)
        result.GetEllipsoid()->GeographicToGeocentric(result, out);
}

// --- North Sea ---------------------------------------------------------------

namespace {

// 62 and 65 degrees in radians, the edges of the band in which variant 1 blends its two methods.
constexpr double kLat62 = 1.0821041362364843;
constexpr double kLat65 = 1.1344640137963142;
constexpr double kDegree = 3.14159265358979323846 / 180.0;

} // namespace

CED50WGS84Sea::CED50WGS84Sea() : m_ed87("International 1924", 6378388.0, 6356911.946, 1.0) {}

// Variant 1 uses the polynomial up to 62 degrees, a blend up to 65 and m_north beyond; variant 2
// uses the polynomial everywhere; variant 3 changes from the polynomial to m_ogp at 62 without a
// blend.
int CED50WGS84Sea::SetModel(int shiftModelId)
{
    m_variant = shiftModelId <= 1 ? 1 : shiftModelId == 101 ? 2 : 3;
    return 1;
}

int CED50WGS84Sea::Prepare()
{
    m_wgs = m_ed50 = nullptr;
    for (const CEllipsoid* e : {m_from, m_to}) {
        if (e == nullptr)
            continue;
        if (e->IsInternational1924() == 4)
            m_ed50 = e;
        else if (e->IsWgs84() >= 3)
            m_wgs = e;
    }
    // Without both the shift stays the record's Helmert transformation.
    if (m_wgs == nullptr || m_ed50 == nullptr)
        return 0;
    m_convention = 0;
    // From here the base class works between ED87 and WGS 84 only, with one end replaced by
    // m_ed87. The original ends stay in m_wgs and m_ed50, which is why they are found first. Each
    // direction has its own constants, in metres and radians.
    if (m_wgs == m_to) {
        m_from = &m_ed87;
        SetTranslation(-82.981, -99.719, -110.709);
        BuildRotation(1.0, -5.076e-7, 1.503e-7, 3.898e-7);
        SetScale(0.9999996857);
    } else {
        m_from = m_wgs;
        m_to = &m_ed87;
        SetTranslation(82.981048, 99.718943, 110.709098);
        BuildRotation(1.0, 5.076e-7, -1.503e-7, -3.898e-7);
        SetScale(1.0000003143);
    }
    m_north.SetEllipsoids(m_ed50, &m_ed87);
    // Selects method kind 0, which the next SetRotations call does not set but uses to build its
    // matrix.
    m_north.SetRotations(0, 0, 0, 0.0, 0.0, 0.0);
    m_north.SetTranslation(-1.51, -0.84, -3.50);
    m_north.SetRotations(0, -1.893e-6, -6.87e-7, -2.764e-6);
    m_north.SetScale(1.000000609);
    m_ogp.SetEllipsoids(m_ed50, &m_ed87);
    m_ogp.SetRotations(0, 0, 0, 0.0, 0.0, 0.0);
    m_ogp.SetTranslation(-33.66, 42.788, 0.15);
    m_ogp.SetRotations(0, 4.837e-6, 4.3148e-6, -4.8355e-6);
    m_ogp.SetScale(0.9999967943);
    m_prepared = true;
    return 1;
}

// Fourth-degree polynomial for ED50 minus ED87, in degrees, centred on latitude 55 and longitude
// 0. At that point only the constants remain: 5.56098e-6 degrees in latitude and -1.48944e-5 in
// longitude.
void CED50WGS84Sea::Polynomial(double latitudeDeg, double longitudeDeg, double& dLatDeg, double& dLonDeg)
{
    const double u = latitudeDeg - 55.0, v = longitudeDeg;
    const double u2 = u * u, v2 = v * v, u3 = u2 * u, v3 = v2 * v;
    dLatDeg = 5.56098e-6 + 1.55391e-6 * u + 4.0262e-7 * v + 5.09693e-7 * u2 + 8.19775e-7 * u * v + 2.47592e-7 * v2 -
              1.36682e-7 * u3 - 1.86198e-7 * u2 * v - 1.2335e-7 * u * v2 - 5.68797e-8 * v3 + 2.32217e-9 * u2 * u2 +
              7.69931e-9 * u3 * v + 7.86953e-9 * u2 * v2 + 6.12216e-9 * u * v3 + 4.01382e-9 * v2 * v2;
    dLonDeg = -1.48944e-5 - 2.68191e-6 * u - 2.4529e-6 * v - 2.944e-7 * u2 - 1.5226e-6 * u * v - 9.10592e-7 * v2 +
              3.68241e-7 * u3 + 8.51732e-7 * u2 * v + 5.66713e-7 * u * v2 + 1.85188e-7 * v3 - 2.84312e-8 * u2 * u2 -
              6.84853e-8 * u3 * v - 5.00828e-8 * u2 * v2 - 4.15937e-8 * u * v3 - 7.62236e-9 * v2 * v2;
}

// Any ellipsoid not recognised as WGS 84 counts as the ED50 side here; the conversion methods then
// insist on the exact pointer.
bool CED50WGS84Sea::OnEd50(const CNamedPoint& point) const
{
    return point.GetEllipsoid() != nullptr && point.GetEllipsoid()->IsWgs84() < 3;
}

// Both inner shifts are set up from ED50 to ED87, so a point on m_ed87 makes Side choose the
// reverse branch. The geocentric point is shifted in place, which GeocentricToGeocentric allows.
void CED50WGS84Sea::ReverseInner(CDatumShift& shift, double lat, double lon, double h, CGeographicPoint& out)
{
    CGeographicPoint p(&m_ed87);
    p.Latitude = lat;
    p.Longitude = lon;
    p.Height = h;
    CGeocentricPoint g;
    m_ed87.GeographicToGeocentric(p, g);
    shift.GeocentricToGeocentric(g, g);
    m_ed50->GeocentricToGeographic(g, out);
}

void CED50WGS84Sea::ForwardInner(CDatumShift& shift, double lat, double lon, double h, CGeographicPoint& out)
{
    CGeographicPoint p(m_ed50);
    p.Latitude = lat;
    p.Longitude = lon;
    p.Height = h;
    CGeocentricPoint g;
    m_ed50->GeographicToGeocentric(p, g);
    shift.GeocentricToGeocentric(g, g);
    m_ed87.GeocentricToGeographic(g, out);
}

void CED50WGS84Sea::Ed87ToEd50(const CGeographicPoint& ed87, CGeographicPoint& ed50)
{
    // Read out before anything is written, so both arguments may be the same point.
    const double lat = ed87.Latitude, lon = ed87.Longitude, h = ed87.Height;
    double dLat, dLon;
    if (lat <= kLat62 || m_variant == 2) {
        Polynomial(lat / kDegree, lon / kDegree, dLat, dLon);
        ed50.Latitude = lat + dLat * kDegree;
        ed50.SetLongitude(lon + dLon * kDegree);
        ed50.Height = h;
    } else if (m_variant == 1 && lat >= kLat65) {
        ReverseInner(m_north, lat, lon, h, ed50);
    } else if (m_variant == 3) {
        ReverseInner(m_ogp, lat, lon, h, ed50);
    } else {
        // Only variant 1 between 62 and 65 degrees arrives here. Both methods are evaluated at the
        // band edges, not at the point, and weighted: 63.5 degrees gives w = 0.5, the mean of the
        // two edge results. With w = 0 at 62 and 1 at 65, the result joins its neighbours without
        // a step.
        const double w = (lat - kLat62) / (kLat65 - kLat62);
        Polynomial(62.0, lon / kDegree, dLat, dLon);
        CGeographicPoint b;
        ReverseInner(m_north, kLat65, lon, h, b);
        ed50.Latitude = (1.0 - w) * (kLat62 + dLat * kDegree) + w * b.Latitude;
        ed50.SetLongitude((1.0 - w) * (lon + dLon * kDegree) + w * b.Longitude);
        ed50.Height = (1.0 - w) * h + w * b.Height;
    }
    ed50.SetEllipsoid(m_ed50);
}

// Mirrors Ed87ToEd50 with the polynomial subtracted. The polynomial is evaluated at the ED50
// position instead of the ED87 one, so a round trip agrees closely but not exactly. A change to
// the branches must be made in both methods.
void CED50WGS84Sea::Ed50ToEd87(const CGeographicPoint& ed50, CGeographicPoint& ed87)
{
    const double lat = ed50.Latitude, lon = ed50.Longitude, h = ed50.Height;
    double dLat, dLon;
    if (lat <= kLat62 || m_variant == 2) {
        Polynomial(lat / kDegree, lon / kDegree, dLat, dLon);
        ed87.Latitude = lat - dLat * kDegree;
        ed87.SetLongitude(lon - dLon * kDegree);
        ed87.Height = h;
    } else if (m_variant == 1 && lat >= kLat65) {
        ForwardInner(m_north, lat, lon, h, ed87);
    } else if (m_variant == 3) {
        ForwardInner(m_ogp, lat, lon, h, ed87);
    } else {
        const double w = (lat - kLat62) / (kLat65 - kLat62);
        Polynomial(62.0, lon / kDegree, dLat, dLon);
        CGeographicPoint b;
        ForwardInner(m_north, kLat65, lon, h, b);
        ed87.Latitude = (1.0 - w) * (kLat62 - dLat * kDegree) + w * b.Latitude;
        ed87.SetLongitude((1.0 - w) * (lon - dLon * kDegree) + w * b.Longitude);
        ed87.Height = (1.0 - w) * h + w * b.Height;
    }
    ed87.SetEllipsoid(&m_ed87);
}

void CED50WGS84Sea::GeocentricToGeographic(const CGeocentricPoint& in, CGeographicPoint& out)
{
    if (!m_prepared) {
        CDatumShift::GeocentricToGeographic(in, out);
        return;
    }
    if (in.GetEllipsoid() != m_wgs)
        return;
    CGeocentricPoint g;
    // The base method is named explicitly: the override in this class calls GeocentricToGeographic
    // for a WGS 84 point and would recurse.
    CDatumShift::GeocentricToGeocentric(in, g);
    CGeographicPoint ed87;
    m_ed87.GeocentricToGeographic(g, ed87);
    Ed87ToEd50(ed87, out);
}

void CED50WGS84Sea::GeographicToGeocentric(const CGeographicPoint& in, CGeocentricPoint& out)
{
    if (!m_prepared) {
        CDatumShift::GeographicToGeocentric(in, out);
        return;
    }
    // Only the ED50 ellipsoid found by Prepare is accepted; for another one out is left unchanged.
    if (in.GetEllipsoid() != m_ed50)
        return;
    CGeographicPoint ed87;
    Ed50ToEd87(in, ed87);
    CGeocentricPoint g;
    m_ed87.GeographicToGeocentric(ed87, g);
    CDatumShift::GeocentricToGeocentric(g, out);
}

void CED50WGS84Sea::GeocentricToGeocentric(const CGeocentricPoint& in, CGeocentricPoint& out)
{
    if (!m_prepared) {
        CDatumShift::GeocentricToGeocentric(in, out);
        return;
    }
    if (in.GetEllipsoid() == nullptr)
        return;
    if (OnEd50(in)) {
        CGeographicPoint p;
        in.GetEllipsoid()->GeocentricToGeographic(in, p);
        GeographicToGeocentric(p, out);
    } else {
        CGeographicPoint p;
        GeocentricToGeographic(in, p);
        // The call above leaves p unset when the input is not on m_wgs, so its ellipsoid shows
        // whether there is a result.
        if (p.GetEllipsoid() != nullptr)
            p.GetEllipsoid()->GeographicToGeocentric(p, out);
    }
}

// The input's ellipsoid decides the direction: an ED50 point passes through ED87 to WGS 84, and a
// WGS 84 point takes the reverse path. Until Prepare has found both ellipsoids, the base Helmert
// transformation is used.
void CED50WGS84Sea::GeographicToGeographic(const CGeographicPoint& in, CGeographicPoint& out)
{
    if (!m_prepared) {
        CDatumShift::GeographicToGeographic(in, out);
        return;
    }
    if (in.GetEllipsoid() == nullptr)
        return;
    if (OnEd50(in)) {
        CGeocentricPoint g;
        GeographicToGeocentric(in, g);
        if (g.GetEllipsoid() != nullptr)
            g.GetEllipsoid()->GeocentricToGeographic(g, out);
    } else {
        CGeocentricPoint g;
        in.GetEllipsoid()->GeographicToGeocentric(in, g);
        GeocentricToGeographic(g, out);
    }
}
