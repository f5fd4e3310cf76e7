#pragma once
// Synchronisation objects of the older code. CCriticalSection is recursive
// (the owning thread may lock it again; it is free after as many unlocks).
// CSingleLock locks one object for a scope and unlocks it in its destructor.
// Other lockable objects (mutexes, semaphores) derive from CSyncObject.
#include "platform/mfc/cobject.h"
#include "platform/win/win_types.h"

#include <mutex>

class CSyncObject : public CObject
{
    DECLARE_DYNAMIC(CSyncObject)
public:
    ~CSyncObject() override = default;

    // TRUE when the object was acquired within dwTimeout milliseconds.
    virtual BOOL Lock(DWORD dwTimeout = INFINITE) = 0;
    virtual BOOL Unlock() = 0;
    virtual BOOL Unlock(LONG /*lCount*/, LONG* /*lpPrevCount*/ = nullptr) { return Unlock(); }

protected:
    CSyncObject() = default;
};

class CCriticalSection : public CSyncObject
{
    DECLARE_DYNAMIC(CCriticalSection)
public:
    CCriticalSection() = default;

    BOOL Lock() { return Lock(INFINITE); }
    BOOL Lock(DWORD dwTimeout) override;
    BOOL Unlock() override;
    using CSyncObject::Unlock;

private:
    std::recursive_timed_mutex m_mutex;
};

class CSingleLock
{
public:
    // Locks at once when bInitialLock is TRUE.
    explicit CSingleLock(CSyncObject* pObject, BOOL bInitialLock = FALSE);
    ~CSingleLock();
    CSingleLock(const CSingleLock&) = delete;
    CSingleLock& operator=(const CSingleLock&) = delete;

    BOOL Lock(DWORD dwTimeout = INFINITE);
    BOOL Unlock();
    BOOL Unlock(LONG lCount, LONG* lpPrevCount = nullptr);
    BOOL IsLocked() const { return m_bAcquired; }

private:
    CSyncObject* m_pObject;
    BOOL m_bAcquired = FALSE;
};
