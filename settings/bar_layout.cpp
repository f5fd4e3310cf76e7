/*
 * Turns a tool-bar layout into a block of bytes and back, and checks a layout against the frame it
 * is meant for. Writing and reading share one field order, so a change to either side needs the
 * same change in the other and a new version number. Reading goes through a bounds-checked cursor
 * and gives up at the first field that does not fit. It judges only the form of the bytes, so a
 * parsed layout still has to pass IsDockStateValid before it is applied.
 */
#include "settings/bar_layout.h"

#include <cstring>
#include <set>

namespace {
constexpr char kBarLayoutMagic[4] = {'V', 'Y', 'K', 'B'};
constexpr std::uint32_t kBarLayoutVersion = 1;
// Fixed bytes of one entry: id, visible, floating, docked count.
constexpr std::size_t kBarEntryFixedSize = 4 + 1 + 1 + 4;

// Shifting makes the lowest byte come first whatever the byte order of the machine: 0x01020304 is
// written as 04 03 02 01.
void PutBarU32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A cursor over bytes it does not own, which must outlive it. Each read checks Left() first and
// moves m_at only on success, so m_at never passes m_size and the subtraction in Left() cannot
// wrap.
class BarLayoutReader {
public:
    BarLayoutReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    std::size_t Left() const { return m_size - m_at; }
    bool U8(std::uint8_t& v)
    {
        if (Left() < 1) return false;
        v = m_data[m_at++];
        return true;
    }
    bool U32(std::uint32_t& v)
    {
        if (Left() < 4) return false;
        v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(m_data[m_at + i]) << (8 * i);
        m_at += 4;
        return true;
    }
    bool Bytes(void* out, std::size_t n)
    {
        if (Left() < n) return false;
        // An empty vector may hand over a null pointer, which memcpy must not get even for zero
        // bytes.
        if (n) std::memcpy(out, m_data + m_at, n);
        m_at += n;
        return true;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};
} // namespace

bool IsDockStateValid(IBarLayoutTarget& target, const BarLayout& layout)
{
    std::set<UINT> seen;
    for (const BarLayoutEntry& entry : layout.bars) {
        if (!seen.insert(entry.barId).second) return false;
        if (entry.dockedBarIds.size() > kMaxDockedBars) return false;
        if (!target.HasBar(entry.barId)) {
            // A missing bar is tolerated when it floated, but its docked ids are still checked
            // below.
            if (!entry.floating) return false;
        } else if (target.IsStatusBar(entry.barId)) {
            target.EnableBottomDocking(entry.barId);
        }
        for (DWORD docked : entry.dockedBarIds) {
            if (docked == 0) continue;
            // Only the low 16 bits name the bar: 0x1E801 is looked up as 0xE801.
            if (!target.HasBar(docked & 0xFFFFu)) return false;
        }
    }
    return true;
}

std::vector<std::uint8_t> SerializeBarLayout(const BarLayout& layout)
{
    std::vector<std::uint8_t> out(std::begin(kBarLayoutMagic), std::end(kBarLayoutMagic));
    PutBarU32(out, kBarLayoutVersion);
    PutBarU32(out, static_cast<std::uint32_t>(layout.bars.size()));
    for (const BarLayoutEntry& entry : layout.bars) {
        PutBarU32(out, entry.barId);
        out.push_back(entry.visible ? 1 : 0);
        out.push_back(entry.floating ? 1 : 0);
        PutBarU32(out, static_cast<std::uint32_t>(entry.dockedBarIds.size()));
        for (DWORD id : entry.dockedBarIds)
            PutBarU32(out, id);
    }
    PutBarU32(out, static_cast<std::uint32_t>(layout.frameState.size()));
    out.insert(out.end(), layout.frameState.begin(), layout.frameState.end());
    return out;
}

std::optional<BarLayout> DeserializeBarLayout(const std::uint8_t* data, std::size_t size)
{
    BarLayoutReader in(data, size);
    char magic[4];
    std::uint32_t version = 0, count = 0;
    if (!in.Bytes(magic, 4) || std::memcmp(magic, kBarLayoutMagic, 4) != 0) return std::nullopt;
    if (!in.U32(version) || version != kBarLayoutVersion) return std::nullopt;
    // Each entry takes at least 10 bytes, so 25 bytes left allow a count of 2 at most. This bounds
    // the reserve below.
    if (!in.U32(count) || count > in.Left() / kBarEntryFixedSize) return std::nullopt;
    BarLayout layout;
    layout.bars.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        BarLayoutEntry entry;
        std::uint8_t visible = 0, floating = 0;
        std::uint32_t docked = 0;
        if (!in.U32(entry.barId) || !in.U8(visible) || !in.U8(floating) || !in.U32(docked)) return std::nullopt;
        // The docked count is held against the bytes left before the resize, so the U32 calls in
        // the loop below cannot fail and their result is not looked at.
        if (visible > 1 || floating > 1 || docked > in.Left() / 4) return std::nullopt;
        entry.visible = visible != 0;
        entry.floating = floating != 0;
        entry.dockedBarIds.resize(docked);
        for (DWORD& id : entry.dockedBarIds) {
            std::uint32_t v = 0;
            in.U32(v);
            id = v;
        }
        layout.bars.push_back(std::move(entry));
    }
    std::uint32_t stateSize = 0;
    // The frame bytes must fill the rest exactly; both a cut block and trailing bytes are refused.
    if (!in.U32(stateSize) || stateSize != in.Left()) return std::nullopt;
    layout.frameState.resize(stateSize);
    in.Bytes(layout.frameState.data(), stateSize);
    return layout;
}
