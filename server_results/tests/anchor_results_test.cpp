/*
 * Pins the byte layout and the queries of anchor handling results: version, header value and time,
 * a counted list of position items, counted anchors and tugs, and two closing doubles. Several
 * tests write a record, patch bytes at computed offsets and read into an object that already holds
 * other data, so that leftovers would show. The rest check the sample builders and the lookups
 * along the catenaries, whose points are relative to a base position. The offsets are sums of
 * field sizes and must follow a change of layout.
 */
#include "server_results/anchor_results.h"

#include "record_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <locale>
#include <string>
#include <vector>

namespace {

namespace rts = record_test_support;
using Vyk::Anchor::AnchorHandlingResults;
using Vyk::Anchor::AnchorPosition;
using Vyk::Anchor::AnchorResult;
using Vyk::Anchor::CatenaryPoint;
using Vyk::Anchor::Point3d;
using Vyk::Anchor::TugResult;

// Offsets in a new AnchorHandlingResults: version, header, time, count.
constexpr std::size_t kAnchorReferenceItemOffset = 1 + 4 + 16 + 4;

// Sets the coordinates only; the other fields keep the values of a new position, which equality
// checks against this result therefore cover as well.
AnchorPosition AnchorTestPosition(double x, double y, double z)
{
    AnchorPosition position;
    position.x = x;
    position.y = y;
    position.z = z;
    return position;
}

CatenaryPoint AnchorTestPoint(float x, float y, float z, float w, std::uint8_t flags = 0)
{
    CatenaryPoint point;
    point.x = x;
    point.y = y;
    point.z = z;
    point.w = w;
    point.flags = flags;
    return point;
}

// The sample call comes first so that the assignments after it have the last word. Texts, times
// and a second catenary differ from a new anchor, so a field lost in a round trip breaks equality.
AnchorResult FilledAnchor(std::int32_t number)
{
    AnchorResult anchor;
    MakeSampleAnchor(anchor, number, Point3d{1, 2, 3}, Point3d{40, 50, 60});
    anchor.integer_b = 8;
    anchor.text2 = "two";
    anchor.text3 = "three";
    anchor.time = CVYKTime(2023, 11, 27, 8, 30, 0.25);
    anchor.position3 = AnchorTestPosition(-1, -2, -3);
    anchor.position3.values[6] = 4.5;
    anchor.position3.SetTime(CVYKTime(2023, 11, 27, 8, 30, 1.0));
    anchor.catenary2.AddPoint(AnchorTestPoint(1, 2, 3, 4));
    return anchor;
}

// Installs a global locale that groups digits by three with ',' and puts the
// previous one back.
struct GroupingNumpunct : std::numpunct<char>
{
    char do_thousands_sep() const override { return ','; }
    // The string is one character of value 3, and the last group size repeats: 1234567 becomes
    // 1,234,567.
    std::string do_grouping() const override { return "\3"; }
};

class GlobalLocaleGuard
{
public:
    // std::locale::global returns the locale it replaces, so installing the new one and saving the
    // old one is a single step.
    explicit GlobalLocaleGuard(const std::locale& locale) : m_previous(std::locale::global(locale)) {}
    // The global locale belongs to the whole process; restoring it here also covers a scope left
    // early and keeps later tests independent of this one.
    ~GlobalLocaleGuard() { std::locale::global(m_previous); }
    // A copy would restore the locale a second time, possibly over one installed since.
    GlobalLocaleGuard(const GlobalLocaleGuard&) = delete;
    GlobalLocaleGuard& operator=(const GlobalLocaleGuard&) = delete;

private:
    std::locale m_previous;
};

} // namespace

TEST(AnchorResults, NewResultsAreTheHundredSeventyBytesAndReservedBytesAreNotCompared)
{
    const AnchorHandlingResults fresh;
    std::vector<std::uint8_t> bytes = rts::BytesOf(fresh);
    // 25 bytes up to the first item, 121 for the item, 4 each for the anchor and tug counts and 16
    // for the two doubles make 170.
    ASSERT_EQ(bytes.size(), 170u);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(rts::ValueAt<std::uint32_t>(bytes, 21), 1u); // position count
    const std::size_t item = kAnchorReferenceItemOffset;
    EXPECT_EQ(bytes[item], 1);
    // Offsets such as 88 count from behind the item's version byte, hence the 1 in these sums.
    EXPECT_EQ(rts::ValueAt<double>(bytes, item + 1 + 88), 1.0);
    EXPECT_EQ(rts::ValueAt<double>(bytes, item + 1 + 96), 1.0);
    EXPECT_EQ(rts::ValueAt<std::int32_t>(bytes, item + 1 + 108), 0);
    EXPECT_EQ(rts::ValueAt<double>(bytes, item + 1 + 112), -1.0);
    for (std::size_t offset = 104; offset < 108; ++offset) {
        EXPECT_EQ(bytes[item + 1 + offset], 0);
        // The four reserved bytes are written as 0. Filling them with 0xEE shows below that a
        // reader ignores them and that they do not come back when the record is written again.
        bytes[item + 1 + offset] = 0xEE;
    }

    AnchorHandlingResults read;
    // Gives the target two anchors that reading an empty record must remove.
    MakeSampleAnchors(read, Point3d{}, 10, 2);
    EXPECT_EQ(rts::ReadFrom(read, bytes), 170u);
    EXPECT_EQ(read, fresh);
    EXPECT_EQ(rts::BytesOf(read), rts::BytesOf(fresh));
}

TEST(AnchorResults, TheLastOfSeveralPositionItemsIsTheReferencePosition)
{
    std::vector<std::uint8_t> bytes;
    Vyk::ByteVectorArchive archive(bytes);
    // The payload is put together by hand because a record has a single reference position, while
    // the format allows a count of items. Each item read replaces the one before, so x = 3 and y =
    // 30 remain.
    archive.WriteUInt8(1).WriteUInt32(42);
    CVYKTime().serialize_to(archive, 0);
    archive.WriteUInt32(3);
    for (double x : {1.0, 2.0, 3.0})
        WriteAnchorPositionItem(archive, AnchorTestPosition(x, 10 * x, 0));
    // The two zeros are the anchor and tug counts; the doubles become value_a and value_b.
    archive.WriteUInt32(0).WriteUInt32(0).WriteDouble(0.5).WriteDouble(0.25);

    AnchorHandlingResults read;
    EXPECT_EQ(rts::ReadFrom(read, bytes), bytes.size());
    EXPECT_EQ(read.header_value, 42u);
    EXPECT_EQ(read.reference_position, AnchorTestPosition(3, 30, 0));
    EXPECT_EQ(read.value_a, 0.5);
    EXPECT_EQ(read.value_b, 0.25);

    // No item at all leaves the reference position as it was.
    std::vector<std::uint8_t> none;
    Vyk::ByteVectorArchive noneArchive(none);
    noneArchive.WriteUInt8(1).WriteUInt32(0);
    CVYKTime().serialize_to(noneArchive, 0);
    noneArchive.WriteUInt32(0).WriteUInt32(0).WriteUInt32(0).WriteDouble(0).WriteDouble(0);
    // Reads into the same object as above, since only a position set earlier can show that a count
    // of 0 leaves it alone.
    rts::ReadFrom(read, none);
    EXPECT_EQ(read.reference_position, AnchorTestPosition(3, 30, 0));
}

TEST(AnchorResults, ReadingReplacesTheListsWithThoseOfThePayload)
{
    AnchorHandlingResults written;
    written.header_value = 3;
    written.time = CVYKTime(2024, 1, 2, 3, 4, 5.0);
    written.reference_position = AnchorTestPosition(5, 6, 7);
    written.anchors = {FilledAnchor(10), FilledAnchor(11)};
    TugResult tug;
    tug.number = 2;
    tug.integer_a = -4;
    tug.position = AnchorTestPosition(100, 200, 0);
    tug.length1 = 12.5;
    tug.length2 = 13.5;
    tug.name = "tug";
    tug.catenary2.AddPoint(AnchorTestPoint(1, 1, -1, 0));
    written.tugs = {tug};
    written.value_a = 1.25;
    const std::vector<std::uint8_t> bytes = rts::BytesOf(written);

    AnchorHandlingResults read;
    // Five anchors and three tugs are more than the payload holds, so appending or overwriting in
    // place would leave a surplus.
    MakeSampleAnchors(read, Point3d{}, 50, 5);
    read.tugs.resize(3);
    EXPECT_EQ(rts::ReadFrom(read, bytes), bytes.size());
    ASSERT_EQ(read.anchors.size(), 2u);
    EXPECT_EQ(read.anchors[0].number, 10);
    EXPECT_EQ(read.anchors[1].number, 11);
    EXPECT_EQ(read, written);
    // Checked apart from the record, whose equality passes over this time.
    EXPECT_EQ(read.time, written.time);
    // The lookup returns the address of the element in the list, so the pointer lasts only until
    // the list is changed or reallocated.
    EXPECT_EQ(read.FindAnchor(11), &read.anchors[1]);
    EXPECT_EQ(read.FindAnchor(12), nullptr);
    ASSERT_NE(read.FindTug(2), nullptr);
    EXPECT_EQ(*read.FindTug(2), tug);

    // The record's own time is not compared; everything else is.
    AnchorHandlingResults other = written;
    other.time = CVYKTime();
    EXPECT_EQ(other, written);
    other.anchors[1].text3 = "changed";
    EXPECT_NE(other, written);
}

TEST(AnchorResults, UnsupportedVersionsFailWithTheClassName)
{
    struct Case
    {
        const char* text;
        std::vector<std::uint8_t> bytes;
        // The common base lets one loop read results, anchors and tugs. The object read is the
        // outer record, even where the expected text names a class nested in it.
        Vyk::ISerializable* record;
    };
    AnchorHandlingResults results;
    AnchorResult anchor;
    TugResult tug;
    std::vector<std::uint8_t> resultsBytes = rts::BytesOf(AnchorHandlingResults());
    std::vector<std::uint8_t> anchorBytes = rts::BytesOf(AnchorResult());
    std::vector<std::uint8_t> tugBytes = rts::BytesOf(TugResult());
    // The two nested cases are copied before the outer version bytes are changed below; otherwise
    // the outer version would fail first and hide the inner one.
    std::vector<std::uint8_t> badPosition = resultsBytes;
    badPosition[kAnchorReferenceItemOffset] = 2;
    // The sum below is 17 + 242 + 8 + 16 = 283, the version byte of the first catenary. It holds
    // for a new anchor only, whose name is empty and takes just its 4-byte length.
    std::vector<std::uint8_t> badCatenary = anchorBytes;
    // version, number, name, state, integer A, two items, length, time.
    badCatenary[1 + 4 + 4 + 4 + 4 + 2 * 121 + 8 + 16] = 2;
    resultsBytes[0] = 2;
    anchorBytes[0] = 2;
    // Version 0 covers the value below the supported one, where the other cases use 2.
    tugBytes[0] = 0;
    const Case cases[] = {
        {"AnchorHandlingResults", resultsBytes, &results},
        {"AnchorResult", anchorBytes, &anchor},
        {"TugResult", tugBytes, &tug},
        {"AnchorPosition", badPosition, &results},
        {"CatenaryResult", badCatenary, &anchor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        rts::ExpectReadFails(*c.record, c.bytes, 7, c.text);
    }
}

TEST(AnchorResults, CountsBeyondTheDataFailBeforeAllocating)
{
    AnchorHandlingResults written;
    written.anchors = {FilledAnchor(1)};
    std::vector<std::uint8_t> bytes = rts::BytesOf(written);
    // The item takes 121 bytes, its version and 120 of data, so the anchor count is at 146.
    const std::size_t anchorCountOffset = kAnchorReferenceItemOffset + 121;
    ASSERT_EQ(rts::ValueAt<std::uint32_t>(bytes, anchorCountOffset), 1u);
    const std::vector<std::uint8_t> good = bytes;

    // The bounds are the smallest records: new ones less integer 2 of each
    // catenary status, which version 1 lacks.
    EXPECT_EQ(rts::BytesOf(Vyk::Anchor::CatenaryResult()).size(), Vyk::Anchor::CatenaryResult::kMinimumBytes + 4);
    // An anchor and a tug each contain two catenaries, so the 4 bytes missing from a version 1
    // status count twice.
    EXPECT_EQ(rts::BytesOf(AnchorResult()).size(), AnchorResult::kMinimumBytes + 8);
    EXPECT_EQ(rts::BytesOf(TugResult()).size(), TugResult::kMinimumBytes + 8);
    // Even empty anchors take 524 bytes each.
    for (std::uint32_t count : {100u, 4000000000u}) {
        SCOPED_TRACE(count);
        // 100 anchors need at least 52,400 bytes, more than the payload has, yet could well be
        // allocated; 4,000,000,000 could hardly be. Both must fail by the same check.
        rts::PutAt(bytes, anchorCountOffset, count);
        AnchorHandlingResults read;
        MakeSampleAnchors(read, Point3d{}, 1, 3);
        rts::ExpectReadFails(read, bytes, 7, rts::kOutsideBlock);
        // The three sample anchors are gone, so the old list is cleared even when the new count is
        // refused.
        EXPECT_TRUE(read.anchors.empty());
    }

    bytes = good;
    // 1 + 4 + 16 = 21 bytes of version, header value and time precede the position count.
    rts::PutAt(bytes, 21, 0xFFFFFFFFu); // position count
    AnchorHandlingResults read;
    rts::ExpectReadFails(read, bytes, 7, rts::kOutsideBlock);

    // The tug count sits 16 bytes before the end.
    bytes = good;
    // The count's own 4 bytes and the two closing doubles make 20. This works because the record
    // has no tugs; the anchor in front of the count is complete and stays.
    rts::PutAt(bytes, bytes.size() - 20, 4000000000u);
    rts::ExpectReadFails(read, bytes, 7, rts::kOutsideBlock);
    EXPECT_EQ(read.anchors.size(), 1u);
    EXPECT_TRUE(read.tugs.empty());
}

TEST(AnchorResults, AFailingAnchorIsDroppedAndThoseBeforeItStay)
{
    AnchorHandlingResults written;
    written.anchors = {FilledAnchor(1), FilledAnchor(2)};
    std::vector<std::uint8_t> bytes = rts::BytesOf(written);
    // 25 + 121 + 4 = 150 is the start of the first anchor; its written size leads to the second.
    // The assertion below confirms that a version byte is there before it is changed.
    const std::size_t secondAnchor = kAnchorReferenceItemOffset + 121 + 4 + rts::BytesOf(written.anchors[0]).size();
    ASSERT_EQ(bytes[secondAnchor], 1);
    bytes[secondAnchor] = 9;
    AnchorHandlingResults read;
    rts::ExpectReadFails(read, bytes, 7, "AnchorResult");
    ASSERT_EQ(read.anchors.size(), 1u);
    EXPECT_EQ(read.anchors[0], written.anchors[0]);
}

TEST(AnchorResults, MakeSampleAnchorsAroundACentre)
{
    AnchorHandlingResults results;
    MakeSampleAnchors(results, Point3d{1000, 2000, -5}, 100, 4);
    ASSERT_EQ(results.anchors.size(), 4u);
    // Four anchors stand 90 degrees apart, starting in the direction of +y and going on to +x:
    // index 1 lies at 1000 + 100 = 1100, index 2 at 2000 - 100 = 1900.
    const Point3d expected[] = {{1000, 2100, -5}, {1100, 2000, -5}, {1000, 1900, -5}, {900, 2000, -5}};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const AnchorResult& anchor = results.anchors[i];
        EXPECT_EQ(anchor.name, "anchor_" + std::to_string(i));
        EXPECT_EQ(anchor.number, static_cast<std::int32_t>(i));
        EXPECT_EQ(anchor.state, 2);
        EXPECT_EQ(anchor.integer_a, 1);
        // Compared with a tolerance because positions on the circle are rounded; the height is
        // taken over exactly.
        EXPECT_NEAR(anchor.position2.x, expected[i].x, 1e-9);
        EXPECT_NEAR(anchor.position2.y, expected[i].y, 1e-9);
        EXPECT_EQ(anchor.position2.z, -5.0);
        EXPECT_EQ(anchor.position1, AnchorTestPosition(1000, 2000, -5));
        EXPECT_EQ(anchor.catenary1.number, static_cast<std::int32_t>(i));
        EXPECT_EQ(anchor.catenary1.points.size(), 100u);
        EXPECT_NEAR(anchor.length, 100.0, 1e-3);
    }

    // A count of 0 must empty the list of four left by the call above.
    MakeSampleAnchors(results, Point3d{}, 1, 0);
    EXPECT_TRUE(results.anchors.empty());

    AnchorResult valued;
    valued.name = "kept?";
    // Only z differs, 3 against 13, so the length is 10. The old name is cleared, and the end
    // point does not appear in position2, which stays as in a new anchor.
    MakeSampleAnchorWithValue(valued, 3, 17, Point3d{1, 2, 3}, Point3d{1, 2, 13});
    EXPECT_EQ(valued.state, 1);
    EXPECT_EQ(valued.integer_b, 17);
    EXPECT_EQ(valued.name, "");
    EXPECT_EQ(valued.position2, AnchorPosition());
    EXPECT_NEAR(valued.length, 10.0, 1e-6);
}

TEST(AnchorResults, SampleAnchorNamesFollowTheGlobalLocale)
{
    AnchorResult anchor;
    MakeSampleAnchor(anchor, -1234567, Point3d{}, Point3d{1, 0, 0});
    EXPECT_EQ(anchor.name, "anchor_-1234567");
    {
        // The new locale owns the facet and deletes it with the last locale that refers to it, so
        // there is no delete here. The block ends the guard before the name is compared; the text
        // keeps its commas.
        GlobalLocaleGuard guard(std::locale(std::locale::classic(), new GroupingNumpunct));
        MakeSampleAnchor(anchor, 1234567, Point3d{}, Point3d{1, 0, 0});
    }
    EXPECT_EQ(anchor.name, "anchor_1,234,567");
}

TEST(AnchorResults, EndAndTouchdownPoints)
{
    AnchorResult anchor;
    // Values other than 0 make it visible that a failed lookup sets its outputs to 0.
    Point3d point{9, 9, 9};
    double w = 9;
    EXPECT_FALSE(anchor.EndPoint(point));
    EXPECT_EQ(point.x, 0.0);
    EXPECT_FALSE(anchor.TouchdownPoint(point, w));
    EXPECT_EQ(w, 0.0);

    anchor.position1 = AnchorTestPosition(1000, 2000, 0);
    anchor.position3 = AnchorTestPosition(5000, 6000, 10);
    anchor.catenary1.AddPoint(AnchorTestPoint(0, 0, 0, 3));
    anchor.catenary1.AddPoint(AnchorTestPoint(30, 40, -20, 5));
    // The last point is added to position1, and its w is taken off the height: 1000 + 30, 2000 +
    // 40 and 0 - 20 - 5 = -25.
    ASSERT_TRUE(anchor.EndPoint(point));
    EXPECT_EQ(point.x, 1030.0);
    EXPECT_EQ(point.y, 2040.0);
    EXPECT_EQ(point.z, -25.0);

    // Height 0, nothing on the bottom: the point with the smallest w.
    for (std::int32_t state : {1, 2, 3, 4}) {
        SCOPED_TRACE(state);
        anchor.state = state;
        ASSERT_TRUE(anchor.TouchdownPoint(point, w));
        // The smallest w, 3, belongs to the point with offset 0, so the result is the base itself.
        // State 3 counts from position3, the other three states from position1; the two lie far
        // apart so that a mix-up shows.
        const AnchorPosition& base = state == 3 ? anchor.position3 : anchor.position1;
        EXPECT_EQ(point.x, base.x);
        EXPECT_EQ(point.y, base.y);
        EXPECT_EQ(point.z, base.z);
        EXPECT_EQ(w, 3.0);
    }

    // State 4 looks for the height of catenary 2's last point.
    anchor.catenary2.AddPoint(AnchorTestPoint(0, 0, -20, 0));
    anchor.state = 4;
    // Raises the first point's w from 3 to 8, so the second point with 5 wins at height -20 and x
    // becomes 1000 + 30.
    anchor.catenary1.points[0].w = 8;
    ASSERT_TRUE(anchor.TouchdownPoint(point, w));
    EXPECT_EQ(point.x, 1030.0);
    EXPECT_EQ(w, 5.0);

    TugResult tug;
    EXPECT_FALSE(tug.TouchdownPoint(point, w));
    tug.position = AnchorTestPosition(10, 20, 30);
    tug.catenary2.AddPoint(AnchorTestPoint(1, 1, 1, 2));
    tug.catenary2.AddPoint(AnchorTestPoint(2, 2, -1, 0, CatenaryPoint::kCanLieOnBottomFlag));
    // The second point has the bottom flag and w 0, so it is the touchdown; added to the tug's
    // position it gives 12, 22 and 30 - 1 = 29.
    ASSERT_TRUE(tug.TouchdownPoint(point, w));
    EXPECT_EQ(point.x, 12.0);
    EXPECT_EQ(point.y, 22.0);
    EXPECT_EQ(point.z, 29.0);
    EXPECT_EQ(w, 0.0);
}

TEST(AnchorResults, CatenaryValues)
{
    AnchorResult anchor;
    EXPECT_EQ(anchor.Catenary1StartValue(), 0.0);
    EXPECT_EQ(anchor.Catenary1EndValue(), 0.0);
    EXPECT_EQ(anchor.Catenary2EndValue(), 0.0);
    // One point object is reused for three additions; the values 1.5 and 2.5 must stay apart in
    // the first catenary, so each addition keeps its own copy.
    CatenaryPoint point;
    point.value = 1.5;
    anchor.catenary1.AddPoint(point);
    point.value = 2.5;
    anchor.catenary1.AddPoint(point);
    point.value = 7.5;
    anchor.catenary2.AddPoint(point);
    EXPECT_EQ(anchor.Catenary1StartValue(), 1.5);
    EXPECT_EQ(anchor.Catenary1EndValue(), 2.5);
    EXPECT_EQ(anchor.Catenary2EndValue(), 7.5);
}
