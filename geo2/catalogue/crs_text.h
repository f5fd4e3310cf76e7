#pragma once
// The WKT of the coordinate reference system that a file describes, as the
// project settings keep it. A ".wkt" or ".prj" file is read as WKT; any other
// file goes to the project-file reader that a higher library registers (the
// catalogue cannot read project databases itself).
#include "geo2/manager/coordinate_manager.h"

#include <cstdint>
#include <functional>
#include <string>

namespace Vyk::geo2 {

// Fills the manager with the system the file describes; false when it cannot.
// May throw; the caller treats a throw as false.
using project_crs_reader = std::function<bool(const std::u16string& path, coordinate_manager& manager)>;

// Replaces the registered reader; an empty function removes it. Never fails but bad_alloc.
void register_project_crs_reader(project_crs_reader reader);
bool has_project_crs_reader();

// The largest WKT file read.
inline constexpr std::uintmax_t max_crs_file_size = 1024 * 1024;

// The library's own WKT of the system in the file, using the process-wide
// resources (started on first use); empty for a missing, unreadable, oversized
// or non-regular file, a text that does not parse, a manager without datum,
// and a non-WKT file while no reader is registered. Options other than 0
// behave as 0. Never throws but bad_alloc.
std::string resolve_crs_text(const std::u16string& path, std::int32_t option);

// The WKT writer's single-mode text of a manager that holds a datum, so that
// what a project keeps is always the library's own dialect; empty when the
// writer cannot write it. Never throws but bad_alloc.
std::string crs_text_of(coordinate_manager& manager);

} // namespace Vyk::geo2
