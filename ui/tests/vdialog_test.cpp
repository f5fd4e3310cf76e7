/*
 * Checks how VDialog stores and restores its position, and how its opacity, hover tracking, size
 * grip and title bar behave. SampleDialog supplies a registry section and counts the hover
 * callbacks, while OpenDialogKey opens the same section separately, so a test can plant a record
 * or read back what the dialog wrote. A planted record needs a matching Version beside it before a
 * restore accepts it. Tests that compare frames first wait until the window is exposed.
 */
#include "core/crash_handler.h"
#include "core/number_text.h"
#include "platform/gui/system_metrics.h"
#include "platform/gui/window_frame.h"
#include "settings/vyk_registry.h"
#include "ui/dialog_placement.h"
#include "ui/tests/ui_test_support.h"
#include "ui/vdialog.h"

#include <QtGui/QAction>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace {
constexpr const char* kSection = "Display Management\\Main dialog";

class SampleDialog : public Vyk::VDialog
{
public:
    explicit SampleDialog(bool hover = false) : VDialog(6000u, nullptr, hover)
    {
        // Product 2, component 1 and kSection must match OpenDialogKey, or the tests would read
        // another record than the dialog writes.
        SetRegistrySection(2, 1, kSection);
        resize(300, 200);
    }
    void OnMouseEnter() override { ++enters; }
    void OnMouseLeave() override { ++leaves; }
    int enters = 0;
    int leaves = 0;
};

// The provider of the dialog's key, as a second program would open it.
CVYKRegistry OpenDialogKey()
{
    return CVYKRegistry(CString(GetApplicationName(true).c_str()), kSection, 2, 1);
}

QRect FrameOf(const RECT& r)
{
    // The right and bottom of a RECT lie one past the last pixel, so plain differences give the
    // size: {120, 90, 460, 320} becomes 340 by 230 at (120, 90).
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}
} // namespace

TEST(DialogPlacementTest, TransparencyAlphaIsTruncatedAndClamped)
{
    // The expected alpha is 255 less the truncated share: 50 percent takes 127 of 127.5 and leaves
    // 128, 99 percent takes 252 and leaves 3. Zero or less stays opaque; 100 and more stop at 1,
    // short of full transparency.
    const std::pair<int, int> cases[] = {{0, 255}, {-5, 255}, {1, 253}, {50, 128}, {99, 3}, {100, 1}, {250, 1}};
    for (const auto& [percent, alpha] : cases)
        EXPECT_EQ(Vyk::TransparencyAlpha(percent), alpha) << percent;
}

TEST(DialogPlacementTest, RecordCarriesTheShowCommandAndNoPositions)
{
    const WINDOWPLACEMENT normal = Vyk::MakeWindowPlacement({10, 20, 110, 220}, false, false);
    // Three 4-byte fields, two 8-byte points and a 16-byte rectangle make the 44 bytes of the
    // Win32 structure.
    EXPECT_EQ(normal.length, 44u);
    EXPECT_EQ(normal.flags, 0u);
    EXPECT_EQ(normal.showCmd, 1u);
    EXPECT_EQ(normal.ptMinPosition.x, -1);
    EXPECT_EQ(normal.ptMaxPosition.y, -1);
    EXPECT_EQ(normal.rcNormalPosition.right, 110);
    EXPECT_EQ(Vyk::MakeWindowPlacement({}, true, false).showCmd, 2u);
    EXPECT_EQ(Vyk::MakeWindowPlacement({}, false, true).showCmd, 3u);
}

using VDialogTest = UiRegistryTest;

TEST_F(VDialogTest, PlacementComesBackWhereItWasLeft)
{
    QRect left;
    {
        // The first dialog is destroyed at the end of this block, before the second is made, so
        // the position can only come back through the registry.
        SampleDialog dialog;
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        dialog.setGeometry(120, 90, 340, 230);
        left = dialog.frameGeometry(); // the record holds the frame
        dialog.SavePlacement();
    }
    SampleDialog dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_TRUE(dialog.CheckRegistry(FALSE));
    // No force is needed: the stored frame is larger than the default one in both directions, so
    // the size comparison lets it through.
    EXPECT_TRUE(dialog.RestorePlacement(FALSE));
    EXPECT_EQ(dialog.frameGeometry(), left);

    WINDOWPLACEMENT stored{};
    CVYKRegistry key = OpenDialogKey();
    ASSERT_TRUE(key.ReadWindowPlacement(stored));
    EXPECT_EQ(stored.showCmd, 1u);
    EXPECT_EQ(FrameOf(stored.rcNormalPosition), left);
}

// Restores its placement in OnInitDialog, as the display manager's dialogs
// do; initialised before it is shown, the frame's margins are not known yet.
class RestoringDialog : public SampleDialog
{
public:
    BOOL OnInitDialog() override
    {
        // The base class sets up first. TRUE then lifts the size comparison, so a record smaller
        // than the current frame would be accepted too.
        const BOOL result = SampleDialog::OnInitDialog();
        RestorePlacement(TRUE);
        return result;
    }
};

// Opened, saved and closed ten times, a dialog stands where it was left,
// whole inside the available area, whatever its frame's margins (the
// offscreen platform's frame has 2 pixels on each side). The frame used to
// be taken for the client area at each opening, so the dialog grew by its
// margins every time, and one left at the foot of the screen reached past it.
TEST_F(VDialogTest, TenOpeningsLeaveTheFrameWhereItWas)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case
    {
        const char* name;
        QRect left;
    };
    // QRect::bottom() is the last row inside, hence the + 1: on an area 600 high from 0 it is 599,
    // and the frame runs from 370 to 599. In the last two cases a single pixel of downward growth
    // would leave the area.
    const Case cases[] = {
        {"in the middle", QRect(120, 90, 340, 230)},
        {"at the screen's foot", QRect(30, area.bottom() + 1 - 230, 340, 230)},
        {"as high as the screen", QRect(area.left(), area.top(), 340, area.height())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a matching Version the dialog would ignore the planted record and open at its
        // default place.
        OpenDialogKey().WriteUInt("Version", 1);
        OpenDialogKey().WriteWindowPlacement(Vyk::MakeWindowPlacement(
            {c.left.left(), c.left.top(), c.left.left() + c.left.width(), c.left.top() + c.left.height()}, false,
            false));
        for (int opening = 1; opening <= 10; ++opening) {
            SCOPED_TRACE(opening);
            RestoringDialog dialog;
            dialog.EnsureInitialized(); // before it is shown, as CDiaDisplayManager::Create
            dialog.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
            // With empty margins the comparison below would pass even if frame and client area
            // were mixed up.
            ASSERT_FALSE(gui::FrameMargins(dialog).isNull());
            const QRect frame = dialog.geometry().marginsAdded(gui::FrameMargins(dialog));
            EXPECT_EQ(frame, c.left);
            EXPECT_TRUE(area.contains(frame))
                << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
            // Each opening restores what the one before saved, so a drift adds up: 2 pixels on
            // each side would make the dialog 40 pixels wider after ten rounds.
            dialog.SavePlacement();
            dialog.SaveRectangle();
        }
        std::int32_t rectangle[4] = {};
        ASSERT_TRUE(OpenDialogKey().ReadBinary("Dialog Rectangle", rectangle, sizeof rectangle));
        EXPECT_EQ(FrameOf(RECT{rectangle[0], rectangle[1], rectangle[2], rectangle[3]}), c.left);
    }
}

TEST_F(VDialogTest, SmallerStoredPlacementIsRefusedUnlessForced)
{
    SampleDialog dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QRect frame = dialog.frameGeometry();
    CVYKRegistry key = OpenDialogKey();
    key.WriteUInt("Version", 1);
    // Only the width falls short, which shows that a single smaller dimension is enough for a
    // refusal.
    key.WriteWindowPlacement(Vyk::MakeWindowPlacement({50, 60, 50 + frame.width() - 1, 60 + frame.height()}, false,
                                                      false)); // one pixel narrower

    EXPECT_FALSE(dialog.RestorePlacement(FALSE));
    EXPECT_EQ(dialog.frameGeometry(), frame);
    EXPECT_TRUE(dialog.RestorePlacement(TRUE));
    EXPECT_EQ(dialog.frameGeometry(), QRect(50, 60, frame.width() - 1, frame.height()));
}

TEST_F(VDialogTest, AnotherLayoutVersionPreventsEveryRestoreUntilTheNextSave)
{
    SampleDialog dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.SavePlacement();
    dialog.SaveRectangle();
    // Version 2 differs from the 1 that the dialog writes, so even the forced restore has to fail:
    // force lifts the size comparison, not the version check.
    OpenDialogKey().WriteUInt("Version", 2);
    EXPECT_FALSE(dialog.CheckRegistry(FALSE));
    EXPECT_FALSE(dialog.RestorePlacement(TRUE));
    EXPECT_FALSE(dialog.RestoreRectangle());

    dialog.SavePlacement();
    UINT version = 0;
    EXPECT_TRUE(OpenDialogKey().ReadUInt("Version", version));
    EXPECT_EQ(version, 1u);
    EXPECT_TRUE(dialog.RestorePlacement(TRUE));
}

TEST_F(VDialogTest, NothingStoredOrNoProviderRestoresNothing)
{
    Vyk::VDialog bare;
    EXPECT_FALSE(bare.RestorePlacement(TRUE));
    EXPECT_FALSE(bare.RestoreRectangle());
    EXPECT_FALSE(bare.CheckRegistry(FALSE));
    EXPECT_TRUE(bare.CheckRegistry(TRUE)); // made with product and component 0

    // This dialog has a provider, but nothing was written to its store, so the missing Version
    // value stops the restore.
    SampleDialog dialog;
    EXPECT_FALSE(dialog.RestorePlacement(TRUE));
}

TEST_F(VDialogTest, RectangleOffEveryMonitorComesBackOnThePrimaryScreen)
{
    // The stored rectangle spans x from -2000 to -1720. It is moved sideways to 0 and keeps its y
    // of 40 and its size. That it is smaller than the dialog does not matter, since
    // RestoreRectangle makes no size comparison.
    const std::int32_t stored[4] = {-2000, 40, -2000 + 280, 40 + 190};
    CVYKRegistry key = OpenDialogKey();
    key.WriteUInt("Version", 1);
    key.WriteBinary("Dialog Rectangle", stored, sizeof stored);

    SampleDialog dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_TRUE(dialog.RestoreRectangle());
    EXPECT_EQ(dialog.frameGeometry(), QRect(0, 40, 280, 190));

    dialog.SaveRectangle();
    std::int32_t saved[4] = {};
    ASSERT_TRUE(OpenDialogKey().ReadBinary("Dialog Rectangle", saved, sizeof saved));
    EXPECT_EQ(saved[0], 0);
    EXPECT_EQ(saved[2], 280);
}

TEST_F(VDialogTest, TransparencyIsRememberedOnlyOnceApplied)
{
    SampleDialog dialog;
    EXPECT_FALSE(dialog.SetTransparency(50)); // no window yet
    EXPECT_EQ(dialog.GetTransparency(), -1);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_TRUE(dialog.SetTransparency(50)); // tried again, now applied
    EXPECT_EQ(dialog.GetTransparency(), 50);
    // The tolerance is below one alpha step, 1/255 or about 0.0039, so a neighbouring alpha value
    // would fail.
    EXPECT_NEAR(dialog.windowOpacity(), 128 / 255.0, 0.003);

    // The opacity is changed without the dialog knowing: if the repeated 50 were applied again, it
    // would drop back to about 0.5.
    dialog.setWindowOpacity(1.0);
    EXPECT_TRUE(dialog.SetTransparency(50)); // the same value changes nothing
    EXPECT_DOUBLE_EQ(dialog.windowOpacity(), 1.0);
    EXPECT_TRUE(dialog.SetTransparency(250));
    EXPECT_NEAR(dialog.windowOpacity(), 1 / 255.0, 0.003);
    EXPECT_TRUE(dialog.SetTransparency(0));
    EXPECT_DOUBLE_EQ(dialog.windowOpacity(), 1.0);
}

TEST_F(VDialogTest, HoverEntersAndLeavesOnceHoweverManyTicks)
{
    SampleDialog dialog(true);
    // The source captures this point by reference, so an assignment moves the pointer for manual
    // ticks and for the running timer alike. Timer ticks between the calls therefore do not
    // disturb the counts.
    QPoint cursor(-500, -500);
    dialog.SetCursorSource([&] { return cursor; });
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_TRUE(dialog.IsHoverTimerActive());

    // A first tick outside must not report a leave, as the cursor has not been inside yet.
    dialog.OnTimer(1);
    cursor = dialog.frameGeometry().center();
    for (int i = 0; i < 5; ++i)
        dialog.OnTimer(1);
    EXPECT_EQ(dialog.enters, 1);
    EXPECT_EQ(dialog.leaves, 0);
    // bottomRight() is still a pixel of the QRect, so one step further each way is just outside.
    cursor = dialog.frameGeometry().bottomRight() + QPoint(1, 1);
    for (int i = 0; i < 5; ++i)
        dialog.OnTimer(1);
    EXPECT_EQ(dialog.enters, 1);
    EXPECT_EQ(dialog.leaves, 1);

    // The timer itself ticks: the cursor inside is seen without a manual call.
    cursor = dialog.frameGeometry().center();
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.enters == 2; }, 30000));

    SampleDialog still(false);
    still.show();
    EXPECT_FALSE(still.IsHoverTimerActive());
}

TEST_F(VDialogTest, SizeGripSquareAnswersBottomRight)
{
    SampleDialog dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const int cx = gui::GetSystemMetrics(SM_CXHSCROLL);
    const int cy = gui::GetSystemMetrics(SM_CYVSCROLL);
    RECT grip;
    dialog.GetSizeGripRect(&grip);
    EXPECT_EQ(grip.left, dialog.width() - cx);
    EXPECT_EQ(grip.top, dialog.height() - cy);
    EXPECT_EQ(grip.right, dialog.width());
    EXPECT_EQ(grip.bottom, dialog.height());
    // Two pixels in from the corner lies in the grip; one pixel left of the grip's edge does not,
    // and neither does a point near the top left.
    EXPECT_EQ(dialog.OnNcHitTest(dialog.mapToGlobal(QPoint(dialog.width() - 2, dialog.height() - 2))), HTBOTTOMRIGHT);
    EXPECT_EQ(dialog.OnNcHitTest(dialog.mapToGlobal(QPoint(grip.left - 1, dialog.height() - 2))), HTCLIENT);
    EXPECT_EQ(dialog.OnNcHitTest(dialog.mapToGlobal(QPoint(10, 10))), HTCLIENT);
}

TEST_F(VDialogTest, CaptionAndSystemCommandsBecomeWindowFlags)
{
    RegisterStringResource(41001, "Always on top");
    SampleDialog dialog;
    dialog.AppendSystemMenuItem({41001, 500, TRUE});
    dialog.AppendSystemMenuItem({0, 501, FALSE});     // no string: nothing
    dialog.AppendSystemMenuItem({41002, 502, FALSE}); // empty string: nothing
    ASSERT_EQ(dialog.SystemMenuActions().size(), 2u);
    EXPECT_TRUE(dialog.SystemMenuActions()[0]->isSeparator());
    EXPECT_EQ(dialog.SystemMenuActions()[1]->text(), QStringLiteral("Always on top"));
    EXPECT_EQ(dialog.SystemMenuActions()[1]->data().toUInt(), 500u);

    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Qt hides a widget when its window flags change, so the checks of size and visibility below
    // prove that the dialog shows itself again and makes up for the lost frame.
    const QRect outer = dialog.frameGeometry();
    dialog.ShowCaption(false);
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(dialog.frameGeometry().size(), outer.size());
    dialog.RemoveCloseCommand();
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    dialog.RemoveSizeCommands();
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(dialog.isVisible());
}
