#include "geodesy_legacy/project_crs_reader.h"

#include "core/unicode.h"
#include "core/vlog.h"
#include "geo2/catalogue/crs_text.h"
#include "geo2/items/datum_ellipsoid.h"
#include "geo2/wkt/wkt_reader.h"
#include "geodesy_legacy/datum_shift.h"
#include "geodesy_legacy/geodesy_math.h"
#include "geodesy_legacy/geodetic_setup.h"
#include "geodesy_legacy/setup_builder.h"
#include "platform/mfc/cexception.h"
#include "platform/mfc/cfile.h"
#include "projdb/header_list.h"

#include <charconv>
#include <cmath>
#include <exception>

namespace project_crs_detail {

constexpr double kDegreesPerRadian = 57.295779513082320876798;
constexpr double kArcSecondsPerMicroRadian = 0.206264806247096355;

std::string Number(double value)
{
    if (value == 0.0)
        return "0";
    // The shortest text that reads back as the same double.
    char text[40];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

// Quotes are the one character a WKT name cannot hold.
std::string Quoted(const CString& name, const char* fallback)
{
    std::string text = static_cast<const char*>(name);
    for (char& c : text) {
        if (c == '"' || static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x80)
            c = '_';
    }
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return "\"" + (text.empty() ? std::string(fallback) : text) + "\"";
}

std::string Parameter(const char* name, double value)
{
    return ",PARAMETER[\"" + std::string(name) + "\"," + Number(value) + "]";
}

// The projection node and parameters of a projection type; empty for a type
// geo2 has no class for.
std::string ProjectionNode(std::int32_t type, const double p[7])
{
    const double lat0 = p[0] * kDegreesPerRadian, lon0 = p[1] * kDegreesPerRadian;
    const std::string origin = Parameter("latitude_of_origin", lat0) + Parameter("central_meridian", lon0);
    const std::string scale = Parameter("scale_factor", p[4]);
    const std::string falseOrigin = Parameter("false_easting", p[2]) + Parameter("false_northing", p[3]);
    const std::string parallels = Parameter("standard_parallel_1", p[5] * kDegreesPerRadian) +
                                  Parameter("standard_parallel_2", p[6] * kDegreesPerRadian);
    // Hotine: the centre, the azimuth of the central line (p6) and the
    // rectified skew angle (p7).
    const std::string hotine = Parameter("latitude_of_center", lat0) + Parameter("longitude_of_center", lon0) +
                               Parameter("azimuth", p[5] * kDegreesPerRadian) +
                               Parameter("rectified_grid_angle", p[6] * kDegreesPerRadian) + scale + falseOrigin;
    switch (type) {
    case 1:
    case 2:
    case 3:
    case 4: return "PROJECTION[\"Transverse_Mercator\"]" + origin + scale + falseOrigin;
    case 23: return "PROJECTION[\"Transverse_Mercator_South_Orientated\"]" + origin + scale + falseOrigin;
    case 5: return "PROJECTION[\"Lambert_Conformal_Conic_1SP\"]" + origin + scale + falseOrigin;
    case 20: return "PROJECTION[\"Lambert_Conformal_Conic_1SP_West\"]" + origin + scale + falseOrigin;
    // The older two-parallel forms scale by p5 as the one-parallel form does.
    case 6: return "PROJECTION[\"Lambert_Conformal_Conic_2SP\"]" + origin + parallels + scale + falseOrigin;
    case 21:
        return "PROJECTION[\"Lambert_Conformal_Conic_2SP_Belgium\"]" + origin + parallels + scale + falseOrigin;
    // The older Michigan form scales by its fixed ellipsoid factor whatever p5 holds.
    case 22:
        return "PROJECTION[\"Lambert_Conformal_Conic_2SP_Michigan\"]" + origin + parallels +
               Parameter("scale_factor", 1.0000382) + falseOrigin;
    case 7:
        if (p[0] == 0.0)
            return "PROJECTION[\"Mercator_1SP\"]" + origin + scale + falseOrigin;
        // With scale 1 the older class takes a latitude of origin as the
        // standard parallel, the false origin on the equator; with another
        // scale it puts the false origin at that latitude, which geo2's
        // Mercator has no parameter for: not mapped.
        if (p[4] == 1.0)
            return "PROJECTION[\"Mercator_2SP\"]" + Parameter("standard_parallel_1", lat0) +
                   Parameter("central_meridian", lon0) + falseOrigin;
        return {};
    // Cassini and polyconic scale their series by p5 as the transverse Mercator does.
    case 8: return "PROJECTION[\"Cassini_Soldner\"]" + origin + scale + falseOrigin;
    case 9: return "PROJECTION[\"Hotine_Oblique_Mercator_Azimuth_Center\"]" + hotine;
    case 13: return "PROJECTION[\"Hotine_Oblique_Mercator\"]" + hotine;
    case 10:
        if (p[5] == 0.0)
            return "PROJECTION[\"Oblique_Stereographic\"]" + origin + scale + falseOrigin;
        // A standard parallel (p6) makes it polar; its scale follows from the
        // parallel unless that is the pole itself.
        if (std::fabs(p[5]) < kPoleLimit)
            return "PROJECTION[\"Polar_Stereographic\"]" + Parameter("standard_parallel_1", p[5] * kDegreesPerRadian) +
                   Parameter("central_meridian", lon0) + falseOrigin;
        return "PROJECTION[\"Polar_Stereographic\"]" + Parameter("latitude_of_origin", p[5] > 0.0 ? 90.0 : -90.0) +
               Parameter("central_meridian", lon0) + scale + falseOrigin;
    case 11: return "PROJECTION[\"New_Zealand_Map_Grid\"]" + origin + falseOrigin;
    case 17: return "PROJECTION[\"Polyconic\"]" + origin + scale + falseOrigin;
    case 18: {
        // The older class turns an origin this close to a pole into the polar aspect.
        const double centre = std::fabs(p[0]) < kPoleLimit ? lat0 : (p[0] > 0.0 ? 90.0 : -90.0);
        return "PROJECTION[\"Lambert_Azimuthal_Equal_Area\"]" + Parameter("latitude_of_center", centre) +
               Parameter("longitude_of_center", lon0) + falseOrigin;
    }
    case 19: return "PROJECTION[\"Albers_Conic_Equal_Area\"]" + origin + parallels + falseOrigin;
    // The tangent plane at the origin, raised by p6 and turned by p7. The two
    // libraries apply a scale factor other than 1 differently: not mapped.
    case 12:
        if (p[4] != 1.0)
            return {};
        return "PROJECTION[\"Tangent_Plane\"]" + origin + falseOrigin + Parameter("vertical_offset", p[5]) +
               Parameter("rectified_grid_angle", p[6] * kDegreesPerRadian);
    default: return {};
    }
}

// The SPHEROID node: the setup's axes, under the EPSG name and code of the
// built-in ellipsoid its spheroid name names when the axes agree.
std::string SpheroidNode(const CString& name, double a, double inverseFlattening)
{
    const auto known = Vyk::geo2::datum_ellipsoid::from_name(static_cast<const char*>(name));
    const bool same = known.a() > 0.0 && known.authority().is_set() && std::fabs(known.a() - a) < 1e-3 &&
                      std::fabs(known.inverse_flattening() - inverseFlattening) < 1e-6 * inverseFlattening;
    if (!same)
        return "SPHEROID[" + Quoted(name, "Survey ellipsoid") + "," + Number(a) + "," + Number(inverseFlattening) + "]";
    return "SPHEROID[\"" + known.name() + "\"," + Number(a) + "," + Number(inverseFlattening) + ",AUTHORITY[\"" +
           known.authority().name() + "\",\"" + std::to_string(known.authority().code()) + "\"]]";
}

// The position-vector Helmert from the survey datum to WGS 84, or false when
// the setup holds no such link.
bool Wgs84Link(const GeodeticSetup& setup, std::string& node, std::string& missing)
{
    const int wgs84Index = setup.GetWgs84Index();
    if (wgs84Index == 0) {
        node = ",TOWGS84[0,0,0,0,0,0,0]";
        return true;
    }
    if (wgs84Index < 1 || wgs84Index >= GeodeticSetup::kDatumSlots)
        return false;
    const std::int32_t wgs84Id = setup.GetDatum(wgs84Index).GetId();
    for (int slot = 0; slot < GeodeticSetup::kTransformationSlots; ++slot) {
        const DatumTransformationRecord t = setup.GetTransformation(slot);
        double sign = 0.0;
        if (t.fromDatum == 1 && t.toDatum == wgs84Id)
            sign = 1.0;
        else if (t.fromDatum == wgs84Id && t.toDatum == 1)
            sign = -1.0; // a small-angle Helmert inverts by its negated parameters
        if (sign == 0.0)
            continue;
        if (t.shiftType != 0 || t.shiftModelId != 0) {
            missing = "datum shift of type " + std::to_string(t.shiftType) + " (model " +
                      std::to_string(t.shiftModelId) + ")";
            return false;
        }
        const double toArcSeconds = t.rotationUnit == 1 ? kArcSecondsPerMicroRadian : 1.0;
        // A coordinate-frame rotation is the position-vector one negated.
        const double frame = (t.flags & 1) != 0 ? -1.0 : 1.0;
        const double r = sign * frame * toArcSeconds;
        node = ",TOWGS84[" + Number(sign * t.dX) + "," + Number(sign * t.dY) + "," + Number(sign * t.dZ) + "," +
               Number(r * t.rX) + "," + Number(r * t.rY) + "," + Number(r * t.rZ) + "," + Number(sign * t.ppm) +
               "]";
        return true;
    }
    return false;
}

} // namespace project_crs_detail

std::string ProjectSetupWkt(const GeodeticSetup& setup, std::string* missing)
{
    namespace d = project_crs_detail;
    std::string lack;
    const auto refuse = [&](std::string what) {
        if (missing != nullptr)
            *missing = std::move(what);
        return std::string();
    };

    const DatumRecord datum = setup.GetDatum(0);
    const double unit = datum.GetAxisUnit() > 0.0 ? datum.GetAxisUnit() : 1.0;
    const double a = datum.GetAxis() * unit;
    if (!(a > 0.0) || !std::isfinite(a) || !std::isfinite(datum.GetInvFlattening()) || datum.GetInvFlattening() < 0.0)
        return refuse("survey datum ellipsoid");
    if (datum.GetOptionId() != 0 || datum.GetOptionType() != 0)
        return refuse("survey datum option " + std::to_string(datum.GetOptionId()));

    std::string link;
    if (!d::Wgs84Link(setup, link, lack) && !lack.empty())
        return refuse(lack);

    const std::string geographic = "GEOGCS[" + d::Quoted(datum.GetName(), "Survey datum") + ",DATUM[" +
                                   d::Quoted(datum.GetName(), "Survey datum") + "," +
                                   d::SpheroidNode(datum.GetEllipsoidName(), a, datum.GetInvFlattening()) + link +
                                   "],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]";

    const std::int32_t type = setup.GetProjectionType();
    if (type == 1000)
        return geographic;
    if (setup.GetLocalGridType() != 0)
        return refuse("local grid of type " + std::to_string(setup.GetLocalGridType()));
    if (setup.GetOptionId() != 0 || setup.GetOptionType() != 0)
        return refuse("projection correction grid " + std::to_string(setup.GetOptionId()));
    double p[7];
    setup.GetProjectionParameters(p);
    for (const double value : p) {
        if (!std::isfinite(value))
            return refuse("projection parameters");
    }
    const std::string projection = d::ProjectionNode(type, p);
    if (projection.empty())
        return refuse("projection of type " + std::to_string(type));
    const double factor = setup.GetSurveyUnitFactor() > 0.0 ? setup.GetSurveyUnitFactor() : 1.0;
    return "PROJCS[" + d::Quoted(setup.GetName(), "Survey grid") + "," + geographic + "," + projection +
           ",UNIT[\"unit\"," + d::Number(factor) + "]]";
}

bool ReadProjectCrs(const std::u16string& path, Vyk::geo2::coordinate_manager& manager)
{
    const std::string file_name = WideToUtf8(path);
    CHdrList headers;
    try {
        CFile file;
        if (!file.Open(file_name.c_str(), CFile::modeRead | CFile::shareDenyNone))
            return false;
        if (!headers.Load(file, 0, 0) || headers.GetCount() == 0)
            return false;
    } catch (CException* error) {
        error->Delete();
        return false;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return false;
    }
    GeodeticSetup setup;
    if (BuildGeodeticSetup(&setup, &headers, nullptr, 0) == 0)
        return false;
    std::string missing;
    const std::string text = ProjectSetupWkt(setup, &missing);
    if (text.empty()) {
        VLog::Print(VLog::Info, "The geodesy of %s has no counterpart in the geodesy library: %s", file_name.c_str(),
                    missing.c_str());
        return false;
    }
    Vyk::geo2::wkt_reader reader;
    return reader.read_text(text, manager, true);
}

void RegisterProjectCrsReader()
{
    Vyk::geo2::register_project_crs_reader(&ReadProjectCrs);
}
