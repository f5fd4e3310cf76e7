#include "cad/zkf_file_types/zkf_file_types.h"

#include <gtest/gtest.h>

namespace {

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
    EXPECT_EQ(&zkf::extension_for_type(zkf::area), &zkf::extension_for_type(zkf::area));
    EXPECT_EQ(&zkf::extension_for_type(3), &zkf::extension_for_type(256));
}

} // namespace
