#pragma once
// What the main road needs before its programs start, shared by the
// end-to-end test and the demo: a project named by both registry files, one
// registry file per program with the link's settings, a folder of links to
// the display stand-in for every display program name and "Proxy", and a
// free pair of loopback ports.
#include "link/tests/loopback_peer.h"
#include "core/fs_paths.h"
#include "display_manager/display_kinds.h"
#include "display_manager/display_set.h"
#include "platform/mfc/carchive.h"
#include "platform/mfc/cfile.h"
#include "server/server_settings.h"
#include "settings/project_file.h"
#include "settings/project_settings.h"
#include "settings/vyk_registry.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace road_setup {

inline constexpr const char* kControllerRegistryName = "Tallyvane";

// Every display program name, with its sub-folder, and "Proxy", each a link
// to the stand-in. Throws std::filesystem::filesystem_error when a link
// cannot be made.
inline void MakeDisplayFolder(const std::filesystem::path& displays, const std::filesystem::path& stub)
{
    std::filesystem::create_directories(displays);
    std::vector<std::string> names{"Proxy"};
    for (int kind = DISPLAY_KIND_FIRST; kind <= DISPLAY_KIND_LAST; ++kind) {
        std::string name = GetDisplayKindProgram(kind, false).Str();
        std::replace(name.begin(), name.end(), '\\', '/');
        if (!name.empty())
            names.push_back(name);
    }
    for (const std::string& name : names) {
        const std::filesystem::path link = displays / name;
        std::filesystem::create_directories(link.parent_path());
        std::filesystem::remove(link);
        std::filesystem::create_symlink(stub, link);
    }
}

// The project file (the console's settings). Throws CFileException* or
// CArchiveException* when it cannot be written.
inline void WriteProjectFile(const std::filesystem::path& vkn)
{
    ConsoleGlobalSettings settings;
    ResetConsoleGlobalSettings(settings, 0);
    settings.m_strUserName = "road";
    settings.m_strDatabaseFileName = "survey.db";
    CFile file(CString(SystemPathToAnsi(vkn.string()).c_str()), CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&file, CArchive::store);
    int state = eFileStateCurrent;
    StoreConsoleGlobalSettings(ar, settings, state);
    ar.Close();
}

// Runs body with VYK_REGISTRY_FILE naming file, and restores the variable.
inline void WithRegistry(const std::filesystem::path& file, const std::function<void()>& body)
{
    const char* previous = std::getenv("VYK_REGISTRY_FILE");
    const std::string kept = previous != nullptr ? previous : "";
    ::setenv("VYK_REGISTRY_FILE", file.c_str(), 1);
    body();
    if (previous != nullptr)
        ::setenv("VYK_REGISTRY_FILE", kept.c_str(), 1);
    else
        ::unsetenv("VYK_REGISTRY_FILE");
}

inline void RegisterProject(const std::filesystem::path& vkn)
{
    CVYKRegistry(0, 0, HKEY_CURRENT_USER)
        .WriteCString(CProjectSettings::SettingsFileValueName, SystemPathToAnsi(vkn.string()).c_str());
}

// The server's registry file: the port, rates of 0.1 s, remote control on,
// time sync off. Never fails (a value not written keeps its default).
inline void WriteServerRegistry(const std::filesystem::path& file, const std::filesystem::path& vkn, int port)
{
    WithRegistry(file, [&] {
        RegisterProject(vkn);
        CVYKRegistry registry(kBrimlodeApplicationName, kBrimlodeProduct, kBrimlodeComponent);
        registry.WriteInt("Registry Version", 1);
        registry.WriteInt("Command Port Number", port);
        registry.WriteDouble("General Update Rate", 0.1);
        registry.WriteDouble("Raw Update Rate", 0.1);
        registry.WriteDouble("Result Update Rate", 0.1);
        registry.WriteInt("RemoteControl", 1);
        registry.WriteInt("AllowTimeSync", 0);
    });
}

// The controller's registry file: the server on loopback, remote control on,
// time sync off. Returns the project's name as the controller will see it
// (empty when the project does not load).
inline std::string WriteControllerRegistry(const std::filesystem::path& file, const std::filesystem::path& vkn,
                                           int port)
{
    std::string projectName;
    WithRegistry(file, [&] {
        RegisterProject(vkn);
        CProjectSettings settings(FALSE);
        if (settings.LoadSettingsFile() != 0)
            projectName = settings.GetProjectName().Str();
        CVYKRegistry registry(kControllerRegistryName, 2, 1);
        registry.WriteCString("IP Number", "127.0.0.1");
        registry.WriteUInt("Command Port Number", static_cast<UINT>(port));
        registry.WriteInt("EnableRemoteControl", 1);
        registry.WriteInt("EnableTimeSync", 0);
    });
    return projectName;
}

struct sRoad
{
    int port = 0;
    std::string projectName;
    std::filesystem::path serverRegistry;
    std::filesystem::path controllerRegistry;
    std::filesystem::path displays;
};

// Everything in folder: "Harbour/harbour.vkn", "brimlode.sqlite3",
// "tallyvane.sqlite3", "displays/". Throws as the pieces above do; port 0 or
// an empty project name say what failed otherwise.
inline sRoad SetUpRoad(const std::filesystem::path& folder, const std::filesystem::path& stub)
{
    sRoad road;
    // A pair inside both programs' port ranges (the controller's dialog
    // takes 2000 to 9999), so the road's settings pass their dialogs.
    road.port = wire_test::FreePortPair(2000, 9999);
    const std::filesystem::path vkn = folder / "Harbour" / "harbour.vkn";
    std::filesystem::create_directories(vkn.parent_path());
    WriteProjectFile(vkn);
    road.serverRegistry = folder / "brimlode.sqlite3";
    road.controllerRegistry = folder / "tallyvane.sqlite3";
    road.displays = folder / "displays";
    WriteServerRegistry(road.serverRegistry, vkn, road.port);
    road.projectName = WriteControllerRegistry(road.controllerRegistry, vkn, road.port);
    MakeDisplayFolder(road.displays, stub);
    return road;
}

// A set stored beside the start-up one in the project's display-set folder:
// an Echosounder Display and a Navigation Display, neither started. False
// when it could not be saved.
inline bool WriteStoredDisplaySet(const sRoad& road, const std::string& name)
{
    bool saved = false;
    WithRegistry(road.controllerRegistry, [&] {
        CProjectSettings settings(FALSE);
        if (settings.LoadSettingsFile() == 0)
            return;
        dm::CSet set(name.c_str(), "", false);
        set.AddOrUpdateDisplay(dm::CDisplay(7, "Echosounder", false, true));
        set.AddOrUpdateDisplay(dm::CDisplay(12, "Navigation", false, true));
        saved = set.Save(settings.GetFolderPath(0x200000, TRUE), true);
    });
    return saved;
}

} // namespace road_setup
