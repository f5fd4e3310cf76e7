// GNSS position records, system definitions and old height definitions as
// an older setup hands them to the upkeep. The input is a list of entries,
// each: uint8 kind, uint16 size, int32 event link, then `size` bytes (fewer
// when the input ends). Kinds pick a header RecId (73, 164, 181, 199, 205,
// 258), a 776-byte system definition or a 1088-byte height definition; a
// record of any size must never be read past its end.
#include "projdb/computation/adj_def_list.h"
#include "projdb/definition_upkeep.h"
#include "projdb/header_list.h"
#include "projdb/node_defs.h"
#include "projdb/observation_defs.h"
#include "projdb/record_bytes.h"
#include "projdb/system_defs.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace projdb_upkeep_fuzz {

namespace rb = Vyk::RecordBytes;

constexpr int kGnssIds[] = {73, 164, 181, 199, 205, 258};
constexpr std::size_t kEntryHead = 7;

struct Entry
{
    int kind = 0;
    int link = -1;
    std::vector<std::uint8_t> bytes;
};

std::vector<Entry> ReadEntries(const std::uint8_t* data, std::size_t size)
{
    std::vector<Entry> entries;
    std::size_t at = 0;
    while (size - at >= kEntryHead && entries.size() < 64) {
        const rb::ConstBytes head(data + at, kEntryHead);
        Entry entry;
        entry.kind = rb::ReadUInt8(head, 0) % 8;
        const std::size_t length = std::min<std::size_t>(rb::ReadUInt16(head, 1), size - at - kEntryHead);
        entry.link = rb::ReadInt32(head, 3);
        entry.bytes.assign(data + at + kEntryHead, data + at + kEntryHead + length);
        at += kEntryHead + length;
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace projdb_upkeep_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace fz = projdb_upkeep_fuzz;
    CHdrList header;
    CSysDefList systems;
    CObsDefList observations;
    CNodeDefList nodes;
    TideStrategyContainer strategies;
    TideSourceContainer sources;
    CAdjDefList timeOuts;
    CHeightDefConverter converter(&nodes, &observations, &timeOuts, &strategies, &sources);

    for (const fz::Entry& entry : fz::ReadEntries(data, size)) {
        if (entry.kind < 6) {
            header.AddRecord(fz::kGnssIds[entry.kind], static_cast<int>(entry.bytes.size()), entry.bytes.data(),
                             entry.link);
        } else if (entry.kind == 6) {
            // A system definition: the record is always 776 bytes.
            std::uint8_t* record = systems.AppendNewRecord();
            std::copy_n(entry.bytes.begin(), std::min<std::size_t>(entry.bytes.size(), 776), record);
            UpgradeSystemDefinition(record);
            // Observations and nodes for the height definitions to find.
            std::uint8_t* obs = observations.AppendNewRecord();
            std::copy_n(entry.bytes.begin(), std::min<std::size_t>(entry.bytes.size(), 240), obs);
            std::uint8_t* node = nodes.AppendNewRecord();
            std::copy_n(entry.bytes.begin(), std::min<std::size_t>(entry.bytes.size(), 128), node);
        } else {
            converter.ConvertHeightDefinition(entry.bytes);
        }
    }
    ReplaceRetiredDriverCodes(systems);
    int number = 0;
    EnsureAsciiLoggerSystem(systems, number);

    UpgradeGnssRecords73(header);
    UpgradeGnssRecordsTo205(header);
    UpgradeGnssRecordsTo258(header);

    header.DeleteAll();
    systems.DeleteAll();
    observations.DeleteAll();
    nodes.DeleteAll();
    return 0;
}
