/*
 * Implements a dialog base class that remembers its place in the registry and adds opacity,
 * title-bar changes, menu commands, a size grip and hover notifications. SetRegistrySection names
 * the store; a save writes the layout version beside its record, and a restore first compares that
 * version, so records of another layout are ignored. Positions are kept as outer frames, not
 * client areas. OnInitDialog fills the menu and starts the hover timer, whose ticks reach
 * OnMouseEnter and OnMouseLeave through OnTimer.
 */
#include "ui/vdialog.h"

#include "core/crash_handler.h"
#include "core/desktop_helpers.h"
#include "core/number_text.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/system_metrics.h"
#include "platform/gui/window_frame.h"
#include "settings/vyk_registry.h"
#include "ui/dialog_placement.h"

#include <QtGui/QContextMenuEvent>
#include <QtGui/QCursor>
#include <QtGui/QWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSizeGrip>

#include <cstring>

namespace Vyk {
namespace {
constexpr int kHoverTimerId = 1;
constexpr int kHoverPeriodMs = 200;

RECT RectOf(const QRect& r)
{
    // A RECT ends one past the last pixel while QRect::right() is the last one, so the edges are
    // computed: 100 by 200 at (10, 20) gives {10, 20, 110, 220}.
    return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}
QRect QRectOf(const RECT& r)
{
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}
} // namespace

VDialog::VDialog()
{
    Construct();
}

VDialog::VDialog(UINT templateId, QWidget* parent, bool hoverTracking)
    : CDialog(templateId, parent), m_hoverTracking(hoverTracking)
{
    Construct();
}

VDialog::VDialog(const char*, QWidget* parent, bool hoverTracking) : CDialog(0, parent), m_hoverTracking(hoverTracking)
{
    Construct();
}

VDialog::~VDialog() = default;

void VDialog::Construct()
{
    // The timer is only prepared here; OnInitDialog starts it if hover tracking was asked for.
    m_hoverTimer.setInterval(kHoverPeriodMs);
    connect(&m_hoverTimer, &QTimer::timeout, this, [this] { OnTimer(kHoverTimerId); });
    m_sizeGrip = new QSizeGrip(this);
    m_cursorSource = [] { return QCursor::pos(); };
}

void VDialog::CreateRegistry(int product, int component)
{
    const CString application = GetApplicationName(true).c_str();
    m_registry = std::make_unique<CVYKRegistry>(application, m_section, product, component, HKEY_CURRENT_USER, FALSE);
}

void VDialog::SetRegistrySection(int product, int component, const char* section)
{
    // Stored before CreateRegistry, which reads it; a null section counts as an empty name.
    m_section = section ? section : "";
    m_registry.reset();
    CreateRegistry(product, component);
}

bool VDialog::ReadVersion()
{
    UINT version = 0;
    return m_registry && m_registry->ReadUInt("Version", version) && version == kDialogLayoutVersion;
}

// TRUE makes sure that a provider exists, with product and component 0 if none was set, and does
// not look at the version. FALSE creates nothing and tells whether the stored version fits.
BOOL VDialog::CheckRegistry(BOOL create)
{
    if (create) {
        if (!m_registry)
            CreateRegistry(0, 0);
        return TRUE;
    }
    return ReadVersion() ? TRUE : FALSE;
}

void VDialog::SavePlacement()
{
    const WINDOWPLACEMENT placement =
        MakeWindowPlacement(RectOf(gui::NormalFrameRect(*this)), isMinimized(), isMaximized());
    CheckRegistry(TRUE);
    m_registry->WriteUInt("Version", kDialogLayoutVersion);
    m_registry->WriteWindowPlacement(placement);
}

BOOL VDialog::RestorePlacement(BOOL force)
{
    if (!m_registry || !ReadVersion())
        return FALSE;
    WINDOWPLACEMENT placement;
    std::memset(&placement, 0, sizeof placement);
    if (!m_registry->ReadWindowPlacement(placement))
        return FALSE;
    // Without force, a stored frame smaller than the present one is refused, even by one pixel.
    if (!MayRestorePlacement(placement.rcNormalPosition, RectOf(gui::NormalFrameRect(*this)), force != FALSE))
        return FALSE;
    RECT normal = placement.rcNormalPosition;
    EnsureRectOnScreen(normal);
    // The record holds the frame, whose margins may not be known yet.
    gui::PlaceFrame(*this, QRectOf(normal));
    // The state changes only after the frame is placed, so the window has the stored normal frame
    // to return to.
    if (placement.showCmd == SW_SHOWMAXIMIZED)
        setWindowState(windowState() | Qt::WindowMaximized);
    else if (placement.showCmd == SW_SHOWMINIMIZED)
        setWindowState(windowState() | Qt::WindowMinimized);
    return TRUE;
}

void VDialog::SaveRectangle()
{
    // The rectangle of a hidden, minimised or maximised window is not recorded, so the earlier
    // record stays.
    if (!isVisible() || isMinimized() || isMaximized())
        return;
    const RECT rect = RectOf(gui::NormalFrameRect(*this));
    const std::int32_t values[4] = {rect.left, rect.top, rect.right, rect.bottom};
    CheckRegistry(TRUE);
    m_registry->WriteUInt("Version", kDialogLayoutVersion);
    m_registry->WriteBinary("Dialog Rectangle", values, sizeof values);
}

BOOL VDialog::RestoreRectangle()
{
    if (!m_registry || !ReadVersion())
        return FALSE;
    std::int32_t values[4] = {};
    if (!m_registry->ReadBinary("Dialog Rectangle", values, sizeof values))
        return FALSE;
    RECT rect{values[0], values[1], values[2], values[3]};
    // An empty or inverted rectangle is not applied: the window stays where it is and the call
    // still reports success.
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return TRUE;
    EnsureRectOnScreen(rect);
    gui::PlaceFrame(*this, QRectOf(rect));
    return TRUE;
}

BOOL VDialog::SetTransparency(int percent)
{
    if (percent == m_transparency)
        return TRUE;
    // Qt takes an opacity on every platform once the window exists; the
    // percentage is kept only when it was applied, so a failed call is
    // tried again by the next one.
    if (!windowHandle())
        return FALSE;
    // 50 percent gives alpha 128, an opacity of about 0.502. The percentage is kept as given, so
    // 250 is remembered as 250 although its alpha is clamped.
    setWindowOpacity(TransparencyAlpha(percent) / 255.0);
    m_transparency = percent;
    update();
    return TRUE;
}

void VDialog::ApplyFlags(Qt::WindowFlags flags)
{
    // Both are read first, because setWindowFlags hides the window and may change its frame.
    const bool shown = isVisible();
    const QRect frame = frameGeometry();
    setWindowFlags(flags);
    if (shown) {
        show();
        // The outer size stays as it was, whatever the frame now adds.
        const QRect newFrame = frameGeometry();
        const QRect client = geometry();
        move(frame.topLeft());
        // With margins of 2 pixels a 300 by 200 client area has a frame of 304 by 204; once the
        // frame is gone, the client area itself becomes 304 by 204.
        resize(frame.width() - (newFrame.width() - client.width()),
               frame.height() - (newFrame.height() - client.height()));
    }
}

void VDialog::ShowCaption(bool show)
{
    if (show == m_captionShown)
        return;
    m_captionShown = show;
    ApplyFlags(windowFlags().setFlag(Qt::FramelessWindowHint, !show));
}

void VDialog::RemoveCloseCommand()
{
    // CustomizeWindowHint turns off Qt's default title-bar hints, and WindowTitleHint keeps the
    // title.
    Qt::WindowFlags flags = windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    flags.setFlag(Qt::WindowCloseButtonHint, false);
    ApplyFlags(flags);
}

void VDialog::RemoveSizeCommands()
{
    Qt::WindowFlags flags = windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    flags.setFlag(Qt::WindowMaximizeButtonHint, false);
    ApplyFlags(flags);
}

void VDialog::AppendSystemMenuItem(SystemMenuItem item)
{
    if (item.stringId == 0 || item.commandId == 0)
        return;
    const CString text = LoadStringResource(item.stringId);
    if (text.IsEmpty())
        return;
    // Reached only once the text is known, so a rejected item leaves no stray separator.
    if (item.separatorBefore) {
        auto* separator = new QAction(this);
        separator->setSeparator(true);
        m_systemMenu.push_back(separator);
    }
    auto* action = new QAction(gui::ToQString(text), this);
    action->setData(item.commandId);
    const UINT command = item.commandId;
    connect(action, &QAction::triggered, this, [this, command] { gui::PostCommand(this, command, this); });
    m_systemMenu.push_back(action);
}

void VDialog::contextMenuEvent(QContextMenuEvent* event)
{
    if (m_systemMenu.empty()) {
        CDialog::contextMenuEvent(event);
        return;
    }
    // The menu only borrows the actions; the dialog owns them, so they can be shown again next
    // time.
    QMenu menu(this);
    for (QAction* action : m_systemMenu)
        menu.addAction(action);
    menu.exec(event->globalPos());
}

void VDialog::GetSizeGripRect(RECT* rect) const
{
    if (!rect)
        return;
    const int cx = gui::GetSystemMetrics(SM_CXHSCROLL);
    const int cy = gui::GetSystemMetrics(SM_CYVSCROLL);
    *rect = {width() - cx, height() - cy, width(), height()};
}

int VDialog::OnNcHitTest(QPoint screenPoint) const
{
    RECT grip;
    GetSizeGripRect(&grip);
    // The grip is in client coordinates and the point in screen coordinates, so the corner is
    // mapped before the comparison.
    const QRect square(mapToGlobal(QPoint(grip.left, grip.top)), QSize(grip.right - grip.left, grip.bottom - grip.top));
    return square.contains(screenPoint) ? HTBOTTOMRIGHT : HTCLIENT;
}

void VDialog::resizeEvent(QResizeEvent* event)
{
    CDialog::resizeEvent(event);
    RECT grip;
    GetSizeGripRect(&grip);
    m_sizeGrip->setGeometry(grip.left, grip.top, grip.right - grip.left, grip.bottom - grip.top);
    // Raised so that child widgets reaching into the corner do not cover the grip.
    m_sizeGrip->raise();
}

BOOL VDialog::OnInitDialog(SystemMenuItem first, SystemMenuItem second, SystemMenuItem third, SystemMenuItem fourth)
{
    for (const SystemMenuItem& item : {first, second, third, fourth})
        AppendSystemMenuItem(item);
    if (m_hoverTracking)
        m_hoverTimer.start();
    return CDialog::OnInitDialog();
}

BOOL VDialog::OnInitDialog()
{
    // Empty items carry ids of 0, which AppendSystemMenuItem skips.
    return OnInitDialog({}, {}, {}, {});
}

void VDialog::OnTimer(UINT)
{
    const bool inside = frameGeometry().contains(m_cursorSource());
    if (inside && !m_cursorInside) {
        // The flag changes before the callback, so a tick that arrives while OnMouseEnter still
        // runs does not report the entry twice.
        m_cursorInside = true;
        OnMouseEnter();
    } else if (!inside && m_cursorInside) {
        m_cursorInside = false;
        OnMouseLeave();
    }
}
} // namespace Vyk

#include "moc_vdialog.cpp"
