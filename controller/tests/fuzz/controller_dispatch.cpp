// One message as the receive machine leaves it for the dispatch: the first 16
// input bytes are the header, the rest the payload (its length is the bytes
// present, as the receive machine guarantees). Everything the dispatch and
// the decoder do with a peer's bytes runs here: settings, data blocks into
// shared memory in a namespace of this process, time and version replies.
// The clock setter only records; this never sets the machine's clock.
#include "controller/controller_state.h"
#include "controller/socket_helper.h"
#include "controller/system_clock.h"
#include "link/message_header.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace controller_dispatch_fuzz {

class RecordingSetter : public IClockSetter
{
public:
    int SetSystemTime(const SYSTEMTIME& time) override
    {
        if (!IsValidSystemTime(time))
            std::abort(); // only checked times may reach the clock
        return 0;
    }
};

SocketHelper& Link()
{
    static SocketHelper* link = [] {
        const std::string space = "fzdispatch" + std::to_string(::getpid());
        ::setenv("VYK_IPC_NAMESPACE", space.c_str(), 1);
        CControllerState& state = *GetControllerState();
        state.m_maxMessageCount = 64;
        // Time replies reach the setter: the link was "made" to this address and port.
        state.m_enableTimeSync = 1;
        state.m_commandPort = 0;
        state.SetText(CControllerState::TextLocalVersion, "9.1");
        // Kept until exit, when the decoder removes what it made.
        static SocketHelper helper(state, std::make_shared<RecordingSetter>(),
                                   [] { return CVYKTime(2026, 1, 1, 12, 0, 0.0); });
        return &helper;
    }();
    return *link;
}

} // namespace controller_dispatch_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SocketHelper& link = controller_dispatch_fuzz::Link();
    std::uint8_t headerBytes[kMessageHeaderSize] = {};
    std::memcpy(headerBytes, data, size < kMessageHeaderSize ? size : kMessageHeaderSize);
    std::vector<std::uint8_t> payload;
    if (size > kMessageHeaderSize)
        payload.assign(data + kMessageHeaderSize, data + size);

    // A Server Settings message may have allowed time sync; keep it allowed
    // so every Alive reply with a time goes the whole way.
    GetControllerState()->m_serverAllowsTimeSync = 1;
    link.SetReceivedMessage(ReadMessageHeader(headerBytes), std::move(payload));
    link.DispatchMessage();

    // Bound what inputs leave behind: queued requests and data buffers.
    while (link.NextCommand())
        ;
    link.GetDecoder().Reset();
    return 0;
}
