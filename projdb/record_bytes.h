#pragma once
// Field access to project-database records.
//
// A record is a plain little-endian byte array exchanged whole with files,
// shared memory and the link; its offsets and sizes are file format. Every
// field is read and written here, byte by byte, never through a packed
// structure, so the layout is the same on any host and a field can sit at an
// odd offset.
//
// Bounds: a field is the bytes [offset, offset + width). A field that does
// not lie wholly inside the record (negative offset or width included) is
// "outside":
//   - reads of numbers answer 0 and never fail;
//   - reads of bytes zero-fill the output and answer false;
//   - reads of texts answer the part of the field that lies inside the record
//     (empty when the offset itself is outside);
//   - writes change nothing and answer false.
// Nothing here throws or reads past the record.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Vyk::RecordBytes {

using ConstBytes = std::span<const std::uint8_t>;
using Bytes = std::span<std::uint8_t>;

// True when [offset, offset + width) lies inside a record of `size` bytes.
// Never fails; false for a negative offset or width.
constexpr bool FieldFits(std::size_t size, std::int64_t offset, std::int64_t width) noexcept
{
    if (offset < 0 || width < 0)
        return false;
    const auto uOffset = static_cast<std::uint64_t>(offset);
    const auto uWidth = static_cast<std::uint64_t>(width);
    return uOffset <= size && uWidth <= size - uOffset;
}

namespace detail {

template <typename U>
constexpr U LoadLittleEndian(const std::uint8_t* bytes) noexcept
{
    U value = 0;
    for (std::size_t i = sizeof(U); i-- > 0;)
        value = static_cast<U>((value << 8) | bytes[i]);
    return value;
}

template <typename U>
constexpr void StoreLittleEndian(std::uint8_t* bytes, U value) noexcept
{
    for (std::size_t i = 0; i < sizeof(U); ++i) {
        bytes[i] = static_cast<std::uint8_t>(value & 0xFF);
        value = static_cast<U>(value >> 8);
    }
}

template <typename U>
constexpr U ReadUnsigned(ConstBytes record, std::int64_t offset) noexcept
{
    if (!FieldFits(record.size(), offset, sizeof(U)))
        return 0;
    return LoadLittleEndian<U>(record.data() + offset);
}

template <typename U>
constexpr bool WriteUnsigned(Bytes record, std::int64_t offset, U value) noexcept
{
    if (!FieldFits(record.size(), offset, sizeof(U)))
        return false;
    StoreLittleEndian<U>(record.data() + offset, value);
    return true;
}

} // namespace detail

// Numbers: 0 when the field is outside the record; never fail.
constexpr std::uint8_t ReadUInt8(ConstBytes record, std::int64_t offset) noexcept
{
    return detail::ReadUnsigned<std::uint8_t>(record, offset);
}
constexpr std::int8_t ReadInt8(ConstBytes record, std::int64_t offset) noexcept
{
    return static_cast<std::int8_t>(detail::ReadUnsigned<std::uint8_t>(record, offset));
}
constexpr std::uint16_t ReadUInt16(ConstBytes record, std::int64_t offset) noexcept
{
    return detail::ReadUnsigned<std::uint16_t>(record, offset);
}
constexpr std::int16_t ReadInt16(ConstBytes record, std::int64_t offset) noexcept
{
    return static_cast<std::int16_t>(detail::ReadUnsigned<std::uint16_t>(record, offset));
}
constexpr std::uint32_t ReadUInt32(ConstBytes record, std::int64_t offset) noexcept
{
    return detail::ReadUnsigned<std::uint32_t>(record, offset);
}
constexpr std::int32_t ReadInt32(ConstBytes record, std::int64_t offset) noexcept
{
    return static_cast<std::int32_t>(detail::ReadUnsigned<std::uint32_t>(record, offset));
}
constexpr std::uint64_t ReadUInt64(ConstBytes record, std::int64_t offset) noexcept
{
    return detail::ReadUnsigned<std::uint64_t>(record, offset);
}
constexpr std::int64_t ReadInt64(ConstBytes record, std::int64_t offset) noexcept
{
    return static_cast<std::int64_t>(detail::ReadUnsigned<std::uint64_t>(record, offset));
}
constexpr float ReadFloat(ConstBytes record, std::int64_t offset) noexcept
{
    return std::bit_cast<float>(detail::ReadUnsigned<std::uint32_t>(record, offset));
}
constexpr double ReadDouble(ConstBytes record, std::int64_t offset) noexcept
{
    return std::bit_cast<double>(detail::ReadUnsigned<std::uint64_t>(record, offset));
}

// Numbers: false, record unchanged, when the field is outside the record.
constexpr bool WriteUInt8(Bytes record, std::int64_t offset, std::uint8_t value) noexcept
{
    return detail::WriteUnsigned<std::uint8_t>(record, offset, value);
}
constexpr bool WriteInt8(Bytes record, std::int64_t offset, std::int8_t value) noexcept
{
    return detail::WriteUnsigned<std::uint8_t>(record, offset, static_cast<std::uint8_t>(value));
}
constexpr bool WriteUInt16(Bytes record, std::int64_t offset, std::uint16_t value) noexcept
{
    return detail::WriteUnsigned<std::uint16_t>(record, offset, value);
}
constexpr bool WriteInt16(Bytes record, std::int64_t offset, std::int16_t value) noexcept
{
    return detail::WriteUnsigned<std::uint16_t>(record, offset, static_cast<std::uint16_t>(value));
}
constexpr bool WriteUInt32(Bytes record, std::int64_t offset, std::uint32_t value) noexcept
{
    return detail::WriteUnsigned<std::uint32_t>(record, offset, value);
}
constexpr bool WriteInt32(Bytes record, std::int64_t offset, std::int32_t value) noexcept
{
    return detail::WriteUnsigned<std::uint32_t>(record, offset, static_cast<std::uint32_t>(value));
}
constexpr bool WriteUInt64(Bytes record, std::int64_t offset, std::uint64_t value) noexcept
{
    return detail::WriteUnsigned<std::uint64_t>(record, offset, value);
}
constexpr bool WriteInt64(Bytes record, std::int64_t offset, std::int64_t value) noexcept
{
    return detail::WriteUnsigned<std::uint64_t>(record, offset, static_cast<std::uint64_t>(value));
}
constexpr bool WriteFloat(Bytes record, std::int64_t offset, float value) noexcept
{
    return detail::WriteUnsigned<std::uint32_t>(record, offset, std::bit_cast<std::uint32_t>(value));
}
constexpr bool WriteDouble(Bytes record, std::int64_t offset, double value) noexcept
{
    return detail::WriteUnsigned<std::uint64_t>(record, offset, std::bit_cast<std::uint64_t>(value));
}

// Copies `count` bytes of the record at `offset` to `out`. Answers false and
// zero-fills `out` when the field is outside the record.
bool ReadBytes(ConstBytes record, std::int64_t offset, void* out, std::int64_t count) noexcept;

// Copies `count` bytes from `data` into the record at `offset`. Answers false,
// record unchanged, when the field is outside the record.
bool WriteBytes(Bytes record, std::int64_t offset, const void* data, std::int64_t count) noexcept;

// Fills `count` bytes at `offset` with `value`. Answers false, record
// unchanged, when the field is outside the record.
bool FillBytes(Bytes record, std::int64_t offset, std::uint8_t value, std::int64_t count) noexcept;

// Width meaning "up to the end of the record" for texts without a field width.
inline constexpr std::int64_t kToRecordEnd = -1;

// The zero-terminated text of the field [offset, offset + width): the bytes up
// to the first zero, never past the field nor the record (a field without a
// terminator gives all its bytes). A width of kToRecordEnd reads up to the end
// of the record. Never fails: empty when the offset is outside the record or
// the width is negative (other than kToRecordEnd); a field running past the
// record is cut at the record's end.
std::string ReadText(ConstBytes record, std::int64_t offset, std::int64_t width);

// Writes `text` zero-padded into the field [offset, offset + width). At most
// width - 1 bytes of the text are kept (and never past an embedded zero), so
// the field always holds a terminator for readers that look for one. Answers
// false, record unchanged, when the field is outside the record or the width
// is below 1; a cut text still answers true.
bool WriteText(Bytes record, std::int64_t offset, std::int64_t width, std::string_view text) noexcept;

} // namespace Vyk::RecordBytes
