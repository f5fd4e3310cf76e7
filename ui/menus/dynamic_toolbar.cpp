/*
 * Provides a Qt toolbar driven like a native one: buttons are found by command id or index, take
 * their pictures from image lists, and user actions reach other windows as posted messages. The
 * bar keeps its own button list beside Qt's actions, and the size, image and arrow setters both
 * store their value and walk that list, so they work before or after buttons are added. The combo
 * box stands in for an existing button, which must therefore be added first. Free functions map
 * size classes to pixels and place one bar next to another in a main window.
 */
#include "ui/menus/dynamic_toolbar.h"

#include "platform/gui/cdialog.h"
#include "platform/gui/posted_message.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/system_metrics.h"
#include "ui/menus/menu_drawing.h"

#include <QtGui/QContextMenuEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>

#include <algorithm>
#include <cmath>

namespace Vyk::UI::Customizable {

QSize ToolBarImageSize(gui::ButtonSize size)
{
    switch (size) {
    case gui::ButtonSizeMedium: return {24, 24};
    case gui::ButtonSizeLarge: return {32, 32};
    case gui::ButtonSizeExtraLarge: return {48, 48};
    case gui::ButtonSizeHuge: return {64, 64};
    default: return {16, 15};
    }
}

// Each size is the image size of the same class plus 7 pixels both ways, for example 24x24 images
// in 31x31 buttons and 16x15 images in 23x22. A change to one table needs the same change in the
// other.
QSize ToolBarButtonSize(gui::ButtonSize size)
{
    switch (size) {
    case gui::ButtonSizeMedium: return {31, 31};
    case gui::ButtonSizeLarge: return {39, 39};
    case gui::ButtonSizeExtraLarge: return {55, 55};
    case gui::ButtonSizeHuge: return {71, 71};
    default: return {23, 22};
    }
}

// Inverse of ToolBarImageSize by width. Widths between two classes fall to the lower one, so 40
// gives the large class, and 0, which GetImageWidth returns when there are no images, gives the
// small one.
gui::ButtonSize SizeClassFromImageWidth(int width)
{
    if (width >= 64)
        return gui::ButtonSizeHuge;
    if (width >= 48)
        return gui::ButtonSizeExtraLarge;
    if (width >= 32)
        return gui::ButtonSizeLarge;
    if (width >= 24)
        return gui::ButtonSizeMedium;
    return gui::ButtonSizeSmall;
}

COLORREF ToolBarFaceColor(COLORREF face)
{
    // Brightens one channel by a tenth, cut to a whole number and capped at 255 so that it can't
    // spill into the next channel when the three are packed again: 212 becomes 233, 240 becomes
    // 255.
    auto up = [](DWORD x) { return std::min<DWORD>(255, static_cast<DWORD>(x * 1.1)); };
    return up(face & 0xFF) | (up((face >> 8) & 0xFF) << 8) | (up((face >> 16) & 0xFF) << 16);
}

std::vector<QLine> GripperDashes(QSize window, QRect client)
{
    std::vector<QLine> dashes;
    // A client area pushed in further from the left than from the top means the grip is at the
    // left edge, so short horizontal dashes are stacked down it; otherwise they run along the top.
    // Six pixels stay free at both ends: a window 22 high gets dashes at y 6, 8, 10, 12 and 14,
    // and one of 12 or less gets none.
    if (client.left() > client.top()) {
        for (int y = 6; y < window.height() - 6; y += 2)
            dashes.emplace_back(3, y, 7, y);
    } else {
        for (int x = 6; x < window.width() - 6; x += 2)
            dashes.emplace_back(x, 3, x, 7);
    }
    return dashes;
}

CDynamicToolBar::CDynamicToolBar(QWidget* parent) : QToolBar(parent), m_parent(parent)
{
    setIconSize(QSize(16, 15));
}

CDynamicToolBar::~CDynamicToolBar() = default;

bool CDynamicToolBar::CreateEx(QWidget* parent, UINT id)
{
    // hideEvent posts to this stored parent, not to parentWidget(). A null parent is stored too,
    // but leaves the Qt parent as it was.
    m_parent = parent;
    if (parent && parentWidget() != parent)
        setParent(parent);
    m_controlId = id;
    // QMainWindow's saveState and restoreState recognise toolbars by object name, so the name has
    // to stay the same for the same id.
    setObjectName(QStringLiteral("ToolBar%1").arg(id));
    gui::SetControlId(this, static_cast<int>(id));
    return true;
}

void CDynamicToolBar::SetSizes(QSize button, QSize image)
{
    // Kept for AddButton, which gives the same fixed size to buttons added later. Separators have
    // no QToolButton, so the cast leaves them out.
    m_buttonSize = button;
    setIconSize(image);
    for (Button& b : m_buttons)
        if (QToolButton* tool = qobject_cast<QToolButton*>(widgetForAction(b.action)))
            tool->setFixedSize(button);
}

void CDynamicToolBar::SetImageLists(const gui::ImageList* normal, const gui::ImageList* hot,
                                    const gui::ImageList* disabled)
{
    // The bar makes list objects of its own, so it doesn't hold on to the caller's pointers. A
    // null argument drops the list held for that state.
    m_normalImages = normal ? std::make_unique<gui::ImageList>(*normal) : nullptr;
    m_hotImages = hot ? std::make_unique<gui::ImageList>(*hot) : nullptr;
    m_disabledImages = disabled ? std::make_unique<gui::ImageList>(*disabled) : nullptr;
    for (Button& b : m_buttons)
        ApplyButtonIcon(b);
}

// Copies one picture from the given lists into the bar's own, using the same index on both sides,
// so the two sets must be numbered alike. Unless all six lists exist nothing changes, which keeps
// the three states of a button in step. Several buttons may share the index, and each gets a new
// icon.
void CDynamicToolBar::ReplaceButtonImage(const gui::ImageList* normal, const gui::ImageList* hot,
                                         const gui::ImageList* disabled, int index)
{
    if (!m_normalImages || !m_hotImages || !m_disabledImages || !normal || !hot || !disabled)
        return;
    m_normalImages->Replace(index, normal->GetImage(index));
    m_hotImages->Replace(index, hot->GetImage(index));
    m_disabledImages->Replace(index, disabled->GetImage(index));
    for (Button& b : m_buttons)
        if (b.imageIndex == index)
            ApplyButtonIcon(b);
}

int CDynamicToolBar::GetImageWidth() const
{
    if (!m_normalImages || m_normalImages->GetImageCount() == 0)
        return 0;
    return m_normalImages->GetImageSize().width();
}

void CDynamicToolBar::ApplyButtonIcon(Button& button)
{
    if (!button.action || button.imageIndex < 0)
        return;
    // Built from nothing each time, so no pixmap of an earlier list survives. A state whose list
    // is absent or too short adds nothing, and QIcon then derives that state from the pixmaps it
    // does have.
    QIcon icon;
    auto add = [&](const gui::ImageList* list, QIcon::Mode mode) {
        if (list && button.imageIndex < list->GetImageCount())
            icon.addPixmap(list->GetImage(button.imageIndex), mode);
    };
    add(m_normalImages.get(), QIcon::Normal);
    add(m_hotImages.get(), QIcon::Active);
    add(m_disabledImages.get(), QIcon::Disabled);
    button.action->setIcon(icon);
}

void CDynamicToolBar::ApplyPopupMode(Button& button)
{
    if (button.kind != kButtonDropDown && button.kind != kButtonDropDownArrows)
        return;
    // With arrows on, the arrow is a separate part of the button that opens the menu at once; with
    // arrows off, the menu opens only when the button is held down, and a plain click still
    // triggers the command.
    if (QToolButton* tool = qobject_cast<QToolButton*>(widgetForAction(button.action)))
        tool->setPopupMode(m_drawDropDownArrows ? QToolButton::MenuButtonPopup : QToolButton::DelayedPopup);
}

QAction* CDynamicToolBar::AddButton(UINT commandId, int imageIndex, int kind)
{
    Button button;
    button.commandId = commandId;
    button.kind = kind;
    // A kind other than these three becomes a separator with command id 0, whatever id was passed.
    // The stored kind remains the one passed in, so code looking for separators can't rely on it
    // alone.
    if (kind != kButtonPlain && kind != kButtonDropDown && kind != kButtonDropDownArrows) {
        button.commandId = 0;
        button.action = addSeparator();
        m_buttons.push_back(button);
        return button.action;
    }
    button.imageIndex = imageIndex;
    button.action = addAction(QString());
    button.action->setData(QVariant::fromValue(commandId));
    // The action doesn't own its menu; the bar does, as its parent. The menu starts empty.
    if (kind != kButtonPlain)
        button.action->setMenu(new QMenu(this));
    // The tool button exists only once addAction has run, so its size can't be set earlier.
    if (QToolButton* tool = qobject_cast<QToolButton*>(widgetForAction(button.action)))
        tool->setFixedSize(m_buttonSize);
    ApplyButtonIcon(button);
    m_buttons.push_back(button);
    ApplyPopupMode(m_buttons.back());
    return button.action;
}

void CDynamicToolBar::SetDrawDropDownArrows(bool draw)
{
    m_drawDropDownArrows = draw;
    for (Button& b : m_buttons)
        ApplyPopupMode(b);
}

UINT CDynamicToolBar::GetButtonId(int index) const
{
    return index >= 0 && index < GetButtonCount() ? m_buttons[index].commandId : 0;
}

int CDynamicToolBar::GetButtonImage(int index) const
{
    return index >= 0 && index < GetButtonCount() ? m_buttons[index].imageIndex : -1;
}

QAction* CDynamicToolBar::GetButtonAction(int index) const
{
    return index >= 0 && index < GetButtonCount() ? m_buttons[index].action : nullptr;
}

QToolButton* CDynamicToolBar::GetToolButton(int index) const
{
    return qobject_cast<QToolButton*>(widgetForAction(GetButtonAction(index)));
}

int CDynamicToolBar::CommandToIndex(UINT commandId) const
{
    // Both separator tests are needed: AddButton also makes separators for unknown kinds, which
    // don't equal kButtonSeparator. The first match wins if a command appears twice.
    for (int i = 0; i < GetButtonCount(); ++i)
        if (m_buttons[i].commandId == commandId && m_buttons[i].kind != kButtonSeparator &&
            !m_buttons[i].action->isSeparator())
            return i;
    return -1;
}

bool CDynamicToolBar::DeleteButton(int index)
{
    if (index < 0 || index >= GetButtonCount())
        return false;
    QAction* action = m_buttons[index].action;
    // The entry leaves the list before its action is deleted, so the list never holds a dead
    // pointer. Later buttons move down one index, while their image indexes stay the same.
    m_buttons.erase(m_buttons.begin() + index);
    removeAction(action);
    delete action;
    return true;
}

bool CDynamicToolBar::GetButtonIds(std::vector<UINT>& out) const
{
    // Earlier contents of the output are dropped. With separators skipped, positions in the result
    // aren't button indexes: for 10, separator, 20 the id 20 is at position 1 but its button index
    // is 2.
    out.clear();
    for (const Button& b : m_buttons)
        if (!b.action->isSeparator())
            out.push_back(b.commandId);
    return true;
}

QMenu* CDynamicToolBar::CreateContextMenu()
{
    if (m_customizeMessage == 0)
        return nullptr;
    auto* menu = new QMenu(this);
    // The menu deletes itself when closed, so a caller must not keep the pointer after showing it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* item = menu->addAction(QStringLiteral("Customize this toolbar"));
    item->setData(QVariant::fromValue(kCustomizeToolBarCommand));
    menu->setDefaultAction(item);
    // Copied into the lambda, so the menu sends the message and id that were set when it was
    // created. The bar is the connection's context object, so the connection ends with it.
    const UINT message = m_customizeMessage;
    const UINT id = m_controlId;
    // Queued: the main window handles it after the menu has gone.
    QObject::connect(item, &QAction::triggered, this,
                     [message, id] { gui::PostMessage(gui::GetMainWindow(), message, 0, static_cast<LPARAM>(id)); });
    return menu;
}

void CDynamicToolBar::contextMenuEvent(QContextMenuEvent* event)
{
    // Accepted even when there is no menu to show; otherwise the event would go on to the main
    // window, which offers its own list of toolbars. popup returns at once, without waiting for a
    // choice.
    event->accept();
    if (QMenu* menu = CreateContextMenu())
        menu->popup(event->globalPos());
}

void CDynamicToolBar::hideEvent(QHideEvent* event)
{
    QToolBar::hideEvent(event);
    // Any hide while floating posts the message, whether the user or code caused it; hiding a
    // docked bar posts nothing. The control id tells the receiver which bar it was.
    if (isFloating() && m_closedMessage != 0)
        gui::PostMessage(m_parent, m_closedMessage, 0, static_cast<LPARAM>(m_controlId));
}

void CDynamicToolBar::closeEvent(QCloseEvent* event)
{
    // The bar is hidden by its frame, never closed by a close request to itself.
    event->ignore();
}

void CDynamicToolBar::paintEvent(QPaintEvent* event)
{
    QToolBar::paintEvent(event);
    QPainter painter(this);
    const QColor face = ToQColor(ToolBarFaceColor(gui::GetSysColor(COLOR_BTNFACE)));
    const QColor shadow = ToQColor(gui::GetSysColor(COLOR_BTNSHADOW));
    const QMargins m = contentsMargins();
    const QRect client = rect().marginsRemoved(m);
    const int W = width(), H = height();
    // These four strips cover only the margins around the contents. QRect's right() and bottom()
    // name the last pixel inside, hence the + 1 for the strips beyond them.
    painter.fillRect(QRect(0, 0, client.left(), H), face);
    painter.fillRect(QRect(client.right() + 1, 0, W - client.right() - 1, H), face);
    painter.fillRect(QRect(0, 0, W, client.top()), face);
    painter.fillRect(QRect(0, client.bottom() + 1, W, H - client.bottom() - 1), face);
    painter.setPen(QPen(shadow, 1));
    if (isMovable()) {
        // Only the larger inset matters here: 12 on the left makes GripperDashes choose the left
        // edge, 12 on top the upper edge. Bars locked by LockDocking aren't movable and so show no
        // grip.
        const QRect gripClient = orientation() == Qt::Horizontal ? QRect(12, 0, W - 12, H) : QRect(0, 12, W, H - 12);
        // Dashes are given with an exclusive end, but QPainter draws the end point as well, so it
        // is pulled back by one: 3 to 7 paints pixels 3 to 6.
        for (const QLine& dash : GripperDashes(size(), gripClient))
            painter.drawLine(dash.p1(), dash.p2() - QPoint(dash.dx() ? 1 : 0, dash.dy() ? 1 : 0));
    }
    painter.drawLine(0, 0, W, 0);
    painter.drawLine(0, H - 2, W, H - 2);
}

bool CDynamicToolBar::LockDocking(bool lock, QMainWindow* frame)
{
    if (!frame || frame->toolBarArea(this) == Qt::NoToolBarArea)
        return false;
    if (lock) {
        if (isFloating())
            frame->addToolBar(Qt::TopToolBarArea, this);
        // Saved by the first lock only. A second lock would otherwise record the already locked
        // state, and unlocking would then leave the bar fixed.
        if (!m_savedDocking)
            m_savedDocking = std::make_pair(isMovable(), isFloatable());
        setMovable(false);
        setFloatable(false);
        return true;
    }
    // Unlocking a bar that isn't locked changes nothing and reports false.
    if (!m_savedDocking)
        return false;
    if (isFloating())
        frame->addToolBar(Qt::TopToolBarArea, this);
    setMovable(m_savedDocking->first);
    setFloatable(m_savedDocking->second);
    m_savedDocking.reset();
    return true;
}

ToolBarComboGeometry ComputeToolBarComboGeometry(gui::ButtonSize size, int baseWidth, int widthPercent)
{
    ToolBarComboGeometry g;
    switch (size) {
    case gui::ButtonSizeMedium:
        g.fontHeight = 24;
        g.factor = 1.6;
        break;
    case gui::ButtonSizeLarge:
        g.fontHeight = 32;
        g.factor = 2.0;
        break;
    case gui::ButtonSizeExtraLarge:
        g.fontHeight = 48;
        g.factor = 3.2;
        break;
    default:
        g.fontHeight = 16;
        g.factor = 1.0;
        break;
    }
    // Only the part of the width beyond 16 is scaled, then 20 is added. For the large class with
    // base 116 and 150 percent: 100 * 2.0 + 20 = 220, then 1.5 * 220 = 330. Percentages of 100 or
    // less have no effect.
    g.width = static_cast<int>((baseWidth - 16) * g.factor + 20.0);
    if (widthPercent > 100)
        g.width = static_cast<int>(widthPercent / 100.0 * g.width);
    return g;
}

CDynamicComboBox::CDynamicComboBox() = default;

CDynamicComboBox::~CDynamicComboBox() = default;

bool CDynamicComboBox::InsertToolBarComboBox(CDynamicToolBar* toolbar, UINT commandId, gui::ButtonSize size,
                                             int baseWidth, int widthPercent, DWORD style)
{
    const ToolBarComboGeometry g = ComputeToolBarComboGeometry(size, baseWidth, widthPercent);
    return CreateInToolBar(toolbar, commandId, g.fontHeight, g.width, style);
}

bool CDynamicComboBox::CreateInToolBar(CDynamicToolBar* toolbar, UINT commandId, int fontHeight, int width,
                                       DWORD /*style*/)
{
    m_fontHeight = fontHeight;
    m_minDropWidth = width;
    if (!toolbar)
        return false;
    const int index = toolbar->CommandToIndex(commandId);
    if (index < 0)
        return false;
    // The button is hidden, not deleted: it marks where the box goes, CommandToIndex still finds
    // it, and Destroy can show it again.
    m_hiddenButton = toolbar->GetButtonAction(index);
    m_hiddenButton->setVisible(false);
    // The height is the font's cell height, as a window font's is, and the
    // box may not be taller than the toolbar's buttons: a pixel size equal to
    // it made the box outgrow its toolbar and cut its text.
    QFont font = QApplication::font();
    font.setStyleHint(QFont::SansSerif);
    const int buttonHeight = toolbar->ButtonSize().height();
    int pixels = std::max(1, fontHeight);
    // Tries smaller fonts until both the text and the box fit. The font has to be set on the box
    // in each round because sizeHint depends on it. If nothing larger fits, 6 pixels is used
    // without a check; a toolbar with no button height limits only the text.
    for (; pixels > 6; --pixels) {
        font.setPixelSize(pixels);
        setFont(font);
        if (QFontMetrics(font).height() <= fontHeight && (buttonHeight <= 0 || sizeHint().height() <= buttonHeight))
            break;
    }
    font.setPixelSize(pixels);
    setFont(font);
    setEditable(false);
    setFixedWidth(width);
    gui::SetControlId(this, static_cast<int>(commandId));
    // Inserted right before the hidden button, so the box appears in its place. The toolbar takes
    // ownership of the box, but its own button list doesn't record it, so button indexes don't
    // shift.
    m_action = toolbar->insertWidget(m_hiddenButton, this);
    m_action->setVisible(true);
    return true;
}

void CDynamicComboBox::FillTexts(const std::vector<QString>& texts, const std::vector<DWORD>& data, bool redraw)
{
    // With redraw false, updates are still off on return, and the caller has to turn them on again
    // after its last change.
    setUpdatesEnabled(false);
    clear();
    if (!texts.empty()) {
        const QFontMetrics metrics(font());
        const int average = metrics.averageCharWidth();
        int largest = 0;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            addItem(texts[i]);
            largest = std::max(largest, metrics.horizontalAdvance(texts[i]) + 2 * average);
            // An item without a data value gets its own index: three texts with data {7} carry 7,
            // 1 and 2.
            setItemData(count() - 1, QVariant::fromValue<DWORD>(i < data.size() ? data[i] : static_cast<DWORD>(i)));
        }
        if (largest > 0) {
            // The list is as wide as its longest text plus two average characters, but no narrower
            // than the width given at creation. A text of 80 with an average of 6 needs 92, so a
            // minimum of 100 wins.
            view()->setMinimumWidth(std::max(largest, m_minDropWidth));
        } else if (m_minDropWidth > 0) {
            view()->setMinimumWidth(m_minDropWidth);
        }
    }
    if (redraw) {
        setUpdatesEnabled(true);
        update();
    }
}

void CDynamicComboBox::Fill(const CStringArray& texts, const CDWordArray& data, bool redraw)
{
    std::vector<QString> q;
    for (INT_PTR i = 0; i < texts.GetSize(); ++i)
        q.push_back(gui::ToQString(texts[i]));
    std::vector<DWORD> d;
    for (INT_PTR i = 0; i < data.GetSize(); ++i)
        d.push_back(data[i]);
    FillTexts(q, d, redraw);
}

void CDynamicComboBox::Fill(const CStringArray& texts, bool redraw)
{
    // With no data values, FillTexts stores each item's index as its data.
    Fill(texts, CDWordArray(), redraw);
}

void CDynamicComboBox::Fill(const std::vector<std::string>& texts, bool redraw)
{
    std::vector<QString> q;
    for (const std::string& t : texts)
        q.push_back(QString::fromStdString(t));
    FillTexts(q, {}, redraw);
}

void CDynamicComboBox::Destroy()
{
    // Swaps the visibility back without deleting anything; the box and its action stay in the
    // toolbar, hidden.
    if (m_hiddenButton)
        m_hiddenButton->setVisible(true);
    if (m_action)
        m_action->setVisible(false);
    hide();
}

int CDynamicComboBox::DropDownWidth() const
{
    return view()->minimumWidth();
}

UINT DockBarIdFromStyle(DWORD alignment)
{
    // If several alignment bits are set, the first test that matches decides, in the order top,
    // bottom, left, right. The 0 returned for none of them becomes the top area in
    // ToolBarAreaFromDockBarId.
    if (alignment & CBRS_ALIGN_TOP)
        return AFX_IDW_DOCKBAR_TOP;
    if (alignment & CBRS_ALIGN_BOTTOM)
        return AFX_IDW_DOCKBAR_BOTTOM;
    if (alignment & CBRS_ALIGN_LEFT)
        return AFX_IDW_DOCKBAR_LEFT;
    if (alignment & CBRS_ALIGN_RIGHT)
        return AFX_IDW_DOCKBAR_RIGHT;
    return 0;
}

Qt::ToolBarArea ToolBarAreaFromDockBarId(UINT id)
{
    switch (id) {
    case AFX_IDW_DOCKBAR_TOP: return Qt::TopToolBarArea;
    case AFX_IDW_DOCKBAR_BOTTOM: return Qt::BottomToolBarArea;
    case AFX_IDW_DOCKBAR_LEFT: return Qt::LeftToolBarArea;
    case AFX_IDW_DOCKBAR_RIGHT: return Qt::RightToolBarArea;
    default: return Qt::TopToolBarArea;
    }
}

namespace {
// The toolbar that follows bar in its area, in the frame's order; null when
// bar is the last one.
QToolBar* NextToolBarInArea(QMainWindow* frame, QToolBar* bar)
{
    const Qt::ToolBarArea area = frame->toolBarArea(bar);
    const QList<QToolBar*> bars = frame->findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly);
    QToolBar* next = nullptr;
    // The frame keeps its bars in layout order; positions give that order once
    // laid out, the child order before.
    std::vector<QToolBar*> inArea;
    // Floating bars are left out because they hold no place in the line that another bar could be
    // inserted before.
    for (QToolBar* b : bars)
        if (b != bar && frame->toolBarArea(b) == area && !b->isFloating())
            inArea.push_back(b);
    bool after = false;
    for (QToolBar* b : bars) {
        if (b == bar) {
            after = true;
            continue;
        }
        if (after && std::find(inArea.begin(), inArea.end(), b) != inArea.end()) {
            next = b;
            break;
        }
    }
    return next;
}

void PlaceToolBarAfter(QMainWindow* frame, QToolBar* bar, QToolBar* neighbour, bool newLine)
{
    Qt::ToolBarArea area = frame->toolBarArea(neighbour);
    if (area == Qt::NoToolBarArea)
        area = Qt::TopToolBarArea;
    // Taken out before the search, so that bar can't be found as its own successor. removeToolBar
    // also hides it, which is why show() is called at the end.
    frame->removeToolBar(bar);
    QToolBar* next = NextToolBarInArea(frame, neighbour);
    if (!next) {
        // At the end of the area the break must come before the bar is added; when inserting, the
        // bar must be in place first, since insertToolBarBreak needs a bar to put the break in
        // front of.
        if (newLine)
            frame->addToolBarBreak(area);
        frame->addToolBar(area, bar);
    } else {
        frame->insertToolBar(next, bar);
        if (newLine)
            frame->insertToolBarBreak(bar);
    }
    bar->show();
}
} // namespace

void DockToolBarRightOf(QMainWindow* frame, QToolBar* bar, QToolBar* leftNeighbour)
{
    if (frame && bar && leftNeighbour)
        PlaceToolBarAfter(frame, bar, leftNeighbour, false);
}

void DockToolBarBelow(QMainWindow* frame, QToolBar* bar, QToolBar* upperNeighbour)
{
    if (frame && bar && upperNeighbour)
        PlaceToolBarAfter(frame, bar, upperNeighbour, true);
}

void DockToolBarAfter(QMainWindow* frame, QToolBar* bar, QToolBar* other)
{
    if (!frame || !bar || !other)
        return;
    // A bar's own extent: the last bar of a line is stretched over the rest of it.
    const int otherRight = other->x() + other->sizeHint().width();
    // The bar moves only if it fits in full, counting the larger of its current and preferred
    // widths. If the other bar ends at 300 and this one needs 180, a frame of 480 is enough and
    // one of 479 leaves everything as it was.
    if (frame->width() < otherRight + std::max(bar->width(), bar->sizeHint().width()))
        return;
    PlaceToolBarAfter(frame, bar, other, false);
}
} // namespace Vyk::UI::Customizable
