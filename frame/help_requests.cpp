/*
 * Answers help commands and clicks by working out a help id and handing it to the m_show callback.
 * Run takes the commands; the event filter, installed on the whole application, takes F1 inside an
 * open menu and the click that follows a context help command. Both share m_contextMode, which is
 * true while the override cursor set by Run is in place. Ids for commands come from the number
 * kept in a QAction's data.
 */
#include "frame/help_requests.h"

#include "platform/gui/cdialog.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

namespace frame {
namespace {
void CloseOpenMenus()
{
    // Closing a submenu can leave its parent menu as the active popup, so this goes on until none
    // is left.
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
}
} // namespace

CHelpRequests::CHelpRequests(QWidget* frame, Show show) : QObject(frame), m_show(std::move(show))
{
    qApp->installEventFilter(this);
}

CHelpRequests::~CHelpRequests()
{
    // Without this, a frame destroyed in context mode would leave the help cursor on the whole
    // application.
    EndContextMode();
}

UINT CHelpRequests::CommandOf(const QAction* action)
{
    if (!action || action->isSeparator() || action->menu())
        return 0;
    return action->data().toUInt();
}

bool CHelpRequests::Run(UINT command)
{
    switch (command) {
    case kCmdHelpFinder:
    case kCmdDefaultHelp: m_show(kMainFrameHelpId); return true;
    case kCmdHelp: {
        // Read before the menus close, since the highlighted command is known only from the open
        // popup.
        const DWORD highlighted = HighlightedMenuHelpId();
        CloseOpenMenus();
        m_show(highlighted != 0 ? highlighted : kMainFrameHelpId);
        return true;
    }
    case kCmdContextHelp:
        // Override cursors stack: a second push would need a second restore, but EndContextMode
        // does just one.
        if (!m_contextMode) {
            m_contextMode = true;
            QApplication::setOverrideCursor(Qt::WhatsThisCursor);
        }
        return true;
    default: return false;
    }
}

DWORD CHelpRequests::HighlightedMenuHelpId() const
{
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    const UINT command = menu ? CommandOf(menu->activeAction()) : 0;
    return command != 0 ? gui::kHelpIdCommand + command : 0;
}

DWORD CHelpRequests::HelpIdAt(QWidget* widget, QPoint global) const
{
    UINT command = 0;
    // Climbs from the clicked widget through its parents until one yields a command; a tool button
    // without a default action thus leaves the question to its toolbar.
    for (QWidget* w = widget; w && command == 0; w = w->parentWidget()) {
        if (auto* menu = qobject_cast<QMenu*>(w))
            command = CommandOf(menu->actionAt(menu->mapFromGlobal(global)));
        else if (auto* button = qobject_cast<QToolButton*>(w))
            command = CommandOf(button->defaultAction());
        else if (auto* bar = qobject_cast<QToolBar*>(w))
            command = CommandOf(bar->actionAt(bar->mapFromGlobal(global)));
        else if (auto* menuBar = qobject_cast<QMenuBar*>(w))
            command = CommandOf(menuBar->actionAt(menuBar->mapFromGlobal(global)));
    }
    return command != 0 ? gui::kHelpIdCommand + command : kMainFrameHelpId;
}

void CHelpRequests::EndContextMode()
{
    if (!m_contextMode)
        return;
    m_contextMode = false;
    QApplication::restoreOverrideCursor();
}

bool CHelpRequests::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The frame's own F1 does not reach it while a menu holds the keys.
        if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier &&
            qobject_cast<QMenu*>(QApplication::activePopupWidget()) && watched == QApplication::activePopupWidget()) {
            Run(kCmdHelp);
            return true;
        }
        if (m_contextMode && key->key() == Qt::Key_Escape) {
            EndContextMode();
            return true;
        }
    }
    // The press reaches the window first and then the widget under it: the
    // widget's tells what was clicked.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (m_contextMode && type == QEvent::MouseButtonPress && widget) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The id is taken while the menus are still open, and the mode ends before m_show, so
        // clicks made during the help reach their widgets. Returning true keeps the clicked
        // command from running.
        const DWORD helpId = HelpIdAt(widget, widget->mapToGlobal(mouse->position().toPoint()));
        EndContextMode();
        CloseOpenMenus();
        m_show(helpId);
        return true;
    }
    if (m_contextMode && widget && (type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick))
        return true;
    return QObject::eventFilter(watched, event);
}
} // namespace frame
