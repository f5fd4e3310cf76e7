#pragma once
// CUxThemeWrapper: the visual-styles functions the task pane draws with, each
// looked up once and answering as an unthemed system when the "library" is
// missing. The library here is the application's QStyle and palette: it is
// present while a QApplication exists and VYK_CLASSIC_THEME is not set. Two
// theme classes are known, "EXPLORERBAR" and "edit"; their parts are drawn
// with the style's primitives in the palette's colours.
#include "platform/win/win_types.h"

#include <QtGui/QFont>
#include <QtGui/QRegion>

#include <functional>
#include <string>

class QPainter;
class QWidget;

namespace gui {
class ImageList;
}

namespace Vyk::UI {
// An open theme class; null when none.
struct ThemeClass;
using HTHEME = ThemeClass*;

// Property id of a theme font.
inline constexpr int TMT_FONT = 210;
// Parts of the EXPLORERBAR class the task pane draws.
inline constexpr int EBP_HEADERBACKGROUND = 1;
inline constexpr int EBP_NORMALGROUPBACKGROUND = 5;
inline constexpr int EBP_NORMALGROUPCOLLAPSE = 6;
inline constexpr int EBP_NORMALGROUPEXPAND = 7;
inline constexpr int EBP_NORMALGROUPHEAD = 8;
// The text part of the "edit" class.
inline constexpr int EP_EDITTEXT = 1;

// The size GetThemePartSize asks for.
enum THEMESIZE { TS_MIN = 0, TS_TRUE = 1, TS_DRAW = 2 };
// Where GetThemePropertyOrigin found a property.
enum PROPERTYORIGIN { PO_STATE = 0, PO_PART = 1, PO_CLASS = 2, PO_GLOBAL = 3, PO_NOTFOUND = 4 };

struct MARGINS
{
    int cxLeftWidth = 0;
    int cxRightWidth = 0;
    int cyTopHeight = 0;
    int cyBottomHeight = 0;
};

inline constexpr int MAX_INTLIST_COUNT = 402;
struct INTLIST
{
    int iValueCount = 0;
    int iValues[MAX_INTLIST_COUNT] = {};
};

// The text metrics of a theme font, in pixels.
struct TEXTMETRICW
{
    LONG tmHeight = 0;
    LONG tmAscent = 0;
    LONG tmDescent = 0;
    LONG tmInternalLeading = 0;
    LONG tmExternalLeading = 0;
    LONG tmAveCharWidth = 0;
    LONG tmMaxCharWidth = 0;
    LONG tmWeight = 0;
};

// A brush of a theme's system colour; null when none.
struct ThemeBrush;
using HBRUSH = const ThemeBrush*;

class CUxThemeWrapper
{
public:
    CUxThemeWrapper();
    ~CUxThemeWrapper();
    CUxThemeWrapper(const CUxThemeWrapper&) = delete;
    CUxThemeWrapper& operator=(const CUxThemeWrapper&) = delete;

    // The one wrapper of the process.
    static CUxThemeWrapper& Instance();

    // Non-zero while the library is loaded.
    bool IsLoaded() const { return m_module; }

    HTHEME OpenThemeData(QWidget* window, const WCHAR* classList);
    HRESULT CloseThemeData(HTHEME theme);
    HRESULT DrawThemeBackground(HTHEME theme, QPainter* dc, int part, int state, const RECT* rect, const RECT* clip);
    HRESULT DrawThemeText(HTHEME theme, QPainter* dc, int part, int state, const WCHAR* text, int count, DWORD flags,
                          DWORD flags2, const RECT* rect);
    HRESULT GetThemeBackgroundContentRect(HTHEME theme, QPainter* dc, int part, int state, const RECT* bounds,
                                          RECT* content);
    HRESULT GetThemeBackgroundExtent(HTHEME theme, QPainter* dc, int part, int state, const RECT* content,
                                     RECT* extent);
    HRESULT GetThemeTextExtent(HTHEME theme, QPainter* dc, int part, int state, const WCHAR* text, int count,
                               DWORD flags, const RECT* bounds, RECT* extent);
    // The font of a part; a QFont stands for the LOGFONTW.
    HRESULT GetThemeFont(HTHEME theme, QPainter* dc, int part, int state, int property, QFont* font);
    HRESULT GetThemeColor(HTHEME theme, int part, int state, int property, COLORREF* color);
    HRESULT GetThemeMetric(HTHEME theme, QPainter* dc, int part, int state, int property, int* value);
    HRESULT GetThemeInt(HTHEME theme, int part, int state, int property, int* value);
    HRESULT GetThemeBool(HTHEME theme, int part, int state, int property, BOOL* value);
    HRESULT DrawThemeEdge(HTHEME theme, QPainter* dc, int part, int state, const RECT* rect, UINT edge, UINT flags,
                          RECT* content);
    HRESULT DrawThemeParentBackground(QWidget* window, QPainter* dc, const RECT* rect);
    HRESULT GetThemePartSize(HTHEME theme, QPainter* dc, int part, int state, const RECT* rect, THEMESIZE size,
                             SIZE* result);
    HRESULT GetThemeTextMetrics(HTHEME theme, QPainter* dc, int part, int state, TEXTMETRICW* metrics);
    // A QRegion stands for the HRGN.
    HRESULT GetThemeBackgroundRegion(HTHEME theme, QPainter* dc, int part, int state, const RECT* rect,
                                     QRegion* region);
    HRESULT HitTestThemeBackground(HTHEME theme, QPainter* dc, int part, int state, DWORD options, const RECT* rect,
                                   const QRegion* region, POINT test, WORD* hitCode);
    HRESULT DrawThemeIcon(HTHEME theme, QPainter* dc, int part, int state, const RECT* rect,
                          const gui::ImageList* images, int index);
    HRESULT GetThemeString(HTHEME theme, int part, int state, int property, WCHAR* buffer, int size);
    HRESULT GetThemeEnumValue(HTHEME theme, int part, int state, int property, int* value);
    HRESULT GetThemePosition(HTHEME theme, int part, int state, int property, POINT* point);
    HRESULT GetThemeRect(HTHEME theme, int part, int state, int property, RECT* rect);
    HRESULT GetThemeMargins(HTHEME theme, QPainter* dc, int part, int state, int property, const RECT* rect,
                            MARGINS* margins);
    HRESULT GetThemeIntList(HTHEME theme, int part, int state, int property, INTLIST* list);
    HRESULT GetThemePropertyOrigin(HTHEME theme, int part, int state, int property, PROPERTYORIGIN* origin);
    HRESULT GetThemeFilename(HTHEME theme, int part, int state, int property, WCHAR* buffer, int size);
    HRESULT GetThemeSysFont(HTHEME theme, int fontId, QFont* font);
    HRESULT GetThemeSysString(HTHEME theme, int stringId, WCHAR* buffer, int size);
    HRESULT GetThemeSysInt(HTHEME theme, int intId, int* value);
    HRESULT GetThemeDocumentationProperty(const WCHAR* themeName, const WCHAR* property, WCHAR* buffer, int size);
    HBRUSH GetThemeSysColorBrush(HTHEME theme, int colorId);
    HRESULT SetWindowTheme(QWidget* window, const WCHAR* appName, const WCHAR* idList);
    HRESULT EnableThemeDialogTexture(QWidget* window, DWORD flags);
    HRESULT EnableTheming(BOOL enable);
    HRESULT GetCurrentThemeName(WCHAR* themeFile, int maxFile, WCHAR* colorName, int maxColor, WCHAR* sizeName,
                                int maxSize);
    BOOL IsThemePartDefined(HTHEME theme, int part, int state);
    BOOL IsThemeBackgroundPartiallyTransparent(HTHEME theme, int part, int state);
    BOOL IsThemeActive();
    BOOL IsAppThemed();
    HTHEME GetWindowTheme(QWidget* window);
    BOOL IsThemeDialogTextureEnabled(QWidget* window);
    DWORD GetThemeAppProperties();
    BOOL GetThemeSysBool(HTHEME theme, int boolId);
    int GetThemeSysSize(HTHEME theme, int sizeId);
    COLORREF GetThemeSysColor(HTHEME theme, int colorId);
    void SetThemeAppProperties(DWORD flags);

    // The version of the common controls and the colour-scheme name, asked
    // by UsesStandardXpStyle. There are no common controls here: the default
    // answers version 0.0 and no scheme. Null restores the default.
    struct CommonControlsVersion
    {
        DWORD major = 0;
        DWORD minor = 0;
        // What GetCurrentThemeName gives as the colour-scheme name.
        std::u16string colorScheme;
    };
    using VersionProbe = std::function<CommonControlsVersion()>;
    static void SetVersionProbe(VersionProbe probe);
    // True when common controls 6.0 draw a standard XP scheme ("NormalColor",
    // "HomeStead" or "Metallic") and the application is themed. The answer
    // is kept after the first call.
    bool UsesStandardXpStyle();

    // The address of an export of the loaded library; the fallback when no
    // library is loaded or it has no such export.
    using Proc = void (*)();
    Proc GetProc(const char* name, Proc fallback) const;

    // How many exports have been looked up so far.
    static int LookupCount();
    // Loads the library again (VYK_CLASSIC_THEME read anew) and forgets every
    // looked-up function and the kept UsesStandardXpStyle answer, as a new
    // process would start. For tests.
    static void ReloadForTests();

private:
    bool m_module = false;
};

// The process-wide wrapper.
inline CUxThemeWrapper& UxTheme()
{
    return CUxThemeWrapper::Instance();
}
} // namespace Vyk::UI
