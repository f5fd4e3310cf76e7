/*
 * Drives the output settings dialog without a user: each test fills a description of systems,
 * result buffers, addresses and shares, builds the dialog from it, changes controls and reads back
 * what the dialog holds. Values go one way at each end: members set before EnsureInitialized reach
 * the controls, and OnOK writes the controls back to the members. That order is needed, as a
 * member set later would miss the controls. Other tests show the dialog on a small screen and
 * check geometry, fonts and scrolling. The last test runs the whole command with a function in
 * place of the modal loop and follows the values into the document and server state.
 */
#include "server/windows/doc_commands.h"
#include "server/windows/settings_dialogs.h"

#include "core/desktop_helpers.h"
#include "core/number_text.h"
#include "server/server_app.h"
#include "server/server_document.h"
#include "server/server_state.h"
#include "platform/gui/tests/desktop_font.h"

#include <QtGui/QFontInfo>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

// A new fixture object is built for each test, so a test may change the sources freely before it
// builds its dialog, and the recorded messages start empty.
class OutputDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The string table comes first, since the tests compare texts that the dialog shows. The
        // message box function is replaced so that a failed check records its text and returns at
        // once instead of waiting for a click.
        RegisterBrimlodeStringResources();
        SetMessageBoxFunction([this](const CString& text, UINT) {
            messages.push_back(text);
            return IDOK;
        });
        // Systems 2, 3 and 5 are here to be left out: the raw list is expected to hold just 1, 4
        // and 6. The order is not alphabetical, so the expected list also shows the sorting.
        sources.systems = {{1, "Gyro", 5, 3},  {2, "Unused", 0, 3}, {3, "Camera", 7, 15},
                           {4, "Beam", 9, 30}, {5, "Heave", 2, 47}, {6, "Position", 4, 1}};
        sources.hasComputations = true;
        sources.computations = {{12, "Fix"}, {14, "Smoothed"}};
        // Names and descriptions are paired by index: the result list shows the description and
        // keeps the index as item data, while the dialog's disabled list holds the name. Index 1
        // is thus "Zulu results" on screen and RES_B in the member.
        sources.bufferNames = {"RES_A", "RES_B"};
        sources.bufferDescriptions = {"Alpha results", "Zulu results"};
        sources.computerName = "survey1";
        sources.addresses = {"10.0.0.12", "10.0.0.1"};
        // The folder ends in a slash and the path of the matching share does not; the two must
        // still count as the same folder.
        sources.projectFolder = "/data/project/";
        sources.shares = {{"other", "/elsewhere"}, {"project", "/data/project"}};
    }
    // The installed function captures this fixture, so it has to be removed before the object goes
    // away.
    void TearDown() override { SetMessageBoxFunction(nullptr); }

    static QStringList Texts(const QListWidget* list)
    {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts;
    }
    // Finds a row by its stored number, so the tests do not depend on the sort order. Returns null
    // when no row matches; a row without stored data reads as 0 and would match 0.
    static QListWidgetItem* ItemWithData(const QListWidget* list, int data)
    {
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(Qt::UserRole).toInt() == data)
                return list->item(i);
        return nullptr;
    }
    // The cast is unchecked, so the id must belong to a line edit of an initialized dialog.
    static void SetText(CDialog& dialog, int id, const char* text)
    {
        static_cast<QLineEdit*>(dialog.GetDlgItem(id))->setText(QString::fromLatin1(text));
    }

    brimlode::OutputDialogSources sources;
    std::vector<CString> messages;
};

TEST_F(OutputDialogTest, ListsHoldTheSendableSystemsAndTheResultBuffers)
{
    brimlode::CDiaUpdateRates dialog(sources);
    dialog.m_selectedSystems = {4};
    dialog.m_disabledResultBuffers = {"RES_B"};
    // This flag has no buffer of its own in the sources: it drives the extra "DTM footprint
    // results" row, whose item data is -1 so that it cannot clash with a buffer index.
    dialog.m_mbeOn = 1;
    dialog.EnsureInitialized();
    EXPECT_EQ(Texts(dialog.RawList()), (QStringList{"Beam", "Gyro", "Position"}));
    EXPECT_EQ(ItemWithData(dialog.RawList(), 4)->checkState(), Qt::Checked);
    EXPECT_EQ(ItemWithData(dialog.RawList(), 1)->checkState(), Qt::Unchecked);
    // The extra row is sorted in among the buffers by its text instead of being put at either end.
    EXPECT_EQ(Texts(dialog.ResultList()), (QStringList{"Alpha results", "DTM footprint results", "Zulu results"}));
    EXPECT_EQ(ItemWithData(dialog.ResultList(), -1)->checkState(), Qt::Checked);
    EXPECT_EQ(ItemWithData(dialog.ResultList(), 1)->checkState(), Qt::Unchecked);

    // Every result row is flipped, so the values read back cannot be the ones set at the start:
    // the flag goes from 1 to 0, and the disabled list from RES_B to RES_A. System 4 stays checked
    // and 6 joins it.
    ItemWithData(dialog.ResultList(), -1)->setCheckState(Qt::Unchecked);
    ItemWithData(dialog.ResultList(), 0)->setCheckState(Qt::Unchecked);
    ItemWithData(dialog.ResultList(), 1)->setCheckState(Qt::Checked);
    ItemWithData(dialog.RawList(), 6)->setCheckState(Qt::Checked);
    dialog.OnOK();
    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_EQ(dialog.m_mbeOn, 0);
    EXPECT_EQ(dialog.m_disabledResultBuffers, std::vector<CString>{"RES_A"});
    EXPECT_EQ(dialog.m_selectedSystems, (std::vector<UINT>{4, 6}));
}

TEST_F(OutputDialogTest, EveryCheckBoxShowsItsWholeTextInsideItsGroup)
{
    brimlode::CDiaUpdateRates dialog(sources);
    dialog.EnsureInitialized();
    // The group boxes are siblings of the controls they frame, not their parents. Direct children
    // of the page share one coordinate system, so their geometries can be compared without
    // mapping.
    const QList<QWidget*> children = dialog.Page()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_FALSE(children.isEmpty());
    for (const QCheckBox* box : dialog.Page()->findChildren<QCheckBox*>(QString(), Qt::FindDirectChildrenOnly)) {
        SCOPED_TRACE(box->text().toStdString());
        EXPECT_GE(box->width(), box->sizeHint().width());
        bool inGroup = false;
        for (const QWidget* other : children) {
            // A group is picked by the check box's top left corner and must then hold its whole
            // rectangle. A box that starts inside the frame but runs past its edge fails, as does
            // one that starts in no group.
            if (qobject_cast<const QGroupBox*>(other) != nullptr && other->geometry().contains(box->pos())) {
                inGroup = other->geometry().contains(box->geometry());
            } else if (other != box && qobject_cast<const QGroupBox*>(other) == nullptr) {
                // Group boxes are exempt because they are meant to lie under the check boxes; an
                // overlap with another sibling would hide text.
                EXPECT_FALSE(other->geometry().intersects(box->geometry())) << other->metaObject()->className();
            }
        }
        EXPECT_TRUE(inGroup);
    }
}

// Labels show their whole text (a colon included) left of their field, and
// both settings dialogs have a fixed size: their layout does not grow.
TEST_F(OutputDialogTest, LabelsShowTheirWholeTextAndTheDialogsKeepTheirSize)
{
    brimlode::CDiaUpdateRates rates(sources);
    rates.EnsureInitialized();
    brimlode::CDiaSockets sockets;
    sockets.EnsureInitialized();
    // The window, and the widget its template's controls are placed on.
    const std::pair<QWidget*, QWidget*> dialogs[] = {{&rates, rates.Page()}, {&sockets, &sockets}};
    for (const auto& [window, dialog] : dialogs) {
        // Equal minimum and maximum sizes are how Qt expresses a window that cannot be resized.
        EXPECT_EQ(window->minimumSize(), window->maximumSize());
        const QList<QWidget*> children = dialog->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_FALSE(children.isEmpty());
        for (const QLabel* label : dialog->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
            SCOPED_TRACE(label->text().toStdString());
            EXPECT_GE(label->width(), label->sizeHint().width());
            for (const QWidget* other : children) {
                if (other != label && qobject_cast<const QGroupBox*>(other) == nullptr) {
                    EXPECT_FALSE(other->geometry().intersects(label->geometry())) << other->metaObject()->className();
                }
            }
        }
        for (const QWidget* child : children)
            EXPECT_TRUE(dialog->rect().contains(child->geometry())) << child->metaObject()->className();
    }
}

// The template is 845 pixels wide at the tests' font: on an 800 pixel wide
// screen (800x600 in the small-screen run) the dialog opens inside the
// available area, and every control of the page can be scrolled into view.
TEST_F(OutputDialogTest, OpensInsideASmallScreen)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // The platform's 800x800 screen here; 800x600 in the small-screen run.
    ASSERT_LE(screen->geometry().width(), 800);
    brimlode::CDiaUpdateRates dialog(sources);
    dialog.show();
    // The frame's size and position are reliable only once the window system has shown the window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QRect area = screen->availableGeometry();
    const QRect outer = dialog.frameGeometry();
    EXPECT_TRUE(area.contains(outer)) << outer.x() << "," << outer.y() << " " << outer.width() << "x" << outer.height();
    auto* scroll = dialog.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // Never sideways: the columns that do not fit go under each other.
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    const QList<QWidget*> children = dialog.Page()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_FALSE(children.isEmpty());
    for (QWidget* child : children) {
        SCOPED_TRACE(child->metaObject()->className());
        EXPECT_TRUE(dialog.Page()->rect().contains(child->geometry()));
        // With zero margins the area scrolls just far enough to show the child. The child's
        // rectangle is then mapped to the viewport, where it must fit whole, so a control larger
        // than the viewport would fail too.
        scroll->ensureWidgetVisible(child, 0, 0);
        const QRect shown(child->mapTo(scroll->viewport(), QPoint(0, 0)), child->size());
        EXPECT_TRUE(scroll->viewport()->rect().contains(shown));
    }
    dialog.hide();
}

// At a 13 pt desktop font on an 800x600 screen the dialog keeps the font
// asked for (it was shrunk to about 10 pixels to fit): every control has it,
// and a label's picture is as tall as its text drawn in it; the dialog
// scrolls up and down, not sideways.
TEST_F(OutputDialogTest, AtALargeDesktopFontTheTextKeepsItsSizeOnASmallScreen)
{
    // Set before the font is read and the dialog is built, so both see the 13 pt font.
    const gui_testing::DesktopFontScope desktop(13);
    const QFont asked = QApplication::font();
    brimlode::CDiaUpdateRates dialog(sources);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect outer = dialog.frameGeometry();
    EXPECT_TRUE(area.contains(outer)) << outer.x() << "," << outer.y() << " " << outer.width() << "x" << outer.height();
    for (const QWidget* child : dialog.Page()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        EXPECT_EQ(QFontInfo(child->font()).pixelSize(), QFontInfo(asked).pixelSize())
            << child->metaObject()->className();

    auto* label = static_cast<QLabel*>(dialog.GetDlgItem(brimlode::CDiaUpdateRates::kComputationLabel));
    auto* scroll = dialog.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    scroll->ensureWidgetVisible(label, 0, 0);
    // Lets the scrolling and its pending layout and paint events finish before the picture is
    // taken.
    QApplication::processEvents();
    const QRect at(label->mapTo(&dialog, QPoint(0, 0)), label->size());
    const QImage shown = dialog.grab(at).toImage();
    // The label's corner pixel serves as the background colour, so the measurement does not depend
    // on the palette.
    const std::pair<int, int> ink = gui_testing::InkRows(shown, shown.pixelColor(0, 0));
    // The reference picture is twice as wide and three times as high as the label, so the text
    // drawn in it cannot be cut off.
    QImage free(label->width() * 2, label->height() * 3, QImage::Format_RGB32);
    free.fill(Qt::white);
    {
        QPainter painter(&free);
        painter.setFont(asked);
        painter.setPen(Qt::black);
        painter.drawText(free.rect(), Qt::AlignCenter, label->text());
    }
    const std::pair<int, int> whole = gui_testing::InkRows(free, Qt::white);
    // Makes sure text was found at all. After that only the spans are compared, as the text sits
    // at different heights: rows 3 to 13 and rows 20 to 30 would both give 10.
    ASSERT_GE(ink.first, 0);
    EXPECT_EQ(ink.second - ink.first, whole.second - whole.first);
}

// OK and Cancel stay in sight on an 800 pixel wide screen (800x600 in the
// small-screen run), at the tests' font and at a 13 pt desktop font: under
// the scroll area that holds the columns, never inside it below the fold.
TEST_F(OutputDialogTest, OkAndCancelAreInSightOnASmallScreen)
{
    // Zero stands for the tests' own font: the optional stays empty in that round. It is declared
    // before the dialog, so the font scope outlives the dialog that uses it.
    for (const qreal points : {0.0, 13.0}) {
        SCOPED_TRACE(points);
        std::optional<gui_testing::DesktopFontScope> desktop;
        if (points > 0)
            desktop.emplace(points);
        brimlode::CDiaUpdateRates dialog(sources);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect outer = dialog.frameGeometry();
        EXPECT_TRUE(area.contains(outer)) << outer.x() << "," << outer.y() << " " << outer.width() << "x"
                                          << outer.height();
        EXPECT_EQ(gui_testing::ButtonsOutOfSight(dialog), std::vector<std::string>{});
        ASSERT_NE(dialog.GetDlgItem(IDOK), nullptr);
        ASSERT_NE(dialog.GetDlgItem(IDCANCEL), nullptr);
        dialog.hide();
    }
}

// A system without a name is listed by its number, not as an empty row.
TEST_F(OutputDialogTest, ASystemWithoutANameIsListedByItsNumber)
{
    // The last two values are those of system 1, which is listed, so the empty name is the only
    // thing that sets this entry apart.
    sources.systems.push_back({9, "", 5, 3});
    brimlode::CDiaUpdateRates dialog(sources);
    dialog.m_selectedSystems = {9};
    dialog.EnsureInitialized();
    const QListWidgetItem* item = ItemWithData(dialog.RawList(), 9);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), "System 9");
    EXPECT_EQ(item->checkState(), Qt::Checked);
}

TEST_F(OutputDialogTest, TheFirstBadRateInExchangeOrderIsReported)
{
    brimlode::CDiaUpdateRates dialog(sources);
    dialog.EnsureInitialized();
    // Both rates are out of range, 0.05 below and 20 above, and the result rate is typed first.
    // One message and the focus on the raw rate show that checking follows the dialog's own order
    // and stops at the first failure.
    SetText(dialog, brimlode::CDiaUpdateRates::kResultRate, "0.05");
    SetText(dialog, brimlode::CDiaUpdateRates::kRawRate, "20");
    dialog.OnOK();
    EXPECT_NE(dialog.result(), IDOK);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], CString("Please enter a number between 0.1 and 10."));
    // focusWidget remembers the child last given focus even in a window that was never shown.
    EXPECT_EQ(dialog.focusWidget(), dialog.GetDlgItem(brimlode::CDiaUpdateRates::kRawRate));
}

TEST_F(OutputDialogTest, ComputationComboAndTheEnableRule)
{
    brimlode::CDiaUpdateRates dialog(sources);
    dialog.m_computation = 14;
    dialog.EnsureInitialized();
    QComboBox* computations = dialog.Combo(brimlode::CDiaUpdateRates::kComputationCombo);
    // Two fixed entries, with data -1 and 0, come before the two computations of the sources. The
    // member holds the number and not the index: 14 selects "Smoothed".
    ASSERT_EQ(computations->count(), 4);
    EXPECT_EQ(computations->itemText(0), QStringLiteral("All computations"));
    EXPECT_EQ(computations->itemData(0).toInt(), -1);
    EXPECT_EQ(computations->itemText(1), QStringLiteral("Primary computation"));
    EXPECT_EQ(computations->itemData(1).toInt(), 0);
    EXPECT_EQ(computations->currentText(), QStringLiteral("Smoothed"));
    // With nothing selected there is no number to read, so OnOK has to leave the member at 14.
    computations->setCurrentIndex(-1);
    dialog.OnOK();
    EXPECT_EQ(dialog.m_computation, 14);

    brimlode::CDiaUpdateRates second(sources);
    second.EnsureInitialized();
    auto* rawOn = static_cast<QCheckBox*>(second.GetDlgItem(brimlode::CDiaUpdateRates::kRawOn));
    EXPECT_TRUE(second.GetDlgItem(brimlode::CDiaUpdateRates::kRawRate)->isEnabled());
    // click() acts like a user's click and emits the clicked signal, which a plain setChecked
    // would not. Turning raw data off disables its rate and list but leaves the result list alone.
    rawOn->click();
    EXPECT_FALSE(second.GetDlgItem(brimlode::CDiaUpdateRates::kRawRate)->isEnabled());
    EXPECT_FALSE(second.GetDlgItem(brimlode::CDiaUpdateRates::kRawList)->isEnabled());
    EXPECT_TRUE(second.GetDlgItem(brimlode::CDiaUpdateRates::kResultList)->isEnabled());
    // Sharing off: the name combos are off.
    EXPECT_FALSE(second.GetDlgItem(brimlode::CDiaUpdateRates::kHostCombo)->isEnabled());
    static_cast<QCheckBox*>(second.GetDlgItem(brimlode::CDiaUpdateRates::kShareFolder))->click();
    EXPECT_TRUE(second.GetDlgItem(brimlode::CDiaUpdateRates::kHostCombo)->isEnabled());
    EXPECT_EQ(
        second.GetDlgItem(brimlode::CDiaUpdateRates::kHostCombo)->toolTip(),
        QStringLiteral("Using the computer name is preferred.\r\nOnly select the IP address when finding the host "
                       "machine by name fails."));
}

TEST_F(OutputDialogTest, SharesOfTheProjectFolderAndDynamicShares)
{
    sources.canMakeShares = true;
    brimlode::CDiaUpdateRates dialog(sources);
    dialog.m_shareName = "project";
    dialog.m_shareFolder = 1;
    dialog.EnsureInitialized();
    QComboBox* shares = dialog.Combo(brimlode::CDiaUpdateRates::kShareCombo);
    // Just one of the two shares points at the project folder, so "other" is left out; "Dynamic
    // Shares" is added in front because shares can be made.
    ASSERT_EQ(shares->count(), 2);
    EXPECT_EQ(shares->itemText(0), QStringLiteral("Dynamic Shares"));
    EXPECT_EQ(shares->itemText(1), QStringLiteral("project"));
    EXPECT_EQ(shares->currentText(), QStringLiteral("project"));

    sources.canMakeShares = false;
    sources.shares = {{"other", "/elsewhere"}};
    brimlode::CDiaUpdateRates none(sources);
    none.m_shareFolder = 1;
    none.EnsureInitialized();
    // With no matching share and none that can be made, there is nothing to choose, so the check
    // box comes up cleared although the member asked for sharing.
    EXPECT_EQ(none.Combo(brimlode::CDiaUpdateRates::kShareCombo)->count(), 0);
    EXPECT_FALSE(static_cast<QCheckBox*>(none.GetDlgItem(brimlode::CDiaUpdateRates::kShareFolder))->isChecked());
}

TEST_F(OutputDialogTest, AnAddressHostNameKeepsItsExactItem)
{
    struct Case
    {
        const char* member;
        const char* handedBack;
    };
    for (const Case& c :
         {Case{"10.0.0.1", "10.0.0.1"}, Case{"10.0.0", "10.0.0.12"}, Case{"SURVEY1", "survey1"}, Case{"other", ""}}) {
        brimlode::CDiaUpdateRates dialog(sources);
        dialog.m_hostName = c.member;
        dialog.EnsureInitialized();
        dialog.OnOK();
        EXPECT_EQ(dialog.m_hostName, CString(c.handedBack)) << c.member;
    }
}

TEST_F(OutputDialogTest, TheCommandShowsDynamicSharesAndCopiesTheValuesBack)
{
    CBrimlodeApp app;
    CBrimlodeDoc doc;
    CServerState state;
    state.SetHostName("survey1");
    state.SetShare("", "");
    // Plays the user in place of the modal loop. The command has filled the members by the time it
    // is called, so it initializes the dialog, checks what arrived, edits two controls and returns
    // the dialog's result.
    const auto run = [](CDialog& dialog) -> INT_PTR {
        dialog.EnsureInitialized();
        auto& rates = static_cast<brimlode::CDiaUpdateRates&>(dialog);
        EXPECT_EQ(rates.Combo(brimlode::CDiaUpdateRates::kShareCombo)->count(), 0);
        // An empty share name in the state reaches the dialog as this text even though the combo
        // has no such item; after OK the state's name is empty again, not the display text.
        EXPECT_EQ(rates.m_shareName, CString("Dynamic Shares"));
        static_cast<QLineEdit*>(dialog.GetDlgItem(brimlode::CDiaUpdateRates::kRawRate))->setText("2.5");
        static_cast<QCheckBox*>(dialog.GetDlgItem(brimlode::CDiaUpdateRates::kRemoteControl))->setChecked(true);
        dialog.OnOK();
        return dialog.result();
    };
    sources.shares.clear();
    EXPECT_TRUE(brimlode::OnOutputSettings(app, doc, state, sources, run));
    // 2.5 has an exact binary form, so comparing for equality is sound.
    EXPECT_EQ(doc.GetOutputSettings().rawUpdateRate, 2.5);
    EXPECT_EQ(doc.GetOutputSettings().remoteControl, 1);
    EXPECT_EQ(state.GetHostName(), CString("survey1"));
    EXPECT_TRUE(state.GetShareName().IsEmpty());
    EXPECT_EQ(app.GetPendingUiCommand(), kUiCommandOutputSettings);

    // Cleared first, so that a cancelled run which still posted the command would show up. On
    // cancel the command returns false and leaves the pending command at 0.
    app.SetPendingUiCommand(0);
    EXPECT_FALSE(brimlode::OnOutputSettings(app, doc, state, sources, [](CDialog&) -> INT_PTR { return IDCANCEL; }));
    EXPECT_EQ(app.GetPendingUiCommand(), 0);
}

} // namespace
