#pragma once
// A named manual-reset event shared by processes: created not signalled, or
// opened when it exists. It offers what the ipc layer's named event offers
// (construct by name, Set, the handle for waits and resets), so users switch
// to that one by changing their alias.
#include "platform/mfc/cobject.h"
#include "platform/mfc/cstring.h"
#include "platform/win/win_types.h"

class CSettingsEvent : public CObject {
public:
    explicit CSettingsEvent(const CString& name);
    ~CSettingsEvent() override;
    CSettingsEvent(const CSettingsEvent&) = delete;
    CSettingsEvent& operator=(const CSettingsEvent&) = delete;

    // Signals the event and yields, so that a waiting process can run.
    BOOL Set();
    // Null when the event could not be created.
    HANDLE GetHandle() const { return m_hEvent; }
    const CString& GetName() const { return m_strName; }

private:
    CString m_strName;
    HANDLE m_hEvent = nullptr;
};
