#pragma once
// The coordinate system of a project database for the geo2 library: the
// database's header records go through the setup builder, and the setup's
// survey datum, its link to WGS 84 and its projection are written as WKT
// that geo2 reads. A setup geo2 cannot express gives nothing.
#include <string>

struct GeodeticSetup;

namespace Vyk::geo2 {
class coordinate_manager;
}

// The WKT of the setup's survey system; empty when geo2 has no counterpart
// for part of it, and then `missing` (when given) names that part.
std::string ProjectSetupWkt(const GeodeticSetup& setup, std::string* missing);

// Opens the file read-only as a project database, builds its setup (quietly)
// and fills the manager. False for a file that is not a project database, a
// refused build and a setup geo2 cannot express (one Info line names what is
// missing). Never throws but bad_alloc.
bool ReadProjectCrs(const std::u16string& path, Vyk::geo2::coordinate_manager& manager);

// Makes ReadProjectCrs the reader behind geo2::resolve_crs_text.
void RegisterProjectCrsReader();
