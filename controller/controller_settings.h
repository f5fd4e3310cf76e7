#pragma once
// The controller-state rows of Tallyvane's registry settings (current user,
// application "Tallyvane", product 2, component 1). The frame's own rows and
// the document's come with the frame and the document.
#include "controller/controller_state.h"

inline constexpr const char* kControllerApplicationName = "Tallyvane";
inline constexpr int kControllerRegistryProduct = 2;
inline constexpr int kControllerRegistryComponent = 1;
inline constexpr int kMaxMessageCountLimit = 16384;

// Reads the controller-state rows in table order (missing values take their
// defaults, or keep what is in memory where the table says so), then sets the
// local version, address and computer name. A value of another kind or out of
// the range the controller can use is refused with one line in the messages
// naming it and what is used instead; "MaxMessageCount" above 16384 is used
// as 16384. Opening the log file when "WriteMessagesToFile" is set is the
// caller's. Never fails: an unreadable registry leaves the defaults.
void LoadControllerSettings(CControllerState& state);

// Writes the same rows in table order, and "Max Message Size [MB]". Returns
// false when a value could not be written (the rest are still written).
bool SaveControllerSettings(const CControllerState& state);
