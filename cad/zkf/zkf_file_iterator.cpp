/*
 * Walks the blocks of a byte range in a stream that parent and child iterators share. An iterator
 * holds its own position and range end, and ensure_header seeks to that position before it parses
 * or reuses a header, so walks can be interleaved. Parsing moves the position from the block's
 * start to its payload, and advance adds the payload length to reach the next block. Descending
 * makes a child whose range is exactly the payload. The payload readers rely on the header's
 * length having been checked against the range.
 */
#include "cad/zkf/zkf_file_iterator.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace Vyk::zkf {

namespace {

constexpr std::uint8_t ZkfSignature[7] = {0x5A, 0x4B, 0x46, 0x0D, 0x0A, 0x1A, 0x0A};

// The end of a range from start: start + length when length > 0, else the
// stream's end; never beyond the stream's end, so that a claimed length larger
// than the stream cannot pass a payload check.
std::int64_t ZkfRangeEnd(const input_stream& stream, std::int64_t start, std::int64_t length)
{
    const std::int64_t streamEnd = stream.size();
    // Compares with the distance to the end because start + length could overflow. In a stream of
    // 1000 bytes, start 200 with length 300 ends at 500, and with length 900 at 1000.
    if (length <= 0 || start >= streamEnd || length > streamEnd - start)
        return streamEnd;
    return start + length;
}

} // namespace

std::string tag_to_string(std::uint32_t value)
{
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i) {
        const auto c = static_cast<unsigned char>(value >> (24 - 8 * i));
        // Bytes other than ASCII letters and digits stay blanks: 0x67617263 gives "garc", while
        // 1400 (0x00000578) gives three blanks and "x". The test below 0x80 keeps the result
        // independent of the locale for higher bytes.
        if (c < 0x80 && std::isalnum(c))
            text[i] = static_cast<char>(c);
    }
    return text;
}

const short_tag* find_short_tag(std::uint32_t value)
{
    const auto* const last = std::end(short_tag_table);
    const auto* found = std::lower_bound(std::begin(short_tag_table), last, value,
                                         [](const short_tag& entry, std::uint32_t v) { return entry.tag < v; });
    return found != last && found->tag == value ? found : nullptr;
}

file_iterator::file_iterator(input_stream& stream, std::int64_t start, std::int64_t length)
    : m_stream(&stream), m_start(start)
{
    std::uint8_t head[8] = {};
    // The order matters: the subtraction is made only for a start inside the stream.
    const bool whole = start >= 0 && start < stream.size() && stream.size() - start >= 8;
    if (whole) {
        stream.seek(start);
        stream.read_exact(head, sizeof head);
    }
    if (!whole || (head[0] & 0x80) == 0 || std::memcmp(head + 1, ZkfSignature, sizeof ZkfSignature) != 0)
        throw not_zkf_error();
    m_version = head[0] & 0x7F;
    m_position = start + 8;
    // The length counts from start and so includes the 8 header bytes: start 100 with length 50
    // gives blocks from 108 to 150.
    m_end = ZkfRangeEnd(stream, start, length);
    stream.seek(m_position);
}

file_iterator file_iterator::open_range(input_stream& stream, std::int64_t start, std::int64_t length)
{
    file_iterator it;
    it.m_stream = &stream;
    it.m_start = start;
    it.m_position = start;
    it.m_end = ZkfRangeEnd(stream, start, length);
    it.m_version = 1;
    stream.seek(std::max<std::int64_t>(start, 0));
    return it;
}

file_iterator& file_iterator::operator=(const file_iterator& other)
{
    // Tested before any member changes, so a refused assignment leaves this iterator as it was.
    if (m_stream != other.m_stream)
        throw std::runtime_error("cross-file iterator assign");
    m_position = other.m_position;
    m_end = other.m_end;
    m_header_parsed = other.m_header_parsed;
    m_header = other.m_header;
    m_version = other.m_version;
    m_depth = other.m_depth;
    return *this;
}

// After success m_position is the payload's first byte, 4 bytes past the block's start for a short
// block and 10 for a long one. Later calls only seek back there.
void file_iterator::ensure_header(bool cut_at_end)
{
    // Parents and children share the stream: every access seeks first.
    m_stream->seek(m_position);
    if (m_header_parsed)
        return;
    std::uint32_t tagValue = 0;
    m_stream->read_exact(&tagValue, sizeof tagValue);
    m_position += 4;
    block_header parsed;
    parsed.tag = tagValue;
    if (const short_tag* entry = find_short_tag(tagValue)) {
        parsed.length = entry->length;
        if (entry->length == 0) {
            if (m_end == 0)
                throw structure_error();
            // The rest of the range; a range longer than 4 GiB cannot be a Data payload.
            const std::int64_t rest = m_end - m_position;
            if (rest < 0 || rest > std::int64_t{UINT32_MAX})
                throw structure_error();
            parsed.length = static_cast<std::uint32_t>(rest);
        }
    } else {
        std::uint8_t rest[6];
        m_stream->read_exact(rest, sizeof rest);
        // Copied field by field, since the 6 bytes are packed and the length does not lie where
        // block_header keeps it.
        std::memcpy(&parsed.flags, rest, 2);
        std::memcpy(&parsed.length, rest + 2, 4);
        m_position += 6;
    }
    // The sum is made in 64 bits so that a length near 4 GiB cannot wrap. With the payload at 100,
    // length 50 and range end 120, header() throws and header_to_end() cuts the length to 20.
    if (m_end != 0 && m_position + std::int64_t{parsed.length} > m_end) {
        if (!cut_at_end || m_position > m_end)
            throw unexpected_eof_error();
        parsed.length = static_cast<std::uint32_t>(m_end - m_position);
    }
    // Stored only after the checks, so a rejected header is never taken for a parsed one.
    m_header = parsed;
    m_header_parsed = true;
}

const block_header& file_iterator::header()
{
    ensure_header();
    return m_header;
}

const block_header& file_iterator::header_to_end()
{
    // The cut header stays parsed, so a following header() or advance() on this block uses the cut
    // length and does not throw.
    ensure_header(true);
    return m_header;
}

void file_iterator::advance()
{
    ensure_header();
    m_position += m_header.length;
    m_stream->seek(m_position);
    m_header_parsed = false;
}

file_iterator file_iterator::child(std::int64_t payload_start, std::uint32_t payload_length) const
{
    // An iterator at depth 99 can still make a child, at depth 100; that child cannot make
    // another.
    if (m_depth >= max_nesting_depth)
        throw structure_error();
    file_iterator it(*this);
    it.m_position = payload_start;
    it.m_end = payload_start + payload_length;
    it.m_header_parsed = false;
    it.m_header = block_header{};
    it.m_depth = m_depth + 1;
    return it;
}

file_iterator file_iterator::descend()
{
    ensure_header();
    if (!m_header.is_hierarchical())
        throw descend_error();
    return child(m_position, m_header.length);
}

file_iterator file_iterator::descend_unchecked() const
{
    // Being const, this cannot parse: header() must have run for the current block, or position
    // and length would not describe its payload.
    return child(m_position, m_header.length);
}

file_iterator file_iterator::end() const
{
    file_iterator it(*this);
    // Only a mark to compare with, which works because equality looks at positions alone.
    it.m_position = m_end;
    it.m_header_parsed = false;
    return it;
}

void file_iterator::read_string(std::string& text)
{
    ensure_header();
    if (m_header.length == 0)
        return;
    // The length lies within the range and the range within the stream, so
    // this allocation is bounded by the bytes present.
    std::string bytes(m_header.length, '\0');
    read(bytes.data(), bytes.size());
    // Assigned after the read has succeeded, so a failing stream leaves text unchanged.
    text = std::move(bytes);
}

std::int64_t file_iterator::seek_in_payload(std::int64_t offset, std::int64_t count)
{
    ensure_header();
    std::int64_t reach = 0;
    const bool overflows =
        __builtin_add_overflow(m_position, offset, &reach) || __builtin_add_overflow(reach, count, &reach);
    if (m_end != 0 && (overflows || reach >= m_end))
        throw unexpected_eof_error();
    // A relative skip is enough because ensure_header has just put the stream at the payload's
    // start.
    m_stream->skip(offset);
    return count;
}

buffer_cursor read_payload(file_iterator& it)
{
    buffer_cursor cursor;
    const std::uint32_t length = it.length();
    cursor.buffer.resize(length);
    if (length != 0)
        it.read(cursor.buffer.data(), length);
    return cursor;
}

void read_record_array(buffer_cursor& cursor, std::vector<vertex3d<double, double>>& out)
{
    constexpr std::size_t recordSize = sizeof(vertex3d<double, double>);
    // The count is tested against the bytes left before out is resized. Position moves past count
    // and records, by 52 bytes for two records, so the caller can read on from there.
    const std::uint32_t count = read_array_count(cursor.buffer, cursor.position, recordSize);
    out.resize(count);
    for (auto& record : out)
        read_checked_buffer(cursor.buffer, cursor.position, &record, recordSize);
}

} // namespace Vyk::zkf
