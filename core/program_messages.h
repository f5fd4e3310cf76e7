#pragma once
// Lines for the program's messages from the libraries below the programs: a
// damaged file kept aside, a save that failed. Each program sends them where
// its user sees them (its message pane and standard output); without a
// receiver they go to the logger.
#include <functional>
#include <string>

namespace Vyk {

// One line, tagged "[E] ", "[W] " or "[I] ", in UTF-8.
using ProgramMessageReceiver = std::function<void(const std::string& line)>;

// An empty receiver sends the lines to the logger again. Never fails.
void SetProgramMessageReceiver(ProgramMessageReceiver receiver);
// Safe from any thread; the receiver is called on the calling one.
void AddProgramMessage(const std::string& line);

} // namespace Vyk
