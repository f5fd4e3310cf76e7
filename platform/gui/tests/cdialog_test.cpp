/*
 * Checks the dialog base class through a small dialog with two edits: loading and saving fields,
 * closing with a result, queued commands and the F1 help request. Further tests cover the
 * conversion of dialog units to pixels and of ANSI text to Qt strings and back. Cases that need
 * focus or key input show the dialog and wait until it is exposed; the modal cases queue their
 * closing step before the modal loop starts.
 */
#include "platform/gui/cdialog.h"
#include "platform/gui/qt_text.h"

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>
#include <gtest/gtest.h>

namespace {
constexpr int kNameId = 1001;
constexpr int kCountId = 1002;

// A dialog with a text and a number, bound to its edits through data exchange
// as the programs' dialogs bind theirs.
class NumberDialog : public CDialog
{
public:
    NumberDialog() : CDialog(130)
    {
        // The edits exist and carry their ids before initialization runs, since the first data
        // exchange looks them up by id.
        auto* layout = new QVBoxLayout(this);
        m_nameEdit = new QLineEdit(this);
        gui::SetControlId(m_nameEdit, kNameId);
        m_countEdit = new QLineEdit(this);
        gui::SetControlId(m_countEdit, kCountId);
        layout->addWidget(m_nameEdit);
        layout->addWidget(m_countEdit);
    }
    // The order matters to the failed exchange test: the name is transferred before the count, so
    // a bad number leaves the new name saved.
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Text(dx, kNameId, m_name);
        DDX_Text(dx, kCountId, m_count);
    }
    BOOL OnInitDialog() override
    {
        ++initCount;
        return CDialog::OnInitDialog();
    }
    BOOL OnCommand(UINT id) override
    {
        commands.push_back(id);
        return CDialog::OnCommand(id);
    }

    CString m_name = "first";
    int m_count = 7;
    int initCount = 0;
    std::vector<UINT> commands;
    QLineEdit* m_nameEdit;
    QLineEdit* m_countEdit;
};
} // namespace

TEST(CDialogTest, InitLoadsControlsOnceAndGetDlgItemFindsById)
{
    NumberDialog dialog;
    dialog.EnsureInitialized();
    // The second call must neither run OnInitDialog again nor reload the edits.
    dialog.EnsureInitialized();
    EXPECT_EQ(dialog.initCount, 1);
    EXPECT_EQ(dialog.m_nameEdit->text(), QStringLiteral("first"));
    EXPECT_EQ(dialog.m_countEdit->text(), QStringLiteral("7"));
    EXPECT_EQ(dialog.GetDlgItem(kCountId), dialog.m_countEdit);
    EXPECT_EQ(dialog.GetDlgItem(999), nullptr);
}

TEST(CDialogTest, FailedExchangeFocusesAndSelectsTheControlAndKeepsTheDialogOpen)
{
    NumberDialog dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.m_nameEdit->setText(QStringLiteral("second"));
    dialog.m_countEdit->setText(QStringLiteral("twelve"));
    EXPECT_FALSE(dialog.UpdateData(TRUE));
    EXPECT_EQ(dialog.m_name, "second"); // fields before the failing one are saved
    EXPECT_EQ(dialog.m_count, 7);
    EXPECT_EQ(dialog.m_countEdit->selectedText(), QStringLiteral("twelve"));
    EXPECT_TRUE(dialog.m_countEdit->hasFocus());

    // The edit still holds "twelve", so the exchange fails again and the dialog must stay open.
    dialog.OnOK();
    EXPECT_TRUE(dialog.isVisible());
    // The blanks around the number must not make the exchange fail: " 12 " is stored as 12.
    dialog.m_countEdit->setText(QStringLiteral(" 12 "));
    dialog.OnOK();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_EQ(dialog.m_count, 12);
}

TEST(CDialogTest, DoModalAnswersTheEndDialogValue)
{
    struct Case
    {
        UINT command;
        int expected;
    };
    // The command 0 marks the case that calls EndDialog directly, with a value that is no button's
    // id.
    for (const Case& c : {Case{IDOK, IDOK}, Case{IDCANCEL, IDCANCEL}, Case{0, 42}}) {
        NumberDialog dialog;
        // Queued before DoModal, the lambda runs once the modal loop turns. Its references stay
        // valid because DoModal returns before the loop body ends.
        QTimer::singleShot(0, &dialog, [&] {
            if (c.command)
                gui::PostCommand(&dialog, c.command);
            else
                dialog.EndDialog(42);
        });
        EXPECT_EQ(dialog.DoModal(), c.expected) << c.command;
        EXPECT_EQ(dialog.initCount, 1);
    }
}

TEST(CDialogTest, PostedCommandsArriveInOrder)
{
    NumberDialog dialog;
    gui::PostCommand(&dialog, 5001);
    gui::PostCommand(&dialog, 5002);
    // A null receiver has to be tolerated, and its command must not turn up in this dialog's list.
    gui::PostCommand(nullptr, 5003);
    EXPECT_TRUE(dialog.commands.empty()); // queued, not sent
    // Delivers just this dialog's queued command events, so the test needs no running event loop.
    QCoreApplication::sendPostedEvents(&dialog, gui::CommandEventType());
    EXPECT_EQ(dialog.commands, (std::vector<UINT>{5001, 5002}));
}

TEST(CDialogTest, F1AsksForTheDialogsHelpIdentifier)
{
    std::vector<DWORD> requests;
    gui::SetHelpRequestHandler([&](DWORD id) { requests.push_back(id); });
    NumberDialog dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClick(&dialog, Qt::Key_F1);
    // The handler holds a reference to the local vector and has to be removed before that goes out
    // of scope.
    gui::SetHelpRequestHandler(nullptr);
    // 130 is the identifier given to the CDialog constructor; the request adds 0x20000 to it,
    // which makes 0x20082.
    EXPECT_EQ(requests, (std::vector<DWORD>{0x20000 + 130}));
}

TEST(CDialogTest, DialogUnitsFollowTheFontsBaseUnits)
{
    const QFont font = QApplication::font();
    const QSize base = gui::DialogBaseUnits(font);
    const QFontMetrics metrics(font);
    EXPECT_EQ(base.height(), metrics.height());
    EXPECT_GT(base.width(), 3);
    const QRect pixels = gui::MapDialogRect(QRect(8, 16, 100, 14), font);
    // Horizontal units are quarters of the base width, vertical ones eighths of the base height,
    // in whole pixels. With a base of 7 by 16 the rectangle (8, 16, 100, 14) becomes (14, 32, 175,
    // 28).
    EXPECT_EQ(pixels,
              QRect(8 * base.width() / 4, 16 * base.height() / 8, 100 * base.width() / 4, 14 * base.height() / 8));
}

TEST(QtTextTest, AnsiTextCrossesIntoQtAndBack)
{
    // The literal is split because "e" is a hex digit: joined, the escape would read on as \xDFe,
    // which does not fit in a char.
    const CString ansi("Gr\xFC\xDF"
                       "e \x80");
    const QString text = gui::ToQString(ansi);
    EXPECT_EQ(text, QString::fromUtf8("Grüße €"));
    EXPECT_EQ(gui::FromQString(text), ansi);
    // The three UTF-8 bytes form a single character, hence one question mark and not three.
    EXPECT_EQ(gui::FromQString(QString::fromUtf8("\xE4\xB8\xAD")), "?"); // not in Windows-1252
}
