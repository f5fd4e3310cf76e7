/*
 * Opens or creates a named mapping, maps it into the process and undoes both on close. The
 * constructor runs under a mutex named after the segment, so openers of one name take turns and
 * only the one that finds the mapping new fills it. Closing resets the members, which makes a
 * later close harmless.
 */
#include "ipc/shared_memory_segment.h"

#include "platform/kernel/kernel_objects.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace Vyk {
namespace {

namespace kernel = vyk::kernel;

// Holds the creation mutex for the life of the constructor.
class CreationLock
{
public:
    explicit CreationLock(const std::string& name) : m_mutex(kernel::CreateMutex(false, name))
    {
        // An abandoned creation mutex is ours as well: whatever its holder was
        // filling, the segment is filled only when it is new.
        m_held = m_mutex && kernel::WaitForSingleObject(m_mutex, INFINITE) != WAIT_FAILED;
    }
    ~CreationLock()
    {
        if (m_held)
            kernel::ReleaseMutex(m_mutex);
        if (m_mutex)
            kernel::CloseHandle(m_mutex);
    }
    // A copy would release and close the same handle a second time.
    CreationLock(const CreationLock&) = delete;
    CreationLock& operator=(const CreationLock&) = delete;

private:
    HANDLE m_mutex;
    bool m_held = false;
};

} // namespace

SharedMemorySegment::SharedMemorySegment(const std::string& name, std::uint64_t size,
                                         const std::uint8_t* initData, Stale stale)
{
    CreationLock creation(name + "CTOR_MUX");
    if (size == 0)
        return;
    m_mapping = stale == Stale::Keep ? kernel::CreateFileMappingKeepingContent(size, name)
                                     : kernel::CreateFileMapping(size, name);
    if (!m_mapping)
        throw std::runtime_error("Could not create shared memory: " + name);
    // Read before the next kernel call, which could overwrite the last error.
    const bool isNew = GetLastError() != static_cast<DWORD>(ERROR_ALREADY_EXISTS);
    m_view = kernel::MapViewOfFile(m_mapping);
    if (!m_view) {
        // The destructor does not run when a constructor throws, so the handle is closed here.
        kernel::CloseHandle(m_mapping);
        m_mapping = nullptr;
        throw std::runtime_error("Could not create view of shared memory: " + name);
    }
    m_size = kernel::GetFileMappingSize(m_mapping);
    // The smaller size bounds both the read from initData and the write to the view.
    if (isNew && initData) // a new mapping is zero-filled already
        std::memcpy(m_view, initData, static_cast<std::size_t>(std::min(size, m_size)));
}

SharedMemorySegment::~SharedMemorySegment()
{
    Close();
}

void SharedMemorySegment::SetRetention(std::function<bool()> keep)
{
    // With size 0 there is no mapping, and the callback is dropped.
    if (m_mapping)
        kernel::SetFileMappingRetention(m_mapping, std::move(keep));
}

// Runs again from the destructor after an explicit call; the null checks then skip both steps.
void SharedMemorySegment::Close()
{
    if (m_view) {
        kernel::UnmapViewOfFile(m_view);
        m_view = nullptr;
    }
    if (m_mapping) {
        kernel::CloseHandle(m_mapping);
        m_mapping = nullptr;
    }
    m_size = 0;
}

} // namespace Vyk
