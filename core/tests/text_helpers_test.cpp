/*
 * Checks the text, path and thread-name helpers by calling them with small inputs and comparing
 * exact results. Most cases sit at the edges: empty input, missing separators, indexes out of
 * range, names already taken. The splitting cases reuse one output array from call to call, so
 * they also depend on each call replacing the earlier contents. The thread-name case is the only
 * one with a second thread, kept alive by a mutex and condition variable while its name is set and
 * read.
 */
#include "core/combine_path.h"
#include "core/special_characters.h"
#include "core/string_arrays.h"
#include "core/text_helpers.h"
#include "core/thread_name.h"
#include "core/unicode.h"
#include "platform/kernel/thread.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

std::vector<std::string> Fields(const CStringArray& array) { return StringArrayToVector(array); }

using Strings = std::vector<std::string>;

TEST(SpecialCharacters, ListedLanguagesGetTheCp1252Byte)
{
    EXPECT_EQ(GetSpecialCharacterText({0x0409}, SC_DEGREE), CString("\xB0"));
    EXPECT_EQ(GetSpecialCharacterText({0x0407}, SC_SHARP_S), CString("\xDF"));
    // Language 0x0411 gets plain ASCII spellings, "deg" and "UE", in place of a single high byte.
    EXPECT_EQ(GetSpecialCharacterText({0x0411}, SC_DEGREE), CString("deg"));
    EXPECT_EQ(GetSpecialCharacterText({0x0411}, SC_U_UMLAUT_CAPITAL), CString("UE"));
    // An index of 11 or -1 is out of range and yields an empty text rather than an error.
    EXPECT_EQ(GetSpecialCharacterText({0x0409}, 11), CString());
    EXPECT_EQ(GetSpecialCharacterText({0x0409}, -1), CString());
    EXPECT_EQ(SpecialCharacter(SC_PLUS_MINUS), CString("\xB1"));
    EXPECT_EQ(SpecialCharacter(11), CString());
}

TEST(Fields, ExtractAndDelimit)
{
    EXPECT_EQ(ExtractBetween("a(b)c", '(', ')'), CString("b"));
    // A closing character before the opening one, nothing between them, or no closing one at all
    // give the same empty result, so a caller cannot tell these apart.
    EXPECT_EQ(ExtractBetween("a)b(c", '(', ')'), CString());
    EXPECT_EQ(ExtractBetween("a()c", '(', ')'), CString());
    EXPECT_EQ(ExtractBetween("a(bc", '(', ')'), CString());
    EXPECT_EQ(GetDelimitedField("a;b;c", 0, ';'), CString("a"));
    EXPECT_EQ(GetDelimitedField("a;b;c", 2, ';'), CString("c"));
    EXPECT_EQ(GetDelimitedField("a;b;c", 3, ';'), CString());
    // An empty field and a field past the end both read as empty text.
    EXPECT_EQ(GetDelimitedField("a;;c", 1, ';'), CString());
    EXPECT_EQ(CountChar(CString("a,b,,"), ','), 3);
    EXPECT_EQ(CountChar(std::string("abc"), ','), 0);
}

TEST(Splitting, KeepsOrSkipsEmptyFields)
{
    CStringArray out;
    EXPECT_EQ(SplitString("a,,b", out, ',', false), 3);
    EXPECT_EQ(Fields(out), (Strings{"a", "", "b"}));
    EXPECT_EQ(SplitString("a,,b", out, ',', true), 2);
    EXPECT_EQ(SplitString(",a,", out, ',', false), 3);
    EXPECT_EQ(Fields(out), (Strings{"", "a", ""}));
    // A zero separator means no splitting: the whole text comes back as one field.
    EXPECT_EQ(SplitString("a,b", out, '\0', false), 1);
    // Empty text gives no field at all, not one empty field, and still clears the output array.
    EXPECT_EQ(SplitString("", out, ',', false), 0);
    EXPECT_EQ(out.GetSize(), 0);

    // With trimming on, the blank before the comma stays in "a ", while the blanks around b are
    // gone.
    EXPECT_EQ(SplitStringAny(" a , b ", out, ",", false, true), 2);
    EXPECT_EQ(Fields(out), (Strings{"a ", "b"}));
    // The flag after the separators has the opposite sense to the one in SplitString: true keeps
    // empty fields here, false skips them.
    EXPECT_EQ(SplitStringAny("a;b,,c", out, ";,", true, false), 4);
    EXPECT_EQ(Fields(out), (Strings{"a", "b", "", "c"}));
    EXPECT_EQ(SplitStringAny("a;b,,c", out, ";,", false, false), 3);
    EXPECT_EQ(SplitStringAny("   ", out, ",", true, true), 0);

    // Without skipping, n separators give n + 1 fields; empty text is the exception with none.
    EXPECT_EQ(SplitStdString("a", ','), (Strings{"a"}));
    EXPECT_EQ(SplitStdString(",", ','), (Strings{"", ""}));
    EXPECT_EQ(SplitStdString("a,", ','), (Strings{"a", ""}));
    EXPECT_TRUE(SplitStdString("", ',').empty());
    EXPECT_EQ(SplitStdStringAny("a;b,c", ";,"), (Strings{"a", "b", "c"}));
    EXPECT_EQ(SplitStdStringAny("a;b", ""), (Strings{"a;b"}));
}

TEST(Comparison, NoCase)
{
    EXPECT_EQ(CompareNoCase("abc", "ABD"), -1);
    EXPECT_EQ(CompareNoCase("ab", "AB"), 0);
    EXPECT_EQ(CompareNoCase("abc", "AB"), 1);
    EXPECT_EQ(CompareNoCase("ab", "ABC"), -1);
    const CString a("Alpha"), b("alpha"), c("beta");
    // Arguments are pointers to CString, and just the sign of the result is relied on, unlike the
    // exact -1, 0 and 1 above.
    EXPECT_EQ(CompareStringsNoCase(&a, &b), 0);
    EXPECT_LT(CompareStringsNoCase(&a, &c), 0);
    EXPECT_EQ(FindNoCase("Hello World", "WORLD"), 6);
    EXPECT_EQ(FindNoCase("Hello", "x"), -1);
}

TEST(Fitting, PadCutAndShorten)
{
    // The first flag allows cutting and the second aligns right, which pads in front and also
    // drops characters from the front when cutting.
    EXPECT_EQ(FitText("abc", 5, false, false), CString("abc  "));
    EXPECT_EQ(FitText("abc", 5, false, true), CString("  abc"));
    EXPECT_EQ(FitText("abcdef", 5, true, false), CString("abcde"));
    EXPECT_EQ(FitText("abcdef", 5, true, true), CString("bcdef"));
    EXPECT_EQ(FitText("abcdef", 5, false, false), CString("abcdef"));
    // The first ten characters are "hello wond", so the cut moves back to the last blank. At 15
    // the limit falls just at the end of a word, and a word without blanks is cut hard.
    EXPECT_EQ(ShortenText("hello wonderful", 10), CString("hello"));
    EXPECT_EQ(ShortenText("hello wonderful world", 15), CString("hello wonderful"));
    EXPECT_EQ(ShortenText("abcdefghijkl", 5), CString("abcde"));
    EXPECT_EQ(ShortenText("short", 10), CString("short"));
}

TEST(UniqueNames, SkipTakenNames)
{
    CStringArray names;
    VectorToStringArray({"Display", "Display1"}, names);
    // Ignoring case, "display" and "display1" are both taken, so the number goes on to 2. The
    // result keeps the spelling that was asked for.
    EXPECT_EQ(MakeUniqueName(names, false, "display"), CString("display2"));
    EXPECT_EQ(MakeUniqueName(names, true, "display"), CString("display"));
    EXPECT_EQ(MakeUniqueName(names, true, "Display"), CString("Display2"));
    EXPECT_EQ(MakeUniqueName(names, false, "Other"), CString("Other"));
}

TEST(Arrays, RoundTripAndClear)
{
    CStringArray array;
    array.Add("old");
    VectorToStringArray({"a", "", "c"}, array);
    EXPECT_EQ(StringArrayToVector(array), (Strings{"a", "", "c"}));
}

TEST(CombinePath, OneSeparatorAtTheSeam)
{
    struct Case {
        const char* first;
        const char* second;
        const char* expected;
    };
    // At most one separator is removed at the seam: two on each side leave three. An empty side
    // returns the other unchanged, including its leading separator.
    const Case cases[] = {
        {"C:\\Data", "Logs", "C:\\Data\\Logs"},          {"C:\\Data\\", "Logs", "C:\\Data\\Logs"},
        {"C:\\Data", "\\Logs", "C:\\Data\\Logs"},        {"C:\\Data\\", "\\Logs", "C:\\Data\\Logs"},
        {"C:/Data/", "/Logs", "C:/Data/Logs"},           {"C:\\Data\\\\", "\\\\Logs", "C:\\Data\\\\\\Logs"},
        {"", "\\Logs", "\\Logs"},                        {"C:\\Data", "", "C:\\Data"},
        {"", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CombinePath(c.first, c.second), CString(c.expected)) << c.first << " + " << c.second;
}

TEST(ThreadName, KeepsTheWholeName)
{
    std::mutex mutex;
    std::condition_variable cv;
    bool named = false;
    bool done = false;
    DWORD id = 0;
    std::thread worker([&] {
        // The id is published under the lock, and the wait then keeps the thread alive, since
        // naming needs a running thread.
        std::unique_lock lock(mutex);
        id = vyk::kernel::GetCurrentThreadId();
        named = true;
        cv.notify_all();
        cv.wait(lock, [&] { return done; });
    });
    {
        std::unique_lock lock(mutex);
        cv.wait(lock, [&] { return named; });
    }
    // Longer than the 15 bytes Linux keeps for a thread name, and with a two-byte character
    // inside.
    const std::string name = "Survey worker \xC3\xA9 with a long name";
    // Checks before the join must not return early, because destroying a joinable std::thread ends
    // the process.
    EXPECT_TRUE(SetThreadName(id, name));
    EXPECT_EQ(GetThreadName(id), name);
    EXPECT_THROW(SetThreadName(id, "\xC0\x80"), Vyk::utf_encoding_error);
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    cv.notify_all();
    worker.join();
}

} // namespace
