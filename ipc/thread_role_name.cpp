/*
 * Builds a thread name from the program's name and a role and gives it to the calling thread; the
 * functions with a fixed role all go through SetThreadRoleName.
 */
#include "ipc/thread_role_name.h"

#include "core/os_info.h"
#include "core/thread_name.h"
#include "platform/kernel/thread.h"
#include "platform/win/codepage.h"

#include <boost/format.hpp>

std::string ThreadRoleName(const std::string& role)
{
    const std::string program = win::AnsiToUtf8(GetExecutableName(false).GetString());
    return (boost::format("Vyk.Zelvo.%s.%s") % program % role).str();
}

bool SetThreadRoleName(const std::string& role)
{
    // Uses the caller's own id, so it has to be called from the thread that is to be named.
    return SetThreadName(vyk::kernel::GetCurrentThreadId(), ThreadRoleName(role));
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
