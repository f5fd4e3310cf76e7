#include "server/windows/doc_commands.h"

#include "core/desktop_helpers.h"
#include "core/number_text.h"
#include "server/server_app.h"
#include "server/server_document.h"
#include "server/windows/settings_dialogs.h"

namespace brimlode {

ModalRun DefaultModalRun()
{
    return [](CDialog& dialog) { return dialog.DoModal(); };
}

bool AskYesNo(UINT stringId)
{
    return ShowMessageOnce(LoadStringResource(stringId), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

bool OnServerSettings(CBrimlodeApp& app, CBrimlodeDoc& doc, const ModalRun& run, QWidget* parent)
{
    CDiaSockets dialog(parent);
    int port = 0;
    {
        std::lock_guard guard(doc.socketLock);
        port = doc.socketSettings.commandPort;
    }
    dialog.m_port = static_cast<UINT>(port);
    if (run(dialog) != IDOK || static_cast<int>(dialog.m_port) == port)
        return false;
    if (app.HasClientRows() && !AskYesNo(20005))
        return false;
    {
        std::lock_guard guard(doc.socketLock);
        doc.socketSettings.commandPort = static_cast<int>(dialog.m_port);
    }
    app.PostUiCommand(kUiCommandSocketSettings);
    return true;
}

bool OnResetSockets(CBrimlodeApp& app)
{
    if (app.HasClientRows() && !AskYesNo(20007))
        return false;
    app.PostUiCommand(kUiCommandResetSockets);
    return true;
}

} // namespace brimlode
