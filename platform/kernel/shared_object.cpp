#include "platform/kernel/shared_object.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <set>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vyk::kernel {

void DetachObjectsAfterFork();

namespace {

constexpr off_t kGuardByte = 0;
constexpr off_t kHolderByte = 1;

int RangeLock(int fd, off_t byte, short type, int command)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    int rc;
    do {
        rc = ::fcntl(fd, command, &lock);
    } while (rc < 0 && errno == EINTR);
    return rc;
}

bool HasHolder(int fd)
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kHolderByte;
    lock.l_len = 1;
    if (::fcntl(fd, F_OFD_GETLK, &lock) < 0)
        return true;
    return lock.l_type != F_UNLCK;
}

std::error_code LastError()
{
    return {errno, std::generic_category()};
}

// Gives the object the size, all zero.
bool Reset(int fd, std::size_t size)
{
    return ::ftruncate(fd, 0) == 0 && ::ftruncate(fd, static_cast<off_t>(size)) == 0;
}

// Every open object of this process, so that a forked child can let go of
// the descriptors it inherited (its parent's holds are not its own).
struct OpenObjects
{
    std::mutex mutex;
    std::set<SharedObject*> objects;
};

void LockOpenObjects();
void UnlockOpenObjects();

OpenObjects& Objects()
{
    static OpenObjects* objects = [] {
        ::pthread_atfork(&LockOpenObjects, &UnlockOpenObjects, [] {
            DetachObjectsAfterFork();
            UnlockOpenObjects();
        });
        return new OpenObjects;
    }();
    return *objects;
}

void LockOpenObjects()
{
    Objects().mutex.lock();
}

void UnlockOpenObjects()
{
    Objects().mutex.unlock();
}

} // namespace

void DetachObjectsAfterFork()
{
    for (SharedObject* object : Objects().objects) {
        ::close(object->m_fd);
        object->m_fd = -1;
    }
}

SharedObject::SharedObject(int fd, void* data, std::size_t size, std::string name)
    : m_fd(fd), m_data(data), m_size(size), m_name(std::move(name))
{
    std::lock_guard lock(Objects().mutex);
    Objects().objects.insert(this);
}

std::unique_ptr<SharedObject> SharedObject::Open(const std::string& posixName, std::size_t size,
                                                 Mode mode, const Initialiser& init,
                                                 bool& created, std::error_code& error)
{
    created = false;
    const int flags = O_RDWR | (mode == Mode::OpenExisting ? 0 : O_CREAT);
    for (;;) {
        const int fd = ::shm_open(posixName.c_str(), flags, 0600);
        if (fd < 0) {
            error = LastError();
            return nullptr;
        }
        struct stat info {};
        if (RangeLock(fd, kGuardByte, F_WRLCK, F_OFD_SETLKW) < 0 || ::fstat(fd, &info) < 0) {
            error = LastError();
            ::close(fd);
            return nullptr;
        }
        if (info.st_nlink == 0) { // removed by its last holder while we waited
            ::close(fd);
            continue;
        }
        bool fresh = !HasHolder(fd);
        if (fresh && mode == Mode::OpenOrCreateKeepingStale && info.st_size > 0)
            fresh = false; // left by a dead holder: its content stays
        if (fresh && mode == Mode::OpenExisting) { // left behind by a dead process
            ::shm_unlink(posixName.c_str());
            ::close(fd);
            error = std::make_error_code(std::errc::no_such_file_or_directory);
            return nullptr;
        }
        std::size_t mappedSize = fresh ? size : static_cast<std::size_t>(info.st_size);
        if (mappedSize == 0 || (fresh && !Reset(fd, size))) {
            error = mappedSize == 0 ? std::make_error_code(std::errc::invalid_argument) : LastError();
            if (fresh)
                ::shm_unlink(posixName.c_str());
            ::close(fd);
            return nullptr;
        }
        void* data = ::mmap(nullptr, mappedSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (data == MAP_FAILED) {
            error = LastError();
            if (fresh)
                ::shm_unlink(posixName.c_str());
            ::close(fd);
            return nullptr;
        }
        if (fresh && init)
            init(data, mappedSize);
        RangeLock(fd, kHolderByte, F_RDLCK, F_OFD_SETLK);
        RangeLock(fd, kGuardByte, F_UNLCK, F_OFD_SETLK);
        created = fresh;
        error.clear();
        return std::unique_ptr<SharedObject>(new SharedObject(fd, data, mappedSize, posixName));
    }
}

SharedObject::~SharedObject()
{
    {
        std::lock_guard lock(Objects().mutex);
        Objects().objects.erase(this);
    }
    if (m_fd < 0) {
        ::munmap(m_data, m_size);
        return;
    }
    RangeLock(m_fd, kGuardByte, F_WRLCK, F_OFD_SETLKW);
    if (RangeLock(m_fd, kHolderByte, F_WRLCK, F_OFD_SETLK) == 0) { // no other holder
        struct stat info {};
        if (::fstat(m_fd, &info) == 0 && info.st_nlink > 0 && !(m_keep && m_keep()))
            ::shm_unlink(m_name.c_str());
    }
    // Mappings keep the open file description, and with it its locks, alive
    // (also in a child forked since): let go of them explicitly.
    struct flock all {};
    all.l_type = F_UNLCK;
    all.l_whence = SEEK_SET;
    all.l_len = 2;
    ::fcntl(m_fd, F_OFD_SETLK, &all);
    ::munmap(m_data, m_size);
    ::close(m_fd);
}

bool RemoveUnheldSharedObject(const std::string& posixName, const std::function<bool()>& keep)
{
    const int fd = ::shm_open(posixName.c_str(), O_RDWR, 0);
    if (fd < 0)
        return false;
    bool removed = false;
    // Waiting for whoever opens or closes it: when two processes sweep at
    // once, the one skipping an object the other is asking about could be
    // the last to see it unwanted. Nobody waits for anything while holding
    // a guard, so this cannot deadlock.
    if (RangeLock(fd, kGuardByte, F_WRLCK, F_OFD_SETLKW) == 0) {
        struct stat info {};
        if (::fstat(fd, &info) == 0 && info.st_nlink > 0 && !HasHolder(fd) && !(keep && keep()))
            removed = ::shm_unlink(posixName.c_str()) == 0;
        RangeLock(fd, kGuardByte, F_UNLCK, F_OFD_SETLK);
    }
    ::close(fd);
    return removed;
}

bool ReadHeldSharedObject(const std::string& posixName, void* destination, std::size_t size)
{
    const int fd = ::shm_open(posixName.c_str(), O_RDONLY, 0);
    if (fd < 0)
        return false;
    const bool read = HasHolder(fd) && ::pread(fd, destination, size, 0) == static_cast<ssize_t>(size);
    ::close(fd);
    return read;
}

bool IsSharedObjectHeld(const std::string& posixName)
{
    const int fd = ::shm_open(posixName.c_str(), O_RDONLY, 0);
    if (fd < 0)
        return false;
    const bool held = HasHolder(fd);
    ::close(fd);
    return held;
}

} // namespace vyk::kernel
