#include "ipc/named_read_write_lock.h"

#include "core/vlog.h"
#include "platform/kernel/kernel_objects.h"
#include "platform/kernel/process.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace Vyk {
namespace {

namespace kernel = vyk::kernel;

// Holder label of the writer semaphore while readers hold it jointly.
constexpr DWORD kReadersHold = 0xFFFFFFFEu;
// Holder of a semaphore created taken (never the case for ours).
constexpr DWORD kUnknownHolder = 0xFFFFFFFFu;
// How often a wait for the writer semaphore looks for a dead holder.
constexpr DWORD kRecoverySliceMs = 100;
// A writer's try for the count mutex while it looks after dead readers.
constexpr DWORD kCountMutexTryMs = 10;
constexpr std::size_t kReaderSlots = 256;

bool Acquired(DWORD result)
{
    return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

// Milliseconds left of a time-out that started at `start`; INFINITE stays.
class TimeBudget
{
public:
    explicit TimeBudget(DWORD timeout) : m_timeout(timeout), m_start(std::chrono::steady_clock::now()) {}

    DWORD Left() const
    {
        if (m_timeout == INFINITE)
            return INFINITE;
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - m_start).count();
        return spent >= m_timeout ? 0 : m_timeout - static_cast<DWORD>(spent);
    }

private:
    DWORD m_timeout;
    std::chrono::steady_clock::time_point m_start;
};

HANDLE Checked(HANDLE handle, const std::string& name)
{
    if (!handle)
        throw std::runtime_error("Could not create lock object: " + name);
    return handle;
}

} // namespace

struct NamedReadWriteLock::ReaderTable
{
    struct Slot
    {
        std::uint32_t processId;
        std::int32_t holds;
        std::uint64_t startTime;
    };
    Slot slots[kReaderSlots];
    // 1 from a writer's taking of the semaphore to its giving back.
    std::uint32_t exclusiveSectionOpen;
};

NamedReadWriteLock::NamedReadWriteLock(const std::string& name) : m_name(name)
{
    m_countMutex = Checked(kernel::CreateMutex(false, name + "_MUX1"), name + "_MUX1");
    m_writerSemaphore = Checked(kernel::CreateSemaphore(1, 1, name + "_SEM1"), name + "_SEM1");
    m_turnstileMutex = Checked(kernel::CreateMutex(false, name + "_MUX2"), name + "_MUX2");
    const std::int32_t zero = 0;
    m_countSegment = std::make_unique<SharedMemorySegment>(
        name + "_MEM1", sizeof zero, reinterpret_cast<const std::uint8_t*>(&zero));
    m_readerCount = static_cast<std::int32_t*>(m_countSegment->Data());
    m_readerSegment = std::make_unique<SharedMemorySegment>(name + "_MEM1_READERS",
                                                            sizeof(ReaderTable), nullptr);
    m_readers = static_cast<ReaderTable*>(m_readerSegment->Data());
}

NamedReadWriteLock::~NamedReadWriteLock()
{
    // A lock left held by a destroyed object could never be released.
    if (IsLockedExclusive())
        UnlockExclusive();
    else if (IsLockedShared())
        UnlockShared();
    for (HANDLE handle : {m_countMutex, m_writerSemaphore, m_turnstileMutex}) {
        if (handle)
            kernel::CloseHandle(handle);
    }
    m_countSegment->Close();
    m_readerSegment->Close();
}

bool NamedReadWriteLock::LockShared(DWORD timeout)
{
    if (!Acquired(kernel::WaitForSingleObject(m_turnstileMutex, timeout)))
        return false;
    kernel::ReleaseMutex(m_turnstileMutex);
    if (!TakeCountMutex(timeout))
        return false;
    // A reader the table cannot hold would be invisible to a recovery, which
    // could then let a writer in while it reads.
    if (!HasReaderSlot()) {
        RecountReaders();
        if (!HasReaderSlot()) {
            kernel::ReleaseMutex(m_countMutex);
            VLog::Print(VLog::Error, "Lock %s refuses a reader: %zu other processes hold it shared already",
                        m_name.c_str(), kReaderSlots);
            SetLastError(static_cast<DWORD>(kernel::ERROR_NOT_ENOUGH_QUOTA));
            return false;
        }
    }
    if (*m_readerCount <= 0 && !WaitForWriterSemaphoreAsReader(timeout)) {
        kernel::ReleaseMutex(m_countMutex);
        return false;
    }
    ++*m_readerCount;
    Register(1);
    // Only a writer that died leaves its section open while readers get in.
    m_takenOver = m_readers->exclusiveSectionOpen != 0;
    m_state = 2;
    kernel::ReleaseMutex(m_countMutex);
    return true;
}

void NamedReadWriteLock::UnlockShared()
{
    if (!TakeCountMutex(INFINITE))
        return;
    --*m_readerCount;
    Register(-1);
    if (*m_readerCount == 0)
        kernel::ExchangeSemaphoreHolder(m_writerSemaphore, kReadersHold, 0);
    m_state = 0;
    kernel::ReleaseMutex(m_countMutex);
}

bool NamedReadWriteLock::LockExclusive(DWORD timeout)
{
    if (!Acquired(kernel::WaitForSingleObject(m_turnstileMutex, timeout)))
        return false;
    if (!WaitForWriterSemaphoreAsWriter(timeout)) {
        kernel::ReleaseMutex(m_turnstileMutex);
        return false;
    }
    m_takenOver = m_readers->exclusiveSectionOpen != 0;
    m_readers->exclusiveSectionOpen = 1;
    m_state = 1;
    return true;
}

void NamedReadWriteLock::UnlockExclusive()
{
    // Only our own section is closed and our own hold given back, never one
    // that came after a recovery.
    if (kernel::GetSemaphoreHolder(m_writerSemaphore) == kernel::GetCurrentProcessId())
        m_readers->exclusiveSectionOpen = 0;
    kernel::ExchangeSemaphoreHolder(m_writerSemaphore, kernel::GetCurrentProcessId(), 0);
    kernel::ReleaseMutex(m_turnstileMutex);
    m_state = 0;
}

bool NamedReadWriteLock::TakeCountMutex(DWORD timeout)
{
    const DWORD result = kernel::WaitForSingleObject(m_countMutex, timeout);
    if (result == WAIT_ABANDONED) // a process died in the middle of a change
        RecountReaders();
    return Acquired(result);
}

bool NamedReadWriteLock::WaitForWriterSemaphoreAsReader(DWORD timeout)
{
    const TimeBudget budget(timeout);
    for (;;) {
        const DWORD left = budget.Left();
        if (kernel::WaitForSingleObject(m_writerSemaphore, std::min(left, kRecoverySliceMs)) == WAIT_OBJECT_0) {
            kernel::ExchangeSemaphoreHolder(m_writerSemaphore, kernel::GetCurrentProcessId(), kReadersHold);
            return true;
        }
        RecountReaders();
        if (*m_readerCount > 0) // live readers hold it: join them
            return true;
        FreeSemaphoreOfTheDead();
        if (left != INFINITE && left <= kRecoverySliceMs) {
            if (kernel::WaitForSingleObject(m_writerSemaphore, 0) != WAIT_OBJECT_0)
                return false;
            kernel::ExchangeSemaphoreHolder(m_writerSemaphore, kernel::GetCurrentProcessId(), kReadersHold);
            return true;
        }
    }
}

bool NamedReadWriteLock::WaitForWriterSemaphoreAsWriter(DWORD timeout)
{
    const TimeBudget budget(timeout);
    for (;;) {
        const DWORD left = budget.Left();
        if (kernel::WaitForSingleObject(m_writerSemaphore, std::min(left, kRecoverySliceMs)) == WAIT_OBJECT_0)
            return true;
        if (TakeCountMutex(kCountMutexTryMs)) {
            RecountReaders();
            FreeSemaphoreOfTheDead();
            kernel::ReleaseMutex(m_countMutex);
        }
        if (left != INFINITE && left <= kRecoverySliceMs)
            return kernel::WaitForSingleObject(m_writerSemaphore, 0) == WAIT_OBJECT_0;
    }
}

void NamedReadWriteLock::FreeSemaphoreOfTheDead()
{
    const DWORD holder = kernel::GetSemaphoreHolder(m_writerSemaphore);
    if (holder == 0 || holder == kUnknownHolder)
        return;
    if (holder == kReadersHold) {
        if (*m_readerCount <= 0)
            kernel::ExchangeSemaphoreHolder(m_writerSemaphore, kReadersHold, 0);
        return;
    }
    // A writer, or a first reader that died before it could label the semaphore.
    if (!kernel::IsProcessAlive(holder, kernel::GetSemaphoreHolderStart(m_writerSemaphore)))
        kernel::ExchangeSemaphoreHolder(m_writerSemaphore, holder, 0);
}

void NamedReadWriteLock::RecountReaders()
{
    std::int32_t count = 0;
    for (auto& slot : m_readers->slots) {
        if (slot.processId == 0)
            continue;
        if (slot.holds <= 0 || !kernel::IsProcessAlive(slot.processId, slot.startTime)) {
            slot = {};
            continue;
        }
        count += slot.holds;
    }
    *m_readerCount = count;
}

bool NamedReadWriteLock::HasReaderSlot()
{
    const std::uint32_t self = kernel::GetCurrentProcessId();
    const std::uint64_t start = kernel::GetCurrentProcessStartTime();
    for (const auto& slot : m_readers->slots) {
        if (slot.processId == 0 || (slot.processId == self && (slot.startTime == start || slot.startTime == 0)))
            return true;
    }
    return false;
}

void NamedReadWriteLock::Register(int delta)
{
    const std::uint32_t self = kernel::GetCurrentProcessId();
    const std::uint64_t start = kernel::GetCurrentProcessStartTime();
    ReaderTable::Slot* free = nullptr;
    for (auto& slot : m_readers->slots) {
        // A slot of an earlier process of our id is not ours.
        if (slot.processId == self && (slot.startTime == start || slot.startTime == 0)) {
            slot.holds += delta;
            slot.startTime = start;
            if (slot.holds <= 0)
                slot = {};
            return;
        }
        if (!free && slot.processId == 0)
            free = &slot;
    }
    if (free && delta > 0)
        *free = {self, delta, start};
}

SharedLockGuard::SharedLockGuard(NamedReadWriteLock& lock, DWORD timeout)
    : m_lock(lock), m_acquired(lock.LockShared(timeout))
{
}

SharedLockGuard::~SharedLockGuard()
{
    if (m_acquired)
        m_lock.UnlockShared();
}

ExclusiveLockGuard::ExclusiveLockGuard(NamedReadWriteLock& lock, DWORD timeout)
    : m_lock(lock), m_acquired(lock.LockExclusive(timeout))
{
}

ExclusiveLockGuard::~ExclusiveLockGuard()
{
    if (m_acquired)
        m_lock.UnlockExclusive();
}

} // namespace Vyk
