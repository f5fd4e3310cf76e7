// Request bytes as a controller's request connection delivers them, in two
// receives split at the first byte's position: framing, dispatch, remote
// commands and the version check, without sockets.
#include "server/receive_helper.h"
#include "server/server_app.h"
#include "server/server_messages.h"
#include "server/server_state.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace brimlode_requests_fuzz {

struct Setup
{
    Setup()
    {
        ::setenv("VYK_IPC_NAMESPACE", ("fuzzreq" + std::to_string(::getpid())).c_str(), 1);
        RegisterBrimlodeStringResources();
    }
};

} // namespace brimlode_requests_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Statics are built once, in this order, so the namespace variable, made distinct per process
    // by the pid, is set before the state and the app are constructed.
    static brimlode_requests_fuzz::Setup setup;
    static CServerState state;
    static CBrimlodeApp app;
    if (size == 0)
        return 0;
    state.remoteControl = data[0] & 1;
    state.showHostNames = (data[0] & 2) != 0;
    state.version = "8.0.1";
    ReceiveHelper receive(nullptr, &state, &app);
    CRxRequestClient client(1500);
    client.address = "127.0.0.1";
    client.hostName = "127.0.0.1";
    client.port = 50000;
    // The upper six bits give the first receive 0 to 63 bytes, capped at what follows the selector
    // byte. With size 10 and data[0] 13, split is 4: 3 bytes, then 6. Size 1 gives two empty
    // receives.
    const std::size_t split = 1 + std::min<std::size_t>(data[0] >> 2, size - 1);
    const std::uint8_t* parts[2] = {data + 1, data + split};
    const std::size_t lengths[2] = {split - 1, size - split};
    // A dispatch that leaves the state at 14 keeps the second part from being delivered.
    for (int part = 0; part < 2 && client.state != 14; ++part) {
        client.reassembler.Append(parts[part], lengths[part]);
        client.messageBuffer.insert(client.messageBuffer.end(), parts[part], parts[part] + lengths[part]);
        client.state = 15;
        receive.DispatchMessages(client);
    }
    // The state and app outlive this input, so what it queued is dropped before the next one.
    state.remoteCommandWriter.ClearQueue();
    app.TakeNotifications();
    ClearServerMessages();
    return 0;
}
