#pragma once
// An item delegate for views whose rows are plain text and that draw them
// again often (a list that scrolls a line in each second, a row with one
// counter that moves): laying out the texts is most of such a repaint. A
// cell that is not selected, focused or under the mouse looks the same
// wherever it is, so it is drawn once into a picture and shown from it (as
// many as fill the view twice over are kept), and the size of a plain
// text is measured once. Other cells are drawn as the style draws them.
#include <QtCore/QCache>
#include <QtCore/QHash>
#include <QtGui/QFont>
#include <QtGui/QPixmap>
#include <QtWidgets/QStyledItemDelegate>

class QAbstractItemView;

namespace frame {

class CCellPictureDelegate : public QStyledItemDelegate
{
public:
    explicit CCellPictureDelegate(QAbstractItemView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // What a cell is drawn from.
    struct sLook
    {
        QString text;
        QSize size;
        int state = 0;
        qint64 palette = 0;
        int alignment = 0;
        int elide = 0;
        int direction = 0;
        qreal ratio = 1;
        QRgb base = 0;
        QFont font;
        const void* style = nullptr;

        bool operator==(const sLook&) const = default;
    };

private:
    QAbstractItemView* m_view;
    mutable QCache<sLook, QPixmap> m_pictures;
    mutable QHash<sLook, QSize> m_sizes;
};

size_t qHash(const CCellPictureDelegate::sLook& look, size_t seed = 0);

} // namespace frame
