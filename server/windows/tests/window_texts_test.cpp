/*
 * Compares the window text builders with exact expected strings: the main title, the split and
 * filtering of log lines, the client rows and the throughput read-out. The tests call the
 * functions directly with fixed values, so no window or connection takes part. Tests that reach
 * code with string resources behind it register those resources first. The client row test changes
 * one row and its options step by step, so each later expectation builds on the assignments before
 * it.
 */
#include "server/windows/window_texts.h"

#include "core/number_text.h"
#include "server/server_app.h"

#include <gtest/gtest.h>

namespace {

TEST(BrimlodeTexts, TitleListsEveryAddressWithOrWithoutTheHostName)
{
    const std::vector<CString> addresses{"10.0.0.1", "10.0.0.2"};
    EXPECT_EQ(brimlode::BuildMainTitle("Brimlode", "survey1", addresses, true, "8.0.0.0"),
              CString("Brimlode - survey1 (10.0.0.1), survey1 (10.0.0.2) - Zelvo version 8.0.0.0"));
    EXPECT_EQ(brimlode::BuildMainTitle("Brimlode", "survey1", addresses, false, "8.0.0.0"),
              CString("Brimlode - 10.0.0.1, 10.0.0.2 - Zelvo version 8.0.0.0"));
    // With no addresses the item part is empty, and the two separators around it stay, which
    // leaves two spaces between the dashes.
    EXPECT_EQ(brimlode::BuildMainTitle("Brimlode", "survey1", {}, true, "8.0.0.0"),
              CString("Brimlode -  - Zelvo version 8.0.0.0"));
}

TEST(BrimlodeTexts, LogLinesSplitAtTheirFirstBracket)
{
    struct Case
    {
        const char* line;
        const char* type;
        const char* time;
        const char* message;
    };
    // Without a bracket the message starts at index 3, so "no tag at all" loses "no " and "ab" has
    // nothing left. With a bracket the time keeps its trailing space.
    const Case cases[] = {
        {"12:00:01.250 [E] Unknown command 14 received from Controller", "Error", "12:00:01.250 ",
         "Unknown command 14 received from Controller"},
        {"12:00:01.250 [I] [Tx] Issue Listen on port 2010", "Info", "12:00:01.250 ", "[Tx] Issue Listen on port 2010"},
        {"12:00:01.250 [D] detail", "Debug", "12:00:01.250 ", "detail"},
        {"no tag at all", "", "", "tag at all"},
        {"ab", "", "", ""},
        {"12:00 [", "", "12:00 ", ""},
        {"12:00 [E]", "Error", "12:00 ", ""},
        // The last tag that applies wins.
        {"12:00 [I] relayed [E] text", "Error", "12:00 ", "relayed [E] text"},
    };
    for (const Case& c : cases) {
        const brimlode::LogLineParts parts = brimlode::SplitLogLine(c.line);
        EXPECT_EQ(parts.type, CString(c.type)) << c.line;
        EXPECT_EQ(parts.time, CString(c.time)) << c.line;
        EXPECT_EQ(parts.message, CString(c.message)) << c.line;
    }
    // A tagged line is hidden by its own switch alone; an untagged one passes even with all three
    // off.
    EXPECT_FALSE(brimlode::LogLinePasses("t [D] x", true, true, false));
    EXPECT_TRUE(brimlode::LogLinePasses("t [D] x", false, false, true));
    EXPECT_FALSE(brimlode::LogLinePasses("t [E] x", true, false, true));
    EXPECT_FALSE(brimlode::LogLinePasses("t [I] x", false, true, true));
    EXPECT_TRUE(brimlode::LogLinePasses("t untagged", false, false, false));
}

TEST(BrimlodeTexts, ClientRowsShowHostAddressBytesVersionAndPorts)
{
    RegisterBrimlodeStringResources();
    sClientRow row;
    row.address = "10.0.0.9";
    row.hostName = "survey1";
    row.transmitPort = 50123;
    row.receivePort = 50124;
    row.bytesSent = 123456;
    row.bytesReceived = 7;
    row.version = "8.0.0.1";
    row.timingText = "Raw 1.00 ms";
    row.connectTime = brimlode::UtcNow();
    brimlode::ClientListOptions options;
    options.serverVersion = "8.0.0.0";
    // The same instant as the connect time gives a zero duration; the test asks only that some
    // text appears.
    options.now = row.connectTime;
    options.byteFormat = 0;

    brimlode::ClientColumns columns = brimlode::FormatClientRow(row, options);
    EXPECT_EQ(columns[0], CString("survey1 (10.0.0.9)"));
    EXPECT_FALSE(columns[1].IsEmpty());
    EXPECT_EQ(columns[2], CString("123456"));
    EXPECT_EQ(columns[3], CString("7"));
    EXPECT_EQ(columns[4], CString("8.0.0.1 !!!"));
    EXPECT_EQ(columns[5], CString("Tx:50123, Rx:50124, Listening:2010"));
    EXPECT_TRUE(columns[6].IsEmpty());

    // Three options change together here: compact sizes, the timing column, and a server version
    // equal to the client's, which removes the " !!!" mark.
    options.byteFormat = 2;
    options.showTimings = true;
    options.serverVersion = "8.0.0.1";
    columns = brimlode::FormatClientRow(row, options);
    EXPECT_EQ(columns[2], FormatDataSize(static_cast<ULONGLONG>(123456), true));
    EXPECT_EQ(columns[4], CString("8.0.0.1"));
    EXPECT_EQ(columns[6], CString("Raw 1.00 ms"));
    options.byteFormat = 1;
    EXPECT_EQ(brimlode::FormatClientRow(row, options)[2], FormatDataSize(static_cast<ULONGLONG>(123456), false));

    // A host name that merely repeats the address must not be shown twice.
    row.hostName = row.address;
    EXPECT_EQ(brimlode::FormatClientRow(row, options)[0], CString("10.0.0.9"));
    row.hostName = "survey1";
    options.showHostNames = false;
    EXPECT_EQ(brimlode::FormatClientRow(row, options)[0], CString("10.0.0.9"));

    const brimlode::ClientColumns none = brimlode::FormatNoClientRow(2010);
    EXPECT_EQ(none[0], CString("No clients connected"));
    EXPECT_EQ(none[5], CString("Listening:2010"));
}

TEST(BrimlodeTexts, ThroughputIsKilobytesPerSecondInSevenCharacters)
{
    RegisterBrimlodeStringResources();
    // 10240 bytes over 5 seconds are 2048 bytes a second, or 2.00 KB/s, padded on the left to
    // seven characters.
    EXPECT_EQ(brimlode::FormatThroughput(10240, 0, 5.0), CString("Tx:    2.00 KB/s Rx:    0.00 KB/s"));
    // 1500.00 fills the seven characters exactly, so no padding is left after the single space of
    // the pattern.
    EXPECT_EQ(brimlode::FormatThroughput(0, 5 * 1024 * 1500, 5.0), CString("Tx:    0.00 KB/s Rx: 1500.00 KB/s"));
}

} // namespace
