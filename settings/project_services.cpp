/*
 * Holds two replaceable functions for the settings code and gives a fixed answer while one is not
 * set. Setters and callers meet in one registry: a setter moves its function in under the lock, a
 * caller copies it out under the same lock and runs the copy afterwards.
 */
#include "settings/project_services.h"

#include "core/vlog.h"
#include "platform/win/never_destroyed.h"

#include <atomic>
#include <mutex>

namespace Vyk::ProjectServices {
namespace {

struct Registry {
    std::mutex lock;
    S52ColorFunction s52Color;
    CrsTextFunction crsText;
    std::atomic<bool> s52Reported{false};
    std::atomic<bool> crsReported{false};
};

// Never destroyed: a thread still running at exit may ask a service.
Registry& Services()
{
    static win::NeverDestroyed<Registry> registry;
    return *registry;
}

void ReportMissing(std::atomic<bool>& reported, const char* service)
{
    // The exchange returns the old value, so of several threads arriving together just one logs.
    if (!reported.exchange(true))
        VLog::Write(0, VLog::Warning, std::string(service) + " is not available in this program.");
}

} // namespace

void SetS52ColorFunction(S52ColorFunction function)
{
    std::lock_guard guard(Services().lock);
    Services().s52Color = std::move(function);
}

void SetCrsTextFunction(CrsTextFunction function)
{
    std::lock_guard guard(Services().lock);
    Services().crsText = std::move(function);
}

COLORREF GetS52Color(int token, int palette)
{
    S52ColorFunction function;
    {
        // Calling a copy after the lock is released lets the function call back into this
        // namespace without a deadlock, and a setter cannot destroy it during the call.
        std::lock_guard guard(Services().lock);
        function = Services().s52Color;
    }
    if (!function)
    {
        ReportMissing(Services().s52Reported, "The S52 colour table");
        return 0;
    }
    return function(token, palette);
}

std::string ResolveCrsText(const std::u16string& path, int option)
{
    CrsTextFunction function;
    {
        std::lock_guard guard(Services().lock);
        function = Services().crsText;
    }
    if (!function)
    {
        ReportMissing(Services().crsReported, "The coordinate reference system resolution");
        return {};
    }
    return function(path, option);
}

} // namespace Vyk::ProjectServices
