#pragma once
// The geodesy of the simulated survey, shared by acq-sim (which builds its
// set-up from project records) and the tests that check Tallyvane's
// conversions against PROJ: ED50 / UTM zone 31N in the Norwegian North Sea,
// linked to WGS 84 by the seven parameters of EPSG:1613 "ED50 to WGS 84
// (24)" (position vector, arc-seconds, ppm; the project lists them from ED50
// to WGS 84), and a chart datum at a fixed offset. The vessel sails north
// east from 2.5 E 58.2 N, where the transformation is defined.
#include <cstdio>
#include <string>

namespace geodetic_project {

struct sHelmert
{
    double dX, dY, dZ; // metres
    double rX, rY, rZ; // arc-seconds
    double ppm;
};

inline constexpr sHelmert kEd50ToWgs84{-90.365, -101.13, -123.384, 0.333, 0.077, 0.894, 1.994};
inline constexpr double kChartDatumOffset = -1.25; // metres

// The set-ups acq-sim sends: the project's, one whose survey datum names an
// ellipsoid without axes, one whose shift needs grid files nobody installed,
// and NAD27 / UTM zone 14N linked to NAD83 by the NADCON grid of shift model
// kNadconModel, which attaches by the spheroid codes of "SPHEROID.DAT".
inline constexpr const char* kValidSetup = "ed50-utm31";
inline constexpr const char* kNadconSetup = "nad27-nadcon";
inline constexpr const char* kSetupKinds[] = {kValidSetup, "unknown-ellipsoid", "missing-grid", kNadconSetup};
inline constexpr int kNadconModel = 7101;

// The definition of shift model kNadconModel as the geodesy library reads it
// from a ".wkt" file of a "Shift" folder: NADCON from Clarke 1866 (EPSG 7008)
// to GRS 1980, grid files "<kNadconGrid>.las" and ".los" in a "NadCon" folder.
inline constexpr const char* kNadconGrid = "roadtest";
inline constexpr const char* kNadconModelWkt =
    R"wkt(TRANSFORM["NAD27 to NAD83 (road test)",)wkt"
    R"wkt(GEOGCS["NAD27",DATUM["North_American_Datum_1927",SPHEROID["Clarke 1866",6378206.4,294.9786982138982,)wkt"
    R"wkt(AUTHORITY["EPSG","7008"]]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433],AUTHORITY["EPSG","4267"]],)wkt"
    R"wkt(GEOGCS["NAD83",DATUM["North_American_Datum_1983",SPHEROID["GRS 1980",6378137,298.257222101,)wkt"
    R"wkt(AUTHORITY["EPSG","7019"]]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433],AUTHORITY["EPSG","4269"]],)wkt"
    R"wkt(PARAM_MT["NADCON",PARAMETER["latitude_difference_file","roadtest.las"],)wkt"
    R"wkt(PARAMETER["longitude_difference_file","roadtest.los"],AUTHORITY["EPSG","9613"]],AUTHORITY["VYK","7101"]])wkt";

// The WGS 84 position (longitude, latitude in degrees, height in metres) of
// the vessel at its n-th fix.
struct sPosition
{
    double longitude, latitude, height;
};
inline sPosition VesselPosition(int fix)
{
    return {2.5 + 1e-5 * fix, 58.2 + 5e-6 * fix, 0.0};
}

// cs2cs's target CRS with the same datum shift, for a WGS 84 source
// ("+proj=longlat +datum=WGS84 +type=crs").
inline std::string ProjTargetCrs()
{
    const sHelmert& h = kEd50ToWgs84;
    char text[256];
    std::snprintf(text, sizeof text,
                  "+proj=utm +zone=31 +ellps=intl +towgs84=%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f +units=m +type=crs", h.dX,
                  h.dY, h.dZ, h.rX, h.rY, h.rZ, h.ppm);
    return text;
}

} // namespace geodetic_project
