#pragma once
// The operations that apply grid shift models: grid_height_operation (kind
// 10) lowers heights by a geoid or height-correction grid, and
// grid_position_operation (kind 9) moves horizontal positions by a shift
// grid. Forward subtracts the interpolated value; inverse adds it, exactly for
// heights and by fixed-point iteration for positions. One shift per sub-grid
// of the file, nested by parent name; node values are read on demand. A point
// no shift can serve goes through the grid error policy and its endpoint is
// marked 0x0100 (positions) or 0x0200 (heights), so it holds no value.
#include "geo2/grids/grid_2d_loader.h"
#include "geo2/grids/grid_loader.h"
#include "geo2/grids/grid_shift.h"
#include "geo2/grids/transform_list.h"
#include "geo2/items/ellipsoid.h"
#include "geo2/operations/geodetic_datum.h"
#include "geo2/operations/operation.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Vyk::geo2 {

class grid_shift_operation : public operation
{
public:
    // Endpoints of the kind word with degrees replaced by radians. Never fails
    // but for std::bad_alloc.
    grid_shift_operation(std::uint16_t kind_word, std::int32_t op_kind, std::int32_t interpolation,
                         std::int32_t fallback, const std::string& format_name, const scale3& unit_scale,
                         double null_value);
    ~grid_shift_operation() override;

    void release() override { shifts.clear(); }
    // What the policies throw (mode 3) and the loaders' file errors while
    // reading node values pass through; interpolation failures do not.
    const position_item& forward(const position_item& position) override;
    const position_item& inverse(const position_item& position) override;

    using operation::runs_forward;
    using operation::runs_reversed;
    // The built-in datums (-2 WGS 84, -3 GRS 1980) are compared by their
    // ellipsoids; other ids as the base does.
    bool runs_forward(std::int32_t source_datum, std::int32_t target_datum) const override;
    bool runs_reversed(std::int32_t source_datum, std::int32_t target_datum) const override;
    // False exactly when the grid runs from the target datum's ellipsoid to
    // the source datum's (both within 0.001). Never fail.
    bool runs_forward(const ellipsoid& source_datum, const ellipsoid& target_datum) const;
    bool runs_reversed(const ellipsoid& source_datum, const ellipsoid& target_datum) const;
    bool runs_forward(const geodetic_datum& source_datum, const geodetic_datum& target_datum) const;
    bool runs_reversed(const geodetic_datum& source_datum, const geodetic_datum& target_datum) const;

    virtual void set_window_edge(std::uint32_t cells) = 0;
    // The first shift's loader's ellipsoid against the given one; false without a shift or loader.
    virtual bool source_ellipsoid_matches(const ellipsoid& other, double tolerance) const = 0;
    virtual bool target_ellipsoid_matches(const ellipsoid& other, double tolerance) const = 0;

    std::string format_name;
    std::int32_t interpolation;
    std::int32_t fallback;
    std::uint16_t grid_flags;
    scale3 file_unit_scale;
    double null_value;
    transform_list shifts;

protected:
    grid_shift_operation(const grid_shift_operation& other);
    // Clones of the other's shifts, which keep the node values already read
    // (grid_shift.h), so a copy reads no file for them. Throws std::bad_alloc.
    void copy_shifts(const grid_shift_operation& other);
    bool is_position_grid() const { return (grid_flags & 0x000F) != 0; }
    // The shift applied to the work position; false (and the grid policy's
    // value, marked failed) when no shift serves the point.
    bool apply_shift(position_item& work, bounded_shift* shift);
    // The interpolator's method and fallback from the model's codes.
    template <typename S>
    void set_methods(S& shift) const;
    // A rejected input, marked as holding no value.
    void mark_failed(position_item& endpoint) const;
};

class grid_height_operation : public grid_shift_operation
{
public:
    // Without a loader for the format the list stays empty. Throws what the
    // loader's set_file_name and prepare throw (file_not_found when not quiet).
    grid_height_operation(std::uint16_t kind_word, std::int32_t interpolation, std::int32_t fallback,
                          const std::string& format_name, const scale3& unit_scale, double null_value,
                          const std::string& file_name);
    // Clones the shifts, keeping the values already read. Throws std::bad_alloc.
    grid_height_operation(const grid_height_operation& other);
    std::unique_ptr<operation> clone() const override { return std::make_unique<grid_height_operation>(*this); }

    void set_window_edge(std::uint32_t cells) override;
    bool source_ellipsoid_matches(const ellipsoid& other, double tolerance) const override;
    bool target_ellipsoid_matches(const ellipsoid& other, double tolerance) const override;
    // One shift per sub-grid of the loader; nothing without one.
    void add_shifts(const grid_loader* loader);
    grid_height_shift* find_shift(const point3& position) const;
    grid_height_shift* shift_at(std::size_t index) const;
};

class grid_position_operation : public grid_shift_operation
{
public:
    // Throws geo_error "grid_2d_loader::create - Could not create loader for
    // format: '<format>'" for a non-empty file name of an unknown format, and
    // what the loaders throw (file_not_found when not quiet).
    grid_position_operation(std::uint16_t kind_word, std::int32_t interpolation, std::int32_t fallback,
                            const std::string& format_name, const scale3& unit_scale, double null_value,
                            const std::string& first_file, const std::string& second_file = {});
    // Clones the shifts, keeping the values already read. Throws std::bad_alloc.
    grid_position_operation(const grid_position_operation& other);
    std::unique_ptr<operation> clone() const override { return std::make_unique<grid_position_operation>(*this); }

    void set_window_edge(std::uint32_t cells) override;
    bool source_ellipsoid_matches(const ellipsoid& other, double tolerance) const override;
    bool target_ellipsoid_matches(const ellipsoid& other, double tolerance) const override;
    void add_shifts(const grid_2d_loader& facade);
    grid_position_shift* find_shift(const point3& position) const;
    grid_position_shift* shift_at(std::size_t index) const;
};

} // namespace Vyk::geo2
