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
    std::vector<QStringList> rows;
    for (const CString& line : GetServerMessages()) {
        if (!LogLinePasses(line, switches.showInfoMessages != 0, switches.showErrorMessages != 0,
                           switches.showDebugMessages != 0))
            continue;
        const LogLineParts parts = SplitLogLine(line);
        rows.push_back({gui::ToQString(parts.type), gui::ToQString(parts.time), gui::ToQString(parts.message)});
    }
    ShowRows(rows);
}

} // namespace brimlode

#include "moc_command_socket_view.cpp"
