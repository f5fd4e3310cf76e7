#pragma once
// epsg_bench's judge of a TOWGS84 we write beside the one PROJ binds to the
// same CRS, where the two texts differ only there. Two differences are ours
// by design and are told apart from a real disagreement:
//   - rounding: we write six significant digits, so each of our seven values
//     lies within half a unit of its sixth digit of PROJ's;
//   - EPSG supersession: our seven values are those of another EPSG Helmert
//     of the same CRS to WGS 84 (the smallest accuracy figure, ties to the
//     highest code), and proj.db records that one of the two supersedes the
//     other (PROJ leaves superseded operations out).
#include <array>
#include <string>
#include <vector>

// PROJ's context and object, and an SQLite connection: only pointed to here.
struct pj_ctx;
struct PJconsts;
struct sqlite3;

namespace vyk_towgs84_beside_proj {

using values = std::array<double, 7>;

// The seven numbers of the text's first TOWGS84; false when it has none.
bool Towgs84Of(const std::string& text, values& out);

// The text without its TOWGS84 clauses (and the comma after each).
std::string WithoutTowgs84(std::string text);

// Whether `written` is `exact` printed with six significant digits (%g):
// within half a unit of the sixth digit.
bool PrintedFrom(double written, double exact);
bool AllPrintedFrom(const values& written, const values& exact);

// How far apart two TOWGS84s put a point at (longitude, latitude) in
// degrees, on the GRS 1980 sphere of the semi-major axis: the difference of
// the translations plus that of the small rotations (arc-seconds, position
// vector) and scales (parts per million) acting on the geocentric point.
double MetresApart(const values& a, const values& b, double longitude, double latitude);

// The TOWGS84 of a bound CRS's operation as PROJ states it (position vector,
// arc-seconds, parts per million); false when it has none.
bool BoundTowgs84(pj_ctx* context, const PJconsts* bound, values& out);

// The EPSG code of a bound CRS's operation; empty when it has none.
std::string BoundOperationCode(pj_ctx* context, const PJconsts* bound);

// proj.db, read for what PROJ's API does not tell: the Helmerts of a CRS to
// WGS 84 (also those of its Greenwich twins) and which EPSG operations
// supersede which. A file that does not open reads as holding nothing.
class proj_database
{
public:
    explicit proj_database(const std::string& path);
    ~proj_database();
    proj_database(const proj_database&) = delete;
    proj_database& operator=(const proj_database&) = delete;

    bool open() const { return db_ != nullptr; }

    // The codes of the EPSG Helmerts from the CRS (or a CRS that differs
    // from it by a longitude rotation) to EPSG:4326, superseded ones too.
    std::vector<std::string> helmerts_to_wgs84(const std::string& crs) const;

    // Whether one of the two EPSG operations supersedes the other, directly
    // or through a chain of replacements.
    bool superseded_either_way(const std::string& first, const std::string& second) const;

private:
    // Whether `newer` is reached from `older` through its replacements.
    bool replaces(const std::string& older, const std::string& newer) const;
    std::vector<std::string> column(const char* sql, const std::string& argument) const;

    sqlite3* db_ = nullptr;
};

// The code of the EPSG Helmert of the CRS whose values our TOWGS84 holds,
// printed with six digits; empty when none does.
std::string HelmertWritten(pj_ctx* context, const proj_database& db, const std::string& crs, const values& ours);

} // namespace vyk_towgs84_beside_proj
