#include "platform/gui/resource_bitmaps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {
struct ListDeleter
{
    void operator()(gui::ImageList* list) const { gui::CVykResourceBitmaps::FreeImageList(list); }
};
using ListPtr = std::unique_ptr<gui::ImageList, ListDeleter>;

// The share of pixels that are not transparent.
double Coverage(const QPixmap& picture)
{
    const QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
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
            if (qAlpha(pixel) < 255)
                continue;
            sum[0] += qRed(pixel);
            sum[1] += qGreen(pixel);
            sum[2] += qBlue(pixel);
            ++count;
        }
    if (count == 0)
        return {};
    return QColor(static_cast<int>(sum[0] / count), static_cast<int>(sum[1] / count), static_cast<int>(sum[2] / count));
}
} // namespace

TEST(ResourceBitmapsTest, OneImagePerIdAtTheSizeOfTheClass)
{
    const std::vector<int> ids = {gui::IconNotifyInformation, 123456, gui::IconNotifyWarning, gui::IconNotifyError,
                                  gui::IconNotifyMessage};
    const std::pair<gui::ButtonSize, QSize> sizes[] = {{gui::ButtonSizeSmall, {16, 15}},
                                                       {gui::ButtonSizeMedium, {24, 24}},
                                                       {gui::ButtonSizeLarge, {32, 32}},
                                                       {gui::ButtonSizeExtraLarge, {48, 48}},
                                                       {gui::ButtonSizeHuge, {64, 64}}};
    for (const auto& [size, pixels] : sizes) {
        ListPtr list(gui::CVykResourceBitmaps::CreateImageList(ids, size, gui::ImageListNormal, gui::PaletteDefault));
        ASSERT_EQ(list->GetImageCount(), 5) << size;
        EXPECT_EQ(list->GetImageSize(), pixels) << size;
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(list->GetImage(i).size(), pixels);
            EXPECT_GT(Coverage(list->GetImage(i)), 0.2) << "id " << ids[static_cast<std::size_t>(i)];
        }
    }
}

TEST(ResourceBitmapsTest, UnknownIdsShareThePlaceholderAndKnownOnesDiffer)
{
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
    drawn.push_back(gui::IconBrimlodeWindow);
    for (const int id : drawn) {
        EXPECT_TRUE(gui::CVykResourceBitmaps::HasIcon(id)) << id;
        const QImage image = gui::CVykResourceBitmaps::RenderIcon(id, size).toImage();
        EXPECT_NE(image, placeholder) << id;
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
    const QColor red = normal->GetImage(0).toImage().pixelColor(6, 16);
    const QColor grey = disabled->GetImage(0).toImage().pixelColor(6, 16);
    EXPECT_GT(red.saturation(), 100);
    EXPECT_LT(grey.saturation(), red.saturation());
}

// The notifications list and the programs' command tables name these ids:
// 7019 marks errors, 7027 information (also the About command), 7080 warnings.
TEST(ResourceBitmapsTest, NotificationIconsShowTheirKind)
{
    EXPECT_EQ(gui::IconNotifyError, 7019);
    EXPECT_EQ(gui::IconNotifyInformation, 7027);
    EXPECT_EQ(gui::IconNotifyWarning, 7080);
    const QSize size(32, 32);
    const QColor error = MeanColour(gui::CVykResourceBitmaps::RenderIcon(7019, size));
    EXPECT_GT(error.red(), 2 * error.blue()) << "7019 is not red";
    const QColor information = MeanColour(gui::CVykResourceBitmaps::RenderIcon(7027, size));
    EXPECT_GT(information.blue(), 2 * information.red()) << "7027 is not blue";
    const QColor warning = MeanColour(gui::CVykResourceBitmaps::RenderIcon(7080, size));
    EXPECT_GT(warning.green(), 2 * warning.blue()) << "7080 is not yellow";
}
