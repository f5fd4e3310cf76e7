#pragma once

#include "platform/win/win_types.h"

#include <QtCore/QObject>

#include <functional>

class QAction;
class QMainWindow;
class QMenu;
class QToolBar;

namespace frame {

// Wires a frame's menu bar: every menu (submenus too) calls aboutToShow
// before it opens, and every command item (not a separator, id above 0)
// is made checkable when isChecked says so and calls onCommand(id) when
// chosen. eachCommand sees every command item once, for the frame's map.
void WireMenuCommands(QMenu* menu, QObject* context, const std::function<void()>& aboutToShow,
                      const std::function<bool(UINT)>& isChecked, const std::function<void(UINT)>& onCommand,
                      const std::function<void(UINT, QAction*)>& eachCommand);

// Each button of toolbar whose command isChecked says is an on/off command
// becomes checkable and shows the check state of the menu's item
// (menuAction(id)): now, whenever the item's state changes, and again after
// the button's own command ran (a refused command leaves it as it was).
void ShareCheckStates(QToolBar* toolbar, const std::function<bool(UINT)>& isChecked,
                      const std::function<QAction*(UINT)>& menuAction);

// The toolbars' overflow buttons ("»") of window drawn in the palette's
// button text colour, so they show in dark colour schemes too (Qt's own
// picture is dark on any background): now, whenever the palette changes
// and when the window is shown. Call it again after rebuilding toolbars.
void KeepOverflowButtonsReadable(QMainWindow* window);

} // namespace frame
