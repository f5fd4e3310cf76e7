#pragma once
// ZKF framing. A ZKF range starts with an 8-byte header (version byte with bit
// 7 set, then 5A 4B 46 0D 0A 1A 0A) followed by blocks up to the range's end.
// A block is either a short block (a tag of the short-tag table, then a payload
// of the table's fixed length) or a long block (u32 tag, u16 flags, u32 length,
// then length payload bytes), all little-endian. Flags bit 0 marks a payload
// that is itself a sequence of blocks.
//
// Readers walk a range with file_iterator:
//     for (auto e = it.end(); it != e; it.advance()) {
//         switch (it.header().tag) { ... read from it (or it.descend()) ... }
//     }
// header() leaves the stream at the payload's first byte; advance() moves by
// the header's length whatever the reader consumed.
#include "cad/zkf/zkf_errors.h"
#include "cad/zkf/zkf_stream.h"
#include "cad/zkf/zkf_tags.h"
#include "core/binary_read.h"
#include "core/vertex.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace Vyk::zkf {

struct block_header
{
    std::uint32_t tag = 0;
    std::uint16_t flags = 0;
    std::uint32_t length = 0;

    bool is_hierarchical() const { return (flags & 1u) != 0; }
};

struct short_tag
{
    std::uint32_t tag;
    std::uint32_t length; // 0 for Data: the rest of the enclosing range
};

// The eight short tags, sorted by value (searched by bisection).
inline constexpr short_tag short_tag_table[] = {
    {tag("Colr"), 4}, {tag("Data"), 0}, {tag("Fill"), 4}, {tag("Font"), 6},
    {tag("Idnr"), 4}, {tag("Scmn"), 8}, {tag("Size"), 4}, {tag("Styl"), 1},
};

// The table's entry for a tag, or null when the tag starts a long block.
const short_tag* find_short_tag(std::uint32_t value);

// Deeper nesting throws structure_error: each level costs the readers a
// stack frame, and a few bytes a level would otherwise exhaust the stack.
inline constexpr int max_nesting_depth = 100;

class file_iterator
{
public:
    // A range that starts with the ZKF header at start. The range ends at
    // start + length when length > 0, else at the stream's end; it never ends
    // beyond the stream's end. Leaves the stream at the first block.
    // Throws not_zkf_error when the 8 header bytes are missing or wrong.
    file_iterator(input_stream& stream, std::int64_t start, std::int64_t length);
    // A range of blocks without a header (version 1) from start to start +
    // length, or to the stream's end when length <= 0. Never fails.
    static file_iterator open_range(input_stream& stream, std::int64_t start, std::int64_t length);

    file_iterator(const file_iterator&) = default;
    // Throws std::runtime_error "cross-file iterator assign" when other walks
    // another stream. Copies all but the start.
    file_iterator& operator=(const file_iterator& other);
    virtual ~file_iterator() = default;

    // The current block's header, parsed on first use; the stream then stands
    // at the payload. Throws unexpected_eof_error when the header cannot be
    // read whole or the payload reaches past the range's end; structure_error
    // for a Data block in a range without an end.
    const block_header& header();
    std::uint32_t length() { return header().length; }
    // As header(), for a range that may end early (a file cut short): a
    // payload that reaches past the range's end is cut at it. Throws
    // unexpected_eof_error when the header itself cannot be read whole.
    const block_header& header_to_end();
    // Moves to the next block. Throws as header().
    void advance();
    // An iterator over the payload of a hierarchical block. Throws as header(),
    // descend_error when flags bit 0 is clear, structure_error when nesting
    // would pass max_nesting_depth.
    file_iterator descend();
    // As descend, without parsing or testing the flags. Throws structure_error
    // past max_nesting_depth.
    file_iterator descend_unchecked() const;
    // The end of this range.
    file_iterator end() const;

    // The whole payload as raw bytes; left as it was for an empty payload.
    // Throws as header(), and unexpected_eof_error or file_read_error when the
    // stream fails.
    void read_string(std::string& text);
    // Seeks by offset from the payload start and returns count. Throws as
    // header(), unexpected_eof_error when position + offset + count reaches
    // the end of a bounded range.
    std::int64_t seek_in_payload(std::int64_t offset, std::int64_t count);

    // Reads from the stream where it stands (after header(): the payload);
    // a read may run on into the following blocks but never past the end of
    // the stream: that throws unexpected_eof_error.
    void read(void* buffer, std::size_t count) { m_stream->read_exact(buffer, count); }
    template <typename T>
    T read()
    {
        return m_stream->read_value<T>();
    }
    // Fills out with the payload as an array of T: cleared for an empty
    // payload. Throws structure_error when the length is not a multiple of
    // sizeof(T), and as read().
    template <typename T>
    void read_payload_array(std::vector<T>& out)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        const std::uint32_t bytes = length();
        if (bytes % sizeof(T) != 0)
            throw structure_error();
        // The length was checked against the range, so this is bounded by the file.
        out.resize(bytes / sizeof(T));
        if (bytes != 0)
            read(out.data(), bytes);
    }

    input_stream& stream() const { return *m_stream; }
    std::int64_t position() const { return m_position; }
    std::int64_t range_end() const { return m_end; }
    std::int64_t start() const { return m_start; }
    std::uint8_t version() const { return m_version; }
    int depth() const { return m_depth; }

    friend bool operator==(const file_iterator& a, const file_iterator& b) { return a.m_position == b.m_position; }

private:
    file_iterator() = default;
    void ensure_header(bool cut_at_end = false);
    file_iterator child(std::int64_t payload_start, std::uint32_t payload_length) const;

    input_stream* m_stream = nullptr;
    std::int64_t m_position = 0;
    std::int64_t m_end = 0; // 0: no bound
    bool m_header_parsed = false;
    block_header m_header;
    std::uint8_t m_version = 0;
    std::int64_t m_start = 0;
    int m_depth = 0;
};

// A whole payload in memory and a read position in it.
struct buffer_cursor
{
    std::vector<std::uint8_t> buffer;
    std::size_t position = 0;

    std::size_t remaining() const { return position < buffer.size() ? buffer.size() - position : 0; }

    // Throws end_of_buffer_read_error when fewer than sizeof(T) bytes remain.
    template <typename T>
    T read_checked()
    {
        return read_checked_buffer<T>(buffer, position);
    }
    // A u32 count and that many elements; throws as Vyk::binary_read.
    template <typename T>
    void read_array(std::vector<T>& out)
    {
        binary_read(buffer, position, out);
    }
};

// Fills a cursor with the current block's whole payload. Throws as
// file_iterator::read_string.
buffer_cursor read_payload(file_iterator& it);

// A u32 count then that many 24-byte records (three doubles). Throws
// end_of_buffer_read_error when the count is missing, array_read_error when
// the records need more bytes than remain.
void read_record_array(buffer_cursor& cursor, std::vector<vertex3d<double, double>>& out);

} // namespace Vyk::zkf
