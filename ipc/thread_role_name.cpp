#include "ipc/thread_role_name.h"

#include "core/os_info.h"
#include "core/thread_name.h"
#include "platform/kernel/thread.h"
#include "platform/win/codepage.h"

#include <boost/format.hpp>

bool SetThreadRoleName(const std::string& role)
{
    const std::string program = win::AnsiToUtf8(GetExecutableName(false).GetString());
    const std::string name = (boost::format("Vyk.Zelvo.%s.%s") % program % role).str();
    return SetThreadName(vyk::kernel::GetCurrentThreadId(), name);
}

bool SetThreadNameApplication()
{
    return SetThreadRoleName("Application");
}

bool SetThreadNameWorker()
{
    return SetThreadRoleName("Worker");
}

bool SetThreadNameDriver()
{
    return SetThreadRoleName("Driver");
}
