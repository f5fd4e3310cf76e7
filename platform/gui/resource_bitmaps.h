#pragma once
// The image half of the suite's resource library: image lists of registered
// icons at the size of a toolbar's size class, in normal, hot or disabled form.
// Icons are SVG pictures drawn for this suite; an id without a picture gives a
// neutral placeholder, so a list always holds one image per requested id.
#include "platform/gui/image_list.h"

#include <QtCore/QSize>
#include <QtCore/QString>

#include <vector>

namespace gui {
// Size classes 0 to 4: images of 16x15, 24x24, 32x32, 48x48 and 64x64 pixels.
enum ButtonSize : int {
    ButtonSizeSmall = 0,
    ButtonSizeMedium = 1,
    ButtonSizeLarge = 2,
    ButtonSizeExtraLarge = 3,
    ButtonSizeHuge = 4,
};
enum ImageListMode : int {
    ImageListNormal = 0,
    ImageListHot = 1,
    ImageListDisabled = 2,
};
// Passed through unchanged; every palette draws the same pictures here.
enum PaletteMode : int {
    PaletteDefault = 0,
};
// Icon ids of the suite; later libraries register theirs.
using RegisteredIcons = int;
inline constexpr RegisteredIcons IconNotifyError = 7019;
inline constexpr RegisteredIcons IconNotifyWarning = 7080;
inline constexpr RegisteredIcons IconNotifyInformation = 7027;
inline constexpr RegisteredIcons IconNotifyMessage = 7009;
// The relay programs' command pictures (settings, rates, resets, message
// kinds, window behaviour, displays, session commands).
inline constexpr RegisteredIcons kCommandIcons[] = {7050, 7026, 3013, 10124, 8404, 8408, 8403, 4000,
                                                    4001, 10101, 8011, 8003, 8007, 7024, 7033};
// Brimlode's window icon.
inline constexpr RegisteredIcons IconBrimlodeWindow = 10105;

class CVykResourceBitmaps
{
public:
    // The image size of a size class; an unknown class is the small one.
    static QSize ImageSize(ButtonSize size);
    // One image per id, in order. The caller frees the list with FreeImageList.
    static ImageList* CreateImageList(const std::vector<int>& iconIds, ButtonSize size, ImageListMode mode,
                                      PaletteMode palette);
    static void FreeImageList(ImageList* list);
    // The picture of an id (the placeholder when it has none) at a size.
    static QPixmap RenderIcon(int iconId, QSize size);
    static bool HasIcon(int iconId);
    // Gives an id a picture (an SVG or PNG path, ":/..." for a Qt resource).
    static void RegisterIcon(int iconId, const QString& path);
};
} // namespace gui
