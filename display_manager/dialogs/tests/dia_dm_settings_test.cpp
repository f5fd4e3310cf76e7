#include "display_manager/dialogs/dia_dm_settings.h"

#include "platform/gui/tests/desktop_font.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Display Options is 954 pixels wide at a 13 pt desktop font: on an 800
// pixel wide screen (800x800 here, 800x600 in the small-screen run) it
// opens inside the available area, with OK, Cancel and Help in sight
// (outside the scroll area that holds what does not fit), and every control
// can be scrolled into view, never sideways; at the tests' own font the
// buttons stand beside the controls, as the template has them.
TEST(DiaDMSettingsTest, AtALargeDesktopFontTheButtonsAreInSightOnASmallScreen)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_LE(area.width(), 800);
    for (const qreal points : {13.0, 0.0}) {
        SCOPED_TRACE(points);
        std::optional<gui_testing::DesktopFontScope> desktop;
        if (points > 0)
            desktop.emplace(points);
        dm::CDiaDMSettings dialog("", sDisplayManagerOptions{});
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        const QRect outer = dialog.frameGeometry();
        EXPECT_TRUE(area.contains(outer)) << outer.x() << "," << outer.y() << " " << outer.width() << "x"
                                          << outer.height();
        EXPECT_EQ(gui_testing::ButtonsOutOfSight(dialog), std::vector<std::string>{});
        for (const int id : {IDOK, IDCANCEL, int(dm::CDiaDMSettings::kHelp)})
            EXPECT_NE(dialog.GetDlgItem(id), nullptr) << id;
        auto* scroll = dialog.findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
        for (QCheckBox* check : scroll->widget()->findChildren<QCheckBox*>()) {
            if (!check->isVisibleTo(scroll->widget()))
                continue;
            SCOPED_TRACE(check->text().toStdString());
            scroll->ensureWidgetVisible(check, 0, 0);
            const QRect shown(check->mapTo(scroll->viewport(), QPoint(0, 0)), check->size());
            EXPECT_TRUE(scroll->viewport()->rect().contains(shown));
        }
        if (points == 0) {
            const QWidget* ok = dialog.GetDlgItem(IDOK);
            EXPECT_GT(ok->mapTo(&dialog, QPoint(0, 0)).x(), scroll->geometry().right()) << "not beside the controls";
        }
        dialog.hide();
    }
}

} // namespace
