/*
 * Holds the process-wide server state and turns local file paths into UNC paths, making the folder
 * shares those paths need. A path goes through MakeUncText, which either places it below the one
 * configured share or looks up, and if need be creates, a share for its folder. Shares go into a
 * list guarded by a recursive mutex, while names and folders have a small mutex of their own.
 * Where both are held, the share mutex is taken first; the name setters and getters call nothing
 * that locks, so the order cannot turn round. The project folders and the application name must be
 * set before shares are made or removed, because share names and ownership derive from them.
 */
#include "server/server_state.h"

#include "core/file_functions.h"
#include "core/number_text.h"
#include "core/windows_paths.h"
#include "platform/win/never_destroyed.h"
#include "server/file_sharing.h"
#include "server/server_messages.h"
#include "settings/project_settings.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace server_state_detail {

// Project sub-folders whose shares an earlier run may have left.
constexpr const char* kLeftoverSubFolders[] = {"Database", "DtmData", "GridData", "LineData"};
// Folder type of the project's grid-data folder.
constexpr DWORD kGridDataFolderType = 4;
// A path buffer of the acquisition program.
constexpr std::size_t kMaxPathBuffer = 260;

// The folder text without separators at its end (a root keeps its own).
std::string WithoutTrailingSeparators(const std::string& folder)
{
    std::string text = folder;
    // The root length is the lower bound of the trimming, so "D:\Data\\" becomes "D:\Data" while a
    // bare root is not cut down to something that no longer names it.
    const std::size_t root = Vyk::WinPath::RootLength(text);
    while (text.size() > root && Vyk::WinPath::IsSeparator(static_cast<unsigned char>(text.back())))
        text.pop_back();
    return text;
}

// The end separators go first so that "D:\Jobs\P1\" gives "P1" just as "D:\Jobs\P1" does.
CString FolderName(const CString& folder)
{
    return CString(Vyk::WinPath::FileName(WithoutTrailingSeparators(folder.Str())));
}

CString ParentFolder(const CString& folder)
{
    return CString(Vyk::WinPath::ParentPath(WithoutTrailingSeparators(folder.Str())));
}

// pattern with its first two "%s" replaced by a and b, without printf.
CString FillPattern(const CString& pattern, const CString& a, const CString& b)
{
    std::string text = pattern.Str();
    std::size_t at = text.find("%s");
    if (at != std::string::npos) {
        text.replace(at, 2, a.Str());
        // The second search starts behind the inserted text, so a folder name that itself contains
        // "%s" is not taken for the second placeholder. For "%s_%s" with "P1" and "Database" it
        // starts at index 2 and the result is "P1_Database".
        at = text.find("%s", at + a.GetLength());
        if (at != std::string::npos)
            text.replace(at, 2, b.Str());
    }
    return CString(text);
}

// Falls back to "%s_%s" when the string resource gives an empty text; an empty pattern would give
// every folder the same empty share name.
CString ShareNamePattern()
{
    const CString pattern = LoadStringResource(CServerState::kShareNamePatternId);
    return pattern.IsEmpty() ? CString("%s_%s") : pattern;
}

CString ComputerHostName()
{
    // The zeroed buffer and the length one short of it keep the last byte NUL, so a host name that
    // gethostname cuts off still ends inside the buffer.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return CString();
    return CString(name);
}

// Backslashes throughout, as Windows peers expect in a UNC text.
std::string WithBackslashes(std::string text)
{
    for (char& c : text) {
        if (c == '/')
            c = '\\';
    }
    return text;
}

} // namespace server_state_detail

bool IsPathInFolder(const CString& path, const CString& folder, CString* rest)
{
    const std::string base = server_state_detail::WithoutTrailingSeparators(folder.Str());
    const std::string& text = path.Str();
    if (base.empty() || text.size() < base.size() || text.compare(0, base.size(), base) != 0)
        return false;
    // A base such as the root "D:\" already ends at a component boundary, so the next character of
    // the path need not be a separator. Any other base needs one there, unless the path ends with
    // it.
    const bool baseEndsInSeparator = Vyk::WinPath::IsSeparator(static_cast<unsigned char>(base.back()));
    if (text.size() > base.size() && !baseEndsInSeparator &&
        !Vyk::WinPath::IsSeparator(static_cast<unsigned char>(text[base.size()])))
        return false;
    if (rest != nullptr) {
        // Trims separators from both ends of the remainder: folder "D:\Data" and path
        // "D:\Data\Lines\" give "Lines", and a path equal to the folder gives an empty text. On a
        // false return rest is left untouched.
        std::size_t first = base.size();
        std::size_t last = text.size();
        while (first < last && Vyk::WinPath::IsSeparator(static_cast<unsigned char>(text[first])))
            ++first;
        while (last > first && Vyk::WinPath::IsSeparator(static_cast<unsigned char>(text[last - 1])))
            --last;
        *rest = CString(text.substr(first, last - first));
    }
    return true;
}

CServerState::CServerState() = default;
CServerState::~CServerState() = default;

// Each group is emptied under its own mutex, so a thread using the wrappers finishes first. No two
// group mutexes are held at once.
void CServerState::CloseBuffers()
{
    for (sUpdateGroup* group : {&resultGroup, &rawGroup, &generalGroup}) {
        std::lock_guard lock(group->mutex);
        group->wrappers.clear();
    }
    // These point at buffers the wrappers owned, so they must not outlive the clearing above.
    position1Buffer = position2Buffer = position4Buffer = nullptr;
    sessionBuffer.reset();
    sessionHistoryBuffer.reset();
    monitorSettingsBuffer.Close();
    tideSettingsBuffer.Close();
    gridUpdateBuffer.Close();
    sharedDisplayFilesBuffer.Close();
    eventSettingsBuffer.Close();
    remoteCommandWriter.Close();
}

// Never destroyed: a thread still running at exit may reach it. Where its
// end would have been, its buffers are let go all the same, so that none of
// them outlives the process.
CServerState& GetServerState()
{
    static win::NeverDestroyed<CServerState> state;
    // A static, so the exit handler is registered just once, after the state exists. When the
    // handler calls back in here both statics are already initialised, and it simply gets the
    // instance.
    static const bool closedAtExit = std::atexit([] { GetServerState().CloseBuffers(); }) == 0;
    (void)closedAtExit;
    return *state;
}

void CServerState::SetHostName(const CString& hostName)
{
    std::lock_guard guard(m_namesMutex);
    m_hostName = hostName;
}

CString CServerState::GetConfiguredHostName() const
{
    std::lock_guard guard(m_namesMutex);
    return m_hostName;
}

// The share name picks the mode of MakeUncText: with a name, only paths below sharePath are
// rewritten; with an empty one, each folder gets a share of its own.
void CServerState::SetShare(const CString& shareName, const CString& sharePath)
{
    std::lock_guard guard(m_namesMutex);
    m_shareName = shareName;
    m_sharePath = sharePath;
}

CString CServerState::GetShareName() const
{
    std::lock_guard guard(m_namesMutex);
    return m_shareName;
}

CString CServerState::GetSharePath() const
{
    std::lock_guard guard(m_namesMutex);
    return m_sharePath;
}

void CServerState::SetProjectFolders(const CProjectSettings& project)
{
    SetProjectFolders(project.GetProjectFolder(), project.GetFolderPath(server_state_detail::kGridDataFolderType));
}

void CServerState::SetProjectFolders(const CString& projectFolder, const CString& gridDataFolder)
{
    std::lock_guard guard(m_namesMutex);
    m_projectFolder = projectFolder;
    m_gridDataFolder = gridDataFolder;
}

CString CServerState::GetProjectFolder() const
{
    std::lock_guard guard(m_namesMutex);
    return m_projectFolder;
}

CString CServerState::GetGridDataFolder() const
{
    std::lock_guard guard(m_namesMutex);
    return m_gridDataFolder;
}

void CServerState::SetApplicationName(const CString& name)
{
    std::lock_guard guard(m_namesMutex);
    m_applicationName = name;
}

CString CServerState::GetApplicationName() const
{
    std::lock_guard guard(m_namesMutex);
    return m_applicationName;
}

// Asked anew at each call while no name is configured, so a name set later takes effect with the
// next path.
CString CServerState::GetHostName() const
{
    const CString configured = GetConfiguredHostName();
    if (!configured.IsEmpty())
        return configured;
    return server_state_detail::ComputerHostName();
}

// With project "D:\Jobs\P1", the folder "D:\Jobs\P1\Database" becomes "P1_Database". A folder
// "Area" directly inside "D:\Jobs\P1\GridData" gets the longer "P1_GridData_Area", since the
// parent's name alone would not tell the project. The parent is compared as case-sensitive text.
CString CServerState::MakeShareName(const CString& folder) const
{
    const CString pattern = server_state_detail::ShareNamePattern();
    const CString name = server_state_detail::FolderName(folder);
    const CString parent = server_state_detail::ParentFolder(folder);
    const CString gridData = GetGridDataFolder();
    if (!gridData.IsEmpty() &&
        parent.Str() == server_state_detail::WithoutTrailingSeparators(gridData.Str())) {
        const CString inner = server_state_detail::FillPattern(pattern, server_state_detail::FolderName(parent), name);
        return server_state_detail::FillPattern(pattern, server_state_detail::FolderName(server_state_detail::ParentFolder(parent)),
                                                inner);
    }
    return server_state_detail::FillPattern(pattern, server_state_detail::FolderName(parent), name);
}

CString CServerState::FindShareName(const CString& folder) const
{
    std::lock_guard guard(m_sharesMutex);
    for (const auto& entry : m_sharedFolders) {
        if (entry.folder.Str() == folder.Str())
            return entry.shareName;
    }
    return CString();
}

// The caller must hold m_sharesMutex, as the list is changed here without locking.
CString CServerState::CreateShareNamed(const CString& folder, const CString& shareName)
{
    CFileSharing sharing(GetApplicationName());
    CString line;
    switch (sharing.AddShare(folder, shareName)) {
    case 1:
        line.Format("[I] Created share '%s' for folder '%s'", shareName.GetString(), folder.GetString());
        AddServerMessage(line);
        m_sharedFolders.push_back({folder, shareName, true});
        return shareName;
    // A share that was there already is used but marked as not made by this run, which keeps
    // RemoveShares from taking it away.
    case 2:
        line.Format("[I] Share '%s' for folder '%s' already exists", shareName.GetString(), folder.GetString());
        AddServerMessage(line);
        if (FindShareName(folder).IsEmpty())
            m_sharedFolders.push_back({folder, shareName, false});
        return shareName;
    default:
        line.Format("[E] Unable to created share '%s' for folder '%s'", shareName.GetString(), folder.GetString());
        AddServerMessage(line);
        return CString();
    }
}

CString CServerState::CreateShare(const CString& folder)
{
    if (folder.IsEmpty())
        return CString();
    // One creation at a time: the worker and the encoder thread both rewrite paths.
    std::lock_guard guard(m_sharesMutex);
    // Looked up again under the lock, because another thread may have shared the folder since the
    // caller's own lookup. The mutex is recursive as FindShareName locks it too.
    const CString known = FindShareName(folder);
    if (!known.IsEmpty())
        return known;
    if (!IsDirectory(folder.GetString())) {
        CString line;
        line.Format("[E] Folder '%s' does not exist. Unable to create share", folder.GetString());
        AddServerMessage(line);
        return CString();
    }
    return CreateShareNamed(folder, MakeShareName(folder));
}

void CServerState::CreateProjectShare()
{
    const CString folder = GetProjectFolder();
    if (folder.IsEmpty())
        return;
    std::lock_guard guard(m_sharesMutex);
    if (!FindShareName(folder).IsEmpty())
        return;
    if (!IsDirectory(folder.GetString())) {
        CString line;
        line.Format("[E] Folder '%s' does not exist. Unable to create share", folder.GetString());
        AddServerMessage(line);
        return;
    }
    // Uses the plain folder name, "P1" for "D:\Jobs\P1", where CreateShare would put the parent's
    // name in front. SetUpShares looks for this same name.
    CreateShareNamed(folder, server_state_detail::FolderName(folder));
}

// Goes by share names and comments alone and does not consult m_sharedFolders, so it belongs
// before this run makes its first share; later it would remove the run's own shares as leftovers.
void CServerState::SetUpShares()
{
    const CString projectName = server_state_detail::FolderName(GetProjectFolder());
    if (projectName.IsEmpty())
        return;
    const CString application = GetApplicationName();
    std::vector<CString> names;
    for (const char* subFolder : server_state_detail::kLeftoverSubFolders)
        names.push_back(server_state_detail::FillPattern(server_state_detail::ShareNamePattern(), projectName, subFolder));
    names.push_back(projectName);
    CFileSharing sharing(application);
    for (const auto& name : names) {
        // Only our own leftovers: a share another program made under the same
        // name stays.
        const auto comment = sharing.GetShareComment(name);
        if (!comment || comment->Str() != application.Str())
            continue;
        if (sharing.RemoveShare(name)) {
            CString line;
            line.Format("[I] Successfully removed previous share '%s'", name.GetString());
            AddServerMessage(line);
        }
    }
}

// The count leaves out the project share: with that one, two folder shares made by this run and
// one found existing, the result is 2. A failed removal is logged and not counted, and its entry
// is forgotten like the others.
int CServerState::RemoveShares()
{
    std::lock_guard guard(m_sharesMutex);
    CFileSharing sharing(GetApplicationName());
    const CString projectFolder = GetProjectFolder();
    auto removeOne = [&sharing](const sSharedFolder& entry) {
        CString line;
        const bool removed = sharing.RemoveShare(entry.shareName);
        line.Format(removed ? "[I] Removed share '%s' for folder '%s'" : "[E] Unable to remove share '%s' for folder '%s'",
                    entry.shareName.GetString(), entry.folder.GetString());
        AddServerMessage(line);
        return removed;
    };
    for (const auto& entry : m_sharedFolders) {
        if (entry.madeByThisRun && !projectFolder.IsEmpty() && entry.folder.Str() == projectFolder.Str())
            removeOne(entry);
    }
    int count = 0;
    for (const auto& entry : m_sharedFolders) {
        // The project folder was dealt with in the first loop. With an empty project folder
        // nothing is skipped here and every entry is handled in this loop.
        if (!projectFolder.IsEmpty() && entry.folder.Str() == projectFolder.Str())
            continue;
        if (!entry.madeByThisRun) {
            CString line;
            line.Format("[D] Kept share '%s' for folder '%s': it was there before", entry.shareName.GetString(),
                        entry.folder.GetString());
            AddServerMessage(line);
            continue;
        }
        if (removeOne(entry))
            ++count;
    }
    m_sharedFolders.clear();
    return count;
}

// With share "P1" on "D:\Jobs\P1", the path "D:\Jobs\P1\Database\a.db" splits into folder and
// file, the rest is "Database", and host "HOST" gives "\\HOST\P1\Database\a.db". Without a
// configured share the folder's own share is used: "\\HOST\P1_Database\a.db". A text without a
// separator has no folder to share and stays local.
CString CServerState::MakeUncText(const CString& path)
{
    const std::string& text = path.Str();
    const std::size_t separator = Vyk::WinPath::FindLastSeparator(text);
    if (separator == std::string::npos)
        return CString();
    const CString folder(text.substr(0, separator));
    const std::string file = text.substr(separator + 1);
    const std::string host = GetHostName().Str();
    const CString shareName = GetShareName();
    std::string unc;
    if (!shareName.IsEmpty()) {
        const CString sharePath = GetSharePath();
        CString rest;
        if (sharePath.IsEmpty() || !IsPathInFolder(folder, sharePath, &rest))
            return CString();
        unc = "\\\\" + host + "\\" + shareName.Str() + "\\";
        if (!rest.IsEmpty())
            unc += rest.Str() + "\\";
        unc += file;
    }
    else {
        // This branch may create a share on the first path from a folder; later paths from it find
        // the remembered name.
        CString share = FindShareName(folder);
        if (share.IsEmpty())
            share = CreateShare(folder);
        if (share.IsEmpty())
            return CString();
        unc = "\\\\" + host + "\\" + share.Str() + "\\" + file;
    }
    return CString(server_state_detail::WithBackslashes(unc));
}

bool CServerState::BuildUncPath(char* path, std::size_t capacity)
{
    // The smaller of the caller's size and 260 bounds both the reading and the writing.
    capacity = std::min(capacity, server_state_detail::kMaxPathBuffer);
    if (path == nullptr || capacity == 0)
        return false;
    const std::size_t length = ::strnlen(path, capacity);
    if (length == capacity) // no NUL inside the buffer: not a path
        return false;
    const CString unc = MakeUncText(CString(path, static_cast<int>(length)));
    // The terminating NUL counts too: with 260 bytes a UNC text of 259 characters fits and one of
    // 260 does not. The check comes before the copy, so a refused path keeps its old content.
    if (unc.IsEmpty() || static_cast<std::size_t>(unc.GetLength()) + 1 > capacity)
        return false;
    std::memcpy(path, unc.GetString(), static_cast<std::size_t>(unc.GetLength()) + 1);
    return true;
}

bool CServerState::ToUncPath(CString& path)
{
    const CString unc = MakeUncText(path);
    if (unc.IsEmpty())
        return false;
    path = unc;
    return true;
}

std::vector<sSharedFolder> CServerState::GetSharedFolders() const
{
    std::lock_guard guard(m_sharesMutex);
    return m_sharedFolders;
}

// Shares that were made stay in the system, but RemoveShares no longer knows them afterwards.
void CServerState::ClearSharedFolders()
{
    std::lock_guard guard(m_sharesMutex);
    m_sharedFolders.clear();
}
