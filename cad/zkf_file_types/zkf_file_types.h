#pragma once
// Kinds of ZKF geometry files. Each kind is one bit, so a set of kinds is a
// mask; the plain ZKF file stands for any value that is not one kind bit.
#include <boost/filesystem/path.hpp>

#include <string>

namespace Vyk::zkf {

enum file_type : int {
    line_planning = 1,
    background = 2,
    design_model = 4,
    annotation = 8,
    vertical_model = 16,
    shift_model = 32,
    area = 64,
    contour_or_sounding = 128,
    plain = 4096,
};

// The file-name extension of a kind, without the dot; "zkf" for any value
// that is not one of the eight kind bits.
const std::string& extension_for_type(int type);
// "Line Planning", "Background", ...; "ZKF" for any other value.
const std::string& description_for_type(int type);
// The kind whose extension equals the path's, ignoring case; plain when the
// path has no extension or another one. Never fails.
int type_for_path(const boost::filesystem::path& path);

// File-dialog filter texts: pairs of display text and pattern, each followed
// by "|", the whole ended by one more "|". None fails.
// " (*.ext)|*.ext|"
std::string filter_for_type(int type);
std::string filter_for_extension(const std::string& extension);
// description + filter_for_type(type) + "|"
std::string dialog_filter_for_type(int type, const std::string& description);
// "<description> Files (*.ext)|*.ext|" for every kind (plain last) whose bits
// are all set in mask.
std::string filter_entries_for_types(int mask);
// filter_entries_for_types(mask) + "|"
std::string dialog_filter_for_types(int mask);

} // namespace Vyk::zkf
