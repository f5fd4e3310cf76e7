/*
 * Answers the Windows visual-style calls on top of Qt: a small drawer paints explorer-bar and edit
 * parts with the application's style and palette, and a wrapper class stands in front of it. A
 * call goes through a function slot that Resolve fills once, with the drawer's function or with
 * one that returns a fallback. A slot holding a drawer function still checks Live on each call, so
 * the classic look can be chosen while the program runs. Slots, open handles, the version probe
 * and the cached style answer are process-wide and kept without locks, so the calls belong on one
 * thread.
 */
#include "ui/taskpane/theme_wrapper.h"

#include "platform/gui/system_metrics.h"
#include "ui/menus/bitmap_menu.h"
#include "ui/menus/menu_drawing.h"

#include <QtCore/QPointer>
#include <QtGui/QFontMetrics>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOption>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

namespace Vyk::UI {
// What a theme handle points to. RealOpenThemeData allocates it and RealCloseThemeData deletes it;
// in between, the kind decides which part numbers mean something.
struct ThemeClass
{
    enum class Kind { ExplorerBar, Edit };
    Kind kind;
    // Turns null by itself when the widget is destroyed, so a handle that outlives its window
    // passes a null widget to the style and not a dangling one.
    QPointer<QWidget> window;
};

namespace themewrap {
// Counts slot fills over the whole run; ReloadForTests leaves it as it is, so readers compare two
// values.
int g_lookups = 0;
// The cached answer of UsesStandardXpStyle: -1 not asked yet, 0 no, 1 yes.
int g_xpStyle = -1;

// A local static, so it exists on first use, whatever the order in which process-wide objects are
// built. An empty function means that no probe is set.
CUxThemeWrapper::VersionProbe& Probe()
{
    static CUxThemeWrapper::VersionProbe probe;
    return probe;
}

// Every filled function slot, so a reload can empty them.
std::vector<std::function<void()>>& SlotResetters()
{
    static std::vector<std::function<void()>> resetters;
    return resetters;
}

// Holds the handles opened and not yet closed; Valid treats membership here as the test of a
// handle.
std::set<HTHEME>& OpenHandles()
{
    static std::set<HTHEME> handles;
    return handles;
}

// Asked when the wrapper is built and on a reload, and the answer is kept in m_module. A change of
// the look in between is seen by Live instead.
bool ModuleAvailable()
{
    return !CBitmapMenu::IsClassicThemeSelected();
}

// The library answers only while it is loaded, an application runs and the
// classic look has not been asked for since.
bool Live()
{
    // The cast gives null when there is no application object or just a QCoreApplication without
    // widgets. The drawer needs a QApplication for its style, palette and font.
    return UxTheme().IsLoaded() && qobject_cast<QApplication*>(QCoreApplication::instance()) &&
           !CBitmapMenu::IsClassicThemeSelected();
}

// Looks the pointer up without reading through it, so a handle already closed can be asked about.
// The drawer's functions call this before they touch the handle's fields.
bool Valid(HTHEME theme)
{
    return theme && OpenHandles().count(theme) != 0;
}

struct Export
{
    const char* name;
    CUxThemeWrapper::Proc address;
};
// The exports of the library, filled below once their functions exist; a
// name outside it resolves to the fallback.
const std::vector<Export>& Exports();

// Compares names exactly, case included. The result points into the static export table and stays
// good for the rest of the run.
const Export* FindExport(const char* name)
{
    for (const Export& e : Exports())
        if (std::strcmp(e.name, name) == 0)
            return &e;
    return nullptr;
}

bool Exported(const char* name)
{
    return FindExport(name) != nullptr;
}

// Fills a slot on its first call: the library's function when it is loaded
// and exports the name, else one that answers the fallback.
template <typename R, typename... A>
std::function<R(A...)>& Resolve(std::function<R(A...)>& slot, const char* name, R fallback, R (*real)(A...))
{
    // An empty slot means first use, or first use since a reload. Filling it is the one place
    // where the lookup counter moves.
    if (!slot) {
        ++g_lookups;
        // Three things must hold for the real function: the drawer has one (VYK_THEME_FIXED passes
        // null), the library counts as loaded, and the export table has the name. The lambda then
        // asks Live on each call, while a slot filled with the fallback stays that way until a
        // reload.
        if (real && UxTheme().IsLoaded() && Exported(name))
            slot = [real, fallback](A... args) { return Live() ? real(args...) : fallback; };
        else
            slot = [fallback](A...) { return fallback; };
        // The resetter keeps a reference to the slot, so a slot must have static storage; a slot
        // on the stack would be gone when ReloadForTests runs the resetter.
        SlotResetters().push_back([&slot] { slot = nullptr; });
    }
    return slot;
}

// The right and bottom of a RECT lie outside it, while a QRect made from two points includes the
// second. Building from a size keeps the extent: {0, 0, 120, 40} becomes 120 by 40, with right()
// at 119.
QRect ToQRect(const RECT& r)
{
    return QRect(QPoint(r.left, r.top), QSize(r.right - r.left, r.bottom - r.top));
}

// A COLORREF has red in its lowest byte, the reverse of Qt's packed colour, so the channels are
// taken out one by one.
QColor FromRef(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// A negative count means the text ends at its null character; otherwise exactly count units are
// taken. Null text gives an empty string.
QString TextOf(const WCHAR* text, int count)
{
    if (!text)
        return {};
    if (count < 0)
        return QString::fromUtf16(text);
    return QString::fromUtf16(text, count);
}

// The parts' margins between the background and its content.
struct Margins
{
    ThemeClass::Kind kind;
    int part;
    int left, top, right, bottom;
};
// Also the list of parts that can carry text or content: DrawThemeText and GetThemeTextExtent
// refuse a part with no row, so the all-zero row of the header background matters. With the group
// head's 10 and 30, a head from 0 to 240 has its content from 10 to 210.
constexpr Margins kMargins[] = {
    {ThemeClass::Kind::ExplorerBar, EBP_HEADERBACKGROUND, 0, 0, 0, 0},
    {ThemeClass::Kind::ExplorerBar, EBP_NORMALGROUPBACKGROUND, 12, 0, 12, 0},
    {ThemeClass::Kind::ExplorerBar, EBP_NORMALGROUPCOLLAPSE, 2, 2, 2, 2},
    {ThemeClass::Kind::ExplorerBar, EBP_NORMALGROUPEXPAND, 2, 2, 2, 2},
    {ThemeClass::Kind::ExplorerBar, EBP_NORMALGROUPHEAD, 10, 0, 30, 0},
    {ThemeClass::Kind::Edit, EP_EDITTEXT, 2, 2, 2, 2},
};

// Reads the handle's kind, so callers test Valid first; they put both tests in one condition or
// return before this call.
const Margins* MarginsOf(HTHEME theme, int part)
{
    for (const Margins& m : kMargins)
        if (m.kind == theme->kind && m.part == part)
            return &m;
    return nullptr;
}

// The explorer bar's group head is the one part in bold. Drawing, measuring and GetThemeFont share
// this choice, so a measured width fits the text that is drawn.
QFont FontOf(HTHEME theme, int part)
{
    QFont font = QApplication::font();
    if (theme->kind == ThemeClass::Kind::ExplorerBar && part == EBP_NORMALGROUPHEAD)
        font.setBold(true);
    return font;
}

int AlignmentOf(DWORD flags)
{
    // Left and top are the defaults, as in Win32, where their flags are zero. DT_CENTER wins if
    // DT_RIGHT is set too.
    int align = Qt::AlignLeft;
    if (flags & DT_CENTER)
        align = Qt::AlignHCenter;
    else if (flags & DT_RIGHT)
        align = Qt::AlignRight;
    // The vertical flags count just for a single line, again as in Win32; a block of lines starts
    // at the top even when DT_VCENTER is given.
    if (flags & DT_SINGLELINE) {
        if (flags & DT_VCENTER)
            align |= Qt::AlignVCenter;
        else if (flags & DT_BOTTOM)
            align |= Qt::AlignBottom;
        else
            align |= Qt::AlignTop;
    } else {
        align |= Qt::AlignTop;
    }
    return align;
}

// The text as it fits: one line cut with an ellipsis, or each line of a
// block cut on its own.
QString Fitted(const QString& text, DWORD flags, const QFontMetrics& metrics, int width)
{
    // Without the ellipsis flag nothing is cut, but a single line still has its line breaks turned
    // into spaces. The copy is needed because replace changes the string it is called on.
    if (!(flags & DT_END_ELLIPSIS))
        return (flags & DT_SINGLELINE) ? QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')) : text;
    if (flags & DT_SINGLELINE)
        return metrics.elidedText(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')), Qt::ElideRight, width);
    // The lines are cut apart and joined again, so a long first line loses its own end and the
    // lines after it survive.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = metrics.elidedText(line, Qt::ElideRight, width);
    return lines.join(QLatin1Char('\n'));
}

HTHEME RealOpenThemeData(QWidget* window, const WCHAR* classList)
{
    // The first known name in the list wins, so BUTTON;EXPLORERBAR opens the explorer bar. A null
    // or empty list gives one empty name, matches nothing and returns null.
    const QStringList names = TextOf(classList, -1).split(QLatin1Char(';'));
    for (const QString& raw : names) {
        const QString name = raw.trimmed();
        ThemeClass::Kind kind;
        if (name.compare(QLatin1String("EXPLORERBAR"), Qt::CaseInsensitive) == 0)
            kind = ThemeClass::Kind::ExplorerBar;
        else if (name.compare(QLatin1String("edit"), Qt::CaseInsensitive) == 0)
            kind = ThemeClass::Kind::Edit;
        else
            continue;
        auto* theme = new ThemeClass{kind, window};
        // From here on the handle passes Valid. The caller owns it and gives it back through
        // CloseThemeData.
        OpenHandles().insert(theme);
        return theme;
    }
    return nullptr;
}

HRESULT RealCloseThemeData(HTHEME theme)
{
    if (!Valid(theme))
        return E_FAIL;
    // Taken out of the set before the delete, so the set holds no freed pointer and a second close
    // of the same handle gets E_FAIL.
    OpenHandles().erase(theme);
    delete theme;
    return S_OK;
}

void DrawGroupButton(QPainter& dc, QStyle* style, const QPalette& palette, QWidget* window, const QRect& box,
                     bool collapse, bool hot)
{
    // The antialiasing, pens and brushes for the circle end at the restore below, so the arrow is
    // drawn with the settings the caller had.
    dc.save();
    dc.setRenderHint(QPainter::Antialiasing, true);
    // Half a pixel in on each side puts a one pixel outline on pixel centres and keeps it inside
    // the box.
    const QRectF circle = QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5);
    dc.setPen(palette.color(hot ? QPalette::Dark : QPalette::Mid));
    dc.setBrush(palette.color(hot ? QPalette::Light : QPalette::Base));
    dc.drawEllipse(circle);
    if (hot) {
        // Raised: a light rim at the top left.
        dc.setPen(QPen(palette.color(QPalette::Base), 1));
        dc.setBrush(Qt::NoBrush);
        // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock. The rim
        // starts at 45 degrees, upper right, and runs 180 degrees over the top and the left side
        // to the lower left.
        dc.drawArc(circle.adjusted(1, 1, -1, -1), 45 * 16, 180 * 16);
    }
    dc.restore();
    QStyleOption option;
    option.palette = palette;
    option.state = QStyle::State_Enabled;
    // A quarter of the width on each side, but at least 2: a 20 by 20 box gets an inset of 5 and
    // an arrow of 10 by 10, while a box 6 wide gets 2.
    const int inset = std::max(2, box.width() / 4);
    option.rect = box.adjusted(inset, inset, -inset, -inset);
    style->drawPrimitive(collapse ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown, &option, &dc,
                         window);
}

HRESULT RealDrawThemeBackground(HTHEME theme, QPainter* dc, int part, int state, const RECT* rect, const RECT* clip)
{
    // Refused before the painter is touched. The window is not tested, as a handle may have none.
    if (!Valid(theme) || !dc || !rect)
        return E_FAIL;
    QStyle* style = QApplication::style();
    const QPalette palette = QApplication::palette();
    const QRect r = ToQRect(*rect);
    QWidget* window = theme->window.data();
    dc->save();
    // Intersecting keeps a clip the caller has already set; this one can narrow it but not widen
    // it.
    if (clip)
        dc->setClipRect(ToQRect(*clip), Qt::IntersectClip);
    // An unknown part sets this and does not return at once, because the restore at the end has to
    // match the save above.
    HRESULT result = S_OK;
    if (theme->kind == ThemeClass::Kind::Edit) {
        if (part == EP_EDITTEXT) {
            QStyleOptionFrame option;
            option.rect = r;
            option.palette = palette;
            option.state = QStyle::State_Enabled | QStyle::State_Sunken;
            option.lineWidth = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, window);
            option.midLineWidth = 0;
            style->drawPrimitive(QStyle::PE_PanelLineEdit, &option, dc, window);
        } else {
            result = E_FAIL;
        }
    } else {
        switch (part) {
        case EBP_HEADERBACKGROUND: {
            const COLORREF highlight = gui::GetSysColor(COLOR_HIGHLIGHT);
            QLinearGradient gradient(r.topLeft(), r.bottomLeft());
            // The highlight colour is tinted by 0.55 at the top edge and 0.85 at the bottom, so
            // the header follows the system colours.
            gradient.setColorAt(0, FromRef(TintColor(highlight, 0.55)));
            gradient.setColorAt(1, FromRef(TintColor(highlight, 0.85)));
            dc->fillRect(r, gradient);
            break;
        }
        case EBP_NORMALGROUPBACKGROUND:
            dc->fillRect(r, palette.color(QPalette::Base));
            dc->setPen(palette.color(QPalette::Mid));
            dc->setBrush(Qt::NoBrush);
            // With a one pixel pen drawRect covers one pixel more than the rectangle's size.
            // Shrinking by 1 keeps the right and bottom border inside the part: 120 by 40 is
            // passed as 119 by 39.
            dc->drawRect(r.adjusted(0, 0, -1, -1));
            break;
        case EBP_NORMALGROUPHEAD: {
            QStyleOptionButton option;
            option.rect = r;
            option.palette = palette;
            option.state = QStyle::State_Enabled | QStyle::State_Raised;
            // Filled first, so that pixels the style's button panel leaves unpainted still get the
            // button colour.
            dc->fillRect(r, palette.color(QPalette::Button));
            style->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, dc, window);
            break;
        }
        // State 2 is the hot look and other values draw the plain button. The remaining parts do
        // not look at the state.
        case EBP_NORMALGROUPCOLLAPSE:
        case EBP_NORMALGROUPEXPAND:
            DrawGroupButton(*dc, style, palette, window, r, part == EBP_NORMALGROUPCOLLAPSE, state == 2);
            break;
        default: result = E_FAIL; break;
        }
    }
    dc->restore();
    return result;
}

HRESULT RealGetThemeBackgroundContentRect(HTHEME theme, QPainter*, int part, int, const RECT* bounds, RECT* content)
{
    if (!Valid(theme) || !bounds || !content)
        return E_FAIL;
    // On failure the out-rectangle is left alone. For the normal group background, bounds of {0,
    // 0, 120, 40} give a content of {12, 0, 108, 40}.
    const Margins* m = MarginsOf(theme, part);
    if (!m)
        return E_FAIL;
    *content = RECT{bounds->left + m->left, bounds->top + m->top, bounds->right - m->right, bounds->bottom - m->bottom};
    return S_OK;
}

HRESULT RealDrawThemeText(HTHEME theme, QPainter* dc, int part, int, const WCHAR* text, int count, DWORD flags,
                          DWORD flags2, const RECT* rect)
{
    // A part without a margins row cannot carry text, so the table is the gate here and in
    // RealGetThemeTextExtent.
    if (!Valid(theme) || !dc || !rect || !MarginsOf(theme, part))
        return E_FAIL;
    const QFont font = FontOf(theme, part);
    const QRect r = ToQRect(*rect);
    // The cut uses the same font that is set on the painter below; measuring with another would
    // put the ellipsis in the wrong place.
    const QString shown = Fitted(TextOf(text, count), flags, QFontMetrics(font), r.width());
    QPalette palette = QApplication::palette();
    const bool header = theme->kind == ThemeClass::Kind::ExplorerBar && part == EBP_NORMALGROUPHEAD;
    const QPalette::ColorRole role = header ? QPalette::ButtonText : QPalette::Text;
    dc->save();
    dc->setFont(font);
    // 1 is the grey-text flag.
    QApplication::style()->drawItemText(dc, r, AlignmentOf(flags), palette, flags2 != 1, shown, role);
    dc->restore();
    return S_OK;
}

HRESULT RealGetThemeTextExtent(HTHEME theme, QPainter*, int part, int, const WCHAR* text, int count, DWORD flags,
                               const RECT* bounds, RECT* extent)
{
    if (!Valid(theme) || !extent || !MarginsOf(theme, part))
        return E_FAIL;
    const QFontMetrics metrics(FontOf(theme, part));
    // Without bounds the extent starts at 0, 0 and the width is 100000, in effect no limit, so the
    // ellipsis flag has nothing to cut in ordinary text.
    const RECT box = bounds ? *bounds : RECT{0, 0, 0, 0};
    const int width = bounds ? box.right - box.left : 100000;
    const QString shown = Fitted(TextOf(text, count), flags, metrics, width);
    // As the pane's own text measure: the widest line, a line spacing a line.
    const QStringList lines = shown.split(QLatin1Char('\n'));
    // The widest line, held to the available width, gives the right edge, and the number of lines
    // gives the bottom. With bounds {5, 7, 1000, 1000} and three lines the result starts at 5, 7
    // and is three line spacings high. Empty text still counts as one line of no width.
    int widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    *extent = RECT{box.left, box.top, box.left + std::min(widest, width),
                   box.top + static_cast<int>(lines.size()) * metrics.lineSpacing()};
    return S_OK;
}

HRESULT RealGetThemeFont(HTHEME theme, QPainter*, int part, int, int property, QFont* font)
{
    // TMT_FONT is the one property answered, and just for the explorer bar's group background and
    // head. Otherwise the caller's font is not written.
    if (!Valid(theme) || !font || property != TMT_FONT || theme->kind != ThemeClass::Kind::ExplorerBar ||
        (part != EBP_NORMALGROUPBACKGROUND && part != EBP_NORMALGROUPHEAD))
        return E_FAIL;
    *font = FontOf(theme, part);
    return S_OK;
}

// Can say TRUE flatly, because Resolve gives the fallback FALSE whenever Live fails. It serves
// both IsThemeActive and IsAppThemed.
BOOL RealIsAppThemed()
{
    return TRUE;
}

COLORREF RealGetThemeSysColor(HTHEME, int colorId)
{
    return gui::GetSysColor(colorId);
}

void CopyOut(const std::u16string& text, WCHAR* buffer, int size)
{
    if (!buffer || size <= 0)
        return;
    // The size includes the terminating null, so at most size - 1 characters are copied:
    // NormalSize into a buffer of 8 becomes NormalS. The check above keeps the subtraction from
    // going below zero.
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
    std::copy_n(text.begin(), n, buffer);
    buffer[n] = 0;
}

HRESULT RealGetCurrentThemeName(WCHAR* themeFile, int maxFile, WCHAR* colorName, int maxColor, WCHAR* sizeName,
                                int maxSize)
{
    const CUxThemeWrapper::VersionProbe& probe = Probe();
    // The probe is asked anew on each call and nothing is cached here. Without a probe the scheme
    // name comes out empty, and the call still succeeds.
    const std::u16string scheme = probe ? probe().colorScheme : std::u16string();
    CopyOut(QApplication::style()->name().toStdU16String(), themeFile, maxFile);
    CopyOut(scheme, colorName, maxColor);
    CopyOut(u"NormalSize", sizeName, maxSize);
    return S_OK;
}
template <typename F>
CUxThemeWrapper::Proc AsProc(F* function)
{
    // Gives functions of different signatures one type for the table. Whoever takes an address out
    // has to cast it back to the exact signature before calling it.
    return reinterpret_cast<CUxThemeWrapper::Proc>(function);
}

const std::vector<Export>& Exports()
{
    // A name here must equal the one its method passes to VYK_THEME_CALL; on a mismatch Resolve
    // finds no export and the method gives its fallback even with the library loaded.
    static const std::vector<Export> exports = {
        {"OpenThemeData", AsProc(RealOpenThemeData)},
        {"CloseThemeData", AsProc(RealCloseThemeData)},
        {"DrawThemeBackground", AsProc(RealDrawThemeBackground)},
        {"DrawThemeText", AsProc(RealDrawThemeText)},
        {"GetThemeBackgroundContentRect", AsProc(RealGetThemeBackgroundContentRect)},
        {"GetThemeTextExtent", AsProc(RealGetThemeTextExtent)},
        {"GetThemeFont", AsProc(RealGetThemeFont)},
        {"IsThemeActive", AsProc(RealIsAppThemed)},
        {"IsAppThemed", AsProc(RealIsAppThemed)},
        {"GetThemeSysColor", AsProc(RealGetThemeSysColor)},
        {"GetCurrentThemeName", AsProc(RealGetCurrentThemeName)},
    };
    return exports;
}
} // namespace themewrap

// Runs before main, through g_loadedAtStart, so no application object can be counted on yet; that
// is why Live looks for one on each call.
CUxThemeWrapper::CUxThemeWrapper() : m_module(themewrap::ModuleAvailable()) {}

CUxThemeWrapper::~CUxThemeWrapper()
{
    m_module = false;
}

CUxThemeWrapper& CUxThemeWrapper::Instance()
{
    static CUxThemeWrapper wrapper;
    return wrapper;
}

namespace themewrap {
// Constructed before main, as the program's other process-wide objects.
const bool g_loadedAtStart = (CUxThemeWrapper::Instance(), true);
} // namespace themewrap

// Each use makes its own static slot, whose signature follows the real function. Resolve deduces
// the return type from the slot, the fallback and the function together, so the fallback must have
// exactly that type, hence HTHEME(nullptr) and BOOL(FALSE). The macro ends in a return and has to
// be the last statement of its method.
#define VYK_THEME_CALL(name, fallback, real, ...)                                                                     \
    static std::function<decltype(real)> slot;                                                                       \
    return themewrap::Resolve(slot, name, fallback, real)(__VA_ARGS__)

// Null means either that the list has no known class or that the theme is off. A handle that is
// not null must go to CloseThemeData.
HTHEME CUxThemeWrapper::OpenThemeData(QWidget* window, const WCHAR* classList)
{
    VYK_THEME_CALL("OpenThemeData", HTHEME(nullptr), themewrap::RealOpenThemeData, window, classList);
}

HRESULT CUxThemeWrapper::CloseThemeData(HTHEME theme)
{
    VYK_THEME_CALL("CloseThemeData", E_FAIL, themewrap::RealCloseThemeData, theme);
}

HRESULT CUxThemeWrapper::DrawThemeBackground(HTHEME theme, QPainter* dc, int part, int state, const RECT* rect,
                                             const RECT* clip)
{
    VYK_THEME_CALL("DrawThemeBackground", E_FAIL, themewrap::RealDrawThemeBackground, theme, dc, part, state, rect,
                   clip);
}

HRESULT CUxThemeWrapper::DrawThemeText(HTHEME theme, QPainter* dc, int part, int state, const WCHAR* text, int count,
                                       DWORD flags, DWORD flags2, const RECT* rect)
{
    VYK_THEME_CALL("DrawThemeText", E_FAIL, themewrap::RealDrawThemeText, theme, dc, part, state, text, count, flags,
                   flags2, rect);
}

HRESULT CUxThemeWrapper::GetThemeBackgroundContentRect(HTHEME theme, QPainter* dc, int part, int state,
                                                       const RECT* bounds, RECT* content)
{
    VYK_THEME_CALL("GetThemeBackgroundContentRect", E_FAIL, themewrap::RealGetThemeBackgroundContentRect, theme, dc,
                   part, state, bounds, content);
}

// The painter plays no part in the result; the measure comes from the part's font alone.
HRESULT CUxThemeWrapper::GetThemeTextExtent(HTHEME theme, QPainter* dc, int part, int state, const WCHAR* text,
                                            int count, DWORD flags, const RECT* bounds, RECT* extent)
{
    VYK_THEME_CALL("GetThemeTextExtent", E_FAIL, themewrap::RealGetThemeTextExtent, theme, dc, part, state, text,
                   count, flags, bounds, extent);
}

HRESULT CUxThemeWrapper::GetThemeFont(HTHEME theme, QPainter* dc, int part, int state, int property, QFont* font)
{
    VYK_THEME_CALL("GetThemeFont", E_FAIL, themewrap::RealGetThemeFont, theme, dc, part, state, property, font);
}

BOOL CUxThemeWrapper::IsThemeActive()
{
    VYK_THEME_CALL("IsThemeActive", BOOL(FALSE), themewrap::RealIsAppThemed);
}

BOOL CUxThemeWrapper::IsAppThemed()
{
    VYK_THEME_CALL("IsAppThemed", BOOL(FALSE), themewrap::RealIsAppThemed);
}

// The handle is not looked at, so null will do. With the theme off the answer is white, whatever
// colour was asked for.
COLORREF CUxThemeWrapper::GetThemeSysColor(HTHEME theme, int colorId)
{
    VYK_THEME_CALL("GetThemeSysColor", COLORREF(0xFFFFFF), themewrap::RealGetThemeSysColor, theme, colorId);
}

HRESULT CUxThemeWrapper::GetCurrentThemeName(WCHAR* themeFile, int maxFile, WCHAR* colorName, int maxColor,
                                             WCHAR* sizeName, int maxSize)
{
    VYK_THEME_CALL("GetCurrentThemeName", E_FAIL, themewrap::RealGetCurrentThemeName, themeFile, maxFile, colorName,
                   maxColor, sizeName, maxSize);
}

// The library exports the rest, but the drawer knows nothing for them: they
// answer as the missing library would.
#define VYK_THEME_FIXED(name, result, ...)                                                                            \
    static std::function<result(__VA_ARGS__)> slot;                                                                  \
    return themewrap::Resolve(slot, name, fallbackValue, static_cast<result (*)(__VA_ARGS__)>(nullptr))

HRESULT CUxThemeWrapper::GetThemeBackgroundExtent(HTHEME theme, QPainter* dc, int part, int state, const RECT* content,
                                                  RECT* extent)
{
    // VYK_THEME_FIXED picks up fallbackValue by name, so it must be declared before the macro is
    // used. The macro stops after Resolve's result, and the second pair of brackets calls it with
    // the arguments.
    const HRESULT fallbackValue = E_FAIL;
    VYK_THEME_FIXED("GetThemeBackgroundExtent", HRESULT, HTHEME, QPainter*, int, int, const RECT*, RECT*)(
        theme, dc, part, state, content, extent);
}

HRESULT CUxThemeWrapper::GetThemeColor(HTHEME theme, int part, int state, int property, COLORREF* color)
{
    // The colour is not written, so a caller must test the result before using it. This holds for
    // the out-arguments of the other fixed methods too.
    const HRESULT fallbackValue = E_FAIL;
    VYK_THEME_FIXED("GetThemeColor", HRESULT, HTHEME, int, int, int, COLORREF*)(theme, part, state, property, color);
}

HRESULT CUxThemeWrapper::GetThemeMetric(HTHEME theme, QPainter* dc, int part, int state, int property, int* value)
{
    const HRESULT fallbackValue = E_FAIL;
    VYK_THEME_FIXED("GetThemeMetric", HRESULT, HTHEME, QPainter*, int, int, int, int*)(theme, dc, part, state,
                                                                                       property, value);
}

HRESULT CUxThemeWrapper::GetThemeInt(HTHEME theme, int part, int state, int property, int* value)
{
    const HRESULT fallbackValue = E_FAIL;
    VYK_THEME_FIXED("GetThemeInt", HRESULT, HTHEME, int, int, int, int*)(theme, part, state, property, value);
}

HRESULT CUxThemeWrapper::GetThemeBool(HTHEME theme, int part, int state, int property, BOOL* value)
{
    const HRESULT fallbackValue = E_FAIL;
    VYK_THEME_FIXED("GetThemeBool", HRESULT, HTHEME, int, int, int, BOOL*)(theme, part, state, property, value);
}

HRESULT CUxThemeWrapper::DrawThemeEdge(HTHEME theme, QPainter* dc, int part, int state, const RECT* rect, UINT edge,
                                       UINT flags, RECT* content)
{
    const HRESULT fallbackValue = E_FAIL;
    VYK_THEME_FIXED("DrawThemeEdge", HRESULT, HTHEME, QPainter*, int, int, const RECT*, UINT, UINT, RECT*)(
        theme, dc, part, state, rect, edge, flags, content);
}

HRESULT CUxThemeWrapper::DrawThemeParentBackground(QWidget* window, QPainter* dc, const RECT* rect)
{
    const HRESULT fallbackValue = E_FAIL;
    VYK_THEME_FIXED("DrawThemeParentBackground", HRESULT, QWidget*, QPainter*, const RECT*)(window, dc, rect);
}

HRESULT CUxThemeWrapper::SetWindowTheme(QWidget* window, const WCHAR* appName, const WCHAR* idList)
{
    // The request is dropped: the window keeps its look and the caller hears E_FAIL.
    const HRESULT fallbackValue = E_FAIL;
    VYK_THEME_FIXED("SetWindowTheme", HRESULT, QWidget*, const WCHAR*, const WCHAR*)(window, appName, idList);
}

HRESULT CUxThemeWrapper::EnableThemeDialogTexture(QWidget* window, DWORD flags)
{
    const HRESULT fallbackValue = E_FAIL;
    VYK_THEME_FIXED("EnableThemeDialogTexture", HRESULT, QWidget*, DWORD)(window, flags);
}

HRESULT CUxThemeWrapper::EnableTheming(BOOL enable)
{
    const HRESULT fallbackValue = E_FAIL;
    VYK_THEME_FIXED("EnableTheming", HRESULT, BOOL)(enable);
}

BOOL CUxThemeWrapper::IsThemePartDefined(HTHEME theme, int part, int state)
{
    // FALSE even for the parts RealDrawThemeBackground can paint; the result of
    // DrawThemeBackground tells whether a part was drawn.
    const BOOL fallbackValue = FALSE;
    VYK_THEME_FIXED("IsThemePartDefined", BOOL, HTHEME, int, int)(theme, part, state);
}

BOOL CUxThemeWrapper::IsThemeBackgroundPartiallyTransparent(HTHEME theme, int part, int state)
{
    const BOOL fallbackValue = FALSE;
    VYK_THEME_FIXED("IsThemeBackgroundPartiallyTransparent", BOOL, HTHEME, int, int)(theme, part, state);
}

HTHEME CUxThemeWrapper::GetWindowTheme(QWidget* window)
{
    // Null also for a window that was given to OpenThemeData, since open handles are not searched
    // here.
    const HTHEME fallbackValue = nullptr;
    VYK_THEME_FIXED("GetWindowTheme", HTHEME, QWidget*)(window);
}

BOOL CUxThemeWrapper::IsThemeDialogTextureEnabled(QWidget* window)
{
    const BOOL fallbackValue = FALSE;
    VYK_THEME_FIXED("IsThemeDialogTextureEnabled", BOOL, QWidget*)(window);
}

DWORD CUxThemeWrapper::GetThemeAppProperties()
{
    // Stays 0 whatever was passed to SetThemeAppProperties, which stores nothing.
    const DWORD fallbackValue = 0;
    VYK_THEME_FIXED("GetThemeAppProperties", DWORD)();
}

BOOL CUxThemeWrapper::GetThemeSysBool(HTHEME theme, int boolId)
{
    const BOOL fallbackValue = FALSE;
    VYK_THEME_FIXED("GetThemeSysBool", BOOL, HTHEME, int)(theme, boolId);
}

int CUxThemeWrapper::GetThemeSysSize(HTHEME theme, int sizeId)
{
    const int fallbackValue = 0;
    VYK_THEME_FIXED("GetThemeSysSize", int, HTHEME, int)(theme, sizeId);
}

HRESULT CUxThemeWrapper::GetThemePartSize(HTHEME theme, QPainter* dc, int part, int state, const RECT* rect,
                                          THEMESIZE size, SIZE* result)
{
    const HRESULT fallbackValue = E_FAIL;
    VYK_THEME_FIXED("GetThemePartSize", HRESULT, HTHEME, QPainter*, int, int, const RECT*, THEMESIZE, SIZE*)(
        theme, dc, part, state, rect, size, result);
}

HRESULT CUxThemeWrapper::GetThemeTextMetrics(HTHEME theme, QPainter* dc, int part, int state, TEXTMETRICW* metrics)
{
    const HRESULT fallbackValue = E_FAIL;
    VYK_THEME_FIXED("GetThemeTextMetrics", HRESULT, HTHEME, QPainter*, int, int, TEXTMETRICW*)(theme, dc, part,
                                                                                               state, metrics);
}

HRESULT CUxThemeWrapper::GetThemeBackgroundRegion(HTHEME theme, QPainter* dc, int part, int state, const RECT* rect,
                                                  QRegion* region)
{
    const HRESULT fallbackValue = E_FAIL;
    VYK_THEME_FIXED("GetThemeBackgroundRegion", HRESULT, HTHEME, QPainter*, int, int, const RECT*, QRegion*)(
        theme, dc, part, state, rect, region);
}

HRESULT CUxThemeWrapper::HitTestThemeBackground(HTHEME theme, QPainter* dc, int part, int state, DWORD options,
                                                const RECT* rect, const QRegion* region, POINT test, WORD* hitCode)
{
    const HRESULT fallbackValue = E_FAIL;
    VYK_THEME_FIXED("HitTestThemeBackground", HRESULT, HTHEME, QPainter*, int, int, DWORD, const RECT*,
                    const QRegion*, POINT, WORD*)(theme, dc, part, state, options, rect, region, test, hitCode);
}

HRESULT CUxThemeWrapper::DrawThemeIcon(HTHEME theme, QPainter* dc, int part, int state, const RECT* rect,
                                       const gui::ImageList* images, int index)
{
    const HRESULT fallbackValue = E_FAIL;
    VYK_THEME_FIXED("DrawThemeIcon", HRESULT, HTHEME, QPainter*, int, int, const RECT*, const gui::ImageList*, int)(
        theme, dc, part, state, rect, images, index);
}

HRESULT CUxThemeWrapper::GetThemeString(HTHEME theme, int part, int state, int property, WCHAR* buffer, int size)
{
    // The buffer is not even terminated on this path, so its old content must not be read as an
    // answer.
    const HRESULT fallbackValue = E_FAIL;
    VYK_THEME_FIXED("GetThemeString", HRESULT, HTHEME, int, int, int, WCHAR*, int)(theme, part, state, property,
                                                                                   buffer, size);
}

HRESULT CUxThemeWrapper::GetThemeEnumValue(HTHEME theme, int part, int state, int property, int* value)
{
    const HRESULT fallbackValue = E_FAIL;
    VYK_THEME_FIXED("GetThemeEnumValue", HRESULT, HTHEME, int, int, int, int*)(theme, part, state, property, value);
}

HRESULT CUxThemeWrapper::GetThemePosition(HTHEME theme, int part, int state, int property, POINT* point)
{
    const HRESULT fallbackValue = E_FAIL;
    VYK_THEME_FIXED("GetThemePosition", HRESULT, HTHEME, int, int, int, POINT*)(theme, part, state, property, point);
}

HRESULT CUxThemeWrapper::GetThemeRect(HTHEME theme, int part, int state, int property, RECT* rect)
{
    const HRESULT fallbackValue = E_FAIL;
    VYK_THEME_FIXED("GetThemeRect", HRESULT, HTHEME, int, int, int, RECT*)(theme, part, state, property, rect);
}

HRESULT CUxThemeWrapper::GetThemeMargins(HTHEME theme, QPainter* dc, int part, int state, int property,
                                         const RECT* rect, MARGINS* margins)
{
    const HRESULT fallbackValue = E_FAIL;
    VYK_THEME_FIXED("GetThemeMargins", HRESULT, HTHEME, QPainter*, int, int, int, const RECT*, MARGINS*)(
        theme, dc, part, state, property, rect, margins);
}

HRESULT CUxThemeWrapper::GetThemeIntList(HTHEME theme, int part, int state, int property, INTLIST* list)
{
    const HRESULT fallbackValue = E_FAIL;
    VYK_THEME_FIXED("GetThemeIntList", HRESULT, HTHEME, int, int, int, INTLIST*)(theme, part, state, property, list);
}

HRESULT CUxThemeWrapper::GetThemePropertyOrigin(HTHEME theme, int part, int state, int property,
                                                PROPERTYORIGIN* origin)
{
    const HRESULT fallbackValue = E_FAIL;
    VYK_THEME_FIXED("GetThemePropertyOrigin", HRESULT, HTHEME, int, int, int, PROPERTYORIGIN*)(theme, part, state,
                                                                                               property, origin);
}

HRESULT CUxThemeWrapper::GetThemeFilename(HTHEME theme, int part, int state, int property, WCHAR* buffer, int size)
{
    const HRESULT fallbackValue = E_FAIL;
    VYK_THEME_FIXED("GetThemeFilename", HRESULT, HTHEME, int, int, int, WCHAR*, int)(theme, part, state, property,
                                                                                     buffer, size);
}

HRESULT CUxThemeWrapper::GetThemeSysFont(HTHEME theme, int fontId, QFont* font)
{
    const HRESULT fallbackValue = E_FAIL;
    VYK_THEME_FIXED("GetThemeSysFont", HRESULT, HTHEME, int, QFont*)(theme, fontId, font);
}

HRESULT CUxThemeWrapper::GetThemeSysString(HTHEME theme, int stringId, WCHAR* buffer, int size)
{
    const HRESULT fallbackValue = E_FAIL;
    VYK_THEME_FIXED("GetThemeSysString", HRESULT, HTHEME, int, WCHAR*, int)(theme, stringId, buffer, size);
}

HRESULT CUxThemeWrapper::GetThemeSysInt(HTHEME theme, int intId, int* value)
{
    const HRESULT fallbackValue = E_FAIL;
    VYK_THEME_FIXED("GetThemeSysInt", HRESULT, HTHEME, int, int*)(theme, intId, value);
}

HRESULT CUxThemeWrapper::GetThemeDocumentationProperty(const WCHAR* themeName, const WCHAR* property, WCHAR* buffer,
                                                       int size)
{
    const HRESULT fallbackValue = E_FAIL;
    VYK_THEME_FIXED("GetThemeDocumentationProperty", HRESULT, const WCHAR*, const WCHAR*, WCHAR*, int)(
        themeName, property, buffer, size);
}

HBRUSH CUxThemeWrapper::GetThemeSysColorBrush(HTHEME theme, int colorId)
{
    const HBRUSH fallbackValue = nullptr;
    VYK_THEME_FIXED("GetThemeSysColorBrush", HBRUSH, HTHEME, int)(theme, colorId);
}

#undef VYK_THEME_FIXED
#undef VYK_THEME_CALL

CUxThemeWrapper::Proc CUxThemeWrapper::GetProc(const char* name, Proc fallback) const
{
    // The null test has to come before the search, which hands the name to strcmp.
    if (!m_module || !name)
        return fallback;
    const themewrap::Export* e = themewrap::FindExport(name);
    // Gives out the function's own address, not a slot: calls through it skip the Live check, and
    // the lookup counter does not move.
    return e ? e->address : fallback;
}

void CUxThemeWrapper::SetThemeAppProperties(DWORD flags)
{
    // Resolve needs a fallback value, which void cannot supply, so the slot is typed to return an
    // int that is thrown away. The flags go nowhere.
    static std::function<int(DWORD)> slot;
    themewrap::Resolve(slot, "SetThemeAppProperties", 0, static_cast<int (*)(DWORD)>(nullptr))(flags);
}

void CUxThemeWrapper::SetVersionProbe(VersionProbe probe)
{
    // Leaves the cached style answer alone; UsesStandardXpStyle asks the new probe only after
    // ReloadForTests. An empty probe brings back the default version.
    themewrap::Probe() = std::move(probe);
}

bool CUxThemeWrapper::UsesStandardXpStyle()
{
    if (themewrap::g_xpStyle != -1)
        return themewrap::g_xpStyle != 0;
    const VersionProbe& probe = themewrap::Probe();
    const CommonControlsVersion version = probe ? probe() : CommonControlsVersion{};
    // Stores the answer as well as returning it, so each way out below also fills the cache.
    auto answer = [](bool value) {
        themewrap::g_xpStyle = value ? 1 : 0;
        return value;
    };
    // Exactly 6.0 is wanted: 5.82 and 6.16 both end here, before the theme name is asked for.
    if (version.major != 6 || version.minor != 0)
        return answer(false);
    WCHAR file[255] = {};
    WCHAR scheme[255] = {};
    // Fails when the theme is off, and that no is cached as well. The size name is not needed, and
    // CopyOut skips a null buffer.
    if (FAILED(GetCurrentThemeName(file, 255, scheme, 255, nullptr, 0)))
        return answer(false);
    const QString name = QString::fromUtf16(scheme);
    const bool standard = name.compare(QLatin1String("normalcolor"), Qt::CaseInsensitive) == 0 ||
                          name.compare(QLatin1String("homestead"), Qt::CaseInsensitive) == 0 ||
                          name.compare(QLatin1String("metallic"), Qt::CaseInsensitive) == 0;
    if (!standard)
        return answer(false);
    // Reflects the moment of the first question: a classic look chosen later does not change the
    // cached answer until a reload.
    return answer(IsAppThemed() != 0 && m_module);
}

int CUxThemeWrapper::LookupCount()
{
    return themewrap::g_lookups;
}

void CUxThemeWrapper::ReloadForTests()
{
    // Emptying the slots makes the next call of each method resolve anew against the new state.
    // The list is cleared afterwards, because Resolve adds a resetter again when it refills a
    // slot.
    for (auto& reset : themewrap::SlotResetters())
        reset();
    themewrap::SlotResetters().clear();
    themewrap::g_xpStyle = -1;
    // Samples the look again for the existing wrapper object. Open handles, the probe and the
    // lookup counter are kept.
    Instance().m_module = themewrap::ModuleAvailable();
}
} // namespace Vyk::UI
