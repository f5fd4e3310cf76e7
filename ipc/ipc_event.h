#pragma once
// A named manual-reset event that several processes open by the same name.
#include "platform/kernel/kernel_types.h"
#include "platform/mfc/cobject.h"
#include "platform/mfc/cstring.h"

class CIpcEvent : public CObject
{
public:
    // Creates the event (not signalled) or opens the existing one.
    explicit CIpcEvent(const CString& name);
    ~CIpcEvent() override;

    // Signals the event; its waiters wake through the kernel (no yield: on
    // quiet cores it cost the setter more than it saved).
    BOOL Set();

    // Users reset, wait for and test the event through its handle.
    HANDLE GetHandle() const { return m_handle; }
    const CString& GetName() const { return m_name; }

private:
    CString m_name;
    HANDLE m_handle;
};
