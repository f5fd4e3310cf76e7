#pragma once
// Current-profiler results as the acquisition program publishes them in
// "ADCP_RESULTS": an ordered map of profiles, each a raw 152-byte record
// followed by its raw 48-byte cells. Only the key, the cell count and the
// first byte of a new record mean anything here; the other bytes are the
// producer's and are carried unchanged.
#include "core/serializable.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace Vyk::Adcp {

struct AdcpProfile
{
    static constexpr std::size_t kSize = 152;
    static constexpr std::size_t kKeyOffset = 20;       // int32
    static constexpr std::size_t kCellCountOffset = 36; // uint32

    // A new profile: byte 0 is 1, every other byte 0.
    AdcpProfile() { bytes[0] = 1; }

    // Never fail.
    std::int32_t Key() const;
    void SetKey(std::int32_t key);
    std::uint32_t CellCount() const;
    void SetCellCount(std::uint32_t count);

    bool operator==(const AdcpProfile&) const = default;

    std::array<std::uint8_t, kSize> bytes{};
};
static_assert(sizeof(AdcpProfile) == AdcpProfile::kSize);
static_assert(AdcpProfile::kKeyOffset + 4 <= AdcpProfile::kSize);
static_assert(AdcpProfile::kCellCountOffset + 4 <= AdcpProfile::kSize);

struct AdcpCell
{
    static constexpr std::size_t kSize = 48;

    // A new cell: byte 0 is 1, every other byte 0.
    AdcpCell() { bytes[0] = 1; }

    bool operator==(const AdcpCell&) const = default;

    std::array<std::uint8_t, kSize> bytes{};
};
static_assert(sizeof(AdcpCell) == AdcpCell::kSize);

struct AdcpEntry
{
    AdcpProfile profile;
    std::vector<AdcpCell> cells;

    bool operator==(const AdcpEntry&) const = default;
};

// Ascending keys.
using AdcpResults = std::map<std::int32_t, AdcpEntry>;

class CAdcpResultsSerializer
{
public:
    // Version 1, the entry count, then each entry in ascending key order: its
    // profile with the cell count at offset 36 set to the number of cells the
    // entry holds, then those cells. Never fails.
    static void serialize_to(IArchive& archive, const AdcpResults& results);
    // Empties the map, then reads; each profile is followed by as many cells
    // as its offset 36 says, and a repeated key keeps the later entry. Throws
    // IArchiveException code 7 for a version other than 1 (the map stays
    // empty), for a count beyond the bytes left and for data that ends early;
    // entries read before the failure stay.
    static void serialize_from(IArchive& archive, AdcpResults& results);
};

} // namespace Vyk::Adcp
