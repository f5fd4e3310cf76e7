// brimlode: the relay server. The acquisition program starts it through the
// handshake; it serves the display controllers until the acquisition
// program's exit command, SIGTERM or SIGINT. With a display and without
// --headless it shows its main window; its log lines go to standard output
// in both modes.
#include "frame/qt_start.h"
#include "frame/running_screenshots.h"
#include "core/crash_handler.h"
#include "core/program_messages.h"
#include "platform/win/codepage.h"
#include "core/vlog.h"
#include "geo2/catalogue/program_services.h"
#include "geodesy_legacy/project_crs_reader.h"
#include "platform/gui/cdialog.h"
#include "platform/gui/gui_start.h"
#include "platform/kernel/thread.h"
#include "platform/net/share_service.h"
#include "server/server_app.h"
#include "server/server_document.h"
#include "server/server_messages.h"
#include "server/server_settings.h"
#include "server/server_state.h"
#include "server/windows/brimlode_help.h"
#include "server/windows/main_frame.h"
#include "server/worker_thread.h"
#include "settings/project_services.h"
#include "settings/vyk_registry.h"
#include "ui/colors/color_tables.h"
#include "ui/template_message_box.h"

#include <QtWidgets/QApplication>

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

// The window's end of a close: the main window, once it is there.
std::atomic<QWidget*>& MainWindowToClose()
{
    static std::atomic<QWidget*> window{nullptr};
    return window;
}

// A close nobody can answer (a signal, a failed worker): no question, then
// the window closes on its own thread.
void RequestWindowClose()
{
    GetBrimlodeApp().exitConfirmation = false;
    if (QWidget* window = MainWindowToClose().load())
        QMetaObject::invokeMethod(window, "close", Qt::QueuedConnection);
    else
        TheCloseRequest().Request();
}

} // namespace brimlode_main_detail

int main(int argc, char** argv)
{
    using namespace brimlode_main_detail;
    bool headless = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--headless") {
            headless = true;
        } else {
            std::fputs("usage: brimlode [--headless]\n", stderr);
            return 2;
        }
    }
    if (!headless && !gui::HasDisplay()) {
        std::fputs("brimlode: no display, running without windows\n", stderr);
        headless = true;
    }
    CCrashHandler::Install();
    // A log file that reaches a file-size limit fails its writes, which its
    // writer says, instead of ending the program.
    ::signal(SIGXFSZ, SIG_IGN);
    RegisterBrimlodeStringResources();
    Vyk::ProjectServices::SetS52ColorFunction([](int token, int palette) {
        return GetS52Color(static_cast<unsigned>(token), static_cast<unsigned>(palette));
    });
    // The project's CRS text comes from the geodesy library, which stops with the program.
    Vyk::geo2::program_geodesy_scope geodesy;
    // A project database's CRS comes from its geodetic setup.
    RegisterProjectCrsReader();
    SetServerMessageListener(PrintLogLine);
    // The libraries' lines (a file kept aside, a save that failed) join the program's.
    Vyk::SetProgramMessageReceiver([](const std::string& line) { AddServerMessage(win::Utf8ToAnsi(line).c_str()); });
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
    std::thread signalWaiter = vyk::kernel::StartThread("Close signals", [&closeSignals, &stopSignalWait] {
        int signal = 0;
        while (sigwait(&closeSignals, &signal) != 0) {
        }
        if (!stopSignalWait.load())
            RequestWindowClose();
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
        AddServerMessage("[E] " + project.DescribeLoadFailure());
    }
    // The window keeps the settings key open to save it on close.
    std::unique_ptr<CVYKRegistry> registry;
    std::unique_ptr<QApplication> application;
    std::unique_ptr<brimlode::CMainFrame> frame;
    if (headless) {
        CVYKRegistry headlessRegistry(kBrimlodeApplicationName, kBrimlodeProduct, kBrimlodeComponent);
        LoadServerSettings(headlessRegistry, document, state, context);
    } else {
        registry = std::make_unique<CVYKRegistry>(kBrimlodeApplicationName, kBrimlodeProduct, kBrimlodeComponent);
        // A named display that cannot be opened ends here with code 2.
        application = frame::StartQtApplication("brimlode", argc, argv);
        // The frame loads every setting before the worker starts.
        frame = std::make_unique<brimlode::CMainFrame>(app, document, state, *registry, context);
        gui::SetMainWindow(frame.get());
        // The about box shows the application's icon.
        QApplication::setWindowIcon(frame->windowIcon());
        auto help = std::make_shared<Vyk::html_help::HelpLauncherMFC>(brimlode::MakeBrimlodeHelpMap());
        Vyk::html_help::InstallHelpLauncher(help);
        frame->SetHelpLauncher(help);
        frame->SetScreenshotWriter(std::make_unique<frame::RunningScreenshotWriter>(
            "brimlode", frame::RunningScreenshotWriter::FolderFromEnvironment()));
        SetServerWindowSink(frame->MakeWindowSink());
        // exit, not quit: quit would first ask every other window to close,
        // and one that refuses (a dialog open at that moment) would keep the
        // program running after its main window went.
        QObject::connect(
            frame.get(), &brimlode::CMainFrame::closed, application.get(), [] { QCoreApplication::exit(0); },
            Qt::QueuedConnection);
        MainWindowToClose() = frame.get();
        frame->show();
        // A signal that came before the window was there.
        if (TheCloseRequest().IsRequested())
            RequestWindowClose();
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
            RequestWindowClose();
    });
    int exitCode = 0;
    if (started) {
        if (application)
            application->exec();
        else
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
    MainWindowToClose() = nullptr;
    if (application)
        Vyk::html_help::InstallHelpLauncher(nullptr);
    gui::SetMainWindow(nullptr);
    frame.reset();
    application.reset();
    registry.reset();
    // Every road to a normal end (the window, a signal, the parent's exit
    // command, a start that failed) comes here after the last save.
    CompleteRegistryFiles();
    Vyk::SetProgramMessageReceiver({});
    SetServerMessageListener(nullptr);
    std::fflush(stdout);
    return exitCode;
}
