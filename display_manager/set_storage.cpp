/*
 * Keeps display sets as folders on disk: each set is a folder below the sets folder, and the set
 * file inside carries the set's name too, so copying or renaming a set has to change both.
 * CContainer holds loaded sets in memory and writes nothing back, while the free functions work on
 * the folders directly. Cloning, backup and restore all run through CopySetFiles and differ in the
 * extensions and in whether the target folder is rebuilt. At start, RestoreStartupDisplaySet picks
 * a set from the options and the active-set file, and creates a default one through
 * CreateDefaultDisplaySet when that file is missing and no user-defined set is asked for.
 */
#include "display_manager/set_storage.h"

#include "core/file_functions.h"
#include "core/locale_info.h"
#include "core/number_text.h"
#include "core/program_messages.h"
#include "core/time_conversions.h"
#include "core/time_text.h"
#include "core/unicode.h"
#include "core/vlog.h"
#include "core/whole_file.h"
#include "display_manager/display_kinds.h"
#include "display_manager/dm_strings.h"
#include "platform/win/read_only.h"
#include "projdb/definition_texts.h"
#include "settings/project_settings.h"
#include "settings/vyk_settings.h"

#include <filesystem>
#include <functional>
#include <sys/stat.h>

namespace set_storage_detail
{

namespace fs = std::filesystem;

// A set file that does not load is renamed before a default set takes its
// place, so the user still has it; false when it could not be moved.
bool KeepSetFileAside(const CString& setFile)
{
    const std::string file = win::ToSystemPath(setFile.View());
    const std::string aside = KeepDamagedFileAside(file);
    // An empty name means the move failed. The false result makes CreateDefaultDisplaySet return
    // before it saves, so the file that did not load is not overwritten.
    if (aside.empty()) {
        Vyk::AddProgramMessage("[E] The display set file " + file +
                               " could not be loaded nor moved aside; it is left as it is.");
        return false;
    }
    Vyk::AddProgramMessage("[E] The display set file " + file + " could not be loaded; it was kept as " + aside +
                           " and a default set takes its place.");
    return true;
}

// Adds a backslash only when the folder does not end with one: "C:\Sets" and "C:\Sets\" both give
// "C:\Sets\A" for the name "A".
CString Join(const CString& folder, const CString& name)
{
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] == '\\')
        return folder + name;
    return folder + "\\" + name;
}

// The error_code form keeps fs::exists from throwing; a path that cannot be examined counts as
// absent.
bool Exists(const CString& path)
{
    std::error_code error;
    return fs::exists(win::ToSystemPath(path), error);
}

// A missing file makes stat fail and so counts as not read-only, which lets CopyOneFile create new
// targets.
bool IsReadOnlyFile(const CString& path)
{
    struct stat info {};
    return ::stat(win::ToSystemPath(path).c_str(), &info) == 0 && win::IsReadOnlyMode(info.st_mode);
}

// Overwrites a writable target only: the permission bits do not stop root,
// and a read-only file (a backup) must stay as it is on every account.
bool CopyOneFile(const CString& source, const CString& target)
{
    if (IsReadOnlyFile(target)) {
        VLog::Print(1, "%s", ("Not overwriting the read-only file " + target).GetString());
        return false;
    }
    std::error_code error;
    // Without overwrite_existing an existing target would be an error. The target's folder must be
    // there already, since copy_file creates none.
    fs::copy_file(win::ToSystemPath(source), win::ToSystemPath(target), fs::copy_options::overwrite_existing, error);
    if (error) {
        VLog::Print(2, "%s", ("Cannot copy " + source + " to " + target + ": " + error.message().c_str()).GetString());
        return false;
    }
    return true;
}

// fs::remove returns false without an error when nothing was there, so a missing file gives false
// here as well.
bool RemoveOneFile(const CString& path)
{
    std::error_code error;
    return fs::remove(win::ToSystemPath(path), error) && !error;
}

// A move that, as on Windows, never replaces an existing target.
bool MovePath(const CString& source, const CString& target)
{
    // fs::rename would replace an existing file by itself, so the check has to come first. A
    // source equal to its target also ends here.
    if (Exists(target))
        return false;
    std::error_code error;
    fs::rename(win::ToSystemPath(source), win::ToSystemPath(target), error);
    return !error;
}

// fs::remove deletes a folder only when it is empty; one that still holds something stays, and the
// result is false.
bool RemoveEmptyFolder(const CString& path)
{
    std::error_code error;
    return fs::remove(win::ToSystemPath(path), error) && !error;
}

// The files of a folder (not below it) ending with ext, as names.
void ListFilesWithExtension(const CString& folder, const CString& ext, CStringArray& names)
{
    // The list is cleared even when the folder is missing, so callers see an empty list and treat
    // it as "no such files".
    names.RemoveAll();
    if (IsDirectory(folder))
        FindFilesRecursive(names, folder, "*" + ext, FALSE, FALSE);
}

// False for a folder without matching files. SetReadOnly stands left of the &&, so a failure does
// not stop the loop: with three files and the second failing, the third is still changed and the
// result is false.
bool SetFilesReadOnlyIn(const CString& setFolder, const CString& ext, bool readOnly)
{
    CStringArray names;
    ListFilesWithExtension(setFolder, ext, names);
    bool ok = names.GetSize() > 0;
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
        ok = SetReadOnly(Join(setFolder, names[i]), readOnly) && ok;
    return ok;
}

void DeleteFolderContents(const CString& setFolder)
{
    // BackupSet leaves its ".bak" files read-only, so the flag is taken off before the tree is
    // deleted. The result is ignored because a set without backups gives false.
    SetFilesReadOnlyIn(setFolder, ".bak", false);
    DeleteFolderTree(setFolder);
}

} // namespace set_storage_detail

namespace dm
{

bool CContainer::Load(const CString& setsFolder)
{
    // Cleared before the folder is checked, so a failed load leaves an empty container and not the
    // sets of an earlier folder.
    m_sets.clear();
    if (!IsDirectory(setsFolder))
        return false;
    CStringArray names;
    ListSubfolders(names, setsFolder, "*.*", FALSE, FALSE);
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
        CSet set;
        // Each folder gets a fresh CSet, so nothing carries over from one that failed to load. The
        // key is the folder's name, whereas AddOrReplaceSet uses the name the set itself holds.
        if (set.Load(set_storage_detail::Join(setsFolder, names[i])))
            m_sets[names[i]] = set;
    }
    return !m_sets.empty();
}

// The pointer leads into the map. It survives changes to other entries, but not a removal or
// renaming of this set or a new Load.
CSet* CContainer::FindSet(const CString& name)
{
    const auto it = m_sets.find(name);
    return it == m_sets.end() ? nullptr : &it->second;
}

bool CContainer::RemoveSet(const CString& name)
{
    return m_sets.erase(name) > 0;
}

void CContainer::AddOrReplaceSet(const CSet& set)
{
    // An existing entry is assigned in place, so a pointer FindSet gave out earlier stays valid
    // and then shows the new content.
    m_sets[set.GetName()] = set;
}

// Changes the entry in memory only; RenameSetFolder does the same for the folder on disk.
bool CContainer::RenameSet(const CString& oldName, const CString& newName)
{
    const auto it = m_sets.find(oldName);
    if (it == m_sets.end())
        return false;
    // The copy is taken before erase, which ends the iterator. Erasing before inserting also makes
    // equal names work: the entry is removed and then put back.
    CSet copy = it->second;
    copy.SetName(newName);
    m_sets.erase(it);
    m_sets[newName] = copy;
    return true;
}

void CContainer::GetSetNames(CStringArray& names) const
{
    // The names come out in the map's key order, not in the order the sets were added.
    names.RemoveAll();
    for (const auto& entry : m_sets)
        names.Add(entry.first);
}

void CContainer::UpdateAvailability(const CAvailableDisplays& available)
{
    for (auto& entry : m_sets)
        entry.second.UpdateAvailability(available);
}

} // namespace dm

bool CopySetFiles(const CString& sourceFolder, const CString& targetFolder, const CString& sourceName,
                  const CString& targetName, const CString& sourceExt, const CString& targetExt, bool recreate)
{
    using namespace set_storage_detail;
    const CString source = Join(sourceFolder, sourceName);
    const CString target = Join(targetFolder, targetName);
    if (recreate) {
        // The source is checked before the target is deleted, so a missing source folder leaves an
        // existing target set untouched. With recreate the two must be different folders, because
        // the target is cleared before the source is listed.
        if (!IsDirectory(source))
            return false;
        if (IsDirectory(target)) {
            DeleteFolderContents(target);
            RemoveEmptyFolder(target);
        }
        if (!CreateFolderPathEx(target))
            return false;
    }
    CStringArray names;
    ListFilesWithExtension(source, sourceExt, names);
    if (names.GetSize() == 0)
        return false;
    bool allCopied = true;
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
        allCopied = CopyOneFile(Join(source, names[i]), Join(target, RemoveExtension(names[i]) + targetExt)) && allCopied;

    // The loop keeps the base names, so cloning "A" to "B" leaves "Settings.Displays.A.xml" in
    // folder B. It is copied to "Settings.Displays.B.xml" and the first one removed, because a set
    // loads only from a file carrying its own name. Backup and restore pass equal names and skip
    // this.
    const CString oldSetFile = Join(target, MakeSetSettingsFileName(sourceName));
    const CString newSetFile = Join(target, MakeSetSettingsFileName(targetName));
    if (sourceName != targetName && Exists(oldSetFile)) {
        allCopied = CopyOneFile(oldSetFile, newSetFile) && allCopied;
        RemoveOneFile(oldSetFile);
    }
    return allCopied;
}

// Only ".xml" files are taken, so the clone starts without the ".bak" files of its source.
// Settings and layout files come along because they end with ".xml" too.
bool CloneSet(const CString& sourceFolder, const CString& targetFolder, const CString& sourceName,
              const CString& targetName)
{
    return CopySetFiles(sourceFolder, targetFolder, sourceName, targetName, ".xml", ".xml", true);
}

bool CloneSetInFolder(const CString& folder, const CString& sourceName, const CString& targetName)
{
    return CloneSet(folder, folder, sourceName, targetName);
}

bool BackupSet(const CString& folder, const CString& name)
{
    // Once the backups are read-only, CopyOneFile refuses to replace them. A second backup
    // therefore adds copies only for files that had none, and returns false if it met an older
    // one.
    const bool copied = CopySetFiles(folder, folder, name, name, ".xml", ".bak", false);
    return SetSetFilesReadOnly(folder, name, ".bak", true) && copied;
}

bool RestoreSetFromBackup(const CString& folder, const CString& name)
{
    const bool copied = CopySetFiles(folder, folder, name, name, ".bak", ".xml", false);
    // copy_file can carry the read-only attribute of the ".bak" over to the ".xml", so the flag is
    // cleared after copying. This runs even when a copy failed, as the call stands left of the &&.
    return SetSetFilesReadOnly(folder, name, ".xml", false) && copied;
}

CString JoinFolderPath(const CString& folder, const CString& name)
{
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] == '\\')
        return folder + name;
    return folder + "\\" + name;
}

void AddSetFolderNames(CStringArray& names, const CString& setsFolder)
{
    // Collected in a list of its own and then appended, so names the caller already has in the
    // list are kept.
    CStringArray folders;
    ListSubfolders(folders, setsFolder, "*.*", FALSE, FALSE);
    names.Append(folders);
}

bool HasSetBackup(const CString& folder, const CString& name)
{
    CStringArray names;
    set_storage_detail::ListFilesWithExtension(set_storage_detail::Join(folder, name), ".bak", names);
    return names.GetSize() > 0;
}

bool SetSetFilesReadOnly(const CString& folder, const CString& name, const CString& ext, bool readOnly)
{
    return set_storage_detail::SetFilesReadOnlyIn(set_storage_detail::Join(folder, name), ext, readOnly);
}

bool DeleteSetFolder(const CString& folder, const CString& name)
{
    const CString setFolder = set_storage_detail::Join(folder, name);
    if (!IsDirectory(setFolder))
        return false;
    set_storage_detail::DeleteFolderContents(setFolder);
    return set_storage_detail::RemoveEmptyFolder(setFolder);
}

bool RenameSetFolder(const CString& folder, const CString& oldName, const CString& newName)
{
    using namespace set_storage_detail;
    const CString oldFolder = Join(folder, oldName);
    if (!IsDirectory(oldFolder))
        return false;
    const CString oldFile = Join(oldFolder, MakeSetSettingsFileName(oldName));
    const CString newFile = Join(oldFolder, MakeSetSettingsFileName(newName));
    // False when the names are equal or the set file could not be moved; the folder is tried all
    // the same, and fileRenamed remembers whether there is a file name to undo.
    const bool fileRenamed = oldName != newName && MovePath(oldFile, newFile);
    // MovePath refuses an existing folder. Renaming "A" to a taken "B" thus first turns the set
    // file into "Settings.Displays.B.xml", fails here and gives the file its old name back below.
    // Equal names fail here too.
    if (MovePath(oldFolder, Join(folder, newName)))
        return true;
    // The folder keeps its name: its set file must too, or the set no longer loads.
    if (fileRenamed && !MovePath(newFile, oldFile))
        VLog::Print(2, "%s", ("Cannot give the set file its name back: " + oldFile).GetString());
    return false;
}

int ImportSets(CStringArray& names, const CString& setsFolder, const CString& sourceFolder)
{
    names.RemoveAll();
    CStringArray files;
    FindFilesRecursive(files, sourceFolder, "Settings.Displays*.xml", TRUE, TRUE);
    int count = 0;
    for (INT_PTR i = 0; i < files.GetSize(); ++i) {
        const CString& file = files[i];
        // Leaves out the project's own sets. This is a plain text search, so setsFolder must be
        // written the same way as the paths found.
        if (file.Find(setsFolder.GetString()) >= 0)
            continue;
        CString setName;
        // The search pattern is wider than the naming rule: "Settings.Displays.Survey.2.xml"
        // matches it but is no set file and is skipped.
        if (!ParseSetSettingsFileName(file, setName))
            continue;
        CString newName = setName;
        // The number is put behind the original name each time: with "Survey" and "Survey1" taken
        // the result is "Survey2". The folders on disk are asked, so sets cloned earlier in this
        // loop count as taken.
        for (int n = 1; IsDirectory(set_storage_detail::Join(setsFolder, newName)); ++n)
            newName.Format("%s%d", setName.GetString(), n);
        // Two steps up, from the file to its set folder and on to the parent. CloneSet adds the
        // set's name again, so a set is imported only from a folder that bears its name.
        const CString parent = GetFolderFromPath(GetFolderFromPath(file, TRUE), TRUE);
        if (CloneSet(parent, setsFolder, setName, newName)) {
            ++count;
            names.Add(newName);
        }
    }
    return count;
}

bool RenameDisplaySettingsFile(const CString& folder, const CString& setName, const CString& oldTitle,
                               const CString& newTitle, int kind)
{
    using namespace set_storage_detail;
    const CString setFolder = Join(folder, setName);
    const CString oldFile = Join(setFolder, MakeDisplaySettingsFileName(oldTitle, kind));
    if (!Exists(oldFile))
        return false;
    // Copied and then deleted, so a failed copy leaves the old file in place. An existing file of
    // the new title is overwritten unless it is read-only. Equal titles end here, since copy_file
    // does not copy a file onto itself.
    if (!CopyOneFile(oldFile, Join(setFolder, MakeDisplaySettingsFileName(newTitle, kind))))
        return false;
    RemoveOneFile(oldFile);
    return true;
}

bool DeleteDisplaySettingsFile(const CString& folder, const CString& setName, const CString& title, int kind)
{
    const CString file =
        set_storage_detail::Join(set_storage_detail::Join(folder, setName), MakeDisplaySettingsFileName(title, kind));
    return set_storage_detail::Exists(file) && set_storage_detail::RemoveOneFile(file);
}

// The kind is read from the source's file name and only the title is replaced:
// "Settings.NavigationDisplay.Bridge.xml" with the new title "Aft" is stored as
// "Settings.NavigationDisplay.Aft.xml". A name that does not parse is refused.
bool CopyDisplaySettingsFile(const CString& sourceFile, const CString& folder, const CString& setName,
                             const CString& newTitle)
{
    CString title;
    int kind = 0;
    const CString setFolder = set_storage_detail::Join(folder, setName);
    if (!set_storage_detail::Exists(sourceFile) || !ParseDisplaySettingsFileName(sourceFile, title, kind) ||
        !IsDirectory(setFolder))
        return false;
    return set_storage_detail::CopyOneFile(sourceFile,
                                           set_storage_detail::Join(setFolder, MakeDisplaySettingsFileName(newTitle, kind)));
}

// Kind and layout name are kept from the source's file name:
// "Layout.3DPointCloudDisplay.Bridge.Night.xml" for the title "Aft" becomes
// "Layout.3DPointCloudDisplay.Aft.Night.xml".
bool CopyLayoutFile(const CString& sourceFile, const CString& folder, const CString& setName, const CString& newTitle)
{
    CString title;
    CString layoutName;
    int kind = 0;
    const CString setFolder = set_storage_detail::Join(folder, setName);
    if (!set_storage_detail::Exists(sourceFile) || !ParseLayoutFileName(sourceFile, title, kind, layoutName) ||
        !IsDirectory(setFolder))
        return false;
    return set_storage_detail::CopyOneFile(
        sourceFile, set_storage_detail::Join(setFolder, MakeLayoutFileName(newTitle, kind, layoutName)));
}

bool DeleteLayoutFiles(const CString& folder, const CString& setName, const CString& title, int kind)
{
    if (!HasLayoutFiles(kind))
        return true;
    CStringArray files;
    FindLayoutFiles(set_storage_detail::Join(folder, setName), kind, title, files);
    // The entries are used as complete paths here, unlike the bare names from
    // ListFilesWithExtension, so no folder is joined.
    for (INT_PTR i = 0; i < files.GetSize(); ++i)
        set_storage_detail::RemoveOneFile(files[i]);
    return true;
}

CString GetActiveSetFileName(bool remote)
{
    return remote ? "Active Project Display Remote.xml" : "Active Project Display.xml";
}

bool CActiveSetFile::Write(const dm::CSet& set, bool onlyWhenActive) const
{
    if (m_setsFolder.IsEmpty())
        return false;
    if (onlyWhenActive && !set.IsActive())
        return true;
    CVYKSettings file("Displays", set.GetName(), "General");
    file.WriteInt("Version", 1);
    file.WriteCString("Description", set.GetDescription());
    file.WriteCString("TemplateDb", set.GetTemplateDb());
    file.WriteCString("UserName", set.GetUserName());
    file.WriteInt("Number of Displays", static_cast<int>(set.GetDisplays().size()));
    file.WriteCString("XMLFILE", MakeSetSettingsFileName(set.GetName()));
    // The one value ReadActiveSet takes back from this file.
    file.WriteCString("ActiveSet", set.GetName());
    // SaveFile gets the name without ".xml" while ReadActiveSet gives LoadFile the whole name;
    // both have to lead to the same file.
    return file.SaveFile(m_setsFolder, RemoveExtension(GetActiveSetFileName(m_remote)), false);
}

bool CActiveSetFile::ReadActiveSet(CString& setName) const
{
    if (m_setsFolder.IsEmpty())
        return false;
    CVYKSettings file("Displays", "", "General");
    if (!file.LoadFile(m_setsFolder, GetActiveSetFileName(m_remote)))
        return false;
    return file.ReadCString("ActiveSet", setName) != 0;
}

namespace set_storage_detail
{

// Starts the set the active-set file names when the registry has a last
// active set; a file or set that cannot be used starts none, and the line
// for the user names the file. Nothing is moved or written here: the file
// and the set's file stay as they are, and the close stores no set over them.
sStartupSetChoice RestoreLastSelectedSet(bool remote, const CString& setsFolder, const CString& lastActiveSet,
                                         const std::function<bool(const CString&)>& load)
{
    // No last active set: the user closed with none, whatever the file names.
    if (lastActiveSet.IsEmpty())
        return {};
    CString named;
    const bool read = CActiveSetFile(setsFolder, remote).ReadActiveSet(named);
    // A name from the file is loaded only when it names a folder of the sets folder.
    if (read && IsPlainSetName(named) && load(named))
        return {};
    // The branches below follow the order of the condition above, so the last one is reached only
    // when the name was usable and load failed. The file name is appended directly because
    // setsFolder ends with a backslash.
    std::string said = "[E] The active-set file " + win::ToSystemPath((setsFolder + GetActiveSetFileName(remote)).View());
    if (!read)
        said += " could not be read";
    else if (named.IsEmpty())
        said += " names no set";
    else if (!IsPlainSetName(named))
        said += " names \"" + AnsiToUtf8(named) + "\", which is no set name";
    else
        said += " names the set \"" + AnsiToUtf8(named) + "\", which could not be loaded";
    sStartupSetChoice choice;
    choice.refusal = said + ": no set is started.";
    return choice;
}

} // namespace set_storage_detail

// The flags are indexed by kind, so a non-null array must have at least 31 elements.
void ClearNeverOfferedKinds(BYTE* offeredFlags)
{
    if (offeredFlags) {
        offeredFlags[29] = 0;
        offeredFlags[30] = 0;
    }
}

CString CreateDefaultDisplaySet(const CString& setsFolder, const CString& setName, const CString& displayTitle,
                                const CString& templateDb, const CString& userName)
{
    dm::CSet set;
    // A set that loads is left exactly as it is; title, template and user name matter only for a
    // new one.
    if (set.Load(setsFolder + setName))
        return set.GetName();
    const CString setFile = set_storage_detail::Join(setsFolder + setName, MakeSetSettingsFileName(setName));
    // When the file cannot be moved, nothing is saved. The name is still returned, and the
    // caller's own attempt to load it decides what happens.
    if (set_storage_detail::Exists(setFile) && !set_storage_detail::KeepSetFileAside(setFile))
        return setName;
    // Assigned anew, so nothing the failed Load may have left behind gets into the default set.
    set = dm::CSet(setName, templateDb, false);
    set.SetUserName(userName);
    const CVYKTime now = CurrentLocalTime();
    CString description;
    // The string table's text; the literal when the program registered none.
    CString format = LoadStringResource(IDS_DM_CREATED);
    if (format.IsEmpty())
        format = "Created %s %s";
    // Whatever its source, the format must take exactly two strings, the date first and then the
    // time.
    description.Format(format.GetString(), FormatDateLocale(now, DATE_SHORTDATE).GetString(),
                       FormatTimeLocale(now, DWORD{0}).GetString());
    set.SetDescription(description);
    set.AddOrUpdateDisplay(dm::CDisplay(12, displayTitle, true, true));
    CString savedFile;
    // A failed save is reported but does not change the result; RestoreStartupDisplaySet finds out
    // when it loads the set by name.
    if (!set.Save(setsFolder, true, &savedFile))
        Vyk::AddProgramMessage("[E] The display set file " + win::ToSystemPath(savedFile.View()) +
                               " could not be saved.");
    return set.GetName();
}

sStartupSetChoice RestoreStartupDisplaySet(bool remote, dm::CSet& activeSet, sDisplayManagerOptions& options,
                                           BYTE* offeredFlags, const CString& templateDb,
                                           const std::uint8_t* objectDefinition, const CString& setsFolder,
                                           const CString& projectName, const CString& userName)
{
    // Cleared first, so a branch that loads nothing leaves no set from before.
    activeSet.Clear();
    sStartupSetChoice choice;
    // Marks the set active only after it has loaded. The name is appended to setsFolder as it
    // stands.
    const auto loadActive = [&](const CString& name) {
        if (!activeSet.Load(setsFolder + name))
            return false;
        activeSet.SetActive(true, false);
        return true;
    };
    // A missing active-set file overrides the modes 0 and 1: both become 1 in the caller's
    // options, and the project's default set is loaded or created. With the file present, mode 0
    // matches no branch and starts no set.
    if (!FindFileInFolder(setsFolder + GetActiveSetFileName(remote)) && options.startupMode != 2) {
        options.startupMode = 1;
        const CString title = objectDefinition ? GetDefinitionName(objectDefinition) : projectName;
        // The default set is read back from disk, so activeSet holds what the file gives and stays
        // inactive when saving failed.
        loadActive(CreateDefaultDisplaySet(setsFolder, projectName, title, templateDb, userName));
    } else if (options.startupMode == 1) {
        choice = set_storage_detail::RestoreLastSelectedSet(remote, setsFolder, options.lastActiveSet, loadActive);
    } else if (options.startupMode == 2) {
        // The option's text becomes part of a path, so it is used only when it is a plain set
        // name. Otherwise no set starts, and no refusal is returned.
        if (IsPlainSetName(options.userDefinedSet))
            loadActive(options.userDefinedSet);
    }
    // Done after every branch, whether or not a set was started.
    ClearNeverOfferedKinds(offeredFlags);
    return choice;
}

sStartupSetChoice RestoreStartupDisplaySet(bool remote, dm::CSet& activeSet, sDisplayManagerOptions& options,
                                           BYTE* offeredFlags, const CString& templateDb,
                                           const std::uint8_t* objectDefinition, const CProjectSettings& project,
                                           const CString& userName)
{
    // The project's folder path must end with a backslash, since the overload called here appends
    // names to it directly.
    return RestoreStartupDisplaySet(remote, activeSet, options, offeredFlags, templateDb, objectDefinition,
                                    project.GetFolderPath(0x200000, TRUE), project.GetProjectName(), userName);
}
