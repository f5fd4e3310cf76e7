#pragma once
// The in-memory lattice of a grid shift model, its interpolator (bilinear with
// a corner mask, or bicubic with a bilinear fallback) and the transform that
// subtracts the interpolated offset from a point. Two node value types exist:
// offset_height<double> (a height offset) and vertex<double> (an x, y offset).
#include "core/vertex.h"
#include "geo2/grids/grid_checks.h"
#include "geo2/operations/geo_error.h"
#include "geo2/operations/transform.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <typeinfo>
#include <vector>

namespace Vyk::geo2 {

template <typename T = double>
struct offset_height
{
    T value{};
};

// The failure policy of grid_interpolate: every failure throws undefined_result.
struct throw_exception
{
};

// Arithmetic and checks of the two node value types.
template <typename V>
struct grid_value_traits;

template <>
struct grid_value_traits<offset_height<double>>
{
    using V = offset_height<double>;
    static V add(V a, V b) { return {a.value + b.value}; }
    static V sub(V a, V b) { return {a.value - b.value}; }
    static V mul(V a, double f) { return {a.value * f}; }
    static bool valid(const grid_data_check& check, V a) { return check.is_valid(a.value); }
    static V zero() { return {}; }
};

template <>
struct grid_value_traits<vertex<double>>
{
    using V = vertex<double>;
    static V add(V a, V b) { return {a.x + b.x, a.y + b.y}; }
    static V sub(V a, V b) { return {a.x - b.x, a.y - b.y}; }
    static V mul(V a, double f) { return {a.x * f, a.y * f}; }
    static bool valid(const grid_data_check& check, V a) { return check.is_valid(a.x, a.y); }
    static V zero() { return {}; }
};

struct grid_extent
{
    double x_min = 0.0;
    double y_min = 0.0;
    double x_max = 0.0;
    double y_max = 0.0;
};

// Nodes row by row from row 0, column 0 first; the extent reaches one spacing
// beyond the last node column and row.
template <typename V>
class grid
{
public:
    grid() : cells_(1) {}
    grid(const grid&) = default;
    grid& operator=(const grid&) = default;
    virtual ~grid() = default;

    // Throws geo_error "geo2::grid has invalid index" when the index lies beyond the cells.
    V at(std::uint32_t column, std::uint32_t row) const
    {
        const std::uint64_t index = std::uint64_t{column} + std::uint64_t{row} * columns_;
        if (index >= cells_.size())
            throw geo_error("geo2::grid has invalid index");
        return cells_[index];
    }
    // Throws as at.
    void set(std::uint32_t column, std::uint32_t row, const V& value)
    {
        const std::uint64_t index = std::uint64_t{column} + std::uint64_t{row} * columns_;
        if (index >= cells_.size())
            throw geo_error("geo2::grid has invalid index");
        cells_[index] = value;
    }
    // New cells are zero. Throws std::bad_alloc.
    void set_size(std::uint32_t columns, std::uint32_t rows)
    {
        cells_.resize(std::size_t{columns} * rows);
        columns_ = columns;
        update_extent();
    }
    void set_origin(double x0, double y0)
    {
        x0_ = x0;
        y0_ = y0;
        update_extent();
    }
    void set_spacing(double dx, double dy)
    {
        dx_ = dx;
        dy_ = dy;
        update_extent();
    }
    // For a window of a larger lattice: its first node is node (column, row)
    // of the lattice whose first node lies at (x0, y0). Positions are then
    // measured from the lattice's first node, so every window answers a point
    // exactly as the whole lattice would. Never fails.
    void set_lattice(double x0, double y0, std::uint32_t column, std::uint32_t row)
    {
        lattice_x0_ = x0;
        lattice_y0_ = y0;
        lattice_column_ = column;
        lattice_row_ = row;
        own_lattice_ = false;
    }
    // No cells, columns 0, origin and spacing 0. Never fails.
    void clear()
    {
        cells_.clear();
        columns_ = 0;
        x0_ = y0_ = dx_ = dy_ = 0.0;
        own_lattice_ = true;
        update_extent();
    }
    std::uint32_t columns() const { return columns_; }
    std::uint32_t rows() const { return columns_ == 0 ? 0 : static_cast<std::uint32_t>(cells_.size() / columns_); }
    std::size_t cell_count() const { return cells_.size(); }
    const grid_extent& extent() const { return extent_; }
    double x0() const { return x0_; }
    double y0() const { return y0_; }
    double dx() const { return dx_; }
    double dy() const { return dy_; }

protected:
    void update_extent()
    {
        extent_ = {x0_, y0_, x0_ + columns_ * dx_, y0_ + rows() * dy_};
    }
    // Node units from the first node. Taking a whole number of nodes off a
    // value of at most 2^52 is exact, hence the same bits in every window.
    double node_x(double x) const
    {
        if (own_lattice_)
            return (x - x0_) / dx_;
        return (x - lattice_x0_) / dx_ - lattice_column_;
    }
    double node_y(double y) const
    {
        if (own_lattice_)
            return (y - y0_) / dy_;
        return (y - lattice_y0_) / dy_ - lattice_row_;
    }
    std::vector<V> cells_;
    std::uint32_t columns_ = 1;
    double x0_ = 0.0;
    double y0_ = 0.0;
    double dx_ = 1.0;
    double dy_ = 1.0;
    grid_extent extent_;
    bool own_lattice_ = true;
    double lattice_x0_ = 0.0;
    double lattice_y0_ = 0.0;
    std::uint32_t lattice_column_ = 0;
    std::uint32_t lattice_row_ = 0;
};

template <typename V, typename Policy>
class grid_interpolate;

// Failures throw undefined_result with the position (x, y, 0).
template <typename V>
class grid_interpolate<V, throw_exception> : public grid<V>
{
    using traits = grid_value_traits<V>;

public:
    grid_interpolate() : check_(std::make_unique<grid_data_check>()) {}
    grid_interpolate(const grid_interpolate& other)
        : grid<V>(other), method(other.method), fallback(other.fallback), check_(other.check_->clone())
    {
    }
    ~grid_interpolate() override = default;

    // 0 bilinear, 1 spline, else none.
    std::int32_t method = 0;
    // 0 bilinear, else none.
    std::int32_t fallback = -1;

    const grid_data_check& check() const { return *check_; }
    // Takes a clone of the check. Throws std::bad_alloc.
    void set_check(const grid_data_check& check) { check_ = check.clone(); }

    // Throws undefined_result when no value can be given.
    virtual V interpolate(double x, double y) const
    {
        if (method == 0)
            return bilinear(x, y);
        if (method == 1)
            return spline(x, y);
        fail(x, y);
    }

    V bilinear(double x, double y) const
    {
        const auto& e = this->extent_;
        if (!(e.x_min <= x && x <= e.x_max && e.y_min <= y && y <= e.y_max))
            fail(x, y);
        const std::uint32_t columns = this->columns_;
        const std::uint32_t rows = this->rows();
        if (columns == 0 || rows == 0)
            fail(x, y);
        const double fx = this->node_x(x);
        const double fy = this->node_y(y);
        if (!(fx >= 0.0 && fy >= 0.0 && fx <= columns && fy <= rows))
            fail(x, y);
        std::uint32_t column = static_cast<std::uint32_t>(std::floor(fx));
        std::uint32_t row = static_cast<std::uint32_t>(std::floor(fy));
        double tx = fx - column;
        double ty = fy - row;
        if (tx == 0.0 && ty == 0.0 && column < columns && row < rows)
            return node_value(column, row, x, y);
        // The far edge is computed in the last cell, the limit from inside.
        if (column >= columns) {
            column = columns - 1;
            tx = fx - column;
        }
        if (row >= rows) {
            row = rows - 1;
            ty = fy - row;
        }
        return masked_bilinear(column, row, tx, ty, x, y);
    }

    V spline(double x, double y) const
    {
        const std::uint32_t columns = this->columns_;
        const std::uint32_t rows = this->rows();
        const double fx = this->node_x(x);
        const double fy = this->node_y(y);
        // Tested on the doubles, before any conversion.
        if (fx >= 0.0 && fy >= 0.0 && fx < columns && fy < rows && fx == std::floor(fx) && fy == std::floor(fy))
            return node_value(static_cast<std::uint32_t>(fx), static_cast<std::uint32_t>(fy), x, y);
        if (!(fx >= 1.0 && fx < static_cast<double>(columns) - 2.0 && fy >= 1.0 &&
              fy < static_cast<double>(rows) - 2.0))
            return spline_fallback(x, y);
        const std::uint32_t column = static_cast<std::uint32_t>(std::floor(fx));
        const std::uint32_t row = static_cast<std::uint32_t>(std::floor(fy));
        double wx[4];
        double wy[4];
        weights(fx - column, wx);
        weights(fy - row, wy);
        V sum = traits::zero();
        for (int i = 0; i < 4; ++i) {
            const std::uint32_t r = row + static_cast<std::uint32_t>(i) - 1;
            for (int j = 0; j < 4; ++j) {
                const V value = this->cells_[std::size_t{column + static_cast<std::uint32_t>(j) - 1} +
                                             std::size_t{r} * columns];
                if (!traits::valid(*check_, value))
                    return spline_fallback(x, y);
                sum = traits::add(sum, traits::mul(value, wy[i] * wx[j]));
            }
        }
        return sum;
    }

private:
    [[noreturn]] static void fail(double x, double y)
    {
        throw undefined_result("geo2::error: result not defined", {x, y, 0.0});
    }

    V spline_fallback(double x, double y) const
    {
        if (fallback == 0)
            return bilinear(x, y);
        fail(x, y);
    }

    static void weights(double t, double* w)
    {
        const double t2 = t * t;
        const double t3 = t2 * t;
        w[0] = t2 - 0.5 * t - 0.5 * t3;
        w[1] = 1.0 - 2.5 * t2 + 1.5 * t3;
        w[2] = 2.0 * t2 + 0.5 * t - 1.5 * t3;
        w[3] = 0.5 * t3 - 0.5 * t2;
    }

    V node_value(std::uint32_t column, std::uint32_t row, double x, double y) const
    {
        const V value = this->at(column, row);
        if (!traits::valid(*check_, value))
            fail(x, y);
        return value;
    }

    V masked_bilinear(std::uint32_t column, std::uint32_t row, double tx, double ty, double x, double y) const
    {
        const std::uint32_t columns = this->columns_;
        const std::uint32_t rows = this->rows();
        const bool has_right = column + 1 < columns;
        const bool has_up = row + 1 < rows;
        const std::size_t base = std::size_t{column} + std::size_t{row} * columns;
        const V z00 = this->cells_[base];
        const V z10 = has_right ? this->cells_[base + 1] : traits::zero();
        const V z01 = has_up ? this->cells_[base + columns] : traits::zero();
        const V z11 = has_right && has_up ? this->cells_[base + columns + 1] : traits::zero();
        unsigned mask = 0;
        if (traits::valid(*check_, z00))
            mask |= 1;
        if (has_right && traits::valid(*check_, z10))
            mask |= 2;
        if (has_up && traits::valid(*check_, z01))
            mask |= 4;
        if (has_right && has_up && traits::valid(*check_, z11))
            mask |= 8;
        const auto lerp = [](V a, V b, double t) { return traits::add(a, traits::mul(traits::sub(b, a), t)); };
        const auto rising = [&] { return lerp(z00, z11, std::sqrt((tx * tx + ty * ty) / 2.0)); };
        const auto falling = [&] { return lerp(z01, z10, std::sqrt((tx * tx + (1.0 - ty) * (1.0 - ty)) / 2.0)); };
        switch (mask) {
        case 1:
            return z00;
        case 2:
            return z10;
        case 4:
            return z01;
        case 8:
            return z11;
        case 3:
            if (ty <= 0.5)
                return lerp(z00, z10, tx);
            break;
        case 5:
            if (tx <= 0.5)
                return lerp(z00, z01, ty);
            break;
        case 10:
            if (tx >= 0.5)
                return lerp(z10, z11, ty);
            break;
        case 12:
            if (ty >= 0.5)
                return lerp(z01, z11, tx);
            break;
        case 9:
            if (std::fabs(tx - ty) <= 0.5)
                return rising();
            break;
        case 6:
            if (std::fabs(tx - (1.0 - ty)) <= 0.5)
                return falling();
            break;
        case 7:
            if (tx + ty < 1.0)
                return traits::add(z00, traits::add(traits::mul(traits::sub(z10, z00), tx),
                                                    traits::mul(traits::sub(z01, z00), ty)));
            if (std::fabs(tx - (1.0 - ty)) <= 0.5)
                return falling();
            break;
        case 11:
            if (tx > ty)
                return traits::add(z10, traits::add(traits::mul(traits::sub(z00, z10), 1.0 - tx),
                                                    traits::mul(traits::sub(z11, z10), ty)));
            if (std::fabs(tx - ty) <= 0.5)
                return rising();
            break;
        case 13:
            if (ty > tx)
                return traits::add(z01, traits::add(traits::mul(traits::sub(z00, z01), 1.0 - ty),
                                                    traits::mul(traits::sub(z11, z01), tx)));
            if (std::fabs(tx - ty) <= 0.5)
                return rising();
            break;
        case 14:
            if (tx + ty > 1.0)
                return traits::add(z11, traits::add(traits::mul(traits::sub(z01, z11), 1.0 - tx),
                                                    traits::mul(traits::sub(z10, z11), 1.0 - ty)));
            if (std::fabs(tx - (1.0 - ty)) <= 0.5)
                return falling();
            break;
        case 15: {
            const V b = lerp(z00, z10, tx);
            const V t = lerp(z01, z11, tx);
            return lerp(b, t, ty);
        }
        default:
            break;
        }
        fail(x, y);
    }

    std::unique_ptr<grid_data_check> check_;
};

// Subtracts the interpolated offset: (x, y, z - N) for heights, (x - ox, y -
// oy, z) for positions. Shares its interpolator with its clones.
template <typename I>
class offset_grid;

template <typename V>
class offset_grid<grid_interpolate<V, throw_exception>> : public transform
{
public:
    using interpolator = grid_interpolate<V, throw_exception>;
    offset_grid() : grid_(std::make_shared<interpolator>()) {}
    explicit offset_grid(std::shared_ptr<interpolator> shared) : grid_(std::move(shared)) {}
    offset_grid(const offset_grid&) = default;
    offset_grid& operator=(const offset_grid&) = default;

    // Throws undefined_result as interpolate.
    point3 apply(const point3& in) override
    {
        const V value = grid_->interpolate(in.x, in.y);
        if constexpr (std::is_same_v<V, offset_height<double>>)
            return {in.x, in.y, in.z - value.value};
        else
            return {in.x - value.x, in.y - value.y, in.z};
    }
    std::unique_ptr<transform> clone() const override { return std::make_unique<offset_grid>(*this); }
    // No inverse: an empty pointer.
    std::unique_ptr<transform> inverse() const override { return nullptr; }
    const std::type_info& type() const override { return typeid(offset_grid); }
    std::uint32_t tag() const override { return make_tag("cgrd"); }

    const std::shared_ptr<interpolator>& shared() const { return grid_; }
    void share(std::shared_ptr<interpolator> shared) { grid_ = std::move(shared); }
    interpolator& grid() const { return *grid_; }

private:
    std::shared_ptr<interpolator> grid_;
};

} // namespace Vyk::geo2
