/*
 * Registers the display manager's English texts by number, supplies the fixed list of task-pane
 * menu entries, and sends message boxes through one replaceable function. The texts must be
 * registered before ShowDmMessage is used, because it loads its caption by number. The installed
 * function sits in a single process-wide slot behind a mutex: installing writes the slot, showing
 * a box copies it out and calls the copy, so both may happen on different threads.
 */
#include "display_manager/dm_strings.h"

#include "core/number_text.h"
#include "platform/win/never_destroyed.h"

#include <mutex>
#include <utility>

void RegisterDisplayManagerStringResources()
{
    // The numbers are written out and must stay equal to the IDS_DM_ constants in the header. The
    // count, order and type of the %s and %d marks are a contract with the code that formats each
    // text.
    RegisterStringResource(6024, "Display name '%s' already exists for this type. Please select another name.");
    RegisterStringResource(6025, "Do you really want to remove active display '%s' ?");
    RegisterStringResource(6026, "Active Display may not be renamed. Please close display first before renaming.");
    RegisterStringResource(6027, "Do you really want to remove the display '%s' ?");
    RegisterStringResource(6028, "Set Name '%s' already exists, name must be unique");
    RegisterStringResource(6029, "Do you really want to remove set '%s'?");
    RegisterStringResource(6030, "%d Displays");
    RegisterStringResource(6031, "<No Displays>");
    RegisterStringResource(6032, "Do you really want to remove sets?");
    RegisterStringResource(6033, "Created %s %s");
    RegisterStringResource(6034, "Select Display Settings Folder");
    RegisterStringResource(6035, "Successfully cloned set '%s' to set '%s'");
    RegisterStringResource(6036, "Unable to clone set '%s' to set '%s'");
    RegisterStringResource(
        6037, "The selected folder is the current display settings folder, can not import from this folder.");
    RegisterStringResource(6038, "Imported %d display sets:");
    RegisterStringResource(6039, "No display sets found to import.");
    RegisterStringResource(6040, "<None>");
    RegisterStringResource(6044, "Untitled");
    RegisterStringResource(6045, "Can not clone display settings for display '%s' because the xml file was not found.");
    // Starts with a line break because it follows 6045 in the same message when the display is
    // also active.
    RegisterStringResource(6046, "\nPlease close active display before cloning it.");
    RegisterStringResource(6047, "Enter a display title.");
    RegisterStringResource(6048, "Display name '%s\" contains illegal characters. A valid name would be '%s'.");
    RegisterStringResource(6049, "Display Management");
    RegisterStringResource(6050, "You are about to backup the '%s' set.");
    RegisterStringResource(6052, "Successfully backed up the display set '%s'");
    RegisterStringResource(6053, "Unable to backup the display set '%s'");
    RegisterStringResource(6054, "You are about to restore the '%s' set.");
    RegisterStringResource(6055, "Successfully restored the display set '%s'");
    RegisterStringResource(6056, "Unable to restore the display set '%s'");
    RegisterStringResource(6057, "\nThe existing backup files will be overridden.");
    RegisterStringResource(6058, "\nDo you wish to continue?");
}

namespace dm {

const std::vector<sDmMenuItem>& GetDisplayManagerMenuItems()
{
    // Built on the first call and kept, so the returned reference stays usable after the call. The
    // order is that of the menu, not of the ids: 6107 stands before 6103.
    static const std::vector<sDmMenuItem> items{
        {ID_DM_MANAGE_SETS, "Manage Sets"},
        {ID_DM_ADD_DISPLAY, "Add Display"},
        {ID_DM_IMPORT_DISPLAY, "Import Display"},
        {ID_DM_CHANGE_OPTIONS, "Change Options"},
        {ID_DM_SAVE_LAYOUT, "Save Layout"},
        {ID_DM_TIME_SYNC_DISPLAY, "Time Synchronization Display"},
        {ID_DM_SURVEY_LOG_DISPLAY, "Survey Log Editor Display"},
        {ID_DM_RESTORE, "Restore"},
        {ID_DM_MINIMIZE, "Minimize"},
        {ID_DM_MAXIMIZE, "Maximize"},
        {ID_DM_REMOVE, "Remove"},
        {ID_DM_RENAME, "Rename"},
        {ID_DM_CLONE, "Clone"},
    };
    return items;
}

} // namespace dm

namespace {
std::mutex& DmMessageMutex()
{
    // A local static exists from its first use on, whatever order the statics of other source
    // files are initialised in.
    static std::mutex mutex;
    return mutex;
}
// Never destroyed: a thread still running at exit may show a message.
DmMessageFunction& DmMessageSlot()
{
    static win::NeverDestroyed<DmMessageFunction> function;
    return *function;
}
} // namespace

void SetDmMessageFunction(DmMessageFunction function)
{
    std::lock_guard<std::mutex> lock(DmMessageMutex());
    // The replaced function is destroyed while the mutex is held, so the destructor of anything it
    // captured must not call back into these functions.
    DmMessageSlot() = std::move(function);
}

int DmMessageBox(const CString& text, const CString& caption, UINT style, QWidget* parent)
{
    DmMessageFunction function;
    {
        std::lock_guard<std::mutex> lock(DmMessageMutex());
        // The copy keeps its own target alive, so the call below still works if another thread
        // replaces or clears the slot meanwhile.
        function = DmMessageSlot();
    }
    // Called outside the lock: a box may run a nested event loop that shows another.
    return function ? function(text, caption, style, parent) : 0;
}

int ShowDmMessage(const CString& text, UINT style, QWidget* parent)
{
    return DmMessageBox(text, LoadStringResource(IDS_DM_CAPTION), style, parent);
}
