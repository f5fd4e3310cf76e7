#pragma once
// The grid kit: a grid window of cell objects on Qt's table view. Every cell
// is an object of a runtime-creatable cell class (text, item data, image,
// DT_ format, state bits, margin, colours, font, kind flags) and draws and
// edits itself; fixed rows and columns are ordinary rows and columns drawn in
// the fixed look. Edits end with the end-of-edit notification (-106) to the
// grid's owner.
#include "platform/mfc/cobject.h"
#include "platform/mfc/cstring.h"
#include "platform/win/win_ui.h"

#include <QtCore/QAbstractTableModel>
#include <QtCore/QDateTime>
#include <QtCore/QPointer>
#include <QtGui/QFont>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QTableView>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace Vyk::UI {

class CGridCtrl;

inline constexpr COLORREF CLR_DEFAULT_CELL = 0xFF000000u;
inline constexpr int GVN_ENDLABELEDIT = -106;
inline constexpr int GVN_BUTTONCLICK = -120;
inline constexpr UINT VK_LBUTTON_CHAR = 0x01;

// Cell state bits.
inline constexpr UINT GVIS_FOCUSED = 0x0001;
inline constexpr UINT GVIS_SELECTED = 0x0002;
inline constexpr UINT GVIS_DROPHILITED = 0x0004;
inline constexpr UINT GVIS_READONLY = 0x0008;
inline constexpr UINT GVIS_FIXED = 0x0010;
inline constexpr UINT GVIS_FIXEDROW = 0x0020;
inline constexpr UINT GVIS_FIXEDCOL = 0x0040;
inline constexpr UINT GVIS_MODIFIED = 0x0080;

inline constexpr int GVL_NONE = 0;
inline constexpr int GVL_HORZ = 1;
inline constexpr int GVL_VERT = 2;
inline constexpr int GVL_BOTH = 3;

// Combo styles.
inline constexpr DWORD CBS_DROPDOWN = 0x0002;
inline constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
inline constexpr DWORD CBS_SORT = 0x0100;

QColor ColorFromRef(COLORREF c);
COLORREF RefFromColor(const QColor& c);

struct CCellID
{
    int row = -1;
    int col = -1;
    bool IsValid() const { return row >= 0 && col >= 0; }
    bool operator==(const CCellID&) const = default;
};

struct CCellRange
{
    int minRow = -1, minCol = -1, maxRow = -1, maxCol = -1;
    bool IsValid() const { return minRow >= 0 && minCol >= 0 && maxRow >= minRow && maxCol >= minCol; }
};

// The end-of-edit and button notifications.
struct NM_GRIDVIEW
{
    int code = 0;
    int controlId = 0;
    int row = -1;
    int column = -1;
    CString text;
    UINT lastKey = 0;
    int button = -1;
};

class CGridCellBase : public CObject
{
    DECLARE_DYNAMIC(CGridCellBase)

public:
    ~CGridCellBase() override;

    virtual void SetText(const CString& text) { m_text = text; }
    virtual CString GetText() const { return m_text; }
    void SetData(LPARAM data) { m_data = data; }
    LPARAM GetData() const { return m_data; }
    void SetImage(int image) { m_image = image; }
    int GetImage() const { return m_image; }
    void SetFormat(DWORD format) { m_format = format; }
    DWORD GetFormat() const;
    void SetState(DWORD state) { m_state = state; }
    DWORD GetState() const { return m_state; }
    void SetMargin(UINT margin) { m_margin = margin; }
    UINT GetMargin() const { return m_margin; }
    void SetTextClr(COLORREF c) { m_textColor = c; }
    COLORREF GetTextClr() const { return m_textColor; }
    void SetBackClr(COLORREF c) { m_backColor = c; }
    COLORREF GetBackClr() const { return m_backColor; }
    void SetFont(const QFont* font);
    const QFont* GetFont() const { return m_font ? &*m_font : nullptr; }
    void SetKind(std::uint32_t kind) { m_kind = kind; }
    std::uint32_t GetKind() const { return m_kind; }
    void SetGrid(CGridCtrl* grid) { m_grid = grid; }
    CGridCtrl* GetGrid() const { return m_grid; }
    bool IsEditing() const { return m_editing; }
    bool IsFixed() const { return (m_state & GVIS_FIXED) != 0; }
    bool IsReadOnly() const { return (m_state & GVIS_READONLY) != 0; }

    // The kit's draw operation: the whole cell in rect.
    virtual bool Draw(QPainter& painter, int row, int col, const QRect& rect, bool focused, bool selected);
    // Starts the edit; nChar is the first character (VK_LBUTTON_CHAR for a click).
    virtual bool Edit(int row, int col, const QRect& rect, const QPoint& point, UINT id, UINT nChar);
    virtual void EndEdit();
    // The width the column auto-size counts with; -1: the text extent.
    virtual int GetPreferredWidth() const { return -1; }
    // A click on the cell when it is not edited (check boxes, buttons, links).
    virtual bool OnClick(int row, int col, const QPoint& pointInCell, const QRect& rect);
    // Space on the focused cell; true when used.
    virtual bool OnSpace(int /*row*/, int /*col*/) { return false; }

protected:
    CGridCellBase() = default;
    QColor BackColorFor(int row, int col, bool focused, bool selected) const;
    QColor TextColorFor(bool focused, bool selected) const;
    QFont FontFor() const;
    void DrawText(QPainter& painter, const QRect& rect, const QString& text, const QColor& color) const;

    CString m_text;
    LPARAM m_data = 0;
    int m_image = -1;
    DWORD m_format = static_cast<DWORD>(-1);
    DWORD m_state = 0;
    UINT m_margin = static_cast<UINT>(-1);
    COLORREF m_textColor = CLR_DEFAULT_CELL;
    COLORREF m_backColor = CLR_DEFAULT_CELL;
    std::optional<QFont> m_font;
    std::uint32_t m_kind = 0;
    CGridCtrl* m_grid = nullptr;
    bool m_editing = false;
    QPointer<QWidget> m_editor;
};

class CGridCell : public CGridCellBase
{
    DECLARE_DYNCREATE(CGridCell)

public:
    bool Edit(int row, int col, const QRect& rect, const QPoint& point, UINT id, UINT nChar) override;
    void EndEdit() override;
};

class CGridCellCheck : public CGridCell
{
    DECLARE_DYNCREATE(CGridCellCheck)

public:
    void SetCheck(bool on) { m_checked = on; }
    bool GetCheck() const { return m_checked; }
    void SetEnabled(bool on) { m_enabled = on; }
    bool IsEnabled() const { return m_enabled; }
    bool Draw(QPainter& painter, int row, int col, const QRect& rect, bool focused, bool selected) override;
    bool Edit(int, int, const QRect&, const QPoint&, UINT, UINT) override { return false; }
    bool OnClick(int row, int col, const QPoint& pointInCell, const QRect& rect) override;
    bool OnSpace(int row, int col) override;

private:
    bool m_checked = false;
    bool m_enabled = true;
};

class CGridCellCombo : public CGridCell
{
    DECLARE_DYNCREATE(CGridCellCombo)

public:
    void SetOptions(const std::vector<CString>& options) { m_options = options; }
    const std::vector<CString>& GetOptions() const { return m_options; }
    void SetItemData(const std::vector<DWORD>& data) { m_itemData = data; }
    const std::vector<DWORD>& GetItemData() const { return m_itemData; }
    void SetStyle(DWORD style) { m_style = style; }
    DWORD GetStyle() const { return m_style; }
    void SetShowDropButton(bool on) { m_showDropButton = on; }
    bool GetShowDropButton() const { return m_showDropButton; }
    bool Draw(QPainter& painter, int row, int col, const QRect& rect, bool focused, bool selected) override;
    bool Edit(int row, int col, const QRect& rect, const QPoint& point, UINT id, UINT nChar) override;

protected:
    std::vector<CString> m_options;
    std::vector<DWORD> m_itemData;
    DWORD m_style = CBS_DROPDOWN;
    bool m_showDropButton = false;
};

class CGridCellDateTime : public CGridCell
{
    DECLARE_DYNCREATE(CGridCellDateTime)

public:
    enum Kind {
        ShortDate,
        Time,
    };
    void Init(Kind kind, const QDateTime& time);
    void SetTime(const QDateTime& time);
    QDateTime GetTime() const { return m_time; }
    Kind GetDateKind() const { return m_kind; }
    // The locale layer's short date and time pictures in Qt's words.
    static QString Picture(Kind kind);
    bool Edit(int row, int col, const QRect& rect, const QPoint& point, UINT id, UINT nChar) override;

private:
    Kind m_kind = ShortDate;
    QDateTime m_time;
};

class CGridURLCell : public CGridCell
{
    DECLARE_DYNCREATE(CGridURLCell)

public:
    bool Draw(QPainter& painter, int row, int col, const QRect& rect, bool focused, bool selected) override;
    bool Edit(int, int, const QRect&, const QPoint&, UINT, UINT) override { return false; }
    bool OnClick(int row, int col, const QPoint& pointInCell, const QRect& rect) override;
};

// What the button cells of one grid share: the grid they belong to.
class CBtnDataBase
{
public:
    explicit CBtnDataBase(CGridCtrl* grid = nullptr) : m_grid(grid) {}
    void SetGrid(CGridCtrl* grid) { m_grid = grid; }
    CGridCtrl* GetGrid() const { return m_grid; }

private:
    CGridCtrl* m_grid;
};

// Frame-control kinds of a cell button.
inline constexpr UINT DFC_BUTTON = 4;
inline constexpr UINT DFC_SCROLL = 3;
inline constexpr UINT DFCS_BUTTONPUSH = 0x0010;
inline constexpr UINT DFCS_SCROLLUP = 0x0000;
inline constexpr UINT DFCS_SCROLLDOWN = 0x0001;
inline constexpr UINT DFCS_INACTIVE = 0x0100;

class CGridBtnCell : public CGridCell
{
    DECLARE_DYNCREATE(CGridBtnCell)

public:
    struct Button
    {
        UINT type = DFC_BUTTON;
        UINT state = DFCS_BUTTONPUSH;
        int width = 0; // 0: the whole cell
        bool alignRight = true;
        CString caption;
    };
    void SetBtnDataBase(CBtnDataBase* data) { m_btnData = data; }
    CBtnDataBase* GetBtnDataBase() const { return m_btnData; }
    void SetupBtns(int index, UINT type, UINT state, int width, bool alignRight, const CString& caption);
    int GetButtonCount() const { return static_cast<int>(m_buttons.size()); }
    Button& GetButton(int index) { return m_buttons[static_cast<std::size_t>(index)]; }
    const Button& GetButton(int index) const { return m_buttons[static_cast<std::size_t>(index)]; }
    // The buttons' rectangles in a cell rectangle, in button order.
    std::vector<QRect> ButtonRects(const QRect& cell) const;
    bool Draw(QPainter& painter, int row, int col, const QRect& rect, bool focused, bool selected) override;
    bool OnClick(int row, int col, const QPoint& pointInCell, const QRect& rect) override;

private:
    CBtnDataBase* m_btnData = nullptr;
    std::vector<Button> m_buttons;
};

class GridModel;

class CGridCtrl : public QTableView
{
    Q_OBJECT

public:
    explicit CGridCtrl(QWidget* parent = nullptr);
    ~CGridCtrl() override;

    bool SetRowCount(int rows);
    bool SetColumnCount(int cols);
    bool SetFixedRowCount(int rows);
    bool SetFixedColumnCount(int cols);
    int GetRowCount() const { return m_rows; }
    int GetColumnCount() const { return m_cols; }
    int GetFixedRowCount() const { return m_fixedRows; }
    int GetFixedColumnCount() const { return m_fixedCols; }
    bool DeleteAllItems();

    bool IsValid(int row, int col) const { return row >= 0 && col >= 0 && row < m_rows && col < m_cols; }
    CGridCellBase* GetCell(int row, int col) const;
    // Replaces the cell by a new object of the class (text and state kept).
    bool SetCellType(int row, int col, CRuntimeClass* cls);
    bool SetItemText(int row, int col, const CString& text);
    CString GetItemText(int row, int col) const;
    bool SetItemState(int row, int col, UINT state);
    UINT GetItemState(int row, int col) const;

    void SetEditable(bool on) { m_editable = on; }
    bool IsEditable() const { return m_editable; }
    void SetListMode(bool on) { m_listMode = on; }
    bool GetListMode() const { return m_listMode; }
    void SetSingleRowSelection(bool on);
    bool GetSingleRowSelection() const { return m_singleRowSelection; }
    void SetHeaderSort(bool on) { m_headerSort = on; }
    bool GetHeaderSort() const { return m_headerSort; }
    void EnableDragAndDrop(bool on) { m_dragAndDrop = on; }
    bool GetDragAndDrop() const { return m_dragAndDrop; }
    void EnableTitleTips(bool on) { m_titleTips = on; }
    bool GetTitleTips() const { return m_titleTips; }
    void SetGridLines(int lines);
    int GetGridLines() const { return m_gridLines; }
    void SetRowResize(bool on);
    bool GetRowResize() const { return m_rowResize; }
    void SetGridBkColor(COLORREF c);
    COLORREF GetGridBkColor() const { return m_gridBk; }
    // The height of new rows (the kit's default cells).
    void SetDefCellHeight(int height) { m_defHeight = height; }
    int GetDefCellHeight() const { return m_defHeight; }
    void SetImageList(const std::vector<QPixmap>* images) { m_images = images; }
    const std::vector<QPixmap>* GetImageList() const { return m_images; }

    CCellID GetFocusCell() const;
    void SetFocusCell(int row, int col);
    CCellID GetCellFromPt(const QPoint& point) const; // viewport coordinates
    CCellRange GetSelectedCellRange() const;
    void SetSelectedRange(int minRow, int minCol, int maxRow, int maxCol);
    void SetRedraw(bool on);

    bool SetColumnWidth(int col, int width);
    int GetColumnWidth(int col) const;
    bool SetRowHeight(int row, int height);
    int GetRowHeight(int row) const;
    // The cell's rectangle in viewport coordinates.
    bool GetCellRect(int row, int col, QRect& rect) const;
    bool AutoSizeColumn(int col);
    // The width a cell needs (text extent with margins, or its preferred width).
    int CellExtent(int row, int col) const;

    // Starts editing; nChar is the first character.
    bool EditCell(int row, int col, UINT nChar);
    void EndEditing();
    void RedrawCell(int row, int col);
    void RedrawAll();

    // Sends the notification to the owner.
    void SendNotify(const NM_GRIDVIEW& nm);
    // True when the widget has the focus or nothing has it (its window went
    // inactive). Only then does an in-place edit that ends give the focus to
    // the grid: never when the user clicked elsewhere, or a button pressed
    // there would lose its click. Never fails.
    static bool HoldsFocus(const QWidget& widget);
    int ControlId() const;

signals:
    void gridNotify(const Vyk::UI::NM_GRIDVIEW& nm);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void updateGeometries() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The palette changed (WM_SYSCOLORCHANGE).
    virtual void OnSysColorChange() {}

private:
    friend class GridModel;
    void Resize(int rows, int cols);
    void MarkFixed();
    void PaletteMayHaveChanged();
    // The views over the fixed rows, the fixed columns and their corner, kept
    // in place while the rest scrolls.
    void SetUpFrozenView(QTableView* view);
    void UpdateFrozenViews();
    void SyncFrozenSizes();
    // The view that shows the point (viewport coordinates).
    const QTableView* ViewAt(const QPoint& point) const;
    const QTableView* ViewOf(int row, int col) const;

    std::unique_ptr<GridModel> m_model;
    QTableView* m_frozenTop = nullptr;
    QTableView* m_frozenLeft = nullptr;
    QTableView* m_frozenCorner = nullptr;
    std::vector<std::vector<std::unique_ptr<CGridCellBase>>> m_cells;
    int m_rows = 0, m_cols = 0, m_fixedRows = 0, m_fixedCols = 0;
    bool m_editable = true;
    bool m_listMode = false;
    bool m_singleRowSelection = false;
    bool m_headerSort = true;
    bool m_dragAndDrop = false;
    bool m_titleTips = true;
    int m_gridLines = GVL_BOTH;
    bool m_rowResize = true;
    COLORREF m_gridBk = 0xFFFFFF;
    int m_defHeight = 20;
    const std::vector<QPixmap>* m_images = nullptr;
    bool m_inColorChange = false;
    qint64 m_paletteKey = 0;
};

} // namespace Vyk::UI

Q_DECLARE_METATYPE(Vyk::UI::NM_GRIDVIEW)
