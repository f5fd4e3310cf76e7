#pragma once
// Image lists (images of one size, drawn normal, transparent or blended) and
// the numeric bitmap resources they are made from: a table from resource id
// to a picture file (":/path.svg" in a Qt resource, or a PNG), filled by the
// libraries that own the pictures.
#include "platform/win/win_types.h"

#include <QtGui/QColor>
#include <QtGui/QIcon>
#include <QtGui/QPixmap>

#include <vector>

class QPainter;

namespace gui {
// Draw styles, as the framework's ILD_ flags.
inline constexpr UINT ILD_NORMAL = 0x0;
inline constexpr UINT ILD_TRANSPARENT = 0x1;
inline constexpr UINT ILD_BLEND50 = 0x4;

class ImageList
{
public:
    ImageList() = default;
    ImageList(int width, int height) : m_size(width, height) {}

    // Sets the image size and empties the list.
    void Create(int width, int height);
    bool IsCreated() const { return m_size.isValid() && !m_size.isEmpty(); }
    // Cuts the strip into images of the list's width (a last partial image is
    // dropped), each scaled to the list's height when the strip's differs,
    // with the mask colour made transparent (an invalid colour keeps every
    // pixel). The index of the first image added; -1 when none was added.
    int Add(const QPixmap& strip, const QColor& mask = QColor());
    // Adds an icon at the list's size; its index, -1 for a null icon.
    int Add(const QIcon& icon);
    // Replaces one image; false for an index outside the list.
    bool Replace(int index, const QPixmap& image, const QColor& mask = QColor());
    // Copies the image at source over the one at destination; false when
    // either index is outside the list.
    bool Copy(int destination, int source);
    bool Remove(int index);
    void Clear() { m_images.clear(); }
    int GetImageCount() const { return static_cast<int>(m_images.size()); }
    QSize GetImageSize() const { return m_size; }
    // Draws an image with its top-left corner at point. ILD_NORMAL draws over
    // a background of the window colour, ILD_TRANSPARENT keeps what is
    // under the transparent pixels, ILD_BLEND50 draws half-blended with the
    // highlight colour. False for an index outside the list.
    bool Draw(QPainter& painter, int index, QPoint point, UINT style = ILD_NORMAL) const;
    // The image as an icon; a null icon for an index outside the list.
    QIcon ExtractIcon(int index) const;
    // The image itself; a null pixmap for an index outside the list.
    QPixmap GetImage(int index) const;

private:
    QPixmap Fit(const QPixmap& image, const QColor& mask) const;

    QSize m_size;
    std::vector<QPixmap> m_images;
};

// Registers the picture of a bitmap resource id (replacing an earlier one).
void RegisterBitmapResource(UINT id, const QString& path);
// The picture of a resource id: an SVG rendered at its own size (or at the
// given size when one is given), a PNG as it is. Null when the id has no
// picture or the file cannot be read.
QPixmap LoadBitmapResource(UINT id, QSize size = QSize());
// True when the id has a registered picture.
bool HasBitmapResource(UINT id);
// The registered file of a resource id; empty when the id has none.
QString BitmapResourcePath(UINT id);
} // namespace gui
