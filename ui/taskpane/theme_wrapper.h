#pragma once
// CUxThemeWrapper: the visual-styles functions the task pane draws with, each
// looked up once and answering as an unthemed system when the "library" is
// missing. The library here is the application's QStyle and palette: it is
// present while a QApplication exists and VYK_CLASSIC_THEME is not set. Two
// theme classes are known, "EXPLORERBAR" and "edit"; their parts are drawn
// with the style's primitives in the palette's colours.
#include "platform/win/win_types.h"

#include <QtGui/QFont>

#include <functional>
#include <string>

class QPainter;
class QWidget;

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
