#pragma once
// Attribute blocks that any primitive of a ZKF file may carry: integers,
// doubles, packed colours and texts under their tags, the identifier and the
// custom text pairs. Values are read from the start of the payload whatever
// the block's length; the walk finds the next block by the length.
#include "cad/model/cad_primitive.h"
#include "cad/zkf/zkf_file_iterator.h"

#include <cstdint>
#include <map>
#include <string>

namespace Vyk::zkf {

// Applies one attribute block (it stands at the block) to p; unknown tags are
// ignored. Throws unexpected_eof_error when a value would cross the end of the
// stream, structure_error for a damaged cstm payload, and as
// file_iterator::header.
void read_attributes(std::uint32_t block_tag, file_iterator it, cad::primitive& p);

// The cstm payload: a u32 count, then count pairs of (u32 length, key bytes,
// u32 length, value bytes); a repeated key keeps its last value; an empty
// payload gives an empty map. Throws structure_error when a count or a length
// reaches past the payload (nothing beyond the payload is read or allocated),
// and as file_iterator::header.
std::map<std::string, std::string> read_custom_attributes(file_iterator it);

// A colour stored as the bytes red, green, blue, alpha (Colr blocks), each
// divided by 255. Throws as file_iterator::read.
cad::color read_rgba_color(file_iterator& it);

} // namespace Vyk::zkf
