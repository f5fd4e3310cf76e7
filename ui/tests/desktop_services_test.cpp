/*
 * Runs the desktop helpers against the live Qt application: clipboard, top-level windows,
 * environment settings, screens, fonts and path shortening. The redirecter tests send messages
 * from a worker thread or just before the window goes, then let the event loop run to see what
 * reaches the handler. Clipboard and environment are shared by the whole process, so the tests put
 * them into the state they need first.
 */
#include "core/desktop_helpers.h"
#include "ui/desktop_services.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMainWindow>
#include <gtest/gtest.h>

#include <QtCore/QThread>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>

TEST(ClipboardTest, AnsiTextRoundTripsAndNoTextLeavesTheOutputAlone)
{
    // The literal is split because a hex escape takes in every hex digit that follows: unsplit,
    // the "e" would be read as part of the escape.
    CopyTextToClipboard("Stra\xDF"
                        "e 12");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("Straße 12"));
    CString pasted = "old";
    PasteTextFromClipboard(pasted);
    EXPECT_EQ(pasted, "Stra\xDF"
                      "e 12");

    // With no text on the clipboard the output keeps its old value instead of becoming empty.
    QGuiApplication::clipboard()->clear();
    pasted = "old";
    PasteTextFromClipboard(pasted);
    EXPECT_EQ(pasted, "old");
}

TEST(ActivateWindowByClassTest, FindsThisProcesssWindowsByNameOrClass)
{
    QMainWindow frame;
    frame.setObjectName(QStringLiteral("TallyvaneMainFrame"));
    frame.show();
    // Has no object name, so it can be found only by its class name, while the frame is found by
    // its object name.
    QLabel other;
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    EXPECT_EQ(ActivateWindowByClass("TallyvaneMainFrame", false), 1);
    EXPECT_EQ(ActivateWindowByClass("QLabel", false), 1);
    EXPECT_EQ(ActivateWindowByClass("BrimlodeMainFrame", true), 0);
    EXPECT_EQ(ActivateWindowByClass(nullptr, true), 0);

    // A match has to bring a minimised window back as well, not merely report it.
    frame.showMinimized();
    EXPECT_EQ(ActivateWindowByClass("TallyvaneMainFrame", true), 1);
    EXPECT_FALSE(frame.isMinimized());
}

TEST(WebPagesTest, EmptySettingsOpenNothing)
{
    unsetenv("VYK_WEB_SITE");
    unsetenv("VYK_SERVICE_DESK");
    EXPECT_EQ(OpenWebSite(), 0);
    // A variable set to an empty string counts the same as one that isn't set.
    setenv("VYK_SERVICE_DESK", "", 1);
    EXPECT_EQ(OpenServiceDesk(), 0);
    unsetenv("VYK_SERVICE_DESK");
}

TEST(DisplayLayoutTest, ScreensBecomeTheMonitorLayout)
{
    Vyk::UI::InstallDisplayLayoutProvider();
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    RECT desktop;
    ASSERT_TRUE(GetDesktopRect(desktop));
    EXPECT_EQ(desktop.right - desktop.left, screen->geometry().width());
    EXPECT_EQ(desktop.bottom - desktop.top, screen->geometry().height());
    EXPECT_TRUE(IsPointOnMonitor({screen->geometry().x(), screen->geometry().y()}));
    // The rectangle is moved, not cut: its width of 100 stays, so -3000..-2900 becomes 0..100.
    RECT off{-3000, 10, -2900, 60};
    EnsureRectOnScreen(off);
    EXPECT_EQ(off.left, 0);
    EXPECT_EQ(off.right, 100);
}

TEST(RedirecterWindowTest, MessagesFromAnotherThreadArriveInOrderOnTheGuiThread)
{
    QObject receiver;
    std::vector<std::string> received;
    std::vector<bool> onGuiThread;
    // For output, lParam is the text's address and wParam its length; for the exit message, lParam
    // is the exit code. The vectors need no lock, as the handler runs on the GUI thread alone.
    Vyk::UI::QtRedirecterWindow window(&receiver, [&](UINT message, WPARAM wParam, LPARAM lParam) {
        onGuiThread.push_back(QThread::currentThread() == receiver.thread());
        if (message == WM_REDIRECTER_OUTPUT)
            received.emplace_back(reinterpret_cast<const char*>(lParam), static_cast<std::size_t>(wParam));
        else
            received.push_back("exit " + std::to_string(lParam));
    });
    std::thread sender([&] {
        for (int i = 0; i < 20; ++i) {
            char buffer[16];
            const int n = std::snprintf(buffer, sizeof buffer, "line %d", i);
            window.SendMessage(WM_REDIRECTER_OUTPUT, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(buffer));
            std::memset(buffer, 'x', sizeof buffer); // the copy was taken
        }
        window.SendMessage(WM_REDIRECTER_EXIT, 0, 3);
    });
    // The GUI thread is blocked here and handles no events, so SendMessage must return without
    // waiting for the handler. The messages stay queued until qWaitFor runs the event loop.
    sender.join();
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.size() == 21; }, 10000));
    // 20 lines and one exit message; stops here if any is missing, before the elements are
    // indexed.
    ASSERT_EQ(received.size(), 21u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(received[static_cast<std::size_t>(i)], "line " + std::to_string(i));
    EXPECT_EQ(received.back(), "exit 3");
    EXPECT_EQ(std::count(onGuiThread.begin(), onGuiThread.end(), true), 21);
}

TEST(RedirecterWindowTest, MessagesQueuedForAClosedWindowAreDropped)
{
    QObject receiver;
    int handled = 0;
    {
        // The window goes while its message is still queued. The receiver lives on, so the drop
        // must follow from the window's end, not the receiver's.
        Vyk::UI::QtRedirecterWindow window(&receiver, [&](UINT, WPARAM, LPARAM) { ++handled; });
        window.SendMessage(WM_REDIRECTER_EXIT, 0, 1);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(handled, 0);
}

TEST(FontCollectionTest, FontDatabaseFamiliesAreCollectedByType)
{
    FontCollectionTarget all;
    CollectFonts(all, false);
    EXPECT_GT(all.names.GetSize(), 0);
    bool dejaVu = false;
    for (int i = 0; i < all.names.GetSize(); ++i)
        dejaVu = dejaVu || all.names[i] == "DejaVu Sans";
    EXPECT_TRUE(dejaVu); // a package the build installs

    // Passing true collects full names with the style, such as "DejaVu Sans Bold", where false
    // gave the family name.
    FontCollectionTarget full;
    full.fontTypes = TRUETYPE_FONTTYPE;
    CollectFonts(full, true);
    bool bold = false;
    for (int i = 0; i < full.names.GetSize(); ++i)
        bold = bold || full.names[i] == "DejaVu Sans Bold";
    EXPECT_TRUE(bold);

    FontCollectionTarget none;
    // With no font type accepted, nothing may be collected.
    none.fontTypes = 0;
    CollectFonts(none, false);
    EXPECT_EQ(none.names.GetSize(), 0);
}

TEST(CompactPathToWidthTest, WidgetFormMeasuresInTheWidgetsFont)
{
    QLineEdit field;
    field.resize(400, 30);
    const char* path = "C:\\Survey\\Projects\\Harbour entrance\\North\\file.vkn";
    const QFontMetrics metrics(field.font());
    EXPECT_EQ(CompactPathToWidth(path, &field, 2000), path);
    // The exact width of the expected result in the field's own font, so the test holds whatever
    // that font is.
    const int tight = metrics.horizontalAdvance(QStringLiteral("C:\\...\\North\\file.vkn"));
    EXPECT_EQ(CompactPathToWidth(path, &field, tight), "C:\\...\\North\\file.vkn");

    // -1: the client width less 4.
    field.resize(tight + 4 + (field.width() - field.contentsRect().width()), 30);
    // The resize added 4 and the field's margins to tight, so the client width less 4 is tight
    // again and the same short form results.
    EXPECT_EQ(CompactPathToWidth(path, &field, -1), "C:\\...\\North\\file.vkn");
}
