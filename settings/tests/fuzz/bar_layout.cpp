// Stored tool-bar layouts read from any bytes: refused, or checked against a
// frame of a few bars and written back to the same bytes.
#include "settings/bar_layout.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
class FuzzBarFrame : public IBarLayoutTarget {
public:
    bool HasBar(UINT id) const override { return id == 59419 || id == 100 || id == 101 || id == 59393; }
    bool IsStatusBar(UINT id) const override { return id == 59393; }
    void EnableBottomDocking(UINT) override {}
    bool Apply(const BarLayout&) override { return true; }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto layout = DeserializeBarLayout(data, size);
    if (!layout) return 0;
    FuzzBarFrame frame;
    IsDockStateValid(frame, *layout);
    if (SerializeBarLayout(*layout) != std::vector<std::uint8_t>(data, data + size)) std::abort();
    return 0;
}
