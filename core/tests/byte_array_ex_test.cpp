/*
 * Checks the byte array's comparison, searching, hex conversion and splitting. Small helpers turn
 * text into arrays and arrays back into text, so that expected values can be written as strings.
 * Searches give an index or -1, and splits give the number of pieces or -1 when there is nothing
 * to split or no delimiter to split at. Outputs are filled with old content first in several
 * places, to show that a call replaces it.
 */
#include "core/byte_array_ex.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// The size is passed along with the data, so zero bytes inside the text are kept.
CByteArrayEx B(const std::string& text)
{
    return CByteArrayEx(text.data(), static_cast<int>(text.size()));
}

std::string S(const CByteArray& array)
{
    return std::string(reinterpret_cast<const char*>(array.GetData()),
                       static_cast<size_t>(array.GetSize()));
}

std::vector<std::string> Pieces(const CByteArrayExArray& pieces)
{
    std::vector<std::string> texts;
    for (INT_PTR i = 0; i < pieces.GetSize(); ++i)
        texts.push_back(S(pieces[i]));
    return texts;
}

} // namespace

TEST(CByteArrayEx, ConstructionAndComparison)
{
    // The length of 4 takes in the zero byte and the "c" after it; without it the string would end
    // at "ab".
    const CByteArrayEx fromString(CString("ab\0c", 4));
    EXPECT_EQ(fromString.GetSize(), 4);
    EXPECT_EQ(fromString, B(std::string("ab\0c", 4)));
    EXPECT_NE(fromString, B("ab"));
    EXPECT_NE(B("abd"), B("abc"));
    EXPECT_EQ(CByteArrayEx(), B(""));

    CByteArrayEx copy;
    copy.ByteArrayCopyCompact(fromString);
    EXPECT_EQ(copy, fromString);

    CByteArrayEx grow = B("ab");
    EXPECT_EQ(grow.AppendData("cd", 2), 4);
    EXPECT_EQ(grow.AppendData("zz", 0), 4);
    EXPECT_EQ(S(grow), "abcd");
}

TEST(CByteArrayEx, Searching)
{
    const CByteArrayEx data = B("abcbc");
    struct Case
    {
        const char* name;
        int found;
        int expected;
    };
    // A forward sequence search gives the index of the last matched byte, a backward one that of
    // the first. In "abcbc" the sequence "bc" lies at 1-2 and 3-4, so forwards gives 2 and
    // backwards 3. With a third argument of 3 the match at 1 is passed over and the result is 4.
    const Case cases[] = {
        {"byte forwards", data.FindByte('b', 2, false), 3},
        {"byte backwards ignores start", data.FindByte('a', 3, true), 0},
        {"byte start past end", data.FindByte('a', 5, false), -1},
        {"byte negative start", data.FindByte('a', -1, false), -1},
        {"one of", data.FindOneOf(B("xc"), 0), 2},
        {"one of, empty set", data.FindOneOf(B(""), 0), -1},
        {"sequence", data.FindSequence(B("bc"), 0, -1, false), 2},
        {"sequence with span", data.FindSequence(B("bc"), 0, 3, false), 4},
        {"sequence backwards", data.FindSequence(B("bc"), 0, -1, true), 3},
        {"sequence too long", data.FindSequence(B("abcbcx"), 0, -1, false), -1},
        {"sequence backwards at start", data.FindSequence(B("ab"), 4, -1, true), 0},
        {"empty array", CByteArrayEx().FindByte('a', 0, false), -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.found, c.expected) << c.name;
}

TEST(CByteArrayEx, Hex)
{
    CByteArrayEx bytes = B("\x01\xAB");
    CString out = "old";
    bytes.HexDump(out, 16, true);
    // Each row starts with its offset in decimal and in hex, and the old content of the string is
    // gone.
    EXPECT_EQ(out, "0 0: 01 AB \n");
    bytes.HexDump(out, 0, true);
    // Zero bytes per row means one unbroken run of digits: no offsets, spaces or line ends, even
    // though offsets are asked for.
    EXPECT_EQ(out, "01AB");
    bytes.HexDump(out, 1, false);
    EXPECT_EQ(out, "01 \nAB \n");
    CByteArrayEx().HexDump(out, 16, true);
    EXPECT_EQ(out, "");

    CByteArrayEx big;
    big.SetSize(300);
    big.HexDump(out, 16, true);
    const std::string text(out.View());
    // The offset columns widen with the array: 300 needs three digits in decimal and in hex (12C),
    // so the second row starts with " 16 010".
    EXPECT_EQ(text.substr(0, 6), "  0 00");
    EXPECT_NE(text.find("\n 16 010: 00 "), std::string::npos);

    bytes.FromHexString("0aFFz1");
    // Digits are taken in pairs: "0a", "FF", and "z1", which is not valid hex and gives a zero
    // byte. A single digit left at the end is dropped, as the next two inputs show.
    EXPECT_EQ(bytes, B(std::string("\x0A\xFF\x00", 3)));
    bytes.FromHexString("ABC");
    EXPECT_EQ(bytes, B("\xAB"));
    bytes.FromHexString("A");
    EXPECT_EQ(bytes.GetSize(), 0);
}

TEST(CByteArrayExArray, Splitting)
{
    struct Case
    {
        const char* name;
        std::function<int(CByteArrayExArray&)> split;
        int count;
        std::vector<std::string> pieces;
    };
    // Empty pieces are left out, so ",a,,b," gives two. With a minimum length of 2, the comma at
    // index 1 of "a,bc,d" would cut off just "a" and is passed over; the one at index 4 gives
    // "a,bc", and the short rest "d" is not returned.
    const Case cases[] = {
        {"at comma", [](auto& a) { return a.SplitAt(B(",a,,b,"), ','); }, 2, {"a", "b"}},
        {"no delimiter", [](auto& a) { return a.SplitAt(B("abc"), ','); }, 1, {"abc"}},
        {"only delimiters", [](auto& a) { return a.SplitAt(B(",,"), ','); }, 0, {}},
        {"empty data", [](auto& a) { return a.SplitAt(B(""), ','); }, -1, {}},
        {"any", [](auto& a) { return a.SplitAtAny(B("a;b,c"), B(",;")); }, 3, {"a", "b", "c"}},
        {"any, empty set", [](auto& a) { return a.SplitAtAny(B("a"), B("")); }, -1, {}},
        {"sequence", [](auto& a) { return a.SplitAtSequence(B("a--b"), B("--"), -1); }, 2,
         {"a", "b"}},
        {"sequence min length",
         [](auto& a) { return a.SplitAtSequence(B("a,bc,d"), B(","), 2); }, 1, {"a,bc"}},
        {"sequence, empty delimiter",
         [](auto& a) { return a.SplitAtSequence(B("a"), B(""), -1); }, -1, {}},
    };
    for (const auto& c : cases) {
        CByteArrayExArray pieces;
        CByteArrayEx stale = B("stale");
        // The old piece must be gone afterwards, also in the cases that return -1.
        pieces.Add(stale);
        EXPECT_EQ(c.split(pieces), c.count) << c.name;
        EXPECT_EQ(Pieces(pieces), c.pieces) << c.name;
    }
}
