#pragma once
// The tool-bar layout of a frame window as the settings providers store it:
// one entry per bar (its id, whether it is shown and floats, and the ids of
// the bars docked in it) and the frame's own layout bytes, which only the
// window library that wrote them reads. The stored form is ours: a header
// "VYKB", a version, the entries and the bytes, little-endian.
#include "platform/win/win_types.h"

#include <cstdint>
#include <optional>
#include <vector>

struct BarLayoutEntry {
    UINT barId = 0;
    bool visible = true;
    bool floating = false;
    // Ids of the bars docked in this one, in order; 0 marks a row break. A
    // value above 0xFFFF names the bar of its low 16 bits.
    std::vector<DWORD> dockedBarIds;

    bool operator==(const BarLayoutEntry&) const = default;
};

struct BarLayout {
    std::vector<BarLayoutEntry> bars;
    std::vector<std::uint8_t> frameState;

    bool operator==(const BarLayout&) const = default;
};

// The frame a layout is checked against and applied to.
class IBarLayoutTarget {
public:
    virtual ~IBarLayoutTarget() = default;
    virtual bool HasBar(UINT barId) const = 0;
    virtual bool IsStatusBar(UINT barId) const = 0;
    // Lets a status bar named by a layout dock at the bottom edge.
    virtual void EnableBottomDocking(UINT barId) = 0;
    // Applies a layout that passed IsDockStateValid; false when it could not.
    virtual bool Apply(const BarLayout& layout) = 0;
};

// The most bars one entry may name as docked in it.
inline constexpr std::size_t kMaxDockedBars = 256;

// Whether a layout may be applied to the target: no bar twice, at most 256
// docked ids per entry, every bar present unless it floated, every docked id
// present. Status bars the layout names are enabled for bottom docking on the
// way. An empty layout is valid.
bool IsDockStateValid(IBarLayoutTarget& target, const BarLayout& layout);

std::vector<std::uint8_t> SerializeBarLayout(const BarLayout& layout);
// None for bytes that are not a whole layout of a known version; never
// allocates more than the bytes can hold.
std::optional<BarLayout> DeserializeBarLayout(const std::uint8_t* data, std::size_t size);
