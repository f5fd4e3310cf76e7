/*
 * Checks the archive form of the event settings: a magic number, header texts and numbers, a
 * count, then the entries. Most cases store a filled object and load the bytes into another one,
 * comparing fields or the bytes themselves. Where the class would not write the wanted input, the
 * archive is put together by hand in the same field order, so a change of that order has to be
 * made here as well.
 */
#include "survey/event_settings.h"

#include "platform/mfc/tests/archive_bytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using archive_test::Bytes;
using archive_test::LoadFailure;
using archive_test::LoadFrom;
using archive_test::StoreOf;

// Uses different values for the numbers, some negative, so that swapped fields or a lost sign show
// up. The nested lists have different sizes for the same reason.
CEventingWrapperVector Sample()
{
    CEventingWrapperVector settings;
    CEventingWrapperVector::SetHeaderText(settings.m_header.text1, "C:\\Projects\\North Sea");
    settings.m_header.entryCount = 2;
    settings.m_header.number1 = -7;
    settings.m_header.changeCounter = 300;
    settings.m_header.number2 = -2;
    CEventingWrapperVector::SetHeaderText(settings.m_header.text2, "Vessel \xC5");
    settings.m_header.number3 = 123456;

    sEventingWrapper first;
    first.number1 = 11;
    first.number2 = 22;
    first.name = "Pipeline events";
    first.fireDefs.m_fireDefs.resize(2);
    first.classes.m_classes.resize(1);
    first.templates.m_templates.resize(3);
    first.templates.m_templates.front().m_id.m_text1 = "Anode";
    sEventingWrapper second;
    second.name = "Second";
    settings.m_entries = {first, second};
    return settings;
}

TEST(EventSettings, RoundTripKeepsHeaderAndEntries)
{
    CEventingWrapperVector settings = Sample();
    const Bytes stored = StoreOf(settings);
    ASSERT_GE(stored.size(), 4u);
    // The magic is stored low byte first, so these bytes read as 0x01350250.
    EXPECT_EQ(Bytes(stored.begin(), stored.begin() + 4), (Bytes{0x50, 0x02, 0x35, 0x01}));

    CEventingWrapperVector read;
    read.m_header.reserved[3] = 0x5A;  // never part of the archive
    LoadFrom(stored, read);
    EXPECT_EQ(read.m_header.reserved[3], 0x5A);
    // Set back to zero because the comparison below covers the whole header struct. It also covers
    // the bytes behind each text's terminator, so loading must leave the same content there.
    read.m_header.reserved[3] = 0;
    EXPECT_EQ(std::memcmp(&read.m_header, &settings.m_header, sizeof(sEventingHeader)), 0);
    ASSERT_EQ(read.m_entries.size(), 2u);
    EXPECT_EQ(read.m_entries[0].number1, 11);
    EXPECT_EQ(read.m_entries[0].number2, 22);
    EXPECT_EQ(read.m_entries[0].name, "Pipeline events");
    EXPECT_EQ(read.m_entries[0].templates.m_templates.front().m_id.m_text1, "Anode");
    // Storing the loaded object again also covers the nested lists that are not compared one by
    // one.
    EXPECT_EQ(StoreOf(read), stored);
}

// The entry's bytes are number2, the length and text of the name, then number1. With 2, "n" and 1,
// a swap of the two numbers would be visible.
TEST(EventSettings, EntryWritesItsSecondNumberFirst)
{
    CEventingWrapperVector settings;
    sEventingWrapper entry;
    entry.number1 = 1;
    entry.number2 = 2;
    entry.name = "n";
    settings.m_entries.push_back(entry);
    const Bytes stored = StoreOf(settings);
    // magic, "" , 4 numbers (4+4+2+2), "", number3, count = 4+1+12+1+4+4 = 26
    const Bytes expected = {2, 0, 0, 0, 1, 'n', 1, 0, 0, 0};
    ASSERT_GT(stored.size(), 26u + expected.size());
    EXPECT_EQ(Bytes(stored.begin() + 26, stored.begin() + 26 + 10), expected);
}

TEST(EventSettings, BadMagicNamesTheClass)
{
    CEventingWrapperVector settings = Sample();
    Bytes stored = StoreOf(settings);
    stored[0] = 0x51;
    // Starts out filled, so the empty list at the end proves that a failed load drops the old
    // entries.
    CEventingWrapperVector read = Sample();
    const auto failure = LoadFailure(stored, [&](CArchive& ar) { read.Serialize(ar); });
    // The value 7 is CArchiveException::badSchema.
    EXPECT_EQ(failure.cause, 7);
    EXPECT_EQ(failure.text, "File : (CEventingWrapperVector class)");
    EXPECT_TRUE(read.m_entries.empty());
}

TEST(EventSettings, LongHeaderTextIsCutAndTerminated)
{
    CEventingWrapperVector settings;
    const std::string longText(300, 'x');
    // Stored through the archive's CString, so the long text really travels.
    const Bytes stored = archive_test::Store([&](CArchive& ar) {
        // Written field by field, in the order that Serialize reads.
        ar << kEventSettingsMagic << CString(longText.c_str()) << std::int32_t{0} << std::int32_t{0}
           << std::int16_t{0} << std::int16_t{0} << CString(longText.c_str()) << std::int32_t{0}
           << std::int32_t{0};
    });
    LoadFrom(stored, settings);
    // Of 300 characters 259 remain, leaving index 259 for the terminator.
    EXPECT_EQ(std::string(settings.m_header.text1), std::string(259, 'x'));
    EXPECT_EQ(settings.m_header.text1[259], '\0');
    EXPECT_EQ(CEventingWrapperVector::GetHeaderText(settings.m_header.text2).GetLength(), 259);
}

TEST(EventSettings, EntryListFollowsTheCountNotTheHeader)
{
    CEventingWrapperVector settings = Sample();
    // Makes the header disagree with the two real entries. Loading follows the separate count
    // stored after the header and returns the 5 unchanged.
    settings.m_header.entryCount = 5;
    CEventingWrapperVector read;
    LoadFrom(StoreOf(settings), read);
    EXPECT_EQ(read.m_entries.size(), 2u);
    EXPECT_EQ(read.m_header.entryCount, 5);

    // A negative count reads no entries.
    const Bytes negative = archive_test::Store([&](CArchive& ar) {
        ar << kEventSettingsMagic << CString() << std::int32_t{1} << std::int32_t{0} << std::int16_t{0}
           << std::int16_t{0} << CString() << std::int32_t{0} << std::int32_t{-3};
    });
    // The object still holds two entries from the load above, so the list must be emptied, not
    // just left alone.
    LoadFrom(negative, read);
    EXPECT_TRUE(read.m_entries.empty());
}

TEST(EventSettings, CopiesAreDeep)
{
    const CEventingWrapperVector original = Sample();
    CEventingWrapperVector copy(original);
    // Changes a text deep inside a nested list; if the copy shared its lists, the original would
    // change too.
    copy.m_entries[0].templates.m_templates.front().m_id.m_text1 = "changed";
    copy.m_header.number3 = 0;
    EXPECT_EQ(original.m_entries[0].templates.m_templates.front().m_id.m_text1, "Anode");
    EXPECT_EQ(original.m_header.number3, 123456);
}

} // namespace
