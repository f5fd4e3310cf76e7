/*
 * Passes a Context's terrain calls on to a TerrainProvider and gives the answers for a project
 * that has none. A Context whose m_terrain is null uses one shared instance of the base class,
 * whose methods return fixed answers and keep no state. The Context hands itself to the provider
 * as the first argument, so one provider can serve several contexts.
 */
#include "cad/engine/drawing_engine.h"

namespace Vyk::drawing_engine {

namespace {

TerrainProvider& NoTerrain()
{
    static TerrainProvider none;
    return none;
}

} // namespace

std::int32_t TerrainProvider::CheckDtm(const Context&, std::int32_t, std::int32_t&, std::int32_t&, std::int32_t&,
                                       std::int32_t& state)
{
    // Unlike the other defaults this one succeeds: state 0 is the answer, and the other three
    // outputs are left as they were.
    state = 0;
    return kOk;
}

std::int32_t TerrainProvider::DtmLink(Context&, std::int32_t, std::int32_t& dtm)
{
    dtm = 0;
    return kNoTerrainModels;
}

std::int32_t TerrainProvider::DtmEdge(Context&, std::int32_t, std::int32_t, std::int32_t&)
{
    return kNoTerrainModels;
}

std::int32_t TerrainProvider::GetDtmElevation(const Context&, std::int32_t, double, double, std::int32_t&,
                                              std::int32_t&, std::int32_t&, std::int32_t&, std::int32_t& found,
                                              double& z)
{
    // found and z are set although the call fails, so z holds kNoElevation and no stale height;
    // the four t values stay untouched.
    found = 0;
    z = kNoElevation;
    return kNoTerrainModels;
}

std::int32_t TerrainProvider::GenerateContours(Context&, std::int32_t, std::int32_t, std::int32_t, std::int32_t)
{
    return kNoTerrainModels;
}

std::int32_t TerrainProvider::QuickProfile(Context&, std::int32_t, std::string_view, double, double, double, double,
                                           std::int32_t&, std::int32_t& n, double&)
{
    n = 0;
    return -1;
}

void Context::SetTerrainProvider(std::shared_ptr<TerrainProvider> provider)
{
    // A null provider is allowed and brings the default answers back.
    m_terrain = std::move(provider);
}

std::int32_t Context::DtmLink(std::int32_t layer, std::int32_t& dtm)
{
    // The layer is checked before the provider is asked; on kInvalidLayer dtm is not written.
    if (!ValidLayer(layer))
        return kInvalidLayer;
    return (m_terrain ? *m_terrain : NoTerrain()).DtmLink(*this, layer, dtm);
}

std::int32_t Context::DtmEdge(std::int32_t layer, std::int32_t value, std::int32_t& result)
{
    if (!ValidLayer(layer))
        return kInvalidLayer;
    return (m_terrain ? *m_terrain : NoTerrain()).DtmEdge(*this, layer, value, result);
}

std::int32_t Context::GetDtmElevation(std::int32_t dtm, double x, double y, std::int32_t& t1, std::int32_t& t2,
                                      std::int32_t& t3, std::int32_t& t4, std::int32_t& found, double& z) const
{
    return (m_terrain ? *m_terrain : NoTerrain()).GetDtmElevation(*this, dtm, x, y, t1, t2, t3, t4, found, z);
}

std::int32_t Context::GenerateContours(std::int32_t a, std::int32_t layer, std::int32_t c1, std::int32_t c2)
{
    return (m_terrain ? *m_terrain : NoTerrain()).GenerateContours(*this, a, layer, c1, c2);
}

std::int32_t Context::QuickProfile(std::int32_t a, std::string_view layers, double x1, double y1, double x2, double y2,
                                   std::int32_t& out1, std::int32_t& n, double& d)
{
    return (m_terrain ? *m_terrain : NoTerrain()).QuickProfile(*this, a, layers, x1, y1, x2, y2, out1, n, d);
}

} // namespace Vyk::drawing_engine
