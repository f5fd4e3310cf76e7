#include "platform/gui/scrolled_form.h"

#include "platform/gui/screen_fit.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QDialog>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStyle>

#include <algorithm>

namespace gui {

QSize ScrolledWindowSize(const QSize& page, const QSize& room, int scrollBar)
{
    QSize size = page;
    // A scroll bar along one side takes room from the other.
    if (size.width() > room.width())
        size.rheight() += scrollBar;
    if (size.height() > room.height())
        size.rwidth() += scrollBar;
    if (size.width() > room.width() && page.width() <= room.width())
        size.rheight() += scrollBar;
    return size.boundedTo(room);
}

ScrolledForm::ScrolledForm(QDialog& dialog, QWidget* page, const std::vector<QPushButton*>& buttons, int margin,
                           bool beside)
    : m_dialog(dialog), m_margin(margin), m_besideFirst(beside), m_page(page), m_area(new QScrollArea(&dialog)), m_buttons(new QWidget(&dialog)),
      m_outer(new QBoxLayout(QBoxLayout::LeftToRight, &dialog)), m_row(new QBoxLayout(QBoxLayout::TopToBottom, m_buttons))
{
    // The page holds the template's margins; the buttons keep as much to
    // the dialog's edges.
    m_outer->setContentsMargins(0, 0, 0, 0);
    m_outer->setSpacing(0);
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setWidget(page);
    m_row->setContentsMargins(0, 0, 0, 0);
    // A stretch before the buttons (a row: to the right) and one after them
    // (a column: at the top); Fit gives one of them the room.
    m_row->addStretch(0);
    for (QPushButton* button : buttons) {
        button->setParent(m_buttons);
        m_row->addWidget(button);
    }
    m_row->addStretch(1);
    m_outer->addWidget(m_area, 1);
    m_outer->addWidget(m_buttons, 0);
    m_pageSize = page->size();
    for (QWidget* control : page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        m_places.emplace_back(control, control->geometry());
}

void ScrolledForm::NarrowPage(int width)
{
    // The page's edge, and inside a group as much again.
    const int edge = width - m_margin;
    const int inside = edge - m_margin;
    int right = 0;
    for (const auto& [control, place] : m_places) {
        if (qobject_cast<QGroupBox*>(control) != nullptr)
            continue;
        QRect narrowed = place;
        if (place.right() >= inside)
            narrowed.setWidth(std::max(control->sizeHint().width(), inside - place.left()));
        control->setGeometry(narrowed.intersected(place));
        right = std::max(right, control->geometry().right());
    }
    for (const auto& [group, place] : m_places) {
        if (qobject_cast<QGroupBox*>(group) == nullptr)
            continue;
        int inner = 0;
        for (const auto& [control, at] : m_places)
            if (control != group && place.contains(at.topLeft()))
                inner = std::max(inner, control->geometry().right());
        QRect narrowed = place;
        if (place.right() >= edge)
            narrowed.setRight(std::min(place.right(), std::max(edge - 1, inner + m_margin)));
        group->setGeometry(narrowed);
        right = std::max(right, narrowed.right());
    }
    m_page->resize(std::min(m_pageSize.width(), std::max(width, right + 1 + m_margin)), m_pageSize.height());
}

bool ScrolledForm::Beside() const
{
    return m_outer->direction() == QBoxLayout::LeftToRight;
}

void ScrolledForm::Fit()
{
    const int scrollBar = m_dialog.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &m_dialog);
    // The room is measured without the size fixed before.
    m_dialog.setMinimumSize(0, 0);
    m_dialog.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // The frame's sides and title are left out, expected until it is known.
    const QSize room = ScreenRoom(m_dialog);
    const QMargins margins = m_outer->contentsMargins();
    const QSize framing(margins.left() + margins.right(), margins.top() + margins.bottom());
    const int spacing = m_outer->spacing();
    QSize page = m_pageSize;

    // Beside the page while the room holds both (the page scrolled up and
    // down at most), else in a row under it.
    const auto arrange = [this](bool beside) {
        m_outer->setDirection(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        m_row->setContentsMargins(beside ? 0 : m_margin, beside ? m_margin : 0, m_margin, m_margin);
        m_row->setDirection(beside ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
        m_row->setStretch(0, beside ? 0 : 1);
        m_row->setStretch(m_row->count() - 1, beside ? 1 : 0);
        return m_buttons->sizeHint();
    };
    QSize buttons = arrange(true);
    const int pageHeightRoom = room.height() - framing.height();
    const int besideWidth =
        page.width() + (page.height() > pageHeightRoom ? scrollBar : 0) + spacing + buttons.width() + framing.width();
    if (!m_besideFirst || besideWidth > room.width())
        buttons = arrange(false);
    QSize areaRoom = room - framing;
    if (Beside())
        areaRoom.rwidth() -= buttons.width() + spacing;
    else
        areaRoom.rheight() -= buttons.height() + spacing;
    // Never sideways while the controls' texts fit: room is left for the
    // scroll bar of a page that is too tall.
    const int widthRoom = areaRoom.width() - (page.height() > areaRoom.height() ? scrollBar : 0);
    NarrowPage(widthRoom);
    page = m_page->size();
    const QSize area = ScrolledWindowSize(page, areaRoom, scrollBar);
    QSize whole = area + framing;
    if (Beside()) {
        whole.rwidth() += spacing + buttons.width();
        whole.setHeight(std::max(whole.height(), buttons.height() + framing.height()));
    } else {
        whole.rheight() += spacing + buttons.height();
        whole.setWidth(std::max(whole.width(), buttons.width() + framing.width()));
    }
    m_dialog.setFixedSize(whole.boundedTo(room));
}

} // namespace gui
