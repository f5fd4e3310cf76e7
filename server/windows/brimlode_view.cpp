/*
 * Shows the connected clients as a table and collects pending warnings in a separate window. On
 * hint 1 the view gathers its options from the document, the message switches and the process-wide
 * list settings, takes a copy of the client rows and formats it into text lines. Those lines are
 * written into the existing items, or the items are rebuilt when their number differs. Column
 * widths are worked out again when the number of clients changes or the list is resized.
 * Notifications come last in a refresh.
 */
#include "server/windows/brimlode_view.h"

#include "frame/cell_pictures.h"
#include "frame/cut_texts.h"
#include "platform/gui/qt_text.h"
#include "server/server_app.h"
#include "server/server_document.h"
#include "server/server_messages.h"
#include "ui/notifications_dialog.h"

#include <QtWidgets/QHeaderView>

namespace brimlode {

namespace {
const char* const kClientTitles[kClientColumns] = {
    "Connected clients", "Connected for", "Bytes send", "Bytes received", "Zelvo version", "Assigned ports", "Timings"};
// Index of "Timings" in kClientTitles, counted from 0; it has to move when the titles are
// reordered.
constexpr int kTimingsColumn = 6;
} // namespace

ClientListSettings& GetClientListSettings()
{
    // One instance for the whole process, made on the first call. Callers get a reference, so a
    // changed option takes effect at the next refresh or resize.
    static ClientListSettings settings;
    return settings;
}

CBrimlodeView::CBrimlodeView(CBrimlodeApp& app, CBrimlodeDoc& doc, QWidget* parent)
    : QTreeWidget(parent), m_app(app), m_doc(doc)
{
    setObjectName(QStringLiteral("ClientList"));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(false);
    // A counter moves every second: the row's height is measured from all
    // its cells again each time.
    setItemDelegate(new frame::CCellPictureDelegate(this));
    // "Assigned ports" and the host names are cut in a narrow window.
    frame::ShowCutTextsWhole(*this);
    header()->setStretchLastSection(false);
    // A minimum of 0 allows the width of 0 that SizeColumns gives to Timings.
    header()->setMinimumSectionSize(0);
    QStringList titles;
    for (const char* title : kClientTitles)
        titles << QString::fromLatin1(title);
    setColumnCount(kClientColumns);
    setHeaderLabels(titles);
    SizeColumns(false);
}

CBrimlodeView::~CBrimlodeView()
{
    // The QPointer is null if the window is already gone, and deleting null does nothing. A live
    // window leaves the view's child list as it is deleted, so Qt does not delete it a second
    // time.
    delete m_notifications.data();
}

void CBrimlodeView::OnUpdate(int hint)
{
    if (hint != 1)
        return;
    ClientListOptions options;
    options.now = UtcNow();
    {
        std::lock_guard guard(m_doc.socketLock);
        options.showHostNames = m_doc.socketSettings.showHostNames;
        options.commandPort = m_doc.socketSettings.commandPort;
    }
    options.byteFormat = GetClientListSettings().byteFormat;
    options.showTimings = GetServerMessageSwitches().showTimings;
    options.serverVersion = m_serverVersion;
    // A copy: the list never holds the worker's lock while it draws.
    const std::vector<sClientRow> rows = m_app.GetClientRows();

    std::vector<ClientColumns> lines;
    // The list is never empty: without clients one line is made from the port. Going from no
    // client to one therefore keeps the line count at 1 and takes the cell-by-cell path below;
    // going from one to two rebuilds.
    if (rows.empty())
        lines.push_back(FormatNoClientRow(options.commandPort));
    for (const sClientRow& row : rows)
        lines.push_back(FormatClientRow(row, options));
    if (topLevelItemCount() == static_cast<int>(lines.size())) {
        // The same rows, mostly the same texts (a counter moved): only the
        // cells that changed are drawn again.
        for (std::size_t r = 0; r < lines.size(); ++r) {
            QTreeWidgetItem* item = topLevelItem(static_cast<int>(r));
            for (int i = 0; i < kClientColumns; ++i) {
                const QString text = gui::ToQString(lines[r][static_cast<std::size_t>(i)]);
                if (item->text(i) != text)
                    item->setText(i, text);
            }
        }
    } else {
        // Painting is held back so the emptied list is not drawn before it is filled again.
        setUpdatesEnabled(false);
        clear();
        for (const ClientColumns& columns : lines) {
            auto* item = new QTreeWidgetItem(this);
            for (int i = 0; i < kClientColumns; ++i)
                item->setText(i, gui::ToQString(columns[static_cast<std::size_t>(i)]));
        }
        setUpdatesEnabled(true);
    }
    // Counts clients, not lines, so the first client triggers a new sizing although the line count
    // stays 1. If one client leaves and another joins between two refreshes, the widths stay.
    const int shown = static_cast<int>(rows.size());
    if (shown != m_rowsShownLast) {
        m_rowsShownLast = shown;
        SizeColumns(GetClientListSettings().autoSizeColumns);
    }
    ShowNotifications();
}

void CBrimlodeView::SizeColumns(bool automatic)
{
    const int n = columnCount();
    if (n == 0)
        return;
    std::vector<int> widths(static_cast<std::size_t>(n), 0);
    const QFontMetrics metrics(font());
    if (automatic && topLevelItemCount() > 0) {
        for (int column = 0; column < n; ++column) {
            const int title = metrics.horizontalAdvance(headerItem()->text(column));
            int widest = 0;
            for (int row = 0; row < topLevelItemCount(); ++row) {
                const int text = metrics.horizontalAdvance(topLevelItem(row)->text(column));
                // Integer arithmetic: a text of 90 pixels under a title of 60 gives 90 * 4 / 3 =
                // 120, and 100 gives 133.
                widest = std::max(widest, std::max(text, title) * 4 / 3);
            }
            widths[static_cast<std::size_t>(column)] = widest;
        }
    } else {
        // A viewport of 700 pixels gives seven columns of 100; a remainder of up to 6 pixels stays
        // free on the right.
        for (int& width : widths)
            width = viewport()->width() / n;
    }
    // Overrides both ways of sizing. The other columns keep their widths and do not share out the
    // space.
    if (!GetServerMessageSwitches().showTimings)
        widths[kTimingsColumn] = 0;
    for (int column = 0; column < n; ++column)
        setColumnWidth(column, widths[static_cast<std::size_t>(column)]);
}

void CBrimlodeView::resizeEvent(QResizeEvent* event)
{
    QTreeWidget::resizeEvent(event);
    setUpdatesEnabled(false);
    SizeColumns(GetClientListSettings().autoSizeColumns);
    setUpdatesEnabled(true);
}

void CBrimlodeView::ShowNotifications()
{
    const std::vector<CString> texts = m_app.TakeNotifications();
    if (texts.empty())
        return;
    std::vector<Vyk::UI::CustomMessage> messages;
    for (const CString& text : texts)
        messages.push_back(Vyk::UI::CustomMessage{text, MB_ICONWARNING});
    // A window that has been closed is dropped, and a fresh one is built below with just the new
    // texts. One still on screen is kept and given the messages.
    if (!m_notifications.isNull() && !m_notifications->isVisible()) {
        delete m_notifications.data();
        m_notifications = nullptr;
    }
    if (!m_notifications.isNull()) {
        m_notifications->SetMessages(std::move(messages));
    } else {
        // A window of its own, owned by the view.
        m_notifications = new Vyk::UI::CDiaCustomMessage(std::move(messages), this);
        m_notifications->setWindowFlag(Qt::Window, true);
        m_notifications->setWindowTitle(QStringLiteral("Notifications"));
    }
    m_notifications->show();
}

} // namespace brimlode

#include "moc_brimlode_view.cpp"
