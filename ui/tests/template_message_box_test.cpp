/*
 * Checks message boxes built from dialog templates at two levels: the template records themselves,
 * with their styles, positions and widths, and the boxes as a user meets them. A shown box blocks
 * its caller in a modal event loop, so a test first arms WhenBoxShown with the keys and clicks to
 * send, then makes the call and checks what it returns. The hooks, string resources, main window
 * and application font are shared by the whole process; tests that change them put them back,
 * partly in the fixture's TearDown. The last tests cover which window owns a box and how its text
 * is selected, copied and wrapped.
 */
#include "ui/template_message_box.h"

#include "core/desktop_helpers.h"
#include "core/number_text.h"
#include "core/vlog.h"
#include "platform/gui/cdialog.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/system_metrics.h"
#include "platform/mfc/cexception.h"
#include "ui/html_help.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtGui/QClipboard>
#include <QtGui/QTextLayout>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace Vyk::UI;

namespace {
// Runs action on the first modal box shown after the call other than
// `dialog` (null: any), from the event loop of the box; gives up after ten
// seconds.
void WhenBoxShownOver(QWidget* dialog, std::function<void(QDialog*)> action)
{
    // Both objects outlive this call, which returns before any box exists. The timeout handler
    // frees them once it has found a box or given up.
    auto* timer = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, dialog, action = std::move(action)] {
        // The modal box runs its own event loop, and the timer keeps firing inside it; that is how
        // the action gets to run while the caller is still blocked.
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        const bool shown = box && box != dialog && box->isVisible();
        if (!shown && clock->elapsed() < 10000)
            return;
        // Stop before the action runs: the action may open a box of its own, whose event loop
        // would otherwise fire this timer again after the clock is gone. deleteLater, unlike
        // delete, keeps the timer and the running handler with its captured action alive until the
        // handler has returned.
        timer->stop();
        timer->deleteLater();
        delete clock;
        if (shown)
            action(box);
        else
            ADD_FAILURE() << "no box shown";
    });
    timer->start();
}

void WhenBoxShown(std::function<void(QDialog*)> action)
{
    // A box that was found is never null, so a null dialog excludes nothing.
    WhenBoxShownOver(nullptr, std::move(action));
}

QPushButton* Button(QWidget* box, int id)
{
    // Gives null both when no control has the id and when the control is not a push button, for
    // example the check box.
    return qobject_cast<QPushButton*>(gui::FindControl(box, id));
}

std::vector<QPushButton*> ButtonsLeftToRight(QWidget* box)
{
    std::vector<QPushButton*> buttons;
    for (QPushButton* b : box->findChildren<QPushButton*>())
        buttons.push_back(b);
    // findChildren follows the object tree, not the screen, so the order has to come from the x
    // positions.
    std::sort(buttons.begin(), buttons.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
    return buttons;
}

std::unique_ptr<QDialog> MakeBox(const char* text, UINT type, const ButtonCaptions& captions = LoadButtonCaptions(true))
{
    // The template is a local that ends with this function, while the box it made lives on with
    // the caller.
    CDialogTemplate tmpl(QApplication::font(), captions);
    tmpl.Build(text, type);
    return tmpl.CreateDialog("Caption", nullptr, 0);
}

class TemplateMessageBoxTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Runs after a failed assertion too, so no hook reaches the next test. A help hook may
        // hold references to locals of the test body, which are gone by now.
        SetTemplateMessageBoxHelp(nullptr);
        SetMessageBoxFunction(nullptr);
        VLog::SetMessageBoxHandler(nullptr);
        // The ids that the string table test registers, a button caption and a box title.
        for (UINT id : {9007u, 57344u})
            RegisterStringResource(id, CString());
    }
};
} // namespace

TEST_F(TemplateMessageBoxTest, ButtonRowsByType)
{
    struct Case
    {
        UINT type;
        std::vector<std::pair<int, const char*>> buttons;
        int defaultId;
    };
    // The default button is counted among the buttons really present. MB_DEFBUTTON3 on a Yes/No
    // box finds no third button and falls back to Yes; adding MB_HELP makes Help, id 300, the
    // third and so the default. The check box of MB_EX_DONTASKAGAIN does not count, so there Yes
    // stays the default. The "to all" buttons stand right after the button they extend, before
    // Cancel.
    const Case cases[] = {
        {MB_YESNO | MB_ICONQUESTION | MB_EX_YESTOALL | MB_EX_NOTOALL,
         {{IDYES, "&Yes"}, {IDYESTOALL, "Yes to &All"}, {IDNO, "&No"}, {IDNOTOALL, "No to A&ll"}},
         IDYES},
        {MB_OK, {{IDOK, "OK"}}, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, {{IDOK, "OK"}, {IDCANCEL, "Cancel"}}, IDCANCEL},
        {MB_YESNO | MB_DEFBUTTON3, {{IDYES, "&Yes"}, {IDNO, "&No"}}, IDYES},
        {MB_YESNO | MB_HELP | MB_DEFBUTTON3, {{IDYES, "&Yes"}, {IDNO, "&No"}, {300, "&Help"}}, 300},
        {MB_YESNO | MB_EX_DONTASKAGAIN | MB_DEFBUTTON3, {{IDYES, "&Yes"}, {IDNO, "&No"}}, IDYES},
        {8, {{IDCONTINUE, "&Continue"}, {IDABORT, "&Abort"}}, IDCONTINUE},
        {MB_ABORTRETRYIGNORE, {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}}, IDABORT},
        {MB_YESNOCANCEL | MB_EX_NOTOALL,
         {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDNOTOALL, "No to A&ll"}, {IDCANCEL, "Cancel"}},
         IDYES},
        {MB_RETRYCANCEL, {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}}, IDRETRY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto box = MakeBox("Shall it be done?", c.type);
        const auto buttons = ButtonsLeftToRight(box.get());
        ASSERT_EQ(buttons.size(), c.buttons.size());
        for (size_t i = 0; i < buttons.size(); ++i) {
            EXPECT_EQ(gui::GetControlId(buttons[i]), c.buttons[i].first);
            EXPECT_EQ(buttons[i]->text(), QString::fromUtf8(c.buttons[i].second));
            EXPECT_EQ(buttons[i]->isDefault(), c.buttons[i].first == c.defaultId);
        }
        // Centred: the same room left of the first and right of the last.
        const int left = buttons.front()->x();
        // QRect::right() is the last pixel inside the button, hence the extra 1. In a box 200 wide
        // with a last button at x 120 and 50 wide, right() is 169 and the gap 200 - 169 - 1 = 30.
        const int right = box->width() - buttons.back()->geometry().right() - 1;
        EXPECT_LE(std::abs(left - right), 8);
    }
}

TEST_F(TemplateMessageBoxTest, RecordStylesAndIconPlace)
{
    CDialogTemplate tmpl(QApplication::font(), LoadButtonCaptions(true));
    tmpl.Build("Question", MB_YESNO | MB_ICONQUESTION | MB_EX_DONTASKAGAIN | MB_DEFBUTTON2);
    // Record positions are in dialog units, a quarter of the base width and an eighth of the base
    // height, while the metrics are in pixels. With a frame of 4 and a base width of 8, the icon's
    // x is 2 * 4 * 4 / 8 = 4.
    const int f = gui::GetSystemMetrics(SM_CXFRAME);
    const QSize units = gui::DialogBaseUnits(QApplication::font());
    int buttons = 0;
    for (const CDialogTemplateItem& item : tmpl.Items()) {
        SCOPED_TRACE(item.id);
        switch (item.id) {
        case IDYES:
            // Yes would be the default without MB_DEFBUTTON2. The lowest bit tells the two buttons
            // apart: it is set for No, the default, and clear here.
            EXPECT_EQ(item.style, 0x50010000u);
            ++buttons;
            break;
        case IDNO:
            EXPECT_EQ(item.style, 0x50010001u);
            ++buttons;
            break;
        case kBoxCheckId:
            EXPECT_EQ(item.style, 0x50010003u);
            // The check box shares its class atom with the push buttons, so only the style
            // distinguishes them. Code that counts buttons by atom counts a check box too.
            EXPECT_EQ(item.classAtom, 0x80u);
            break;
        case kBoxIconId:
            EXPECT_EQ(item.x, 2 * f * 4 / units.width());
            EXPECT_EQ(item.y, 2 * f * 8 / units.height());
            break;
        case kBoxMessageId: EXPECT_EQ(item.classAtom, 0x82u); break;
        // A record with any other id fails here, so a control newly added to this kind of box
        // needs its own case.
        default: ADD_FAILURE() << "unexpected record";
        }
    }
    // The checks inside the switch run only for records that exist; the count proves that both
    // buttons were really seen.
    EXPECT_EQ(buttons, 2);
    EXPECT_EQ(tmpl.DefaultId(), IDNO);
    EXPECT_EQ(tmpl.Style(), 0x90C80880u);

    auto box = tmpl.CreateDialog("c", nullptr, 0);
    QWidget* icon = gui::FindControl(box.get(), kBoxIconId);
    ASSERT_NE(icon, nullptr);
    const int cx = gui::GetSystemMetrics(SM_CXICON);
    // The size on screen is that of the system icon in pixels, not a size converted from the
    // record.
    EXPECT_EQ(icon->size(), QSize(cx, gui::GetSystemMetrics(SM_CYICON)));
    // Relies on the icon being the first record of the template.
    const CDialogTemplateItem& record = tmpl.Items().front();
    // Only the corner is used, so the 1 by 1 size is there just to complete the rectangle.
    EXPECT_EQ(icon->pos(), gui::MapDialogRect(QRect(record.x, record.y, 1, 1), QApplication::font()).topLeft());
    EXPECT_FALSE(qobject_cast<QLabel*>(icon)->pixmap().isNull());
}

TEST_F(TemplateMessageBoxTest, AddItemWithoutRectangleIsTenByTenAtOrigin)
{
    CDialogTemplate tmpl(QApplication::font());
    // The null argument is the rectangle; the record then gets its default place and size.
    tmpl.AddItem(kItemEdit, 5, nullptr, "x");
    ASSERT_EQ(tmpl.Items().size(), 1u);
    const auto& item = tmpl.Items()[0];
    EXPECT_EQ(item.x, 0);
    EXPECT_EQ(item.cx, 10);
    EXPECT_EQ(item.cy, 10);
    EXPECT_EQ(item.style, 0x50010004u);
}

TEST_F(TemplateMessageBoxTest, OneWordBoxIsAtLeastTheButtonRowWide)
{
    const int f = gui::GetSystemMetrics(SM_CXFRAME);
    const int bw = gui::GetSystemMetrics(SM_CXSIZE);
    const QSize units = gui::DialogBaseUnits(QApplication::font());
    for (UINT type : {UINT(MB_YESNOCANCEL | MB_EX_YESTOALL | MB_EX_NOTOALL | MB_HELP), UINT(MB_OK)}) {
        CDialogTemplate tmpl(QApplication::font());
        tmpl.Build("x", type);
        // Atom 0x80 would match a check box as well, but neither type asks for one, so this counts
        // the push buttons: six for the first type (Yes, Yes to All, No, No to All, Cancel, Help)
        // and one for the second.
        const int n = static_cast<int>(
            std::count_if(tmpl.Items().begin(), tmpl.Items().end(), [](const auto& i) { return i.classAtom == 0x80; }));
        // Each button is twice the metric wide and the gaps are two frames. With six buttons, a
        // metric of 18 and a frame of 4, the row is 2 * (6 * 18 + 5 * 4) = 256 pixels. Adding 8 *
        // 4 for the margins gives 288, which at a base width of 8 is 288 * 4 / 8 = 144 dialog
        // units.
        const int row = 2 * (n * bw + (n - 1) * f);
        EXPECT_EQ(tmpl.Width(), (row + 8 * f) * 4 / units.width()) << type;
    }
}

// The order within each pair matters: TemplateMessageBox returns only after the box has ended, so
// an action armed after it would come too late.
TEST_F(TemplateMessageBoxTest, ShownBoxAnswersKeysAndClicks)
{
    // No to All by click.
    WhenBoxShown([](QDialog* box) { QTest::mouseClick(Button(box, IDNOTOALL), Qt::LeftButton); });
    EXPECT_EQ(
        TemplateMessageBox(nullptr, "Remove?", "Sets", MB_YESNO | MB_ICONQUESTION | MB_EX_YESTOALL | MB_EX_NOTOALL),
        IDNOTOALL);

    // OK-only with Escape.
    WhenBoxShown([](QDialog* box) { QTest::keyClick(box, Qt::Key_Escape); });
    // With OK as the only answer, Escape counts as OK, not as IDCANCEL.
    EXPECT_EQ(TemplateMessageBox(nullptr, "Done.", "", MB_OK | MB_EX_NOSOUND), IDOK);

    // Yes/No ignores Escape and the close button, and has none.
    WhenBoxShown([](QDialog* box) {
        EXPECT_FALSE(box->windowFlags() & Qt::WindowCloseButtonHint);
        QTest::keyClick(box, Qt::Key_Escape);
        // Neither the key nor close() may end the box, since a Yes/No question has no answer that
        // would stand for giving up. Still being visible proves it, and the Return below then lets
        // the blocked call come back.
        box->close();
        EXPECT_TRUE(box->isVisible());
        QTest::keyClick(box, Qt::Key_Return); // the default button, Yes
    });
    EXPECT_EQ(TemplateMessageBox(nullptr, "Sure?", "", MB_YESNO), IDYES);

    // Cancel box ends with IDCANCEL on Escape.
    WhenBoxShown([](QDialog* box) { QTest::keyClick(box, Qt::Key_Escape); });
    EXPECT_EQ(TemplateMessageBox(nullptr, "Sure?", "", MB_YESNOCANCEL), IDCANCEL);
}

TEST_F(TemplateMessageBoxTest, CheckBoxStateComesBackInTheResult)
{
    WhenBoxShown([](QDialog* box) {
        auto* check = qobject_cast<QCheckBox*>(gui::FindControl(box, kBoxCheckId));
        ASSERT_NE(check, nullptr);
        EXPECT_TRUE(check->isChecked());
        EXPECT_EQ(check->text(), "Don't ask me again");
        QTest::mouseClick(Button(box, IDYES), Qt::LeftButton);
    });
    // The ticked box adds a bit above the button id: IDYES is 6, so the result is 0x01000006. A
    // caller that offers the check box has to separate this bit before comparing the result with
    // an id.
    EXPECT_EQ(TemplateMessageBox(nullptr, "Ask?", "", MB_YESNO | MB_EX_DONTASKAGAIN | MB_EX_TICKED),
              IDYES + 0x01000000);

    WhenBoxShown([](QDialog* box) {
        EXPECT_EQ(qobject_cast<QCheckBox*>(gui::FindControl(box, kBoxCheckId))->text(), "Don't tell me again");
        QTest::mouseClick(Button(box, IDNO), Qt::LeftButton);
    });
    // Without MB_EX_TICKED the box starts unticked, and the plain button id comes back.
    EXPECT_EQ(TemplateMessageBox(nullptr, "Tell?", "", MB_YESNO | MB_EX_DONTTELLAGAIN), IDNO);

    WhenBoxShown([](QDialog* box) {
        // A QCheckBox reacts only to clicks on its mark and text, which may fill just the left
        // part of the widget. A point near the corner hits them, where the default, the centre,
        // could miss.
        QTest::mouseClick(gui::FindControl(box, kBoxCheckId), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseClick(Button(box, IDNO), Qt::LeftButton);
    });
    // The "tell" variant reports through a bit of its own, 0x02000000, so IDNO, which is 7, comes
    // back as 0x02000007.
    EXPECT_EQ(TemplateMessageBox(nullptr, "Tell?", "", MB_YESNO | MB_EX_DONTTELLAGAIN), IDNO + 0x02000000);
}

TEST_F(TemplateMessageBoxTest, HelpButtonCallsTheHookAndStaysOpen)
{
    std::vector<DWORD> contexts;
    SetTemplateMessageBoxHelp([&](DWORD context) { contexts.push_back(context); });
    WhenBoxShown([&](QDialog* box) {
        QTest::mouseClick(Button(box, 300), Qt::LeftButton);
        EXPECT_TRUE(box->isVisible());
        QTest::mouseClick(Button(box, IDRETRY), Qt::LeftButton);
    });
    EXPECT_EQ(TemplateMessageBox(nullptr, "Failed.", "", MB_ABORTRETRYIGNORE | MB_HELP | MB_ICONWARNING, 4711),
              IDRETRY);
    // The hook ran exactly once and got the context given as the last argument of the call.
    EXPECT_EQ(contexts, std::vector<DWORD>{4711});

    // With no hook the Help button stays in place and clicking it has no effect on the box, which
    // still waits for a real answer.
    SetTemplateMessageBoxHelp(nullptr);
    WhenBoxShown([](QDialog* box) {
        QTest::mouseClick(Button(box, 300), Qt::LeftButton);
        EXPECT_TRUE(box->isVisible());
        QTest::mouseClick(Button(box, IDOK), Qt::LeftButton);
    });
    EXPECT_EQ(TemplateMessageBox(nullptr, "x", "", MB_OK | MB_HELP), IDOK);
}

TEST_F(TemplateMessageBoxTest, CaptionsFromTheStringTable)
{
    RegisterStringResource(9007, "&Ja");
    // The flag chooses the source of the captions: false reads the string table, where 9007 is the
    // Yes button, and true keeps the built-in English ones even when a string is registered.
    EXPECT_EQ(Button(MakeBox("q", MB_YESNO, LoadButtonCaptions(false)).get(), IDYES)->text(), "&Ja");
    EXPECT_EQ(Button(MakeBox("q", MB_YESNO, LoadButtonCaptions(true)).get(), IDYES)->text(), "&Yes");

    QString title;
    const auto capture = [&](QDialog* box) {
        title = box->windowTitle();
        QTest::keyClick(box, Qt::Key_Escape);
    };
    WhenBoxShown(capture);
    TemplateMessageBox(nullptr, "x", "", MB_OK);
    // The first two calls differ only in string 57344. Without it the title is "Error", with it
    // the registered text, and the third call shows that a title given by the caller wins over
    // both.
    EXPECT_EQ(title, "Error");
    RegisterStringResource(57344, "Tallyvane");
    WhenBoxShown(capture);
    TemplateMessageBox(nullptr, "x", "", MB_OK);
    EXPECT_EQ(title, "Tallyvane");
    WhenBoxShown(capture);
    TemplateMessageBox(nullptr, "x", "Given", MB_OK);
    EXPECT_EQ(title, "Given");
}

TEST_F(TemplateMessageBoxTest, InstalledBoxesShowTemplateBoxes)
{
    InstallMessageBoxes();
    // Starts at a value the call does not return here, so the 0 checked below proves that the
    // nested call ran and came back at once without a second box.
    int inner = -1;
    WhenBoxShown([&](QDialog* box) {
        EXPECT_NE(gui::FindControl(box, kBoxMessageId), nullptr);
        inner = ShowMessageOnce("x", MB_OK); // the same text is on screen
        QTest::keyClick(box, Qt::Key_Escape);
    });
    EXPECT_EQ(ShowMessageOnce("x", MB_OK), IDOK);
    EXPECT_EQ(inner, 0);

    QString title;
    bool hasIcon = false;
    WhenBoxShown([&](QDialog* box) {
        title = box->windowTitle();
        hasIcon = gui::FindControl(box, kBoxIconId) != nullptr;
        QTest::keyClick(box, Qt::Key_Escape);
    });
    VLog::SetTitle("Tallyvane");
    // The log's title and flags are global and TearDown resets only its handler, so the old flags
    // are kept here and restored after the write.
    const int flags = VLog::SetFlags(VLog::OutputMessageBox);
    VLog::Write(VLog::AllowMessageBox, VLog::Warning, "The grid file is missing.");
    VLog::SetFlags(flags);
    VLog::SetTitle("");
    // The title joins the log's own title and the name of the message's level.
    EXPECT_EQ(title, "Tallyvane : Warning");
    EXPECT_TRUE(hasIcon);

    QString text;
    WhenBoxShown([&](QDialog* box) {
        text = qobject_cast<QLabel*>(gui::FindControl(box, kBoxMessageId))->text();
        hasIcon = gui::FindControl(box, kBoxIconId) != nullptr;
        QTest::keyClick(box, Qt::Key_Escape);
    });
    CFileException error(CFileException::fileNotFound, -1, "/nowhere/grid.statgrid");
    EXPECT_EQ(ReportError(error), IDOK);
    // Compared with the exception's own message instead of a fixed text, so the check does not
    // depend on its wording; the next line rules out that both are empty.
    EXPECT_EQ(text, gui::ToQString(error.GetErrorMessage()));
    EXPECT_FALSE(text.isEmpty());
    EXPECT_TRUE(hasIcon);

    WhenBoxShown([&](QDialog* box) {
        text = qobject_cast<QLabel*>(gui::FindControl(box, kBoxMessageId))->text();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    ReportError(std::bad_alloc());
    // An allocation failure gets a fixed text of its own instead of the exception's what().
    EXPECT_EQ(text, "Out of memory.");
}

TEST_F(TemplateMessageBoxTest, ContinueBoxEndsOnlyWithItsButtons)
{
    // One box per button, as each press ends the box. Both results must come back unchanged as the
    // pressed button's id.
    for (const int pressed : {IDCONTINUE, IDABORT}) {
        WhenBoxShown([pressed](QDialog* box) {
            EXPECT_EQ(Button(box, IDCONTINUE)->text(), "&Continue");
            EXPECT_TRUE(Button(box, IDCONTINUE)->isDefault());
            EXPECT_FALSE(box->windowFlags() & Qt::WindowCloseButtonHint);
            QTest::keyClick(box, Qt::Key_Escape); // neither Cancel nor OK-only: ignored
            EXPECT_TRUE(box->isVisible());
            QTest::mouseClick(Button(box, pressed), Qt::LeftButton);
        });
        EXPECT_EQ(TemplateMessageBox(nullptr, "The line is not closed.", "Survey", 8 | MB_ICONWARNING), pressed);
    }
}

TEST_F(TemplateMessageBoxTest, SystemModalErrorUsesThePlainBox)
{
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool onTop = false;
    // The error icon together with MB_SYSTEMMODAL selects a QMessageBox in place of the template
    // box; the second half of the test shows that system-modal alone does not.
    WhenBoxShown([&](QDialog* shown) {
        auto* box = qobject_cast<QMessageBox*>(shown);
        ASSERT_NE(box, nullptr) << "not the plain box";
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        onTop = box->windowFlags() & Qt::WindowStaysOnTopHint;
        // The plain box knows its buttons by Qt's own values, so the IDNO expected below also
        // checks that they are translated back to the message box ids.
        ASSERT_NE(box->button(QMessageBox::No), nullptr);
        QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
    });
    EXPECT_EQ(
        TemplateMessageBox(nullptr, "The log cannot be written.", "Recorder", MB_YESNO | MB_ICONERROR | MB_SYSTEMMODAL),
        IDNO);
    EXPECT_EQ(title, "Recorder");
    EXPECT_EQ(text, "The log cannot be written.");
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_TRUE(onTop);

    // Other icons keep the template box, on top of every window.
    WhenBoxShown([&](QDialog* box) {
        EXPECT_EQ(qobject_cast<QMessageBox*>(box), nullptr);
        EXPECT_NE(gui::FindControl(box, kBoxMessageId), nullptr);
        onTop = box->windowFlags() & Qt::WindowStaysOnTopHint;
        QTest::keyClick(box, Qt::Key_Escape);
    });
    EXPECT_EQ(TemplateMessageBox(nullptr, "Disk almost full.", "", MB_OK | MB_ICONWARNING | MB_SYSTEMMODAL), IDOK);
    EXPECT_TRUE(onTop);
    CDialogTemplate tmpl(QApplication::font());
    tmpl.Build("x", MB_OK | MB_SYSTEMMODAL);
    // System-modal changes just one bit of the style seen on an ordinary box: 0x90C80880 becomes
    // 0x90C80882.
    EXPECT_EQ(tmpl.Style(), 0x90C80880u | 0x2u); // DS_SYSMODAL
}

TEST_F(TemplateMessageBoxTest, AllocationFailureBoxEndsWithCancel)
{
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    WhenBoxShown([&](QDialog* shown) {
        auto* box = qobject_cast<QMessageBox*>(shown);
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        QTest::keyClick(box, Qt::Key_Return);
    });
    // Return confirms the box, yet the result is IDCANCEL: the caller is to treat the dialog that
    // could not be made as cancelled.
    EXPECT_EQ(AllocationFailureBox(nullptr), IDCANCEL);
    EXPECT_EQ(title, "Allocation Failure");
    EXPECT_EQ(text, "Memory allocation for dialog template failed.");
    EXPECT_EQ(icon, QMessageBox::Warning);
}

// The Display Manager (on top, not modal) and Manage Display Sets (on top,
// modal) in front of the main window: every kind of box opened from them,
// whoever the caller names as owner, is owned by the dialog (the window
// system's transient parent) and stays on top as it does, so it is never
// hidden behind the dialog it answers.
TEST_F(TemplateMessageBoxTest, EveryBoxShowsInFrontOfTheDialogItAnswers)
{
    constexpr UINT kDialogTemplate = 6010;
    // The process id keeps test processes running at the same time out of each other's directory.
    const std::filesystem::path runtime =
        std::filesystem::temp_directory_path() / ("vyk-box-owner-" + std::to_string(getpid()));
    std::filesystem::create_directories(runtime);
    // A runtime directory must be accessible to its owner alone, so the mode is set explicitly and
    // does not depend on the umask.
    chmod(runtime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    struct Pages : Vyk::html_help::HelpMapMFC
    {
        // Gives the dialog's template id a help page, so that F1 in the dialog has something to
        // open.
        void Init() override { MapResource(kDialogTemplate, "Display Manager"); }
    };
    auto launcher = std::make_shared<Vyk::html_help::HelpLauncherMFC>(std::make_shared<Pages>());
    // Reporting failure for each address is what makes F1 bring up the help failure box, the last
    // of the cases.
    launcher->SetOpener([](const std::string&) { return false; }); // no browser
    Vyk::html_help::InstallHelpLauncher(launcher);

    QMainWindow main;
    main.setWindowTitle("Tallyvane");
    gui::SetMainWindow(&main);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    InstallMessageBoxes();

    for (const bool modal : {false, true}) {
        CDialog dialog(kDialogTemplate, &main);
        dialog.setWindowTitle(modal ? "Manage Display Sets" : "Display Manager");
        // Set before show(), because changing window flags hides a window that is already visible.
        dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        dialog.setModal(modal);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        struct Case
        {
            const char* kind;
            std::function<void()> open;
        } const cases[] = {
            {"message owned by the main window",
             [&] { TemplateMessageBox(&main, "The set was saved.", "Tallyvane", MB_OK | MB_ICONINFORMATION); }},
            {"question owned by the main window",
             [&] { TemplateMessageBox(&main, "Remove the set?", "Tallyvane", MB_YESNO | MB_ICONQUESTION); }},
            {"message without an owner", [] { ShowMessageOnce("The set was saved.", MB_OK | MB_ICONWARNING); }},
            {"system-modal error",
             [&] { TemplateMessageBox(&main, "No memory.", "", MB_OK | MB_ICONERROR | MB_SYSTEMMODAL); }},
            {"help failure", [&] { QTest::keyClick(&dialog, Qt::Key_F1); }},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(dialog.windowTitle().toStdString()) + ": " + c.kind);
            QWidget* parent = nullptr;
            QWindow* transient = nullptr;
            bool onTop = false;
            QString text;
            // A modal dialog is itself the active modal widget until the box opens. Leaving it out
            // of the search keeps the action from running on, and closing, the dialog under test.
            WhenBoxShownOver(&dialog, [&](QDialog* box) {
                parent = box->parentWidget();
                transient = box->windowHandle() ? box->windowHandle()->transientParent() : nullptr;
                onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
                const auto* label = qobject_cast<QLabel*>(gui::FindControl(box, kBoxMessageId));
                // Only a template box has the message label; the system-modal error is a
                // QMessageBox and gives its text itself.
                text = label ? label->text() : qobject_cast<QMessageBox*>(box)->text();
                // done() ends each kind of box the same way, including the Yes/No question, which
                // ignores Escape and close().
                box->done(IDOK);
            });
            // The user's click in the dialog makes it the active window.
            dialog.activateWindow();
            // Activation arrives from the window system with a delay. Opening the box earlier
            // could find another window active, and the owner would then not be the dialog.
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &dialog; }, 10000));
            c.open();
            // The dialog is expected even where the call names the main window as owner.
            EXPECT_EQ(parent, &dialog);
            // Checked on its own because two null handles would pass the comparison below.
            EXPECT_NE(transient, nullptr);
            EXPECT_EQ(transient, dialog.windowHandle());
            EXPECT_TRUE(onTop);
            EXPECT_FALSE(text.isEmpty());
        }
    }
    // The main window and the launcher are registered globally and are withdrawn while the window,
    // a local of this test, still exists.
    gui::SetMainWindow(nullptr);
    Vyk::html_help::InstallHelpLauncher(nullptr);
    unsetenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    // The overload with an error code does not throw, so a failed cleanup cannot fail the test.
    std::filesystem::remove_all(runtime, ec);
}

// The help failure gives an address to type or paste: the message can be
// selected with the mouse and copied with Ctrl+C (all of it when nothing is
// selected, as the desktop's boxes do), and the address is not broken over
// two lines.
TEST_F(TemplateMessageBoxTest, TheMessageCanBeSelectedAndCopiedWithTheAddressWhole)
{
    const QString address = "http://localhost:8280/Zelvo%20Help/Page/EN/Display%20Manager";
    const QString message = "No web browser is set up on this computer; the help page is at " + address;
    // Two font sizes, because the text width, and with it the places where lines break, changes
    // with the font.
    for (const qreal points : {9.0, 13.0}) {
        SCOPED_TRACE(points);
        QFont font = QApplication::font();
        font.setPointSizeF(points);
        const QFont before = QApplication::font();
        // Has to precede the call, since the box takes its font and measures when it is built. The
        // old font returns right after the call, before any check that could leave the test early.
        QApplication::setFont(font);
        QString copiedAll;
        QString copiedPart;
        QString selected;
        Qt::TextInteractionFlags flags;
        std::vector<QString> lines;
        WhenBoxShown([&](QDialog* box) {
            auto* label = qobject_cast<QLabel*>(gui::FindControl(box, kBoxMessageId));
            ASSERT_NE(label, nullptr);
            flags = label->textInteractionFlags();
            // Emptied first, so that the text read next can only come from this Ctrl+C.
            QGuiApplication::clipboard()->clear();
            QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
            copiedAll = QGuiApplication::clipboard()->text();
            // A drag over the first line selects its start.
            const QFontMetrics metrics(label->font());
            const QPoint from(1, metrics.height() / 2);
            QTest::mousePress(label, Qt::LeftButton, {}, from);
            // No button changes in this event, but the left one is reported as held; that makes
            // the label take the move as a drag and extend the selection.
            QMouseEvent move(QEvent::MouseMove, QPointF(metrics.horizontalAdvance("No web browser"), from.y()),
                             label->mapToGlobal(QPointF(metrics.horizontalAdvance("No web browser"), from.y())),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(label, &move);
            QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(metrics.horizontalAdvance("No web browser"), from.y()));
            selected = label->selectedText();
            // The key goes where a user's would, to the widget with the focus, or to the box when
            // none has it.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : box, Qt::Key_C,
                            Qt::ControlModifier);
            copiedPart = QGuiApplication::clipboard()->text();
            // The lines as the label lays them out.
            QString text = label->text();
            // QTextLayout breaks a line at the separator character, not at a line feed. Both are
            // one character long, so positions in the text stay the same.
            text.replace('\n', QChar::LineSeparator);
            QTextLayout layout(text, label->font());
            QTextOption option;
            option.setWrapMode(QTextOption::WordWrap);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                // The width must be set before the line's length is read, because it decides how
                // much text the line takes. createLine returns an invalid line once the text is
                // used up.
                line.setLineWidth(label->contentsRect().width());
                lines.push_back(text.mid(line.textStart(), line.textLength()));
            }
            layout.endLayout();
            QTest::keyClick(box, Qt::Key_Escape);
        });
        TemplateMessageBox(nullptr, gui::FromQString(message), "Tallyvane", MB_OK | MB_ICONEXCLAMATION);
        QApplication::setFont(before);
        EXPECT_TRUE(flags.testFlag(Qt::TextSelectableByMouse));
        EXPECT_TRUE(flags.testFlag(Qt::TextSelectableByKeyboard));
        EXPECT_EQ(copiedAll, message);
        EXPECT_FALSE(selected.isEmpty());
        // The drag ends at a pixel position, so the selection may stop a character off "No web
        // browser"; being a non-empty start of the message is enough.
        EXPECT_TRUE(message.startsWith(selected)) << selected.toStdString();
        EXPECT_EQ(copiedPart, selected);
        ASSERT_FALSE(lines.empty());
        // One line has to hold the address from end to end; a break inside it would leave only
        // parts of it on two lines and no match.
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& line) { return line.contains(address); }))
            << lines.front().toStdString() << " / " << lines.back().toStdString();
    }
}
