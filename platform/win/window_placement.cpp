/*
 * Keeps one service for the whole process behind a mutex. The lock covers only the exchange or
 * copy of the shared pointer, not the calls made on the service, so a service used from several
 * threads does its own locking. A caller's copy keeps its service alive after another is
 * installed.
 */
#include "platform/win/window_placement.h"

#include "platform/win/never_destroyed.h"
#include <mutex>

namespace win
{
namespace window_placement_detail
{

// No foreign window can be seen or moved here.
class CNoWindowPlacement : public IWindowPlacementService
{
public:
    HANDLE FindMainWindow(DWORD) override { return nullptr; }
    bool IsWindowVisible(HANDLE) override { return false; }
    bool GetWindowPlacement(HANDLE, WINDOWPLACEMENT&) override { return false; }
    bool SetWindowPlacement(HANDLE, const WINDOWPLACEMENT&) override { return false; }
};

std::mutex& ServiceMutex()
{
    // Built on first use, which lets static initialisers in other files call in at any time.
    static std::mutex mutex;
    return mutex;
}

// Never destroyed: a thread still running at exit may ask for the service.
std::shared_ptr<IWindowPlacementService>& Installed()
{
    static win::NeverDestroyed<std::shared_ptr<IWindowPlacementService>> service(
        std::make_shared<CNoWindowPlacement>());
    return *service;
}

} // namespace window_placement_detail

void SetWindowPlacementService(std::shared_ptr<IWindowPlacementService> service)
{
    // Null is replaced before the lock is taken, so Installed() never holds null and the
    // allocation happens outside the lock.
    if (!service)
        service = std::make_shared<window_placement_detail::CNoWindowPlacement>();
    std::lock_guard lock(window_placement_detail::ServiceMutex());
    // If this drops the last reference, the old service's destructor runs with the mutex held and
    // must not call back into these functions.
    window_placement_detail::Installed() = std::move(service);
}

std::shared_ptr<IWindowPlacementService> GetWindowPlacementService()
{
    std::lock_guard lock(window_placement_detail::ServiceMutex());
    return window_placement_detail::Installed();
}

} // namespace win
