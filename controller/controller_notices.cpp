/*
 * Keeps one process-wide notice object behind a mutex and sends message boxes to it. Installing an
 * object also points the core's message-box function and the logger's handler at
 * ControllerMessageBox, so those routes end in the same place. Callers copy the shared pointer
 * under the lock and call through the copy, so a replaced object lives until its last box returns.
 * The headless object writes the text out and answers at once.
 */
#include "controller/controller_notices.h"

#include "core/desktop_helpers.h"
#include "core/vlog.h"

#include <cstdio>
#include <mutex>

namespace controller_notices_detail {

std::mutex& NoticesMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<IControllerNotices>& Notices()
{
    static std::shared_ptr<IControllerNotices> notices;
    return notices;
}

int SeverityOfIcon(UINT type)
{
    // The icon is a number in bits 4 to 7, not a set of flags: 0x34 (exclamation, yes/no) masks to
    // 0x30 and logs as a warning. A question icon, 0x20, falls to Info.
    switch (type & 0xF0u) {
    case kNoticeIconError: return VLog::Error;
    case kNoticeIconExclamation: return VLog::Warning;
    default: return VLog::Info;
    }
}

void WriteNotice(const CString& text, UINT type)
{
    std::string line = text.Str() + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    // Mask 0: the file only, never back into a message box.
    VLog::PrintEx(0, SeverityOfIcon(type), "%s", text.GetString());
}

} // namespace controller_notices_detail

int CHeadlessNotices::MessageBox(const CString& text, UINT type)
{
    controller_notices_detail::WriteNotice(text, type);
    // Only the low four bits hold the button set: 0x124 gives 4, so the answer is 6, whatever
    // default button the caller asked for.
    return (type & 0xFu) == kNoticeYesNo ? kNoticeAnswerYes : kNoticeAnswerOk;
}

void CHeadlessNotices::ShowMessages(const std::vector<sNoticeMessage>& messages)
{
    for (const sNoticeMessage& message : messages)
        controller_notices_detail::WriteNotice(message.text, message.icon);
}

void SetControllerNotices(std::shared_ptr<IControllerNotices> notices)
{
    // Noted first, because the move below leaves the pointer empty.
    const bool installed = notices != nullptr;
    {
        std::lock_guard lock(controller_notices_detail::NoticesMutex());
        controller_notices_detail::Notices() = std::move(notices);
    }
    // The pointer has gone before the hooks do; a hook that fires in between finds null and
    // answers 0.
    if (!installed) {
        SetMessageBoxFunction(nullptr);
        VLog::SetMessageBoxHandler(nullptr);
        return;
    }
    SetMessageBoxFunction([](const CString& text, UINT type) { return ControllerMessageBox(text, type); });
    VLog::SetMessageBoxHandler([](const std::string&, const std::string& text, unsigned icon) {
        ControllerMessageBox(CString(text.c_str()), icon);
    });
}

std::shared_ptr<IControllerNotices> GetControllerNotices()
{
    std::lock_guard lock(controller_notices_detail::NoticesMutex());
    return controller_notices_detail::Notices();
}

int ControllerMessageBox(const CString& text, UINT type)
{
    // Taken out of the lock: a box may wait for the user.
    const std::shared_ptr<IControllerNotices> notices = GetControllerNotices();
    return notices ? notices->MessageBox(text, type) : 0;
}

void ShowControllerMessages(const std::vector<sNoticeMessage>& messages)
{
    const std::shared_ptr<IControllerNotices> notices = GetControllerNotices();
    if (notices)
        notices->ShowMessages(messages);
}
