/*
 * Checks the conversion between parameter maps and command-line text of the form --name="value".
 * Maps are keyed either by name or by an enum, and the enum form goes through fixed key texts.
 * Building rejects what could not be read back, while parsing is lenient and skips what it cannot
 * use. The last test builds a text and parses it to get the same map again.
 */
#include "core/cmdline_params.h"

#include <gtest/gtest.h>

namespace {

TEST(CmdLineParams, KeyTextsConvertBothWays)
{
    const std::pair<const char*, eCmdLineParamKey> cases[] = {
        {"mode", eCmdLineMode},
        {"database", eCmdLineDatabase},
        {"project-settings", eCmdLineProjectSettings},
        {"export-format", eCmdLineExportFormat},
    };
    for (const auto& [text, key] : cases) {
        EXPECT_EQ(ToCmdLineParamKey(text), key);
        EXPECT_EQ(CmdLineParamKeyText(key), text);
    }
    // Key texts must match exactly: a capital letter, a trailing space or an empty text is
    // refused.
    for (const char* bad : {"Mode", "", "mode ", "other"}) {
        try {
            ToCmdLineParamKey(bad);
            ADD_FAILURE() << bad;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "Supplied argument is not part of eCmdLineParamKey");
        }
    }
}

TEST(CmdLineParams, BuildFromKeysOrdersByName)
{
    std::string text = "stale";
    // The output is sorted by name, so database comes before mode although mode is listed first.
    BuildCommandLine(CmdLineKeyMap{{eCmdLineMode, "view"}, {eCmdLineDatabase, "C:\\db"}}, text);
    EXPECT_EQ(text, R"(--database="C:\db" --mode="view")");

    BuildCommandLine(CmdLineNameMap{}, text);
    EXPECT_EQ(text, "");
}

TEST(CmdLineParams, BuildRejectsQuotesAndKeysOutsideTheSet)
{
    for (const CmdLineNameMap& params : {CmdLineNameMap{{"a", "x\"y"}}, CmdLineNameMap{{"a\"", "x"}}}) {
        std::string text = "stale";
        try {
            BuildCommandLine(params, text);
            ADD_FAILURE();
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), R"(One of the arguments names and/or values contains a quote ("))");
        }
        // The old text is gone even though the call threw, so a caller cannot take it for a
        // result.
        EXPECT_EQ(text, "");
    }
    std::string text;
    // A cast can make a key that has no text; building must throw for it.
    EXPECT_THROW(BuildCommandLine(CmdLineKeyMap{{static_cast<eCmdLineParamKey>(4), "x"}}, text),
                 std::invalid_argument);
}

TEST(CmdLineParams, ParseCases)
{
    // An unquoted value runs up to the next "--", so "abc " keeps its space. A name runs up to the
    // equals sign, which turns "--flag --mode=x" into one parameter named "flag --mode". A missing
    // closing quote takes the rest of the text, the last of two equal names wins, and a name
    // without an equals sign is dropped.
    const struct {
        const char* text;
        CmdLineNameMap expected;
    } cases[] = {
        {R"(--mode=abc --database="x y")", {{"mode", "abc "}, {"database", "x y"}}},
        {R"(--mode="open to the end)", {{"mode", "open to the end"}}},
        {R"(--mode=")", {{"mode", ""}}},
        {"--flag --mode=x", {{"flag --mode", "x"}}},
        {"no equals --here", {}},
        {"", {}},
        {R"(--a="1" --a="2")", {{"a", "2"}}},
        {R"(--a="1" --broken)", {{"a", "1"}}},
    };
    for (const auto& c : cases) {
        // The old entry must disappear even when the text holds no parameters.
        CmdLineNameMap parsed{{"stale", "x"}};
        ParseCommandLine(c.text, parsed);
        EXPECT_EQ(parsed, c.expected) << c.text;
    }
}

TEST(CmdLineParams, KeyFormDropsUnknownNames)
{
    CmdLineKeyMap parsed;
    ParseCommandLine(R"(--other="1" --export-format="dxf" --mode="view")", parsed);
    EXPECT_EQ(parsed, (CmdLineKeyMap{{eCmdLineMode, "view"}, {eCmdLineExportFormat, "dxf"}}));
}

TEST(CmdLineParams, BuiltTextParsesBackToTheSameMap)
{
    // Each entry holds something that could mislead the parser: dashes or an equals sign inside a
    // value, no value, trailing spaces, and dashes inside a name.
    const CmdLineNameMap original{
        {"dashes", "a --b=c"}, {"empty", ""}, {"trailing", "x  "}, {"equals", "k=v"}, {"name--with", "1"}};
    std::string text;
    BuildCommandLine(original, text);
    CmdLineNameMap parsed;
    ParseCommandLine(text, parsed);
    EXPECT_EQ(parsed, original) << text;
}

} // namespace
