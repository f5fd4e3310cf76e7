// The commands of the display manager that change the active set and its
// files: each gathers its input in a small dialog, then changes the set
// under the change protocol.
#include "display_manager/dialogs/dia_display_manager.h"

#include "core/desktop_helpers.h"
#include "core/number_text.h"
#include "platform/gui/qt_text.h"
#include "settings/project_settings.h"
#include "ui/dialog_functions.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QTreeWidget>

namespace dm {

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
