// Every dialog of the ui library, opened from a window while another window
// of the program stays on top (the Display Manager), is owned by the window
// it was opened from and stays on top itself, so it shows in front of both:
// under the on-top window an application-modal dialog could be neither seen
// nor answered, and the program looked hung.
#include "platform/gui/cdialog.h"
#include "platform/gui/screenshot_catalogue.h"
#include "platform/gui/tests/front_window_probe.h"
#include "ui/file_dialogs.h"
#include "ui/template_message_box.h"
#include "ui/ui_screenshots.h"

#include <QtCore/QDir>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QMainWindow>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Vyk::UI;

TEST(DialogsInFront, EveryDialogOpensInFrontOfAnOnTopWindow)
{
    QMainWindow main;
    main.setWindowTitle("Tallyvane");
    main.setGeometry(40, 40, 500, 400);
    gui::SetMainWindow(&main);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    CDialog onTop(6000, &main);
    onTop.setWindowTitle("Display Manager");
    onTop.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    onTop.setModal(false);
    onTop.setGeometry(0, 0, 700, 500);
    onTop.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&onTop));

    struct Case
    {
        std::string name;
        std::function<void()> open;
    };
    std::vector<Case> cases;
    std::vector<std::unique_ptr<QWidget>> made;
    RegisterScreenshots();
    for (const gui::ScreenshotEntry& entry : gui::ScreenshotCatalogue()) {
        std::unique_ptr<QWidget> window = entry.make();
        auto* dialog = qobject_cast<CDialog*>(window.get());
        if (dialog != nullptr) {
            cases.push_back({entry.name + " (modal)", [dialog] { dialog->DoModal(); }});
            cases.push_back({entry.name + " (modeless)", [dialog] {
                                 dialog->show();
                                 EXPECT_TRUE(QTest::qWaitFor([dialog] { return !dialog->isVisible(); }, 10000));
                             }});
        } else if (qobject_cast<QDialog*>(window.get()) != nullptr) {
            // Qt's own dialogs and the message boxes, which the library opens
            // through its functions: those are opened below.
            const bool known = qobject_cast<QFileDialog*>(window.get()) != nullptr ||
                               entry.name.rfind("message-box", 0) == 0;
            EXPECT_TRUE(known) << entry.name << ": a dialog the test does not open";
        }
        made.push_back(std::move(window));
    }
    ASSERT_GE(cases.size(), 8u);
    cases.push_back({"file dialog", [] {
                         CVYKFileDialog files(TRUE, "statgrid", nullptr, OFN_FILEMUSTEXIST,
                                              "Grids (*.statgrid)|*.statgrid|");
                         files.SetInitialFolder(QDir::tempPath().toStdString().c_str(), TRUE);
                         files.DoModal();
                     }});
    cases.push_back({"folder browser", [] {
                         CString folder;
                         BrowseForFolder(folder, "Choose the folder of the set", nullptr, FALSE);
                     }});
    cases.push_back({"message box", [] {
                         TemplateMessageBox(nullptr, "The set was saved.", "Tallyvane", MB_OK | MB_ICONINFORMATION);
                     }});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The user opens it from the main window's menu.
        main.activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &main; }, 10000));
        gui_testing::FrontProbe seen;
        gui_testing::NoteWhenShown(&onTop, seen);
        c.open();
        ASSERT_TRUE(seen.shown);
        EXPECT_EQ(seen.parent, &main);
        EXPECT_NE(seen.transient, nullptr);
        EXPECT_EQ(seen.transient, main.windowHandle());
        EXPECT_TRUE(seen.onTop);
    }
    // Closed, a dialog goes back to the parent it was made with; with no
    // window on top it opens as any other.
    onTop.hide();
    auto* about = qobject_cast<CDialog*>(made.front().get());
    for (const auto& window : made)
        if (auto* dialog = qobject_cast<CDialog*>(window.get()))
            about = dialog;
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->parentWidget(), nullptr);
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &main; }, 10000));
    gui_testing::FrontProbe seen;
    gui_testing::NoteWhenShown(nullptr, seen);
    about->DoModal();
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.parent, &main);
    EXPECT_FALSE(seen.onTop);
    EXPECT_EQ(about->parentWidget(), nullptr);
    gui::SetMainWindow(nullptr);
}
