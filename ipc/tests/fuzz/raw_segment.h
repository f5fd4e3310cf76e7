#pragma once
// What the shared-memory fuzz targets share: a namespace of the
// fuzzing process alone, so that no real buffer is touched, and a handle
// that makes a buffer's data segment hold exactly the fuzz bytes, as a
// damaged, older or hostile writer could have left it.
#include "ipc/multi_ipc_buffer.h"
#include "platform/kernel/object_name.h"

#include <dirent.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace ipc_fuzz {

// Unlinks every /dev/shm entry of the current namespace, held or not.
inline void RemoveObjectsOfNamespace()
{
    const std::string prefix = vyk::kernel::PosixNamespacePrefix().substr(1);
    std::vector<std::string> names;
    if (DIR* folder = ::opendir("/dev/shm")) {
        while (const dirent* entry = ::readdir(folder)) {
            if (std::string_view(entry->d_name).starts_with(prefix))
                names.emplace_back(entry->d_name);
        }
        ::closedir(folder);
    }
    for (const std::string& name : names)
        ::unlink(("/dev/shm/" + name).c_str());
}

// Once per process, before the first object is opened. A namespace the run
// gave (the corpus replay's) is kept. The objects the target leaves open for
// its whole life are removed when the process exits, so neither a replay nor
// a fuzzing run leaves them in /dev/shm.
inline void UseOwnNamespace(const char* target)
{
    static const bool set = [target] {
        const char* given = std::getenv("VYK_IPC_NAMESPACE");
        if (given == nullptr || !std::string_view(given).starts_with("fuzz-")) {
            const std::string name = std::string("fuzz-") + target + "-" + std::to_string(::getpid());
            if (::setenv("VYK_IPC_NAMESPACE", name.c_str(), 1) != 0)
                return false;
        }
        return std::atexit(RemoveObjectsOfNamespace) == 0;
    }();
    if (!set)
        std::abort();
}

class RawSegmentWriter : public Vyk::MultiIPCBuffer
{
public:
    explicit RawSegmentWriter(const std::string& name) : Vyk::MultiIPCBuffer(name) {}

    // The data segment becomes these bytes (a new generation of their size,
    // at least one byte), under the exclusive lock.
    bool Fill(const std::uint8_t* data, std::size_t size)
    {
        if (size > 0xFFFFFFFFu || !ResizableIPCBuffer::LockExclusive(INFINITE))
            return false;
        Resize(static_cast<std::uint32_t>(size == 0 ? 1 : size));
        std::memset(m_data->Data(), 0, static_cast<std::size_t>(m_data->Size()));
        if (size != 0)
            std::memcpy(m_data->Data(), data, size);
        ResizableIPCBuffer::Unlock();
        return true;
    }
};

} // namespace ipc_fuzz
