#pragma once
// A uniform bucket grid over a rectangle of the plane, holding in each cell a
// list of triangle indexes of one TIN. The TIN shift files every triangle
// into the cells its plan bounding box touches and asks the grid for the
// candidates under a point before running exact point-in-triangle tests.
//
// The grid has one column and one row more than it has intervals, so a point
// on the upper or right edge of the extent still has a cell. Cell (c, r) is
// entry c + r * columns. The grid points at the TIN it indexes (not owned);
// the TIN's vertex and triangle vectors must outlive the grid and keep their
// order.
#include "core/triangle_mesh.h"
#include "core/vertex.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

namespace Vyk {

// The TIN data that a spatial grid indexes: vertices (x, y, model value) and
// triangles as triples of vertex indexes.
using tin_mesh = cg::triangle_mesh<vertex3d<double, double>, std::uint32_t>;

// Rectangle as (min x, min y, max x, max y).
struct grid_bounds
{
    double min_x{};
    double min_y{};
    double max_x{};
    double max_y{};
};

// Inclusive block of cells; empty when a first index exceeds its last.
struct cell_block
{
    std::int64_t first_column{1};
    std::int64_t first_row{1};
    std::int64_t last_column{0};
    std::int64_t last_row{0};

    bool empty() const { return first_column > last_column || first_row > last_row; }
};

template <class Cell = std::vector<unsigned int>, class Point = vertex<double>>
class spatial_grid
{
public:
    using cell_type = Cell;
    using index_type = typename Cell::value_type;

    // An empty grid (no cells; every query is empty) bound to no TIN.
    spatial_grid() = default;
    // An empty grid bound to `tin` (may be null). Never fails.
    explicit spatial_grid(const tin_mesh* tin) : tin_(tin) {}
    virtual ~spatial_grid() = default;

    // Binds the grid to another TIN (may be null); the cells are kept. Never fails.
    void bind(const tin_mesh* tin) { tin_ = tin; }
    const tin_mesh* tin() const { return tin_; }

    // Replaces the cells by (x_intervals + 1) * (y_intervals + 1) empty ones
    // over `bounds`. Throws std::invalid_argument "spatial_grid: illegal
    // stride" when a cell width or height is 0 or not finite (NaN bounds, no
    // intervals) and std::length_error when the cells cannot be counted or
    // held; the grid is unchanged then.
    void build(const grid_bounds& bounds, std::uint32_t x_intervals, std::uint32_t y_intervals);

    // The cells that the plan bounding box of TIN triangle `triangle` covers,
    // clamped to the grid (a triangle beyond the grid on one side gives an
    // empty block). Empty when no TIN is bound, the triangle or one of its
    // vertex indexes lies outside the TIN, or a vertex coordinate is NaN.
    // Never fails.
    cell_block cell_range(std::uint32_t triangle) const;

    // Appends `index` to every cell of `block`, row by row; the part of the
    // block outside the grid is ignored. Throws std::bad_alloc only.
    void insert(index_type index, const cell_block& block);

    // A copy of the list of the cell holding `p`, in insertion order; empty
    // when `p` lies outside the closed extent or has a NaN coordinate.
    // Throws std::bad_alloc only.
    Cell query(const Point& p) const;

    std::uint32_t columns() const { return columns_; }
    std::uint32_t rows() const { return columns_ == 0 ? 0 : static_cast<std::uint32_t>(cells_.size() / columns_); }
    std::size_t cell_count() const { return cells_.size(); }
    vertex<double> origin() const { return origin_; }
    vertex<double> step() const { return step_; }
    grid_bounds extent() const { return extent_; }
    // The list of cell (column, row); throws std::out_of_range outside the grid.
    const Cell& cell(std::uint32_t column, std::uint32_t row) const;

private:
    std::vector<Cell> cells_;
    std::uint32_t columns_{0};
    vertex<double> origin_{};
    vertex<double> step_{};
    grid_bounds extent_{};
    const tin_mesh* tin_{nullptr};
};

template <class Cell, class Point>
void spatial_grid<Cell, Point>::build(const grid_bounds& bounds, std::uint32_t x_intervals, std::uint32_t y_intervals)
{
    const double dx = (bounds.max_x - bounds.min_x) / x_intervals;
    const double dy = (bounds.max_y - bounds.min_y) / y_intervals;
    if (dx == 0.0 || dy == 0.0 || !std::isfinite(dx) || !std::isfinite(dy))
        throw std::invalid_argument("spatial_grid: illegal stride");
    if (x_intervals == std::numeric_limits<std::uint32_t>::max() ||
        y_intervals == std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("spatial_grid: too many cells");
    const std::uint64_t columns = std::uint64_t{x_intervals} + 1;
    const std::uint64_t rows = std::uint64_t{y_intervals} + 1;
    // Both factors are below 2^32, so the product cannot wrap.
    const std::uint64_t count = columns * rows;
    std::vector<Cell> cells;
    if (count > cells.max_size())
        throw std::length_error("spatial_grid: too many cells");
    cells.resize(static_cast<std::size_t>(count));

    cells_.swap(cells);
    columns_ = static_cast<std::uint32_t>(columns);
    origin_ = {bounds.min_x, bounds.min_y};
    step_ = {dx, dy};
    extent_ = {bounds.min_x, bounds.min_y, origin_.x + dx * x_intervals, origin_.y + dy * y_intervals};
}

template <class Cell, class Point>
cell_block spatial_grid<Cell, Point>::cell_range(std::uint32_t triangle) const
{
    if (tin_ == nullptr || triangle >= tin_->triangles.size() || columns_ == 0)
        return {};
    const auto& corners = tin_->triangles[triangle];
    double min_x = 0, min_y = 0, max_x = 0, max_y = 0;
    for (std::size_t k = 0; k < 3; ++k) {
        if (corners[k] >= tin_->vertices.size())
            return {};
        const auto& v = tin_->vertices[corners[k]];
        if (std::isnan(v.x) || std::isnan(v.y))
            return {};
        if (k == 0 || v.x < min_x)
            min_x = v.x;
        if (k == 0 || v.x > max_x)
            max_x = v.x;
        if (k == 0 || v.y < min_y)
            min_y = v.y;
        if (k == 0 || v.y > max_y)
            max_y = v.y;
    }
    // Clamped while still doubles: a far vertex gives a quotient no integer holds.
    auto span = [](double low, double high, double origin, double step, double last, std::int64_t& first_out,
                   std::int64_t& last_out) {
        double first = std::floor((low - origin) / step);
        double high_cell = std::floor((high - origin) / step);
        if (std::isnan(first) || std::isnan(high_cell))
            return false;
        if (high_cell < first)
            std::swap(first, high_cell);
        first = std::max(first, 0.0);
        high_cell = std::min(high_cell, last);
        if (first > high_cell)
            return false;
        first_out = static_cast<std::int64_t>(first);
        last_out = static_cast<std::int64_t>(high_cell);
        return true;
    };
    cell_block block;
    if (!span(min_x, max_x, origin_.x, step_.x, double(columns_) - 1, block.first_column, block.last_column) ||
        !span(min_y, max_y, origin_.y, step_.y, double(rows()) - 1, block.first_row, block.last_row))
        return {};
    return block;
}

template <class Cell, class Point>
void spatial_grid<Cell, Point>::insert(index_type index, const cell_block& block)
{
    const std::int64_t first_column = std::max<std::int64_t>(block.first_column, 0);
    const std::int64_t first_row = std::max<std::int64_t>(block.first_row, 0);
    const std::int64_t last_column = std::min<std::int64_t>(block.last_column, std::int64_t{columns_} - 1);
    const std::int64_t last_row = std::min<std::int64_t>(block.last_row, std::int64_t{rows()} - 1);
    for (std::int64_t r = first_row; r <= last_row; ++r)
        for (std::int64_t c = first_column; c <= last_column; ++c)
            cells_[static_cast<std::size_t>(c + r * columns_)].push_back(index);
}

template <class Cell, class Point>
Cell spatial_grid<Cell, Point>::query(const Point& p) const
{
    // Written so that a NaN coordinate fails every comparison and is rejected.
    if (columns_ == 0 ||
        !(p.x >= extent_.min_x && p.x <= extent_.max_x && p.y >= extent_.min_y && p.y <= extent_.max_y))
        return {};
    // Inside the extent the floored quotients lie in the grid; clamping only
    // guards against rounding.
    const double c = std::clamp(std::floor((p.x - origin_.x) / step_.x), 0.0, double(columns_) - 1);
    const double r = std::clamp(std::floor((p.y - origin_.y) / step_.y), 0.0, double(rows()) - 1);
    if (std::isnan(c) || std::isnan(r))
        return {};
    return cells_[static_cast<std::size_t>(c) + static_cast<std::size_t>(r) * columns_];
}

template <class Cell, class Point>
const Cell& spatial_grid<Cell, Point>::cell(std::uint32_t column, std::uint32_t row) const
{
    if (column >= columns_ || row >= rows())
        throw std::out_of_range("spatial_grid: cell outside the grid");
    return cells_[std::size_t{column} + std::size_t{row} * columns_];
}

extern template class spatial_grid<std::vector<unsigned int>, vertex<double>>;

} // namespace Vyk
