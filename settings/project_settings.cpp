/*
 * Keeps one project's settings in memory, loads them from the binary settings file and the XML
 * metadata beside it, and derives folders, file filters and colours for its callers. A load works
 * on copies and swaps them in after success, so a failed one leaves the last good settings and CRS
 * text in place. An optional watcher thread repeats the load when an event is set. m_loadLock
 * spans a whole load or reset, while m_lock guards the fields for short moments; where both are
 * needed, m_loadLock is taken first.
 */
#include "settings/project_settings.h"

#include "cad/zkf_file_types/zkf_file_types.h"
#include "core/file_functions.h"
#include "core/file_version.h"
#include "core/program_messages.h"
#include "core/text_file.h"
#include "core/unicode.h"
#include "core/vlog.h"
#include "platform/kernel/kernel_objects.h"
#include "platform/kernel/thread.h"
#include "platform/mfc/carchive.h"
#include "platform/mfc/cexception.h"
#include "platform/mfc/cfile.h"
#include "platform/win/codepage.h"
#include "settings/project_metadata.h"
#include "settings/project_services.h"
#include "settings/vyk_registry.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

IMPLEMENT_DYNCREATE(CProjectSettings, CObject)

namespace {

constexpr int kMaxErrorTextLength = 260;
// The watcher lets the console finish writing before it clears the event,
// and paces retries of a file it cannot load yet.
constexpr DWORD kSettleDelayMs = 100;
constexpr DWORD kFirstRetryDelayMs = 250;
constexpr DWORD kMaxRetryDelayMs = 5000;

// One kind of project file. The type is a single bit, so it can be tested against the folder mask;
// subFolder begins with a backslash and is appended to a root that has none at its end; pattern
// may list several wildcards, parted by semicolons.
struct sFolderType {
    DWORD type;
    const char* subFolder;
    const char* description;
    std::string pattern;
    bool allFiles;
    std::string extension;
};

// Several types may share a folder and differ in their files: 0x2 and 0x8000 both lead to
// \DxfToVxf, one for *.vxf and the other for *.dxf. A new row needs a bit of its own, because the
// lookup stops at the first match.
std::vector<sFolderType> BuildFolderTable()
{
    namespace zkf = Vyk::zkf;
    const auto& line = zkf::extension_for_type(zkf::line_planning);
    const auto& model = zkf::extension_for_type(zkf::vertical_model);
    const auto& annotation = zkf::extension_for_type(zkf::annotation);
    const std::string linePattern = "*." + line + "; *." + zkf::extension_for_type(zkf::area) + "; *." +
                                    zkf::extension_for_type(zkf::background) + "; *." +
                                    zkf::extension_for_type(zkf::contour_or_sounding) + "; *." +
                                    zkf::extension_for_type(zkf::design_model) + "; *.pro";
    return {
        {0x1, "\\Database", "VYK Databases", "*.db", false, "db"},
        {0x2, "\\DxfToVxf", "VXF Files", "*.vxf", true, "vxf"},
        {0x4, "\\GridData", "Sounding Grid Files", "*.statgrid; *.dyngrid", false, "statgrid"},
        {0x8, "\\LineData", "Line Data Files", linePattern, false, line},
        {0x10, "\\Tide", "Tide Files", "*.vtf; *.vkd", false, "vtf"},
        {0x20, "\\Mapping", "Project Files", "*.pro", false, "pro"},
        {0x40, "\\Support", "Support Files", "*.lsf; *.shp; *.par; *.asc; *.vplot", true, ""},
        {0x80, "\\Graphics", "All Graphic Files", "*.*", false, ""},
        {0x100, "\\DtmData", "DTM Files", "*.vpd; *.pts; *.txt", true, ""},
        {0x200, "\\Export", "Export Files", "*.txt", true, "txt"},
        {0x400, "\\Import", "All Import Files", "*.*", false, ""},
        {0x800, "\\LogFiles", "Log Files", "*.log", true, "log"},
        {0x1000, "\\Results", "Results Files", "*.res", false, "res"},
        {0x2000, "\\TEMP", "All Files", "*.*", false, ""},
        {0x4000, "\\Database", "VYK Databases", "*.db", false, "db"},
        {0x8000, "\\DxfToVxf", "DXF Files", "*.dxf", true, "dxf"},
        {0x10000, "\\Export\\PRO", "Export Pro Files", "*.pro", true, "pro"},
        {0x20000, "\\Export\\Donar", "Export Donar Files", "*.dia", true, "dia"},
        {0x40000, "\\Export\\VMX", "Export XML Files", "*.xml", true, "xml"},
        {0x80000, "\\Geoid", "Geoid Files", "*." + model + "; *.bin", false, model},
        {0x100000, "\\Settings", "Settings", "*.xml", true, "xml"},
        {0x200000, "\\Settings\\Display", "Display Settings", "*.xml", true, "xml"},
        {0x400000, "\\Settings\\LogFile", "Generic Layout Files", "*.xml", false, "xml"},
        {0x800000, "\\Settings\\Export", "Generic Layout Files", "*.xml", false, "xml"},
        {0x1000000, "\\Annotations", "Annotation Files", "*." + annotation, false, annotation},
        {0x2000000, "\\Recordings", "Recordings", "*.*", false, ""},
        {0x4000000, "\\Settings\\VesselTypes", "Vessel Types", "*.*", false, ""},
        {0x8000000, "\\Tide\\TideDefinition", "Tide Definition Files", "*.vtf", false, "vtf"},
        {0x10000000, "\\Tide\\TideData", "Tide Data Files", "*.vkd", false, "vkd"},
        {0x20000000, "\\Annotations\\Icons", "Icon Files", "*.png", false, "png"},
        {0x40000000, "\\VNK", "ENC Overlay Files", "*.vnk; *.000", false, "vnk"},
    };
}

// Compares the whole value, not single bits: 0x3 matches no row although 0x1 and 0x2 exist. An
// unknown type, 0 included, gets the project settings row, whose empty subfolder stands for the
// project folder itself. The table is built on the first call and kept, so the returned reference
// stays valid after the return.
const sFolderType& FindFolderType(DWORD type)
{
    static const std::vector<sFolderType> table = BuildFolderTable();
    static const sFolderType projectSettings = {0, "", "Project Settings", "*.vkn", false, ""};
    const auto found = std::find_if(table.begin(), table.end(), [type](const auto& entry) { return entry.type == type; });
    return found != table.end() ? *found : projectSettings;
}

// Takes no lock; the caller passes settings that cannot change during the call, either its own
// copy or the shared block with m_lock held.
CString FolderPath(DWORD type, BOOL trailingBackslash, const CString& projectFolder,
                   const ConsoleGlobalSettings& settings)
{
    const CString sub = CProjectSettings::GetSubFolder(type);
    // The project folder comes back as it was passed in, whatever trailingBackslash says.
    if (sub.IsEmpty())
        return projectFolder;
    // A folder moves to the secondary root when its type is movable, such a root is set and its
    // mask bit is clear. With the mask 0x710A85B the bit 0x4 is clear, so \GridData moves if it is
    // movable, while 0x8 is set and keeps \LineData in the project.
    const bool movable = (type & ~PROJECT_FOLDERS_MOVABLE) == 0;
    const bool keptInProject = (settings.m_dwFolderMask & type) == type;
    const bool secondary = movable && !settings.m_strSecondaryRootFolder.IsEmpty() && !keptInProject;
    CString path = (secondary ? settings.m_strSecondaryRootFolder : projectFolder) + sub;
    if (trailingBackslash)
        path += '\\';
    return path;
}

std::u16string WidePath(const CString& path)
{
    return Utf8ToUtf16(AnsiToUtf8(path));
}

std::string FixedText(const char* field, std::size_t size)
{
    // A field filled to its last byte has no terminating zero, so the length is searched only
    // within the field.
    return AnsiToUtf8(CString(field, static_cast<int>(strnlen(field, size))));
}

// Cuts a text that does not fit the field, never inside a UTF-8 sequence.
template <std::size_t N>
void SetFixedText(char (&field)[N], const std::string& utf8, const char* name)
{
    std::string text = Utf8ToAnsiString(utf8);
    if (text.size() >= N)
    {
        // One byte is left for the terminating zero. text[length] is the first byte dropped; while
        // it is a continuation byte, the cut would split a character and moves back. With N = 260
        // and a three-byte character at 258 to 260, the length goes from 259 to 258 and the whole
        // character is dropped.
        std::size_t length = N - 1;
        if (win::AnsiCodePage() == win::CP_UTF8)
            while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
                --length;
        text.resize(length);
        VLog::Print(VLog::Warning, "The project %s is longer than %zu bytes and was cut.", name, N - 1);
    }
    // Clearing the whole field first gives the text its terminating zero and removes the tail of a
    // longer old text, which would otherwise go into the settings file, where the field is written
    // at full size.
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), text.size());
}

// The CRS text of the project database, when asked for and not yet known.
bool ResolveCrsText(const CString& projectFolder, const ConsoleGlobalSettings& settings, CString& crsText)
{
    if (!crsText.IsEmpty())
        return false;
    CString databasePath;
    if (!settings.m_strDatabaseFileName.IsEmpty())
        databasePath = FolderPath(PROJECT_FOLDER_DATABASE, TRUE, projectFolder, settings) +
                       settings.m_strDatabaseFileName;
    // Without a database name the path is empty and the service is still asked.
    const std::string wkt = Vyk::ProjectServices::ResolveCrsText(WidePath(databasePath), 0);
    if (wkt.empty())
        return false;
    crsText = Utf8ToAnsi(wkt);
    return true;
}

// A value present in the metadata wins over the one from the settings file; an absent one leaves
// it alone. Metadata that could not be read has no values at all, so it changes nothing.
void MergeMetadata(const ProjectMetadata& metadata, ConsoleGlobalSettings& settings, CString& crsText)
{
    if (const auto user = metadata.GetUser())
        settings.m_strUserName = Utf8ToAnsi(*user);
    if (const auto surveyType = metadata.GetSurveyType())
        SetFixedText(settings.m_szSurveyType, *surveyType, "survey type");
    if (const auto description = metadata.GetDescription())
        SetFixedText(settings.m_szDescription, *description, "description");
    if (const auto crs = metadata.GetCrsWkt())
        crsText = Utf8ToAnsi(*crs);
    if (const auto jobNumber = metadata.GetJobNumber())
        settings.m_strJobNumber = Utf8ToAnsi(*jobNumber);
}

// Every load reads the file again (the watcher too): a damaged file is said
// at the first load that finds it so, and again only after it read well.
void SayDamagedMetadataOnce(const std::string& file, bool damaged)
{
    // Shared by all CProjectSettings objects in the program, whose loads may run on different
    // threads.
    static std::mutex mutex;
    static std::set<std::string> said;
    std::lock_guard guard(mutex);
    if (!damaged) {
        said.erase(file);
        return;
    }
    // insert reports whether the path is new in the set. A file found damaged, damaged, good and
    // damaged again is reported at the first and the fourth load.
    if (said.insert(file).second)
        Vyk::AddProgramMessage("[E] The project metadata file " + file +
                               " could not be read: its values are not used and it is left as it is.");
}

// The setters only mark values as changed, and the file is written by the save at the end. An
// empty setting makes no element, since the setters take an empty text as no value.
void CreateMetadata(const std::u16string& metadataPath, const ConsoleGlobalSettings& settings,
                    const CString& crsText)
{
    ProjectMetadata metadata(metadataPath);
    metadata.SetUser(AnsiToUtf8(settings.m_strUserName));
    metadata.SetSurveyType(FixedText(settings.m_szSurveyType, sizeof settings.m_szSurveyType));
    metadata.SetDescription(FixedText(settings.m_szDescription, sizeof settings.m_szDescription));
    metadata.SetCrsWkt(AnsiToUtf8(crsText));
    metadata.SetJobNumber(AnsiToUtf8(settings.m_strJobNumber));
    CFileVersion version;
    CString application;
    application.Format("%s %s", version.GetProductName().GetString(), version.GetProductVersion().GetString());
    metadata.SetLastOpenedApp(AnsiToUtf8(application));
    // The destructor would save as well, but it cannot report a failure; the explicit call can.
    if (!metadata.Save())
        Vyk::AddProgramMessage("[E] The project metadata file " + Vyk::to_system_path(metadataPath).string() +
                               " could not be saved.");
}

} // namespace

// Goes through the causes in the order in which they depend on each other: the path comes from the
// registry, so an unreadable registry is named before a missing path, and a missing path before
// the file itself.
CString CProjectSettings::DescribeLoadFailure() const
{
    const CString registry = Utf8ToAnsi(Vyk::registry::StoreFilePath());
    if (Vyk::registry::CurrentStoreAccess() == Vyk::registry::StoreAccess::Unreadable)
        return "The registry file \"" + registry + "\" could not be read: it is damaged or out of reach";
    const CString path = GetSettingsFilePath();
    if (path.IsEmpty())
        return "The registry file \"" + registry + "\" names no project settings file";
    // Named as the system spells it, not as the ANSI path is held.
    CString shown = path;
    shown.Replace('\\', '/');
    return "The project settings file \"" + shown + "\" could not be read";
}

CProjectSettings::CProjectSettings(BOOL watch, int mode)
    : m_nMode(mode), m_settings(std::make_unique<ConsoleGlobalSettings>())
{
    // Must come before the load, which starts from a copy of the current settings; if the first
    // load fails, these defaults are what the getters return.
    Reset();
    CString path;
    if (mode == 1)
        CVYKRegistry(CString("Project"), 3, 0, HKEY_CURRENT_USER).ReadCString(LastProjectValueName, path);
    else
        CVYKRegistry(0, 0, HKEY_CURRENT_USER).ReadCString(SettingsFileValueName, path);
    {
        // The load below is given no path and takes the one stored here.
        std::lock_guard guard(m_lock);
        m_strPath = path;
    }
    // A failure does not leave the constructor: it is logged and kept for GetLastLoadError. Reset
    // has just switched error reporting off, so no message box is allowed at this point.
    LoadSettingsFile(nullptr);
    // Started last, because the thread calls into this object straight away when the event is
    // already set.
    if (watch)
        StartWatcher();
}

CProjectSettings::~CProjectSettings()
{
    // The thread uses this object's members, so it has to be joined before they are destroyed.
    StopWatcher();
    Reset();
}

void CProjectSettings::Reset()
{
    // Waits for a running load to end; otherwise that load could swap its result in over the fresh
    // defaults. The path, project folder, project name, CRS text and last error are kept.
    std::lock_guard loadGuard(m_loadLock);
    auto fresh = std::make_unique<ConsoleGlobalSettings>();
    ResetConsoleGlobalSettings(*fresh, m_nMode);
    std::lock_guard guard(m_lock);
    m_settings = std::move(fresh);
    m_nFileState = eFileStateCurrent;
    m_bReportErrors = FALSE;
}

void CProjectSettings::SetReportErrors(BOOL report)
{
    std::lock_guard guard(m_lock);
    m_bReportErrors = report;
}

// Returns 1 on success and 0 on failure; a null path reloads the current file. Callers and the
// watcher thread take turns through m_loadLock, so an older load cannot finish late and replace
// the result of a newer one.
int CProjectSettings::LoadSettingsFile(const char* path, BOOL resolveCrsText)
{
    std::lock_guard loadGuard(m_loadLock);
    CString filePath = path != nullptr ? CString(path) : GetSettingsFilePath();
    filePath.Replace('/', '\\');

    // The new settings are read into copies and swapped in only when all went well.
    std::unique_ptr<ConsoleGlobalSettings> settings;
    CString crsText;
    int fileState = 0;
    {
        std::lock_guard guard(m_lock);
        // Folder and name follow the requested path even if the load then fails, unlike the
        // settings, which stay those of the last good load.
        m_strProjectFolder = GetFolderFromPath(filePath, TRUE);
        m_strProjectName = GetFileTitleFromPath(m_strProjectFolder, TRUE);
        // Starting from the current block carries over what the file does not hold, such as
        // m_nUnstored.
        settings = std::make_unique<ConsoleGlobalSettings>(*m_settings);
        crsText = m_strCrsText;
        fileState = m_nFileState;
    }
    const auto error = TryReadFile(filePath, *settings, crsText, fileState, resolveCrsText != FALSE);

    int mask = 0;
    {
        std::lock_guard guard(m_lock);
        // Taken over on failure too: after a file with too new a version the state says so while
        // the old settings stay in use. If the file could not even be opened, the state is the one
        // from before.
        m_nFileState = fileState;
        if (!error)
        {
            m_settings = std::move(settings);
            m_strCrsText = crsText;
            m_lastError = {};
            return 1;
        }
        mask = m_bReportErrors ? VLog::AllowMessageBox : 0;
        m_lastError = *error;
    }
    // Outside the lock: a message box may wait for the user.
    VLog::Write(mask, VLog::Error, AnsiToUtf8(error->message));
    return 0;
}

// Turns whatever the read throws into a returned error. MFC exceptions arrive as pointers: the
// derived types have to be caught before CException, and each is deleted once its fields have been
// copied out. The first member of the error is true when the cause is a CArchiveException code and
// false when it is a CFileException code.
std::optional<CProjectSettings::sLoadError> CProjectSettings::TryReadFile(const CString& path,
                                                                         ConsoleGlobalSettings& settings,
                                                                         CString& crsText, int& fileState,
                                                                         bool resolveCrsText)
{
    try
    {
        ReadFile(path, settings, crsText, fileState, resolveCrsText);
        return std::nullopt;
    }
    catch (CArchiveException* e)
    {
        // The text is cut before the hint is added, so a long path cannot push the hint out.
        sLoadError error{true, e->m_cause, e->m_strFileName, e->GetErrorMessage().Left(kMaxErrorTextLength)};
        if (e->m_cause == CArchiveException::badSchema)
            error.message += "\nIncompatible file version detected.\n";
        else if (e->m_cause == CArchiveException::badIndex)
            error.message += "\nCorrupt VKN file detected.\n";
        e->Delete();
        return error;
    }
    catch (CFileException* e)
    {
        sLoadError error{false, e->m_cause, e->m_strFileName, e->GetErrorMessage()};
        e->Delete();
        return error;
    }
    catch (CException* e)
    {
        sLoadError error{false, CFileException::genericException, path, e->GetErrorMessage()};
        e->Delete();
        return error;
    }
    catch (const std::exception& e)
    {
        // Nothing may escape: the watcher thread loads too.
        return sLoadError{false, CFileException::genericException, path, CString(e.what())};
    }
}

void CProjectSettings::ReadFile(const CString& path, ConsoleGlobalSettings& settings, CString& crsText,
                                int& fileState, bool resolveCrsText)
{
    // Asks that nobody else may write while the file is read, so its contents cannot change
    // halfway through. A file that does not open throws here, before any member is touched.
    CFile file(path, CFile::modeRead | CFile::shareDenyWrite);
    {
        std::lock_guard guard(m_lock);
        // Remembered once the file is open, even if its contents are then refused. A path that
        // does not open therefore never replaces the one the watcher reloads, while a half-written
        // file is tried again under its own path.
        m_strPath = path;
    }
    CArchive archive(&file, CArchive::load, 4096);
    try
    {
        LoadConsoleGlobalSettings(archive, settings, fileState);
    }
    catch (CArchiveException*)
    {
        // Abort lets go of the file without throwing, where a normal close could raise a second
        // exception. The bare throw passes the same pointer on to TryReadFile, which deletes it.
        archive.Abort();
        throw;
    }
    // Runs after the settings file has been read, so that the metadata values win, and so that a
    // refused settings file never leads to a new metadata file.
    MergeOrCreateMetadata(path, settings, crsText, resolveCrsText);
    archive.Close();
    file.Close();
}

void CProjectSettings::MergeOrCreateMetadata(const CString& path, ConsoleGlobalSettings& settings,
                                             CString& crsText, bool resolveCrsText) const
{
    // FALSE keeps the separator at the end of the folder, so the file name can be appended
    // directly.
    const std::u16string metadataPath = WidePath(GetFolderFromPath(path, FALSE) + ProjectMetadata::FileName);
    if (Vyk::file_exists(Vyk::to_system_path(metadataPath)))
    {
        // A file that cannot be parsed replaces nothing and is not made anew:
        // it stays as it is, said once.
        const ProjectMetadata metadata(metadataPath);
        SayDamagedMetadataOnce(Vyk::to_system_path(metadataPath).string(), metadata.IsFileDamaged());
        MergeMetadata(metadata, settings, crsText);
        return;
    }
    // Only mode 0 creates the metadata file; the other modes just read one that exists.
    if (m_nMode != 0)
        return;
    // The CRS is resolved only on the way to a new metadata file. An existing file without a CRS
    // leaves the text as it was.
    if (resolveCrsText)
        ResolveCrsText(GetFolderFromPath(path, TRUE), settings, crsText);
    CreateMetadata(metadataPath, settings, crsText);
}

CString CProjectSettings::GetSubFolder(DWORD type)
{
    return FindFolderType(type).subFolder;
}

CString CProjectSettings::GetFolderPath(DWORD type, BOOL trailingBackslash) const
{
    // Held during the whole call, because FolderPath reads the settings by reference and a load
    // may swap the block.
    std::lock_guard guard(m_lock);
    return FolderPath(type, trailingBackslash, m_strProjectFolder, *m_settings);
}

CString CProjectSettings::GetDatabaseFolder(BOOL trailingBackslash) const
{
    return GetFolderPath(PROJECT_FOLDER_DATABASE, trailingBackslash);
}

CString CProjectSettings::GetProjectFolder() const
{
    std::lock_guard guard(m_lock);
    return m_strProjectFolder;
}

CString CProjectSettings::GetProjectName() const
{
    std::lock_guard guard(m_lock);
    return m_strProjectName;
}

CString CProjectSettings::GetSecondaryRootFolder() const
{
    std::lock_guard guard(m_lock);
    return m_settings->m_strSecondaryRootFolder;
}

CString CProjectSettings::GetSettingsFilePath() const
{
    std::lock_guard guard(m_lock);
    return m_strPath;
}

CString CProjectSettings::GetCrsText() const
{
    std::lock_guard guard(m_lock);
    return m_strCrsText;
}

int CProjectSettings::GetFileState() const
{
    std::lock_guard guard(m_lock);
    return m_nFileState;
}

// One copy holds values from a single load, while separate getter calls may straddle a reload. It
// includes the 10080-byte scale table, so keep the copy when several fields are needed.
ConsoleGlobalSettings CProjectSettings::GetSettings() const
{
    std::lock_guard guard(m_lock);
    return *m_settings;
}

CProjectSettings::sLoadError CProjectSettings::GetLastLoadError() const
{
    std::lock_guard guard(m_lock);
    return m_lastError;
}

// Builds pairs of label and pattern, each part closed by a bar. Type 0x200 gives "Export Files
// (*.txt)|*.txt|All Files (*.*)|*.*|"; type 0x1 has no second pair.
CString CProjectSettings::GetFileFilter(DWORD type)
{
    const auto& entry = FindFolderType(type);
    CString filter;
    filter.Format("%s (%s)|%s|", entry.description, entry.pattern.c_str(), entry.pattern.c_str());
    if (entry.allFiles)
        filter += "All Files (*.*)|*.*|";
    return filter;
}

CString CProjectSettings::GetFileFilterList(DWORD type, BOOL zeroSeparated)
{
    CString filter = GetFileFilter(type);
    if (!zeroSeparated)
        return filter;
    // The closing bar becomes a zero and one more is added, giving the double zero that ends a
    // Windows filter list. The result has zeros inside, so it has to be handled by its length and
    // not as a C string.
    filter.Replace('|', '\0');
    filter += '\0';
    return filter;
}

// Without a dot, and empty for types that have no single extension, such as 0x40.
CString CProjectSettings::GetDefaultExtension(DWORD type)
{
    return FindFolderType(type).extension;
}

CString CProjectSettings::GetDescription(DWORD type)
{
    return FindFolderType(type).description;
}

COLORREF CProjectSettings::GetS52Color(int token) const
{
    int palette = 0;
    {
        // Only the palette is read under the lock. The colour function belongs to another library
        // and runs without it, so it may call this object's getters.
        std::lock_guard guard(m_lock);
        palette = m_settings->m_nS52Palette;
    }
    return Vyk::ProjectServices::GetS52Color(token, palette);
}

CString CProjectSettings::GetFolderOfPath(const char* path, BOOL withoutSeparator)
{
    return GetFolderFromPath(path, withoutSeparator);
}

CString CProjectSettings::GetFileNameOfPath(const char* path, BOOL withoutExtension)
{
    return GetFileTitleFromPath(path, withoutExtension);
}

void CProjectSettings::StartWatcher()
{
    m_pSettingsChanged = std::make_unique<CConsoleSettingsEvent>(SettingsChangedEventName);
    m_hStopEvent = vyk::kernel::CreateEvent(false, false, "");
    if (m_pSettingsChanged->GetHandle() == nullptr || m_hStopEvent == nullptr)
    {
        // Not fatal: the settings already loaded stay usable and just do not follow later changes.
        // Whatever was created is released by StopWatcher.
        VLog::Write(0, VLog::Error, "The project settings cannot be watched: the events could not be created.");
        return;
    }
    m_watcher = vyk::kernel::StartThread("Settings watch", [this] { WatchSettingsFile(); });
}

// Also works when no thread was started, and a second call does nothing.
void CProjectSettings::StopWatcher()
{
    if (m_watcher.joinable())
    {
        // The watcher waits on the stop event everywhere it pauses, so it ends promptly.
        vyk::kernel::SetEvent(m_hStopEvent);
        m_watcher.join();
    }
    // The handles go only after the join, as the thread waits on both of them.
    if (m_hStopEvent != nullptr)
        vyk::kernel::CloseHandle(m_hStopEvent);
    m_hStopEvent = nullptr;
    m_pSettingsChanged.reset();
}

void CProjectSettings::WatchSettingsFile()
{
    const HANDLE changed = m_pSettingsChanged->GetHandle();
    // The wait reports the index of the event that was set, so this order gives the results below
    // their meaning: 0 is a change, 1 is the stop.
    const HANDLE handles[] = {changed, m_hStopEvent};
    // A pause that ends early on a stop. Any result but a timeout counts as a stop, a failed wait
    // too, so the loop cannot run on without its pauses.
    const auto stopped = [this](DWORD milliseconds) {
        return vyk::kernel::WaitForSingleObject(m_hStopEvent, milliseconds) != WAIT_TIMEOUT;
    };
    DWORD retryDelay = kFirstRetryDelayMs;
    for (;;)
    {
        const DWORD result = vyk::kernel::WaitForMultipleObjects(2, handles, false, INFINITE);
        if (result == WAIT_OBJECT_0 + 1)
            return;
        // A failed wait would most likely fail again at once, so the thread ends instead of
        // filling the log.
        if (result != WAIT_OBJECT_0)
        {
            VLog::Write(0, VLog::Error, "The project settings watcher ended: its wait failed.");
            return;
        }
        if (LoadSettingsFile(nullptr))
        {
            retryDelay = kFirstRetryDelayMs;
            if (stopped(kSettleDelayMs))
                return;
            // Cleared only after a good load; left set, it would make the wait above return at
            // once and the file would be loaded over and over.
            vyk::kernel::ResetEvent(changed);
            continue;
        }
        // The console may still be writing: the event stays set, so try again after a pause.
        if (stopped(retryDelay))
            return;
        // The pauses run 250, 500, 1000, 2000, 4000 and then 5000 ms, until a good load sets them
        // back to 250.
        retryDelay = std::min(retryDelay * 2, kMaxRetryDelayMs);
    }
}

// Values outside 0 to 2, negative ones included, give "N/A".
CString GetGridTypeName(int value)
{
    switch (value)
    {
    case 0:
        return "True";
    case 1:
        return "Grid";
    case 2:
        return "Crd";
    default:
        return "N/A";
    }
}
