// A tide strategy as the tide settings archive holds it: its int32 type code,
// then its archive. Whatever loads must write and read again to the same
// bytes.
#include "survey/tide_strategies.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::int32_t model = 0;
    if (size < sizeof model)
        return 0;
    std::memcpy(&model, data, sizeof model);
    auto strategy = Vyk::Tides::CreateTideStrategy(model);
    if (!strategy)
        return 0;
    const std::vector<std::uint8_t> input(data + sizeof model, data + size);
    if (!Vyk::FromByteVector(input, *strategy))
        return 0;
    if (strategy->GetModel() != model)
        __builtin_trap();
    const auto copy = strategy->Clone();
    copy->IsEqual(*strategy);

    auto again = Vyk::Tides::CreateTideStrategy(model);
    std::vector<std::uint8_t> first;
    std::vector<std::uint8_t> second;
    if (!Vyk::ToByteVector(*strategy, first) || !Vyk::FromByteVector(first, *again) ||
        !Vyk::ToByteVector(*again, second) || first != second)
        __builtin_trap();
    return 0;
}
