// The look of bitmap menus: a proxy style that measures and paints the items
// of CBitmapMenu from their records, classic and flat; every other menu and
// every other element is the base style's.
#include "platform/gui/offscreen_painter.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/system_metrics.h"
#include "ui/menus/bitmap_menu.h"

#include <QtGui/QFontMetrics>
#include <QtWidgets/QApplication>
#include <QtWidgets/QProxyStyle>
#include <QtWidgets/QStyleOptionMenuItem>

#include <algorithm>

namespace Vyk::UI {
namespace {
// Looks the colour up again on every call, so painting follows whatever the system reports at that
// moment and nothing here has to be refreshed.
QColor MenuSysColor(int index)
{
    return ToQColor(gui::GetSysColor(index));
}
QColor MenuTint(const QColor& c, double f)
{
    return ToQColor(Vyk::UI::TintColor(FromQColor(c), f));
}

void FrameMenuRect(QPainter& p, const QRect& r, const QColor& c)
{
    p.save();
    p.setPen(QPen(c, 1));
    p.setBrush(Qt::NoBrush);
    // An outline drawn with a one pixel pen covers one pixel more than the rectangle's width and
    // height. For a 20 by 10 rectangle at the origin, drawing 19 by 9 covers columns 0 to 19 and
    // rows 0 to 9, so the frame stays inside the item.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.restore();
}

// The order of the two colours decides the effect: highlight first looks raised, shadow first
// looks sunken. The second colour is drawn last, so it owns the bottom left and top right corners,
// where the lines meet.
void Frame3DMenuRect(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight)
{
    p.save();
    p.setPen(topLeft);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(bottomRight);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    p.restore();
}

void PaintMenuPixels(QPainter& p, const std::vector<QPoint>& pixels, const QColor& c)
{
    p.save();
    p.setPen(QPen(c, 1));
    for (const QPoint& pt : pixels)
        p.drawPoint(pt);
    p.restore();
}

// Draws a shadow row at y and a highlight row just below it, so two pixel rows are used. The end
// x2 is exclusive: from 0 to 100 the line covers pixels 0 to 99.
void EtchedMenuLine(QPainter& p, int x1, int x2, int y)
{
    p.save();
    p.setPen(MenuSysColor(COLOR_BTNSHADOW));
    p.drawLine(x1, y, x2 - 1, y);
    p.setPen(MenuSysColor(COLOR_BTNHIGHLIGHT));
    p.drawLine(x1, y + 1, x2 - 1, y + 1);
    p.restore();
}

// Renders the record's picture on an opaque button face, the same colour both painters then hand
// to EmbossImage next to the picture. A record with no image list yields a plain face-coloured
// canvas instead of failing.
QImage RenderRecordImage(const CBitmapMenuData& record, QSize size)
{
    QPixmap canvas(size);
    canvas.fill(MenuSysColor(COLOR_BTNFACE));
    QPainter painter(&canvas);
    if (record.m_images)
        record.m_images->Draw(painter, record.m_imageIndex, QPoint(0, 0), gui::ILD_TRANSPARENT);
    // Drawing has to be finished before the pixmap is converted, so the painter is ended here and
    // not left to its destructor.
    painter.end();
    return canvas.toImage();
}

// Filled by drawControl from the style option. The painters take it by value, so PaintFlatItem can
// drop the highlight for its own use without changing the caller's copy.
struct MenuItemState
{
    bool highlighted = false;
    bool greyed = false;
    bool checked = false;
    bool radio = false;
};

// The label ends at the first tab and the shortcut starts after the last one, so anything between
// two tabs is not drawn: "Open", tab, "x", tab, "Ctrl+O" shows "Open" and "Ctrl+O". MenuTextWidth
// splits in the same way and has to be kept in step. Only the label treats an ampersand as a
// mnemonic mark. The offset moves both parts together, for the second copy of greyed classic text.
void DrawMenuTexts(QPainter& p, const MenuItemLayout& layout, const QString& text, const QColor& color,
                   QPoint offset = QPoint())
{
    const int tab = static_cast<int>(text.indexOf(QLatin1Char('\t')));
    const QString label = tab < 0 ? text : text.left(tab);
    p.save();
    p.setPen(color);
    p.drawText(layout.labelRect.translated(offset),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic | Qt::TextSingleLine, label);
    if (tab >= 0) {
        const QString shortcut = text.mid(text.lastIndexOf(QLatin1Char('\t')) + 1);
        p.drawText(layout.shortcutRect.translated(offset), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                   shortcut);
    }
    p.restore();
}

// Paints from back to front: item background, image cell, then text. A null record is accepted and
// counts as an item with no image and no text, so it shows just the background and, if checked, a
// mark.
void PaintFlatItem(QPainter& target, const CBitmapMenu& menu, const CBitmapMenuData* record, QRect item,
                   MenuItemState state)
{
    const bool themed = CBitmapMenu::UsesVisualTheme();
    const QSize image = menu.ImageSize();
    const int w = image.width(), h = image.height();
    const int m = MenuImageMargin(MenuDrawStyle::Flat, CBitmapMenu::s_raisedImages);
    // The image column is the image plus the flat style's margin, which in turn depends on whether
    // raised images are on.
    const int cw = w + m;
    QColor background = MenuSysColor(COLOR_BTNFACE);
    if (!themed)
        background = MenuTint(background, 0.25);
    const QColor window = MenuSysColor(COLOR_WINDOW);
    std::optional<gui::OffscreenPainter> offscreen;
    // A greyed item is highlighted only if the menu allows selecting disabled items. Otherwise the
    // highlight is cleared here, before any colour is chosen, and the item is painted through the
    // offscreen painter.
    if (state.greyed && !CBitmapMenu::CurrentSelectDisabled()) {
        state.highlighted = false;
        offscreen.emplace(target, item);
    }
    // From here on everything must be drawn through p, since target would bypass the offscreen
    // painter. The optional is declared at function level because p refers into it until the
    // return.
    QPainter& p = offscreen ? offscreen->Painter() : target;
    const QRect column(item.left(), item.top(), cw, item.height());
    // A record that carries both the separator and the popup flag is painted as an ordinary item.
    const bool separator = record && (record->m_menuFlags & MF_SEPARATOR) && !(record->m_menuFlags & MF_POPUP);
    if (separator) {
        p.fillRect(item, window);
        // The line begins one margin to the right of the column, so filling the column afterwards
        // does not touch it. In an item 9 pixels high the two rows of the line are 4 and 5.
        EtchedMenuLine(p, item.left() + cw + m, item.left() + item.width(), item.top() + (item.height() >> 1));
        p.fillRect(column, background);
        return;
    }
    const QColor hi = MenuSysColor(COLOR_HIGHLIGHT);
    const QColor fill = ToQColor(FlatHighlightFill(FromQColor(hi), themed));
    // The highlight runs across the image column as well, so the column colour is laid down only
    // for an item that is not highlighted.
    if (state.highlighted) {
        p.fillRect(item, fill);
        FrameMenuRect(p, item, hi);
    } else {
        p.fillRect(item, window);
        p.fillRect(column, background);
    }
    MenuItemMetrics metrics;
    metrics.imageWidth = w;
    metrics.imageHeight = h;
    // The style field keeps its default here, whereas PaintClassicItem sets it. The radio flag
    // goes in because the mark's position may differ between a dot and a tick.
    const MenuItemLayout layout = LayoutMenuItem(metrics, item, state.radio);
    const int source = record ? record->m_imageSource : -1;
    const bool hasCheckImages = menu.CheckImages() != nullptr;
    // A check image replaces the drawn mark only on items without an image of their own. With just
    // a hot image id set, a checked item uses it while highlighted and falls back to the drawn
    // tick or dot otherwise; a plain id is enough for both states.
    const bool checkImage = state.checked && source < 0 &&
                            ((state.highlighted && menu.GetCheckHotImageId() > 0) || menu.GetCheckPlainImageId() > 0);
    const bool imageItem = source >= 0;
    const bool hot = imageItem && state.highlighted && !state.greyed;
    const bool grey = imageItem && state.greyed && !hot;
    // One pixel smaller than the column on each side, so filling it leaves the item's highlight
    // frame intact. A column 20 wide in an item 22 high gives a box of 18 by 20.
    const QRect box(item.left() + 1, item.top() + 1, cw - 2, item.height() - 2);
    const QPoint point = layout.imagePoint;
    const gui::ImageList* images = record ? record->m_images.get() : nullptr;
    // The branches are in order of precedence: check image, greyed image, highlighted image,
    // checked image, resting image, and last the drawn mark for a checked item without an image.
    if (checkImage && hasCheckImages) {
        p.fillRect(box, background);
        menu.CheckImages()->Draw(p, state.highlighted ? 1 : 0, point, gui::ILD_TRANSPARENT);
    } else if (grey) {
        const QImage picture = RenderRecordImage(*record, image);
        // The last colour is what surrounds the picture: the highlight fill if a disabled item may
        // be selected, otherwise the column colour. This branch does not fill the box, so the two
        // have to match.
        const QImage embossed = EmbossImage(picture, MenuSysColor(COLOR_BTNFACE), MenuSysColor(COLOR_BTNHIGHLIGHT),
                                            MenuSysColor(COLOR_BTNSHADOW), state.highlighted ? fill : background);
        p.drawImage(point, embossed);
    } else if (hot) {
        p.fillRect(box, fill);
        QPoint at = point;
        if (state.checked) {
            FrameMenuRect(p, box, hi);
            // A checked image sits one pixel up and left inside its frame, here as well as in the
            // branch for items that are not highlighted.
            at -= QPoint(1, 1);
        }
        if (images) {
            // The last entry of the list is drawn one pixel down and right and the item's own
            // image one pixel up and left over it, two pixels apart, which makes the image look
            // lifted. With three entries, entry 2 goes underneath. Checked items skip this because
            // their frame already marks them.
            if (record->m_hasRaisedCopies && !state.checked && images->GetImageCount() > 2) {
                images->Draw(p, images->GetImageCount() - 1, at + QPoint(1, 1), gui::ILD_TRANSPARENT);
                images->Draw(p, record->m_imageIndex, at - QPoint(1, 1), gui::ILD_TRANSPARENT);
            } else {
                images->Draw(p, record->m_imageIndex, at, gui::ILD_TRANSPARENT);
            }
        }
    } else if (imageItem && state.checked) {
        p.fillRect(box, MenuTint(hi, 0.4));
        FrameMenuRect(p, box, hi);
        if (images)
            images->Draw(p, record->m_imageIndex, point - QPoint(1, 1), gui::ILD_TRANSPARENT);
    } else if (imageItem) {
        p.fillRect(box, background);
        if (images) {
            // With raised copies present, a resting item shows the last entry but one, so entry 1
            // of three. Without them the item's own index is used.
            const bool faded = record->m_hasRaisedCopies && images->GetImageCount() > 1;
            images->Draw(p, faded ? images->GetImageCount() - 2 : record->m_imageIndex, point, gui::ILD_TRANSPARENT);
        }
    } else if (state.checked) {
        p.fillRect(layout.checkBox, MenuTint(hi, 0.3));
        FrameMenuRect(p, layout.checkBox, hi);
        const QPoint mark = layout.markPoint;
        // The mark is plotted pixel by pixel in the menu text colour, from the point that the
        // layout chose for this kind of mark.
        PaintMenuPixels(p, state.radio ? DotPixels(mark.x(), mark.y()) : TickPixels(mark.x(), mark.y()),
                        MenuSysColor(COLOR_MENUTEXT));
    }
    // The text painted comes from the record, while MenuTextWidth measures the text in the style
    // option, so both must say the same for the item to fit.
    const QString text = record ? gui::ToQString(record->GetAnsiText()) : QString();
    if (text.isEmpty())
        return;
    QColor color = MenuSysColor(COLOR_MENUTEXT);
    if (state.greyed) {
        color = MenuSysColor(COLOR_GRAYTEXT);
        // The extra tint is only for unthemed, resting items; on the highlight fill the plain grey
        // text colour is kept.
        if (!themed && !state.highlighted)
            color = MenuTint(color, 0.4);
    }
    DrawMenuTexts(p, layout, text, color);
}

// Follows the same order as PaintFlatItem but has no separate column colour, and the highlight is
// a solid bar with its own text colour. A null record is accepted here too.
void PaintClassicItem(QPainter& p, const CBitmapMenu& menu, const CBitmapMenuData* record, QRect item,
                      MenuItemState state)
{
    const bool themed = CBitmapMenu::UsesVisualTheme();
    const QSize image = menu.ImageSize();
    const int w = image.width();
    const QColor background = MenuSysColor(themed ? COLOR_BTNFACE : COLOR_MENU);
    const bool separator = record && (record->m_menuFlags & MF_SEPARATOR) && !(record->m_menuFlags & MF_POPUP);
    if (separator) {
        p.fillRect(item, background);
        EtchedMenuLine(p, item.left(), item.left() + item.width(), item.top() + (item.height() >> 1));
        return;
    }
    MenuItemMetrics metrics;
    metrics.style = MenuDrawStyle::Classic;
    metrics.imageWidth = w;
    metrics.imageHeight = image.height();
    const MenuItemLayout layout = LayoutMenuItem(metrics, item, state.radio);
    const int source = record ? record->m_imageSource : -1;
    const bool checkImage = state.checked && source < 0 &&
                            ((state.highlighted && menu.GetCheckHotImageId() > 0) || menu.GetCheckPlainImageId() > 0);
    const bool imageItem = source >= 0;
    const bool hot = imageItem && state.highlighted && !state.greyed;
    const bool grey = imageItem && state.greyed && !hot;
    QColor textColor = MenuSysColor(COLOR_MENUTEXT);
    if (state.highlighted) {
        // If the item has an image or a mark, the bar starts 5 pixels after the image width,
        // leaving the cell its own look: with images 16 wide it starts 21 pixels in. Other items
        // are filled from edge to edge.
        const QRect bar = checkImage || imageItem || state.checked
                              ? QRect(QPoint(item.left() + w + 5, item.top()), item.bottomRight())
                              : item;
        p.fillRect(bar, MenuSysColor(COLOR_HIGHLIGHT));
        textColor = MenuSysColor(COLOR_HIGHLIGHTTEXT);
    } else {
        p.fillRect(item, background);
    }
    const QRect box1(layout.checkBox);
    const QRect box2(layout.column);
    const gui::ImageList* images = record ? record->m_images.get() : nullptr;
    if (checkImage && menu.CheckImages()) {
        p.fillRect(box1, background);
        menu.CheckImages()->Draw(p, state.highlighted ? 1 : 0, layout.imagePoint, gui::ILD_TRANSPARENT);
    } else if (grey) {
        const QImage embossed =
            EmbossImage(RenderRecordImage(*record, image), MenuSysColor(COLOR_BTNFACE),
                        MenuSysColor(COLOR_BTNHIGHLIGHT), MenuSysColor(COLOR_BTNSHADOW), background);
        p.drawImage(layout.imagePoint, embossed);
    } else if (imageItem) {
        // A checked image at rest gets a tinted cell; under the highlight the tint is dropped.
        p.fillRect(box1, state.checked && !hot ? MenuTint(background, 0.15) : background);
        // The frame is drawn only on a modern shell. Shadow first gives a checked item a pressed
        // look, highlight first gives a hovered one a raised look, and checked wins if both apply.
        if (CBitmapMenu::HasModernShell() && (hot || state.checked)) {
            if (state.checked)
                Frame3DMenuRect(p, box2, MenuSysColor(COLOR_BTNSHADOW), MenuSysColor(COLOR_BTNHIGHLIGHT));
            else
                Frame3DMenuRect(p, box2, MenuSysColor(COLOR_BTNHIGHLIGHT), MenuSysColor(COLOR_BTNSHADOW));
        }
        if (images)
            images->Draw(p, record->m_imageIndex, layout.imagePoint, gui::ILD_TRANSPARENT);
    } else if (state.checked) {
        p.fillRect(box1, state.highlighted ? background : MenuTint(background, 0.15));
        if (CBitmapMenu::HasModernShell())
            Frame3DMenuRect(p, box1, MenuSysColor(COLOR_BTNSHADOW), MenuSysColor(COLOR_BTNHIGHLIGHT));
        const QPoint mark = layout.markPoint;
        PaintMenuPixels(p, state.radio ? DotPixels(mark.x(), mark.y()) : TickPixels(mark.x(), mark.y()),
                        MenuSysColor(COLOR_MENUTEXT));
    }
    const QString text = record ? gui::ToQString(record->GetAnsiText()) : QString();
    if (text.isEmpty())
        return;
    // On the highlight bar, greyed text is written once in the background colour. Off the bar it
    // is etched: a light copy one pixel down and right comes first, then the grey text over it,
    // and reversing the two would cover the grey.
    if (state.greyed && state.highlighted) {
        textColor = background;
    } else if (state.greyed) {
        DrawMenuTexts(p, layout, text, MenuSysColor(COLOR_BTNHIGHLIGHT), QPoint(1, 1));
        textColor = MenuSysColor(COLOR_GRAYTEXT);
    }
    DrawMenuTexts(p, layout, text, textColor);
}

// The width the item's texts need, in the font the item is drawn with: the
// label, then the shortcut right-aligned short of the image column's width
// with a gap before it, or the submenu arrow, and a character's room.
int MenuTextWidth(const QStyleOptionMenuItem& item, const MenuItemMetrics& metrics)
{
    const QFontMetrics font(item.font);
    const int tab = static_cast<int>(item.text.indexOf(QLatin1Char('\t')));
    const QString label = tab < 0 ? item.text : item.text.left(tab);
    // Measured with the mnemonic flag that drawing uses, so an ampersand marking a mnemonic adds
    // no width.
    int width = font.boundingRect(QRect(), Qt::TextShowMnemonic | Qt::TextSingleLine, label).width();
    if (tab >= 0) {
        const QString shortcut = item.text.mid(item.text.lastIndexOf(QLatin1Char('\t')) + 1);
        // For example, an average character of 6, a shortcut 36 wide and images 16 wide add 18 +
        // 36 + 16 + 1 = 71 pixels.
        width += 3 * font.averageCharWidth() + font.horizontalAdvance(shortcut) + metrics.imageWidth + 1;
    }
    if (item.menuItemType == QStyleOptionMenuItem::SubMenu)
        width += std::max(metrics.menuBarHeight, metrics.imageHeight) / 2 + 8;
    return width + font.averageCharWidth();
}

// Takes over only where the widget really is a CBitmapMenu and the option is a menu item. A null
// or foreign widget fails the cast and goes to the base style, so the style can be asked about
// anything.
class BitmapMenuProxyStyle : public QProxyStyle
{
public:
    // The size passed in is ignored for bitmap menus; the result comes from the image size, the
    // system's menu height and the measured text.
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        const auto* menu = dynamic_cast<const CBitmapMenu*>(widget);
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (type != CT_MenuItem || !menu || !item)
            return QProxyStyle::sizeFromContents(type, option, size, widget);
        MenuItemMetrics metrics;
        metrics.style = CBitmapMenu::CurrentDrawStyle();
        metrics.imageWidth = menu->ImageSize().width();
        metrics.imageHeight = menu->ImageSize().height();
        metrics.menuBarHeight = gui::GetSystemMetrics(SM_CYMENU);
        const QSize measured = MeasureMenuItem(metrics, item->menuItemType == QStyleOptionMenuItem::Separator,
                                               MenuTextWidth(*item, metrics));
        // QMenu gives an item of no width no place at all.
        return measured.expandedTo(QSize(1, 1));
    }

    // Turns the option into a MenuItemState, finds the item's record and hands both to the painter
    // of the current draw style. The empty area of a menu has no item and stays with the base
    // style.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        const auto* menu = dynamic_cast<const CBitmapMenu*>(widget);
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element != CE_MenuItem || !menu || !item || item->menuItemType == QStyleOptionMenuItem::EmptyArea) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        // The style option does not name its action, so it is looked up by position, at the centre
        // of the item's rectangle.
        const QAction* action = menu->actionAt(item->rect.center());
        const CBitmapMenuData* record = menu->RecordOf(action);
        MenuItemState state;
        state.highlighted = (item->state & State_Selected) != 0;
        state.greyed = (item->state & State_Enabled) == 0;
        state.checked = item->checkType != QStyleOptionMenuItem::NotCheckable && item->checked;
        // An action outside an exclusive group can still ask for a dot instead of a tick through
        // its dynamic "radio" property.
        state.radio =
            item->checkType == QStyleOptionMenuItem::Exclusive || (action && action->property("radio").toBool());
        painter->save();
        painter->setFont(item->font);
        if (CBitmapMenu::CurrentDrawStyle() == MenuDrawStyle::Flat)
            PaintFlatItem(*painter, *menu, record, item->rect, state);
        else
            PaintClassicItem(*painter, *menu, record, item->rect, state);
        painter->restore();
        if (item->menuItemType == QStyleOptionMenuItem::SubMenu) {
            // The system's submenu arrow, as beside an owner-drawn popup item.
            QStyleOption arrow(*item);
            // An item 22 high whose right edge is at 199 gets an arrow of 11 by 11 with its left
            // edge at 186, centred vertically.
            const int size = item->rect.height() / 2;
            arrow.rect = QRect(item->rect.right() - size - 2, item->rect.center().y() - size / 2, size, size);
            arrow.palette.setColor(QPalette::ButtonText, ToQColor(gui::GetSysColor(COLOR_MENUTEXT)));
            QProxyStyle::drawPrimitive(PE_IndicatorArrowRight, &arrow, painter, widget);
        }
    }
};
} // namespace

// One style object serves all callers. It is created on the first call and becomes a child of the
// application object, which deletes it, so callers must not delete it, must not call this before
// the application exists and must not use the pointer after it is gone.
QProxyStyle* BitmapMenuStyle()
{
    static auto* style = [] {
        auto* s = new BitmapMenuProxyStyle();
        s->setParent(qApp);
        return s;
    }();
    return style;
}
} // namespace Vyk::UI
