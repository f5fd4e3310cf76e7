/*
 * Gives the exchange its shared services: dispatch to a context's foreign format handler, a
 * process-wide log sink, and colour matching. DgnIn and DgnOut go through GetForeignFormats, which
 * falls back to base class methods that refuse, so callers get a status even when no handler is
 * set. The colour functions turn palette or ACI numbers into 0xRRGGBB and back, searching by
 * squared distance.
 */
#include "cad/exchange/cad_exchange.h"

#include "cad/exchange/exchange_internal.h"

#include <dl_codes.h>

#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>

namespace Vyk::cad_exchange {

namespace {

constexpr std::array<std::uint32_t, 16> kExchangePalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

std::mutex g_exchangeMutex;
LogLine g_exchangeLog;

long ExchangeColourDistance(std::uint32_t a, std::uint32_t b)
{
    // Channels become signed before the subtraction, since unsigned differences would wrap. Bits
    // above the low 24 are ignored, and the largest sum, 3 * 255 * 255 = 195075, fits a 32-bit
    // long.
    const long dr = static_cast<long>((a >> 16) & 0xFF) - static_cast<long>((b >> 16) & 0xFF);
    const long dg = static_cast<long>((a >> 8) & 0xFF) - static_cast<long>((b >> 8) & 0xFF);
    const long db = static_cast<long>(a & 0xFF) - static_cast<long>(b & 0xFF);
    return dr * dr + dg * dg + db * db;
}

} // namespace

std::int32_t ForeignFormats::DwgIn(de::Context&, std::int32_t, std::string_view, std::int32_t& value)
{
    // The refusal goes into both the value and the returned status, so a caller reading either one
    // sees it.
    value = de::kDwgNotSupported;
    return de::kDwgNotSupported;
}

std::int32_t ForeignFormats::DwgOut(de::Context&, std::int32_t, std::string_view, std::int32_t& value)
{
    value = de::kDwgNotSupported;
    return de::kDwgNotSupported;
}

std::int32_t ForeignFormats::DgnIn(de::Context&, std::int32_t, std::string_view, std::int32_t& value)
{
    value = de::kDgnNotSupported;
    return de::kDgnNotSupported;
}

std::int32_t ForeignFormats::DgnOut(de::Context&, std::int32_t, std::string_view, std::int32_t& value)
{
    value = de::kDgnNotSupported;
    return de::kDgnNotSupported;
}

void SetForeignFormats(de::Context& context, std::shared_ptr<ForeignFormats> formats)
{
    context.SetExchangeSlot(std::move(formats));
}

ForeignFormats& GetForeignFormats(const de::Context& context)
{
    static ForeignFormats refusing;
    const auto& slot = context.ExchangeSlot();
    // The cast is unchecked, so the slot must hold nothing but a ForeignFormats.
    return slot ? *static_cast<ForeignFormats*>(slot.get()) : refusing;
}

void SetExchangeLog(LogLine log)
{
    std::lock_guard lock(g_exchangeMutex);
    g_exchangeLog = std::move(log);
}

void ExchangeLog(const std::string& line)
{
    LogLine log;
    {
        std::lock_guard lock(g_exchangeMutex);
        // The sink is copied under the lock and called after its release, so it may itself log or
        // replace the sink without deadlock. A replaced sink can still receive a line already
        // under way.
        log = g_exchangeLog;
    }
    if (log)
        log(line);
}

std::int32_t DgnIn(de::Context& context, std::int32_t view, std::string_view path, std::int32_t& value)
{
    return GetForeignFormats(context).DgnIn(context, view, path, value);
}

std::int32_t DgnOut(de::Context& context, std::int32_t view, std::string_view path, std::int32_t& value)
{
    return GetForeignFormats(context).DgnOut(context, view, path, value);
}

std::int32_t NearestPaletteIndex(std::uint32_t rgb)
{
    std::int32_t best = 0;
    long bestDistance = std::numeric_limits<long>::max();
    for (std::size_t i = 0; i < kExchangePalette.size(); ++i) {
        const long d = ExchangeColourDistance(rgb, kExchangePalette[i]);
        // Strict comparison leaves a tie with the lower index. 0x808080 gives 7: 0xAAAAAA is 3 *
        // 42 * 42 = 5292 away, 0x555555 is 5547.
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<std::int32_t>(i);
        }
    }
    return best;
}

std::uint32_t PaletteRgb(std::int32_t index)
{
    return index >= 0 && index < 16 ? kExchangePalette[static_cast<std::size_t>(index)] : 0;
}

std::uint32_t AciRgb(std::int32_t aci)
{
    // Numbers outside 1 to 255, such as 0 and 256, which DXF uses for by-block and by-layer, give
    // white.
    if (aci < 1 || aci > 255)
        return 0xFFFFFF;
    const auto& c = dxfColors[aci];
    // Table channels are fractions of one; 0.5 becomes 127.5 and rounds to 128.
    const auto channel = [](double v) { return static_cast<std::uint32_t>(std::lround(v * 255.0)); };
    return (channel(c[0]) << 16) | (channel(c[1]) << 8) | channel(c[2]);
}

std::int32_t NearestAci(std::uint32_t rgb)
{
    std::int32_t best = 7;
    long bestDistance = std::numeric_limits<long>::max();
    for (std::int32_t i = 1; i < 256; ++i) {
        const long d = ExchangeColourDistance(rgb, AciRgb(i));
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

} // namespace Vyk::cad_exchange
