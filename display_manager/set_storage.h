#pragma once
// Set folders below the project's display-settings folder ("sets folder"):
// listing, copying, backing up, restoring, renaming, deleting and importing
// sets, the display programs' own files in them, the file naming the active
// set, and the choice of the active set at start. Nothing here shows a
// message or throws; failures are results.
#include "display_manager/display_set.h"
#include "platform/mfc/carray.h"
#include "platform/mfc/cstring.h"

#include <map>
#include <string>

class CProjectSettings;

namespace dm
{

// The sets found in a sets folder, by folder name (byte-wise, case-sensitive).
class CContainer
{
public:
    virtual ~CContainer() = default;

    // Replaces the content by every set folder whose set file loads; false
    // when none was found or the folder is missing.
    bool Load(const CString& setsFolder);
    // Null when absent.
    CSet* FindSet(const CString& name);
    // False when absent.
    bool RemoveSet(const CString& name);
    void AddOrReplaceSet(const CSet& set);
    // False when the old name is absent; an entry of the new name is overwritten.
    bool RenameSet(const CString& oldName, const CString& newName);
    void GetSetNames(CStringArray& names) const;
    void UpdateAvailability(const CAvailableDisplays& available);
    const std::map<CString, CSet>& GetSets() const { return m_sets; }

private:
    std::map<CString, CSet> m_sets;
};

} // namespace dm

// folder\name, with one backslash between them.
CString JoinFolderPath(const CString& folder, const CString& name);

// Appends the name of every folder in the sets folder, whether its set file
// loads or not: none of them is free for a new set, so no new set is saved
// over a file that did not load. Nothing when the folder is missing.
void AddSetFolderNames(CStringArray& names, const CString& setsFolder);

// Copies the files "*<sourceExt>" of sourceFolder\sourceName into
// targetFolder\targetName, each with targetExt; recreate first replaces the
// target set folder. A copied set file takes the target set's name. A
// read-only target file is never overwritten. False when the source folder
// (with recreate) or its files are missing, the target cannot be made, or any
// file could not be copied (the others are copied all the same).
bool CopySetFiles(const CString& sourceFolder, const CString& targetFolder, const CString& sourceName,
                  const CString& targetName, const CString& sourceExt, const CString& targetExt, bool recreate);
bool CloneSet(const CString& sourceFolder, const CString& targetFolder, const CString& sourceName,
              const CString& targetName);
bool CloneSetInFolder(const CString& folder, const CString& sourceName, const CString& targetName);
// ".xml" copies as read-only ".bak" files; existing read-only backups stay.
bool BackupSet(const CString& folder, const CString& name);
// ".bak" back to writable ".xml".
bool RestoreSetFromBackup(const CString& folder, const CString& name);
// A "*.bak" file lies in the set folder itself.
bool HasSetBackup(const CString& folder, const CString& name);
// False when no file of the set folder ends with the extension.
bool SetSetFilesReadOnly(const CString& folder, const CString& name, const CString& ext, bool readOnly);
// The result of removing the emptied set folder.
bool DeleteSetFolder(const CString& folder, const CString& name);
// Renames the set file, then the folder; when the folder cannot be moved the
// set file gets its old name back and the result is false.
bool RenameSetFolder(const CString& folder, const CString& oldName, const CString& newName);
// Clones every set file found below sourceFolder (outside the sets folder)
// into the sets folder under a free name; the new names go into the list.
// The number imported.
int ImportSets(CStringArray& names, const CString& setsFolder, const CString& sourceFolder);

bool RenameDisplaySettingsFile(const CString& folder, const CString& setName, const CString& oldTitle,
                               const CString& newTitle, int kind);
bool DeleteDisplaySettingsFile(const CString& folder, const CString& setName, const CString& title, int kind);
bool CopyDisplaySettingsFile(const CString& sourceFile, const CString& folder, const CString& setName,
                             const CString& newTitle);
bool CopyLayoutFile(const CString& sourceFile, const CString& folder, const CString& setName,
                    const CString& newTitle);
// Kinds with layout files only; always true.
bool DeleteLayoutFiles(const CString& folder, const CString& setName, const CString& title, int kind);

// "Active Project Display[ Remote].xml".
CString GetActiveSetFileName(bool remote);

class CActiveSetFile
{
public:
    CActiveSetFile(const CString& setsFolder, bool remote) : m_setsFolder(setsFolder), m_remote(remote) {}

    // True without writing when onlyWhenActive and the set is inactive;
    // false when the sets folder is empty or the file cannot be stored.
    bool Write(const dm::CSet& set, bool onlyWhenActive) const;
    // False when the sets folder is empty, the file does not load or names no set.
    bool ReadActiveSet(CString& setName) const;

private:
    CString m_setsFolder;
    bool m_remote;
};

// The display manager's options, owned by the document.
struct sDisplayManagerOptions
{
    int startupMode = 0; // 0 no set, 1 the last selected set, 2 the user-defined set
    CString userDefinedSet;
    CString lastActiveSet;
    int saveLayoutOnClose = 0;
    int snap = 0;
    int lockOnClose = 0;
    int disableMinimize = 0;
    int disableMaximize = 0;
    int disableRestore = 0;
    int disableClose = 0;
    int sharedSettings = 0;
};

// Loads setsFolder<name> when it holds a set, else creates and saves one with
// a single active navigation display; the set's name. setsFolder ends with "\".
// A set file there that does not load is first kept aside (said in one line),
// so the new set is not saved over its bytes.
CString CreateDefaultDisplaySet(const CString& setsFolder, const CString& setName, const CString& displayTitle,
                                const CString& templateDb, const CString& userName);
// What became of the choice the active-set file holds, at start.
struct sStartupSetChoice
{
    // One line for the user (UTF-8) when the file's choice could not be used
    // (the caller says it), else empty.
    std::string refusal;
};

// Kinds 29 and 30 are never offered by the controller: their flags cleared
// (null: nothing).
void ClearNeverOfferedKinds(BYTE* offeredFlags);

// Chooses the active set at start from the options and the active-set file;
// clears the offered flags of the kinds never offered. objectDefinition may
// be null. setsFolder ends with "\". With the last selected set to start (and
// a last active set in the options), an active-set file that does not read,
// names no plain set name or a set that does not load starts no set, and
// the choice carries the line that says so; no file is moved or written. A
// set that does not load leaves the active set inactive, keeping its name.
sStartupSetChoice RestoreStartupDisplaySet(bool remote, dm::CSet& activeSet, sDisplayManagerOptions& options,
                                           BYTE* offeredFlags, const CString& templateDb,
                                           const std::uint8_t* objectDefinition, const CString& setsFolder,
                                           const CString& projectName, const CString& userName);
// The same with the sets folder and the name of the current project.
sStartupSetChoice RestoreStartupDisplaySet(bool remote, dm::CSet& activeSet, sDisplayManagerOptions& options,
                                           BYTE* offeredFlags, const CString& templateDb,
                                           const std::uint8_t* objectDefinition, const CProjectSettings& project,
                                           const CString& userName);
