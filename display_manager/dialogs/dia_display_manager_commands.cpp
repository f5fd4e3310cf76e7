// The commands of the display manager that change the active set and its
// files: each gathers its input in a small dialog, then changes the set
// under the change protocol.
#include "display_manager/dialogs/dia_display_manager.h"

#include "display_manager/dialogs/dia_manage_sets.h"
#include "display_manager/dialogs/dia_title_dialogs.h"

#include "core/desktop_helpers.h"
#include "core/number_text.h"
#include "platform/gui/qt_text.h"
#include "settings/project_settings.h"
#include "ui/dialog_functions.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QTreeWidget>

namespace dia_display_manager_commands_detail {

// Gives right and bottom as RECT has them, one past the last pixel. A rectangle at left 10 with
// width 100 gets right 110, where QRect::right() would answer 109.
RECT RectOf(const QRect& r)
{
    return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

} // namespace dia_display_manager_commands_detail

namespace dm {

// Copies the selected display inside the protocol's Read, so the caller can keep the copy while a
// dialog or box runs; a pointer into the set could go stale in that time. A false return with open
// true means that a set is open but no display is selected.
bool CDiaDisplayManager::ReadSelected(CDisplay& display, bool& open)
{
    bool found = false;
    open = false;
    m_protocol.Read([&](const CSet& set) {
        open = set.IsActive();
        const CDisplay* selected = open ? SelectedDisplay() : nullptr;
        if (selected != nullptr) {
            display = *selected;
            found = true;
        }
    });
    return found;
}

// With no set open the user is first asked to create one, and a refusal ends the command. The
// title, kind and launch choice then come from a modal dialog, and the display enters the set in
// one change at the end.
void CDiaDisplayManager::OnAddDisplay()
{
    bool open = false;
    m_protocol.Read([&](const CSet& set) { open = set.IsActive(); });
    if (!open) {
        std::vector<CString> names;
        // Entry 0 of the combo is passed over; the names taken start at entry 1.
        for (int i = 1; i < m_combo->count(); ++i)
            names.push_back(gui::FromQString(m_combo->itemText(i)));
        // The combo lists only sets that load: a folder whose set file does
        // not is taken too, so the new set never goes over that file.
        CStringArray folders;
        AddSetFolderNames(folders, SetsFolder());
        for (INT_PTR i = 0; i < folders.GetSize(); ++i)
            names.push_back(folders[i]);
        // The list may hold a name twice, from the combo and from its folder; it serves just to
        // tell which names are taken.
        const CString name = ProposeUntitledSetName(names);
        if (ShowMessage(MakeCreateSetQuestion(name), MB_YESNO | MB_ICONWARNING) != IDYES)
            return;
        const ConsoleGlobalSettings project = m_data.m_project.GetSettings();
        if (Lock()) {
            // The set's contents are replaced; its change counter goes on.
            CSet& set = m_data.m_activeSet;
            // Clear comes before the setters, so that the new set's values are what remains when
            // it is saved.
            set.Clear();
            set.SetName(name);
            set.SetTemplateDb(project.m_strDatabaseFileName);
            set.SetUserName(project.m_strUserName);
            set.SetDescription(CString());
            set.SetActive(true, true);
            set.Save(SetsFolder() + "\\", true);
            // Counted while the lock is still held, so the new contents and the moved counter
            // appear together to whoever takes the lock next.
            m_protocol.Count();
            Unlock();
        }
        FillSetCombo();
        FillDisplayList();
    }
    CDiaAddDisplay dialog(m_data.m_activeSet, m_lastKind, m_data.m_available, m_lastLaunch, this);
    // The window may have been closed while the dialog ran. The object still exists then, but
    // m_destroyed is set and nothing more is to be changed or refilled.
    if (RunModal(dialog) != IDOK || m_destroyed)
        return;
    // Kept as the starting values of the next Add dialog; a cancelled dialog leaves the earlier
    // ones.
    m_lastLaunch = dialog.GetLaunch();
    m_lastKind = dialog.GetKind();
    CDisplay display(dialog.GetKind(), dialog.GetTitle(), dialog.GetLaunch(), true);
    display.state = 1;
    const RECT frame = dia_display_manager_commands_detail::RectOf(frameGeometry());
    RECT work{0, 0, 0, 0};
    // When no work area is found, null goes to PlaceNewDisplay instead of the empty rectangle.
    const bool known = GetNearestWorkArea(frame, work);
    const sDisplayPlacement placed = PlaceNewDisplay(frame, known ? &work : nullptr, display.kind);
    display.rect = placed.rect;
    display.anchorRight = placed.anchorRight;
    // The available flag is taken from the set inside the change, not from the state read before
    // the dialog ran, as the set may have been closed since.
    m_protocol.Change([&display](CSet& set) {
        display.available = set.IsActive();
        set.AddOrUpdateDisplay(display);
        return true;
    });
    FillDisplayList();
}

// The dialog merely gathers the source set, the source display and the new title.
// ImportDisplayFromSet does the work under the lock, and when it returns false the list and the
// change counter stay as they were.
void CDiaDisplayManager::OnImportDisplay()
{
    CDiaCloneFromSet dialog(m_data.m_activeSet, m_data.m_available, SetsFolder() + "\\", this);
    if (RunModal(dialog) != IDOK || m_destroyed)
        return;
    if (!Lock())
        return;
    if (ImportDisplayFromSet(m_data.m_activeSet, SetsFolder(), dialog.GetSourceSetName(), dialog.GetSourceTitle(),
                             dialog.GetSourceKind(), dialog.GetTitle(), dialog.GetLaunch())) {
        // Called here with the lock held, while OnAddDisplay calls it without, so FillDisplayList
        // has to work both ways.
        FillDisplayList();
        m_protocol.Count();
    }
    Unlock();
}

// Refuses a display that is active. For the others the title and kind in the copy find the display
// again after the dialog, when the lock is taken anew.
void CDiaDisplayManager::OnRename()
{
    CDisplay display;
    bool open = false;
    if (!ReadSelected(display, open))
        return;
    if (display.active) {
        ShowMessage(LoadStringResource(IDS_DM_RENAME_ACTIVE_DISPLAY), MB_OK | MB_ICONWARNING);
        return;
    }
    CDiaEditTitle dialog(m_data.m_activeSet, display, this);
    if (RunModal(dialog) != IDOK || m_destroyed)
        return;
    if (!Lock())
        return;
    CSet& set = m_data.m_activeSet;
    const CString newTitle = dialog.GetTitle();
    // The file follows only when the set accepted the new title, so the two keep matching names.
    // Mind the argument order: RenameDisplay takes the new title first, RenameDisplaySettingsFile
    // the old one.
    if (set.RenameDisplay(newTitle, display.title, display.kind)) {
        RenameDisplaySettingsFile(SetsFolder(), set.GetName(), display.title, newTitle, display.kind);
        FillDisplayList();
        m_protocol.Count();
    }
    Unlock();
}

void CDiaDisplayManager::OnClone()
{
    CDisplay source;
    bool open = false;
    if (!ReadSelected(source, open))
        return;
    const CString setName = m_data.m_activeSet.GetName();
    // Tested before the dialog, so the user isn't asked for a title when the display can't be
    // cloned.
    if (!CanCloneDisplay(SetsFolder(), setName, source)) {
        ShowMessage(MakeCloneRefusal(source), MB_OK | MB_ICONWARNING);
        return;
    }
    CDiaCloneDisplay dialog(m_data.m_activeSet, source, this);
    if (RunModal(dialog) != IDOK || m_destroyed)
        return;
    if (!Lock())
        return;
    // The clone is built from the copy read before the dialog. The set's entry and the files are
    // made under one lock, and the counter moves after both.
    m_data.m_activeSet.AddOrUpdateDisplay(MakeClonedDisplay(source, dialog.GetTitle(), dialog.GetLaunch()));
    CloneDisplayFiles(SetsFolder(), setName, source, dialog.GetTitle());
    FillDisplayList();
    m_protocol.Count();
    Unlock();
}

void CDiaDisplayManager::ShowInfo(const CString& text, UINT icon)
{
    ShowMessage(text, MB_OK | icon);
}

void CDiaDisplayManager::SaveOpenSetKeepingLayout()
{
    // Made without the lock, as the set file keeps its stored layout.
    m_data.m_activeSet.Save(SetsFolder() + "\\", false);
}

void CDiaDisplayManager::OnManageSets()
{
    CString name;
    bool open = false;
    m_protocol.Read([&](const CSet& set) {
        open = set.IsActive();
        name = open ? set.GetName() : CString();
    });
    const ConsoleGlobalSettings project = m_data.m_project.GetSettings();
    // On the heap because this window is its parent and may delete it during the run; a dialog on
    // the stack would then be destroyed twice.
    auto* dialog = new CDiaManageSets(name, SetsFolder(), project.m_strDatabaseFileName, project.m_strUserName, this,
                                      [this](const CString& set) { return SelectSet(set); });
    // Set before the run and cleared right after it, so that closing the display manager meanwhile
    // can find this dialog and end it.
    m_manageSets = dialog;
    // Saved before the dialog runs, so the open set's file is current while the sets are managed.
    if (open)
        SaveOpenSetKeepingLayout();
    const QPointer<CDiaManageSets> alive(dialog);
    RunModal(*dialog);
    m_manageSets = nullptr;
    // Null when the dialog was deleted during its run; its flags can't be read and there is
    // nothing left to delete.
    if (alive.isNull())
        return;
    // Read before the delete below, as the flags live in the dialog.
    const bool changed = dialog->GetSetsChanged() || dialog->GetActiveSetChanged();
    delete dialog;
    if (m_destroyed)
        return;
    if (changed) {
        FillSetCombo();
        FillDisplayList();
        BuildTaskPane();
        m_protocol.Read([this](const CSet&) { m_protocol.StoreSeen(); });
    }
}

void CDiaDisplayManager::OnRemove()
{
    CDisplay display;
    bool open = false;
    if (!ReadSelected(display, open))
        return;
    const CString title = display.title;
    const int kind = display.kind;
    const bool active = display.active;
    CString question;
    // The resource text is a format that takes the title. The loaded string is a temporary, which
    // lives until Format has returned.
    question.Format(LoadStringResource(active ? IDS_DM_REMOVE_ACTIVE_DISPLAY : IDS_DM_REMOVE_DISPLAY).GetString(),
                    title.GetString());
    if (ShowMessage(question, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (!Lock())
        return;
    CSet& set = m_data.m_activeSet;
    // Title and kind find the display again after the question. If it has gone from the set
    // meanwhile, RemoveDisplay fails and no file is deleted.
    if (set.RemoveDisplay(title, kind)) {
        DeleteDisplayFiles(SetsFolder(), set.GetName(), title, kind);
        FillDisplayList();
        BuildTaskPane();
        m_protocol.Count();
    }
    Unlock();
}

// The lock covers the save alone; the result is shown after Unlock, so nobody waits for the lock
// while the user reads the box. If the lock isn't obtained, saved stays false and the failure
// message appears with an empty failure text.
void CDiaDisplayManager::OnSaveLayout()
{
    CString name;
    bool open = false;
    m_protocol.Read([&](const CSet& set) {
        open = set.IsActive();
        name = set.GetName();
    });
    if (!open)
        return;
    const CString folder = SetsFolder();
    CString failure;
    bool saved = false;
    if (Lock()) {
        // Passes true where SaveOpenSetKeepingLayout passes false: here the layout is written too.
        saved = m_data.m_activeSet.Save(folder + "\\", true, &failure);
        Unlock();
    }
    if (saved)
        ShowInfo(MakeSaveLayoutSuccess(name, folder), MB_ICONINFORMATION);
    else
        ShowInfo(MakeSaveLayoutFailure(name, failure, IsPathReadOnly(failure)), MB_ICONERROR);
}

// No dialog runs here, so the pointer into the set can be used directly under a single lock. With
// no open set, no selection, an inactive display or a refused state, neither the pane nor the
// counter changes.
void CDiaDisplayManager::OnShowState(int state)
{
    if (!Lock())
        return;
    CDisplay* display = m_data.m_activeSet.IsActive() ? SelectedDisplay() : nullptr;
    if (display != nullptr && display->active && ChangeShowState(*display, state)) {
        BuildTaskPane();
        m_protocol.Count();
    }
    Unlock();
}

} // namespace dm
