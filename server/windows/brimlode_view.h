#pragma once
// The client list: who is connected, since when, the bytes each way, the
// client's version, its ports and (on request) the encoding timings. Rebuilt
// from a copy of the client rows once a second; version warnings collected in
// between appear together in one notifications window.
#include "server/windows/window_texts.h"

#include <QtCore/QPointer>
#include <QtWidgets/QTreeWidget>

#include <functional>
#include <vector>

class CBrimlodeApp;
class CBrimlodeDoc;
namespace Vyk::UI {
class CDiaCustomMessage;
}

namespace brimlode {

// The list's two options (loaded and saved by the frame).
struct ClientListSettings
{
    int byteFormat = 2;
    bool autoSizeColumns = true;
};
ClientListSettings& GetClientListSettings();

class CBrimlodeView : public QTreeWidget
{
    Q_OBJECT

public:
    CBrimlodeView(CBrimlodeApp& app, CBrimlodeDoc& doc, QWidget* parent = nullptr);
    ~CBrimlodeView() override;

    // Refreshes on hint 1: the rows, the column widths when the row count
    // changed, then the notifications.
    void OnUpdate(int hint);
    // 4/3 of each column's widest text or title when automatic and the list
    // has rows, else equal shares of the width; Timings 0 unless shown.
    void SizeColumns(bool automatic);

    // The server's version text the rows are compared with.
    void SetServerVersion(const CString& version) { m_serverVersion = version; }
    Vyk::UI::CDiaCustomMessage* NotificationWindow() const { return m_notifications.data(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowNotifications();

    CBrimlodeApp& m_app;
    CBrimlodeDoc& m_doc;
    CString m_serverVersion;
    int m_rowsShownLast = 0;
    QPointer<Vyk::UI::CDiaCustomMessage> m_notifications;
};

} // namespace brimlode
