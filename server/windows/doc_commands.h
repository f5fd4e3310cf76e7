#pragma once
// The document's commands: the listening port, and the reset of every
// connection. Each asks before it disconnects clients; the dialog's modal
// run is handed in, so a test fills the controls and presses OK itself.
#include <functional>

#include "platform/win/win_types.h"

class CBrimlodeApp;
class CBrimlodeDoc;
class CDialog;
class QWidget;

namespace brimlode {

// Runs a dialog modally and returns IDOK or IDCANCEL.
using ModalRun = std::function<INT_PTR(CDialog& dialog)>;
// dialog.DoModal().
ModalRun DefaultModalRun();

// Brimlode Settings (32776): a new port is stored and UI command 1 posted;
// with clients connected only after Yes to string 20005. True when applied.
bool OnServerSettings(CBrimlodeApp& app, CBrimlodeDoc& doc, const ModalRun& run, QWidget* parent = nullptr);
// Reset Sockets (32779): UI command 3; with clients connected only after Yes
// to string 20007. True when posted.
bool OnResetSockets(CBrimlodeApp& app);
// The question of string id with Yes and No; true for Yes. Nothing
// installed to ask: false.
bool AskYesNo(UINT stringId);

} // namespace brimlode
