/*
 * Renders labels into images and checks their pixels for gradients, alignment, flashing, relief,
 * frames, rotation and transparency, and clicks on links to see what is opened. The pixel tests
 * look for exact colours, so MakeLabel turns off font smoothing and fixes the font size and
 * colours. Link targets go to a static opener that the fixture replaces with a recorder and resets
 * afterwards. Flash phases are stepped by calling the timer handler directly, so no test waits for
 * a timer.
 */
#include "ui/label.h"

#include "core/vlog.h"
#include "core/vlog_listen.h"
#include "platform/gui/cdialog.h"

#include <QtCore/QUrl>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

using Vyk::UI::CLabel;

namespace {
// The smallest rectangle around the points added. It starts inverted, so the first point sets all
// four sides, and maxX stays at -1 while there is none.
struct PixelBox
{
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
    void Add(int x, int y)
    {
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    }
    bool Empty() const { return maxX < 0; }
};

// Where the image has pixels of that colour.
PixelBox PixelsOf(const QImage& image, const QColor& color)
{
    PixelBox box;
    // Colours must match exactly: a smoothed edge pixel between text and background colour is not
    // counted.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == color)
                box.Add(x, y);
    return box;
}

// Builds a label with black text on mid grey, so that black, white and the background can be told
// apart in the image.
std::unique_ptr<CLabel> MakeLabel(const QString& text, QSize size, DWORD style = Vyk::UI::SS_LEFT)
{
    auto label = std::make_unique<CLabel>(text, nullptr, style);
    QFont f = label->font();
    // Without smoothing, the drawn pixels of a letter have exactly the text colour that PixelsOf
    // searches for.
    f.setStyleStrategy(QFont::NoAntialias);
    // A size in pixels does not change with the screen's resolution, so the fixed limits in the
    // tests hold.
    f.setPixelSize(14);
    label->setFont(f);
    label->resize(size);
    label->SetBkColor(RGB(128, 128, 128));
    label->SetTextColor(RGB(0, 0, 0));
    return label;
}

class LabelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The opener is static and captures the fixture, hence the reset in TearDown.
        CLabel::SetOpener([this](const QUrl& url) {
            opened.push_back(url.toString());
            return true;
        });
    }
    void TearDown() override { CLabel::SetOpener(nullptr); }
    std::vector<QString> opened;
};
} // namespace

TEST_F(LabelTest, GradientStripsOnTheImage)
{
    // One width below and one above the limit of 100 strips.
    for (int width : {50, 500}) {
        CLabel label;
        label.resize(width, 10);
        label.SetBkColor(RGB(0, 0, 0), RGB(255, 255, 255), true);
        const QImage image = label.grab().toImage();
        // Width 50 gives 50 strips of 1 pixel, width 500 gives 100 strips of 5 pixels.
        const int strips = std::min(width, 100);
        const int stripWidth = width / strips;
        // The step is in 1/256 of a colour level, so whole numbers can carry fractions. For width
        // 500 it is 65280 / 100 = 652, and strip 99 gets (99 * 652) >> 8 = 252. The end colour 255
        // is therefore not quite reached.
        const int step = (255 * 256) / strips;
        const auto expected = CLabel::GradientStrips(width, RGB(0, 0, 0), RGB(255, 255, 255));
        ASSERT_EQ(static_cast<int>(expected.size()), strips);
        for (int i = 0; i < strips; ++i) {
            // Shows width and strip in one number: 500007 is strip 7 at width 500.
            SCOPED_TRACE(width * 1000 + i);
            EXPECT_EQ(expected[i].width, stripWidth);
            const int value = (i * step) >> 8;
            for (int x = i * stripWidth; x < (i + 1) * stripWidth; ++x)
                ASSERT_EQ(image.pixelColor(x, 5), QColor(value, value, value));
        }
    }
    // A width of zero yields no strips, and so no division by zero.
    EXPECT_TRUE(CLabel::GradientStrips(0, 0, 0xFFFFFF).empty());
}

TEST_F(LabelTest, CentreImageCentresOneLineBothWays)
{
    auto one = MakeLabel("Centre", {200, 80}, Vyk::UI::SS_CENTERIMAGE);
    const PixelBox a = PixelsOf(one->grab().toImage(), Qt::black);
    ASSERT_FALSE(a.Empty());
    // Compares the free space left and right of the text; in a label 200 wide the last column is
    // 199. The vertical limit is looser because a word without descenders does not fill its line
    // height evenly.
    EXPECT_LE(std::abs(a.minX - (199 - a.maxX)), 3);
    EXPECT_LE(std::abs(a.minY - (79 - a.maxY)), 6);
    // With a line break the text starts at the top instead, but stays centred from left to right.
    auto two = MakeLabel("Centre\r\nline", {200, 80}, Vyk::UI::SS_CENTERIMAGE);
    const PixelBox b = PixelsOf(two->grab().toImage(), Qt::black);
    ASSERT_FALSE(b.Empty());
    EXPECT_LT(b.minY, 10);
    EXPECT_LE(std::abs(b.minX - (199 - b.maxX)), 3);
}

TEST_F(LabelTest, FlashingTextAlternatesWithTheBackground)
{
    auto label = MakeLabel("Flash", {120, 30});
    // Flashing begins with the text hidden, and each timer call below switches the phase.
    label->FlashText(true);
    EXPECT_TRUE(label->IsFlashing());
    EXPECT_TRUE(PixelsOf(label->grab().toImage(), Qt::black).Empty()); // off phase first
    label->OnFlashTimer();
    EXPECT_FALSE(PixelsOf(label->grab().toImage(), Qt::black).Empty());
    label->OnFlashTimer();
    EXPECT_TRUE(PixelsOf(label->grab().toImage(), Qt::black).Empty());
    // Stopped in the hidden phase on purpose: the text must come back and not stay invisible.
    label->FlashText(false);
    EXPECT_FALSE(label->IsFlashing());
    EXPECT_FALSE(PixelsOf(label->grab().toImage(), Qt::black).Empty());
}

TEST_F(LabelTest, Text3DHighlightOffset)
{
    // The flag chooses the side of the white highlight: true puts it one pixel right of and below
    // the black text, false one pixel left and above.
    for (bool offset : {false, true}) {
        auto label = MakeLabel("H", {60, 40});
        label->SetText3D(true, offset);
        const QImage image = label->grab().toImage();
        const PixelBox dark = PixelsOf(image, Qt::black);
        const PixelBox light = PixelsOf(image, Qt::white);
        ASSERT_FALSE(dark.Empty());
        ASSERT_FALSE(light.Empty());
        if (offset) {
            EXPECT_EQ(light.minX, dark.minX + 1);
            EXPECT_EQ(light.minY, dark.minY + 1);
        } else {
            EXPECT_EQ(light.maxX, dark.maxX - 1);
            EXPECT_EQ(light.maxY, dark.maxY - 1);
        }
    }
}

TEST_F(LabelTest, LinksOpenOnlyWebAndMailAddresses)
{
    QWidget parent;
    // The address would be fit to open, so the empty list below shows that the second argument of
    // SetLink sends a signal instead.
    auto* notify = new CLabel("https://example.org", &parent);
    gui::SetControlId(notify, 1234);
    notify->SetLink(true, true);
    notify->resize(100, 20);
    QSignalSpy spy(notify, &CLabel::notifyParent);
    QTest::mouseClick(notify, Qt::LeftButton);
    ASSERT_EQ(spy.count(), 1);
    // The signal carries the label's control identifier and then the notification code.
    EXPECT_EQ(spy[0][0].toInt(), 1234);
    EXPECT_EQ(spy[0][1].toUInt(), 0x8200u);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(notify->cursor().shape(), Qt::PointingHandCursor);

    CLabel mail("a@b.org");
    mail.resize(100, 20);
    // The label shows a bare address; the mail link puts "mailto:" in front of it.
    mail.SetMailLink(true, false);
    QTest::mouseClick(&mail, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "mailto:a@b.org");

    CLabel web("Project pages");
    web.resize(100, 20);
    web.SetLink(true, false);
    // A target set separately takes the place of the shown text, which is no address here.
    web.SetLinkTarget("https://example.org/docs");
    QTest::mouseClick(&web, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], "https://example.org/docs");

    std::vector<std::string> logged;
    // Level and flags belong to the whole process, so the old values are kept and put back at the
    // end.
    const int level = VLog::SetLevel(3);
    // The signal output has to be on for the listener to receive messages; the other outputs stay
    // as they were.
    const int flags = VLog::SetFlags(VLog::GetFlags() | VLog::OutputSignal);
    auto connection =
        VLog::Listen([&](const CVYKTime&, VLog::eSeverity, const std::string& text) { logged.push_back(text); });
    // One target has no scheme and the other has the file scheme. Both are refused: the count
    // stays at 2 and the log names the target.
    for (const char* target : {"/bin/sh", "file:///etc/passwd"}) {
        CLabel bad(target);
        bad.resize(100, 20);
        bad.SetLink(true, false);
        QTest::mouseClick(&bad, Qt::LeftButton);
        EXPECT_EQ(opened.size(), 2u) << target;
        ASSERT_FALSE(logged.empty()) << target;
        EXPECT_EQ(logged.back(), std::string("Label link not opened: ") + target);
    }
    // The listener writes into the local vector, so it must be disconnected before that goes out
    // of scope.
    connection.disconnect();
    VLog::SetFlags(flags);
    VLog::SetLevel(level);
}

TEST_F(LabelTest, TransparentLabelLeavesTheParentVisible)
{
    QWidget parent;
    // Without this the parent would not paint its palette colour, and there would be nothing
    // definite to see through the label.
    parent.setAutoFillBackground(true);
    QPalette palette = parent.palette();
    palette.setColor(QPalette::Window, QColor(10, 200, 30));
    parent.setPalette(palette);
    parent.resize(100, 50);
    auto* label = new CLabel("", &parent);
    // Covers x 10 to 59 and y 10 to 29 of the parent, so the sampled point (20, 20) lies inside
    // it.
    label->setGeometry(10, 10, 50, 20);
    label->SetBkColor(RGB(128, 128, 128));
    EXPECT_EQ(parent.grab().toImage().pixelColor(20, 20), QColor(128, 128, 128));
    label->SetTransparent(true);
    EXPECT_EQ(parent.grab().toImage().pixelColor(20, 20), QColor(10, 200, 30));
}

TEST_F(LabelTest, BackgroundFlashFillsWithTheTextColour)
{
    // With no text, the pixel in the middle shows the background alone.
    auto label = MakeLabel("", {60, 20});
    label->SetTextColor(RGB(200, 0, 0));
    label->FlashBackground(true);
    EXPECT_TRUE(label->IsFlashing());
    EXPECT_EQ(label->grab().toImage().pixelColor(30, 10), QColor(200, 0, 0)); // off phase first
    label->OnFlashTimer();
    EXPECT_EQ(label->grab().toImage().pixelColor(30, 10), QColor(128, 128, 128));
    label->OnFlashTimer();
    EXPECT_EQ(label->grab().toImage().pixelColor(30, 10), QColor(200, 0, 0));
    // As with the text, stopping in the off phase has to bring the normal background back.
    label->FlashBackground(false);
    EXPECT_FALSE(label->IsFlashing());
    EXPECT_EQ(label->grab().toImage().pixelColor(30, 10), QColor(128, 128, 128));
}

TEST_F(LabelTest, SystemColourChangeRebuildsTheDefaultBackground)
{
    // The palette belongs to the application and would leak into later tests if it were not
    // restored.
    const QPalette original = QApplication::palette();
    CLabel label;
    label.resize(40, 20);
    // No background colour was set, so the label takes the button colour of the active group.
    EXPECT_EQ(label.grab().toImage().pixelColor(20, 10), original.color(QPalette::Active, QPalette::Button));
    QPalette changed = original;
    changed.setColor(QPalette::Button, QColor(12, 34, 56));
    // Qt posts the palette change to the widgets.
    QApplication::setPalette(changed);
    // Delivers the posted change; without it the label would still hold the old colour.
    QApplication::processEvents();
    // The colour is read here and compared after the palette is restored.
    const QColor after = label.grab().toImage().pixelColor(20, 10);
    QApplication::setPalette(original);
    QApplication::processEvents();
    EXPECT_EQ(after, QColor(12, 34, 56));
    EXPECT_EQ(label.grab().toImage().pixelColor(20, 10), original.color(QPalette::Active, QPalette::Button));
}

TEST_F(LabelTest, SunkenAndBorderFramesAroundTheBackground)
{
    struct Case
    {
        bool sunken;
        bool border;
    };
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        // Tens stand for sunken and ones for border, so 11 is the case with both.
        SCOPED_TRACE(c.sunken * 10 + c.border);
        auto label = MakeLabel("", {40, 20});
        // The setters return the label, so they can be chained.
        label->SetSunken(c.sunken).SetBorder(c.border);
        const QImage image = label->grab().toImage();
        const QColor grey(128, 128, 128);
        EXPECT_EQ(image.pixelColor(20, 10), grey);
        const bool framed = c.sunken || c.border;
        // Every edge is drawn over when framed, none when not.
        for (const QPoint edge : {QPoint(20, 0), QPoint(20, 19), QPoint(0, 10), QPoint(39, 10)})
            EXPECT_EQ(image.pixelColor(edge) != grey, framed) << edge.x() << "," << edge.y();
        // A frame also takes room from the contents; without one the two rectangles are equal.
        EXPECT_EQ(label->contentsRect() != label->rect(), framed);
    }
}

TEST_F(LabelTest, RotatedTextStartsAtTheCentreAndRises)
{
    auto label = MakeLabel("Rotated text", {240, 160});
    const PixelBox flat = PixelsOf(label->grab().toImage(), Qt::black);
    ASSERT_FALSE(flat.Empty());
    EXPECT_LT(flat.minY, 20); // at the top, not rotated yet
    // The second argument switches rotation on, the first is the angle in degrees. At 30 degrees
    // the text climbs by half its length, as sin 30 is 0.5.
    label->SetRotationAngle(30, true);
    const QImage image = label->grab().toImage();
    const PixelBox box = PixelsOf(image, Qt::black);
    ASSERT_FALSE(box.Empty());
    // The baseline starts at the centre (120, 80) and climbs to the right.
    EXPECT_GE(box.minX, 120 - 6);
    EXPECT_LT(box.minY, 80 - 30);
    EXPECT_LE(box.maxY, 84);
    // The topmost text pixel in a band of columns.
    const auto top = [&image](int from, int to) {
        // Scans row by row from above and stops at the first black pixel. A band without text
        // returns the image height, which counts as lowest.
        for (int y = 0; y < image.height(); ++y)
            for (int x = from; x <= to; ++x)
                if (image.pixelColor(x, y) == Qt::black)
                    return y;
        return image.height();
    };
    // Compares the first and last 20 columns or so of the text: the right end must be more than 20
    // rows higher than the left.
    const int leftTop = top(box.minX, box.minX + 20);
    const int rightTop = top(box.maxX - 20, box.maxX);
    EXPECT_LT(rightTop, leftTop - 20);
    // The angle is unchanged but rotation is off, so the text returns to the top.
    label->SetRotationAngle(30, false);
    EXPECT_LT(PixelsOf(label->grab().toImage(), Qt::black).minY, 20);
}
