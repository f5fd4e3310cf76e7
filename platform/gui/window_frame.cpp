/*
 * Places windows by their outer frame although its margins are known only after the window system
 * has framed them. PlaceFrame turns a frame into a client rectangle with known or guessed margins;
 * after a guess it leaves the wanted frame with the window's FrameKeeper. That event filter waits
 * for FrameMargins to give something, then corrects the client rectangle once. NormalFrameRect
 * reads the frame back and prefers a placement that is still waiting. The margins seen last are
 * shared by all windows and serve as the next guess.
 */
#include "platform/gui/window_frame.h"

#include <QtCore/QEvent>
#include <QtCore/QMetaObject>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <optional>

namespace gui {

namespace window_frame_detail {

bool IsNormal(const QWidget& window)
{
    return (window.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) == 0;
}

// Null margins are final for such a window, not "not known yet"; callers use this to tell the two
// apart.
bool IsFrameless(const QWidget& window)
{
    return window.windowFlags().testFlag(Qt::FramelessWindowHint);
}

// The margins of the window framed last: the best guess for the next one.
QMargins& LastMargins()
{
    static QMargins margins;
    return margins;
}

// Empty means that the platform's own margins count.
std::optional<QMargins>& ReportedMargins()
{
    static std::optional<QMargins> margins;
    return margins;
}

// Keeps the top-left corner and grows to the least size if need be: a 300 by 200 frame at 0,0 with
// margins 8, 34, 8, 8 gives a client at 8,34 of 284 by 158, or 320 by 158 if the least width is
// 320.
QRect ClientOf(const QRect& frame, const QMargins& margins, const QSize& least)
{
    const QRect client = frame.marginsRemoved(margins);
    return {client.topLeft(), client.size().expandedTo(least)};
}

// Remembers, per window, the margins its frame had in the normal state and
// the frame rectangle it was placed at until the margins are known.
class FrameKeeper : public QObject
{
public:
    explicit FrameKeeper(QWidget& window) : QObject(&window), m_window(window)
    {
        setObjectName(QStringLiteral("FrameKeeper"));
        window.installEventFilter(this);
    }

    // The class declares no meta object of its own, so the object name is what identifies the
    // keeper; no other direct child of the window may bear it.
    static FrameKeeper* Find(const QWidget& window)
    {
        return window.findChild<FrameKeeper*>(QStringLiteral("FrameKeeper"), Qt::FindDirectChildrenOnly);
    }
    // Creates the keeper on first use. The window owns it as its child.
    static FrameKeeper& Of(QWidget& window)
    {
        FrameKeeper* keeper = Find(window);
        return keeper != nullptr ? *keeper : *new FrameKeeper(window);
    }

    void Expect(const QRect& frame, const QRect& client)
    {
        m_pending = frame;
        m_placedClient = client;
    }
    void Forget() { m_pending.reset(); }
    void FitOnFrame() { m_fitOnFrame = true; }
    // The frame asked for, while the window still stands as placed and the
    // margins were not seen yet.
    std::optional<QRect> Pending(const QRect& client) const
    {
        // A geometry that differs from the one noted at placement means the window was moved or
        // resized since, so the wanted frame no longer describes it.
        return client == m_placedClient ? m_pending : std::nullopt;
    }
    const QMargins& NormalMargins() const { return m_normalMargins; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != &m_window)
            return false;
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowActivate:
        case QEvent::ActivationChange:
        case QEvent::WindowStateChange: Update(); break;
        // The queued call has the keeper as its context, so Qt drops it if the window goes first.
        case QEvent::Paint:
            // A window system may tell the frame with no event of the
            // widget's own; it is painted once exposed. Not inside the paint.
            if (m_fitOnFrame && m_normalMargins.isNull())
                QMetaObject::invokeMethod(this, [this] { Update(); }, Qt::QueuedConnection);
            break;
        default: break;
        }
        return false;
    }

private:
    void Update()
    {
        // A maximised or full-screen window may have other margins, which must not be remembered
        // as those of the normal state.
        if (!m_window.isVisible() || !IsNormal(m_window))
            return;
        const QMargins margins = FrameMargins(m_window);
        if (margins.isNull())
            return;
        const bool first = m_normalMargins.isNull();
        m_normalMargins = margins;
        LastMargins() = margins;
        // A waiting placement was fitted to the screen already and goes first. The fit without one
        // happens only when margins are first seen, so a window the user moves later is left
        // alone.
        if (!m_pending) {
            if (first && m_fitOnFrame)
                FitFrame(margins);
            return;
        }
        // With a wanted frame of 800 by 600 at 100,100 and real margins 4, 30, 4, 4 the client
        // becomes 792 by 566 at 104,130, whatever was guessed before.
        const QRect client = ClientOf(*m_pending, margins, m_window.minimumSize());
        // Cleared before the geometry is set, because that sends move and resize events through
        // this same filter and Update runs again.
        m_pending.reset();
        if (m_window.geometry() != client)
            m_window.setGeometry(client);
    }

    void FitFrame(const QMargins& margins)
    {
        const QRect frame = m_window.geometry().marginsAdded(margins);
        const QRect fitted = FitFrameToScreen(frame);
        if (fitted != frame)
            m_window.setGeometry(ClientOf(fitted, margins, m_window.minimumSize()));
    }

    QWidget& m_window;
    bool m_fitOnFrame = false;
    std::optional<QRect> m_pending;
    QRect m_placedClient;
    // Null until the window has been seen framed in its normal state.
    QMargins m_normalMargins;
};

} // namespace window_frame_detail

QMargins FrameMargins(const QWidget& window)
{
    const QWindow* handle = window.windowHandle();
    // Without a native window there is no frame to ask about.
    if (handle == nullptr || handle->handle() == nullptr)
        return {};
    const QMargins platform = handle->frameMargins();
    if (const std::optional<QMargins>& reported = window_frame_detail::ReportedMargins()) {
        // The set margins replace a frame the platform has, they do not invent one: a window
        // without a platform frame stays without, and an unexposed one is not told yet.
        if (platform.isNull() || !handle->isExposed())
            return {};
        return *reported;
    }
    return platform;
}

void SetReportedFrameMargins(const QMargins& margins)
{
    window_frame_detail::ReportedMargins() = margins.isNull() ? std::nullopt : std::optional<QMargins>(margins);
}

QMargins ExpectedFrameMargins(const QWidget& window)
{
    const QMargins known = FrameMargins(window);
    if (!known.isNull() || window_frame_detail::IsFrameless(window))
        return known;
    if (!window_frame_detail::LastMargins().isNull())
        return window_frame_detail::LastMargins();
    // Thick borders and a title bar twice the style's own (a theme's title
    // at a large font); FitWhenFramed puts right a frame thicker still.
    constexpr int kBorder = 8;
    // A style title of 24 gives 48; one of 15 gives 30, raised to 34.
    const int title = 2 * QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
    return {kBorder, std::max(title, 34), kBorder, kBorder};
}

// Only sets a mark. It takes effect when the keeper first sees margins, so it must be called
// before the window is framed.
void FitWhenFramed(QWidget& window)
{
    window_frame_detail::FrameKeeper::Of(window).FitOnFrame();
}

QRect NormalFrameRect(const QWidget& window)
{
    namespace d = window_frame_detail;
    const bool normal = d::IsNormal(window);
    const QRect client = normal ? window.geometry() : window.normalGeometry();
    const d::FrameKeeper* keeper = d::FrameKeeper::Find(window);
    if (keeper != nullptr) {
        if (const std::optional<QRect> pending = keeper->Pending(window.geometry()))
            return *pending;
    }
    // Order of trust: the present margins if the window is normal, then those remembered from its
    // normal state, and last whatever frame it has now.
    QMargins margins = normal ? FrameMargins(window) : QMargins();
    if (margins.isNull() && keeper != nullptr)
        margins = keeper->NormalMargins();
    if (margins.isNull())
        margins = FrameMargins(window);
    return client.marginsAdded(margins);
}

QRect FitFrameToScreen(const QRect& frame)
{
    // Null when the centre lies on no screen, as after a monitor was unplugged.
    const QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return frame;
    const QRect area = screen->availableGeometry();
    const int width = std::min(frame.width(), area.width());
    const int height = std::min(frame.height(), area.height());
    // QRect's right() is the last pixel inside, hence the + 1: on an area 1920 wide from 0, a
    // frame 800 wide may start at 1920 - 800 = 1120 at most. The size is cut to the area first,
    // since std::clamp needs an upper bound not below the lower one.
    const int left = std::clamp(frame.left(), area.left(), area.right() + 1 - width);
    const int top = std::clamp(frame.top(), area.top(), area.bottom() + 1 - height);
    return {left, top, width, height};
}

void PlaceFrame(QWidget& window, const QRect& frame)
{
    namespace d = window_frame_detail;
    const QRect fitted = FitFrameToScreen(frame);
    d::FrameKeeper& keeper = d::FrameKeeper::Of(window);
    const QMargins known = FrameMargins(window);
    if (!known.isNull() || d::IsFrameless(window)) {
        // An earlier placement still waiting would otherwise be applied later, over this one.
        keeper.Forget();
        window.setGeometry(d::ClientOf(fitted, known, window.minimumSize()));
        return;
    }
    const QRect client = d::ClientOf(fitted, ExpectedFrameMargins(window), window.minimumSize());
    if (!window.testAttribute(Qt::WA_WState_Created)) {
        // Not made yet: the position given is the frame's, which every
        // window manager honours.
        window.move(fitted.topLeft());
        window.resize(client.size());
    } else {
        window.setGeometry(client);
    }
    // Comes last and notes the geometry Qt really gave, which size limits may have changed;
    // Pending compares against exactly this.
    keeper.Expect(fitted, window.geometry());
}

} // namespace gui
