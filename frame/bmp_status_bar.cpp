/*
 * Builds a status bar out of labels and swaps small pictures in them without a new layout each
 * time. SetIndicators creates the panes, and the other methods reach them by index through Pane,
 * which returns null for an index out of range. SetPaneBitmap takes pictures from a cache by
 * resource id and hands them to PaneLabel, which repaints only itself when the size is unchanged.
 * RegisterRelayFrameBitmaps must run before its lamp pictures are first shown, because the cache
 * keeps whatever the first load returned.
 */
#include "frame/bmp_status_bar.h"

#include "core/number_text.h"
#include "platform/gui/image_list.h"
#include "platform/gui/qt_text.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOption>

// Stands outside the namespace because Q_INIT_RESOURCE declares a function that must be found at
// global scope; used inside a namespace it does not link.
static void InitRelayFrameResources()
{
    Q_INIT_RESOURCE(relay_frame_bitmaps);
}

namespace frame {

namespace {
// A pane's label. QLabel::setPixmap asks the status bar and the window for a
// new layout, and the bar then repaints every pane: the lamps change with
// every message, always to a picture of the same size, so such a change only
// draws the label again.
class PaneLabel : public QLabel
{
public:
    using QLabel::QLabel;

    void ShowPicture(const QPixmap& picture)
    {
        // Must be worked out before m_picture is overwritten. The test of pixmap() catches a text
        // set in between: QLabel has then dropped its picture and needs a real setPixmap.
        const bool sameSize = !m_picture.isNull() && !pixmap().isNull() && picture.size() == m_picture.size() &&
                              picture.devicePixelRatio() == m_picture.devicePixelRatio();
        // On the short path QLabel keeps its older picture, which then serves only for the layout
        // and as the sign that a picture is shown; paintEvent draws this one.
        m_picture = picture;
        if (sameSize)
            update(contentsRect());
        else
            setPixmap(picture);
    }

protected:
    // As QLabel draws a picture, with the one last shown.
    void paintEvent(QPaintEvent* event) override
    {
        // A text set since (setText drops the label's picture).
        if (m_picture.isNull() || pixmap().isNull()) {
            QLabel::paintEvent(event);
            return;
        }
        QPainter painter(this);
        drawFrame(&painter);
        QRect area = contentsRect();
        area.adjust(margin(), margin(), -margin(), -margin());
        // A copy, so that the greyed version for a disabled label does not replace the stored
        // picture.
        QPixmap picture = m_picture;
        if (!isEnabled()) {
            QStyleOption option;
            option.initFrom(this);
            picture = style()->generatedIconPixmap(QIcon::Disabled, picture, &option);
        }
        style()->drawItemPixmap(&painter, area, QStyle::visualAlignment(layoutDirection(), alignment()), picture);
    }

private:
    QPixmap m_picture;
};
} // namespace

CBMPStatusBar::CBMPStatusBar(QWidget* parent) : QStatusBar(parent)
{
    setSizeGripEnabled(false);
}

bool CBMPStatusBar::SetIndicators(const std::vector<UINT>& ids)
{
    // removeWidget only hides a label and takes it out of the layout, so it is deleted here as
    // well. Pointers obtained from Pane before this call are invalid afterwards; the picture cache
    // stays.
    for (PaneEntry& pane : m_panes) {
        removeWidget(pane.label);
        delete pane.label;
    }
    m_panes.clear();
    for (const UINT id : ids) {
        PaneEntry pane;
        pane.id = id;
        pane.label = new PaneLabel(this);
        pane.label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        pane.label->setFrameShape(QFrame::Panel);
        pane.label->setFrameShadow(QFrame::Sunken);
        if (id != kSeparatorIndicator) {
            const CString text = LoadStringResource(id);
            if (!text.IsEmpty()) {
                pane.label->setText(gui::ToQString(text));
                // Text width plus the frame on both sides plus 4: a text of 60 pixels with a frame
                // of 1 gives 60 + 2 + 4 = 66. It is a minimum, not a fixed width.
                const int width =
                    pane.label->fontMetrics().horizontalAdvance(pane.label->text()) + 2 * pane.label->frameWidth() + 4;
                pane.label->setMinimumWidth(width);
            }
        }
        addWidget(pane.label, 0);
        m_panes.push_back(pane);
    }
    return true;
}

// The first match wins, so with several separators only the leftmost is found by its id.
int CBMPStatusBar::CommandToIndex(UINT id) const
{
    for (std::size_t i = 0; i < m_panes.size(); ++i)
        if (m_panes[i].id == id)
            return static_cast<int>(i);
    return -1;
}

QLabel* CBMPStatusBar::Pane(int index) const
{
    if (index < 0 || index >= PaneCount())
        return nullptr;
    return m_panes[static_cast<std::size_t>(index)].label;
}

void CBMPStatusBar::SetPaneText(int index, const QString& text)
{
    if (QLabel* label = Pane(index))
        label->setText(text);
}

QString CBMPStatusBar::GetPaneText(int index) const
{
    const QLabel* label = Pane(index);
    return label != nullptr ? label->text() : QString();
}

void CBMPStatusBar::SetPaneStretch(int index)
{
    QLabel* label = Pane(index);
    if (label == nullptr)
        return;
    // The stretch factor can only be given when a widget is added, hence the removal and the new
    // addition. removeWidget also hides the label, so without show() the pane would stay
    // invisible.
    removeWidget(label);
    addWidget(label, 1);
    label->show();
}

void CBMPStatusBar::SetPaneBitmap(int index, UINT bitmapId)
{
    QLabel* label = Pane(index);
    if (label == nullptr)
        return;
    PaneEntry& pane = m_panes[static_cast<std::size_t>(index)];
    // Each id is loaded once. A null picture is cached too, so an id that failed to load is not
    // tried again.
    auto cached = m_pictures.find(bitmapId);
    if (cached == m_pictures.end())
        cached = m_pictures.emplace(bitmapId, gui::LoadBitmapResource(bitmapId)).first;
    const QPixmap picture = cached->second;
    // The cast holds because SetIndicators creates each pane's label as a PaneLabel.
    static_cast<PaneLabel*>(label)->ShowPicture(picture);
    if (label->alignment() != (Qt::AlignLeft | Qt::AlignVCenter))
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The minimum only grows: a picture 24 wide with a frame of 1 asks for 30, and a pane already
    // at 66 keeps 66. The bar thus does not jump when pictures change.
    if (!picture.isNull())
        label->setMinimumWidth(std::max(label->minimumWidth(), picture.width() + 2 * label->frameWidth() + 4));
    pane.bitmap = bitmapId;
    ++pane.bitmapChanges;
}

bool CBMPStatusBar::ChangePaneBitmap(int index, UINT bitmapId)
{
    // Pane is asked first, which keeps the index into m_panes in range. A new pane holds id 0, so
    // asking for 0 there changes nothing.
    if (Pane(index) == nullptr || m_panes[static_cast<std::size_t>(index)].bitmap == bitmapId)
        return false;
    SetPaneBitmap(index, bitmapId);
    return true;
}

UINT CBMPStatusBar::GetPaneBitmap(int index) const
{
    return Pane(index) != nullptr ? m_panes[static_cast<std::size_t>(index)].bitmap : 0;
}

int CBMPStatusBar::BitmapChanges(int index) const
{
    return Pane(index) != nullptr ? m_panes[static_cast<std::size_t>(index)].bitmapChanges : 0;
}

void RegisterRelayFrameBitmaps()
{
    // The static initialiser runs on the first call only; later calls do nothing. Id 131, for
    // example, is mapped to ":/vyk/relay-frame/131.svg".
    static const bool registered = [] {
        InitRelayFrameResources();
        for (const UINT id : {131u, 134u, 135u, 136u})
            gui::RegisterBitmapResource(id, QStringLiteral(":/vyk/relay-frame/%1.svg").arg(id));
        return true;
    }();
    (void)registered;
}

} // namespace frame

#include "moc_bmp_status_bar.cpp"
