// The commands of the display manager that change the active set and its
// files: each gathers its input in a small dialog, then changes the set
// under the change protocol.
#include "display_manager/dialogs/dia_display_manager.h"

#include "display_manager/dialogs/dia_manage_sets.h"

#include "core/desktop_helpers.h"
#include "core/number_text.h"
#include "platform/gui/qt_text.h"
#include "settings/project_settings.h"
#include "ui/dialog_functions.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QTreeWidget>

namespace dm {

void CDiaDisplayManager::ShowInfo(const CString& text, UINT icon)
{
    ShowDmMessage(text, MB_OK | icon, this);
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
    auto* dialog = new CDiaManageSets(name, SetsFolder(), project.m_strDatabaseFileName, project.m_strUserName, this,
                                      [this](const CString& set) { return SelectSet(set); });
    m_manageSets = dialog;
    // Made without the lock, as the set file keeps its stored layout.
    if (open)
        m_data.m_activeSet.Save(SetsFolder() + "\\", false);
    RunModal(*dialog);
    const bool changed = dialog->GetSetsChanged() || dialog->GetActiveSetChanged();
    m_manageSets = nullptr;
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
    CString title;
    int kind = 0;
    bool active = false;
    bool found = false;
    m_protocol.Read([&](const CSet& set) {
        const CDisplay* display = set.IsActive() ? SelectedDisplay() : nullptr;
        if (display != nullptr) {
            found = true;
            title = display->title;
            kind = display->kind;
            active = display->active;
        }
    });
    if (!found)
        return;
    CString question;
    question.Format(LoadStringResource(active ? IDS_DM_REMOVE_ACTIVE_DISPLAY : IDS_DM_REMOVE_DISPLAY).GetString(),
                    title.GetString());
    if (ShowDmMessage(question, MB_YESNO | MB_ICONQUESTION, this) != IDYES)
        return;
    if (!Lock())
        return;
    CSet& set = m_data.m_activeSet;
    if (set.RemoveDisplay(title, kind)) {
        DeleteDisplayFiles(SetsFolder(), set.GetName(), title, kind);
        FillDisplayList();
        BuildTaskPane();
        m_protocol.Count();
    }
    Unlock();
}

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
        saved = m_data.m_activeSet.Save(folder + "\\", true, &failure);
        Unlock();
    }
    if (saved)
        ShowInfo(MakeSaveLayoutSuccess(name, folder), MB_ICONINFORMATION);
    else
        ShowInfo(MakeSaveLayoutFailure(name, failure, IsPathReadOnly(failure)), MB_ICONERROR);
}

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
