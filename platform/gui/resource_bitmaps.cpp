/*
 * Turns icon ids into pictures and image lists through one process-wide table from id to file
 * path, guarded by one lock. The table fills itself with the built-in icons at its first use;
 * RegisterIcon adds entries or replaces them. CreateImageList renders each id through RenderIcon,
 * which looks up the path, draws the file and falls back to the placeholder.
 */
#include "platform/gui/resource_bitmaps.h"

#include <QtGui/QIcon>
#include <QtGui/QPainter>
#include <QtSvg/QSvgRenderer>

#include <map>
#include <mutex>

// The icons are compiled into this library; a static library's resources
// are registered by hand, once.
static void InitPlatformGuiIcons()
{
    // Q_INIT_RESOURCE declares a function, so it must not be used inside a namespace; hence this
    // wrapper at global scope.
    Q_INIT_RESOURCE(platform_gui_icons);
}

namespace gui {
namespace {
std::mutex g_iconLock;

// The caller must hold g_iconLock while it uses the returned reference.
std::map<int, QString>& IconTable()
{
    static std::map<int, QString> table = [] {
        InitPlatformGuiIcons();
        std::map<int, QString> icons;
        for (const int id : {IconNotifyInformation, IconNotifyWarning, IconNotifyError, IconNotifyMessage})
            icons[id] = QStringLiteral(":/vyk/icons/%1.svg").arg(id);
        for (const int id : kCommandIcons)
            icons[id] = QStringLiteral(":/vyk/icons/%1.svg").arg(id);
        icons[IconBrimlodeWindow] = QStringLiteral(":/vyk/icons/%1.svg").arg(IconBrimlodeWindow);
        return icons;
    }();
    return table;
}

// Returns a copy of the path, so the file is read after the lock is released.
QString IconPath(int iconId)
{
    const std::lock_guard lock(g_iconLock);
    const auto found = IconTable().find(iconId);
    return found == IconTable().end() ? QStringLiteral(":/vyk/icons/placeholder.svg") : found->second;
}

QPixmap RenderFile(const QString& path, QSize size)
{
    QPixmap picture(size);
    picture.fill(Qt::transparent);
    if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        QSvgRenderer renderer(path);
        if (!renderer.isValid())
            return {};
        QPainter painter(&picture);
        renderer.render(&painter);
        return picture;
    }
    const QPixmap file(path);
    if (file.isNull())
        return {};
    // Stretched to exactly the size asked: a 32x32 file becomes 16x15 for the small class,
    // slightly flattened.
    return file.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
} // namespace

QSize CVykResourceBitmaps::ImageSize(ButtonSize size)
{
    switch (size) {
    case ButtonSizeMedium: return {24, 24};
    case ButtonSizeLarge: return {32, 32};
    case ButtonSizeExtraLarge: return {48, 48};
    case ButtonSizeHuge: return {64, 64};
    default: return {16, 15};
    }
}

void CVykResourceBitmaps::RegisterIcon(int iconId, const QString& path)
{
    const std::lock_guard lock(g_iconLock);
    IconTable()[iconId] = path;
}

bool CVykResourceBitmaps::HasIcon(int iconId)
{
    const std::lock_guard lock(g_iconLock);
    return IconTable().count(iconId) != 0;
}

QPixmap CVykResourceBitmaps::RenderIcon(int iconId, QSize size)
{
    QPixmap picture = RenderFile(IconPath(iconId), size);
    // An unregistered id already got the placeholder's path; this second try serves a registered
    // file that cannot be read.
    if (picture.isNull())
        picture = RenderFile(QStringLiteral(":/vyk/icons/placeholder.svg"), size);
    return picture;
}

ImageList* CVykResourceBitmaps::CreateImageList(const std::vector<int>& iconIds, ButtonSize size, ImageListMode mode,
                                                PaletteMode)
{
    const QSize imageSize = ImageSize(size);
    auto* list = new ImageList(imageSize.width(), imageSize.height());
    for (const int id : iconIds) {
        QPixmap picture = RenderIcon(id, imageSize);
        // Hot images are drawn as they are; disabled ones as Qt greys a
        // disabled icon.
        if (mode == ImageListDisabled)
            picture = QIcon(picture).pixmap(imageSize, QIcon::Disabled);
        // A picture of the list's size is cut into one image, so index i of the list belongs to
        // iconIds[i].
        list->Add(picture);
    }
    return list;
}

void CVykResourceBitmaps::FreeImageList(ImageList* list)
{
    delete list;
}
} // namespace gui
