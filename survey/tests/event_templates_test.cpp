/*
 * Checks how event templates, their parts and the fire definitions are stored in MFC archives,
 * loaded, copied and reset, and how symbols are read from and written to icon files. Expected
 * archives are built by hand from Int32 and Concat and compared with what StoreOf returns, or fed
 * to LoadFrom and LoadFailure. FilledTemplate gives the round-trip and copy tests a template with
 * awkward contents, and Schema1Template builds an archive in the older layout. The symbol file
 * tests share a fixture that gives each test its own temporary folder and removes it afterwards.
 */
#include "survey/event_templates.h"

#include "platform/mfc/tests/archive_bytes.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace Vyk::Event;
using archive_test::ArchiveFailure;
using archive_test::Bytes;
using archive_test::LoadFailure;
using archive_test::LoadFrom;
using archive_test::StoreOf;

// Copies the value in the machine's own byte order, so on a little-endian machine 1 becomes 01 00
// 00 00.
Bytes Int32(std::int32_t value)
{
    Bytes bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(EventTemplates, DefaultArchiveLayouts)
{
    // An MFC string shorter than 255 characters is stored as one length byte and its characters,
    // so "undef" takes 6 bytes. Three four-byte numbers and three such strings make 12 + 18 = 30.
    CEventTemplateId id;
    const Bytes undef = {5, 'u', 'n', 'd', 'e', 'f'};
    EXPECT_EQ(StoreOf(id), Concat({Int32(1), Int32(0), Int32(0), undef, undef, undef}));
    EXPECT_EQ(StoreOf(id).size(), 30u);

    CFireDef fireDef;
    // Schema, flag, first number, then the fourth before the second and third.
    EXPECT_EQ(StoreOf(fireDef), Concat({Int32(1), Bytes{1}, Int32(1005), Int32(0), Int32(0), Int32(0), Bytes{0}}));
    EXPECT_EQ(StoreOf(fireDef).size(), 22u);
}

TEST(EventTemplates, FieldOrderOfFireDefsAndDrawOptions)
{
    // Each number gets a different value, so two fields swapped in the stored order show up: 44
    // has to come directly after 11.
    CFireDef fireDef;
    fireDef.m_flag = false;
    fireDef.m_number1 = 11;
    fireDef.m_number2 = 22;
    fireDef.m_number3 = 33;
    fireDef.m_number4 = 44;
    fireDef.m_text = "Fire";
    EXPECT_EQ(StoreOf(fireDef), Concat({Int32(1), Bytes{0}, Int32(11), Int32(44), Int32(22), Int32(33),
                                        Bytes{4, 'F', 'i', 'r', 'e'}}));

    // The schema and options 2 to 4 take 16 bytes, the double 8 and option 5 another 4, which puts
    // option 1 at offset 28. The empty symbol behind it adds 11 bytes, among them one length byte
    // for its empty name and two for the count of its empty data.
    CDrawOptions options;
    options.m_option1 = 101;
    const Bytes stored = StoreOf(options);
    // Schema, options 2, 3, 4, the double, option 5, option 1, then the symbol.
    ASSERT_EQ(stored.size(), 4 + 4 * 3 + 8 + 4 + 4 + (4 + 4 + 1 + 2));
    std::int32_t option1 = 0;
    std::memcpy(&option1, stored.data() + 28, 4);
    EXPECT_EQ(option1, 101);
}

// Builds a template whose contents are easy to lose on the way through an archive: negative
// numbers, an empty text between two others, a character outside ASCII and symbol data that begins
// with a zero byte. The seed only sets the first number of the id.
Template FilledTemplate(int seed)
{
    Template t;
    t.m_id.m_number1 = seed;
    t.m_id.m_text2 = "Pipeline";
    t.m_number1 = 5;
    t.m_number2 = -6;
    t.m_flag = true;
    auto property = std::make_unique<TemplateProperty>(7, "Diameter");
    property->m_flag2 = true;
    property->m_value1 = 0.25;
    property->m_texts = {"small", "", "large \xB0"};
    t.m_properties.m_properties.push_back(std::move(property));
    t.m_type.m_flags = 0x1234;
    t.m_links.m_links = {3, -1, 9};
    t.m_drawOptions.m_real = 2.5;
    t.m_drawOptions.m_symbol.SetData("ab", 2);
    t.m_symbol.m_name = "pipe.ico";
    // The length is passed because the data starts with a zero byte, where a C string would
    // already end.
    t.m_symbol.SetData("\x00\x01\x02", 3);
    return t;
}

TEST(EventTemplates, CollectionsRoundTrip)
{
    TemplateCollection templates;
    templates.m_value = 42;
    templates.m_templates.push_back(FilledTemplate(1));
    templates.m_templates.push_back(Template());
    // The stored bytes are compared again after the load. That alone would miss a field that both
    // storing and loading leave out, so some fields are also checked by value.
    const Bytes stored = StoreOf(templates);

    TemplateCollection read;
    read.m_templates.push_back(FilledTemplate(9));  // replaced by the load
    LoadFrom(stored, read);
    ASSERT_EQ(read.m_templates.size(), 2u);
    EXPECT_EQ(read.m_value, 42);
    const Template& first = read.m_templates.front();
    EXPECT_EQ(first.m_id.m_text2, "Pipeline");
    EXPECT_TRUE(first.m_flag);
    ASSERT_EQ(first.m_properties.m_properties.size(), 1u);
    EXPECT_EQ(first.m_properties.m_properties[0]->m_texts.size(), 3u);
    EXPECT_EQ(first.m_symbol.m_data.GetSize(), 3);
    EXPECT_EQ(read.m_templates.back().m_symbol.m_symbolType, 1);
    EXPECT_EQ(StoreOf(read), stored);

    TemplateClassCollection classes;
    Class eventClass;
    eventClass.m_number = 4;
    eventClass.m_text1 = "Debris";
    eventClass.m_symbol.m_symbolType = 2;
    // The default class at the end shows that its number, -1, comes through loading unchanged.
    classes.m_classes = {eventClass, Class()};
    TemplateClassCollection readClasses;
    LoadFrom(StoreOf(classes), readClasses);
    ASSERT_EQ(readClasses.m_classes.size(), 2u);
    EXPECT_EQ(readClasses.m_classes.back().m_number, -1);
    EXPECT_EQ(StoreOf(readClasses), StoreOf(classes));

    CFireDefCollection fireDefs;
    fireDefs.m_value = -3;
    fireDefs.m_fireDefs.resize(3);
    // Only the middle definition gets a text, so a load that mixed up the order would fail.
    fireDefs.m_fireDefs[1].m_text = "second";
    CFireDefCollection readFireDefs;
    LoadFrom(StoreOf(fireDefs), readFireDefs);
    ASSERT_EQ(readFireDefs.m_fireDefs.size(), 3u);
    EXPECT_EQ(readFireDefs.m_fireDefs[1].m_text, "second");
    EXPECT_EQ(StoreOf(readFireDefs), StoreOf(fireDefs));
}

// A schema-1 template: no properties and no flag, type flags in their place.
Bytes Schema1Template(std::int32_t typeFlags)
{
    // The parts are stored by their own classes, so only the order of the outer template is
    // written out here. The numbers 8 and 9 end up in m_number1 and m_number2.
    CEventTemplateId id;
    CType type;
    type.m_flags = typeFlags;
    CLinks links;
    CSymbol symbol(1);
    CDrawOptions options;
    return Concat({Int32(1), StoreOf(id), StoreOf(type), StoreOf(links), Int32(8), Int32(9),
                   StoreOf(symbol), StoreOf(options)});
}

TEST(EventTemplates, Schema1TemplateTurnsTypeFlagsIntoProperties)
{
    Template t;
    // Set beforehand, because this layout holds no flag and the load itself has to clear it.
    t.m_flag = true;
    // Of the seven bits in 0x7F, the load keeps 0x06 in the type. The other five, 0x79, each
    // become a property, with ids 100 to 104 in the order of the names below.
    LoadFrom(Schema1Template(0x7F), t);
    EXPECT_FALSE(t.m_flag);
    EXPECT_EQ(t.m_type.m_flags, 0x06);
    EXPECT_EQ(t.m_number1, 8);
    EXPECT_EQ(t.m_number2, 9);
    const char* const names[] = {"Comment", "Length", "Width", "Height", "Location"};
    ASSERT_EQ(t.m_properties.m_properties.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        const TemplateProperty& property = *t.m_properties.m_properties[static_cast<std::size_t>(i)];
        EXPECT_EQ(property.m_id, 100 + i);
        EXPECT_EQ(property.m_name, names[i]);
        EXPECT_TRUE(property.m_flag1);
    }

    // 0x02 is one of the bits that stay in the type, so it produces no property.
    Template plain;
    LoadFrom(Schema1Template(0x02), plain);
    EXPECT_TRUE(plain.m_properties.m_properties.empty());
    EXPECT_EQ(plain.m_type.m_flags, 0x02);
}

TEST(EventTemplates, AddPropertiesKeepsExistingIds)
{
    TemplatePropertyCollection properties;
    // Id 102 is the one used for Width. Properties are matched by id and not by name, so "Mine"
    // stays as it is and only Comment, id 100, is appended, behind it and not sorted by id.
    properties.m_properties.push_back(std::make_unique<TemplateProperty>(102, "Mine"));
    properties.AddPropertiesFromTypeFlags(kTypeFlagWidth | kTypeFlagComment);
    ASSERT_EQ(properties.m_properties.size(), 2u);
    EXPECT_EQ(properties.m_properties[0]->m_name, "Mine");
    EXPECT_EQ(properties.m_properties[1]->m_id, 100);
}

// Each class rejects a schema it does not know with its own text.
TEST(EventTemplates, UnknownSchemasNameTheClass)
{
    struct Case
    {
        // Compared exactly, including the space at the end of the text for Template.
        const char* text;
        std::function<void(CArchive&)> load;
    };
    const Case cases[] = {
        {"Bad Schema  Vyk::Event::Template ", [](CArchive& ar) { Template().Serialize(ar); }},
        {"Bad Schema  Vyk::Event::TemplateCollection", [](CArchive& ar) { TemplateCollection().Serialize(ar); }},
        {"Bad Schema  Vyk::Event::TemplateClassCollection",
         [](CArchive& ar) { TemplateClassCollection().Serialize(ar); }},
        {"Bad Schema  Vyk::Event::Class", [](CArchive& ar) { Class().Serialize(ar); }},
        {"Bad Schema  Vyk::Event::CSymbol", [](CArchive& ar) { CSymbol().Serialize(ar); }},
        {"Bad Schema  Vyk::Event::CType", [](CArchive& ar) { CType().Serialize(ar); }},
        {"Bad Schema  Vyk::Event::CEventTemplateId", [](CArchive& ar) { CEventTemplateId().Serialize(ar); }},
        {"Bad Schema  Vyk::Event::CLinks", [](CArchive& ar) { CLinks().Serialize(ar); }},
        {"Bad Schema  Vyk::Event::CDrawOptions", [](CArchive& ar) { CDrawOptions().Serialize(ar); }},
        {"Bad Schema  Vyk::Event::TemplateProperty", [](CArchive& ar) { TemplateProperty().Serialize(ar); }},
        {"Bad Schema  Vyk::Event::TemplatePropertyCollection",
         [](CArchive& ar) { TemplatePropertyCollection().Serialize(ar); }},
        {"File : (CFireDef class)", [](CArchive& ar) { CFireDef().Serialize(ar); }},
        {"File : (CFireDefCollection class)", [](CArchive& ar) { CFireDefCollection().Serialize(ar); }},
    };
    // The zeros behind the schema give a reader enough data to go on with, so the failure comes
    // from the schema and not from the end of the archive.
    const Bytes schema3 = Concat({Int32(3), Bytes(64, 0)});
    for (const Case& c : cases) {
        const ArchiveFailure failure = LoadFailure(schema3, c.load);
        EXPECT_EQ(failure.cause, 7) << c.text;
        EXPECT_EQ(failure.text, c.text);
    }
}

TEST(EventTemplates, FailedLoadKeepsCompleteElements)
{
    CFireDefCollection fireDefs;
    fireDefs.m_fireDefs.resize(3);
    fireDefs.m_fireDefs[0].m_number1 = 1;
    fireDefs.m_fireDefs[1].m_number1 = 2;
    Bytes stored = StoreOf(fireDefs);
    // A definition with an empty text takes 22 bytes, so removing 5 leaves the first two whole.
    // The incomplete third must not appear in the collection.
    stored.resize(stored.size() - 5);  // cut into the third

    CFireDefCollection read;
    const ArchiveFailure failure = LoadFailure(stored, [&](CArchive& ar) { read.Serialize(ar); });
    EXPECT_EQ(failure.cause, CArchiveException::endOfFile);
    ASSERT_EQ(read.m_fireDefs.size(), 2u);
    EXPECT_EQ(read.m_fireDefs[1].m_number1, 2);
}

TEST(EventTemplates, DamagedCountsEndAtTheData)
{
    // The count promises over two billion links but only one follows. Sizing the vector from the
    // count would ask for about 8 GB; the load has to read link by link and keep the 5 it got
    // before the data ended.
    const Bytes hugeLinks = Concat({Int32(1), Int32(0x7FFFFFFF), Int32(5)});
    CLinks links;
    EXPECT_EQ(LoadFailure(hugeLinks, [&](CArchive& ar) { links.Serialize(ar); }).cause,
              CArchiveException::endOfFile);
    EXPECT_EQ(links.m_links, (std::vector<std::int32_t>{5}));

    // Here a count of -1 is not taken as empty: the load goes on reading until the data runs out.
    // The template collection below treats a negative count differently.
    const Bytes hugeProperties = Concat({Int32(1), Int32(-1)});
    TemplatePropertyCollection properties;
    EXPECT_EQ(LoadFailure(hugeProperties, [&](CArchive& ar) { properties.Serialize(ar); }).cause,
              CArchiveException::endOfFile);

    // A negative collection count loads nothing.
    TemplateCollection templates;
    // Put in first, so that the empty result proves the load drops the old contents even when it
    // adds nothing.
    templates.m_templates.push_back(Template());
    LoadFrom(Concat({Int32(1), Int32(0), Int32(-4)}), templates);
    EXPECT_TRUE(templates.m_templates.empty());
}

TEST(EventTemplates, CopiesAreDeep)
{
    // The properties are held by pointer, so a copy has to create its own objects. Changing the
    // copy's property name and first symbol byte must leave the original alone, and assignment
    // must give the same stored bytes.
    Template original = FilledTemplate(3);
    Template copy = original;
    copy.m_properties.m_properties[0]->m_name = "changed";
    copy.m_symbol.m_data.SetAt(0, 0x55);
    EXPECT_EQ(original.m_properties.m_properties[0]->m_name, "Diameter");
    EXPECT_EQ(original.m_symbol.m_data[0], 0);
    EXPECT_NE(copy.m_properties.m_properties[0].get(), original.m_properties.m_properties[0].get());

    Template assigned;
    assigned = original;
    EXPECT_EQ(StoreOf(assigned), StoreOf(original));
}

TEST(EventTemplates, FireDefResetKeepsTheFirstNumber)
{
    // Reset puts the fields changed here back to their defaults, except m_number1. The comparison
    // is therefore made with a new definition that has only that number set to 77.
    CFireDef fireDef;
    fireDef.m_flag = false;
    fireDef.m_number1 = 77;
    fireDef.m_number3 = 5;
    fireDef.m_text = "x";
    fireDef.Reset();
    EXPECT_EQ(fireDef.m_number1, 77);
    CFireDef expected;
    expected.m_number1 = 77;
    EXPECT_EQ(StoreOf(fireDef), StoreOf(expected));
}

class SymbolFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id and the test name keep tests that run at the same time out of each
        // other's folders.
        m_folder = std::filesystem::temp_directory_path() /
                   ("vyk_symbol_" + std::to_string(::getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    // The path in the form the application holds it, with backslashes.
    CString PathOf(const std::string& name, const std::string& content = "") const
    {
        const auto full = m_folder / name;
        // Without content no file is created, so tests can also ask for the path of a file that is
        // absent.
        if (!content.empty())
            std::ofstream(full, std::ios::binary) << content;
        std::string text = full.string();
        std::replace(text.begin(), text.end(), '/', '\\');
        return CString(text.c_str());
    }

    std::filesystem::path m_folder;
};

TEST_F(SymbolFiles, LoadChecksTheRequiredExtension)
{
    // The extension is compared without regard to case, and the symbol keeps the name without its
    // folder.
    const CString icon = PathOf("flag.ICO", "icon bytes");
    CSymbol symbol;
    ASSERT_TRUE(symbol.LoadFromFile(icon, "ico"));
    EXPECT_EQ(symbol.m_symbolType, 1);
    EXPECT_EQ(symbol.m_name, "flag.ICO");
    EXPECT_EQ(symbol.GetData(), CByteArrayEx(CString("icon bytes")));

    // A file with the wrong extension is refused before anything changes, so the old name stays.
    CSymbol refused;
    refused.m_name = "keep";
    EXPECT_FALSE(refused.LoadFromFile(icon, "PRO"));
    EXPECT_EQ(refused.m_name, "keep");
    EXPECT_EQ(refused.m_data.GetSize(), 0);

    // An empty extension accepts these files, and the type follows the file: 2 for pro and 0 for
    // dxf. Using the same symbol twice shows that the 0 replaces the earlier 2.
    CSymbol any;
    ASSERT_TRUE(any.LoadFromFile(PathOf("shape.pro", "p"), ""));
    EXPECT_EQ(any.m_symbolType, 2);
    ASSERT_TRUE(any.LoadFromFile(PathOf("shape.dxf", "d"), ""));
    EXPECT_EQ(any.m_symbolType, 0);
}

TEST_F(SymbolFiles, MissingAndEmptyFiles)
{
    CSymbol symbol;
    // The two failures leave different states. A missing file changes the name but keeps the old
    // three bytes, while an empty file clears both name and data.
    symbol.SetData("old", 3);
    EXPECT_FALSE(symbol.LoadFromFile(PathOf("absent.ico"), "ICO"));
    EXPECT_EQ(symbol.m_name, "absent.ico");
    EXPECT_EQ(symbol.m_data.GetSize(), 3);

    const CString empty = PathOf("empty.ico");
    std::ofstream(m_folder / "empty.ico");
    EXPECT_FALSE(symbol.LoadFromFile(empty, "ICO"));
    EXPECT_EQ(symbol.m_name, "");
    EXPECT_EQ(symbol.m_data.GetSize(), 0);
}

TEST_F(SymbolFiles, SaveWritesTheDataOnly)
{
    // A symbol without data fails to save and must not leave an empty file behind.
    CSymbol empty;
    EXPECT_FALSE(empty.SaveToFile(PathOf("none.ico")));
    EXPECT_FALSE(std::filesystem::exists(m_folder / "none.ico"));

    CSymbol symbol;
    symbol.SetData("\x01\x00\x02", 3);
    // The target starts out longer than the three bytes saved, so the size check shows that the
    // old content is cut off.
    const CString target = PathOf("out.ico", "previous longer content");
    ASSERT_TRUE(symbol.SaveToFile(target));
    EXPECT_EQ(std::filesystem::file_size(m_folder / "out.ico"), 3u);
    CSymbol back;
    ASSERT_TRUE(back.LoadFromFile(target, "ICO"));
    EXPECT_EQ(back.GetData(), symbol.GetData());

    EXPECT_FALSE(symbol.SaveToFile(PathOf("no_folder\\x.ico")));
}

} // namespace
