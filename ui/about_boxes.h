#pragma once
// The about boxes: a program's name, icon, version, build and legal notice
// from the version table of a module; one plain, one with the credits of the
// libraries the programs use, one with support information and a link.
#include "platform/gui/cdialog.h"
#include "platform/mfc/cstring.h"

#include <array>

class QLabel;
class QPlainTextEdit;

namespace Vyk::UI {
class CLabel;

class CAboutBoxDlg : public CDialog
{
    Q_OBJECT

public:
    enum Kind { Plain, Credits, Info };
    static constexpr UINT kPlainTemplate = 50706;
    static constexpr UINT kCreditsTemplate = 50712;
    static constexpr UINT kInfoTemplate = 50715;

    explicit CAboutBoxDlg(Kind kind = Plain);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

    Kind GetKind() const { return m_kind; }

    CString m_programName;
    CString m_modulePath;
    CString m_versionLine;
    CString m_nameLine;
    CString m_version; // empty: the product version
    CString m_legalText;
    CString m_credits;
    CString m_extraCredits;
    int m_iconIndex = 0;
    int m_creditFlags = 0;
    std::array<CString, 8> m_supportTexts; // heading, link, 3 numbers, 3 regions

private:
    void AddControl(QWidget* control, int id, const QRect& dialogUnits);

    Kind m_kind;
    QLabel* m_iconCtrl = nullptr;
};

using CAboutBoxDlgEx = CAboutBoxDlg;
using CAboutBoxDlgInfo = CAboutBoxDlg;

// The credit and support texts of string ids 50700..50733.
void RegisterAboutTexts();

int ShowAboutBox(const char* programName, const char* modulePath, int iconIndex = 0);
int ShowAboutBoxInfo(const char* programName, const char* modulePath, const char* version = nullptr, int iconIndex = 0);
int ShowAboutBoxEx(const char* programName, const char* modulePath, int creditFlags);
int ShowAboutBoxEx(const char* programName, const char* modulePath, const char* extraCredits);
// The running program's path for the null module (at most 260 characters,
// empty on failure); empty for any other module.
CString GetModuleFullPath(const void* module = nullptr);
} // namespace Vyk::UI
