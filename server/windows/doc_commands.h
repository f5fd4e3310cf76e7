#pragma once
// The document's commands: the listening port, and the reset of every
// connection. Each asks before it disconnects clients; the dialog's modal
// run is handed in, so a test fills the controls and presses OK itself.
#include <functional>

#include "platform/mfc/cstring.h"
#include "platform/win/win_types.h"

class CBrimlodeApp;
class CBrimlodeDoc;
class CDialog;
class CServerState;
class QWidget;

namespace brimlode {

struct OutputDialogSources;

// Runs a dialog modally and returns IDOK or IDCANCEL.
using ModalRun = std::function<INT_PTR(CDialog& dialog)>;
// dialog.DoModal().
ModalRun DefaultModalRun();

// Brimlode Settings (32776): a new port is stored and UI command 1 posted;
// with clients connected only after Yes to string 20005. True when applied.
bool OnServerSettings(CBrimlodeApp& app, CBrimlodeDoc& doc, const ModalRun& run, QWidget* parent = nullptr);
// The lists of the output dialog from the document (under its output lock)
// and this computer (host name, addresses, shares of the project folder).
OutputDialogSources CollectOutputSources(CBrimlodeDoc& doc, const CString& projectFolder, bool canMakeShares);
// Output Settings (32777): the dialog over the output group, the server
// state's host and share names ("Dynamic Shares" for none); OK copies the
// values back and posts UI command 2. True when applied.
bool OnOutputSettings(CBrimlodeApp& app, CBrimlodeDoc& doc, CServerState& state, const OutputDialogSources& sources,
                      const ModalRun& run, QWidget* parent = nullptr);
// Reset Sockets (32779): UI command 3; with clients connected only after Yes
// to string 20007. True when posted.
bool OnResetSockets(CBrimlodeApp& app);
// The question of string id with Yes and No; true for Yes. Nothing
// installed to ask: false.
bool AskYesNo(UINT stringId);

} // namespace brimlode
