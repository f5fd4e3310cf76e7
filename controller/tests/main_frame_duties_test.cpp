#include "controller/main_frame_duties.h"

#include "controller/main_window_sink.h"
#include "controller/tests/tallyvane_test_support.h"
#include "display_manager/set_storage.h"
#include "platform/kernel/kernel_objects.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <random>

namespace main_frame_duties_test {

using tallyvane_testing::DocumentFixture;
namespace kernel = vyk::kernel;
using namespace std::chrono_literals;

class MainFrameDutiesTest : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_frame = std::make_unique<CMainFrameDuties>(*m_document, nullptr);
        m_frame->OnCreate();
        ResetUserCommand();
    }
    void TearDown() override
    {
        m_frame.reset();
        DocumentFixture::TearDown();
    }

    // A start as the program makes it: document, frame, messages from here on.
    void StartAsTheProgram()
    {
        m_frame.reset();
        m_document = std::make_unique<CTallyvaneDoc>(false);
        ASSERT_TRUE(m_document->LoadProject());
        m_frame = std::make_unique<CMainFrameDuties>(*m_document, nullptr);
        State().ClearMessages();
        m_frame->OnCreate();
    }

    static bool CommandHanded()
    {
        return kernel::WaitForSingleObject(State().m_userCommandEvent->GetHandle(), 0) == WAIT_OBJECT_0;
    }

    std::unique_ptr<CMainFrameDuties> m_frame;
};

TEST_F(MainFrameDutiesTest, FifthTickAsksForAliveAndTheFirstFourDoNot)
{
    for (int tick = 1; tick <= 4; ++tick) {
        m_frame->OnTimer(CMainFrameDuties::kTickId);
        EXPECT_FALSE(CommandHanded()) << "tick " << tick;
        EXPECT_EQ(m_frame->GetTickCount(), tick);
    }
    m_frame->OnTimer(CMainFrameDuties::kTickId);
    EXPECT_TRUE(CommandHanded());
    EXPECT_EQ(State().m_pendingUserCommand.load(), 101);
    EXPECT_EQ(m_frame->GetTickCount(), 0);

    // The count starts again: the tenth tick is the next to ask.
    ResetUserCommand();
    for (int tick = 6; tick <= 9; ++tick)
        m_frame->OnTimer(CMainFrameDuties::kTickId);
    EXPECT_FALSE(CommandHanded());
    m_frame->OnTimer(CMainFrameDuties::kTickId);
    EXPECT_TRUE(CommandHanded());
}

TEST_F(MainFrameDutiesTest, SocketResetEndsTwoAndAHalfSecondsAfterItBegan)
{
    const auto start = CMainFrameDuties::Clock::now();
    ASSERT_TRUE(m_frame->ExecuteCommand(ID_RESET_SOCKET, start));
    EXPECT_EQ(State().m_socketResetInProgress.load(), 1);
    EXPECT_EQ(State().m_pendingUserCommand.load(), static_cast<int>(ID_RESET_SOCKET));
    // A second reset waits for the first to end.
    EXPECT_FALSE(m_frame->ExecuteCommand(ID_RESET_SOCKET, start + 1s));
    m_frame->Poll(start + 2499ms);
    EXPECT_EQ(State().m_socketResetInProgress.load(), 1);
    m_frame->Poll(start + 2500ms);
    EXPECT_EQ(State().m_socketResetInProgress.load(), 0);
}

// A loop without views sleeps until NextDue: never past the tick that asks
// for Alive, nor past the end of a socket reset.
TEST_F(MainFrameDutiesTest, NextDueIsTheAliveTickOrTheEndOfAReset)
{
    const auto tick = CMainFrameDuties::Clock::now();
    for (int counted = 0; counted < CMainFrameDuties::kAliveTicks; ++counted) {
        EXPECT_EQ(m_frame->NextDue(tick), tick + std::chrono::seconds(4 - counted)) << counted;
        m_frame->OnTimer(CMainFrameDuties::kTickId);
    }
    EXPECT_TRUE(CommandHanded());
    EXPECT_EQ(m_frame->NextDue(tick), tick + 4s);

    ASSERT_TRUE(m_frame->ExecuteCommand(ID_RESET_SOCKET, tick - 1s));
    EXPECT_EQ(m_frame->NextDue(tick), tick + 1500ms);
    m_frame->OnTimer(CMainFrameDuties::kTickId);
    m_frame->OnTimer(CMainFrameDuties::kTickId);
    m_frame->OnTimer(CMainFrameDuties::kTickId);
    EXPECT_EQ(m_frame->NextDue(tick), tick + 1s); // the Alive tick comes first now
    m_frame->Poll(tick + 1500ms);
    EXPECT_EQ(m_frame->NextDue(tick + 1s), tick + 2s);
}

TEST_F(MainFrameDutiesTest, CaptionIsReportedWhenItChanges)
{
    std::vector<std::string> captions;
    m_frame->SetCaptionListener([&](const CString& caption) { captions.push_back(caption.Str()); });
    State().SetText(CControllerState::TextClassification, "Secret");
    m_frame->OnTimer(TIMER_CLASSIFICATION);
    m_frame->OnTimer(TIMER_CLASSIFICATION);
    ASSERT_EQ(captions.size(), 1u);
    EXPECT_EQ(captions[0].substr(captions[0].size() - 9), " [Secret]");
}

TEST_F(MainFrameDutiesTest, ServerSettingsTimerChecksTimeSync)
{
    State().m_enableTimeSync = 1;
    State().m_holdsSystemTimePrivilege = 1;
    State().m_serverAllowsTimeSync = 0;
    m_frame->OnTimer(TIMER_SERVER_SETTINGS);
    EXPECT_EQ(State().m_enableTimeSync.load(), 0);
    EXPECT_EQ(m_notices->messages.size(), 1u);
}

// Closing writes the active-set file for the set active at that moment and
// removes a session file left in the current folder.
TEST_F(MainFrameDutiesTest, CloseWritesTheActiveSetFileAndRemovesTheSessionFile)
{
    const CString sets = m_document->GetDisplaySetsFolder();
    dm::CSet set("Survey", "", true);
    set.AddOrUpdateDisplay(dm::CDisplay(12, "Bridge", true, true));
    ASSERT_TRUE(set.Save(sets + "\\", true));
    ASSERT_TRUE(m_document->SelectDisplaySet("Survey"));

    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(m_dir);
    std::ofstream(m_dir / "Session.vyk") << "left over";
    EXPECT_TRUE(m_frame->OnClose());
    std::filesystem::current_path(previous);

    EXPECT_FALSE(std::filesystem::exists(m_dir / "Session.vyk"));
    CString active;
    EXPECT_TRUE(CActiveSetFile(sets + "\\", true).ReadActiveSet(active));
    EXPECT_STREQ(active, "Survey");
    CString lastActive;
    EXPECT_TRUE(CVYKRegistry("Tallyvane", 2, 1).ReadCString("Last Active Display Set", lastActive));
    EXPECT_STREQ(lastActive, "Survey");
}

// An active-set file that cannot be written is said once in the messages,
// naming the file with its whole path.
TEST_F(MainFrameDutiesTest, AnActiveSetFileThatCannotBeWrittenIsSaidOnce)
{
    const CString sets = m_document->GetDisplaySetsFolder();
    dm::CSet set("Survey", "", true);
    ASSERT_TRUE(set.Save(sets + "\\", true));
    ASSERT_TRUE(m_document->SelectDisplaySet("Survey"));
    CString file = sets + "\\Active Project Display Remote.xml";
    file.Replace('\\', '/');
    // Where the file belongs stands a folder: no save replaces it, as root neither.
    std::filesystem::create_directories(file.GetString());
    State().ClearMessages();
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(m_dir);
    EXPECT_TRUE(m_frame->OnClose());
    std::filesystem::current_path(previous);
    EXPECT_EQ(tallyvane_testing::CountMessagesEndingWith(std::string("[E] The active-set file ") + file.GetString() +
                                                         " could not be saved."),
              1);
}

// The start-up choice of the last selected set when the active-set file is
// damaged or names a set that is gone: no set is started, one line names the
// file, the file stays as it is, and the close stores nothing over the
// choice. A new connection restores again, starts none either and says
// nothing more. With no last active set the file is not read: no set, no
// line. The start used to run the registry's "Last Active Display Set"
// instead, and with none there closed with <ActiveSet/>.
TEST_F(MainFrameDutiesTest, AnActiveSetFileThatCannotBeUsedStartsNoSetAndStaysStored)
{
    const CString sets = m_document->GetDisplaySetsFolder();
    {
        dm::CSet survey("Survey", "", true);
        survey.AddOrUpdateDisplay(dm::CDisplay(12, "Bridge", true, true));
        ASSERT_TRUE(survey.Save(sets + "\\", true));
    }
    CString folder = sets;
    folder.Replace('\\', '/');
    const std::filesystem::path setsDir = folder.GetString();
    const std::string path = (setsDir / "Active Project Display Remote.xml").string();
    std::string noise(4096, '\0');
    std::mt19937 random(111);
    for (char& byte : noise)
        byte = static_cast<char>(random());

    struct sCase
    {
        const char* what;
        bool damaged;           // else the file names the set "Gone"
        const char* lastActive; // the registry's choice
        std::string said;       // the line after the file's path; empty: none
    };
    const sCase cases[] = {
        {"4 KiB of random bytes, no last active set", true, "", ""},
        {"4 KiB of random bytes", true, "Survey", " could not be read"},
        {"a set that is gone", false, "Survey", " names the set \"Gone\", which could not be loaded"},
    };
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(m_dir);
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& entry : std::filesystem::directory_iterator(setsDir))
            if (entry.path().filename().string().starts_with("Active Project Display Remote.xml"))
                std::filesystem::remove(entry.path());
        if (c.damaged) {
            std::ofstream(path, std::ios::binary) << noise;
        } else {
            dm::CSet gone("Gone", "", true);
            ASSERT_TRUE(CActiveSetFile(sets + "\\", true).Write(gone, false));
        }
        std::ifstream storedFile(path, std::ios::binary);
        const std::string stored(std::istreambuf_iterator<char>(storedFile), {});
        {
            CVYKRegistry registry("Tallyvane", 2, 1);
            registry.WriteInt("Display Set Retrieve Mode", 1);
            registry.WriteCString("Last Active Display Set", c.lastActive);
        }
        // A start as the program makes it, then the first Display Settings.
        ASSERT_NO_FATAL_FAILURE(StartAsTheProgram());
        ASSERT_TRUE(m_document->OnFirstDisplaySettings());
        EXPECT_STREQ(m_document->GetActiveSetName(), "");
        ASSERT_TRUE(m_document->OnFirstDisplaySettings());
        EXPECT_STREQ(m_document->GetActiveSetName(), "");

        const std::vector<CString> messages = State().GetMessages();
        if (!c.said.empty()) {
            const std::string line = "[E] The active-set file " + path + c.said + ": no set is started.";
            EXPECT_EQ(tallyvane_testing::CountMessagesEndingWith(line), 1) << line;
        }
        EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                                [](const CString& m) { return m.Str().find("active-set file") != std::string::npos; }),
                  c.said.empty() ? 0 : 1);

        EXPECT_TRUE(m_frame->OnClose());
        // Left where it was, as it was: nothing kept aside, nothing written.
        for (const auto& entry : std::filesystem::directory_iterator(setsDir))
            EXPECT_FALSE(entry.path().filename().string().starts_with("Active Project Display Remote.xml."))
                << entry.path();
        std::ifstream in(path, std::ios::binary);
        // Compared as a whole: 4 KiB of noise is no message.
        EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == stored);
        CString lastActive;
        EXPECT_TRUE(CVYKRegistry("Tallyvane", 2, 1).ReadCString("Last Active Display Set", lastActive));
        EXPECT_STREQ(lastActive, c.lastActive);
    }
    std::filesystem::current_path(previous);
}

// A start-up mode other than 0-2 with the last set in the active-set file:
// as the program starts, no set is started and the close keeps the mode. It
// used to be taken as 1 (the last set started) and 1 stored.
TEST_F(MainFrameDutiesTest, AStartupModeOutsideZeroToTwoStartsNoSetAndIsKept)
{
    const CString sets = m_document->GetDisplaySetsFolder();
    dm::CSet survey("Survey", "", true);
    survey.AddOrUpdateDisplay(dm::CDisplay(12, "Bridge", true, true));
    ASSERT_TRUE(survey.Save(sets + "\\", true));
    ASSERT_TRUE(CActiveSetFile(sets + "\\", true).Write(survey, false));
    {
        CVYKRegistry registry("Tallyvane", 2, 1);
        registry.WriteInt("Display Set Retrieve Mode", 5);
        registry.WriteCString("Last Active Display Set", "Survey");
    }
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(m_dir);
    ASSERT_NO_FATAL_FAILURE(StartAsTheProgram());
    ASSERT_TRUE(m_document->OnFirstDisplaySettings());
    EXPECT_STREQ(m_document->GetActiveSetName(), "");
    EXPECT_EQ(m_document->GetOptions().startupMode, 5);
    for (const CString& message : State().GetMessages())
        EXPECT_EQ(message.Str().find("Ignored"), std::string::npos) << message.Str();
    EXPECT_TRUE(m_frame->OnClose());
    std::filesystem::current_path(previous);
    int mode = 0;
    EXPECT_TRUE(CVYKRegistry("Tallyvane", 2, 1).ReadInt("Display Set Retrieve Mode", mode));
    EXPECT_EQ(mode, 5);
}

// A close while a link loss has closed the set stores that set, not the
// closed one; a set the user closes ("<None>") is stored as none.
TEST_F(MainFrameDutiesTest, CloseAfterALinkLossStoresTheSetTheLossClosed)
{
    const CString sets = m_document->GetDisplaySetsFolder();
    dm::CSet survey("Survey", "", true);
    survey.AddOrUpdateDisplay(dm::CDisplay(12, "Bridge", true, true));
    survey.AddOrUpdateDisplay(dm::CDisplay(10, "Aft", true, true));
    ASSERT_TRUE(survey.Save(sets + "\\", true));
    ASSERT_TRUE(CActiveSetFile(sets + "\\", true).Write(survey, false));
    CVYKRegistry("Tallyvane", 2, 1).WriteCString("Last Active Display Set", "Survey");
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(m_dir);
    for (const bool userClosesTheSet : {false, true}) {
        SCOPED_TRACE(userClosesTheSet ? "closed by the user" : "closed by the link loss");
        ASSERT_NO_FATAL_FAILURE(StartAsTheProgram());
        ASSERT_TRUE(m_document->OnFirstDisplaySettings());
        ASSERT_STREQ(m_document->GetActiveSetName(), "Survey");
        if (userClosesTheSet) {
            ASSERT_TRUE(m_document->SelectDisplaySet(""));
        } else {
            State().m_displaySettingsReceived = 0;
            m_document->OnConnectionLost();
        }
        ASSERT_STREQ(m_document->GetActiveSetName(), "");
        EXPECT_TRUE(m_frame->OnClose());
        CString named;
        EXPECT_TRUE(CActiveSetFile(sets + "\\", true).ReadActiveSet(named));
        EXPECT_STREQ(named, "Survey");
        CString lastActive;
        EXPECT_TRUE(CVYKRegistry("Tallyvane", 2, 1).ReadCString("Last Active Display Set", lastActive));
        EXPECT_STREQ(lastActive, userClosesTheSet ? "" : "Survey");
        dm::CSet stored;
        ASSERT_TRUE(stored.Load(sets + "\\Survey"));
        EXPECT_EQ(stored.CountActiveDisplays(), 2);
    }
    std::filesystem::current_path(previous);
}

} // namespace main_frame_duties_test
