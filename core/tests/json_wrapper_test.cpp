/*
 * Pins down the JSON wrapper's contract: bad text surfaces as Parse_error carrying that text,
 * comments survive reading, output is compact, and GetDouble and MakeValue treat unusual values in
 * fixed ways. The tests feed literal text to Parse and look at the result through JsonCpp's
 * accessors or as text from Write. They share no state.
 */
#include "core/json_wrapper.h"

#include <gtest/gtest.h>

namespace {

TEST(JsonWrapper, EmptyTextThrowsParseErrorHoldingTheText)
{
    try {
        Vyk::Json::Parse("");
        FAIL() << "no exception";
    } catch (const Vyk::Json::Parse_error& error) {
        // rfind with start position 0 can match only at index 0, so this is a prefix test; the
        // next check demands that some detail follows the prefix.
        EXPECT_EQ(std::string(error.what()).rfind("could not parse JSON: ", 0), 0u) << error.what();
        EXPECT_GT(std::string(error.what()).size(), std::string("could not parse JSON: ").size());
        EXPECT_EQ(error.text(), "");
    }
}

TEST(JsonWrapper, ParseErrorIsCopyableWithTextAndMessage)
{
    try {
        Vyk::Json::Parse("{\"a\": }");
        FAIL() << "no exception";
    } catch (const Vyk::Json::Parse_error& error) {
        const Vyk::Json::Parse_error copy = error;
        EXPECT_STREQ(copy.what(), error.what());
        EXPECT_EQ(copy.text(), "{\"a\": }");
    }
}

TEST(JsonWrapper, CommentsAreKeptWithTheValues)
{
    const auto value = Vyk::Json::Parse("{ // leading\n \"a\": 1 /* trailing */ }");
    ASSERT_TRUE(value.isObject());
    EXPECT_EQ(value["a"].asInt(), 1);
    EXPECT_TRUE(value["a"].hasComment(Json::commentBefore) || value["a"].hasComment(Json::commentAfterOnSameLine));
}

TEST(JsonWrapper, WriteIsCompactWithoutLineFeed)
{
    const auto value = Vyk::Json::Parse("{ \"b\" : [ 1 , 2.5 , \"x y\" ] , \"a\" : null }");
    // Members come out in key order, "a" before "b", although the text had them the other way
    // round.
    EXPECT_EQ(Vyk::Json::Write(value), R"({"a":null,"b":[1,2.5,"x y"]})");
}

TEST(JsonWrapper, GetDoubleOnlyForNumericMembers)
{
    // 4294967295 does not fit a signed 32-bit integer, so it shows that large values keep their
    // sign. JsonCpp itself would convert true to 1.0 and null to 0.0; here both must count as
    // absent.
    const auto object = Vyk::Json::Parse(R"({"i":5,"u":4294967295,"r":-1.5,"b":true,"s":"5","n":null,"a":[1]})");
    const struct {
        const char* key;
        std::optional<double> expected;
    } cases[] = {{"i", 5.0}, {"u", 4294967295.0}, {"r", -1.5}, {"b", std::nullopt}, {"s", std::nullopt},
                 {"n", std::nullopt}, {"a", std::nullopt}, {"missing", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(Vyk::Json::GetDouble(object, c.key), c.expected) << c.key;
}

TEST(JsonWrapper, GetDoubleOnNullIsAbsentAndOnArrayThrows)
{
    // A null value acts as an object without members, while an array cannot be asked for a key and
    // JsonCpp's LogicError passes through.
    EXPECT_EQ(Vyk::Json::GetDouble(Json::Value(), "x"), std::nullopt);
    EXPECT_THROW(Vyk::Json::GetDouble(Vyk::Json::Parse("[1]"), "x"), Json::LogicError);
}

TEST(JsonWrapper, MakeValueAlwaysBuildsAPair)
{
    EXPECT_EQ(Vyk::Json::Write(Vyk::Json::MakeValue(1, 2)), "[1,2]");
    // An array as first argument stays one nested element; it is not extended to [1,2].
    EXPECT_EQ(Vyk::Json::Write(Vyk::Json::MakeValue(Vyk::Json::Parse("[1]"), 2)), "[[1],2]");
    EXPECT_EQ(Vyk::Json::Write(Vyk::Json::MakeValue(Json::Value(), "x")), "[null,\"x\"]");
}

} // namespace

// The reader's depth limit surfaces as our parse error, not as JsonCpp's own exception.
TEST(JsonWrapper, DeepNestingThrowsParseError)
{
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_THROW(Vyk::Json::Parse(deep), Vyk::Json::Parse_error);
    const std::string fine = std::string(100, '[') + std::string(100, ']');
    EXPECT_TRUE(Vyk::Json::Parse(fine).isArray());
}
