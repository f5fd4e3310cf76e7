/*
 * Checks how a survey line is built from points, edited, reversed and written to its binary
 * archive. Points become sections that share their joints, and the line keeps its kind, flags, KP
 * values and current section in step as sections come and go. Archive tests save to a byte vector
 * and load from it, at times after changing single bytes, so they depend on the exact field
 * positions of the format.
 */
#include "survey/survey_line.h"

#include "core/byte_vector_archive.h"
#include "survey/real_polygon.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> Save(const CSurveyLine& line)
{
    std::vector<std::uint8_t> bytes;
    Vyk::ByteVectorArchive archive(bytes);
    line.serialize_to(archive, 0);
    return bytes;
}

void Load(CSurveyLine& line, std::vector<std::uint8_t>& bytes)
{
    Vyk::ByteVectorArchive archive(bytes);
    line.serialize_from(archive);
}

// A route of six 100 m sections going north, KP running distance.
CSurveyLine Route(int sections)
{
    CSurveyLine line;
    // The loop includes the upper bound because n sections need n + 1 points. Section k runs from
    // y = 100 * k to 100 * (k + 1) and carries attributes k and -k at its start, so its origin can
    // be recognised after editing.
    for (int i = 0; i <= sections; ++i)
        line.AppendPoint(0, 100.0 * i, 0, i, -i);
    return line;
}

TEST(SurveyLine, ResetAndFirstPoints)
{
    CSurveyLine line;
    EXPECT_EQ(line.kind, 1);
    EXPECT_EQ(line.GetSectionCount(), 0);
    EXPECT_EQ(line.flags, 13u);
    EXPECT_EQ(line.colour, (Vyk::color{0, 0, 0, 1}));

    line.AppendPoint(5, 5, 1, 7, 8);
    // A single point is stored as one section with a placeholder KP range of 0 to 1, and the kind
    // drops to 0.
    EXPECT_EQ(line.kind, 0);
    ASSERT_EQ(line.GetSectionCount(), 1);
    EXPECT_EQ(line.Sections()[0].GetStartKp(), 0.0);
    EXPECT_EQ(line.Sections()[0].GetEndKp(), 1.0);

    line.AppendPoint(5, 105, 1, 3, 4);
    EXPECT_EQ(line.kind, 1);
    // The second point completes the placeholder instead of adding a section. Its start keeps
    // attributes 7 and 8 from the first point, the end takes those of the second, and KP is
    // recalculated to 0 to 100.
    ASSERT_EQ(line.GetSectionCount(), 1);
    const CSection& s = line.Sections()[0];
    EXPECT_EQ(s.GetAttribute(kTagSos1), 7);
    EXPECT_EQ(s.GetAttribute(kTagSos2), 8);
    EXPECT_EQ(s.GetAttribute(kTagEos1), 3);
    EXPECT_EQ(s.GetStartKp(), 0.0);
    EXPECT_EQ(s.GetEndKp(), 100.0);
    EXPECT_EQ(line.GetCurrentSection(), 0);
    EXPECT_EQ(s.GetFlags(), CSection::OPEN_START | CSection::OPEN_END);
}

TEST(SurveyLine, AppendContinuesAtTheKpScale)
{
    CSurveyLine line;
    line.AppendPoint(0, 0, 0, 0, 0);
    line.AppendPoint(0, 1000, 0, 0, 0);
    line.SetKpRange(0, 2000);
    EXPECT_TRUE(line.flags & CSurveyLine::FLAG_KP_SCALED);
    EXPECT_FALSE(line.flags & CSurveyLine::FLAG_KP_GRID);
    line.AppendPoint(0, 1100, 0, 0, 0);
    EXPECT_EQ(line.kind, 2);
    // A KP range of 0 to 2000 over 1000 m is a scale of 2, so the next 100 m add 200.
    EXPECT_DOUBLE_EQ(line.Sections()[1].GetEndKp(), 2200.0);
    // The former end is now an inner joint and loses its open flag. With two sections there is no
    // longer an automatic current section.
    EXPECT_EQ(line.Sections()[0].GetFlags(), CSection::OPEN_START);
    EXPECT_EQ(line.GetCurrentSection(), -1);
}

TEST(SurveyLine, NoKpRangeGetsRunningDistance)
{
    CSurveyLine line;
    // A KP span of 0.004 counts as no range at all, so the end becomes the start plus the length:
    // 7 + 50 = 57.
    line.SetSingleSection(0, 0, 0, 0, 50, 0, 7, 7.004, 0, 0, 0, 0, 0);
    EXPECT_DOUBLE_EQ(line.Sections()[0].GetStartKp(), 7);
    EXPECT_DOUBLE_EQ(line.Sections()[0].GetEndKp(), 57);
    EXPECT_TRUE(line.flags & CSurveyLine::FLAG_KP_GRID);

    line.SetSingleSection(0, 0, 0, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0);
    EXPECT_EQ(line.GetSectionCount(), 0); // zero length is dropped
}

TEST(SurveyLine, RemoveSections)
{
    CSurveyLine route = Route(6);
    EXPECT_FALSE(route.RemoveSections(-1, 1, false));
    EXPECT_FALSE(route.RemoveSections(6, 1, false));
    EXPECT_FALSE(route.RemoveSections(0, 0, false));
    // Joining a single section with itself changes nothing but still succeeds, in contrast to a
    // count of 0 or an index outside the line.
    EXPECT_TRUE(route.RemoveSections(0, 1, false));
    EXPECT_EQ(route.GetSectionCount(), 6);

    // Sections 2, 3 and 4 become one straight section from y 200 to 500, so six sections turn into
    // 6 - 3 + 1 = 4. Attributes are dropped because they described joints that no longer exist.
    EXPECT_TRUE(route.RemoveSections(2, 3, false));
    ASSERT_EQ(route.GetSectionCount(), 4);
    const CSection& joined = route.Sections()[2];
    EXPECT_EQ(joined.GetStart().y, 200.0);
    EXPECT_EQ(joined.GetEnd().y, 500.0);
    EXPECT_EQ(joined.GetStartKp(), 200.0);
    EXPECT_EQ(joined.GetEndKp(), 500.0);
    EXPECT_TRUE(joined.GetAttributes().empty());

    CSurveyLine kept = Route(6);
    EXPECT_TRUE(kept.RemoveSections(2, 3, true));
    EXPECT_DOUBLE_EQ(kept.Sections()[2].GetEndKp(), 500.0);
    EXPECT_DOUBLE_EQ(kept.Sections()[3].GetEndKp(), 600.0);

    CSurveyLine front = Route(6);
    // There is no section ahead of index 0 to join to, so the line is shortened instead: the first
    // two sections go, it now starts at y 200, and KP begins again at 0.
    EXPECT_TRUE(front.RemoveSections(0, 3, true));
    EXPECT_EQ(front.GetSectionCount(), 4);
    EXPECT_DOUBLE_EQ(front.Sections()[0].GetStartKp(), 0.0);
    EXPECT_EQ(front.Sections()[0].GetStart().y, 200.0);

    CSurveyLine tail = Route(6);
    // A count past the end is cut to what is there. Sections 4 and 5 are removed without a joined
    // replacement.
    EXPECT_TRUE(tail.RemoveSections(4, 10, false));
    EXPECT_EQ(tail.GetSectionCount(), 4);
}

TEST(SurveyLine, ReverseTwiceRestores)
{
    // One section, an even count and an odd count, where the middle section stays in place but
    // still has to be turned round.
    for (int n : {1, 4, 5}) {
        CSurveyLine line = Route(n);
        line.SetKpRange(1000, 1000 + 100 * n);
        const CSurveyLine original = line;
        line.SetCurrentSection(1);
        line.Reverse(true);
        EXPECT_TRUE(line.flags & CSurveyLine::FLAG_REVERSED);
        EXPECT_FALSE(line.flags & CSurveyLine::FLAG_KP_ASCENDING);
        EXPECT_EQ(line.Sections()[0].GetStart().y, 100.0 * n);
        EXPECT_DOUBLE_EQ(line.Sections()[0].GetStartKp(), 1000 + 100.0 * n);
        // Section i moves to n - 1 - i, so 1 becomes n - 2: 2 for four sections, 3 for five. With
        // one section, index 1 does not exist.
        if (n > 1) {
            EXPECT_EQ(line.GetCurrentSection(), n - 2);
        }
        line.Reverse(false);
        ASSERT_EQ(line.GetSectionCount(), original.GetSectionCount());
        EXPECT_EQ(line.flags, original.flags);
        for (int i = 0; i < n; ++i) {
            const SectionDefinition a = line.Sections()[i].GetDefinition();
            const SectionDefinition b = original.Sections()[i].GetDefinition();
            EXPECT_EQ(a.startY, b.startY);
            EXPECT_EQ(a.endKp, b.endKp);
            EXPECT_EQ(a.attributes, b.attributes);
            EXPECT_EQ(line.Sections()[i].GetFlags(), original.Sections()[i].GetFlags());
        }
    }
}

TEST(SurveyLineArchive, EmptyLineIs34Bytes)
{
    CSurveyLine line;
    std::vector<std::uint8_t> bytes = Save(line);
    EXPECT_EQ(bytes.size(), 34u);
    EXPECT_EQ(bytes[0], 6);
}

TEST(SurveyLineArchive, ColourByExtension)
{
    struct Case { const char* path; std::uint32_t code; };
    const Case cases[] = {
        {"C:\\lines\\a.zkf", 0xFFFF0000u},
        {"C:\\lines\\a.ZKF", 4u}, // nearest EGA entry of red: AA0000
        {"C:\\lines\\a.lin", 4u},
        {"zkf", 4u},
    };
    for (const auto& c : cases) {
        CSurveyLine line(c.path, "L", 1, 3, Vyk::color{1, 0, 0, 1});
        const std::vector<std::uint8_t> bytes = Save(line);
        // Skips the 4-byte version, the path with its length byte, the one-letter name with its
        // length byte, and 8 bytes of fixed fields, to reach the colour.
        const std::size_t at = 4 + 1 + std::string(c.path).size() + 2 + 8;
        // Puts the little-endian bytes together. The top byte is cast first because shifting 0xFF
        // by 24 would not fit a signed int.
        const std::uint32_t code = bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
                                   (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
        EXPECT_EQ(code, c.code) << c.path;
    }
}

TEST(SurveyLineArchive, RoundTripVersionsAndAttributeContinuity)
{
    CSurveyLine line = Route(3);
    // The path ends in lower-case ".zkf", so the full colour is stored. With another extension the
    // colour would be reduced to a palette entry and the comparison below would fail.
    line.SetHeader("D:\\survey\\route.zkf", "Route A", 42, Vyk::color{0.2f, 0.4f, 0.6f, 1.0f});
    line.searchDistance = 25.0;
    std::vector<std::uint8_t> bytes = Save(line);
    CSurveyLine read;
    Load(read, bytes);
    EXPECT_EQ(read.name, "Route A");
    EXPECT_EQ(read.GetPathNarrow(), "D:\\survey\\route.zkf");
    EXPECT_EQ(read.id, 42);
    EXPECT_FALSE(CSurveyLine::ColoursDiffer(read.colour, line.colour));
    EXPECT_EQ(read.searchDistance, 25.0);
    EXPECT_TRUE(read == line);

    // Version 4: sections in version 3, end attributes from the next start.
    std::vector<std::uint8_t> old;
    Vyk::ByteVectorArchive archive(old);
    line.WriteVersion4(archive);
    CSurveyLine read4;
    // Version 4 has no search distance, so the loader must leave the value already in the line
    // alone.
    read4.searchDistance = 77.0;
    Load(read4, old);
    EXPECT_EQ(read4.version, 4);
    EXPECT_EQ(read4.searchDistance, 77.0);
    ASSERT_EQ(read4.GetSectionCount(), 3);
    // Section 0 takes its end attribute from the start of section 1. The last section has no
    // successor and falls back on its own start value 2, not the 3 that was set at the real end.
    EXPECT_EQ(read4.Sections()[0].GetAttribute(kTagEos1), 1.0);
    EXPECT_EQ(read4.Sections()[1].GetAttribute(kTagEos2), -2.0);
    EXPECT_EQ(read4.Sections()[2].GetAttribute(kTagEos1), 2.0); // its own start values
}

TEST(SurveyLineArchive, BadVersionAndHostileCountKeepTheLine)
{
    const CSurveyLine original = Route(2);
    std::vector<std::uint8_t> bytes = Save(original);
    // The first byte holds the version, and 6 is the current one. The exception carries the
    // rejected number as its code, and the target must still have its two sections.
    bytes[0] = 7;
    CSurveyLine target = original;
    try {
        Load(target, bytes);
        FAIL() << "no exception";
    } catch (const Vyk::IArchiveException& e) {
        EXPECT_EQ(e.code(), 7);
        EXPECT_NE(std::string(e.what()).find("Survey line"), std::string::npos);
    }
    EXPECT_EQ(target.GetSectionCount(), 2);

    // An empty line has no path or name text, which places the section count at the fixed offset
    // 22.
    bytes = Save(CSurveyLine());
    bytes[22] = bytes[23] = bytes[24] = 0xFF; // section count 0x7FFFFFFF
    bytes[25] = 0x7F;
    target = original;
    EXPECT_THROW(Load(target, bytes), Vyk::IArchiveException);
    // The count has to be rejected before anything in the target is replaced, so the old line
    // survives complete.
    EXPECT_TRUE(target == original);
}

TEST(SurveyLine, BuildersAndSingleSectionHelpers)
{
    std::vector<SectionDefinition> list;
    CSurveyLine::AddVertex(list, 0, 0, 0, 0, 1, 2);
    CSurveyLine::AddVertexWithRadius(list, 500, 0, 100, 0, 100, 3, 4);
    CSurveyLine::AddVertex(list, 100, 200, 0, 250, 5, 6);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1].radius, 500);
    CSurveyLine line(list);
    // The constructor changes the caller's list: three vertices become two sections, since the
    // last vertex merely supplies an end point. The radius given with a vertex applies to the
    // section that starts there.
    EXPECT_EQ(list.size(), 2u);
    ASSERT_EQ(line.GetSectionCount(), 2);
    EXPECT_EQ(line.kind, 2);
    EXPECT_EQ(line.Sections()[1].GetRadius(), 500);
    EXPECT_EQ(line.Sections()[0].GetAttribute(kTagEos1), 3);

    CSurveyLine single;
    single.SetSingleSection(0, 0, 0, 0, 100, 0, 0, 100, 0, 1, 2, 3, 4);
    single.AppendStraightAhead(50);
    ASSERT_EQ(single.GetSectionCount(), 2);
    EXPECT_NEAR(single.Sections()[1].GetEnd().y, 150, 1e-9);

    CSurveyLine point;
    point.SetPoint(10, 20, 0, 1, 2);
    EXPECT_EQ(point.kind, 0);
    // The new line is centred on the point and runs north, so a length of 40 around y = 20 covers
    // 0 to 40. A length of 0 leaves no section.
    point.MakeLineThroughPoint(40);
    ASSERT_EQ(point.GetSectionCount(), 1);
    EXPECT_EQ(point.Sections()[0].GetStart().y, 0.0);
    EXPECT_EQ(point.Sections()[0].GetEnd().y, 40.0);
    EXPECT_EQ(point.kind, 1);
    point.MakeLineThroughPoint(0);
    EXPECT_EQ(point.GetSectionCount(), 0);

    CRealPolygon polygon;
    polygon.AddPoint(0, 0);
    polygon.AddPoint(0, 10);
    polygon.AddPoint(10, 10);
    CSurveyLine fromPolygon;
    // With false the outline is not closed: three corners give two sections of 10 each, without
    // the diagonal back to the start.
    fromPolygon.AppendPolygon(polygon, false);
    EXPECT_EQ(fromPolygon.GetSectionCount(), 2);
    EXPECT_DOUBLE_EQ(fromPolygon.GetTotalLength(), 20.0);
}

} // namespace
