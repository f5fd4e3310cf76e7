/*
 * Pins down the archive format of the survey history and the rules for editing and summing it. The
 * archive tests build a CHistory, store it to bytes, sometimes alter those bytes, and load them
 * again, so the expected layout is spelled out field by field here and must match what the display
 * programs read. The editing tests add and remove entries of a line and follow the effect on its
 * flags, its totals and the search for the last surveyed entry. The rest covers the estimates,
 * their formatting, and the names and colours of the kinds.
 */
#include "ipc/suite/session_buffer.h"
#include "ipc/suite/session_history.h"

#include "core/desktop_helpers.h"
#include "core/time_conversions.h"
#include "platform/mfc/cexception.h"
#include "survey/survey_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace SessionHistory;

namespace {

// Little-endian bytes of the archive as the display programs read them.
struct HistoryBytes
{
    std::vector<std::uint8_t> data;

    // Appends the value as it lies in memory, so the width of T decides how many bytes go out.
    // Callers name std::int32_t explicitly where the archive holds four bytes; a plain 0.0 appends
    // eight.
    template <class T>
    HistoryBytes& Put(T value)
    {
        const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
        data.insert(data.end(), p, p + sizeof value);
        return *this;
    }
    // A one-byte length comes before the characters, so an empty text is a single zero byte. The
    // cast keeps just the low eight bits, so this helper suits short texts only.
    HistoryBytes& Text(const std::string& text)
    {
        Put<std::uint8_t>(static_cast<std::uint8_t>(text.size()));
        data.insert(data.end(), text.begin(), text.end());
        return *this;
    }
};

SYSTEMTIME Utc(int hour, int minute, int second)
{
    SYSTEMTIME time{};
    time.wYear = 2026;
    time.wMonth = 3;
    time.wDay = 14;
    time.wHour = static_cast<WORD>(hour);
    time.wMinute = static_cast<WORD>(minute);
    time.wSecond = static_cast<WORD>(second);
    return time;
}

// The end lies one hour after the start, so startHour must not exceed 22 if the end is to stay a
// valid time. The remaining fields get distinct values, so that swapped fields show up in the byte
// comparison.
CMetaData Entry(int kind, int startHour, double x0, double y0, double x1, double y1)
{
    CMetaData entry;
    entry.first = 7;
    entry.kind = kind;
    entry.third = -3;
    entry.start.time = Utc(startHour, 0, 0);
    entry.start.kind = 2;
    entry.start.e[0] = x0;
    entry.start.e[1] = y0;
    entry.end.time = Utc(startHour + 1, 0, 0);
    entry.end.kind = 3;
    entry.end.e[0] = x1;
    entry.end.e[1] = y1;
    entry.end.e[5] = 0.5;
    entry.texts[0] = "run 1";
    entry.texts[5] = "note";
    return entry;
}

CLine Line(int number, const char* text, const char* name)
{
    CLine line;
    line.name = name;
    line.text = text;
    line.number = number;
    line.colour = 9;
    return line;
}

// An event is its schema, the 16 bytes of its SYSTEMTIME, its kind, the values of e, and two more
// doubles that are zero here.
void PutEvent(HistoryBytes& b, const CLineEvent& event)
{
    b.Put<std::int32_t>(0);
    b.data.insert(b.data.end(), reinterpret_cast<const std::uint8_t*>(&event.time),
                  reinterpret_cast<const std::uint8_t*>(&event.time) + 16);
    b.Put<std::int32_t>(event.kind);
    for (double v : event.e)
        b.Put(v);
    b.Put(0.0).Put(0.0);
}

std::vector<std::uint8_t> Store(CHistory& history)
{
    std::vector<std::uint8_t> bytes;
    StoreHistory(history, bytes);
    return bytes;
}

// Exceptions from LoadHistory pass through to the caller; the tests for broken archives rely on
// that.
CHistory Load(const std::vector<std::uint8_t>& bytes)
{
    CByteArray array;
    array.SetSize(static_cast<INT_PTR>(bytes.size()));
    std::memcpy(array.GetData(), bytes.data(), bytes.size());
    CHistory history;
    LoadHistory(history, array);
    return history;
}

} // namespace

TEST(SessionHistoryArchive, OneLineIsByteExactAndReadsBack)
{
    CHistory history;
    history.m_stats.q[0] = 100;
    history.m_stats.q[14] = 2.5;
    history.m_stats.s[1] = 3.25;
    history.m_stats.speedSelector = 1;
    history.m_colors.c[2] = 5;
    const CMetaData entry = Entry(KIND_SURVEYED, 10, 1000, 2000, 1300, 2400);
    history.AddEntry(Line(12, "Block A", "L12"), entry);

    HistoryBytes b;
    b.Put<std::int32_t>(0).Put<std::int32_t>(1); // schema, state
    b.Put<std::int32_t>(0);
    for (int i = 0; i < 15; ++i)
        b.Put(history.m_stats.q[i]);
    // The two speeds, of which just the second was set, and then the speed selector.
    b.Put(0.0).Put(3.25).Put<std::int32_t>(1);
    // The colours: their schema, then four values. Only the 5 was set by the test; -1, 20 and -1
    // are what a new object starts with.
    b.Put<std::int32_t>(0).Put<std::int32_t>(-1).Put<std::int32_t>(20).Put<std::int32_t>(5).Put<std::int32_t>(-1);
    // One map entry follows, its key first. The key joins number, text and name with spaces,
    // whereas the line itself stores the name before the text.
    b.Put<std::int32_t>(1).Text("12 Block A L12");
    b.Put<std::int32_t>(0); // line history
    b.Put<std::int32_t>(0).Put<std::int32_t>(0).Text("L12").Text("Block A");
    b.Put<std::int32_t>(12).Put<std::int32_t>(0).Put<std::int32_t>(9).Put<std::int32_t>(0);
    b.Put<std::int32_t>(1); // entries
    // The entry: schema 0, then first 7, kind 1 (surveyed) and third -3.
    b.Put<std::int32_t>(0).Put<std::int32_t>(7).Put<std::int32_t>(1).Put<std::int32_t>(-3);
    PutEvent(b, entry.start);
    PutEvent(b, entry.end);
    // Six texts are written whether they are filled or not; the four unset ones take one zero byte
    // each.
    b.Text("run 1").Text("").Text("").Text("").Text("").Text("note");

    const std::vector<std::uint8_t> stored = Store(history);
    EXPECT_EQ(stored, b.data);

    CHistory loaded = Load(stored);
    // Storing the loaded copy again compares every archived field at once, without a comparison
    // per member.
    EXPECT_EQ(Store(loaded), stored);
    CLineHistory line;
    ASSERT_TRUE(loaded.m_lines.Lookup("12 Block A L12", line));
    EXPECT_EQ(line.m_flags, CLineHistory::FLAG_SURVEYED);
    EXPECT_EQ(line.m_entries[0].end.e[5], 0.5);
}

TEST(SessionHistoryArchive, SeveralLinesLoadTheSameObjects)
{
    CHistory history;
    for (int i = 0; i < 20; ++i) {
        CString name;
        name.Format("L%d", i);
        // The kinds run through 0 to 4 and the start hours through 1 to 20, so the end hour
        // reaches 21 at most and stays within the day.
        history.AddEntry(Line(i, "Block", name), Entry(i % 5, 1 + i % 20, i, i, i + 1, i + 1));
    }
    CHistory loaded = Load(Store(history));
    ASSERT_EQ(loaded.m_lines.GetCount(), 20);
    // Walks the original and looks each key up in the copy, so the test does not depend on the
    // order within the map. With equal counts and every key found, the copy holds no extra lines.
    for (const auto* pair = history.m_lines.PGetFirstAssoc(); pair; pair = history.m_lines.PGetNextAssoc(pair)) {
        CLineHistory other;
        ASSERT_TRUE(loaded.m_lines.Lookup(pair->key, other)) << pair->key.GetString();
        EXPECT_EQ(other.m_line.GetKey(), pair->value.m_line.GetKey());
        ASSERT_EQ(other.m_entries.GetSize(), 1);
        EXPECT_EQ(other.m_entries[0].kind, pair->value.m_entries[0].kind);
        // SYSTEMTIME is eight 16-bit fields without padding, so its 16 bytes can be compared
        // directly.
        EXPECT_EQ(std::memcmp(&other.m_entries[0].start.time, &pair->value.m_entries[0].start.time, 16), 0);
    }
}

TEST(SessionHistoryArchive, NegativeEntryCountIsRefused)
{
    CHistory history;
    history.AddEntry(Line(1, "A", "B"), Entry(KIND_PLANNED, 1, 0, 0, 0, 0));
    std::vector<std::uint8_t> bytes = Store(history);
    // The entry count follows the line, whose last field is its spare int.
    HistoryBytes head;
    head.Put<std::int32_t>(0).Put<std::int32_t>(0).Text("B").Text("A");
    head.Put<std::int32_t>(1).Put<std::int32_t>(0).Put<std::int32_t>(9).Put<std::int32_t>(0);
    // Searching for the bytes of the line avoids a fixed offset, which would move with any field
    // stored before it. The count to overwrite starts right after the match.
    const auto at = std::search(bytes.begin(), bytes.end(), head.data.begin(), head.data.end());
    ASSERT_NE(at, bytes.end());
    const std::int32_t negative = -1;
    std::memcpy(&*(at + static_cast<std::ptrdiff_t>(head.data.size())), &negative, 4);
    // An archive exception, as the readers of the history promise.
    try {
        Load(bytes);
        FAIL() << "a negative count was accepted";
    } catch (CArchiveException* e) {
        EXPECT_EQ(e->m_cause, CArchiveException::badIndex);
        // MFC exceptions are thrown as pointers, and the handler that ends their journey has to
        // delete them.
        e->Delete();
    }
}

TEST(SessionHistoryArchive, TruncatedArchiveThrows)
{
    CHistory history;
    history.AddEntry(Line(1, "A", "B"), Entry(KIND_SURVEYED, 1, 1, 1, 2, 2));
    std::vector<std::uint8_t> bytes = Store(history);
    // The archive ends with the six texts: 6 bytes for \"run 1\", 4 for the empty ones and 5 for
    // \"note\". Dropping 10 of these 15 leaves a length of 5 with four characters behind it, so
    // the load runs out in the middle of a text.
    bytes.resize(bytes.size() - 10);
    try {
        Load(bytes);
        FAIL() << "a truncated archive loaded";
    } catch (CArchiveException* e) {
        e->Delete();
    }
}

TEST(SessionHistoryArchive, SchemaMismatchShowsTheMessageOncePerRun)
{
    std::vector<CString> shown;
    // Collects the text instead of opening a real box, which would stall the run. The function
    // refers to the local vector, so it has to be taken out again before the test returns.
    SetMessageBoxFunction([&](const CString& text, UINT) {
        shown.push_back(text);
        return 1;
    });
    SetSupportAddress("support@example.invalid");

    CHistory history;
    history.m_stats.q[3] = 4;
    std::vector<std::uint8_t> bytes = Store(history);
    // The statistics start after the root's schema and state.
    const std::int32_t one = 1;
    // Offset 8 is the schema of the statistics, since the schema and the state of the root take
    // four bytes each.
    std::memcpy(bytes.data() + 8, &one, 4);
    // The rest of a mismatching object is not read: drop its fields.
    bytes.erase(bytes.begin() + 12, bytes.begin() + 12 + 17 * 8 + 4);
    // The cut removed 15 values, 2 speeds and the selector, 140 bytes in all. The colours now
    // follow the schema directly, and a correct default of 20 below shows that reading went on at
    // the right place.
    CHistory loaded = Load(bytes);
    EXPECT_EQ(loaded.m_stats.q[3], 0);
    EXPECT_EQ(loaded.m_colors.c[1], 20);
    // The message appears once per process, so this count holds only if no earlier test in the
    // same run has met a schema mismatch.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Version mismatch between Controller and this application\n"
                        "Please send screencapture of this message to support@example.invalid\n"
                        "Class CSessionHistory::CStats expects v0, but v1 was serialized");

    // A second mismatch in the same run stays silent.
    std::vector<std::uint8_t> again = Store(history);
    const std::int32_t two = 2;
    // This time the schema of the root itself is wrong, at offset 0, so the silence covers a
    // different class than the first message did.
    std::memcpy(again.data(), &two, 4);
    Load(again);
    EXPECT_EQ(shown.size(), 1u);
    SetMessageBoxFunction(nullptr);
}

TEST(SessionHistoryEditing, LineKeyFromSurveyLine)
{
    CSurveyLine surveyLine("L12", "Block A", CSurveyLine::KIND_LINE, 12, Vyk::color{1.0f, 0.0f, 0.0f, 1.0f});
    const CLine line(surveyLine);
    EXPECT_EQ(line.GetKey(), "12 Block A L12");
    EXPECT_EQ(line.id, 0);
    EXPECT_EQ(line.spare, 0);
    // The survey line has a floating-point colour; the history keeps just the number of the
    // nearest EGA colour.
    EXPECT_EQ(line.colour, Vyk::nearest_ega_color(surveyLine.colour));
}

TEST(SessionHistoryEditing, ReplannedEntryEndsTheSearchAndIsReplaced)
{
    CSurveyLine surveyLine("L1", "Block", CSurveyLine::KIND_LINE, 1, Vyk::color{});
    const CLine line(surveyLine);
    CHistory history;
    // A state other than 1, so that the check below proves that AddEntry sets it.
    history.m_state = 2;
    history.AddEntry(line, Entry(KIND_SURVEYED, 1, 10, 10, 13, 14));
    history.AddEntry(line, Entry(KIND_REPLANNED, 3, 0, 0, 0, 0));
    EXPECT_EQ(history.m_state, 1);

    CLineHistory lineHistory;
    ASSERT_TRUE(history.Lookup(surveyLine, lineHistory));
    CMetaData found;
    // The surveyed entry is still there, but the re-planned one after it ends the backward search,
    // and the totals drop to zero for the same line.
    EXPECT_FALSE(lineHistory.FindLastSurveyed(found));
    double duration = -1, distance = -1, speed = -1;
    lineHistory.GetTotals(duration, distance, speed);
    EXPECT_EQ(duration, 0);
    EXPECT_EQ(distance, 0);
    EXPECT_EQ(speed, 0);

    history.AddEntry(line, Entry(KIND_REPLAYED, 5, 0, 0, 0, 0));
    ASSERT_TRUE(history.Lookup(surveyLine, lineHistory));
    // Three entries were added and two remain: the replay took the place of the re-planned entry
    // at the end, which makes the surveyed one count again.
    ASSERT_EQ(lineHistory.m_entries.GetSize(), 2);
    EXPECT_EQ(lineHistory.m_entries[1].kind, KIND_REPLAYED);
    EXPECT_EQ(lineHistory.m_flags, CLineHistory::FLAG_SURVEYED | CLineHistory::FLAG_REPLAYED);
    ASSERT_TRUE(lineHistory.FindLastSurveyed(found));
    EXPECT_EQ(found.start.e[0], 10);

    // Surveyed for an hour over 5 m; the replay adds nothing.
    lineHistory.GetTotals(duration, distance, speed);
    // From (10, 10) to (13, 14) is a 3-4-5 triangle, hence 5, and the entry runs from 1:00 to
    // 2:00, hence 3600 s.
    EXPECT_DOUBLE_EQ(duration, 3600);
    EXPECT_DOUBLE_EQ(distance, 5);
    EXPECT_DOUBLE_EQ(speed, 5.0 / 3600);

    // Index 0 is used twice because the second entry moves up after the first removal. Taking out
    // the last entry removes the line itself, so the lookup and a third removal fail.
    EXPECT_TRUE(history.RemoveEntry(surveyLine, 0));
    EXPECT_TRUE(history.RemoveEntry(surveyLine, 0));
    EXPECT_FALSE(history.Lookup(surveyLine, lineHistory));
    EXPECT_FALSE(history.RemoveEntry(surveyLine, 0));
}

TEST(SessionHistoryEditing, EntryWithoutStartPositionOrTimesHasNoDistanceOrDuration)
{
    // The start has x 0 and y 7, and the end time is blanked. The results begin at -1, so the
    // zeros must come from the call, and the speed must not be a division by a zero duration.
    CMetaData entry = Entry(KIND_SURVEYED, 1, 0, 7, 3, 4);
    entry.end.time = SYSTEMTIME{};
    double duration = -1, distance = -1, speed = -1;
    entry.GetDurationDistanceSpeed(duration, distance, speed);
    EXPECT_EQ(duration, 0);
    EXPECT_EQ(distance, 0);
    EXPECT_EQ(speed, 0);
}

TEST(SessionHistoryStats, UpdateComputesEstimatesAndPercentages)
{
    CStats stats;
    stats.q[0] = 200;
    stats.q[1] = 50;
    stats.q[2] = 20;
    stats.q[5] = 1000;
    stats.q[6] = 250;
    stats.q[7] = 400;
    // The percentages can be checked by hand: 50 and 20 of 200 are 25 and 10, 250 and 400 of 1000
    // are 25 and 40, and 100 and 200 of 500 are 20 and 40. The 500 is 1000 divided by the speed of
    // 2.
    stats.Update(100, 200);
    EXPECT_EQ(stats.q[11], 100);
    EXPECT_EQ(stats.s[0], 2);
    EXPECT_EQ(stats.q[10], 500);
    EXPECT_EQ(stats.q[12], 200);
    EXPECT_EQ(stats.q[3], 25);
    EXPECT_EQ(stats.q[4], 10);
    EXPECT_EQ(stats.q[8], 25);
    EXPECT_EQ(stats.q[9], 40);
    EXPECT_EQ(stats.q[13], 20);
    EXPECT_EQ(stats.q[14], 40);
    EXPECT_FALSE(stats.FormatEstimate(0).IsEmpty());

    // The second speed is 0: no estimates, and no division by zero.
    stats.speedSelector = 1;
    stats.Update(0, 200);
    EXPECT_EQ(stats.s[0], 0);
    EXPECT_EQ(stats.q[10], 0);
    EXPECT_EQ(stats.q[13], 0);
    EXPECT_TRUE(stats.FormatEstimate(0).IsEmpty());
}

// The estimates come from the archive a display program reads: values no
// survey can take (from a damaged or hostile writer) read as no estimate;
// before, -2e9 s threw out of the formatting and 1e300 s overflowed the time.
TEST(SessionHistoryStats, EstimatesOutsideAnyDurationAreNotShown)
{
    // About 31.6 million seconds. The cases at 9 and 11 years lie on either side of the accepted
    // range, in both directions for the lower one, without fixing the exact limit.
    constexpr double kYear = 365.25 * 86400;
    struct Case
    {
        double seconds;
        bool shown;
        const char* text; // checked when not null
    };
    // 500 s is 8 * 60 + 20, and a negative estimate carries one sign in front of the whole text.
    // NaN needs its own case because every ordered comparison with it is false, so a test for too
    // large or too small alone would let it through.
    const Case cases[] = {
        {500, true, "0h 8m 20s"},
        {-500, true, "-0h 8m 20s"},
        {9 * kYear, true, nullptr},
        {-9 * kYear, true, nullptr},
        {11 * kYear, false, ""},
        {-2e9, false, ""},
        {1e300, false, ""},
        {-1e300, false, ""},
        {std::numeric_limits<double>::infinity(), false, ""},
        {std::numeric_limits<double>::quiet_NaN(), false, ""},
    };
    for (const Case& c : cases) {
        CStats stats;
        stats.q[12] = c.seconds;
        // Index 2 selects the estimate held in q[12].
        const CString text = stats.FormatEstimate(2);
        EXPECT_EQ(!text.IsEmpty(), c.shown) << c.seconds;
        if (c.text != nullptr) {
            EXPECT_EQ(text, c.text) << c.seconds;
        }
    }
    EXPECT_TRUE(CStats().FormatEstimate(5).IsEmpty());
}

TEST(SessionHistoryKinds, NamesAndColours)
{
    // Kinds 2 and 3 share one name, and 5, one past the last kind, gives an empty text instead of
    // reading beyond a table.
    const char* names[] = {"Planned", "Surveyed", "Replayed", "Replayed", "Re-Planned", ""};
    for (int kind = 0; kind < 6; ++kind)
        EXPECT_EQ(GetKindName(kind), names[kind]) << kind;
    EXPECT_EQ(GetKindBackColor(1), RGB(250, 244, 242));
    EXPECT_EQ(GetKindBackColor(3), RGB(242, 250, 242));
}
