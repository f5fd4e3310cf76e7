/*
 * Pins down what the file-type functions return: extensions, descriptions, the kind found from a
 * path, and the dialog filters with their bars and order. The lookups are also given values that
 * are not one kind bit, and these must fall back to the plain ZKF texts.
 */
#include "cad/zkf_file_types/zkf_file_types.h"

#include <gtest/gtest.h>

namespace {

namespace zkf = Vyk::zkf;

struct ExtensionCase {
    int type;
    const char* extension;
};

TEST(ZkfFileTypes, ExtensionOfEveryKindAndOfOtherValues)
{
    const ExtensionCase cases[] = {
        {1, "zkfline"},   {2, "zkfback"},  {4, "zkfdes"},   {8, "zkfanno"}, {16, "zkfvom"},
        {32, "zkfhom"},   {64, "zkfarea"}, {128, "zkfcont"},
        // Two bits, an unknown bit, the plain kind itself, nothing and a negative value.
        {3, "zkf"},       {256, "zkf"},    {4096, "zkf"},   {0, "zkf"},     {-1, "zkf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zkf::extension_for_type(c.type), c.extension) << "type " << c.type;
}

TEST(ZkfFileTypes, ExtensionsAreStableReferences)
{
    // Compares addresses, not texts: repeated calls must return the same string object, and 3 and
    // 256 must share the one plain string, so a caller may keep the reference.
    EXPECT_EQ(&zkf::extension_for_type(zkf::area), &zkf::extension_for_type(zkf::area));
    EXPECT_EQ(&zkf::extension_for_type(3), &zkf::extension_for_type(256));
}

TEST(ZkfFileTypes, Descriptions)
{
    EXPECT_EQ(zkf::description_for_type(1), "Line Planning");
    EXPECT_EQ(zkf::description_for_type(128), "Contour or Sounding");
    for (const int other : {0, 3, 256, 4096})
        EXPECT_EQ(zkf::description_for_type(other), "ZKF") << other;
}

TEST(ZkfFileTypes, TypeOfAPath)
{
    struct Case
    {
        const char* path;
        int type;
    };
    // Case is ignored, a folder's extension does not count, and only the last extension of the
    // name does, so a.zkfline.bak is plain; a name that ends in a dot is plain too.
    const Case cases[] = {
        {"/data/Lines.ZKFLINE", 1},  {"a.zkfvom", 16},          {"dir.zkfline/a.ZkfCont", 128},
        {"/data/noextension", 4096}, {"/data/plain.zkf", 4096}, {"notes.txt", 4096},
        {"trailing.", 4096},         {"a.zkfline.bak", 4096},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zkf::type_for_path(c.path), c.type) << c.path;
}

TEST(ZkfFileTypes, DialogFilters)
{
    EXPECT_EQ(zkf::filter_for_type(2), " (*.zkfback)|*.zkfback|");
    EXPECT_EQ(zkf::filter_for_extension("abc"), " (*.abc)|*.abc|");
    EXPECT_EQ(zkf::dialog_filter_for_type(64, "Areas"), "Areas (*.zkfarea)|*.zkfarea||");
    EXPECT_EQ(zkf::dialog_filter_for_types(1 | 16),
              "Line Planning Files (*.zkfline)|*.zkfline|Vertical Model Files (*.zkfvom)|*.zkfvom||");
    EXPECT_EQ(zkf::dialog_filter_for_types(4096), "ZKF Files (*.zkf)|*.zkf||");
    // No kind matches an empty mask, so there are no entries and only the closing bar is left.
    EXPECT_EQ(zkf::dialog_filter_for_types(0), "|");
    // The plain kind comes last whatever the bit order.
    EXPECT_EQ(zkf::dialog_filter_for_types(4096 | 2),
              "Background Files (*.zkfback)|*.zkfback|ZKF Files (*.zkf)|*.zkf||");
    EXPECT_EQ(zkf::filter_entries_for_types(8), "Annotation Files (*.zkfanno)|*.zkfanno|");
}

} // namespace
