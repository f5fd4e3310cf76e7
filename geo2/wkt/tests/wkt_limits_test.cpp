// Texts from outside: nesting beyond the trees' limit, and PROJ's own WKT 1
// texts as the oracle of the printers.
#include "geo2/wkt/const_wkt_object.h"
#include "geo2/wkt/wkt_object.h"
#include "geo2/wkt/wkt_syntax.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace Vyk::geo2::wkt_limits_tests {

std::string Nested(unsigned depth)
{
    std::string text;
    for (unsigned i = 0; i < depth; ++i)
        text += "A[";
    text += "1";
    text.append(depth, ']');
    return text;
}

TEST(WktNesting, TreesRefuseMoreThanAHundredLevels)
{
    const std::string deepest = Nested(wkt::max_nesting_depth);
    const wkt_object built(deepest);
    EXPECT_EQ(built.child_count(), 1u);
    EXPECT_EQ(built.to_string(false), deepest);
    EXPECT_EQ(const_wkt_object(deepest).child_count(), 1u);

    const std::string too_deep = Nested(wkt::max_nesting_depth + 1);
    EXPECT_EQ(wkt_object(too_deep).child_count(), 0u);
    wkt_object target("X[]");
    EXPECT_FALSE(target.parse(too_deep));
    EXPECT_EQ(target.child_count(), 1u);
    const const_wkt_object read_only(too_deep);
    EXPECT_EQ(read_only.child_count(), 0u);
    EXPECT_EQ(read_only.value_count(), 0u);
}

TEST(WktNesting, FlatTokenFunctionsKeepAnyDepth)
{
    const std::string deep = Nested(100000);
    EXPECT_EQ(wkt::compact(deep), deep);
    // A few hundred kilobytes of openings alone.
    std::string openings;
    for (int i = 0; i < 100000; ++i)
        openings += "A[";
    EXPECT_EQ(wkt_object(openings).child_count(), 0u);
    EXPECT_EQ(const_wkt_object(openings).child_count(), 0u);
    EXPECT_EQ(wkt::reformat(wkt::formatter(), Nested(2000)).size() > Nested(2000).size(), true);
}

// GDAL-style WKT 1 of PROJ 9.1 (Debian proj-bin), made once per code n with
//   projinfo -q -o WKT1_GDAL EPSG:n                  > tests/data/gdal_n.wkt
//   projinfo -q -o WKT1_GDAL --single-line EPSG:n    > tests/data/gdal_n_single_line.wkt
const char* const kGdalCodes[] = {"4326", "4230",  "27700", "32631", "3857", "31370", "3035", "28992", "5041",
                                  "3032", "27200", "29873", "2314",  "5880", "2227",  "5773", "7405"};

std::string ReadFixture(const std::string& name)
{
    const char* folder = std::getenv("VYK_TEST_DATA");
    std::ifstream in(std::string(folder == nullptr ? "." : folder) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string content = text.str();
    while (!content.empty() && (content.back() == '\n' || content.back() == '\r'))
        content.pop_back();
    return content;
}

TEST(WktGdalTexts, CompactPrintsEqualProjsSingleLine)
{
    for (const char* code : kGdalCodes) {
        SCOPED_TRACE(code);
        const std::string multi_line = ReadFixture(std::string("gdal_") + code + ".wkt");
        const std::string single_line = ReadFixture(std::string("gdal_") + code + "_single_line.wkt");
        ASSERT_FALSE(multi_line.empty());
        ASSERT_FALSE(single_line.empty());
        EXPECT_EQ(wkt_object(multi_line).to_string(false), single_line);
        EXPECT_EQ(wkt::const_to_string(const_wkt_object(multi_line), false), single_line);
        EXPECT_EQ(wkt::compact(multi_line), single_line);
        // PROJ lays WKT 1 out as the indented tree print does.
        EXPECT_EQ(wkt_object(single_line).to_string(true), multi_line);
    }
}

} // namespace Vyk::geo2::wkt_limits_tests
