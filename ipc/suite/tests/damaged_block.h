#pragma once
// The ways a damaged, older or hostile writer can leave a buffer so that a
// block, as its descriptor and the header describe it, no longer lies inside
// the mapped segment. Readers of the suite's buffers must refuse each.
#include "ipc/ipc_buffer_layout.h"
#include "ipc/named_ipc_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace suite_testing {

struct sBlockDamage
{
    const char* what;
    void (*apply)(Vyk::MultiIPCBuffer& buffer, std::uint32_t index);
};

inline const std::vector<sBlockDamage>& BlockDamages()
{
    static const std::vector<sBlockDamage> damages = {
        {"size of 2 GB", [](Vyk::MultiIPCBuffer& b, std::uint32_t i) { b.GetDescriptor(i).size = 0x7FFFFFFF; }},
        {"size one byte past the segment",
         [](Vyk::MultiIPCBuffer& b, std::uint32_t i) {
             Vyk::IpcBlockDescriptor& d = b.GetDescriptor(i);
             d.size = b.GetStoredSize() - b.GetDataAreaOffset() - d.dataOffset + 1;
         }},
        {"offset past the segment",
         [](Vyk::MultiIPCBuffer& b, std::uint32_t i) { b.GetDescriptor(i).dataOffset = 0xFFFFFF00u; }},
        {"record larger than the block",
         [](Vyk::MultiIPCBuffer& b, std::uint32_t i) {
             Vyk::IpcBlockDescriptor& d = b.GetDescriptor(i);
             d.recordSize = d.size + 1;
         }},
        {"block count past the segment",
         [](Vyk::MultiIPCBuffer& b, std::uint32_t) {
             // The header sits right in front of the first descriptor.
             auto* descriptors = reinterpret_cast<std::uint8_t*>(&b.GetDescriptor(0));
             reinterpret_cast<Vyk::IpcBufferHeader*>(descriptors - sizeof(Vyk::IpcBufferHeader))->blockCount =
                 0x40000000u;
         }},
    };
    return damages;
}

// Applies the damage to block `index` (from 0) of the named buffer, as its owner.
inline void DamageBlock(const CString& name, std::uint32_t index, const sBlockDamage& damage)
{
    CNamedIpcBuffer writer(name, 1);
    ASSERT_TRUE(writer.Lock()) << damage.what;
    damage.apply(writer.Buffer(), index);
    writer.Unlock();
}

} // namespace suite_testing
