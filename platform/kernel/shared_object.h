#pragma once
// A named POSIX shared-memory object with Windows lifetime: it lives while a
// process holds it and disappears with the last holder.
//
// Every holder keeps a shared record lock on byte 1 of the object; the kernel
// drops it when the holder closes the object or dies. Opening and closing are
// serialised by an exclusive lock on byte 0. An object that nobody holds any
// more (its last holder crashed, or kept it on closing: SetRetention) is
// stale: the next opener starts it afresh, or keeps it when asked to.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

namespace vyk::kernel {

class SharedObject
{
public:
    // OpenOrCreate starts a stale object afresh; OpenOrCreateKeepingStale
    // keeps its content and size.
    enum class Mode { OpenOrCreate, OpenExisting, OpenOrCreateKeepingStale };
    // Fills a new object; runs before any other process can see its content.
    using Initialiser = std::function<void(void* data, std::size_t size)>;

    // Opens the object of that POSIX name, or creates it with the size (new
    // objects start zero-filled, then the initialiser runs). An existing object
    // keeps its size and content. Null with the error set on failure.
    static std::unique_ptr<SharedObject> Open(const std::string& posixName, std::size_t size,
                                              Mode mode, const Initialiser& init, bool& created,
                                              std::error_code& error);

    SharedObject(const SharedObject&) = delete;
    SharedObject& operator=(const SharedObject&) = delete;
    ~SharedObject();

    // Asked when this handle closes as the object's last holder, while no
    // other process can open or close it: true keeps the object, unheld, with
    // its content (for a later OpenOrCreateKeepingStale), instead of removing it.
    void SetRetention(std::function<bool()> keep) { m_keep = std::move(keep); }

    void* Data() const { return m_data; }
    std::size_t Size() const { return m_size; }
    // -1 in a child forked without exec: it does not hold what its parent held.
    int Descriptor() const { return m_fd; }
    const std::string& PosixName() const { return m_name; }

private:
    SharedObject(int fd, void* data, std::size_t size, std::string name);
    friend void DetachObjectsAfterFork();

    int m_fd;
    void* m_data;
    std::size_t m_size;
    std::string m_name;
    std::function<bool()> m_keep;
};

// True when a process holds the object of that POSIX name.
bool IsSharedObjectHeld(const std::string& posixName);
// Removes the object of that POSIX name when no process holds it and keep
// (when given) does not ask to keep it; keep is asked while no other process
// can open or close the object. Waits for one that is being opened or closed.
// True when it was removed.
bool RemoveUnheldSharedObject(const std::string& posixName, const std::function<bool()>& keep = {});
// Copies the first `size` bytes of the object of that POSIX name while a
// process holds it, without becoming a holder; false when it is absent,
// unheld or shorter.
bool ReadHeldSharedObject(const std::string& posixName, void* destination, std::size_t size);

} // namespace vyk::kernel
