#pragma once

#include "platform/win/win_types.h"

#include <QtCore/QObject>

#include <functional>

class QAction;
class QMenu;

namespace frame {

// Wires a frame's menu bar: every menu (submenus too) calls aboutToShow
// before it opens, and every command item (not a separator, id above 0)
// is made checkable when isChecked says so and calls onCommand(id) when
// chosen. eachCommand sees every command item once, for the frame's map.
void WireMenuCommands(QMenu* menu, QObject* context, const std::function<void()>& aboutToShow,
                      const std::function<bool(UINT)>& isChecked, const std::function<void(UINT)>& onCommand,
                      const std::function<void(UINT, QAction*)>& eachCommand);

} // namespace frame
