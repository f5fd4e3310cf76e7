/*
 * Checks the pictures that CVykResourceBitmaps draws for command and notification ids, and the
 * contrast arithmetic behind the colour schemes. Pictures are judged by their pixels: helpers turn
 * a pixmap into an ARGB32 image and reduce it to a share or a mean colour, which the tests hold
 * against loose bounds instead of stored pictures. Image lists come from CreateImageList and go
 * back through FreeImageList; single pictures come from RenderIcon. The last test swaps the
 * application's palette, which is process-wide, and must put it back.
 */
#include "platform/gui/resource_bitmaps.h"
#include "platform/gui/color_schemes.h"
#include "platform/gui/system_metrics.h"

#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {
struct ListDeleter
{
    // Lists go back through the class that made them, not through plain delete. unique_ptr calls
    // this only for a non-null pointer.
    void operator()(gui::ImageList* list) const { gui::CVykResourceBitmaps::FreeImageList(list); }
};
using ListPtr = std::unique_ptr<gui::ImageList, ListDeleter>;

// The share of pixels that are not transparent.
double Coverage(const QPixmap& picture)
{
    const QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    // Alpha above zero counts in full, so smoothed edges count like solid pixels: 60 such pixels
    // in a 16 by 15 picture give 60 / 240 = 0.25. The picture must not be empty, as its area is
    // the divisor.
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            opaque += qAlpha(image.pixel(x, y)) > 0;
    return static_cast<double>(opaque) / (image.width() * image.height());
}

// The mean colour of the opaque pixels.
QColor MeanColour(const QPixmap& picture)
{
    const QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    long sum[3] = {};
    long count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Partly transparent pixels, such as smoothed edges, are left out so that they do not
            // shift the mean.
            if (qAlpha(pixel) < 255)
                continue;
            sum[0] += qRed(pixel);
            sum[1] += qGreen(pixel);
            sum[2] += qBlue(pixel);
            ++count;
        }
    // Without a fully opaque pixel an invalid colour is returned instead of dividing by zero. Its
    // channels read 0, so a check such as red > 2 * blue fails, as it should for a blank picture.
    if (count == 0)
        return {};
    return QColor(static_cast<int>(sum[0] / count), static_cast<int>(sum[1] / count), static_cast<int>(sum[2] / count));
}
} // namespace

TEST(ResourceBitmapsTest, OneImagePerIdAtTheSizeOfTheClass)
{
    // 123456 stands between the notification ids on purpose: it must get an image of its own at
    // index 1. If an id were skipped, the count would be 4 and the later images would no longer
    // match their ids by position.
    const std::vector<int> ids = {gui::IconNotifyInformation, 123456, gui::IconNotifyWarning, gui::IconNotifyError,
                                  gui::IconNotifyMessage};
    // The small size is not square, so width and height taken the wrong way round would show
    // there.
    const std::pair<gui::ButtonSize, QSize> sizes[] = {{gui::ButtonSizeSmall, {16, 15}},
                                                       {gui::ButtonSizeMedium, {24, 24}},
                                                       {gui::ButtonSizeLarge, {32, 32}},
                                                       {gui::ButtonSizeExtraLarge, {48, 48}},
                                                       {gui::ButtonSizeHuge, {64, 64}}};
    for (const auto& [size, pixels] : sizes) {
        ListPtr list(gui::CVykResourceBitmaps::CreateImageList(ids, size, gui::ImageListNormal, gui::PaletteDefault));
        // An assertion, because the loop below reads indices 0 to 4 and makes no sense on a
        // shorter list.
        ASSERT_EQ(list->GetImageCount(), 5) << size;
        EXPECT_EQ(list->GetImageSize(), pixels) << size;
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(list->GetImage(i).size(), pixels);
            // Guards against blank images: at 16 by 15 more than 48 of the 240 pixels must be
            // drawn.
            EXPECT_GT(Coverage(list->GetImage(i)), 0.2) << "id " << ids[static_cast<std::size_t>(i)];
        }
    }
}

TEST(ResourceBitmapsTest, UnknownIdsShareThePlaceholderAndKnownOnesDiffer)
{
    // One size for all pictures here: images of different sizes never compare equal, so the
    // inequality checks would prove nothing.
    const QSize size(32, 32);
    const QImage placeholder = gui::CVykResourceBitmaps::RenderIcon(999001, size).toImage();
    EXPECT_EQ(gui::CVykResourceBitmaps::RenderIcon(999002, size).toImage(), placeholder);
    EXPECT_FALSE(gui::CVykResourceBitmaps::HasIcon(999001));
    for (const int id :
         {gui::IconNotifyInformation, gui::IconNotifyWarning, gui::IconNotifyError, gui::IconNotifyMessage}) {
        EXPECT_TRUE(gui::CVykResourceBitmaps::HasIcon(id));
        EXPECT_NE(gui::CVykResourceBitmaps::RenderIcon(id, size).toImage(), placeholder) << id;
    }
    // Every command picture is drawn and none repeats another.
    std::vector<QImage> seen;
    std::vector<int> drawn(std::begin(gui::kCommandIcons), std::end(gui::kCommandIcons));
    // This id must not be in kCommandIcons as well, or its second drawing would be found in seen
    // and fail.
    drawn.push_back(gui::IconBrimlodeWindow);
    for (const int id : drawn) {
        EXPECT_TRUE(gui::CVykResourceBitmaps::HasIcon(id)) << id;
        const QImage image = gui::CVykResourceBitmaps::RenderIcon(id, size).toImage();
        EXPECT_NE(image, placeholder) << id;
        // Compares whole images with all those drawn before, so two ids that share a picture are
        // caught at the later one.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), image), 0) << id;
        seen.push_back(image);
    }
}

TEST(ResourceBitmapsTest, DisabledImagesAreGreyAndHotOnesAsDrawn)
{
    const std::vector<int> ids = {gui::IconNotifyError};
    ListPtr normal(gui::CVykResourceBitmaps::CreateImageList(ids, gui::ButtonSizeLarge, gui::ImageListNormal,
                                                             gui::PaletteDefault));
    ListPtr hot(
        gui::CVykResourceBitmaps::CreateImageList(ids, gui::ButtonSizeLarge, gui::ImageListHot, gui::PaletteDefault));
    ListPtr disabled(gui::CVykResourceBitmaps::CreateImageList(ids, gui::ButtonSizeLarge, gui::ImageListDisabled,
                                                               gui::PaletteDefault));
    EXPECT_EQ(hot->GetImage(0).toImage(), normal->GetImage(0).toImage());
    // The point lies left of the centre, half way down, and fits only the 32 by 32 images of
    // ButtonSizeLarge. The saturation check on the normal image proves that it hits a coloured
    // part; on a colourless spot the comparison with the disabled image would mean nothing.
    const QColor red = normal->GetImage(0).toImage().pixelColor(6, 16);
    const QColor grey = disabled->GetImage(0).toImage().pixelColor(6, 16);
    EXPECT_GT(red.saturation(), 100);
    EXPECT_LT(grey.saturation(), red.saturation());
}

// The notifications list and the programs' command tables name these ids:
// 7019 marks errors, 7027 information (also the About command), 7080 warnings.
TEST(ResourceBitmapsTest, NotificationIconsShowTheirKind)
{
    // The constants are held against plain numbers, so renumbering them fails here even if the
    // pictures move along.
    EXPECT_EQ(gui::IconNotifyError, 7019);
    EXPECT_EQ(gui::IconNotifyInformation, 7027);
    EXPECT_EQ(gui::IconNotifyWarning, 7080);
    const QSize size(32, 32);
    const QColor error = MeanColour(gui::CVykResourceBitmaps::RenderIcon(7019, size));
    // A factor of two leaves room for white or dark details in the icon: a mean of red 200 and
    // blue 60 passes, 200 and 110 does not.
    EXPECT_GT(error.red(), 2 * error.blue()) << "7019 is not red";
    const QColor information = MeanColour(gui::CVykResourceBitmaps::RenderIcon(7027, size));
    EXPECT_GT(information.blue(), 2 * information.red()) << "7027 is not blue";
    const QColor warning = MeanColour(gui::CVykResourceBitmaps::RenderIcon(7080, size));
    EXPECT_GT(warning.green(), 2 * warning.blue()) << "7080 is not yellow";
}

namespace resource_bitmaps_contrast {

// The share of an icon's drawn pixels that stand out from the background by
// at least 3:1 (WCAG's least contrast of a graphic).
double ShareStandingOut(const QPixmap& picture, const QColor& background)
{
    const QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    int drawn = 0;
    int standing = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Pixels less than half opaque count neither as drawn nor as standing out, so faint
            // shadows do not lower the share.
            if (qAlpha(pixel) < 128)
                continue;
            ++drawn;
            const double a = qAlpha(pixel) / 255.0;
            // Contrast needs the colour that is seen, so the pixel is blended with the background
            // first: a channel of 0 at alpha 128 over 240 gives 240 * 127 / 255, cut to 119.
            const QColor shown(static_cast<int>(qRed(pixel) * a + background.red() * (1 - a)),
                               static_cast<int>(qGreen(pixel) * a + background.green() * (1 - a)),
                               static_cast<int>(qBlue(pixel) * a + background.blue() * (1 - a)));
            standing += gui::ContrastRatio(shown, background) >= 3.0;
        }
    }
    // A blank picture gives 0, which fails the caller's lower bound instead of dividing by zero.
    return drawn == 0 ? 0.0 : static_cast<double>(standing) / drawn;
}

// Every command picture of the toolbars keeps a good part of itself (its
// outline or its fill) at 3:1 against the toolbar, in the light and in the
// dark colour scheme.
TEST(ResourceBitmapsTest, CommandPicturesStandOutInLightAndDarkSchemes)
{
    for (const auto& [scheme, palette] : {std::pair{"light", gui::LightPalette()}, std::pair{"dark", gui::DarkPalette()}}) {
        // Only the background differs between the two rounds. The application's palette is not
        // switched here, so both rounds draw the icons under the same one.
        const QColor background = palette.color(QPalette::Active, QPalette::Window);
        for (const int id : gui::kCommandIcons) {
            const double share = ShareStandingOut(gui::CVykResourceBitmaps::RenderIcon(id, QSize(24, 24)), background);
            EXPECT_GE(share, 0.3) << scheme << " " << id << ": " << share;
        }
    }
}

TEST(ColorSchemesTest, ContrastFollowsTheWcagFormulaAndReadableColoursReachTheRatio)
{
    // The formula is (lighter + 0.05) / (darker + 0.05) on relative luminance: 1.05 / 0.05 = 21
    // for white and black. #777777 has a luminance of about 0.184, hence 1.05 / 0.234 = 4.48,
    // whichever colour comes first.
    EXPECT_NEAR(gui::ContrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(gui::ContrastRatio(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.01);
    EXPECT_NEAR(gui::ContrastRatio(Qt::white, QColor(0x77, 0x77, 0x77)), 4.48, 0.01);
    struct Case
    {
        QColor text, background;
    };
    // Text that is too close to its background. Black on #DB0008 reaches only about 4.0:1, while
    // white reaches about 5.2:1; in the last case text and background are the same colour, a ratio
    // of 1.
    for (const Case& c : {Case{Qt::black, QColor(0xDB, 0x00, 0x08)}, Case{QColor(0xC0, 0xC0, 0xC0), QColor(0xFF, 0xD3, 0x00)},
                          Case{QColor(61, 142, 224), QColor(53, 53, 53)}, Case{QColor(0, 0, 0x80), QColor(0, 0, 0x80)}}) {
        const QColor readable = gui::ReadableOn(c.text, c.background, 4.5);
        EXPECT_GE(gui::ContrastRatio(readable, c.background), 4.5)
            << c.text.name().toStdString() << " on " << c.background.name().toStdString();
    }
    // A colour that is readable already stays as it is.
    EXPECT_EQ(gui::ReadableOn(Qt::white, QColor(0xDB, 0x00, 0x08), 4.5), QColor(Qt::white));
}

// The pairs of system colours the grid's headers and the task pane's
// captions draw text with, readable (4.5:1) in both schemes: the fixed
// caption and border colours follow a dark scheme.
TEST(ColorSchemesTest, SystemColourPairsOfHeadersAndCaptionsAreReadableInBothSchemes)
{
    const QPalette before = QApplication::palette();
    struct Pair
    {
        int text, background;
    };
    const Pair pairs[] = {{COLOR_BTNTEXT, COLOR_INACTIVEBORDER}, {COLOR_BTNTEXT, COLOR_INACTIVECAPTION},
                          {COLOR_BTNTEXT, COLOR_BTNFACE},        {COLOR_BTNTEXT, COLOR_INFOBK},
                          {COLOR_CAPTIONTEXT, COLOR_ACTIVECAPTION}, {COLOR_INACTIVECAPTIONTEXT, COLOR_INACTIVECAPTION},
                          {COLOR_WINDOWTEXT, COLOR_WINDOW}};
    // A COLORREF holds red in its lowest byte, unlike Qt's QRgb, so it is taken apart by channel.
    const auto colour = [](int index) {
        const COLORREF c = gui::GetSysColor(index);
        return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
    };
    for (const auto& [scheme, palette] : {std::pair{"light", gui::LightPalette()}, std::pair{"dark", gui::DarkPalette()}}) {
        // Must come before the colours are read: the lambda asks GetSysColor anew at each call, so
        // it sees the palette set here.
        QApplication::setPalette(palette);
        for (const Pair& p : pairs)
            EXPECT_GE(gui::ContrastRatio(colour(p.text), colour(p.background)), 4.5)
                << scheme << ": " << p.text << " on " << p.background;
    }
    // The checks above are expectations, not assertions, so a failed pair does not skip this line
    // and leave the dark palette to later tests.
    QApplication::setPalette(before);
}

} // namespace resource_bitmaps_contrast
