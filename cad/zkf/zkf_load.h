#pragma once
// Loading a whole ZKF file into a group: a bare ZKF file, or the ZKF data
// object inside an XBC container (object 10640 whose first child is 1600).
#include "cad/model/cad_primitive.h"
#include "cad/zkf/zkf_file_iterator.h"
#include "cad/zkf/zkf_stream.h"

#include <boost/filesystem/path.hpp>

#include <memory>
#include <string>

namespace Vyk::zkf {

// Reads the file at path into g. A file that is not a usable XBC container is
// read whole as ZKF; a container whose first objects are not 10640 and 1600
// leaves g empty without an error. Files below memory_copy_limit are parsed
// from a copy in memory, larger ones from the file. Throws file_open_error or
// file_read_error for the file, not_zkf_error when the range lacks the ZKF
// header, and every error of the block readers.
void load_group(const boost::filesystem::path& path, cad::group& g);

// As load_group, for a file that may end early (a line file cut short or
// still being written): a top-level grup that reaches past the end of the
// range is read up to it, and the first error ends the reading instead of
// leaving it. g then keeps what was read whole before the error (a child in
// the making is removed) and its identifiers are made unique as after a whole
// read. Returns the error's text, empty when the file was read whole. Throws
// only std::bad_alloc: a missing file or one that is no ZKF is an error like
// any other.
std::string load_group_up_to_error(const boost::filesystem::path& path, cad::group& g);

// The contents of every hierarchical top-level grup, merged into g in file
// order (other top-level blocks are skipped); then makes the identifiers
// unique (cad::fix_ids). Throws the errors of the block readers.
void read_blocks(file_iterator it, cad::group& g);

// The last primitive block of the top level of a stream (from offset 0), with
// the attribute blocks that follow it; attribute blocks before the first
// primitive are ignored. Null when there is none. Identifiers are not fixed.
// Throws as read_blocks and not_zkf_error.
std::unique_ptr<cad::primitive> read_top_level(input_stream& stream);

} // namespace Vyk::zkf
