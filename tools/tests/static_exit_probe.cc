// Reaches one table or service of the libraries from threads that keep
// starting while the process ends: "static_exit_probe NAME return|exit".
// NAME is one of those in kTouches. The table is in use before main ends; a
// thread started through the kernel layer keeps starting short-lived named
// threads, detached, each reaching the table through the library's own
// calls, and main ends (returns or calls exit) once the first has. The exit
// handler registered first runs last, after every object of static storage
// is gone, and lets the process end only once a few more threads have
// reached it. Exit code 0 when all went well; 2 for a wrong call.
#include "cad/drawing/drawing_messages.h"
#include "controller/controller_state.h"
#include "controller/worker.h"
#include "core/file_version.h"
#include "core/fs_paths.h"
#include "core/number_text.h"
#include "display_manager/dm_strings.h"
#include "geo2/catalogue/crs_text.h"
#include "geo2/catalogue/geo2_initializer.h"
#include "geo2/grids/geo_settings.h"
#include "geodesy_legacy/chart_datum_factory.h"
#include "ipc/named_ipc_buffer.h"
#include "platform/kernel/thread.h"
#include "platform/mfc/cmemfile.h"
#include "platform/mfc/cobject.h"
#include "platform/net/share_service.h"
#include "platform/registry/registry.h"
#include "platform/resources/resource_table.h"
#include "platform/win/window_placement.h"
#include "server/client_access.h"
#include "server/server_app.h"
#include "server/server_messages.h"
#include "server/server_state.h"
#include "settings/project_services.h"
#include "survey/session.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

std::atomic<long> g_reached{0};

// Held on the heap by what keeps it, as a program's own values would be.
std::string LongText()
{
    return std::string(64, '>');
}

// The eventfd descriptors open in this process.
std::vector<int> EventDescriptors()
{
    std::vector<int> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        std::error_code unreadable;
        if (std::filesystem::read_symlink(entry.path(), unreadable).string() == "anon_inode:[eventfd]")
            found.push_back(std::stoi(entry.path().filename().string()));
    }
    return found;
}

// The descriptor of Tallyvane's worker wake-up, found when it was made.
int g_workerWake = -1;

bool StillTheWorkerWake()
{
    WakeControllerWorker();
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(g_workerWake), error).string() ==
           "anon_inode:[eventfd]";
}

// Loads a session archive of a schema no session has: reported once, read as none.
bool LoadSessionOfUnknownSchema()
{
    std::int32_t schema = CSession::kSchema + 1;
    CMemFile file(reinterpret_cast<BYTE*>(&schema), sizeof schema);
    CArchive archive(&file, CArchive::load);
    CSession session;
    session.Serialize(archive);
    return session.m_nSchema == schema;
}

HKEY OpenProbeKey()
{
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Exit probe", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                       nullptr) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

struct sTouch
{
    const char* name;
    // Puts something in the table before main ends; false when it could not.
    bool (*fill)();
    // Reaches the table from a late thread; false when it found it wrong.
    bool (*reach)();
};

const sTouch kTouches[] = {
    {"registry",
     [] {
         HKEY key = OpenProbeKey();
         const DWORD filled = 1;
         return key != nullptr &&
                RegSetValueEx(key, "Filled", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&filled), sizeof filled) ==
                    ERROR_SUCCESS &&
                RegCloseKey(key) == ERROR_SUCCESS;
     },
     [] {
         HKEY key = OpenProbeKey();
         return key != nullptr && RegCloseKey(key) == ERROR_SUCCESS;
     }},
    {"string-resources",
     [] {
         RegisterStringResource(64001, LongText().c_str());
         return LoadStringResource(64001) == LongText().c_str();
     },
     [] { return LoadStringResource(64001) == LongText().c_str(); }},
    {"resource-table",
     [] {
         VykResources::RegisterResource("probe", "bin", 1, std::vector<std::uint8_t>(64, 7));
         return true;
     },
     [] {
         std::vector<std::uint8_t> bytes;
         return VykResources::FindResource("probe", "bin", 1, bytes) && bytes.size() == 64;
     }},
    {"layout-watch",
     [] {
         SetBufferLayoutListener([text = LongText()](const CString&, const std::string&) {});
         return true;
     },
     [] {
         SetBufferLayoutListener([text = LongText()](const CString&, const std::string&) {});
         return true;
     }},
    {"class-table", [] { return CRuntimeClass::FromName("CObject") != nullptr; },
     [] { return CRuntimeClass::FromName("CObject") != nullptr; }},
    {"fs-paths", [] { return StripDotSegments("./a/./") == "a/"; },
     [] { return StripDotSegments("./a/./") == "a/"; }},
    {"share-service", [] { return vyk::net::GetShareService() != nullptr; },
     [] { return vyk::net::GetShareService() != nullptr; }},
    {"placement-service", [] { return win::GetWindowPlacementService() != nullptr; },
     [] { return win::GetWindowPlacementService() != nullptr; }},
    {"server-messages",
     [] {
         SetServerMessageListener([text = LongText()](const CString&) {});
         return AddServerMessage(LongText().c_str()) == 1;
     },
     [] { return AddServerMessage(LongText().c_str()) == 1; }},
    {"server-state",
     [] {
         GetServerState().SetHostName(LongText().c_str());
         return GetServerState().monitorSettingsBuffer.OpenWriter();
     },
     [] { return GetServerState().GetConfiguredHostName() == LongText().c_str(); }},
    {"client-access",
     [] {
         GetClientAccessPolicy().Configure("10.1.2.0/24, 192.168.7.9", 1500);
         return GetClientAccessPolicy().IsAllowed("10.1.2.3");
     },
     [] { return GetClientAccessPolicy().IsAllowed("10.1.2.3") && !GetClientAccessPolicy().IsAllowed("10.1.3.3"); }},
    {"version-registry",
     [] {
         Vyk::VersionTable table;
         table.strings["040904B0"]["ProductName"] = LongText();
         Vyk::RegisterVersionTable("/probe/program", table);
         return Vyk::FindVersionTable("/probe/program") != nullptr;
     },
     [] {
         const auto table = Vyk::FindVersionTable("/probe/program");
         return table != nullptr && table->strings.at("040904B0").at("ProductName") == LongText();
     }},
    {"drawing-globals",
     [] {
         Vyk::drawing::SetDrawingPrompt([text = LongText()](const CString&) { return true; });
         return Vyk::drawing::AskOkCancel("probe");
     },
     [] { return Vyk::drawing::AskOkCancel("probe"); }},
    {"project-services",
     [] {
         Vyk::ProjectServices::SetCrsTextFunction(
             [text = LongText()](const std::u16string&, int) { return text; });
         return Vyk::ProjectServices::ResolveCrsText(u"probe.prj", 0) == LongText();
     },
     [] { return Vyk::ProjectServices::ResolveCrsText(u"probe.prj", 0) == LongText(); }},
    {"crs-text-slot",
     [] {
         Vyk::geo2::register_project_crs_reader(
             [text = LongText()](const std::u16string&, Vyk::geo2::coordinate_manager&) { return false; });
         return Vyk::geo2::has_project_crs_reader();
     },
     [] {
         Vyk::geo2::register_project_crs_reader(
             [text = LongText()](const std::u16string&, Vyk::geo2::coordinate_manager&) { return false; });
         return Vyk::geo2::has_project_crs_reader();
     }},
    {"chart-datum-factory",
     [] {
         Vyk::ChartDatum::SetFactory([text = LongText()](CDatumTrafo&, CSurveyLineTransformation&) {});
         return true;
     },
     [] {
         Vyk::ChartDatum::SetFactory([text = LongText()](CDatumTrafo&, CSurveyLineTransformation&) {});
         return true;
     }},
    {"dm-message-function",
     [] {
         SetDmMessageFunction([text = LongText()](const CString&, const CString&, UINT, QWidget*) { return 6; });
         return DmMessageBox("probe", "probe", 0, nullptr) == 6;
     },
     [] { return DmMessageBox("probe", "probe", 0, nullptr) == 6; }},
    {"controller-state",
     [] {
         CControllerState& state = *GetControllerState();
         state.AddMessage(LongText().c_str());
         // As the first display settings give it: chart-datum settings that
         // watch the project (a thread and a named event).
         std::lock_guard setup(state.m_setupMutex);
         state.m_lineTransformation.SetSettings(std::make_unique<CProjectMeasureModes>());
         return !state.GetMessages().empty() && state.m_lineTransformation.EnsureSettings();
     },
     [] {
         GetControllerState()->AddMessage(LongText().c_str());
         return !GetControllerState()->GetMessages().empty();
     }},
    {"worker-wake",
     [] {
         const std::vector<int> before = EventDescriptors();
         WakeControllerWorker();
         for (const int descriptor : EventDescriptors())
             if (std::find(before.begin(), before.end(), descriptor) == before.end())
                 g_workerWake = descriptor;
         return g_workerWake >= 0;
     },
     StillTheWorkerWake},
    {"brimlode-app",
     [] {
         CBrimlodeApp& app = GetBrimlodeApp();
         app.CreateUiEvent();
         app.AddNotification(LongText().c_str());
         // A worker that ends on the exit command, as the program's does.
         return app.StartWorker([&app] {
             while (app.GetPendingUiCommand() != kUiCommandExit)
                 std::this_thread::sleep_for(std::chrono::milliseconds(1));
         });
     },
     [] {
         CBrimlodeApp& app = GetBrimlodeApp();
         app.PostUiCommand(kUiCommandExit);
         app.AddNotification(LongText().c_str());
         return true;
     }},
    {"geodetic-settings",
     [] {
         Vyk::geo2::settings::set_macro(u"$PROBE$", std::u16string(64, u'>'));
         return Vyk::geo2::settings::expand_macros(u"$PROBE$") == std::u16string(64, u'>') + u"\\";
     },
     [] { return Vyk::geo2::settings::expand_macros(u"$PROBE$") == std::u16string(64, u'>') + u"\\"; }},
    {"geodesy-resources", [] { return Vyk::geo2::instance().geoid_models() != nullptr; },
     [] { return Vyk::geo2::instance().geoid_models() != nullptr; }},
    {"session-schemas", LoadSessionOfUnknownSchema, LoadSessionOfUnknownSchema},
};

const sTouch* g_touch = nullptr;
std::atomic<bool> g_wrong{false};

void LateThread()
{
    if (!g_touch->reach())
        g_wrong = true;
    ++g_reached;
}

void StartThreadsForEver()
{
    for (;;) {
        try {
            vyk::kernel::StartThread("Late reacher", LateThread).detach();
        } catch (const std::system_error&) {
            std::this_thread::yield(); // too many at once: the next try
        }
    }
}

// Bounded: a machine that cannot start threads ends the probe anyway.
void WaitForMoreThreads()
{
    const long seen = g_reached.load();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (g_reached.load() < seen + 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    if (g_wrong)
        std::_Exit(3);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    for (const sTouch& touch : kTouches)
        if (std::strcmp(touch.name, argv[1]) == 0)
            g_touch = &touch;
    const std::string how = argv[2];
    if (g_touch == nullptr || (how != "return" && how != "exit"))
        return 2;
    // The bookkeeping service: no program of the machine is asked.
    ::setenv("VYK_SHARE_SERVICE", "none", 1);
    std::atexit(WaitForMoreThreads);
    if (!g_touch->fill())
        return 4;
    vyk::kernel::StartThread("Spawner", StartThreadsForEver).detach();
    while (g_reached.load() == 0)
        std::this_thread::yield();
    if (how == "exit")
        std::exit(0);
    return 0;
}
