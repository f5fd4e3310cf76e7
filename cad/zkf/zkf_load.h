#pragma once
// Loading a whole ZKF file into a group: a bare ZKF file, or the ZKF data
// object inside an XBC container (object 10640 whose first child is 1600).
#include "cad/model/cad_primitive.h"
#include "cad/zkf/zkf_file_iterator.h"
#include "cad/zkf/zkf_stream.h"

#include <boost/filesystem/path.hpp>

#include <memory>

namespace Vyk::zkf {

// Reads the file at path into g. A file that is not a usable XBC container is
// read whole as ZKF; a container whose first objects are not 10640 and 1600
// leaves g empty without an error. Files below memory_copy_limit are parsed
// from a copy in memory, larger ones from the file. Throws file_open_error or
// file_read_error for the file, not_zkf_error when the range lacks the ZKF
// header, and every error of the block readers.
void load_group(const boost::filesystem::path& path, cad::group& g);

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
