#pragma once
// The display manager's string table, the texts of its task-pane menu, and
// the one message function through which every box of the display-manager
// dialogs goes: the windowed program points it at the real boxes, tests
// answer it. Nothing here needs a window.
#include "platform/mfc/cstring.h"
#include "platform/win/win_types.h"

#include <functional>
#include <vector>

class QWidget;

// Ids of the display manager's texts.
inline constexpr UINT IDS_DM_TITLE_EXISTS = 6024;
inline constexpr UINT IDS_DM_REMOVE_ACTIVE_DISPLAY = 6025;
inline constexpr UINT IDS_DM_RENAME_ACTIVE_DISPLAY = 6026;
inline constexpr UINT IDS_DM_REMOVE_DISPLAY = 6027;
inline constexpr UINT IDS_DM_SET_NAME_EXISTS = 6028;
inline constexpr UINT IDS_DM_REMOVE_SET = 6029;
inline constexpr UINT IDS_DM_DISPLAY_COUNT = 6030;
inline constexpr UINT IDS_DM_NO_DISPLAYS = 6031;
inline constexpr UINT IDS_DM_REMOVE_SETS = 6032;
inline constexpr UINT IDS_DM_CREATED = 6033;
inline constexpr UINT IDS_DM_SELECT_IMPORT_FOLDER = 6034;
inline constexpr UINT IDS_DM_CLONED_SET = 6035;
inline constexpr UINT IDS_DM_CLONE_SET_FAILED = 6036;
inline constexpr UINT IDS_DM_IMPORT_FROM_SETS_FOLDER = 6037;
inline constexpr UINT IDS_DM_IMPORTED_SETS = 6038;
inline constexpr UINT IDS_DM_NO_SETS_TO_IMPORT = 6039;
inline constexpr UINT IDS_DM_NONE = 6040;
inline constexpr UINT IDS_DM_UNTITLED = 6044;
inline constexpr UINT IDS_DM_CLONE_NO_SETTINGS_FILE = 6045;
inline constexpr UINT IDS_DM_CLOSE_BEFORE_CLONING = 6046;
inline constexpr UINT IDS_DM_ENTER_TITLE = 6047;
inline constexpr UINT IDS_DM_ILLEGAL_TITLE = 6048;
inline constexpr UINT IDS_DM_CAPTION = 6049;
inline constexpr UINT IDS_DM_BACKUP_QUESTION = 6050;
inline constexpr UINT IDS_DM_BACKED_UP = 6052;
inline constexpr UINT IDS_DM_BACKUP_FAILED = 6053;
inline constexpr UINT IDS_DM_RESTORE_QUESTION = 6054;
inline constexpr UINT IDS_DM_RESTORED = 6055;
inline constexpr UINT IDS_DM_RESTORE_FAILED = 6056;
inline constexpr UINT IDS_DM_BACKUP_EXISTS = 6057;
inline constexpr UINT IDS_DM_CONTINUE_QUESTION = 6058;

// The task pane's menu resource and its commands.
inline constexpr UINT IDR_DM_TASKS_MENU = 6010;
inline constexpr UINT ID_DM_ADD_DISPLAY = 6103;
inline constexpr UINT ID_DM_REMOVE = 6105;
inline constexpr UINT ID_DM_RENAME = 6106;
inline constexpr UINT ID_DM_MANAGE_SETS = 6107;
inline constexpr UINT ID_DM_CHANGE_OPTIONS = 6108;
inline constexpr UINT ID_DM_SAVE_LAYOUT = 6109;
inline constexpr UINT ID_DM_CLONE = 6110;
inline constexpr UINT ID_DM_IMPORT_DISPLAY = 6111;
inline constexpr UINT ID_DM_MINIMIZE = 6112;
inline constexpr UINT ID_DM_RESTORE = 6113;
inline constexpr UINT ID_DM_MAXIMIZE = 6114;
inline constexpr UINT ID_DM_TIME_SYNC_DISPLAY = 33023;
inline constexpr UINT ID_DM_SURVEY_LOG_DISPLAY = 33024;

// Registers (or replaces) the texts above in the program's string table.
// Programs and tests call it at start-up. Never fails.
void RegisterDisplayManagerStringResources();

namespace dm
{

// One entry of the task pane's menu 6010: its command and English text.
struct sDmMenuItem
{
    UINT commandId = 0;
    const char* text = "";
};
// The entries of menu 6010 in menu order. The windows layer registers them
// as menu resource 6010 (RegisterDisplayManagerMenuResource). Never fails.
const std::vector<sDmMenuItem>& GetDisplayManagerMenuItems();

} // namespace dm

// Shows one box: the text, the caption, the style (MB_ flags, plus the
// extended flags of the template message box) over the parent (null: none).
// Returns the button pressed.
using DmMessageFunction =
    std::function<int(const CString& text, const CString& caption, UINT style, QWidget* parent)>;
// Installs the function (an empty one removes it). Never fails.
void SetDmMessageFunction(DmMessageFunction function);
// Through the installed function; 0 (no button) when none is installed. Never fails.
int DmMessageBox(const CString& text, const CString& caption, UINT style, QWidget* parent);
// DmMessageBox with the caption string 6049 "Display Management". Never fails.
int ShowDmMessage(const CString& text, UINT style, QWidget* parent = nullptr);
