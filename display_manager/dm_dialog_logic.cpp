/*
 * Makes the decisions behind a dialog that manages display sets: what its lists offer, where a new
 * display goes, what its messages say, and which files follow a display that is cloned, imported
 * or deleted. The change protocol hands the set to callbacks under a lock and compares change
 * counters to tell a reader about news. The row, task and placement functions only turn their
 * arguments into values for the caller to show. Cloning comes in separate steps: CanCloneDisplay
 * tests, MakeClonedDisplay makes the entry and CloneDisplayFiles copies the files; adding the
 * entry to a set is left to the caller.
 */
#include "display_manager/dm_dialog_logic.h"

#include "core/file_functions.h"
#include "core/number_text.h"
#include "core/string_arrays.h"
#include "display_manager/older_registry_layout.h"
#include "display_manager/set_storage.h"
#include "platform/win/read_only.h"
#include "settings/registry_tree.h"
#include "settings/vyk_registry.h"

#include <filesystem>
#include <sys/stat.h>

namespace dm_dialog_logic_detail {

bool PathExists(const CString& path)
{
    // With an error code the call reports failure instead of throwing, and a path that cannot be
    // examined counts as absent.
    std::error_code error;
    return std::filesystem::exists(win::ToSystemPath(path), error);
}

CString FormatOne(UINT stringId, const CString& argument)
{
    CString text;
    // The resource text is itself the format, so it needs a "%s" for the argument.
    text.Format(LoadStringResource(stringId).GetString(), argument.GetString());
    return text;
}

} // namespace dm_dialog_logic_detail

namespace dm {

bool CDmChangeProtocol::Change(const std::function<bool(CSet&)>& change)
{
    // False thus has two meanings, no lock or nothing changed; without the lock the callback is
    // not run.
    if (!m_lock.Lock())
        return false;
    const bool changed = change(m_set);
    // Counted before the unlock, so that the change and its count belong to the same locked
    // stretch.
    if (changed)
        Count();
    m_lock.Unlock();
    return changed;
}

bool CDmChangeProtocol::Read(const std::function<void(const CSet&)>& read)
{
    // Here false means only that the lock was not obtained.
    if (!m_lock.Lock())
        return false;
    read(m_set);
    m_lock.Unlock();
    return true;
}

bool CDmChangeProtocol::TakeNews(const std::function<void(const CSet&)>& onNews)
{
    if (!m_lock.Lock())
        return false;
    // Tested for difference, not for greater, because the counter wraps around. When the lock
    // fails, the news stays waiting for a later call.
    const bool news = m_set.GetChangeCounter() != m_lastSeen;
    if (news) {
        onNews(m_set);
        // Stored while still locked; after the unlock another change could slip in and be marked
        // as seen without having been shown.
        StoreSeen();
    }
    m_lock.Unlock();
    return news;
}

eDisplayListMode BuildDisplayRows(const CSet& set, const CAvailableDisplays& available,
                                  std::vector<sDisplayRow>& rows)
{
    rows.clear();
    // Tested before the emptiness check, so an inactive set hides the list whether or not it has
    // displays.
    if (!set.IsActive())
        return eDisplayListMode::Hidden;
    if (set.GetDisplays().empty())
        return eDisplayListMode::EmptyLabel;
    for (const auto& [id, display] : set.GetDisplays()) {
        // Unavailable displays get no row but do not alter the mode, so Rows can come back with an
        // empty list.
        if (!display.available)
            continue;
        sDisplayRow row;
        // The map key serves as the row's id, and rows follow the map's order: by kind, then by
        // title.
        row.id = id;
        row.title = display.title;
        row.kind = display.kind;
        row.image = available.GetImageIndex(display.kind);
        row.checked = display.active;
        rows.push_back(row);
    }
    return eDisplayListMode::Rows;
}

std::vector<sTaskGroup> BuildTaskGroups(const CSet& set, const CDisplay* selected, const sCoreDisplayStates& core,
                                        const bool expanded[3], const MenuTextFunction& text)
{
    const bool open = set.IsActive();
    // An empty text function is allowed and gives items without text.
    auto item = [&text](UINT id, int image) {
        sTaskItem entry;
        entry.commandId = id;
        entry.image = image;
        entry.text = text ? text(id) : CString();
        return entry;
    };
    std::vector<sTaskGroup> groups;
    sTaskGroup tasks;
    tasks.title = "Tasks";
    // The flags in expanded go by group: 0 tasks, 1 core displays, 2 the selected display.
    tasks.expanded = expanded[0];
    tasks.items.push_back(item(ID_DM_MANAGE_SETS, 0));
    tasks.items.push_back(item(ID_DM_ADD_DISPLAY, 4));
    // Importing and saving a layout are offered only with an active set; the other tasks are there
    // regardless.
    if (open)
        tasks.items.push_back(item(ID_DM_IMPORT_DISPLAY, 2));
    tasks.items.push_back(item(ID_DM_CHANGE_OPTIONS, 1));
    if (open)
        tasks.items.push_back(item(ID_DM_SAVE_LAYOUT, 3));
    groups.push_back(tasks);

    sTaskGroup cores;
    cores.title = "Core Displays";
    cores.expanded = expanded[1];
    // The value -1 leaves the time sync item out; otherwise 1 gives image 12 and any other value
    // image 4. The survey log item has no such way to vanish.
    if (core.timeSync != -1)
        cores.items.push_back(item(ID_DM_TIME_SYNC_DISPLAY, core.timeSync == 1 ? 12 : 4));
    cores.items.push_back(item(ID_DM_SURVEY_LOG_DISPLAY, core.surveyLog == 1 ? 12 : 4));
    groups.push_back(cores);

    if (selected != nullptr && open) {
        sTaskGroup group;
        group.title.Format("Display '%s'", selected->title.GetString());
        group.expanded = expanded[2];
        // A plain line of text showing the kind's caption; it gets no command.
        sTaskItem caption;
        caption.isStatic = true;
        caption.text = GetDisplayKindCaption(selected->kind);
        group.items.push_back(caption);
        if (selected->active) {
            // Offers the two show states the display is not in. An inactive display, or one with
            // another state value, gets none of these commands.
            switch (selected->state) {
            case 1:
                group.items.push_back(item(ID_DM_MINIMIZE, 7));
                group.items.push_back(item(ID_DM_MAXIMIZE, 8));
                break;
            case 2:
                group.items.push_back(item(ID_DM_RESTORE, 6));
                group.items.push_back(item(ID_DM_MAXIMIZE, 8));
                break;
            case 3:
                group.items.push_back(item(ID_DM_RESTORE, 6));
                group.items.push_back(item(ID_DM_MINIMIZE, 7));
                break;
            default: break;
            }
        }
        // Offered for inactive displays too, as these work on the entry and not on a window.
        group.items.push_back(item(ID_DM_REMOVE, 5));
        group.items.push_back(item(ID_DM_RENAME, 10));
        group.items.push_back(item(ID_DM_CLONE, 9));
        groups.push_back(group);
    }
    return groups;
}

sDisplayPlacement PlaceNewDisplay(const RECT& dialog, const RECT* workArea, int kind)
{
    const LONG width = dialog.right - dialog.left;
    const LONG height = dialog.bottom - dialog.top;
    sDisplayPlacement placement;
    RECT r = dialog;
    const LONG centre = dialog.left + width / 2;
    // A dialog from 100 to 400 has its centre at 250, left of the middle of a work area from 0 to
    // 1920, so the display goes to its right, at 400 to 700. Without a work area the left half is
    // assumed.
    const bool leftHalf =
        workArea == nullptr || centre < workArea->left + (workArea->right - workArea->left) / 2;
    if (leftHalf) {
        r.left += width;
        r.right += width;
        placement.anchorRight = false;
    } else {
        // A dialog from 1500 to 1800 has its centre at 1650, past the middle at 960, so the
        // display goes to its left, at 1200 to 1500.
        r.left -= width;
        r.right -= width;
        placement.anchorRight = true;
    }
    // These kinds grow from their left edge: 400 to 700 becomes 400 to 1000. Kinds 12 and 31 also
    // gain half the dialog's height, rounded down.
    switch (kind) {
    case 7:
    case 17:
    case 22:
    case 23: r.right += width; break;
    case 12:
    case 31:
        r.right += width;
        r.bottom += height / 2;
        break;
    default: break;
    }
    placement.rect = r;
    return placement;
}

CString MakeCreateSetQuestion(const CString& setName)
{
    CString text;
    text.Format("Currently no active set is selected.\nDo you want to create a new empty set '%s' and select it?",
                setName.GetString());
    return text;
}

CString MakeSaveLayoutSuccess(const CString& setName, const CString& folder)
{
    CString text;
    text.Format("Set '%s' settings are stored in folder:\n%s", setName.GetString(), folder.GetString());
    return text;
}

CString MakeSaveLayoutFailure(const CString& setName, const CString& failurePath, bool readOnly)
{
    CString text;
    // Both formats take the same arguments in the same order, set name and then path, so a change
    // to one must fit the other.
    text.Format(readOnly ? "Storage of '%s' failed, error occurred at:\n%s\nFile is read-only"
                         : "Storage of '%s' failed, error occurred at:\n%s",
                setName.GetString(), failurePath.GetString());
    return text;
}

bool IsPathReadOnly(const CString& path)
{
    if (path.IsEmpty())
        return false;
    struct stat info {};
    // A path whose status cannot be read, such as a missing file, is reported as not read-only.
    return ::stat(win::ToSystemPath(path).c_str(), &info) == 0 && win::IsReadOnlyMode(info.st_mode);
}

CString GetDisplaySettingsPath(const CString& setsFolder, const CString& setName, const CString& title, int kind)
{
    namespace d = dm_dialog_logic_detail;
    return JoinFolderPath(JoinFolderPath(setsFolder, setName), MakeDisplaySettingsFileName(title, kind));
}

bool CanCloneDisplay(const CString& setsFolder, const CString& setName, const CDisplay& display)
{
    namespace d = dm_dialog_logic_detail;
    // An existing settings file is enough for any kind; the tests below matter only without one.
    if (d::PathExists(GetDisplaySettingsPath(setsFolder, setName, display.title, display.kind)))
        return true;
    // These two kinds can be cloned with no file at all.
    if (display.kind == 6 || display.kind == 16)
        return true;
    // Needs something in the set's folder whose name is exactly the title; a folder counts as well
    // as a file.
    if (display.kind == 27)
        return d::PathExists(JoinFolderPath(JoinFolderPath(setsFolder, setName), display.title));
    return false;
}

CString MakeCloneRefusal(const CDisplay& display)
{
    CString text = dm_dialog_logic_detail::FormatOne(6045, display.title);
    // The second text is added only when the display is active.
    if (display.active)
        text += LoadStringResource(6046);
    return text;
}

CDisplay MakeClonedDisplay(const CDisplay& source, const CString& newTitle, bool launch)
{
    // Kind, state, availability and anchoring carry over from the source.
    CDisplay copy = source;
    copy.title = newTitle;
    copy.active = launch;
    // Both edges move by 20, so the size stays and the clone does not lie exactly over its source:
    // 100 to 400 becomes 120 to 420.
    copy.rect.left += 20;
    copy.rect.right += 20;
    copy.rect.top += 20;
    copy.rect.bottom += 20;
    return copy;
}

void CloneDisplayFiles(const CString& setsFolder, const CString& setName, const CDisplay& source,
                       const CString& newTitle)
{
    namespace d = dm_dialog_logic_detail;
    if (HasLayoutFiles(source.kind)) {
        CStringArray files;
        // The list is complete before the first copy is made, so newly written files do not join
        // the loop.
        FindLayoutFiles(JoinFolderPath(setsFolder, setName), source.kind, source.title, files);
        for (INT_PTR i = 0; i < files.GetSize(); ++i)
            CopyLayoutFile(files[i], setsFolder, setName, newTitle);
    }
    const CString settings = GetDisplaySettingsPath(setsFolder, setName, source.title, source.kind);
    // A missing file is no error here, since CanCloneDisplay lets some kinds through without one.
    if (d::PathExists(settings))
        CopyDisplaySettingsFile(settings, setsFolder, setName, newTitle);
    const CString caption = GetDisplayKindCaption(source.kind);
    // Registry settings go by caption and title, not by program name, and are copied whether or
    // not there were files.
    CVYKRegistry from(caption, source.title, 2, 2);
    CVYKRegistry to(caption, newTitle, 2, 2);
    CopyRegistrySettings(from, to, CString());
}

void DeleteDisplayFiles(const CString& setsFolder, const CString& setName, const CString& title, int kind)
{
    DeleteDisplaySettingsFile(setsFolder, setName, title, kind);
    // Called for any kind, without the HasLayoutFiles test that cloning makes.
    DeleteLayoutFiles(setsFolder, setName, title, kind);
    DeleteOlderDisplayRegistryKey(title, kind);
}

bool ImportDisplayFromSet(CSet& activeSet, const CString& setsFolder, const CString& sourceSet,
                          const CString& sourceTitle, int sourceKind, const CString& newTitle, bool launch)
{
    namespace d = dm_dialog_logic_detail;
    CSet source;
    // The result needs no check: a failed load leaves the set without displays, so the lookup
    // below finds nothing.
    source.Load(JoinFolderPath(setsFolder, sourceSet));
    const CDisplay* found = source.FindDisplay(sourceTitle, sourceKind);
    if (found == nullptr)
        return false;
    CDisplay copy = *found;
    // Load marks displays as unavailable, and BuildDisplayRows would leave such a display out of
    // the list.
    copy.available = true;
    copy.title = newTitle;
    copy.active = launch;
    // A display of the active set with the same kind and title is replaced.
    activeSet.AddOrUpdateDisplay(copy);
    CopyDisplaySettingsFile(GetDisplaySettingsPath(setsFolder, sourceSet, sourceTitle, sourceKind), setsFolder,
                            activeSet.GetName(), newTitle);
    return true;
}

bool ChangeShowState(CDisplay& display, int state)
{
    // The result suits a callback of CDmChangeProtocol::Change: asking for the state already held
    // counts as no change.
    if (display.state == state)
        return false;
    display.state = state;
    return true;
}

} // namespace dm
