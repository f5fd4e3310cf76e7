#pragma once
// The suite's own message box: buttons "Yes to All" and "No to All", a
// "Continue" button, a "Don't ask me again" check box whose state comes back
// in the result, captions from the string table and a Help button. Laid out
// from the system metrics into a template of dialog units, then built as a
// QDialog of ours, so its buttons, their order and Escape are the same on
// every desktop (a QMessageBox follows the style).
#include "platform/mfc/cstring.h"
#include "platform/win/win_ui.h"

#include <QtGui/QFont>
#include <QtWidgets/QDialog>

#include <array>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <vector>

class CException;

inline constexpr UINT MB_SYSTEMMODAL = 0x1000;
inline constexpr UINT MB_HELP = 0x4000;
inline constexpr UINT MB_EX_DONTASKAGAIN = 0x01000000;
inline constexpr UINT MB_EX_DONTTELLAGAIN = 0x02000000;
inline constexpr UINT MB_EX_YESTOALL = 0x04000000;
inline constexpr UINT MB_EX_NOTOALL = 0x08000000;
inline constexpr UINT MB_EX_FIXEDCAPTIONS = 0x10000000;
inline constexpr UINT MB_EX_TICKED = 0x20000000;
inline constexpr UINT MB_EX_NOSOUND = 0x80000000;

namespace Vyk::UI {
inline constexpr int kBoxIconId = 1000;
inline constexpr int kBoxMessageId = 1001;
inline constexpr int kBoxHelpId = 300;
inline constexpr int kBoxCheckId = 5555;

// Item types of AddItem.
inline constexpr int kItemIcon = 0x7F;
inline constexpr int kItemButton = 0x80;
inline constexpr int kItemEdit = 0x81;
inline constexpr int kItemStatic = 0x82;
inline constexpr int kItemCheckBox = 0x83;

struct CDialogTemplateItem
{
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0; // dialog units
    WORD id = 0;
    DWORD classAtom = 0;
    CString text;
};

// The captions of the buttons and check boxes, indexed by string id - 9001.
using ButtonCaptions = std::array<CString, 13>;
// 9001..9013 from the string table (99 characters at most), the English text
// where one is missing; the English texts alone when fixed is true.
ButtonCaptions LoadButtonCaptions(bool fixed);

class CDialogTemplate
{
public:
    // font: the message font; its dialog base units convert pixels to
    // dialog units and back.
    explicit CDialogTemplate(const QFont& font, ButtonCaptions captions = LoadButtonCaptions(true));

    // Lays out the box for the message and type word and fills the records.
    void Build(const CString& message, UINT type);
    // Appends a record; rect in pixels, null for 10 x 10 at 0, 0.
    void AddItem(int itemType, int id, const QRect* rect, const CString& text);

    const std::vector<CDialogTemplateItem>& Items() const { return m_items; }
    DWORD Style() const { return m_style; }
    // The box's size in dialog units.
    short Width() const { return m_cx; }
    short Height() const { return m_cy; }
    UINT Type() const { return m_type; }
    int DefaultId() const { return m_defaultId; }
    bool HasCancel() const { return m_hasCancel; }
    bool OkOnly() const { return m_okOnly; }
    const QFont& Font() const { return m_font; }

    // The box as a dialog, not yet shown; exec() gives the result.
    std::unique_ptr<QDialog> CreateDialog(const CString& caption, QWidget* owner, DWORD helpContext) const;
    // Shows the box modally; its result.
    int Run(const CString& caption, QWidget* owner, DWORD helpContext) const;

private:
    QFont m_font;
    ButtonCaptions m_captions;
    CString m_message;
    std::vector<CDialogTemplateItem> m_items;
    DWORD m_style = 0;
    short m_cx = 0, m_cy = 0;
    UINT m_type = 0;
    int m_buttonNumber = 0;
    int m_defaultNumber = 0;
    int m_defaultId = IDOK;
    bool m_hasCancel = false;
    bool m_okOnly = false;
};

// Shows the box; the id of the button that closed it, plus MB_EX_DONTASKAGAIN
// or MB_EX_DONTTELLAGAIN when its check box was ticked; IDCANCEL when the
// box could not be built. owner may be null.
int TemplateMessageBox(QWidget* owner, const CString& text, const CString& caption, UINT type, DWORD helpContext = 0);
// What TemplateMessageBox shows when building the box ran out of memory: a
// plain warning box "Memory allocation for dialog template failed."; IDCANCEL.
int AllocationFailureBox(QWidget* owner);

// What the Help button does (typically the help launcher's ShowTopic with the
// context); without a hook it does nothing. The box stays open.
void SetTemplateMessageBoxHelp(std::function<void(DWORD helpContext)> hook);

// Installs the boxes of the libraries below: SetMessageBoxFunction and the
// logger's message-box handler show template boxes without an owner.
void InstallMessageBoxes();

// The error box of an exception: its error text with the exclamation icon.
int ReportError(const CException& exception, UINT type = MB_OK);
// Memory failure: "Out of memory."
int ReportError(const std::bad_alloc& exception, UINT type = MB_OK);
} // namespace Vyk::UI
