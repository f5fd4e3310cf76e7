#pragma once
// Local (engineering) grids: a site's own x, y, z related to a projected grid
// (4116) by a plane similarity with separate x and y scales and a linear
// height mapping. The parameter block keeps the definition (one common point
// with scales and azimuths, two common points, or an origin with a scale and
// a rotation) and derives the combined scale and rotation the mapping uses;
// the transforms cache the sine and cosine so apply is a few multiplications.
// Nothing here throws except std::bad_alloc while copying strings; degenerate
// definitions are absorbed (a zero scale reads 1, coincident points give
// scale 1 and rotation 0).
#include "geo2/items/item_mixins.h"
#include "geo2/operations/point3.h"
#include "geo2/operations/transform.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Vyk::geo2 {

enum class local_grid_parameter_id_t : std::int32_t {
    item_name = 0,
    item_status = 1,
    authority_name = 2,
    authority_code = 3,
    method_authority_name = 4,
    method_authority_code = 5,
    local_x = 8,
    local_y = 9,
    local_z = 10,
    local_target_x = 11,
    local_target_y = 12,
    local_target_z = 13,
    local_scale_x = 14,
    local_scale_y = 15,
    local_scale = 16,
    local_azimuth_1 = 17,
    local_azimuth_2 = 18,
    local_azimuth = 19,
    global_x = 20,
    global_y = 21,
    global_z = 22,
    global_target_x = 23,
    global_target_y = 24,
    global_target_z = 25,
    global_scale_x = 26,
    global_scale_y = 27,
    global_scale = 28,
    global_azimuth_1 = 29,
    global_azimuth_2 = 30,
    global_azimuth = 31,
    combined_scale_x = 32,
    combined_scale_y = 33,
    combined_scale = 34,
    rotation_1 = 35,
    rotation_2 = 36,
    rotation = 37,
    auxiliary_1 = 38,
    auxiliary_2 = 39,
    auxiliary = 40,
    height_offset = 41,
    linear_unit_name = 42,
    linear_unit_factor = 43,
    angular_unit_name = 44,
    angular_unit_factor = 45,
    scale_unit_name = 46,
    scale_unit_factor = 47,
    auxiliary_length = 48,
    method = 49,
};

inline constexpr std::int32_t local_grid_parameter_count = 50;

// Definition methods kept in the block.
namespace local_grid_method {
inline constexpr std::int32_t none = 0;
inline constexpr std::int32_t one_point = 1;
inline constexpr std::int32_t two_points = 2;
inline constexpr std::int32_t p6_right = 11;
inline constexpr std::int32_t p6_left = 12;
} // namespace local_grid_method

// Two angles (first axis, second axis) or the auxiliary pair; a single value
// v of an angle is stored as (v + pi/2, v), and reading one gives the smaller.
struct local_grid_pair
{
    double first = 0.0;
    double second = 0.0;
    double smaller() const { return first < second ? first : second; }
    bool operator==(const local_grid_pair&) const = default;
};

// A scale component not above the double epsilon counts as unset: x reads 1,
// y reads the completed x, z reads 1. Never fails.
point3 complete_scale(const point3& scale);

class local_grid_item : public geodetic_method_item, public parameter_item<local_grid_parameter_id_t>
{
public:
    using id_t = local_grid_parameter_id_t;

    // Points 0, scales 1, angles 0, method 0, no parameter marked.
    local_grid_item();
    local_grid_item(const local_grid_item& other) = default;
    // Everything, marks included, then refresh.
    local_grid_item& operator=(const local_grid_item& other);
    ~local_grid_item() override = default;

    // Status, names, authorities, method, units (equivalent), area and every
    // field exactly; the marks are not compared.
    bool operator==(const local_grid_item& other) const;
    bool operator!=(const local_grid_item& other) const { return !(*this == other); }

    // The parameter interface by id; unknown ids are ignored, read 0 and
    // print "unknown parameter".
    double parameter_value(id_t id) const override;
    void set_parameter_value(id_t id, double value, bool notify) override;
    void set_parameter_text(id_t id, const std::string& text, bool notify) override;
    bool is_parameter_set(id_t id) const override;
    std::string parameter_text(id_t id) const override;
    unit_type_t parameter_unit_kind(id_t id) const override;
    // The angle and scale ids.
    bool parameter_affects_state(id_t id) const override;
    // "meter", "degree", "unity".
    void set_default_units() override;
    // "World", then validate_area.
    void reset_area() override;

    // Short names of the parameter interface.
    double value(id_t id) const { return parameter_value(id); }
    void set_value(id_t id, double v, bool notify = false) { set_parameter_value(id, v, notify); }
    void set_value_text(id_t id, const std::string& text, bool notify = false) { set_parameter_text(id, text, notify); }
    bool is_set(id_t id) const { return is_parameter_set(id); }
    std::string value_text(id_t id) const { return parameter_text(id); }
    unit_type_t unit_kind(id_t id) const { return parameter_unit_kind(id); }
    bool is_relevant(id_t id) const { return parameter_affects_state(id); }
    void reset_units() { set_default_units(); }
    void refresh() { parameters_changed(); }

    // Combined scale and rotation from the definition of the method (0 keeps
    // the stored one); other methods derive nothing. Ends with refresh.
    void derive_parameters(std::int32_t method);

    // The completed combined scale, its single value, the single rotation.
    point3 scale_factors() const { return complete_scale(combined_scale_); }
    double combined_scale() const;
    double rotation() const { return rotation_.smaller(); }

    const point3& local_point() const { return local_point_; }
    const point3& local_target_point() const { return local_target_; }
    const point3& global_point() const { return global_point_; }
    const point3& global_target_point() const { return global_target_; }
    const point3& local_scale() const { return local_scale_; }
    const point3& global_scale() const { return global_scale_; }
    const point3& combined_scale_triple() const { return combined_scale_; }
    const local_grid_pair& local_azimuth() const { return local_azimuth_; }
    const local_grid_pair& global_azimuth() const { return global_azimuth_; }
    const local_grid_pair& rotation_pair() const { return rotation_; }
    const local_grid_pair& auxiliary_pair() const { return auxiliary_; }
    double height_offset() const { return height_offset_; }
    double auxiliary_length() const { return auxiliary_length_; }
    std::int32_t method_code() const { return method_; }

protected:
    void mark(id_t id) { mark_parameter_set(id); }
    void notify_if_relevant(id_t marked_highest, bool notify, id_t other = id_t::item_name);

    point3 local_point_{0.0, 0.0, 0.0};
    point3 local_target_{0.0, 0.0, 0.0};
    point3 global_point_{0.0, 0.0, 0.0};
    point3 global_target_{0.0, 0.0, 0.0};
    point3 local_scale_{1.0, 1.0, 1.0};
    point3 global_scale_{1.0, 1.0, 1.0};
    point3 combined_scale_{1.0, 1.0, 1.0};
    local_grid_pair local_azimuth_;
    local_grid_pair global_azimuth_;
    local_grid_pair rotation_;
    local_grid_pair auxiliary_;
    double height_offset_ = 0.0;
    double auxiliary_length_ = 0.0;
    std::int32_t method_ = 0;
};

// The block as a point transform; the concrete classes fix the direction.
class local_grid_base : public transform, public local_grid_item
{
public:
    // Sets method 2 and the four points, then derives.
    virtual void define_two_points(const point3& local, const point3& local_target, const point3& global,
                                   const point3& global_target);
    // Sets method 1, the points, both scale triples (completed) and both
    // azimuths (single-value form, radians), then derives.
    virtual void define_one_point(const point3& local, const point3& global, const point3& local_scale,
                                  const point3& global_scale, double local_azimuth, double global_azimuth);
    // Origin, the scale triple as given, a global azimuth; the method stays.
    virtual void define_by_scale_factors(const point3& global, const point3& scale, double global_azimuth);
    // Origin, scale (s, s, 1) and rotation r; the method stays.
    virtual void define_by_scale_and_rotation(const point3& global, double scale, double rotation);

    // Completes the combined scale and caches the rotation's sine and cosine.
    void parameters_changed() override;

    // The method's own name and authority when set, else the transform's
    // name and "EPSG" with its method code.
    std::string method_name() const override;
    geo2::authority method_authority() const override;

    double rotation_sine() const { return sin_; }
    double rotation_cosine() const { return cos_; }

protected:
    local_grid_base() = default;
    local_grid_base(const local_grid_base& other) = default;
    explicit local_grid_base(const local_grid_item& item) : local_grid_item(item) { parameters_changed(); }
    local_grid_base& operator=(const local_grid_base& other);

    // The transform's own name ("Local Grid", "Engineering Grid").
    virtual std::string grid_name() const = 0;
    point3 map_forward(const point3& in) const;
    point3 map_inverse(const point3& in) const;

private:
    double sin_ = 0.0;
    double cos_ = 1.0;
};

class local_grid : public local_grid_base
{
public:
    local_grid() = default;
    local_grid(const point3& global, double scale, double rotation);
    local_grid(const point3& global, const point3& scale, double global_azimuth);
    local_grid(const local_grid& other) : local_grid_base(other) { parameters_changed(); }
    explicit local_grid(const local_grid_base& other) : local_grid_base(static_cast<const local_grid_item&>(other)) {}

    point3 apply(const point3& in) override { return map_forward(in); }
    std::unique_ptr<transform> clone() const override { return std::make_unique<local_grid>(*this); }
    // A reverse_local_grid with the same parameters.
    std::unique_ptr<transform> inverse() const override;
    std::uint16_t source_kind() const override { return 4116; }
    std::uint16_t target_kind() const override { return 4120; }
    const std::type_info& type() const override { return typeid(local_grid); }
    std::int32_t epsg_code() const override { return 9621; }
    std::uint32_t tag() const override { return make_tag("floc"); }

protected:
    std::string grid_name() const override { return "Local Grid"; }
};

class reverse_local_grid : public local_grid_base
{
public:
    reverse_local_grid() = default;
    reverse_local_grid(const point3& global, double scale, double rotation);
    reverse_local_grid(const point3& global, const point3& scale, double global_azimuth);
    reverse_local_grid(const reverse_local_grid& other) : local_grid_base(other) { parameters_changed(); }
    explicit reverse_local_grid(const local_grid_base& other)
        : local_grid_base(static_cast<const local_grid_item&>(other))
    {
    }

    point3 apply(const point3& in) override { return map_inverse(in); }
    std::unique_ptr<transform> clone() const override { return std::make_unique<reverse_local_grid>(*this); }
    // A local_grid with the same parameters.
    std::unique_ptr<transform> inverse() const override;
    std::uint16_t source_kind() const override { return 4120; }
    std::uint16_t target_kind() const override { return 4116; }
    const std::type_info& type() const override { return typeid(reverse_local_grid); }
    std::int32_t epsg_code() const override { return -9621; }
    std::uint32_t tag() const override { return make_tag("rloc"); }

protected:
    std::string grid_name() const override { return "Local Grid"; }
};

class engineering_grid : public local_grid_base
{
public:
    engineering_grid() = default;
    engineering_grid(const point3& local, const point3& global, const point3& local_scale, const point3& global_scale,
                     double local_azimuth, double global_azimuth);
    engineering_grid(const point3& local, const point3& local_target, const point3& global,
                     const point3& global_target);
    engineering_grid(const engineering_grid& other) : local_grid_base(other) { parameters_changed(); }
    explicit engineering_grid(const local_grid_base& other)
        : local_grid_base(static_cast<const local_grid_item&>(other))
    {
    }

    point3 apply(const point3& in) override { return map_forward(in); }
    std::unique_ptr<transform> clone() const override { return std::make_unique<engineering_grid>(*this); }
    // A reverse_engineering_grid with the same parameters.
    std::unique_ptr<transform> inverse() const override;
    std::uint16_t source_kind() const override { return 4116; }
    std::uint16_t target_kind() const override { return 4120; }
    const std::type_info& type() const override { return typeid(engineering_grid); }
    std::int32_t epsg_code() const override { return 9621; }
    std::uint32_t tag() const override { return make_tag("feng"); }

protected:
    std::string grid_name() const override { return "Engineering Grid"; }
};

class reverse_engineering_grid : public local_grid_base
{
public:
    reverse_engineering_grid() = default;
    // Takes both scale triples as reciprocals (an unset x or z gives 1, an
    // unset y the new x) before defining.
    reverse_engineering_grid(const point3& local, const point3& global, const point3& local_scale,
                             const point3& global_scale, double local_azimuth, double global_azimuth);
    reverse_engineering_grid(const point3& local, const point3& local_target, const point3& global,
                             const point3& global_target);
    reverse_engineering_grid(const reverse_engineering_grid& other) : local_grid_base(other) { parameters_changed(); }
    explicit reverse_engineering_grid(const local_grid_base& other)
        : local_grid_base(static_cast<const local_grid_item&>(other))
    {
    }

    point3 apply(const point3& in) override { return map_inverse(in); }
    std::unique_ptr<transform> clone() const override { return std::make_unique<reverse_engineering_grid>(*this); }
    // An engineering_grid with the same parameters.
    std::unique_ptr<transform> inverse() const override;
    std::uint16_t source_kind() const override { return 4120; }
    std::uint16_t target_kind() const override { return 4116; }
    const std::type_info& type() const override { return typeid(reverse_engineering_grid); }
    std::int32_t epsg_code() const override { return -9621; }
    std::uint32_t tag() const override { return make_tag("reng"); }

protected:
    std::string grid_name() const override { return "Engineering Grid"; }
};

// The angle plus the grid's rotation, reduced into [-pi, pi). Never fails.
double add_grid_rotation(const local_grid_base& grid, double angle);

} // namespace Vyk::geo2
