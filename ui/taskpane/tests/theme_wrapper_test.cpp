/*
 * Checks the theme wrapper through its public calls, both with the theme library loaded and with
 * the classic look chosen. The wrapper is one process-wide object whose function slots, cached
 * style answer and version probe outlive a test, so the tests switch its state with ClassicTheme,
 * the environment variable or ReloadForTests. Results are judged by return codes, by out-arguments
 * holding marker values, by pixels of small offscreen images and by the count of slot lookups. The
 * last test stands apart and checks the arithmetic of LightenColor.
 */
#include "taskpane_test_support.h"

#include <QtGui/QPainter>

namespace {
using namespace taskpanetest;

class ThemeWrapperTest : public TaskPaneTest
{
protected:
    void TearDown() override
    {
        // The probes set below capture locals of a test by reference, and a reload keeps the
        // probe, so one left behind would read dead variables in a later test.
        CUxThemeWrapper::SetVersionProbe(nullptr);
        TaskPaneTest::TearDown();
    }
};

TEST_F(ThemeWrapperTest, WithoutTheLibraryEveryCallAnswersAsAnUnthemedSystemAndDrawsNothing)
{
    // Reloads with the classic look, so the library counts as missing and the slots filled from
    // here on get their fallbacks.
    ClassicTheme classic(true);
    CUxThemeWrapper& theme = UxTheme();
    EXPECT_FALSE(theme.IsLoaded());
    EXPECT_EQ(theme.IsAppThemed(), 0);
    EXPECT_EQ(theme.IsThemeActive(), 0);
    EXPECT_EQ(theme.OpenThemeData(nullptr, u"EXPLORERBAR"), nullptr);
    EXPECT_EQ(theme.GetThemeSysColor(nullptr, COLOR_WINDOW), 0xFFFFFFu);

    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QImage before = image.copy();
    {
        QPainter dc(&image);
        const RECT r{0, 0, 40, 20};
        EXPECT_EQ(theme.DrawThemeText(nullptr, &dc, 5, 0, u"Text", -1, DT_SINGLELINE, 0, &r), E_FAIL);
        EXPECT_EQ(static_cast<unsigned>(theme.DrawThemeText(nullptr, &dc, 5, 0, u"Text", -1, 0, 0, &r)),
                  0x80004005u);
        EXPECT_EQ(theme.DrawThemeBackground(nullptr, &dc, 1, 0, &r, nullptr), E_FAIL);
        RECT content{};
        EXPECT_EQ(theme.GetThemeBackgroundContentRect(nullptr, &dc, 8, 0, &r, &content), E_FAIL);
        QFont font;
        EXPECT_EQ(theme.GetThemeFont(nullptr, &dc, 5, 0, TMT_FONT, &font), E_FAIL);
    }
    // A drawing call that returned E_FAIL but still left a mark would show up here.
    EXPECT_EQ(image, before);
    EXPECT_EQ(theme.CloseThemeData(nullptr), E_FAIL);
    EXPECT_EQ(theme.GetWindowTheme(nullptr), nullptr);
    EXPECT_EQ(theme.GetThemeSysSize(nullptr, 0), 0);
    theme.SetThemeAppProperties(3);
    EXPECT_EQ(theme.GetThemeAppProperties(), 0u);
}

// The functions the drawer has nothing for answer as the missing library
// would, loaded or not, and leave their out-arguments alone.
TEST_F(ThemeWrapperTest, TheRestOfTheExportsAnswerTheirFallbackAndWriteNothing)
{
    // With classic true, bar is null; with false it is a real handle, so the second round shows
    // that a valid handle changes nothing for these calls.
    for (bool classic : {true, false}) {
        ClassicTheme look(classic);
        CUxThemeWrapper& theme = UxTheme();
        HTHEME bar = theme.OpenThemeData(nullptr, u"EXPLORERBAR");
        const RECT r{0, 0, 10, 10};
        // The -7 values here and below are markers: a call that cleared or filled its out-argument
        // while returning E_FAIL would change them.
        SIZE size{-7, -7};
        EXPECT_EQ(theme.GetThemePartSize(bar, nullptr, 5, 0, &r, TS_TRUE, &size), E_FAIL);
        EXPECT_EQ(size.cx, -7);
        TEXTMETRICW metrics;
        metrics.tmHeight = -7;
        EXPECT_EQ(theme.GetThemeTextMetrics(bar, nullptr, 5, 0, &metrics), E_FAIL);
        EXPECT_EQ(metrics.tmHeight, -7);
        QRegion region(1, 2, 3, 4);
        EXPECT_EQ(theme.GetThemeBackgroundRegion(bar, nullptr, 5, 0, &r, &region), E_FAIL);
        EXPECT_EQ(region, QRegion(1, 2, 3, 4));
        WORD hit = 0x7777;
        EXPECT_EQ(theme.HitTestThemeBackground(bar, nullptr, 5, 0, 0, &r, nullptr, POINT{1, 1}, &hit), E_FAIL);
        EXPECT_EQ(hit, 0x7777);
        EXPECT_EQ(theme.DrawThemeIcon(bar, nullptr, 5, 0, &r, nullptr, 0), E_FAIL);
        // The four string getters below share this buffer, so the check of its first character
        // afterwards covers them together.
        WCHAR text[8] = {u'x', 0};
        EXPECT_EQ(theme.GetThemeString(bar, 5, 0, 201, text, 8), E_FAIL);
        EXPECT_EQ(theme.GetThemeFilename(bar, 5, 0, 3001, text, 8), E_FAIL);
        EXPECT_EQ(theme.GetThemeSysString(bar, 1201, text, 8), E_FAIL);
        EXPECT_EQ(theme.GetThemeDocumentationProperty(u"x.msstyles", u"author", text, 8), E_FAIL);
        EXPECT_EQ(text[0], u'x');
        int value = -7;
        EXPECT_EQ(theme.GetThemeEnumValue(bar, 5, 0, 4001, &value), E_FAIL);
        EXPECT_EQ(theme.GetThemeSysInt(bar, 1301, &value), E_FAIL);
        EXPECT_EQ(value, -7);
        POINT point{-7, -7};
        EXPECT_EQ(theme.GetThemePosition(bar, 5, 0, 3401, &point), E_FAIL);
        EXPECT_EQ(point.x, -7);
        RECT rect{-7, -7, -7, -7};
        EXPECT_EQ(theme.GetThemeRect(bar, 5, 0, 5001, &rect), E_FAIL);
        EXPECT_EQ(rect.left, -7);
        MARGINS margins{-7, -7, -7, -7};
        EXPECT_EQ(theme.GetThemeMargins(bar, nullptr, 5, 0, 3601, &r, &margins), E_FAIL);
        EXPECT_EQ(margins.cxLeftWidth, -7);
        INTLIST list;
        list.iValueCount = -7;
        EXPECT_EQ(theme.GetThemeIntList(bar, 5, 0, 6001, &list), E_FAIL);
        EXPECT_EQ(list.iValueCount, -7);
        PROPERTYORIGIN origin = PO_STATE;
        EXPECT_EQ(theme.GetThemePropertyOrigin(bar, 5, 0, 210, &origin), E_FAIL);
        EXPECT_EQ(origin, PO_STATE);
        QFont font(QStringLiteral("Marker"));
        EXPECT_EQ(theme.GetThemeSysFont(bar, 801, &font), E_FAIL);
        EXPECT_EQ(font.family(), QStringLiteral("Marker"));
        EXPECT_EQ(theme.GetThemeSysColorBrush(bar, COLOR_WINDOW), nullptr);
        if (bar)
            theme.CloseThemeData(bar);
    }
}

TEST_F(ThemeWrapperTest, GetProcFindsTheLoadedLibrarysExportsAndFallsBackOtherwise)
{
    // Static, because the lambda has to convert to a plain function pointer and so cannot capture.
    static int fallbackCalls = 0;
    const CUxThemeWrapper::Proc fallback = [] { ++fallbackCalls; };
    {
        ClassicTheme themed(false);
        const CUxThemeWrapper::Proc themedProc = UxTheme().GetProc("IsAppThemed", fallback);
        ASSERT_NE(themedProc, fallback);
        // The export table keeps addresses under one common type; the call is valid only after
        // casting back to the function's own signature.
        EXPECT_NE(reinterpret_cast<BOOL (*)()>(themedProc)(), 0);
        EXPECT_EQ(UxTheme().GetProc("NoSuchExport", fallback), fallback);
        EXPECT_EQ(UxTheme().GetProc(nullptr, fallback), fallback);
    }
    ClassicTheme classic(true);
    EXPECT_EQ(UxTheme().GetProc("IsAppThemed", fallback), fallback);
    EXPECT_EQ(UxTheme().GetProc("OpenThemeData", nullptr), nullptr);
}

TEST_F(ThemeWrapperTest, ChoosingTheClassicLookWhileRunningTurnsTheThemeOff)
{
    ASSERT_NE(UxTheme().IsAppThemed(), 0);
    // No reload: the functions already looked up see it themselves.
    setenv("VYK_CLASSIC_THEME", "1", 1);
    EXPECT_EQ(UxTheme().IsAppThemed(), 0);
    // This slot is filled here for the first time. The library still counts as loaded, so the slot
    // gets the real function, and the null comes from the Live check made on the call.
    EXPECT_EQ(UxTheme().OpenThemeData(nullptr, u"EXPLORERBAR"), nullptr);
    unsetenv("VYK_CLASSIC_THEME");
    EXPECT_NE(UxTheme().IsAppThemed(), 0);
}

TEST_F(ThemeWrapperTest, WithTheLibraryTheExplorerBarAndEditClassesOpenAndOthersDoNot)
{
    CUxThemeWrapper& theme = UxTheme();
    EXPECT_TRUE(theme.IsLoaded());
    EXPECT_NE(theme.IsAppThemed(), 0);
    EXPECT_NE(theme.IsThemeActive(), 0);
    // Names match without regard to case, and a list opens with the first name the drawer knows:
    // BUTTON;EXPLORERBAR skips BUTTON and opens the second.
    const struct
    {
        const char16_t* classes;
        bool opens;
    } cases[] = {
        {u"EXPLORERBAR", true}, {u"edit", true},         {u"Edit", true},   {u"BUTTON;EXPLORERBAR", true},
        {u"BUTTON", false},     {u"", false},            {u"TOOLBAR", false},
    };
    for (const auto& c : cases) {
        HTHEME handle = theme.OpenThemeData(nullptr, c.classes);
        EXPECT_EQ(handle != nullptr, c.opens) << QString::fromUtf16(c.classes).toStdString();
        if (handle) {
            EXPECT_EQ(theme.CloseThemeData(handle), S_OK);
        }
    }
    EXPECT_EQ(theme.GetThemeSysColor(nullptr, COLOR_WINDOW), gui::GetSysColor(COLOR_WINDOW));
}

TEST_F(ThemeWrapperTest, TheDrawerKnowsItsPartsAndAnswersTheFallbackForOthers)
{
    CUxThemeWrapper& theme = UxTheme();
    HTHEME bar = theme.OpenThemeData(nullptr, u"EXPLORERBAR");
    HTHEME edit = theme.OpenThemeData(nullptr, u"edit");
    ASSERT_TRUE(bar && edit);
    QImage image(120, 40, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter dc(&image);
    const RECT r{0, 0, 120, 40};
    // These are the five parts the drawer paints. The image is blackened before each, so the
    // centre pixel shows whether that part was filled.
    for (int part : {1, 5, 6, 7, 8}) {
        image.fill(Qt::black);
        EXPECT_EQ(theme.DrawThemeBackground(bar, &dc, part, 1, &r, nullptr), S_OK) << part;
        EXPECT_NE(image.pixelColor(60, 20), QColor(Qt::black)) << part;
    }
    EXPECT_EQ(theme.DrawThemeBackground(bar, &dc, 2, 0, &r, nullptr), E_FAIL);
    EXPECT_EQ(theme.DrawThemeBackground(edit, &dc, 1, 0, &r, nullptr), S_OK);
    EXPECT_EQ(theme.DrawThemeBackground(edit, &dc, 3, 0, &r, nullptr), E_FAIL);

    // A clip keeps the drawing inside it.
    image.fill(Qt::black);
    // The clip covers x from 0 to 59 of a part 120 pixels wide, so x 30 must be painted and x 100
    // must stay black.
    const RECT clip{0, 0, 60, 40};
    theme.DrawThemeBackground(bar, &dc, 5, 0, &r, &clip);
    EXPECT_EQ(image.pixelColor(100, 20), QColor(Qt::black));
    EXPECT_NE(image.pixelColor(30, 20), QColor(Qt::black));

    RECT content{};
    // Part 5 has side margins of 12, so the content runs from 12 to 108 within the bounds of 0 to
    // 120.
    EXPECT_EQ(theme.GetThemeBackgroundContentRect(bar, &dc, 5, 0, &r, &content), S_OK);
    EXPECT_GT(content.left, r.left);
    EXPECT_LT(content.right, r.right);
    EXPECT_EQ(theme.GetThemeBackgroundContentRect(bar, &dc, 3, 0, &r, &content), E_FAIL);

    QFont font;
    ASSERT_EQ(theme.GetThemeFont(bar, &dc, 5, 0, TMT_FONT, &font), S_OK);
    EXPECT_EQ(font, QApplication::font());
    EXPECT_EQ(theme.GetThemeFont(bar, &dc, 5, 0, 211, &font), E_FAIL);

    const QFontMetrics metrics(QApplication::font());
    RECT extent{};
    // The bounds are 995 wide, more than the words need, so the ellipsis flag cuts nothing and the
    // extent is the widest word by three line spacings, placed at (5, 7).
    const RECT bounds{5, 7, 1000, 1000};
    ASSERT_EQ(theme.GetThemeTextExtent(bar, &dc, 5, 0, u"one\ntwo\nthree", -1, DT_END_ELLIPSIS, &bounds, &extent),
              S_OK);
    EXPECT_EQ(extent.left, 5);
    EXPECT_EQ(extent.top, 7);
    EXPECT_EQ(extent.bottom - extent.top, 3 * metrics.lineSpacing());
    EXPECT_EQ(extent.right - extent.left, metrics.horizontalAdvance(QStringLiteral("three")));

    image.fill(Qt::white);
    EXPECT_EQ(theme.DrawThemeText(bar, &dc, 5, 0, u"Text", -1, DT_SINGLELINE | DT_VCENTER, 0, &r), S_OK);
    dc.end();
    // The text is left-aligned, so looking for ink in the leftmost 40 columns is enough.
    bool inked = false;
    for (int x = 0; x < 40 && !inked; ++x)
        for (int y = 0; y < 40 && !inked; ++y)
            inked = image.pixelColor(x, y) != QColor(Qt::white);
    EXPECT_TRUE(inked);
    theme.CloseThemeData(bar);
    theme.CloseThemeData(edit);
    // A closed handle is no handle.
    EXPECT_EQ(theme.CloseThemeData(bar), E_FAIL);
}

TEST_F(ThemeWrapperTest, ASecondCallDoesNotLookTheFunctionUpAgain)
{
    CUxThemeWrapper::ReloadForTests();
    // A reload empties the slots but does not set the counter back, so the test counts from a
    // starting value instead of zero.
    const int start = CUxThemeWrapper::LookupCount();
    UxTheme().IsAppThemed();
    EXPECT_EQ(CUxThemeWrapper::LookupCount(), start + 1);
    UxTheme().IsAppThemed();
    UxTheme().IsAppThemed();
    EXPECT_EQ(CUxThemeWrapper::LookupCount(), start + 1);
    const RECT r{0, 0, 10, 10};
    // Null arguments are enough, since a slot is filled before its function sees them.
    // DrawThemeText and GetThemeColor add one lookup each, which makes 3 with IsAppThemed.
    UxTheme().DrawThemeText(nullptr, nullptr, 5, 0, u"x", -1, 0, 0, &r);
    UxTheme().DrawThemeText(nullptr, nullptr, 5, 0, u"x", -1, 0, 0, &r);
    UxTheme().GetThemeColor(nullptr, 0, 0, 0, nullptr);
    UxTheme().GetThemeColor(nullptr, 0, 0, 0, nullptr);
    EXPECT_EQ(CUxThemeWrapper::LookupCount(), start + 3);

    // The same without the library: the fallback is looked up once too.
    ClassicTheme classic(true);
    const int again = CUxThemeWrapper::LookupCount();
    UxTheme().OpenThemeData(nullptr, u"EXPLORERBAR");
    UxTheme().OpenThemeData(nullptr, u"EXPLORERBAR");
    EXPECT_EQ(CUxThemeWrapper::LookupCount(), again + 1);
}

TEST_F(ThemeWrapperTest, StandardXpStyleNeedsCommonControlsSixZeroAStandardSchemeAndATheme)
{
    // Version 6.16 fails even with a standard scheme, and 6.0 fails with Luna. Under the classic
    // look 6.0 with Metallic fails too, because GetCurrentThemeName then answers E_FAIL.
    const struct
    {
        DWORD major, minor;
        const char16_t* scheme;
        bool classic;
        bool expected;
    } cases[] = {
        {6, 16, u"NormalColor", false, false}, {6, 16, u"Metallic", false, false}, {6, 16, u"HomeStead", false, false},
        {6, 0, u"Metallic", false, true},      {6, 0, u"metallic", false, true},   {6, 0, u"NORMALCOLOR", false, true},
        {6, 0, u"HomeStead", false, true},     {6, 0, u"Luna", false, false},      {6, 0, u"Metallic", true, false},
        {5, 82, u"NormalColor", false, false}, {0, 0, u"", false, false},
    };
    for (const auto& c : cases) {
        // Making a ClassicTheme reloads the wrapper, which drops the answer cached for the
        // previous row; without that the first row would decide the others.
        ClassicTheme theme(c.classic);
        CUxThemeWrapper::SetVersionProbe([&c] {
            return CUxThemeWrapper::CommonControlsVersion{c.major, c.minor, c.scheme};
        });
        EXPECT_EQ(UxTheme().UsesStandardXpStyle(), c.expected)
            << c.major << "." << c.minor << " " << QString::fromUtf16(c.scheme).toStdString() << " " << c.classic;
    }
}

TEST_F(ThemeWrapperTest, StandardXpStyleIsAnsweredOnceAndKept)
{
    int asked = 0;
    CUxThemeWrapper::SetVersionProbe([&asked] {
        ++asked;
        return CUxThemeWrapper::CommonControlsVersion{6, 0, u"Metallic"};
    });
    CUxThemeWrapper::ReloadForTests();
    EXPECT_TRUE(UxTheme().UsesStandardXpStyle());
    // The first answer asks the probe twice, for the version and again inside GetCurrentThemeName
    // for the scheme, so the count is stored and not assumed to be 1.
    const int askedFirst = asked;
    CUxThemeWrapper::SetVersionProbe([&asked] {
        ++asked;
        return CUxThemeWrapper::CommonControlsVersion{6, 16, u"Luna"};
    });
    // The new probe reports 6.16, which would give false; the cached true must win without the
    // probe being asked.
    EXPECT_TRUE(UxTheme().UsesStandardXpStyle());
    EXPECT_EQ(asked, askedFirst);
    // The default probe: no common controls.
    CUxThemeWrapper::SetVersionProbe(nullptr);
    CUxThemeWrapper::ReloadForTests();
    EXPECT_FALSE(UxTheme().UsesStandardXpStyle());
}

TEST(LightenColorTest, MovesEachByteTowardWhiteAndClearsTheTopByte)
{
    // At 0.5 the byte 0x80 (128) goes halfway to 255, which is 191.5, cut to 191 (0xBF); a black
    // byte at 0.07 gives 17.85, cut to 17 (0x11). Fractions below 0 or above 1 give the colour
    // back as it was. At 0.5 a top byte of 0xFF is cleared, while at 0.0 the top byte 0xAB stays.
    const struct
    {
        COLORREF color;
        double fraction;
        COLORREF expected;
    } cases[] = {
        {0x00204080, 0.5, 0x008F9FBF}, {0x00204080, 0.0, 0x00204080}, {0x00204080, 1.5, 0x00204080},
        {0x00204080, -0.5, 0x00204080}, {0x00204080, 1.0, 0x00FFFFFF}, {0xFF204080, 0.5, 0x008F9FBF},
        {0x00000000, 0.07, 0x00111111}, {0xAB000000, 0.0, 0xAB000000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LightenColor(c.color, c.fraction), c.expected) << std::hex << c.color << " " << c.fraction;
}
} // namespace
