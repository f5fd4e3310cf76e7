#pragma once
// Grid shift tests: a bare bounded shift with settable bounds and prepare, and
// writers of GTX files whose node values come from a function.
#include "geo2/grids/grid_shift.h"
#include "geo2/grids/tests/grid_file_writers.h"

#include <functional>
#include <memory>
#include <string>

namespace Vyk::geo2::test {

class box_shift : public bounded_shift
{
public:
    box_shift(const std::string& name, double x0, double y0, double x1, double y1, std::uint16_t kind = 0)
        : bounded_shift(name)
    {
        set_bounds(x0, x1, 0.0, y0, y1, 0.0);
        set_kinds(kind, kind);
    }
    point3 apply(const point3& in) override { return in; }
    std::unique_ptr<transform> clone() const override { return std::make_unique<box_shift>(*this); }
    std::unique_ptr<transform> inverse() const override { return clone(); }
    const std::type_info& type() const override { return typeid(box_shift); }
    bool prepare(point3&) override { return prepare_result; }
    bool prepare_result = false;
};

// GTX in degrees: node (i, j) holds value(i, j).
inline std::string gtx_of(const grid_lattice& grid, const std::function<float(int, int)>& value)
{
    byte_writer w;
    w.put(grid.y_min).put(grid.x_min).put(grid.y_step).put(grid.x_step).put(grid.rows).put(grid.columns);
    put_cells<float>(grid, true, true, [&](int i, int j) { w.put(value(i, j)); });
    return w.bytes();
}

inline constexpr double rad_per_degree = 1.0 / 57.29577951308232;

} // namespace Vyk::geo2::test
