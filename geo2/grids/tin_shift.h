#pragma once
// TIN height models: a height correction given at scattered points of a
// projected plane, joined into triangles. tin_shift finds the triangle under a
// point and lowers its height by the triangle's plane there; reverse_tin_shift
// raises it. Both work in projected metres with ellipsoidal heights (kind 4116).
// locate changes the current triangle: one thread at a time.
#include "geo2/grids/areas.h"
#include "geo2/grids/grid_shift.h"
#include "geo2/grids/shift_model.h"
#include "geo2/grids/spatial_grid.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace Vyk::geo2 {

inline constexpr std::uint16_t tin_kind = 4116;

class tin_shift : public bounded_shift
{
public:
    using bucket_grid = Vyk::spatial_grid<std::vector<unsigned int>, vertex<double>>;

    // Empty data, no grid, no areas, no current triangle. Never fails but std::bad_alloc.
    tin_shift();
    // Data and areas copied, then refresh. Throws std::bad_alloc.
    tin_shift(const tin_shift& other);
    tin_shift& operator=(const tin_shift&) = delete;
    ~tin_shift() override;

    // (x, y, z - plane value) on the current triangle; NaN z on a triangle
    // that is a line in the plan. Run locate first. Never throws.
    point3 apply(const point3& in) override;
    std::unique_ptr<transform> clone() const override { return std::make_unique<tin_shift>(*this); }
    // A reverse_tin_shift with every value negated. Throws std::bad_alloc.
    std::unique_ptr<transform> inverse() const override;
    std::uint16_t source_kind() const override { return tin_kind; }
    std::uint16_t target_kind() const override { return tin_kind; }
    const std::type_info& type() const override { return typeid(tin_shift); }
    std::uint32_t tag() const override { return make_tag("ftin"); }
    // locate. Never fails.
    bool prepare(point3& position) override { return locate(vertex<double>{position.x, position.y}); }
    // Bounds and, when there are areas, the areas (boundaries in / out). Never fail.
    bool contains(const point3& position) const override;
    bool contains_strictly(const point3& position) const override;

    // Copies the data (unless it is this one's own), replaces the areas, then
    // refresh. Throws std::bad_alloc.
    void set_data(const tin_mesh& data, const std::vector<area>& areas);
    // Triangulates, removes the triangles beyond the link distance and angle
    // of the settings when filter_links, clears the areas, then refresh.
    // Throws the triangulation's errors.
    void build(bool filter_links);
    // Bounds, current triangle and bucket grid anew. Throws std::bad_alloc.
    void refresh();
    bool has_triangles() const { return !data_.triangles.empty(); }
    void clear_areas() { areas_.clear(); }
    // True when a triangle holds p; it becomes the current one. Never fails
    // but std::bad_alloc.
    bool locate(const vertex<double>& p);
    // point_in_area over the areas in order. Never fails.
    bool inside_any_area(const vertex<double>& p, bool outer_edges_out, bool hole_edges_out) const;

    const tin_mesh& data() const { return data_; }
    const std::vector<area>& areas() const { return areas_; }
    const bucket_grid* grid() const { return grid_.get(); }
    std::int32_t current_index() const { return current_index_; }
    const std::array<vertex3d<double, double>, 3>& current() const { return current_; }

    // Every value negated, then refresh. Throws std::bad_alloc.
    void negate_values();

private:
    void make_current(std::uint32_t triangle);
    bool in_current(const vertex<double>& p, double tolerance) const;

    tin_mesh data_;
    std::unique_ptr<bucket_grid> grid_;
    std::vector<area> areas_;
    std::array<vertex3d<double, double>, 3> current_{};
    std::int32_t current_index_ = -1;
};

class reverse_tin_shift : public tin_shift
{
public:
    reverse_tin_shift() = default;
    // Throws std::bad_alloc.
    explicit reverse_tin_shift(const tin_shift& other) : tin_shift(other) {}
    reverse_tin_shift(const reverse_tin_shift& other) : tin_shift(other) {}

    std::unique_ptr<transform> clone() const override { return std::make_unique<reverse_tin_shift>(*this); }
    // A tin_shift with every value negated. Throws std::bad_alloc.
    std::unique_ptr<transform> inverse() const override;
    const std::type_info& type() const override { return typeid(reverse_tin_shift); }
    std::uint32_t tag() const override { return make_tag("rtin"); }
};

// The TIN model as a shift model item: builds the operation that applies it.
class shift_tin : public shift
{
public:
    shift_tin();
    shift_tin(const shift_tin&) = default;
    shift_tin& operator=(const shift_tin& other);

    // A tin_height_operation for the height mask, else null. Throws what the
    // operation's construction throws.
    std::unique_ptr<operation> create_operation() override;
    // 12 for the height mask, else 0. Never fails.
    std::int32_t operation_kind() const override;
    std::unique_ptr<shift> clone() const override { return std::make_unique<shift_tin>(*this); }
    // equals and the same file path (exact). Never fails.
    virtual bool equals_tin(const shift_tin& other) const;

    std::string file_path;
};

// The loader name of a TIN file: the format's name, or for a model without a
// format "zkf" when the file ends ".zkfvom" or ".pro" (any case), else empty.
std::string tin_format_name(std::int32_t file_format, const std::string& file_path);

// A new shift_tin with its defaults. Throws std::bad_alloc.
std::unique_ptr<shift_tin> make_shift_tin();

} // namespace Vyk::geo2
