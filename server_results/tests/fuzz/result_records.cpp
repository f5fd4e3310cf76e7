// The readers of the result and settings payloads over arbitrary bytes. The
// first byte picks the reader (an index into kReaders; others do nothing), the
// rest is the payload. A reader may fail only with the archive's exception;
// what it read is written back and read again, which must succeed.
#include "core/byte_vector_archive.h"
#include "server_results/adcp_results.h"
#include "server_results/anchor_results.h"
#include "server_results/catenary_results.h"
#include "server_results/fls_results.h"
#include "server_results/monitor_results.h"
#include "server_results/pipe_results.h"
#include "server_results/tide_results.h"
#include "server_results/tide_settings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace result_records_fuzz {

using Bytes = std::vector<std::uint8_t>;

// Reads a record of type T from the payload; when that succeeds, its written
// form must read back.
template <typename T> void ReadRecord(Bytes& payload)
{
    T record;
    try {
        Vyk::ByteVectorArchive archive(payload);
        record.serialize_from(archive);
    } catch (const Vyk::IArchiveException&) {
        return;
    }
    Bytes written;
    Vyk::ByteVectorArchive out(written);
    record.serialize_to(out, 0);
    T again;
    Vyk::ByteVectorArchive in(written);
    again.serialize_from(in); // an exception here is a fault
}

void ReadAdcp(Bytes& payload)
{
    Vyk::Adcp::AdcpResults results;
    try {
        Vyk::ByteVectorArchive archive(payload);
        Vyk::Adcp::CAdcpResultsSerializer::serialize_from(archive, results);
    } catch (const Vyk::IArchiveException&) {
        return;
    }
    Bytes written;
    Vyk::ByteVectorArchive out(written);
    Vyk::Adcp::CAdcpResultsSerializer::serialize_to(out, results);
    Vyk::Adcp::AdcpResults again;
    Vyk::ByteVectorArchive in(written);
    Vyk::Adcp::CAdcpResultsSerializer::serialize_from(in, again);
    if (again != results)
        std::abort();
}

using Reader = void (*)(Bytes&);

// Append new readers at the end: the seeds name their reader by index.
constexpr Reader kReaders[] = {
    ReadRecord<Vyk::Tides::CTideSettingsContainer>,        // 0
    ReadRecord<Vyk::Monitor::CMonitorResultsCollection>,   // 1
    ReadAdcp,                                              // 2
    ReadRecord<Vyk::Tides::CTideStrategyResultsContainer>, // 3
    ReadRecord<Vyk::Tides::CTideSourceResultsContainer>,   // 4
    ReadRecord<Vyk::Anchor::CatenaryResult>,               // 5
    ReadRecord<Vyk::Anchor::AnchorHandlingResults>,        // 6
    ReadRecord<Vyk::Pipe::PipeHandlingResults>,            // 7
    ReadRecord<Vyk::FlsResult::FlsResultsContainer>,       // 8
};

} // namespace result_records_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace f = result_records_fuzz;
    if (size == 0 || data[0] >= std::size(f::kReaders))
        return 0;
    f::Bytes payload(data + 1, data + size);
    f::kReaders[data[0]](payload);
    return 0;
}
