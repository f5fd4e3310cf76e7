/*
 * Checks CRealRect, whose y grows downwards, beside CRealRectPosUp, whose top is the larger y.
 * Both take left, top, right, bottom, so many cases are run in mirrored form to show that the
 * vertical comparisons follow the class. The archive test reads one class from the bytes of the
 * other and then damages those bytes, where the target has to keep its old values.
 */
#include "survey/real_rect.h"

#include "core/byte_vector_archive.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <utility>
#include <vector>

namespace {

TEST(RealRect, ArchiveFormAndVersionCheck)
{
    const CRealRect rect(1.0, 2.0, 3.0, 4.0);
    std::vector<std::uint8_t> bytes;
    Vyk::ByteVectorArchive out(bytes);
    rect.serialize_to(out, 0);
    // A four-byte version and four doubles: 4 + 32.
    ASSERT_EQ(bytes.size(), 36u);
    EXPECT_EQ(bytes[0], 1);

    CRealRectPosUp read;
    Vyk::ByteVectorArchive in(bytes);
    read.serialize_from(in);
    EXPECT_EQ(read, rect);

    bytes[0] = 2;
    CRealRect target(9, 9, 9, 9);
    Vyk::ByteVectorArchive bad(bytes);
    try {
        target.serialize_from(bad);
        FAIL() << "no exception";
    } catch (const Vyk::IArchiveException& e) {
        EXPECT_EQ(e.code(), 7);
        EXPECT_NE(std::string(e.what()).find("CRealRect"), std::string::npos);
    }
    EXPECT_EQ(target, CRealRect(9, 9, 9, 9));

    bytes[0] = 1;
    // This leaves the version and two of the four doubles, so the read fails halfway; nothing may
    // be stored before it is complete.
    bytes.resize(20);
    Vyk::ByteVectorArchive shortArchive(bytes);
    EXPECT_THROW(target.serialize_from(shortArchive), Vyk::IArchiveException);
    EXPECT_EQ(target, CRealRect(9, 9, 9, 9));
}

TEST(RealRect, ExtendFromNull)
{
    CRealRectPosUp r;
    r.Extend(3, 4);
    EXPECT_EQ(r, CRealRectPosUp(3, 4, 3, 4));
    r.Extend(-1, 10);
    EXPECT_EQ(r, CRealRectPosUp(-1, 10, 3, 4));
    // A null rectangle adds nothing; its corners must not pull the result towards them.
    r.Extend(CRealRect());
    EXPECT_EQ(r, CRealRectPosUp(-1, 10, 3, 4));
    CRealRectPosUp merged;
    merged.Extend(CRealRectPosUp(0, 5, 2, 1));
    merged.Extend(CRealRectPosUp(4, 3, 6, -2));
    EXPECT_EQ(merged, CRealRectPosUp(0, 5, 6, -2));
}

TEST(RealRect, PointsOnEdgesAndIntersections)
{
    const CRealRect down(0, 0, 10, 5);
    const CRealRectPosUp up(0, 5, 10, 0);
    for (auto [x, y] : {std::pair{0.0, 0.0}, {10.0, 5.0}, {5.0, 0.0}, {0.0, 2.5}}) {
        EXPECT_TRUE(down.PtInRect(x, y)) << x << "," << y;
        EXPECT_TRUE(up.PtInRect(x, y)) << x << "," << y;
    }
    EXPECT_FALSE(down.PtInRect(10.5, 1));

    // Sharing just the edge x = 10 counts as no intersection, although PtInRect accepts points on
    // edges.
    EXPECT_TRUE(CRealRect(0, 0, 10, 10).Intersection(CRealRect(10, 0, 20, 10)).IsRectNull());
    EXPECT_EQ(CRealRect(0, 0, 10, 10).Intersection(CRealRect(5, 2, 20, 8)), CRealRect(5, 2, 10, 8));

    CRealRectPosUp out(1, 1, 1, 1);
    EXPECT_FALSE(CRealRectPosUp(0, 10, 10, 0).IntersectRect(CRealRectPosUp(10, 10, 20, 0), out));
    EXPECT_EQ(out, CRealRectPosUp(1, 1, 1, 1));
    EXPECT_TRUE(CRealRectPosUp(0, 10, 10, 0).IntersectRect(CRealRectPosUp(5, 20, 20, 5), out));
    EXPECT_EQ(out, CRealRectPosUp(5, 10, 10, 5));
}

TEST(RealRect, DeflateAspectAndValidity)
{
    CRealRect r(0, 0, 100, 50);
    r.DeflatePercent(10);
    EXPECT_EQ(r, CRealRect(10, 5, 90, 45));
    CRealRectPosUp u(0, 50, 100, 0);
    u.DeflatePercent(10, 20);
    EXPECT_EQ(u, CRealRectPosUp(10, 40, 90, 10));
    EXPECT_DOUBLE_EQ(CRealRect(0, 0, 100, 50).GetAspect(), 0.5);
    EXPECT_EQ(CRealRect(3, 0, 3, 50).GetAspect(), 0.0);

    CRealRect k(0, 0, 100, 50);
    // The aspect of 0.5 makes the new height 100, laid round the old centre y = 25: from -25 to
    // 75.
    k.SetHorizontalKeepAspect(0, 200);
    EXPECT_EQ(k, CRealRect(0, -25, 200, 75));

    CRealRectPosUp s(0, 10, 10, 0);
    s.SetSize(4);
    EXPECT_EQ(s, CRealRectPosUp(3, 7, 7, 3));

    EXPECT_FALSE(CRealRect().IsValid());
    EXPECT_FALSE(CRealRect(0, 1, 0, 2).IsValid());
    EXPECT_FALSE(CRealRect(0, 0, DBL_MAX, 1).IsValid());
    EXPECT_TRUE(CRealRect(0, 0, 1, 1).IsValid());
    CRealRect a;
    EXPECT_FALSE(a.Assign(CRealRect()));
    // Assign is less strict than IsValid: it refuses a null rectangle but takes one of zero width.
    EXPECT_TRUE(a.Assign(CRealRect(0, 0, 0, 1)));
}

} // namespace
