/*
 * Builds the server settings dialog, maps help topics to pages and shows notices from whichever
 * thread raises them. The settings dialog keeps no values itself: it loads the controls from the
 * logic object, writes them back on OK and closes only once that object accepts them. Notices
 * raised off the UI thread are queued to a context object, so the calling thread goes on without
 * waiting for the user. The messages window is reused while visible and replaced once hidden.
 */
#include "controller/windows/dialogs.h"

#include "platform/gui/qt_text.h"
#include "ui/ip_address_control.h"
#include "ui/notifications_dialog.h"
#include "ui/template_message_box.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

namespace tallyvane {

namespace {
// Positions are in dialog units and are scaled by the parent's font, so the layout follows the
// font size. An id of 0 marks a control that is never looked up, such as a label or group box.
template <typename T>
T* Place(QWidget* parent, int id, const QRect& units, T* control)
{
    if (id != 0)
        gui::SetControlId(control, id);
    control->setGeometry(gui::MapDialogRect(units, parent->font()));
    return control;
}

// Topics are found by dialog resource id or by menu title, and several ids may share a page: 6000,
// 6001, 6005 and 6007 all open "DisplayManager".
class TallyvaneHelpMap : public Vyk::html_help::HelpMapMFC
{
public:
    void Init() override
    {
        MapResource(130, "Tallyvane Settings");
        for (UINT id : {6000u, 6001u, 6005u, 6007u})
            MapResource(id, "DisplayManager");
        MapResource(6002, "DisplayManager AddDisplay");
        MapResource(6003, "DisplayManager ManageSets");
        MapResource(6004, "Tallyvane Options DisplayOptions");
        MapResource(6006, "DisplayManager ImportDisplay");
        // The menus by title: "Session" comes and goes, so positions drift.
        MapMenu("&View", "Tallyvane View");
        MapMenu("&Settings", "Tallyvane Settings");
        MapMenu("Session", "Tallyvane Session");
        MapMenu("&Options", "Tallyvane Options");
    }
    // The main window's page answers what has no page of its own.
    std::string GetDefaultPage() override { return "Tallyvane View"; }
};
} // namespace

std::shared_ptr<Vyk::html_help::HelpMap> MakeTallyvaneHelpMap()
{
    return std::make_shared<TallyvaneHelpMap>();
}

CDiaServerSettings::CDiaServerSettings(CDiaIPAddress& logic, QWidget* parent)
    : CDialog(kTemplateId, parent), m_logic(logic)
{
    setWindowTitle(QStringLiteral("Brimlode Settings"));
    Place(this, 0, QRect(7, 4, 170, 48), new QGroupBox(QStringLiteral("Brimlode"), this));
    Place(this, 0, QRect(14, 17, 50, 10), new QLabel(QStringLiteral("IP Address:"), this));
    auto* address = Place(this, kAddress, QRect(66, 15, 104, 13), new Vyk::UI::CIPAddrCtl(this));
    (void)address;
    Place(this, 0, QRect(14, 34, 50, 10), new QLabel(QStringLiteral("Port:"), this));
    Place(this, kPort, QRect(66, 32, 40, 13), new QLineEdit(this));
    Place(this, 0, QRect(7, 56, 170, 40), new QGroupBox(QStringLiteral("Options"), this));
    Place(this, kRemoteControl, QRect(14, 68, 158, 10), new QCheckBox(QStringLiteral("Enable remote control"), this));
    Place(this, kTimeSync, QRect(14, 81, 158, 10),
          new QCheckBox(QStringLiteral("Enable time synchronization with Brimlode"), this));
    auto* ok = Place(this, IDOK, QRect(184, 7, 50, 14), new QPushButton(QStringLiteral("OK"), this));
    ok->setDefault(true);
    auto* cancel = Place(this, IDCANCEL, QRect(184, 24, 50, 14), new QPushButton(QStringLiteral("Cancel"), this));
    auto* help = Place(this, kHelp, QRect(184, 41, 50, 14), new QPushButton(QStringLiteral("Help"), this));
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    // MFC numbers dialog help topics from 0x20000, so template 130 asks for 131202; the help map
    // registers the same 130.
    connect(help, &QPushButton::clicked, this, [] { gui::RequestHelp(0x20000 + kTemplateId); });
    // A fixed layout: the dialog neither grows nor shrinks.
    setFixedSize(gui::MapDialogRect(QRect(0, 0, 241, 102), font()).size());
}

BOOL CDiaServerSettings::OnInitDialog()
{
    // The logic prepares its values first, because the base class then loads them into the
    // controls through DoDataExchange. The two check boxes are enabled last, according to what the
    // logic allows to change.
    m_logic.OnInitDialog();
    const BOOL result = CDialog::OnInitDialog();
    GetDlgItem(kRemoteControl)->setEnabled(m_logic.CanChangeRemoteControl());
    GetDlgItem(kTimeSync)->setEnabled(m_logic.CanChangeTimeSync());
    return result;
}

void CDiaServerSettings::DoDataExchange(CDataExchange* dx)
{
    Vyk::UI::DDX_IPAddress(dx, kAddress, m_logic.m_bytes.data());
    // The port travels as text. On loading it is formatted from the number; on saving it is parsed
    // after trimming, so " 8080 " gives 8080, while "abc" or 4294967296 gives 0. A value such as
    // 70000 fits the 32-bit field and is passed on as it is.
    CString port;
    if (!dx->m_bSaveAndValidate)
        port.Format("%u", m_logic.m_port);
    DDX_Text(dx, kPort, port);
    if (dx->m_bSaveAndValidate) {
        bool ok = false;
        const qulonglong value = gui::ToQString(port).trimmed().toULongLong(&ok);
        // Out of range or not a number: the range check of OK reports it.
        m_logic.m_port = ok && value <= 0xFFFFFFFFull ? static_cast<UINT>(value) : 0;
    }
    // The flags pass through int locals, which DDX_Check reads or fills depending on the
    // direction.
    int remote = m_logic.m_remoteControl;
    int sync = m_logic.m_timeSync;
    DDX_Check(dx, kRemoteControl, remote);
    DDX_Check(dx, kTimeSync, sync);
    m_logic.m_remoteControl = remote;
    m_logic.m_timeSync = sync;
}

void CDiaServerSettings::OnOK()
{
    // The controls must be read before the logic checks its members, or it would judge the old
    // values. If it refuses, the focus moves to the port and the dialog stays open for correction.
    if (!UpdateData(TRUE))
        return;
    if (!m_logic.OnOK()) {
        if (QWidget* port = GetDlgItem(kPort))
            port->setFocus();
        return;
    }
    EndDialog(IDOK);
}

CWindowedNotices::CWindowedNotices() : m_context(new QObject()) {}

CWindowedNotices::~CWindowedNotices()
{
    // Deleting the context also discards calls still queued to it, so none of them runs on a
    // destroyed object.
    delete m_context;
}

Vyk::UI::CDiaCustomMessage* CWindowedNotices::MessagesWindow() const
{
    return m_messages.data();
}

bool CWindowedNotices::OnUiThread() const
{
    // Without an application object there is no event loop to queue to, so any thread counts as
    // the UI thread and calls run directly.
    return QCoreApplication::instance() == nullptr ||
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

int CWindowedNotices::MessageBox(const CString& text, UINT type)
{
    // The low four bits of the type select the buttons. The queued copy clears them, leaving a
    // plain OK box with the same icon bits (0x34 becomes 0x30), since the caller has already been
    // given Yes or OK and a later choice would have no effect.
    const bool yesNo = (type & 0xF) == kNoticeYesNo;
    if (!OnUiThread()) {
        // The worker never waits for a user: shown later, answered now.
        QMetaObject::invokeMethod(
            m_context, [this, text, type] { MessageBox(text, type & ~static_cast<UINT>(0xF)); }, Qt::QueuedConnection);
        return yesNo ? kNoticeAnswerYes : kNoticeAnswerOk;
    }
    // Reached on the UI thread only, so an answerer also receives the queued boxes, with their
    // button bits cleared.
    if (m_answerer)
        return m_answerer(text, type);
    return Vyk::UI::TemplateMessageBox(m_owner.data(), text, "Tallyvane", type);
}

void CWindowedNotices::ShowMessages(const std::vector<sNoticeMessage>& messages)
{
    if (!OnUiThread()) {
        // The list is captured by value because the caller's vector may be gone when the queued
        // call runs.
        QMetaObject::invokeMethod(
            m_context, [this, messages] { ShowMessagesNow(messages); }, Qt::QueuedConnection);
        return;
    }
    ShowMessagesNow(messages);
}

void CWindowedNotices::ShowMessagesNow(const std::vector<sNoticeMessage>& messages)
{
    std::vector<Vyk::UI::CustomMessage> list;
    for (const sNoticeMessage& message : messages)
        list.push_back(Vyk::UI::CustomMessage{message.text, static_cast<int>(message.icon)});
    // Closing merely hides the window, as delete-on-close is off below. A hidden one is therefore
    // deleted here and a new one made, while a visible one just gets the new list and the count of
    // windows made stays the same.
    if (m_messages != nullptr && m_messages->isHidden()) {
        delete m_messages.data();
        m_messages = nullptr;
    }
    if (m_messages != nullptr) {
        m_messages->SetMessages(std::move(list));
        return;
    }
    auto* window = new Vyk::UI::CDiaCustomMessage(std::move(list), m_owner.data());
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setModal(false);
    window->EnsureInitialized();
    window->show();
    // Held through a QPointer, which becomes null by itself if the owner destroys the window
    // first.
    m_messages = window;
    ++m_windowsMade;
}

} // namespace tallyvane

#include "moc_dialogs.cpp"
