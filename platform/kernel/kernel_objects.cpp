#include "platform/kernel/kernel_objects.h"

#include "platform/kernel/kernel_handle.h"
#include "platform/kernel/object_name.h"
#include "platform/kernel/object_watch.h"
#include "platform/kernel/process.h"
#include "platform/kernel/shared_object.h"
#include "platform/kernel/thread.h"
#include "platform/win/never_destroyed.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <functional>
#include <linux/futex.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vyk::kernel {
namespace {

using detail::Deadline;
using detail::KernelObject;

static_assert(std::atomic<std::uint32_t>::is_always_lock_free);

int FutexWait(std::atomic<std::uint32_t>& word, std::uint32_t expected, const Deadline& deadline)
{
    // FUTEX_WAIT_BITSET takes an absolute CLOCK_MONOTONIC time; not private, so
    // it works across processes mapping the same object.
    const long rc = ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_BITSET,
                              expected, deadline.IsInfinite() ? nullptr : &deadline.When(), nullptr,
                              FUTEX_BITSET_MATCH_ANY);
    return rc == 0 ? 0 : errno;
}

void FutexWakeAll(std::atomic<std::uint32_t>& word)
{
    ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE, INT_MAX, nullptr,
              nullptr, 0);
}

// Where an object's state lives: a named shared object, or this process's heap.
template <class Block>
class Storage
{
public:
    bool Open(ObjectKind kind, std::string_view name, SharedObject::Mode mode,
              const std::function<void(Block&)>& init, bool& created)
    {
        if (name.empty()) {
            if (mode == SharedObject::Mode::OpenExisting) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return false;
            }
            m_own = std::make_unique<Block>();
            m_block = m_own.get();
            init(*m_block);
            created = true;
            return true;
        }
        std::error_code error;
        m_shared = SharedObject::Open(
            PosixObjectName(kind, name), sizeof(Block), mode,
            [&](void* data, std::size_t) { init(*new (data) Block); }, created, error);
        if (!m_shared) {
            SetLastError(ErrorFromErrno(error.value()));
            return false;
        }
        if (m_shared->Size() < sizeof(Block)) {
            SetLastError(ERROR_INVALID_HANDLE);
            m_shared.reset();
            return false;
        }
        m_block = static_cast<Block*>(m_shared->Data());
        return true;
    }

    Block& Get() const { return *m_block; }
    bool IsOpen() const { return m_block != nullptr; }

private:
    std::unique_ptr<SharedObject> m_shared;
    std::unique_ptr<Block> m_own;
    Block* m_block = nullptr;
};

template <class Object, class... Args>
HANDLE OpenObject(std::string_view name, SharedObject::Mode mode, Args&&... args)
{
    auto object = std::make_shared<Object>();
    bool created = false;
    if (!object->Open(name, mode, created, std::forward<Args>(args)...))
        return nullptr;
    HANDLE handle = detail::AddHandle(std::move(object));
    SetLastError(created ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
    return handle;
}

// ---- mutex ----

// The owner is recorded here, not read from the C library's private fields:
// the thread id of the owner (0 while free) and how often it holds it.
struct MutexBlock
{
    pthread_mutex_t mutex;
    std::atomic<pid_t> owner;
    std::uint32_t depth;
};

class Mutex : public KernelObject
{
public:
    // A robust mutex must not be unmapped while the thread owns it (the
    // thread's robust list points into it): closing the last handle of an
    // owned mutex releases it.
    ~Mutex() override
    {
        if (!m_storage.IsOpen())
            return;
        while (m_storage.Get().owner.load() == static_cast<pid_t>(GetCurrentThreadId()) && Release()) {
        }
    }

    bool Open(std::string_view name, SharedObject::Mode mode, bool& created, bool initialOwner = false)
    {
        if (!m_storage.Open(ObjectKind::Mutex, name, mode, &Mutex::Init, created))
            return false;
        if (created && initialOwner)
            Wait(Deadline::After(INFINITE));
        return true;
    }

    DWORD Wait(const Deadline& deadline) override
    {
        pthread_mutex_t* mutex = &m_storage.Get().mutex;
        int rc;
        if (deadline.IsImmediate())
            rc = ::pthread_mutex_trylock(mutex);
        else if (deadline.IsInfinite())
            rc = ::pthread_mutex_lock(mutex);
        else
            rc = ::pthread_mutex_clocklock(mutex, CLOCK_MONOTONIC, &deadline.When());
        switch (rc) {
        case 0: TookIt(); return WAIT_OBJECT_0;
        case EOWNERDEAD: ::pthread_mutex_consistent(mutex); TookIt(); return WAIT_ABANDONED;
        case EBUSY:
        case ETIMEDOUT: return WAIT_TIMEOUT;
        default: SetLastError(ErrorFromErrno(rc)); return WAIT_FAILED;
        }
    }

    void UndoWait() override { Release(); }

    BOOL Release()
    {
        MutexBlock& block = m_storage.Get();
        const auto self = static_cast<pid_t>(GetCurrentThreadId());
        if (block.owner.load() != self) {
            SetLastError(ERROR_NOT_OWNER);
            return FALSE;
        }
        // The record is cleared before the last unlock, so that it never
        // clears the record of the next owner.
        const std::uint32_t depth = block.depth;
        if (depth <= 1) {
            block.depth = 0;
            block.owner.store(0);
        } else {
            block.depth = depth - 1;
        }
        if (::pthread_mutex_unlock(&block.mutex) != 0) {
            block.depth = depth;
            block.owner.store(self);
            SetLastError(ERROR_NOT_OWNER);
            return FALSE;
        }
        return TRUE;
    }

private:
    // After a successful lock: a first hold (also one taken over from a dead
    // owner) starts the count afresh.
    void TookIt()
    {
        MutexBlock& block = m_storage.Get();
        const auto self = static_cast<pid_t>(GetCurrentThreadId());
        if (block.owner.load() == self) {
            ++block.depth;
        } else {
            block.owner.store(self);
            block.depth = 1;
        }
    }

    static void Init(MutexBlock& block)
    {
        pthread_mutexattr_t attributes;
        ::pthread_mutexattr_init(&attributes);
        ::pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
        ::pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
        ::pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
        ::pthread_mutex_init(&block.mutex, &attributes);
        ::pthread_mutexattr_destroy(&attributes);
        block.owner.store(0);
        block.depth = 0;
    }

    Storage<MutexBlock> m_storage;
};

// ---- semaphore ----

// A semaphore of maximum 1 keeps the taker's process id in its word (0: free),
// any other keeps its count.
struct SemaphoreBlock
{
    std::atomic<std::uint32_t> word;
    std::uint32_t maximum;
    // Start time of the process that took a semaphore of maximum 1 (0: none
    // or a label), so that a holder is not mistaken for a later process that
    // got its id.
    std::atomic<std::uint64_t> holderStart;
    // Threads of any process asleep or going to sleep on the word, and
    // watches of it. A release that finds none skips the wake: most locks
    // are taken without a wait, and a wake of a shared word costs a system
    // call with a page lookup. A sleeper killed while counted only leaves
    // the count high, which costs wakes, never loses one.
    std::atomic<std::uint32_t> sleepers;
};

constexpr std::uint32_t kUnknownHolder = 0xFFFFFFFFu;

class Semaphore : public KernelObject
{
public:
    bool Open(std::string_view name, SharedObject::Mode mode, bool& created, LONG initial = 0,
              LONG maximum = 1)
    {
        const auto init = [initial, maximum](SemaphoreBlock& block) {
            block.maximum = static_cast<std::uint32_t>(maximum);
            if (maximum == 1)
                block.word = initial == 1 ? 0 : kUnknownHolder;
            else
                block.word = static_cast<std::uint32_t>(initial);
            block.holderStart = 0;
            block.sleepers = 0;
        };
        return m_storage.Open(ObjectKind::Semaphore, name, mode, init, created);
    }

    DWORD Wait(const Deadline& deadline) override
    {
        SemaphoreBlock& block = m_storage.Get();
        for (;;) {
            if (TryTake())
                return WAIT_OBJECT_0;
            if (deadline.HasPassed() || deadline.IsImmediate())
                return WAIT_TIMEOUT;
            const std::uint32_t seen = block.word.load();
            if (IsAvailable(seen))
                continue;
            // Counted before the kernel compares the word: a release either
            // sees the count or changed the word before that compare.
            block.sleepers.fetch_add(1);
            FutexWait(block.word, seen, deadline);
            block.sleepers.fetch_sub(1);
        }
    }

    void UndoWait() override { Release(1, nullptr); }

    BOOL Release(LONG count, LONG* previous)
    {
        SemaphoreBlock& block = m_storage.Get();
        if (count <= 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        std::uint32_t seen = block.word.load();
        for (;;) {
            std::uint32_t next;
            if (IsBinary()) {
                if (seen == 0 || count != 1) {
                    SetLastError(ERROR_TOO_MANY_POSTS);
                    return FALSE;
                }
                next = 0;
            } else {
                if (seen + static_cast<std::uint32_t>(count) > block.maximum) {
                    SetLastError(ERROR_TOO_MANY_POSTS);
                    return FALSE;
                }
                next = seen + static_cast<std::uint32_t>(count);
            }
            if (block.word.compare_exchange_weak(seen, next))
                break;
        }
        if (IsBinary())
            block.holderStart = 0;
        if (previous)
            *previous = IsBinary() ? 0 : static_cast<LONG>(seen);
        WakeSleepers();
        return TRUE;
    }

    std::atomic<std::uint32_t>* WatchWord() override { return &m_storage.Get().word; }
    bool IsSignalledValue(std::uint32_t word) const override { return IsAvailable(word); }
    std::atomic<std::uint32_t>* SleeperCount() override { return &m_storage.Get().sleepers; }

    DWORD Holder() const { return IsBinary() ? m_storage.Get().word.load() : 0; }
    ULONGLONG HolderStart() const { return IsBinary() ? m_storage.Get().holderStart.load() : 0; }

    BOOL ExchangeHolder(DWORD expected, DWORD replacement)
    {
        auto& word = m_storage.Get().word;
        if (!IsBinary() || expected == 0 || !word.compare_exchange_strong(expected, replacement)) {
            SetLastError(ERROR_NOT_OWNER);
            return FALSE;
        }
        // A label, or free: no process stands behind the word any more.
        m_storage.Get().holderStart = 0;
        if (replacement == 0)
            WakeSleepers();
        return TRUE;
    }

private:
    // After the word changed (sequentially consistent, as the count's load).
    void WakeSleepers()
    {
        SemaphoreBlock& block = m_storage.Get();
        if (block.sleepers.load() != 0)
            FutexWakeAll(block.word);
    }

    bool IsBinary() const { return m_storage.Get().maximum == 1; }
    bool IsAvailable(std::uint32_t word) const { return IsBinary() ? word == 0 : word > 0; }

    bool TryTake()
    {
        auto& word = m_storage.Get().word;
        std::uint32_t seen = word.load();
        while (IsAvailable(seen)) {
            const std::uint32_t next = IsBinary() ? static_cast<std::uint32_t>(GetCurrentProcessId()) : seen - 1;
            if (word.compare_exchange_weak(seen, next)) {
                if (IsBinary())
                    m_storage.Get().holderStart = GetCurrentProcessStartTime();
                return true;
            }
        }
        return false;
    }

    Storage<SemaphoreBlock> m_storage;
};

// ---- event ----

// The event's word: the low bit is the state, the bits above count the sets.
constexpr std::uint32_t kEventSet = 1;
constexpr std::uint32_t kEventSetCount = 2;

struct EventBlock
{
    std::atomic<std::uint32_t> signalled;
    std::uint32_t manualReset;
};

class Event : public KernelObject
{
public:
    bool Open(std::string_view name, SharedObject::Mode mode, bool& created, bool manualReset = true,
              bool initialState = false)
    {
        const auto init = [manualReset, initialState](EventBlock& block) {
            block.manualReset = manualReset ? 1 : 0;
            block.signalled = initialState ? 1 : 0;
        };
        return m_storage.Open(ObjectKind::Event, name, mode, init, created);
    }

    DWORD Wait(const Deadline& deadline) override
    {
        EventBlock& block = m_storage.Get();
        for (;;) {
            std::uint32_t seen = block.signalled.load();
            if ((seen & kEventSet) != 0 &&
                (block.manualReset || block.signalled.compare_exchange_strong(seen, seen & ~kEventSet)))
                return WAIT_OBJECT_0;
            if ((seen & kEventSet) != 0)
                continue;
            if (deadline.HasPassed() || deadline.IsImmediate())
                return WAIT_TIMEOUT;
            FutexWait(block.signalled, seen, deadline);
        }
    }

    void UndoWait() override
    {
        if (!m_storage.Get().manualReset)
            Set();
    }

    void Set()
    {
        // Every set changes the word, even of an event already set, so a
        // watcher that left it set sees the new set by value, not only by a
        // wake it may have missed.
        std::atomic<std::uint32_t>& word = m_storage.Get().signalled;
        std::uint32_t seen = word.load();
        while (!word.compare_exchange_weak(seen, (seen + kEventSetCount) | kEventSet)) {
        }
        FutexWakeAll(word);
    }

    void Reset() { m_storage.Get().signalled.fetch_and(~kEventSet); }

    std::atomic<std::uint32_t>* WatchWord() override { return &m_storage.Get().signalled; }
    bool IsSignalledValue(std::uint32_t word) const override { return (word & kEventSet) != 0; }

private:
    Storage<EventBlock> m_storage;
};

// ---- file mapping ----

class Mapping : public KernelObject
{
public:
    ~Mapping() override
    {
        if (m_ownFd >= 0)
            ::close(m_ownFd);
    }

    bool Open(std::string_view name, SharedObject::Mode mode, bool& created, ULONGLONG size = 0)
    {
        if (name.empty() && mode == SharedObject::Mode::OpenOrCreateKeepingStale)
            mode = SharedObject::Mode::OpenOrCreate;
        if (name.empty())
            return OpenPrivate(size, created);
        std::error_code error;
        m_shared = SharedObject::Open(PosixObjectName(ObjectKind::Mapping, name),
                                      static_cast<std::size_t>(size), mode, nullptr, created, error);
        if (!m_shared) {
            SetLastError(ErrorFromErrno(error.value()));
            return false;
        }
        m_size = m_shared->Size();
        return true;
    }

    int Descriptor() const { return m_shared ? m_shared->Descriptor() : m_ownFd; }
    std::size_t Size() const { return m_size; }
    bool SetRetention(std::function<bool()> keep)
    {
        if (!m_shared)
            return false;
        m_shared->SetRetention(std::move(keep));
        return true;
    }

private:
    bool OpenPrivate(ULONGLONG size, bool& created)
    {
        m_ownFd = ::memfd_create("vyk-mapping", MFD_CLOEXEC);
        if (m_ownFd < 0 || size == 0 || ::ftruncate(m_ownFd, static_cast<off_t>(size)) != 0) {
            SetLastError(size == 0 ? ERROR_INVALID_PARAMETER : ErrorFromErrno(errno));
            return false;
        }
        m_size = static_cast<std::size_t>(size);
        created = true;
        return true;
    }

    std::unique_ptr<SharedObject> m_shared;
    int m_ownFd = -1;
    std::size_t m_size = 0;
};

struct ViewTable
{
    std::mutex mutex;
    std::map<const void*, std::size_t> sizes;
};

// Never destroyed: a view held by an object of static storage is unmapped
// at exit, possibly after every function-local static is gone.
ViewTable& Views()
{
    static win::NeverDestroyed<ViewTable> views;
    return *views;
}

SharedObject::Mode Create()
{
    return SharedObject::Mode::OpenOrCreate;
}

SharedObject::Mode Existing()
{
    return SharedObject::Mode::OpenExisting;
}

} // namespace

HANDLE CreateFileMapping(ULONGLONG size, std::string_view name)
{
    return OpenObject<Mapping>(name, Create(), size);
}

HANDLE OpenFileMapping(std::string_view name)
{
    return OpenObject<Mapping>(name, Existing());
}

HANDLE CreateFileMappingKeepingContent(ULONGLONG size, std::string_view name)
{
    return OpenObject<Mapping>(name, SharedObject::Mode::OpenOrCreateKeepingStale, size);
}

void* MapViewOfFile(HANDLE mapping)
{
    const auto object = detail::FindHandleAs<Mapping>(mapping);
    if (!object)
        return nullptr;
    void* view = ::mmap(nullptr, object->Size(), PROT_READ | PROT_WRITE, MAP_SHARED,
                        object->Descriptor(), 0);
    if (view == MAP_FAILED) {
        SetLastError(ErrorFromErrno(errno));
        return nullptr;
    }
    std::lock_guard lock(Views().mutex);
    Views().sizes[view] = object->Size();
    return view;
}

BOOL UnmapViewOfFile(const void* view)
{
    std::size_t size = 0;
    {
        std::lock_guard lock(Views().mutex);
        const auto it = Views().sizes.find(view);
        if (it == Views().sizes.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        size = it->second;
        Views().sizes.erase(it);
    }
    ::munmap(const_cast<void*>(view), size);
    return TRUE;
}

ULONGLONG GetFileMappingSize(HANDLE mapping)
{
    const auto object = detail::FindHandleAs<Mapping>(mapping);
    return object ? object->Size() : 0;
}

BOOL SetFileMappingRetention(HANDLE mapping, std::function<bool()> keep)
{
    const auto object = detail::FindHandleAs<Mapping>(mapping);
    if (!object || !object->SetRetention(std::move(keep))) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL ReadHeldFileMapping(std::string_view name, void* destination, std::size_t size)
{
    return ReadHeldSharedObject(PosixObjectName(ObjectKind::Mapping, name), destination, size) ? TRUE : FALSE;
}

void RemoveStaleFileMapping(std::string_view name)
{
    // Opening an existing object removes it when it is stale.
    if (HANDLE mapping = OpenFileMapping(name))
        CloseHandle(mapping);
}

std::size_t RemoveStaleObjects(const std::function<bool(ObjectKind, const std::string&)>& keep)
{
    const std::string prefix = PosixNamespacePrefix();
    // /dev/shm holds every namespace's objects: the others' names are passed
    // over without being copied.
    const std::string_view entryPrefix = std::string_view(prefix).substr(1);
    std::vector<std::string> names;
    if (DIR* folder = ::opendir("/dev/shm")) {
        while (const dirent* entry = ::readdir(folder)) {
            if (std::string_view(entry->d_name).starts_with(entryPrefix))
                names.push_back("/" + std::string(entry->d_name));
        }
        ::closedir(folder);
    }
    std::size_t removed = 0;
    for (const std::string& posixName : names) {
        ObjectKind kind{};
        std::string name;
        if (!ParsePosixObjectName(posixName, kind, name) || IsSharedObjectHeld(posixName))
            continue;
        const auto wanted = [&] { return keep && keep(kind, name); };
        if (RemoveUnheldSharedObject(posixName, wanted))
            ++removed;
    }
    return removed;
}

HANDLE CreateMutex(bool initialOwner, std::string_view name)
{
    return OpenObject<Mutex>(name, Create(), initialOwner);
}

HANDLE OpenMutex(std::string_view name)
{
    return OpenObject<Mutex>(name, Existing());
}

BOOL ReleaseMutex(HANDLE mutex)
{
    const auto object = detail::FindHandleAs<Mutex>(mutex);
    return object ? object->Release() : FALSE;
}

HANDLE CreateSemaphore(LONG initialCount, LONG maximumCount, std::string_view name)
{
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return OpenObject<Semaphore>(name, Create(), initialCount, maximumCount);
}

HANDLE OpenSemaphore(std::string_view name)
{
    return OpenObject<Semaphore>(name, Existing());
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LONG* previousCount)
{
    const auto object = detail::FindHandleAs<Semaphore>(semaphore);
    return object ? object->Release(releaseCount, previousCount) : FALSE;
}

DWORD GetSemaphoreHolder(HANDLE semaphore)
{
    const auto object = detail::FindHandleAs<Semaphore>(semaphore);
    return object ? object->Holder() : 0;
}

ULONGLONG GetSemaphoreHolderStart(HANDLE semaphore)
{
    const auto object = detail::FindHandleAs<Semaphore>(semaphore);
    return object ? object->HolderStart() : 0;
}

BOOL ExchangeSemaphoreHolder(HANDLE semaphore, DWORD expected, DWORD replacement)
{
    const auto object = detail::FindHandleAs<Semaphore>(semaphore);
    return object ? object->ExchangeHolder(expected, replacement) : FALSE;
}

HANDLE CreateEvent(bool manualReset, bool initialState, std::string_view name)
{
    return OpenObject<Event>(name, Create(), manualReset, initialState);
}

HANDLE OpenEvent(std::string_view name)
{
    return OpenObject<Event>(name, Existing());
}

BOOL SetEvent(HANDLE event)
{
    const auto object = detail::FindHandleAs<Event>(event);
    if (!object)
        return FALSE;
    object->Set();
    return TRUE;
}

BOOL ResetEvent(HANDLE event)
{
    const auto object = detail::FindHandleAs<Event>(event);
    if (!object)
        return FALSE;
    object->Reset();
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds)
{
    const auto target = detail::FindHandle(object);
    if (!target) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    return target->Wait(Deadline::After(milliseconds));
}

namespace {

// One pass over the objects without waiting: the first signalled one for
// wait-any, all of them or none for wait-all.
DWORD TryOnce(const std::vector<std::shared_ptr<KernelObject>>& targets, bool waitAll)
{
    const Deadline now = Deadline::After(0);
    bool abandoned = false;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const DWORD result = targets[i]->Wait(now);
        if (result == WAIT_FAILED)
            return WAIT_FAILED;
        if (result == WAIT_TIMEOUT) {
            if (!waitAll)
                continue;
            for (std::size_t j = 0; j < i; ++j)
                targets[j]->UndoWait();
            return WAIT_TIMEOUT;
        }
        if (!waitAll)
            return result + static_cast<DWORD>(i);
        abandoned = abandoned || result == WAIT_ABANDONED;
    }
    if (!waitAll)
        return WAIT_TIMEOUT;
    return abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0;
}

// The calling thread's watch for waits on several objects; null when none
// can be made.
ObjectWatch* ThreadWatch()
{
    thread_local std::unique_ptr<ObjectWatch> watch;
    thread_local bool failed = false;
    thread_local pid_t owner = 0;
    if (watch && owner != static_cast<pid_t>(GetCurrentProcessId())) {
        // A forked child has the pointer but not the thread behind it.
        [[maybe_unused]] ObjectWatch* inherited = watch.release();
    }
    if (!watch && !failed) {
        owner = static_cast<pid_t>(GetCurrentProcessId());
        try {
            watch = std::make_unique<ObjectWatch>();
        } catch (const std::exception&) {
            failed = true;
        }
    }
    return watch.get();
}

// Waits for any of the objects in one poll over the thread's watch (events,
// semaphores) and the descriptors of processes. False when an object has
// neither, or there is no watch: the caller polls them then.
bool WaitAnyInPoll(DWORD count, const HANDLE* objects, const std::vector<std::shared_ptr<KernelObject>>& targets,
                   const Deadline& deadline, DWORD& result)
{
    std::vector<pollfd> descriptors(1);
    bool anyWord = false;
    DWORD words = 0;
    DWORD wordIndex = 0;
    for (DWORD i = 0; i < count; ++i) {
        const auto& target = targets[i];
        if (target->WatchWord() != nullptr) {
            anyWord = true;
            ++words;
            wordIndex = i;
        } else if (target->WaitDescriptor() >= 0)
            descriptors.push_back(pollfd{target->WaitDescriptor(), POLLIN, 0});
        else
            return false;
    }
    // Already signalled (a child that answered while the caller yielded):
    // no watch is needed.
    result = TryOnce(targets, false);
    if (result != WAIT_TIMEOUT)
        return true;
    // One futex word beside descriptors (a child's event beside its process
    // handle): the usual prompt answer is taken by a short wait on the word
    // itself, which saves the watch thread's hop; a descriptor that became
    // ready meanwhile is seen at most kDirectWaitMs late.
    constexpr int kDirectWaitMs = 2;
    if (words == 1 && descriptors.size() > 1) {
        const int remaining = deadline.RemainingMs();
        const DWORD waited = targets[wordIndex]->Wait(
            Deadline::After(static_cast<DWORD>(remaining < 0 ? kDirectWaitMs : std::min(remaining, kDirectWaitMs))));
        if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
            result = waited + wordIndex;
            return true;
        }
        if (waited == WAIT_FAILED) {
            result = WAIT_FAILED;
            return true;
        }
    }
    ObjectWatch* watch = anyWord ? ThreadWatch() : nullptr;
    if (anyWord && (watch == nullptr || !watch->IsBlocking()))
        return false;
    if (watch != nullptr) {
        for (DWORD i = 0; i < count; ++i)
            if (targets[i]->WatchWord() != nullptr)
                watch->Add(objects[i]);
        descriptors[0] = pollfd{watch->Descriptor(), POLLIN, 0};
    } else {
        descriptors[0] = pollfd{-1, 0, 0};
    }
    for (;;) {
        // Rearmed before the look, so that a change after it wakes the poll.
        if (watch != nullptr)
            watch->Rearm();
        result = TryOnce(targets, false);
        if (result != WAIT_TIMEOUT || deadline.HasPassed())
            break;
        const int ready = ::poll(descriptors.data(), descriptors.size(), deadline.RemainingMs());
        if (ready < 0 && errno != EINTR) {
            SetLastError(ErrorFromErrno(errno));
            result = WAIT_FAILED;
            break;
        }
    }
    if (watch != nullptr)
        watch->Clear();
    return true;
}

} // namespace

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, bool waitAll, DWORD milliseconds)
{
    std::vector<std::shared_ptr<KernelObject>> targets;
    for (DWORD i = 0; i < count; ++i) {
        targets.push_back(detail::FindHandle(objects[i]));
        if (!targets.back()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
    }
    if (count == 1)
        return targets[0]->Wait(Deadline::After(milliseconds));
    const Deadline deadline = Deadline::After(milliseconds);
    if (!waitAll && !deadline.IsImmediate()) {
        DWORD result = WAIT_FAILED;
        if (WaitAnyInPoll(count, objects, targets, deadline, result))
            return result;
    }
    // Objects without a futex word or a descriptor (mutexes), or a wait for
    // all of them: poll them, backing off from 1 to 10 ms.
    int pauseMs = 1;
    for (;;) {
        const DWORD result = TryOnce(targets, waitAll);
        if (result != WAIT_TIMEOUT || deadline.HasPassed())
            return result;
        int pause = pauseMs;
        if (!deadline.IsInfinite())
            pause = std::min(pause, std::max(deadline.RemainingMs(), 1));
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
        pauseMs = std::min(pauseMs * 2, 10);
    }
}

BOOL CloseHandle(HANDLE object)
{
    if (!detail::RemoveHandle(object)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

} // namespace vyk::kernel
