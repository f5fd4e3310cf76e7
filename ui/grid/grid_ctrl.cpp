/*
 * Shows a table of cell objects in a Qt table view, and opens, finishes and reports their in-place
 * edits. The grid owns the cells row by row; its model hands their text to Qt, and its delegate
 * lets each cell draw itself. Mouse and key events find a cell, offer it the click or Space first,
 * then go through EditCell to the cell's Edit, which puts an editor widget on the viewport. An
 * editor that finishes stores its value in the cell, leaves edit mode and then sends
 * GVN_ENDLABELEDIT, with one shared flag against re-entry. Three more views over the same model
 * and selection lie on top of the main view and keep the fixed rows and columns in place. Their
 * sizes and scroll positions follow the grid, so code that changes rows, columns or fixed counts
 * must bring them up to date.
 */
#include "ui/grid/grid_ctrl.h"

#include "core/locale_info.h"
#include "platform/gui/cdialog.h"
#include "platform/gui/color_schemes.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/system_metrics.h"
#include "ui/label.h"

#include <QtCore/QEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyleOption>

namespace Vyk::UI {

// A COLORREF keeps red in its lowest byte and blue in the third: 0x0000FF becomes (255, 0, 0) and
// 0xFF0000 becomes (0, 0, 255).
QColor ColorFromRef(COLORREF c)
{
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

// The inverse of ColorFromRef for opaque colours; alpha has no place in a COLORREF and is dropped.
COLORREF RefFromColor(const QColor& c)
{
    return static_cast<COLORREF>(c.red()) | (static_cast<COLORREF>(c.green()) << 8) |
           (static_cast<COLORREF>(c.blue()) << 16);
}

// The model the view shows: one entry per cell, the text as display role.
class GridModel : public QAbstractTableModel
{
public:
    explicit GridModel(CGridCtrl* grid) : m_grid(grid) {}
    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // The table is flat: a valid parent is a cell, and cells have no children.
        return parent.isValid() ? 0 : m_grid->m_rows;
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_grid->m_cols;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Fonts, colours and images are not served as roles, since the delegate paints from the
        // cell object itself.
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
            return {};
        const CGridCellBase* cell = m_grid->GetCell(index.row(), index.column());
        return cell ? gui::ToQString(cell->GetText()) : QString();
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // The editable flag is left out because edits start in EditCell and not through Qt's
        // delegate editors.
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }
    // Resize calls this once the cells and counts are in place, so views that read the model
    // during the reset see the new size. A reset also clears the selection and the current cell.
    void Reset()
    {
        beginResetModel();
        endResetModel();
    }
    void Changed(int row, int col)
    {
        // Every view on the model hears this signal, so a fixed cell is repainted in its frozen
        // view as well.
        const QModelIndex i = index(row, col);
        emit dataChanged(i, i);
    }

private:
    CGridCtrl* m_grid;
};

namespace {

// Draws each cell through its class's draw operation.
class GridCellDelegate : public QStyledItemDelegate
{
public:
    explicit GridCellDelegate(CGridCtrl* grid) : QStyledItemDelegate(grid), m_grid(grid) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        CGridCellBase* cell = m_grid->GetCell(index.row(), index.column());
        if (!cell)
            return;
        // The focus is asked of the grid and not taken from the option, so the main view and the
        // frozen views agree on which cell has it.
        const CCellID focus = m_grid->GetFocusCell();
        const bool focused = focus.row == index.row() && focus.col == index.column();
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        // Cells set pen and font freely; without save and restore these would carry over to the
        // next cell painted.
        painter->save();
        cell->Draw(*painter, index.row(), index.column(), option.rect, focused, selected);
        painter->restore();
    }

private:
    CGridCtrl* m_grid;
};

Qt::Alignment AlignmentOf(DWORD format)
{
    // Left and top are the fallbacks because DT_LEFT and DT_TOP are zero and cannot be tested as
    // bits. DT_CENTER wins over DT_RIGHT, and DT_VCENTER over DT_BOTTOM.
    Qt::Alignment a = Qt::AlignLeft;
    if (format & DT_CENTER)
        a = Qt::AlignHCenter;
    else if (format & DT_RIGHT)
        a = Qt::AlignRight;
    if (format & DT_VCENTER)
        a |= Qt::AlignVCenter;
    else if (format & DT_BOTTOM)
        a |= Qt::AlignBottom;
    else
        a |= Qt::AlignTop;
    return a;
}

// Only one in-place edit ends at a time.
bool g_gridEndingEdit = false;

// The text editor of plain cells: Escape restores the start text; Escape,
// Tab and Enter end the edit and are passed on as the last key.
class GridInPlaceEdit : public QLineEdit
{
public:
    // As a child of the viewport the editor can use a cell rectangle from GetCellRect as its
    // geometry unchanged. The start text is kept here, before a typed character can replace it.
    GridInPlaceEdit(CGridCtrl* grid, CGridCellBase* cell, int row, int col, const QString& text)
        : QLineEdit(text, grid->viewport()), m_grid(grid), m_cell(cell), m_row(row), m_col(col), m_start(text)
    {
        setFrame(false);
    }
    // Ends the edit once, whichever of a key, a loss of focus or CGridCell::EndEdit comes first.
    // The steps below cause further calls: EndEdit calls back into Finish, and hiding the editor
    // takes its focus. The shared flag and m_done turn those calls away.
    void Finish()
    {
        if (g_gridEndingEdit || m_done)
            return;
        g_gridEndingEdit = true;
        m_done = true;
        // Asked before hide(), because a hidden widget has lost the focus and the answer would be
        // gone.
        const bool takeFocus = CGridCtrl::HoldsFocus(*this);
        NM_GRIDVIEW nm;
        nm.code = GVN_ENDLABELEDIT;
        nm.controlId = m_grid->ControlId();
        nm.row = m_row;
        nm.column = m_col;
        nm.text = gui::FromQString(text());
        nm.lastKey = m_lastKey;
        // The cell may have been replaced or removed while the editor was open. Its pointer is
        // followed only if the grid still holds that same cell at this position; the notification
        // is sent either way.
        if (m_grid->GetCell(m_row, m_col) == m_cell) {
            m_cell->SetText(nm.text);
            m_cell->EndEdit();
        }
        // Listeners run after the cell has the new text and has left edit mode, so what they read
        // from the grid is already current.
        m_grid->SendNotify(nm);
        hide();
        // Finish runs inside the editor's own key and focus handlers, so the object has to live
        // until control is back in the event loop.
        deleteLater();
        if (takeFocus)
            m_grid->setFocus();
        m_grid->RedrawCell(m_row, m_col);
        g_gridEndingEdit = false;
    }

protected:
    bool event(QEvent* e) override
    {
        // Tab ends the edit instead of moving the focus on.
        if (e->type() == QEvent::KeyPress)
        {
            auto* key = static_cast<QKeyEvent*>(e);
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            {
                // QWidget::event would use Tab to move the focus and keyPressEvent would not see
                // it, so the key is handed over here.
                keyPressEvent(key);
                return true;
            }
        }
        return QLineEdit::event(e);
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        const int key = e->key();
        // Escape runs through the same Finish as the other keys: with the start text put back, the
        // cell is given its old text and the notification still goes out, with 0x1B as last key.
        if (key == Qt::Key_Escape)
            setText(m_start);
        if (key == Qt::Key_Escape || key == Qt::Key_Tab || key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Set before Finish, which copies it into the notification. Both Return and the
            // keypad's Enter are reported as 0x0D.
            m_lastKey = key == Qt::Key_Escape ? 0x1B : key == Qt::Key_Tab ? 0x09 : 0x0D;
            Finish();
            return;
        }
        QLineEdit::keyPressEvent(e);
    }
    void focusOutEvent(QFocusEvent* e) override
    {
        QLineEdit::focusOutEvent(e);
        // Clicking elsewhere therefore keeps the typed text. After a key has ended the edit this
        // call finds m_done set and does nothing.
        Finish();
    }

private:
    CGridCtrl* m_grid;
    CGridCellBase* m_cell;
    int m_row, m_col;
    QString m_start;
    // Stays 0 when the edit ends without one of the ending keys, for example by loss of focus.
    UINT m_lastKey = 0;
    bool m_done = false;
};

} // namespace

// ---- cells ----------------------------------------------------------------

IMPLEMENT_DYNAMIC(CGridCellBase, CObject)
IMPLEMENT_DYNCREATE(CGridCell, CGridCellBase)
IMPLEMENT_DYNCREATE(CGridCellCheck, CGridCell)
IMPLEMENT_DYNCREATE(CGridCellCombo, CGridCell)
IMPLEMENT_DYNCREATE(CGridCellDateTime, CGridCell)
IMPLEMENT_DYNCREATE(CGridURLCell, CGridCell)
IMPLEMENT_DYNCREATE(CGridBtnCell, CGridCell)

CGridCellBase::~CGridCellBase()
{
    // The editor is a child of the viewport and would outlive the cell. It may be the sender of
    // the event now being handled, so it is deleted later.
    if (m_editor)
        m_editor->deleteLater();
}

DWORD CGridCellBase::GetFormat() const
{
    // All bits set means no format was chosen; such a cell is left-aligned, centred vertically and
    // on one line.
    if (m_format == static_cast<DWORD>(-1))
        return DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
    return m_format;
}

void CGridCellBase::SetFont(const QFont* font)
{
    // The font is copied, so the caller's object need not live on. Null goes back to the grid's
    // font.
    if (font)
        m_font = *font;
    else
        m_font.reset();
}

QFont CGridCellBase::FontFor() const
{
    if (m_font)
        return *m_font;
    // A cell not yet in a grid falls back to the application's default font.
    return m_grid ? m_grid->font() : QFont();
}

QColor CGridCellBase::BackColorFor(int, int, bool focused, bool selected) const
{
    // Selection beats the cell's own colour, and that beats the system colour. Fixed cells are
    // left out of the first test, so a header keeps its look when its row is selected.
    if (!IsFixed() && (selected || (m_state & GVIS_SELECTED)))
        return ColorFromRef(gui::GetSysColor(COLOR_HIGHLIGHT));
    if (m_backColor != CLR_DEFAULT_CELL)
        return ColorFromRef(m_backColor);
    (void)focused;
    return ColorFromRef(gui::GetSysColor(IsFixed() ? COLOR_BTNFACE : COLOR_WINDOW));
}

QColor CGridCellBase::TextColorFor(bool focused, bool selected) const
{
    QColor text;
    // The same conditions as in BackColorFor, so highlighted text is paired with the highlighted
    // background and not with the cell's own colour.
    if (!IsFixed() && (selected || (m_state & GVIS_SELECTED)))
        text = ColorFromRef(gui::GetSysColor(COLOR_HIGHLIGHTTEXT));
    else if (m_textColor != CLR_DEFAULT_CELL)
        text = ColorFromRef(m_textColor);
    else
        text = ColorFromRef(gui::GetSysColor(IsFixed() ? COLOR_BTNTEXT : COLOR_WINDOWTEXT));
    // Dimmed text marks a cell that cannot be used and stays dimmed.
    if (m_textColor == gui::GetSysColor(COLOR_GRAYTEXT) && !(selected || (m_state & GVIS_SELECTED)))
        return text;
    // A scheme's text and the role a cell is filled with need not go
    // together (light text on a light "Light" role in a dark scheme).
    return gui::ReadableOn(text, BackColorFor(0, 0, focused, selected), gui::kLeastTextContrast);
}

void CGridCellBase::DrawText(QPainter& painter, const QRect& rect, const QString& text, const QColor& color) const
{
    const DWORD format = GetFormat();
    const QFont font = FontFor();
    painter.setFont(font);
    painter.setPen(color);
    QString shown = text;
    // The text is shortened with the metrics of the font it is drawn in; measured with another
    // font the ellipsis would come too early or too late.
    if (format & DT_END_ELLIPSIS)
        shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, rect.width());
    painter.drawText(rect, static_cast<int>(AlignmentOf(format)) | Qt::TextSingleLine, shown);
}

// The plain layout, from back to front: background, image, text, focus frame. The other cell
// classes either build on it or repeat the steps they need.
bool CGridCellBase::Draw(QPainter& painter, int row, int col, const QRect& rect, bool focused, bool selected)
{
    painter.fillRect(rect, BackColorFor(row, col, focused, selected));
    // All bits set stands for an unset margin and gives 2 pixels, the same rule as in CellExtent;
    // the two must agree or auto-sized columns cut off text.
    const int margin = m_margin == static_cast<UINT>(-1) ? 2 : static_cast<int>(m_margin);
    QRect r = rect.adjusted(margin, 0, -margin, 0);
    // An index outside the image list draws no image and takes no room, so the text then starts at
    // the margin.
    if (m_image >= 0 && m_grid && m_grid->GetImageList() &&
        m_image < static_cast<int>(m_grid->GetImageList()->size())) {
        const QPixmap& pm = (*m_grid->GetImageList())[static_cast<std::size_t>(m_image)];
        // Centred in the height: a 16 pixel image in a 20 pixel row starts 2 pixels down.
        painter.drawPixmap(r.left(), r.top() + (r.height() - pm.height()) / 2, pm);
        r.setLeft(r.left() + pm.width() + margin);
    }
    DrawText(painter, r, gui::ToQString(GetText()), TextColorFor(focused, selected));
    if (focused && !IsFixed()) {
        painter.setPen(QPen(ColorFromRef(gui::GetSysColor(COLOR_WINDOWTEXT)), 1, Qt::DotLine));
        // drawRect with a one pixel pen covers one pixel more than the rectangle's width and
        // height, so it is shrunk to stay inside the cell.
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
    }
    return true;
}

// The base cell has no editor. Returning false tells EditCell's callers that the input was not
// used.
bool CGridCellBase::Edit(int, int, const QRect&, const QPoint&, UINT, UINT)
{
    return false;
}

// Only the link between cell and editor is dropped; the widget is neither hidden nor deleted here.
void CGridCellBase::EndEdit()
{
    m_editing = false;
    m_editor.clear();
}

bool CGridCellBase::OnClick(int, int, const QPoint&, const QRect&)
{
    // False means the click was not used, and mousePressEvent then tries to open the editor.
    return false;
}

// The last argument says how the edit began, and decides what happens to the text when the editor
// opens: a click keeps it with the cursor in front, a printable character replaces it, and other
// values select it all.
bool CGridCell::Edit(int row, int col, const QRect& rect, const QPoint&, UINT, UINT nChar)
{
    if (m_editing || !m_grid)
        return false;
    m_editing = true;
    // The current text is passed in even if a typed character replaces it below, since Escape has
    // to bring it back.
    auto* edit = new GridInPlaceEdit(m_grid, this, row, col, gui::ToQString(GetText()));
    edit->setFont(FontFor());
    edit->setAlignment(AlignmentOf(GetFormat()));
    edit->setGeometry(rect);
    m_editor = edit;
    edit->show();
    edit->setFocus();
    if (nChar == VK_LBUTTON_CHAR)
        edit->setCursorPosition(0);
    else if (nChar >= 0x20 && nChar < 0x7F)
        edit->setText(QString(QChar(static_cast<char16_t>(nChar))));
    else
        edit->selectAll();
    return true;
}

// The way in for EndEditing: Finish stores the text and notifies, and itself calls EndEdit once
// more. That inner call finds Finish already running and goes straight to the base, so the base
// call here may find everything cleared.
void CGridCell::EndEdit()
{
    if (auto* edit = dynamic_cast<GridInPlaceEdit*>(m_editor.data()))
        edit->Finish();
    CGridCellBase::EndEdit();
}

bool CGridCellCheck::Draw(QPainter& painter, int row, int col, const QRect& rect, bool focused, bool selected)
{
    painter.fillRect(rect, BackColorFor(row, col, focused, selected));
    // At most 13 pixels, and 2 pixels free above and below in low rows: a 20 pixel row gets a 13
    // pixel box 3 pixels down, a 12 pixel row an 8 pixel box.
    const int size = std::min(rect.height() - 4, 13);
    const QRect box(rect.left() + 2, rect.top() + (rect.height() - size) / 2, size, size);
    QStyleOptionButton option;
    option.rect = box;
    option.state =
        (m_checked ? QStyle::State_On : QStyle::State_Off) | (m_enabled ? QStyle::State_Enabled : QStyle::State_None);
    QWidget* w = m_grid;
    (w ? w->style() : QApplication::style())->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, w);
    // The box starts 2 pixels in, so size + 6 leaves a gap of 4 pixels before the text.
    DrawText(painter, rect.adjusted(size + 6, 0, -2, 0), gui::ToQString(GetText()), TextColorFor(focused, selected));
    return true;
}

// A click anywhere in the cell toggles it, not just one on the box. Returning true also keeps
// mousePressEvent from opening a text editor.
bool CGridCellCheck::OnClick(int row, int col, const QPoint&, const QRect&)
{
    return OnSpace(row, col);
}

bool CGridCellCheck::OnSpace(int row, int col)
{
    // A disabled box still reports the input as used; false would let the click or the Space key
    // go on and start a text edit.
    if (!m_enabled)
        return true;
    // The change is redrawn but not announced through gridNotify.
    m_checked = !m_checked;
    if (m_grid)
        m_grid->RedrawCell(row, col);
    return true;
}

bool CGridCellCombo::Draw(QPainter& painter, int row, int col, const QRect& rect, bool focused, bool selected)
{
    QRect r = rect;
    // While the cell is edited, the combo box lies over it and brings its own arrow. Rows under 3
    // pixels have no room for a button.
    if (m_showDropButton && !m_editing && rect.height() >= 3) {
        const int w = gui::GetSystemMetrics(SM_CXVSCROLL);
        const QRect button(rect.right() - w, rect.top(), w, rect.height());
        // The cell is drawn in the narrowed rectangle so that its text and focus frame end at the
        // button.
        CGridCellBase::Draw(painter, row, col, r.adjusted(0, 0, -w, 0), focused, selected);
        QStyleOption option;
        option.rect = button;
        option.state = QStyle::State_Enabled;
        QWidget* widget = m_grid;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &painter, widget);
        style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, &painter, widget);
        return true;
    }
    return CGridCellBase::Draw(painter, row, col, r, focused, selected);
}

// Opens a combo box filled from m_options. The starting key or character is not used here.
bool CGridCellCombo::Edit(int row, int col, const QRect& rect, const QPoint&, UINT, UINT)
{
    if (m_editing || !m_grid)
        return false;
    m_editing = true;
    auto* combo = new QComboBox(m_grid->viewport());
    // The two low bits of a combo style hold its kind: CBS_DROPDOWN allows free text, while
    // CBS_DROPDOWNLIST, with both bits set, allows just the listed entries. Testing the
    // CBS_DROPDOWN bit alone would match both.
    combo->setEditable((m_style & 0x3) == CBS_DROPDOWN);
    for (const CString& option : m_options)
        combo->addItem(gui::ToQString(option));
    if ((m_style & CBS_SORT) != 0)
        combo->model()->sort(0);
    // In a list that is not editable this selects the entry with that text; if there is none, the
    // current entry stays as it was.
    combo->setCurrentText(gui::ToQString(GetText()));
    combo->setGeometry(rect);
    m_editor = combo;
    CGridCtrl* grid = m_grid;
    // Takes the choice over into the cell, in the same order as the text editor: store, leave edit
    // mode, notify, remove the widget. It captures row and column because the cell does not know
    // its own position.
    auto finish = [this, grid, combo, row, col] {
        // m_editing is false once EndEdit has run, so a late signal from the combo box cannot
        // write to the cell again.
        if (g_gridEndingEdit || !m_editing)
            return;
        g_gridEndingEdit = true;
        NM_GRIDVIEW nm;
        nm.code = GVN_ENDLABELEDIT;
        nm.controlId = grid->ControlId();
        nm.row = row;
        nm.column = col;
        nm.text = gui::FromQString(combo->currentText());
        SetText(nm.text);
        EndEdit();
        grid->SendNotify(nm);
        combo->hide();
        // This runs inside a signal of the combo box, which must still exist when the call
        // returns.
        combo->deleteLater();
        grid->RedrawCell(row, col);
        g_gridEndingEdit = false;
    };
    // activated comes from the user's choice and not from setCurrentText above, and it also comes
    // when the current entry is picked again.
    QObject::connect(combo, &QComboBox::activated, combo, finish);
    combo->show();
    combo->setFocus();
    return true;
}

QString CGridCellDateTime::Picture(Kind kind)
{
    // The locale layer's pictures; Qt writes the AM/PM designator as "AP".
    const Vyk::LocaleInfo locale = Vyk::CurrentLocale();
    QString picture = QString::fromStdString(kind == Time ? locale.timeFormat : locale.shortDate);
    // "h:mm tt" becomes "h:mm AP". The result serves both the cell's text and the editor's display
    // format, so the two look alike.
    picture.replace(QStringLiteral("tt"), QStringLiteral("AP"));
    return picture;
}

void CGridCellDateTime::Init(Kind kind, const QDateTime& time)
{
    // The kind has to be set first, because SetTime formats the text by it.
    m_kind = kind;
    SetTime(time);
}

// Keeps the full value and writes just its date or time part as text. Use this and not SetText to
// change the value: the editor starts from m_time and does not read the text back.
void CGridCellDateTime::SetTime(const QDateTime& time)
{
    m_time = time;
    SetText(gui::FromQString(QLocale::c().toString(time, Picture(m_kind))));
}

bool CGridCellDateTime::Edit(int row, int col, const QRect& rect, const QPoint&, UINT, UINT)
{
    if (m_editing || !m_grid)
        return false;
    m_editing = true;
    auto* edit = new QDateTimeEdit(m_time, m_grid->viewport());
    edit->setDisplayFormat(Picture(m_kind));
    edit->setGeometry(rect);
    m_editor = edit;
    CGridCtrl* grid = m_grid;
    // editingFinished comes on Enter as well as on loss of focus, so hiding the editor can raise
    // it again. By then m_editing is false, and the second call stops at the first test.
    QObject::connect(edit, &QDateTimeEdit::editingFinished, edit, [this, grid, edit, row, col] {
        if (g_gridEndingEdit || !m_editing)
            return;
        g_gridEndingEdit = true;
        // Comes before the notification is filled, so that GetText below returns the newly
        // formatted value.
        SetTime(edit->dateTime());
        NM_GRIDVIEW nm;
        nm.code = GVN_ENDLABELEDIT;
        nm.controlId = grid->ControlId();
        nm.row = row;
        nm.column = col;
        nm.text = GetText();
        EndEdit();
        grid->SendNotify(nm);
        edit->hide();
        edit->deleteLater();
        grid->RedrawCell(row, col);
        g_gridEndingEdit = false;
    });
    edit->show();
    edit->setFocus();
    return true;
}

// Draws the text underlined in the system's link colour, whatever text colour the cell has, and
// without a focus frame. The background still follows the selection.
bool CGridURLCell::Draw(QPainter& painter, int row, int col, const QRect& rect, bool focused, bool selected)
{
    painter.fillRect(rect, BackColorFor(row, col, focused, selected));
    QFont font = FontFor();
    font.setUnderline(true);
    painter.setFont(font);
    painter.setPen(ColorFromRef(gui::GetSysColor(COLOR_HOTLIGHT)));
    painter.drawText(rect.adjusted(2, 0, -2, 0), static_cast<int>(AlignmentOf(GetFormat())) | Qt::TextSingleLine,
                     gui::ToQString(GetText()));
    return true;
}

bool CGridURLCell::OnClick(int, int, const QPoint&, const QRect&)
{
    // The cell's text is both what is shown and what is opened.
    OpenLinkTarget(gui::ToQString(GetText()));
    return true;
}

void CGridBtnCell::SetupBtns(int index, UINT type, UINT state, int width, bool alignRight, const CString& caption)
{
    if (index < 0)
        return;
    // Buttons may be set in any order: index 2 on an empty cell makes three entries, the first two
    // with default values. Setting an index again replaces that button.
    if (static_cast<int>(m_buttons.size()) <= index)
        m_buttons.resize(static_cast<std::size_t>(index) + 1);
    m_buttons[static_cast<std::size_t>(index)] = Button{type, state, width, alignRight, caption};
}

// Gives one rectangle per button in index order, so Draw and OnClick can use the same index for
// both lists. A width of zero or less stands for the whole cell and takes no room from the others.
std::vector<QRect> CGridBtnCell::ButtonRects(const QRect& cell) const
{
    std::vector<QRect> rects;
    // Right-aligned buttons are laid out from the right edge in button order
    // reversed, so the first stays left of the second.
    int right = cell.right() + 1;
    // In a cell from 0 to 99 with widths 20 (left), 30 (right) and 10 (right), this loop gives the
    // third button 90 to 99 and the second 60 to 89. The loop after it puts the first at 0 to 19.
    std::vector<QRect> rightAligned(m_buttons.size());
    for (std::size_t i = m_buttons.size(); i-- > 0;) {
        const Button& b = m_buttons[i];
        if (b.width <= 0 || !b.alignRight)
            continue;
        right -= b.width;
        rightAligned[i] = QRect(right, cell.top(), b.width, cell.height());
    }
    int left = cell.left();
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        const Button& b = m_buttons[i];
        if (b.width <= 0)
            rects.push_back(cell);
        else if (b.alignRight)
            rects.push_back(rightAligned[i]);
        else {
            rects.emplace_back(left, cell.top(), b.width, cell.height());
            left += b.width;
        }
    }
    return rects;
}

bool CGridBtnCell::Draw(QPainter& painter, int row, int col, const QRect& rect, bool focused, bool selected)
{
    const std::vector<QRect> rects = ButtonRects(rect);
    // A button over the whole cell hides the background and text, so these are drawn only when no
    // button does.
    bool coversAll = false;
    for (const QRect& r : rects)
        coversAll = coversAll || r == rect;
    if (!coversAll)
        CGridCellBase::Draw(painter, row, col, rect, focused, selected);
    QWidget* widget = m_grid;
    QStyle* style = widget ? widget->style() : QApplication::style();
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        const Button& b = m_buttons[i];
        const bool inactive = (b.state & DFCS_INACTIVE) != 0;
        if (b.type == DFC_SCROLL) {
            QStyleOption option;
            option.rect = rects[i];
            option.state = inactive ? QStyle::State_None : QStyle::State_Enabled;
            style->drawPrimitive(QStyle::PE_PanelButtonBevel, &option, &painter, widget);
            // DFCS_SCROLLUP is zero and cannot be tested, so a button without the down bit gets
            // the up arrow.
            style->drawPrimitive((b.state & DFCS_SCROLLDOWN) ? QStyle::PE_IndicatorArrowDown
                                                             : QStyle::PE_IndicatorArrowUp,
                                 &option, &painter, widget);
            continue;
        }
        QStyleOptionButton option;
        option.rect = rects[i];
        option.state = (inactive ? QStyle::State_None : QStyle::State_Enabled) | QStyle::State_Raised;
        option.text = gui::ToQString(b.caption);
        option.fontMetrics = QFontMetrics(FontFor());
        painter.setFont(FontFor());
        style->drawControl(QStyle::CE_PushButton, &option, &painter, widget);
    }
    return true;
}

// The point and the rectangle are both in viewport coordinates, as mousePressEvent passes them;
// the point is not relative to the cell's corner.
bool CGridBtnCell::OnClick(int row, int col, const QPoint& pointInCell, const QRect& rect)
{
    const std::vector<QRect> rects = ButtonRects(rect);
    for (std::size_t i = 0; i < rects.size(); ++i) {
        // An inactive button is passed over, so another one that overlaps it can still take the
        // click. If none does, false is returned and the click may start an edit.
        if (!rects[i].contains(pointInCell) || (m_buttons[i].state & DFCS_INACTIVE))
            continue;
        if (m_grid) {
            NM_GRIDVIEW nm;
            nm.code = GVN_BUTTONCLICK;
            nm.controlId = m_grid->ControlId();
            nm.row = row;
            nm.column = col;
            nm.button = static_cast<int>(i);
            nm.text = GetText();
            // The cell is not used after this call, since a listener may change or replace it, for
            // example with SetCellType.
            m_grid->SendNotify(nm);
        }
        return true;
    }
    return false;
}

// ---- grid -----------------------------------------------------------------

CGridCtrl::CGridCtrl(QWidget* parent) : QTableView(parent), m_model(std::make_unique<GridModel>(this))
{
    // Lets the notification travel through queued connections, which need the type registered.
    qRegisterMetaType<NM_GRIDVIEW>();
    setModel(m_model.get());
    // Set before the frozen views are made ready below, because they take over this delegate.
    setItemDelegate(new GridCellDelegate(this));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // A width of 0 has to be possible: it is how a hidden column is recognised in AutoSizeColumn.
    horizontalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(m_defHeight);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Tab then leaves the grid for the next widget and does not walk through the cells.
    setTabKeyNavigation(false);
    setWordWrap(false);
    // Remembers the palette the grid starts with, so that only a different one counts as a change
    // in PaletteMayHaveChanged.
    m_paletteKey = QApplication::palette().cacheKey();
    qApp->installEventFilter(this);
    m_frozenTop = new QTableView(this);
    m_frozenLeft = new QTableView(this);
    m_frozenCorner = new QTableView(this);
    for (QTableView* view : {m_frozenTop, m_frozenLeft, m_frozenCorner})
        SetUpFrozenView(view);
    // The top strip follows sideways and the left strip up and down. The coupling runs one way, as
    // the strips show no scroll bars and take no input.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_frozenTop->horizontalScrollBar(),
            &QScrollBar::setValue);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, m_frozenLeft->verticalScrollBar(), &QScrollBar::setValue);
    // Each view keeps section sizes of its own, so a changed column is passed on to all three. The
    // strips' own extent may change with it, hence the update at the end.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int col, int, int size) {
        m_frozenTop->setColumnWidth(col, size);
        m_frozenLeft->setColumnWidth(col, size);
        m_frozenCorner->setColumnWidth(col, size);
        UpdateFrozenViews();
    });
    connect(verticalHeader(), &QHeaderView::sectionResized, this, [this](int row, int, int size) {
        m_frozenTop->setRowHeight(row, size);
        m_frozenLeft->setRowHeight(row, size);
        m_frozenCorner->setRowHeight(row, size);
        UpdateFrozenViews();
    });
}

void CGridCtrl::SetUpFrozenView(QTableView* view)
{
    view->setModel(m_model.get());
    view->setItemDelegate(itemDelegate());
    // Has to follow setModel, which gives the view a selection model of its own; Qt accepts a
    // shared one only if it belongs to the same model.
    view->setSelectionModel(selectionModel());
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    view->horizontalHeader()->setMinimumSectionSize(0);
    view->verticalHeader()->setMinimumSectionSize(1);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setFrameStyle(QFrame::NoFrame);
    view->setFocusPolicy(Qt::NoFocus);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The views share the grid's selection model: left to scroll to each new
    // current cell (also on being shown), the header strip would show the
    // focused row instead of the header. Only the grid moves them.
    view->setAutoScroll(false);
    // Clicks go to the grid, which finds the cell under them itself.
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    view->hide();
}

// Copies every size at once. Resize needs this for new rows and columns; single changes later
// arrive through the sectionResized connections.
void CGridCtrl::SyncFrozenSizes()
{
    for (QTableView* view : {m_frozenTop, m_frozenLeft, m_frozenCorner}) {
        view->setShowGrid(showGrid());
        for (int c = 0; c < m_cols; ++c)
            view->setColumnWidth(c, columnWidth(c));
        for (int r = 0; r < m_rows; ++r)
            view->setRowHeight(r, rowHeight(r));
    }
}

void CGridCtrl::UpdateFrozenViews()
{
    // Qt can call updateGeometries while the constructor is still running, before the frozen views
    // exist.
    if (!m_frozenTop)
        return;
    int fixedHeight = 0, fixedWidth = 0;
    for (int r = 0; r < m_fixedRows; ++r)
        fixedHeight += rowHeight(r);
    for (int c = 0; c < m_fixedCols; ++c)
        fixedWidth += columnWidth(c);
    const QRect area = viewport()->geometry();
    // Nothing scrolls under the fixed cells while the view is at its start.
    const bool top = m_fixedRows > 0 && m_fixedRows < m_rows + 1;
    const bool left = m_fixedCols > 0;
    // The strips end at the viewport's edge: two fixed rows of 20 pixels in a viewport 30 pixels
    // high give a strip of 30, not 40.
    m_frozenTop->setGeometry(area.left(), area.top(), area.width(), std::min(fixedHeight, area.height()));
    m_frozenLeft->setGeometry(area.left(), area.top(), std::min(fixedWidth, area.width()), area.height());
    m_frozenCorner->setGeometry(area.left(), area.top(), std::min(fixedWidth, area.width()),
                                std::min(fixedHeight, area.height()));
    m_frozenTop->setVisible(top && fixedHeight > 0);
    m_frozenLeft->setVisible(left && fixedWidth > 0);
    m_frozenCorner->setVisible(top && left && fixedHeight > 0 && fixedWidth > 0);
    m_frozenTop->horizontalScrollBar()->setValue(horizontalScrollBar()->value());
    // Held at 0 so the strip keeps showing the first rows, which are the fixed ones. The left
    // strip and the corner do the same in their directions.
    m_frozenTop->verticalScrollBar()->setValue(0);
    m_frozenLeft->verticalScrollBar()->setValue(verticalScrollBar()->value());
    m_frozenLeft->horizontalScrollBar()->setValue(0);
    m_frozenCorner->horizontalScrollBar()->setValue(0);
    m_frozenCorner->verticalScrollBar()->setValue(0);
    m_frozenLeft->raise();
    m_frozenTop->raise();
    // The corner lies where the two strips cross and shows the cells fixed both ways, so it has to
    // be raised last.
    m_frozenCorner->raise();
}

void CGridCtrl::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    UpdateFrozenViews();
}

void CGridCtrl::updateGeometries()
{
    QTableView::updateGeometries();
    // Qt calls this when the layout or the scroll ranges change, which can happen without a resize
    // of the grid itself.
    UpdateFrozenViews();
}

const QTableView* CGridCtrl::ViewAt(const QPoint& point) const
{
    // The corner is asked first because it overlaps both strips. The views' geometry is relative
    // to the grid and the point to the viewport, so the geometry is shifted: with the viewport at
    // (1, 1), a strip at (1, 1) is tested from (0, 0).
    for (const QTableView* view : {m_frozenCorner, m_frozenTop, m_frozenLeft})
        if (view && view->isVisible() && view->geometry().translated(-viewport()->pos()).contains(point))
            return view;
    return this;
}

// The counterpart of ViewAt for a known cell. A frozen view counts only while it is visible;
// otherwise the main view is the one that shows the cell.
const QTableView* CGridCtrl::ViewOf(int row, int col) const
{
    const bool fixedRow = row < m_fixedRows && m_frozenTop && m_frozenTop->isVisible();
    const bool fixedCol = col < m_fixedCols && m_frozenLeft && m_frozenLeft->isVisible();
    if (fixedRow && fixedCol)
        return m_frozenCorner;
    if (fixedRow)
        return m_frozenTop;
    if (fixedCol)
        return m_frozenLeft;
    return this;
}

CGridCtrl::~CGridCtrl()
{
    // An open editor ends here, quietly: the owner may be gone already, and
    // the editor must not call back into a grid being torn down.
    blockSignals(true);
    qApp->removeEventFilter(this);
    EndEditing();
    // The frozen views are child widgets and are destroyed after this class's members, the model
    // among them, so they must let go of it first.
    for (QTableView* view : {m_frozenTop, m_frozenLeft, m_frozenCorner})
        view->setModel(nullptr);
    setModel(nullptr);
}

int CGridCtrl::ControlId() const
{
    return gui::GetControlId(this);
}

// Changes the size and keeps the cells that fit in both sizes; new places get plain text cells.
// Callers have already refused negative counts.
void CGridCtrl::Resize(int rows, int cols)
{
    // Comes first, while the edited cells still exist and can take their text; a cell cut off
    // below would lose it.
    EndEditing();
    m_cells.resize(static_cast<std::size_t>(rows));
    for (auto& row : m_cells) {
        const std::size_t old = row.size();
        row.resize(static_cast<std::size_t>(cols));
        for (std::size_t c = old; c < row.size(); ++c) {
            row[c] = std::make_unique<CGridCell>();
            row[c]->SetGrid(this);
        }
    }
    for (auto& row : m_cells)
        for (auto& cell : row)
            if (!cell) {
                cell = std::make_unique<CGridCell>();
                cell->SetGrid(this);
            }
    const int oldRows = m_rows;
    m_rows = rows;
    m_cols = cols;
    m_fixedRows = std::min(m_fixedRows, rows);
    m_fixedCols = std::min(m_fixedCols, cols);
    m_model->Reset();
    // Rows that were there before are not given the default height again.
    for (int r = oldRows; r < rows; ++r)
        setRowHeight(r, m_defHeight);
    MarkFixed();
    SyncFrozenSizes();
    UpdateFrozenViews();
}

// Works the flags out afresh from the fixed counts, so a cell that is no longer fixed loses them.
// A cell in both a fixed row and a fixed column gets all three; other state bits are kept.
void CGridCtrl::MarkFixed()
{
    for (int r = 0; r < m_rows; ++r)
        for (int c = 0; c < m_cols; ++c) {
            CGridCellBase* cell = m_cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)].get();
            DWORD state = cell->GetState() & ~(GVIS_FIXED | GVIS_FIXEDROW | GVIS_FIXEDCOL);
            if (r < m_fixedRows)
                state |= GVIS_FIXED | GVIS_FIXEDROW;
            if (c < m_fixedCols)
                state |= GVIS_FIXED | GVIS_FIXEDCOL;
            cell->SetState(state);
        }
}

bool CGridCtrl::SetRowCount(int rows)
{
    if (rows < 0)
        return false;
    Resize(rows, m_cols);
    return true;
}

bool CGridCtrl::SetColumnCount(int cols)
{
    if (cols < 0)
        return false;
    Resize(m_rows, cols);
    return true;
}

bool CGridCtrl::SetFixedRowCount(int rows)
{
    if (rows < 0)
        return false;
    // More fixed rows than rows makes the grid grow: asking for 2 fixed rows in a grid of 1 gives
    // 2 rows.
    if (rows > m_rows)
        Resize(rows, m_cols);
    m_fixedRows = rows;
    MarkFixed();
    UpdateFrozenViews();
    return true;
}

bool CGridCtrl::SetFixedColumnCount(int cols)
{
    if (cols < 0)
        return false;
    if (cols > m_cols)
        Resize(m_rows, cols);
    m_fixedCols = cols;
    MarkFixed();
    UpdateFrozenViews();
    return true;
}

bool CGridCtrl::DeleteAllItems()
{
    m_fixedRows = m_fixedCols = 0;
    Resize(0, 0);
    return true;
}

// Null for a position outside the grid. The grid keeps ownership, and the pointer ends with the
// cell when SetCellType replaces it or Resize cuts it off.
CGridCellBase* CGridCtrl::GetCell(int row, int col) const
{
    if (!IsValid(row, col))
        return nullptr;
    return m_cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)].get();
}

// Puts a new cell of the given class in place of the old one and carries over the settings all
// cells share. What belongs to a particular class, such as options or buttons, has to be set up
// afterwards.
bool CGridCtrl::SetCellType(int row, int col, CRuntimeClass* cls)
{
    if (!IsValid(row, col) || !cls || !cls->IsDerivedFrom(RUNTIME_CLASS(CGridCellBase)))
        return false;
    CObject* object = cls->CreateObject();
    auto* fresh = dynamic_cast<CGridCellBase*>(object);
    if (!fresh) {
        delete object;
        return false;
    }
    auto& slot = m_cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
    // Done before the copying, so text still in the editor is stored in the old cell and moves on
    // to the new one.
    if (slot->IsEditing())
        EndEditing();
    fresh->SetGrid(this);
    fresh->SetText(slot->GetText());
    fresh->SetData(slot->GetData());
    fresh->SetImage(slot->GetImage());
    // GetFormat resolves an unset format, so the new cell holds the default flags as a format of
    // its own.
    fresh->SetFormat(slot->GetFormat());
    fresh->SetState(slot->GetState());
    fresh->SetMargin(slot->GetMargin());
    fresh->SetTextClr(slot->GetTextClr());
    fresh->SetBackClr(slot->GetBackClr());
    fresh->SetFont(slot->GetFont());
    fresh->SetKind(slot->GetKind());
    slot.reset(fresh);
    m_model->Changed(row, col);
    return true;
}

bool CGridCtrl::SetItemText(int row, int col, const CString& text)
{
    CGridCellBase* cell = GetCell(row, col);
    if (!cell)
        return false;
    cell->SetText(text);
    // Announces the change so that views repaint and accessibility tools learn the new text.
    m_model->Changed(row, col);
    return true;
}

CString CGridCtrl::GetItemText(int row, int col) const
{
    const CGridCellBase* cell = GetCell(row, col);
    return cell ? cell->GetText() : CString();
}

bool CGridCtrl::SetItemState(int row, int col, UINT state)
{
    CGridCellBase* cell = GetCell(row, col);
    if (!cell)
        return false;
    // Replaces the whole state. To change one bit, combine it with GetItemState's result, or the
    // fixed flags are lost until MarkFixed runs again.
    cell->SetState(state);
    return true;
}

UINT CGridCtrl::GetItemState(int row, int col) const
{
    const CGridCellBase* cell = GetCell(row, col);
    return cell ? cell->GetState() : 0;
}

void CGridCtrl::SetSingleRowSelection(bool on)
{
    m_singleRowSelection = on;
    setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    setSelectionMode(on ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection);
}

void CGridCtrl::SetGridLines(int lines)
{
    m_gridLines = lines;
    // Qt draws grid lines in both directions or not at all, so every value but GVL_NONE shows
    // both.
    setShowGrid(lines != GVL_NONE);
    for (QTableView* view : {m_frozenTop, m_frozenLeft, m_frozenCorner})
        view->setShowGrid(lines != GVL_NONE);
}

void CGridCtrl::SetRowResize(bool on)
{
    m_rowResize = on;
    // Fixed stops resizing by the user; SetRowHeight still works.
    verticalHeader()->setSectionResizeMode(on ? QHeaderView::Interactive : QHeaderView::Fixed);
}

void CGridCtrl::SetGridBkColor(COLORREF c)
{
    m_gridBk = c;
    QPalette p = viewport()->palette();
    p.setColor(QPalette::Base, ColorFromRef(c));
    viewport()->setPalette(p);
    viewport()->setAutoFillBackground(true);
}

CCellID CGridCtrl::GetFocusCell() const
{
    const QModelIndex i = currentIndex();
    if (!i.isValid())
        return {};
    return {i.row(), i.column()};
}

void CGridCtrl::SetFocusCell(int row, int col)
{
    if (!IsValid(row, col)) {
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        return;
    }
    // NoUpdate moves the focus and leaves the selection as it is. An invalid position above takes
    // the focus from all cells.
    selectionModel()->setCurrentIndex(m_model->index(row, col), QItemSelectionModel::NoUpdate);
}

CCellID CGridCtrl::GetCellFromPt(const QPoint& point) const
{
    // The frozen views lie over the viewport at its own coordinates.
    const QTableView* view = ViewAt(point);
    const QModelIndex i = view->indexAt(point);
    if (!i.isValid())
        return {};
    return {i.row(), i.column()};
}

// The smallest rectangle around the selected cells, not the selection itself: with (1, 4) and (3,
// 1) selected it spans rows 1 to 3 and columns 1 to 4. With nothing selected the range stays as
// constructed.
CCellRange CGridCtrl::GetSelectedCellRange() const
{
    CCellRange range;
    const QModelIndexList list = selectionModel()->selectedIndexes();
    for (const QModelIndex& i : list) {
        if (!range.IsValid())
            range = {i.row(), i.column(), i.row(), i.column()};
        range.minRow = std::min(range.minRow, i.row());
        range.minCol = std::min(range.minCol, i.column());
        range.maxRow = std::max(range.maxRow, i.row());
        range.maxCol = std::max(range.maxCol, i.column());
    }
    return range;
}

void CGridCtrl::SetSelectedRange(int minRow, int minCol, int maxRow, int maxCol)
{
    // A range that does not fit clears the selection and is not cut down to size.
    if (minRow < 0 || minCol < 0 || !IsValid(maxRow, maxCol)) {
        selectionModel()->clearSelection();
        return;
    }
    QItemSelection selection(m_model->index(minRow, minCol), m_model->index(maxRow, maxCol));
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void CGridCtrl::SetRedraw(bool on)
{
    setUpdatesEnabled(on);
    if (on)
        viewport()->update();
}

bool CGridCtrl::SetColumnWidth(int col, int width)
{
    if (col < 0 || col >= m_cols)
        return false;
    setColumnWidth(col, std::max(width, 0));
    return true;
}

int CGridCtrl::GetColumnWidth(int col) const
{
    if (col < 0 || col >= m_cols)
        return 0;
    return columnWidth(col);
}

bool CGridCtrl::SetRowHeight(int row, int height)
{
    if (row < 0 || row >= m_rows)
        return false;
    setRowHeight(row, std::max(height, 0));
    return true;
}

int CGridCtrl::GetRowHeight(int row) const
{
    if (row < 0 || row >= m_rows)
        return 0;
    return rowHeight(row);
}

bool CGridCtrl::GetCellRect(int row, int col, QRect& rect) const
{
    if (!IsValid(row, col))
        return false;
    const QTableView* view = ViewOf(row, col);
    rect = view->visualRect(m_model->index(row, col));
    // A frozen view begins at the viewport's corner, so its coordinates serve for the viewport
    // too. The rectangle is cut to the strip, because an editor placed there must not reach beyond
    // it.
    if (view != this)
        rect = rect.intersected(QRect(QPoint(0, 0), view->size()));
    return rect.isValid();
}

int CGridCtrl::CellExtent(int row, int col) const
{
    const CGridCellBase* cell = GetCell(row, col);
    if (!cell)
        return 0;
    // A cell class can name its own width, and 0 counts as an answer; only a negative value leads
    // to measuring.
    const int preferred = cell->GetPreferredWidth();
    if (preferred >= 0)
        return preferred;
    const QFont font = cell->GetFont() ? *cell->GetFont() : this->font();
    const int margin = cell->GetMargin() == static_cast<UINT>(-1) ? 2 : static_cast<int>(cell->GetMargin());
    // Text 50 pixels wide with the default margin and a 16 pixel image needs 50 + 4 + 16 + 2 = 72.
    // The sum mirrors the layout in CGridCellBase::Draw.
    int width = QFontMetrics(font).horizontalAdvance(gui::ToQString(cell->GetText())) + 2 * margin;
    if (cell->GetImage() >= 0 && m_images && cell->GetImage() < static_cast<int>(m_images->size()))
        width += (*m_images)[static_cast<std::size_t>(cell->GetImage())].width() + margin;
    return width;
}

bool CGridCtrl::AutoSizeColumn(int col)
{
    if (col < 0 || col >= m_cols)
        return false;
    // Hidden columns stay hidden.
    if (columnWidth(col) == 0)
        return false;
    int width = 0;
    for (int r = 0; r < m_rows; ++r)
        width = std::max(width, CellExtent(r, col));
    setColumnWidth(col, width);
    return true;
}

bool CGridCtrl::EditCell(int row, int col, UINT nChar)
{
    CGridCellBase* cell = GetCell(row, col);
    if (!cell || !m_editable || cell->IsFixed() || cell->IsReadOnly() || cell->IsEditing())
        return false;
    QRect rect;
    // Refuses cells without a visible area, such as those in a column of width 0, before the view
    // is scrolled for them.
    if (!GetCellRect(row, col, rect))
        return false;
    scrollTo(m_model->index(row, col));
    // Asked again because scrollTo may have moved the cell, and the editor has to open at its new
    // place.
    GetCellRect(row, col, rect);
    return cell->Edit(row, col, rect, rect.topLeft(), static_cast<UINT>(ControlId()), nChar);
}

// Walks all cells, as the grid keeps no record of which one is being edited.
void CGridCtrl::EndEditing()
{
    for (auto& row : m_cells)
        for (auto& cell : row)
            if (cell && cell->IsEditing())
                cell->EndEdit();
}

void CGridCtrl::RedrawCell(int row, int col)
{
    if (!IsValid(row, col))
        return;
    const QTableView* view = ViewOf(row, col);
    // Each view paints on its own viewport, so only the one that shows the cell is updated.
    const_cast<QTableView*>(view)->viewport()->update(view->visualRect(m_model->index(row, col)));
}

void CGridCtrl::RedrawAll()
{
    viewport()->update();
    for (QTableView* view : {m_frozenTop, m_frozenLeft, m_frozenCorner})
        view->viewport()->update();
}

bool CGridCtrl::HoldsFocus(const QWidget& widget)
{
    // With no focus widget in the application there is none to take the focus from, so that counts
    // as holding it. If another widget has it, both tests fail and the grid leaves it there.
    return widget.hasFocus() || QApplication::focusWidget() == nullptr;
}

void CGridCtrl::SendNotify(const NM_GRIDVIEW& nm)
{
    emit gridNotify(nm);
}

void CGridCtrl::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    // Clicks pass through the frozen views, so a click on a header cell arrives here too and is
    // looked up in the view lying on top.
    const CCellID id = GetCellFromPt(point);
    CGridCellBase* cell = GetCell(id.row, id.col);
    if (event->button() != Qt::LeftButton || !cell) {
        QTableView::mousePressEvent(event);
        return;
    }
    // Qt moves the current cell and the selection first, so they are up to date when the cell's
    // click handler or a listener runs.
    QTableView::mousePressEvent(event);
    QRect rect;
    GetCellRect(id.row, id.col, rect);
    if (cell->OnClick(id.row, id.col, point, rect))
        return;
    EditCell(id.row, id.col, VK_LBUTTON_CHAR);
}

void CGridCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The first click has started the edit already.
    event->accept();
}

void CGridCtrl::keyPressEvent(QKeyEvent* event)
{
    const CCellID focus = GetFocusCell();
    CGridCellBase* cell = GetCell(focus.row, focus.col);
    const QString text = event->text();
    // Shortcuts with Ctrl or Alt are left to the table; their letters must not start an edit.
    if (cell && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        // If the cell does not take Space, it goes on as a printable character and starts an edit
        // with a blank.
        if (event->key() == Qt::Key_Space && cell->OnSpace(focus.row, focus.col))
            return;
        if (!text.isEmpty() && text[0].unicode() >= 0x20 && text[0].unicode() < 0x7F) {
            if (EditCell(focus.row, focus.col, text[0].unicode()))
                return;
        } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_F2) {
            // F2 passes the same code as Enter. Being no printable character, it opens a text cell
            // with its text selected and not replaced.
            if (EditCell(focus.row, focus.col, 0x0D))
                return;
        }
    }
    // Reached when no edit was started, so arrow keys and characters outside plain ASCII get the
    // table's usual handling.
    QTableView::keyPressEvent(event);
}

void CGridCtrl::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        PaletteMayHaveChanged();
}

bool CGridCtrl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        PaletteMayHaveChanged();
    // The event is only observed here; the base class decides, so other receivers still get it.
    return QTableView::eventFilter(watched, event);
}

void CGridCtrl::PaletteMayHaveChanged()
{
    // The application tells of a new palette, and a widget without one of
    // its own may hear of it too: one rebuild per palette.
    if (m_inColorChange || QApplication::palette().cacheKey() == m_paletteKey)
        return;
    // Stored before the call below, so that a palette event raised by it finds the key already up
    // to date; m_inColorChange covers the case where the key changes again meanwhile.
    m_paletteKey = QApplication::palette().cacheKey();
    m_inColorChange = true;
    OnSysColorChange();
    m_inColorChange = false;
}

} // namespace Vyk::UI

#include "moc_grid_ctrl.cpp"
