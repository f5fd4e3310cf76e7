#include "platform/gui/resource_tables.h"

#include <map>
#include <mutex>

namespace gui {
namespace {
std::mutex g_resourceTableLock;

std::map<UINT, ToolbarResource>& Toolbars()
{
    static std::map<UINT, ToolbarResource> table;
    return table;
}

std::map<UINT, MenuResource>& Menus()
{
    static std::map<UINT, MenuResource> table;
    return table;
}
} // namespace

void RegisterToolbarResource(UINT id, ToolbarResource toolbar)
{
    const std::lock_guard lock(g_resourceTableLock);
    Toolbars()[id] = std::move(toolbar);
}

void RegisterMenuResource(UINT id, MenuResource menu)
{
    const std::lock_guard lock(g_resourceTableLock);
    Menus()[id] = std::move(menu);
}

bool FindToolbarResource(UINT id, ToolbarResource& toolbar)
{
    const std::lock_guard lock(g_resourceTableLock);
    const auto found = Toolbars().find(id);
    if (found == Toolbars().end())
        return false;
    toolbar = found->second;
    return true;
}

bool FindMenuResource(UINT id, MenuResource& menu)
{
    const std::lock_guard lock(g_resourceTableLock);
    const auto found = Menus().find(id);
    if (found == Menus().end())
        return false;
    menu = found->second;
    return true;
}
} // namespace gui
