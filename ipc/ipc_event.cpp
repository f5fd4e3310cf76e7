#include "ipc/ipc_event.h"

#include "platform/kernel/kernel_objects.h"
#include "platform/win/codepage.h"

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
    // No yield after it: the set wakes the waiter through the kernel, and on
    // quiet cores a yield here cost Tallyvane and its display programs about a
    // third of their CPU at rest.
    return vyk::kernel::SetEvent(m_handle);
}
