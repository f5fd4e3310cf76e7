// The input is an array of little-endian doubles (x0, y0, x1, y1, ...): TIN
// vertices as a model file could hand them over, NaN, infinities and repeated
// points included. It is triangulated, the result is checked, and a spatial
// grid over the points indexes the triangles and answers a query per point.
#include "geo2/grids/triangulation.h"
#include "geo2/grids/spatial_grid.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace triangulation_fuzz {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Every triangle names usable points only, each point appears in no more
// triangles than a triangulation allows, and the half-edge links are mutual.
void check_result(const Vyk::geo2::triangulation& t, const std::vector<double>& coords)
{
    const std::size_t n = coords.size() / 2;
    check(t.triangles.size() % 3 == 0);
    check(t.opposite.size() == t.triangles.size());
    check(t.triangles.size() / 3 <= (n > 2 ? 2 * n - 5 : 1));
    for (std::uint32_t p : t.triangles) {
        check(p < n);
        check(std::isfinite(coords[2 * p]) && std::isfinite(coords[2 * p + 1]));
    }
    for (std::size_t e = 0; e < t.opposite.size(); ++e) {
        const std::uint32_t o = t.opposite[e];
        if (o != Vyk::geo2::triangulation::NONE) {
            check(o < t.opposite.size());
            check(t.opposite[o] == e);
        }
    }
    (void)t.hull_area();
}

} // namespace triangulation_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<double> coords(size / sizeof(double));
    if (!coords.empty())
        std::memcpy(coords.data(), data, coords.size() * sizeof(double));

    Vyk::tin_mesh tin;
    for (std::size_t i = 0; i + 1 < coords.size(); i += 2)
        tin.vertices.push_back({{coords[i], coords[i + 1]}, 0.0});
    try {
        const Vyk::geo2::triangulation t(coords);
        triangulation_fuzz::check_result(t, coords);
        for (std::size_t k = 0; k + 2 < t.triangles.size(); k += 3)
            tin.triangles.push_back({t.triangles[k], t.triangles[k + 1], t.triangles[k + 2]});
    } catch (const std::runtime_error&) {
        // Degenerate inputs are refused; the grid still runs over the points.
    }

    // A grid over the finite points widened by 1, as the TIN shift sizes it,
    // with a few intervals taken from the input's length.
    double min_x = INFINITY, min_y = INFINITY, max_x = -INFINITY, max_y = -INFINITY;
    for (const auto& v : tin.vertices) {
        if (!std::isfinite(v.x) || !std::isfinite(v.y))
            continue;
        min_x = std::fmin(min_x, v.x);
        min_y = std::fmin(min_y, v.y);
        max_x = std::fmax(max_x, v.x);
        max_y = std::fmax(max_y, v.y);
    }
    Vyk::spatial_grid<std::vector<unsigned int>, Vyk::vertex<double>> grid(&tin);
    const auto intervals = static_cast<std::uint32_t>(1 + size % 7);
    try {
        grid.build({min_x - 1, min_y - 1, max_x + 1, max_y + 1}, intervals, intervals);
    } catch (const std::invalid_argument&) {
        return 0;
    }
    for (std::uint32_t t = 0; t < tin.triangles.size() + 1; ++t)
        grid.insert(t, grid.cell_range(t));
    for (const auto& v : tin.vertices)
        (void)grid.query(v);
    return 0;
}
