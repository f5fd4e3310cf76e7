#pragma once
// Colour grid cells: a combo cell whose value is a colour (an S52 token, a
// window colour index or a COLORREF) drawn as a swatch and a name, edited in
// a drop-down list of swatches.
#include "ui/grid/grid_ctrl.h"

#include <QtWidgets/QComboBox>

#include <string>
#include <vector>

namespace Vyk::UI {

class CGridCellComboColor;

// True when each of the three low bytes is equal or differs by less than
// the tolerance.
bool ColorsNearlyEqual(COLORREF a, COLORREF b, int tolerance);

// The drop-down list of a colour cell.
class CComboBoxColor : public QComboBox
{
    Q_OBJECT

public:
    CComboBoxColor(CGridCellComboColor* cell, QWidget* parent);
    CGridCellComboColor* Cell() const { return m_cell; }
    void ForgetCell() { m_cell = nullptr; }
    // Stores the selected entry's value in the cell and ends the edit.
    void Commit();
    void hidePopup() override;

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    CGridCellComboColor* m_cell;
    bool m_committed = false;
};

class CGridCellComboColor : public CGridCellCombo
{
    DECLARE_DYNCREATE(CGridCellComboColor)

public:
    struct ExtraItem
    {
        int position = 0;
        CString text;
        int value = -1;
    };

    CGridCellComboColor();
    ~CGridCellComboColor() override;

    void SetValue(int value);
    int GetValue() const { return m_value; }
    void AddExtraItem(int position, const CString& text, int value);
    const std::vector<ExtraItem>& GetExtraItems() const { return m_extraItems; }
    void SetPlainExtraEntries(bool on) { m_plainExtra = on; }
    bool GetPlainExtraEntries() const { return m_plainExtra; }
    bool IsExactMatching() const { return m_exact; }
    int GetPreferredWidth() const override { return m_preferredWidth; }
    CComboBoxColor* GetEditor() const { return qobject_cast<CComboBoxColor*>(m_editor.data()); }

    virtual COLORREF ColorOfValue(int value) const;
    virtual CString TextOfValue(int value) const;
    virtual void MeasureItems();
    // Fills the editor's list; the index of the entry matching the value.
    virtual int FillList();

    bool Draw(QPainter& painter, int row, int col, const QRect& rect, bool focused, bool selected) override;
    bool Edit(int row, int col, const QRect& rect, const QPoint& point, UINT id, UINT nChar) override;
    void EndEdit() override;

    // The text of the extra item with this value; empty when none.
    CString ExtraText(int value) const;
    // Draws a swatch (colour, or the hatch of extra entries) framed in black.
    static void DrawSwatch(QPainter& painter, const QRect& swatch, const QColor* fill);
    static QRect SwatchRect(const QRect& rect);

protected:
    // Measures one more item text for the preferred width.
    void MeasureText(const CString& text);
    // Adds an entry to the open editor's list.
    void AddEntry(const CString& text, int value);

    int m_value = 0;
    bool m_exact = true;
    bool m_plainExtra = false;
    int m_preferredWidth = 0;
    std::vector<ExtraItem> m_extraItems;
    int m_editRow = -1;
    int m_editCol = -1;
};

class CGridCellComboColorS52 : public CGridCellComboColor
{
    DECLARE_DYNCREATE(CGridCellComboColorS52)

public:
    void SetPalette(unsigned palette) { m_palette = palette; }
    unsigned GetPalette() const { return m_palette; }
    COLORREF ColorOfValue(int value) const override;
    CString TextOfValue(int value) const override;
    void MeasureItems() override;
    int FillList() override;

private:
    unsigned m_palette = 1;
};

class CGridCellComboColorVGA : public CGridCellComboColor
{
    DECLARE_DYNCREATE(CGridCellComboColorVGA)

public:
    COLORREF ColorOfValue(int value) const override;
    CString TextOfValue(int value) const override;
    void MeasureItems() override;
    int FillList() override;
};

class CGridCellComboColorRGB : public CGridCellComboColor
{
    DECLARE_DYNCREATE(CGridCellComboColorRGB)

public:
    struct RgbInfo
    {
        CString name;
        COLORREF color = 0;
    };

    // Reads "Rgb.txt" from the settings folders.
    CGridCellComboColorRGB();

    int LoadColorFile(const std::string& path);
    bool FindColor(const CString& name, COLORREF& color) const;
    bool SetColorName(COLORREF color, const CString& name);
    bool RemoveColor(COLORREF color);
    const std::vector<RgbInfo>& GetColors() const { return m_colors; }

    COLORREF ColorOfValue(int value) const override;
    CString TextOfValue(int value) const override;
    void MeasureItems() override;
    int FillList() override;

protected:
    explicit CGridCellComboColorRGB(bool readFile);

    std::vector<RgbInfo> m_colors;
};

// The named colours the program adds; no file is read.
class CGridCellComboColorRGBCustom : public CGridCellComboColorRGB
{
    DECLARE_DYNCREATE(CGridCellComboColorRGBCustom)

public:
    CGridCellComboColorRGBCustom();
};

} // namespace Vyk::UI
