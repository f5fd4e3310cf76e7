// The event settings buffer set holding whatever another process left in
// its data segment, read as a display program reads it; what reads is
// published again by an owner of another set and must read back the same.
#include "ipc/suite/event_settings_buffer.h"
#include "ipc/tests/fuzz/raw_segment.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ipc_fuzz::UseOwnNamespace("event_settings_buffer");
    ipc_fuzz::RawSegmentWriter writer(EventSettingsBuffer::kName);
    if (!writer.Fill(data, size))
        return 0;
    EventSettingsBuffer reader;
    CEventingWrapperVector settings;
    if (!reader.Read(settings))
        return 0;

    EventSettingsBuffer again("VEvtSettingsAgain");
    again.Write(settings);
    CEventingWrapperVector read;
    if (!again.Read(read) || read.m_entries.size() != settings.m_entries.size() ||
        std::memcmp(&read.m_header, &settings.m_header, sizeof read.m_header) != 0)
        __builtin_trap();
    return 0;
}
