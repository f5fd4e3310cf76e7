#pragma once
// The toolbar the toolbar definitions build (CDynamicToolBar: its buttons are
// actions whose data is the command id, each with one icon of normal, hot and
// disabled pixmaps; a "Customize this toolbar" menu; a lock against
// dragging), the combo box that takes a button's place on it, and the
// functions that dock one toolbar beside another in a QMainWindow.
#include "platform/gui/image_list.h"
#include "platform/gui/resource_bitmaps.h"
#include "platform/mfc/carray.h"
#include "platform/mfc/cstring.h"
#include "platform/win/win_ui.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QToolBar>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMainWindow;
class QMenu;
class QToolButton;

namespace Vyk::UI::Customizable {
// Button kinds of a command set.
inline constexpr int kButtonPlain = 1;
inline constexpr int kButtonDropDown = 3;
inline constexpr int kButtonDropDownArrows = 5;
inline constexpr int kButtonSeparator = 4;
// The command of "Customize this toolbar".
inline constexpr UINT kCustomizeToolBarCommand = 5684;

// Button and image size of a size class; an unknown class is class 0.
QSize ToolBarButtonSize(gui::ButtonSize size);
QSize ToolBarImageSize(gui::ButtonSize size);
// The size class of a toolbar whose first image is that wide.
gui::ButtonSize SizeClassFromImageWidth(int width);

// The face of the toolbar's border: button face times 1.1, each channel at
// most 255.
COLORREF ToolBarFaceColor(COLORREF buttonFace);
// The gripper's dashes as lines (start, end) in window coordinates: at the
// left (cl > ct) from (3, y) to (7, y) for y = 6, 8, ... below H - 6,
// otherwise from (x, 3) to (x, 7) for x = 6, 8, ... below W - 6.
std::vector<QLine> GripperDashes(QSize window, QRect client);

class CDynamicToolBar : public QToolBar
{
public:
    explicit CDynamicToolBar(QWidget* parent = nullptr);
    ~CDynamicToolBar() override;

    // Remembers the parent, names the toolbar "ToolBar<id>" and gives it the
    // id as its control id. Never fails.
    bool CreateEx(QWidget* parent, UINT id);
    QWidget* Parent() const { return m_parent; }
    UINT ControlId() const { return m_controlId; }

    // Button (image + 7 each way) and image size.
    void SetSizes(QSize button, QSize image);
    QSize ButtonSize() const { return m_buttonSize; }

    // Keeps copies of the three lists (the caller keeps its own) and gives
    // every button its images again.
    void SetImageLists(const gui::ImageList* normal, const gui::ImageList* hot, const gui::ImageList* disabled);
    // Replaces one image in each own list; nothing unless all three exist.
    void ReplaceButtonImage(const gui::ImageList* normal, const gui::ImageList* hot, const gui::ImageList* disabled,
                            int index);
    const gui::ImageList* NormalImages() const { return m_normalImages.get(); }
    // Width of the first normal image; 0 without a list.
    int GetImageWidth() const;

    // Appends a button: kind 1 plain, 3 drop-down, anything else a separator.
    QAction* AddButton(UINT commandId, int imageIndex, int kind);
    // Drop-down buttons show their separate arrow (TBSTYLE_EX_DRAWDDARROWS).
    void SetDrawDropDownArrows(bool draw);
    bool DrawsDropDownArrows() const { return m_drawDropDownArrows; }
    int GetButtonCount() const { return static_cast<int>(m_buttons.size()); }
    // The command (0 for a separator), image index (-1 separator) and kind of
    // a button; the action; -1 / null outside the list.
    UINT GetButtonId(int index) const;
    int GetButtonImage(int index) const;
    QAction* GetButtonAction(int index) const;
    QToolButton* GetToolButton(int index) const;
    int CommandToIndex(UINT commandId) const;
    bool DeleteButton(int index);
    // The command ids in order, separators left out; true.
    bool GetButtonIds(std::vector<UINT>& out) const;

    void SetCustomizeMessage(UINT message) { m_customizeMessage = message; }
    void SetClosedMessage(UINT message) { m_closedMessage = message; }
    // The context menu of a right click; null when the customise message is
    // 0. Choosing its item posts the message to the main window.
    QMenu* CreateContextMenu();

    // Lock: dock a floating bar first, then neither move nor float. False
    // without a frame or when the bar is not in the frame; unlock restores
    // what the lock found, false when nothing is locked.
    bool LockDocking(bool lock, QMainWindow* frame);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Button
    {
        UINT commandId = 0;
        int imageIndex = -1;
        int kind = 0;
        QAction* action = nullptr;
    };
    void ApplyButtonIcon(Button& button);
    void ApplyPopupMode(Button& button);

    std::unique_ptr<gui::ImageList> m_normalImages;
    std::unique_ptr<gui::ImageList> m_disabledImages;
    std::unique_ptr<gui::ImageList> m_hotImages;
    UINT m_customizeMessage = 0;
    UINT m_closedMessage = 0;
    QWidget* m_parent = nullptr;
    UINT m_controlId = 0;
    QSize m_buttonSize{23, 22};
    bool m_drawDropDownArrows = false;
    std::vector<Button> m_buttons;
    // What the lock found: movable and floatable.
    std::optional<std::pair<bool, bool>> m_savedDocking;
};

// Font height and width of a toolbar combo box for a size class, base width
// and percentage (above 100 scales the width).
struct ToolBarComboGeometry
{
    int fontHeight = 16;
    double factor = 1.0;
    int width = 0;
};
ToolBarComboGeometry ComputeToolBarComboGeometry(gui::ButtonSize size, int baseWidth, int widthPercent);

class CDynamicComboBox : public QComboBox
{
public:
    CDynamicComboBox();
    ~CDynamicComboBox() override;

    // Places the combo box on the toolbar at the command's button.
    bool InsertToolBarComboBox(CDynamicToolBar* toolbar, UINT commandId, gui::ButtonSize size, int baseWidth,
                               int widthPercent, DWORD style);
    // The command's button is hidden and the combo box takes its place, width
    // pixels wide with a font of fontHeight pixels. False when the toolbar has
    // no such button.
    bool CreateInToolBar(CDynamicToolBar* toolbar, UINT commandId, int fontHeight, int width, DWORD style);
    // Refills the list (subclasses).
    virtual void Fill() = 0;
    // Item i gets data[i] when there is one, else i; the drop-down is made
    // wide enough for the texts, never narrower than the combo box.
    void Fill(const CStringArray& texts, const CDWordArray& data, bool redraw);
    void Fill(const CStringArray& texts, bool redraw);
    void Fill(const std::vector<std::string>& texts, bool redraw);
    void Destroy();

    int FontHeight() const { return m_fontHeight; }
    int MinDropWidth() const { return m_minDropWidth; }
    int DropDownWidth() const;

private:
    void FillTexts(const std::vector<QString>& texts, const std::vector<DWORD>& data, bool redraw);

    int m_fontHeight = 0;
    int m_minDropWidth = 0;
    QAction* m_action = nullptr;
    QAction* m_hiddenButton = nullptr;
};

// The dock bar of alignment flags, tested top, bottom, left, right; 0 none.
UINT DockBarIdFromStyle(DWORD alignment);
Qt::ToolBarArea ToolBarAreaFromDockBarId(UINT dockBarId);
// Places bar after neighbour in neighbour's line.
void DockToolBarRightOf(QMainWindow* frame, QToolBar* bar, QToolBar* leftNeighbour);
// Places bar at the start of a new line after neighbour's.
void DockToolBarBelow(QMainWindow* frame, QToolBar* bar, QToolBar* upperNeighbour);
// As DockToolBarRightOf, but nothing when the frame is narrower than the
// other bar's right edge plus the bar's width (a bar's own extent, not the
// stretch Qt gives the last bar of a line).
void DockToolBarAfter(QMainWindow* frame, QToolBar* bar, QToolBar* other);
} // namespace Vyk::UI::Customizable
