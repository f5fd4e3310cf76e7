#pragma once
// The framework's four help commands, each asking the help map for its own
// topic: Help Topics (57667) and the default help (57671) the main window's
// page; Help (F1, 57670) the page of the highlighted command while a menu is
// open, else the main window's; context help (Shift+F1, 57669) the page of
// whatever the next click lands on: a menu or toolbar command, else the main
// window. Escape leaves the context mode without help.
#include "platform/win/win_types.h"

#include <QtCore/QObject>
#include <QtCore/QPoint>

#include <functional>

class QAction;
class QWidget;

namespace frame {
inline constexpr UINT kCmdHelpFinder = 57667;
inline constexpr UINT kCmdContextHelp = 57669;
inline constexpr UINT kCmdHelp = 57670;
inline constexpr UINT kCmdDefaultHelp = 57671;
// The main window's own resource (128) as a help identifier.
inline constexpr DWORD kMainFrameHelpId = 0x20000 + 128;

class CHelpRequests : public QObject
{
public:
    using Show = std::function<void(DWORD helpId)>;
    // Watches the application's keys and clicks for the frame's help.
    CHelpRequests(QWidget* frame, Show show);
    ~CHelpRequests() override;
    CHelpRequests(const CHelpRequests&) = delete;
    CHelpRequests& operator=(const CHelpRequests&) = delete;

    // Runs a help command; false for any other command.
    bool Run(UINT command);
    bool InContextMode() const { return m_contextMode; }
    // The command an action stands for; 0 for none (a separator, a submenu).
    static UINT CommandOf(const QAction* action);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The help id of what was clicked at a global point of a widget: a
    // command of a menu or a toolbar there, else the main window's own.
    DWORD HelpIdAt(QWidget* widget, QPoint global) const;
    // The highlighted command of the open menu; 0 when none is open.
    DWORD HighlightedMenuHelpId() const;
    void EndContextMode();

    Show m_show;
    bool m_contextMode = false;
};
} // namespace frame
