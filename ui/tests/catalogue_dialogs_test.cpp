#include "platform/gui/screenshot_catalogue.h"
#include "platform/gui/tests/desktop_font.h"
#include "ui/ui_screenshots.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QDialog>

#include <gtest/gtest.h>

namespace {

// Every dialog of the screenshot catalogue, made at a 13 pt desktop font on
// an 800 pixel wide screen (800x600 in the small-screen run), opens inside
// the screen's available area with each of its buttons in sight: not cut by
// the window or the screen, not in a scroll area.
TEST(CatalogueDialogsTest, AtALargeDesktopFontEveryDialogFitsWithItsButtonsInSightOnASmallScreen)
{
    const gui_testing::DesktopFontScope desktop(13);
    Vyk::UI::RegisterScreenshots();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_LE(area.width(), 800);
    int dialogs = 0;
    for (const gui::ScreenshotEntry& entry : gui::ScreenshotCatalogue()) {
        std::unique_ptr<QWidget> window = entry.make();
        if (qobject_cast<QDialog*>(window.get()) == nullptr)
            continue;
        SCOPED_TRACE(entry.name);
        ++dialogs;
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        const QRect outer = window->frameGeometry();
        EXPECT_TRUE(area.contains(outer)) << outer.x() << "," << outer.y() << " " << outer.width() << "x"
                                          << outer.height();
        EXPECT_EQ(gui_testing::ButtonsOutOfSight(*window), std::vector<std::string>{});
        window->close();
    }
    EXPECT_GT(dialogs, 0);
}

} // namespace
