// The Qt-free halves of the window helpers: sorting texts with their data,
// the position-format filler, path compaction to a width, the font collection.
#include "core/angle_text.h"
#include "core/file_functions.h"
#include "core/list_sink.h"
#include "core/string_arrays.h"

#include <gtest/gtest.h>

namespace {
// Each text gets its original position as data, so after sorting the data shows where each entry
// came from.
void FillPair(CStringArray& texts, CDWordArray& data, std::initializer_list<const char*> values)
{
    DWORD next = 0;
    for (const char* value : values) {
        texts.Add(value);
        data.Add(next++);
    }
}
} // namespace

TEST(SortStringsWithDataTest, KeepFirstSortsTheRestByBytesWithTheirData)
{
    CStringArray texts;
    CDWordArray data;
    FillPair(texts, data, {"(none)", "b", "A", "a"});
    // The flags are keep first and ignore case. By bytes "A" (0x41) comes before "a" (0x61), and
    // "(none)" stays on top whatever its bytes.
    SortStringsWithData(texts, data, true, false);
    ASSERT_EQ(texts.GetSize(), 4);
    EXPECT_EQ(texts[0], "(none)");
    EXPECT_EQ(texts[1], "A");
    EXPECT_EQ(texts[2], "a");
    EXPECT_EQ(texts[3], "b");
    EXPECT_EQ(data[0], 0u);
    EXPECT_EQ(data[1], 2u);
    EXPECT_EQ(data[2], 3u);
    EXPECT_EQ(data[3], 1u);
}

TEST(SortStringsWithDataTest, IgnoreCaseIsStableAndAPrefixComesFirst)
{
    CStringArray texts;
    CDWordArray data;
    FillPair(texts, data, {"b", "a", "A", "ab", "B"});
    SortStringsWithData(texts, data, false, true);
    // "a" and "A" compare equal and keep their input order, data 1 before 2; likewise "b" with 0
    // stays before "B" with 4.
    const char* expected[] = {"a", "A", "ab", "b", "B"};
    const DWORD expectedData[] = {1, 2, 3, 0, 4};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(texts[i], expected[i]) << i;
        EXPECT_EQ(data[i], expectedData[i]) << i;
    }
}

TEST(SortStringsWithDataTest, AnsiTextAbove127SurvivesAndSortsAfterAscii)
{
    CStringArray texts;
    CDWordArray data;
    // Windows-1252: 0xC4 is "Ä"; in UTF-8 its lead byte 0xC3 sorts after "Z".
    FillPair(texts, data, {"\xC4rm", "Zug", "Aal"});
    SortStringsWithData(texts, data, false, false);
    EXPECT_EQ(texts[0], "Aal");
    EXPECT_EQ(texts[1], "Zug");
    // The hex escape ends at r because that is no hex digit; a letter from a to f there would
    // become part of it.
    EXPECT_EQ(texts[2], "\xC4rm");
}

TEST(SortStringsWithDataTest, ListsOfDifferentSizesOrOneEntryStayUntouched)
{
    CStringArray texts;
    CDWordArray data;
    FillPair(texts, data, {"b", "a"});
    // Now three data values face two texts, so there is no valid pairing and nothing may move.
    data.Add(9);
    SortStringsWithData(texts, data, false, false);
    EXPECT_EQ(texts[0], "b");
    CStringArray one;
    CDWordArray oneData;
    FillPair(one, oneData, {"z"});
    SortStringsWithData(one, oneData, false, false);
    EXPECT_EQ(one[0], "z");
}

TEST(FillPositionFormatComboTest, LevelsChooseTypesAndPreciseNames)
{
    FillPositionFormatCombo(nullptr, 2); // no list: nothing

    struct Case
    {
        int level;
        std::vector<int> types;
    };
    // Level 0 offers three types; levels 1 and 2 put another type before each of these and differ
    // from one another just in the names.
    for (const Case& c : {Case{0, {0, 1, 2}}, Case{1, {5, 0, 6, 1, 7, 2}}, Case{2, {5, 0, 6, 1, 7, 2}}}) {
        Vyk::ListSinkItems list;
        // An old entry shows that filling empties the list first.
        list.AddString("stale");
        FillPositionFormatCombo(&list, c.level);
        ASSERT_EQ(list.GetCount(), static_cast<int>(c.types.size())) << c.level;
        for (std::size_t i = 0; i < c.types.size(); ++i) {
            EXPECT_EQ(list.Items()[i].data, static_cast<std::uintptr_t>(c.types[i]));
            // The precise names begin at level 2.
            EXPECT_EQ(list.Items()[i].text, GetAngleFormatName(c.types[i], false, c.level >= 2));
        }
    }
}

TEST(CompactPathToWidthTest, LeadingFoldersGiveWayUntilThePathFits)
{
    // One pixel per character keeps the expected forms easy to read.
    const TextWidthMeasurer measure = [](const CString& text) { return text.GetLength(); };
    const char* path = "C:\\Survey\\Projects\\Harbour\\file.vkn";
    struct Case
    {
        int width;
        const char* expected;
    };
    // The whole path is 35 characters. At 34 "Survey" gives way to dots, which leaves 32; without
    // "Projects" it is 23, an exact fit, and at 22 the last folder goes as well. If even the drive
    // and file name are too long, the path comes back unshortened, so the result can exceed the
    // width.
    const Case cases[] = {
        {35, "C:\\Survey\\Projects\\Harbour\\file.vkn"}, // fits whole
        {34, "C:\\...\\Projects\\Harbour\\file.vkn"},
        {23, "C:\\...\\Harbour\\file.vkn"},
        {22, "C:\\...\\file.vkn"},                      // no folder left
        {9, "C:\\Survey\\Projects\\Harbour\\file.vkn"}, // even C:file.vkn does not fit
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompactPathToWidth(path, measure, c.width), c.expected) << c.width;
    // Without a folder there is nothing to drop, so the name stays whole although it is too wide.
    EXPECT_EQ(CompactPathToWidth("file.vkn", measure, 3), "file.vkn"); // no folder
}

TEST(FontCollectionTest, FontsWithTypesOutsideTheMaskAreSkipped)
{
    FontCollectionTarget target;
    target.fontTypes = TRUETYPE_FONTTYPE;
    EXPECT_TRUE(CollectFontFaceName("DejaVu Sans", TRUETYPE_FONTTYPE, target));
    // A skipped font still returns true, as false would mean stopping the enumeration.
    EXPECT_TRUE(CollectFontFaceName("Fixed", RASTER_FONTTYPE, target));
    EXPECT_TRUE(CollectFontFullName("DejaVu Sans Bold", TRUETYPE_FONTTYPE, target));
    // Face names and full names go into the same list, in the order they arrive.
    ASSERT_EQ(target.names.GetSize(), 2);
    EXPECT_EQ(target.names[0], "DejaVu Sans");
    EXPECT_EQ(target.names[1], "DejaVu Sans Bold");
}
