#pragma once
// Pieces of the document, frame and program tests: a temporary project with
// its own registry file and IPC namespace, a document loaded from it, and
// notices that answer as told.
#include "controller/controller_notices.h"
#include "controller/controller_state.h"
#include "controller/tallyvane_doc.h"
#include "core/fs_paths.h"
#include "platform/mfc/carchive.h"
#include "platform/kernel/kernel_objects.h"
#include "platform/kernel/tests/kernel_test_support.h"
#include "platform/mfc/cfile.h"
#include "settings/project_file.h"
#include "settings/project_settings.h"
#include "settings/vyk_registry.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tallyvane_testing {

// Records every box and answers from a list (yes when the list is empty).
class RecordingNotices : public IControllerNotices
{
public:
    struct sBox
    {
        std::string text;
        UINT type;
    };

    int MessageBox(const CString& text, UINT type) override
    {
        boxes.push_back({text.Str(), type});
        if ((type & 0xFu) != kNoticeYesNo)
            return kNoticeAnswerOk;
        if (answers.empty())
            return kNoticeAnswerYes;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void ShowMessages(const std::vector<sNoticeMessage>& list) override
    {
        for (const sNoticeMessage& message : list)
            messages.push_back({message.text.Str(), message.icon});
    }

    std::deque<int> answers;
    std::vector<sBox> boxes;
    std::vector<sBox> messages;
};

// A full disk for this process while it lives: no file it writes grows past
// a few bytes (a file-size limit, which binds root too).
class FullDisk
{
public:
    FullDisk()
    {
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        m_previousHandler = ::signal(SIGXFSZ, SIG_IGN);
        const rlimit full{16, m_previous.rlim_max};
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &full), 0);
    }
    ~FullDisk()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        ::signal(SIGXFSZ, m_previousHandler);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    rlimit m_previous{};
    sighandler_t m_previousHandler = SIG_DFL;
};

// The current computation as the survey set-up gives it: the record's node
// definition and adjustment constants (keys 0 and 0 of a zero record) and
// object entry 1 in their maps. Cleared by ResetToDefaults.
inline void StoreKnownComputation()
{
    CControllerState& state = *GetControllerState();
    std::lock_guard guard(state.m_setupMutex);
    state.m_currentComputation.fill(0);
    state.m_nodeDefs.SetAt(0, sNodeDef{});
    state.m_adjConstEntries.SetAt(0, sAdjConstEntry{});
    state.m_objectEntries.SetAt(1, sObjectEntry{});
}

// The lines of the program's messages that end with the text.
inline int CountMessagesEndingWith(const std::string& text)
{
    int count = 0;
    for (const CString& line : GetControllerState()->GetMessages())
        count += line.Str().ends_with(text);
    return count;
}

// A temporary folder with a registry file, an IPC namespace and a project
// "Harbour" named by the registry as the current one.
class ProjectFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static std::atomic<int> counter{0};
        const std::string id = std::to_string(::getpid()) + "-" + std::to_string(++counter);
        m_dir = std::filesystem::temp_directory_path() / ("tallyvane-test-" + id);
        std::filesystem::create_directories(m_dir);
        const char* previous = std::getenv("VYK_IPC_NAMESPACE");
        m_previousNamespace = previous ? previous : "";
        m_hadNamespace = previous != nullptr;
        m_namespace = "tv-" + id;
        ::setenv("VYK_IPC_NAMESPACE", m_namespace.c_str(), 1);
        ::setenv("VYK_REGISTRY_FILE", (m_dir / "registry.sqlite3").c_str(), 1);
        m_project = m_dir / "Harbour";
        std::filesystem::create_directories(m_project);
        WriteProject(m_project / "harbour.vkn");
        m_notices = std::make_shared<RecordingNotices>();
        SetControllerNotices(m_notices);
    }

    void TearDown() override
    {
        SetControllerNotices(nullptr);
        // Process-wide objects of the program under test (the user-command
        // event, the single-instance lock) outlive the test in its namespace.
        vyk::kernel::testing::RemoveObjectsInNamespace();
        if (m_hadNamespace)
            ::setenv("VYK_IPC_NAMESPACE", m_previousNamespace.c_str(), 1);
        else
            ::unsetenv("VYK_IPC_NAMESPACE");
        // The other tests of this program expect the process-wide state to
        // keep its user-command event, which a document deletes.
        CControllerState& state = *GetControllerState();
        if (state.m_userCommandEvent == nullptr) {
            CString name;
            name.Format("CYCLE_UI_%d", static_cast<int>(::getpid()));
            state.m_userCommandEvent = new CIpcEvent(name);
        }
        ::unsetenv("VYK_REGISTRY_FILE");
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

    static void WriteProject(const std::filesystem::path& vkn)
    {
        ConsoleGlobalSettings settings;
        ResetConsoleGlobalSettings(settings, 0);
        settings.m_strUserName = "alice";
        settings.m_strDatabaseFileName = "survey.db";
        const CString path = SystemPathToAnsi(vkn.string()).c_str();
        {
            CFile file(path, CFile::modeCreate | CFile::modeWrite);
            CArchive ar(&file, CArchive::store);
            int state = eFileStateCurrent;
            StoreConsoleGlobalSettings(ar, settings, state);
            ar.Close();
        }
        CVYKRegistry(0, 0, HKEY_CURRENT_USER).WriteCString(CProjectSettings::SettingsFileValueName, path);
    }

    std::filesystem::path m_dir;
    std::filesystem::path m_project;
    std::string m_namespace;
    std::string m_previousNamespace;
    bool m_hadNamespace = false;
    std::shared_ptr<RecordingNotices> m_notices;
};

// The project above with the process-wide state at its defaults and a
// document that loaded it; no user command pending.
class DocumentFixture : public ProjectFixture
{
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        RegisterTallyvaneStringResources();
        State().ResetToDefaults();
        m_document = std::make_unique<CTallyvaneDoc>(false);
        ASSERT_TRUE(m_document->LoadProject());
        ResetUserCommand();
    }
    void TearDown() override
    {
        m_document.reset();
        ProjectFixture::TearDown();
    }

    static CControllerState& State() { return *GetControllerState(); }
    static void ResetUserCommand()
    {
        State().m_pendingUserCommand = 0;
        State().TakeUserCommands();
        vyk::kernel::ResetEvent(State().m_userCommandEvent->GetHandle());
    }

    std::unique_ptr<CTallyvaneDoc> m_document;
};

} // namespace tallyvane_testing
