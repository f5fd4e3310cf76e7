/*
 * Carries requests to the desktop through Qt and turns the answers into Windows-style types such
 * as CString, RECT and DWORD. The free functions keep no state here and ask Qt at the time of the
 * call. Redirected-process messages take a longer path: the sender's thread copies the output and
 * queues a closure, and the receiver's thread later runs the handler. The window object and its
 * queued closures share one state block, which tells a late closure whether it may still run.
 */
#include "ui/desktop_services.h"

#include "core/desktop_helpers.h"
#include "core/file_functions.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/window_stack.h"

#include <QtCore/QMetaObject>
#include <QtCore/QMimeData>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtGui/QClipboard>
#include <QtGui/QDesktopServices>
#include <QtGui/QFontDatabase>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <atomic>
#include <cstdlib>
#include <string>

void CopyTextToClipboard(const CString& text)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(gui::ToQString(text));
}

void PasteTextFromClipboard(CString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    const QMimeData* data = clipboard->mimeData();
    // QClipboard::text() gives an empty string when there is no text, so without this test an
    // image on the clipboard would wipe the caller's text.
    if (!data || !data->hasText())
        return;
    text = gui::FromQString(clipboard->text());
}

int ActivateWindowByClass(const char* className, bool activate)
{
    if (!className)
        return 0;
    const QString wanted = QString::fromUtf8(className);
    // Hidden top-level widgets are in this list too, so 1 says that the widget exists, not that it
    // is on screen.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() != wanted && QString::fromLatin1(window->metaObject()->className()) != wanted)
            continue;
        if (activate) {
            if (window->isMinimized())
                window->showNormal();
            gui::RaiseWindow(*window);
            window->activateWindow();
        }
        return 1;
    }
    return 0;
}

namespace {
// What ShellExecute answers for success and for a failed open.
constexpr int kShellOpened = 42;

int OpenAddressOfSetting(const char* variable)
{
    const char* address = std::getenv(variable);
    if (!address || !*address)
        return 0;
    return QDesktopServices::openUrl(QUrl(QString::fromUtf8(address))) ? kShellOpened : 0;
}
} // namespace

int OpenWebSite()
{
    return OpenAddressOfSetting("VYK_WEB_SITE");
}
int OpenServiceDesk()
{
    return OpenAddressOfSetting("VYK_SERVICE_DESK");
}

void CollectFonts(FontCollectionTarget& target, bool fullNames)
{
    for (const QString& family : QFontDatabase::families()) {
        const DWORD type = QFontDatabase::isSmoothlyScalable(family) ? TRUETYPE_FONTTYPE
                           : QFontDatabase::isBitmapScalable(family) ? RASTER_FONTTYPE
                                                                     : DEVICE_FONTTYPE;
        if (!fullNames) {
            CollectFontFaceName(gui::FromQString(family), type, target);
            continue;
        }
        // One entry per style: family "Foo" with Regular and Bold gives "Foo Regular" and "Foo
        // Bold"; a family without styles adds nothing.
        for (const QString& style : QFontDatabase::styles(family))
            CollectFontFullName(gui::FromQString(family + QLatin1Char(' ') + style), type, target);
    }
}

CString CompactPathToWidth(const char* path, QWidget* widget, int width)
{
    if (!widget)
        return CString(path ? path : "");
    if (width == -1)
        width = widget->contentsRect().width() - 4;
    const QFontMetrics metrics(widget->font());
    return CompactPathToWidth(
        path, [&](const CString& text) { return metrics.horizontalAdvance(gui::ToQString(text)); }, width);
}

namespace Vyk::UI {
namespace {
RECT RectFromQRect(const QRect& r)
{
    // right and bottom lie one past the last pixel: x 0 and width 1920 give right 1920, where
    // QRect::right() would give 1919.
    return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}

DisplayLayout LayoutOfScreens()
{
    DisplayLayout layout;
    for (const QScreen* screen : QGuiApplication::screens()) {
        layout.monitors.push_back(RectFromQRect(screen->geometry()));
        layout.workAreas.push_back(RectFromQRect(screen->availableGeometry()));
    }
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        layout.primary = {primary->geometry().width(), primary->geometry().height()};
    return layout;
}
} // namespace

void InstallDisplayLayoutProvider()
{
    SetDisplayLayoutProvider(LayoutOfScreens);
}

struct QtRedirecterWindow::State
{
    // The state is owned jointly by the window and its queued closures, so it outlives the window
    // while a message is pending. The QPointer turns null when the receiver is destroyed.
    QPointer<QObject> receiver;
    Handler handler;
    std::atomic<bool> open{true};
};

QtRedirecterWindow::QtRedirecterWindow(QObject* receiver, Handler handler) : m_state(std::make_shared<State>())
{
    m_state->receiver = receiver;
    m_state->handler = std::move(handler);
}

QtRedirecterWindow::~QtRedirecterWindow()
{
    m_state->open = false;
}

void QtRedirecterWindow::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    QObject* receiver = m_state->receiver.data();
    if (!receiver || !m_state->open)
        return;
    // The caller's buffer need only last for this call: wParam bytes are copied from the address
    // in lParam, which needs no terminating zero.
    std::string text;
    if (message == WM_REDIRECTER_OUTPUT && lParam != 0)
        text.assign(reinterpret_cast<const char*>(lParam), static_cast<std::size_t>(wParam));
    QMetaObject::invokeMethod(
        receiver,
        [state = m_state, message, wParam, lParam, text = std::move(text)] {
            // Tested again at delivery, since the window or the receiver may have gone while the
            // message waited.
            if (!state->open || !state->receiver)
                return;
            // The pointer is to the closure's own copy and is valid only during the handler call;
            // other messages pass lParam on unchanged.
            const LPARAM argument = message == WM_REDIRECTER_OUTPUT ? reinterpret_cast<LPARAM>(text.c_str()) : lParam;
            state->handler(message, wParam, argument);
        },
        Qt::QueuedConnection);
}
} // namespace Vyk::UI
