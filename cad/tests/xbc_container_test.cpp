/*
 * Checks how Vyk::XbcContainer reads, scans and writes containers made of a text header, comment
 * lines, a separator and 32-byte binary record headers with payloads. XbcRecord and XbcEnd build
 * record bytes by hand, so reading is checked against a layout the container's own writer did not
 * produce. The fixture keeps files in a temporary directory: Save puts bytes on disk, a container
 * opens the path, and Load fetches raw bytes to see what was written. A derived fixture stretches
 * such files to about 2 GB to reach the header rewrite on closing.
 */
#include "cad/xbc/xbc_container.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// WriteAndReadBack relies on these lengths: 18 bytes here plus 4 for the separator put the first
// record at offset 22.
constexpr const char* XbcTestHeader = "%% KRV 2.1 Binary\n";
constexpr const char* XbcTestSeparator = "%%\f\n";

// A 32-byte record header, laid out by hand.
std::string XbcRecord(std::int32_t id, std::int32_t size32, std::int64_t size64, bool little = true,
                      std::uint16_t version = 7, bool extended = true)
{
    // Bytes not set below stay zero. Without extended that leaves byte 10, the byte-order flag,
    // the version and the 64-bit size at 0, which is the old layout.
    unsigned char b[32] = {};
    // Copies n bytes of a value to offset at, reversed when little is false. On a little-endian
    // host id 1600 (0x640) becomes 40 06 00 00 or 00 00 06 40.
    auto put = [&](int at, const void* v, int n) {
        for (int i = 0; i < n; ++i)
            b[at + i] = static_cast<const unsigned char*>(v)[little ? i : n - 1 - i];
    };
    const std::int16_t tagWord = 0x0102;
    put(0, &id, 4);
    put(4, &size32, 4);
    put(8, &tagWord, 2);
    b[11] = 1;
    if (extended) {
        b[10] = 1;
        b[12] = little ? 1 : 0;
        put(13, &version, 2);
        put(15, &size64, 8);
    }
    return std::string(reinterpret_cast<char*>(b), 32);
}

// The terminating record has an empty payload. The scan in ReadHeader gives status 3 when it meets
// neither this nor one of the other records that end it.
std::string XbcEnd()
{
    return XbcRecord(999999999, 0, 0);
}

// Each test gets its own directory under a random name, so tests running side by side do not share
// files.
class XbcContainerFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("vyk-xbc-%%%%-%%%%");
        boost::filesystem::create_directories(m_dir);
    }
    void TearDown() override { boost::filesystem::remove_all(m_dir); }

    // Truncates an existing file of that name, so a test that still has a.xbc open needs another
    // name for its next file. The stream closes on return, which puts the bytes on disk before a
    // container opens the path.
    boost::filesystem::path Save(const std::string& bytes, const char* name = "a.xbc")
    {
        const auto path = m_dir / name;
        std::ofstream out(path.string(), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // Reads at most count bytes; gcount shortens the result for a shorter file. The bound matters
    // for the sparse files below, which are far too large to load whole.
    static std::string Load(const boost::filesystem::path& path, std::size_t count = 4096)
    {
        std::ifstream in(path.string(), std::ios::binary);
        std::string bytes(count, '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(count));
        bytes.resize(static_cast<std::size_t>(in.gcount()));
        return bytes;
    }

    void WriteAndReadBack(const char* mode);

    boost::filesystem::path m_dir;
};

TEST(XbcContainer, ObjectNames)
{
    std::string name;
    EXPECT_EQ(Vyk::XbcContainer::ObjectName(1600, name), 1600);
    EXPECT_EQ(name, "XBC_ZKF_DATA");
    EXPECT_EQ(Vyk::XbcContainer::ObjectName(999999999, name), 999999999);
    EXPECT_EQ(name, "EOF");
    EXPECT_EQ(Vyk::XbcContainer::ObjectName(10572, name), 10572);
    // An unknown id is not returned as it came: the result is 3 and the id appears in the name
    // instead.
    EXPECT_EQ(Vyk::XbcContainer::ObjectName(7, name), 3);
    EXPECT_EQ(name, "UNKNOWN TAG ID: 7");
    // The smallest 32-bit value is written as a difference because 2147483648 does not fit in an
    // int.
    EXPECT_EQ(Vyk::XbcContainer::ObjectName(-2147483647 - 1, name), 3);
    EXPECT_EQ(name, "UNKNOWN TAG ID: -2147483648");
}

TEST_F(XbcContainerFiles, OnlyTheEndRecordIsUsable)
{
    const std::string head = std::string(XbcTestHeader) + "comment\n" + XbcTestSeparator;
    Vyk::XbcContainer c;
    ASSERT_EQ(c.OpenFile(Save(head + XbcEnd()), "rb"), 0);
    EXPECT_EQ(c.ReadHeader(), 0);
    // Scanning the records does not move the final position: ReadHeader ends on the first byte
    // after the separator, so the next ReadObjectHeader gets the first record.
    EXPECT_EQ(c.Tell(), static_cast<std::int64_t>(head.size()));
    EXPECT_EQ(c.DataStart(), c.Tell());
    EXPECT_EQ(c.TypeWord(), "KRV");
    EXPECT_EQ(c.VersionWord(), "2.1");
    EXPECT_TRUE(c.IsBinary());
    ASSERT_EQ(c.CommentLines().size(), 1u);
    EXPECT_EQ(c.CommentLines()[0], "comment\n");
    EXPECT_EQ(c.ReadObjectHeader(), 999999999);
    EXPECT_EQ(c.CurrentObjectName(), "EOF");
    EXPECT_EQ(c.Close(), 0);
    EXPECT_EQ(c.Close(), -1);
}

TEST_F(XbcContainerFiles, HeaderStatuses)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        int status;
    };
    const std::string sep = XbcTestSeparator;
    // The cases give 0 for a usable container, 1 where no complete header was found, 2 for version
    // 4 and 3 where the scan met no terminating record. Version 4 wins over a missing end: without
    // records it still gives 2. A 10625 record of size 77 ends the scan although its payload is
    // absent; with 76 it gives 3. A size of -64 taken as a step would lead back before its own
    // record, so it gives 3 too.
    const Case cases[] = {
        {"no blank after %%", "%%KRV 3.0 Binary\n" + sep + XbcEnd(), 0},
        {"not a container", "ZKF\n" + sep + XbcEnd(), 1},
        {"empty file", "", 1},
        {"comments to the end", std::string(XbcTestHeader) + "one\ntwo", 1},
        {"version 4", "%% KRV 4.0 Binary\n" + sep + XbcEnd(), 2},
        {"version 4 without records", "%% KRV 4.0 Binary\n" + sep, 2},
        {"no terminating record", XbcTestHeader + sep + XbcRecord(1500, 4, 0) + "abcd", 3},
        {"record id 1", XbcTestHeader + sep + XbcRecord(1500, 0, 0) + XbcRecord(1, 0, 0) + XbcEnd(), 3},
        {"payload past the end", XbcTestHeader + sep + XbcRecord(1500, 100, 0) + XbcEnd(), 3},
        {"10572 empty ends the scan", XbcTestHeader + sep + XbcRecord(10572, 0, 0), 0},
        {"10592 empty ends the scan", XbcTestHeader + sep + XbcRecord(10592, 0, 0), 0},
        {"10625 of 77 ends the scan", XbcTestHeader + sep + XbcRecord(10625, 77, 0), 0},
        {"10625 of 76 does not", XbcTestHeader + sep + XbcRecord(10625, 76, 0), 3},
        {"skips payloads by size", XbcTestHeader + sep + XbcRecord(1500, -1, 3) + "abc" + XbcEnd(), 0},
        {"negative 64-bit size", XbcTestHeader + sep + XbcRecord(1500, -1, -64) + XbcEnd(), 3},
    };
    for (const auto& c : cases) {
        Vyk::XbcContainer x;
        ASSERT_EQ(x.OpenFile(Save(c.bytes), "r"), 0) << c.what;
        // Starts away from the beginning, where the file is long enough, to show that ReadHeader
        // reads from the start whatever the position, and puts that position back on status 1.
        x.Seek(3 < c.bytes.size() ? 3 : 0);
        const std::int64_t before = x.Tell();
        EXPECT_EQ(x.ReadHeader(), c.status) << c.what;
        EXPECT_EQ(Vyk::XbcStatusUsable(c.status), c.status == 0 || c.status == 3);
        if (c.status == 1)
            EXPECT_EQ(x.Tell(), before) << c.what;
        else
            EXPECT_EQ(x.Tell(), x.DataStart()) << c.what;
    }
}

TEST_F(XbcContainerFiles, TheScanLooksAtTheFirst1000Records)
{
    std::string bytes = std::string(XbcTestHeader) + XbcTestSeparator;
    // 999 plain records put the end record in place 1000, the last one the scan reads.
    for (int i = 0; i < 999; ++i)
        bytes += XbcRecord(1500, 0, 0);
    Vyk::XbcContainer x;
    ASSERT_EQ(x.OpenFile(Save(bytes + XbcEnd()), "r"), 0);
    EXPECT_EQ(x.ReadHeader(), 0);
    // The end record as the 1001st is not looked at.
    Vyk::XbcContainer y;
    ASSERT_EQ(y.OpenFile(Save(bytes + XbcRecord(1500, 0, 0) + XbcEnd(), "b.xbc"), "r"), 0);
    EXPECT_EQ(y.ReadHeader(), 3);
}

TEST_F(XbcContainerFiles, ByteOrdersAndLayouts)
{
    const std::string head = std::string(XbcTestHeader) + XbcTestSeparator;
    // The records stand back to back without payload bytes, although most claim a payload. That
    // works because ReadObjectHeader reads just the 32-byte header and leaves skipping the payload
    // to the caller.
    const std::string body = XbcRecord(1600, 100, 100, true) + XbcRecord(1600, 100, 100, false) +
                             XbcRecord(1600, 100, 0, false, 0, false) + XbcRecord(1601, -1, 0x123456789, true) +
                             XbcRecord(1601, -5, 0, false, 0, false);
    Vyk::XbcContainer x;
    ASSERT_EQ(x.OpenFile(Save(head + body), "rb"), 0);
    x.Seek(static_cast<std::int64_t>(head.size()));
    std::int64_t size = 0;
    for (const bool little : {true, false}) {
        EXPECT_EQ(x.ReadObjectHeader(&size), 1600) << little;
        EXPECT_EQ(size, 100);
        EXPECT_EQ(x.Size64(), 100);
        EXPECT_EQ(x.TagWord(), 0x0102);
        EXPECT_EQ(x.PayloadVersion(), 7);
        EXPECT_EQ(x.IsNativeByteOrder(), little);
        EXPECT_EQ(x.PayloadStart(), x.Tell());
    }
    // Old layout: big-endian, no payload version.
    EXPECT_EQ(x.ReadObjectHeader(&size), 1600);
    EXPECT_EQ(size, 100);
    EXPECT_EQ(x.TagWord(), 0x0102);
    EXPECT_EQ(x.PayloadVersion(), 0);
    EXPECT_FALSE(x.IsNativeByteOrder());
    // A 32-bit size of -1 takes the 64-bit size.
    EXPECT_EQ(x.ReadObjectHeader(&size), 1601);
    EXPECT_EQ(size, 0x123456789);
    // Old layout has no 64-bit size: a negative size is an empty payload.
    EXPECT_EQ(x.ReadObjectHeader(&size), 1601);
    EXPECT_EQ(size, 0);
    // Nothing left.
    EXPECT_EQ(x.ReadObjectHeader(&size), -1);
}

TEST_F(XbcContainerFiles, AsciiContainerHasNoRecords)
{
    Vyk::XbcContainer x;
    ASSERT_EQ(x.OpenFile(Save("%% KRV 3.0 ASCII\n%%\n1 2 3\n"), "r"), 0);
    EXPECT_EQ(x.ReadHeader(), 0);
    EXPECT_FALSE(x.IsBinary());
    // ReadObjectHeader has to refuse a text container without moving the position.
    const auto at = x.Tell();
    EXPECT_EQ(x.ReadObjectHeader(), -1);
    EXPECT_EQ(x.Tell(), at);
}

TEST_F(XbcContainerFiles, LongCommentLinesAreSplit)
{
    const std::string comment(200, 'c');
    Vyk::XbcContainer x;
    ASSERT_EQ(x.OpenFile(Save(XbcTestHeader + comment + "\n" + XbcTestSeparator + XbcEnd()), "r"), 0);
    EXPECT_EQ(x.ReadHeader(), 0);
    // The line is split after 127 characters, of which the first part holds 126. The second part
    // holds the other 200 - 127 = 73 and the newline.
    ASSERT_EQ(x.CommentLines().size(), 2u);
    EXPECT_EQ(x.CommentLines()[0], std::string(126, 'c'));
    EXPECT_EQ(x.CommentLines()[1], std::string(200 - 127, 'c') + "\n");
}

TEST_F(XbcContainerFiles, WritingObjects)
{
    // Write-only containers cannot read a header back; the sizes are patched all the same.
    for (const char* mode : {"w+b", "wb"})
        WriteAndReadBack(mode);
}

// Writes a parent with one child and an end record, then checks the raw bytes and reads the
// objects back. The parent header is at offset 22, the child header at 54, its payload at 86 and
// the end record at 93.
void XbcContainerFiles::WriteAndReadBack(const char* mode)
{
    SCOPED_TRACE(mode);
    const auto path = m_dir / "w.xbc";
    {
        Vyk::XbcContainer x;
        ASSERT_EQ(x.OpenFile(path, mode), 0);
        const std::string head = std::string(XbcTestHeader) + XbcTestSeparator;
        x.Write(head.data(), 1, head.size());
        // Both objects start with size 0 and are patched once their payload has been written.
        x.BeginObject(10640, 1, 0);
        x.BeginObject(1600, 2, 0);
        const std::int64_t child = x.PayloadStart();
        EXPECT_EQ(x.Write("payload", 1, 7), 7u);
        // EndObject sets the child's size to 7. The parent is patched by the call after it, before
        // the end record is begun, because its size runs up to the current position: 93 - 54 = 39.
        x.EndObject();
        x.RewriteObjectHeader(child - 32); // the parent's payload starts at the child's header
        x.BeginObject(999999999, 1, 0);
        EXPECT_EQ(x.Close(), 0);
    }
    const std::string bytes = Load(path);
    std::int32_t size32 = 0;
    std::memcpy(&size32, bytes.data() + 22 + 4, 4);
    EXPECT_EQ(size32, 32 + 7); // the parent holds the child's header and payload
    // Byte 10 marks the extended layout and byte 12 little-endian order, as in XbcRecord.
    EXPECT_EQ(static_cast<unsigned char>(bytes[22 + 10]), 1);
    EXPECT_EQ(static_cast<unsigned char>(bytes[22 + 12]), 1);

    Vyk::XbcContainer x;
    ASSERT_EQ(x.OpenFile(path, "rb"), 0);
    EXPECT_EQ(x.ReadHeader(), 0);
    std::int64_t size = 0;
    EXPECT_EQ(x.ReadObjectHeader(&size), 10640);
    EXPECT_EQ(size, 39);
    // Reading the parent's header left the position at its payload, which is the child's header,
    // so this call steps into the child.
    EXPECT_EQ(x.ReadObjectHeader(&size), 1600);
    EXPECT_EQ(size, 7);
    EXPECT_EQ(x.PayloadVersion(), 2);
    char text[8] = {};
    EXPECT_EQ(x.Read(text, 1, 7), 7u);
    EXPECT_STREQ(text, "payload");
    EXPECT_EQ(x.ReadObjectHeader(), 999999999);
}

TEST_F(XbcContainerFiles, LargeSizesUseThe64BitField)
{
    const auto path = m_dir / "sizes.xbc";
    {
        // The inner scope destroys the container, and so finishes the file, before Load reads it.
        Vyk::XbcContainer x;
        ASSERT_EQ(x.OpenFile(path, "wb"), 0);
        // 0x7FFFFFFF already goes to the 64-bit field at offset 15, with -1 in the 32-bit field;
        // 0x7FFFFFFE still fits the short one.
        x.BeginObject(1500, 1, 0x7FFFFFFF);
        x.BeginObject(1500, 1, 0x7FFFFFFE);
    }
    const std::string bytes = Load(path);
    ASSERT_EQ(bytes.size(), 64u);
    std::int32_t size32 = 0;
    std::int64_t size64 = 0;
    std::memcpy(&size32, bytes.data() + 4, 4);
    std::memcpy(&size64, bytes.data() + 15, 8);
    EXPECT_EQ(size32, -1);
    EXPECT_EQ(size64, 0x7FFFFFFF);
    std::memcpy(&size32, bytes.data() + 32 + 4, 4);
    EXPECT_EQ(size32, 0x7FFFFFFE);
}

TEST_F(XbcContainerFiles, OpenModes)
{
    Vyk::XbcContainer x;
    EXPECT_EQ(x.OpenFile(m_dir / "missing.xbc", "rb"), -1);
    EXPECT_EQ(x.OpenFile(m_dir / "missing.xbc", "r+"), -1);
    EXPECT_EQ(x.OpenFile(m_dir, "rb"), -1);
    EXPECT_EQ(x.OpenFile("", "wb"), -1);
    // An unknown mode has to fail before a file is created.
    EXPECT_EQ(x.OpenFile(m_dir / "q.xbc", "xb"), -1);
    EXPECT_FALSE(boost::filesystem::exists(m_dir / "q.xbc"));
    // Mode letters work in upper case too: AB creates the file for appending, and W further down
    // truncates it to 0 bytes.
    EXPECT_EQ(x.OpenFile(m_dir / "created.xbc", "AB"), 0);
    x.Write("ab", 1, 2);
    x.Close();
    EXPECT_EQ(x.OpenFile(m_dir / "created.xbc", "a"), 0);
    x.Write("cd", 1, 2);
    x.Close();
    EXPECT_EQ(Load(m_dir / "created.xbc"), "abcd");
    EXPECT_EQ(x.OpenFile(m_dir / "created.xbc", "W"), 0);
    x.Close();
    EXPECT_EQ(boost::filesystem::file_size(m_dir / "created.xbc"), 0u);
}

// Closing a file past 0x79C00000 bytes upgrades its version word in place.
// Sparse files: the size is what counts, so these cost no disk and no time.
class XbcHeaderRewrite : public XbcContainerFiles
{
protected:
    // Stretches a file of head and an end record to size, opens it, reads the header, closes it
    // and returns its first bytes. The end record right behind head keeps the scan out of the
    // zeros that follow. The size must not change, since the rewrite goes over existing bytes.
    std::string Close(const std::string& head, std::int64_t size, const char* mode = "r+b")
    {
        const auto path = Save(head + XbcEnd(), "big.xbc");
        boost::filesystem::resize_file(path, static_cast<std::uintmax_t>(size));
        Vyk::XbcContainer x;
        EXPECT_EQ(x.OpenFile(path, mode), 0);
        EXPECT_EQ(x.ReadHeader(), 0);
        EXPECT_EQ(x.Close(), 0);
        EXPECT_EQ(static_cast<std::int64_t>(boost::filesystem::file_size(path)), size);
        return Load(path, head.size() + 32);
    }
};

TEST_F(XbcHeaderRewrite, OnlyPastTheLimitAndOnlyInPlace)
{
    const std::string comment = std::string(200, 'c') + "\n";
    const std::string head = XbcTestHeader + comment + XbcTestSeparator;
    const std::string upgraded = "%% KRV 3.0 Binary\n" + comment + XbcTestSeparator;
    // Exactly at the limit nothing is rewritten; one byte more triggers the upgrade.
    EXPECT_EQ(Close(head, Vyk::xbc_large_file_size), head + XbcEnd());
    // The 200-character comment stays whole: only the header line is written.
    EXPECT_EQ(Close(head, Vyk::xbc_large_file_size + 1), upgraded + XbcEnd());
    // A header that already says 3.0 keeps its bytes, and so does a file opened with rb, which
    // cannot be written.
    EXPECT_EQ(Close(upgraded, Vyk::xbc_large_file_size + 1), upgraded + XbcEnd());
    EXPECT_EQ(Close(head, Vyk::xbc_large_file_size + 1, "rb"), head + XbcEnd());
    // New lines of another length would overwrite what follows: left alone.
    for (const std::string foreign : {"%%KRV 2.1 Binary\n", "%% KRV 2 Binary\n", "%%  KRV 2.1 Binary\n"}) {
        // The upgraded line has 18 bytes, while these have 17, 16 and 19.
        const std::string other = foreign + XbcTestSeparator;
        EXPECT_EQ(Close(other, Vyk::xbc_large_file_size + 1), other + XbcEnd()) << foreign;
    }
    // ASCII is written back as Ascii, which is equally long, so this 17-byte line can be replaced
    // in place.
    const std::string ascii = "%% KRV 2.1 ASCII\n%%\n";
    EXPECT_EQ(Close(ascii, Vyk::xbc_large_file_size + 1).substr(0, 17), "%% KRV 3.0 Ascii\n");
}

} // namespace
