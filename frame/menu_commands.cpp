#include "frame/menu_commands.h"

#include <QtGui/QAction>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolBar>

#include <vector>

namespace frame {

void WireMenuCommands(QMenu* menu, QObject* context, const std::function<void()>& aboutToShow,
                      const std::function<bool(UINT)>& isChecked, const std::function<void(UINT)>& onCommand,
                      const std::function<void(UINT, QAction*)>& eachCommand)
{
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
        if (button->property("vykSharedCheck").toBool())
            continue;
        button->setProperty("vykSharedCheck", true);
        QObject::connect(item, &QAction::toggled, button, &QAction::setChecked, Qt::UniqueConnection);
        // Connected after the command itself: runs once the command is done.
        QObject::connect(button, &QAction::triggered, item, [button, item] { button->setChecked(item->isChecked()); });
    }
}

} // namespace frame
