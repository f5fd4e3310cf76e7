/*
 * Connects the menus, toolbars and overflow buttons of a main window to the code that serves them.
 * WireMenuCommands walks the menu tree and hands each command's action to eachCommand, from which
 * a caller can build the lookup that ShareCheckStates takes as menuAction. The menu item holds the
 * check state and the toolbar button copies it. KeepOverflowButtonsReadable paints at once and
 * leaves one event filter on the window to paint again.
 */
#include "frame/menu_commands.h"

#include <QtGui/QAction>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QToolBar>

#include <vector>

namespace frame {

void WireMenuCommands(QMenu* menu, QObject* context, const std::function<void()>& aboutToShow,
                      const std::function<bool(UINT)>& isChecked, const std::function<void(UINT)>& onCommand,
                      const std::function<void(UINT, QAction*)>& eachCommand)
{
    // A stack instead of recursion: submenus found on the way are put aside and handled later, so
    // commands are not always visited in the order shown.
    std::vector<QMenu*> pending{menu};
    while (!pending.empty()) {
        QMenu* current = pending.back();
        pending.pop_back();
        QObject::connect(current, &QMenu::aboutToShow, context, aboutToShow);
        for (QAction* action : current->actions()) {
            if (action->menu() != nullptr) {
                pending.push_back(action->menu());
                continue;
            }
            const UINT id = action->data().toUInt();
            if (action->isSeparator() || id == 0)
                continue;
            action->setCheckable(isChecked(id));
            // The slot holds its own copy of onCommand, and the connection ends when context is
            // destroyed.
            QObject::connect(action, &QAction::triggered, context, [onCommand, id] { onCommand(id); });
            eachCommand(id, action);
        }
    }
}

void ShareCheckStates(QToolBar* toolbar, const std::function<bool(UINT)>& isChecked,
                      const std::function<QAction*(UINT)>& menuAction)
{
    for (QAction* button : toolbar->actions()) {
        const UINT id = button->data().toUInt();
        if (button->isSeparator() || id == 0 || !isChecked(id))
            continue;
        QAction* item = menuAction(id);
        if (item == nullptr)
            continue;
        button->setCheckable(true);
        button->setChecked(item->isChecked());
        // The mark keeps a second call from connecting again: Qt::UniqueConnection works for
        // member functions but not for the lambda below. The check state above is still refreshed
        // on every call.
        if (button->property("vykSharedCheck").toBool())
            continue;
        button->setProperty("vykSharedCheck", true);
        QObject::connect(item, &QAction::toggled, button, &QAction::setChecked, Qt::UniqueConnection);
        // Connected after the command itself: runs once the command is done.
        QObject::connect(button, &QAction::triggered, item, [button, item] { button->setChecked(item->isChecked()); });
    }
}

namespace menu_commands_detail {

// A chevron ("»" across, or pointing down) in the palette's button text
// colour (the window's: its buttons may not have the new one yet).
QIcon ChevronIcon(const QToolButton& button, const QPalette& palette, Qt::Orientation orientation)
{
    const qreal ratio = button.devicePixelRatioF();
    const QSize size(10, 10);
    // Drawn in 10 by 10 logical units on a picture with enough real pixels: at a ratio of 1.5 it
    // is 15 by 15.
    QPixmap picture(size * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette.color(QPalette::Active, QPalette::ButtonText), 1.5, Qt::SolidLine,
                        Qt::RoundCap, Qt::RoundJoin));
    if (orientation == Qt::Vertical) {
        // Together with the rotation this maps (x, y) to (10 - y, x): the tip at (4.5, 5) lands on
        // (5, 4.5), below both ends at height 1.5, so the chevron points down.
        painter.translate(size.width(), 0);
        painter.rotate(90);
    }
    for (const qreal x : {1.5, 5.5})
        painter.drawPolyline(QPolygonF({QPointF(x, 1.5), QPointF(x + 3, 5), QPointF(x, 8.5)}));
    painter.end();
    return QIcon(picture);
}

void PaintChevrons(QMainWindow* window)
{
    for (QToolBar* toolbar : window->findChildren<QToolBar*>()) {
        for (QToolButton* button : toolbar->findChildren<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"),
                                                                         Qt::FindDirectChildrenOnly))
            button->setIcon(ChevronIcon(*button, window->palette(), toolbar->orientation()));
    }
}

// A child of the window it watches, so it is deleted along with m_window.
class ChevronPainter : public QObject
{
public:
    explicit ChevronPainter(QMainWindow* window) : QObject(window), m_window(window)
    {
        setObjectName(QStringLiteral("VykChevronPainter"));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange ||
            event->type() == QEvent::Show)
            PaintChevrons(m_window);
        return QObject::eventFilter(watched, event);
    }

private:
    QMainWindow* m_window;
};

} // namespace menu_commands_detail

void KeepOverflowButtonsReadable(QMainWindow* window)
{
    // The object name marks a window that has its filter already, so repeated calls only repaint.
    if (window->findChild<QObject*>(QStringLiteral("VykChevronPainter"), Qt::FindDirectChildrenOnly) == nullptr)
        window->installEventFilter(new menu_commands_detail::ChevronPainter(window));
    menu_commands_detail::PaintChevrons(window);
}

} // namespace frame
