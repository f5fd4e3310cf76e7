/*
 * Converts positions between latitude, longitude and height and earth-centred X, Y, Z on an
 * ellipsoid, and compares that ellipsoid with well-known ones. The constructors that take axes
 * scale them to one length unit and hand them to SetAxes, which derives the constants the formulas
 * read. Angles are radians throughout the conversions. An attached prime meridian is added on the
 * way to geocentric and subtracted on the way back, while grid shifts are separate calls that the
 * conversions do not make.
 */
#include "geodesy_legacy/ellipsoid.h"

#include "geo2/operations/geocentric.h"
#include "geodesy_legacy/geo_points.h"
#include "platform/units/units.h"
#include "projdb/datum_tests.h"

#include <cctype>
#include <cmath>
#include <iostream>
#include <numbers>

namespace {

constexpr double kEllipsoidTwoPi = 2.0 * std::numbers::pi;
// The small margin stops a longitude that rounding has pushed just past pi from jumping to the
// opposite sign.
constexpr double kEllipsoidLongitudeLimit = std::numbers::pi + 1e-8;
constexpr double kEllipsoidDegree = 0.017453292519943295;

// Axes given in one unit, kept in another: exactly 1 for the same unit.
double UnitFactor(double givenUnit, double targetUnit)
{
    // Both units are metres per unit, so kilometres (1000) kept in metres (1) give a factor of
    // 1000.
    return CompareConvToMeters(givenUnit, targetUnit) ? 1.0 : givenUnit / targetUnit;
}

} // namespace

// Takes off or adds whole turns until the value fits: 3.5 becomes 3.5 - 6.2832 = -2.7832. Pi and
// -pi both stay as they are, so one meridian can come back under either sign.
double NormalizeLongitude(double longitude)
{
    while (longitude > kEllipsoidLongitudeLimit)
        longitude -= kEllipsoidTwoPi;
    while (longitude < -kEllipsoidLongitudeLimit)
        longitude += kEllipsoidTwoPi;
    return longitude;
}

CMeridian::CMeridian() : m_id(-1), m_name("Greenwich"), m_longitude(0.0), m_cos(1.0), m_sin(0.0) {}

// Members are initialised in declaration order, so m_longitude must stay declared before m_cos and
// m_sin, which are computed from it.
CMeridian::CMeridian(const char* name, double longitudeDegrees, int id)
    : m_id(id), m_name(name), m_longitude(longitudeDegrees * kEllipsoidDegree), m_cos(std::cos(m_longitude)),
      m_sin(std::sin(m_longitude))
{
}

void CMeridian::RotateToGreenwich(double& x, double& y) const
{
    // The old x is still needed for y after x is overwritten. At longitude 90 degrees, (1, 0)
    // turns into (0, 1).
    const double x0 = x;
    x = x0 * m_cos - y * m_sin;
    y = y * m_cos + x0 * m_sin;
}

// The same rotation with the sine's sign reversed, so it undoes RotateToGreenwich: at 90 degrees
// (0, 1) goes back to (1, 0).
void CMeridian::RotateFromGreenwich(double& x, double& y) const
{
    const double x0 = x;
    x = x0 * m_cos + y * m_sin;
    y = y * m_cos - x0 * m_sin;
}

CEllipsoid::CEllipsoid() = default;

CEllipsoid::CEllipsoid(const char* name, double a, double b, double unitOfAxes) : m_name(name)
{
    const double current = GetConvToMeters();
    const double factor = UnitFactor(unitOfAxes, current);
    SetAxes(a * factor, b * factor);
    m_unit = current == 0.0 ? 1.0 : current;
}

CEllipsoid::CEllipsoid(const char* name, double a, double, double invFlattening, double unitOfA, double targetUnit)
    : m_name(name)
{
    if (targetUnit == 0.0)
        targetUnit = GetConvToMeters();
    a *= UnitFactor(unitOfA, targetUnit);
    // b follows from 1/f: a = 6378388 with 297 gives 6378388 * 296/297 = 6356911.946. Zero is
    // tested first because it stands for a sphere and cannot be a divisor.
    SetAxes(a, invFlattening == 0.0 ? a : (1.0 - 1.0 / invFlattening) * a);
    m_unit = targetUnit == 0.0 ? 1.0 : targetUnit;
}

CEllipsoid::CEllipsoid(const DatumRecord& datum)
    : CEllipsoid(nullptr, datum.GetAxis(), 0.0, datum.GetInvFlattening(), datum.GetAxisUnit())
{
    CString name = datum.GetEllipsoidName();
    // Trailing white space only: a name that is all blanks keeps its first character.
    int length = name.GetLength();
    // The cast matters because std::isspace is undefined for negative values, which accented
    // characters can have as plain char.
    while (length > 1 && std::isspace(static_cast<unsigned char>(name[length - 1])))
        --length;
    m_name = name.Left(length);
}

// Keeps the derived constants in step with the axes, which must not be zero as both are divisors.
// For a = 5 and b = 4: m_e2 = 9/25 = 0.36, m_ep2 = 9/16 = 0.5625, m_f = 0.2.
void CEllipsoid::SetAxes(double a, double b)
{
    m_a = a;
    m_b = b;
    const double difference = a * a - b * b;
    m_e2 = difference / (a * a);
    m_ep2 = difference / (b * b);
    m_f = 1.0 - b / a;
}

// Grows from a at the equator (s = 0) to a*a/b at the poles; axes 5 and 4 give 5 and 6.25.
double CEllipsoid::Nu(double s) const
{
    return m_a / std::sqrt(1.0 - m_e2 * s * s);
}

double CEllipsoid::Rho(double s) const
{
    return (1.0 - m_e2) * m_a / std::pow(1.0 - m_e2 * s * s, 1.5);
}

double CEllipsoid::W(double s) const
{
    return std::sqrt(1.0 - m_e2 * s * s);
}

// Takes the cosine of the latitude, not the sine as W does. At the same latitude V equals W * a /
// b.
double CEllipsoid::V(double t) const
{
    return std::sqrt(1.0 + m_ep2 * t * t);
}

void CEllipsoid::GeographicToGeocentric(const CGeographicPoint& in, CGeocentricPoint& out) const
{
    const double latitude = in.Latitude;
    double longitude = in.Longitude;
    if (m_meridian)
        longitude += m_meridian->GetLongitude();
    const double sinLat = std::sin(latitude);
    const double cosLat = std::cos(latitude);
    const double n = m_a / std::sqrt(1.0 - m_e2 * sinLat * sinLat);
    out.X = (n + in.Height) * cosLat * std::cos(longitude);
    out.Y = (n + in.Height) * cosLat * std::sin(longitude);
    // The factor 1 - m_e2 shortens n for the polar direction: at the pole the product is exactly
    // b, so Z is b plus the height.
    out.Z = ((1.0 - m_e2) * n + in.Height) * sinLat;
    out.SetEllipsoid(this);
}

void CEllipsoid::GeocentricToGeographic(const CGeocentricPoint& in, CGeographicPoint& out) const
{
    // Done before the early return below, so points on the axis get their ellipsoid too.
    out.SetEllipsoid(this);
    const double x = in.X;
    const double y = in.Y;
    const double z = in.Z;
    const double p2 = x * x + y * y;
    // On the axis the longitude is undefined and GeocentricLatitudeHeight needs r > 0. Within
    // 0.001 length units of the centre the point counts as lying a below the equator.
    if (p2 == 0.0) {
        // On the axis: the fixed answers, without the meridian.
        out.Longitude = 0.0;
        if (z > 0.001) {
            out.Latitude = std::numbers::pi / 2;
            out.Height = std::fabs(z) - m_b;
        } else if (z < -0.001) {
            out.Latitude = -std::numbers::pi / 2;
            out.Height = std::fabs(z) - m_b;
        } else {
            out.Latitude = 0.0;
            out.Height = -m_a;
        }
        return;
    }
    double longitude = NormalizeLongitude(std::atan2(y, x));
    // Subtracting the meridian can leave the range again: -3.0 less 1.0 is -4.0, which becomes
    // 2.2832.
    if (m_meridian)
        longitude = NormalizeLongitude(longitude - m_meridian->GetLongitude());
    out.Longitude = longitude;
    double latitude = 0.0, height = 0.0;
    GeocentricLatitudeHeight(std::sqrt(p2), z, latitude, height);
    out.Latitude = latitude;
    out.Height = height;
}

void CEllipsoid::GeocentricLatitudeHeight(double r, double z, double& latitude, double& height) const
{
    Vyk::geo2::geocentric_latitude_height(m_a, m_e2, r, z, latitude, height);
}

void CEllipsoid::ApplyGrid(CGeographicPoint& point, bool forward) const
{
    if (m_grid && m_grid->GetGridType() == 3)
        ApplyAnyGrid(point, forward);
}

void CEllipsoid::ApplyAnyGrid(CGeographicPoint& point, bool forward) const
{
    if (!m_grid)
        return;
    if (forward)
        m_grid->Forward(point.Latitude, point.Longitude);
    else
        m_grid->Inverse(point.Latitude, point.Longitude);
    // A shift near the 180 degree line can carry the longitude across it, so the range is restored
    // here.
    point.Longitude = NormalizeLongitude(point.Longitude);
}

void CEllipsoid::ApplyPrimeMeridian(double& longitude, bool forward) const
{
    // Without a meridian the longitude stays as given and is not normalised either.
    if (!m_meridian)
        return;
    longitude =
        NormalizeLongitude(forward ? longitude + m_meridian->GetLongitude() : longitude - m_meridian->GetLongitude());
}

// The copy constructor and operator= both rely on this list, so a new field must be added here or
// copies will lose it.
void CEllipsoid::Assign(const CEllipsoid& other)
{
    if (&other == this)
        return;
    m_name = other.m_name;
    m_a = other.m_a;
    m_b = other.m_b;
    m_e2 = other.m_e2;
    m_ep2 = other.m_ep2;
    m_f = other.m_f;
    m_unit = other.m_unit;
    m_grid = other.m_grid;
    m_meridian = other.m_meridian;
}

void CEllipsoid::Print(std::ostream& out) const
{
    out << "Datum ellipsoid: " << m_name.GetString() << std::endl;
    out << "Semi-major axis: " << m_a << std::endl;
    out << "Semi-minor axis: " << m_b << std::endl;
}

// Runs all the checks instead of stopping at the first failure. A sphere fails both eccentricity
// checks, since its values are 0.
bool CEllipsoid::Validate() const
{
    bool valid = true;
    auto fail = [&valid](const char* line) {
        std::cout << line;
        valid = false;
    };
    if (m_name.IsEmpty())
        fail("Invalid Name\n");
    if (m_a <= 0.0)
        fail("Invalid SemiMajor Axis\n");
    if (m_b <= 0.0)
        fail("Invalid SemiMinor Axis\n");
    if (m_e2 <= 0.0)
        fail("Invalid First Eccentricity\n");
    if (m_ep2 <= 0.0)
        fail("Invalid Second Eccentricity\n");
    return valid;
}

int CEllipsoid::CompareWith(double a, double invFlattening, const char* prefix, const char* tag) const
{
    // A sphere's own 1/f is infinite, so it never matches a reference.
    const std::string name(m_name.View());
    // The reference axes are in metres, so m_a is scaled back by m_unit first. The name goes in
    // twice, to be matched against the prefix and the tag.
    return CompareEllipsoidRecords({m_a * m_unit, 1.0 / m_f, name, name}, {a, invFlattening, prefix, tag});
}

int CEllipsoid::IsWgs84() const
{
    return CompareWith(6378137.0, 298.257223563, "WGS", "84");
}

int CEllipsoid::IsGrs80() const
{
    // Has the same axis as IsWgs84 and a 1/f only 0.000001462 smaller, so telling them apart rests
    // on the comparison's tolerance and the name.
    return CompareWith(6378137.0, 298.257222101, "GRS", "80");
}

int CEllipsoid::IsInternational1924() const
{
    return CompareWith(6378388.0, 297.0, "Int", "1924");
}

int CEllipsoid::IsClarke1866() const
{
    return CompareWith(6378206.4, 294.9786982139, "Clarke", "1866");
}

int CEllipsoid::IsBessel1841() const
{
    return CompareWith(6377397.155, 299.1528128, "Bessel", "1841");
}

int CEllipsoid::IsAiry1830() const
{
    return CompareWith(6377563.396, 299.3249646, "Airy", "1830");
}

int CEllipsoid::IsAiryModified1849() const
{
    // Shares 1/f and prefix with IsAiry1830; the axis, 223.207 m shorter, and the tag make the
    // difference.
    return CompareWith(6377340.189, 299.3249646, "Airy", "1849");
}
