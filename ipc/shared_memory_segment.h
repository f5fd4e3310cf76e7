#pragma once
// One named block of shared memory that several processes open by the same name.
#include "platform/kernel/kernel_types.h"

#include <cstdint>
#include <string>

namespace Vyk {

class SharedMemorySegment
{
public:
    // Opens the segment, or creates it filled from initData (zeros when null).
    // An existing segment keeps its content. Size 0 gives an empty segment.
    // Throws std::runtime_error on failure.
    SharedMemorySegment(const std::string& name, std::uint64_t size, const std::uint8_t* initData);
    SharedMemorySegment(const SharedMemorySegment&) = delete;
    SharedMemorySegment& operator=(const SharedMemorySegment&) = delete;
    ~SharedMemorySegment();

    void Close();
    void* Data() { return m_view; }
    const void* Data() const { return m_view; }

private:
    HANDLE m_mapping = nullptr;
    void* m_view = nullptr;
};

} // namespace Vyk
