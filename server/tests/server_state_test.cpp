/*
 * Checks the server state's starting values and header state, the message log and its way to the
 * logger, the byte totals and the timing averages. The object from GetServerState(), the log and
 * its switches belong to the whole process, so the tests that fill the log to its limit or change
 * a switch clean up after themselves. Tests that change a state or add timings work on objects of
 * their own. A global test environment names the IPC namespace before the first test runs.
 */
#include "server/server_messages.h"
#include "server/server_state.h"
#include "server/timing_container.h"
#include "server/tests/server_test_support.h"

#include "core/vlog.h"
#include "core/vlog_listen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

// The buffers the server state opens are looked for in a namespace of the
// tests' own, never in a running suite's.
class ServerTestNamespace : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // The process id keeps two test programs running at the same time apart.
        const std::string name = "srv" + std::to_string(::getpid());
        ::setenv("VYK_IPC_NAMESPACE", name.c_str(), 1);
    }
};

// Registered while statics are initialised, before the tests run. GoogleTest takes ownership and
// deletes the object, so nothing here may delete it.
[[maybe_unused]] ::testing::Environment* const kServerTestNamespace =
    ::testing::AddGlobalTestEnvironment(new ServerTestNamespace);

TEST(ServerState, DefaultsBeforeAnyWorker)
{
    // This is the shared object, so the values hold as long as no earlier test in this process has
    // changed it.
    const CServerState& state = GetServerState();
    EXPECT_EQ(state.commandPort, 2010);
    EXPECT_DOUBLE_EQ(state.acceptTimeout, 30.0);
    EXPECT_DOUBLE_EQ(state.sendTimeout, 30.0);
    EXPECT_DOUBLE_EQ(state.receiveTimeout, 30.0);
    EXPECT_DOUBLE_EQ(state.generalUpdateRate, 1.0);
    EXPECT_DOUBLE_EQ(state.rawUpdateRate, 1.0);
    EXPECT_DOUBLE_EQ(state.resultUpdateRate, 1.0);
    EXPECT_EQ(state.broadcastComputation, -1);
    EXPECT_EQ(state.currentComputation, -1);
    EXPECT_EQ(state.settingsId, 0);
    EXPECT_EQ(state.recording, 0);
    EXPECT_EQ(state.paused, 0);
    EXPECT_TRUE(state.showHostNames);
    EXPECT_EQ(state.GetHeaderState(), 0);
}

TEST(ServerState, ThreadsCallingFirstGetTheSameObject)
{
    // Each thread writes its own element, and the reads come after both joins, so no lock is
    // needed.
    CServerState* seen[2] = {nullptr, nullptr};
    std::thread a([&] { seen[0] = &GetServerState(); });
    std::thread b([&] { seen[1] = &GetServerState(); });
    a.join();
    b.join();
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0], &GetServerState());
}

// 0 at rest, 1 while recording, 2 when paused. Pause wins over recording and gives 2 even with
// recording at 0.
TEST(ServerState, HeaderStateFollowsRecordingAndPause)
{
    CServerState state;
    state.recording = 1;
    EXPECT_EQ(state.GetHeaderState(), 1);
    state.paused = 1;
    EXPECT_EQ(state.GetHeaderState(), 2);
    state.recording = 0;
    EXPECT_EQ(state.GetHeaderState(), 2);
}

// Collects the logger's entries while it lives.
class ServerLogCapture
{
public:
    ServerLogCapture()
    {
        // The setters return the old values, which the destructor puts back.
        m_level = VLog::SetLevel(4);
        // Adds the signal output that feeds listeners and leaves the other outputs on.
        m_flags = VLog::SetFlags(VLog::GetFlags() | VLog::OutputSignal);
        m_connection = VLog::Listen([this](const CVYKTime&, VLog::eSeverity severity, const std::string& text) {
            std::lock_guard lock(m_mutex);
            m_entries.push_back({severity, text});
        });
    }
    ~ServerLogCapture()
    {
        // Must come first: the callback holds this object's address and must not run once the
        // members are being destroyed.
        m_connection.disconnect();
        VLog::SetFlags(m_flags);
        VLog::SetLevel(m_level);
    }
    std::vector<std::pair<VLog::eSeverity, std::string>> Entries()
    {
        // The copy is made under the lock the callback takes, so an entry arriving on another
        // thread cannot change the list meanwhile.
        std::lock_guard lock(m_mutex);
        return m_entries;
    }

private:
    std::mutex m_mutex;
    std::vector<std::pair<VLog::eSeverity, std::string>> m_entries;
    VLog::Connection m_connection;
    int m_level = 0;
    int m_flags = 0;
};

TEST(ServerMessages, KeepsTheLast500Lines)
{
    ClearServerMessages();
    for (int i = 1; i <= 501; ++i) {
        CString text;
        text.Format("[I] line %d", i);
        EXPECT_EQ(AddServerMessage(text), 1);
    }
    const auto texts = server_test::MessageTexts();
    ASSERT_EQ(texts.size(), 500u);
    EXPECT_EQ(texts.front(), "[I] line 2");
    EXPECT_EQ(texts.back(), "[I] line 501");
    // The time of day in UTC with three decimals comes first.
    const std::string line = GetServerMessages().back().Str();
    // Stops the test on a shorter line, because index 12 is read below.
    ASSERT_GE(line.size(), 13u);
    EXPECT_EQ(line[2], ':');
    EXPECT_EQ(line[8], '.');
    EXPECT_EQ(line[12], ' ');
    ClearServerMessages();
}

TEST(ServerMessages, WriteToFileSendsTextsByTheirTag)
{
    ServerMessageSwitches switches = GetServerMessageSwitches();
    const ServerMessageSwitches before = switches;
    ServerLogCapture capture;

    // Sent before the switch is turned on. Turning it on must not pass on lines already in the
    // log.
    AddServerMessage("[I] kept in the window only");
    switches.writeMessagesToFile = 1;
    SetServerMessageSwitches(switches);
    AddServerMessage("[E] Unknown command 3 received from Controller");
    AddServerMessage("[D] debug text");
    AddServerMessage("[I] info text");
    AddServerMessage("no tag here");
    SetServerMessageSwitches(before);

    const auto entries = capture.Entries();
    // The tag picks the severity and is cut off; a text without a tag goes out whole as Info.
    const std::vector<std::pair<VLog::eSeverity, std::string>> expected{
        {VLog::Error, "Unknown command 3 received from Controller"},
        {VLog::Debug, "debug text"},
        {VLog::Info, "info text"},
        {VLog::Info, "no tag here"},
    };
    std::vector<std::pair<VLog::eSeverity, std::string>> ours;
    for (const auto& entry : entries) {
        for (const auto& wanted : expected) {
            // Searches within the entry, so extra text around the message does no harm and entries
            // from elsewhere are skipped. Order and number still count in the final comparison.
            if (entry.second.find(wanted.second) != std::string::npos)
                ours.push_back({entry.first, wanted.second});
        }
        EXPECT_EQ(entry.second.find("kept in the window only"), std::string::npos);
        EXPECT_EQ(entry.second.find("[E]"), std::string::npos);
    }
    EXPECT_EQ(ours, expected);
}

TEST(ServerMessages, ByteTotals)
{
    SetServerBytesSent(1234);
    SetServerBytesReceived(99);
    EXPECT_EQ(GetServerBytesSent(), 1234u);
    EXPECT_EQ(GetServerBytesReceived(), 99u);
}

TEST(TimingContainer, KeepsTheLast51Samples)
{
    TimingContainer timings;
    for (int i = 1; i <= 60; ++i)
        timings.AddSample(3, i);
    // 60 samples less 51 means 1 to 9 were dropped. The mean of all 60 would be 30.5, so the
    // average below also shows which ones went.
    EXPECT_EQ(timings.SampleCount(3), 51u);
    CString unit;
    // Samples 10 to 60 remain: their mean is 35.
    EXPECT_DOUBLE_EQ(timings.Average(3, unit), 35.0);
    EXPECT_EQ(unit, "ms");
}

TEST(TimingContainer, AverageAndItsUnit)
{
    struct Case
    {
        std::vector<double> samples;
        double average;
        const char* unit;
    } cases[] = {
        {{}, 0.0, "ms"},
        {{0.0, 0.0}, 0.0, "ms"},
        {{10.0, 20.0}, 15.0, "ms"},
        {{999.0}, 999.0, "ms"},
        {{1000.0}, 1.0, "sec"},
        {{1500.0, 2500.0}, 2.0, "sec"},
    };
    for (const auto& c : cases) {
        TimingContainer timings;
        for (double sample : c.samples)
            timings.AddSample(5, sample);
        // A start value that matches no expected unit shows that Average sets the unit even
        // without samples.
        CString unit = "unset";
        EXPECT_DOUBLE_EQ(timings.Average(5, unit), c.average);
        EXPECT_EQ(unit, c.unit);
    }
}

} // namespace
