/*
 * Shows notifications in a one-column list above an OK button, with one row per text line and an
 * icon on the first row of each message. The constructor places the controls in dialog units;
 * OnInitDialog then records their distances to the client edges in s_layout, and later resizes
 * apply those distances again. Fill rebuilds the icon list in message order, so a message's index
 * is also its image index. Messages may be set before or after initialisation.
 */
#include "ui/notifications_dialog.h"

#include "core/string_arrays.h"
#include "platform/gui/image_list.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/resource_bitmaps.h"

#include <QtGui/QIcon>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QTreeWidget>

#include <algorithm>

namespace Vyk::UI {
namespace {
// The placement of the list and the OK button, shared by all instances.
struct LayoutState
{
    // While this is false Layout(FALSE) leaves the controls alone. The right and bottom values are
    // distances from the client area's edges, not coordinates.
    bool captured = false;
    int listLeft = 0, listTop = 0, listRight = 0, listBottom = 0;
    int okWidth = 0, okHeight = 0, okRight = 0, okBottom = 0;
};
// Each dialog captures its own placement into this one object when it is initialised, replacing
// the values of the dialog before.
LayoutState s_layout;

// Grid lines under and right of every cell, as a report view draws them.
class GridDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        // The view uses the same painter for the cells that follow, so the pen must not stay
        // changed.
        painter->save();
        painter->setPen(option.palette.color(QPalette::Mid));
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->restore();
    }
};
} // namespace

CDiaCustomMessage::CDiaCustomMessage(std::vector<CustomMessage> messages, QWidget* parent)
    : CDialog(kTemplateId, parent), m_messages(std::move(messages))
{
    setWindowTitle(QStringLiteral("Notifications"));
    setSizeGripEnabled(true);
    // Dialog units depend on the font, so all rectangles are converted with the same one.
    const QFont dialogFont = font();
    auto* label = new QLabel(QStringLiteral("Showing notifications that need attention"), this);
    label->setGeometry(gui::MapDialogRect(QRect(7, 7, 437, 15), dialogFont));
    m_list = new QTreeWidget(this);
    gui::SetControlId(m_list, kListId);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setIconSize(gui::CVykResourceBitmaps::ImageSize(gui::ButtonSizeMedium));
    // A view does not take ownership of its delegate; the parent passed here deletes it.
    m_list->setItemDelegate(new GridDelegate(m_list));
    m_list->setGeometry(gui::MapDialogRect(QRect(7, 21, 437, 106), dialogFont));
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    gui::SetControlId(m_ok, IDOK);
    m_ok->setDefault(true);
    m_ok->setGeometry(gui::MapDialogRect(QRect(394, 130, 50, 14), dialogFont));
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    // This size sets the margins that are captured later: in dialog units OK keeps 451 - 394 - 50
    // = 7 to the right and 151 - 130 - 14 = 7 below.
    resize(gui::MapDialogRect(QRect(0, 0, 451, 151), dialogFont).size());
}

CDiaCustomMessage::~CDiaCustomMessage()
{
    if (m_iconImages)
        gui::CVykResourceBitmaps::FreeImageList(m_iconImages);
}

void CDiaCustomMessage::SetMessages(std::vector<CustomMessage> messages)
{
    // Before initialisation the messages are only kept; OnInitDialog fills the list from them.
    m_messages = std::move(messages);
    if (IsInitialized())
        Fill();
}

BOOL CDiaCustomMessage::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The capture has to come first, while the controls still stand where the constructor put
    // them.
    Layout(TRUE);
    Layout(FALSE);
    setWindowTitle(QStringLiteral("Notifications"));
    ResetColumns();
    Fill();
    return TRUE;
}

void CDiaCustomMessage::ResetColumns()
{
    m_list->clear();
    m_list->setColumnCount(1);
    m_list->setHeaderLabels({QStringLiteral("Messages")});
    m_list->headerItem()->setTextAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
    AutoSizeColumns();
}

void CDiaCustomMessage::AutoSizeColumns()
{
    QHeaderView* header = m_list->header();
    if (!header)
        return;
    m_list->setUpdatesEnabled(false);
    // A stretched last section would fill the view and override the width set below, and the only
    // column is the last one.
    header->setStretchLastSection(false);
    for (int column = 0; column < m_list->columnCount(); ++column) {
        m_list->resizeColumnToContents(column);
        const int content = m_list->columnWidth(column);
        const int withHeader = std::max(content, header->sectionSizeHint(column));
        // The widest of contents, header and 10 pixels wins, so the column stays visible even in
        // an empty list.
        m_list->setColumnWidth(column, std::max({content, withHeader, 10}));
    }
    m_list->setUpdatesEnabled(true);
}

int CDiaCustomMessage::IconForKind(int kind)
{
    switch (kind) {
    case 16: return gui::IconNotifyError;
    case 48: return gui::IconNotifyWarning;
    case 64: return gui::IconNotifyInformation;
    // Kinds other than the three above, 0 included, get the plain message icon.
    default: return gui::IconNotifyMessage;
    }
}

// Makes one image per message, repeats included: the kinds 16, 64, 16 give error, information,
// error. Fill relies on this when it uses the message index as the image index. The old list is
// freed first because its pointer is overwritten.
void CDiaCustomMessage::RebuildImageList()
{
    if (m_iconImages)
        gui::CVykResourceBitmaps::FreeImageList(m_iconImages);
    m_iconIds.clear();
    for (const CustomMessage& message : m_messages)
        m_iconIds.push_back(IconForKind(message.kind));
    m_iconImages = gui::CVykResourceBitmaps::CreateImageList(
        m_iconIds, gui::ButtonSizeMedium, static_cast<gui::ImageListMode>(0), static_cast<gui::PaletteMode>(0));
}

void CDiaCustomMessage::Fill()
{
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    RebuildImageList();
    for (size_t m = 0; m < m_messages.size(); ++m) {
        CStringArray lines;
        SplitString(m_messages[m].text, lines, '\n', true);
        std::vector<CString> rows;
        // Text without a line break is used whole, so even an empty message gets a row.
        if (lines.GetSize() < 2)
            rows.push_back(m_messages[m].text);
        else
            for (int i = 0; i < lines.GetSize(); ++i)
                rows.push_back(lines[i]);
        for (size_t r = 0; r < rows.size(); ++r) {
            auto* item = new QTreeWidgetItem(m_list);
            item->setText(0, gui::ToQString(rows[r]));
            // If message 2 has two lines, both rows carry 2 under Qt::UserRole, but only the first
            // has image 2; the second has kNoImage.
            const int image = r == 0 ? static_cast<int>(m) : kNoImage;
            item->setData(0, Qt::UserRole, static_cast<int>(m));
            item->setData(0, kImageRole, image);
            if (image != kNoImage && m_iconImages) {
                item->setIcon(0, m_iconImages->ExtractIcon(image));
            } else {
                // A blank of the icon's size: continuation lines start
                // under the first line's text, not under its icon.
                QPixmap blank(m_list->iconSize());
                blank.fill(Qt::transparent);
                item->setIcon(0, QIcon(blank));
            }
        }
    }
    AutoSizeColumns();
    m_list->setUpdatesEnabled(true);
}

// Works in two directions: with capture it reads the margins from the controls, otherwise it
// places the controls by them. A list 10 from both sides of a 600-pixel client is 580 wide, and
// 680 wide when the client grows to 700.
void CDiaCustomMessage::Layout(BOOL capture)
{
    const QRect client = rect();
    if (capture) {
        const QRect list = m_list->geometry();
        const QRect ok = m_ok->geometry();
        s_layout.listLeft = list.left();
        s_layout.listTop = list.top();
        s_layout.listRight = client.width() - (list.left() + list.width());
        s_layout.listBottom = client.height() - (list.top() + list.height());
        s_layout.okWidth = ok.width();
        s_layout.okHeight = ok.height();
        s_layout.okRight = client.width() - (ok.left() + ok.width());
        s_layout.okBottom = client.height() - (ok.top() + ok.height());
        s_layout.captured = true;
        return;
    }
    if (!s_layout.captured)
        return;
    // The list takes up the change in size. In a very small client the subtraction goes below
    // zero, so width and height stop at 0.
    m_list->setGeometry(s_layout.listLeft, s_layout.listTop,
                        std::max(0, client.width() - s_layout.listRight - s_layout.listLeft),
                        std::max(0, client.height() - s_layout.listBottom - s_layout.listTop));
    // OK keeps its size and follows the bottom right corner.
    m_ok->setGeometry(client.width() - s_layout.okRight - s_layout.okWidth,
                      client.height() - s_layout.okBottom - s_layout.okHeight, s_layout.okWidth, s_layout.okHeight);
    update();
}

// Works out one coordinate from an anchor. With offset 7, anchor -1 and value 300 give 293, and
// anchor -2 and a reference of 40 give 47. Any other anchor is a control id: a control at 50 gives
// 43. A null reference or an unknown control counts as position 0, and a null out does nothing.
void CDiaCustomMessage::AnchorCoordinate(QWidget* dialog, BOOL vertical, int* out, const int* reference, int anchor,
                                         int offset, int value)
{
    if (!out)
        return;
    if (anchor == -1) {
        *out = value - offset;
    } else if (anchor == -2) {
        *out = (reference ? *reference : 0) + offset;
    } else {
        QWidget* control = gui::FindControl(dialog, anchor);
        // mapTo needs the dialog to be an ancestor of the control, however deeply it is nested.
        const QPoint topLeft = control ? control->mapTo(dialog, QPoint(0, 0)) : QPoint();
        *out = (vertical ? topLeft.y() : topLeft.x()) - offset;
    }
}

void CDiaCustomMessage::resizeEvent(QResizeEvent* event)
{
    CDialog::resizeEvent(event);
    // Before initialisation no margins of this dialog have been captured, so its controls keep the
    // constructor's geometry.
    if (IsInitialized())
        Layout(FALSE);
    AutoSizeColumns();
}
} // namespace Vyk::UI
