/*
 * Reads values and counted arrays from a byte vector at a position the caller owns, testing the
 * size against the bytes left before anything is copied.
 */
#include "core/binary_read.h"

namespace Vyk {

end_of_buffer_read_error::end_of_buffer_read_error()
    : std::runtime_error("read_checked_buffer: read past end of buffer")
{
}

const char* array_read_error::what() const noexcept
{
    return "binary_read: array extends past the end of the input";
}

namespace {

std::size_t BinaryReadRemaining(const std::vector<std::uint8_t>& buffer, std::size_t position)
{
    // Comparing first keeps the unsigned subtraction from wrapping to a huge remainder when
    // position lies past the end.
    return position < buffer.size() ? buffer.size() - position : 0;
}

} // namespace

void read_checked_buffer(const std::vector<std::uint8_t>& buffer, std::size_t& position, void* value, std::size_t size)
{
    if (BinaryReadRemaining(buffer, position) < size)
        throw end_of_buffer_read_error();
    if (size != 0)
        std::memcpy(value, buffer.data() + position, size);
    position += size;
}

std::uint32_t read_array_count(const std::vector<std::uint8_t>& buffer, std::size_t& position, std::size_t element_size)
{
    const auto count = read_checked_buffer<std::uint32_t>(buffer, position);
    // At most 2^32 * element size: fits 64 bits for any element below 4 GiB.
    const std::uint64_t bytes = std::uint64_t{count} * element_size;
    // With 10 bytes, position 0 and 4-byte elements, a count of 3 needs 12 bytes but 6 remain:
    // this throws with position already at 4.
    if (bytes > BinaryReadRemaining(buffer, position))
        throw array_read_error();
    return count;
}

} // namespace Vyk
