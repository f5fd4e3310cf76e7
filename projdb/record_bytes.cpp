/*
 * Copies, fills and converts bytes and texts in records, testing each field with FieldFits before
 * touching the record. A write that fails the test leaves the record as it was, while a failed
 * ReadBytes clears the output so that no stale bytes remain there. Reading a text is more lenient
 * than writing one: it cuts the field at the record's end, where WriteText wants the whole field
 * inside.
 */
#include "projdb/record_bytes.h"

#include <algorithm>
#include <cstring>

namespace Vyk::RecordBytes {

bool ReadBytes(ConstBytes record, std::int64_t offset, void* out, std::int64_t count) noexcept
{
    if (!FieldFits(record.size(), offset, count)) {
        if (out != nullptr && count > 0)
            std::memset(out, 0, static_cast<std::size_t>(count));
        return false;
    }
    if (count > 0)
        std::memcpy(out, record.data() + offset, static_cast<std::size_t>(count));
    return true;
}

bool WriteBytes(Bytes record, std::int64_t offset, const void* data, std::int64_t count) noexcept
{
    if (!FieldFits(record.size(), offset, count))
        return false;
    if (count > 0)
        std::memcpy(record.data() + offset, data, static_cast<std::size_t>(count));
    return true;
}

bool FillBytes(Bytes record, std::int64_t offset, std::uint8_t value, std::int64_t count) noexcept
{
    if (!FieldFits(record.size(), offset, count))
        return false;
    if (count > 0)
        std::memset(record.data() + offset, value, static_cast<std::size_t>(count));
    return true;
}

std::string ReadText(ConstBytes record, std::int64_t offset, std::int64_t width)
{
    // Width 0 tests the offset alone. An offset equal to the record's size passes and gives an
    // empty text.
    if (!FieldFits(record.size(), offset, 0))
        return {};
    const auto left = static_cast<std::int64_t>(record.size()) - offset;
    if (width == kToRecordEnd)
        width = left;
    if (width < 0)
        return {};
    const auto span = static_cast<std::size_t>(std::min(width, left));
    const auto* begin = reinterpret_cast<const char*>(record.data() + offset);
    const auto* end = static_cast<const char*>(std::memchr(begin, 0, span));
    return std::string(begin, end != nullptr ? end : begin + span);
}

bool WriteText(Bytes record, std::int64_t offset, std::int64_t width, std::string_view text) noexcept
{
    if (width < 1 || !FieldFits(record.size(), offset, width))
        return false;
    auto* field = record.data() + offset;
    const auto zero = text.find('\0');
    // Without an embedded zero, find answers npos, the largest size_t, which then never is the
    // minimum. A text of 10 bytes in a field of width 8 keeps 7 bytes and gets one zero.
    const auto kept = std::min({text.size(), zero, static_cast<std::size_t>(width - 1)});
    std::memcpy(field, text.data(), kept);
    std::memset(field + kept, 0, static_cast<std::size_t>(width) - kept);
    return true;
}

} // namespace Vyk::RecordBytes
