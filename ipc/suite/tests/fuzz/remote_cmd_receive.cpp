// The remote-command buffer holding whatever another process left in its
// data segment, read by the receiver.
#include "ipc/suite/remote_cmd.h"
#include "ipc/tests/fuzz/raw_segment.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ipc_fuzz::UseOwnNamespace("remote_cmd_receive");
    CRemoteCmd receiver;
    ipc_fuzz::RawSegmentWriter writer(receiver.GetBufferName().GetString());
    if (!writer.Fill(data, size) || !receiver.Open())
        return 0;
    receiver.IsCommandPending();
    CRemoteCmd::sCmdData record{};
    receiver.Receive(&record);
    // Nothing new: the second read refuses.
    if (receiver.Receive(&record) != 0)
        __builtin_trap();
    return 0;
}
