#pragma once
// The rules of the display-manager dialog apart from its form: the change
// protocol over a lock, the rows of the display list, the task pane's groups
// as data, the place of a new display, and the file steps of the commands
// (remove, rename, clone, import, save layout). Nothing here shows a window.
#include "display_manager/display_kinds.h"
#include "display_manager/display_set.h"
#include "display_manager/dm_strings.h"
#include "platform/mfc/carray.h"
#include "platform/mfc/cstring.h"

#include <functional>
#include <vector>

namespace dm {

// The lock that guards the active set, and the host told of each change.
class IDmLock
{
public:
    virtual ~IDmLock() = default;
    // False when the lock could not be had.
    virtual bool Lock() = 0;
    virtual void Unlock() = 0;
    // A change the user made was counted; the lock is held. Never fails.
    virtual void OnUserChange() {}
};

// Every change of the active set: lock, change, count, remember the count as
// seen, unlock. A failed lock changes nothing.
class CDmChangeProtocol
{
public:
    CDmChangeProtocol(CSet& set, IDmLock& lock) : m_set(set), m_lock(lock) {}

    // change returns whether it changed the set; only then the counter goes
    // up. False when the lock failed or nothing changed. Never fails.
    bool Change(const std::function<bool(CSet&)>& change);
    // Runs read under the lock; false (read not run) when it failed.
    bool Read(const std::function<void(const CSet&)>& read);
    // Under the lock: true when the counter moved since last seen; the new
    // value is then the seen one. False also when the lock failed.
    bool TakeNews(const std::function<void(const CSet&)>& onNews);
    // Stores the counter as seen; the caller holds the lock or owns the set.
    void StoreSeen() { m_lastSeen = m_set.GetChangeCounter(); }
    int GetLastSeen() const { return m_lastSeen; }
    bool LockSet() { return m_lock.Lock(); }
    void UnlockSet() { m_lock.Unlock(); }
    // Count and remember, and tell the host; the caller holds the lock.
    void Count()
    {
        m_set.IncrementChangeCounter();
        StoreSeen();
        m_lock.OnUserChange();
    }
    CSet& Set() { return m_set; }

private:
    CSet& m_set;
    IDmLock& m_lock;
    int m_lastSeen = 0;
};

// What the display list shows.
enum class eDisplayListMode {
    Hidden,     // no set open: neither list nor label
    EmptyLabel, // an open set without displays: "<Empty Set>"
    Rows,       // the list (possibly empty when no display is available)
};

struct sDisplayRow
{
    CString id; // MakeDisplayId of title and kind
    CString title;
    int kind = 0;
    int image = -1;
    bool checked = false;
};

// The rows of the open set's available displays, in the set's order.
eDisplayListMode BuildDisplayRows(const CSet& set, const CAvailableDisplays& available,
                                  std::vector<sDisplayRow>& rows);

// Task pane content.
struct sTaskItem
{
    UINT commandId = 0; // 0 for the static caption line
    int image = -1;
    CString text;
    bool isStatic = false;
};

struct sTaskGroup
{
    CString title;
    bool expanded = true;
    std::vector<sTaskItem> items;
};

// The core displays' states: -1 not offered, 0 off, 1 on.
struct sCoreDisplayStates
{
    int timeSync = -1;
    int surveyLog = -1;
};

using MenuTextFunction = std::function<CString(UINT commandId)>;

// "Tasks", "Core Displays" and, when a display is selected in an open set,
// its group; expanded holds the three groups' remembered states.
std::vector<sTaskGroup> BuildTaskGroups(const CSet& set, const CDisplay* selected, const sCoreDisplayStates& core,
                                        const bool expanded[3], const MenuTextFunction& text);

// Where a new display goes beside the dialog's window rectangle; workArea
// null when the monitor cannot be queried.
struct sDisplayPlacement
{
    RECT rect{0, 0, 0, 0};
    bool anchorRight = false;
};
sDisplayPlacement PlaceNewDisplay(const RECT& dialog, const RECT* workArea, int kind);

// The question of Add Display without an open set.
CString MakeCreateSetQuestion(const CString& setName);

// Save Layout's report.
CString MakeSaveLayoutSuccess(const CString& setName, const CString& folder);
CString MakeSaveLayoutFailure(const CString& setName, const CString& failurePath, bool readOnly);
// The path names an existing read-only file or folder.
bool IsPathReadOnly(const CString& path);

// The settings file of the display in the set's folder:
// setsFolder\setName\Settings.<program>.<title>.xml.
CString GetDisplaySettingsPath(const CString& setsFolder, const CString& setName, const CString& title, int kind);

// Whether a display may be cloned: settings file present, or a kind that
// clones without one (6, 16, and 27 with an entry named like the title).
bool CanCloneDisplay(const CString& setsFolder, const CString& setName, const CDisplay& display);
// Strings 6045 (and 6046 when active) for a refused clone.
CString MakeCloneRefusal(const CDisplay& display);

// The copy a clone adds: new title, launch choice, rectangle moved 20 right
// and 20 down; everything else of the source.
CDisplay MakeClonedDisplay(const CDisplay& source, const CString& newTitle, bool launch);
// The clone's files: layout files (kinds with them), settings file when the
// source has one, and the program's registry tree. Never fails: the steps
// report through their results only.
void CloneDisplayFiles(const CString& setsFolder, const CString& setName, const CDisplay& source,
                       const CString& newTitle);

// Remove's files: settings file, layout files, older registry key.
void DeleteDisplayFiles(const CString& setsFolder, const CString& setName, const CString& title, int kind);

// Import Display: loads setsFolder\sourceSet, looks the display up, adds the
// copy to the active set under the new title and copies its settings file.
// False (nothing changed) when the display is not in the source set.
bool ImportDisplayFromSet(CSet& activeSet, const CString& setsFolder, const CString& sourceSet,
                          const CString& sourceTitle, int sourceKind, const CString& newTitle, bool launch);

// Sets the show state (1, 2, 3); false when it already was that.
bool ChangeShowState(CDisplay& display, int state);

} // namespace dm
