#pragma once
// The two panes of Tallyvane's main window: the status pane (rows painted
// into a back picture at each refresh, copied on paint; as tall as its rows,
// inside a scroll area, values cut to the width with the full text as a
// tooltip) and the message pane (the controller's log, filtered by the three
// show options).
#include "frame/message_pane.h"
#include "controller/windows/status_rows.h"

#include <QtCore/QTimer>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

#include <array>

class CControllerState;
class CProjectSettings;

namespace tallyvane {

// Hints of the views.
inline constexpr int kHintTick = 1;
inline constexpr int kHintOptions = 102;
inline constexpr int kHintFirstEvent = 106;
inline constexpr int kHintSocketReset = 108;

// The theme colours of one colour index.
struct StatusColors
{
    QColor background;
    QColor label;
    QColor value;
    QColor alert;
    QColor theme18;

    bool operator==(const StatusColors&) const = default;
};
// The contrast every text of the status pane has to its background.
inline constexpr double kLeastTextContrast = 4.5;
// From the project's palette (colour of theme n = GetS52Color(n)); index 0 to
// 5; each text colour made readable on the background.
StatusColors StatusColorsOf(const CProjectSettings& project, int colorIndex);
// Font sizes are kept between 12 and 24.
int ClampFontSize(int size);

// The scroll area the status pane lives in: every row stays reachable
// however small the window or large the font.
QWidget* MakeStatusScrollArea(CTallyvaneView* view, QWidget* parent);

class CTallyvaneView : public QWidget
{
    Q_OBJECT

public:
    CTallyvaneView(CControllerState& state, CProjectSettings& project, QWidget* parent = nullptr);

    // Reacts to an update hint (refresh, first event, socket reset).
    void OnUpdate(int hint);
    // Renders every row into the back picture, unless the rows, colours,
    // font and size are those of the picture.
    void Refresh();
    void SetFontSize(int size);
    int FontSize() const { return m_fontSize; }
    const std::vector<StatusRow>& Rows() const { return m_rows; }
    const QPixmap& BackPicture() const { return m_back; }
    bool IsResetTimerRunning() const { return m_resetTimer.isActive(); }
    // How often the back picture was rendered.
    int Refreshes() const { return m_refreshes; }
    // The wheel's step (delta > 0 forward); true when the size changed.
    bool OnMouseWheel(int delta);
    const StatusColors& Colors() const { return m_colors; }
    int ColorIndex() const { return m_colorIndex; }
    // The height every row needs at the current font size.
    int ContentHeight() const { return m_contentHeight; }
    // The full text of the row at y when its value is shown cut, else empty.
    QString ElidedRowText(int y) const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    CControllerState& m_state;
    CProjectSettings& m_project;
    int m_fontSize = 16;
    int m_colorIndex = 0;
    bool m_firstEventSeen = false;
    bool m_drawn = false;
    int m_refreshes = 0;
    StatusColors m_colors;
    QPixmap m_back;
    // What the back picture was rendered with, besides the rows.
    QFont m_backFont;
    StatusColors m_backColors;
    std::vector<StatusRow> m_rows;
    int m_contentHeight = 0;
    // Rows drawn cut: top, bottom and full text.
    struct ElidedRow
    {
        int top;
        int bottom;
        QString text;
    };
    std::vector<ElidedRow> m_elided;
    QTimer m_resetTimer;
};

class CCommandSocketView : public frame::CMessagePaneView
{
    Q_OBJECT

public:
    CCommandSocketView(CControllerState& state, QWidget* parent = nullptr);
    QStringList Lines() const;

protected:
    void Refresh() override;

private:
    CControllerState& m_state;
};

// A log line passes unless its tag's show switch is off; untagged lines
// always pass.
bool LogLineShown(const CString& line, bool info, bool error, bool debug);

} // namespace tallyvane
