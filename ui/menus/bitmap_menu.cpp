/*
 * Keeps a menu tree in two parallel forms: QActions that Qt shows, and records that hold text,
 * flags, command id and images. Items are added through AddItem, which makes both, and
 * MirrorRecord copies a record's state onto its action. Commands are located by walking the
 * actions, whose data holds the id, and the position found then indexes the records, so the two
 * lists need the same order. ResyncItems rebuilds the records from the actions when they have
 * drifted apart. A process-wide list of popup addresses tells whether a menu pointer is a known
 * bitmap menu.
 */
#include "ui/menus/bitmap_menu.h"

#include "ui/menus/dynamic_toolbar.h"

#include "core/unicode.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/resource_tables.h"
#include "platform/gui/system_metrics.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QProxyStyle>

#include <algorithm>
#include <cstdlib>

namespace Vyk::UI {
namespace {
// Every popup of every bitmap menu tree that is alive.
std::vector<const QMenu*>& PopupHandles()
{
    static std::vector<const QMenu*> handles;
    return handles;
}

void ErasePopupHandle(const QMenu* menu)
{
    auto& handles = PopupHandles();
    handles.erase(std::remove(handles.begin(), handles.end(), menu), handles.end());
}

CBitmapMenu::TextMeasurer& MenuTextMeasurer()
{
    static CBitmapMenu::TextMeasurer measurer;
    return measurer;
}

// Uses the measurer set through SetTextMeasurer, or else the width in the application's font for
// QMenu. AlignShortcuts pads by these widths, so a measurer has to give a space a width above 0.
int MeasureMenuText(const CString& text)
{
    if (MenuTextMeasurer())
        return MenuTextMeasurer()(text);
    return QFontMetrics(QApplication::font("QMenu")).horizontalAdvance(gui::ToQString(text));
}

QColor SysQColor(int index)
{
    return ToQColor(gui::GetSysColor(index));
}

// Null covers three cases: no action, no menu, and a menu of another class. Callers that must tell
// the last two apart test action->menu() next.
CBitmapMenu* PopupOf(const QAction* action)
{
    return dynamic_cast<CBitmapMenu*>(action ? action->menu() : nullptr);
}

// A null pointer gives no text at all, which differs from an empty text: ModifyItem keeps the old
// label for the first and sets a blank one for the second.
MenuText AnsiMenuText(const char* text)
{
    if (!text)
        return std::nullopt;
    return MultiByteToWideString(CString(text));
}
} // namespace

CString CBitmapMenuData::GetAnsiText() const
{
    if (!m_text)
        return CString();
    return WideToMultiByteString(*m_text);
}

// Null removes the text, after which GetAnsiText gives an empty string and the searches by text
// pass the record by.
void CBitmapMenuData::SetAnsiText(const char* text)
{
    if (!text)
        m_text.reset();
    else
        m_text = MultiByteToWideString(CString(text));
}

CBitmapMenu::CBitmapMenu(QWidget* parent) : QMenu(parent)
{
    setStyle(BitmapMenuStyle());
    PopupHandles().push_back(this);
}

CBitmapMenu::~CBitmapMenu()
{
    // The items go first, while the members they use still exist. Then the menu's own address
    // leaves the list, so that IsBitmapMenu no longer accepts it.
    DestroyMenu();
    ErasePopupHandle(this);
}

bool CBitmapMenu::UsesVisualTheme()
{
    return !IsClassicThemeSelected();
}

bool CBitmapMenu::IsClassicThemeSelected()
{
    // A non-empty value selects the classic theme, even 0; an unset or empty variable leaves the
    // themed look.
    const char* value = std::getenv("VYK_CLASSIC_THEME");
    return value && *value;
}

MenuDrawStyle CBitmapMenu::CurrentDrawStyle()
{
    return UsesVisualTheme() ? s_styleThemed : s_styleUnthemed;
}

bool CBitmapMenu::CurrentSelectDisabled()
{
    return IsFlatStyle() ? s_selectDisabledFlat : s_selectDisabledClassic;
}

// Compares addresses without following the pointer, so the address of a destroyed menu can be
// asked about too.
bool CBitmapMenu::IsBitmapMenu(const QMenu* menu)
{
    const auto& handles = PopupHandles();
    return menu && std::find(handles.begin(), handles.end(), menu) != handles.end();
}

void CBitmapMenu::SetTextMeasurer(TextMeasurer measurer)
{
    // An empty measurer brings back the widths from Qt's font metrics.
    MenuTextMeasurer() = std::move(measurer);
}

int CBitmapMenu::PopupHandleCount()
{
    return static_cast<int>(PopupHandles().size());
}

QColor CBitmapMenu::MaskColor() const
{
    return m_useMaskColor ? ToQColor(m_maskColor) : SysQColor(COLOR_BTNFACE);
}

// Makes an empty popup that starts with this menu's image settings; it joins m_subMenus only once
// AddItem attaches it. The popup is both a QObject child and held in m_ownedPopups. Deleting it
// through the unique_ptr also takes it off the parent's child list, so it is not deleted twice.
CBitmapMenu* CBitmapMenu::NewPopup()
{
    auto popup = std::make_unique<CBitmapMenu>(this);
    popup->m_imageWidth = m_imageWidth;
    popup->m_imageHeight = m_imageHeight;
    popup->m_checkPlainImageId = m_checkPlainImageId;
    popup->m_checkHotImageId = m_checkHotImageId;
    popup->m_checkImages = m_checkImages;
    popup->m_disabledDib = m_disabledDib;
    popup->m_useMaskColor = m_useMaskColor;
    popup->m_maskColor = m_maskColor;
    CBitmapMenu* raw = popup.get();
    m_ownedPopups.push_back(std::move(popup));
    return raw;
}

bool CBitmapMenu::LoadMenu(const char* name)
{
    UINT id = 0;
    return gui::ResourceIdOfName(name, id) && LoadMenu(id);
}

bool CBitmapMenu::LoadMenu(UINT id)
{
    gui::MenuResource resource;
    // The lookup comes before DestroyMenu, so an unknown id leaves the present menu as it was.
    if (!gui::FindMenuResource(id, resource))
        return false;
    DestroyMenu();
    m_attached = true;
    struct Level
    {
        CBitmapMenu* menu;
        bool ended;
    };
    // The stack holds the chain of open levels, with this menu at the bottom. A level ends at its
    // entry with MF_END but stays on the stack while that entry's own popup is being filled.
    std::vector<Level> stack{{this, false}};
    for (const gui::MenuResourceEntry& entry : resource) {
        if (stack.empty())
            break;
        const UINT flags = entry.option & ~MF_END;
        const bool end = (entry.option & MF_END) != 0;
        if (entry.option & MF_POPUP) {
            if (end)
                stack.back().ended = true;
            CBitmapMenu* popup = stack.back().menu->NewPopup();
            stack.back().menu->AppendItem(entry.text, flags, reinterpret_cast<UINT_PTR>(popup));
            stack.push_back({popup, false});
            continue;
        }
        stack.back().menu->AppendItem(entry.text, flags, entry.commandId);
        if (end)
            stack.back().ended = true;
        // Closes finished levels from the inside out. If the last top entry is File, holding Open
        // and Exit, then File marks the root as ended, Exit marks File's level as ended, and this
        // loop pops both and leaves the stack empty.
        while (!stack.empty() && stack.back().ended) {
            // Alignment has to wait until the level is complete, since its widest label sets the
            // column.
            stack.back().menu->AlignShortcuts();
            stack.pop_back();
        }
    }
    const QList<QAction*> items = actions();
    // The top level's records keep only the position and popup bits. The actions keep the enabled
    // and checked state that AddItem mirrored onto them earlier.
    for (int i = 0; i < GetRecordCount() && i < items.size(); ++i)
        m_items[i]->m_menuFlags = items[i]->menu() ? (MF_BYPOSITION | MF_POPUP) : MF_BYPOSITION;
    // Set last: while the entries are being appended, AddItem must not yet count foreign items or
    // run FixBarPopups.
    m_fromResource = true;
    return true;
}

// Empties the menu and its popups but leaves the object ready for another LoadMenu. The result
// tells whether the menu was marked as attached, not whether anything was removed.
bool CBitmapMenu::DestroyMenu()
{
    for (auto it = m_subMenus.rbegin(); it != m_subMenus.rend(); ++it) {
        ErasePopupHandle(*it);
        (*it)->DestroyMenu();
    }
    // The raw pointers in m_subMenus are dropped before m_ownedPopups deletes the popups they
    // point to. A popup supplied by a caller has been emptied above but is not deleted.
    m_subMenus.clear();
    clear();
    m_ownedPopups.clear();
    m_items.clear();
    m_checkImages.reset();
    m_fromResource = false;
    const bool attached = m_attached;
    return attached;
}

// The bar gets the same QAction objects, not copies, so a changed label or enabled state shows
// there too. Items added to the menu later need another call. Separators are left out.
void CBitmapMenu::FillMenuBar(QMenuBar* bar)
{
    if (!bar)
        return;
    bar->clear();
    const QList<QAction*> items = actions();
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        QAction* action = items[i];
        if (action->menu() || !action->isSeparator())
            bar->addAction(action);
    }
}

// A popup is represented by its own menuAction(), which belongs to the popup and must not be
// deleted separately. Other items get a new child action with the id in data(), where
// FindNextCommand and HoldsCommand look for it.
QAction* CBitmapMenu::MakeAction(const Record& record, UINT flags, UINT_PTR idOrPopup)
{
    QAction* action = nullptr;
    if (flags & MF_POPUP) {
        auto* popup = reinterpret_cast<CBitmapMenu*>(idOrPopup);
        action = popup->menuAction();
    } else {
        action = new QAction(this);
        if (flags & MF_SEPARATOR)
            action->setSeparator(true);
        action->setData(QVariant::fromValue(static_cast<UINT>(idOrPopup)));
    }
    (void)record;
    return action;
}

// Shows what a record says on the action at the same position.
void CBitmapMenu::MirrorRecord(int position)
{
    const QList<QAction*> items = actions();
    if (position < 0 || position >= items.size() || position >= GetRecordCount())
        return;
    const Record& record = *m_items[position];
    QAction* action = items[position];
    // A separator's text is left alone, because Qt can show it as a section title.
    if (!action->isSeparator())
        action->setText(gui::ToQString(record.GetAnsiText()));
    const UINT flags = record.m_menuFlags;
    action->setEnabled((flags & (MF_GRAYED | MF_DISABLED)) == 0);
    if (!action->menu() && !action->isSeparator()) {
        // An action has to be checkable before setChecked takes effect; one that already is
        // checkable stays so without MF_CHECKED.
        action->setCheckable((flags & MF_CHECKED) != 0 || action->isCheckable());
        if (flags & MF_CHECKED)
            action->setChecked(true);
        action->setProperty("radio", (flags & MFT_RADIOCHECK) != 0);
    }
}

// Common path of the append and insert calls: find the target menu and position, settle the flags,
// note a popup, build the record, add the action, then place and mirror the record. setImage fills
// in the record's picture, and fromBitmapId turns on the corrections for a menu that was loaded
// from a resource.
bool CBitmapMenu::AddItem(bool insert, int position, const MenuText& text, UINT flags, UINT_PTR idOrPopup,
                          const std::function<void(Record&)>& setImage, bool fromBitmapId)
{
    CBitmapMenu* target = this;
    // Without MF_BYPOSITION the position is a command id, and the new item goes in front of that
    // command, possibly in a nested popup. From here on the work is done on target, which need not
    // be this menu.
    if (insert && !(flags & MF_BYPOSITION)) {
        int found = -1;
        target = FindCommand(static_cast<UINT>(position), found);
        if (!target)
            return false;
        position = found;
        flags |= MF_BYPOSITION;
    }
    // An id of 0 becomes a separator. The flags are replaced rather than extended, so MF_POPUP is
    // dropped too and the cast further down does not meet a null popup.
    if (idOrPopup != 0)
        flags |= MF_OWNERDRAW;
    else
        flags = insert ? (MF_BYPOSITION | MF_SEPARATOR | MF_OWNERDRAW)
                       : ((flags & MF_BYPOSITION) | MF_SEPARATOR | MF_OWNERDRAW);
    const int count = target->GetRecordCount();
    // Appending and inserting out of range both land at the end: with 3 records, inserting at 5
    // gives 3.
    int at = insert && position >= 0 && position <= count ? position : count;
    // The position counts the items other code put before the loaded ones;
    // the records do not.
    int recordAt = at;
    // With 2 foreign items in front and at least 3 records, inserting a popup at 3 puts its action
    // at 3 and its record at 1.
    if (insert && fromBitmapId && (flags & MF_POPUP) && target->m_fromResource) {
        const int foreign = target->GetForeignItemCount();
        if (at >= foreign)
            recordAt = at - foreign;
    }
    if (flags & MF_POPUP) {
        auto* popup = reinterpret_cast<CBitmapMenu*>(idOrPopup);
        // A CBitmapMenu registers itself when constructed, so this is for a popup whose address
        // has been erased since, for example by DestroyMenu of an earlier parent.
        if (!IsBitmapMenu(popup))
            PopupHandles().push_back(popup);
        auto& subs = target->m_subMenus;
        // at counts items of every kind but this list holds only popups, so the place is clamped:
        // at 4 with one popup present inserts at 1.
        subs.insert(subs.begin() + std::min<std::size_t>(at, subs.size()), popup);
    }
    auto record = std::make_unique<Record>();
    record->m_text = text;
    if (setImage)
        setImage(*record);
    record->m_menuFlags = flags;
    record->m_commandId = idOrPopup;
    QAction* action = target->MakeAction(*record, flags, idOrPopup);
    const QList<QAction*> items = target->actions();
    // items was copied before the insertion, so items[at] is the action that the new one goes in
    // front of.
    if (at < items.size())
        target->insertAction(items[at], action);
    else
        target->addAction(action);
    recordAt = std::min(recordAt, target->GetRecordCount());
    target->m_items.insert(target->m_items.begin() + recordAt, std::move(record));
    target->MirrorRecord(recordAt);
    if (fromBitmapId && target->m_fromResource)
        target->FixBarPopups();
    return true;
}

std::unique_ptr<gui::ImageList> CBitmapMenu::ListOfBitmap(const QPixmap& bitmap) const
{
    auto list = std::make_unique<gui::ImageList>(m_imageWidth, m_imageHeight);
    list->Add(bitmap, MaskColor());
    return list;
}

bool CBitmapMenu::AddItemWithBitmap(bool insert, int position, const MenuText& text, UINT flags, UINT_PTR idOrPopup,
                                    const QPixmap* bitmap)
{
    // The list lives only for this call; SetRecordImageFromList copies the picture into the
    // record's own list. A null bitmap gives a null list and so an item without a picture.
    const std::unique_ptr<gui::ImageList> list = bitmap ? ListOfBitmap(*bitmap) : nullptr;
    return AddItem(insert, position, text, flags, idOrPopup,
                   [&](Record& r) { SetRecordImageFromList(r, list.get(), 0); });
}

bool CBitmapMenu::AppendItem(const MenuText& text, UINT flags, UINT_PTR idOrPopup, int bitmapId)
{
    return AddItem(false, -1, text, flags, idOrPopup, [&](Record& r) { SetRecordImageFromBitmap(r, bitmapId, true); },
                   true);
}

bool CBitmapMenu::AppendItem(const MenuText& text, UINT flags, UINT_PTR idOrPopup, const gui::ImageList* images,
                             int index)
{
    return AddItem(false, -1, text, flags, idOrPopup, [&](Record& r) { SetRecordImageFromList(r, images, index); });
}

bool CBitmapMenu::AppendItem(const char* text, UINT flags, UINT_PTR idOrPopup, int bitmapId)
{
    return AppendItem(AnsiMenuText(text), flags, idOrPopup, bitmapId);
}

bool CBitmapMenu::AppendItem(const char* text, UINT flags, UINT_PTR idOrPopup, const gui::ImageList* images, int index)
{
    return AppendItem(AnsiMenuText(text), flags, idOrPopup, images, index);
}

// The popup comes back empty and already attached, for the caller to fill. This menu goes on
// owning it, so the pointer ends with DestroyMenu or with the removal of the item.
CBitmapMenu* CBitmapMenu::AddPopup(const MenuText& text)
{
    CBitmapMenu* popup = NewPopup();
    AppendItem(text, MF_POPUP, reinterpret_cast<UINT_PTR>(popup));
    return popup;
}

CBitmapMenu* CBitmapMenu::AddPopup(const char* text)
{
    return AddPopup(AnsiMenuText(text));
}

bool CBitmapMenu::InsertItem(UINT position, const MenuText& text, UINT flags, UINT_PTR idOrPopup, int bitmapId)
{
    return AddItem(true, static_cast<int>(position), text, flags, idOrPopup,
                   [&](Record& r) { SetRecordImageFromBitmap(r, bitmapId, true); }, true);
}

bool CBitmapMenu::InsertItem(UINT position, const MenuText& text, UINT flags, UINT_PTR idOrPopup,
                             const gui::ImageList* images, int index)
{
    return AddItem(true, static_cast<int>(position), text, flags, idOrPopup,
                   [&](Record& r) { SetRecordImageFromList(r, images, index); });
}

bool CBitmapMenu::InsertItem(UINT position, const char* text, UINT flags, UINT_PTR idOrPopup, int bitmapId)
{
    return InsertItem(position, AnsiMenuText(text), flags, idOrPopup, bitmapId);
}

bool CBitmapMenu::InsertItem(UINT position, const char* text, UINT flags, UINT_PTR idOrPopup,
                             const gui::ImageList* images, int index)
{
    return InsertItem(position, AnsiMenuText(text), flags, idOrPopup, images, index);
}

bool CBitmapMenu::AppendMenu(UINT flags, UINT_PTR idOrPopup, const MenuText& text, int bitmapId)
{
    return AppendItem(text, flags, idOrPopup, bitmapId);
}

bool CBitmapMenu::AppendMenu(UINT flags, UINT_PTR idOrPopup, const MenuText& text, const gui::ImageList* images,
                             int index)
{
    return AppendItem(text, flags, idOrPopup, images, index);
}

bool CBitmapMenu::AppendMenu(UINT flags, UINT_PTR idOrPopup, const MenuText& text, const QPixmap* bitmap)
{
    return AddItemWithBitmap(false, -1, text, flags, idOrPopup, bitmap);
}

bool CBitmapMenu::AppendMenu(UINT flags, UINT_PTR idOrPopup, const char* text, int bitmapId)
{
    return AppendItem(AnsiMenuText(text), flags, idOrPopup, bitmapId);
}

bool CBitmapMenu::AppendMenu(UINT flags, UINT_PTR idOrPopup, const char* text, const gui::ImageList* images, int index)
{
    return AppendItem(AnsiMenuText(text), flags, idOrPopup, images, index);
}

bool CBitmapMenu::AppendMenu(UINT flags, UINT_PTR idOrPopup, const char* text, const QPixmap* bitmap)
{
    return AddItemWithBitmap(false, -1, AnsiMenuText(text), flags, idOrPopup, bitmap);
}

bool CBitmapMenu::InsertMenu(UINT position, UINT flags, UINT_PTR idOrPopup, const MenuText& text, int bitmapId)
{
    return InsertItem(position, text, flags, idOrPopup, bitmapId);
}

bool CBitmapMenu::InsertMenu(UINT position, UINT flags, UINT_PTR idOrPopup, const MenuText& text,
                             const gui::ImageList* images, int index)
{
    return InsertItem(position, text, flags, idOrPopup, images, index);
}

bool CBitmapMenu::InsertMenu(UINT position, UINT flags, UINT_PTR idOrPopup, const MenuText& text,
                             const QPixmap* bitmap)
{
    return AddItemWithBitmap(true, static_cast<int>(position), text, flags, idOrPopup, bitmap);
}

bool CBitmapMenu::InsertMenu(UINT position, UINT flags, UINT_PTR idOrPopup, const char* text, int bitmapId)
{
    return InsertItem(position, AnsiMenuText(text), flags, idOrPopup, bitmapId);
}

bool CBitmapMenu::InsertMenu(UINT position, UINT flags, UINT_PTR idOrPopup, const char* text,
                             const gui::ImageList* images, int index)
{
    return InsertItem(position, AnsiMenuText(text), flags, idOrPopup, images, index);
}

bool CBitmapMenu::InsertMenu(UINT position, UINT flags, UINT_PTR idOrPopup, const char* text, const QPixmap* bitmap)
{
    return AddItemWithBitmap(true, static_cast<int>(position), AnsiMenuText(text), flags, idOrPopup, bitmap);
}

// Gives the record its own image list from a bitmap resource. A negative number removes the
// picture, and a resource that cannot be loaded ends in the same state. With lookUpToolbar and a
// command id already in the record, a tool bar of the same number can supply the image index;
// otherwise it is 0.
void CBitmapMenu::SetRecordImageFromBitmap(Record& record, int bitmapId, bool lookUpToolbar)
{
    if (bitmapId < 0) {
        record.m_imageSource = record.m_imageIndex = -1;
        record.m_images.reset();
        record.m_hasRaisedCopies = false;
        return;
    }
    record.m_imageSource = bitmapId;
    record.m_imageIndex = 0;
    if (lookUpToolbar && record.m_commandId != 0)
        FindToolBarImageIndex(static_cast<UINT>(record.m_commandId), static_cast<UINT>(bitmapId), record.m_imageIndex);
    record.m_images = std::make_unique<gui::ImageList>(m_imageWidth, m_imageHeight);
    const int before = IsFlatStyle() && s_raisedImages;
    if (!AppendBitmapImages(*record.m_images, static_cast<UINT>(bitmapId), record.m_imageIndex)) {
        record.m_images.reset();
        record.m_imageSource = record.m_imageIndex = -1;
        record.m_hasRaisedCopies = false;
        return;
    }
    record.m_hasRaisedCopies = before;
}

// The picture is copied out of images, so the caller may discard its list afterwards. The index in
// the record is 0 whatever it was in the source, because the copy is the first image of the new
// list.
void CBitmapMenu::SetRecordImageFromList(Record& record, const gui::ImageList* images, int index)
{
    if (!images) {
        record.m_imageSource = record.m_imageIndex = -1;
        record.m_images.reset();
        record.m_hasRaisedCopies = false;
        return;
    }
    record.m_imageSource = 0;
    record.m_imageIndex = 0;
    record.m_images = std::make_unique<gui::ImageList>();
    record.m_hasRaisedCopies = CopyImageWithEffects(images, index, *record.m_images) && IsFlatStyle() && s_raisedImages;
}

// Searches the actions and not the records, so a record kept without an item does not count.
// Popups of other classes are passed over.
bool CBitmapMenu::HoldsCommand(UINT commandId) const
{
    for (const QAction* action : actions()) {
        if (CBitmapMenu* popup = PopupOf(action)) {
            if (popup->HoldsCommand(commandId))
                return true;
        } else if (action->menu()) {
            continue;
        } else if (!action->isSeparator() && action->data().toUInt() == commandId) {
            return true;
        }
    }
    return false;
}

// Changes the items with this command throughout the tree, since one command may stand in several
// popups. Without a text the labels stay as they are.
bool CBitmapMenu::ModifyItem(const MenuText& text, UINT commandId, int bitmapId)
{
    MenuPositions found;
    int position = -1;
    CBitmapMenu* menu = FindCommand(commandId, position);
    if (!menu) {
        // With no such item the change is kept as a record at the end of m_items, where
        // FindItemRecord can find it. The menu then has a record that no action matches.
        auto record = std::make_unique<Record>();
        record->m_text = text;
        record->m_commandId = commandId;
        record->m_menuFlags = MF_OWNERDRAW;
        SetRecordImageFromBitmap(*record, bitmapId, true);
        m_items.push_back(std::move(record));
        return HoldsCommand(commandId);
    }
    while (menu) {
        // position was counted over the actions; at() throws if there is no record at that place.
        Record& record = *menu->m_items.at(position);
        if (text)
            record.m_text = text;
        SetRecordImageFromBitmap(record, bitmapId, true);
        // A resource that failed once is not loaded again: with -1 the remaining matches just lose
        // their picture.
        if (record.m_imageSource < 0)
            bitmapId = -1;
        record.m_menuFlags = (record.m_menuFlags & ~MF_BYPOSITION) | MF_OWNERDRAW;
        record.m_commandId = commandId;
        menu->MirrorRecord(position);
        found.emplace_back(menu, position);
        // The changed item keeps its id, so without found the search would return the same place
        // again and the loop would not end.
        menu = FindNextCommand(commandId, position, found);
    }
    return true;
}

bool CBitmapMenu::ModifyItem(const MenuText& text, UINT commandId, const gui::ImageList* images, int index)
{
    MenuPositions found;
    int position = -1;
    CBitmapMenu* menu = FindCommand(commandId, position);
    if (!menu) {
        auto record = std::make_unique<Record>();
        record->m_text = text;
        record->m_commandId = commandId;
        record->m_menuFlags = MF_OWNERDRAW;
        SetRecordImageFromList(*record, images, index);
        m_items.push_back(std::move(record));
        return HoldsCommand(commandId);
    }
    while (menu) {
        Record& record = *menu->m_items.at(position);
        if (text)
            record.m_text = text;
        SetRecordImageFromList(record, images, index);
        // The item may sit in a popup with another image size, so that popup and the ones below it
        // take over this menu's size.
        if (images)
            menu->SetImageSize(m_imageWidth, m_imageHeight);
        record.m_menuFlags = (record.m_menuFlags & ~MF_BYPOSITION) | MF_OWNERDRAW;
        record.m_commandId = commandId;
        menu->MirrorRecord(position);
        found.emplace_back(menu, position);
        menu = FindNextCommand(commandId, position, found);
    }
    return true;
}

bool CBitmapMenu::ModifyItem(const MenuText& text, UINT commandId, COLORREF fill, COLORREF border, int hatch,
                             QSize size)
{
    // An invalid size stands for the menu's full image size.
    const QSize rect = size.isValid() ? size : ImageSize();
    const QColor background = SysQColor(UsesVisualTheme() ? COLOR_BTNFACE : COLOR_MENU);
    const QImage bitmap = MakeColorBitmap(rect.width(), rect.height(), m_imageWidth, m_imageHeight, ToQColor(fill),
                                          ToQColor(border), hatch, background);
    const QPixmap pixmap = QPixmap::fromImage(bitmap);
    return ModifyItem(text, commandId, &pixmap);
}

bool CBitmapMenu::ModifyItem(const MenuText& text, UINT commandId, const QPixmap* bitmap)
{
    const std::unique_ptr<gui::ImageList> list = bitmap ? ListOfBitmap(*bitmap) : nullptr;
    return ModifyItem(text, commandId, list.get(), 0);
}

bool CBitmapMenu::ModifyItem(const char* text, UINT commandId, int bitmapId)
{
    return ModifyItem(AnsiMenuText(text), commandId, bitmapId);
}

bool CBitmapMenu::ModifyItem(const char* text, UINT commandId, const gui::ImageList* images, int index)
{
    return ModifyItem(AnsiMenuText(text), commandId, images, index);
}

bool CBitmapMenu::ModifyItem(const char* text, UINT commandId, COLORREF fill, COLORREF border, int hatch, QSize size)
{
    return ModifyItem(AnsiMenuText(text), commandId, fill, border, hatch, size);
}

bool CBitmapMenu::ModifyItem(const char* text, UINT commandId, const QPixmap* bitmap)
{
    return ModifyItem(AnsiMenuText(text), commandId, bitmap);
}

// find is compared with the whole stored text, including an & and a tab with its shortcut. No tool
// bar is consulted for the picture, so the image index is 0.
bool CBitmapMenu::ModifyItemByText(const MenuText& newText, const std::u16string& find, int bitmapId)
{
    Record* record = FindItemByText(find);
    if (!record)
        return false;
    if (newText)
        record->m_text = newText;
    SetRecordImageFromBitmap(*record, bitmapId, false);
    return true;
}

bool CBitmapMenu::ModifyItemByText(const char* newText, const char* find, int bitmapId)
{
    return ModifyItemByText(AnsiMenuText(newText), MultiByteToWideString(CString(find ? find : "")), bitmapId);
}

void CBitmapMenu::DestroyRecord(int index)
{
    // at() throws on a bad index, where erase() past the end would be undefined.
    m_items.at(index);
    m_items.erase(m_items.begin() + index);
}

bool CBitmapMenu::RemoveOrDelete(UINT position, UINT flags, bool remove)
{
    // Turns a command id into a position in the menu that holds the command and starts again
    // there. Only the first match in the tree is removed.
    if (!(flags & MF_BYPOSITION)) {
        int found = -1;
        if (CBitmapMenu* menu = FindCommand(position, found))
            return menu->RemoveOrDelete(static_cast<UINT>(found), MF_BYPOSITION, remove);
        return false;
    }
    const QList<QAction*> items = actions();
    const int at = static_cast<int>(position);
    if (at < 0 || at >= items.size())
        return false;
    QAction* action = items[at];
    if (action->isSeparator()) {
        // The record of a separator always goes with its item, whatever its text.
        if (at < GetRecordCount())
            DestroyRecord(at);
        removeAction(action);
        delete action;
        return true;
    }
    if (QMenu* popupMenu = action->menu()) {
        auto* popup = dynamic_cast<CBitmapMenu*>(popupMenu);
        m_subMenus.erase(std::remove(m_subMenus.begin(), m_subMenus.end(), popupMenu), m_subMenus.end());
        ErasePopupHandle(popupMenu);
        // Runs from the last item to the first, so that the positions still to come do not shift.
        if (popup)
            for (int i = popup->GetMenuItemCount() - 1; i >= 0; --i)
                popup->RemoveOrDelete(static_cast<UINT>(i), MF_BYPOSITION, remove);
        // The popup's record is recognised by the popup's address, which AddItem stored as its
        // command id, and not by position.
        for (int i = GetRecordCount() - 1; i >= 0; --i)
            if (m_items[i]->m_commandId == reinterpret_cast<UINT_PTR>(popupMenu)) {
                DestroyRecord(i);
                break;
            }
        // The action belongs to the popup, so it is taken out of the menu before the popup may be
        // deleted below and is not deleted on its own.
        removeAction(action);
        if (popup) {
            // Only a popup made by NewPopup is destroyed here; one supplied by a caller has been
            // emptied and detached but stays alive.
            const auto owned = std::find_if(m_ownedPopups.begin(), m_ownedPopups.end(),
                                            [&](const auto& p) { return p.get() == popup; });
            if (owned != m_ownedPopups.end())
                m_ownedPopups.erase(owned);
        }
        return true;
    }
    const UINT command = action->data().toUInt();
    // The record is matched by command id, which does not rely on records and actions standing at
    // the same positions.
    for (int i = 0; i < GetRecordCount(); ++i)
        if (m_items[i]->m_commandId == command) {
            DestroyRecord(i);
            break;
        }
    removeAction(action);
    delete action;
    return true;
}

bool CBitmapMenu::RemoveMenu(UINT position, UINT flags)
{
    return RemoveOrDelete(position, flags, true);
}

bool CBitmapMenu::DeleteMenu(UINT position, UINT flags)
{
    return RemoveOrDelete(position, flags, false);
}

int CBitmapMenu::RemoveByText(const std::u16string& text, int kind, bool remove)
{
    const int index = FindItemPosition(text);
    if (index < 0)
        return -1;
    RemoveOrDelete(static_cast<UINT>(index), MF_BYPOSITION, remove);
    // Kinds 1 and 2 also remove the item before the match, and kind 3 the two before it. A match
    // at 5 with kind 3 removes 5, 4 and 3; a match at 0 has nothing before it. Going downwards
    // keeps the lower positions valid. The caller gets the position the match had before the
    // removal.
    const int before = kind == 1 || kind == 2 ? 1 : kind == 3 ? 2 : 0;
    for (int i = 1; i <= before && index - i >= 0; ++i)
        RemoveOrDelete(static_cast<UINT>(index - i), MF_BYPOSITION, remove);
    return index;
}

int CBitmapMenu::RemoveItemByText(const std::u16string& text, int kind)
{
    return RemoveByText(text, kind, true);
}

int CBitmapMenu::DeleteItemByText(const std::u16string& text, int kind)
{
    return RemoveByText(text, kind, false);
}

int CBitmapMenu::RemoveItemByText(const char* text, int kind)
{
    return text ? RemoveByText(MultiByteToWideString(CString(text)), kind, true) : -1;
}

int CBitmapMenu::DeleteItemByText(const char* text, int kind)
{
    return text ? RemoveByText(MultiByteToWideString(CString(text)), kind, false) : -1;
}

bool CBitmapMenu::GetItemText(UINT position, CString& text, UINT flags) const
{
    // With MF_BYPOSITION the number indexes this menu's records. Otherwise it is a command id, and
    // the text comes from whichever menu of the tree holds that command.
    if (flags & MF_BYPOSITION) {
        if (static_cast<int>(position) >= GetRecordCount())
            return false;
        text = m_items[position]->GetAnsiText();
        return true;
    }
    int found = -1;
    // The cast is needed because FindCommand is not const; the search itself changes nothing in
    // the menu.
    CBitmapMenu* menu = const_cast<CBitmapMenu*>(this)->FindCommand(position, found);
    if (!menu || found >= menu->GetRecordCount())
        return false;
    text = menu->m_items[found]->GetAnsiText();
    return true;
}

bool CBitmapMenu::SetItemText(UINT position, const char* text, UINT flags)
{
    CBitmapMenu* menu = this;
    int at = static_cast<int>(position);
    if (!(flags & MF_BYPOSITION)) {
        menu = FindCommand(position, at);
        if (!menu)
            return false;
    }
    if (at < 0 || at >= menu->GetRecordCount())
        return false;
    menu->m_items[at]->SetAnsiText(text);
    return true;
}

int CBitmapMenu::FindItemPosition(const char* text) const
{
    return text ? FindItemPosition(MultiByteToWideString(CString(text))) : -1;
}

int CBitmapMenu::FindItemPosition(const std::u16string& wanted) const
{
    // A level made up of popups alone gives -1 even when one of them has the wanted text. A
    // separator counts as plain here, since it has no menu.
    bool hasPlain = false;
    for (const QAction* action : actions())
        hasPlain = hasPlain || !action->menu();
    if (!hasPlain)
        return -1;
    for (int i = 0; i < GetRecordCount(); ++i)
        if (m_items[i]->m_text && *m_items[i]->m_text == wanted)
            return i;
    return -1;
}

// Looks only at the direct items of menu and compares the whole label, so the caller has to pass
// the & of the mnemonic as well.
QMenu* CBitmapMenu::FindSubMenuByText(QMenu* menu, const char* text)
{
    if (!menu || !text)
        return nullptr;
    const QString wanted = gui::ToQString(text);
    for (QAction* action : menu->actions())
        if (action->menu() && action->text() == wanted)
            return action->menu();
    return nullptr;
}

// This menu's records are tried first, which also reaches a record without an item; then the
// popups are searched by way of their actions. A hit in this menu itself is not used at that
// stage, as its records have already been tried.
CBitmapMenuData* CBitmapMenu::FindItemRecord(UINT commandId)
{
    for (auto& record : m_items)
        if (record->m_commandId == commandId)
            return record.get();
    int position = -1;
    CBitmapMenu* menu = FindCommand(commandId, position);
    if (menu && menu != this && position < menu->GetRecordCount())
        return menu->m_items[position].get();
    return nullptr;
}

CBitmapMenu* CBitmapMenu::FindCommand(UINT commandId, int& position)
{
    return FindNextCommand(commandId, position, {});
}

// Searches depth first, returns the menu that holds the command and sets position within that
// menu. With the command at 1 and 3 here and (this, 1) in found, it returns this menu and 3. With
// no match left it returns null and sets position to -1. Starting with an empty found list, as
// FindCommand does, gives the first match.
CBitmapMenu* CBitmapMenu::FindNextCommand(UINT commandId, int& position, const MenuPositions& found)
{
    const QList<QAction*> items = actions();
    for (int i = 0; i < items.size(); ++i) {
        if (CBitmapMenu* popup = PopupOf(items[i])) {
            if (CBitmapMenu* inner = popup->FindNextCommand(commandId, position, found))
                return inner;
            continue;
        }
        if (items[i]->menu() || items[i]->isSeparator() || items[i]->data().toUInt() != commandId)
            continue;
        if (std::find(found.begin(), found.end(), std::make_pair(this, i)) != found.end())
            continue;
        position = i;
        return this;
    }
    position = -1;
    return nullptr;
}

// Goes through the items in menu order and descends into popups on the way. At the first plain
// item or separator the whole record list of this level is compared, so the record of a popup can
// match as well.
CBitmapMenuData* CBitmapMenu::FindItemByText(const std::u16string& text)
{
    for (QAction* action : actions()) {
        if (CBitmapMenu* popup = PopupOf(action)) {
            if (CBitmapMenuData* inner = popup->FindItemByText(text))
                return inner;
            continue;
        }
        if (action->menu())
            continue;
        for (auto& record : m_items)
            if (record->m_text && *record->m_text == text)
                return record.get();
    }
    return nullptr;
}

// Passes the size down the popup tree. IsBitmapMenu is asked before a popup is used, so one whose
// address has left the list is skipped without following the pointer. Pictures already stored in
// records keep their size.
void CBitmapMenu::SetImageSize(int width, int height)
{
    m_imageWidth = width;
    m_imageHeight = height;
    for (CBitmapMenu* sub : m_subMenus)
        if (IsBitmapMenu(sub))
            sub->SetImageSize(width, height);
}

// Gives the bitmap with its button colours mapped to the current system colours. The result is a
// null image when there is no file, when it is an SVG, or when it is not a sixteen-colour image.
// Null is not an error: the callers then load the same bitmap unmapped.
QImage CBitmapMenu::LoadButtonColorBitmap(UINT bitmapId)
{
    const QString path = gui::BitmapResourcePath(bitmapId);
    if (path.isEmpty() || path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive))
        return {};
    const QImage image(path);
    if (!IsSixteenColorImage(image))
        return {};
    return MapButtonColors(image, SysQColor(COLOR_BTNTEXT), SysQColor(COLOR_BTNSHADOW), SysQColor(COLOR_BTNFACE),
                           SysQColor(COLOR_BTNHIGHLIGHT));
}

// Appends two variants of the image numbered of, the faded one first and the shadow second. A list
// holding only image 0 ends up with the faded copy at 1 and the shadow at 2, so the order of the
// two Add calls must not change.
void CBitmapMenu::AddRaisedCopies(gui::ImageList& list, int of)
{
    const QColor face = SysQColor(COLOR_BTNFACE);
    const QSize size = list.GetImageSize();
    // Each variant starts from a fresh rendering, because the calls that make the faded and shadow
    // bitmaps change the image they are given. The face colour painted behind the picture then
    // serves as the mask.
    auto render = [&] {
        QPixmap canvas(size);
        canvas.fill(face);
        QPainter painter(&canvas);
        list.Draw(painter, of, QPoint(0, 0), gui::ILD_TRANSPARENT);
        painter.end();
        return canvas.toImage().convertToFormat(QImage::Format_ARGB32);
    };
    QImage faded = render();
    MakeFadedBitmap(faded, face);
    list.Add(QPixmap::fromImage(faded), face);
    QImage shadow = render();
    QColor shadowColor = SysQColor(COLOR_BTNSHADOW);
    if (!UsesVisualTheme())
        shadowColor = ToQColor(Vyk::UI::TintColor(FromQColor(shadowColor), 0.5));
    MakeShadowBitmap(shadow, face, shadowColor);
    list.Add(QPixmap::fromImage(shadow), face);
}

// Tries the mapped bitmap first and the plain resource when that gave nothing or could not be
// added; false means that neither worked. copyOf picks the image the raised copies are made from,
// and a number outside the list falls back to 0.
bool CBitmapMenu::AppendBitmapImages(gui::ImageList& list, UINT bitmapId, int copyOf)
{
    if (!list.IsCreated())
        list.Create(m_imageWidth, m_imageHeight);
    const QImage mapped = LoadButtonColorBitmap(bitmapId);
    int index = -1;
    if (!mapped.isNull())
        index = list.Add(QPixmap::fromImage(mapped), MaskColor());
    if (index < 0) {
        const QPixmap plain = gui::LoadBitmapResource(bitmapId);
        if (!plain.isNull())
            index = list.Add(plain, MaskColor());
    }
    if (index < 0)
        return false;
    if (IsFlatStyle() && s_raisedImages)
        AddRaisedCopies(list, copyOf >= 0 && copyOf < list.GetImageCount() ? copyOf : 0);
    return true;
}

// The result says whether the command is on the tool bar. index is written only for an image
// number above 0, so for the first button the caller's value stays; SetRecordImageFromBitmap sets
// it to 0 beforehand.
bool CBitmapMenu::FindToolBarImageIndex(UINT commandId, UINT toolbarId, int& index)
{
    CBitmapMenuToolBar toolbar;
    if (!toolbar.LoadToolBar(toolbarId))
        return false;
    const auto& commands = toolbar.Commands();
    for (std::size_t i = 0; i < commands.size(); ++i)
        if (commands[i] == commandId && commandId != 0) {
            const int image = toolbar.ButtonImage(static_cast<int>(i));
            if (image > 0)
                index = image;
            return true;
        }
    return false;
}

bool CBitmapMenu::AddToolBarImages(UINT toolbarId)
{
    CBitmapMenuToolBar toolbar;
    if (!toolbar.LoadToolBar(toolbarId))
        return false;
    // The size can only grow: a 16 by 15 menu with a 24 by 12 tool bar becomes 24 by 15. It has to
    // be settled before the strip is created with it.
    SetImageSize(std::max(m_imageWidth, toolbar.m_imageWidth), std::max(m_imageHeight, toolbar.m_imageHeight));
    gui::ImageList strip(m_imageWidth, m_imageHeight);
    if (!AppendBitmapImages(strip, toolbarId))
        return false;
    const auto& commands = toolbar.Commands();
    for (std::size_t i = 0; i < commands.size(); ++i) {
        int position = -1;
        // A 0 is a separator, and a button whose command has no item in this menu tree is passed
        // over.
        if (commands[i] == 0 || !FindCommand(commands[i], position))
            continue;
        int image = static_cast<int>(i);
        if (toolbar.ButtonImage(static_cast<int>(i)) > 0)
            image = toolbar.ButtonImage(static_cast<int>(i));
        ModifyItem(nullptr, commands[i], &strip, image);
    }
    return true;
}

bool CBitmapMenu::AddToolBarImages(const UINT* toolbarIds, int count)
{
    bool all = true;
    // The call stands on the left of &&, so the remaining tool bars are still loaded after one has
    // failed. A null array counts as empty and gives true.
    for (int i = 0; toolbarIds && i < count; ++i)
        all = AddToolBarImages(toolbarIds[i]) && all;
    return all;
}

void CBitmapMenu::AddToolBarImages(const Customizable::CDynamicToolBar& toolbar, UINT bitmapId)
{
    for (int i = 0; i < toolbar.GetButtonCount(); ++i) {
        const UINT command = toolbar.GetButtonId(i);
        if (command == 0 || !HoldsCommand(command))
            continue;
        int position = -1;
        CBitmapMenu* menu = FindCommand(command, position);
        Record* record = menu && position < menu->GetRecordCount() ? menu->m_items[position].get() : nullptr;
        // The command has an item but no record at that position, so a record is added at the end
        // of this menu's list.
        if (!record) {
            m_items.push_back(std::make_unique<Record>());
            record = m_items.back().get();
        }
        record->m_imageSource = static_cast<int>(bitmapId);
        record->m_commandId = command;
        record->m_menuFlags = MF_OWNERDRAW;
        record->m_imageIndex = toolbar.GetButtonImage(i);
        record->m_images = std::make_unique<gui::ImageList>(m_imageWidth, m_imageHeight);
        record->m_hasRaisedCopies = IsFlatStyle() && s_raisedImages;
        // A bitmap that cannot be loaded leaves the record without a picture, in the same state
        // that SetRecordImageFromBitmap uses for none.
        if (!AppendBitmapImages(*record->m_images, bitmapId, record->m_imageIndex)) {
            record->m_images.reset();
            record->m_imageSource = record->m_imageIndex = -1;
            record->m_hasRaisedCopies = false;
        }
        if (menu)
            menu->MirrorRecord(position);
    }
}

void CBitmapMenu::SetCheckMarkImages(int plainId, int hotId)
{
    // Both numbers have to be positive; otherwise the present check marks stay.
    if (plainId <= 0 || hotId <= 0)
        return;
    m_checkPlainImageId = plainId;
    m_checkHotImageId = hotId;
    auto list = std::make_shared<gui::ImageList>(m_imageWidth, m_imageHeight);
    auto add = [&](int id) {
        QImage image = LoadButtonColorBitmap(static_cast<UINT>(id));
        QPixmap pixmap = image.isNull() ? gui::LoadBitmapResource(static_cast<UINT>(id)) : QPixmap::fromImage(image);
        return !pixmap.isNull() && list->Add(pixmap, MaskColor()) >= 0;
    };
    // Both pictures are needed: when one fails to load, neither is used. The plain one is added
    // before the hot one, which fixes their order in the list.
    if (add(plainId) && add(hotId))
        m_checkImages = list;
    else
        m_checkImages.reset();
    // The direct popups share the one list through the shared_ptr, and a popup made later copies
    // the pointer in NewPopup.
    for (CBitmapMenu* sub : m_subMenus)
        if (IsBitmapMenu(sub)) {
            sub->m_checkPlainImageId = plainId;
            sub->m_checkHotImageId = hotId;
            sub->m_checkImages = m_checkImages;
        }
}

// Copies one picture into destination as image 0. With raised images on in the flat style, the
// faded copy follows as 1 and the shadow as 2. A null source or an index outside it gives false
// and leaves destination untouched.
bool CBitmapMenu::CopyImageWithEffects(const gui::ImageList* source, int index, gui::ImageList& destination)
{
    if (!source || index < 0 || index >= source->GetImageCount())
        return false;
    const QSize size = source->GetImageSize();
    destination.Create(size.width(), size.height());
    destination.Add(source->GetImage(index));
    if (IsFlatStyle() && s_raisedImages)
        AddRaisedCopies(destination, 0);
    return true;
}

// Pads labels with spaces so that the shortcuts after the tab line up. At one unit per character,
// Open and Save As give a widest of 8, counting the added space, so Open gets four spaces and Save
// As one. A label without a tab counts for the width but is not changed.
void CBitmapMenu::AlignShortcuts()
{
    const int count = std::min(GetMenuItemCount(), GetRecordCount());
    int widest = 0;
    for (int i = 0; i < count; ++i) {
        const CString text = m_items[i]->GetAnsiText();
        const int tab = text.Find('\t');
        const CString label = tab < 0 ? text : text.Left(tab);
        widest = std::max(widest, MeasureMenuText(label + " "));
    }
    for (int i = 0; i < GetRecordCount(); ++i) {
        const CString text = m_items[i]->GetAnsiText();
        const int tab = text.Find('\t');
        if (tab < 0)
            continue;
        CString label = text.Left(tab);
        while (MeasureMenuText(label) < widest)
            label += " ";
        // Mid(tab) still begins with the tab, so the text can be split at the same character
        // again.
        m_items[i]->SetAnsiText(label + text.Mid(tab));
        MirrorRecord(i);
    }
}

// Counts the items other code put before the loaded ones, judging by the first item whose label
// equals a record's text. With items X, Y, File, Edit and records File, Edit, item 2 matches
// record 0, which gives 2. No match, or an item standing before its record's number, gives 0.
int CBitmapMenu::GetForeignItemCount() const
{
    if (!m_fromResource)
        return 0;
    const QList<QAction*> items = actions();
    for (int p = 0; p < static_cast<int>(items.size()); ++p) {
        const CString text = gui::FromQString(items[p]->text());
        if (text.IsEmpty())
            continue;
        for (int r = 0; r < GetRecordCount(); ++r)
            if (m_items[r]->GetAnsiText() == text)
                return p >= r ? p - r : 0;
    }
    return 0;
}

// Record i belongs to item foreign + i. For the popups among these items the record's flags are
// set again and its text is copied onto the action, which corrects labels after an insertion has
// shifted the items.
void CBitmapMenu::FixBarPopups()
{
    const int foreign = GetForeignItemCount();
    const int records = GetRecordCount();
    const QList<QAction*> items = actions();
    for (int i = 0; i < records && foreign + i < static_cast<int>(items.size()); ++i) {
        QAction* action = items[foreign + i];
        if (!action->menu())
            continue;
        m_items[i]->m_menuFlags = MF_BYPOSITION | MF_POPUP;
        action->setText(gui::ToQString(m_items[i]->GetAnsiText()));
    }
}

// Rebuilds the records in the order of the actions, one for each. Existing records are reused by
// command id so that their pictures survive, items without one get a new record, and records that
// no action claims are dropped when the list is replaced.
void CBitmapMenu::ResyncItems()
{
    for (auto& record : m_items)
        record->m_synced = false;
    std::vector<std::unique_ptr<Record>> rebuilt;
    // m_synced marks a record as used, so two items with the same id take two different records,
    // in order. The null test comes first because a record that was taken leaves an empty pointer
    // behind in m_items.
    auto take = [&](UINT_PTR command) -> std::unique_ptr<Record> {
        for (auto& record : m_items)
            if (record && !record->m_synced && record->m_commandId == command) {
                record->m_synced = true;
                return std::move(record);
            }
        return nullptr;
    };
    for (QAction* action : actions()) {
        const CString text = gui::FromQString(action->text());
        std::unique_ptr<Record> record;
        if (QMenu* popup = action->menu()) {
            record = take(reinterpret_cast<UINT_PTR>(popup));
            if (!record) {
                record = std::make_unique<Record>();
                record->m_menuFlags = MF_BYPOSITION | MF_OWNERDRAW | MF_POPUP;
                record->m_commandId = reinterpret_cast<UINT_PTR>(popup);
            }
            // An empty label on the action does not wipe out a text the record already has.
            if (!text.IsEmpty() || !record->m_text)
                record->SetAnsiText(text);
        } else if (action->isSeparator()) {
            // Separators are stored with command id 0, so they are paired with the 0 records in
            // order.
            record = take(0);
            if (!record) {
                record = std::make_unique<Record>();
                record->m_menuFlags = MF_BYPOSITION | MF_SEPARATOR | MF_OWNERDRAW;
                record->SetAnsiText("");
            }
        } else {
            const UINT command = action->data().toUInt();
            record = take(command);
            if (!record) {
                record = std::make_unique<Record>();
                record->m_commandId = command;
            }
            // The flags are taken from the action even for a reused record, since the enabled and
            // checked state may have changed there in the meantime.
            record->m_menuFlags = MF_BYPOSITION | MF_OWNERDRAW | (action->isEnabled() ? 0 : MF_GRAYED) |
                                  (action->isChecked() ? MF_CHECKED : 0);
            if (!text.IsEmpty() || !record->m_text)
                record->SetAnsiText(text);
        }
        record->m_synced = true;
        rebuilt.push_back(std::move(record));
    }
    m_items = std::move(rebuilt);
}

void CBitmapMenu::ResyncMenu(QMenu* menu)
{
    if (auto* bitmap = dynamic_cast<CBitmapMenu*>(menu); bitmap && IsBitmapMenu(menu))
        bitmap->ResyncItems();
}

LONG_PTR CBitmapMenu::FindMnemonic(char character, UINT flags, QMenu* menu)
{
    auto* bitmap = dynamic_cast<CBitmapMenu*>(menu);
    if (!bitmap || !IsBitmapMenu(menu) || !(flags & MF_POPUP))
        return 0;
    CString key("&");
    key += static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    // The position returned is used as an index into the actions, so records and actions have to
    // be brought level before the search.
    if (bitmap->GetMenuItemCount() != bitmap->GetRecordCount())
        bitmap->ResyncItems();
    for (int i = 0; i < bitmap->GetMenuItemCount() && i < bitmap->GetRecordCount(); ++i) {
        CString text = bitmap->m_items[i]->GetAnsiText();
        text.MakeLower();
        if (text.Find(key) >= 0)
            return kMenuCharExecute + i;
    }
    return 0;
}

const CBitmapMenuData* CBitmapMenu::GetRecord(int index) const
{
    return index >= 0 && index < GetRecordCount() ? m_items[index].get() : nullptr;
}

const CBitmapMenuData* CBitmapMenu::RecordOf(const QAction* action) const
{
    // For an action of another menu indexOf gives -1, which GetRecord turns into null.
    const QList<QAction*> items = actions();
    const int index = static_cast<int>(items.indexOf(const_cast<QAction*>(action)));
    return GetRecord(index);
}

void CBitmapMenu::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    // Only a single letter or digit without modifiers is tried as a mnemonic; arrows, Enter and
    // key combinations go to QMenu.
    if (text.size() == 1 && text[0].isLetterOrNumber() && event->modifiers() == Qt::NoModifier) {
        const LONG_PTR answer = FindMnemonic(static_cast<char>(text[0].toLatin1()), MF_POPUP, this);
        if (answer >= kMenuCharExecute) {
            QAction* action = actions().value(static_cast<int>(answer - kMenuCharExecute));
            // A match on a disabled item is not accepted here and falls through to QMenu.
            if (action && action->isEnabled()) {
                if (action->menu()) {
                    setActiveAction(action);
                    // The popup opens at the right edge of its item while this menu stays open; a
                    // plain command triggers first and then closes the menu.
                    action->menu()->popup(mapToGlobal(actionGeometry(action).topRight()));
                } else {
                    action->trigger();
                    close();
                }
                event->accept();
                return;
            }
        }
    }
    QMenu::keyPressEvent(event);
}

CBitmapMenuToolBar::CBitmapMenuToolBar()
{
    // The menus use this tool bar only to read commands and image numbers, so it is kept off the
    // screen.
    hide();
}

bool CBitmapMenuToolBar::LoadToolBar(const char* name)
{
    UINT id = 0;
    return gui::ResourceIdOfName(name, id) && LoadToolBar(id);
}

bool CBitmapMenuToolBar::LoadBitmap(const char* name)
{
    UINT id = 0;
    return gui::ResourceIdOfName(name, id) && LoadBitmap(id);
}

// Replaces the commands, buttons and image size, then loads the bitmap of the same number. If only
// the bitmap is lacking, the result is false but the new commands are in place, with the previous
// strip unchanged.
bool CBitmapMenuToolBar::LoadToolBar(UINT id)
{
    gui::ToolbarResource resource;
    if (!gui::FindToolbarResource(id, resource))
        return false;
    m_commands = resource.commandIds;
    clear();
    for (UINT command : m_commands) {
        if (command == 0)
            addSeparator();
        else
            addAction(QString())->setData(QVariant::fromValue(command));
    }
    m_imageWidth = resource.width;
    m_imageHeight = resource.height;
    setIconSize(QSize(m_imageWidth, m_imageHeight));
    return LoadBitmap(id);
}

bool CBitmapMenuToolBar::LoadBitmap(UINT id)
{
    QImage strip = CBitmapMenu::LoadButtonColorBitmap(id);
    if (strip.isNull())
        strip = gui::LoadBitmapResource(id).toImage();
    if (strip.isNull())
        return false;
    m_strip = strip;
    return true;
}

// A separator has no picture in the strip, so the image number is the count of real buttons before
// position. With commands 10, 0, 20, position 0 gives 0, position 1 gives -1 and position 2 gives
// 1.
int CBitmapMenuToolBar::ButtonImage(int position) const
{
    if (position < 0 || position >= static_cast<int>(m_commands.size()) || m_commands[position] == 0)
        return -1;
    int image = 0;
    for (int i = 0; i < position; ++i)
        if (m_commands[i] != 0)
            ++image;
    return image;
}
} // namespace Vyk::UI
