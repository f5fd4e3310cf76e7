#pragma once
// A reader/writer lock shared by every process that builds it with the same
// name: the count mutex NAME_MUX1, the writer semaphore NAME_SEM1, the
// turnstile mutex NAME_MUX2 and the 4-byte reader count NAME_MEM1.
//
// A process that dies holding the lock does not block the others: the two
// mutexes are robust, the writer semaphore records who took it (a writer's
// process id and start time, or a label while readers hold it jointly), and
// every reader registers in a table of ours (NAME_MEM1_READERS, 256 processes)
// so that the count of dead readers can be taken back. Waits for the writer
// semaphore look for dead holders every 100 ms. A holder counts as dead when
// no process of its id and start time runs, so a reused id does not keep it.
//
// The table also records an open exclusive section: a lock taken while the
// section of a writer that died is still open says so (WasTakenOver), until
// the next writer's exclusive section ends.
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
    // LockShared also fails, with ERROR_NOT_ENOUGH_QUOTA as the last error and
    // a log line, when 256 other live processes hold the lock shared already.
    bool LockShared(DWORD timeout);
    void UnlockShared();
    bool LockExclusive(DWORD timeout);
    void UnlockExclusive();

    bool IsLocked() const { return m_state != 0; }
    bool IsLockedExclusive() const { return m_state == 1; }
    bool IsLockedShared() const { return m_state == 2; }
    // True while this object holds the lock and took it after a writer died
    // inside its exclusive section: what it was writing may be incomplete.
    bool WasTakenOver() const { return IsLocked() && m_takenOver; }

    struct ReaderTable;

private:
    bool WaitForWriterSemaphoreAsReader(DWORD timeout);
    bool WaitForWriterSemaphoreAsWriter(DWORD timeout);
    bool TakeCountMutex(DWORD timeout);
    void RecountReaders();
    // False when the table has no slot for this process.
    bool HasReaderSlot();
    void Register(int delta);
    // Frees the writer semaphore when its holder has gone; the count mutex must be held.
    void FreeSemaphoreOfTheDead();

    std::string m_name;
    int m_state = 0;
    bool m_takenOver = false;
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
