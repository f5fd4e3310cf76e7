#pragma once
// The masked edit field and its grid cell. CMaskedEdt hands each key to the
// mask engine and shows the engine's text afterwards, so what the user sees
// is what the field (or the cell, at the end of an edit) takes.
#include "ui/grid/grid_ctrl.h"
#include "ui/grid/masked_edit_engine.h"

#include <QtWidgets/QLineEdit>

namespace Vyk::UI {

class CMaskedEdt : public QLineEdit
{
    Q_OBJECT

public:
    explicit CMaskedEdt(QWidget* parent = nullptr);

    void SetType(int type) { m_engine.SetType(type); }
    int GetType() const { return m_engine.GetType(); }
    bool IsLatitude() const { return m_engine.IsLatitude(); }
    void SetMask(const CString& mask, bool highPrecision);
    CString GetMask() const { return CString(m_engine.GetMask().c_str()); }
    CString GetFormat() const { return CString(m_engine.GetFormat().c_str()); }
    // Re-reads the text by the type; shows and returns the internal text.
    CString SetValueText(const CString& text);
    CString GetInternalText() const { return CString(m_engine.GetText().c_str()); }
    CString FormatInt(int value);
    CString FormatFloat(float value);
    CString FormatDouble(double value);
    CString FormatAngle(int deg, int min, float sec, char hemi);
    CString FormatDate(int third, int second, int first);
    CString FormatTime(int hours, int minutes);
    void ParseAngle(sDmsValue& value) const { m_engine.ParseAngle(value); }
    void ParseDate(sDateValue& value) const { m_engine.ParseDate(value); }
    void ParseTime(sTimeValue& value) const { m_engine.ParseTime(value); }
    bool IsSeparator(char maskChar) const { return m_engine.IsSeparator(maskChar); }
    bool IsCharAllowedAt(int pos, char ch) const { return m_engine.IsCharAllowedAt(pos, ch); }

    // A typed character, as the keyboard would give it.
    void TypeChar(char ch);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void Show();
    void Caret(int& caret, int& selEnd) const;
    void Place(int caret, int selEnd);

    MaskedEditEngine m_engine;
};

class CGridCellMaskedEdit;

// The editor of a masked cell; lives while the cell is edited.
class CInPlaceMaskedEdit : public CMaskedEdt
{
    Q_OBJECT

public:
    CInPlaceMaskedEdit(CGridCtrl* grid, CGridCellMaskedEdit* cell, int row, int col, UINT id, const QRect& rect,
                       const CString& text);
    // Sets the selection by the first character (VK codes for keys), typing
    // Backspace and ordinary characters.
    void Start(UINT nChar);
    // Sends the end-of-edit notification and closes the editor (once).
    void EndEdit();
    UINT LastKey() const { return m_lastKey; }

protected:
    // The editor asks for all keys: Tab ends the edit instead of moving on.
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Widen();

    CGridCtrl* m_grid;
    CGridCellMaskedEdit* m_cell;
    int m_row;
    int m_col;
    UINT m_id;
    CString m_startText;
    UINT m_lastKey = 0;
    bool m_ended = false;
};

class CGridCellMaskedEdit : public CGridCellBase
{
    DECLARE_DYNCREATE(CGridCellMaskedEdit)

public:
    void SetText(const CString& text) override;
    void SetMaskText(const CString& mask) { m_maskText = mask; }
    CString GetMaskText() const { return m_maskText; }
    void SetValueType(int type) { m_type = type; }
    int GetValueType() const { return m_type; }
    void SetHighPrecision(bool on) { m_highPrecision = on; }
    bool GetHighPrecision() const { return m_highPrecision; }

    void SetInt(int value);
    void SetFloat(float value);
    void SetDouble(double value);
    void SetAngle(int deg, int min, float sec, char hemi, bool highPrecision, int angleType);
    void SetDate(int third, int second, int first);
    void SetTime(int hours, int minutes);
    void GetAngle(sDmsValue& value, bool highPrecision);
    void GetDate(sDateValue& value) const;
    void GetTime(sTimeValue& value) const;

    bool Edit(int row, int col, const QRect& rect, const QPoint& point, UINT id, UINT nChar) override;
    void EndEdit() override;
    CInPlaceMaskedEdit* GetEditor() const { return qobject_cast<CInPlaceMaskedEdit*>(m_editor.data()); }
    // Called by the editor once it has sent its notification.
    void EditorGone();

private:
    MaskedEditEngine Engine() const;

    CString m_maskText;
    int m_type = MASK_NONE;
    bool m_highPrecision = false;
};

// Windows key codes the in-place editors take as first characters.
inline constexpr UINT VK_BACK_CODE = 0x08;
inline constexpr UINT VK_TAB_CODE = 0x09;
inline constexpr UINT VK_RETURN_CODE = 0x0D;
inline constexpr UINT VK_ESCAPE_CODE = 0x1B;
inline constexpr UINT VK_SPACE_CODE = 0x20;
inline constexpr UINT VK_PRIOR_CODE = 0x21;
inline constexpr UINT VK_NEXT_CODE = 0x22;
inline constexpr UINT VK_END_CODE = 0x23;
inline constexpr UINT VK_HOME_CODE = 0x24;
inline constexpr UINT VK_LEFT_CODE = 0x25;
inline constexpr UINT VK_UP_CODE = 0x26;
inline constexpr UINT VK_RIGHT_CODE = 0x27;
inline constexpr UINT VK_DOWN_CODE = 0x28;

} // namespace Vyk::UI
