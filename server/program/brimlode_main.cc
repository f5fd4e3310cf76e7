// brimlode: the relay server without windows. The acquisition program starts
// it through the handshake; it serves the display controllers until the
// acquisition program's exit command, SIGTERM or SIGINT.
#include "core/crash_handler.h"
#include "core/vlog.h"
#include "platform/net/share_service.h"
#include "server/server_app.h"
#include "server/server_document.h"
#include "server/server_messages.h"
#include "server/server_settings.h"
#include "server/server_state.h"
#include "server/worker_thread.h"
#include "settings/project_services.h"
#include "settings/vyk_registry.h"
#include "ui/colors/color_tables.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace brimlode_main_detail {

constexpr DWORD kLogFolderType = 0x800;

// Where the close comes from: a signal, or the worker on the acquisition
// program's exit command.
struct CloseRequest
{
    std::mutex mutex;
    std::condition_variable changed;
    bool requested = false;

    void Request()
    {
        std::lock_guard guard(mutex);
        requested = true;
        changed.notify_all();
    }
    void Wait()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return requested; });
    }
    bool IsRequested()
    {
        std::lock_guard guard(mutex);
        return requested;
    }
};

CloseRequest& TheCloseRequest()
{
    static CloseRequest request;
    return request;
}

class ProgramWindowSink : public IServerWindowSink
{
public:
    void PostTimer(int) override {}
    void PostClose() override { TheCloseRequest().Request(); }
};

// Prints a message-log line as the log holds it, unless its switch hides it.
void PrintLogLine(const CString& line)
{
    const ServerMessageSwitches switches = GetServerMessageSwitches();
    const std::string& text = line.Str();
    const std::size_t space = text.find(' ');
    const std::string tag = space == std::string::npos ? std::string() : text.substr(space + 1, 3);
    if ((tag == "[E]" && switches.showErrorMessages == 0) || (tag == "[I]" && switches.showInfoMessages == 0) ||
        (tag == "[D]" && switches.showDebugMessages == 0))
        return;
    std::string out = text + "\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
}

} // namespace brimlode_main_detail

int main(int argc, char** argv)
{
    (void)argc;
    (void)argv;
    using namespace brimlode_main_detail;
    CCrashHandler::Install();
    RegisterBrimlodeStringResources();
    Vyk::ProjectServices::SetS52ColorFunction([](int token, int palette) {
        return GetS52Color(static_cast<unsigned>(token), static_cast<unsigned>(palette));
    });
    SetServerMessageListener(PrintLogLine);
    SetServerWindowSink(std::make_shared<ProgramWindowSink>());

    // SIGTERM and SIGINT close the program like its window: every thread
    // made from here on keeps them blocked, one thread waits for them.
    sigset_t closeSignals;
    sigemptyset(&closeSignals);
    sigaddset(&closeSignals, SIGTERM);
    sigaddset(&closeSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &closeSignals, nullptr);
    std::atomic<bool> stopSignalWait{false};
    // Blocks until a close signal; the program's own end sends one to it.
    std::thread signalWaiter([&closeSignals, &stopSignalWait] {
        int signal = 0;
        while (sigwait(&closeSignals, &signal) != 0) {
        }
        if (!stopSignalWait.load())
            TheCloseRequest().Request();
    });

    CBrimlodeApp& app = GetBrimlodeApp();
    static CBrimlodeDoc document;
    CServerState& state = GetServerState();

    CProjectSettings& project = app.GetProjectSettings();
    sServerSettingsContext context;
    context.programName = "brimlode";
    // Any share service here can make shares without an administrator.
    context.canMakeShares = vyk::net::GetShareService() != nullptr;
    if (project.LoadSettingsFile() != 0) {
        context.projectFolder = project.GetProjectFolder();
        context.logFolder = project.GetFolderPath(kLogFolderType, TRUE);
        state.SetProjectFolders(project);
    } else {
        AddServerMessage("[E] The project settings could not be loaded");
    }
    {
        CVYKRegistry registry(kBrimlodeApplicationName, kBrimlodeProduct, kBrimlodeComponent);
        LoadServerSettings(registry, document, state, context);
    }

    app.CreateUiEvent();
    app.SetPendingUiCommand(kUiCommandNone);
    std::atomic<bool> workerFailed{false};
    const bool started = app.StartWorker([&workerFailed] {
        try {
            server_worker_thread_proc(&document);
        } catch (const std::exception& error) {
            VLog::Print(VLog::Error, "The worker thread failed: %s", error.what());
            AddServerMessage(CString("[E] The worker thread failed: ") + error.what());
            workerFailed = true;
        } catch (...) {
            VLog::Print(VLog::Error, "The worker thread failed with an unknown exception");
            workerFailed = true;
        }
        if (workerFailed)
            TheCloseRequest().Request();
    });
    int exitCode = 0;
    if (started) {
        TheCloseRequest().Wait();
        if (!app.StopWorker(std::chrono::milliseconds(10000))) {
            AddServerMessage("[E] Workerthread timeout while shutting down");
            std::fflush(stdout);
            // A worker that does not stop may hold a lock other programs
            // share: end the process rather than kill the thread.
            _exit(1);
        }
        exitCode = workerFailed ? 1 : 0;
    } else {
        exitCode = 1;
    }
    stopSignalWait = true;
    pthread_kill(signalWaiter.native_handle(), SIGTERM);
    signalWaiter.join();
    app.DeleteUiEvent();
    SetServerWindowSink(nullptr);
    SetServerMessageListener(nullptr);
    std::fflush(stdout);
    return exitCode;
}
