#pragma once
// CBitmapMenu: a menu whose items are measured and painted by the program: an
// image column with the toolbar image of each command, check and radio marks
// of their own, embossed images for disabled items and shortcuts aligned in a
// column. It is a QMenu; each item is an action (data: the command id) and
// has a record (CBitmapMenuData) at the same position in m_items, on which
// every operation runs before it is mirrored into the actions. Every popup is
// a CBitmapMenu of its own, owned by the menu that made it. The look is the
// style BitmapMenuStyle() gives every bitmap menu.
#include "platform/gui/image_list.h"
#include "platform/mfc/cstring.h"
#include "platform/win/win_ui.h"
#include "ui/menus/menu_drawing.h"

#include <QtWidgets/QMenu>
#include <QtWidgets/QToolBar>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QMenuBar;
class QProxyStyle;

namespace Vyk::UI {
inline constexpr UINT MF_OWNERDRAW = 0x100;
inline constexpr UINT MFT_RADIOCHECK = 0x200;
// The answer to a menu character that executes item i: 0x20000 + i.
inline constexpr LONG_PTR kMenuCharExecute = 0x20000;

// One record per item, owned by the menu that holds the item.
struct CBitmapMenuData
{
    std::optional<std::u16string> m_text; // mnemonic "&" kept; a tab before the shortcut
    int m_imageIndex = -1;                // in m_images; -1 none
    int m_imageSource = -1;               // bitmap id; 0 copied from a list; -1 none
    UINT m_menuFlags = 0;
    UINT_PTR m_commandId = 0; // the command, or the popup (a CBitmapMenu*) of a popup item
    bool m_synced = false;
    std::unique_ptr<gui::ImageList> m_images;
    // The list ends with a faded and a shadow copy of the item's image.
    bool m_hasRaisedCopies = false;

    // The text as 8-bit (ANSI) text; empty when absent.
    CString GetAnsiText() const;
    void SetAnsiText(const char* text); // null: absent
};

class CBitmapMenu;
namespace Customizable {
class CDynamicToolBar;
}
// An item text in UTF-16; nullopt: none.
using MenuText = std::optional<std::u16string>;
// The (menu, position) pairs a search already found.
using MenuPositions = std::vector<std::pair<CBitmapMenu*, int>>;

class CBitmapMenu : public QMenu
{
public:
    explicit CBitmapMenu(QWidget* parent = nullptr);
    ~CBitmapMenu() override;
    CBitmapMenu(const CBitmapMenu&) = delete;
    CBitmapMenu& operator=(const CBitmapMenu&) = delete;

    // Platform probes: nothing to detect; the version code is fixed.
    static int WindowsVersion() { return 8; }
    static bool HasModernShell() { return WindowsVersion() >= 2; }
    // True unless VYK_CLASSIC_THEME is set.
    static bool UsesVisualTheme();
    static bool IsClassicThemeSelected();
    static MenuDrawStyle CurrentDrawStyle();
    static bool IsFlatStyle() { return CurrentDrawStyle() == MenuDrawStyle::Flat; }
    static bool CurrentSelectDisabled();
    // Fixed settings: flat with and without a theme, disabled items not
    // selectable in the flat style, raised images.
    static constexpr MenuDrawStyle s_styleThemed = MenuDrawStyle::Flat;
    static constexpr MenuDrawStyle s_styleUnthemed = MenuDrawStyle::Flat;
    static constexpr bool s_selectDisabledFlat = false;
    static constexpr bool s_selectDisabledClassic = true;
    static constexpr bool s_raisedImages = true;
    static bool IsBitmapMenu(const QMenu* menu);
    static COLORREF TintColor(COLORREF c, double f) { return Vyk::UI::TintColor(c, f); }
    static COLORREF ShadeColor(COLORREF c, double f) { return Vyk::UI::ShadeColor(c, f); }

    // How wide an 8-bit text is in the menu font (AlignShortcuts); a test
    // may set its own. Null restores the font measure.
    using TextMeasurer = std::function<int(const CString&)>;
    static void SetTextMeasurer(TextMeasurer measurer);

    // Loads a menu resource of platform/gui's table; false when there is none.
    bool LoadMenu(UINT id);
    // By resource name ("#128" or a registered name).
    bool LoadMenu(const char* name);
    // Drops every record, popup and image list; false when no menu is
    // attached (after Detach).
    bool DestroyMenu();
    // The frame took the menu: the records and popups stay.
    void Detach() { m_attached = false; }
    bool IsAttached() const { return m_attached; }
    // Puts the top items into a menu bar as plain items (MakeBarItemsPlain).
    void FillMenuBar(QMenuBar* bar);

    // Adding. idOrPopup: a command id, or a popup made by AddPopup/LoadMenu
    // (as UINT_PTR) with MF_POPUP; 0 a separator. bitmapId below 0: no image.
    // Every form that takes text takes 8-bit (ANSI) text, null for none, or
    // UTF-16 text (MenuText).
    bool AppendItem(const char* text, UINT flags, UINT_PTR idOrPopup, int bitmapId = -1);
    bool AppendItem(const char* text, UINT flags, UINT_PTR idOrPopup, const gui::ImageList* images, int index);
    bool AppendItem(const MenuText& text, UINT flags, UINT_PTR idOrPopup, int bitmapId = -1);
    bool AppendItem(const MenuText& text, UINT flags, UINT_PTR idOrPopup, const gui::ImageList* images, int index);
    CBitmapMenu* AddPopup(const char* text);
    CBitmapMenu* AddPopup(const MenuText& text);
    // position: with MF_BYPOSITION an index (-1 appends), else a command id.
    bool InsertItem(UINT position, const char* text, UINT flags, UINT_PTR idOrPopup, int bitmapId = -1);
    bool InsertItem(UINT position, const char* text, UINT flags, UINT_PTR idOrPopup, const gui::ImageList* images,
                    int index);
    bool InsertItem(UINT position, const MenuText& text, UINT flags, UINT_PTR idOrPopup, int bitmapId = -1);
    bool InsertItem(UINT position, const MenuText& text, UINT flags, UINT_PTR idOrPopup,
                    const gui::ImageList* images, int index);
    // The same in the framework's argument order, also with a bitmap object
    // (null: no image).
    bool AppendMenu(UINT flags, UINT_PTR idOrPopup, const char* text, int bitmapId = -1);
    bool AppendMenu(UINT flags, UINT_PTR idOrPopup, const char* text, const gui::ImageList* images, int index);
    bool AppendMenu(UINT flags, UINT_PTR idOrPopup, const char* text, const QPixmap* bitmap);
    bool AppendMenu(UINT flags, UINT_PTR idOrPopup, const MenuText& text, int bitmapId = -1);
    bool AppendMenu(UINT flags, UINT_PTR idOrPopup, const MenuText& text, const gui::ImageList* images, int index);
    bool AppendMenu(UINT flags, UINT_PTR idOrPopup, const MenuText& text, const QPixmap* bitmap);
    bool InsertMenu(UINT position, UINT flags, UINT_PTR idOrPopup, const char* text, int bitmapId = -1);
    bool InsertMenu(UINT position, UINT flags, UINT_PTR idOrPopup, const char* text, const gui::ImageList* images,
                    int index);
    bool InsertMenu(UINT position, UINT flags, UINT_PTR idOrPopup, const char* text, const QPixmap* bitmap);
    bool InsertMenu(UINT position, UINT flags, UINT_PTR idOrPopup, const MenuText& text, int bitmapId = -1);
    bool InsertMenu(UINT position, UINT flags, UINT_PTR idOrPopup, const MenuText& text,
                    const gui::ImageList* images, int index);
    bool InsertMenu(UINT position, UINT flags, UINT_PTR idOrPopup, const MenuText& text, const QPixmap* bitmap);

    // Every item of the command in this menu and its popups gets the text
    // (when given) and the image. False when the menu holds no such item.
    bool ModifyItem(const char* text, UINT commandId, int bitmapId);
    bool ModifyItem(const char* text, UINT commandId, const gui::ImageList* images, int index);
    bool ModifyItem(const char* text, UINT commandId, COLORREF fill, COLORREF border, int hatch, QSize size = QSize());
    // A bitmap object; null takes the items' images away.
    bool ModifyItem(const char* text, UINT commandId, const QPixmap* bitmap);
    bool ModifyItem(const MenuText& text, UINT commandId, int bitmapId);
    bool ModifyItem(const MenuText& text, UINT commandId, const gui::ImageList* images, int index);
    bool ModifyItem(const MenuText& text, UINT commandId, COLORREF fill, COLORREF border, int hatch,
                    QSize size = QSize());
    bool ModifyItem(const MenuText& text, UINT commandId, const QPixmap* bitmap);
    bool ModifyItemByText(const char* newText, const char* find, int bitmapId);
    bool ModifyItemByText(const MenuText& newText, const std::u16string& find, int bitmapId);

    bool RemoveMenu(UINT position, UINT flags);
    bool DeleteMenu(UINT position, UINT flags);
    // The record index of the item, -1 when no record has the text; kinds 1
    // and 2 also remove the item before it, kind 3 the two before it.
    int RemoveItemByText(const char* text, int kind);
    int DeleteItemByText(const char* text, int kind);
    int RemoveItemByText(const std::u16string& text, int kind);
    int DeleteItemByText(const std::u16string& text, int kind);

    bool GetItemText(UINT position, CString& text, UINT flags) const;
    bool SetItemText(UINT position, const char* text, UINT flags);
    int FindItemPosition(const char* text) const;
    int FindItemPosition(const std::u16string& text) const;
    static QMenu* FindSubMenuByText(QMenu* menu, const char* text);
    CBitmapMenuData* FindItemRecord(UINT commandId);
    CBitmapMenu* FindCommand(UINT commandId, int& position);
    CBitmapMenu* FindNextCommand(UINT commandId, int& position, const MenuPositions& found);
    CBitmapMenuData* FindItemByText(const std::u16string& text);

    void SetImageSize(int width, int height);
    QSize ImageSize() const { return {m_imageWidth, m_imageHeight}; }
    void SetMaskColor(COLORREF color)
    {
        m_maskColor = color;
        m_useMaskColor = true;
    }
    void ClearMaskColor() { m_useMaskColor = false; }
    void SetDisabledDibMode() { m_disabledDib = true; }
    void ClearDisabledDibMode() { m_disabledDib = false; }
    bool GetDisabledDibMode() const { return m_disabledDib; }

    // Images.
    bool AppendBitmapImages(gui::ImageList& list, UINT bitmapId, int copyOf = 0);
    bool FindToolBarImageIndex(UINT commandId, UINT toolbarId, int& index);
    bool AddToolBarImages(UINT toolbarId);
    bool AddToolBarImages(const UINT* toolbarIds, int count);
    // The buttons of a toolbar window take their images from a bitmap
    // resource, at each button's image index.
    void AddToolBarImages(const Customizable::CDynamicToolBar& toolbar, UINT bitmapId);
    void SetCheckMarkImages(int plainId, int hotId);
    const gui::ImageList* CheckImages() const { return m_checkImages.get(); }
    bool CopyImageWithEffects(const gui::ImageList* source, int index, gui::ImageList& destination);
    // A bitmap resource, its 16-colour button colours mapped to the current
    // system colours; a null image for any other image or a missing one.
    static QImage LoadButtonColorBitmap(UINT bitmapId);

    void AlignShortcuts();
    // Items that other code put before the loaded ones (0 unless the menu
    // was loaded from a resource).
    int GetForeignItemCount() const;
    // Turns the popups of a loaded menu bar, after the foreign items, back
    // into plain popup items with their records' texts.
    void FixBarPopups();
    void ResyncItems();
    static void ResyncMenu(QMenu* menu);
    // The answer to a menu character: 0x20000 + the index of the first item
    // whose text holds "&" + the character (either case); 0 when none, when
    // the menu is no bitmap menu or the flags lack MF_POPUP.
    static LONG_PTR FindMnemonic(char character, UINT flags, QMenu* menu);

    int GetRecordCount() const { return static_cast<int>(m_items.size()); }
    const CBitmapMenuData* GetRecord(int index) const;
    int GetMenuItemCount() const { return static_cast<int>(actions().size()); }
    // The record of an action of this menu; null when it has none.
    const CBitmapMenuData* RecordOf(const QAction* action) const;
    int GetSubMenuCount() const { return static_cast<int>(m_subMenus.size()); }
    int GetCheckPlainImageId() const { return m_checkPlainImageId; }
    int GetCheckHotImageId() const { return m_checkHotImageId; }
    // Number of popup handles alive (the process-wide list).
    static int PopupHandleCount();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    using Record = CBitmapMenuData;
    QColor MaskColor() const;
    bool AddItem(bool insert, int position, const MenuText& text, UINT flags, UINT_PTR idOrPopup,
                 const std::function<void(Record&)>& setImage, bool fromBitmapId = false);
    bool AddItemWithBitmap(bool insert, int position, const MenuText& text, UINT flags, UINT_PTR idOrPopup,
                           const QPixmap* bitmap);
    int RemoveByText(const std::u16string& text, int kind, bool remove);
    // A temporary one-image list of the menu's image size holding the bitmap.
    std::unique_ptr<gui::ImageList> ListOfBitmap(const QPixmap& bitmap) const;
    void SetRecordImageFromBitmap(Record& record, int bitmapId, bool lookUpToolbar);
    void SetRecordImageFromList(Record& record, const gui::ImageList* images, int index);
    void AddRaisedCopies(gui::ImageList& list, int of);
    QAction* MakeAction(const Record& record, UINT flags, UINT_PTR idOrPopup);
    void MirrorRecord(int position);
    bool RemoveOrDelete(UINT position, UINT flags, bool remove);
    void DestroyRecord(int index);
    bool HoldsCommand(UINT commandId) const;
    CBitmapMenu* NewPopup();

    std::vector<std::unique_ptr<Record>> m_items;
    std::vector<CBitmapMenu*> m_subMenus;
    std::vector<std::unique_ptr<CBitmapMenu>> m_ownedPopups;
    int m_imageWidth = 16;
    int m_imageHeight = 15;
    COLORREF m_maskColor = 0;
    bool m_useMaskColor = false;
    bool m_disabledDib = false;
    int m_checkPlainImageId = 0;
    int m_checkHotImageId = 0;
    std::shared_ptr<gui::ImageList> m_checkImages;
    bool m_fromResource = false;
    bool m_attached = true;
};

// The toolbar the toolbar-resource loaders make for a moment: the resource's
// command ids as buttons and its bitmap as the image strip.
class CBitmapMenuToolBar : public QToolBar
{
public:
    CBitmapMenuToolBar();
    bool LoadToolBar(UINT id);
    bool LoadBitmap(UINT id);
    // By resource name ("#241" or a registered name).
    bool LoadToolBar(const char* name);
    bool LoadBitmap(const char* name);
    int m_imageWidth = 0;
    int m_imageHeight = 0;
    const std::vector<UINT>& Commands() const { return m_commands; }
    // The image index of each button: commands count 0, 1, 2, ...; -1 for
    // separators.
    int ButtonImage(int position) const;
    const QImage& Strip() const { return m_strip; }

private:
    std::vector<UINT> m_commands;
    QImage m_strip;
};

// The style every bitmap menu is painted with (classic or flat, chosen by
// CBitmapMenu::CurrentDrawStyle).
QProxyStyle* BitmapMenuStyle();
} // namespace Vyk::UI
