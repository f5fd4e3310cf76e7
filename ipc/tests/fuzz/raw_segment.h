#pragma once
// What the shared-memory fuzz targets share: a namespace of the
// fuzzing process alone, so that no real buffer is touched, and a handle
// that makes a buffer's data segment hold exactly the fuzz bytes, as a
// damaged, older or hostile writer could have left it.
#include "ipc/multi_ipc_buffer.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace ipc_fuzz {

// Once per process, before the first object is opened.
inline void UseOwnNamespace(const char* target)
{
    static const bool set = [target] {
        const std::string name = std::string("fuzz-") + target + "-" + std::to_string(::getpid());
        return ::setenv("VYK_IPC_NAMESPACE", name.c_str(), 1) == 0;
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
