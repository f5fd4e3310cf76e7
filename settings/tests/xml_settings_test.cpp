/*
 * Exercises CXMLSettings from the outside with GoogleTest: values go in through the write calls or
 * a loaded document, and the result is checked by reading back, by comparing the exact XML text,
 * or by looking at the bytes of a saved file. The fixture gives a test its own temporary folder,
 * so the files a test saves and loads meet no other test's. The expected XML strings fix element
 * order, name cleaning and type attributes at once, so a change to how the document is written
 * shows up in several tests together.
 */
#include "settings/xml_settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// The exact text expected from GetXml, without white space between elements. Elements stand in the
// order their first write created them, and a second Displays element sits inside the outer one.
// AQI= is the base64 form of the two bytes 1 and 2 that WorkedExample writes.
const char* const kWorkedExample =
    "<settings xmlns:dt=\"urn:schemas-microsoft-com:datatypes\" version=\"1.0\"><Displays><General>"
    "<Description>Survey</Description><Version dt:dt=\"int\">1</Version><Data dt:dt=\"bin.base64\">AQI=</Data>"
    "</General><Displays><Display_1><Active dt:dt=\"Boolean\">1</Active></Display_1></Displays></Displays>"
    "</settings>";

// SetUp makes the folder before a test body runs and TearDown removes it with everything in it, so
// tests may leave files behind and need no cleanup of their own.
class XmlSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs running at the same time apart, and the test's name
        // keeps the tests of one program apart.
        m_dir = std::filesystem::temp_directory_path() /
                ("vyk-xml-" + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override
    {
        // With an error code the removal cannot throw, so a file that is still held does not turn
        // a passed test into a failed one.
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    CString PathOf(const char* name) const { return CString((m_dir / name).string()); }
    // Reads in binary mode so that line ends and UTF-16 bytes are compared exactly as stored. A
    // file that cannot be opened gives an empty string, which a comparison with expected content
    // then reports.
    std::string FileText(const char* name) const
    {
        std::ifstream in(m_dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Uses EXPECT rather than ASSERT because an ASSERT returns without a value and so cannot stand
    // in a function that returns a CString. A failed GetXml is still recorded against the running
    // test.
    static CString Xml(CXMLSettings& settings)
    {
        CString xml;
        EXPECT_TRUE(settings.GetXml(xml));
        return xml;
    }

    std::filesystem::path m_dir;
};

TEST_F(XmlSettingsTest, WorkedExample)
{
    CXMLSettings s;
    const BYTE data[] = {0x01, 0x02};
    ASSERT_TRUE(s.WriteText("Displays/General", "Description", "Survey"));
    ASSERT_TRUE(s.WriteValue("Displays/General", "Version", XmlInt{1}));
    // The path creates Displays, Displays and Display_1 as nested elements, reusing the outer
    // Displays that the General writes made. True is stored as the text 1 with the type Boolean.
    ASSERT_TRUE(s.WriteValue("Displays/Displays/Display 1", "Active", true));
    // Written after the other section, yet expected inside General behind Version: a new value is
    // appended to its own section, not to the end of the document.
    ASSERT_TRUE(s.WriteBinary("Displays/General", "Data", data, 2));
    EXPECT_EQ(Xml(s), kWorkedExample);

    // It reads back from a saved file, plain and formatted.
    ASSERT_TRUE(s.Save(PathOf("plain.xml")));
    ASSERT_TRUE(s.SaveFormatted(PathOf("formatted.xml")));
    const std::string formatted = FileText("formatted.xml");
    // A search backwards from position 0 can match only at the very start, so the result 0 means
    // the file begins with the declaration.
    EXPECT_EQ(formatted.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n", 0), 0u);
    // Nesting is shown by one tab a level: Displays, below the root, has one and General has two.
    EXPECT_NE(formatted.find("\n\t<Displays>\n\t\t<General>\n"), std::string::npos);
    for (const char* file : {"plain.xml", "formatted.xml"}) {
        SCOPED_TRACE(file);
        CXMLSettings loaded;
        ASSERT_TRUE(loaded.Load(PathOf(file)));
        // Both files must give the same unindented text, so the tabs and line ends of the
        // formatted one may not end up in the document as content.
        EXPECT_EQ(Xml(loaded), kWorkedExample);
    }
}

TEST_F(XmlSettingsTest, NamesAreCleaned)
{
    // Spaces and the non-ASCII bytes become underscores, while slash and backslash stay. An
    // underscore goes in front when the whole name starts with a digit, a dash or a dot. Later
    // path parts get no such prefix, which is why a/1b comes back unchanged.
    struct Case {
        const char* name;
        const char* clean;
    } cases[] = {
        {"Number of Displays", "Number_of_Displays"},
        {"Displays/Display 1", "Displays/Display_1"},
        {"1st", "_1st"},
        {"-x", "_-x"},
        {".x", "_.x"},
        {"a\\b", "a\\b"},
        {"\xE9t\xE9", "_t_"},
        {"a/1b", "a/1b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CXMLSettings::CleanName(c.name), c.clean);
    }

    CXMLSettings s;
    ASSERT_TRUE(s.WriteText("Displays/General", "Number of Displays", "3"));
    ASSERT_TRUE(s.WriteText("S", "7days", "7"));
    // A slash in a value name makes nested elements as it does in a section: the name is cleaned
    // to a_b/x, and x is created inside a_b.
    ASSERT_TRUE(s.WriteText("S", "a b/x", "x"));
    EXPECT_EQ(Xml(s),
              "<settings xmlns:dt=\"urn:schemas-microsoft-com:datatypes\" version=\"1.0\"><Displays><General>"
              "<Number_of_Displays>3</Number_of_Displays></General></Displays><S><_7days>7</_7days>"
              "<a_b><x>x</x></a_b></S></settings>");
    // Not valid element paths after cleaning.
    EXPECT_FALSE(s.WriteText("S", "", "v"));
    // Cleaning leaves the part 1b starting with a digit, which no XML element name may do, so the
    // write is refused.
    EXPECT_FALSE(s.WriteText("S", "a/1b", "v"));
    EXPECT_FALSE(s.WriteText("S", "a\\b", "v"));
    EXPECT_FALSE(s.WriteText("", "v", "v"));
}

TEST_F(XmlSettingsTest, RewritingKeepsThePlace)
{
    CXMLSettings s;
    ASSERT_TRUE(s.WriteValue("S", "a", XmlInt{1}));
    ASSERT_TRUE(s.WriteText("S", "b", "t"));
    // The second write changes number and type together: a goes from the int 1 to the r8 2.5 and
    // still stands before b. Removing and appending the element would swap the two.
    ASSERT_TRUE(s.WriteValue("S", "a", 2.5));
    ASSERT_TRUE(s.WriteText("S", "b", "u"));
    EXPECT_EQ(Xml(s),
              "<settings xmlns:dt=\"urn:schemas-microsoft-com:datatypes\" version=\"1.0\"><S>"
              "<a dt:dt=\"r8\">2.5</a><b>u</b></S></settings>");
}

TEST_F(XmlSettingsTest, TypedValuesRoundTrip)
{
    // Runs parallel to names below, matched by index, so an entry added here needs its type name
    // at the same place there. XmlInt is a type of its own, which is how -7 is stored as int while
    // a std::int32_t is stored as i4.
    const XmlVariant values[] = {
        std::int8_t{-100},
        std::uint8_t{200},
        std::int16_t{-30000},
        std::uint16_t{60000},
        std::int32_t{-2000000000},
        std::uint32_t{4000000000u},
        XmlInt{-7},
        1.25f,
        -0.1,
        1e300,
        XmlCurrency{-123456789},
        XmlDateTime{2024, 2, 29, 23, 59, 58, 0},
        false,
        std::vector<BYTE>{0, 255, 16, 1},
        std::vector<BYTE>{},
        CString("x < y & \"z\""),
    };
    const char* names[] = {"i1", "ui1", "i2", "ui2", "i4", "ui4", "int", "r4", "r8", "r8", "Fixed.14.4", "dateTime",
                           "Boolean", "bin.base64", "bin.base64", "string"};
    CXMLSettings s;
    for (std::size_t i = 0; i < std::size(values); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_STREQ(CXMLSettings::GetDataTypeName(values[i]), names[i]);
        const CString name = "v" + CString(std::to_string(i));
        ASSERT_TRUE(s.WriteValue("T", name, values[i]));
        // Given no value of the expected type, so what comes back has to follow the type stored
        // with the element.
        XmlVariant back;
        ASSERT_TRUE(s.ReadValue("T", name, back));
        EXPECT_EQ(back, values[i]);
    }
    CString text;
    // Entry 10 is the currency, an integer count of ten-thousandths: -123456789 is written as
    // -12345.6789.
    ASSERT_TRUE(s.ReadText("T", "v10", text));
    EXPECT_EQ(text, "-12345.6789");
    // Entry 11 is the date and time. Its last field is 0, and the text then carries no fraction of
    // a second.
    ASSERT_TRUE(s.ReadText("T", "v11", text));
    EXPECT_EQ(text, "2024-02-29T23:59:58");
}

TEST_F(XmlSettingsTest, ReadingTextsOfTheDataTypes)
{
    // Covers what the texts may look like. Blanks around a number and inside base64 are accepted,
    // and type names match in either case. A number outside its type's range is refused, such as
    // 128 for i1, which ends at 127. A date alone means midnight, the fraction .25 becomes 250
    // thousandths, and an unknown type reads as a string.
    struct Case {
        const char* type;
        const char* text;
        bool ok;
        XmlVariant value;
    } cases[] = {
        {"i1", " -5 ", true, std::int8_t{-5}},
        {"i1", "128", false, {}},
        {"ui1", "-1", false, {}},
        {"int", "+12", true, XmlInt{12}},
        {"i4", "1.5", false, {}},
        {"boolean", "true", true, true},
        {"Boolean", "0", true, false},
        {"Boolean", "yes", false, {}},
        {"r8", "1E3", true, 1000.0},
        {"r8", "abc", false, {}},
        {"bin.base64", "AQ\n I=", true, std::vector<BYTE>{1, 2}},
        {"bin.base64", "A", false, {}},
        {"bin.base64", "AQ=I", false, {}},
        {"fixed.14.4", "1.23456", false, {}},
        {"dateTime", "2024-13-01T00:00:00", false, {}},
        {"dateTime", "2024-01-02", true, XmlDateTime{2024, 1, 2, 0, 0, 0, 0}},
        {"dateTime", "2024-01-02T03:04:05.25", true, XmlDateTime{2024, 1, 2, 3, 4, 5, 250}},
        {"unknown", "t", true, CString("t")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.text);
        CXMLSettings s;
        const std::string doc = std::string("<r xmlns:dt=\"urn:schemas-microsoft-com:datatypes\"><S><v dt:dt=\"") +
                                c.type + "\">" + c.text + "</v></S></r>";
        // Loading succeeds for the bad texts too, since a value is converted when it is read and
        // not when the document is parsed.
        ASSERT_TRUE(s.LoadXml(CString(doc)));
        // A marker value: a refused read must leave the caller's variant as it was, so callers can
        // put a default in it beforehand.
        XmlVariant value = CString("untouched");
        EXPECT_EQ(s.ReadValue("S", "v", value), c.ok);
        EXPECT_EQ(value, c.ok ? c.value : XmlVariant(CString("untouched")));
    }
}

TEST_F(XmlSettingsTest, ReadValueCanSetTheType)
{
    CXMLSettings s;
    ASSERT_TRUE(s.WriteText("S", "n", "42"));
    // The element has no type attribute, so the type the variant already holds decides the
    // conversion.
    XmlVariant value = std::int16_t{};
    // The last argument also stores that type in the document, which the search for dt:dt="i2"
    // below confirms.
    ASSERT_TRUE(s.ReadValue("S", "n", value, true));
    EXPECT_EQ(value, XmlVariant(std::int16_t{42}));
    EXPECT_NE(Xml(s).Find("<n dt:dt=\"i2\">42</n>"), -1);
}

TEST_F(XmlSettingsTest, Binaries)
{
    CXMLSettings s;
    const BYTE data[] = {9, 8, 7, 6, 5};
    ASSERT_TRUE(s.WriteBinary("B", "blk", data, 5));
    // Valid base64, but written as plain text: the binary readers go by the element's type and
    // must refuse it.
    ASSERT_TRUE(s.WriteText("B", "txt", "AQI="));
    int size = 0;
    EXPECT_TRUE(s.GetBinarySize("B", "blk", size));
    EXPECT_EQ(size, 5);
    BYTE buffer[3] = {};
    int copied = 0;
    // A buffer smaller than the value is no failure: the first 3 of the 5 bytes are copied and the
    // count says so.
    EXPECT_TRUE(s.ReadBinary("B", "blk", 3, buffer, copied));
    EXPECT_EQ(copied, 3);
    EXPECT_EQ(buffer[2], 7);
    EXPECT_FALSE(s.ReadBinary("B", "txt", 3, buffer, copied));
    EXPECT_FALSE(s.GetBinarySize("B", "txt", size));
    EXPECT_FALSE(s.ReadBinary("B", "missing", 3, buffer, copied));

    CStringArray list;
    list.Add("one");
    list.Add("");
    list.Add("three");
    ASSERT_TRUE(s.WriteStringList("B", "list", list));
    EXPECT_TRUE(s.GetBinarySize("B", "list", size));
    // The list is stored as zero-terminated texts with one more zero at the end: 4 bytes for
    // "one", 1 for the empty text, 6 for "three" and 1 to close, 12 in all.
    EXPECT_EQ(size, 3 + 1 + 1 + 5 + 1 + 1);
    CStringArray back;
    // An old entry in the target shows that reading replaces the list instead of adding to it.
    back.Add("stale");
    EXPECT_TRUE(s.ReadStringList("B", "list", back));
    ASSERT_EQ(back.GetSize(), 1);  // an empty text ends the list
    EXPECT_EQ(back[0], "one");
}

TEST_F(XmlSettingsTest, SectionsAsLines)
{
    CXMLSettings s;
    ASSERT_TRUE(s.WriteValue("Sec", "Version", XmlInt{1}));
    ASSERT_TRUE(s.WriteText("Sec", "Name", "A"));
    CStringArray lines;
    // The lines come in document order as name, equals sign and text; the int type of Version does
    // not appear in them.
    ASSERT_TRUE(s.ReadSection("Sec", lines));
    ASSERT_EQ(lines.GetSize(), 2);
    EXPECT_EQ(lines[0], "Version=1");
    EXPECT_EQ(lines[1], "Name=A");
    // A section that does not exist fails and also empties the list, so no lines of the previous
    // read remain.
    EXPECT_FALSE(s.ReadSection("Nowhere", lines));
    EXPECT_EQ(lines.GetSize(), 0);

    CStringArray input;
    input.Add("a=1=2");
    input.Add("b");
    // Replaces the section's content: Version and Name are gone afterwards. A line is split at its
    // first equals sign, so a gets the text 1=2, and a line without one gives an element with
    // empty text.
    EXPECT_TRUE(s.WriteSection("Sec", input));
    ASSERT_TRUE(s.ReadSection("Sec", lines));
    ASSERT_EQ(lines.GetSize(), 2);
    EXPECT_EQ(lines[0], "a=1=2");
    EXPECT_EQ(lines[1], "b=");
}

TEST_F(XmlSettingsTest, AttributesAndDeletion)
{
    CXMLSettings s;
    CString text = "x";
    // A missing attribute, even on a missing element, reads as empty text and counts as success,
    // whereas ReadText fails for a missing value.
    EXPECT_TRUE(s.ReadAttribute("S", "v", "unit", text));
    EXPECT_EQ(text, "");
    // Creates the section and the element when they do not exist yet, so an attribute can be
    // written before its value.
    ASSERT_TRUE(s.WriteAttribute("S", "v", "unit", "m & s"));
    EXPECT_TRUE(s.ReadAttribute("S", "v", "unit", text));
    EXPECT_EQ(text, "m & s");
    EXPECT_NE(Xml(s).Find("<v unit=\"m &amp; s\""), -1);

    ASSERT_TRUE(s.WriteText("S/T", "w", "1"));
    s.DeleteValue("S", "v");
    // Deleting something that does not exist has no effect.
    s.DeleteValue("S", "missing");
    EXPECT_FALSE(s.ReadText("S", "v", text));
    // Removes the last element of the path; S remains and is written as an empty element.
    s.DeleteSection("S/T");
    EXPECT_FALSE(s.ReadText("S/T", "w", text));
    EXPECT_EQ(Xml(s), "<settings xmlns:dt=\"urn:schemas-microsoft-com:datatypes\" version=\"1.0\"><S/></settings>");
}

TEST_F(XmlSettingsTest, DocumentLifecycle)
{
    CXMLSettings untouched;
    CString xml;
    // A new object has no document until something is written or loaded. Until then there is
    // nothing to serialize, and Save must not leave an empty file behind.
    EXPECT_FALSE(untouched.GetXml(xml));
    EXPECT_FALSE(untouched.Save(PathOf("never.xml")));
    EXPECT_FALSE(std::filesystem::exists(m_dir / "never.xml"));

    // Another document element is used as it is.
    CXMLSettings other;
    // Paths start below the document element whatever its name is, and later writes neither rename
    // it nor add a version or namespace to it.
    ASSERT_TRUE(other.LoadXml("<config><S><v>1</v></S></config>"));
    CString text;
    EXPECT_TRUE(other.ReadText("S", "v", text));
    ASSERT_TRUE(other.WriteText("S", "w", "2"));
    EXPECT_EQ(Xml(other), "<config><S><v>1</v><w>2</w></S></config>");
    // A typed value declares the data-type namespace where the document lacks it.
    ASSERT_TRUE(other.WriteValue("S", "w", true));
    EXPECT_NE(Xml(other).Find("<w xmlns:dt=\"urn:schemas-microsoft-com:datatypes\" dt:dt=\"Boolean\">1</w>"), -1);

    // Root element name, version text, and whether the root declares the data-type namespace.
    CXMLSettings custom("Root", "2.0", false);
    ASSERT_TRUE(custom.WriteText("S", "v", "1"));
    EXPECT_EQ(Xml(custom), "<Root version=\"2.0\"><S><v>1</v></S></Root>");
    // Drops the document, after which the object behaves like a new one.
    custom.Close();
    EXPECT_FALSE(custom.GetXml(xml));

    CXMLSettings broken;
    EXPECT_FALSE(broken.Load(PathOf("missing.xml")));
    EXPECT_FALSE(broken.LoadXml("<a><b></a>"));
    // Failed loads must leave the object able to start a fresh document with the next write.
    ASSERT_TRUE(broken.WriteText("S", "v", "still usable"));
}

TEST_F(XmlSettingsTest, LoadsUtf16AndAnsiText)
{
    // UTF-16 little-endian with a byte-order mark; e-acute is one ANSI byte.
    const std::u16string text = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><settings><S><v>caf\u00E9</v></S></settings>";
    {
        std::ofstream out(m_dir / "utf16.xml", std::ios::binary);
        out.put('\xFF').put('\xFE');
        // Writes the low byte first: U+00E9 goes out as E9 00, matching the FF FE mark in front.
        for (char16_t c : text) out.put(static_cast<char>(c & 0xFF)).put(static_cast<char>(c >> 8));
    }
    CXMLSettings s;
    ASSERT_TRUE(s.Load(PathOf("utf16.xml")));
    CString value;
    ASSERT_TRUE(s.ReadText("S", "v", value));
    EXPECT_EQ(value, "caf\xE9");

    // ANSI text is UTF-8 in the file; a kept encoding saves UTF-16.
    ASSERT_TRUE(s.WriteText("S", "w", "\xE9t\xE9"));
    ASSERT_TRUE(s.SaveFormatted(PathOf("utf8.xml")));
    EXPECT_NE(FileText("utf8.xml").find("<w>\xC3\xA9t\xC3\xA9</w>"), std::string::npos);
    ASSERT_TRUE(s.SaveFormatted(PathOf("kept.xml"), true));
    const std::string kept = FileText("kept.xml");
    // Guards the substr below, and stops the test early when the file was not written.
    ASSERT_GE(kept.size(), 4u);
    // The length is passed because the text contains a zero byte, where a plain literal would end.
    // The four bytes are the byte-order mark and the character < in little-endian UTF-16.
    EXPECT_EQ(kept.substr(0, 4), std::string("\xFF\xFE<\0", 4));
    CXMLSettings back;
    ASSERT_TRUE(back.Load(PathOf("kept.xml")));
    ASSERT_TRUE(back.ReadText("S", "w", value));
    EXPECT_EQ(value, "\xE9t\xE9");

    // Saving does not create missing folders.
    EXPECT_FALSE(s.Save(PathOf("no/such/folder/x.xml")));
}

// What was saved is what loads, through every way of saving; the
// indentation of a formatted file stays out of the texts, so saving what
// was loaded gives the same file.
TEST_F(XmlSettingsTest, TextsLoadAsSaved)
{
    // Texts that a careless round trip changes: white space alone is easily taken for indentation,
    // and an XML parser turns a raw carriage return, alone or before a line feed, into a line
    // feed. These come back intact only if the writer escapes them.
    const char* const texts[] = {"\t", " ", "line 1\r\nline 2", "\r", "\r\n\r\n", "  padded \t", ""};
    struct Way {
        const char* name;
        bool (*save)(CXMLSettings&, const CString&);
    };
    const Way ways[] = {
        {"Save", [](CXMLSettings& s, const CString& path) { return s.Save(path); }},
        {"SaveFormatted", [](CXMLSettings& s, const CString& path) { return s.SaveFormatted(path); }},
        {"SaveFormatted UTF-16", [](CXMLSettings& s, const CString& path) { return s.SaveFormatted(path, true); }},
    };
    for (const Way& way : ways) {
        CXMLSettings saved;
        for (std::size_t i = 0; i < std::size(texts); ++i)
            ASSERT_TRUE(saved.WriteText("S/T", CString("v") + std::to_string(i).c_str(), texts[i]));
        // A sibling behind the nested section, so the formatted file has indentation both inside
        // S/T and after it.
        ASSERT_TRUE(saved.WriteText("S", "after", "x"));
        ASSERT_TRUE(way.save(saved, PathOf("texts.xml"))) << way.name;
        const std::string first = FileText("texts.xml");
        CXMLSettings loaded;
        ASSERT_TRUE(loaded.Load(PathOf("texts.xml"))) << way.name;
        for (std::size_t i = 0; i < std::size(texts); ++i) {
            // Differs from every text in the table, so an empty result proves that the read set
            // it.
            CString text("unread");
            EXPECT_TRUE(loaded.ReadText("S/T", CString("v") + std::to_string(i).c_str(), text));
            EXPECT_EQ(std::string(text.GetString()), texts[i]) << way.name << ", text " << i;
        }
        // Saves over the file just loaded; equal bytes show that repeated loading and saving adds
        // nothing.
        ASSERT_TRUE(way.save(loaded, PathOf("texts.xml")));
        EXPECT_EQ(FileText("texts.xml"), first) << way.name;
    }
}

// A hand-edited file holding a Latin-1 byte (no UTF-8) reads its malformed
// texts as empty, through every reader, instead of ending the program.
TEST_F(XmlSettingsTest, MalformedUtf8ReadsAsEmptyText)
{
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before Load opens it.
    std::ofstream(m_dir / "latin1.xml", std::ios::binary)
        << "<settings><S><v>M\xFCller</v><ok>fine</ok><a name=\"\xE9\"/></S></settings>";
    CXMLSettings s;
    ASSERT_TRUE(s.Load(PathOf("latin1.xml")));
    CString value = "before";
    EXPECT_TRUE(s.ReadText("S", "v", value));
    EXPECT_EQ(value, "");
    EXPECT_TRUE(s.ReadText("S", "ok", value));
    EXPECT_EQ(value, "fine");
    EXPECT_TRUE(s.ReadAttribute("S", "a", "name", value));
    EXPECT_EQ(value, "");
    CStringArray lines;
    // One unreadable text does not fail the whole section.
    EXPECT_TRUE(s.ReadSection("S", lines));
    CString xml = "before";
    // Serializing the document is stricter than reading one value: it fails as a whole and empties
    // the output.
    EXPECT_FALSE(s.GetXml(xml));
    EXPECT_EQ(xml, "");
    // It cannot be written as UTF-16 either, and the target file is left alone.
    std::ofstream(m_dir / "kept.xml") << "old";
    EXPECT_FALSE(s.SaveFormatted(PathOf("kept.xml"), true));
    EXPECT_EQ(FileText("kept.xml"), "old");
}

// The text of an element is gathered without recursion: 30,000 levels of
// nesting read like any other value.
TEST_F(XmlSettingsTest, DeeplyNestedTextIsGathered)
{
    // The text is spread over several depths: a before the nesting, b at its bottom, c after it
    // and d in a further child. The result abcd shows that the pieces are joined in document
    // order.
    std::string xml = "<settings><S><v>a";
    for (int i = 0; i < 30000; ++i)
        xml += "<n>";
    xml += "b";
    for (int i = 0; i < 30000; ++i)
        xml += "</n>";
    xml += "c<m>d</m></v></S></settings>";
    std::ofstream(m_dir / "deep.xml", std::ios::binary) << xml;
    CXMLSettings s;
    ASSERT_TRUE(s.Load(PathOf("deep.xml")));
    CString value;
    EXPECT_TRUE(s.ReadText("S", "v", value));
    EXPECT_EQ(value, "abcd");
}

}  // namespace
