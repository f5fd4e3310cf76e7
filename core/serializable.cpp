/*
 * Stores lengths, counts and strings in archives so that small numbers take few bytes and the
 * highest value of a field announces a wider one. The data carries no tags, so writers and readers
 * have to agree on widths and order. The string functions build on the length functions, and
 * errors leave as an IArchiveException.
 */
#include "core/serializable.h"

#include <algorithm>
#include <vector>

namespace Vyk {

IArchiveException::IArchiveException(int code, const std::string& text)
    : m_code(code)
    , m_message("Vyk archive exception: " + text + " - code: \"" + std::to_string(code) + "\"")
{
}

void IArchive::Error(int code, const std::string& text)
{
    throw IArchiveException(code, text);
}

void ThrowUnsupportedVersion(IArchive& archive, const char* reader)
{
    archive.Error(ARCHIVE_BAD_SCHEMA, std::string("Unsupported version in ") + reader);
}

// Takes 1, 3 or 7 bytes: 200 is one byte, 300 is the byte 255 and a 16-bit 300, and 70000 is 255,
// a 16-bit 65535 and a 32-bit 70000.
void WriteCompactLength(IArchive& archive, std::uint32_t length)
{
    if (length < 255) {
        archive.WriteUInt8(static_cast<std::uint8_t>(length));
        return;
    }
    archive.WriteUInt8(255);
    // 65534 already takes the long form, because MFC's string layout uses 0xFFFE at this place to
    // mark Unicode text.
    if (length < 65534) {
        archive.WriteUInt16(static_cast<std::uint16_t>(length));
        return;
    }
    archive.WriteUInt16(65535);
    archive.WriteUInt32(length);
}

std::uint32_t ReadCompactLength(IArchive& archive)
{
    std::uint8_t shortLength = 0;
    archive.ReadUInt8(shortLength);
    if (shortLength < 255)
        return shortLength;
    // Past the byte escape the layout is that of a compact count.
    return ReadCompactCount(archive);
}

void WriteCompactString(IArchive& archive, const std::string& value)
{
    WriteCompactLength(archive, static_cast<std::uint32_t>(value.size()));
    archive.WriteBytes(value.data(), static_cast<std::int32_t>(value.size()));
}

void ReadCompactString(IArchive& archive, std::string& value)
{
    const std::uint32_t length = ReadCompactLength(archive);
    value.clear();
    // Read in bounded chunks so a corrupt length fails on missing data
    // instead of allocating what the length claims.
    constexpr std::uint32_t kChunk = 65536;
    std::vector<char> chunk(std::min(length, kChunk));
    bool terminated = false;
    for (std::uint32_t left = length; left > 0;) {
        const std::uint32_t count = std::min(left, kChunk);
        archive.ReadBytes(chunk.data(), static_cast<std::int32_t>(count));
        left -= count;
        // The text ends at the first zero byte, but the rest is still read so that the archive
        // stands at the next field. A length of 10 holding abc and seven zeros gives abc and
        // consumes all ten.
        if (terminated)
            continue;
        const auto end = std::find(chunk.begin(), chunk.begin() + count, '\0');
        value.append(chunk.begin(), end);
        terminated = end != chunk.begin() + count;
    }
}

void WriteCompactCount(IArchive& archive, std::uint32_t count)
{
    // 65535 is the escape itself, so that count needs the long form: 6 bytes in place of 2.
    if (count < 65535) {
        archive.WriteUInt16(static_cast<std::uint16_t>(count));
        return;
    }
    archive.WriteUInt16(65535);
    archive.WriteUInt32(count);
}

std::uint32_t ReadCompactCount(IArchive& archive)
{
    std::uint16_t shortCount = 0;
    archive.ReadUInt16(shortCount);
    if (shortCount < 65535)
        return shortCount;
    std::uint32_t count = 0;
    archive.ReadUInt32(count);
    return count;
}

void WriteFixedString(IArchive& archive, const std::string& value, std::uint32_t width)
{
    // Width 0 writes nothing, not even a length, so the reading side has to skip the field as
    // well.
    if (width == 0)
        return;
    WriteCompactLength(archive, width);
    // Longer text is cut and shorter text filled with zeros: abc at width 5 becomes the length 5,
    // abc and two zeros. ReadCompactString drops that padding again.
    std::string padded = value.substr(0, width);
    padded.resize(width, '\0');
    archive.WriteBytes(padded.data(), static_cast<std::int32_t>(width));
}

} // namespace Vyk
