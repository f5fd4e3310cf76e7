/*
 * Stores current-profiler results in an archive and reads them back. Profiles and cells stay raw
 * byte records: the accessors decode or patch just the key and the cell count in place, and the
 * rest passes through untouched. The serializer walks the map when writing and rebuilds it from
 * the profiles' own bytes when reading, so the cell count in each profile is what keeps the stream
 * in step.
 */
#include "server_results/adcp_results.h"

#include "projdb/record_bytes.h"
#include "server_results/archive_bounds.h"

namespace Vyk::Adcp {

namespace adcp_results_detail {

constexpr std::int32_t kVersion = 1;

} // namespace adcp_results_detail

std::int32_t AdcpProfile::Key() const
{
    return RecordBytes::ReadInt32(bytes, kKeyOffset);
}

void AdcpProfile::SetKey(std::int32_t key)
{
    RecordBytes::WriteInt32(bytes, kKeyOffset, key);
}

std::uint32_t AdcpProfile::CellCount() const
{
    return RecordBytes::ReadUInt32(bytes, kCellCountOffset);
}

void AdcpProfile::SetCellCount(std::uint32_t count)
{
    RecordBytes::WriteUInt32(bytes, kCellCountOffset, count);
}

void CAdcpResultsSerializer::serialize_to(IArchive& archive, const AdcpResults& results)
{
    archive.WriteInt32(adcp_results_detail::kVersion);
    archive.WriteUInt32(static_cast<std::uint32_t>(results.size()));
    // The map key itself is not written. The reader takes it from the profile bytes, so an entry
    // comes back under profile.Key(), whatever key it was stored under here.
    for (const auto& [key, entry] : results) {
        // Readers go by the profile's count, so it must say what follows.
        AdcpProfile profile = entry.profile;
        profile.SetCellCount(static_cast<std::uint32_t>(entry.cells.size()));
        archive.WriteBytes(profile.bytes.data(), AdcpProfile::kSize);
        for (const auto& cell : entry.cells)
            archive.WriteBytes(cell.bytes.data(), AdcpCell::kSize);
    }
}

void CAdcpResultsSerializer::serialize_from(IArchive& archive, AdcpResults& results)
{
    results.clear();
    std::int32_t version = 0;
    archive.ReadInt32(version);
    if (version != adcp_results_detail::kVersion)
        ThrowUnsupportedVersion(archive, "Vyk::Adcp::CAdcpResultsSerializer::serialize_from");
    std::uint32_t count = 0;
    archive.ReadUInt32(count);
    // No check of the count up front: the map grows one read entry at a time,
    // and the entries read before a short payload fails stay.
    for (std::uint32_t i = 0; i < count; ++i) {
        AdcpProfile profile;
        archive.ReadBytes(profile.bytes.data(), AdcpProfile::kSize);
        const std::uint32_t cellCount = profile.CellCount();
        // With 480 bytes known to be left, a count of 10 cells of 48 bytes passes and 11 throws,
        // before anything is reserved.
        Results::RequireBytesForCount(archive, cellCount, AdcpCell::kSize);
        std::vector<AdcpCell> cells;
        cells.reserve(Results::ReserveForCount(archive, cellCount));
        for (std::uint32_t c = 0; c < cellCount; ++c) {
            AdcpCell cell;
            archive.ReadBytes(cell.bytes.data(), AdcpCell::kSize);
            cells.push_back(cell);
        }
        // The entry is created only after its last cell was read, so a failure above leaves no
        // half-filled entry in the map.
        AdcpEntry& entry = results[profile.Key()];
        entry.profile = profile;
        entry.cells = std::move(cells);
    }
}

} // namespace Vyk::Adcp
