/*
 * Registers the display manager's strings and menu, reads menu texts back by command id and routes
 * its messages to the template message boxes. LoadDmMenuText finds texts only once the menu is
 * registered.
 */
#include "display_manager/dialogs/dm_resources.h"

#include "platform/gui/resource_tables.h"
#include "platform/win/win_ui.h"
#include "ui/template_message_box.h"

void RegisterDisplayManagerMenuResource()
{
    gui::MenuResource menu;
    // The popup is alone at its level and so carries MF_END itself; the last command carries it
    // again to end the popup's own level.
    menu.push_back({MF_POPUP | MF_END, 0, "Display Manager"});
    const auto& items = dm::GetDisplayManagerMenuItems();
    for (size_t i = 0; i < items.size(); ++i)
        menu.push_back({static_cast<WORD>(i + 1 == items.size() ? MF_END : 0), items[i].commandId, items[i].text});
    gui::RegisterMenuResource(IDR_DM_TASKS_MENU, std::move(menu));
}

void RegisterDisplayManagerResources()
{
    RegisterDisplayManagerStringResources();
    RegisterDisplayManagerMenuResource();
}

CString LoadDmMenuText(UINT commandId)
{
    gui::MenuResource menu;
    if (!gui::FindMenuResource(IDR_DM_TASKS_MENU, menu))
        return CString();
    for (const auto& entry : menu)
        if ((entry.option & MF_POPUP) == 0 && entry.commandId == commandId)
            return entry.text;
    return CString();
}

void InstallDmMessageBoxes()
{
    SetDmMessageFunction([](const CString& text, const CString& caption, UINT style, QWidget* parent) {
        return Vyk::UI::TemplateMessageBox(parent, text, caption, style);
    });
}
