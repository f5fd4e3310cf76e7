#pragma once
// The task pane (CWndDirectUI): a vertical list of titled groups that
// collapse and expand from their header, holding rows of items: tasks that
// send their command when clicked, blocks of text and editable values. It
// paints everything itself, off-screen, in one of four looks (1 rounded
// caption, 2 flat list, 3 caption band, 4 themed), tracks the item and the
// header under the pointer and scrolls vertically when the groups do not fit.
//
// Geometry is kept in content coordinates: viewport coordinates with the
// vertical scroll position added to y. Rectangles are RECTs whose right and
// bottom edges lie outside, as the drawing rules count them.
#include "platform/gui/image_list.h"
#include "platform/mfc/cstring.h"
#include "platform/win/win_ui.h"
#include "ui/taskpane/theme_wrapper.h"

#include <QtGui/QColor>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QLineEdit>

#include <memory>
#include <vector>

namespace Vyk::UI {
class CBitmapMenuToolBar;
class CWndDirectUI;
class CDirectUIItemEdit;

// Each of red, green and blue moved toward white by fraction (0 < fraction
// <= 1; the integer part), the top byte cleared; any other fraction returns
// the colour unchanged.
COLORREF LightenColor(COLORREF color, double fraction);

// Group modes.
inline constexpr int kGroupModeRounded = 1;
inline constexpr int kGroupModeFlat = 2;
inline constexpr int kGroupModeBand = 3;
inline constexpr int kGroupModeThemed = 4;

// Scroll codes of OnVScroll, as WM_VSCROLL's.
inline constexpr int SB_LINEUP = 0;
inline constexpr int SB_LINEDOWN = 1;
inline constexpr int SB_PAGEUP = 2;
inline constexpr int SB_PAGEDOWN = 3;
inline constexpr int SB_THUMBPOSITION = 4;
inline constexpr int SB_THUMBTRACK = 5;
inline constexpr int SB_TOP = 6;
inline constexpr int SB_BOTTOM = 7;
inline constexpr int SB_ENDSCROLL = 8;

// The id of the in-place editor.
inline constexpr int kInPlaceEditId = 4001;

// One row of a group: a task that posts its command when clicked.
class CDirectUIItem
{
public:
    // Flag bits.
    static constexpr DWORD kHot = 0x1;
    static constexpr DWORD kDisabled = 0x4;

    // notify: receives the command; null sends it to the main window.
    CDirectUIItem(const CString& text, UINT commandId, int image, QObject* notify);
    virtual ~CDirectUIItem();
    CDirectUIItem(const CDirectUIItem&) = delete;
    CDirectUIItem& operator=(const CDirectUIItem&) = delete;

    virtual Qt::CursorShape GetCursor() const;
    // A non-zero result asks the pane to repaint.
    virtual int OnLButtonUp(int x, int y, int dx, int scroll);
    virtual int OnLButtonDown(int x, int y, int dx, int scroll);
    virtual int OnMouseLeave(int x, int y, int dx, int scroll);
    virtual int OnMouseEnter(int x, int y, int dx, int scroll);
    // 1 when the state changed, 0 when it already was as asked.
    virtual int Enable(bool enable);
    virtual void MapImage(const CBitmapMenuToolBar& toolbar);
    virtual bool HitTest(int x, int y) const;
    virtual void Draw(QPainter& dc, int left, int top, int right, int bottom, const gui::ImageList* images, int mode,
                      HTHEME theme, int scroll, CWndDirectUI* pane);
    virtual int GetHeight(QPainter& dc, int mode, HTHEME theme);
    virtual CString GetText() const { return m_text; }
    virtual void SetText(const CString& text);

    DWORD GetFlags() const { return m_flags; }
    bool IsHot() const { return (m_flags & kHot) != 0; }
    bool IsDisabled() const { return (m_flags & kDisabled) != 0; }
    int GetImage() const { return m_image; }
    UINT GetCommandId() const { return m_commandId; }
    QObject* GetNotifyWindow() const { return m_notify; }
    const RECT& GetRect() const { return m_rect; }
    // Forgets the measured height: the next layout measures again.
    void ForgetHeight() { m_height = -1; }
    int CachedHeight() const { return m_height; }

protected:
    friend class CWndDirectUI;
    DWORD m_flags = 0;
    CString m_text;
    int m_image;
    UINT m_commandId;
    QObject* m_notify;
    RECT m_rect{0, 0, 0, 0};
    int m_height = -1;
};

// A block of read-only text; line breaks start new lines.
class CDirectUIItemStatic : public CDirectUIItem
{
public:
    using CDirectUIItem::CDirectUIItem;
    Qt::CursorShape GetCursor() const override;
    int OnLButtonUp(int x, int y, int dx, int scroll) override;
    int OnMouseLeave(int x, int y, int dx, int scroll) override;
    int OnMouseEnter(int x, int y, int dx, int scroll) override;
    void MapImage(const CBitmapMenuToolBar& toolbar) override;
    void Draw(QPainter& dc, int left, int top, int right, int bottom, const gui::ImageList* images, int mode,
              HTHEME theme, int scroll, CWndDirectUI* pane) override;
    int GetHeight(QPainter& dc, int mode, HTHEME theme) override;
};

// The editor of an edit item: opens over the item with its text selected
// and hands its text to the item when it closes, whatever closed it.
class CInPlaceEdit2 : public QLineEdit
{
public:
    CInPlaceEdit2(const CString& text, CDirectUIItemEdit* owner, QWidget* parent);
    ~CInPlaceEdit2() override;
    // Commits the text to the owner and goes away (later, as a deleted
    // window would). Does nothing the second time.
    void Close();
    CDirectUIItemEdit* Owner() const { return m_owner; }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Commit();
    CString m_initialText;
    CDirectUIItemEdit* m_owner;
    bool m_closed = false;
};

// An editable value, edited in place when the pointer enters it.
class CDirectUIItemEdit : public CDirectUIItem
{
public:
    // parent: the window the editor opens in (the pane).
    CDirectUIItemEdit(const CString& text, QWidget* parent);
    ~CDirectUIItemEdit() override;
    Qt::CursorShape GetCursor() const override;
    int OnLButtonUp(int x, int y, int dx, int scroll) override;
    int OnMouseLeave(int x, int y, int dx, int scroll) override;
    int OnMouseEnter(int x, int y, int dx, int scroll) override;
    void MapImage(const CBitmapMenuToolBar& toolbar) override;
    void Draw(QPainter& dc, int left, int top, int right, int bottom, const gui::ImageList* images, int mode,
              HTHEME theme, int scroll, CWndDirectUI* pane) override;

    CInPlaceEdit2* GetEditor() const { return m_editor; }
    // Keeps an open editor over the item while the pane scrolls.
    void FollowScroll(int scroll);

private:
    friend class CInPlaceEdit2;
    CInPlaceEdit2* m_editor = nullptr;
    QWidget* m_parent;
};

// A titled group of items; made and owned by the pane.
class CDirectUIGroup
{
public:
    CDirectUIGroup(const CString& title, gui::ImageList* images, const int* mode, CWndDirectUI* pane);
    ~CDirectUIGroup();
    CDirectUIGroup(const CDirectUIGroup&) = delete;
    CDirectUIGroup& operator=(const CDirectUIGroup&) = delete;

    // Takes the item; its index.
    int AddItem(CDirectUIItem* item);
    void RemoveAllItems();
    void SetDirty() { m_dirty = true; }
    // The new collapsed state.
    bool Toggle();
    // 1 when the state changed.
    int Expand(bool expand);
    int EnableItem(UINT commandId, bool enable);
    bool HitTest(int x, int y) const;
    CDirectUIItem* ItemFromPoint(int x, int y) const;
    void MapImages(const CBitmapMenuToolBar& toolbar);
    void RecalcHeight(QPainter& dc, HTHEME theme);
    void Draw(QPainter& dc, int left, int top, int right, int bottom, HTHEME theme, int scroll, CWndDirectUI* pane);

    const CString& GetTitle() const { return m_title; }
    void SetTitle(const CString& title) { m_title = title; }
    int GetHeight() const { return m_height; }
    bool IsHot() const { return (m_flags & 1) != 0; }
    void SetHot(bool hot) { m_flags = hot ? (m_flags | 1) : (m_flags & ~DWORD(1)); }
    bool IsCollapsed() const { return m_collapsed; }
    bool IsDirty() const { return m_dirty; }
    const RECT& GetHotRect() const { return m_hotRect; }
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    CDirectUIItem* GetItem(int index) const;
    // Where the last paint put the group.
    const RECT& GetRect() const { return m_rect; }

private:
    bool Themed(HTHEME theme) const;
    gui::ImageList* m_images;
    CString m_title;
    int m_height = 0;
    DWORD m_flags = 0;
    std::vector<std::unique_ptr<CDirectUIItem>> m_items;
    const int* m_mode;
    CWndDirectUI* m_pane;
    RECT m_hotRect{0, 0, 0, 0};
    RECT m_rect{0, 0, 0, 0};
    bool m_collapsed = false;
    bool m_dirty = true;
};

class CWndDirectUI : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit CWndDirectUI(QWidget* parent = nullptr);
    ~CWndDirectUI() override;

    // Places the pane in parent at rect with the id, shown.
    bool Create(const QRect& rect, QWidget* parent, UINT id);

    int AddGroup(const CString& title);
    // Takes the item; false for a bad index (the item is then not taken).
    bool AddItem(int group, CDirectUIItem* item);
    // A task item; false for a bad index.
    bool AddItem(int group, const CString& text, UINT commandId);
    bool RemoveGroup(int index);
    void RemoveAllGroups();
    CDirectUIGroup* GetGroup(int index) const;
    int GetGroupCount() const { return static_cast<int>(m_groups.size()); }
    bool SetGroupTitle(int index, const CString& text);
    CString GetGroupTitle(int index) const;
    bool ExpandGroup(int index, bool expand);
    bool IsGroupExpanded(int index) const;
    bool SetGroupMode(int mode);
    int GetGroupMode() const { return m_mode; }
    void EnableItem(UINT commandId, bool enable);
    // Images from a toolbar resource: bitmap -1 takes the toolbar's own
    // strip, any other id that bitmap cut into images of width with the
    // mask colour transparent. False on a missing resource.
    bool LoadToolBarImages(UINT toolbarId, int bitmapId, UINT flags, COLORREF mask, int width);
    void SetImageList(const gui::ImageList& images);
    const gui::ImageList& GetImageList() const { return m_images; }
    // Groups and tasks from a menu resource: one group per top-level popup,
    // its items up to the first separator. False for a missing menu.
    bool LoadFromMenu(UINT menuId);
    // The vertical scroll position while the scroll bar shows, else 0.
    int GetScrollOffset() const;
    void Redraw();
    void LoadHandCursor() {}
    // A scroll request (SB_ codes).
    void OnVScroll(int code, int position);

    CDirectUIItem* GetHotItem() const { return m_hotItem; }
    CDirectUIGroup* GetHotGroup() const { return m_hotGroup; }
    bool HasVerticalScrollBar() const;
    // How often the pane asked to be repainted, and was painted.
    int InvalidateCount() const { return m_invalidates; }
    int PaintCount() const { return m_paints; }
    // The row height of task and edit items.
    static int RowHeight();

    // Drawing state the group sets for its items.
    QColor ItemPen() const { return m_itemPen; }
    void SetItemPen(const QColor& color) { m_itemPen = color; }
    void SetImageBackground(const QColor& color) { m_imageBackground = color; }
    // What the group's items are drawn on: its body, else the window colour.
    QColor ItemBackground() const;
    // Draws an image of the list as the image list's background asks.
    void DrawImage(QPainter& dc, const gui::ImageList* images, int index, QPoint point, UINT style) const;
    // The group about to delete items: forget them as hot.
    void ForgetHot(const CDirectUIGroup* group);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void Invalidate();
    bool ValidIndex(int index) const { return index >= 0 && index < GetGroupCount(); }
    void UpdateCursor();
    void ShowScrollBar(bool show);

    int m_mode = kGroupModeThemed;
    gui::ImageList m_images{1, 1};
    CDirectUIItem* m_hotItem = nullptr;
    CDirectUIGroup* m_hotGroup = nullptr;
    std::vector<std::unique_ptr<CDirectUIGroup>> m_groups;
    QColor m_itemPen;
    QColor m_imageBackground;
    int m_invalidates = 0;
    int m_paints = 0;
    bool m_scrollBarShown = false;
};
} // namespace Vyk::UI
