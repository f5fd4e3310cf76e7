#pragma once
// Brimlode's help topics: the settings dialogs and the commands of its
// windows mapped to their pages.
#include "ui/html_help.h"

#include <memory>

namespace brimlode {

// Dialogs 138 and 139 → "Brimlode Settings"; commands 1 → "Brimlode View",
// 2 → "Brimlode Settings"; other commands by their menu; anything else (the
// main window itself) → "Brimlode View".
std::shared_ptr<Vyk::html_help::HelpMap> MakeBrimlodeHelpMap();

} // namespace brimlode
