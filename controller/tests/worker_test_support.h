#pragma once
// The worker in tests: a settings payload as the server sends it, and the
// worker's display cycle on a clock the test moves.
#include "controller/worker.h"
#include "link/message_header.h"

#include <cstdint>
#include <vector>

namespace tallyvane_testing {

inline std::vector<std::uint8_t> Int32Bytes(std::int32_t value)
{
    std::vector<std::uint8_t> bytes(4);
    wire::PutInt32Le(bytes.data(), value);
    return bytes;
}

// A settings payload as the server sends it: the command slot (block 1 of
// 40-byte records), the recording state (block 2) and spare blocks.
inline std::vector<std::uint8_t> SettingsPayload(int recordState, int blockCount)
{
    std::vector<std::uint8_t> out;
    for (int number = 1; number <= blockCount; ++number) {
        BlockDescriptor descriptor;
        SetBufferName(descriptor, "SETT");
        descriptor.blockNumber = number;
        descriptor.blockCount = blockCount;
        std::vector<std::uint8_t> data;
        if (number == 1) {
            descriptor.blockId = 1;
            descriptor.recordSize = 40;
            data.assign(400, 0);
        } else if (number == 2) {
            descriptor.blockId = 96;
            descriptor.recordSize = 4;
            data = Int32Bytes(recordState);
        } else {
            descriptor.blockId = 200 + number;
            descriptor.recordSize = 8;
            data.assign(8, static_cast<std::uint8_t>(number));
        }
        descriptor.blockSize = static_cast<std::int32_t>(data.size());
        descriptor.recordsFilled = static_cast<std::int32_t>(data.size()) / descriptor.recordSize;
        descriptor.dataLength = static_cast<std::int32_t>(data.size());
        AppendBlockDescriptor(out, descriptor);
        out.insert(out.end(), data.begin(), data.end());
    }
    return out;
}

// The worker's display cycle on a clock the test moves, a second a step.
class SteppedWorker : public CWorker
{
public:
    using CWorker::CWorker;
    void Step()
    {
        m_clock += 1.0;
        DMUpdate();
    }

protected:
    double MonotonicSeconds() const override { return m_clock; }

private:
    double m_clock = 100.0;
};

} // namespace tallyvane_testing
