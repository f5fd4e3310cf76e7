#pragma once
// Tallyvane's server settings dialog (template 130), its windowed notices
// (real boxes and the messages window, shown on the UI thread) and its help
// topics.
#include "controller/controller_notices.h"
#include "controller/dia_ip_address.h"
#include "platform/gui/cdialog.h"
#include "ui/html_help.h"

#include <QtCore/QPointer>

#include <functional>
#include <memory>
#include <thread>

namespace Vyk::UI {
class CDiaCustomMessage;
}

namespace tallyvane {

class CDiaServerSettings : public CDialog
{
    Q_OBJECT

public:
    enum : int {
        kTemplateId = 130,
        kAddress = 1000,
        kPort = 1002,
        kRemoteControl = 1017,
        kTimeSync = 1018,
        kHelp = 57670,
    };

    // Works on logic's members; the caller applies them after OK.
    explicit CDiaServerSettings(CDiaIPAddress& logic, QWidget* parent = nullptr);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;

private:
    CDiaIPAddress& m_logic;
};

class CWindowedNotices : public IControllerNotices
{
public:
    // owner: the main window once there; boxes before it have no owner.
    CWindowedNotices();
    ~CWindowedNotices() override;
    void SetOwner(QWidget* owner) { m_owner = owner; }
    int MessageBox(const CString& text, UINT type) override;
    void ShowMessages(const std::vector<sNoticeMessage>& messages) override;
    // Tests answer the boxes; empty: real boxes.
    using Answerer = std::function<int(const CString& text, UINT type)>;
    void SetAnswerer(Answerer answerer) { m_answerer = std::move(answerer); }
    Vyk::UI::CDiaCustomMessage* MessagesWindow() const;
    int MessagesWindowsMade() const { return m_windowsMade; }

private:
    bool OnUiThread() const;
    void ShowMessagesNow(const std::vector<sNoticeMessage>& messages);

    QPointer<QWidget> m_owner;
    QPointer<Vyk::UI::CDiaCustomMessage> m_messages;
    Answerer m_answerer;
    int m_windowsMade = 0;
    QObject* m_context = nullptr;
};

std::shared_ptr<Vyk::html_help::HelpMap> MakeTallyvaneHelpMap();

} // namespace tallyvane
