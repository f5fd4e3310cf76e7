#include "core/thread_name.h"

#include "core/unicode.h"
#include "platform/kernel/thread.h"

std::string GetThreadName(DWORD threadId) { return vyk::kernel::GetThreadName(threadId); }

bool SetThreadName(DWORD threadId, const std::string& name)
{
    Utf8ToUtf16(name); // the description is wide text: the name must be UTF-8
    return vyk::kernel::SetThreadName(threadId, name);
}
