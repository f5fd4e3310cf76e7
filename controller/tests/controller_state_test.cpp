/*
 * Checks the controller's process-wide state: how it stamps, limits and forwards log messages,
 * what it holds after a reset, how it picks display texts and how it keeps the recording flags.
 * The tests share the one object behind GetControllerState, so the fixture puts it back to
 * defaults around each of them. A test sets options straight in the public fields, calls the
 * object and reads the result back through its getters or a log listener.
 */
#include "controller/controller_state.h"

#include "core/vlog_listen.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace controller_state_test {

class ControllerStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        State().ResetToDefaults();
    }
    void TearDown() override
    {
        // Without this a changed option, such as a log limit of 3, would stay in the shared object
        // for whatever runs next in the process.
        State().ResetToDefaults();
    }

    static CControllerState& State() { return *GetControllerState(); }

    // Copies the log to std::string in the log's own order, oldest line first.
    static std::vector<std::string> Lines()
    {
        std::vector<std::string> lines;
        for (const CString& line : State().GetMessages())
            lines.emplace_back(line.GetString());
        return lines;
    }
};

TEST_F(ControllerStateTest, LinesCarryTimeOfDayAndTextLiterally)
{
    State().AddMessage("[I] Connecting");
    // The text is data, not a format string, so "%s" has to come out unchanged.
    State().AddMessage("50%s done");
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\d\d:\d\d:\d\d\.\d\d\d : \[I\] Connecting)"))) << lines[0];
    EXPECT_TRUE(lines[1].ends_with(" : 50%s done")) << lines[1];
}

TEST_F(ControllerStateTest, LogKeepsTheNewestMaxMessageCountLines)
{
    // With room for 3 lines the fourth message pushes out "one", which leaves "two" to "four".
    State().m_maxMessageCount = 3;
    for (const char* text : {"one", "two", "three", "four"})
        State().AddMessage(text);
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines.front().ends_with(" : two"));
    EXPECT_TRUE(lines.back().ends_with(" : four"));
}

TEST_F(ControllerStateTest, FileOutputTakesSeverityFromTheTag)
{
    std::vector<std::pair<int, std::string>> written;
    const int flags = VLog::GetFlags();
    // Adds the signal output to the flags already set, so that the listener below gets called.
    VLog::SetFlags(flags | VLog::OutputSignal);
    const auto connection = VLog::Listen([&](const CVYKTime&, VLog::eSeverity severity, const std::string& text) {
        written.emplace_back(severity, text);
    });

    State().m_writeMessagesToFile = 1;
    State().AddMessage("[E] Link down");
    State().AddMessage("[D] Receiving 6.00 B");
    State().AddMessage("[I] Connected");
    State().AddMessage("plain text");
    State().AddMessage("50%s done");
    State().m_writeMessagesToFile = 0;
    State().AddMessage("[E] not written");

    // The listener writes to a local vector by reference, so it has to go before the test returns.
    connection.disconnect();
    VLog::SetFlags(flags);
    // The tag becomes the severity and is cut from the text; a line without a tag counts as Info.
    const std::vector<std::pair<int, std::string>> expected = {{VLog::Error, "Link down"},
                                                               {VLog::Debug, "Receiving 6.00 B"},
                                                               {VLog::Info, "Connected"},
                                                               {VLog::Info, "plain text"},
                                                               {VLog::Info, "50%s done"}};
    EXPECT_EQ(written, expected);
}

TEST_F(ControllerStateTest, DefaultsBeforeAnySettings)
{
    EXPECT_EQ(State().m_timeoutConnect.load(), kTimeoutUnset);
    EXPECT_EQ(State().m_timeoutSend.load(), kTimeoutUnset);
    EXPECT_EQ(State().m_timeoutReceive.load(), kTimeoutUnset);
    EXPECT_EQ(State().m_commandPort.load(), 2010u);
    EXPECT_EQ(State().m_maxMessageCount.load(), 500);
    EXPECT_EQ(State().m_showHostNames.load(), 1);
    EXPECT_EQ(State().GetText(CControllerState::TextClassification), "");
    EXPECT_NE(State().m_userCommandEvent, nullptr);
}

TEST_F(ControllerStateTest, DisplayTextsFollowTheHostNameOption)
{
    State().SetText(CControllerState::TextServerAddress, "10.0.0.5");
    State().SetText(CControllerState::TextServerName, "survey1");
    State().SetText(CControllerState::TextLocalAddress, "10.0.0.9");
    State().SetText(CControllerState::TextLocalName, "bridge");
    EXPECT_EQ(State().GetServerDisplayText(), "survey1");
    EXPECT_EQ(State().GetLocalDisplayText(), "bridge");
    // No text is set again here: the option is applied when the display text is read.
    State().m_showHostNames = 0;
    EXPECT_EQ(State().GetServerDisplayText(), "10.0.0.5");
    EXPECT_EQ(State().GetLocalDisplayText(), "10.0.0.9");
}

TEST_F(ControllerStateTest, RecordStateIsKeptAsAPair)
{
    State().SetRecordState(1, 1);
    EXPECT_EQ(State().IsRecording(), 1);
    EXPECT_EQ(State().IsPaused(), 1);
    State().SetRecordState(0, 0);
    EXPECT_EQ(State().IsRecording(), 0);
    EXPECT_EQ(State().IsPaused(), 0);
}

} // namespace controller_state_test
