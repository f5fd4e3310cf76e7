/*
 * Speeds up the painting and measuring of view cells by remembering the result for each distinct
 * look. Both paint and sizeHint let initStyleOption fill in the model's data, pass anything but
 * plain text on to QStyledItemDelegate, and otherwise search a cache keyed by sLook before doing
 * the work. Pictures are limited by their area and sizes by their number. Whatever changes a
 * cell's drawing must be part of the key, or an outdated picture would be shown.
 */
#include "frame/cell_pictures.h"

#include <QtCore/QHashFunctions>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QStyle>

namespace frame {

// Direction, pixel ratio and style are left out of the hash. Looks that differ only there share a
// hash value, which a hash table allows, and telling them apart is left to the key's equality
// comparison.
size_t qHash(const CCellPictureDelegate::sLook& look, size_t seed)
{
    return qHashMulti(seed, look.text, look.size.width(), look.size.height(), look.state, look.palette,
                      look.alignment, look.elide, look.base, look.font);
}

namespace {
// A text of the model and nothing else (no icon, check box, own background).
bool IsPlainText(const QStyleOptionViewItem& cell)
{
    // Any feature bit besides HasDisplay disqualifies the cell, including those for alternating
    // rows and wrapped text.
    return (cell.features & ~QStyleOptionViewItem::HasDisplay) == 0 && cell.icon.isNull() &&
           cell.backgroundBrush.style() == Qt::NoBrush;
}

// The address serves only as part of the key, so that a change of style does not find entries made
// with the old one.
const void* StyleOf(const QStyleOptionViewItem& cell)
{
    return cell.widget != nullptr ? static_cast<const void*>(cell.widget->style()) : nullptr;
}
} // namespace

CCellPictureDelegate::CCellPictureDelegate(QAbstractItemView* view) : QStyledItemDelegate(view), m_view(view)
{
}

void CCellPictureDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem cell = option;
    // cell supplies the key and the tests; the base class gets the untouched option, because its
    // paint fills in the model's data itself.
    initStyleOption(&cell, index);
    const QWidget* viewport = m_view->viewport();
    const QBrush base = viewport->palette().brush(viewport->backgroundRole());
    const auto changing =
        QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver | QStyle::State_Editing;
    // Only on the viewport's own plain background.
    if ((cell.state & changing) != 0 || !IsPlainText(cell) || base.style() != Qt::SolidPattern ||
        cell.rect.isEmpty()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const qreal ratio = painter->device()->devicePixelRatioF();
    sLook look{cell.text,
               cell.rect.size(),
               static_cast<int>(cell.state),
               cell.palette.cacheKey(),
               static_cast<int>(cell.displayAlignment),
               static_cast<int>(cell.textElideMode),
               static_cast<int>(cell.direction),
               ratio,
               base.color().rgba(),
               cell.font,
               StyleOf(cell)};
    // Room for the cells in view twice over: those shown and a refresh's new ones.
    const qsizetype room = 2 * static_cast<qsizetype>(viewport->width()) * viewport->height();
    // Cost is counted in logical pixels: a viewport of 800 x 600 gives room for 960000, which is
    // 240 cells of 200 x 20. Lowering the limit evicts entries at once.
    if (m_pictures.maxCost() != room)
        m_pictures.setMaxCost(room);
    // The cache owns the picture and may delete it at the next insertion, so the pointer is used
    // at once and not kept.
    if (const QPixmap* picture = m_pictures.object(look)) {
        painter->drawPixmap(cell.rect.topLeft(), *picture);
        return;
    }
    // Sized in device pixels: a cell of 100 x 20 at ratio 1.5 gets 150 x 30, and the ratio set
    // next makes it draw at 100 x 20 again.
    QPixmap picture(cell.rect.size() * ratio);
    picture.setDevicePixelRatio(ratio);
    // A new pixmap has undefined content, so the background must be laid down before the text.
    picture.fill(base.color());
    {
        // The inner block ends this painter before the picture is drawn and copied below.
        QPainter into(&picture);
        into.setRenderHints(painter->renderHints());
        QStyleOptionViewItem at = option;
        // The picture has its own origin, so the cell's position in the view must not be carried
        // over.
        at.rect = QRect(QPoint(0, 0), cell.rect.size());
        QStyledItemDelegate::paint(&into, at, index);
    }
    painter->drawPixmap(cell.rect.topLeft(), picture);
    const qsizetype cost = static_cast<qsizetype>(cell.rect.width()) * cell.rect.height();
    // QCache would delete an entry dearer than its limit straight away; the test spares that copy.
    // After the move, look must not be used again.
    if (cost <= room)
        m_pictures.insert(std::move(look), new QPixmap(picture), cost);
}

QSize CCellPictureDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // A size given by the model overrides the measuring, and the key does not contain it, so such
    // cells bypass the cache.
    if (index.data(Qt::SizeHintRole).isValid())
        return QStyledItemDelegate::sizeHint(option, index);
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    if (!IsPlainText(cell) || (cell.features & QStyleOptionViewItem::WrapText) != 0)
        return QStyledItemDelegate::sizeHint(option, index);
    // State, palette, elision, pixel ratio and background are set to constants, so cells that
    // differ only in these share one entry. The height is 0 for the same reason, while the width
    // stays in the key.
    sLook look{cell.text,
               QSize(cell.rect.width(), 0),
               0,
               0,
               static_cast<int>(cell.displayAlignment),
               0,
               static_cast<int>(cell.direction),
               1,
               0,
               cell.font,
               StyleOf(cell)};
    const auto found = m_sizes.constFind(look);
    if (found != m_sizes.constEnd())
        return found.value();
    const QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The texts of a few thousand lines; then measured again from nothing.
    if (m_sizes.size() >= 4096)
        m_sizes.clear();
    // Clearing comes before inserting, so the table never exceeds 4096 entries and the new size is
    // kept.
    m_sizes.insert(std::move(look), size);
    return size;
}

} // namespace frame
