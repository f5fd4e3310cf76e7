#pragma once
// WKT texts on disk: writing a text file, resource lookups and the
// transformation exclusion list.
#include <set>
#include <string>

namespace Vyk::geo2 {
class wkt_object;
}

namespace Vyk::geo2::wkt {

// Empty when the tree reads into a manager whose resources were all found;
// else the manager's list of missing files, the reader's error text, or
// "Error occurred creating coordinate manager".
std::string creation_messages(const wkt_object& tree);

// Writes the text to the file (truncated); false when it cannot be opened.
bool write_text_file(const std::string& text, const std::u16string& path);
// The file lies in a resource folder of the kind (settings::find_file_in).
bool resource_file_exists(const std::u16string& file_name, std::int32_t kind);
// Fills the set from "transformation_exclusion_list.dat" of the public
// location: one code per line before any ",", "#" lines and empty lines
// skipped, a line without a number (or beyond the int range) giving 0.
// False, with an empty set, when the file cannot be read.
bool read_transformation_exclusion_list(std::set<int>& codes);

} // namespace Vyk::geo2::wkt
