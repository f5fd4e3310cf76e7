/*
 * Checks how a collection of shared drawing files is written to bytes, read back, completed from
 * drawings on disk and applied as styles to loaded primitives. Tests build a collection, take its
 * bytes with BytesOf, sometimes patch them, and pass them to ReadFrom, which returns the number of
 * bytes consumed. Reading also tries to load the drawing a path names, so tests that need the
 * payload unchanged use paths that do not exist. The fixture supplies a folder for real drawings,
 * whose ids 3, 12, 20, 30 and 40 recur in the expected values.
 */
#include "server_results/shared_display_files.h"
#include "server_results/tests/record_test_support.h"

#include "cad/model/cad_primitive.h"
#include "cad/tests/zkf_test_writer.h"
#include "cad/zkf/zkf_tags.h"
#include "core/text_file.h"
#include "core/unicode.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace shared_display_files_test {

namespace sdf = Vyk::SharedDisplayFiles;
namespace cad = Vyk::cad;
namespace fs = boost::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Vyk::zkf::tag;
using Vyk::zkf::test::payload;
using Vyk::zkf::test::zkf_writer;
using namespace record_test_support;

// Widens char by char, which is right for ASCII alone: a byte above 0x7F would not be decoded from
// its code page.
std::u16string Wide(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

// The defaults are the unset values, which ApplyStyle skips, so a test names just the values it
// wants to see applied.
sdf::ObjectStyle Style(std::int32_t id, const std::string& name, std::uint32_t colour = 0, std::int32_t lineStyle = -1,
                       double width = -1.0)
{
    sdf::ObjectStyle style(id, name);
    style.line_color = colour;
    style.line_style = lineStyle;
    style.line_width = width;
    return style;
}

// A drawing: root group id 3 with the children 12 "Pier" (a line), 20
// "Quay" (a group holding line 30) and 40 without a name.
std::string Drawing()
{
    zkf_writer w;
    w.begin(tag("grup")).short_block(tag("Idnr"), payload().put_u32(3));
    w.begin(tag("line")).short_block(tag("Idnr"), payload().put_u32(12)).block(tag("name"), "Pier");
    w.block(tag("glin"), payload().put(0.0).put(0.0).put(1.0).put(1.0));
    w.end();
    w.begin(tag("grup")).short_block(tag("Idnr"), payload().put_u32(20)).block(tag("name"), "Quay");
    w.begin(tag("line")).short_block(tag("Idnr"), payload().put_u32(30)).block(tag("name"), "deep");
    w.block(tag("glin"), payload().put(0.0).put(0.0).put(2.0).put(2.0));
    w.end();
    w.end();
    w.begin(tag("icon")).short_block(tag("Idnr"), payload().put_u32(40)).end();
    w.end();
    return w.bytes();
}

class SharedDisplayFilesFolder : public ::testing::Test
{
protected:
    SharedDisplayFilesFolder() : m_folder(fs::temp_directory_path() / fs::unique_path("vyk-sdf-%%%%-%%%%"))
    {
        fs::create_directories(m_folder);
    }
    ~SharedDisplayFilesFolder() override
    {
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor, which would end the test program.
        boost::system::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    std::string Save(const std::string& name, const std::string& bytes) const
    {
        std::ofstream out((m_folder / name).string(), std::ios::binary);
        out << bytes;
        return (m_folder / name).string();
    }

    fs::path m_folder;
};

// The payload of one drawing file with these styles.
Bytes OneFilePayload(const std::u16string& path, std::int32_t rootId, const std::vector<sdf::ObjectStyle>& styles)
{
    sdf::SharedFilesCollection collection;
    auto file = std::make_unique<sdf::SharedCadFile>();
    file->path = path;
    file->root_id = rootId;
    for (const auto& style : styles)
        file->SetStyle(style);
    collection.files.push_back(std::move(file));
    return BytesOf(collection);
}

// Throws where a test would use ASSERT_EQ, because that macro needs a function returning void. The
// reference points into the collection and must not be used after the collection is read again.
const sdf::SharedCadFile& OnlyFile(const sdf::SharedFilesCollection& collection)
{
    if (collection.files.size() != 1)
        throw std::runtime_error("expected one file");
    return dynamic_cast<const sdf::SharedCadFile&>(*collection.files[0]);
}

TEST(SharedDisplayFiles, EmptyCollection)
{
    sdf::SharedFilesCollection collection;
    const Bytes bytes = BytesOf(collection);
    EXPECT_EQ(bytes, (Bytes{0x15, 0x01, 0x35, 0x01, 0, 0, 0, 0}));
    sdf::SharedFilesCollection read;
    // A file already in the target shows that reading replaces the list instead of adding to it.
    read.files.push_back(std::make_unique<sdf::SharedCadFile>());
    EXPECT_EQ(ReadFrom(read, bytes), 8u);
    EXPECT_TRUE(read.files.empty());
}

TEST(SharedDisplayFiles, UnknownTypeCodeAddsNothing)
{
    const Bytes one = OneFilePayload(u"C:\\missing\\a.zkf", 5, {Style(5, "root")});
    // Count 2: an element of type 2, whose successor's type code follows at once.
    Bytes bytes{0x15, 0x01, 0x35, 0x01, 2, 0, 0, 0, 2, 0, 0, 0};
    // Skipping 8 bytes drops the opening bytes and the count, so the appended part starts with
    // type code 1. The element of type 2 has no body, yet it uses up one of the two counted
    // places.
    bytes.insert(bytes.end(), one.begin() + 8, one.end());
    sdf::SharedFilesCollection read;
    EXPECT_EQ(ReadFrom(read, bytes), bytes.size());
    EXPECT_EQ(OnlyFile(read).path, u"C:\\missing\\a.zkf");

    // A negative count reads nothing.
    Bytes negative{0x15, 0x01, 0x35, 0x01, 0xFF, 0xFF, 0xFF, 0xFF};
    // The count is -1 as a signed 32-bit number. The file left from the read above is gone
    // afterwards, so the list is cleared even when no element follows.
    EXPECT_EQ(ReadFrom(read, negative), 8u);
    EXPECT_TRUE(read.files.empty());
}

TEST(SharedDisplayFiles, RoundTripAndRepeatedStyleIds)
{
    const Bytes bytes =
        OneFilePayload(u"C:\\missing\\a.zkf", 5, {Style(5, "root", 0xFF00FF00u, 2, 0.5), Style(7, "seven")});
    sdf::SharedFilesCollection read;
    EXPECT_EQ(ReadFrom(read, bytes), bytes.size());
    // The bytes match because the path leads to no drawing; a drawing found there would have added
    // styles and replaced the root id.
    EXPECT_EQ(BytesOf(read), bytes);

    // Two styles of id 7: the later one stays.
    sdf::SharedCadFile file;
    file.path = u"C:\\missing\\a.zkf";
    file.SetStyle(Style(6, "first"));
    file.SetStyle(Style(7, "second", 0, 4));
    Bytes doubled = BytesOf(file);
    // The style of id 6 becomes a first style of id 7.
    const std::size_t firstStyle = 4 + 4 + file.path.size() + 4 + 4 + 4;
    // For this path of 16 characters firstStyle is 4 + 4 + 16 + 4 + 4 + 4 = 36: version, string
    // length, path, a second version, root id and style count. Characters equal bytes here because
    // the path is ASCII. The style's id follows its first four bytes, so it is patched at 40.
    PutAt<std::int32_t>(doubled, firstStyle + 4, 7);
    sdf::SharedCadFile readFile;
    ReadFrom(readFile, doubled);
    ASSERT_EQ(readFile.styles.size(), 1u);
    EXPECT_EQ(readFile.styles.at(7).name, "second");
    EXPECT_EQ(readFile.styles.at(7).line_style, 4);

    // A style count beyond the bytes left fails before reading.
    PutAt<std::uint32_t>(doubled, firstStyle - 4, 0x40000000u);
    // The patched count lies in the four bytes before the first style, at offset 32, and asks for
    // 1,073,741,824 styles from a buffer that holds two.
    ExpectReadFails(readFile, doubled, 7, kOutsideBlock);
}

TEST(SharedDisplayFiles, MissingDrawingKeepsTheReceivedStyles)
{
    const Bytes bytes = OneFilePayload(u"C:\\Proj\\Dtm\\nowhere.zkf", 99, {Style(1, "one")});
    sdf::SharedFilesCollection read;
    ReadFrom(read, bytes);
    const auto& file = OnlyFile(read);
    EXPECT_EQ(file.root_id, 99);
    ASSERT_EQ(file.styles.size(), 1u);
    EXPECT_EQ(file.styles.at(1).name, "one");
}

TEST_F(SharedDisplayFilesFolder, DrawingCompletesTheStyles)
{
    const std::u16string path = Wide(Save("a.zkf", Drawing()));
    // Received: a style for 20 only.
    sdf::SharedFilesCollection read;
    ReadFrom(read, OneFilePayload(path, 0, {Style(20, "received", 0xFF0000FFu)}));
    const auto& file = OnlyFile(read);
    EXPECT_EQ(file.root_id, 3);
    ASSERT_EQ(file.styles.size(), 4u); // 3, 12, 20 and 40; not 30
    const auto& pier = file.styles.at(12);
    EXPECT_EQ(pier.id, 12);
    EXPECT_EQ(pier.name, "Pier");
    EXPECT_EQ(pier.line_color, 0u);
    EXPECT_EQ(pier.line_style, -1);
    EXPECT_EQ(pier.line_width, -1.0);
    // The root group has no name block; its style is named after the drawing's path.
    EXPECT_EQ(file.styles.at(3).name, ::WideToNarrow(path));
    // Received values win over the drawing: the name stays "received" although the drawing calls
    // 20 "Quay".
    EXPECT_EQ(file.styles.at(20).name, "received");
    EXPECT_EQ(file.styles.at(20).line_color, 0xFF0000FFu);
    EXPECT_EQ(file.styles.at(40).name, "");

    // A root style in the payload is kept.
    ReadFrom(read, OneFilePayload(path, 0, {Style(3, "my root")}));
    EXPECT_EQ(OnlyFile(read).styles.at(3).name, "my root");

    // Built from the path: the same styles, all unset.
    const sdf::SharedCadFile built(path);
    EXPECT_EQ(built.root_id, 3);
    EXPECT_EQ(built.styles.size(), 4u);
    EXPECT_EQ(built.styles.at(20).name, "Quay");
}

TEST_F(SharedDisplayFilesFolder, UnreadableDrawingIsTreatedAsMissing)
{
    const std::u16string broken = Wide(Save("broken.zkf", "this is no drawing"));
    const std::u16string good = Wide(Save("good.zkf", Drawing()));
    sdf::SharedFilesCollection collection;
    for (const auto& path : {broken, good}) {
        auto file = std::make_unique<sdf::SharedCadFile>();
        file->path = path;
        file->root_id = 77;
        file->SetStyle(Style(1, "received"));
        collection.files.push_back(std::move(file));
    }
    sdf::SharedFilesCollection read;
    const Bytes bytes = BytesOf(collection);
    EXPECT_EQ(ReadFrom(read, bytes), bytes.size());
    ASSERT_EQ(read.files.size(), 2u);
    const auto& first = dynamic_cast<const sdf::SharedCadFile&>(*read.files[0]);
    EXPECT_EQ(first.root_id, 77);
    EXPECT_EQ(first.styles.size(), 1u);
    const auto& second = dynamic_cast<const sdf::SharedCadFile&>(*read.files[1]);
    EXPECT_EQ(second.root_id, 3);
    // The received style 1 plus the drawing's 3, 12, 20 and 40.
    EXPECT_EQ(second.styles.size(), 5u);

    // Built from the path, or collected directly, the loader's error propagates.
    EXPECT_ANY_THROW(sdf::SharedCadFile{broken});
    sdf::SharedCadFile direct;
    direct.path = broken;
    EXPECT_ANY_THROW(direct.CollectObjectStyles(false));
}

TEST(SharedDisplayFiles, ApplyStyle)
{
    cad::line line;
    sdf::SharedCadFile::ApplyStyle(line, Style(1, "", 0xFF0000FFu, 5, 1.0));
    // The two 0xFF bytes of the packed colour become 1.0 in the last two components, and the two
    // zero bytes become 0.0.
    EXPECT_EQ(line.color_attributes.at(tag("lcol")), (cad::color{0.0f, 0.0f, 1.0f, 1.0f}));
    EXPECT_EQ(line.int_attributes.at(tag("styl")), 5);
    EXPECT_EQ(line.double_attributes.at(tag("lwid")), 1.0);

    // The override wins where it sets a value; unset values change nothing.
    const sdf::ObjectStyle root = Style(3, "", 0, -1, 2.5);
    // This style has nothing set, so the line keeps style 5 from the first call; the override sets
    // a width alone and changes 1.0 to 2.5.
    sdf::SharedCadFile::ApplyStyle(line, Style(1, ""), &root);
    EXPECT_EQ(line.int_attributes.at(tag("styl")), 5);
    EXPECT_EQ(line.double_attributes.at(tag("lwid")), 2.5);
}

TEST_F(SharedDisplayFilesFolder, ApplyObjectStyles)
{
    sdf::SharedCadFile file(Wide(Save("a.zkf", Drawing())));
    file.FindStyle(3)->line_width = 2.5;
    file.FindStyle(12)->line_width = 1.0;
    file.FindStyle(12)->line_color = 0xFF0000FFu;
    file.SetStyle(Style(30, "deep", 0, 6));
    cad::group target;
    file.ApplyObjectStyles(target, true);
    ASSERT_EQ(target.children.size(), 3u);
    const auto& pier = target.children[0];
    // The root's style serves as the override: its width 2.5 beats the pier's own 1.0, while its
    // unset colour lets the pier's colour through.
    EXPECT_EQ(pier.double_attributes.at(tag("lwid")), 2.5);
    EXPECT_EQ(pier.color_attributes.at(tag("lcol")), (cad::color{0.0f, 0.0f, 1.0f, 1.0f}));
    const auto& deep = cad::as_group(&target.children[1])->children[0];
    EXPECT_EQ(deep.int_attributes.at(tag("styl")), 6);
    EXPECT_EQ(deep.double_attributes.at(tag("lwid")), 2.5);
    EXPECT_EQ(target.children[2].double_attributes.at(tag("lwid")), 2.5);
    // The root's own style is not applied to the root.
    EXPECT_FALSE(target.double_attributes.contains(tag("lwid")));

    // A style for an id the drawing lacks: the smaller ids were styled first.
    file.SetStyle(Style(35, "gone"));
    // Styles are applied in ascending id order: 30 is done, 35 throws, and 40 is not reached. The
    // target is therefore left partly styled after the error.
    cad::group again;
    try {
        file.ApplyObjectStyles(again, true);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "no primitive matches the given predicate");
    }
    EXPECT_EQ(cad::as_group(&again.children[1])->children[0].int_attributes.at(tag("styl")), 6);
    EXPECT_FALSE(again.children[2].double_attributes.contains(tag("lwid")));

    // Without apply it only loads.
    cad::group plain;
    file.ApplyObjectStyles(plain, false);
    EXPECT_FALSE(plain.children[0].double_attributes.contains(tag("lwid")));
}

TEST_F(SharedDisplayFilesFolder, Relocate)
{
    const auto noFolders = [](const std::u16string&) { return false; };
    const auto shareExists = [](const std::u16string& p) { return p == u"D:\\Share"; };
    struct Case
    {
        const char16_t* location;
        const char16_t* expected;
    };
    // A location that passes the folder test gets the file name appended. A last part without an
    // extension, such as sub, is taken as a folder even when the test fails, while one such as
    // b.zkf is replaced by a.zkf. The separator follows the location, backslash or slash.
    const Case cases[] = {
        {u"D:\\Share", u"D:\\Share\\a.zkf"},
        {u"D:\\Share\\b.zkf", u"D:\\Share\\a.zkf"},
        {u"D:\\Other\\a.zkf", u"D:\\Other\\a.zkf"},
        {u"D:\\Other\\sub", u"D:\\Other\\sub\\a.zkf"},
        {u"\\\\host\\share\\Dtm", u"\\\\host\\share\\Dtm\\a.zkf"},
        {u"\\\\host\\share\\x.zkf", u"\\\\host\\share\\a.zkf"},
        {u"/srv/share/b.zkf", u"/srv/share/a.zkf"},
        {u"", u"a.zkf"},
    };
    for (const auto& c : cases) {
        sdf::SharedCadFile file;
        file.path = u"C:\\Proj\\Dtm\\a.zkf";
        // The literal is wrapped in a u16string so that the characters are compared; two char16_t
        // pointers would compare addresses.
        file.Relocate(c.location, c.location == std::u16string(u"D:\\Share") ? sdf::FolderTest(shareExists)
                                                                             : sdf::FolderTest(noFolders));
        EXPECT_EQ(file.path, c.expected) << ::WideToNarrow(c.location);
    }

    // By default the file system answers; the file name joins with the
    // folder's own separator.
    sdf::SharedCadFile file;
    file.path = u"C:\\Proj\\Dtm\\a.zkf";
    fs::create_directories(m_folder / "sub.d");
    // The folder's name has a dot like a file name, but it exists on disk, so a.zkf is expected
    // below it rather than in its place.
    file.Relocate(Wide((m_folder / "sub.d").string()));
    EXPECT_EQ(file.path, Wide((m_folder / "sub.d" / "a.zkf").string()));
}

TEST(SharedDisplayFiles, EqualityIgnoresStyleNames)
{
    sdf::SharedCadFile a;
    sdf::SharedCadFile b;
    a.path = b.path = u"C:\\x.zkf";
    a.SetStyle(Style(1, "one", 5));
    b.SetStyle(Style(1, "other name", 5));
    b.root_id = 8;
    EXPECT_TRUE(a == b);
    b.FindStyle(1)->line_color = 6;
    EXPECT_TRUE(a != b);

    sdf::SharedFilesCollection ca;
    ca.files.push_back(std::make_unique<sdf::SharedCadFile>(a));
    // The copy has to own files of its own: if the two collections shared them, the path change
    // below would show in both and they would still be equal.
    sdf::SharedFilesCollection cb = ca;
    EXPECT_TRUE(ca == cb);
    dynamic_cast<sdf::SharedCadFile&>(*cb.files[0]).path = u"C:\\y.zkf";
    EXPECT_TRUE(ca != cb);

    sdf::SharedCadFile copied;
    copied.CopyFrom(a);
    EXPECT_TRUE(copied == a);
    // Checked apart, since equality would not notice a lost style name.
    EXPECT_EQ(copied.styles.at(1).name, "one");
}

TEST_F(SharedDisplayFilesFolder, AnsiPathBytesRoundTripAndNameTheFile)
{
    // "\xE9" is é in code page 1252; on the disk the name is UTF-8.
    Save("caf\xC3\xA9.zkf", Drawing());
    // This path holds the single byte 0xE9, whereas the file was saved with the two bytes C3 A9,
    // so reading has to convert the path before it can open the drawing.
    const std::string ansiPath = m_folder.string() + "/caf\xE9.zkf";
    Bytes bytes{0x15, 0x01, 0x35, 0x01, 1, 0, 0, 0, 1, 0, 0, 0};
    const Bytes file = [&] {
        Bytes b;
        Vyk::ByteVectorArchive archive(b);
        archive.WriteInt32(sdf::kSharedDisplayFilesVersion);
        archive.WriteString(ansiPath);
        archive.WriteInt32(sdf::kSharedDisplayFilesVersion);
        archive.WriteInt32(0);
        archive.WriteUInt32(0);
        return b;
    }();
    bytes.insert(bytes.end(), file.begin(), file.end());
    sdf::SharedFilesCollection read;
    ReadFrom(read, bytes);
    const auto& cadFile = OnlyFile(read);
    EXPECT_EQ(cadFile.path.back() == u'f' && cadFile.path.find(u'\u00E9') != std::u16string::npos, true);
    // The drawing was found through the path: its styles were added.
    EXPECT_EQ(cadFile.root_id, 3);
    EXPECT_EQ(cadFile.styles.at(3).name, ansiPath);
    // Written back, the path bytes are unchanged.
    Bytes written = BytesOf(read);
    // The path starts at 20: collection version 4, count 4, type code 4, file version 4 and string
    // length 4. Styles added from the drawing come after it and do not move it.
    const std::string writtenPath(written.begin() + 20, written.begin() + 20 + ansiPath.size());
    EXPECT_EQ(writtenPath, ansiPath);
}

} // namespace shared_display_files_test
