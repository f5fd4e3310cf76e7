#include "server/windows/settings_dialogs.h"

#include "core/desktop_helpers.h"
#include "platform/gui/qt_text.h"

#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

namespace brimlode {

void DDX_TextRange(CDataExchange* dx, int id, UINT& value, UINT least, UINT most)
{
    CString text;
    if (!dx->m_bSaveAndValidate) {
        text.Format("%u", value);
        DDX_Text(dx, id, text);
        return;
    }
    DDX_Text(dx, id, text);
    bool ok = false;
    const qulonglong parsed = gui::ToQString(text).trimmed().toULongLong(&ok);
    if (!ok || parsed < least || parsed > most) {
        CString message;
        message.Format("Please enter an integer between %u and %u.", least, most);
        ShowMessageOnce(message, MB_OK | MB_ICONEXCLAMATION);
        dx->Fail();
    }
    value = static_cast<UINT>(parsed);
}

void DDX_TextRange(CDataExchange* dx, int id, double& value, double least, double most)
{
    CString text;
    if (!dx->m_bSaveAndValidate) {
        text.Format("%g", value);
        DDX_Text(dx, id, text);
        return;
    }
    DDX_Text(dx, id, text);
    bool ok = false;
    const double parsed = gui::ToQString(text).trimmed().toDouble(&ok);
    if (!ok || parsed < least || parsed > most) {
        CString message;
        message.Format("Please enter a number between %g and %g.", least, most);
        ShowMessageOnce(message, MB_OK | MB_ICONEXCLAMATION);
        dx->Fail();
    }
    value = parsed;
}

CDiaSockets::CDiaSockets(QWidget* parent) : CDialog(kTemplateId, parent)
{
    setWindowTitle(QStringLiteral("Brimlode Settings"));
    const QFont dialogFont = font();
    auto* group = new QGroupBox(QStringLiteral("Brimlode"), this);
    group->setGeometry(gui::MapDialogRect(QRect(8, 4, 105, 40), dialogFont));
    auto* label = new QLabel(QStringLiteral("&Listening port:"), this);
    label->setGeometry(gui::MapDialogRect(QRect(16, 20, 48, 12), dialogFont));
    auto* edit = new QLineEdit(this);
    gui::SetControlId(edit, kPortEdit);
    edit->setGeometry(gui::MapDialogRect(QRect(64, 20, 44, 12), dialogFont));
    label->setBuddy(edit);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    gui::SetControlId(ok, IDOK);
    ok->setDefault(true);
    ok->setGeometry(gui::MapDialogRect(QRect(116, 8, 50, 16), dialogFont));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    gui::SetControlId(cancel, IDCANCEL);
    cancel->setGeometry(gui::MapDialogRect(QRect(116, 28, 50, 16), dialogFont));
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    resize(gui::MapDialogRect(QRect(0, 0, 173, 54), dialogFont).size());
    edit->setFocus();
}

void CDiaSockets::DoDataExchange(CDataExchange* dx)
{
    DDX_TextRange(dx, kPortEdit, m_port, kLeastPort, kMostPort);
}

} // namespace brimlode

#include "moc_settings_dialogs.cpp"
