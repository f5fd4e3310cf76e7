/*
 * Builds and styles grid cells from a word of kind flags, reads numbers back from their texts,
 * fits rows and columns, and answers screen readers. SetCellKind picks the cell class, stores the
 * flags in the cell and, for cells outside the fixed area, passes on to ApplyCellLook for colours
 * and state; OnSysColorChange later replays the stored flags through it. Button cells point at
 * data owned by m_btnData, so ClearButtonData detaches them before InitGrid drops the cells. For
 * accessibility, GridAccessible hands out cell interfaces by number, and these ask the live grid
 * again through ChildToCell.
 */
#include "ui/grid/v_grid_ctrl.h"

#include "platform/gui/qt_text.h"
#include "platform/gui/system_metrics.h"
#include "ui/grid/masked_edit.h"
#include "ui/template_message_box.h"

#include <QtGui/QAccessible>
#include <QtWidgets/QAccessibleWidget>
#include <QtGui/QFontMetrics>
#include <QtWidgets/QApplication>

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>

namespace Vyk::UI {

namespace GridAccess {
// The inverse of CellToChild. With 3 rows and 4 columns, id 5 gives row (5 - 1) / 4 = 1 and column
// (5 - 1) % 4 = 0, while 0 and 13 are refused. On false, row and col keep what they held.
bool ChildToCell(long long id, int rows, int cols, int& row, int& col)
{
    // The product is taken in long long because rows times cols can exceed an int. Refusing cols
    // <= 0 also keeps the divisions below from dividing by zero. Ids and child indexes are held as
    // int, hence the INT_MAX limit.
    if (id < 1 || cols <= 0 || rows <= 0 || id > static_cast<long long>(rows) * cols || id > INT_MAX)
        return false;
    row = static_cast<int>((id - 1) / cols);
    col = static_cast<int>((id - 1) % cols);
    return true;
}

// Checks no range, so the caller must pass a cell it has tested, as childAt and focusChild do with
// IsValid. Row 1, column 0 of 4 columns gives 1 * 4 + 0 + 1 = 5.
long CellToChild(int row, int col, int cols)
{
    return static_cast<long>(row) * cols + col + 1;
}

// A focused read-only cell gives 0x300000 | 0x4 | 0x40 = 0x300044. GridCellAccessible::state takes
// the same bits apart again for Qt.
DWORD CellState(bool focused, bool selected, bool readOnly)
{
    DWORD state = STATE_FOCUSABLE_SELECTABLE;
    if (focused)
        state |= STATE_FOCUSED;
    if (selected)
        state |= STATE_SELECTED;
    if (readOnly)
        state |= STATE_READONLY;
    return state;
}
} // namespace GridAccess

namespace {

// One cell known by its number, not by its cell object. Row and column are worked out from m_id
// against the present counts, so after a resize an id past the end turns invalid, and after a
// change of column count the same id can mean another cell.
class GridCellAccessible : public QAccessibleInterface
{
public:
    GridCellAccessible(VGridCtrl* grid, int id) : m_grid(grid), m_id(id) {}
    bool isValid() const override
    {
        int r = 0, c = 0;
        return m_grid && GridAccess::ChildToCell(m_id, m_grid->GetRowCount(), m_grid->GetColumnCount(), r, c);
    }
    // A cell is no QObject, so Qt cannot tie this interface's life to one; GridAccessible deletes
    // it instead.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_grid ? m_grid->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_grid.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        int r = 0, c = 0;
        if (!m_grid || !GridAccess::ChildToCell(m_id, m_grid->GetRowCount(), m_grid->GetColumnCount(), r, c))
            return {};
        switch (t) {
        case QAccessible::Name: return QStringLiteral("Row%1Col%2").arg(r).arg(c);
        case QAccessible::Description: return QStringLiteral("Grid Control Cell");
        case QAccessible::Value: return gui::ToQString(m_grid->GetItemText(r, c));
        default: return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        int r = 0, c = 0;
        QRect cell;
        if (!m_grid || !GridAccess::ChildToCell(m_id, m_grid->GetRowCount(), m_grid->GetColumnCount(), r, c) ||
            !m_grid->GetCellRect(r, c, cell))
            return {};
        // GetCellRect answers in viewport coordinates, while accessibility clients expect screen
        // coordinates.
        return QRect(m_grid->viewport()->mapToGlobal(cell.topLeft()), cell.size());
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        int r = 0, c = 0;
        if (!m_grid || !GridAccess::ChildToCell(m_id, m_grid->GetRowCount(), m_grid->GetColumnCount(), r, c))
            return s;
        const DWORD word = m_grid->AccCellState(r, c);
        s.focusable = true;
        s.selectable = true;
        s.focused = (word & GridAccess::STATE_FOCUSED) != 0;
        s.selected = (word & GridAccess::STATE_SELECTED) != 0;
        s.readOnly = (word & GridAccess::STATE_READONLY) != 0;
        return s;
    }

private:
    // Turns null when the grid is destroyed, so an interface still held by a client gives empty
    // answers instead of reaching a dead grid.
    QPointer<VGridCtrl> m_grid;
    int m_id;
};

// The grid as a table whose children are its cells, fixed rows and columns included. A cell's
// interface is made at the first request and kept in m_cells, so asking again for the same number
// yields the same interface.
class GridAccessible : public QAccessibleWidget
{
public:
    explicit GridAccessible(VGridCtrl* grid) : QAccessibleWidget(grid, QAccessible::Table) {}
    ~GridAccessible() override
    {
        // The cell interfaces were registered without a QObject, so they would stay in Qt's cache
        // unless they are deleted here.
        for (const auto& [id, registered] : m_cells)
            QAccessible::deleteAccessibleInterface(registered);
    }
    VGridCtrl* Grid() const { return static_cast<VGridCtrl*>(widget()); }
    int childCount() const override { return Grid()->GetRowCount() * Grid()->GetColumnCount(); }
    QAccessibleInterface* child(int index) const override
    {
        int r = 0, c = 0;
        // Qt's child index starts at 0 and cell ids at 1, hence the + 1 here and the - 1 in
        // childAt and focusChild. The test comes before the lookup, so a cell cached before the
        // grid shrank is not handed out.
        if (!GridAccess::ChildToCell(index + 1, Grid()->GetRowCount(), Grid()->GetColumnCount(), r, c))
            return nullptr;
        auto it = m_cells.find(index + 1);
        if (it != m_cells.end())
            return QAccessible::accessibleInterface(it->second);
        auto* cell = new GridCellAccessible(Grid(), index + 1);
        m_cells[index + 1] = QAccessible::registerAccessibleInterface(cell);
        return cell;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Knows the cells that child has already handed out; another interface gives -1. The map's
        // key is the cell id, so the index returned is one less.
        const QAccessible::Id id = QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child));
        for (const auto& [n, registered] : m_cells)
            if (registered == id)
                return n - 1;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // The point arrives in screen coordinates. Testing it against the viewport first keeps
        // points over the frame or the scroll bars from being taken for a cell.
        const QPoint local = Grid()->viewport()->mapFromGlobal(QPoint(x, y));
        if (!Grid()->viewport()->rect().contains(local))
            return nullptr;
        const CCellID cell = Grid()->GetCellFromPt(local);
        if (!cell.IsValid())
            return nullptr;
        return child(static_cast<int>(GridAccess::CellToChild(cell.row, cell.col, Grid()->GetColumnCount())) - 1);
    }
    QAccessibleInterface* focusChild() const override
    {
        const CCellID focus = Grid()->GetFocusCell();
        if (!focus.IsValid())
            return nullptr;
        return child(static_cast<int>(GridAccess::CellToChild(focus.row, focus.col, Grid()->GetColumnCount())) - 1);
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return QStringLiteral("MFCGridCtrl");
        if (t == QAccessible::Description)
            return QStringLiteral("VYK Grid Control");
        if (t == QAccessible::Value)
            return {};
        return QAccessibleWidget::text(t);
    }

private:
    // Mutable because child is const in Qt's interface and yet fills this cache. The key is the
    // cell id, counted from 1.
    mutable std::map<int, QAccessible::Id> m_cells;
};

// Null for other objects lets Qt go on to its other factories. The cast also accepts classes
// derived from VGridCtrl.
QAccessibleInterface* GridAccessibleFactory(const QString&, QObject* object)
{
    if (auto* grid = qobject_cast<VGridCtrl*>(object))
        return new GridAccessible(grid);
    return nullptr;
}

// With commas set, "1 234,5" becomes "1234.5"; without it the comma stays and GridTextShaped then
// refuses the text. Blanks are dropped wherever they stand, but a tab is kept and so refused as
// well.
std::string GridStripped(const CString& text, bool commas)
{
    std::string out;
    for (const char* p = text.GetString(); *p; ++p) {
        if (*p == ' ')
            continue;
        out += (commas && *p == ',') ? '.' : *p;
    }
    return out;
}

// Optional minus, at least one more character, the rest from the allowed set.
bool GridTextShaped(const std::string& text, const char* allowed)
{
    if (text.empty())
        return false;
    // For a lone "-" start equals the size, so it is refused. The callers' sets hold no plus sign
    // and no exponent letter, so "+5" and "1e5" fail too.
    std::size_t start = text[0] == '-' ? 1 : 0;
    if (start >= text.size())
        return false;
    for (std::size_t i = start; i < text.size(); ++i)
        if (!std::strchr(allowed, text[i]))
            return false;
    return true;
}

CString GridFormat(const char* format, double value)
{
    // The largest double has 309 digits before the point, so with sign, two decimals and the
    // closing null it still fits.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, value);
    return CString(buffer);
}

} // namespace

VGridCtrl::VGridCtrl(QWidget* parent) : CGridCtrl(parent)
{
    // A local static is initialised once, so the factory is installed with the first grid and not
    // again for later ones.
    static const bool installed = [] {
        QAccessible::installFactory(&GridAccessibleFactory);
        return true;
    }();
    (void)installed;
}

VGridCtrl::~VGridCtrl() = default;

void VGridCtrl::ClearButtonData()
{
    // Cells keep no pointer past this: their button data goes with the grid's.
    for (int r = 0; r < GetRowCount(); ++r)
        for (int c = 0; c < GetColumnCount(); ++c)
            if (auto* button = dynamic_cast<CGridBtnCell*>(GetCell(r, c)))
                button->SetBtnDataBase(nullptr);
    m_btnData.clear();
}

int VGridCtrl::DefaultRowHeight(const QFont& font)
{
    // The scroll arrow's height was made for a small font: at a larger
    // desktop font the text needs its line, a pixel above and below it,
    // and the grid line under the cell.
    const int textRow = QFontMetrics(font).height() + 3;
    // With a scroll arrow of 17 and a font line of 20, 17 + 1 = 18 gives way to 20 + 3 = 23.
    return std::max(gui::GetSystemMetrics(SM_CYVSCROLL) + 1, textRow);
}

// Can be called again on a used grid: it sets the modes anew, drops the old cells and then builds
// the new size. A null images leaves the present image list in place.
void VGridCtrl::InitGrid(int rows, int cols, int fixedRows, int fixedCols, const std::vector<QPixmap>* images,
                         bool listMode)
{
    // Has to come before DeleteAllItems, while the button cells still exist and can be detached
    // from the data freed here.
    ClearButtonData();
    SetEditable(true);
    SetListMode(false);
    SetHeaderSort(false);
    EnableDragAndDrop(false);
    EnableTitleTips(false);
    SetGridLines(GVL_BOTH);
    // Set before the rows are created below, so that they start out with this height.
    SetDefCellHeight(DefaultRowHeight(font()));
    SetRowResize(false);
    SetGridBkColor(gui::GetSysColor(COLOR_BTNFACE));
    if (listMode) {
        SetListMode(true);
        SetSingleRowSelection(true);
    }
    if (images)
        SetImageList(images);
    DeleteAllItems();
    // A failed allocation is reported and not passed on, so the caller gets no exception. The
    // counts that follow the failing call are then not set.
    try {
        SetFixedColumnCount(fixedCols);
        SetColumnCount(cols);
        SetFixedRowCount(fixedRows);
        SetRowCount(rows);
    } catch (const std::bad_alloc& e) {
        ReportError(e);
    }
}

// Returns the cell to go on with, which may be a new object, or null when there is no cell at the
// position. Pointers to the cell taken before the call may no longer hold.
CGridCellBase* VGridCtrl::SetCellKind(int row, int col, std::uint32_t kind, const CString& text, DWORD format,
                                      UINT margin, int image, const std::vector<CString>* options,
                                      const std::vector<DWORD>* itemData, const QDateTime* time, bool sorted)
{
    // The last class bit in this order wins; a cell already of that class is
    // kept (each new object would only replace the one before).
    CRuntimeClass* cls = nullptr;
    // GK_CHECK | GK_COMBO ends as a combo and GK_EDIT | GK_LINK as a link. GK_READONLY, GK_CAPTION
    // and the other flags missing here leave cls null when they come alone, and the cell keeps its
    // class.
    const std::pair<std::uint32_t, CRuntimeClass*> order[] = {
        {GK_EDIT, RUNTIME_CLASS(CGridCell)},
        {GK_FACE, RUNTIME_CLASS(CGridCell)},
        {GK_CHECK, RUNTIME_CLASS(CGridCellCheck)},
        {GK_COMBO, RUNTIME_CLASS(CGridCellCombo)},
        {GK_MASKED, RUNTIME_CLASS(CGridCellMaskedEdit)},
        {GK_TIME, RUNTIME_CLASS(CGridCellDateTime)},
        {GK_DATE, RUNTIME_CLASS(CGridCellDateTime)},
        {GK_BUTTON, RUNTIME_CLASS(CGridBtnCell)},
        {GK_SPIN, RUNTIME_CLASS(CGridBtnCell)},
        {GK_TEXTBUTTON, RUNTIME_CLASS(CGridBtnCell)},
        {GK_LINK, RUNTIME_CLASS(CGridURLCell)},
    };
    for (const auto& [bit, c] : order)
        if (kind & bit)
            cls = c;
    CGridCellBase* cell = GetCell(row, col);
    if (!cell)
        return nullptr;
    // SetCellType puts another object at this position, so the pointer must be fetched again
    // before it is used.
    if (cls && cell->GetRuntimeClass() != cls) {
        SetCellType(row, col, cls);
        cell = GetCell(row, col);
    }
    cell->SetFormat(format | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    // Kept in the cell so that OnSysColorChange can pass the same flags in again.
    cell->SetKind(kind);

    // Fixed cells are finished in this branch: they get no margin, no control setup and no
    // ApplyCellLook. GK_HEADER changes the colour beside the data rows, in the fixed columns, but
    // not in the fixed rows on top.
    if (row < GetFixedRowCount() || col < GetFixedColumnCount()) {
        const bool header = (kind & GK_HEADER) && row >= GetFixedRowCount();
        cell->SetBackClr(gui::GetSysColor(header ? COLOR_INFOBK : COLOR_INACTIVEBORDER));
        cell->SetState(GVIS_FIXED);
        cell->SetText(text);
        if (image != -1)
            cell->SetImage(image);
        RedrawCell(row, col);
        return cell;
    }

    if ((kind & (GK_FACE | GK_CHECK)) && margin != 0)
        cell->SetMargin(margin);
    // These casts go by the object's real class and not by the flags, since a kind without a class
    // bit leaves the class the cell already had.
    if (auto* check = dynamic_cast<CGridCellCheck*>(cell))
        check->SetEnabled((kind & GK_DISABLED) == 0);
    if (auto* combo = dynamic_cast<CGridCellCombo*>(cell)) {
        combo->SetStyle(CBS_DROPDOWNLIST | (sorted ? CBS_SORT : 0));
        combo->SetShowDropButton(true);
        // A null or empty list leaves the combo's options alone. Options that come without item
        // data set an empty data list, so data from an earlier list cannot be paired with the new
        // options.
        if (options && !options->empty()) {
            combo->SetOptions(*options);
            combo->SetItemData(itemData ? *itemData : std::vector<DWORD>());
        }
    }
    if (auto* button = dynamic_cast<CGridBtnCell*>(cell)) {
        // The cell gets a plain pointer while m_btnData owns the object. Held by unique_ptr, the
        // object stays where it is when the vector grows, so the pointers in earlier cells remain
        // good.
        m_btnData.push_back(std::make_unique<CBtnDataBase>(this));
        button->SetBtnDataBase(m_btnData.back().get());
        // The first match decides. A text button is labelled with the cell's text, a spin gets
        // button 0 for up and 1 for down, and other buttons show "..." with GK_READONLY or
        // GK_EDIT, else "Browse...".
        if (kind & GK_TEXTBUTTON)
            button->SetupBtns(0, DFC_BUTTON, DFCS_BUTTONPUSH, 0, true, text);
        else if (kind & GK_SPIN) {
            button->SetupBtns(0, DFC_SCROLL, DFCS_SCROLLUP, 16, true, CString());
            button->SetupBtns(1, DFC_SCROLL, DFCS_SCROLLDOWN, 16, true, CString());
        } else if (kind & (GK_READONLY | GK_EDIT))
            button->SetupBtns(0, DFC_BUTTON, DFCS_BUTTONPUSH, gui::GetSystemMetrics(SM_CXVSCROLL) + 1, true,
                              CString("..."));
        else
            button->SetupBtns(0, DFC_BUTTON, DFCS_BUTTONPUSH, 0, true, CString("Browse..."));
    }
    if (auto* dateTime = dynamic_cast<CGridCellDateTime*>(cell)) {
        // GK_DATE wins when both time flags are set. The current time is a starting value that
        // ApplyCellLook replaces when the caller gave a time.
        dateTime->Init((kind & GK_DATE) ? CGridCellDateTime::ShortDate : CGridCellDateTime::Time,
                       QDateTime::currentDateTime());
        cell->SetFormat(format | DT_END_ELLIPSIS | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    // The check state goes in as 0, so styling a GK_CHECK cell clears its mark; OnSysColorChange
    // sets it again afterwards.
    ApplyCellLook(cell, kind, text, 0, time);
    // Comes after ApplyCellLook so that an explicit image overrides the one GK_IMAGE takes from
    // the text.
    if (image != -1)
        cell->SetImage(image);
    RedrawCell(row, col);
    return cell;
}

void VGridCtrl::ApplyCellLook(CGridCellBase* cell, std::uint32_t kind, const CString& text, int checkState,
                              const QDateTime* time)
{
    if (!cell)
        return;
    cell->SetText(text);
    if ((kind & GK_IMAGE) && !text.IsEmpty()) {
        // The image index stays within 0 to 15: "-18" gives 18 % 16 = 2, and text that starts with
        // no number gives 0.
        const long long value = std::strtoll(text.GetString(), nullptr, 10);
        cell->SetImage(static_cast<int>(std::llabs(value) % 16));
    }
    if (auto* check = dynamic_cast<CGridCellCheck*>(cell); check && (kind & GK_CHECK))
        check->SetCheck(checkState != 0);
    if (auto* dateTime = dynamic_cast<CGridCellDateTime*>(cell); dateTime && (kind & (GK_TIME | GK_DATE)) && time)
        dateTime->SetTime(*time);
    cell->SetTextClr(gui::GetSysColor((kind & GK_DISABLED) ? COLOR_GRAYTEXT : COLOR_BTNTEXT));

    // Later tests overrule earlier ones. GK_READONLY | GK_COMBO passes through highlight and info
    // colour and ends at the button face. If no test matches, as for GK_LINK alone, -1 leaves the
    // background unchanged.
    int back = -1;
    // 0x039A joins GK_EDIT, GK_COMBO, GK_IMAGE, GK_TIME, GK_DATE and GK_MASKED: 0x2 + 0x8 + 0x10 +
    // 0x80 + 0x100 + 0x200.
    if (kind & 0x039A)
        back = COLOR_BTNHIGHLIGHT;
    if (kind & GK_CAPTION)
        back = COLOR_INACTIVECAPTION;
    if (kind & GK_CHECK)
        back = COLOR_INFOBK;
    if (kind & GK_READONLY)
        back = COLOR_INFOBK;
    if (kind & (GK_DISABLED | GK_FACE))
        back = COLOR_BTNFACE;
    if ((kind & GK_READONLY) && (kind & GK_COMBO))
        back = COLOR_BTNFACE;
    if ((kind & GK_READONLY) && (kind & GK_BUTTON))
        back = COLOR_BTNHIGHLIGHT;
    if ((kind & GK_READONLY) && (kind & GK_TEXTBUTTON))
        back = COLOR_BTNHIGHLIGHT;
    if ((kind & GK_READONLY) && (kind & GK_MASKED))
        back = COLOR_BTNFACE;
    if (back >= 0)
        cell->SetBackClr(gui::GetSysColor(back));

    // 0x1C04 joins GK_CHECK, GK_READONLY, GK_DISABLED and GK_CAPTION. The other branch clears the
    // one bit and keeps the rest of the cell's state, such as its selection.
    if (kind & 0x1C04)
        cell->SetState(GVIS_READONLY);
    else
        cell->SetState(cell->GetState() & ~GVIS_READONLY);

    if (auto* button = dynamic_cast<CGridBtnCell*>(cell);
        button && (kind & (GK_BUTTON | GK_TEXTBUTTON)) && button->GetButtonCount() > 0) {
        // Set on each call, so adding or dropping GK_DISABLED shows on the button. Spin buttons do
        // not come through here.
        CGridBtnCell::Button& first = button->GetButton(0);
        first.type = DFC_BUTTON;
        first.state = DFCS_BUTTONPUSH | ((kind & GK_DISABLED) ? DFCS_INACTIVE : 0);
    }
}

// Cells hold colours looked up when they were styled, so a new palette means styling them all
// again. What a cell holds is read out first, because SetCellKind writes over its text, options
// and time. Redrawing is held off until the loop is done.
void VGridCtrl::OnSysColorChange()
{
    SetRedraw(false);
    for (int r = 0; r < GetRowCount(); ++r) {
        for (int c = 0; c < GetColumnCount(); ++c) {
            CGridCellBase* cell = GetCell(r, c);
            const std::uint32_t kind = cell->GetKind();
            const CString text = cell->GetText();
            const DWORD format = cell->GetFormat();
            const UINT margin = cell->GetMargin();
            const int image = cell->GetImage();
            int check = 0;
            std::optional<QDateTime> time;
            std::vector<CString> options;
            std::vector<DWORD> itemData;
            bool sorted = false;
            if (auto* box = dynamic_cast<CGridCellCheck*>(cell))
                check = box->GetCheck() ? 1 : 0;
            if (auto* dateTime = dynamic_cast<CGridCellDateTime*>(cell))
                time = dateTime->GetTime();
            if (auto* combo = dynamic_cast<CGridCellCombo*>(cell)) {
                options = combo->GetOptions();
                itemData = combo->GetItemData();
                sorted = (combo->GetStyle() & CBS_SORT) != 0;
            }
            const LPARAM data = cell->GetData();
            cell = SetCellKind(r, c, kind, text, format, margin, image, &options, &itemData, time ? &*time : nullptr,
                               sorted);
            if (!cell)
                continue;
            // SetCellKind takes neither the data value nor the check state, so both are put back
            // here.
            cell->SetData(data);
            if (auto* box = dynamic_cast<CGridCellCheck*>(cell))
                box->SetCheck(check != 0);
        }
    }
    SetRedraw(true);
}

void VGridCtrl::ClearFocusAndSelection(bool clearSelection)
{
    SetFocusCell(-1, -1);
    if (clearSelection)
        SetSelectedRange(-1, -1, -1, -1);
}

// value goes in as the fallback and comes out as the result. "1 250" reads as 1250; with value at
// 7, "12a" or an empty text puts "7" back into the cell, drops focus and selection and returns
// false. A missing cell returns false and changes nothing.
bool VGridCtrl::GetCellInt(int row, int col, int& value, bool allowNegative)
{
    CGridCellBase* cell = GetCell(row, col);
    if (!cell)
        return false;
    const std::string text = GridStripped(cell->GetText(), false);
    bool accepted = GridTextShaped(text, "0123456789");
    if (accepted) {
        // strtoll sets errno on overflow but does not clear it on success, so a leftover ERANGE
        // would get good text refused.
        errno = 0;
        const long long read = std::strtoll(text.c_str(), nullptr, 10);
        // Values beyond an int are refused like any other bad text.
        if (errno == ERANGE || read > INT_MAX || read < INT_MIN)
            accepted = false;
        else {
            value = static_cast<int>(read);
            if (value >= 0 || allowNegative)
                return true;
        }
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%d", value);
    SetItemText(row, col, CString(buffer));
    ClearFocusAndSelection(true);
    return false;
}

// Works like GetCellInt but takes a decimal point. A comma is not converted, so "1,5" is refused,
// and a fallback of 2.5 is written back as "2.50".
bool VGridCtrl::GetCellFloat(int row, int col, float& value)
{
    CGridCellBase* cell = GetCell(row, col);
    if (!cell)
        return false;
    const std::string text = GridStripped(cell->GetText(), false);
    if (GridTextShaped(text, "0123456789.")) {
        const double read = std::strtod(text.c_str(), nullptr);
        // The range is tested while the number is still a double, because converting one beyond
        // the range of float is undefined.
        if (std::isfinite(read) && std::fabs(read) <= FLT_MAX) {
            value = static_cast<float>(read);
            return true;
        }
    }
    SetItemText(row, col, GridFormat("%0.2f", static_cast<double>(value)));
    ClearFocusAndSelection(true);
    return false;
}

// Unlike GetCellFloat it takes a comma as the decimal sign, so "1 234,5" reads as 1234.5.
bool VGridCtrl::GetCellDouble(int row, int col, double& value)
{
    CGridCellBase* cell = GetCell(row, col);
    if (!cell)
        return false;
    const std::string text = GridStripped(cell->GetText(), true);
    if (GridTextShaped(text, "0123456789.")) {
        const double read = std::strtod(text.c_str(), nullptr);
        // A run of digits too long for a double reads as infinity and is refused here.
        if (std::isfinite(read)) {
            value = read;
            return true;
        }
    }
    SetItemText(row, col, GridFormat("%0.2lf", value));
    ClearFocusAndSelection(true);
    return false;
}

int VGridCtrl::GetComboItemData(int row, int col) const
{
    const auto* combo = dynamic_cast<const CGridCellCombo*>(GetCell(row, col));
    if (!combo)
        return -1;
    const auto& options = combo->GetOptions();
    const auto& data = combo->GetItemData();
    // Options and data are paired by index, so lists of unequal length give no answer. The first
    // option that equals the cell's text, ignoring case, decides.
    if (options.size() != data.size())
        return -1;
    const QString text = gui::ToQString(combo->GetText());
    for (std::size_t i = 0; i < options.size(); ++i)
        if (gui::ToQString(options[i]).compare(text, Qt::CaseInsensitive) == 0)
            return static_cast<int>(data[i]);
    return -1;
}

// Tells a cell that is no combo (1) from a combo whose text matches no option (-1).
int VGridCtrl::GetComboItemFlag(int row, int col) const
{
    if (!dynamic_cast<const CGridCellCombo*>(GetCell(row, col)))
        return 1;
    return GetComboItemData(row, col);
}

// Selects by data and returns the list index, not the data. With options "A", "B" and data 10, 20,
// passing 20 shows "B" and returns 1. Unknown data empties the text and returns -1; a cell that is
// no combo is left alone.
int VGridCtrl::SetComboItemData(int row, int col, DWORD data)
{
    auto* combo = dynamic_cast<CGridCellCombo*>(GetCell(row, col));
    if (!combo)
        return -1;
    const auto& options = combo->GetOptions();
    const auto& items = combo->GetItemData();
    for (std::size_t i = 0; i < items.size() && i < options.size(); ++i)
        if (items[i] == data) {
            SetItemText(row, col, options[i]);
            return static_cast<int>(i);
        }
    SetItemText(row, col, CString());
    return -1;
}

int VGridCtrl::GetColumnContentWidth(int col, int rowRange, bool skipHidden) const
{
    if (col < 0 || col >= GetColumnCount())
        return skipHidden ? -1 : 0;
    if (skipHidden && GetColumnWidth(col) == 0)
        return -1;
    // With 1 fixed row out of 10, a range of 3 measures rows 0 to 9, 1 measures row 0 and 2
    // measures rows 1 to 9. An empty range gives width 0.
    const int range = rowRange == 0 ? m_autoSizeStyle : rowRange;
    const int first = (range & 1) ? 0 : GetFixedRowCount();
    const int last = (range & 2) ? GetRowCount() - 1 : GetFixedRowCount() - 1;
    int width = 0;
    for (int r = first; r <= last; ++r)
        width = std::max(width, CellExtent(r, col));
    return width;
}

void VGridCtrl::SyncColumnWidth(const std::vector<VGridCtrl*>& grids, int col)
{
    // Grids where the column is missing or hidden answer -1, which cannot win against the starting
    // 0. If no grid has any content to measure, all widths stay as they are.
    int widest = 0;
    for (VGridCtrl* grid : grids)
        if (grid)
            widest = std::max(widest, grid->GetColumnContentWidth(col, 3, true));
    if (widest <= 0)
        return;
    for (VGridCtrl* grid : grids)
        if (grid) {
            grid->SetColumnWidth(col, widest);
            grid->RedrawAll();
        }
}

void VGridCtrl::SpreadColumnWidths(const std::vector<VGridCtrl*>& grids, int firstCol)
{
    for (VGridCtrl* grid : grids) {
        if (!grid || firstCol < 0 || firstCol >= grid->GetColumnCount())
            continue;
        int used = 0;
        for (int c = 0; c < firstCol; ++c)
            used += grid->GetColumnWidth(c);
        const int count = grid->GetColumnCount() - firstCol;
        // With a viewport of 500, 100 used and 3 columns left, each gets 400 / 3 = 133 and one
        // pixel stays over. The test on firstCol keeps count at 1 or more, and when the leading
        // columns already fill the view the result is 0.
        const int each = std::max(0, (grid->viewport()->width() - used) / count);
        for (int c = firstCol; c < grid->GetColumnCount(); ++c)
            grid->SetColumnWidth(c, each);
    }
}

void VGridCtrl::SetFontHeight(int height)
{
    // The row gets a fifth more than the font, cut to whole pixels: 16 gives 19.
    const int rowHeight = static_cast<int>(1.2 * height);
    for (int r = 0; r < GetRowCount(); ++r)
        SetRowHeight(r, rowHeight);
    for (int r = 0; r < GetRowCount(); ++r)
        for (int c = 0; c < GetColumnCount(); ++c) {
            CGridCellBase* cell = GetCell(r, c);
            // Starting from the cell's own font keeps its weight and family; the pixel size alone
            // changes, and Qt requires it to be above 0.
            QFont f = cell->GetFont() ? *cell->GetFont() : font();
            f.setPixelSize(std::max(height, 1));
            cell->SetFont(&f);
        }
    RedrawAll();
}

bool VGridCtrl::FitRowHeights()
{
    if (GetRowCount() <= 0 || GetColumnCount() <= 0)
        return false;
    SetRedraw(false);
    const QSize client = viewport()->size();
    // The row height is the smaller of an equal share of the height and a quarter of the column
    // share. A 600 x 400 view with 10 rows and 5 columns gives 40 against 600 / 5 / 4 = 30, so
    // rows of 30 and a font of 30 * 3 / 4 = 22.
    double height = static_cast<double>(client.height()) / GetRowCount();
    height = std::min(height, static_cast<double>(client.width()) / GetColumnCount() / 4.0);
    bool changed = false;
    if (height > 1.0) {
        const int rowHeight = static_cast<int>(height);
        const int fontHeight = rowHeight * 3 / 4;
        for (int r = 0; r < GetRowCount() && !changed; ++r) {
            SetRowHeight(r, rowHeight);
            CGridCellBase* cell = GetCell(r, 0);
            QFont f = cell->GetFont() ? *cell->GetFont() : font();
            // QFontInfo gives the size in use, whereas QFont::pixelSize is -1 for a font that was
            // set in points.
            if (QFontInfo(f).pixelSize() != fontHeight) {
                f.setPixelSize(std::max(fontHeight, 1));
                cell->SetFont(&f);
                changed = true;
            }
        }
    }
    SetRedraw(true);
    return changed;
}

bool VGridCtrl::AccCellReadOnly(int row, int col) const
{
    if (row == 0 || col == 0)
        if (!IsEditable())
            return true;
    const CGridCellBase* cell = GetCell(row, col);
    return cell && cell->IsReadOnly();
}

DWORD VGridCtrl::AccCellState(int row, int col) const
{
    const CCellID focus = GetFocusCell();
    const CGridCellBase* cell = GetCell(row, col);
    // Selection is recorded in two places, the cell's own state and Qt's selection model, and
    // either one counts. The position is tested before a model index is made from it.
    bool selected = cell && (cell->GetState() & GVIS_SELECTED);
    if (IsValid(row, col))
        selected = selected || selectionModel()->isSelected(model()->index(row, col));
    return GridAccess::CellState(focus.row == row && focus.col == col, selected, AccCellReadOnly(row, col));
}

} // namespace Vyk::UI

#include "moc_v_grid_ctrl.cpp"
