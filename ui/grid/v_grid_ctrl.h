#pragma once
// The grid of the dialogs: cells created and styled from a word of kind
// flags, looks that follow the desktop palette, typed reading of cell texts,
// column and row sizing, and the grid told to screen readers as a table.
#include "ui/grid/grid_ctrl.h"

#include <memory>
#include <vector>

namespace Vyk::UI {

// Kind flags of a cell.
inline constexpr std::uint32_t GK_FACE = 0x0001;
inline constexpr std::uint32_t GK_EDIT = 0x0002;
inline constexpr std::uint32_t GK_CHECK = 0x0004;
inline constexpr std::uint32_t GK_COMBO = 0x0008;
inline constexpr std::uint32_t GK_IMAGE = 0x0010;
inline constexpr std::uint32_t GK_BUTTON = 0x0020;
inline constexpr std::uint32_t GK_SPIN = 0x0040;
inline constexpr std::uint32_t GK_TIME = 0x0080;
inline constexpr std::uint32_t GK_DATE = 0x0100;
inline constexpr std::uint32_t GK_MASKED = 0x0200;
inline constexpr std::uint32_t GK_READONLY = 0x0400;
inline constexpr std::uint32_t GK_DISABLED = 0x0800;
inline constexpr std::uint32_t GK_CAPTION = 0x1000;
inline constexpr std::uint32_t GK_HEADER = 0x2000;
inline constexpr std::uint32_t GK_LINK = 0x4000;
inline constexpr std::uint32_t GK_TEXTBUTTON = 0x8000;

// The accessibility answers as numbers: child ids count cells row by row
// from 1 (0 is the grid); ids are computed, never stored.
namespace GridAccess {
inline constexpr int ROLE_TABLE = 24;
inline constexpr int ROLE_CELL = 29;
inline constexpr DWORD STATE_SELECTED = 0x2;
inline constexpr DWORD STATE_FOCUSED = 0x4;
inline constexpr DWORD STATE_READONLY = 0x40;
inline constexpr DWORD STATE_FOCUSABLE_SELECTABLE = 0x300000;
// False for an id that is no cell of a rows x cols grid.
bool ChildToCell(long long id, int rows, int cols, int& row, int& col);
long CellToChild(int row, int col, int cols);
DWORD CellState(bool focused, bool selected, bool readOnly);
} // namespace GridAccess

class VGridCtrl : public CGridCtrl
{
    Q_OBJECT

public:
    explicit VGridCtrl(QWidget* parent = nullptr);
    ~VGridCtrl() override;

    // Every row, fixed rows included, gets DefaultRowHeight of the grid's font.
    void InitGrid(int rows, int cols, int fixedRows, int fixedCols, const std::vector<QPixmap>* images, bool listMode);
    // The larger of the scroll arrow's height plus 1 and the font's line
    // height with a pixel above and below and the grid line. Never fails.
    static int DefaultRowHeight(const QFont& font);
    CGridCellBase* SetCellKind(int row, int col, std::uint32_t kind, const CString& text, DWORD format, UINT margin = 0,
                               int image = -1, const std::vector<CString>* options = nullptr,
                               const std::vector<DWORD>* itemData = nullptr, const QDateTime* time = nullptr,
                               bool sorted = false);
    void ApplyCellLook(CGridCellBase* cell, std::uint32_t kind, const CString& text, int checkState,
                       const QDateTime* time);
    void OnSysColorChange() override;
    void ClearButtonData();
    int GetButtonDataCount() const { return static_cast<int>(m_btnData.size()); }
    void ClearFocusAndSelection(bool clearSelection);

    bool GetCellInt(int row, int col, int& value, bool allowNegative);
    bool GetCellFloat(int row, int col, float& value);
    bool GetCellDouble(int row, int col, double& value);
    int GetComboItemData(int row, int col) const;
    int GetComboItemFlag(int row, int col) const;
    int SetComboItemData(int row, int col, DWORD data);

    // rowRange: bit 1 from row 0 (else the first non-fixed row), bit 2 to the
    // last row (else the last fixed row); 0 the grid's own setting.
    int GetColumnContentWidth(int col, int rowRange, bool skipHidden) const;
    static void SyncColumnWidth(const std::vector<VGridCtrl*>& grids, int col);
    static void SpreadColumnWidths(const std::vector<VGridCtrl*>& grids, int firstCol);
    void SetFontHeight(int height);
    bool FitRowHeights();
    void SetAutoSizeStyle(int style) { m_autoSizeStyle = style; }

    // The accessibility answers.
    bool AccCellReadOnly(int row, int col) const;
    DWORD AccCellState(int row, int col) const;

private:
    std::vector<std::unique_ptr<CBtnDataBase>> m_btnData;
    int m_autoSizeStyle = 3;
};

} // namespace Vyk::UI
