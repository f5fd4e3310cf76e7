/*
 * Checks CBitmapMenu, a QMenu that keeps its own records of text, command and image beside its
 * actions, by building small menus and comparing the two sides. A typical test registers resources
 * by number, loads or fills a menu, changes it through one route and then reads back records,
 * actions and image pixels. The painting tests send one item through the menu's style into an
 * image and sample single points of it. The popup count is shared by the menus alive at the time,
 * so the tests that use it compare against a value taken before their own menu exists.
 */
#include "menus_test_support.h"

#include "platform/gui/system_metrics.h"
#include "ui/menus/command_sets.h"
#include "ui/menus/dynamic_toolbar.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QProxyStyle>
#include <QtWidgets/QStyleOptionMenuItem>

namespace {
using namespace Vyk::UI;
using gui::MenuResourceEntry;

// The by-name test spells this number out as "#9100" and expects "#9101" to be missing, so a
// change here has to be carried over to those strings.
constexpr UINT kSampleMenu = 9100;

// Three popups, the last one last in the bar; the first popup's last item
// ends its level, the last popup's last item ends both.
void RegisterSampleMenu()
{
    // MF_POPUP opens a level that the next MF_END item closes, and the entry with command 0 and
    // empty text becomes a separator. Help carries both flags: its MF_END belongs to the bar,
    // while its own items still follow. Command 1001 stands in File and in Help on purpose,
    // because the image test needs one command in two popups.
    gui::MenuResource menu = {
        {MF_POPUP, 0, "&File"},
        {0, 1001, "&New\tCtrl+N"},
        {0, 1002, "&Open...\tCtrl+O"},
        {0, 0, ""},
        {MF_END, 1003, "E&xit"},
        {MF_POPUP, 0, "&View"},
        {MF_CHECKED, 1010, "&Toolbar"},
        {MF_POPUP, 0, "&Zoom"},
        {0, 1020, "Zoom &in\tCtrl++"},
        {MF_END, 1021, "Zoom &out\tCtrl+-"},
        {MF_END | MF_GRAYED, 1011, "&Status bar"},
        {MF_POPUP | MF_END, 0, "&Help"},
        {0, 1001, "&New\tCtrl+N"},
        {MF_END, 1030, "&About"},
    };
    gui::RegisterMenuResource(kSampleMenu, menu);
}

// The position must exist: value() gives a null action for one out of range, and that is
// dereferenced at once. An item without a popup, or with a popup that is not a CBitmapMenu, gives
// null, which is why callers assert the result before using it.
CBitmapMenu* Popup(CBitmapMenu& menu, int position)
{
    return dynamic_cast<CBitmapMenu*>(menu.actions().value(position)->menu());
}

// Reads the records and not the actions, in their 8-bit form. A text with characters outside the
// ANSI code page can't be compared this way; such tests look at m_text instead.
std::vector<std::string> RecordTexts(const CBitmapMenu& menu)
{
    std::vector<std::string> texts;
    for (int i = 0; i < menu.GetRecordCount(); ++i)
        texts.push_back(menu.GetRecord(i)->GetAnsiText().GetString());
    return texts;
}

// Records and actions agree position by position.
void ExpectRecordsFollowActions(const CBitmapMenu& menu)
{
    const QList<QAction*> actions = menu.actions();
    // Has to stop the helper on a mismatch, since the loop takes its bound from the actions and
    // would otherwise ask for records that are not there.
    ASSERT_EQ(menu.GetRecordCount(), actions.size());
    for (int i = 0; i < actions.size(); ++i) {
        const CBitmapMenuData* record = menu.GetRecord(i);
        if (actions[i]->menu())
            EXPECT_EQ(record->m_commandId, reinterpret_cast<UINT_PTR>(actions[i]->menu())) << i;
        else
            EXPECT_EQ(record->m_commandId, actions[i]->data().toUInt()) << i;
    }
}

class BitmapMenuTest : public MenusTest
{
};

TEST_F(BitmapMenuTest, LoadMenuClosesEveryLevelAndAlignsShortcuts)
{
    RegisterSampleMenu();
    // Taken before the menu is constructed, so the menu itself is part of the difference checked
    // below.
    const int handles = CBitmapMenu::PopupHandleCount();
    CBitmapMenu menu;
    ASSERT_TRUE(menu.LoadMenu(kSampleMenu));
    // A number with no registered menu fails without disturbing the tree loaded just before; the
    // following checks still find its three items.
    EXPECT_FALSE(menu.LoadMenu(4711));
    ASSERT_EQ(menu.GetMenuItemCount(), 3);
    ExpectRecordsFollowActions(menu);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(menu.GetRecord(i)->m_menuFlags, MF_BYPOSITION | MF_POPUP);
    // The bar and its four popups.
    EXPECT_EQ(CBitmapMenu::PopupHandleCount(), handles + 5);

    // The widest label plus a space is "&Open... " (90 pixels).
    CBitmapMenu* file = Popup(menu, 0);
    ASSERT_TRUE(file);
    // Labels in front of a tab are filled up with spaces to a common width so that the shortcuts
    // line up. "&Open... " has nine characters, so "&New" gets five spaces. "E&xit" has no tab and
    // stays as it is.
    EXPECT_EQ(RecordTexts(*file), (std::vector<std::string>{"&New     \tCtrl+N", "&Open... \tCtrl+O", "", "E&xit"}));
    ExpectRecordsFollowActions(*file);
    EXPECT_TRUE(file->actions()[2]->isSeparator());
    // The mask leaves other flags out of the comparison: the separator has to be marked as one and
    // still be drawn by the owner.
    EXPECT_EQ(file->GetRecord(2)->m_menuFlags & (MF_SEPARATOR | MF_OWNERDRAW), MF_SEPARATOR | MF_OWNERDRAW);
    EXPECT_EQ(file->actions()[0]->text(), QStringLiteral("&New     \tCtrl+N"));

    CBitmapMenu* view = Popup(menu, 1);
    ASSERT_TRUE(view);
    // Toolbar, Zoom and Status bar. The two items inside Zoom belong to its own level and must not
    // be counted here.
    ASSERT_EQ(view->GetMenuItemCount(), 3);
    EXPECT_TRUE(view->actions()[0]->isChecked());
    EXPECT_FALSE(view->actions()[2]->isEnabled());
    CBitmapMenu* zoom = Popup(*view, 1);
    ASSERT_TRUE(zoom);
    EXPECT_EQ(RecordTexts(*zoom), (std::vector<std::string>{"Zoom &in  \tCtrl++", "Zoom &out \tCtrl+-"}));

    // The popup after a nested popup's end belongs to the outer level; the
    // last bar popup holds the last two items.
    CBitmapMenu* help = Popup(menu, 2);
    ASSERT_TRUE(help);
    // "&About" has no shortcut but still counts for the width: six characters and a space make
    // seven, so "&New" is followed by three spaces. In File the same label needed five, as the
    // width is worked out per popup.
    EXPECT_EQ(RecordTexts(*help), (std::vector<std::string>{"&New   \tCtrl+N", "&About"}));

    QMenuBar bar;
    menu.FillMenuBar(&bar);
    ASSERT_EQ(bar.actions().size(), 3);
    EXPECT_EQ(bar.actions()[0]->text(), QStringLiteral("&File"));
}

TEST_F(BitmapMenuTest, LoadMenuTwiceKeepsOnlyTheSecondTree)
{
    RegisterSampleMenu();
    const int handles = CBitmapMenu::PopupHandleCount();
    CBitmapMenu menu;
    ASSERT_TRUE(menu.LoadMenu(kSampleMenu));
    const int afterFirst = CBitmapMenu::PopupHandleCount();
    // A QPointer turns null when its object is destroyed, so the later check proves that the first
    // tree's popup is really gone and not merely taken out of the menu.
    QPointer<QMenu> firstFile = menu.actions()[0]->menu();
    ASSERT_TRUE(menu.LoadMenu(kSampleMenu));
    EXPECT_EQ(CBitmapMenu::PopupHandleCount(), afterFirst);
    EXPECT_TRUE(firstFile.isNull());
    EXPECT_EQ(menu.GetRecordCount(), 3);
    EXPECT_EQ(menu.GetSubMenuCount(), 3);
    EXPECT_EQ(menu.GetMenuItemCount(), 3);
    // Four and not eight: the File popup of the second load must not have gathered the items of
    // the first.
    EXPECT_EQ(Popup(menu, 0)->GetRecordCount(), 4);
    menu.DestroyMenu();
    // DestroyMenu gives up the four popups, but the menu object is still alive and stays in the
    // count until it leaves scope.
    EXPECT_EQ(CBitmapMenu::PopupHandleCount(), handles + 1);
}

TEST_F(BitmapMenuTest, CommandInTwoPopupsGetsTheImageInBoth)
{
    RegisterSampleMenu();
    CBitmapMenu menu;
    ASSERT_TRUE(menu.LoadMenu(kSampleMenu));
    gui::ImageList images(16, 15);
    images.Add(QPixmap(16, 15));
    QPixmap second(16, 15);
    second.fill(Qt::red);
    images.Add(second);

    // Called on the bar, though the command sits one level down in two popups; the change has to
    // reach both places and not stop at the first hit.
    EXPECT_TRUE(menu.ModifyItem(nullptr, 1001, &images, 1));
    CBitmapMenu* file = Popup(menu, 0);
    CBitmapMenu* help = Popup(menu, 2);
    const CBitmapMenuData* inFile = file->RecordOf(file->actions()[0]);
    const CBitmapMenuData* inHelp = help->RecordOf(help->actions()[0]);
    ASSERT_TRUE(inFile && inHelp);
    EXPECT_NE(inFile, inHelp);
    // Image 1 of the source was copied to place 0 of a list the record can use by itself, so the
    // index is 0 although 1 was passed. The source number is 0 because the image came from a list
    // and not from a numbered resource.
    for (const CBitmapMenuData* record : {inFile, inHelp}) {
        EXPECT_EQ(record->m_imageSource, 0);
        EXPECT_EQ(record->m_imageIndex, 0);
        ASSERT_TRUE(record->m_images);
        EXPECT_EQ(MiddleOf(*record->m_images, 0), QColor(Qt::red));
        EXPECT_EQ(record->m_commandId, 1001u);
    }
    ExpectRecordsFollowActions(*file);
    ExpectRecordsFollowActions(*help);

    // A command no bitmap menu holds: a record is appended, the result false.
    const int records = menu.GetRecordCount();
    EXPECT_FALSE(menu.ModifyItem(nullptr, 4242, &images, 0));
    EXPECT_EQ(menu.GetRecordCount(), records + 1);
    // The old count is the index of the new record, which therefore went to the end of the bar's
    // own records and not into one of the popups.
    EXPECT_EQ(menu.GetRecord(records)->m_commandId, 4242u);
}

TEST_F(BitmapMenuTest, InsertFindAndRemoveByText)
{
    CBitmapMenu menu;
    menu.AppendItem("One", 0, 1);
    menu.AppendItem("Two", 0, 2);
    // Position -1 means the end. Traced from One, Two: Last goes behind Two, First goes to
    // position 0, and "Before two" goes in front of the item with command 2. Command 99 is not in
    // the menu, so that call fails and adds nothing.
    EXPECT_TRUE(menu.InsertItem(static_cast<UINT>(-1), "Last", MF_BYPOSITION, 3));
    EXPECT_TRUE(menu.InsertItem(0, "First", MF_BYPOSITION, 4));
    EXPECT_TRUE(menu.InsertItem(2, "Before two", MF_BYCOMMAND, 5));
    EXPECT_FALSE(menu.InsertItem(99, "Nowhere", MF_BYCOMMAND, 6));
    EXPECT_EQ(RecordTexts(menu), (std::vector<std::string>{"First", "One", "Before two", "Two", "Last"}));
    ExpectRecordsFollowActions(menu);
    EXPECT_EQ(menu.FindItemPosition("Two"), 3);
    // The search by text respects case.
    EXPECT_EQ(menu.FindItemPosition("two"), -1);

    EXPECT_EQ(menu.RemoveItemByText("Missing", 3), -1);
    EXPECT_EQ(menu.GetRecordCount(), 5);
    // The return value is the position at which the text was found, or -1 when it is missing. Here
    // "Two" is at 3 and positions 1 to 3 go, leaving First and Last.
    EXPECT_EQ(menu.RemoveItemByText("Two", 3), 3);
    EXPECT_EQ(RecordTexts(menu), (std::vector<std::string>{"First", "Last"}));
    ExpectRecordsFollowActions(menu);
    // "Last" is at position 1, and the number 1 takes the item in front of it along, so First goes
    // too and the menu is empty.
    EXPECT_EQ(menu.DeleteItemByText("Last", 1), 1);
    EXPECT_EQ(RecordTexts(menu), (std::vector<std::string>{}));

    CBitmapMenu popupsOnly;
    popupsOnly.AddPopup("A");
    popupsOnly.AddPopup("B");
    // Popups are not found by this search even when the text matches and the menu holds nothing
    // else.
    EXPECT_EQ(popupsOnly.FindItemPosition("A"), -1);
}

TEST_F(BitmapMenuTest, DeletedSeparatorTakesItsRecordAlong)
{
    CBitmapMenu menu;
    menu.AppendItem("One", 0, 1);
    // Command 0 makes the item a separator even though a text is given. The text stays out of the
    // action's role, so removal has to pair record and action by place.
    menu.AppendItem("Named separator", 0, 0);
    menu.AppendItem("Two", 0, 2);
    ASSERT_TRUE(menu.actions()[1]->isSeparator());
    EXPECT_TRUE(menu.DeleteMenu(1, MF_BYPOSITION));
    EXPECT_EQ(RecordTexts(menu), (std::vector<std::string>{"One", "Two"}));
    ExpectRecordsFollowActions(menu);
    // By command: the item is found in the popup that holds it.
    CBitmapMenu* popup = menu.AddPopup("Popup");
    popup->AppendItem("Three", 0, 3);
    // Called on the outer menu with a command that only the popup holds. Record and action must
    // both leave the popup, hence the two counts.
    EXPECT_TRUE(menu.RemoveMenu(3, MF_BYCOMMAND));
    EXPECT_EQ(popup->GetRecordCount(), 0);
    EXPECT_EQ(popup->GetMenuItemCount(), 0);
}

TEST_F(BitmapMenuTest, DestroyAfterDetachFreesRecordsAndPopups)
{
    RegisterSampleMenu();
    const int handles = CBitmapMenu::PopupHandleCount();
    CBitmapMenu menu;
    ASSERT_TRUE(menu.LoadMenu(kSampleMenu));
    // Without its handle the menu has nothing to destroy, so DestroyMenu reports false, yet the
    // records and popups still have to be released. The count then falls back to the menu object
    // alone.
    menu.Detach();
    EXPECT_FALSE(menu.DestroyMenu());
    EXPECT_EQ(menu.GetRecordCount(), 0);
    EXPECT_EQ(menu.GetSubMenuCount(), 0);
    EXPECT_EQ(CBitmapMenu::PopupHandleCount(), handles + 1);
    // The same object can be loaded again after Detach and the failed DestroyMenu, and this time
    // destroying it succeeds.
    EXPECT_TRUE(menu.LoadMenu(kSampleMenu));
    EXPECT_TRUE(menu.DestroyMenu());
}

TEST_F(BitmapMenuTest, MnemonicsFindEitherCase)
{
    CBitmapMenu menu;
    CBitmapMenu* lower = menu.AddPopup("Lower");
    lower->AppendItem("&Open", 0, 1);
    lower->AppendItem("&save", 0, 2);
    CBitmapMenu* upper = menu.AddPopup("Upper");
    upper->AppendItem("&Open", 0, 1);
    upper->AppendItem("Sa&ve", 0, 3);
    upper->AppendItem("&Save as", 0, 2);
    // A hit is returned as 2 in the high word and the item's position in the low word. That keeps
    // a hit at position 0 (0x20000) apart from 0, which means nothing was found.
    EXPECT_EQ(CBitmapMenu::FindMnemonic('S', MF_POPUP, lower), 0x20000 + 1);
    // "Sa&ve" at position 1 begins with S, but its mnemonic is v, so the search has to pass it and
    // stop at "&Save as" at position 2.
    EXPECT_EQ(CBitmapMenu::FindMnemonic('S', MF_POPUP, upper), 0x20000 + 2);
    EXPECT_EQ(CBitmapMenu::FindMnemonic('o', MF_POPUP, upper), 0x20000 + 0);
    EXPECT_EQ(CBitmapMenu::FindMnemonic('q', MF_POPUP, upper), 0);
    // Without MF_POPUP in the flags no lookup takes place, although the popup does hold an S.
    EXPECT_EQ(CBitmapMenu::FindMnemonic('S', 0, upper), 0);
    QMenu plain;
    plain.addAction(QStringLiteral("&Save"));
    // A plain QMenu has no records to search, so it gives no hit even with a matching mnemonic.
    EXPECT_EQ(CBitmapMenu::FindMnemonic('S', MF_POPUP, &plain), 0);
}

TEST_F(BitmapMenuTest, ResyncFollowsActionsChangedBehindTheMenu)
{
    CBitmapMenu menu;
    menu.AppendItem("One", 0, 1);
    menu.AppendItem("Two", 0, 2);
    menu.AppendItem("Three", 0, 3);
    // The qualified call goes past CBitmapMenu and leaves an action with no record. Its command
    // has to be put into the action's data by hand, since that is where the resync check expects
    // it.
    QAction* added = menu.QMenu::addAction(QStringLiteral("Four"));
    added->setData(4u);
    QAction* second = menu.actions()[1];
    menu.removeAction(second);
    delete second;
    menu.actions()[0]->setText(QStringLiteral("Uno"));
    // Afterwards the actions decide: the record of the deleted Two is dropped, One takes the new
    // text Uno, and Four gets a record with command 4.
    menu.ResyncItems();
    EXPECT_EQ(RecordTexts(menu), (std::vector<std::string>{"Uno", "Three", "Four"}));
    ExpectRecordsFollowActions(menu);
    // A count that differs is resynced before a mnemonic is looked up.
    menu.QMenu::addAction(QStringLiteral("&Five"))->setData(5u);
    // Three records stand against four actions at this point. The lookup must notice that and
    // catch up first, or "&Five" at position 3 could not be found.
    EXPECT_EQ(CBitmapMenu::FindMnemonic('f', MF_POPUP, &menu), 0x20000 + 3);
    EXPECT_EQ(menu.GetRecordCount(), 4);
}

TEST_F(BitmapMenuTest, ItemTextsByPositionAndCommand)
{
    CBitmapMenu menu;
    CBitmapMenu* popup = menu.AddPopup("Popup");
    popup->AppendItem("Caf\xE9", 0, 7);
    CString text;
    // The command is in the popup while the question goes to the outer menu, so lookups by command
    // also search below. Lookups by position count the menu's own items only.
    EXPECT_TRUE(menu.GetItemText(7, text, MF_BYCOMMAND));
    EXPECT_EQ(text, "Caf\xE9");
    // The record keeps UTF-16; the action shows the same text.
    EXPECT_EQ(*popup->GetRecord(0)->m_text, u"Caf\u00E9");
    EXPECT_EQ(popup->actions()[0]->text(), QString::fromUtf8("Caf\xC3\xA9"));
    EXPECT_TRUE(menu.SetItemText(0, "R\xE9sum\xE9", MF_BYPOSITION));
    EXPECT_TRUE(menu.GetItemText(0, text, MF_BYPOSITION));
    EXPECT_EQ(text, "R\xE9sum\xE9");
    EXPECT_EQ(*menu.GetRecord(0)->m_text, u"R\u00E9sum\u00E9");
    // The menu has one item, so position 5 is out of range. A position or command that does not
    // exist gives false.
    EXPECT_FALSE(menu.GetItemText(5, text, MF_BYPOSITION));
    EXPECT_FALSE(menu.GetItemText(99, text, MF_BYCOMMAND));
    EXPECT_FALSE(menu.SetItemText(99, "x", MF_BYCOMMAND));
}

TEST_F(BitmapMenuTest, ToolbarImagesGrowTheMenuImageSize)
{
    RegisterStrip(9201, 2, 24, 22);
    RegisterToolbar(9201, 24, 22, {1001, 0, 1002});
    RegisterStrip(9202, 2, 16, 15);
    RegisterToolbar(9202, 16, 15, {1002, 1003});
    CBitmapMenu menu;
    CBitmapMenu* popup = menu.AddPopup("Popup");
    popup->AppendItem("One", 0, 1001);
    popup->AppendItem("Two", 0, 1002);
    EXPECT_TRUE(menu.AddToolBarImages(9201));
    EXPECT_EQ(menu.ImageSize(), QSize(24, 22));
    // The popup was there before the images came, so the larger size has to be passed down to it.
    EXPECT_EQ(popup->ImageSize(), QSize(24, 22));
    EXPECT_TRUE(menu.AddToolBarImages(9202));
    // The second toolbar's images are 16 x 15. The size only grows, so the 24 x 22 from the first
    // one stays.
    EXPECT_EQ(menu.ImageSize(), QSize(24, 22));
    EXPECT_FALSE(menu.AddToolBarImages(9999));
    const UINT both[] = {9201, 9999};
    // One number that does not load makes the whole call false, even though the other in the array
    // loads.
    EXPECT_FALSE(menu.AddToolBarImages(both, 2));
}

TEST_F(BitmapMenuTest, ButtonWithImageZeroUsesItsPosition)
{
    // After the separator, the first button has image 0 and so takes its
    // position (1); the second has image 1.
    RegisterStrip(9211, 3, 16, 15);
    RegisterToolbar(9211, 16, 15, {0, 1001, 1002});
    CBitmapMenu menu;
    menu.AppendItem("One", 0, 1001);
    menu.AppendItem("Two", 0, 1002);
    ASSERT_TRUE(menu.AddToolBarImages(9211));
    ASSERT_TRUE(menu.GetRecord(0)->m_images);
    // Both items end up with the strip's second image, one by its position and the other by its
    // own image number. Each record sees it at place 0 of its list.
    EXPECT_EQ(MiddleOf(*menu.GetRecord(0)->m_images, 0), Colour(1));
    EXPECT_EQ(MiddleOf(*menu.GetRecord(1)->m_images, 0), Colour(1));
    int index = 7;
    // For a button with image 0 the command is reported as found but the index is left alone, so
    // it still holds the 7 set above. Callers need a sensible value in it beforehand.
    EXPECT_TRUE(menu.FindToolBarImageIndex(1001, 9211, index));
    EXPECT_EQ(index, 7);
    EXPECT_TRUE(menu.FindToolBarImageIndex(1002, 9211, index));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(menu.FindToolBarImageIndex(1003, 9211, index));
}

TEST_F(BitmapMenuTest, ImageCopiesAndCheckMarks)
{
    CBitmapMenu menu;
    gui::ImageList source(16, 15);
    QPixmap red(16, 15);
    red.fill(Qt::red);
    source.Add(red);
    gui::ImageList destination(16, 15);
    destination.Add(red);
    // A negative index or a null source fails, and the destination keeps the image it had.
    EXPECT_FALSE(menu.CopyImageWithEffects(&source, -1, destination));
    EXPECT_EQ(destination.GetImageCount(), 1);
    EXPECT_FALSE(menu.CopyImageWithEffects(nullptr, 0, destination));
    EXPECT_TRUE(menu.CopyImageWithEffects(&source, 0, destination));
    // The image, its faded and its shadow copy.
    ASSERT_EQ(destination.GetImageCount(), 3);
    EXPECT_EQ(MiddleOf(destination, 0), QColor(Qt::red));
    // The faded copy moves towards white: red stays at 255 while green and blue rise from 0 to 76.
    EXPECT_EQ(MiddleOf(destination, 1), QColor(255, 76, 76));

    menu.SetCheckMarkImages(0, 5);
    EXPECT_EQ(menu.CheckImages(), nullptr);
    EXPECT_EQ(menu.GetCheckPlainImageId(), 0);
    RegisterStrip(9221, 1, 16, 15);
    RegisterStrip(9222, 1, 16, 15);
    menu.SetCheckMarkImages(9221, 9222);
    ASSERT_NE(menu.CheckImages(), nullptr);
    // Each resource has one image, and the two are put into one list, plain first in the argument
    // order.
    EXPECT_EQ(menu.CheckImages()->GetImageCount(), 2);
    // When the second bitmap is missing, the earlier list is dropped and not kept half valid. The
    // numbers asked for are still remembered, as the last check shows.
    menu.SetCheckMarkImages(9221, 9229);
    EXPECT_EQ(menu.CheckImages(), nullptr);
    EXPECT_EQ(menu.GetCheckHotImageId(), 9229);
}

TEST_F(BitmapMenuTest, SixteenColourBitmapsTakeTheButtonColours)
{
    QImage sixteen(2, 1, QImage::Format_Indexed8);
    QList<QRgb> table = {qRgb(192, 192, 192), qRgb(128, 128, 128)};
    // Filler entries that bring the table to sixteen colours; none of them equals one of the two
    // greys that are to be replaced.
    for (int i = 2; i < 16; ++i)
        table.push_back(qRgb(i, 0, 0));
    sixteen.setColorTable(table);
    sixteen.setPixel(0, 0, 0);
    sixteen.setPixel(1, 0, 1);
    RegisterImage(9231, sixteen);
    const QImage mapped = CBitmapMenu::LoadButtonColorBitmap(9231);
    ASSERT_FALSE(mapped.isNull());
    // The light grey 192 becomes the button face colour and the mid grey 128 the button shadow
    // colour.
    EXPECT_EQ(mapped.pixelColor(0, 0), ToQColor(gui::GetSysColor(COLOR_BTNFACE)));
    EXPECT_EQ(mapped.pixelColor(1, 0), ToQColor(gui::GetSysColor(COLOR_BTNSHADOW)));

    QImage wide = sixteen;
    // Same pixels, but the table now has 256 entries. The colour mapping declines such an image
    // and returns a null one.
    for (int i = 16; i < 256; ++i)
        table.push_back(qRgb(0, i, 0));
    wide.setColorTable(table);
    RegisterImage(9232, wide);
    EXPECT_TRUE(CBitmapMenu::LoadButtonColorBitmap(9232).isNull());
    // Used as stored.
    gui::ImageList list(2, 1);
    CBitmapMenu menu;
    ASSERT_TRUE(menu.AppendBitmapImages(list, 9232));
    EXPECT_EQ(list.GetImage(0).toImage().pixelColor(1, 0), QColor(128, 128, 128));
}

TEST_F(BitmapMenuTest, SetBitmapMenuImagesGivesItemIImageI)
{
    RegisterSampleMenu();
    CBitmapMenu menu;
    ASSERT_TRUE(menu.LoadMenu(kSampleMenu));
    gui::ImageList images(24, 24);
    for (int i = 0; i < 3; ++i) {
        QPixmap p(24, 24);
        p.fill(Colour(i));
        images.Add(p);
    }
    // Image i goes to command i: 1003 gets image 0 and 1010 gets image 1. Command 9999 is not in
    // the menu, which does not make the call fail, and the source list keeps its three images.
    EXPECT_TRUE(Customizable::SetBitmapMenuImages(&menu, {1003, 1010, 9999}, &images));
    EXPECT_EQ(menu.ImageSize(), QSize(24, 24));
    EXPECT_EQ(Popup(menu, 1)->ImageSize(), QSize(24, 24));
    const CBitmapMenuData* exit = menu.FindItemRecord(1003);
    const CBitmapMenuData* toolbar = menu.FindItemRecord(1010);
    ASSERT_TRUE(exit && toolbar && exit->m_images && toolbar->m_images);
    EXPECT_EQ(MiddleOf(*exit->m_images, 0), Colour(0));
    EXPECT_EQ(MiddleOf(*toolbar->m_images, 0), Colour(1));
    EXPECT_EQ(images.GetImageCount(), 3);
}

// Paints one item with the menu's style into an image.
QImage PaintItem(CBitmapMenu& menu, int position, bool highlighted)
{
    // Polishing and sizing come first because the rectangle and the image size below are read from
    // the finished layout.
    menu.ensurePolished();
    menu.adjustSize();
    QAction* action = menu.actions()[position];
    QStyleOptionMenuItem option;
    option.initFrom(&menu);
    option.rect = menu.actionGeometry(action);
    option.text = action->text();
    // Fixed to a normal item, so this helper is not meant for separators or popups.
    option.menuItemType = QStyleOptionMenuItem::Normal;
    option.checkType = action->isCheckable() ? QStyleOptionMenuItem::NonExclusive : QStyleOptionMenuItem::NotCheckable;
    option.checked = action->isChecked();
    // initFrom fills the state from the widget. It is cleared so that only the action and the
    // argument decide whether the item is enabled or highlighted.
    option.state = QStyle::State_None;
    if (action->isEnabled())
        option.state |= QStyle::State_Enabled;
    if (highlighted)
        option.state |= QStyle::State_Selected;
    option.fontMetrics = menu.fontMetrics();
    // The image is as large as the menu, so the points of actionGeometry can be used on it
    // unchanged. Black makes places that were not painted stand out.
    QImage image(menu.size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    menu.style()->drawControl(QStyle::CE_MenuItem, &option, &painter, &menu);
    return image;
}

TEST_F(BitmapMenuTest, FlatStylePaintsHighlightAndGreyedItems)
{
    CBitmapMenu menu;
    menu.AppendItem("Enabled", 0, 1);
    menu.AppendItem("Greyed", MF_GRAYED, 2);
    menu.AppendItem("Checked", MF_CHECKED, 3);
    ASSERT_TRUE(CBitmapMenu::IsFlatStyle());
    const QColor hi = ToQColor(gui::GetSysColor(COLOR_HIGHLIGHT));
    const QColor fill = ToQColor(FlatHighlightFill(gui::GetSysColor(COLOR_HIGHLIGHT), true));
    const QColor window = ToQColor(gui::GetSysColor(COLOR_WINDOW));

    const QRect enabled = menu.actionGeometry(menu.actions()[0]);
    const QImage hot = PaintItem(menu, 0, true);
    EXPECT_EQ(hot.pixelColor(enabled.topLeft()), hi);
    EXPECT_EQ(hot.pixelColor(enabled.bottomRight()), hi);
    // One row below the top edge is already the fill, so the frame is one pixel thick there.
    EXPECT_EQ(hot.pixelColor(enabled.left() + 40, enabled.top() + 1), fill);

    // A greyed item is painted unhighlighted even when the pointer is on it.
    const QRect greyed = menu.actionGeometry(menu.actions()[1]);
    const QImage grey = PaintItem(menu, 1, true);
    // The right part shows the window colour and the left edge the button face of the image
    // column; neither shows the highlight passed in.
    EXPECT_EQ(grey.pixelColor(greyed.right() - 2, greyed.top() + 1), window);
    EXPECT_EQ(grey.pixelColor(greyed.topLeft()), ToQColor(gui::GetSysColor(COLOR_BTNFACE)));

    // A checked item without an image: the 16 x 16 box framed in the
    // highlight colour with the tick in the menu text colour.
    const QRect checked = menu.actionGeometry(menu.actions()[2]);
    const QImage check = PaintItem(menu, 2, false);
    MenuItemMetrics metrics;
    metrics.imageWidth = 16;
    metrics.imageHeight = 15;
    // Takes the expected places from the layout function, using the 16 x 15 image size, so the
    // test doesn't depend on fixed coordinates.
    const MenuItemLayout layout = LayoutMenuItem(metrics, checked, false);
    EXPECT_EQ(check.pixelColor(layout.checkBox.topLeft()), hi);
    EXPECT_EQ(check.pixelColor(layout.checkBox.bottomRight()), hi);
    const QPoint tick = layout.markPoint + QPoint(0, 2);
    EXPECT_EQ(check.pixelColor(tick), ToQColor(gui::GetSysColor(COLOR_MENUTEXT)));
}
TEST_F(BitmapMenuTest, ColouredRectangleAndBitmapByText)
{
    CBitmapMenu menu;
    menu.AppendItem("Red", 0, 1);
    menu.AppendItem("Strip", 0, 2);
    // Colours are COLORREF values with red in the low byte, so 0x0000FF is red: a red area with a
    // black border, 10 x 10.
    EXPECT_TRUE(menu.ModifyItem(nullptr, 1, 0x0000FF, 0x000000, -1, QSize(10, 10)));
    const CBitmapMenuData* red = menu.GetRecord(0);
    ASSERT_TRUE(red->m_images);
    EXPECT_EQ(red->m_images->GetImageSize(), QSize(16, 15));
    EXPECT_EQ(MiddleOf(*red->m_images, 0), QColor(Qt::red));
    // The rectangle is centred in the 16 x 15 image: (16 - 10) / 2 = 3 and (15 - 10) / 2 = 2, so
    // this is its top left border pixel.
    EXPECT_EQ(red->m_images->GetImage(0).toImage().pixelColor(3, 2), QColor(Qt::black));

    RegisterStrip(9241, 3, 16, 15);
    EXPECT_FALSE(menu.ModifyItemByText("New", "Missing", 9241));
    EXPECT_TRUE(menu.ModifyItemByText("Strip 2", "Strip", 9241));
    const CBitmapMenuData* strip = menu.GetRecord(1);
    EXPECT_EQ(strip->GetAnsiText(), "Strip 2");
    EXPECT_EQ(strip->m_imageSource, 9241);
    EXPECT_EQ(strip->m_imageIndex, 0);
    // The whole strip, then the faded and shadow copies of the item's image.
    ASSERT_TRUE(strip->m_images);
    EXPECT_EQ(strip->m_images->GetImageCount(), 5);
    EXPECT_TRUE(strip->m_hasRaisedCopies);
    // The item must be addressed by its new text. A bitmap that does not load still counts as a
    // successful change, but it takes the image away and sets the source to -1.
    EXPECT_TRUE(menu.ModifyItemByText(nullptr, "Strip 2", 4711));
    EXPECT_EQ(menu.GetRecord(1)->m_imageSource, -1);
    EXPECT_EQ(menu.GetRecord(1)->m_images, nullptr);
}

// Sets VYK_CLASSIC_THEME for one scope.
class ClassicTheme
{
public:
    ClassicTheme() { setenv("VYK_CLASSIC_THEME", "1", 1); }
    // Unsets the variable for the whole process and does not restore an earlier value, so these
    // scopes must not be nested. Being a destructor, it also runs when an ASSERT leaves the test
    // early.
    ~ClassicTheme() { unsetenv("VYK_CLASSIC_THEME"); }
};

TEST_F(BitmapMenuTest, ClassicThemeSwitchChangesTheColoursOnly)
{
    EXPECT_TRUE(CBitmapMenu::UsesVisualTheme());
    EXPECT_FALSE(CBitmapMenu::IsClassicThemeSelected());
    EXPECT_TRUE(CBitmapMenu::HasModernShell());
    CBitmapMenu menu;
    menu.AppendItem("Enabled", 0, 1);
    const QRect item = menu.actionGeometry(menu.actions()[0]);
    const COLORREF hi = gui::GetSysColor(COLOR_HIGHLIGHT);
    const COLORREF face = gui::GetSysColor(COLOR_BTNFACE);
    {
        // The menu was built before the switch, so the theme has to be read when painting and not
        // when the menu is made.
        ClassicTheme classic;
        EXPECT_FALSE(CBitmapMenu::UsesVisualTheme());
        EXPECT_TRUE(CBitmapMenu::IsClassicThemeSelected());
        EXPECT_TRUE(CBitmapMenu::IsFlatStyle());
        const QImage hot = PaintItem(menu, 0, true);
        EXPECT_EQ(hot.pixelColor(item.topLeft()), ToQColor(hi));
        EXPECT_EQ(hot.pixelColor(item.left() + 40, item.top() + 1), ToQColor(TintColor(hi, 0.4)));
        // The image column of an unhighlighted item: button face tinted by 0.25.
        const QImage plain = PaintItem(menu, 0, false);
        EXPECT_EQ(plain.pixelColor(item.left() + 2, item.top() + 2), ToQColor(TintColor(face, 0.25)));
    }
    // The same menu after the scope has ended: the plain face colour is back, so nothing of the
    // classic look was kept.
    const QImage plain = PaintItem(menu, 0, false);
    EXPECT_EQ(plain.pixelColor(item.left() + 2, item.top() + 2), ToQColor(face));
}

TEST_F(BitmapMenuTest, ItemsAndSeparatorsGetTheirHeights)
{
    CBitmapMenu menu;
    menu.AppendItem("One", 0, 1);
    // Null text with command 0 gives a separator.
    menu.AppendItem(nullptr, 0, 0);
    menu.AppendItem("Two", 0, 2);
    menu.ensurePolished();
    menu.adjustSize();
    // Lower bounds only, so a larger font or style margin does not break the test.
    EXPECT_GE(menu.actionGeometry(menu.actions()[0]).height(), 22);
    EXPECT_GE(menu.actionGeometry(menu.actions()[1]).height(), 11);
    EXPECT_GT(menu.actionGeometry(menu.actions()[2]).top(), menu.actionGeometry(menu.actions()[1]).top());
}

TEST_F(BitmapMenuTest, MnemonicKeyTriggersTheItem)
{
    CBitmapMenu menu;
    menu.AppendItem("&Open", 0, 1);
    menu.AppendItem("&Save", 0, 2);
    int triggered = 0;
    QObject::connect(menu.actions()[1], &QAction::triggered, [&] { ++triggered; });
    QKeyEvent key(QEvent::KeyPress, Qt::Key_S, Qt::NoModifier, QStringLiteral("s"));
    // sendEvent delivers the key before it returns, so the count can be checked at once and the
    // menu need not be shown. The lower case "s" has to find "&Save".
    QCoreApplication::sendEvent(&menu, &key);
    EXPECT_EQ(triggered, 1);
}

TEST_F(BitmapMenuTest, ResourcesLoadByNameAsByNumber)
{
    RegisterSampleMenu();
    gui::RegisterResourceName("SampleMenu", kSampleMenu);
    RegisterStrip(9221, 2, 16, 15);
    RegisterToolbar(9221, 16, 15, {1001, 0, 1002});
    gui::RegisterResourceName("IDR_SAMPLE_BAR", 9221);
    const struct
    {
        const char* name;
        bool found;
    } menus[] = {
        {"#9100", true},  {"SAMPLEMENU", true}, {"samplemenu", true}, {"#9101", false}, {"#", false},
        {"#91x0", false}, {"#-9100", false},    {"", false},          {nullptr, false}, {"Unknown", false},
    };
    for (const auto& c : menus) {
        CBitmapMenu menu;
        EXPECT_EQ(menu.LoadMenu(c.name), c.found) << (c.name ? c.name : "(null)");
        EXPECT_EQ(menu.GetMenuItemCount(), c.found ? 3 : 0) << (c.name ? c.name : "(null)");
    }
    CBitmapMenuToolBar toolbar;
    ASSERT_TRUE(toolbar.LoadToolBar("idr_sample_bar"));
    EXPECT_EQ(toolbar.Commands(), (std::vector<UINT>{1001, 0, 1002}));
    EXPECT_EQ(toolbar.m_imageWidth, 16);
    EXPECT_FALSE(toolbar.LoadToolBar("#9222"));
    CBitmapMenuToolBar strip;
    EXPECT_TRUE(strip.LoadBitmap("#9221"));
    // Two images of 16 pixels side by side.
    EXPECT_EQ(strip.Strip().width(), 32);
    EXPECT_FALSE(strip.LoadBitmap("NoSuchBitmap"));
}

// The framework's argument order, UTF-16 text, and a bitmap object as the
// image; null text is no text, null bitmap no image.
TEST_F(BitmapMenuTest, AppendAndInsertMenuTakeTheFrameworkOrderAndEveryKindOfImage)
{
    RegisterStrip(9231, 1, 16, 15);
    QPixmap bitmap(16, 15);
    bitmap.fill(Colour(3));
    gui::ImageList list(16, 15);
    list.Add(QPixmap::fromImage([] {
        QImage image(16, 15, QImage::Format_RGB32);
        image.fill(Colour(2));
        return image;
    }()));
    CBitmapMenu menu;
    EXPECT_TRUE(menu.AppendMenu(0, 1, "Resource", 9231));
    EXPECT_TRUE(menu.AppendMenu(0, 2, u"Caf\u00e9 list", &list, 0));
    EXPECT_TRUE(menu.AppendMenu(0, 3, MenuText(u"Bitmap"), &bitmap));
    // The casts choose the overloads; a bare nullptr would fit several of them.
    EXPECT_TRUE(menu.AppendMenu(0, 4, static_cast<const char*>(nullptr), static_cast<const QPixmap*>(nullptr)));
    EXPECT_TRUE(menu.InsertMenu(0, MF_BYPOSITION, 5, u"First", &bitmap));
    EXPECT_TRUE(menu.InsertMenu(4, MF_BYCOMMAND, 6, "Before four", &list, 0));
    EXPECT_FALSE(menu.InsertMenu(77, MF_BYCOMMAND, 7, "Nowhere", 9231));
    EXPECT_TRUE(menu.InsertItem(static_cast<UINT>(-1), u"Last", MF_BYPOSITION, 8));
    ExpectRecordsFollowActions(menu);
    // Traced: the appends give 1, 2, 3, 4; 5 goes to the front, 6 in front of command 4, and 8 to
    // the end. The failed insert of 7 must leave no record behind.
    const std::vector<UINT_PTR> commands = {5, 1, 2, 3, 6, 4, 8};
    ASSERT_EQ(menu.GetRecordCount(), static_cast<int>(commands.size()));
    for (int i = 0; i < menu.GetRecordCount(); ++i)
        EXPECT_EQ(menu.GetRecord(i)->m_commandId, commands[i]) << i;

    EXPECT_EQ(*menu.GetRecord(2)->m_text, u"Caf\u00e9 list");
    // The 8-bit form converts with the ANSI code page (Windows-1252 here).
    EXPECT_EQ(menu.GetRecord(2)->GetAnsiText(), CString("Caf\xe9 list"));
    // A null text leaves the record without a value, which is not the same as an empty string.
    EXPECT_FALSE(menu.GetRecord(5)->m_text.has_value());

    struct Image
    {
        int at;
        int source;
        QColor colour;
    };
    // The source is the resource number for a numbered bitmap, 0 for an image from a list or a
    // bitmap object, and -1 for none.
    for (const Image& c : {Image{0, 0, Colour(3)}, Image{1, 9231, Colour(0)}, Image{2, 0, Colour(2)},
                           Image{3, 0, Colour(3)}, Image{4, 0, Colour(2)}}) {
        const CBitmapMenuData* record = menu.GetRecord(c.at);
        EXPECT_EQ(record->m_imageSource, c.source) << c.at;
        ASSERT_TRUE(record->m_images) << c.at;
        EXPECT_EQ(MiddleOf(*record->m_images, 0), c.colour) << c.at;
    }
    EXPECT_EQ(menu.GetRecord(5)->m_imageSource, -1);
    EXPECT_FALSE(menu.GetRecord(5)->m_images);
}

TEST_F(BitmapMenuTest, TheUtf16FormsFindChangeAndRemoveByText)
{
    CBitmapMenu menu;
    menu.AppendItem(u"\u00c5pen", 0, 1);
    menu.AppendItem(u"Mid", 0, 2);
    menu.AppendItem(u"\u0141ast", 0, 3);
    CBitmapMenu* popup = menu.AddPopup(u"P\u00f6pup");
    popup->AppendItem(u"Inner", 0, 4);
    EXPECT_EQ(menu.FindItemPosition(std::u16string(u"\u0141ast")), 2);
    EXPECT_EQ(menu.FindItemPosition(std::u16string(u"\u0141AST")), -1);
    EXPECT_EQ(*menu.GetRecord(3)->m_text, u"P\u00f6pup");

    QPixmap bitmap(16, 15);
    bitmap.fill(Colour(4));
    EXPECT_TRUE(menu.ModifyItem(MenuText(u"Inn\u00e9r"), 4, &bitmap));
    EXPECT_EQ(*popup->GetRecord(0)->m_text, u"Inn\u00e9r");
    ASSERT_TRUE(popup->GetRecord(0)->m_images);
    EXPECT_EQ(MiddleOf(*popup->GetRecord(0)->m_images, 0), Colour(4));
    // A null bitmap object takes the image away, the text stays.
    EXPECT_TRUE(menu.ModifyItem(static_cast<const char*>(nullptr), 4, static_cast<const QPixmap*>(nullptr)));
    EXPECT_EQ(popup->GetRecord(0)->m_imageSource, -1);
    EXPECT_FALSE(popup->GetRecord(0)->m_images);
    EXPECT_EQ(*popup->GetRecord(0)->m_text, u"Inn\u00e9r");

    EXPECT_TRUE(menu.ModifyItemByText(MenuText(u"Mittel"), u"Mid", -1));
    EXPECT_EQ(*menu.GetRecord(1)->m_text, u"Mittel");
    // The item was renamed one step before, so its old text no longer finds it.
    EXPECT_FALSE(menu.ModifyItemByText(MenuText(u"x"), u"Mid", -1));

    EXPECT_EQ(menu.RemoveItemByText(std::u16string(u"Nothing"), 3), -1);
    EXPECT_EQ(menu.GetMenuItemCount(), 4);
    EXPECT_EQ(menu.DeleteItemByText(std::u16string(u"\u0141ast"), 1), 2);
    EXPECT_EQ(RecordTexts(menu), (std::vector<std::string>{"\xc5pen", "P\xf6pup"}));
    ExpectRecordsFollowActions(menu);
}

// Items other code put before the loaded ones (a maximised child's system
// menu in the bar) are counted, and the loaded popups after them are made
// plain popups with their records' texts again.
TEST_F(BitmapMenuTest, ForeignItemsBeforeALoadedBarAreCountedAndItsPopupsFixed)
{
    RegisterSampleMenu();
    CBitmapMenu menu;
    EXPECT_EQ(menu.GetForeignItemCount(), 0);
    ASSERT_TRUE(menu.LoadMenu(kSampleMenu));
    EXPECT_EQ(menu.GetForeignItemCount(), 0);
    auto* system = new QAction(QStringLiteral("System"), &menu);
    auto* other = new QAction(QStringLiteral("Other"), &menu);
    menu.insertAction(menu.actions().front(), other);
    menu.insertAction(other, system);
    // The bar now reads System, Other, File, View, Help, while the records still start with File.
    // Action 3 therefore belongs to record 3 - 2 = 1, View.
    EXPECT_EQ(menu.GetForeignItemCount(), 2);
    menu.actions()[3]->setText(QStringLiteral("changed by someone"));
    menu.FixBarPopups();
    EXPECT_EQ(menu.actions()[3]->text(), QStringLiteral("&View"));
    EXPECT_EQ(menu.GetRecord(1)->m_menuFlags, static_cast<UINT>(MF_BYPOSITION | MF_POPUP));
    EXPECT_EQ(menu.actions()[0]->text(), QStringLiteral("System"));

    // A popup inserted by its bitmap id among the loaded ones: its record
    // goes at the position less the foreign items.
    CBitmapMenu* extra = new CBitmapMenu(&menu);
    // With MF_POPUP the command argument carries the popup's address, and -1 means no image.
    // Action position 3 less two foreign items puts the record at 1.
    ASSERT_TRUE(menu.InsertItem(3, "E&xtra", MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(extra), -1));
    EXPECT_EQ(menu.actions()[3]->menu(), extra);
    EXPECT_EQ(menu.GetRecord(1)->m_commandId, reinterpret_cast<UINT_PTR>(extra));
    EXPECT_EQ(menu.GetRecord(1)->GetAnsiText(), CString("E&xtra"));

    // Without foreign items a menu that was not loaded counts none.
    CBitmapMenu plain;
    plain.AppendItem("A", 0, 1);
    EXPECT_EQ(plain.GetForeignItemCount(), 0);
}

TEST_F(BitmapMenuTest, AToolbarWindowGivesItsButtonsImagesFromABitmap)
{
    RegisterStrip(9241, 3, 16, 15);
    Customizable::CDynamicToolBar toolbar;
    toolbar.AddButton(1001, 2, 1);
    toolbar.AddButton(0, -1, 0);
    toolbar.AddButton(1002, 0, 1);
    toolbar.AddButton(1099, 1, 1);
    CBitmapMenu menu;
    CBitmapMenu* popup = menu.AddPopup("Popup");
    popup->AppendItem("One", 0, 1001);
    popup->AppendItem("Two", 0, 1002);
    menu.AddToolBarImages(toolbar, 9241);
    for (int i = 0; i < 2; ++i) {
        const CBitmapMenuData* record = popup->GetRecord(i);
        EXPECT_EQ(record->m_imageSource, 9241) << i;
        EXPECT_EQ(record->m_menuFlags, MF_OWNERDRAW) << i;
        ASSERT_TRUE(record->m_images) << i;
    }
    // Here the record keeps the strip's numbering: button 1001 uses image 2, so the index is 2 and
    // the picture is read at place 2. A change through ModifyItem with a list puts the image at
    // place 0 instead.
    EXPECT_EQ(popup->GetRecord(0)->m_imageIndex, 2);
    EXPECT_EQ(MiddleOf(*popup->GetRecord(0)->m_images, 2), Colour(2));
    EXPECT_EQ(popup->GetRecord(1)->m_imageIndex, 0);
    // The command the menu does not hold got nothing.
    EXPECT_EQ(menu.GetRecordCount(), 1);
    EXPECT_EQ(menu.FindItemRecord(1099), nullptr);

    // A bitmap that does not load leaves the items without an image.
    menu.AddToolBarImages(toolbar, 9249);
    EXPECT_EQ(popup->GetRecord(0)->m_imageSource, -1);
    EXPECT_EQ(popup->GetRecord(0)->m_imageIndex, -1);
    EXPECT_FALSE(popup->GetRecord(0)->m_images);
}
} // namespace
