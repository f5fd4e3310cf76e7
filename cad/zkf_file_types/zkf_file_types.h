#pragma once
// Kinds of ZKF geometry files. Each kind is one bit, so a set of kinds is a
// mask; the plain ZKF file stands for any value that is not one kind bit.
#include <string>

namespace zkf {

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

} // namespace zkf
