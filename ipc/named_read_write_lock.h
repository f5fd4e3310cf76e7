#pragma once
// A reader/writer lock shared by every process that builds it with the same
// name: the count mutex NAME_MUX1, the writer semaphore NAME_SEM1, the
// turnstile mutex NAME_MUX2 and the 4-byte reader count NAME_MEM1.
//
// A process that dies holding the lock does not block the others: the two
// mutexes are robust, the writer semaphore records who took it (a writer's
// process id, or a label while readers hold it jointly), and every reader
// registers in a table of ours (NAME_MEM1_READERS) so that the count of dead
// readers can be taken back. Waits for the writer semaphore look for dead
// holders every 100 ms.
#include "ipc/shared_memory_segment.h"
#include "platform/kernel/kernel_types.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Vyk {

class NamedReadWriteLock
{
public:
    explicit NamedReadWriteLock(const std::string& name);
    NamedReadWriteLock(const NamedReadWriteLock&) = delete;
    NamedReadWriteLock& operator=(const NamedReadWriteLock&) = delete;
    ~NamedReadWriteLock();

    // Time-outs in milliseconds (INFINITE allowed), applied to each wait.
    bool LockShared(DWORD timeout);
    void UnlockShared();
    bool LockExclusive(DWORD timeout);
    void UnlockExclusive();

    bool IsLocked() const { return m_state != 0; }
    bool IsLockedExclusive() const { return m_state == 1; }
    bool IsLockedShared() const { return m_state == 2; }

    struct ReaderTable;

private:
    bool WaitForWriterSemaphoreAsReader(DWORD timeout);
    bool WaitForWriterSemaphoreAsWriter(DWORD timeout);
    bool TakeCountMutex(DWORD timeout);
    void RecountReaders();
    void Register(int delta);
    // Frees the writer semaphore when its holder has gone; the count mutex must be held.
    void FreeSemaphoreOfTheDead();

    std::string m_name;
    int m_state = 0;
    HANDLE m_countMutex = nullptr;
    HANDLE m_writerSemaphore = nullptr;
    HANDLE m_turnstileMutex = nullptr;
    std::unique_ptr<SharedMemorySegment> m_countSegment;
    std::int32_t* m_readerCount = nullptr;
    std::unique_ptr<SharedMemorySegment> m_readerSegment;
    ReaderTable* m_readers = nullptr;
};

class SharedLockGuard
{
public:
    SharedLockGuard(NamedReadWriteLock& lock, DWORD timeout);
    virtual ~SharedLockGuard();
    SharedLockGuard(const SharedLockGuard&) = delete;
    SharedLockGuard& operator=(const SharedLockGuard&) = delete;
    bool IsAcquired() const { return m_acquired; }

private:
    NamedReadWriteLock& m_lock;
    bool m_acquired;
};

class ExclusiveLockGuard
{
public:
    ExclusiveLockGuard(NamedReadWriteLock& lock, DWORD timeout);
    virtual ~ExclusiveLockGuard();
    ExclusiveLockGuard(const ExclusiveLockGuard&) = delete;
    ExclusiveLockGuard& operator=(const ExclusiveLockGuard&) = delete;
    bool IsAcquired() const { return m_acquired; }

private:
    NamedReadWriteLock& m_lock;
    bool m_acquired;
};

} // namespace Vyk
