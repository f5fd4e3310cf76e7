#pragma once
// The drawing engine's exchange calls: DXF in and out through dxflib, DWG and
// DGN through a per-context foreign-format interface whose default refuses
// (no library on this system reads or writes them).
//
// Import reads into a copy of the project that replaces it only on success.
// Export writes R2000 ASCII DXF of the selected records to a temporary file
// renamed over the target.
#include "cad/engine/drawing_engine.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace Vyk::cad_exchange {

namespace de = Vyk::drawing_engine;

// DWG and DGN: what a library for them would provide. value is the library's
// out value (0 = success); the status is the call's own.
class ForeignFormats
{
public:
    virtual ~ForeignFormats() = default;
    virtual std::int32_t DwgIn(de::Context& context, std::int32_t view, std::string_view path, std::int32_t& value);
    virtual std::int32_t DwgOut(de::Context& context, std::int32_t view, std::string_view path, std::int32_t& value);
    virtual std::int32_t DgnIn(de::Context& context, std::int32_t view, std::string_view path, std::int32_t& value);
    virtual std::int32_t DgnOut(de::Context& context, std::int32_t view, std::string_view path, std::int32_t& value);
};

// The foreign-format library of a context; the refusing default when none was
// set. Setting null restores the default.
void SetForeignFormats(de::Context& context, std::shared_ptr<ForeignFormats> formats);
ForeignFormats& GetForeignFormats(const de::Context& context);

// Log lines of the exchange ("[W] DXF import skipped 3 SPLINE entities").
using LogLine = std::function<void(const std::string&)>;
void SetExchangeLog(LogLine log);

// asDxf 1: DXF, 0: DWG. value: the library's out value (0 = success).
std::int32_t DwgIn(de::Context& context, std::int32_t asDxf, std::int32_t view, std::string_view path);
std::int32_t DwgOut(de::Context& context, std::int32_t asDxf, std::int32_t view, std::int32_t option,
                    std::string_view path, std::int32_t& value);
std::int32_t DgnIn(de::Context& context, std::int32_t view, std::string_view path, std::int32_t& value);
std::int32_t DgnOut(de::Context& context, std::int32_t view, std::string_view path, std::int32_t& value);

// DXF bytes into the project (the importer behind DwgIn); the fuzz target's way in.
std::int32_t ImportDxfBytes(de::Context& context, std::int32_t view, std::string_view bytes);

// Nearest of the engine's 16 palette colours (EGA order) to an RGB 0xRRGGBB.
std::int32_t NearestPaletteIndex(std::uint32_t rgb);
std::uint32_t PaletteRgb(std::int32_t index);
// Nearest DXF colour (ACI 1 .. 255) to an RGB 0xRRGGBB.
std::int32_t NearestAci(std::uint32_t rgb);
std::uint32_t AciRgb(std::int32_t aci);

} // namespace Vyk::cad_exchange
