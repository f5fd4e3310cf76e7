#include "platform/gui/window_frame.h"

#include <QtCore/QEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <optional>

namespace gui {

namespace window_frame_detail {

bool IsNormal(const QWidget& window)
{
    return (window.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) == 0;
}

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

    static FrameKeeper* Find(const QWidget& window)
    {
        return window.findChild<FrameKeeper*>(QStringLiteral("FrameKeeper"), Qt::FindDirectChildrenOnly);
    }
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
    // The frame asked for, while the window still stands as placed and the
    // margins were not seen yet.
    std::optional<QRect> Pending(const QRect& client) const
    {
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
        default: break;
        }
        return false;
    }

private:
    void Update()
    {
        if (!m_window.isVisible() || !IsNormal(m_window))
            return;
        const QMargins margins = FrameMargins(m_window);
        if (margins.isNull())
            return;
        m_normalMargins = margins;
        LastMargins() = margins;
        if (!m_pending)
            return;
        const QRect client = ClientOf(*m_pending, margins, m_window.minimumSize());
        m_pending.reset();
        if (m_window.geometry() != client)
            m_window.setGeometry(client);
    }

    QWidget& m_window;
    std::optional<QRect> m_pending;
    QRect m_placedClient;
    QMargins m_normalMargins;
};

} // namespace window_frame_detail

QMargins FrameMargins(const QWidget& window)
{
    const QWindow* handle = window.windowHandle();
    if (handle == nullptr || handle->handle() == nullptr)
        return {};
    return handle->frameMargins();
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
    QMargins margins = normal ? FrameMargins(window) : QMargins();
    if (margins.isNull() && keeper != nullptr)
        margins = keeper->NormalMargins();
    if (margins.isNull())
        margins = FrameMargins(window);
    return client.marginsAdded(margins);
}

QRect FitFrameToScreen(const QRect& frame)
{
    const QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return frame;
    const QRect area = screen->availableGeometry();
    const int width = std::min(frame.width(), area.width());
    const int height = std::min(frame.height(), area.height());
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
        keeper.Forget();
        window.setGeometry(d::ClientOf(fitted, known, window.minimumSize()));
        return;
    }
    const QMargins guess = d::LastMargins();
    const QRect client = d::ClientOf(fitted, guess, window.minimumSize());
    if (!window.testAttribute(Qt::WA_WState_Created)) {
        // Not made yet: the position given is the frame's, which every
        // window manager honours.
        window.move(fitted.topLeft());
        window.resize(client.size());
    } else {
        window.setGeometry(client);
    }
    keeper.Expect(fitted, window.geometry());
}

} // namespace gui
