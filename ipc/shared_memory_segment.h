#pragma once
// One named block of shared memory that several processes open by the same name.
#include "platform/kernel/kernel_types.h"

#include <cstdint>
#include <functional>
#include <string>

namespace Vyk {

class SharedMemorySegment
{
public:
    // What becomes of a segment that exists but that no process holds any
    // more (its last holder died, or kept it: SetRetention): started afresh,
    // or kept as it is.
    enum class Stale { Reset, Keep };

    // Opens the segment, or creates it filled from initData (zeros when null).
    // An existing segment keeps its content (and its size, which may differ
    // from `size`). Size 0 gives an empty segment. Throws std::runtime_error
    // on failure.
    SharedMemorySegment(const std::string& name, std::uint64_t size, const std::uint8_t* initData,
                        Stale stale = Stale::Reset);
    SharedMemorySegment(const SharedMemorySegment&) = delete;
    SharedMemorySegment& operator=(const SharedMemorySegment&) = delete;
    ~SharedMemorySegment();

    // Asked as the segment closes when no other handle holds it: true keeps
    // it, unheld, for an opener with Stale::Keep (see
    // vyk::kernel::SetFileMappingRetention).
    void SetRetention(std::function<bool()> keep);
    void Close();
    void* Data() { return m_view; }
    const void* Data() const { return m_view; }
    // Bytes mapped; 0 when closed or empty.
    std::uint64_t Size() const { return m_size; }

private:
    HANDLE m_mapping = nullptr;
    void* m_view = nullptr;
    std::uint64_t m_size = 0;
};

} // namespace Vyk
