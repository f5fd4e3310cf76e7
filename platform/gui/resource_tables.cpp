/*
 * Keeps three process-wide tables: toolbars by id, menus by id, and ids by name. Once a program
 * has registered its resources, ResourceIdOfName turns a name into an id, and the Find functions
 * turn the id into a copy of the toolbar or menu. Registering again under the same key replaces
 * the entry.
 */
#include "platform/gui/resource_tables.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

namespace gui {
namespace {
// Guards the three tables, whose accessors do not lock themselves. It is not recursive: a function
// holding it must not call another one here that locks.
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

std::map<std::string, UINT>& Names()
{
    static std::map<std::string, UINT> table;
    return table;
}

std::string UpperName(const char* name)
{
    std::string upper(name);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}
} // namespace

void RegisterResourceName(const char* name, UINT id)
{
    if (!name || !*name)
        return;
    const std::lock_guard lock(g_resourceTableLock);
    Names()[UpperName(name)] = id;
}

bool ResourceIdOfName(const char* name, UINT& id)
{
    if (!name || !*name)
        return false;
    if (name[0] == '#') {
        const char* digits = name + 1;
        // strtoul alone would accept a sign or leading blanks, such as "#-1" or "# 12".
        if (!std::isdigit(static_cast<unsigned char>(*digits)))
            return false;
        char* end = nullptr;
        // For "#12a" end stops at the a, and "#65536" is over the limit; both are refused.
        const unsigned long value = std::strtoul(digits, &end, 10);
        // Ids are 16-bit, as in a resource file.
        if (*end != '\0' || value > 0xFFFF)
            return false;
        id = static_cast<UINT>(value);
        return true;
    }
    const std::lock_guard lock(g_resourceTableLock);
    const auto found = Names().find(UpperName(name));
    if (found == Names().end())
        return false;
    id = found->second;
    return true;
}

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
    // Copied while locked, so a later replacement does not touch the caller's toolbar.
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
