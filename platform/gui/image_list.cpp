/*
 * Keeps a row of pixmaps brought to one common size, and a process-wide table from resource ids to
 * picture paths. Create sets the size and empties the list, so it comes before Add. Pictures of
 * another size are scaled by Fit on their way in, which lets Draw work with a single size. The
 * resource functions do not touch a list: LoadBitmapResource returns a pixmap that can then be
 * passed to Add or Replace.
 */
#include "platform/gui/image_list.h"

#include <QtGui/QBitmap>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QPalette>
#include <QtSvg/QSvgRenderer>

#include <map>
#include <mutex>

namespace gui {
void ImageList::Create(int width, int height)
{
    m_size = QSize(width, height);
    m_images.clear();
}

// Masks before scaling, because smooth scaling blends neighbouring pixels and the blended edges
// would no longer equal the mask colour. An invalid mask colour skips the masking.
QPixmap ImageList::Fit(const QPixmap& image, const QColor& mask) const
{
    QPixmap fitted = image;
    if (mask.isValid()) {
        // Transparent pixels of the mask colour, as the framework's masked lists.
        QImage masked = fitted.toImage().convertToFormat(QImage::Format_ARGB32);
        // The alpha byte is dropped here and in the comparison, so a pixel matches by its colour
        // alone.
        const QRgb key = mask.rgb() & 0xFFFFFFu;
        for (int y = 0; y < masked.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(masked.scanLine(y));
            for (int x = 0; x < masked.width(); ++x)
                if ((line[x] & 0xFFFFFFu) == key)
                    line[x] = 0;
        }
        fitted = QPixmap::fromImage(masked);
    }
    if (fitted.size() != m_size)
        fitted = fitted.scaled(m_size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return fitted;
}

int ImageList::Add(const QPixmap& strip, const QColor& mask)
{
    if (!IsCreated() || strip.isNull())
        return -1;
    const int width = m_size.width();
    // Only whole images are cut: a strip 70 wide in a list 16 wide gives 4 images, and the last 6
    // columns are dropped. A strip narrower than one image adds nothing.
    const int count = strip.width() / width;
    if (count == 0)
        return -1;
    const int first = GetImageCount();
    for (int i = 0; i < count; ++i)
        m_images.push_back(Fit(strip.copy(i * width, 0, width, strip.height()), mask));
    return first;
}

int ImageList::Add(const QIcon& icon)
{
    if (!IsCreated() || icon.isNull())
        return -1;
    m_images.push_back(icon.pixmap(m_size));
    // An icon may give a pixmap smaller than asked for; it is stretched here, with no mask colour.
    if (m_images.back().size() != m_size)
        m_images.back() = Fit(m_images.back(), QColor());
    return GetImageCount() - 1;
}

bool ImageList::Replace(int index, const QPixmap& image, const QColor& mask)
{
    if (index < 0 || index >= GetImageCount() || image.isNull())
        return false;
    m_images[static_cast<std::size_t>(index)] = Fit(image, mask);
    return true;
}

bool ImageList::Copy(int destination, int source)
{
    if (destination < 0 || destination >= GetImageCount() || source < 0 || source >= GetImageCount())
        return false;
    m_images[static_cast<std::size_t>(destination)] = m_images[static_cast<std::size_t>(source)];
    return true;
}

bool ImageList::Remove(int index)
{
    if (index < 0 || index >= GetImageCount())
        return false;
    // Later images move down by one, so indexes held for them must be adjusted.
    m_images.erase(m_images.begin() + index);
    return true;
}

bool ImageList::Draw(QPainter& painter, int index, QPoint point, UINT style) const
{
    if (index < 0 || index >= GetImageCount())
        return false;
    const QPixmap& image = m_images[static_cast<std::size_t>(index)];
    const QPalette palette = QGuiApplication::palette();
    // Either style bit leaves what is already painted visible behind the image's transparent
    // pixels.
    if ((style & ILD_TRANSPARENT) == 0 && (style & ILD_BLEND50) == 0)
        painter.fillRect(QRect(point, m_size), palette.color(QPalette::Base));
    painter.drawPixmap(point, image);
    if (style & ILD_BLEND50) {
        // Half the highlight colour over the image's own pixels only.
        QPixmap tint(image.size());
        tint.fill(Qt::transparent);
        QPainter tintPainter(&tint);
        tintPainter.drawPixmap(0, 0, image);
        // SourceIn keeps the fill in proportion to the alpha of the image drawn before, so
        // transparent surroundings stay untinted.
        tintPainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        QColor highlight = palette.color(QPalette::Highlight);
        highlight.setAlpha(128);
        tintPainter.fillRect(tint.rect(), highlight);
        // The painter must let go of the pixmap before it is drawn from.
        tintPainter.end();
        painter.drawPixmap(point, tint);
    }
    return true;
}

QIcon ImageList::ExtractIcon(int index) const
{
    if (index < 0 || index >= GetImageCount())
        return {};
    return QIcon(m_images[static_cast<std::size_t>(index)]);
}

QPixmap ImageList::GetImage(int index) const
{
    if (index < 0 || index >= GetImageCount())
        return {};
    return m_images[static_cast<std::size_t>(index)];
}

namespace {
// Held for each lookup or change of the table by the functions below.
std::mutex g_bitmapResourceLock;
std::map<UINT, QString>& BitmapResources()
{
    static std::map<UINT, QString> table;
    return table;
}
} // namespace

void RegisterBitmapResource(UINT id, const QString& path)
{
    const std::lock_guard lock(g_bitmapResourceLock);
    BitmapResources()[id] = path;
}

bool HasBitmapResource(UINT id)
{
    const std::lock_guard lock(g_bitmapResourceLock);
    return BitmapResources().count(id) != 0;
}

QString BitmapResourcePath(UINT id)
{
    const std::lock_guard lock(g_bitmapResourceLock);
    const auto found = BitmapResources().find(id);
    return found == BitmapResources().end() ? QString() : found->second;
}

QPixmap LoadBitmapResource(UINT id, QSize size)
{
    QString path;
    {
        const std::lock_guard lock(g_bitmapResourceLock);
        const auto found = BitmapResources().find(id);
        if (found == BitmapResources().end())
            return {};
        // Copied out so that the lock is released before the file is read and decoded, and other
        // threads need not wait for that.
        path = found->second;
    }
    if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        QSvgRenderer renderer(path);
        if (!renderer.isValid())
            return {};
        // An SVG is rendered directly at the wanted size and stays sharp; other formats are loaded
        // first and then scaled.
        const QSize target = size.isValid() ? size : renderer.defaultSize();
        QPixmap picture(target);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        renderer.render(&painter);
        return picture;
    }
    QPixmap picture(path);
    if (!picture.isNull() && size.isValid() && picture.size() != size)
        picture = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return picture;
}
} // namespace gui
