#pragma once
// Errors of the ZKF readers. Every reader failure is one of these (or a
// buffer error of core/binary_read.h); callers catch read_error for all kinds.
#include <stdexcept>

namespace Vyk::zkf {

struct read_error : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// The range does not begin with the 8-byte ZKF header.
struct not_zkf_error : read_error
{
    not_zkf_error() : read_error("file stream does not start with a zkf header") {}
};

// A block header or a value cannot be read whole, or a payload reaches past
// the end of its range or of the stream.
struct unexpected_eof_error : read_error
{
    unexpected_eof_error() : read_error("file stream ends unexpectedly") {}
};

// Lengths that contradict the format: a Data block without a bounded range, a
// payload that is not a whole number of elements, nesting deeper than the limit.
struct structure_error : read_error
{
    structure_error() : read_error("file has an inconsistent internal structure") {}
};

// descend on a block whose flags lack the hierarchical bit.
struct descend_error : read_error
{
    descend_error() : read_error("cannot descend into non-hierarchical block") {}
};

} // namespace Vyk::zkf
