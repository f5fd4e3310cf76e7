#pragma once
// F1 pressed over every command of every menu of a menu bar, as a user does
// it: the command's menu open, the command highlighted. Records, for each
// command, the top-level menu holding it and the page the launcher was asked
// to open.
#include "ui/tests/recording_help_launcher.h"

#include <QtGui/QAction>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

#include <functional>
#include <string>
#include <vector>

struct MenuCommandHelp
{
    std::string menu; // the top-level menu's title, "&" marks left out
    std::string command;
    unsigned commandId = 0;
    std::vector<std::string> opened; // what F1 opened: one page, no more
};

inline std::vector<MenuCommandHelp> PressF1OverEveryMenuCommand(QMenuBar& bar, RecordingHelpLauncher& launcher)
{
    std::vector<MenuCommandHelp> results;
    std::function<void(QMenu*, const std::string&)> walk = [&](QMenu* menu, const std::string& title) {
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            if (action->menu()) {
                walk(action->menu(), title);
                continue;
            }
            menu->popup(bar.mapToGlobal(QPoint(10, bar.height())));
            // A command waiting for the link is disabled; its help is not.
            action->setEnabled(true);
            menu->setActiveAction(action);
            const std::size_t before = launcher.opened.size();
            QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
            QApplication::sendEvent(menu, &f1);
            MenuCommandHelp result{title, action->text().toStdString(), action->data().toUInt(), {}};
            result.opened.assign(launcher.opened.begin() + static_cast<std::ptrdiff_t>(before), launcher.opened.end());
            results.push_back(std::move(result));
            menu->close();
        }
    };
    for (QAction* top : bar.actions()) {
        if (top->menu())
            walk(top->menu(), QString(top->text()).remove(QLatin1Char('&')).toStdString());
    }
    return results;
}
