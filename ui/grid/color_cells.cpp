/*
 * Grid cells that hold an integer and show it as a colour swatch with a name, together with the
 * drop-down list that edits them. Values from -10 to -1 stand for extra entries; the subclasses
 * read other values as an S52 token, a VGA index or an RGB colour. Edit creates the editor, lets
 * FillList add the subclass's colours, inserts the extra entries and opens the list. The editor's
 * Commit stores the chosen value in the cell and calls EndEdit, which notifies the grid and
 * disposes of the editor. Cell and editor point at each other, so ForgetCell must cut the link
 * before either goes away.
 */
#include "ui/grid/color_cells.h"

#include "core/text_file.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/system_metrics.h"
#include "settings/data_folders.h"
#include "ui/colors/color_tables.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyleOption>
#include <QtWidgets/QStyledItemDelegate>

#include <cctype>
#include <cstdlib>
#include <fstream>

namespace Vyk::UI {

// Compares the three colour bytes one by one and ignores the top byte. The tolerance itself is
// already too far: with 2, channels 10 and 11 match but 10 and 12 do not. Equal channels pass even
// with a tolerance of 0.
bool ColorsNearlyEqual(COLORREF a, COLORREF b, int tolerance)
{
    for (int shift = 0; shift < 24; shift += 8) {
        const int x = static_cast<int>((a >> shift) & 0xFF);
        const int y = static_cast<int>((b >> shift) & 0xFF);
        if (x != y && std::abs(x - y) >= tolerance)
            return false;
    }
    return true;
}

namespace {

// Item data role under which a list entry carries its cell value. The delegate, Commit and the
// search for the selection in Edit read it.
constexpr int kColorValueRole = Qt::UserRole + 1;

bool IsExtraValue(int value)
{
    return value >= -10 && value <= -1;
}

// Draws the entries of the colour list: swatch, text, the hatch of extra
// entries and the dotted line under extra entry -1.
class ColorListDelegate : public QStyledItemDelegate
{
public:
    explicit ColorListDelegate(CComboBoxColor* combo) : QStyledItemDelegate(combo), m_combo(combo) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!index.isValid() || index.row() < 0)
            return;
        // The cell is null once ForgetCell has run, and the list may still be painted then, so its
        // uses below test it first.
        CGridCellComboColor* cell = m_combo->Cell();
        const int value = index.data(kColorValueRole).toInt();
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        const bool disabled = !(option.state & QStyle::State_Enabled);
        const COLORREF windowText = gui::GetSysColor(COLOR_WINDOWTEXT);
        const QColor back = ColorFromRef(gui::GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
        // Selected text is the inverse of the window text colour. The mask clears the top byte
        // that ~ sets: black 0x000000 becomes 0xFFFFFF, white.
        QColor textColor = ColorFromRef(selected ? (~windowText & 0xFFFFFF) : windowText);
        const QRect rect = option.rect;
        painter->save();
        painter->fillRect(rect, back);
        if (option.state & QStyle::State_HasFocus) {
            painter->setPen(QPen(textColor, 1, Qt::DotLine));
            painter->drawRect(rect.adjusted(0, 0, -1, -1));
        }
        // Changed after the focus frame is drawn, so the frame keeps the normal text colour. The
        // grey also fills the swatch of a disabled entry further down.
        if (disabled)
            textColor = ColorFromRef(gui::GetSysColor(COLOR_INACTIVECAPTIONTEXT));
        const QRect swatch = CGridCellComboColor::SwatchRect(rect);
        // Starts the text just right of the swatch. In a row 100 wide starting at 0, the swatch
        // covers 2 to 25 and the text starts at 27.
        int textLeft = rect.left() + rect.width() / 4 + 2;
        if (IsExtraValue(value)) {
            if (cell && cell->GetPlainExtraEntries())
                textLeft = rect.left() + 4;
            else
                CGridCellComboColor::DrawSwatch(*painter, swatch, nullptr);
            if (value == -1) {
                painter->setPen(QPen(QColor(0x1E, 0x90, 0xFF), 1, Qt::DotLine));
                painter->drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
            }
        } else {
            const QColor fill = disabled ? textColor : ColorFromRef(cell ? cell->ColorOfValue(value) : 0);
            CGridCellComboColor::DrawSwatch(*painter, swatch, &fill);
        }
        painter->setPen(textColor);
        painter->setFont(m_combo->font());
        painter->drawText(QRect(textLeft, rect.top(), rect.right() - textLeft, rect.height()),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, index.data().toString());
        painter->restore();
    }
    // Edit stores the cell height in this property, which makes the list rows as high as the grid
    // cell. Without it the default height applies.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (m_combo->property("vykItemHeight").isValid())
            size.setHeight(m_combo->property("vykItemHeight").toInt());
        return size;
    }

private:
    CComboBoxColor* m_combo;
};

} // namespace

// ---- editor ---------------------------------------------------------------

CComboBoxColor::CComboBoxColor(CGridCellComboColor* cell, QWidget* parent) : QComboBox(parent), m_cell(cell)
{
    // A combo box does not take ownership of its delegate; the delegate is freed because its
    // constructor makes the combo its parent.
    setItemDelegate(new ColorListDelegate(this));
    connect(this, &QComboBox::activated, this, [this](int) { Commit(); });
}

// Picking an entry, closing the list, losing the focus and several keys all end here, often more
// than one for the same edit. The flag lets the first one through and is set before EndEdit,
// because hiding the editor there can raise these events again. With no current entry the value
// stays unchanged, but the edit still ends.
void CComboBoxColor::Commit()
{
    if (m_committed || !m_cell)
        return;
    m_committed = true;
    if (currentIndex() >= 0)
        m_cell->SetValue(currentData(kColorValueRole).toInt());
    m_cell->EndEdit();
}

void CComboBoxColor::hidePopup()
{
    // Whatever the list shows selected when it closes is the choice, Escape
    // included.
    const int highlighted = view() ? view()->currentIndex().row() : -1;
    QComboBox::hidePopup();
    if (highlighted >= 0 && highlighted != currentIndex()) {
        // Signals are blocked so that moving the index tells no listener of a change; Commit below
        // reads the new index directly.
        const QSignalBlocker block(this);
        setCurrentIndex(highlighted);
    }
    Commit();
}

void CComboBoxColor::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    // Focus that goes to the open list stays with the editor.
    if (view() && view()->isVisible())
        return;
    Commit();
}

// Ctrl with a paging or arrow key ends the edit and is not passed on, so the combo box cannot use
// it to move its selection.
void CComboBoxColor::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if ((event->modifiers() & Qt::ControlModifier) &&
        (key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Left || key == Qt::Key_Right ||
         key == Qt::Key_Up || key == Qt::Key_Down)) {
        Commit();
        return;
    }
    QComboBox::keyPressEvent(event);
}

// These keys end the edit on release. If closing the list has already committed, Commit does
// nothing.
void CComboBoxColor::keyReleaseEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Tab || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
        Commit();
        return;
    }
    QComboBox::keyReleaseEvent(event);
}

// ---- base cell ------------------------------------------------------------

IMPLEMENT_DYNCREATE(CGridCellComboColor, CGridCellCombo)
IMPLEMENT_DYNCREATE(CGridCellComboColorS52, CGridCellComboColor)
IMPLEMENT_DYNCREATE(CGridCellComboColorVGA, CGridCellComboColor)
IMPLEMENT_DYNCREATE(CGridCellComboColorRGB, CGridCellComboColor)
IMPLEMENT_DYNCREATE(CGridCellComboColorRGBCustom, CGridCellComboColorRGB)

CGridCellComboColor::CGridCellComboColor()
{
    // Makes Draw paint the arrow button even when the cell has no focus.
    m_showDropButton = true;
    m_style = CBS_DROPDOWNLIST;
}

// The editor is a child of the grid's viewport, so it can outlive the cell. The link is cut before
// hide, since losing the focus there would otherwise lead through Commit into a cell being
// destroyed.
CGridCellComboColor::~CGridCellComboColor()
{
    if (CComboBoxColor* editor = GetEditor()) {
        editor->ForgetCell();
        editor->hide();
    }
}

void CGridCellComboColor::SetValue(int value)
{
    m_value = value;
}

// Values outside -10 to -1 are dropped silently, because they could not be told from colours. The
// position takes effect later, when Edit builds the list.
void CGridCellComboColor::AddExtraItem(int position, const CString& text, int value)
{
    if (!IsExtraValue(value))
        return;
    m_extraItems.push_back({position, text, value});
}

CString CGridCellComboColor::ExtraText(int value) const
{
    for (const ExtraItem& item : m_extraItems)
        if (item.value == value)
            return item.text;
    return {};
}

COLORREF CGridCellComboColor::ColorOfValue(int) const
{
    return 0;
}

CString CGridCellComboColor::TextOfValue(int) const
{
    return {};
}

// The preferred width only grows, to the widest text measured so far plus 32 pixels. Without a
// grid there is no font to measure with, so nothing happens.
void CGridCellComboColor::MeasureText(const CString& text)
{
    if (!m_grid)
        return;
    const int width = QFontMetrics(m_grid->font()).horizontalAdvance(gui::ToQString(text)) + 32;
    m_preferredWidth = std::max(m_preferredWidth, width);
}

void CGridCellComboColor::MeasureItems()
{
    for (const ExtraItem& item : m_extraItems)
        MeasureText(item.text);
}

// The entry is appended first, so count() - 1 is its index when the value is attached.
void CGridCellComboColor::AddEntry(const CString& text, int value)
{
    if (CComboBoxColor* editor = GetEditor())
        editor->addItem(gui::ToQString(text), QVariant());
    if (CComboBoxColor* editor = GetEditor())
        editor->setItemData(editor->count() - 1, value, kColorValueRole);
}

// Overrides call this first to empty the list, then add their entries and return the index of the
// one matching m_value, or 0 if none does. The -1 here means that there is nothing to select.
int CGridCellComboColor::FillList()
{
    if (CComboBoxColor* editor = GetEditor())
        editor->clear();
    return -1;
}

// Shared by the cell and its list so that both swatches line up: a quarter of the width, with a
// margin of 2 pixels at the left, top and bottom.
QRect CGridCellComboColor::SwatchRect(const QRect& rect)
{
    return QRect(QPoint(rect.left() + 2, rect.top() + 2), QPoint(rect.left() + rect.width() / 4, rect.bottom() - 2));
}

// A null fill draws grey hatching on white, the sign of an entry without a colour. The black pen
// stays set on the painter, so callers must set their own before drawing text.
void CGridCellComboColor::DrawSwatch(QPainter& painter, const QRect& swatch, const QColor* fill)
{
    if (fill)
        painter.fillRect(swatch, *fill);
    else {
        painter.fillRect(swatch, Qt::white);
        painter.fillRect(swatch, QBrush(QColor(0x80, 0x80, 0x80), Qt::FDiagPattern));
    }
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(swatch);
}

// Paints the button first and cuts its area off rect, so that background, focus frame, swatch and
// text share what is left. A cell lower than 3 pixels is left unpainted but still reported as
// drawn.
bool CGridCellComboColor::Draw(QPainter& painter, int, int, const QRect& cellRect, bool focused, bool selected)
{
    if (cellRect.height() < 3)
        return true;
    QRect rect = cellRect;
    const int scrollHeight = gui::GetSystemMetrics(SM_CYHSCROLL);
    QWidget* widget = m_grid;
    QStyle* style = widget ? widget->style() : QApplication::style();
    if ((m_showDropButton || (!IsFixed() && focused)) && !m_editing && rect.width() > scrollHeight &&
        rect.height() >= scrollHeight) {
        // QRect::right() is the last pixel inside, hence the + 1. For a cell from 0 to 99 and a
        // scroll bar width of 17, the button starts at 100 - 17 - 2 = 81, is 19 wide, and leaves 0
        // to 80 for the rest.
        const int buttonLeft = rect.right() + 1 - gui::GetSystemMetrics(SM_CXVSCROLL) - 2;
        const QRect button(buttonLeft, rect.top(), rect.right() + 1 - buttonLeft, scrollHeight);
        rect.setRight(buttonLeft - 1);
        const bool editable = m_grid && m_grid->IsEditable() && !IsReadOnly();
        QStyleOption option;
        option.rect = button;
        option.state = editable ? QStyle::State_Enabled : QStyle::State_None;
        painter.fillRect(button, ColorFromRef(gui::GetSysColor(COLOR_BTNFACE)));
        style->drawPrimitive(QStyle::PE_PanelButtonBevel, &option, &painter, widget);
        style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, &painter, widget);
    }
    const COLORREF windowText = gui::GetSysColor(COLOR_WINDOWTEXT);
    QColor back = ColorFromRef(gui::GetSysColor(COLOR_WINDOW));
    QColor text = ColorFromRef(windowText);
    if (!IsFixed() && (focused || selected)) {
        back = ColorFromRef(gui::GetSysColor(COLOR_HIGHLIGHT));
        text = ColorFromRef(~windowText & 0xFFFFFF);
    }
    painter.fillRect(rect, back);
    if (focused) {
        painter.setPen(QPen(text, 1, Qt::DotLine));
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
    }
    const QRect swatch = SwatchRect(rect);
    int textLeft = rect.left() + rect.width() / 4 + 2;
    CString caption;
    // A negative value without a matching extra entry gets an empty caption.
    if (m_value < 0) {
        caption = ExtraText(m_value);
        if (m_plainExtra)
            textLeft = rect.left() + 4;
        else
            DrawSwatch(painter, swatch, nullptr);
    } else {
        caption = TextOfValue(m_value);
        const QColor fill = ColorFromRef(ColorOfValue(m_value));
        DrawSwatch(painter, swatch, &fill);
    }
    painter.setFont(m_grid ? m_grid->font() : QFont());
    painter.setPen(text);
    // In a narrow cell the text can start beyond the right edge, so the width is held at 0 or
    // more.
    painter.drawText(QRect(textLeft, rect.top() + 2, std::max(0, rect.right() - textLeft), rect.height() - 2),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, gui::ToQString(caption));
    return true;
}

// Refuses to start while an edit is running or without a grid to hold the editor. The row and
// column are kept for the notification and redraw in EndEdit.
bool CGridCellComboColor::Edit(int row, int col, const QRect& rect, const QPoint&, UINT, UINT)
{
    if (m_editing || !m_grid)
        return false;
    m_editRow = row;
    m_editCol = col;
    m_editing = true;
    auto* editor = new CComboBoxColor(this, m_grid->viewport());
    editor->setFont(m_grid->font());
    editor->setProperty("vykItemHeight", rect.height());
    editor->setGeometry(rect);
    // The list is 7.5 cell heights deep.
    editor->setMaxVisibleItems(std::max(1, static_cast<int>(7.5 * rect.height()) / std::max(1, rect.height())));
    // Must be set before FillList, because AddEntry reaches the editor through GetEditor.
    m_editor = editor;
    // Stays in force to the end of the function, so filling the list and setting the first
    // selection emit no signals from the editor.
    const QSignalBlocker block(editor);
    const int matched = FillList();
    for (const ExtraItem& item : m_extraItems) {
        // Positions count the extra entries inserted before, and are clamped to the list: with 24
        // entries, position 100 appends at 24. Of two entries at position 0, the one added later
        // ends up on top.
        const int at = std::clamp(item.position, 0, editor->count());
        editor->insertItem(at, gui::ToQString(item.text));
        editor->setItemData(at, item.value, kColorValueRole);
    }
    int selection = -1;
    // The first match wins. Exact cells compare the stored numbers; the others accept a colour
    // that differs by at most 1 per channel and skip extra entries, whose negative values are not
    // colours.
    for (int i = 0; i < editor->count() && selection < 0; ++i) {
        const int data = editor->itemData(i, kColorValueRole).toInt();
        if (m_exact ? data == m_value
                    : (!IsExtraValue(data) &&
                       ColorsNearlyEqual(static_cast<COLORREF>(data), static_cast<COLORREF>(m_value), 2)))
            selection = i;
    }
    if (selection < 0)
        selection = std::max(matched, 0);
    // An empty list gives -1, which means no selection, and Commit then leaves the value alone.
    editor->setCurrentIndex(std::min(selection, editor->count() - 1));
    editor->show();
    editor->setFocus();
    editor->showPopup();
    return true;
}

void CGridCellComboColor::EndEdit()
{
    if (!m_editing)
        return;
    // Cleared first, so that a nested call returns at once and the redraw below paints the button
    // again.
    m_editing = false;
    CComboBoxColor* editor = GetEditor();
    const CString text = editor ? gui::FromQString(editor->currentText()) : CString();
    SetText(text);
    if (m_grid) {
        // Commit has stored the new value by now, so a handler of this notification already sees
        // it in the cell.
        NM_GRIDVIEW nm;
        nm.code = GVN_ENDLABELEDIT;
        nm.controlId = m_grid->ControlId();
        nm.row = m_editRow;
        nm.column = m_editCol;
        nm.text = text;
        m_grid->SendNotify(nm);
        m_grid->RedrawCell(m_editRow, m_editCol);
    }
    if (editor) {
        // The link is cut before hide, which can take the focus and call Commit again. Deletion is
        // deferred because this function usually runs inside one of the editor's own event
        // handlers.
        editor->ForgetCell();
        editor->hide();
        editor->deleteLater();
    }
    m_editor.clear();
}

// ---- S52 and window colours ----------------------------------------------

COLORREF CGridCellComboColorS52::ColorOfValue(int value) const
{
    // The token's colour depends on the palette, so the same value can look different after
    // m_palette changes.
    return GetS52Color(static_cast<unsigned>(value), m_palette);
}

CString CGridCellComboColorS52::TextOfValue(int value) const
{
    return CString(GetS52ColorName(static_cast<unsigned>(value)).c_str());
}

void CGridCellComboColorS52::MeasureItems()
{
    for (int token = 0; token < 24; ++token)
        MeasureText(TextOfValue(token));
    CGridCellComboColor::MeasureItems();
}

// Lists the tokens 0 to 23 in order, so that index and token agree until Edit inserts the extra
// entries. A value outside that range falls back to entry 0.
int CGridCellComboColorS52::FillList()
{
    CGridCellComboColor::FillList();
    int match = 0;
    for (int token = 0; token < 24; ++token) {
        AddEntry(TextOfValue(token), token);
        if (token == m_value)
            match = token;
    }
    return match;
}

COLORREF CGridCellComboColorVGA::ColorOfValue(int value) const
{
    return GetVgaColorRef(value);
}

CString CGridCellComboColorVGA::TextOfValue(int value) const
{
    return CString(GetVgaColorName(value).c_str());
}

void CGridCellComboColorVGA::MeasureItems()
{
    for (int index = 0; index < 16; ++index)
        MeasureText(TextOfValue(index));
    CGridCellComboColor::MeasureItems();
}

// Works like the S52 list, with the 16 VGA indexes 0 to 15.
int CGridCellComboColorVGA::FillList()
{
    CGridCellComboColor::FillList();
    int match = 0;
    for (int index = 0; index < 16; ++index) {
        AddEntry(TextOfValue(index), index);
        if (index == m_value)
            match = index;
    }
    return match;
}

// ---- named RGB colours ----------------------------------------------------

CGridCellComboColorRGB::CGridCellComboColorRGB() : CGridCellComboColorRGB(true) {}

// Colours are matched with a tolerance here, hence m_exact is false. If Rgb.txt is not found, the
// list just stays empty.
CGridCellComboColorRGB::CGridCellComboColorRGB(bool readFile)
{
    m_exact = false;
    if (!readFile)
        return;
    std::string path;
    if (FindSettingsFile(path, "Rgb.txt"))
        LoadColorFile(path);
}

// Skips the file, so the list starts empty and is filled through SetColorName or LoadColorFile.
CGridCellComboColorRGBCustom::CGridCellComboColorRGBCustom() : CGridCellComboColorRGB(false) {}

namespace {
// Reads up to three characters. Text that is no number, or a column past the end of the line,
// gives 0, and larger numbers keep their low byte: 300 becomes 44.
int RgbColumnNumber(const std::string& line, std::size_t at)
{
    if (at >= line.size())
        return 0;
    return std::atoi(line.substr(at, 3).c_str()) & 0xFF;
}
} // namespace

// Reads fixed columns: red at 0, green at 4, blue at 8 and the name from 12 on. "255 128   0
// Orange" gives 0x0080FF, with red in the low byte. Entries are added to those already present,
// and the result is the size of the whole list, not the number read. A file that cannot be opened
// adds nothing.
int CGridCellComboColorRGB::LoadColorFile(const std::string& path)
{
    // The data folders answer with backslash separators.
    std::ifstream in(Vyk::to_generic_slashes(path), std::ios::binary);
    std::string line;
    while (in && std::getline(in, line)) {
        // Binary mode keeps the carriage return of Windows line ends, which would make a blank
        // line look filled.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '!')
            continue;
        const int red = RgbColumnNumber(line, 0);
        const int green = RgbColumnNumber(line, 4);
        const int blue = RgbColumnNumber(line, 8);
        if (line.size() <= 12)
            continue;
        std::string name = line.substr(12);
        // isspace is undefined for negative values, so characters above 127 must go through
        // unsigned char.
        const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
        while (!name.empty() && blank(static_cast<unsigned char>(name.back())))
            name.pop_back();
        std::size_t start = 0;
        while (start < name.size() && blank(static_cast<unsigned char>(name[start])))
            ++start;
        name.erase(0, start);
        if (name.empty())
            continue;
        m_colors.push_back({CString(name.c_str()), static_cast<COLORREF>(red | (green << 8) | (blue << 16))});
    }
    return static_cast<int>(m_colors.size());
}

// The name must match exactly, including case. The first match wins, and color is left untouched
// if there is none.
bool CGridCellComboColorRGB::FindColor(const CString& name, COLORREF& color) const
{
    for (const RgbInfo& info : m_colors)
        if (std::strcmp(info.name.GetString(), name.GetString()) == 0) {
            color = info.color;
            return true;
        }
    return false;
}

// Returns true only if a new entry was added; renaming an existing colour returns false. The
// colour must be identical here, without the tolerance used for display.
bool CGridCellComboColorRGB::SetColorName(COLORREF color, const CString& name)
{
    for (RgbInfo& info : m_colors)
        if (info.color == color) {
            info.name = name;
            return false;
        }
    m_colors.push_back({name, color});
    return true;
}

// Removes just the first entry with this colour, so a second name for it stays. Returning at once
// also avoids using the iterator that erase made invalid.
bool CGridCellComboColorRGB::RemoveColor(COLORREF color)
{
    for (auto it = m_colors.begin(); it != m_colors.end(); ++it)
        if (it->color == color) {
            m_colors.erase(it);
            return true;
        }
    return false;
}

COLORREF CGridCellComboColorRGB::ColorOfValue(int value) const
{
    return static_cast<COLORREF>(value);
}

// The first colour within the tolerance names the value, so 0x0000FE shows the name listed for
// 0x0000FF unless an earlier entry is also close enough.
CString CGridCellComboColorRGB::TextOfValue(int value) const
{
    for (const RgbInfo& info : m_colors)
        if (ColorsNearlyEqual(info.color, static_cast<COLORREF>(value), 2))
            return info.name;
    return CString("?");
}

void CGridCellComboColorRGB::MeasureItems()
{
    for (const RgbInfo& info : m_colors)
        MeasureText(info.name);
    CGridCellComboColor::MeasureItems();
}

// Each entry carries the colour from the list, so choosing one replaces a merely similar cell
// value with the listed colour.
int CGridCellComboColorRGB::FillList()
{
    CGridCellComboColor::FillList();
    int match = 0;
    for (std::size_t i = 0; i < m_colors.size(); ++i) {
        AddEntry(m_colors[i].name, static_cast<int>(m_colors[i].color));
        if (ColorsNearlyEqual(m_colors[i].color, static_cast<COLORREF>(m_value), 2))
            match = static_cast<int>(i);
    }
    return match;
}

} // namespace Vyk::UI

#include "moc_color_cells.cpp"
