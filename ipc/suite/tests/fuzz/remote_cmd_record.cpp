// One remote-command record, whatever its fields hold (a time of any day or
// none, any command, payload and value), sent straight and through the
// queue, and received: what arrives is what was sent.
#include "ipc/suite/remote_cmd.h"
#include "ipc/tests/fuzz/raw_segment.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

void CheckArrived(CRemoteCmd& receiver, const CRemoteCmd::sCmdData& sent)
{
    CRemoteCmd::sCmdData received{};
    if (receiver.Receive(&received) == 0)
        return;
    if (received.command != sent.command || received.value != sent.value ||
        std::memcmp(received.payload, sent.payload, sizeof sent.payload) != 0)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ipc_fuzz::UseOwnNamespace("remote_cmd_record");
    CRemoteCmd::sCmdData record{};
    std::memcpy(&record, data, std::min(size, sizeof record));

    CRemoteCmd sender;
    if (!sender.Create())
        return 0;
    CRemoteCmd receiver;
    if (!receiver.Open())
        return 0;
    sender.WriteCommand(record);
    CheckArrived(receiver, record);

    sender.PostCommand(record.command, record.time, record.payload);
    sender.Send();
    CRemoteCmd::sCmdData posted = record;
    posted.value = 0;
    CheckArrived(receiver, posted);
    return 0;
}
