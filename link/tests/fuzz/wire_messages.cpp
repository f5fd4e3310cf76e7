// A byte stream from a peer, cut into arbitrary reads: the first input byte
// chooses the cuts, the rest is the stream. The reassembler must hand out the
// same messages however the stream is cut, and every block list in them is
// walked without reading past the payload.
#include "link/message_header.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace wire_messages_fuzz {

struct Taken
{
    MessageHeader header;
    std::vector<std::uint8_t> payload;
};

// A cap well above the link's largest requests, small enough that the fuzzer
// cannot grow the buffer by announcing lengths it never sends.
constexpr std::int32_t kCap = 1 << 16;

void WalkPayload(const Taken& message)
{
    std::size_t sum = 0;
    for (const bool stopAtEnd : {true, false}) {
        WalkBlockList(
            message.payload.data(), message.payload.size(),
            [&](const BlockListEntry& entry) {
                if (entry.dataSize > static_cast<std::size_t>(entry.descriptor.dataLength))
                    std::abort();
                if (entry.data < message.payload.data() ||
                    entry.data + entry.dataSize > message.payload.data() + message.payload.size())
                    std::abort();
                for (std::size_t i = 0; i < entry.dataSize; ++i)
                    sum += entry.data[i];
                sum += ReadDescriptorBufferName(entry.descriptorBytes).size();
                return true;
            },
            stopAtEnd);
    }
    if (sum == 0x7FFFFFFF)
        std::abort(); // keeps the reads from being optimised away
}

// Feeds stream in reads whose sizes come from seed (seed 0: one read).
std::vector<Taken> Reassemble(const std::uint8_t* stream, std::size_t size, unsigned seed, bool& failed)
{
    MessageReassembler reassembler(kCap);
    std::vector<Taken> out;
    std::size_t position = 0;
    unsigned state = seed * 2654435761u + 1;
    while (position < size) {
        std::size_t chunk = size - position;
        if (seed != 0) {
            state = state * 1103515245u + 12345u;
            chunk = std::min<std::size_t>(chunk, 1 + (state >> 16) % 40);
        }
        reassembler.Append(stream + position, chunk);
        position += chunk;
        if (reassembler.MissingBytes() > static_cast<std::size_t>(kCap) + kMessageHeaderSize)
            std::abort();
        for (;;) {
            Taken taken;
            const auto result = reassembler.Next(taken.header, taken.payload);
            if (result != MessageReassembler::Result::Message)
                break;
            if (taken.payload.size() != static_cast<std::size_t>(taken.header.length))
                std::abort();
            out.push_back(std::move(taken));
        }
        if (reassembler.BufferedBytes() > size)
            std::abort();
    }
    failed = reassembler.Failed();
    return out;
}

} // namespace wire_messages_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace wire_messages_fuzz;
    if (size == 0)
        return 0;
    bool wholeFailed = false;
    bool cutFailed = false;
    const std::vector<Taken> whole = Reassemble(data + 1, size - 1, 0, wholeFailed);
    const std::vector<Taken> cut = Reassemble(data + 1, size - 1, data[0] | 1u, cutFailed);
    if (whole.size() != cut.size() || wholeFailed != cutFailed)
        std::abort();
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (whole[i].payload != cut[i].payload || whole[i].header.type != cut[i].header.type ||
            whole[i].header.settingsId != cut[i].header.settingsId)
            std::abort();
        WalkPayload(whole[i]);
    }
    // The walk also meets payloads that no header framed.
    WalkPayload(Taken{MessageHeader{}, std::vector<std::uint8_t>(data + 1, data + size)});
    (void)command_name(whole.empty() ? 0 : whole.front().header.type);
    return 0;
}
