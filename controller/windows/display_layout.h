#pragma once
// The monitors for the worker thread too: the display manager's step keeps a
// started display on a monitor from the worker, where no Qt call may run. The
// UI thread keeps a snapshot up to date on screen changes; the provider
// answers from it.

namespace tallyvane {

// Installs the provider (SetDisplayLayoutProvider) over the snapshot; call on
// the UI thread once the application exists. Never fails.
void InstallSnapshotDisplayLayoutProvider();

} // namespace tallyvane
