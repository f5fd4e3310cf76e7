#pragma once
// The toolbar (type 241) and menu resources of the programs as tables filled
// at start-up, not bytes: a toolbar is its version, image size and button
// command ids (0 a separator); a menu is its entry list of option word,
// command id and text, as a menu template lists them (MF_POPUP opens a
// submenu whose entries follow until one carries MF_END).
#include "platform/mfc/cstring.h"
#include "platform/win/win_types.h"

#include <vector>

namespace gui {
inline constexpr UINT RT_TOOLBAR = 241;

struct ToolbarResource
{
    WORD version = 1;
    WORD width = 16;
    WORD height = 15;
    std::vector<UINT> commandIds;
};

struct MenuResourceEntry
{
    WORD option = 0; // MF_POPUP, MF_END, MF_SEPARATOR, MF_GRAYED, ...
    UINT commandId = 0;
    CString text;
};
using MenuResource = std::vector<MenuResourceEntry>;

// Registers (or replaces) a resource. Never fails.
void RegisterToolbarResource(UINT id, ToolbarResource toolbar);
void RegisterMenuResource(UINT id, MenuResource menu);
// Resources may be named as well as numbered: "#128" is the id 128, as in
// the platform's own resource names; any other name is looked up among the
// registered names, without regard to case.
void RegisterResourceName(const char* name, UINT id);
// False, with the id untouched, for a null, empty or unknown name.
bool ResourceIdOfName(const char* name, UINT& id);
// False, with the output untouched, when the id has no resource.
bool FindToolbarResource(UINT id, ToolbarResource& toolbar);
bool FindMenuResource(UINT id, MenuResource& menu);
} // namespace gui
