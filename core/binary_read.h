#pragma once
// Checked reads from a byte buffer at a read position: single values and
// counted arrays of fixed-size elements. A damaged count never allocates more
// than the buffer holds. Values are copied as they lie (little-endian host).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace Vyk {

// "read_checked_buffer: read past end of buffer"
struct end_of_buffer_read_error : std::runtime_error
{
    end_of_buffer_read_error();
};

// Keeps its base's text but reports "binary_read: array extends past the end
// of the input", also when caught as end_of_buffer_read_error.
struct array_read_error : end_of_buffer_read_error
{
    const char* what() const noexcept override;
};

// Copies size bytes at position into value and moves position past them.
// Throws end_of_buffer_read_error when fewer than size bytes remain (position
// unchanged).
void read_checked_buffer(const std::vector<std::uint8_t>& buffer, std::size_t& position, void* value, std::size_t size);

template <typename T>
T read_checked_buffer(const std::vector<std::uint8_t>& buffer, std::size_t& position)
{
    static_assert(std::is_trivially_copyable_v<T>);
    T value;
    read_checked_buffer(buffer, position, &value, sizeof(T));
    return value;
}

// Reads the u32 element count of an array and moves past it. Throws
// end_of_buffer_read_error when fewer than 4 bytes remain, array_read_error
// when count * element_size (computed in 64 bits, so without overflow) is more
// than the bytes left after the count.
std::uint32_t read_array_count(const std::vector<std::uint8_t>& buffer, std::size_t& position,
                               std::size_t element_size);

// A u32 count then that many elements: resizes out to count and copies them.
// Throws as read_array_count; out is untouched when it throws.
template <typename T>
void binary_read(const std::vector<std::uint8_t>& buffer, std::size_t& position, std::vector<T>& out)
{
    static_assert(std::is_trivially_copyable_v<T>);
    const std::uint32_t count = read_array_count(buffer, position, sizeof(T));
    out.resize(count);
    if (count != 0)
        std::memcpy(out.data(), buffer.data() + position, std::size_t{count} * sizeof(T));
    position += std::size_t{count} * sizeof(T);
}

} // namespace Vyk
