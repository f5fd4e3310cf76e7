#pragma once
// Placement of other processes' main windows. Windows finds a process's main
// window and reads or sets its placement; Linux desktops (Wayland above all)
// give no access to foreign windows, so the service installed by default
// finds none and every call reports failure. Tests and a future windows layer
// install their own service. Safe to call from any thread.
#include "platform/win/win_types.h"

#include <memory>

namespace win
{

class IWindowPlacementService
{
public:
    virtual ~IWindowPlacementService() = default;
    // The visible top-level window of the process, or null when there is none.
    virtual HANDLE FindMainWindow(DWORD processId) = 0;
    // False for an unknown window.
    virtual bool IsWindowVisible(HANDLE window) = 0;
    // False for an unknown window; the placement is then untouched.
    virtual bool GetWindowPlacement(HANDLE window, WINDOWPLACEMENT& placement) = 0;
    // False for an unknown window or a placement the window refuses.
    virtual bool SetWindowPlacement(HANDLE window, const WINDOWPLACEMENT& placement) = 0;
};

// Installs a service; null puts back the one that finds no window. Never fails.
void SetWindowPlacementService(std::shared_ptr<IWindowPlacementService> service);
// The installed service; never null.
std::shared_ptr<IWindowPlacementService> GetWindowPlacementService();

} // namespace win
