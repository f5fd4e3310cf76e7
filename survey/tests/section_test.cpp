/*
 * Checks CSection, a straight or circular piece of line with a KP at each end. Make and Save build
 * sections and their bytes; the tests then go from a position to along, offset and KP, and back
 * from KP and offset to a position. Bearings are in degrees clockwise from north, and a positive
 * radius turns right. Offsets are positive to the right of travel, which for descending KPs means
 * the direction of rising KP. The editing and archive tests check that reversing twice restores a
 * section and that a failed read leaves it unchanged.
 */
#include "survey/section.h"

#include "core/byte_vector_archive.h"
#include "survey/navigation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

CSection Make(double sx, double sy, double ex, double ey, double radius, double startKp = 0,
              double endKp = 0)
{
    CSection s;
    s.SetSection(sx, sy, 0, ex, ey, 0, startKp, endKp, radius);
    return s;
}

TEST(SectionTags, FirstCharacterInTheMostSignificantByte)
{
    EXPECT_EQ(kTagSos1, 0x736F7331u);
    EXPECT_EQ(kTagEos2, 0x656F7332u);
}

TEST(SectionGeometry, ArcOrStraightBySagitta)
{
    const CSection arc = Make(0, 0, 10, 0, 100);
    // Sagitta is the height of the arc over its chord: 100 - sqrt(100 * 100 - 5 * 5) = 0.12508.
    EXPECT_NEAR(arc.GetGeometry().sagitta, 0.12507822, 1e-7);
    EXPECT_TRUE(arc.IsArc());
    EXPECT_NEAR(arc.GetGeometry().centreY, -std::sqrt(100.0 * 100 - 25), 1e-9);

    const CSection flat = Make(0, 0, 10, 0, 10000);
    EXPECT_NEAR(flat.GetGeometry().sagitta, 0.00125, 1e-6);
    // A rise of 0.00125 is too flat to be treated as an arc, yet the length below is still that of
    // the curve and so a little over the chord of 10.
    EXPECT_FALSE(flat.IsArc());
    EXPECT_NEAR(flat.GetLength(), 2 * 10000 * std::asin(10.0 / 20000), 1e-12);
    EXPECT_GT(flat.GetLength(), 10.0);
    EXPECT_EQ(flat.GetGeometry().centreX, 5.0);

    // A chord of 300 needs a radius of at least 150. With 100 no circle fits, so the section falls
    // back to the straight chord.
    const CSection tooShortRadius = Make(0, 0, 300, 0, 100);
    EXPECT_EQ(tooShortRadius.GetLength(), 300.0);
    EXPECT_EQ(tooShortRadius.GetGeometry().sagitta, 0.0);
    const CSection empty = Make(5, 5, 5, 5, 0);
    EXPECT_EQ(empty.GetLength(), 0.0);
    EXPECT_EQ(empty.GetGeometry().startBearing, 0.0);
}

TEST(SectionEvaluation, StraightAlongOffsetAndKp)
{
    // The section runs north. Past its ends the along value goes on, to 150 or -20, but the KP
    // stops at the end values 1100 and 1000.
    CSection s = Make(0, 0, 0, 100, 0, 1000, 1100);
    struct Case { double x, y, along, offset, kp; };
    const Case cases[] = {
        {10, 50, 50, 10, 1050}, {-10, 50, 50, -10, 1050}, {0, 150, 150, 0, 1100},
        {0, -20, -20, 0, 1000}, {0, 0, 0, 0, 1000},        {0, 100, 100, 0, 1100},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(s.GetAlong(c.x, c.y), c.along, 1e-9) << c.x << "," << c.y;
        EXPECT_NEAR(s.GetOffset(c.x, c.y), c.offset, 1e-9) << c.x << "," << c.y;
        EXPECT_NEAR(s.GetKpAt(c.x, c.y), c.kp, 1e-9) << c.x << "," << c.y;
    }
    s.SetFlags(CSection::OPEN_START | CSection::OPEN_END);
    // The flags change after the section has already been queried, so the evaluation is refreshed
    // first. With open ends the KP now runs on: 50 past the end gives 1150, 20 before the start
    // 980.
    s.RefreshEvaluation();
    EXPECT_NEAR(s.GetKpAt(0, 150), 1150, 1e-9);
    EXPECT_NEAR(s.GetKpAt(0, -20), 980, 1e-9);
}

TEST(SectionEvaluation, PointSectionUsesHeading)
{
    CSection p = Make(0, 100, 0, 100, 0);
    // A point section has no direction of its own, so the third argument supplies the heading. The
    // point lies 100 ahead of the position and along is +100: for a point it is the distance to
    // go, not the distance covered.
    EXPECT_NEAR(p.GetAlong(10, 0, 0), 100, 1e-9);
    EXPECT_NEAR(p.GetOffset(10, 0, 0), 10, 1e-9);
    EXPECT_NEAR(p.GetOffset(-10, 0, 0), -10, 1e-9);
}

TEST(SectionEvaluation, ArcAlongOffsetAndTangent)
{
    // Clockwise half circle round (100, 0) from (0, 0) to (200, 0).
    CSection arc = Make(0, 0, 200, 0, 100, 0, 100 * kPi);
    EXPECT_NEAR(arc.GetAlong(100, 90), 50 * kPi, 1e-9);
    EXPECT_NEAR(arc.GetOffset(100, 90), 10, 1e-9);   // inside the turn: right
    EXPECT_NEAR(arc.GetOffset(100, 110), -10, 1e-9); // outside: left
    // The return value is the bearing of the tangent; at the top of the half circle travel is due
    // east.
    EXPECT_NEAR(arc.EvaluateAt(100, 90), 90, 1e-9);

    // Anticlockwise half circle: offsets mirror (the sweep alone cannot tell).
    CSection left = Make(0, 0, 200, 0, -100, 0, 100 * kPi);
    EXPECT_NEAR(left.GetAlong(100, -90), 50 * kPi, 1e-9);
    EXPECT_NEAR(left.GetOffset(100, -90), -10, 1e-9);
    EXPECT_NEAR(left.EvaluateAt(100, -90), 90, 1e-9);

    // Anticlockwise quarter circle round (0, 100) from (0, 0) to (100, 100).
    CSection quarter = Make(0, 0, 100, 100, -100, 0, 50 * kPi);
    const double c = std::sqrt(0.5);
    EXPECT_NEAR(quarter.GetAlong(90 * c, 100 - 90 * c), 25 * kPi, 1e-9);
    EXPECT_NEAR(quarter.GetOffset(90 * c, 100 - 90 * c), -10, 1e-9);
    // The bearing turns from 90 at the start to 0 at the end, so halfway it is 45.
    EXPECT_NEAR(quarter.EvaluateAt(90 * c, 100 - 90 * c), 45, 1e-9);
}

TEST(SectionPosition, StartExactAndAlongArcs)
{
    const CSection s = Make(3, 4, 3, 104, 0, 10, 110);
    double x, y;
    s.PositionAt(10, 0, x, y);
    // Compared exactly: at the start KP the stored start point must come back without rounding.
    EXPECT_EQ(x, 3.0);
    EXPECT_EQ(y, 4.0);
    s.PositionAt(60, 5, x, y);
    EXPECT_NEAR(x, 8, 1e-9);
    EXPECT_NEAR(y, 54, 1e-9);

    const CSection arc = Make(0, 0, 200, 0, 100, 0, 100 * kPi);
    arc.PositionAt(50 * kPi, 0, x, y);
    EXPECT_NEAR(x, 100, 1e-9);
    EXPECT_NEAR(y, 100, 1e-9);
    arc.PositionAt(50 * kPi, 10, x, y); // right of travel: towards the centre
    EXPECT_NEAR(y, 90, 1e-9);

    // Descending KPs: the walk starts at the end, offsets stay right of rising KP.
    const CSection down = Make(0, 0, 0, 100, 0, 100, 0);
    // KP 0 is at y = 100, so KP 25 is at y = 75. Rising KP runs south here, which puts right at
    // the west, x = -5.
    down.PositionAt(25, 5, x, y);
    EXPECT_NEAR(y, 75, 1e-9);
    EXPECT_NEAR(x, -5, 1e-9);
}

TEST(SectionEditing, ReverseSwapsEndsAttributesAndFlags)
{
    SectionDefinition d{0, 0, 1, 0, 100, 2, 50, 10, 110, MakeSectionAttributes(1, 2, 3, 4)};
    // One tag is missing on purpose: after the reversal its counterpart at the start must be
    // absent too, not present with a value of 0.
    d.attributes.erase(kTagEos2);
    CSection s(d, true, false);
    s.ReverseSection();
    EXPECT_EQ(s.GetStart().y, 100);
    EXPECT_EQ(s.GetStartKp(), 110);
    // Seen from the other end the same curve turns the other way, so the radius changes sign.
    EXPECT_EQ(s.GetRadius(), -50);
    EXPECT_EQ(s.GetFlags(), CSection::OPEN_END);
    EXPECT_EQ(s.GetAttribute(kTagSos1), 3);
    EXPECT_EQ(s.GetAttribute(kTagEos1), 1);
    EXPECT_EQ(s.GetAttributes().count(kTagSos2), 0u);
    EXPECT_EQ(s.GetAttribute(kTagEos2), 2);
    s.ReverseSection();
    const CSection original(d, true, false);
    const SectionDefinition back = s.GetDefinition();
    EXPECT_EQ(back.startY, 0.0);
    EXPECT_EQ(back.endZ, 2.0);
    EXPECT_EQ(back.radius, 50.0);
    EXPECT_EQ(back.startKp, 10.0);
    EXPECT_EQ(back.attributes, d.attributes);
    EXPECT_EQ(s.GetFlags(), original.GetFlags());
    EXPECT_EQ(s.GetGeometry().startBearing, original.GetGeometry().startBearing);
}

TEST(SectionEditing, SplitAndOffset)
{
    std::vector<CSection> pieces;
    EXPECT_FALSE(Make(0, 0, 0, 0, 0).SplitSection(pieces, 10));
    // The pieces are equal, 100 / 4 = 25, rather than three of 30 and a remainder.
    ASSERT_TRUE(Make(0, 0, 0, 100, 0).SplitSection(pieces, 30));
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_NEAR(pieces[3].GetEnd().y, 100, 1e-9);
    EXPECT_NEAR(pieces[1].GetLength(), 25, 1e-9);
    // The interval is not a strict upper limit: at 90 the section stays in one piece of 100. The
    // call still succeeds and replaces the four earlier pieces.
    ASSERT_TRUE(Make(0, 0, 0, 100, 0).SplitSection(pieces, 90));
    EXPECT_EQ(pieces.size(), 1u);

    CSection shifted;
    shifted.OffsetSection(Make(0, 0, 0, 100, 0), 10, 5, false);
    EXPECT_NEAR(shifted.GetStart().x, 10, 1e-9);
    EXPECT_NEAR(shifted.GetStart().y, 5, 1e-9);
    CSection arc;
    // Ten to the right is towards the centre at (100, 0), so the radius shrinks to 90 and the
    // start moves to x = 10. The sign of the radius must survive.
    arc.OffsetSection(Make(0, 0, 200, 0, 100), 10, 0, false);
    EXPECT_NEAR(std::fabs(arc.GetRadius()), 90, 1e-9);
    EXPECT_GT(arc.GetRadius(), 0.0);
    EXPECT_NEAR(arc.GetStart().x, 10, 1e-9);
}

std::vector<std::uint8_t> Save(const CSection& s, bool version3 = false)
{
    std::vector<std::uint8_t> bytes;
    Vyk::ByteVectorArchive archive(bytes);
    if (version3)
        s.WriteVersion3(archive);
    else
        s.serialize_to(archive, 0);
    return bytes;
}

TEST(SectionArchive, Versions3And4AndErrors)
{
    SectionDefinition d{1, 2, 3, 4, 50, 6, 0, 10, 20, MakeSectionAttributes(7, 8, 9, 10)};
    const CSection s(d, false, true);
    std::vector<std::uint8_t> bytes = Save(s);
    // Version, nine doubles, the attribute count, four entries of a four-byte tag and a double,
    // and four closing bytes. The count therefore starts at 4 + 72 = 76 and the first tag at 80.
    ASSERT_EQ(bytes.size(), 4u + 9 * 8 + 4 + 4 * 12 + 4);
    // Tags in ascending order: 'eos1' first.
    EXPECT_EQ(bytes[80], 0x31);
    // The tag is stored low byte first, so 'eos1' begins with its '1' and ends with its 'e'.
    EXPECT_EQ(bytes[83], 0x65);
    CSection read;
    Vyk::ByteVectorArchive in(bytes);
    read.serialize_from(in);
    EXPECT_EQ(read, s);
    EXPECT_EQ(read.GetAttributes(), s.GetAttributes());

    bytes = Save(s, true);
    ASSERT_EQ(bytes.size(), 4u + 11 * 8 + 4);
    Vyk::ByteVectorArchive in3(bytes);
    read.serialize_from(in3);
    EXPECT_EQ(read.GetVersion(), 3);
    // Version 3 has room for one pair of attribute values. On reading, 7 and 8 are used for both
    // ends, and the 9 and 10 of the end are lost.
    EXPECT_EQ(read.GetAttributes(), MakeSectionAttributes(7, 8, 7, 8));

    bytes[0] = 5;
    Vyk::ByteVectorArchive bad(bytes);
    try {
        read.serialize_from(bad);
        FAIL() << "no exception";
    } catch (const Vyk::IArchiveException& e) {
        EXPECT_EQ(e.code(), 7);
        EXPECT_NE(std::string(e.what()).find("Section"), std::string::npos);
    }

    // A huge attribute count fails in the read, the section keeps its contents.
    bytes = Save(s);
    // Together with the next line this makes the count at offset 76 read 0x7FFFFFFF.
    bytes[76] = bytes[77] = bytes[78] = 0xFF;
    bytes[79] = 0x7F;
    CSection target = s;
    Vyk::ByteVectorArchive hostile(bytes);
    EXPECT_THROW(target.serialize_from(hostile), Vyk::IArchiveException);
    EXPECT_EQ(target.GetAttributes(), s.GetAttributes());
    EXPECT_EQ(target.GetStart().x, 1.0);
}

TEST(SectionQueries, BisectorCompassSideAndDistance)
{
    const CSection north = Make(0, 0, 0, 10, 0);
    const CSection east = Make(0, 10, 10, 10, 0);
    // The bearings are 0 and 90; the bisector is square to their mean of 45, hence 135.
    EXPECT_NEAR(north.GetVertexBisector(east), 135, 1e-9);
    CSection s = Make(0, 0, 0, 100, 0);
    EXPECT_EQ(s.GetCompassSide(10, 50), 1);
    EXPECT_EQ(s.GetCompassSide(-10, 50), 2);
    EXPECT_EQ(s.GetCompassSide(0, 50), 0);
    CSection p = Make(0, 0, 0, 0, 0);
    // Without a direction the side is told from the position alone: north of the point gives 3,
    // east gives 1.
    EXPECT_EQ(p.GetCompassSide(0, 10), 3);
    EXPECT_EQ(p.GetCompassSide(10, 0), 1);
    EXPECT_NEAR(s.Distance3d(3, 50, 4), 5, 1e-12);
    // Beyond the end the distance is taken to the end point, not to the extended line.
    EXPECT_NEAR(s.Distance3d(0, 110, 0), 10, 1e-12);
}

} // namespace
