/*
 * Joins a Qt line edit and a grid cell to the mask engine, which holds the text being edited. A
 * typed key takes the widget's caret and selection into the engine, then the engine's text is
 * shown again and the caret put back. A cell keeps only its type, mask and precision and builds a
 * fresh engine for each conversion; the type must be set before the mask, and both before a value.
 * Editing opens a child of the grid's viewport, which at its end writes its text to the cell,
 * notifies the grid and has itself deleted later.
 */
#include "ui/grid/masked_edit.h"

#include "platform/gui/qt_text.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>

namespace Vyk::UI {

namespace {
std::string MaskedStd(const CString& s)
{
    return std::string(s.GetString(), static_cast<std::size_t>(s.GetLength()));
}

// One flag for all editors: ending an edit sends focus around, which must
// not end it again.
bool g_maskedEditEnding = false;
} // namespace

CMaskedEdt::CMaskedEdt(QWidget* parent) : QLineEdit(parent) {}

// setText drops the selection and moves the cursor to the end, so a caller that needs the caret
// must read it before and restore it after.
void CMaskedEdt::Show()
{
    setText(QString::fromStdString(m_engine.GetText()));
}

// The end is exclusive: with characters 3 and 4 selected the pair is 3 and 5. Without a selection
// both are the cursor position.
void CMaskedEdt::Caret(int& caret, int& selEnd) const
{
    if (hasSelectedText()) {
        caret = selectionStart();
        selEnd = selectionEnd();
    } else {
        caret = cursorPosition();
        selEnd = caret;
    }
}

void CMaskedEdt::Place(int caret, int selEnd)
{
    if (selEnd > caret)
        setSelection(caret, selEnd - caret);
    else
        setCursorPosition(caret);
}

// An angle type makes the engine fill in a zero angle, which is shown at once. While the engine
// has no text the widget keeps its own, such as the cell text set by the in-place editor's
// constructor.
void CMaskedEdt::SetMask(const CString& mask, bool highPrecision)
{
    m_engine.SetMask(MaskedStd(mask), highPrecision);
    if (!m_engine.GetText().empty())
        Show();
}

// The result can differ from the argument: under a date mask, 5-3-2024 comes back as 05-03-2024.
CString CMaskedEdt::SetValueText(const CString& text)
{
    m_engine.SetValueText(MaskedStd(text));
    Show();
    return GetInternalText();
}

// Also switches the engine to the integer type and replaces its text; the widget changes only at
// the next Show().
CString CMaskedEdt::FormatInt(int value)
{
    return CString(m_engine.FormatInt(value).c_str());
}

CString CMaskedEdt::FormatFloat(float value)
{
    return CString(m_engine.FormatFloat(value).c_str());
}

CString CMaskedEdt::FormatDouble(double value)
{
    return CString(m_engine.FormatDouble(value).c_str());
}

// Empty unless an angle type and its mask are set. The engine's text stays as it was.
CString CMaskedEdt::FormatAngle(int deg, int min, float sec, char hemi)
{
    return CString(m_engine.FormatAngle(deg, min, sec, hemi).c_str());
}

CString CMaskedEdt::FormatDate(int third, int second, int first)
{
    return CString(m_engine.FormatDate(third, second, first).c_str());
}

CString CMaskedEdt::FormatTime(int hours, int minutes)
{
    return CString(m_engine.FormatTime(hours, minutes).c_str());
}

void CMaskedEdt::TypeChar(char ch)
{
    int caret = 0, selEnd = 0;
    Caret(caret, selEnd);
    m_engine.OnChar(ch, caret, selEnd);
    Show();
    Place(caret, selEnd);
}

void CMaskedEdt::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const QString text = event->text();
    // Tested before the printable range, so that Alt with a letter is not typed into the mask.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (key == Qt::Key_Backspace) {
        TypeChar('\b');
        return;
    }
    // The bounds leave out control codes, 0x7F among them, and whatever does not fit the engine's
    // one-byte ASCII characters.
    if (!text.isEmpty() && text[0].unicode() >= 0x20 && text[0].unicode() < 0x7F) {
        TypeChar(static_cast<char>(text[0].unicode()));
        return;
    }
    int caret = 0, selEnd = 0;
    Caret(caret, selEnd);
    if (key == Qt::Key_Delete) {
        m_engine.OnKeyDown(MaskedEditEngine::KEY_DELETE, caret, selEnd);
        Show();
        Place(caret, selEnd);
        return;
    }
    if (m_engine.GetText().empty())
        return;
    // The separator under the caret is written back before the key moves it;
    // the key then moves the caret once, as a line edit does.
    const bool selected = selEnd > caret;
    m_engine.OnKeyDown(MaskedEditEngine::KEY_OTHER, caret, selEnd);
    // Saved before Show() moves the cursor. In 12:34 with the caret at 2 the engine answers 3,
    // past the colon; going back to 2 lets the Right key arrive at 3 instead of 4.
    const int keep = cursorPosition();
    Show();
    if (selected)
        Place(caret, selEnd);
    else
        setCursorPosition(keep);
    QLineEdit::keyPressEvent(event);
}

// ---- in-place editor ------------------------------------------------------

CInPlaceMaskedEdit::CInPlaceMaskedEdit(CGridCtrl* grid, CGridCellMaskedEdit* cell, int row, int col, UINT id,
                                       const QRect& rect, const CString& text)
    : CMaskedEdt(grid->viewport()), m_grid(grid), m_cell(cell), m_row(row), m_col(col), m_id(id), m_startText(text)
{
    setGeometry(rect);
    setFont(grid->font());
    setText(gui::ToQString(text));
}

void CInPlaceMaskedEdit::Start(UINT nChar)
{
    switch (nChar) {
    case VK_LBUTTON_CHAR: setCursorPosition(0); break;
    case VK_BACK_CODE:
        setCursorPosition(static_cast<int>(text().size()));
        TypeChar('\b');
        break;
    case VK_TAB_CODE:
    case VK_SPACE_CODE:
    case VK_PRIOR_CODE:
    case VK_NEXT_CODE:
    case VK_END_CODE:
    case VK_HOME_CODE:
    case VK_UP_CODE:
    case VK_DOWN_CODE: selectAll(); break;
    case VK_RETURN_CODE: setCursorPosition(static_cast<int>(text().size())); break;
    case VK_LEFT_CODE:
    case VK_RIGHT_CODE: break;
    default:
        // For number types the engine blanks the selection, so the typed character starts a new
        // value; other types have their first position overwritten. Codes 0x20 to 0x28 are taken
        // as keys above and never typed.
        selectAll();
        if (nChar < 0x80)
            TypeChar(static_cast<char>(nChar));
        break;
    }
    Widen();
}

void CInPlaceMaskedEdit::Widen()
{
    const QFontMetrics metrics(font());
    const int wanted = metrics.horizontalAdvance(text() + QStringLiteral("  ")) + 4;
    if (width() >= wanted)
        return;
    // Grows up to the viewport's right edge and never shrinks: at x 300 in a viewport 400 wide, a
    // width of 60 that wants 130 becomes 100.
    const int limit = m_grid->viewport()->width() - x();
    resize(std::max(width(), std::min(wanted, limit)), height());
}

void CInPlaceMaskedEdit::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const bool ctrlMove = (event->modifiers() & Qt::ControlModifier) &&
                          (key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Left ||
                           key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down);
    if (key == Qt::Key_Escape || key == Qt::Key_Tab || key == Qt::Key_Return || key == Qt::Key_Enter || ctrlMove) {
        // Escape also goes through EndEdit(), so the cell gets its starting text back and the grid
        // is still notified.
        if (key == Qt::Key_Escape)
            setText(gui::ToQString(m_startText));
        // Must be set before EndEdit(), which copies it into the notification.
        m_lastKey = key == Qt::Key_Escape ? VK_ESCAPE_CODE
                    : key == Qt::Key_Tab  ? VK_TAB_CODE
                    : ctrlMove            ? static_cast<UINT>(key == Qt::Key_PageUp     ? VK_PRIOR_CODE
                                                              : key == Qt::Key_PageDown ? VK_NEXT_CODE
                                                              : key == Qt::Key_Left     ? VK_LEFT_CODE
                                                              : key == Qt::Key_Right    ? VK_RIGHT_CODE
                                                              : key == Qt::Key_Up       ? VK_UP_CODE
                                                                                        : VK_DOWN_CODE)
                                          : VK_RETURN_CODE;
        EndEdit();
        return;
    }
    // Dropped here, since the base class would hand Alt combinations to the line edit.
    if (event->modifiers() & Qt::AltModifier)
        return;
    CMaskedEdt::keyPressEvent(event);
    Widen();
}

bool CInPlaceMaskedEdit::event(QEvent* event)
{
    // QWidget::event would use Tab to move the focus before keyPressEvent saw it.
    if (event->type() == QEvent::KeyPress)
    {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
        {
            keyPressEvent(key);
            return true;
        }
    }
    return CMaskedEdt::event(event);
}

void CInPlaceMaskedEdit::focusOutEvent(QFocusEvent* event)
{
    CMaskedEdt::focusOutEvent(event);
    EndEdit();
}

void CInPlaceMaskedEdit::EndEdit()
{
    // m_ended keeps this editor from ending twice, for instance when hide() below takes its focus;
    // the shared flag also holds back other editors meanwhile.
    if (g_maskedEditEnding || m_ended)
        return;
    g_maskedEditEnding = true;
    m_ended = true;
    // Asked before hide(), which gives up the focus.
    const bool takeFocus = CGridCtrl::HoldsFocus(*this);
    NM_GRIDVIEW nm;
    nm.code = GVN_ENDLABELEDIT;
    nm.controlId = static_cast<int>(m_id);
    nm.row = m_row;
    nm.column = m_col;
    nm.text = gui::FromQString(text());
    nm.lastKey = m_lastKey;
    CGridCtrl* grid = m_grid;
    // The pointer is compared before it is used: if another cell now sits at this position, m_cell
    // is not touched. The cell gets its text and is released before the notification, so a handler
    // already reads the new value.
    if (grid->GetCell(m_row, m_col) == m_cell) {
        m_cell->SetText(nm.text);
        m_cell->EditorGone();
    }
    grid->SendNotify(nm);
    hide();
    // EndEdit() can run inside this editor's own key or focus handler, so the object has to
    // outlive the call.
    deleteLater();
    if (takeFocus)
        grid->setFocus();
    grid->RedrawCell(m_row, m_col);
    g_maskedEditEnding = false;
}

// ---- cell -----------------------------------------------------------------

IMPLEMENT_DYNCREATE(CGridCellMaskedEdit, CGridCellBase)

void CGridCellMaskedEdit::SetText(const CString& text)
{
    CGridCellBase::SetText(text);
    // The engine ignores a mask while the type is MASK_NONE; from the first text on, the mask
    // counts.
    if (m_type == MASK_NONE)
        m_type = MASK_TEXT;
}

// The type goes first because SetMask() chooses the layout by it.
MaskedEditEngine CGridCellMaskedEdit::Engine() const
{
    MaskedEditEngine engine;
    engine.SetType(m_type);
    engine.SetMask(MaskedStd(m_maskText), m_highPrecision);
    return engine;
}

void CGridCellMaskedEdit::SetInt(int value)
{
    m_type = MASK_INT;
    CGridCellBase::SetText(CString(Engine().FormatInt(value).c_str()));
}

void CGridCellMaskedEdit::SetFloat(float value)
{
    m_type = MASK_FLOAT;
    CGridCellBase::SetText(CString(Engine().FormatFloat(value).c_str()));
}

void CGridCellMaskedEdit::SetDouble(double value)
{
    m_type = MASK_DOUBLE;
    CGridCellBase::SetText(CString(Engine().FormatDouble(value).c_str()));
}

void CGridCellMaskedEdit::SetAngle(int deg, int min, float sec, char hemi, bool highPrecision, int angleType)
{
    // For angles the engine looks only at the mask's last character, so the hemisphere letter
    // alone is enough. With MASK_DMS, normal precision and S, 5, 7 and 3.5 give " 5;07;03.500 S".
    m_maskText = hemi ? CString(std::string(1, hemi).c_str()) : CString();
    m_type = angleType;
    m_highPrecision = highPrecision;
    CGridCellBase::SetText(CString(Engine().FormatAngle(deg, min, sec, hemi).c_str()));
}

void CGridCellMaskedEdit::SetDate(int third, int second, int first)
{
    m_type = MASK_DATE;
    CGridCellBase::SetText(CString(Engine().FormatDate(third, second, first).c_str()));
}

void CGridCellMaskedEdit::SetTime(int hours, int minutes)
{
    m_type = MASK_TIME;
    CGridCellBase::SetText(CString(Engine().FormatTime(hours, minutes).c_str()));
}

void CGridCellMaskedEdit::GetAngle(sDmsValue& value, bool highPrecision)
{
    // Stays in the cell and applies to later conversions too. The angle is read from reformatted
    // text, so it carries no more decimals than the layout.
    m_highPrecision = highPrecision;
    MaskedEditEngine engine = Engine();
    engine.SetValueText(MaskedStd(GetText()));
    engine.ParseAngle(value);
}

void CGridCellMaskedEdit::GetDate(sDateValue& value) const
{
    MaskedEditEngine engine = Engine();
    engine.SetValueText(MaskedStd(GetText()));
    engine.ParseDate(value);
}

void CGridCellMaskedEdit::GetTime(sTimeValue& value) const
{
    MaskedEditEngine engine = Engine();
    engine.SetValueText(MaskedStd(GetText()));
    engine.ParseTime(value);
}

bool CGridCellMaskedEdit::Edit(int row, int col, const QRect& rect, const QPoint&, UINT id, UINT nChar)
{
    if (m_editing || !m_grid)
        return false;
    m_editing = true;
    auto* editor = new CInPlaceMaskedEdit(m_grid, this, row, col, id, rect, GetText());
    const DWORD format = GetFormat();
    editor->setAlignment((format & DT_RIGHT)    ? Qt::AlignRight
                         : (format & DT_CENTER) ? Qt::AlignHCenter
                                                : Qt::AlignLeft);
    // This order matters: the mask is chosen by type, and the value is formatted by both.
    editor->SetType(m_type);
    editor->SetMask(m_maskText, m_highPrecision);
    editor->SetValueText(GetText());
    // Known to the cell before the focus moves, so that EndEdit() can find the editor from then
    // on.
    m_editor = editor;
    editor->show();
    editor->setFocus();
    // Comes last because it needs the masked text, and its caret or selection must not be reset by
    // the calls above.
    editor->Start(nChar);
    return true;
}

void CGridCellMaskedEdit::EndEdit()
{
    if (CInPlaceMaskedEdit* editor = GetEditor())
        editor->EndEdit();
    // Repeats what the editor did if the cell was still in its place, and releases the cell if it
    // was not.
    EditorGone();
}

void CGridCellMaskedEdit::EditorGone()
{
    m_editing = false;
    m_editor.clear();
}

} // namespace Vyk::UI

#include "moc_masked_edit.cpp"
