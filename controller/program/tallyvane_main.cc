// tallyvane: the display controller. It connects to the relay server, keeps
// the local buffers and display programs in step, and takes the user's
// commands one per line on standard input. With a display and without
// --headless it shows its main window, and the typed commands go through the
// window's handlers. SIGTERM and SIGINT close it as its window would.
#include "controller/controller_notices.h"
#include "controller/controller_state.h"
#include "controller/main_window_sink.h"
#include "controller/tallyvane_app.h"
#include "core/crash_handler.h"
#include "core/program_messages.h"
#include "platform/win/codepage.h"
#include "core/vlog.h"
#include "controller/controller_settings.h"
#include "controller/windows/dia_dm.h"
#include "controller/windows/dialogs.h"
#include "display_manager/dialogs/dia_title_dialogs.h"
#include "display_manager/dialogs/dm_resources.h"
#include "controller/windows/display_layout.h"
#include "controller/windows/main_frame.h"
#include "controller/windows/views.h"
#include "frame/qt_start.h"
#include "core/number_text.h"
#include "core/desktop_helpers.h"
#include "frame/running_screenshots.h"
#include "ui/about_boxes.h"
#include "ui/notifications_dialog.h"
#include "ipc/ipc_event.h"
#include "platform/gui/gui_start.h"
#include "platform/kernel/thread.h"
#include "platform/win/never_destroyed.h"
#include "settings/vyk_registry.h"
#include "ui/html_help.h"
#include "ui/template_message_box.h"

#include <QtCore/QPointer>
#include <QtWidgets/QApplication>
#include "geo2/catalogue/program_services.h"
#include "geodesy_legacy/chart_datum_factory.h"
#include "geodesy_legacy/chart_datum_helper.h"
#include "geodesy_legacy/project_crs_reader.h"
#include "settings/project_services.h"
#include "ui/colors/color_tables.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

namespace tallyvane_main_detail {

struct ProgramEvent
{
    enum Kind { Timer, Line, Close } kind = Timer;
    int id = 0;
    std::string line;
};

// What the main thread waits for: the worker side's timer ids, lines of
// standard input and the close request, in arrival order.
class EventQueue
{
public:
    void Push(ProgramEvent event)
    {
        {
            std::lock_guard lock(m_mutex);
            m_events.push_back(std::move(event));
        }
        m_changed.notify_one();
    }
    std::deque<ProgramEvent> TakeUntil(std::chrono::steady_clock::time_point deadline)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_until(lock, deadline, [this] { return !m_events.empty(); });
        std::deque<ProgramEvent> taken;
        taken.swap(m_events);
        return taken;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<ProgramEvent> m_events;
};

// Never destroyed: the command reader, blocked in a read, outlives main.
EventQueue& TheQueue()
{
    static win::NeverDestroyed<EventQueue> queue;
    return *queue;
}

class QueueWindowSink : public IControllerWindowSink
{
public:
    // Without views the refresh ids would only wake the main thread.
    void PostTimer(int id) override
    {
        if (CMainFrameDuties::ActsOnTimer(id))
            TheQueue().Push({ProgramEvent::Timer, id, {}});
    }
};

// Prints a message-log line unless its show switch hides it.
void PrintLogLine(const CString& line)
{
    const CControllerState& state = *GetControllerState();
    const std::string& text = line.Str();
    const std::size_t colon = text.find(" : ");
    const std::string tag = colon == std::string::npos ? std::string() : text.substr(colon + 3, 3);
    if ((tag == "[E]" && state.m_showErrorMessages.load() == 0) ||
        (tag == "[I]" && state.m_showInfoMessages.load() == 0) ||
        (tag == "[D]" && state.m_showDebugMessages.load() == 0))
        return;
    const std::string out = text + "\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
}

void PrintError(const std::string& text)
{
    const std::string out = text + "\n";
    std::fwrite(out.data(), 1, out.size(), stderr);
    std::fflush(stderr);
}

struct sLineCommand
{
    const char* word;
    UINT id;
};
constexpr sLineCommand kLineCommands[] = {
    {"record", ID_RECORD},
    {"pause", ID_PAUSE},
    {"stop", ID_STOP},
    {"split", ID_SPLIT},
    {"previous-line", ID_PREVIOUS_LINE},
    {"next-line", ID_NEXT_LINE},
    {"reverse-line", ID_REVERSE_LINE},
    {"manual-fix", ID_MANUAL_FIX},
    {"man-over-board", ID_MAN_OVER_BOARD},
    {"reset", ID_RESET_SOCKET},
};

// "server <address> <port>": the server settings dialog's OK with the typed
// address and port. Nothing changes when either is not accepted.
void ChangeServer(CTallyvaneDoc& document, std::istringstream& arguments)
{
    std::string address;
    std::string port;
    arguments >> address >> port;
    if (address.empty() || port.empty() || port.find_first_not_of("0123456789") != std::string::npos ||
        port.size() > 9) {
        PrintError("usage: server <address> <port>");
        return;
    }
    const bool changed = document.OnServerAddress([&](CDiaIPAddress& dialog) {
        if (!dialog.EnterAddress(address.c_str())) {
            PrintError("'" + address + "' is not an address of four dotted numbers");
            return false;
        }
        dialog.m_port = static_cast<UINT>(std::stoul(port));
        return dialog.OnOK();
    });
    if (!changed)
        PrintError("server: nothing changed");
}

// "grid <longitude> <latitude> <height>": a WGS 84 position (degrees,
// metres) through the chart-datum transformation of the received set-up,
// logged as the project grid's easting and northing.
void ConvertToGrid(std::istringstream& arguments)
{
    SectionPoint point;
    if (!(arguments >> point.x >> point.y >> point.z)) {
        PrintError("usage: grid <longitude> <latitude> <height>");
        return;
    }
    CControllerState& state = *GetControllerState();
    CString line;
    {
        std::lock_guard setup(state.m_setupMutex);
        if (!state.m_lineTransformation.IsReady()) {
            PrintError("grid: the geodetic set-up is not ready");
            return;
        }
        const SectionPoint wgs84 = point;
        if (state.m_lineTransformation.TransformPoint(point))
            line.Format("[I] Grid position of %.9f %.9f %.3f: E %.4f N %.4f", wgs84.x, wgs84.y, wgs84.z, point.x,
                        point.y);
        else
            line.Format("[E] No grid position of %.9g %.9g %.9g: the transformation refused it", wgs84.x, wgs84.y,
                        wgs84.z);
    }
    state.AddMessage(line);
}

// The longest line of standard input taken as a command: a longer one (a
// stray stream, not a command) is read to its end and dropped, so it never
// fills the memory.
constexpr std::size_t kMaxCommandLine = 64 * 1024;

// The next command line of `in`; false at its end. A line beyond the bound
// is dropped with one message and the next one read.
bool ReadCommandLine(std::istream& in, std::string& line)
{
    std::streambuf& input = *in.rdbuf();
    for (;;) {
        line.clear();
        bool tooLong = false;
        int c = input.sbumpc();
        if (c == std::char_traits<char>::eof())
            return false;
        for (; c != std::char_traits<char>::eof() && c != '\n'; c = input.sbumpc()) {
            if (line.size() < kMaxCommandLine)
                line.push_back(static_cast<char>(c));
            else
                tooLong = true;
        }
        if (!tooLong)
            return true;
        PrintError("a line of more than " + std::to_string(kMaxCommandLine) + " bytes was dropped");
    }
}

// One line of standard input; true for "quit". runCommand runs a menu
// command (false when it is not available).
bool HandleLine(const std::function<bool(UINT)>& runCommand, CTallyvaneDoc& document, const std::string& line)
{
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command.empty())
        return false;
    if (command == "quit")
        return true;
    for (const sLineCommand& entry : kLineCommands) {
        if (command == entry.word) {
            if (!runCommand(entry.id))
                PrintError("'" + command + "' is not available now");
            return false;
        }
    }
    if (command == "server") {
        ChangeServer(document, words);
        return false;
    }
    if (command == "grid") {
        ConvertToGrid(words);
        return false;
    }
    if (command == "set") {
        std::string name;
        std::getline(words >> std::ws, name);
        if (!document.IsCommandEnabled(ID_DISPLAY_SET_COMBO)) {
            PrintError("'set' is not available now");
            return false;
        }
        if (!document.SelectDisplaySet(name.c_str()))
            PrintError("set: nothing changed");
        return false;
    }
    PrintError("unknown command '" + command + "'");
    return false;
}

// Where the standard-input lines and the close signals go while the window
// runs; null before it is there and after it closed.
struct WindowTarget
{
    std::mutex mutex;
    QPointer<tallyvane::CMainFrame> frame;
    bool closeRequested = false;
};

// Never destroyed, as the queue.
WindowTarget& TheWindowTarget()
{
    static win::NeverDestroyed<WindowTarget> target;
    return *target;
}

void RequestWindowClose()
{
    WindowTarget& target = TheWindowTarget();
    std::lock_guard guard(target.mutex);
    target.closeRequested = true;
    if (target.frame != nullptr)
        QMetaObject::invokeMethod(target.frame.data(), "close", Qt::QueuedConnection);
}

// The second copy brings the first to the front (a headless first copy
// does not listen).
void ActivateFirstCopy()
{
    CIpcEvent(tallyvane::kActivateEventName).Set();
}

} // namespace tallyvane_main_detail


namespace tallyvane_main_detail {

// The display manager open over the running set (made by command 32825 when
// not open yet); null when it cannot be opened.
tallyvane::CDiaDM* OpenDisplayManager(tallyvane::CMainFrame& window)
{
    auto find = [&window]() -> tallyvane::CDiaDM* {
        for (tallyvane::CDiaDM* dialog : window.findChildren<tallyvane::CDiaDM*>())
            if (!dialog->IsWindowDestroyed())
                return dialog;
        return nullptr;
    };
    if (find() == nullptr)
        window.OnCommand(ID_DISPLAY_MANAGER);
    return find();
}

// The display manager with the running display selected, its dialogs run by
// its own commands, and the two title dialogs over that display.
void AddDisplayManagerPictures(frame::RunningScreenshotWriter& pictures, tallyvane::CMainFrame& window,
                               CTallyvaneDoc& document)
{
    pictures.AddWindow("tallyvane-display-manager", [&window]() -> QWidget* {
        tallyvane::CDiaDM* dialog = OpenDisplayManager(window);
        if (dialog != nullptr && dialog->List()->topLevelItemCount() > 0) {
            dialog->List()->setCurrentItem(dialog->List()->topLevelItem(0));
            dialog->BuildTaskPane();
        }
        return dialog;
    }, true);
    auto command = [&window, &document](UINT id) {
        return [&window, &document, id](const frame::ScreenshotModalRun& run) {
            tallyvane::CDiaDM* dialog = OpenDisplayManager(window);
            if (dialog == nullptr)
                return;
            // Without an open set Add Display would ask first, in a box no
            // picture run answers.
            if (id == ID_DM_ADD_DISPLAY) {
                bool open = false;
                if (document.LockMutex()) {
                    open = document.GetActiveSet()->IsActive();
                    document.UnlockMutex();
                }
                if (!open)
                    return;
            }
            dialog->SetModalRun(run);
            dialog->OnCommand(id);
            dialog->SetModalRun([](CDialog& modal) { return modal.DoModal(); });
        };
    };
    pictures.AddDialogCommand("tallyvane-manage-sets", command(ID_DM_MANAGE_SETS));
    pictures.AddDialogCommand("tallyvane-add-display", command(ID_DM_ADD_DISPLAY));
    // Rename and Clone of the running display would be refused with a box:
    // their dialogs are made over it directly.
    auto titleDialog = [&window, &document](bool clone) {
        return [&window, &document, clone]() -> std::unique_ptr<QWidget> {
            tallyvane::CDiaDM* dialog = OpenDisplayManager(window);
            if (dialog == nullptr || !document.LockMutex())
                return nullptr;
            const dm::CSet set = *document.GetActiveSet();
            document.UnlockMutex();
            if (set.GetDisplays().empty())
                return nullptr;
            const dm::CDisplay display = set.GetDisplays().begin()->second;
            if (clone)
                return std::make_unique<CDiaCloneDisplay>(set, display, dialog);
            return std::make_unique<CDiaEditTitle>(set, display, dialog);
        };
    };
    pictures.AddMadeWindow("tallyvane-rename-display", titleDialog(false));
    pictures.AddMadeWindow("tallyvane-clone-display", titleDialog(true));
    pictures.AddDialogCommand("tallyvane-import-display", command(ID_DM_IMPORT_DISPLAY));
    // The screen with the main window on top and the display manager still
    // in front of it.
    auto switched = std::make_shared<bool>(false);
    pictures.AddScreen(
        "tallyvane-display-manager-on-top",
        [&window, switched] {
            if (OpenDisplayManager(window) == nullptr)
                return false;
            *switched = window.AlwaysOnTop() == 0;
            if (*switched)
                window.OnCommand(tallyvane::kCmdAlwaysOnTop);
            return true;
        },
        [&window, switched] {
            if (*switched)
                window.OnCommand(tallyvane::kCmdAlwaysOnTop);
            *switched = false;
        });
}

// The windows worth a picture, once the road shows a realistic state:
// connected, both lamps lit, the navigation display started, recording.
void AddPictures(frame::RunningScreenshotWriter& pictures, tallyvane::CMainFrame& window, CTallyvaneDoc& document)
{
    pictures.AddWindow("tallyvane-main", [&window]() -> QWidget* { return &window; }, true);
    auto dialogCommand = [&window](UINT id) {
        return [&window, id](const frame::ScreenshotModalRun& run) {
            window.SetModalRun(run);
            window.OnCommand(id);
            window.SetModalRun([](CDialog& dialog) { return dialog.DoModal(); });
        };
    };
    pictures.AddDialogCommand("tallyvane-server-settings", dialogCommand(ID_SERVER_ADDRESS));
    pictures.AddDialogCommand("tallyvane-display-options", dialogCommand(ID_DISPLAY_OPTIONS));
    pictures.AddMadeWindow("tallyvane-messages", [&window]() -> std::unique_ptr<QWidget> {
        // As the time-sync check shows it.
        auto messages = std::make_unique<Vyk::UI::CDiaCustomMessage>(
            std::vector<Vyk::UI::CustomMessage>{{LoadStringResource(2211), static_cast<int>(kNoticeIconExclamation)}},
            &window);
        messages->EnsureInitialized();
        return messages;
    });
    pictures.AddMadeWindow("tallyvane-about", []() -> std::unique_ptr<QWidget> {
        auto about = std::make_unique<Vyk::UI::CAboutBoxDlg>();
        about->m_programName = "Tallyvane";
        about->m_modulePath = Vyk::UI::GetModuleFullPath();
        about->EnsureInitialized();
        return about;
    });
    AddDisplayManagerPictures(pictures, window, document);
    window.SetTickListener([&pictures, &window, &document] {
        CControllerState& state = document.GetState();
        pictures.Poll([&] {
            if (state.m_displaySettingsReceived.load() == 0 || state.IsRecording() == 0)
                return false;
            // The send lamp goes dark again between requests: the receive lamp
            // tells the link is up.
            if (window.StatusBar()->GetPaneBitmap(0) == 156u)
                return false;
            if (!document.LockMutex(200))
                return false;
            const bool started = document.GetActiveSet()->CountActiveDisplays() > 0;
            document.UnlockMutex();
            return started;
        });
    });
}

// The program with its main window: the frame is made inside the start-up,
// before the worker, so the worker's first pass sees every loaded value.
int RunWindowed(int argc, char** argv, const std::function<void()>& endSignalWait)
{
    // A named display that cannot be opened ends here with code 2.
    std::unique_ptr<QApplication> qt = frame::StartQtApplication("tallyvane", argc, argv);
    QApplication& application = *qt;
    tallyvane::InstallSnapshotDisplayLayoutProvider();
    auto notices = std::make_shared<tallyvane::CWindowedNotices>();
    SetControllerNotices(notices);
    InstallDmMessageBoxes();
    CVYKRegistry registry(kControllerApplicationName, kControllerRegistryProduct, kControllerRegistryComponent);
    auto help = std::make_shared<Vyk::html_help::HelpLauncherMFC>(tallyvane::MakeTallyvaneHelpMap());
    Vyk::html_help::InstallHelpLauncher(help);

    GetControllerState();
    std::unique_ptr<tallyvane::CMainFrame> frame;
    int exitCode = 0;
    {
        CTallyvaneApp app;
        const CTallyvaneApp::eStart start =
            app.InitInstance(true, [&](CTallyvaneDoc&, CMainFrameDuties& duties) {
                frame = std::make_unique<tallyvane::CMainFrame>(duties, registry);
                gui::SetMainWindow(frame.get());
                // The about box shows the application's icon.
                QApplication::setWindowIcon(frame->windowIcon());
                notices->SetOwner(frame.get());
                frame->SetHelpLauncher(help);
                frame->WatchActivateEvent();
                SetControllerWindowSink(frame->MakeWindowSink());
            });
        if (start != CTallyvaneApp::StartRunning) {
            SetControllerWindowSink(nullptr);
            gui::SetMainWindow(nullptr);
            frame.reset();
            endSignalWait();
            Vyk::html_help::InstallHelpLauncher(nullptr);
            SetControllerNotices(nullptr);
            if (start == CTallyvaneApp::StartSecondCopy)
                ActivateFirstCopy();
            return start == CTallyvaneApp::StartSecondCopy ? 0 : 1;
        }
        CTallyvaneDoc& document = *app.GetDocument();
        QObject::connect(
            frame.get(), &tallyvane::CMainFrame::closed, &application, [] { QCoreApplication::quit(); },
            Qt::QueuedConnection);
        {
            WindowTarget& target = TheWindowTarget();
            std::lock_guard guard(target.mutex);
            target.frame = frame.get();
            if (target.closeRequested)
                QMetaObject::invokeMethod(frame.get(), "close", Qt::QueuedConnection);
        }
        frame->show();
        frame::RunningScreenshotWriter pictures("tallyvane", frame::RunningScreenshotWriter::FolderFromEnvironment());
        if (pictures.IsOn())
            AddPictures(pictures, *frame, document);

        // The reader may stay blocked in a read when the program ends, so it
        // is left behind: it reaches only the window target, which is never
        // destroyed, and the document only through the window's queue.
        vyk::kernel::StartThread("Command reader", [&document] {
            std::string line;
            while (ReadCommandLine(std::cin, line)) {
                WindowTarget& target = TheWindowTarget();
                std::lock_guard guard(target.mutex);
                if (target.frame == nullptr)
                    continue;
                tallyvane::CMainFrame* window = target.frame.data();
                QMetaObject::invokeMethod(
                    window,
                    [window, &document, line] {
                        if (window->IsClosed())
                            return;
                        if (HandleLine([window](UINT id) { return window->OnCommand(id); }, document, line))
                            window->close();
                    },
                    Qt::QueuedConnection);
            }
        }).detach();

        application.exec();
        frame->SetTickListener({});
        {
            WindowTarget& target = TheWindowTarget();
            std::lock_guard guard(target.mutex);
            target.frame = nullptr;
        }
        if (!frame->property("workerStopped").toBool()) {
            // The worker still runs and may hold shared locks: no destructor
            // may race it, the process ends here.
            std::fflush(stdout);
            std::fflush(stderr);
            _exit(1);
        }
        SetControllerWindowSink(nullptr);
        notices->SetOwner(nullptr);
        gui::SetMainWindow(nullptr);
        frame.reset();
    }
    endSignalWait();
    Vyk::html_help::InstallHelpLauncher(nullptr);
    SetDisplayLayoutProvider(nullptr);
    SetControllerNotices(nullptr);
    SetControllerMessageListener(nullptr);
    std::fflush(stdout);
    return exitCode;
}

} // namespace tallyvane_main_detail

int main(int argc, char** argv)
{
    namespace d = tallyvane_main_detail;
    // SIGTERM and SIGINT close the program like its window: blocked first,
    // in every thread made from here on; one thread waits for them.
    sigset_t closeSignals;
    sigemptyset(&closeSignals);
    sigaddset(&closeSignals, SIGTERM);
    sigaddset(&closeSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &closeSignals, nullptr);
    bool headless = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) != "--headless") {
            d::PrintError(std::string("unknown option ") + argv[i] + "\nusage: tallyvane [--headless]");
            return 2;
        }
        headless = true;
    }
    if (!headless && !gui::HasDisplay()) {
        d::PrintError("tallyvane: no display, running without windows");
        headless = true;
    }
    // A crash ends with the handler's code (128 + the signal), never with 0.
    CCrashHandler::FullDump = true;
    CCrashHandler::Install();
    RegisterTallyvaneStringResources();
    SetControllerNotices(std::make_shared<CHeadlessNotices>());
    Vyk::ProjectServices::SetS52ColorFunction([](int token, int palette) {
        return GetS52Color(static_cast<unsigned>(token), static_cast<unsigned>(palette));
    });
    Vyk::ChartDatum::SetFactory(&InstallChartDatumHelper);
    // The project's CRS text comes from the geodesy library, which stops with the program.
    Vyk::geo2::program_geodesy_scope geodesy;
    // A project database's CRS comes from its geodetic setup.
    RegisterProjectCrsReader();

    std::atomic<bool> stopSignalWait{false};
    // Blocks until a close signal; the program's own end sends one to it.
    std::thread signalWaiter = vyk::kernel::StartThread("Close signals", [&closeSignals, &stopSignalWait, headless] {
        int signal = 0;
        while (sigwait(&closeSignals, &signal) != 0) {
        }
        if (stopSignalWait.load())
            return;
        if (headless)
            d::TheQueue().Push({d::ProgramEvent::Close, 0, {}});
        else
            d::RequestWindowClose();
    });
    auto endSignalWait = [&] {
        stopSignalWait = true;
        pthread_kill(signalWaiter.native_handle(), SIGTERM);
        signalWaiter.join();
    };

    SetControllerMessageListener(d::PrintLogLine);
    // The libraries' lines (a file kept aside, a save that failed) join the program's.
    Vyk::SetProgramMessageReceiver(
        [](const std::string& line) { GetControllerState()->AddMessage(win::Utf8ToAnsi(line).c_str()); });
    // Undone after the application, whose document saves its set when it
    // goes; every road to a normal end (the window, "quit", a signal, a start
    // that failed) passes here after the last save.
    struct MessageOutputs {
        ~MessageOutputs()
        {
            CompleteRegistryFiles();
            Vyk::SetProgramMessageReceiver({});
            SetControllerMessageListener(nullptr);
            std::fflush(stdout);
        }
    } messageOutputs;
    if (!headless)
        return d::RunWindowed(argc, argv, endSignalWait);
    SetControllerWindowSink(std::make_shared<d::QueueWindowSink>());

    // Before the application: the process-wide state must outlive it.
    GetControllerState();
    CTallyvaneApp app;
    const CTallyvaneApp::eStart start = app.InitInstance();
    if (start != CTallyvaneApp::StartRunning) {
        SetControllerWindowSink(nullptr);
        endSignalWait();
        if (start == CTallyvaneApp::StartSecondCopy)
            d::ActivateFirstCopy();
        return start == CTallyvaneApp::StartSecondCopy ? 0 : 1;
    }
    CTallyvaneDoc& document = *app.GetDocument();
    CMainFrameDuties& frame = *app.GetFrame();
    frame.SetCaptionListener([](const CString& caption) {
        const std::string out = "Caption: " + caption.Str() + "\n";
        std::fwrite(out.data(), 1, out.size(), stdout);
        std::fflush(stdout);
    });

    // The reader may stay blocked in a read when the program ends, so it is
    // left behind: it reaches only the queue, which is never destroyed.
    vyk::kernel::StartThread("Command reader", [] {
        std::string line;
        while (d::ReadCommandLine(std::cin, line))
            d::TheQueue().Push({d::ProgramEvent::Line, 0, line});
    }).detach();

    using Clock = std::chrono::steady_clock;
    Clock::time_point nextTick = Clock::now() + std::chrono::seconds(1);
    bool closing = false;
    while (!closing) {
        // Most ticks only count towards the next Alive: without views the
        // thread sleeps through them and runs them when it wakes.
        for (d::ProgramEvent& event : d::TheQueue().TakeUntil(frame.NextDue(nextTick))) {
            if (event.kind == d::ProgramEvent::Close)
                closing = true;
            else if (event.kind == d::ProgramEvent::Timer)
                frame.OnTimer(event.id);
            else if (!closing)
                closing = d::HandleLine([&frame](UINT id) { return frame.ExecuteCommand(id); }, document,
                                        event.line);
        }
        const Clock::time_point now = Clock::now();
        // After a stall (a suspended machine) only as many as reach the next
        // Alive: the ticks do not catch up.
        for (int ticks = 0; now >= nextTick && ticks < CMainFrameDuties::kAliveTicks; ++ticks) {
            frame.OnTimer(CMainFrameDuties::kTickId);
            nextTick += std::chrono::seconds(1);
        }
        if (nextTick < now)
            nextTick = now + std::chrono::seconds(1);
        frame.Poll(now);
    }

    if (!frame.OnClose()) {
        // The worker still runs and may hold shared locks: no destructor may
        // race it, the process ends here.
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(1);
    }
    SetControllerWindowSink(nullptr);
    endSignalWait();
    return 0;
}
