/*
 * Feeds the message pane: a refresh asks the base class where to continue, fetches the log from
 * there and hands back the lines the switches let through, with their log numbers.
 */
#include "server/windows/command_socket_view.h"

#include "platform/gui/qt_text.h"
#include "server/server_messages.h"
#include "server/windows/window_texts.h"

namespace brimlode {

CCommandSocketView::CCommandSocketView(QWidget* parent) : frame::CMessagePaneView(parent)
{
    setObjectName(QStringLiteral("MessageLog"));
    SetColumns({QStringLiteral("Type"), QStringLiteral("Time"), QStringLiteral("Socket Messages")}, {5, 10, 85});
}

void CCommandSocketView::Refresh()
{
    const ServerMessageSwitches switches = GetServerMessageSwitches();
    const bool info = switches.showInfoMessages != 0;
    const bool error = switches.showErrorMessages != 0;
    const bool debug = switches.showDebugMessages != 0;
    const unsigned filter = FilterOf(info, error, debug);
    // This call and ShowLines must get the same filter, so the switches are read once at the top.
    const std::uint64_t from = NextLine(filter);
    const LogTail tail = GetServerMessagesFrom(from);
    std::vector<sLine> lines;
    for (std::size_t i = 0; i < tail.lines.size(); ++i) {
        if (!LogLinePasses(tail.lines[i], info, error, debug))
            continue;
        const LogLineParts parts = SplitLogLine(tail.lines[i]);
        lines.push_back({tail.NumberOf(i),
                         {gui::ToQString(parts.type), gui::ToQString(parts.time), gui::ToQString(parts.message)}});
    }
    // Called even when no line passed, since the range fetched is reported along with the lines.
    ShowLines(filter, from, tail.first, tail.end, lines);
}

} // namespace brimlode

#include "moc_command_socket_view.cpp"
