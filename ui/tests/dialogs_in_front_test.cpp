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
#include <QtCore/QPointer>
#include <QtCore/QTimer>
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

// The program's main window, shown.
class DialogsInFront : public ::testing::Test
{
protected:
    void SetUp() override
    {
        main.setWindowTitle("Tallyvane");
        main.setGeometry(40, 40, 500, 400);
        gui::SetMainWindow(&main);
        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    }
    void TearDown() override { gui::SetMainWindow(nullptr); }

    // The window the user clicked last.
    static void Activate(QWidget& window)
    {
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }, 10000));
    }

    QMainWindow main;
};

TEST_F(DialogsInFront, EveryDialogOpensInFrontOfAnOnTopWindow)
{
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

// A window that goes while a dialog it owns runs modally (the Display
// Manager closed by a lost link) ends the dialog as cancelled and lets it go
// instead of deleting it with itself: the code that ran it gets the
// cancelled result and deletes it once. Each kind of dialog, made by the
// window or only put in front of it, went with the window and was deleted a
// second time: "free(): invalid pointer" for one on the stack, SIGSEGV for
// a box.
TEST_F(DialogsInFront, ADialogWhoseOwnerGoesWhileItRunsEndsCancelledAndIsDeletedOnce)
{
    QPointer<QWidget> owner;
    struct Case
    {
        const char* name;
        std::function<int()> run;
        int cancelled;
    } const cases[] = {
        {"dialog made by the window", [&] { return int(CDialog(0, owner).DoModal()); }, IDCANCEL},
        {"dialog put in front of the window",
         [&] {
             CDialog dialog(0, &main);
             const int result = int(dialog.DoModal());
             // Back with the window it was made by.
             EXPECT_EQ(dialog.parentWidget(), &main);
             return result;
         },
         IDCANCEL},
        {"question", [&] { return TemplateMessageBox(owner, "Remove the set?", "", MB_YESNO | MB_ICONQUESTION); },
         IDCANCEL},
        {"system-modal error",
         [&] { return TemplateMessageBox(owner, "No memory.", "", MB_OK | MB_ICONERROR | MB_SYSTEMMODAL); }, IDCANCEL},
        {"file dialog",
         [&] {
             CVYKFileDialog files(TRUE, "statgrid", nullptr, OFN_FILEMUSTEXIST, "Grids (*.statgrid)|*.statgrid|",
                                  owner);
             files.SetInitialFolder(QDir::tempPath().toStdString().c_str(), TRUE);
             return int(files.DoModal());
         },
         IDCANCEL},
        {"folder browser",
         [&] {
             CString folder;
             return int(BrowseForFolder(folder, "Choose the folder of the set", owner, FALSE));
         },
         FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        owner = new QWidget(nullptr, Qt::Window);
        owner->setWindowTitle("Display Manager");
        owner->setGeometry(0, 0, 300, 200);
        owner->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(owner.data()));
        Activate(*owner);
        QPointer<QWidget> ran;
        gui_testing::WhenShown(owner.data(), [&](QDialog* dialog) {
            ran = dialog;
            if (dialog == nullptr)
                return;
            EXPECT_EQ(dialog->parentWidget(), owner.data());
            // The window goes as the Display Manager does, from the run's own loop.
            owner->deleteLater();
            QTimer::singleShot(10000, dialog, [dialog] {
                ADD_FAILURE() << "the dialog stayed";
                dialog->done(0);
            });
        });
        EXPECT_EQ(c.run(), c.cancelled);
        EXPECT_TRUE(owner.isNull());
        EXPECT_TRUE(ran.isNull());
        delete owner.data();
    }

    // Made by the window's parent and put in front of the window, both of
    // which go: it still ends cancelled and is deleted once, not taken by
    // the parent that goes.
    QPointer<QWidget> maker = new QWidget(nullptr, Qt::Window);
    maker->show();
    owner = new QWidget(maker, Qt::Window);
    owner->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(owner.data()));
    Activate(*owner);
    gui_testing::WhenShown(owner.data(), [&](QDialog* dialog) {
        if (dialog != nullptr)
            maker->deleteLater();
    });
    {
        CDialog dialog(0, maker);
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_TRUE(maker.isNull());
        EXPECT_EQ(dialog.parentWidget(), nullptr);
    }

    // Of two modeless dialogs in front of the window, the one it made goes
    // with it; the one only put in front goes back to its own parent.
    owner = new QWidget(nullptr, Qt::Window);
    owner->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(owner.data()));
    QPointer<CDialog> notices = new CDialog(0, &main);
    QPointer<CDialog> own = new CDialog(0, owner);
    for (CDialog* dialog : {notices.data(), own.data()}) {
        Activate(*owner);
        dialog->setModal(false);
        dialog->show();
        ASSERT_EQ(dialog->parentWidget(), owner.data());
    }
    delete owner.data();
    EXPECT_TRUE(own.isNull());
    ASSERT_FALSE(notices.isNull());
    EXPECT_EQ(notices->parentWidget(), &main);
    EXPECT_TRUE(notices->isVisible());
    delete notices.data();
}

// Whether an open dialog stays on top is decided again whenever a window
// shows or hides: on top while another window of the program is by its own
// flag; a flag the dialog set itself stays. It was decided once, at the
// opening: a dialog lifted over the Display Manager stayed over every
// program after the manager closed.
TEST_F(DialogsInFront, AnOpenDialogIsOnTopOnlyWhileAnotherWindowIs)
{
    CDialog manager(6000, &main);
    manager.setWindowTitle("Display Manager");
    manager.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    manager.setModal(false);
    CDialog own(0, &main);
    own.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    own.setModal(false);
    CDialog dialog(0, &main);
    dialog.setModal(false);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const auto setOnTop = [this](bool onTop) {
        main.setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
        main.show();
    };
    struct Step
    {
        const char* name;
        std::function<void()> act;
        bool onTop;
    } const steps[] = {
        {"nothing else on top", [] {}, false},
        {"the Display Manager opens", [&] { manager.show(); }, true},
        {"it closes", [&] { manager.hide(); }, false},
        {"the main window stays on top", [&] { setOnTop(true); }, true},
        {"no longer", [&] { setOnTop(false); }, false},
        {"a dialog on top by its own flag opens", [&] { own.show(); }, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        // As the dialog has it and as the window system is told.
        const auto decided = [&] {
            return dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint) == step.onTop &&
                   dialog.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint) == step.onTop;
        };
        EXPECT_TRUE(QTest::qWaitFor(decided, 10000));
        EXPECT_TRUE(dialog.isVisible());
    }
    EXPECT_TRUE(own.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}
