/*
 * Drives a four-field address control with real key events inside a small dialog and checks focus,
 * text and reported errors. Message boxes and beeps go through static functions, which the tests
 * replace with recorders and must reset afterwards because every control shares them. Values
 * travel in two ways: directly as bytes with SetAddress and GetAddress, or through the dialog's
 * data exchange as bytes or text. A failed read names the field at fault, and in the data exchange
 * it makes UpdateData return false.
 */
#include "ui/ip_address_control.h"

#include "platform/gui/cdialog.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/system_metrics.h"

#include <QtGui/QClipboard>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

using namespace Vyk::UI;

namespace {
constexpr int kAddressId = 1000;

// Gives the control the neighbours it needs: a line edit that Tab can reach and a default button
// that counts presses of Enter.
class AddressDialog : public CDialog
{
public:
    explicit AddressDialog(bool noValidate = false)
    {
        auto* layout = new QVBoxLayout(this);
        control = new CIPAddrCtl(this, noValidate);
        gui::SetControlId(control, kAddressId);
        // A fixed size keeps the layout from stretching the control, which the pixel test samples.
        control->setFixedSize(160, 24);
        layout->addWidget(control);
        after = new QLineEdit(this);
        gui::SetControlId(after, 1001);
        layout->addWidget(after);
        ok = new QPushButton("OK", this);
        gui::SetControlId(ok, IDOK);
        ok->setDefault(true);
        layout->addWidget(ok);
        connect(ok, &QPushButton::clicked, this, [this] { ++okClicks; });
    }
    // Runs in both directions: UpdateData(FALSE) fills the fields from the bytes, UpdateData(TRUE)
    // reads them back.
    void DoDataExchange(CDataExchange* dx) override { DDX_IPAddress(dx, kAddressId, address); }

    CIPAddrCtl* control;
    QLineEdit* after;
    QPushButton* ok;
    BYTE address[4] = {10, 0, 0, 1};
    int okClicks = 0;
};

// One recorded message box.
struct Box
{
    CString text;
    CString caption;
    UINT type;
};

class IpAddressControlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The recorders capture the fixture, so TearDown has to clear them before it is destroyed.
        CIPAddrCtl::SetBoxFunction([this](QWidget*, const CString& text, const CString& caption, UINT type) {
            boxes.push_back({text, caption, type});
            return IDOK;
        });
        CIPAddrCtl::SetBeepFunction([this] { ++beeps; });
        Show(dialog);
    }
    void TearDown() override
    {
        CIPAddrCtl::SetBoxFunction(nullptr);
        CIPAddrCtl::SetBeepFunction(nullptr);
    }
    static void Show(QWidget& w)
    {
        w.show();
        // Focus checks and key events depend on an active window. If activation fails, the fatal
        // failure raised during SetUp keeps the test body from running.
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    // Fields are numbered 1 to 4 from the left, while the address bytes count from 0.
    CIPAddrEdit* Field(int i) { return dialog.control->GetField(i); }
    void Type(int i, const char* keys) { QTest::keyClicks(Field(i), keys); }
    QStringList Texts()
    {
        QStringList texts;
        for (int i = 1; i <= 4; ++i)
            texts << Field(i)->text();
        return texts;
    }

    AddressDialog dialog;
    std::vector<Box> boxes;
    int beeps = 0;
};

const char* kRange300 = "300 is not a valid entry.  Please specify a value between 0 and 255 for this field.";
} // namespace

TEST_F(IpAddressControlTest, ThreeDigitsMoveOnOrReportTheRange)
{
    // Filled beforehand to show that arriving in a field selects its content, so that the next key
    // replaces it.
    Field(2)->setText("7");
    Field(1)->setFocus();
    // The third digit completes the field. 192 is in range, so the focus moves on without a dot.
    Type(1, "192");
    EXPECT_TRUE(Field(2)->hasFocus());
    EXPECT_EQ(Field(2)->selectedText(), "7");

    Field(1)->clear();
    Field(1)->setFocus();
    // 300 is above 255: one box appears, the focus stays, and the text is selected for retyping.
    Type(1, "300");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_STREQ(boxes[0].text, kRange300);
    EXPECT_STREQ(boxes[0].caption, "Error");
    // The type also carries button flags, so the icon part is masked out for the comparison.
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, MB_ICONWARNING);
    EXPECT_TRUE(Field(1)->hasFocus());
    EXPECT_EQ(Field(1)->selectedText(), "300");
}

TEST_F(IpAddressControlTest, DotsSpacesArrowsAndRefusedKeys)
{
    Field(1)->setFocus();
    Type(1, "1.");
    EXPECT_TRUE(Field(2)->hasFocus());
    Type(2, "2 ");
    EXPECT_TRUE(Field(3)->hasFocus());

    Field(4)->setFocus();
    Field(4)->clear(); // loaded with the dialog
    // The last field has no successor: the dot neither moves the focus nor enters the text.
    Type(4, "5.");
    EXPECT_TRUE(Field(4)->hasFocus());
    EXPECT_EQ(Field(4)->text(), "5");
    QTest::keyClick(Field(4), Qt::Key_End);
    QTest::keyClick(Field(4), Qt::Key_Right);
    EXPECT_TRUE(Field(4)->hasFocus());

    Field(1)->setFocus();
    // Left at the start of the first field has nowhere to go. Between fields, Right at the end and
    // Left at the start cross over.
    Field(1)->setCursorPosition(0);
    QTest::keyClick(Field(1), Qt::Key_Left);
    EXPECT_TRUE(Field(1)->hasFocus());
    QTest::keyClick(Field(1), Qt::Key_End);
    QTest::keyClick(Field(1), Qt::Key_Right);
    EXPECT_TRUE(Field(2)->hasFocus());
    Field(2)->setCursorPosition(0);
    QTest::keyClick(Field(2), Qt::Key_Left);
    EXPECT_TRUE(Field(1)->hasFocus());

    // Dots, blanks and arrows have been silent even where they could not move; the letter is the
    // first refused key, and it beeps.
    EXPECT_EQ(beeps, 0);
    Type(1, "a");
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(Field(1)->text(), "1");

    // Tab leaves the control; Enter presses the default button.
    QTest::keyClick(Field(1), Qt::Key_Tab);
    EXPECT_TRUE(dialog.after->hasFocus());
    Field(3)->setFocus();
    QTest::keyClick(Field(3), Qt::Key_Return);
    EXPECT_EQ(dialog.okClicks, 1);
}

TEST_F(IpAddressControlTest, PastingIntoAFullFieldChecksIt)
{
    // Text set by code may be out of range. The check comes with the paste, and the count of one
    // box covers both steps.
    Field(1)->setText("300");
    Field(1)->setFocus();
    // Moves the cursor to the end without selecting, so the paste has to insert into a field that
    // already has three digits. The message names 300, so the 9 did not get in.
    Field(1)->end(false);
    QApplication::clipboard()->setText("9");
    QTest::keyClick(Field(1), Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_STREQ(boxes[0].text, kRange300);
}

TEST_F(IpAddressControlTest, GetAndSetAddress)
{
    // Bytes 1 and 2 are left at their defaults and appear as "0".
    IpAddressFields fields;
    fields.bytes[0] = 10;
    fields.bytes[3] = 1;
    EXPECT_EQ(dialog.control->SetAddress(fields), 1);
    EXPECT_EQ(Texts(), (QStringList{"10", "0", "0", "1"}));

    IpAddressFields read;
    // Success returns 1 and leaves field at 0, as no field is at fault.
    EXPECT_EQ(dialog.control->GetAddress(&read, false), 1);
    EXPECT_EQ(read.field, 0u);
    EXPECT_EQ(read.bytes[0], 10);
    EXPECT_EQ(read.bytes[3], 1);
    EXPECT_EQ(dialog.control->GetAddress(nullptr, true), 0);

    Field(3)->clear();
    // An empty field is an error, not a zero. The result is 0 and field names the culprit; the
    // second argument decides whether the user also gets a box and the focus moves there.
    EXPECT_EQ(dialog.control->GetAddress(&read, false), 0);
    EXPECT_EQ(read.field, 3u);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(dialog.control->GetAddress(&read, true), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_STREQ(boxes[0].text, "Missing value in IP address");
    EXPECT_TRUE(Field(3)->hasFocus());
}

TEST_F(IpAddressControlTest, LoadingTextKeepsOutOfRangeNumbersVisible)
{
    // A short address puts its last number into field 4 and zeros between: 10.20 becomes
    // 10.0.0.20.
    const std::pair<const char*, QStringList> cases[] = {
        {"10.20", {"10", "0", "0", "20"}},
        {"192.168.1.10", {"192", "168", "1", "10"}},
        {"", {"0", "0", "0", "0"}},
        {"1.2.3.300", {"1", "2", "3", "300"}},
    };
    for (const auto& [text, expected] : cases) {
        CString value(text);
        // False means loading the dialog, so the string itself must come out unchanged.
        CDataExchange dx(&dialog, false);
        DDX_IPAddressText(&dx, kAddressId, value);
        EXPECT_EQ(Texts(), expected) << text;
        EXPECT_STREQ(value, text);
    }
    // 1.2.3.300 fails at field 4 instead of saving 1.2.3.44.
    CString saved("unchanged");
    // The fields still hold the last case. The dialog reads them as bytes, where 300 cut to eight
    // bits would be 300 - 256 = 44.
    EXPECT_FALSE(dialog.UpdateData(TRUE));
    EXPECT_TRUE(Field(4)->hasFocus());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_STREQ(boxes[0].text, kRange300);

    // The second member is the field number, 0 for no error.
    dialog.control->SetAddress(IpAddressFields{{192, 168, 1, 10}, 0});
    CDataExchange dx(&dialog, true);
    DDX_IPAddressText(&dx, kAddressId, saved);
    EXPECT_STREQ(saved, "192.168.1.10");
}

TEST_F(IpAddressControlTest, DataExchangeWithBytes)
{
    ASSERT_TRUE(dialog.UpdateData(FALSE));
    EXPECT_EQ(Texts(), (QStringList{"10", "0", "0", "1"}));
    Field(2)->setText("");
    // The focus is moved away so that the failing exchange has to bring it back to field 2.
    dialog.after->setFocus();
    EXPECT_FALSE(dialog.UpdateData(TRUE));
    EXPECT_TRUE(Field(2)->hasFocus());
    EXPECT_EQ(boxes.size(), 1u);
    Field(2)->setText("5");
    ASSERT_TRUE(dialog.UpdateData(TRUE));
    // Field 2 is byte 1, counted from 0.
    EXPECT_EQ(dialog.address[1], 5);
}

// With the second constructor argument true, typing is not checked but reading still is. The test
// has no fixture, so it sets and clears its own box recorder.
TEST(IpAddressControlNoValidate, AcceptsWhileTypingButNotOnGet)
{
    std::vector<CString> boxes;
    CIPAddrCtl::SetBoxFunction([&](QWidget*, const CString& text, const CString&, UINT) {
        boxes.push_back(text);
        return IDOK;
    });
    CIPAddrCtl control(nullptr, true);
    control.resize(160, 24);
    control.show();
    QApplication::setActiveWindow(&control);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&control));
    control.GetField(1)->setFocus();
    // Three digits still move the focus on, here without the range check.
    QTest::keyClicks(control.GetField(1), "999");
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(control.GetField(1)->text(), "999");
    EXPECT_TRUE(control.GetField(2)->hasFocus());
    // Valid numbers in the other fields leave field 1 as the one that can fail.
    for (int i = 2; i <= 4; ++i)
        control.GetField(i)->setText("1");
    IpAddressFields fields;
    EXPECT_EQ(control.GetAddress(&fields, true), 0);
    EXPECT_EQ(fields.field, 1u);
    ASSERT_EQ(boxes.size(), 1u);
    // Position 0 means the message starts with this text.
    EXPECT_TRUE(boxes[0].Find("999 is not a valid entry.") == 0);
    CIPAddrCtl::SetBoxFunction(nullptr);
}

TEST_F(IpAddressControlTest, ReadOnlyAndDisabledAreGreyAndRefuseTyping)
{
    const auto colourOf = [](COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); };
    const QColor face = colourOf(gui::GetSysColor(COLOR_BTNFACE));
    const QColor window = colourOf(gui::GetSysColor(COLOR_WINDOW));
    // Samples one pixel right of field 1 and one below the top of the contents, where the
    // control's own background shows between two fields.
    const auto pixelBetweenFields = [&] {
        const QImage image = dialog.control->grab().toImage();
        const QRect f1 = Field(1)->geometry();
        return image.pixelColor(f1.right() + 1, dialog.control->contentsRect().top() + 1);
    };
    // If both colours were equal, the comparisons below could not tell the states apart.
    ASSERT_NE(face, window);
    EXPECT_EQ(pixelBetweenFields(), window);
    dialog.control->SetReadOnly(true);
    EXPECT_EQ(pixelBetweenFields(), face);
    EXPECT_EQ(Field(1)->palette().color(QPalette::Base), face);
    // Code may still set the text of a read-only field; typing may not change it.
    Field(1)->setText("1");
    Field(1)->setFocus();
    Type(1, "2");
    EXPECT_EQ(Field(1)->text(), "1");
    // Read-only is lifted first, so that the grey seen next comes from the disabled state.
    dialog.control->SetReadOnly(false);
    dialog.control->setEnabled(false);
    EXPECT_EQ(pixelBetweenFields(), face);
    EXPECT_FALSE(Field(1)->isEnabled());
}

// The control sits two levels below the dialog, inside a tab page. Escape pressed in a field has
// to travel up through both to close the dialog.
TEST(IpAddressControlInTabs, EscapeInAPageEndsTheDialogWithCancel)
{
    CDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* tabs = new QTabWidget(&dialog);
    // Made without a parent because addTab hands the page over to the tab widget.
    auto* page = new QWidget;
    auto* control = new CIPAddrCtl(page);
    // The page has no layout, so the control is sized by hand.
    control->resize(160, 24);
    tabs->addTab(page, "Server");
    layout->addWidget(tabs);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    control->GetField(2)->setFocus();
    QTest::keyClick(control->GetField(2), Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), IDCANCEL);
}
