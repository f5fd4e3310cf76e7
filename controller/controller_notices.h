#pragma once
// The controller's message boxes and its messages window. Everything the
// document and the application ask the user, or tell him in a box, goes
// through one notice interface: the windows give it real boxes; the headless
// program writes the texts to standard error and the log file and answers
// a confirmation with yes, since the command that asked for the action was
// typed on purpose; tests answer as they need.
#include "platform/mfc/cstring.h"
#include "platform/win/win_types.h"

#include <memory>
#include <vector>

// Message-box types and answers, with the values of the Windows API.
inline constexpr UINT kNoticeOk = 0x0;
inline constexpr UINT kNoticeYesNo = 0x4;
inline constexpr UINT kNoticeIconError = 0x10;
inline constexpr UINT kNoticeIconQuestion = 0x20;
inline constexpr UINT kNoticeIconExclamation = 0x30;
inline constexpr UINT kNoticeDefaultButton2 = 0x100;
inline constexpr int kNoticeAnswerOk = 1;
inline constexpr int kNoticeAnswerYes = 6;
inline constexpr int kNoticeAnswerNo = 7;
// A box whose window went while it waited: no answer of the user's.
inline constexpr int kNoticeAnswerCancel = 2;

// One line of the messages window: the text and its message-box icon code.
struct sNoticeMessage
{
    CString text;
    UINT icon = kNoticeIconExclamation;
};

class IControllerNotices
{
public:
    virtual ~IControllerNotices() = default;
    // A modal box; the answer (kNoticeAnswerYes or kNoticeAnswerNo for a
    // kNoticeYesNo box, else kNoticeAnswerOk), or kNoticeAnswerCancel when
    // the box went with its window. Never fails.
    virtual int MessageBox(const CString& text, UINT type) = 0;
    // The modeless messages window; the list replaces what it showed. Never fails.
    virtual void ShowMessages(const std::vector<sNoticeMessage>& messages) = 0;
};

// Standard error and the log file; every confirmation is answered yes.
class CHeadlessNotices : public IControllerNotices
{
public:
    int MessageBox(const CString& text, UINT type) override;
    void ShowMessages(const std::vector<sNoticeMessage>& messages) override;
};

// Installs the notices process-wide, also as the core's message-box function
// (through which ShowMessageOnce shows) and as the logger's message-box
// handler. A null pointer removes all three. Never fails.
void SetControllerNotices(std::shared_ptr<IControllerNotices> notices);
// The installed notices, or null. Never fails.
std::shared_ptr<IControllerNotices> GetControllerNotices();

// Through the installed notices; without any, nothing is shown and the
// answer is 0 (neither yes nor no). Never fail.
int ControllerMessageBox(const CString& text, UINT type);
void ShowControllerMessages(const std::vector<sNoticeMessage>& messages);
