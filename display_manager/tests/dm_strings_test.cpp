/*
 * Checks the texts the display manager shows: its string table, the task pane's menu and the path
 * of its message boxes. The table and the message function are shared by the whole process, so the
 * tests register what they need themselves and uninstall their message function at the end.
 */
#include "core/number_text.h"
#include "display_manager/dm_strings.h"
#include "platform/win/win_ui.h"

#include <gtest/gtest.h>

namespace
{

TEST(DmStrings, TheTableHoldsTheDisplayManagersTextsAndLeavesTheControllersOwn)
{
    // Registered before the display manager's table, so that the table would overwrite it if it
    // held this id too.
    RegisterStringResource(6041, "controller's own");
    RegisterDisplayManagerStringResources();
    EXPECT_EQ(LoadStringResource(6030), "%d Displays");
    EXPECT_EQ(LoadStringResource(6031), "<No Displays>");
    EXPECT_EQ(LoadStringResource(6040), "<None>");
    EXPECT_EQ(LoadStringResource(6044), "Untitled");
    EXPECT_EQ(LoadStringResource(6049), "Display Management");
    EXPECT_EQ(LoadStringResource(6058), "\nDo you wish to continue?");
    EXPECT_EQ(LoadStringResource(6041), "controller's own");
    // For these ids it is enough that a text exists; the wording is not fixed here.
    for (UINT id : {6024u, 6025u, 6026u, 6027u, 6028u, 6029u, 6032u, 6033u, 6034u, 6035u, 6036u, 6037u, 6038u,
                    6039u, 6045u, 6046u, 6047u, 6048u, 6050u, 6052u, 6053u, 6054u, 6055u, 6056u, 6057u})
        EXPECT_FALSE(LoadStringResource(id).IsEmpty()) << id;
    // The illegal-title text closes its first quote with a double quote.
    CString text;
    // The first argument is the rejected title, the second the proposed one.
    text.Format(LoadStringResource(6048).GetString(), "Bri:dge", "Bri_dge");
    EXPECT_EQ(text, "Display name 'Bri:dge\" contains illegal characters. A valid name would be 'Bri_dge'.");
}

TEST(DmStrings, TheMenuListsTheTaskPaneCommandsInOrder)
{
    const auto& items = dm::GetDisplayManagerMenuItems();
    // The order is part of the contract, so the size and the first, sixth and last entries are
    // fixed.
    ASSERT_EQ(items.size(), 13u);
    EXPECT_EQ(items.front().commandId, ID_DM_MANAGE_SETS);
    EXPECT_STREQ(items.front().text, "Manage Sets");
    EXPECT_EQ(items[5].commandId, ID_DM_TIME_SYNC_DISPLAY);
    EXPECT_STREQ(items[5].text, "Time Synchronization Display");
    EXPECT_EQ(items.back().commandId, ID_DM_CLONE);
    EXPECT_STREQ(items.back().text, "Clone");
}

TEST(DmStrings, MessagesGoThroughTheInstalledFunctionWithTheDisplayManagementCaption)
{
    RegisterDisplayManagerStringResources();
    // Removes any function left installed. A message then returns 0, which is no button's value,
    // so a caller that waits for IDYES does not go ahead.
    SetDmMessageFunction({});
    EXPECT_EQ(ShowDmMessage("nobody answers", MB_OK), 0);

    CString seenText, seenCaption;
    UINT seenStyle = 0;
    // The function refers to the local variables above, so it has to be uninstalled before this
    // test returns.
    SetDmMessageFunction([&](const CString& text, const CString& caption, UINT style, QWidget* parent) {
        seenText = text;
        seenCaption = caption;
        seenStyle = style;
        EXPECT_EQ(parent, nullptr);
        return IDYES;
    });
    EXPECT_EQ(ShowDmMessage("Remove?", MB_YESNO | MB_ICONQUESTION), IDYES);
    EXPECT_EQ(seenText, "Remove?");
    EXPECT_EQ(seenCaption, "Display Management");
    EXPECT_EQ(seenStyle, UINT(MB_YESNO | MB_ICONQUESTION));
    // DmMessageBox uses the caption it is given and passes on style bits beyond the button flags
    // unchanged.
    EXPECT_EQ(DmMessageBox("Backup?", "Other", 0x4000000 | MB_YESNO, nullptr), IDYES);
    EXPECT_EQ(seenCaption, "Other");
    EXPECT_EQ(seenStyle, UINT(0x4000000 | MB_YESNO));
    SetDmMessageFunction({});
}

} // namespace
