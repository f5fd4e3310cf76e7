/*
 * Checks how the spheroid list parses star-separated text and finds entries by code, axes or name.
 * The tests load a file into a list and inspect the entries; the small files are written to a
 * temporary folder, and one test reads the shipped data instead. The version line decides the
 * layout: under V1 and V2 a line begins with its own code, while without a version the entries are
 * numbered from 1.
 */
#include "geodesy_legacy/spheroid_list.h"
#include "geodesy_legacy/tests/legacy_test_support.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

class SpheroidList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder_ = boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("vyk-spheroid-%%%%-%%%%");
        boost::filesystem::create_directories(folder_);
    }
    void TearDown() override
    {
        boost::system::error_code ignored;
        boost::filesystem::remove_all(folder_, ignored);
    }
    std::string Write(const std::string& content)
    {
        const auto path = (folder_ / "SPHEROID.DAT").string();
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    boost::filesystem::path folder_;
};

TEST_F(SpheroidList, VersionOneWithAlternativeCode)
{
    CSpheroidList list;
    // The fields are code, name, semi-major axis, inverse flattening and alternative code; the
    // carriage returns must not end up in the last one.
    ASSERT_EQ(list.Load(Write("V1\r\n23*WGS 84*6378137*298.257223563*7030\r\n").c_str()), 1);
    ASSERT_EQ(list.GetCount(), 1);
    const CSpheroidInfo* wgs84 = list.FindByCode(23);
    ASSERT_NE(wgs84, nullptr);
    EXPECT_STREQ(wgs84->m_strName, "WGS 84");
    EXPECT_EQ(wgs84->m_nAlternativeCode, 7030);
    // The semi-minor axis is derived as a(1 - 1/f), here about 6356752.314.
    EXPECT_DOUBLE_EQ(wgs84->m_dB, 6378137.0 * (1.0 - 1.0 / 298.257223563));
    EXPECT_EQ(list.FindByCode(7030), wgs84);
    EXPECT_EQ(list.FindByCode(24), nullptr);
    EXPECT_EQ(list.FindByAxes(6378137.0, 298.257223563), wgs84);
    // This inverse flattening, that of GRS 1980, differs by only about 0.0000015, so the
    // comparison has to be tighter than that to keep the two ellipsoids apart.
    EXPECT_EQ(list.FindByAxes(6378137.0, 298.257222101), nullptr);
    EXPECT_EQ(list.FindByAxes(6378137.1, 298.257223563), nullptr);
    // The name lookup ignores case and surrounding blanks.
    EXPECT_EQ(list.FindByName("  wgs 84 "), wgs84);
    // The axis is given in feet and the last argument is the metres per unit: 20925646.325459316 *
    // 0.3048 = 6378137.
    EXPECT_TRUE(wgs84->Matches(20925646.325459316, 298.257223563, 0.3048));
}

TEST_F(SpheroidList, WithoutAVersionLineTheFirstEntryIsLost)
{
    CSpheroidList list;
    ASSERT_EQ(list.Load(Write("Airy 1830*6377563.396*299.3249646\nWGS 84*6378137*298.257223563*7030\n\n# c\n"
                              "Sphere*6371000*1001\n")
                            .c_str()),
              1);
    // The Airy line is consumed as the version line. The blank line and the comment take no
    // number, so the remaining entries get codes 1 and 2.
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_STREQ(list.GetHead()->m_strName, "WGS 84");
    EXPECT_EQ(list.GetHead()->m_nCode, 1);
    EXPECT_EQ(list.GetHead()->m_nAlternativeCode, 7030);
    // 1/f above 1000 is a sphere.
    const CSpheroidInfo* sphere = list.GetTail();
    EXPECT_EQ(sphere->m_nCode, 2);
    // The file's 1001 is stored as 0, which stands for no flattening, so both axes are equal.
    EXPECT_EQ(sphere->m_dInvFlattening, 0.0);
    EXPECT_EQ(sphere->m_dB, 6371000.0);
    EXPECT_EQ(sphere->m_nAlternativeCode, -1);
    EXPECT_EQ(list.FindByAxes(6371000.0, 0.0), sphere);
    EXPECT_EQ(list.FindByAxes(6371000.0, 298.0), nullptr);
}

TEST_F(SpheroidList, LenientAndNegativeVersions)
{
    CSpheroidList list;
    // Under a negative version the line still yields a numbered entry, but its text is not taken
    // over.
    ASSERT_EQ(list.Load(Write("V-1\nanything*at*all\n").c_str()), 1);
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetHead()->m_nCode, 1);
    EXPECT_TRUE(list.GetHead()->m_strName.IsEmpty());

    ASSERT_EQ(list.Load(Write("V2\nx*Odd*abc\n").c_str()), 1);
    // Text that is not a number reads as 0, both for the code x and for the axis abc.
    EXPECT_EQ(list.GetHead()->m_nCode, 0);
    EXPECT_EQ(list.GetHead()->m_dA, 0.0);
    // An entry without a usable axis is not found by axes, even when the query equals its zeros.
    EXPECT_EQ(list.FindByAxes(0.0, 0.0), nullptr);

    EXPECT_EQ(list.Load((folder_ / "missing.dat").c_str()), 0);
    // A failed load also drops the entries of the load before it.
    EXPECT_TRUE(list.IsEmpty());
}

TEST_F(SpheroidList, TheShippedFile)
{
    // The file ships beside the library's sources.
    const auto shipped = boost::filesystem::path(__FILE__).parent_path().parent_path() / "data" / "SPHEROID.DAT";
    CSpheroidList list;
    ASSERT_EQ(list.Load(shipped.c_str()), 1);
    EXPECT_EQ(list.GetCount(), 12);
    EXPECT_EQ(list.FindByAxes(6378137.0, 298.257223563)->m_nCode, 23);
    EXPECT_EQ(list.FindByAxes(6378137.0, 298.257222101)->m_nCode, 24);
    // Each pair holds an EPSG ellipsoid code and the list's own code, so this tests the
    // alternative codes in the file.
    const std::pair<int, int> codes[] = {{7001, 1}, {7004, 2}, {7022, 7}, {7030, 23}, {7019, 24}, {7002, 30}};
    for (const auto& [epsg, code] : codes)
        EXPECT_EQ(list.FindByCode(epsg)->m_nCode, code) << epsg;
    EXPECT_STREQ(list.FindByCode(45)->m_strName, "Krassowsky 1940");
}

} // namespace
