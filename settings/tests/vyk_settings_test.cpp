/*
 * Checks the settings provider that keeps its values in an XML document and saves it to a file.
 * Tests write typed values under a root and a section, read them back from the same object, and
 * then save to examine the file's text or load it into a second provider. The default file name
 * comes from the root and instance names, so a provider built with the same two finds the same
 * file. Each test works in a temporary folder of its own, which the fixture creates and removes.
 */
#include "settings/vyk_settings.h"

#include "platform/mfc/cexception.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

class VykSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name keep test programs that run at the same time out of
        // each other's folders.
        m_dir = std::filesystem::temp_directory_path() /
                ("vyk-xmlprov-" + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
        m_folder = CString(m_dir.string());
    }
    void TearDown() override
    {
        // With an error code, a failed clean-up does not throw out of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    // Binary mode keeps line ends as they were written. A file that cannot be opened gives an
    // empty string, so a search in it fails.
    std::string FileText(const std::string& name) const
    {
        std::ifstream in(m_dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path m_dir;
    // The same folder as m_dir, in the string type that the provider's calls take.
    CString m_folder;
};

TEST_F(VykSettingsTest, SectionPathsAndFileNames)
{
    CVYKSettings s("Displays", "A");
    EXPECT_EQ(s.GetPath(), "Displays");
    s.SetSection("General");
    EXPECT_EQ(s.GetPath(), "Displays/General");
    // A leading slash changes nothing: the section still counts from the root.
    s.SetSection("/General");
    EXPECT_EQ(s.GetPath(), "Displays/General");
    // A section that begins with the root's name is not recognised as a full path, so the name
    // appears twice.
    s.SetSection("Displays/Display 3");
    EXPECT_EQ(s.GetPath(), "Displays/Displays/Display 3");
    EXPECT_EQ(CVYKSettings("Displays", "Night").GetFileName(), "Settings.Displays.Night.xml");
    EXPECT_EQ(CVYKSettings::MakeFileName("R", "I"), "Settings.R.I.xml");

    try {
        CVYKSettings empty("", "A");
        ADD_FAILURE() << "no exception";
    } catch (CInvalidArgException* e) {
        // The exception arrives as a pointer, and by MFC convention the catcher frees it with
        // Delete.
        e->Delete();
    }
}

TEST_F(VykSettingsTest, WriteIntLandsInTheNamedFile)
{
    CVYKSettings s("Displays", "Night", "General");
    ASSERT_EQ(s.WriteInt("Version", 1), 1);
    CString path;
    ASSERT_TRUE(s.Save(m_folder, true, &path));
    // The reported path joins folder and name with a backslash, although the file itself is found
    // under m_dir with the platform's separator.
    EXPECT_EQ(path, m_folder + "\\Settings.Displays.Night.xml");
    const std::string text = FileText("Settings.Displays.Night.xml");
    // Two tabs before General put Displays one level below the document element.
    EXPECT_NE(text.find("<Displays>\n\t\t<General>\n\t\t\t<Version dt:dt=\"int\">1</Version>"), std::string::npos)
        << text;

    CVYKSettings back("Displays", "Night", "General");
    ASSERT_TRUE(back.Load(m_folder));
    int version = 0;
    EXPECT_EQ(back.ReadInt("Version", version), 1);
    EXPECT_EQ(version, 1);
}

TEST_F(VykSettingsTest, TypedRoundTrips)
{
    CVYKSettings s("R", "T", "S");
    const BYTE blob[] = {1, 2, 3};
    EXPECT_EQ(s.WriteBool("Bool", true), 1);
    EXPECT_EQ(s.WriteWord("Word", 65535), 1);
    // Above the largest signed 32-bit number, so it survives only if it is written and parsed as
    // unsigned.
    EXPECT_EQ(s.WriteDword("Dword", 4000000000u), 1);
    EXPECT_EQ(s.WriteDouble("Double", -2.5e-7), 1);
    EXPECT_EQ(s.WriteFloat("Float", 0.1f), 1);
    EXPECT_EQ(s.WriteLong("Long", -2000000000), 1);
    EXPECT_EQ(s.WriteUInt("UInt", 7), 1);
    EXPECT_EQ(s.WriteInt("Int", -7), 1);
    EXPECT_EQ(s.WriteChar("Char", -3), 1);
    EXPECT_EQ(s.WriteByte("Byte", 250), 1);
    EXPECT_EQ(s.WriteBinary("Binary", blob, 3), 1);
    EXPECT_EQ(s.WriteCString("Text", "hello"), 1);
    EXPECT_EQ(s.WriteString("Utf8", "\xC3\xA9"), 1);

    bool b = false;
    WORD w = 0;
    DWORD dw = 0;
    double d = 0;
    float f = 0;
    LONG l = 0;
    UINT u = 0;
    int i = 0;
    char c = 0;
    BYTE by = 0;
    BYTE bytes[3] = {};
    CString text;
    std::string utf8;
    EXPECT_TRUE(s.ReadBool("Bool", b) && b);
    EXPECT_TRUE(s.ReadWord("Word", w) && w == 65535);
    EXPECT_TRUE(s.ReadDword("Dword", dw) && dw == 4000000000u);
    // Exact comparison is meant: the text in the document has to carry enough digits to give back
    // the same double, and likewise the float below.
    EXPECT_TRUE(s.ReadDouble("Double", d) && d == -2.5e-7);
    EXPECT_TRUE(s.ReadFloat("Float", f) && f == 0.1f);
    EXPECT_TRUE(s.ReadLong("Long", l) && l == -2000000000);
    EXPECT_TRUE(s.ReadUInt("UInt", u) && u == 7);
    EXPECT_TRUE(s.ReadInt("Int", i) && i == -7);
    EXPECT_TRUE(s.ReadChar("Char", c) && c == -3);
    EXPECT_TRUE(s.ReadByte("Byte", by) && by == 250);
    EXPECT_TRUE(s.ReadBinary("Binary", bytes, 3) && std::memcmp(bytes, blob, 3) == 0);
    EXPECT_TRUE(s.ReadCString("Text", text) && text == "hello");
    EXPECT_TRUE(s.ReadString("Utf8", utf8) && utf8 == "\xC3\xA9");

    CString xml;
    ASSERT_TRUE(s.Save(m_folder, false));
    const std::string file = FileText("Settings.R.T.xml");
    // The type attribute is part of the file format. Plain text carries none, and for the two
    // floating types just the opening tag is compared, which leaves the digits open.
    for (const char* element : {"<Bool dt:dt=\"Boolean\">1</Bool>", "<Word dt:dt=\"ui2\">65535</Word>",
                                "<Dword dt:dt=\"ui4\">4000000000</Dword>", "<Long dt:dt=\"i4\">-2000000000</Long>",
                                "<UInt dt:dt=\"ui4\">7</UInt>", "<Char dt:dt=\"i1\">-3</Char>",
                                "<Byte dt:dt=\"ui1\">250</Byte>", "<Binary dt:dt=\"bin.base64\">AQID</Binary>",
                                "<Text>hello</Text>", "<Float dt:dt=\"r4\">", "<Double dt:dt=\"r8\">"})
        EXPECT_NE(file.find(element), std::string::npos) << element;
}

TEST_F(VykSettingsTest, Conversions)
{
    CVYKSettings s("R", "C", "S");
    ASSERT_EQ(s.WriteBool("Flag", true), 1);
    int i = 0;
    EXPECT_EQ(s.ReadInt("Flag", i), 1);
    // True converts to a number with all bits set, which reads as -1 in an int and as 255 in a
    // byte.
    EXPECT_EQ(i, -1);
    BYTE by = 0;
    EXPECT_EQ(s.ReadByte("Flag", by), 1);
    EXPECT_EQ(by, 255);

    ASSERT_EQ(s.WriteByte("Big", 200), 1);
    char c = 5;
    // 200 is above 127, the largest signed char, so the read fails and leaves the target alone.
    EXPECT_EQ(s.ReadChar("Big", c), 0);
    EXPECT_EQ(c, 5);
    EXPECT_EQ(s.ReadCharDefault("Big", c, 9), 0);
    EXPECT_EQ(c, 9);

    // Halves round to the even neighbour, so 2.5 gives 2 and 3.5 gives 4, and blanks around a
    // number are ignored. Text that is no number, is empty or exceeds an int fails and leaves the
    // 77.
    struct Case {
        const char* text;
        int result;
        int value;
    } cases[] = {{"42", 1, 42}, {" -8 ", 1, -8}, {"2.5", 1, 2}, {"3.5", 1, 4}, {"abc", 0, 77}, {"", 0, 77},
                 {"99999999999", 0, 77}};
    for (const auto& t : cases) {
        SCOPED_TRACE(t.text);
        ASSERT_EQ(s.WriteCString("Text", t.text), 1);
        int v = 77;
        EXPECT_EQ(s.ReadInt("Text", v), t.result);
        EXPECT_EQ(v, t.value);
    }
    bool b = false;
    ASSERT_EQ(s.WriteCString("Text", "True"), 1);
    EXPECT_EQ(s.ReadBool("Text", b), 1);
    EXPECT_TRUE(b);
    ASSERT_EQ(s.WriteDouble("Huge", 1e300), 1);
    float f = 1;
    // 1e300 is far beyond the range of a float, and the read fails instead of giving infinity.
    EXPECT_EQ(s.ReadFloat("Huge", f), 0);
    EXPECT_EQ(f, 1);
    ASSERT_EQ(s.WriteBinary("Bytes", "ab", 2), 1);
    EXPECT_EQ(s.ReadInt("Bytes", i), 0);

    int missing = 3;
    EXPECT_EQ(s.ReadInt("Missing", missing), 0);
    EXPECT_EQ(missing, 3);
    EXPECT_EQ(s.ReadIntDefault("Missing", missing, 6), 0);
    EXPECT_EQ(missing, 6);
}

TEST_F(VykSettingsTest, ByteArraysAndRecords)
{
    CVYKSettings s("R", "B", "S");
    CByteArray colors;
    for (BYTE b : {10, 20, 30}) colors.Add(b);
    ASSERT_EQ(s.WriteByteArray("Colors", colors), 1);
    CByteArray back;
    EXPECT_EQ(s.ReadByteArray("Colors", back), 1);
    ASSERT_EQ(back.GetSize(), 3);
    EXPECT_EQ(back[1], 20);
    int size = 0;
    EXPECT_EQ(s.ReadInt("Colors-size of bytearray", size), 1);
    EXPECT_EQ(size, 3);

    WINDOWPLACEMENT placement{};
    placement.showCmd = 2;
    ASSERT_EQ(s.WriteWindowPlacement(placement), 1);
    DisplayRegistrySettings settings{};
    settings.values[0] = 11;
    ASSERT_EQ(s.WriteDisplaySettings(settings), 1);
    WINDOWPLACEMENT readPlacement{};
    EXPECT_EQ(s.ReadWindowPlacement(readPlacement), 1);
    EXPECT_EQ(readPlacement.length, 44u);
    EXPECT_EQ(readPlacement.showCmd, 2u);
    DisplayRegistrySettings readSettings{};
    EXPECT_EQ(s.ReadDisplaySettings(readSettings), 1);
    EXPECT_EQ(readSettings.values[0], 11);

    // A shorter stored block fills only its length.
    BYTE twenty[20];
    std::memset(twenty, 0xAB, sizeof twenty);
    ASSERT_EQ(s.WriteBinary("WindowPlacement", twenty, 20), 1);
    WINDOWPLACEMENT partial{};
    partial.rcNormalPosition.bottom = 5;
    EXPECT_EQ(s.ReadWindowPlacement(partial), 1);
    EXPECT_EQ(partial.flags, 0xABABABABu);
    // The 20 bytes cover the three leading fields and the first point. The rectangle starts at
    // offset 28, so its bottom keeps the 5 set beforehand.
    EXPECT_EQ(partial.rcNormalPosition.bottom, 5);
    ASSERT_EQ(s.WriteDouble("WindowPlacement", 1.5), 1);
    // A number stored under the record's name is not taken as a block of bytes.
    EXPECT_EQ(s.ReadWindowPlacement(partial), 0);

    CString xml;
    ASSERT_TRUE(s.Save(m_folder, false));
    const std::string file = FileText("Settings.R.B.xml");
    // XML names cannot contain spaces, so the file has underscores, while callers go on using the
    // name with spaces.
    EXPECT_NE(file.find("<Colors-size_of_bytearray dt:dt=\"int\">3</Colors-size_of_bytearray>"), std::string::npos);
    EXPECT_NE(file.find("<DspSettings dt:dt=\"bin.base64\">"), std::string::npos);
}

TEST_F(VykSettingsTest, DeleteSectionIsFromTheDocumentElement)
{
    CVYKSettings s("Displays", "N", "General");
    ASSERT_EQ(s.WriteInt("a", 1), 1);
    s.SetSection("Displays/Display 1");
    ASSERT_EQ(s.WriteInt("b", 2), 1);
    // The path counts from the document element, so this removes the root with both sections.
    // Counted from the root, it would have removed just Displays/Displays, and the value a would
    // still be there. Success is 1 here, unlike in the registry provider.
    EXPECT_EQ(s.DeleteSection("Displays"), 1);
    int v = 0;
    EXPECT_EQ(s.ReadInt("b", v), 0);
    s.SetSection("General");
    EXPECT_EQ(s.ReadInt("a", v), 0);
}

TEST_F(VykSettingsTest, FilesByName)
{
    CVYKSettings s("Displays", "Set");
    ASSERT_EQ(s.WriteCString("Name", "x"), 1);
    ASSERT_TRUE(s.SaveFile(m_folder, "ActiveSet", false));
    EXPECT_TRUE(std::filesystem::exists(m_dir / "ActiveSet.xml"));
    CVYKSettings back("Displays", "Other");
    // SaveFile appends the extension, but LoadFile takes the name as given and needs it spelled
    // out.
    EXPECT_FALSE(back.LoadFile(m_folder, "ActiveSet"));
    ASSERT_TRUE(back.LoadFile(m_folder, "ActiveSet.xml"));
    CString name;
    // The instance names differ, yet the value is found: inside the document the root and section
    // matter, not the instance.
    EXPECT_EQ(back.ReadCString("Name", name), 1);
    EXPECT_EQ(name, "x");

    // A missing file leaves a usable provider; a missing folder fails the save.
    CVYKSettings fresh("Displays", "None");
    EXPECT_FALSE(fresh.Load(m_folder));
    EXPECT_EQ(fresh.ReadCString("Name", name), 0);
    ASSERT_EQ(fresh.WriteInt("n", 1), 1);
    EXPECT_TRUE(fresh.Save(m_folder, true));
    EXPECT_FALSE(fresh.Save(m_folder + "\\missing", false));
}

}  // namespace
