/*
 * Builds and runs modal about boxes in three layouts and holds the texts they show. A Show
 * function creates a CAboutBoxDlg, fills its public members and calls DoModal; the members have to
 * be set before that call, because OnInitDialog derives the display strings from them.
 * DoDataExchange copies those strings into controls looked up by numeric id, so the ids given to
 * AddControl and the ids used in the exchange must agree. The credits and support layouts also
 * draw on string resources, which RegisterAboutTexts fills in beforehand.
 */
#include "ui/about_boxes.h"

#include "core/file_version.h"
#include "core/number_text.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/system_metrics.h"
#include "ui/html_help.h"
#include "ui/label.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include <unistd.h>

namespace Vyk::UI {
namespace {
constexpr int kIconId = 50707;
constexpr int kNameId = 50708;
constexpr int kVersionId = 50709;
constexpr int kLegalId = 50710;
constexpr int kCreditsId = 50711;
constexpr int kHeadingId = 50716;
constexpr int kLinkId = 50722;
// Support text ids by m_supportTexts index, and their controls.
constexpr UINT kSupportStrings[8] = {50726, 50730, 50731, 50732, 50733, 50727, 50728, 50729};
// Entry i shows string kSupportStrings[i], so both arrays must keep the same order. Index 1 is the
// link, 2 to 4 fill the right column of the rows and 5 to 7 the left one: string 50727 goes to
// control 50719, which stands beside control 50723 with string 50731.
constexpr int kSupportControls[8] = {kHeadingId, kLinkId, 50723, 50724, 50725, 50719, 50720, 50721};

// Works from the argument because the base class is constructed, and needs its template id, before
// m_kind is set.
UINT TemplateOf(CAboutBoxDlg::Kind kind)
{
    switch (kind) {
    case CAboutBoxDlg::Credits: return CAboutBoxDlg::kCreditsTemplate;
    case CAboutBoxDlg::Info: return CAboutBoxDlg::kInfoTemplate;
    default: return CAboutBoxDlg::kPlainTemplate;
    }
}
} // namespace

// Adds a text only where its id still loads as empty, so a text registered earlier wins and the
// function can run before each box.
void RegisterAboutTexts()
{
    // A name line ends in a line break: the box appends its notice right after it.
    const std::pair<UINT, const char*> texts[] = {
        {50700, "Qt 6 is used under the GNU Lesser General Public License version 3."},
        {50701, "Qt 6 (The Qt Company and other contributors)\r\n"},
        {50704, "SQLite is in the public domain. Boost is used under the Boost Software License 1.0."},
        {50705, "SQLite and Boost C++ Libraries\r\n"},
        {50726, "Where the documentation lives:"},
        {50727, "Documentation"},
        {50728, "Release notes"},
        {50729, "Source"},
        {50731, "README.md"},
        {50732, "docs/platform-notes.md"},
        {50733, "the project's repository"},
    };
    for (const auto& [id, text] : texts)
        if (LoadStringResource(id).IsEmpty())
            RegisterStringResource(id, text);
    // The link leads to the help server the programs' help pages come from.
    if (LoadStringResource(50730).IsEmpty())
        RegisterStringResource(50730, Vyk::html_help::HelpBaseUrl().c_str());
}

CAboutBoxDlg::CAboutBoxDlg(Kind kind) : CDialog(TemplateOf(kind), nullptr), m_kind(kind)
{
    const bool tall = kind != Plain;
    const QFont dialogFont = font();
    setFixedSize(gui::MapDialogRect(QRect(0, 0, 250, tall ? 144 : 76), dialogFont).size());
    m_iconCtrl = new QLabel(this);
    AddControl(m_iconCtrl, kIconId, {12, 12, 20, 20});
    // Both variants end at x = 236: 40 + 196 for the credits, 52 + 184 otherwise.
    const int left = kind == Credits ? 40 : 52;
    const int width = kind == Credits ? 196 : 184;
    AddControl(new QLabel(this), kNameId, {left, 12, width, 8});
    AddControl(new QLabel(this), kVersionId, {left, 24, width, 8});
    if (kind == Plain) {
        AddControl(new QLabel(this), kLegalId, {52, 40, 184, 8});
    } else if (kind == Credits) {
        auto* credits = new QPlainTextEdit(this);
        credits->setReadOnly(true);
        credits->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        AddControl(credits, kCreditsId, {12, 40, 228, 78});
    } else {
        AddControl(new QLabel(this), kHeadingId, {52, 40, 184, 8});
        auto* group = new QGroupBox(this);
        group->setGeometry(gui::MapDialogRect(QRect(6, 46, 238, 54), dialogFont));
        // The heading covers y 40 to 48 and the group box starts at 46. Qt stacks a newer sibling
        // on top, so the box goes to the back to keep the heading visible.
        group->lower();
        auto* link = new CLabel(QString(), this);
        link->SetLink(true, false);
        link->SetTextColor(RGB(0, 0, 238));
        link->SetFontUnderline(true);
        link->SetTransparent(true);
        AddControl(link, kLinkId, {52, 52, 176, 8});
        // Three rows at y 64, 76 and 88. The computed ids must match entries 5 to 7 (left) and 2
        // to 4 (right) of kSupportControls, or the labels stay empty.
        for (int i = 0; i < 3; ++i) {
            AddControl(new QLabel(this), 50719 + i, {52, 64 + 12 * i, 60, 8});
            AddControl(new QLabel(this), 50723 + i, {120, 64 + 12 * i, 120, 8});
        }
        AddControl(new QLabel(this), kLegalId, {52, 108, 184, 8});
    }
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    AddControl(ok, IDOK, {100, tall ? 124 : 56, 50, 14});
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
}

// Positions are in dialog units and are converted with the dialog's own font, so the layout scales
// with it.
void CAboutBoxDlg::AddControl(QWidget* control, int id, const QRect& dialogUnits)
{
    gui::SetControlId(control, id);
    control->setGeometry(gui::MapDialogRect(dialogUnits, font()));
}

// Prepares every display string for the current kind; the controls themselves are filled later by
// DoDataExchange.
BOOL CAboutBoxDlg::OnInitDialog()
{
    setWindowTitle(QStringLiteral("About ") + gui::ToQString(m_programName));
    const int iconIndex = m_kind == Credits ? 0 : m_iconIndex;
    // Our icon is the program's own; other files have none here.
    if (iconIndex == 0 && m_modulePath == GetModuleFullPath() && !QApplication::windowIcon().isNull()) {
        const int size = m_iconCtrl->width();
        m_iconCtrl->setPixmap(QApplication::windowIcon().pixmap(size, size));
    }
    CFileVersion version(m_modulePath, "040904B0", "040904E4");
    m_nameLine = m_programName;
    CString shown = m_kind == Credits ? version.GetProductVersion() : m_version;
    // An empty m_version takes the product version and keeps it; a version given by the caller is
    // shown as it is. The credits box ignores m_version altogether.
    if (m_kind != Credits && m_version.IsEmpty())
        shown = m_version = version.GetProductVersion();
    m_versionLine.Format("Version %s (Build %s)", shown.GetString(), version.GetFileVersion().GetString());
    const CString special = version.GetSpecialBuild();
    if (!special.IsEmpty())
        m_versionLine += " (" + special + ")";
    m_legalText = version.GetLegalCopyright();
    if (m_kind == Credits) {
        m_credits = m_legalText + "\r\n\r\n";
        // The second id is the name line, which brings its own line break, so it goes in front of
        // the notice. A pair with either text missing is left out whole.
        const auto group = [this](UINT first, UINT second) {
            const CString a = LoadStringResource(first);
            const CString b = LoadStringResource(second);
            if (!a.IsEmpty() && !b.IsEmpty())
                m_credits += b + a + "\r\n";
        };
        // The flags are independent bits: 5 (1 + 4) lists both library groups, 8 lists only the
        // caller's extra text, and 0 leaves just the legal notice.
        if (m_creditFlags & 1)
            group(50700, 50701);
        if (m_creditFlags & 4)
            group(50704, 50705);
        if ((m_creditFlags & 8) && !m_extraCredits.IsEmpty())
            m_credits += m_extraCredits + "\r\n";
    }
    if (m_kind == Info)
        for (int i = 0; i < 8; ++i)
            m_supportTexts[i] = LoadStringResource(kSupportStrings[i]);
    // Comes last because the MFC method of this name runs the data exchange, which needs the
    // strings built above.
    return CDialog::OnInitDialog();
}

// Data flows only from the members to the controls; when saving, the lambda returns before
// touching either.
void CAboutBoxDlg::DoDataExchange(CDataExchange* dx)
{
    const auto text = [dx](int id, CString& value) {
        QWidget* control = dx->PrepareCtrl(id);
        if (dx->m_bSaveAndValidate)
            return;
        if (auto* label = qobject_cast<QLabel*>(control))
            label->setText(gui::ToQString(value));
        else if (auto* edit = qobject_cast<QPlainTextEdit*>(control))
            edit->setPlainText(gui::ToQString(value).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    };
    text(kNameId, m_nameLine);
    text(kVersionId, m_versionLine);
    // This layout has no kLegalId label: the legal notice is already the start of m_credits, hence
    // the early return.
    if (m_kind == Credits) {
        text(kCreditsId, m_credits);
        return;
    }
    text(kLegalId, m_legalText);
    if (m_kind == Info) {
        for (int i = 0; i < 8; ++i)
            text(kSupportControls[i], m_supportTexts[i]);
        if (auto* link = qobject_cast<CLabel*>(GetDlgItem(kLinkId)))
            link->SetLinkTarget(m_supportTexts[1]);
    }
}

int ShowAboutBox(const char* programName, const char* modulePath, int iconIndex)
{
    CAboutBoxDlg dialog(CAboutBoxDlg::Plain);
    dialog.m_programName = programName;
    dialog.m_modulePath = modulePath;
    dialog.m_iconIndex = iconIndex;
    return static_cast<int>(dialog.DoModal());
}

int ShowAboutBoxInfo(const char* programName, const char* modulePath, const char* version, int iconIndex)
{
    RegisterAboutTexts();
    CAboutBoxDlg dialog(CAboutBoxDlg::Info);
    dialog.m_programName = programName;
    dialog.m_modulePath = modulePath;
    // A null version becomes an empty string, which makes OnInitDialog fall back to the product
    // version.
    dialog.m_version = version ? version : "";
    dialog.m_iconIndex = iconIndex;
    return static_cast<int>(dialog.DoModal());
}

int ShowAboutBoxEx(const char* programName, const char* modulePath, int creditFlags)
{
    RegisterAboutTexts();
    CAboutBoxDlg dialog(CAboutBoxDlg::Credits);
    dialog.m_programName = programName;
    dialog.m_modulePath = modulePath;
    dialog.m_creditFlags = creditFlags;
    return static_cast<int>(dialog.DoModal());
}

// Flag 8 alone admits the extra text without the library groups. A literal 0 as third argument
// selects the int overload instead.
int ShowAboutBoxEx(const char* programName, const char* modulePath, const char* extraCredits)
{
    RegisterAboutTexts();
    CAboutBoxDlg dialog(CAboutBoxDlg::Credits);
    dialog.m_programName = programName;
    dialog.m_modulePath = modulePath;
    dialog.m_creditFlags = 8;
    dialog.m_extraCredits = extraCredits;
    return static_cast<int>(dialog.DoModal());
}

CString GetModuleFullPath(const void* module)
{
    if (module)
        return CString();
    char buffer[261] = {};
    // readlink adds no terminator and cuts a long path silently. A result of 260 could therefore
    // be a truncated path and counts as failure, like -1, so the longest path returned has 259
    // bytes.
    const ssize_t n = readlink("/proc/self/exe", buffer, 260);
    if (n <= 0 || n >= 260)
        return CString();
    buffer[n] = '\0';
    return CString(buffer);
}
} // namespace Vyk::UI
