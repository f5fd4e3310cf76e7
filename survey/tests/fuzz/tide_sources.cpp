// A tide source's archive: the first byte chooses the class (file or
// observation source), the rest is read as its archive. Whatever loads must
// write and read again to the same bytes, and equal its own copy.
#include "survey/tide_sources.h"
#include "survey/tide_strategies.h"

#include <cstdint>
#include <memory>
#include <sstream>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::unique_ptr<Vyk::Tides::CTideSourceBase> source;
    std::unique_ptr<Vyk::Tides::CTideSourceBase> again;
    if (data[0] & 1) {
        source = std::make_unique<Vyk::Tides::CTideSourceObservation>();
        again = std::make_unique<Vyk::Tides::CTideSourceObservation>();
    } else {
        source = std::make_unique<Vyk::Tides::CTideSourceFile>();
        again = std::make_unique<Vyk::Tides::CTideSourceFile>();
    }
    const std::vector<std::uint8_t> input(data + 1, data + size);
    if (!Vyk::FromByteVector(input, *source))
        return 0;
    std::ostringstream printed;
    source->Print(printed);
    const auto copy = source->Clone();
    if (!copy->IsSameInput(*source))
        __builtin_trap();

    std::vector<std::uint8_t> first;
    std::vector<std::uint8_t> second;
    if (!Vyk::ToByteVector(*source, first) || !Vyk::FromByteVector(first, *again) ||
        !Vyk::ToByteVector(*again, second) || first != second)
        __builtin_trap();
    return 0;
}
