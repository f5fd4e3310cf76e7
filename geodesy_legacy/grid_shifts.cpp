/*
 * Moves points from one datum to another by grid files, a polynomial or corrections on projected
 * coordinates, and builds the object that does so. CreateDatumShift picks the class by shift type,
 * then passes on ellipsoids, model, parameters and centre before Initialize and Prepare, which
 * read what those calls stored. A shift takes its direction from the ellipsoid the incoming point
 * carries. Geocentric input is turned into latitude and longitude, shifted there and turned back
 * if needed. Without a grid the grid classes fall back on CDatumShift. The shift list also yields
 * the file names that the closing checks search for and report.
 */
#include "geodesy_legacy/grid_shifts.h"

#include "core/vlog.h"
#include "geodesy_legacy/geo_file_search.h"
#include "geodesy_legacy/geodetic_messages.h"
#include "geodesy_legacy/projection_factory.h"
#include "geodesy_legacy/shift_list.h"
#include "geodesy_legacy/spheroid_list.h"
#include "settings/project_settings.h"

#include <algorithm>
#include <cctype>
#include <string>

#include <cmath>

namespace {

constexpr double kShiftPi = 3.14159265358979323846;

// Longitude is assigned directly because the one caller, COSIOSNIShift::Shift, has already put it
// through SetLongitude.
void CopyGeographic(const CGeographicPoint& in, CGeographicPoint& out)
{
    out.Latitude = in.Latitude;
    out.Longitude = in.Longitude;
    out.Height = in.Height;
    out.SetEllipsoid(in.GetEllipsoid());
}

} // namespace

// --- NADCON ----------------------------------------------------------------

int CNadConShift::Prepare()
{
    // Tells only that a grid object is attached. A grid whose files failed to load counts too, and
    // its queries then leave the position as it was.
    return m_grid != nullptr;
}

// Side gives 0 for a point on neither ellipsoid, and out is then left untouched. A positive side
// means the point lies on the "from" ellipsoid, so the result goes to "to"; a negative one means
// the reverse.
void CNadConShift::Shift(const CGeographicPoint& in, CGeographicPoint& out) const
{
    const int side = Side(in);
    if (side == 0)
        return;
    const CEllipsoid* input = in.GetEllipsoid();
    const CEllipsoid* output = side > 0 ? m_to : m_from;
    CGeographicPoint p(input);
    p.Latitude = in.Latitude;
    p.Longitude = in.Longitude;
    p.Height = in.Height;
    // The step for the ellipsoid's own grid encloses the datum shift: here on a copy of the input,
    // and at the end, with the opposite flag, on the output. The last call must follow the setting
    // of out's ellipsoid and position, since it works on them.
    p.ApplyEllipsoidGrid(false);
    double lat = p.Latitude, lon = p.Longitude;
    // The direction follows from the kind of ellipsoid, not from the side. Clarke 1866 (level 4)
    // is where the grid starts: from Clarke 1866 to WGS 84 the first test picks Forward, and on
    // the way back the second picks Inverse. Only when neither end is Clarke 1866 does a WGS 84
    // output decide for Forward.
    if (input->IsClarke1866() == 4)
        m_grid->Forward(lat, lon);
    else if (output->IsClarke1866() == 4)
        m_grid->Inverse(lat, lon);
    else if (output->IsWgs84() == 1)
        m_grid->Forward(lat, lon);
    else
        m_grid->Inverse(lat, lon);
    out.SetEllipsoid(output);
    out.Latitude = lat;
    out.SetLongitude(lon);
    out.Height = in.Height;
    out.ApplyEllipsoidGrid(true);
}

void CNadConShift::GeographicToGeographic(const CGeographicPoint& in, CGeographicPoint& out)
{
    if (!m_grid)
        return CDatumShift::GeographicToGeographic(in, out);
    Shift(in, out);
}

void CNadConShift::GeographicToGeocentric(const CGeographicPoint& in, CGeocentricPoint& out)
{
    if (!m_grid)
        return CDatumShift::GeographicToGeocentric(in, out);
    CGeographicPoint result;
    Shift(in, result);
    // Shift sets an ellipsoid on the result whenever it writes one. A null here means that the
    // point matched neither side, and out stays unchanged.
    if (result.GetEllipsoid() != nullptr)
        result.GetEllipsoid()->GeographicToGeocentric(result, out);
}

void CNadConShift::GeocentricToGeographic(const CGeocentricPoint& in, CGeographicPoint& out)
{
    if (!m_grid)
        return CDatumShift::GeocentricToGeographic(in, out);
    // Tested before the conversion, so that a point of a foreign ellipsoid leaves out unchanged.
    if (Side(in) == 0)
        return;
    CGeographicPoint p;
    in.GetEllipsoid()->GeocentricToGeographic(in, p);
    Shift(p, out);
}

void CNadConShift::GeocentricToGeocentric(const CGeocentricPoint& in, CGeocentricPoint& out)
{
    if (!m_grid)
        return CDatumShift::GeocentricToGeocentric(in, out);
    if (Side(in) == 0)
        return;
    CGeographicPoint p, result;
    in.GetEllipsoid()->GeocentricToGeographic(in, p);
    Shift(p, result);
    if (result.GetEllipsoid() != nullptr)
        result.GetEllipsoid()->GeographicToGeocentric(result, out);
}

// --- NTv2 ------------------------------------------------------------------

int CNTv2Shift::Prepare()
{
    // Finds out which of the two ellipsoids the grid starts from, since a shift may be set up
    // against the grid's own direction. "From" is tested as source first, so if both ends fit the
    // source the order stays from, to. If "from" fits the target or "to" fits the source, the
    // roles are swapped. If nothing fits, the given order is assumed. The grid must therefore be
    // attached before this runs.
    if (m_grid) {
        if (m_from != nullptr && m_grid->SourceEllipsoidIs(*m_from)) {
            m_source = m_from;
            m_target = m_to;
        } else if ((m_from != nullptr && m_grid->TargetEllipsoidIs(*m_from)) ||
                   (m_to != nullptr && m_grid->SourceEllipsoidIs(*m_to))) {
            m_source = m_to;
            m_target = m_from;
        } else {
            m_source = m_from;
            m_target = m_to;
        }
    }
    return HasLoadedGrid() && m_source && m_target;
}

// Ellipsoids are compared by address, so a point carrying an equal but separate ellipsoid object
// is not shifted. The results of Forward and Inverse can be ignored here: on failure they keep lat
// and lon, and out receives the input position unshifted.
void CNTv2Shift::ShiftThroughGrid(const CGeographicPoint& in, CGeographicPoint& out)
{
    double lat = in.Latitude, lon = in.Longitude;
    if (in.GetEllipsoid() == m_source)
        m_grid->Forward(lat, lon);
    else if (in.GetEllipsoid() == m_target)
        m_grid->Inverse(lat, lon);
    else
        return;
    out.Latitude = lat;
    out.SetLongitude(lon);
}

// Fills out with the input position on the opposite ellipsoid before asking the grid, so that a
// point outside the grid still gives a complete result. False means the point is on neither side
// and out was not touched; true guarantees that out has the ellipsoid which the geocentric callers
// use without a null test.
bool CNTv2Shift::Through(const CGeographicPoint& in, CGeographicPoint& out)
{
    const int side = Side(in);
    if (side == 0)
        return false;
    out.SetEllipsoid(side > 0 ? m_to : m_from);
    out.Latitude = in.Latitude;
    out.SetLongitude(in.Longitude);
    out.Height = in.Height;
    ShiftThroughGrid(in, out);
    return true;
}

void CNTv2Shift::GeographicToGeographic(const CGeographicPoint& in, CGeographicPoint& out)
{
    if (!HasLoadedGrid())
        return CDatumShift::GeographicToGeographic(in, out);
    Through(in, out);
}

void CNTv2Shift::GeographicToGeocentric(const CGeographicPoint& in, CGeocentricPoint& out)
{
    if (!HasLoadedGrid())
        return CDatumShift::GeographicToGeocentric(in, out);
    CGeographicPoint result;
    if (Through(in, result))
        result.GetEllipsoid()->GeographicToGeocentric(result, out);
}

void CNTv2Shift::GeocentricToGeographic(const CGeocentricPoint& in, CGeographicPoint& out)
{
    if (!HasLoadedGrid())
        return CDatumShift::GeocentricToGeographic(in, out);
    if (Side(in) == 0)
        return;
    CGeographicPoint p;
    in.GetEllipsoid()->GeocentricToGeographic(in, p);
    Through(p, out);
}

void CNTv2Shift::GeocentricToGeocentric(const CGeocentricPoint& in, CGeocentricPoint& out)
{
    if (!HasLoadedGrid())
        return CDatumShift::GeocentricToGeocentric(in, out);
    if (Side(in) == 0)
        return;
    CGeographicPoint p, result;
    in.GetEllipsoid()->GeocentricToGeographic(in, p);
    if (Through(p, result))
        result.GetEllipsoid()->GeographicToGeocentric(result, out);
}

// --- RDNAPTRANS 2018 -------------------------------------------------------

int CRDNAPTRANS::SetModel(int shiftModelId)
{
    // Only these two model ids switch the variant on and attach the NTv2 grid of list entry 259.
    // With another id no grid comes from here, and the inherited conversions then go to
    // CDatumShift. It must run before Prepare, which needs both the grid and the variant.
    if (shiftModelId == 59 || shiftModelId == 9282) {
        m_variant = 1;
        AttachNTv2Grid(259, this);
    }
    return m_variant != 0;
}

int CRDNAPTRANS::Prepare()
{
    // The base call settles m_source and m_target, which ShiftThroughGrid compares against. Its
    // result is dropped: this Prepare reports success in each case.
    CNTv2Shift::Prepare();
    if (m_variant == 1) {
        // Bessel 1841 at level 4, "to" first.
        if (m_to != nullptr && m_to->IsBessel1841() == 4) {
            // The Bessel side gets the fixed height 0 and the opposite side 43, whichever way
            // round the shift was set up. ShiftThroughGrid uses the one belonging to the input's
            // side.
            m_fromHeight = 43.0;
            m_toHeight = 0.0;
        } else if (m_from != nullptr && m_from->IsBessel1841() == 4) {
            m_fromHeight = 0.0;
            m_toHeight = 43.0;
        }
        m_active = true;
    }
    return 1;
}

// Combines two sources: the height comes from the Helmert step, latitude and longitude from the
// grid. Where the grid gives no answer, the Helmert position stands instead of the unshifted one
// that CNTv2Shift would leave.
void CRDNAPTRANS::ShiftThroughGrid(const CGeographicPoint& in, CGeographicPoint& out)
{
    double lat = in.Latitude, lon = in.Longitude;
    bool shifted;
    if (in.GetEllipsoid() == m_source)
        shifted = m_grid->Forward(lat, lon);
    else if (in.GetEllipsoid() == m_target)
        shifted = m_grid->Inverse(lat, lon);
    else
        return;
    const int side = Side(in);
    CGeographicPoint p(in.GetEllipsoid());
    p.Latitude = in.Latitude;
    p.Longitude = in.Longitude;
    p.Height = in.Height;
    double offset = 0.0;
    // The Helmert step runs at a fixed height and the difference is added afterwards, so the
    // point's own height does not influence the horizontal result. With "to" on Bessel and an
    // input on "from" at 50 m, fixed is 43 and offset 7: the step sees 43 m, and 7 m is added to
    // the height it returns.
    if (m_active && side != 0) {
        const double fixed = side > 0 ? m_fromHeight : m_toHeight;
        offset = in.Height - fixed;
        p.Height = fixed;
    }
    HelmertGeographic(p, out);
    out.Height += offset;
    // Must come after HelmertGeographic, which has written its own latitude and longitude into
    // out.
    if (shifted) {
        out.Latitude = lat;
        out.SetLongitude(lon);
    }
}

// --- Irish Grid --------------------------------------------------------------

int COSIOSNIShift::Prepare()
{
    // Cleared first, so that a repeated call with other ellipsoids keeps no stale pointer. The
    // pair may come in either order, as each end is recognised by its kind.
    m_irish = m_grs = nullptr;
    for (const CEllipsoid* e : {m_from, m_to}) {
        if (e == nullptr)
            continue;
        if (e->IsAiryModified1849() == 4)
            m_irish = e;
        else if (e->IsGrs80() == 4)
            m_grs = e;
    }
    // Variant 1 makes Shift take heights from the Helmert parameters. The test reads those
    // parameters, so SetParameters has to come before Prepare.
    if (!IsIdentity())
        m_variant = 1;
    return m_irish != nullptr && m_grs != nullptr;
}

// Third-degree polynomial in both coordinates that gives the shift from the Irish to the GRS 80
// side in arc-seconds. Input is clamped to the covered area, so a point beyond it gets the shift
// of the nearest edge: latitude 60 counts as 55.41667.
void COSIOSNIShift::Polynomial(double latitudeDeg, double longitudeDeg, double& dLatSec, double& dLonSec)
{
    const double phi = std::fmin(std::fmax(latitudeDeg, 51.38333333333333), 55.416666666666664);
    const double lam = std::fmin(std::fmax(longitudeDeg, -10.55), -5.333333333333333);
    // Centring and scaling keep |u| and |v| below 0.3, so the higher powers stay small. At
    // latitude 54.5 and longitude -7.7, u is 0.1 and v is 0, which gives dLatSec = 0.763 - 0.4487
    // + 0.00215 - 0.000265 = 0.316185.
    const double u = (phi - 53.5) * 0.1, v = (lam + 7.7) * 0.1;
    const double v2 = v * v, v3 = v2 * v, u2 = u * u, u3 = u2 * u;
    dLatSec = (0.763 + 0.123 * v + 0.183 * v2 - 0.374 * v3) + (-4.487 - 0.515 * v + 0.414 * v2 + 13.11 * v3) * u +
              (0.215 - 0.57 * v + 5.703 * v2 + 113.743 * v3) * u2 +
              (-0.265 + 2.852 * v - 61.678 * v2 - 265.898 * v3) * u3;
    dLonSec = (-2.81 - 4.68 * v + 0.17 * v2 + 2.163 * v3) + (-0.341 - 0.119 * v + 3.913 * v2 + 18.867 * v3) * u +
              (1.196 + 4.877 * v - 27.795 * v2 - 284.294 * v3) * u2 +
              (-0.887 - 46.666 * v - 95.377 * v2 - 853.95 * v3) * u3;
}

// Works in radians, in place. Both shifts are computed from the unshifted position before either
// coordinate changes; the polynomial itself takes degrees and gives arc-seconds, hence the
// division by 3600.
void COSIOSNIShift::Forward(double& latitude, double& longitude)
{
    double dLat, dLon;
    Polynomial(latitude * 180.0 / kShiftPi, longitude * 180.0 / kShiftPi, dLat, dLon);
    latitude += dLat / 3600.0 * kShiftPi / 180.0;
    longitude += dLon / 3600.0 * kShiftPi / 180.0;
}

// The polynomial has no closed inverse, so the start position is found by iteration: shift the
// guess forward, compare with the wanted position and subtract the error from the guess. The input
// itself is the first guess, which is close because the shift is only arc-seconds. The limit of
// 1e-10 radians is well under a millimetre on the ground; after 20 rounds the last guess stands.
void COSIOSNIShift::Inverse(double& latitude, double& longitude)
{
    double gLat = latitude, gLon = longitude;
    for (int round = 0; round < 20; ++round) {
        double fLat = gLat, fLon = gLon;
        Forward(fLat, fLon);
        const double eLat = fLat - latitude, eLon = fLon - longitude;
        if (std::fabs(eLat) <= 1e-10 && std::fabs(eLon) <= 1e-10)
            break;
        gLat -= eLat;
        gLon -= eLon;
    }
    latitude = gLat;
    longitude = gLon;
}

void COSIOSNIShift::Shift(const CGeographicPoint& in, CGeographicPoint& out)
{
    if (m_irish == nullptr || m_grs == nullptr) {
        // The base step without its virtual geocentric call, which would come back here.
        HelmertGeographic(in, out);
        return;
    }
    if (in.GetEllipsoid() != m_irish && in.GetEllipsoid() != m_grs)
        return;
    CGeographicPoint result;
    // Only the height of this Helmert result survives, as latitude, longitude and ellipsoid are
    // replaced below. In the other variant the height passes through unchanged.
    if (m_variant == 1)
        HelmertGeographic(in, result);
    else
        result.Height = in.Height;
    double lat = in.Latitude, lon = in.Longitude;
    if (in.GetEllipsoid() == m_grs) {
        Inverse(lat, lon);
        result.SetEllipsoid(m_irish);
    } else {
        Forward(lat, lon);
        result.SetEllipsoid(m_grs);
    }
    result.Latitude = lat;
    result.SetLongitude(lon);
    // Evens out the height between the two directions. The result is taken back through the
    // Helmert step and half of the remaining height error is applied: if the input was 100.00 and
    // the way back gives 100.02, the result is lowered by 0.01. The polynomial position and the
    // new ellipsoid must already be in place.
    if (m_variant == 1) {
        CGeographicPoint back;
        HelmertGeographic(result, back);
        result.Height += (in.Height - back.Height) / 2.0;
    }
    // Working in a local result keeps the input readable to the end, even if in and out are the
    // same point.
    CopyGeographic(result, out);
}

void COSIOSNIShift::GeographicToGeographic(const CGeographicPoint& in, CGeographicPoint& out)
{
    Shift(in, out);
}

void COSIOSNIShift::GeographicToGeocentric(const CGeographicPoint& in, CGeocentricPoint& out)
{
    CGeographicPoint result;
    Shift(in, result);
    if (result.GetEllipsoid() != nullptr)
        result.GetEllipsoid()->GeographicToGeocentric(result, out);
}

void COSIOSNIShift::GeocentricToGeographic(const CGeocentricPoint& in, CGeographicPoint& out)
{
    if (in.GetEllipsoid() == nullptr)
        return;
    CGeographicPoint p;
    in.GetEllipsoid()->GeocentricToGeographic(in, p);
    Shift(p, out);
}

void COSIOSNIShift::GeocentricToGeocentric(const CGeocentricPoint& in, CGeocentricPoint& out)
{
    if (in.GetEllipsoid() == nullptr)
        return;
    CGeographicPoint p, result;
    in.GetEllipsoid()->GeocentricToGeographic(in, p);
    Shift(p, result);
    if (result.GetEllipsoid() != nullptr)
        result.GetEllipsoid()->GeographicToGeocentric(result, out);
}

// --- OSTN ------------------------------------------------------------------

COSTNShift::COSTNShift()
{
    m_coordinateKind = 2;
}

COSTNShift::~COSTNShift() = default;

// The model id, not the shift type, decides between the two file pairs. This must run before
// Initialize, which opens the files named here; with an id not listed and no earlier variant, no
// grid is made and Ready stays false.
int COSTNShift::SetModel(int shiftModelId)
{
    if (shiftModelId == 53 || shiftModelId == 1039) {
        m_variant = 1;
        FixedShiftFiles(6, m_eFile, m_nFile);
    } else if (shiftModelId == 55 || shiftModelId == 7708) {
        m_variant = 2;
        FixedShiftFiles(16, m_eFile, m_nFile);
    }
    return m_variant == 1 || m_variant == 2;
}

// Builds the same projection on both ellipsoids, because the corrections apply to projected
// coordinates and not to angles. It needs the ellipsoids from SetEllipsoids and the variant from
// SetModel. Without projection parameters both projections stay empty, and the shift works as a
// plain CDatumShift.
int COSTNShift::Initialize(const double* projectionParameters)
{
    m_airyProjection.reset();
    m_grsProjection.reset();
    m_grid.reset();
    if (projectionParameters != nullptr) {
        for (const CEllipsoid* e : {m_from, m_to}) {
            if (e == nullptr)
                continue;
            if (e->IsAiry1830() == 4)
                m_airyProjection.reset(CreateProjectionNoGrid(3, 0, projectionParameters, nullptr, e));
            else if (e->IsGrs80() == 4)
                m_grsProjection.reset(CreateProjectionNoGrid(3, 0, projectionParameters, nullptr, e));
        }
    }
    if (m_variant == 2)
        m_grid = std::make_unique<CCorrectionGrid>(m_eFile, m_nFile, -999.0, 16);
    else if (m_variant == 1)
        m_grid = std::make_unique<CCorrectionGrid>(m_eFile, m_nFile, -999.0, 6);
    return m_airyProjection && m_grsProjection && m_grid;
}

int COSTNShift::Prepare()
{
    m_airy = m_grs = nullptr;
    for (const CEllipsoid* e : {m_from, m_to}) {
        if (e == nullptr)
            continue;
        if (e->IsAiry1830() == 4)
            m_airy = e;
        else if (e->IsGrs80() == 4)
            m_grs = e;
    }
    return m_airy != nullptr && m_grs != nullptr;
}

// Needs the results of both Initialize and Prepare. It tests that the grid object exists, not that
// its files were read.
bool COSTNShift::Ready() const
{
    return m_grid && m_airyProjection && m_grsProjection && m_airy && m_grs;
}

// Goes from GRS 80 latitude and longitude to corrected coordinates, which belong to the Airy
// projection.
void COSTNShift::GeographicToGrid(const CGeographicPoint& in, CGridPoint& out)
{
    if (!m_grid || !m_grsProjection)
        return;
    CGridPoint projected(m_grsProjection.get());
    m_grsProjection->Forward(in, projected);
    double e = projected.Easting, n = projected.Northing;
    // Outside the grid the projected coordinates are used uncorrected. They are set again because
    // a failed Apply is not relied on to leave e and n alone.
    if (!m_grid->Apply(e, n)) {
        e = projected.Easting;
        n = projected.Northing;
    }
    out.Easting = e;
    out.Northing = n;
    out.Height = in.Height;
    out.SetEllipsoid(m_airy);
}

// Reverse of GeographicToGrid: takes the correction off the Airy coordinates and only then applies
// the inverse GRS 80 projection. Where Remove fails, the coordinates go on uncorrected.
void COSTNShift::GridToGeographic(const CGridPoint& in, CGeographicPoint& out)
{
    if (!m_grid || !m_grsProjection)
        return;
    double e = in.Easting, n = in.Northing;
    if (!m_grid->Remove(e, n)) {
        e = in.Easting;
        n = in.Northing;
    }
    CGridPoint p(m_grsProjection.get());
    p.Easting = e;
    p.Northing = n;
    p.Height = in.Height;
    p.SetEllipsoid(m_grs);
    m_grsProjection->Inverse(p, out);
    out.Height = in.Height;
    out.SetEllipsoid(m_grs);
}

void COSTNShift::Shift(const CGeographicPoint& in, CGeographicPoint& out)
{
    // The geocentric overrides make the same Ready test, so a virtual call from the base class
    // ends in the base class again instead of looping back here.
    if (!Ready()) {
        CDatumShift::GeographicToGeographic(in, out);
        return;
    }
    if (in.GetEllipsoid() == m_grs) {
        CGridPoint grid(m_airyProjection.get());
        GeographicToGrid(in, grid);
        grid.SetProjection(m_airyProjection.get());
        m_airyProjection->Inverse(grid, out);
        // The correction is horizontal only, so the input height replaces whatever the inverse
        // projection left in out.
        out.Height = in.Height;
        out.SetEllipsoid(m_airy);
    } else if (in.GetEllipsoid() == m_airy) {
        CGridPoint grid(m_airyProjection.get());
        m_airyProjection->Forward(in, grid);
        grid.Height = in.Height;
        GridToGeographic(grid, out);
    }
}

void COSTNShift::GeographicToGeographic(const CGeographicPoint& in, CGeographicPoint& out)
{
    Shift(in, out);
}

void COSTNShift::GeographicToGeocentric(const CGeographicPoint& in, CGeocentricPoint& out)
{
    if (!Ready())
        return CDatumShift::GeographicToGeocentric(in, out);
    CGeographicPoint result;
    Shift(in, result);
    if (result.GetEllipsoid() != nullptr)
        result.GetEllipsoid()->GeographicToGeocentric(result, out);
}

void COSTNShift::GeocentricToGeographic(const CGeocentricPoint& in, CGeographicPoint& out)
{
    if (!Ready())
        return CDatumShift::GeocentricToGeographic(in, out);
    if (in.GetEllipsoid() == nullptr)
        return;
    CGeographicPoint p;
    in.GetEllipsoid()->GeocentricToGeographic(in, p);
    Shift(p, out);
}

void COSTNShift::GeocentricToGeocentric(const CGeocentricPoint& in, CGeocentricPoint& out)
{
    if (!Ready())
        return CDatumShift::GeocentricToGeocentric(in, out);
    if (in.GetEllipsoid() == nullptr)
        return;
    CGeographicPoint p, result;
    in.GetEllipsoid()->GeocentricToGeographic(in, p);
    Shift(p, result);
    if (result.GetEllipsoid() != nullptr)
        result.GetEllipsoid()->GeographicToGeocentric(result, out);
}

// --- attaching and the factory ---------------------------------------------

bool AttachNTv2Grid(int modelId, CNTv2Shift* shift)
{
    if (shift == nullptr)
        return false;
    CShiftList list;
    list.Load();
    const CShiftInfo* info = list.Find(modelId);
    // The entry must be of type 12 (NTv2), as the stored name would otherwise belong to another
    // kind of file. True means that a grid object was handed over; whether its file could be read
    // is known only to the grid.
    if (info == nullptr || info->m_nType != 12)
        return false;
    shift->SetGrid(std::make_unique<CNTv2Grid>(info->m_strFile));
    return true;
}

namespace {

// Ignores case and accepts the extension anywhere in the name, so "A.GSB" counts as having it. The
// lambda takes unsigned char because std::tolower is undefined for negative values, which
// non-ASCII letters can give.
bool HasGsb(const CString& name)
{
    std::string lower(name.View());
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.find(".gsb") != std::string::npos;
}

} // namespace

// File names set by the type alone, whatever the list entry holds. Returns how many names were
// set; with 0 both arguments stay as they were.
int FixedShiftFiles(int type, CString& file1, CString& file2)
{
    switch (type) {
    case 4:
    case 5:
    case 8:
        file1 = "RDNAPTRANSX2C.grd";
        file2 = "RDNAPTRANSY2C.grd";
        return 2;
    case 6:
        file1 = "OSTN02E.BIN";
        file2 = "OSTN02N.BIN";
        return 2;
    case 16:
        file1 = "OSTN15E.BIN";
        file2 = "OSTN15N.BIN";
        return 2;
    default: return 0;
    }
}

// Derives names from the list entry's base name: "conus" of type 2 gives "conus.las" and
// "conus.los". An NTv2 name that already has its extension is kept, to avoid adding it twice.
// Returns 0 for types without a naming rule.
int ShiftFilesForType(int type, const CString& name, CString& file1, CString& file2)
{
    switch (type) {
    case 2:
    case 3:
        file1 = name + ".las";
        file2 = name + ".los";
        return 2;
    case 12: file1 = HasGsb(name) ? name : name + ".gsb"; return 1;
    case 13:
    case 15:
        file1 = name + "E.bin";
        file2 = name + "N.bin";
        return 2;
    default: return 0;
    }
}

// Returns the number of files a model needs, 0 when it needs none and -1 for an unknown model. In
// that last case type stays -1, which FindShiftAndGeoidFiles reports as its own error.
int GetShiftGridFileNames(int modelId, int& type, CString& file1, CString& file2)
{
    type = -1;
    file1.Empty();
    file2.Empty();
    CShiftList list;
    list.Load();
    const CShiftInfo* info = list.Find(modelId);
    if (info == nullptr)
        return -1;
    type = info->m_nType;
    if (type == 8900)
        return 0;
    // Comes before the test for an empty name, since these types need no name in the list. A type
    // with neither fixed names nor a naming rule uses the stored name as it is.
    if (const int fixed = FixedShiftFiles(type, file1, file2); fixed != 0)
        return fixed;
    if (info->m_strFile.IsEmpty())
        return 0;
    if (const int count = ShiftFilesForType(type, info->m_strFile, file1, file2); count != 0)
        return count;
    file1 = info->m_strFile;
    return 1;
}

// Gives a type 2 grid to the shift or a type 3 grid to the ellipsoid. The target must suit the
// type, otherwise nothing happens and the result is false.
bool AttachShiftGrid(int modelId, double a, double invFlattening, CNadConShift* shift, CEllipsoid* ellipsoid)
{
    CShiftList list;
    list.Load();
    const CShiftInfo* info = list.Find(modelId);
    if (info == nullptr)
        return false;
    if (!((info->m_nType == 2 && shift != nullptr) || (info->m_nType == 3 && ellipsoid != nullptr)))
        return false;
    CSpheroidList spheroids;
    spheroids.Load();
    const CSpheroidInfo* spheroid = spheroids.FindByAxes(a, invFlattening);
    if (spheroid == nullptr)
        return false;
    // The grid is attached only for the datum whose spheroid is the model's starting one. Callers
    // can thus try both datums in turn, and the other one is passed over. The result is true in
    // that case too, so it does not prove that a grid was attached.
    if (info->m_nFromSpheroid == spheroid->m_nCode) {
        auto grid = std::make_unique<CNadConGrid>(info->m_strFile, info->m_nType);
        if (info->m_nType == 2)
            shift->SetGrid(std::move(grid));
        else
            ellipsoid->SetGrid(std::shared_ptr<const CDatumGrid>(std::move(grid)));
    }
    return true;
}

bool AttachDatumGrid(const DatumRecord& datum, CEllipsoid* ellipsoid)
{
    return AttachShiftGrid(datum.GetOptionId(), datum.GetAxis() * datum.GetAxisUnit(), datum.GetInvFlattening(),
                           nullptr, ellipsoid);
}

bool AttachNadConGrid(int modelId, const DatumRecord& datum, CNadConShift* shift)
{
    return AttachShiftGrid(modelId, datum.GetAxis() * datum.GetAxisUnit(), datum.GetInvFlattening(), shift, nullptr);
}

bool AttachHarnGrid(int modelId, const DatumRecord& datum, CEllipsoid* ellipsoid)
{
    return AttachShiftGrid(modelId, datum.GetAxis() * datum.GetAxisUnit(), datum.GetInvFlattening(), nullptr,
                           ellipsoid);
}

// Changes the ellipsoid only if the datum's option id names a list entry of type 8900; otherwise
// it returns false.
bool AttachPrimeMeridian(const DatumRecord& datum, CEllipsoid* ellipsoid)
{
    if (ellipsoid == nullptr)
        return false;
    CShiftList list;
    list.Load();
    const CShiftInfo* info = list.Find(datum.GetOptionId());
    if (info == nullptr || info->m_nType != 8900)
        return false;
    ellipsoid->SetMeridian(std::make_shared<CMeridian>(info->m_strDescription, info->m_dAccuracy, 8900));
    return true;
}

// Brings the parameters from their reference epoch to the wanted one by adding years times the
// yearly rates. The outputs are copied first, so they are complete on each return path. The result
// is the epoch kind, or 4 when kind 1 or 2 gives nothing to move: no usable epoch, or no time
// difference.
int PrepareShiftParameters(DatumTransformationRecord& outTransformation, RotationCentreRecord& outCentre,
                           const DatumTransformationRecord& transformation, const RotationCentreRecord& centre,
                           const DatumTransformationRecord& rates, const TransformationEpochRecord& epochs)
{
    outTransformation = transformation;
    outCentre = centre;
    if (epochs.kind != 1 && epochs.kind != 2)
        return epochs.kind;
    const double t0 = epochs.referenceEpoch;
    double t = 0.0;
    // Kind 1 uses the fixed epoch only; kind 2 prefers the dynamic one and falls back on the fixed
    // one. Values up to 1900 count as not given and leave t at 0.
    if (epochs.kind == 1) {
        if (epochs.fixedEpoch > 1900.0)
            t = epochs.fixedEpoch;
    } else if (epochs.dynamicEpoch > 1900.0)
        t = epochs.dynamicEpoch;
    else if (epochs.fixedEpoch > 1900.0)
        t = epochs.fixedEpoch;
    if (t0 < 1900.0 || t == 0.0 || t - t0 == 0.0)
        return 4;
    // From 2000.0 to 2010.5 this is 10.5 years, so a rate of 0.001 adds 0.0105. An epoch before
    // the reference gives negative years and moves the parameters back.
    const double years = t - t0;
    outTransformation.dX += years * rates.dX;
    outTransformation.dY += years * rates.dY;
    outTransformation.dZ += years * rates.dZ;
    outTransformation.rX += years * rates.rX;
    outTransformation.rY += years * rates.rY;
    outTransformation.rZ += years * rates.rZ;
    outTransformation.ppm += years * rates.ppm;
    return epochs.kind;
}

// Returns null only for an unknown shift type. Failures in attaching, Initialize or Prepare do not
// stop it: the shift is still returned and uses whatever fallback its class has.
std::unique_ptr<CDatumShift> CreateDatumShift(const DatumTransformationRecord& transformation,
                                              const RotationCentreRecord& centre,
                                              const DatumTransformationRecord& rates,
                                              const TransformationEpochRecord& epochs, const DatumRecord& datumFrom,
                                              const DatumRecord& datumTo, CEllipsoid* from, CEllipsoid* to,
                                              const double* projectionParameters)
{
    DatumTransformationRecord record;
    RotationCentreRecord rotationCentre;
    PrepareShiftParameters(record, rotationCentre, transformation, centre, rates, epochs);
    std::unique_ptr<CDatumShift> shift;
    switch (record.shiftType) {
    case 0:
    case 20:
    case 4:
    case 5:
    case 8:
    case 10:
    case 30:
    case 8900: shift = std::make_unique<CDatumShift>(); break;
    case 1: shift = std::make_unique<CED50WGS84Sea>(); break;
    case 2: {
        auto nadcon = std::make_unique<CNadConShift>();
        // Called for both datums because the grid is attached only for the one on the model's
        // starting spheroid, which may be at either end.
        AttachNadConGrid(record.shiftModelId, datumFrom, nadcon.get());
        AttachNadConGrid(record.shiftModelId, datumTo, nadcon.get());
        shift = std::move(nadcon);
        break;
    }
    case 3:
        // HARN grids belong to the ellipsoid records, not to the shift.
        AttachHarnGrid(record.shiftModelId, datumFrom, from);
        AttachHarnGrid(record.shiftModelId, datumTo, to);
        // This shift gets no grid of its own, so its conversions go straight to the CDatumShift
        // ones.
        shift = std::make_unique<CNadConShift>();
        break;
    case 6:
    case 16: shift = std::make_unique<COSTNShift>(); break;
    case 7: shift = std::make_unique<COSIOSNIShift>(); break;
    case 9: shift = std::make_unique<CRDNAPTRANS>(); break;
    case 11: shift = std::make_unique<CMolodensky>(); break;
    case 12: {
        auto ntv2 = std::make_unique<CNTv2Shift>();
        AttachNTv2Grid(record.shiftModelId, ntv2.get());
        shift = std::move(ntv2);
        break;
    }
    case 19: shift = std::make_unique<CFixedHeightShift>(); break;
    default: return nullptr;
    }
    // The order matters. SetModel names files or attaches a grid, Initialize opens files and
    // builds projections on the ellipsoids, and Prepare comes last because it reads ellipsoids,
    // grid, variant and parameters together.
    shift->SetEllipsoids(from, to);
    shift->UseGeographicForGridDatum(datumFrom);
    shift->UseGeographicForGridDatum(datumTo);
    shift->SetModel(record.shiftModelId);
    shift->SetParameters(record);
    shift->SetCentre(rotationCentre);
    shift->Initialize(projectionParameters);
    shift->Prepare();
    return shift;
}

// Returns 0 when nothing is missing or no file is needed, 0x20 for an unknown model and 0x200 for
// a missing file. Text is added to the caller's message unless verbosity is 0; only verbosity 1
// also prints it.
int FindShiftAndGeoidFiles(int, int type, const CString& file1, const CString& file2, const CProjectSettings* project,
                           CString& message, int verbosity)
{
    int result = 0;
    if (type == -1) {
        if (verbosity != 0)
            message += GetGeodeticMessage(43024) + "\n";
        result = 0x20;
    } else if (!file1.IsEmpty() || !file2.IsEmpty()) {
        // The search does not depend on the project; one of the current
        // project stands in while searching when none was given.
        std::unique_ptr<CProjectSettings> own;
        if (project == nullptr) {
            own = std::make_unique<CProjectSettings>(FALSE);
            project = own.get();
        }
        // A second name means a pair, which is usable only if both files are found; one missing
        // file reports both names.
        if (!file2.IsEmpty()) {
            const bool found =
                !FindShiftFileOrEmpty(file1, project).IsEmpty() && !FindShiftFileOrEmpty(file2, project).IsEmpty();
            if (!found) {
                if (verbosity != 0) {
                    CString text;
                    // The message text serves as the format, so text 43005 must take exactly three
                    // strings in this order: type name, first file, second file. Text 43004 below
                    // takes one.
                    text.Format(GetGeodeticMessage(43005).GetString(), GetShiftTypeName(type).GetString(),
                                FileTitleFromPath(file1, false).GetString(),
                                FileTitleFromPath(file2, false).GetString());
                    message += text + "\n";
                }
                result = 0x200;
            }
        } else if (FindShiftFileOrEmpty(file1, project).IsEmpty()) {
            if (verbosity != 0) {
                CString text;
                text.Format(GetGeodeticMessage(43004).GetString(), FileTitleFromPath(file1, false).GetString());
                message += text + "\n";
            }
            result = 0x200;
        }
    }
    // Tests the message and not the result, so text the caller passed in also gets the closing
    // line and is printed.
    if (!message.IsEmpty()) {
        message += "\n" + GetGeodeticMessage(43000);
        // File names may hold '%': the text is an argument, never the format.
        if (verbosity == 1)
            VLog::PrintEx(VLog::AllowMessageBox, VLog::Warning, "%s", message.GetString());
    }
    return result;
}

// A model id of 0 or less means that no grid is wanted and counts as success. The message is local
// and is dropped on return, so the user sees text only with verbosity 1; other callers have just
// the result code.
int CheckShiftAndGeoidFiles(int modelId, const CProjectSettings* project, int verbosity)
{
    if (modelId <= 0)
        return 0;
    int type = -1;
    CString file1, file2;
    GetShiftGridFileNames(modelId, type, file1, file2);
    CString message;
    return FindShiftAndGeoidFiles(modelId, type, file1, file2, project, message, verbosity);
}
