/*
 * Checks the editing helpers that work on WKT trees and texts: metadata taken off or put on, texts
 * compared, horizontal and compound texts built, authorities removed. Trees are edited in place
 * and then compared as compact text, so a test sees both the returned flag and what is left
 * behind. The sample texts are joined with commas into containers of several top-level nodes.
 */
#include "geo2/wkt/wkt_edits.h"

#include <gtest/gtest.h>

#include <string>

namespace Vyk::geo2::test {

namespace {

// Written without blanks between nodes, because results are compared with it as exact compact
// text.
const std::string utm =
    R"(PROJCS["WGS 84 / UTM zone 31N",GEOGCS["WGS 84",DATUM["WGS_1984"]],PROJECTION["Transverse_Mercator"]])";
const std::string msl = R"(VERT_CS["MSL height",VERT_DATUM["Mean Sea Level",2005]])";
const std::string meta = R"(METADATA["m",PARAMETER["a",1]])";

} // namespace

TEST(wkt_edits_test, metadata_is_only_taken_from_the_end_of_a_container)
{
    // Metadata in front of the CRS is not stripped, and the refusal leaves both nodes in place.
    wkt_object not_last(meta + "," + utm);
    EXPECT_FALSE(wkt::strip_metadata(not_last));
    EXPECT_EQ(not_last.child_count(), 2u);

    wkt_object single(utm);
    EXPECT_FALSE(wkt::strip_metadata(*single.child_at(0)));

    wkt_object closing(utm + "," + meta);
    const wkt_object replacement(R"(METADATA["new"])");
    EXPECT_TRUE(wkt::put_metadata(closing, *replacement.child_at(0)));
    EXPECT_EQ(closing.to_string(false), utm + R"(,METADATA["new"])");
    // With no metadata to replace, the new node is appended at the end.
    wkt_object plain(utm);
    EXPECT_TRUE(wkt::put_metadata(plain, *replacement.child_at(0)));
    EXPECT_EQ(plain.child_at(plain.child_count() - 1)->keyword, "METADATA");

    // A false result does not mean an untouched tree: the old metadata is gone and the new one was
    // not added, which leaves the container empty.
    wkt_object only_metadata(meta);
    EXPECT_FALSE(wkt::put_metadata(only_metadata, *replacement.child_at(0)));
    EXPECT_EQ(only_metadata.child_count(), 0u);

    wkt_object taken(utm + "," + meta);
    wkt_object out;
    EXPECT_TRUE(wkt::take_metadata(taken, out));
    EXPECT_EQ(out.to_string(false), meta);
    EXPECT_EQ(taken.to_string(false), utm);
}

TEST(wkt_edits_test, texts_compare_without_metadata_and_names_on_request)
{
    const std::string renamed =
        R"(PROJCS["Other",GEOGCS["WGS 84",DATUM["WGS_1984"]],PROJECTION["Transverse_Mercator"]])";
    // Metadata is ignored even when names are compared; the flag concerns names such as that of
    // the PROJCS.
    EXPECT_TRUE(wkt::equal_texts(utm + "," + meta, utm + R"(,METADATA["other"])", true));
    EXPECT_TRUE(wkt::equal_texts(utm, renamed, false));
    EXPECT_FALSE(wkt::equal_texts(utm, renamed, true));
}

TEST(wkt_edits_test, horizontal_and_compound_texts)
{
    const std::string compound = R"(COMPD_CS["c",)" + utm + "," + msl + "]";
    const std::string vertical_transform = R"(TRANSFORM["v",PARAM_MT["m"],)" + msl + "]";
    // The compound gives way to its PROJCS and the vertical transform is dropped, while the
    // metadata stays.
    EXPECT_EQ(wkt::horizontal_part(compound + "," + vertical_transform + "," + meta), utm + "," + meta);
    EXPECT_EQ(wkt::horizontal_part(""), "");

    // The first text is itself a compound. Its horizontal part is taken out first, so the result
    // holds one COMPD_CS, named after both parts.
    const std::string built = wkt::compound_from_texts(compound, msl);
    EXPECT_EQ(built, R"(COMPD_CS["WGS 84 / UTM zone 31N + MSL height",)" + utm + "," + msl + "]");
    // The search starts at 1 to pass over the outer keyword at position 0.
    EXPECT_EQ(built.find("COMPD_CS", 1), std::string::npos);
    const std::string laid_out = "PROJCS[\"a\",\n    GEOGCS[\"b\"]]";
    // A second text that is no vertical CRS, or is empty, leaves the horizontal text alone,
    // rewritten compact.
    EXPECT_EQ(wkt::compound_from_texts(laid_out, R"(GEOGCS["x"])"), R"(PROJCS["a",GEOGCS["b"]])");
    EXPECT_EQ(wkt::compound_from_texts(laid_out, ""), R"(PROJCS["a",GEOGCS["b"]])");
    EXPECT_EQ(wkt::compound_from_texts("", msl), "");

    EXPECT_EQ(wkt::geoid_model_files(R"(TRANSFORM["t",PARAM_MT["m",PARAMETER["geoid_model_file","g.bin"]]])"),
              std::vector<std::string>{"g.bin"});
}

TEST(wkt_edits_test, authority_removal)
{
    // The VYK and EPSG removals reach only the authority of the GEOGCS itself, so 6326 inside the
    // DATUM survives them. remove_authorities also goes into nested nodes.
    wkt_object tree(R"(GEOGCS["a",AUTHORITY["VYK","1"],DATUM["d",AUTHORITY["EPSG","6326"]],AUTHORITY["EPSG","4326"]])");
    EXPECT_TRUE(wkt::remove_vyk_authority(tree));
    EXPECT_FALSE(wkt::remove_vyk_authority(tree));
    EXPECT_TRUE(wkt::remove_epsg_authority(tree));
    EXPECT_EQ(tree.to_string(false), R"(GEOGCS["a",DATUM["d",AUTHORITY["EPSG","6326"]]])");
    EXPECT_TRUE(wkt::remove_authorities(tree));
    EXPECT_EQ(tree.to_string(false), R"(GEOGCS["a",DATUM["d"]])");
    wkt_object empty;
    EXPECT_FALSE(wkt::remove_authorities(empty));
}

} // namespace Vyk::geo2::test
