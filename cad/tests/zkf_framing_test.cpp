/*
 * Checks the block framing of zkf data: an 8-byte file header followed by tagged blocks, some of
 * which hold further blocks. A zkf_writer builds the bytes, a stream carries them, and
 * file_iterator objects walk a range of that stream with header, advance and descend. Copied
 * iterators share the stream but keep their own place in it. The tests fix where reads stop, at
 * the range, the payload or the stream, and which exception reports the failure. The last ones
 * compare streams on real files with the in-memory kind.
 */
#include "cad/tests/zkf_test_writer.h"
#include "cad/zkf/zkf_file_iterator.h"
#include "core/file_open_error.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <cmath>

#include <sys/stat.h>

namespace {

namespace zkf = Vyk::zkf;
using zkf::tag;
using zkf::test::payload;
using zkf::test::zkf_writer;

// The tags of every block of a range, descending into hierarchical ones.
std::string FramingWalk(zkf::file_iterator it)
{
    // A group holding one layr block gives "grup(layr;);". The end iterator comes from the same
    // iterator, so both belong to the same range.
    std::string out;
    for (auto e = it.end(); it != e; it.advance()) {
        out += zkf::tag_to_string(it.header().tag);
        if (it.header().is_hierarchical())
            out += "(" + FramingWalk(it.descend()) + ")";
        out += ";";
    }
    return out;
}

TEST(ZkfFraming, TagsAreNamedFromTheMostSignificantByte)
{
    // The first letter is the most significant byte, 'g' = 0x67, but the file stores the value
    // little-endian, so the bytes after the 8-byte header read backwards as purg.
    EXPECT_EQ(tag("grup"), 0x67727570u);
    zkf_writer w(0x80);
    w.block(tag("grup"), "");
    EXPECT_EQ(w.bytes().substr(8, 4), "purg");
    EXPECT_EQ(zkf::tag_to_string(tag("gl3d")), "gl3d");
    // The bytes are 'A', 0, '-' and 'z'; the zero and the hyphen both come out as blanks.
    EXPECT_EQ(zkf::tag_to_string(0x41002D7Au), "A  z");
}

TEST(ZkfFraming, HeaderVersionsAndRejections)
{
    // The top bit has to be set and the low seven bits are the version: 0x80 gives 0, 0xFF gives
    // 127 and 0x85 gives 5. The 0x7F below lacks that bit and is refused.
    for (const int byte : {0x80, 0xFF, 0x85}) {
        zkf::memory_stream s(zkf_writer(static_cast<std::uint8_t>(byte)).bytes());
        // A last argument of 0 lets the range run to the end of the stream.
        const zkf::file_iterator it(s, 0, 0);
        EXPECT_EQ(it.version(), byte & 0x7F);
        // A range that holds only the header has no blocks.
        EXPECT_TRUE(it == it.end());
        EXPECT_EQ(it.position(), 8);
    }
    std::string bad_version = zkf_writer(0x80).bytes();
    bad_version[0] = 0x7F;
    std::string bad_signature = zkf_writer(0x80).bytes();
    bad_signature[3] = 'G';
    // A header cut to 7 bytes and an empty stream are reported like wrong content, not as an
    // unexpected end.
    const std::string cases[] = {bad_version, bad_signature, zkf_writer(0x80).bytes().substr(0, 7), ""};
    for (const auto& bytes : cases) {
        zkf::memory_stream s(bytes);
        try {
            zkf::file_iterator it(s, 0, 0);
            ADD_FAILURE() << "accepted " << bytes.size() << " bytes";
        } catch (const zkf::not_zkf_error& e) {
            EXPECT_STREQ(e.what(), "file stream does not start with a zkf header");
        }
    }
}

TEST(ZkfFraming, ShortAndLongBlocksAndNesting)
{
    zkf_writer w;
    w.short_block(tag("Colr"), "\x01\x02\x03\x04");
    w.begin(tag("grup"));
    w.block(tag("layr"), "name");
    w.short_block(tag("Styl"), "\x05");
    w.begin(tag("line"));
    w.block(tag("glin"), payload().put(1.0).put(2.0));
    w.end();
    w.end();
    w.short_block(tag("Data"), "the rest");
    zkf::memory_stream s(w.bytes());
    EXPECT_EQ(FramingWalk(zkf::file_iterator(s, 0, 0)), "Colr;grup(layr;Styl;line(glin;););Data;");

    zkf::file_iterator it(s, 0, 0);
    EXPECT_EQ(it.header().flags, 0);
    EXPECT_EQ(it.length(), 4u);
    EXPECT_EQ(it.read<std::uint32_t>(), 0x04030201u);
    it.advance();
    // Descending returns a new iterator over the group's payload. The outer one stays on the
    // group, so its next advance goes straight to Data, however far the inner iterators have moved
    // the shared stream.
    auto group = it.descend();
    // The old value shows that read_string replaces the content and does not append to it.
    std::string name = "kept";
    group.read_string(name);
    EXPECT_EQ(name, "name");
    group.advance();
    group.advance();
    auto line = group.descend();
    std::vector<Vyk::vertex<double>> vertices;
    line.read_payload_array(vertices);
    ASSERT_EQ(vertices.size(), 1u);
    EXPECT_EQ(vertices[0].y, 2.0);
    it.advance();
    // Data takes the rest of the range after its tag.
    std::string rest;
    it.read_string(rest);
    EXPECT_EQ(rest, "the rest");
    it.advance();
    EXPECT_TRUE(it == it.end());
}

TEST(ZkfFraming, PayloadMayEndExactlyAtTheRangeEnd)
{
    zkf_writer w;
    w.block(tag("layr"), "abcd");
    // 8 bytes of file header, 10 of block header and 4 of payload make 22, and the range may end
    // right there.
    const auto size = static_cast<std::int64_t>(w.bytes().size());
    {
        zkf::memory_stream s(w.bytes());
        zkf::file_iterator it(s, 0, size);
        EXPECT_EQ(it.length(), 4u);
    }
    // The range one byte shorter than the block, inside a longer stream.
    zkf::memory_stream s(w.bytes() + "x");
    zkf::file_iterator it(s, 0, size - 1);
    try {
        // The constructor accepts the short range; the block that does not fit is noticed when its
        // header is asked for.
        it.header();
        FAIL();
    } catch (const zkf::unexpected_eof_error& e) {
        EXPECT_STREQ(e.what(), "file stream ends unexpectedly");
    }
}

TEST(ZkfFraming, TruncatedHeadersEndUnexpectedly)
{
    zkf_writer w;
    // The block runs from offset 8 to 22: the tag up to 12, flags and length up to 18, then the
    // payload.
    w.block(tag("layr"), "abcd");
    // Cut inside the tag, inside flags and length, and inside the payload.
    for (const std::size_t cut : {10u, 14u, 19u}) {
        zkf::memory_stream s(w.bytes().substr(0, cut));
        zkf::file_iterator it(s, 0, 0);
        EXPECT_THROW(it.header(), zkf::unexpected_eof_error) << cut;
    }
}

TEST(ZkfFraming, ClaimedRangeBeyondTheStreamIsCutToTheStream)
{
    zkf_writer w;
    // The block claims 0x7FFFFFF0 bytes but has 5. The read must fail without handing out a part
    // of them, so text stays empty.
    w.block_with_length(tag("text"), "short", 0x7FFFFFF0u);
    zkf::memory_stream s(w.bytes());
    // A container may claim a payload far larger than the file.
    zkf::file_iterator it(s, 0, std::int64_t{1} << 40);
    EXPECT_EQ(it.range_end(), s.size());
    std::string text;
    EXPECT_THROW(it.read_string(text), zkf::unexpected_eof_error);
    EXPECT_TRUE(text.empty());
}

TEST(ZkfFraming, DescendNeedsTheHierarchicalFlag)
{
    // Flags 0 and 2 both lack the lowest bit, which marks a hierarchical block, and a short block
    // has no such mark either.
    zkf_writer w;
    w.block(tag("line"), "", 0);
    w.short_block(tag("Idnr"), payload().put_u32(1));
    w.block(tag("pcld"), "", 2);
    zkf::memory_stream s(w.bytes());
    zkf::file_iterator it(s, 0, 0);
    for (auto e = it.end(); it != e; it.advance()) {
        try {
            it.descend();
            ADD_FAILURE() << zkf::tag_to_string(it.header().tag);
        } catch (const zkf::descend_error& e) {
            EXPECT_STREQ(e.what(), "cannot descend into non-hierarchical block");
        }
    }
}

TEST(ZkfFraming, NestingDepthIsLimited)
{
    // Builds groups nested one in the other, with nothing in the innermost. The depth limit also
    // bounds the recursion in walkers such as FramingWalk.
    const auto nested = [](int levels) {
        zkf_writer w;
        for (int i = 0; i < levels; ++i)
            w.begin(tag("grup"));
        for (int i = 0; i < levels; ++i)
            w.end();
        return w.bytes();
    };
    zkf::memory_stream ok(nested(zkf::max_nesting_depth));
    EXPECT_NO_THROW(FramingWalk(zkf::file_iterator(ok, 0, 0)));
    zkf::memory_stream deep(nested(zkf::max_nesting_depth + 1));
    EXPECT_THROW(FramingWalk(zkf::file_iterator(deep, 0, 0)), zkf::structure_error);
}

TEST(ZkfFraming, ValueReadsMayRunIntoFollowingBlocksButNotPastTheStream)
{
    zkf_writer w;
    w.block(tag("garc"), payload().put(1.0).put(2.0));
    w.block(tag("next"), payload().put(3.0));
    zkf::memory_stream s(w.bytes());
    zkf::file_iterator it(s, 0, 0);
    it.header();
    double values[4];
    // 16 payload bytes, then the next block's 10-byte header and 6 of its payload bytes.
    it.read(values, 32);
    EXPECT_EQ(values[1], 2.0);
    // advance goes by the block's own start and length, so reading 16 bytes too far does not
    // disturb the walk.
    it.advance();
    EXPECT_EQ(zkf::tag_to_string(it.header().tag), "next");
    // This last block has 8 payload bytes, so a ninth lies past the stream. The failed read leaves
    // the position alone, which is why the double can still be read afterwards.
    EXPECT_THROW(it.read(values, 9), zkf::unexpected_eof_error);
    EXPECT_EQ(it.read<double>(), 3.0);
}

TEST(ZkfFraming, PayloadArraysMustBeWholeElements)
{
    zkf_writer w;
    // 40 bytes are five whole doubles but not whole vertices of 24 bytes: 16 are left over.
    w.block(tag("gl3d"), std::string(40, '\0'));
    zkf::memory_stream s(w.bytes());
    zkf::file_iterator it(s, 0, 0);
    std::vector<Vyk::vertex3d<double, double>> out;
    try {
        it.read_payload_array(out);
        FAIL();
    } catch (const zkf::structure_error& e) {
        EXPECT_STREQ(e.what(), "file has an inconsistent internal structure");
    }
}

TEST(ZkfFraming, IteratorsShareTheirStream)
{
    zkf_writer w;
    w.block(tag("aaaa"), "1");
    w.block(tag("bbbb"), "2");
    zkf::memory_stream s(w.bytes());
    zkf::memory_stream other(w.bytes());
    zkf::file_iterator a(s, 0, 0);
    zkf::file_iterator b = a;
    b.advance();
    std::string text;
    b.read_string(text);
    // a seeks back to its own block before reading.
    a.read_string(text);
    EXPECT_EQ(text, "1");
    // Assignment works between iterators of one stream. Across two streams it throws, even though
    // both hold the same bytes here.
    a = b;
    EXPECT_TRUE(a == b);
    zkf::file_iterator c(other, 0, 0);
    try {
        c = a;
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "cross-file iterator assign");
    }
}

TEST(ZkfFraming, OpenRangeAndSeekInPayload)
{
    zkf_writer w(0x80, false);
    w.block(tag("abcd"), "0123456789");
    // Two unrelated bytes stand in front and there is no file header, so the range begins with a
    // block at offset 2. The version 1 is thus not read from the data.
    zkf::memory_stream s("xx" + w.bytes());
    auto it = zkf::file_iterator::open_range(s, 2, 0);
    EXPECT_EQ(it.version(), 1);
    EXPECT_EQ(it.seek_in_payload(3, 2), 2);
    EXPECT_EQ(it.read<char>(), '3');
    EXPECT_THROW(it.seek_in_payload(5, 5), zkf::unexpected_eof_error);
    // INT64_MAX plus a count does not fit in 64 bits, and -20 leads to a place before the stream
    // begins. Both have to give the same error as a seek past the end.
    EXPECT_THROW(it.seek_in_payload(INT64_MAX, 1), zkf::unexpected_eof_error);
    EXPECT_THROW(it.seek_in_payload(-20, 0), zkf::unexpected_eof_error);
}

TEST(ZkfFraming, BufferCursorRecordArrays)
{
    zkf::buffer_cursor cursor;
    // A count, two records of 24 bytes, then one more value. Getting 9 afterwards proves that the
    // array took exactly 4 + 48 bytes.
    const std::string bytes = payload().put_u32(2).put(1.0).put(2.0).put(3.0).put(4.0).put(5.0).put(6.0).put_u32(9);
    cursor.buffer.assign(bytes.begin(), bytes.end());
    std::vector<Vyk::vertex3d<double, double>> records;
    zkf::read_record_array(cursor, records);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].z, 6.0);
    EXPECT_EQ(cursor.read_checked<std::uint32_t>(), 9u);
    EXPECT_EQ(cursor.remaining(), 0u);
    EXPECT_THROW(cursor.read_checked<std::uint8_t>(), Vyk::end_of_buffer_read_error);

    // 0x0AAAAAAB records of 24 bytes wrap to 8 bytes in 32 bits.
    const std::string huge = payload().put_u32(0x0AAAAAABu).put(1.0);
    cursor.buffer.assign(huge.begin(), huge.end());
    // The cursor is reused, so the position left at the end of the old buffer has to go back to
    // the start.
    cursor.position = 0;
    try {
        // A size computed in 32 bits would match the 8 bytes that are there and let the count
        // through.
        zkf::read_record_array(cursor, records);
        FAIL();
    } catch (const Vyk::end_of_buffer_read_error& e) {
        EXPECT_STREQ(e.what(), "binary_read: array extends past the end of the input");
    }
}

class ZkfStreamFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("vyk-zkf-%%%%-%%%%");
        boost::filesystem::create_directories(m_dir);
    }
    void TearDown() override { boost::filesystem::remove_all(m_dir); }

    boost::filesystem::path m_dir;
};

TEST_F(ZkfStreamFiles, FileAndMemoryStreamsReadAlike)
{
    zkf_writer w;
    w.block(tag("layr"), "file");
    const auto path = m_dir / "a.zkf";
    w.save(path.string());
    zkf::file_stream file(path);
    EXPECT_EQ(file.size(), static_cast<std::int64_t>(w.bytes().size()));
    zkf::memory_stream memory(w.bytes());
    EXPECT_EQ(FramingWalk(zkf::file_iterator(file, 0, 0)), FramingWalk(zkf::file_iterator(memory, 0, 0)));

    std::string head;
    // The result tells whether the file was cut short: its 22 bytes fit in 100 but not in 8.
    EXPECT_FALSE(zkf::read_file_to_string(path, head, 100));
    EXPECT_EQ(head, w.bytes());
    EXPECT_TRUE(zkf::read_file_to_string(path, head, 8));
    EXPECT_EQ(head, w.bytes().substr(0, 8));

    EXPECT_THROW(zkf::file_stream(m_dir / "missing.zkf"), Vyk::file_open_error);
    // Braces are needed: with parentheses the statement would declare a new variable named m_dir
    // instead of opening the directory.
    EXPECT_THROW(zkf::file_stream{m_dir}, Vyk::file_open_error);
    // A FIFO without a writer would block a plain open for ever.
    const auto fifo = m_dir / "pipe.zkf";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_THROW(zkf::file_stream{fifo}, Vyk::file_open_error);
    EXPECT_THROW(zkf::open_input_stream(fifo), Vyk::file_open_error);
}

TEST_F(ZkfStreamFiles, LargeFilesAreReadFromTheFile)
{
    // Sparse files: the size is what matters, not the bytes.
    const auto path = m_dir / "big.zkf";
    zkf_writer w;
    w.block(tag("layr"), "big");
    w.save(path.string());
    // One byte below the limit the file is copied into a memory_stream; at the limit it is not.
    // Growing the file leaves the first block in place, and the test reads no further because
    // zeros follow it.
    for (const std::int64_t size : {zkf::memory_copy_limit - 1, zkf::memory_copy_limit}) {
        boost::filesystem::resize_file(path, static_cast<std::uintmax_t>(size));
        const auto stream = zkf::open_input_stream(path);
        EXPECT_EQ(stream->size(), size);
        EXPECT_EQ(dynamic_cast<zkf::memory_stream*>(stream.get()) != nullptr, size < zkf::memory_copy_limit);
        zkf::file_iterator it(*stream, 0, 0);
        std::string text;
        it.read_string(text);
        EXPECT_EQ(text, "big");
    }
}

} // namespace
