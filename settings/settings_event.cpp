/*
 * Creates a named kernel event, holds its handle for as long as the object lives, and gives up the
 * processor after each signal.
 */
#include "settings/settings_event.h"

#include "platform/kernel/kernel_objects.h"

#include <sched.h>

CSettingsEvent::CSettingsEvent(const CString& name)
    : m_strName(name), m_hEvent(vyk::kernel::CreateEvent(true, false, name.View()))
{
}

CSettingsEvent::~CSettingsEvent()
{
    if (m_hEvent != nullptr)
        vyk::kernel::CloseHandle(m_hEvent);
    m_hEvent = nullptr;
}

BOOL CSettingsEvent::Set()
{
    const BOOL result = vyk::kernel::SetEvent(m_hEvent);
    sched_yield();
    return result;
}
