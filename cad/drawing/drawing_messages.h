#pragma once
// Messages and questions of the drawing projects. A message is logged as an
// error line and shown in a box only where the logger's box handler is
// installed and boxes are enabled (VLog::SetMessageBoxHandler,
// VLog::EnableMessageBoxes), so a scratch project on a worker thread never
// opens a window. OK/Cancel questions go to the prompt callback; without one
// the answer is Cancel.
#include "platform/mfc/cstring.h"

#include <functional>

namespace Vyk::drawing {

// text in the ANSI code page.
void ShowDrawingMessage(const CString& text);

// Returns true for OK. Set from the user interface; an empty function removes it.
using DrawingPrompt = std::function<bool(const CString& text)>;
void SetDrawingPrompt(DrawingPrompt prompt);
bool AskOkCancel(const CString& text);

// The folder of the attribute-definition file, with its trailing separator:
// the running program's folder unless tests named another (empty: back to it).
void SetProgramFolder(const CString& folder);
CString GetProgramFolder();

} // namespace Vyk::drawing
