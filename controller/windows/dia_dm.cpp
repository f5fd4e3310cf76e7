/*
 * Turns the display manager's host operations into calls on one controller document, which the
 * dialog holds by reference and so must not outlive. The document is given or found through the
 * main window. Locking, choosing a set and editing options go straight to it, while timer requests
 * go to the main window's event queue.
 */
#include "controller/windows/dia_dm.h"

#include "controller/windows/main_frame.h"
#include "display_manager/dialogs/dia_dm_settings.h"
#include "platform/gui/resource_bitmaps.h"

#include <QtGui/QIcon>

namespace tallyvane {

namespace dia_dm_detail {

CTallyvaneDoc& DocumentOf(QWidget* parent)
{
    auto* frame = qobject_cast<CMainFrame*>(parent);
    if (frame == nullptr)
        frame = qobject_cast<CMainFrame*>(gui::GetMainWindow());
    // Made only by the main window's command: there always is one.
    return frame->Document();
}

} // namespace dia_dm_detail

CDiaDM::CDiaDM(const IData& data, QWidget* parent)
    : CDiaDM(data, dia_dm_detail::DocumentOf(parent), parent)
{
}

CDiaDM::CDiaDM(const IData& data, CTallyvaneDoc& document, QWidget* parent)
    : dm::CDiaDisplayManager(data, parent), m_document(document)
{
    // The static initialiser runs once per process, so later dialogs skip the registration.
    static const bool registered = [] {
        // The display manager's own picture (its Add Display one).
        dm::RegisterDisplayManagerIcons();
        gui::CVykResourceBitmaps::RegisterIcon(kDisplayManagerIconId, QStringLiteral(":/vyk/dm/7110.svg"));
        return true;
    }();
    (void)registered;
}

CDiaDM::~CDiaDM()
{
    // Tells the document that this window is gone, so it must still exist here.
    m_document.ForgetDisplayManager(this);
}

bool CDiaDM::Lock()
{
    return m_document.LockMutexUnabandoned(CTallyvaneDoc::kMutexWaitMs);
}

void CDiaDM::Unlock()
{
    m_document.UnlockMutex();
}

void CDiaDM::SetDialogIcon()
{
    setWindowIcon(QIcon(gui::CVykResourceBitmaps::RenderIcon(kDisplayManagerIconId, QSize(32, 32))));
}

void CDiaDM::EditOptions()
{
    // The callback edits the document's options in place: cancelling returns false and leaves them
    // untouched, OK copies the dialog's result and returns true.
    m_document.EditDisplayManagerOptions([this](sDisplayManagerOptions& options) {
        dm::CDiaDMSettings dialog(m_document.GetDisplaySetsFolder(), options, this);
        if (RunModal(dialog) != IDOK)
            return false;
        options = dialog.GetOptions();
        return true;
    });
}

bool CDiaDM::SelectSet(const CString& name)
{
    return m_document.SelectDisplaySet(name);
}

void CDiaDM::PostTimer(QWidget* target, UINT id)
{
    auto* frame = qobject_cast<CMainFrame*>(target);
    if (frame == nullptr)
        return;
    // OnTimer runs from the event loop, after the current call has unwound; the guard covers a
    // frame destroyed in between.
    QPointer<CMainFrame> guard(frame);
    QMetaObject::invokeMethod(
        frame,
        [guard, id] {
            if (guard)
                guard->OnTimer(static_cast<int>(id));
        },
        Qt::QueuedConnection);
}

dm::CDiaDisplayManager::IData MakeDisplayManagerData(CTallyvaneDoc& document)
{
    // The document must have an active set, because the pointer is dereferenced here.
    return dm::CDiaDisplayManager::IData(*document.GetActiveSet(), document.GetAvailableDisplays(),
                                         document.GetOptions(), document.GetProjectSettings(),
                                         document.GetTemplateDatabaseText());
}

} // namespace tallyvane

#include "moc_dia_dm.cpp"
