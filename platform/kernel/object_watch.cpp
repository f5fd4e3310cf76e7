/*
 * Turns changes of futex words into readiness of one eventfd. Callers edit a mutex-guarded list
 * through Add, Remove, Rearm and Acknowledge, while the thread in Run scans it, marks signalled
 * entries as reported, writes to the eventfd and then sleeps on the remaining words. m_generation
 * is one more word in that sleep; Poke changes it to bring the thread back to the list. A reported
 * entry is left alone until Rearm, so a caller loops by calling Rearm, polling the descriptor and
 * then looking at its objects.
 */
#include "platform/kernel/object_watch.h"

#include "platform/kernel/kernel_handle.h"
#include "platform/kernel/thread.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <ctime>
#include <linux/futex.h>
#include <mutex>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vyk::kernel {
namespace {

#ifndef SYS_futex_waitv
// Build headers may be older than the running kernel, so the call number is given here; a kernel
// without the call answers ENOSYS, which Run handles.
constexpr long kFutexWaitvCall = 449;
#else
constexpr long kFutexWaitvCall = SYS_futex_waitv;
#endif

// Counts the watch among the word's sleepers (where the object counts them)
// for as long as it is watched.
class SleeperMark
{
public:
    explicit SleeperMark(std::atomic<std::uint32_t>* count) : m_count(count)
    {
        if (m_count != nullptr)
            m_count->fetch_add(1);
    }
    ~SleeperMark()
    {
        if (m_count != nullptr)
            m_count->fetch_sub(1);
    }
    SleeperMark(const SleeperMark&) = delete;
    SleeperMark& operator=(const SleeperMark&) = delete;

private:
    std::atomic<std::uint32_t>* m_count;
};

struct sWatched
{
    HANDLE handle = nullptr;
    // Declared before the mark, so that the object outlives it.
    std::shared_ptr<detail::KernelObject> object;
    std::atomic<std::uint32_t>* word = nullptr;
    std::shared_ptr<SleeperMark> sleeper;
    // Reported signalled; not looked at again before the next Rearm.
    bool reported = false;
    // Left signalled by the caller: reported again only once its word has
    // changed from the value it had when reported (every set changes it).
    bool acknowledged = false;
    bool acknowledgePending = false;
    std::uint32_t reportedValue = 0;
    std::uint32_t acknowledgedValue = 0;
};

// Used for m_generation, which lives in this process: a private wake does not reach waiters on a
// shared futex, so it must match the private flag used in Run.
void WakePrivate(std::atomic<std::uint32_t>& word)
{
    ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

} // namespace

class ObjectWatch::Impl
{
public:
    Impl() : m_descriptor(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
    {
        if (m_descriptor < 0)
            throw std::system_error(errno, std::generic_category(), "eventfd");
        // A constructor that throws gets no destructor call, so the descriptor is closed by hand
        // when the thread cannot start.
        try {
            m_thread = StartThread("Object watch", [this] { Run(); });
        } catch (...) {
            ::close(m_descriptor);
            throw;
        }
    }

    ~Impl()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        Poke();
        // The thread may still write to the eventfd until it has ended, so the join comes before
        // the close.
        m_thread.join();
        ::close(m_descriptor);
    }

    bool Add(HANDLE handle)
    {
        auto object = detail::FindHandle(handle);
        std::atomic<std::uint32_t>* word = object ? object->WatchWord() : nullptr;
        if (word == nullptr)
            return false;
        {
            std::lock_guard lock(m_mutex);
            for (const sWatched& watched : m_watched)
                if (watched.handle == handle)
                    return true;
            // Counted before the waiter thread first reads the word.
            auto sleeper = std::make_shared<SleeperMark>(object->SleeperCount());
            m_watched.push_back(sWatched{handle, std::move(object), word, std::move(sleeper)});
        }
        Poke();
        return true;
    }

    void Remove(HANDLE handle)
    {
        std::shared_ptr<detail::KernelObject> released; // closed outside the lock
        {
            std::lock_guard lock(m_mutex);
            for (auto it = m_watched.begin(); it != m_watched.end(); ++it) {
                if (it->handle == handle) {
                    // Keeps the object alive past the erase, which drops the SleeperMark and so
                    // still writes to the object's counter.
                    released = std::move(it->object);
                    m_watched.erase(it);
                    break;
                }
            }
        }
        // Not poked: until its next pass the thread may still wait on the
        // word, which then wakes nothing that matters (a wait on a word
        // unmapped meanwhile fails in the kernel and is simply redone).
    }

    void Clear()
    {
        std::vector<sWatched> released;
        {
            std::lock_guard lock(m_mutex);
            released.swap(m_watched);
        }
        // Not poked, as in Remove.
    }

    int Descriptor() const { return m_descriptor; }

    void Rearm()
    {
        std::uint64_t count = 0;
        while (::read(m_descriptor, &count, sizeof count) < 0 && errno == EINTR) {
        }
        if (!m_rearmNeeded.exchange(false))
            return;
        {
            std::lock_guard lock(m_mutex);
            for (sWatched& watched : m_watched) {
                watched.reported = false;
                if (watched.acknowledgePending) {
                    watched.acknowledgePending = false;
                    watched.acknowledged = true;
                    // The value at the time of the report counts, not the current one: if the word
                    // was 5 when reported and has become 7 since, Run sees that 7 differs from 5
                    // and reports it again.
                    watched.acknowledgedValue = watched.reportedValue;
                }
            }
        }
        Poke();
    }

    void Acknowledge(HANDLE handle)
    {
        std::lock_guard lock(m_mutex);
        for (sWatched& watched : m_watched)
            if (watched.handle == handle && watched.reported)
                watched.acknowledgePending = true;
    }

    bool IsBlocking() const { return m_blocking.load(); }

private:
    // Makes the thread look at the list again.
    void Poke()
    {
        // The new value stops a thread that is about to sleep, as its expected value no longer
        // matches; the wake reaches one already asleep.
        m_generation.fetch_add(1);
        WakePrivate(m_generation);
    }

    void Run()
    {
        std::vector<futex_waitv> waits;
        for (;;) {
            // Read before the list: a Poke during the scan then makes the wait below return at
            // once instead of being missed.
            const std::uint32_t generation = m_generation.load();
            bool report = false;
            waits.clear();
            waits.push_back(futex_waitv{generation, reinterpret_cast<std::uintptr_t>(&m_generation),
                                        FUTEX_32 | FUTEX_PRIVATE_FLAG, 0});
            {
                std::lock_guard lock(m_mutex);
                if (m_stop)
                    return;
                for (sWatched& watched : m_watched) {
                    if (watched.reported)
                        continue;
                    const std::uint32_t value = watched.word->load();
                    const bool signalled = watched.object->IsSignalledValue(value);
                    if (signalled && (!watched.acknowledged || value != watched.acknowledgedValue)) {
                        watched.acknowledged = false;
                        watched.reported = true;
                        watched.reportedValue = value;
                        report = true;
                        continue;
                    }
                    // Once the word was seen unsignalled the acknowledgement is spent, so the next
                    // set is reported even if it brings back the old value.
                    if (!signalled)
                        watched.acknowledged = false;
                    // The expected value is the one the scan saw, so a set between scan and sleep
                    // makes the wait return at once. The word is shared between processes and
                    // therefore carries no private flag.
                    if (waits.size() < FUTEX_WAITV_MAX)
                        waits.push_back(
                            futex_waitv{value, reinterpret_cast<std::uintptr_t>(watched.word), FUTEX_32, 0});
                }
            }
            if (report) {
                // Set before the write: a caller woken by the eventfd then finds the flag in
                // Rearm. The other way round, Rearm could drain the eventfd, return early and
                // leave the entry reported and unwatched.
                m_rearmNeeded = true;
                const std::uint64_t one = 1;
                [[maybe_unused]] const auto written = ::write(m_descriptor, &one, sizeof one);
            }
            const long woken = m_blocking ? ::syscall(kFutexWaitvCall, waits.data(), waits.size(), 0, nullptr, 0) : -1;
            if (woken < 0 && errno == ENOSYS)
                m_blocking = false;
            if (!m_blocking) {
                // No vector wait: look again every millisecond, or at once when poked.
                const timespec slice{0, 1000000};
                ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&m_generation), FUTEX_WAIT_PRIVATE, generation,
                          &slice, nullptr, 0);
            }
        }
    }

    const int m_descriptor;
    std::mutex m_mutex;
    std::vector<sWatched> m_watched;
    bool m_stop = false;
    std::atomic<std::uint32_t> m_generation{0};
    std::atomic<bool> m_rearmNeeded{false};
    // Starts true and turns false for good once futex_waitv fails with ENOSYS, so IsBlocking still
    // says true before the first wait.
    std::atomic<bool> m_blocking{true};
    std::thread m_thread;
};

ObjectWatch::ObjectWatch() : m_impl(std::make_unique<Impl>()) {}

ObjectWatch::~ObjectWatch() = default;

bool ObjectWatch::Add(HANDLE object)
{
    return m_impl->Add(object);
}

void ObjectWatch::Remove(HANDLE object)
{
    m_impl->Remove(object);
}

void ObjectWatch::Clear()
{
    m_impl->Clear();
}

int ObjectWatch::Descriptor() const
{
    return m_impl->Descriptor();
}

void ObjectWatch::Rearm()
{
    m_impl->Rearm();
}

void ObjectWatch::Acknowledge(HANDLE object)
{
    m_impl->Acknowledge(object);
}

bool ObjectWatch::IsBlocking() const
{
    return m_impl->IsBlocking();
}

int GetProcessWaitDescriptor(HANDLE process)
{
    // This reference ends with the function, so the caller must keep the handle open for as long
    // as it polls the descriptor.
    const auto object = detail::FindHandle(process);
    return object ? object->WaitDescriptor() : -1;
}

} // namespace vyk::kernel
