#pragma once
// The desktop services that need the windows layer: the clipboard, raising a
// window of this process by class, the maker's web pages, the monitor layout
// and redirected-process messages handed to the GUI thread, the font list
// and paths compacted to a widget's width.
#include "core/redirected_process.h"
#include "core/string_arrays.h"
#include "platform/mfc/cstring.h"

#include <functional>
#include <memory>

class QObject;
class QWidget;

// Plain text (ANSI code page) onto the clipboard.
void CopyTextToClipboard(const CString& text);
// The clipboard's plain text; text unchanged when it holds none.
void PasteTextFromClipboard(CString& text);
// Among this process's top-level widgets, the first whose objectName or
// meta-object class name is className; with activate, it is shown normal
// (when minimised), raised and activated. 1 when one exists, else 0. Windows
// of other processes cannot be seen.
int ActivateWindowByClass(const char* className, bool activate);
// Open the addresses of VYK_WEB_SITE and VYK_SERVICE_DESK with the desktop's
// opener; 0 when the setting is empty (nothing opens) or the opener refused,
// else a value above 32 as the shell's success.
int OpenWebSite();
int OpenServiceDesk();

// Appends the font families of the font database as CollectFontFaceName
// sees them (smoothly scalable: TrueType, bitmap: raster, else device), or
// with full names (family and style) as CollectFontFullName.
void CollectFonts(FontCollectionTarget& target, bool fullNames);

// CompactPathToWidth measured in the widget's font; width -1 is the widget's
// client width less 4.
CString CompactPathToWidth(const char* path, QWidget* widget, int width);

namespace Vyk::UI {
// Installs SetDisplayLayoutProvider with QGuiApplication's screens
// (geometry, available geometry as work area, the primary screen's size).
void InstallDisplayLayoutProvider();

// Hands each redirected-process message to a handler on the receiver's thread,
// queued and in order. The output text is copied first, so the sender never
// waits for the GUI thread (which may itself be waiting for the sender's
// threads to end); the handler's lParam points at that copy. A destroyed
// receiver or window drops the messages still queued.
class QtRedirecterWindow : public IRedirecterWindow
{
public:
    using Handler = std::function<void(UINT message, WPARAM wParam, LPARAM lParam)>;
    QtRedirecterWindow(QObject* receiver, Handler handler);
    ~QtRedirecterWindow() override;
    void SendMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct State;
    std::shared_ptr<State> m_state;
};
} // namespace Vyk::UI
