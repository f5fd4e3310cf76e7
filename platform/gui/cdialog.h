#pragma once
// CDialog: a QDialog with the life cycle and names of the window framework
// the suite's dialogs were written for, so each dialog reads like its
// description: OnInitDialog, DoDataExchange/UpdateData, OnOK, OnCancel,
// DoModal, EndDialog, GetDlgItem, OnCommand.
//
// Controls carry their template id as the dynamic property "controlId";
// GetDlgItem and the DDX_ functions find them by it. WM_COMMAND becomes a
// queued command event (PostCommand) that the dialog hands to OnCommand.
#include "platform/mfc/cstring.h"
#include "platform/win/win_ui.h"

#include <QtWidgets/QDialog>

#include <functional>

class CDialog;

namespace gui {
// The property that holds a control's id.
inline constexpr const char* kControlIdProperty = "controlId";
void SetControlId(QWidget* control, int id);
// The control's id; 0 when it has none.
int GetControlId(const QWidget* control);
// The first descendant of parent (at any depth) with that id; null when none
// or parent is null.
QWidget* FindControl(const QWidget* parent, int id);

// Queues a command for target, handed to its OnCommand (CDialog and the
// frames) on the target's thread. Nothing happens for a null target.
void PostCommand(QObject* target, UINT id, QObject* sender = nullptr);
// The QEvent type of a posted command.
int CommandEventType();

// The main window of the program (AfxGetMainWnd); null until set.
void SetMainWindow(QWidget* window);
QWidget* GetMainWindow();

// Where F1 goes: the framework's help identifier (a dialog's template id +
// 0x20000, a command id + 0x10000). None installed: F1 does nothing.
using HelpRequestHandler = std::function<void(DWORD helpId)>;
void SetHelpRequestHandler(HelpRequestHandler handler);
void RequestHelp(DWORD helpId);
inline constexpr DWORD kHelpIdCommand = 0x10000;
inline constexpr DWORD kHelpIdResource = 0x20000;

// Dialog base units of a font (Windows' rule): horizontal = the average
// width of "A".."Z" and "a".."z", rounded; vertical = the font's height.
QSize DialogBaseUnits(const QFont& font);
// A template rectangle in dialog units as pixels: x * h / 4, y * v / 8.
QRect MapDialogRect(const QRect& dialogUnits, const QFont& font);
} // namespace gui

// The data exchange of one UpdateData call.
class CDataExchange
{
public:
    CDataExchange(CDialog* dialog, bool saveAndValidate);

    // The control with that id; throws (ending the exchange with failure)
    // when the dialog has none, as a broken template would.
    QWidget* PrepareCtrl(int id);
    // Focuses the last prepared control, selects its text, and ends the
    // exchange: UpdateData answers false.
    [[noreturn]] void Fail();

    bool m_bSaveAndValidate;
    CDialog* m_pDlgWnd;

private:
    QWidget* m_lastControl = nullptr;
};

// Line edits (text, int with range failing on non-numbers), check boxes and
// combo-box indexes.
void DDX_Text(CDataExchange* dx, int id, CString& value);
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Check(CDataExchange* dx, int id, int& value);
void DDX_CBIndex(CDataExchange* dx, int id, int& index);

class CDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CDialog(UINT templateId = 0, QWidget* parent = nullptr);

    UINT GetTemplateId() const { return m_templateId; }
    // Runs OnInitDialog unless it ran already; its result.
    BOOL EnsureInitialized();
    bool IsInitialized() const { return m_initialized; }

    // Loads the controls (UpdateData(FALSE)); TRUE to let the default focus be set.
    virtual BOOL OnInitDialog();
    virtual void DoDataExchange(CDataExchange* dx);
    // False when a DDX_ function failed (the failing control has the focus).
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    // Saves; ends with IDOK only when the exchange succeeded.
    virtual void OnOK();
    virtual void OnCancel();
    // Shows the dialog modally; IDOK, IDCANCEL or the EndDialog value.
    // IDCANCEL when the window owning it went meanwhile (gui::RunModal).
    INT_PTR DoModal();
    void EndDialog(int result);
    // A control of the dialog by id; null when none.
    QWidget* GetDlgItem(int id) const { return gui::FindControl(this, id); }
    // A command of a button or a posted command; IDOK and IDCANCEL run
    // OnOK and OnCancel. TRUE when handled.
    virtual BOOL OnCommand(UINT id);

    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }
    // Shown in front of the windows it blocks (gui::PutInFront), modal or not.
    void setVisible(bool visible) override;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    UINT m_templateId;
    bool m_initialized = false;
    bool m_inInit = false;
};

// The main window of the thread, as the framework names it.
inline QWidget* AfxGetMainWnd()
{
    return gui::GetMainWindow();
}
