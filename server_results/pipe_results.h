#pragma once
// Cable and pipe lay results, published by the acquisition program in the
// result buffer "PIPE_RESULT" and carried unchanged to the remote displays.
//
// PipeHandlingResults, version 5 (1 to 4 are read and end after the catenary):
//   uint8 5, uint32 header value, CVYKTime (int32 1, int32 day, double
//   seconds), positions 1 to 4, string text, values 1 to 4 (doubles),
//   CatenaryResult, then in version 5 only: raw block 1 (128 bytes),
//   positions 5 to 7, parameter block (320 bytes), raw block 2 (136 bytes).
// A position item is uint8 1 and the 136 raw bytes of PipePosition. A new
// record is 1,658 bytes.
#include "core/serializable.h"
#include "core/vyk_time.h"
#include "server_results/anchor_results.h"
#include "server_results/catenary_results.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace Vyk::Pipe {

// The raw 136-byte time-stamped position: an anchor position record and two
// doubles more.
struct PipePosition
{
    Anchor::AnchorPosition position;
    double value10 = 0.0;
    double value11 = 0.0;
};

static_assert(sizeof(PipePosition) == 136);
static_assert(offsetof(PipePosition, position) == 0 && offsetof(PipePosition, value10) == 120 &&
              offsetof(PipePosition, value11) == 128);

// Every field but the reserved bytes. Never fails.
bool operator==(const PipePosition& a, const PipePosition& b);

// uint8 1 and the 136 bytes, reserved bytes as zeros. Never fails.
void WritePipePositionItem(IArchive& archive, const PipePosition& position);
// Throws IArchiveException: code 7 "PipePosition" for a version byte other
// than 1 (nothing else read), code 7 when the data ends first.
void ReadPipePositionItem(IArchive& archive, PipePosition& position);

class PipeHandlingResults : public ISerializable
{
public:
    static constexpr std::uint8_t kVersion = 5;
    static constexpr std::size_t kPositionCount = 7;
    static constexpr std::size_t kRawBlock1Size = 128;
    static constexpr std::size_t kParameterBlockSize = 320;
    static constexpr std::size_t kRawBlock2Size = 136;

    // A new record, with the producer's default parameter block.
    PipeHandlingResults();
    PipeHandlingResults(const PipeHandlingResults&) = default;
    PipeHandlingResults& operator=(const PipeHandlingResults&) = default;
    ~PipeHandlingResults() override = default;

    // Never fails.
    void serialize_to(IArchive& archive, unsigned flags) const override;
    // Throws IArchiveException: code 7 "PipeHandlingResults" for a version
    // outside 1 to 5 (nothing else read), code 7 "PipePosition" for a bad
    // position item, the catenary's and the time's errors, code 7 when the
    // data ends early. Fields read before a failure keep their values; a
    // version below 5 leaves the fields after the catenary as they were.
    void serialize_from(IArchive& archive) override;

    // Back to the new record, parameter block included. Never fails.
    void Reset() { *this = PipeHandlingResults(); }

    // Every field but the record's own time.
    bool operator==(const PipeHandlingResults& other) const;
    bool operator!=(const PipeHandlingResults& other) const { return !(*this == other); }

    std::uint32_t header_value = 0;
    CVYKTime time;
    std::array<PipePosition, kPositionCount> positions;
    std::string text;
    std::array<double, 4> values = {};
    Anchor::CatenaryResult catenary;
    std::array<std::uint8_t, kRawBlock1Size> raw_block1 = {};
    std::array<std::uint8_t, kParameterBlockSize> parameter_block = {};
    std::array<std::uint8_t, kRawBlock2Size> raw_block2 = {};
};

} // namespace Vyk::Pipe
