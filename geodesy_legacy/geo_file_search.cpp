/*
 * Locates geoid, shift and list files by testing candidate paths in a fixed order. Most lookups
 * cut the given path down to its file title, add a subfolder and walk the data folders; the
 * project-aware one goes on to a secondary root and the project folder. They differ on a miss:
 * some return the bare name or a likely path, others an empty string, so a non-empty result does
 * not always mean that the file exists.
 */
#include "geodesy_legacy/geo_file_search.h"

#include "core/file_functions.h"
#include "platform/win/codepage.h"
#include "settings/data_folders.h"
#include "settings/project_settings.h"
#include "settings/vyk_registry.h"

#include <algorithm>
#include <filesystem>

namespace {

// The order is the priority: a file present in several folders is taken from the earliest one
// listed.
constexpr int kSearchFolders[] = {27, 23, 25, 22};
constexpr DWORD kGeoidFolderType = 0x80000;

CString DataFolder(int id)
{
    std::string path;
    GetDataFolderPath(id, path, false, false);
    // The folder arrives as UTF-8, while the CString paths here hold ANSI text.
    return CString(win::Utf8ToAnsi(path));
}

CString Candidate(const CString& folder, const CString& sub, const CString& name)
{
    CString text;
    text.Format("%s\\%s\\%s", folder.GetString(), sub.GetString(), name.GetString());
    return text;
}

// Appends one path per line without clearing, so a single list can collect the misses of several
// searches.
void AddTried(CString& triedPaths, const CString& candidate)
{
    triedPaths += candidate;
    triedPaths += "\n";
}

// The data folders in search order: the first candidate that exists, else
// empty; every miss goes into tried when given.
CString SearchDataFolders(const CString& name, const CString& sub, CString* triedPaths)
{
    for (const int id : kSearchFolders) {
        const CString candidate = Candidate(DataFolder(id), sub, name);
        if (GeoFileExists(candidate))
            return candidate;
        if (triedPaths != nullptr)
            AddTried(*triedPaths, candidate);
    }
    return CString();
}

// Candidate puts in its own separators, so "\Geoid\" must become "Geoid". Inner backslashes go as
// well: "a\b" becomes "ab".
CString WithoutBackslashes(CString text)
{
    text.Remove('\\');
    return text;
}

CString ReadExtensionSetting(const char* name, const char* fallback)
{
    CString value;
    CVYKRegistry registry(2, 1, HKEY_CURRENT_USER);
    // The fallback serves only when the read reports failure.
    if (!registry.ReadCString(name, value))
        return fallback;
    return value;
}

} // namespace

bool GeoFileExists(const CString& path)
{
    if (path.IsEmpty())
        return false;
    std::error_code error;
    // The overload with an error code reports failures there instead of throwing. A folder counts
    // as existing too.
    const auto status = std::filesystem::status(win::ToSystemPath(path.View()), error);
    return std::filesystem::exists(status);
}

CString FindGeodeticListFile(const char* fileName)
{
    // The name as given wins, and a relative one is resolved against the working directory.
    if (GeoFileExists(fileName))
        return fileName;
    std::string folder;
    GetDataFolderPath(23, folder, false, true);
    // No separator is inserted here, unlike in Candidate, so the folder text must already end with
    // one.
    const CString inDataFolder = CString(win::Utf8ToAnsi(folder)) + fileName;
    if (GeoFileExists(inDataFolder))
        return inDataFolder;
    std::error_code error;
    // On Linux this link points to the running program; where it cannot be read, the step is
    // skipped.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const CString beside(win::Utf8ToAnsi((program.parent_path() / fileName).string()));
        if (GeoFileExists(beside))
            return beside;
    }
    // A miss still yields the data folder path, so callers must check that the file exists.
    return inDataFolder;
}

CString FileTitleFromPath(const CString& path, bool stripExtension)
{
    // Either separator may come last. With neither, both searches give -1 and Mid(0) keeps the
    // whole text.
    const int separator = std::max(path.ReverseFind('\\'), path.ReverseFind('/'));
    CString title = path.Mid(separator + 1);
    if (stripExtension) {
        const int dot = title.ReverseFind('.');
        if (dot >= 0)
            title = title.Left(dot);
    }
    return title;
}

// The folder is dropped from the result: "C:\x\a.old" with "bin" gives "a.bin". An empty extension
// keeps the old one, giving "a.old".
CString ReplaceFileExtension(const CString& path, const CString& extension)
{
    if (extension.IsEmpty())
        return FileTitleFromPath(path, false);
    CString name = FileTitleFromPath(path, true);
    if (extension[0] != '.')
        name += ".";
    return name + extension;
}

CString FindGeoidFileInDataFolders(const CString& fileName, CString& triedPaths, const CString& subFolder)
{
    const CString name = FileTitleFromPath(fileName, false);
    if (name.IsEmpty())
        return name;
    // Names ending in these two spellings come back at once, with no search and nothing added to
    // triedPaths.
    const CString ending = name.Right(3);
    if (ending == "dll" || ending == "DLL")
        return name;
    const CString sub = WithoutBackslashes(subFolder.IsEmpty() ? GeoidFolderName() : subFolder);
    const CString found = SearchDataFolders(name, sub, &triedPaths);
    return found.IsEmpty() ? name : found;
}

CString FindGeoidFile(const CString& fileName, const CString& subFolder)
{
    CString tried;
    return FindGeoidFileInDataFolders(fileName, tried, subFolder);
}

CString FindModelFileWithProject(const CString& fileName, CString& triedPaths, const CProjectSettings* project)
{
    const CString name = FileTitleFromPath(fileName, false);
    if (name.IsEmpty())
        return name;
    // A miss here returns the bare name, hence the second existence test, which can still succeed
    // in the working directory. Otherwise that bare name joins the tried list after the folders.
    const CString candidate = FindGeoidFileInDataFolders(name, triedPaths, CString());
    if (GeoFileExists(candidate))
        return candidate;
    AddTried(triedPaths, candidate);
    if (project == nullptr)
        return CString();

    const CString sub = WithoutBackslashes(CProjectSettings::GetSubFolder(kGeoidFolderType));
    const ConsoleGlobalSettings settings = project->GetSettings();
    const CString secondaryRoot = project->GetSecondaryRootFolder();
    // When the mask has this bit, or there is no secondary root, the search goes straight to the
    // project folder and lists no secondary path.
    if ((settings.m_dwFolderMask & kGeoidFolderType) == 0 && !secondaryRoot.IsEmpty()) {
        const CString secondary = Candidate(secondaryRoot, sub, name);
        if (GeoFileExists(secondary))
            return secondary;
        AddTried(triedPaths, secondary);
    }
    const CString inProject = Candidate(project->GetProjectFolder(), sub, name);
    if (GeoFileExists(inProject))
        return inProject;
    AddTried(triedPaths, inProject);
    return CString();
}

CString FindGeoidFileInProject(const CString& fileName, const CProjectSettings* project)
{
    CString tried;
    return FindModelFileWithProject(fileName, tried, project);
}

CString FindShiftFile(const CString& fileName, const CString& subFolder)
{
    const CString name = FileTitleFromPath(fileName, false);
    if (name.IsEmpty())
        return name;
    // Without a subfolder from the caller, the file's extension decides it. Misses are not
    // recorded in this search.
    const CString sub = WithoutBackslashes(subFolder.IsEmpty() ? ShiftSubFolderForFile(name) : subFolder);
    const CString found = SearchDataFolders(name, sub, nullptr);
    return found.IsEmpty() ? name : found;
}

CString FindShiftFileOrEmpty(const CString& fileName, const CProjectSettings*)
{
    const CString name = FileTitleFromPath(fileName, false);
    if (name.IsEmpty())
        return name;
    const CString candidate = FindShiftFile(name, CString());
    // Turns the bare name that FindShiftFile returns on a miss into an empty string, unless that
    // name exists in the working directory.
    return GeoFileExists(candidate) ? candidate : CString();
}

CString ShiftSubFolderForFile(const CString& fileName)
{
    const CString extension = GetExtension(fileName, FALSE);
    // The comparison has no dot, so it relies on GetExtension leaving it out. Case is ignored:
    // "GRID.LAS" leads to "NadCon".
    if (extension.GetLength() > 2 && (extension.CompareNoCase("las") == 0 || extension.CompareNoCase("los") == 0))
        return "NadCon";
    return "Shift";
}

CString GetProjectGeoidFileExt()
{
    return ReadExtensionSetting("ProjectGeoidFileExt", "zkfvom");
}

CString GetProjectShiftFileExt()
{
    return ReadExtensionSetting("ProjectShiftFileExt", "zkfhom");
}

// The default for FindGeoidFileInDataFolders; the secondary and project folders take their
// subfolder from CProjectSettings::GetSubFolder instead.
CString GeoidFolderName()
{
    return "Geoid";
}
