// Tide sources and strategies as the tide settings archive holds them. The
// first byte chooses the reader: 0 a file source, 1 an observation source,
// anything else a strategy whose int32 type code follows, as the archive
// writes it ahead of each strategy; the rest is the object's archive.
// Whatever loads must write and read again to the same bytes.
#include "survey/tide_sources.h"
#include "survey/tide_strategies.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

namespace {

template <class T>
void CheckRoundTrip(const T& loaded, T& again)
{
    std::vector<std::uint8_t> first;
    std::vector<std::uint8_t> second;
    if (!Vyk::ToByteVector(loaded, first) || !Vyk::FromByteVector(first, again) ||
        !Vyk::ToByteVector(again, second) || first != second)
        __builtin_trap();
}

void FuzzSource(bool observation, const std::vector<std::uint8_t>& input)
{
    std::unique_ptr<Vyk::Tides::CTideSourceBase> source;
    std::unique_ptr<Vyk::Tides::CTideSourceBase> again;
    if (observation) {
        source = std::make_unique<Vyk::Tides::CTideSourceObservation>();
        again = std::make_unique<Vyk::Tides::CTideSourceObservation>();
    } else {
        source = std::make_unique<Vyk::Tides::CTideSourceFile>();
        again = std::make_unique<Vyk::Tides::CTideSourceFile>();
    }
    if (!Vyk::FromByteVector(input, *source))
        return;
    std::ostringstream printed;
    source->Print(printed);
    if (!source->Clone()->IsSameInput(*source))
        __builtin_trap();
    CheckRoundTrip<Vyk::Tides::CTideSourceBase>(*source, *again);
}

void FuzzStrategy(const std::uint8_t* data, std::size_t size)
{
    std::int32_t model = 0;
    if (size < sizeof model)
        return;
    std::memcpy(&model, data, sizeof model);
    auto strategy = Vyk::Tides::CreateTideStrategy(model);
    if (!strategy)
        return;
    const std::vector<std::uint8_t> input(data + sizeof model, data + size);
    if (!Vyk::FromByteVector(input, *strategy))
        return;
    if (strategy->GetModel() != model)
        __builtin_trap();
    strategy->Clone()->IsEqual(*strategy);
    auto again = Vyk::Tides::CreateTideStrategy(model);
    CheckRoundTrip<Vyk::Tides::CTideStrategyBase>(*strategy, *again);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    if (data[0] < 2)
        FuzzSource(data[0] == 1, std::vector<std::uint8_t>(data + 1, data + size));
    else
        FuzzStrategy(data + 1, size - 1);
    return 0;
}
