#pragma once
// The public face of the operation network: a transform between two
// configured endpoints (a CRS name or id and a kind word each) through the
// active one of its own list of coordinate managers.
//
// Nothing leaves a coordinate_transform as an exception (std::bad_alloc
// aside): a transform that cannot give the configured target's coordinates
// gives (0, 0, 0) — no active manager, an undefined endpoint, a manager that
// throws, or a result that did not reach the target CRS and kind (no route
// to the target datum, grid coordinates of a CRS without projection). The
// endpoint setters return false when no manager is active, its operations
// cannot be built or no route joins the two datums. Callers test is_valid
// before use.
#include "geo2/manager/coordinate_manager.h"
#include "geo2/manager/transform_manager.h"
#include "geo2/operations/position_item.h"
#include "geo2/operations/transform.h"

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>

namespace Vyk::geo2 {

class coordinate_transform : public geo2::transform
{
public:
    // The kind words as the caller asked for them; the pair itself holds the
    // kinds the manager resolved, which lose height and engineering bits the
    // CRS cannot give.
    struct requested_kinds {
        std::uint16_t source = 0;
        std::uint16_t target = 0;
    };

    // No managers, empty pairs (ids -1), no active manager. Never fails.
    coordinate_transform();
    // Copies of the managers and both pairs; the copies are built and the
    // manager at the same index made active (none when it does not exist).
    coordinate_transform(const coordinate_transform& other);
    coordinate_transform& operator=(const coordinate_transform&) = delete;
    ~coordinate_transform() override = default;

    // transform (point).
    point3 apply(const point3& in) override { return transform(in); }
    std::unique_ptr<geo2::transform> clone() const override;
    // A copy with the two directions exchanged.
    std::unique_ptr<geo2::transform> inverse() const override;
    std::uint16_t source_kind() const override { return forward_kinds.source; }
    std::uint16_t target_kind() const override { return forward_kinds.target; }
    const std::type_info& type() const override { return typeid(coordinate_transform); }
    std::int32_t epsg_code() const override { return 0; }
    std::string method_name() const override { return {}; }
    std::uint32_t tag() const override { return make_tag("ctrf"); }

    // is_defined or is_identity.
    virtual bool is_valid() const;
    // Both forward ids 0 or more and an active manager.
    virtual bool is_defined() const;
    // Both forward ids 0 and both unit words 0.
    virtual bool is_identity() const;
    // The point from (source id, kind) to (target id, kind) through the active
    // manager; ids pass resolve_datum_index. (0, 0, 0) on failure.
    virtual point3 transform_by_ids(const point3& point, std::int32_t source_id, std::uint16_t source_kind,
                                    std::int32_t target_id, std::uint16_t target_kind);
    // The same by names; equal names and kinds give the point unchanged.
    virtual point3 transform_by_names(const point3& point, const std::string& source_name,
                                      std::uint16_t source_kind, const std::string& target_name,
                                      std::uint16_t target_kind);
    // Configures the forward direction; returns is_valid (false without an
    // active manager or when it cannot be built).
    virtual bool set_endpoints_by_id(std::int32_t source_id, std::uint16_t source_kind, std::int32_t target_id,
                                     std::uint16_t target_kind);
    // Empty names: the WGS 84 datum for the source, the own geographic CRS
    // for the target.
    virtual bool set_endpoints(const std::string& source_name, std::uint16_t source_kind,
                               const std::string& target_name, std::uint16_t target_kind);
    // transform of (x, y, 0); x and y replaced by the result.
    virtual void transform_2d(double& x, double& y);

    // The forward direction. Identity pair: the point; undefined: (0, 0, 0).
    // Allocates nothing.
    point3 transform(const point3& point);
    // The reverse direction: from the configured target back to the source.
    point3 transform_checked(const point3& point);

    // ----------------------------------------------------------- managers

    // Clears the endpoint values and unit words, appends copies of the
    // list's managers, builds them and makes the last one active (none for
    // an empty list).
    void attach(const transform_manager& list);
    // Appends a built copy and makes it active; its index.
    std::int32_t add_manager(const coordinate_manager& manager);
    // attach's clearing, then add_manager.
    std::int32_t attach_manager(const coordinate_manager& manager);
    // The index made active, or -1 (no active manager) when it does not exist.
    std::int32_t select(std::int32_t index);
    std::int32_t select_first();
    std::int32_t select_last();
    // Appends a copy of manager 0 and makes it active; -1 for an empty list.
    std::int32_t select_copy_of_first();
    coordinate_manager* active();
    const coordinate_manager* active() const;
    std::int32_t active_manager_index() const { return active_index; }
    // Managers, positions and unit words gone; no active manager.
    void clear();
    // Endpoint values and unit words cleared; managers stay.
    void clear_endpoints();
    void swap_direction();
    // Copies the pair into the forward direction and mirrors it; the
    // requested kinds are read from the pair.
    void set_pair(const endpoint_pair& pair);
    const endpoint_pair& forward() const { return forward_pair; }
    const endpoint_pair& reverse() const { return reverse_pair; }

    // ------------------------------------------------------------ presets
    // Each runs set_endpoints and returns its result.

    bool set_identity();
    bool set_wgs84_to_grid();
    bool set_grid_to_wgs84();
    bool set_geographic_to_grid();
    bool set_grid_to_geographic();
    bool set_wgs84_to_geographic_height();
    bool set_geographic_height_to_wgs84();
    bool set_geocentric_to_geographic();
    bool set_geographic_to_geocentric();
    // The active manager's geographic CRS name and WGS 84 datum name (ITRF
    // allowed); empty without an active manager.
    std::string own_crs_name() const;
    std::string wgs84_name() const;
    // Unit words of the geographic (or plane) endpoints; 0x0100 radians and
    // 0x1000 metres are stored as 0.
    void set_geographic_units(std::uint16_t angle_unit, std::uint16_t length_unit);
    std::uint16_t geographic_units() const;
    void set_grid_units(std::uint16_t length_unit);
    std::uint16_t grid_units() const;
    // From (other, kind) to (own, grid kind when projected, else kind), the
    // other CRS chosen by the selector; the second form configures the
    // reverse. Both return is_valid.
    bool set_endpoints_to_own_crs(std::uint16_t kind, std::uint16_t grid_kind, std::int32_t selector);
    bool set_endpoints_from_own_crs(std::uint16_t kind, std::uint16_t grid_kind, std::int32_t selector);

    // ------------------------------------------------------------- members

    transform_manager managers;
    endpoint_pair forward_pair;
    endpoint_pair reverse_pair;
    requested_kinds forward_kinds;
    requested_kinds reverse_kinds;
    std::int32_t active_index = -1;

private:
    // Steps 1 and 2 of configuring: the active manager, with its current
    // datum and its operations built (its WGS 84 too where it has one); null
    // otherwise.
    coordinate_manager* prepared_manager();
    // set_endpoints of a preset with WGS 84 at one end: refused (the pair
    // cleared) when either name is empty, as without a WGS 84.
    bool set_wgs84_endpoints(const std::string& source_name, std::uint16_t source_kind,
                             const std::string& target_name, std::uint16_t target_kind);
    // The pair and the kinds the caller asked for, mirrored into the reverse.
    void set_pair_with_kinds(const endpoint_pair& pair, requested_kinds kinds);
    void rebuild_reverse();
    void clear_values();
    point3 run_pair(const endpoint_pair& pair, const point3& point);
    bool own_crs_endpoints(std::uint16_t kind, std::uint16_t grid_kind, std::int32_t selector, bool to_own);
};

} // namespace Vyk::geo2
