// The readers of the monitor settings and shared display files payloads over
// arbitrary bytes. The first byte picks the reader (0 monitor settings, 1
// shared display files; others do nothing), the rest is the payload. A reader
// may fail only with the archive's exception; what it read is written back
// and read again, which must succeed and give the same bytes once more.
#include "core/byte_vector_archive.h"
#include "server_results/monitor_settings.h"
#include "server_results/shared_display_files.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace display_payloads_fuzz {

using Bytes = std::vector<std::uint8_t>;

Bytes Written(const Vyk::ISerializable& record)
{
    Bytes bytes;
    Vyk::ByteVectorArchive archive(bytes);
    record.serialize_to(archive, 0);
    return bytes;
}

template <typename T>
void ReadPayload(Bytes& payload)
{
    T record;
    try {
        Vyk::ByteVectorArchive archive(payload);
        record.serialize_from(archive);
    } catch (const Vyk::IArchiveException&) {
        return;
    }
    Bytes written = Written(record);
    T again;
    Vyk::ByteVectorArchive in(written);
    again.serialize_from(in); // an exception here is a fault
    if (in.ReadPosition() != written.size() || Written(again) != written)
        std::abort();
}

} // namespace display_payloads_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace f = display_payloads_fuzz;
    if (size == 0)
        return 0;
    f::Bytes payload(data + 1, data + size);
    switch (data[0]) {
    case 0: f::ReadPayload<Vyk::Monitor::CMonitorSettingsCollection>(payload); break;
    case 1: f::ReadPayload<Vyk::SharedDisplayFiles::SharedFilesCollection>(payload); break;
    default: break;
    }
    return 0;
}
