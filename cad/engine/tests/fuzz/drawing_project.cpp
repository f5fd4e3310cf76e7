// A project file from outside: the reader either refuses it with a status or
// gives a model whose bytes read back into a model of the same bytes.
// Each input is read twice: as it is, and with its checksum made right, so
// that mutations reach the chunk reader behind the CRC.
#include "cad/engine/engine_status.h"
#include "cad/engine/project_file.h"

#include <boost/crc.hpp>

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace {

void DrawingFuzzRead(std::span<const std::uint8_t> bytes) {
    namespace de = Vyk::drawing_engine;
    de::ProjectModel model;
    if (de::ReadProjectBytes(bytes, model) != de::kOk)
        return;
    // Compared as bytes: a NaN read from the file is never equal to itself.
    const std::vector<std::uint8_t> written = de::WriteProjectBytes(model);
    de::ProjectModel again;
    if (de::ReadProjectBytes(written, again) != de::kOk || de::WriteProjectBytes(again) != written)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    DrawingFuzzRead(std::span<const std::uint8_t>(data, size));
    if (size >= 4) {
        std::vector<std::uint8_t> fixed(data, data + size);
        boost::crc_32_type crc;
        crc.process_bytes(fixed.data(), size - 4);
        const std::uint32_t sum = crc.checksum();
        std::memcpy(fixed.data() + size - 4, &sum, 4);
        DrawingFuzzRead(fixed);
    }
    return 0;
}
