/*
 * Holds the prompt callback and the program folder for the whole process, both behind one mutex.
 * Setters replace a value under the lock; readers take a copy under it and use the copy after it
 * is released. Messages touch none of this state and go to the logger as UTF-8.
 */
#include "cad/drawing/drawing_messages.h"

#include "core/os_info.h"
#include "core/vlog.h"
#include "platform/win/codepage.h"
#include "platform/win/never_destroyed.h"

#include <mutex>

namespace Vyk::drawing {
namespace {

struct DrawingGlobals
{
    std::mutex mutex;
    DrawingPrompt prompt;
    CString programFolder;
};

// Never destroyed: a thread still running at exit may ask or show something.
DrawingGlobals& Globals()
{
    static win::NeverDestroyed<DrawingGlobals> globals;
    return *globals;
}

} // namespace

void ShowDrawingMessage(const CString& text)
{
    VLog::Write(VLog::AllowMessageBox, VLog::Error, win::AnsiToUtf8(text.View()));
}

void SetDrawingPrompt(DrawingPrompt prompt)
{
    std::lock_guard lock(Globals().mutex);
    Globals().prompt = std::move(prompt);
}

bool AskOkCancel(const CString& text)
{
    DrawingPrompt prompt;
    {
        // Copying the prompt lets another thread, or the prompt itself, call SetDrawingPrompt
        // while a question is still open.
        std::lock_guard lock(Globals().mutex);
        prompt = Globals().prompt;
    }
    // Outside the lock: the question may wait for the user.
    return prompt ? prompt(text) : false;
}

void SetProgramFolder(const CString& folder)
{
    CString f = folder;
    // An empty folder gets no separator, since GetProgramFolder takes empty to mean the module's
    // own folder.
    if (!f.IsEmpty() && f[f.GetLength() - 1] != '\\' && f[f.GetLength() - 1] != '/')
        f += '\\';
    std::lock_guard lock(Globals().mutex);
    Globals().programFolder = f;
}

CString GetProgramFolder()
{
    {
        std::lock_guard lock(Globals().mutex);
        if (!Globals().programFolder.IsEmpty())
            return Globals().programFolder;
    }
    return GetModulePath(true);
}

} // namespace Vyk::drawing
