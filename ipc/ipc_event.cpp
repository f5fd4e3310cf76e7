#include "ipc/ipc_event.h"

#include "platform/kernel/kernel_objects.h"
#include "platform/win/codepage.h"

#include <sched.h>

CIpcEvent::CIpcEvent(const CString& name)
    : m_name(name), m_handle(vyk::kernel::CreateEvent(true, false, win::AnsiToUtf8(name.GetString())))
{
}

CIpcEvent::~CIpcEvent()
{
    if (m_handle)
        vyk::kernel::CloseHandle(m_handle);
    m_handle = nullptr;
}

BOOL CIpcEvent::Set()
{
    const BOOL result = vyk::kernel::SetEvent(m_handle);
    ::sched_yield();
    return result;
}
