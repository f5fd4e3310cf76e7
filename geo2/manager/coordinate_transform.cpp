/*
 * Converts points between two coordinate reference systems by driving the active
 * coordinate_manager out of a list of managers. A setter or preset first turns names, ids or kinds
 * into an endpoint pair; the pair is stored with the kinds that were asked for, and a mirrored
 * reverse pair is derived from it. Points then run through one of the two pairs, or through names
 * or ids given with the call, which leave the stored pairs alone. A manager's result counts only
 * if the output position it keeps shows that the target was reached, so that state is read right
 * after each conversion. Setters report failure as false, point conversions as an all-zero point.
 */
#include "geo2/manager/coordinate_transform.h"

#include "core/vlog.h"

#include <exception>
#include <new>
#include <string>
#include <utility>

namespace Vyk::geo2 {

namespace coordinate_transform_detail {

constexpr std::uint16_t kGeographicDegrees = 0x8212; // ellipsoidal height in the CRS unit
constexpr std::uint16_t kGridCoordinates = 0x802C;   // projected or engineering, gravity-related height
constexpr std::uint16_t kGeographicHeight = 0x8222;  // gravity-related height
constexpr std::uint16_t kGeocentric = 0x8001;
constexpr std::uint16_t kAngleNibble = 0x0F00;
constexpr std::uint16_t kLengthNibble = 0xF000;
// The part of a kind that reached() compares. 0x8212 and 0x8222 both give 2 under this mask, so
// two kinds that differ only in their height or unit bits count as the same.
constexpr std::uint16_t kKindBits = 0x000F;

// The one failure result of the point conversions, whether the manager is missing, an endpoint is
// unset, the target is not reached or an exception is caught.
const point3 kFailed{0.0, 0.0, 0.0};

void log_failure(const char* what, const std::exception& error)
{
    VLog::Write(0, VLog::Warning, std::string("Coordinate transform: ") + what + ": " + error.what());
}

// Whether the manager's last output is in the CRS and of the kind asked for:
// a position left in its own CRS (no route) or in a kind the CRS cannot give
// is not the target's, whatever its value.
bool reached(const coordinate_manager& manager, std::int32_t target_id, std::uint16_t target_kind)
{
    // Reads what the last conversion left in the manager, so no other conversion on that manager
    // may come between the call that produced the result and this test.
    const position_item& out = manager.output_position;
    return out.crs_id == target_id && (out.kind & kKindBits) == (target_kind & kKindBits);
}

// Units change sides together with their position; swapping the positions alone would attach the
// source's units to the target.
endpoint_pair mirror(const endpoint_pair& pair)
{
    endpoint_pair reversed;
    reversed.source = pair.target;
    reversed.target = pair.source;
    reversed.source_units = pair.target_units;
    reversed.target_units = pair.source_units;
    return reversed;
}

} // namespace coordinate_transform_detail

coordinate_transform::coordinate_transform()
{
    clear_values();
}

// The copy gets its own manager list and builds what is not yet built in it. The active index is
// taken over only if the copied list has a manager there, otherwise the copy has no active
// manager.
coordinate_transform::coordinate_transform(const coordinate_transform& other)
    : geo2::transform(other), managers(other.managers), forward_pair(other.forward_pair),
      reverse_pair(other.reverse_pair), forward_kinds(other.forward_kinds), reverse_kinds(other.reverse_kinds)
{
    managers.ensure_all_built();
    active_index = managers.at(other.active_index) != nullptr ? other.active_index : -1;
}

std::unique_ptr<geo2::transform> coordinate_transform::clone() const
{
    return std::make_unique<coordinate_transform>(*this);
}

// The swap is done on a copy, so this object keeps its direction.
std::unique_ptr<geo2::transform> coordinate_transform::inverse() const
{
    auto copy = std::make_unique<coordinate_transform>(*this);
    copy->swap_direction();
    return copy;
}

// An identity pair is valid even without an active manager, because run_pair returns its points
// before it looks for one.
bool coordinate_transform::is_valid() const
{
    return is_defined() || is_identity();
}

bool coordinate_transform::is_defined() const
{
    return forward_pair.source.crs_id >= 0 && forward_pair.target.crs_id >= 0 && active() != nullptr;
}

bool coordinate_transform::is_identity() const
{
    return forward_pair.is_identity();
}

// Shared by both directions; only the pair differs. The order of the tests matters: identity comes
// first because it needs no manager, then unset endpoints (negative ids), then the manager itself.
point3 coordinate_transform::run_pair(const endpoint_pair& pair, const point3& point)
{
    if (pair.is_identity())
        return point;
    if (pair.source.crs_id < 0 || pair.target.crs_id < 0)
        return coordinate_transform_detail::kFailed;
    coordinate_manager* manager = active();
    if (manager == nullptr)
        return coordinate_transform_detail::kFailed;
    try {
        const point3 result = manager->transform_point(point, pair);
        // The manager can return a point without having reached the target, so the value is
        // dropped unless its output position agrees with the pair in CRS and kind.
        if (!coordinate_transform_detail::reached(*manager, pair.target.crs_id, pair.target.kind))
            return coordinate_transform_detail::kFailed;
        return result;
    } catch (const std::exception& error) {
        coordinate_transform_detail::log_failure("point not transformed", error);
        return coordinate_transform_detail::kFailed;
    }
}

point3 coordinate_transform::transform(const point3& point)
{
    return run_pair(forward_pair, point);
}

// Runs the reverse pair, from the forward target back to the forward source, with the same checks
// and the same failure value as transform().
point3 coordinate_transform::transform_checked(const point3& point)
{
    return run_pair(reverse_pair, point);
}

// The height goes in as 0 and the resulting height is dropped. When the conversion fails, both x
// and y are overwritten with 0.
void coordinate_transform::transform_2d(double& x, double& y)
{
    const point3 result = transform({x, y, 0.0});
    x = result.x;
    y = result.y;
}

point3 coordinate_transform::transform_by_names(const point3& point, const std::string& source_name,
                                                std::uint16_t source_kind, const std::string& target_name,
                                                std::uint16_t target_kind)
{
    coordinate_manager* manager = active();
    if (manager == nullptr)
        return coordinate_transform_detail::kFailed;
    // The shortcut compares the names exactly: two spellings that differ in case go through the
    // manager instead of returning the point unchanged.
    if (source_name == target_name && source_kind == target_kind)
        return point;
    try {
        manager->set_input_by_name(point, source_name, source_kind);
        const point3 result = manager->get_output_by_name(target_name, target_kind);
        const std::int32_t target_id = manager->crs_id_by_name(target_name);
        // The kind asked for is first resolved for the target CRS and its unit flags normalised,
        // so the result is compared with the kind that CRS gives for the request and not with the
        // raw argument.
        const std::uint16_t kind =
            coordinate_manager::normalise_unit_flags(manager->resolve_kind_for_crs(target_id, target_kind));
        if (target_id < 0 || !coordinate_transform_detail::reached(*manager, target_id, kind))
            return coordinate_transform_detail::kFailed;
        return result;
    } catch (const std::exception& error) {
        coordinate_transform_detail::log_failure("point not transformed by names", error);
        return coordinate_transform_detail::kFailed;
    }
}

point3 coordinate_transform::transform_by_ids(const point3& point, std::int32_t source_id,
                                              std::uint16_t source_kind, std::int32_t target_id,
                                              std::uint16_t target_kind)
{
    coordinate_manager* manager = active();
    if (manager == nullptr)
        return coordinate_transform_detail::kFailed;
    // Both ids are resolved before they are compared, so two different ids that lead to the same
    // datum index, with equal kinds, return the point unchanged.
    const std::int32_t source = manager->resolve_datum_index(source_id);
    const std::int32_t target = manager->resolve_datum_index(target_id);
    if (source == target && source_kind == target_kind)
        return point;
    try {
        manager->set_input_by_id(point, source, source_kind);
        const point3 result = manager->get_output_by_id(target, target_kind);
        const std::uint16_t kind =
            coordinate_manager::normalise_unit_flags(manager->resolve_kind_for_crs(target, target_kind));
        // A target that resolves to a negative index is refused here, after the conversion,
        // whatever point the manager returned.
        if (target < 0 || !coordinate_transform_detail::reached(*manager, target, kind))
            return coordinate_transform_detail::kFailed;
        return result;
    } catch (const std::exception& error) {
        coordinate_transform_detail::log_failure("point not transformed by ids", error);
        return coordinate_transform_detail::kFailed;
    }
}

// Gate for the setters that need a route: returns the active manager once it has a current datum,
// its build step has succeeded and it has operations, otherwise null. The setters then return
// false and leave the earlier pair as it was.
coordinate_manager* coordinate_transform::prepared_manager()
{
    coordinate_manager* manager = active();
    if (manager == nullptr)
        return nullptr;
    // A manager without WGS 84 still has its own CRS: only the ways to
    // WGS 84 are refused (they name no datum).
    if (manager->wgs84_datum() == nullptr || manager->current_geodetic_datum() == nullptr) {
        // Runs when either datum is missing, but afterwards only a missing current datum is a
        // reason to refuse.
        managers.build_all();
        if (manager->current_geodetic_datum() == nullptr)
            return nullptr;
    }
    if (!build_manager_safely(*manager, manager_build_step::ensure) || !manager->has_operations())
        return nullptr;
    return manager;
}

// An empty source name stands for WGS 84 and an empty target name for the manager's own CRS. Once
// a manager is prepared, the stored pair is replaced even if the result is false, so a failed call
// does not leave the previous route in use.
bool coordinate_transform::set_endpoints(const std::string& source_name, std::uint16_t source_kind,
                                         const std::string& target_name, std::uint16_t target_kind)
{
    coordinate_manager* manager = prepared_manager();
    if (manager == nullptr)
        return false;
    const std::string source = source_name.empty() ? manager->wgs84_datum_name(true) : source_name;
    const std::string target = target_name.empty() ? manager->geographic_crs_name() : target_name;
    if (source.empty() || ((source_name.empty() || target_name.empty()) && manager->wgs84_datum() == nullptr)) {
        // No WGS 84: an empty name would stand for the current datum, where
        // a caller may have asked for WGS 84 by the empty name it was given.
        set_pair_with_kinds(endpoint_pair{}, {source_kind, target_kind});
        return false;
    }
    // A second datum is needed only when the two names differ, and one that is already chosen is
    // kept. It has to be selected before prepare_route is called.
    if (source != target && !manager->has_second_datum(false))
        manager->select_second_datum_from_reference(true);
    endpoint_pair pair;
    manager->prepare_route(source, source_kind, target, target_kind, pair);
    set_pair_with_kinds(pair, {source_kind, target_kind});
    return is_valid();
}

bool coordinate_transform::set_endpoints_by_id(std::int32_t source_id, std::uint16_t source_kind,
                                               std::int32_t target_id, std::uint16_t target_kind)
{
    coordinate_manager* manager = prepared_manager();
    if (manager == nullptr)
        return false;
    const auto datum_count = static_cast<std::int32_t>(manager->geodetic_datums.size());
    if (source_id >= datum_count) {
        source_id = manager->find_wgs84_reference(true);
        if (source_id < 0) {
            // No WGS 84: the id -1 would stand for the current datum.
            set_pair_with_kinds(endpoint_pair{}, {source_kind, target_kind});
            return false;
        }
    }
    if (target_id >= datum_count)
        target_id = manager->current_datum_index();
    if (source_id != target_id && !manager->has_second_datum(false))
        manager->select_second_datum_from_reference(true);
    endpoint_pair pair;
    manager->set_endpoints_by_index(source_id, source_kind, target_id, target_kind, pair);
    set_pair_with_kinds(pair, {source_kind, target_kind});
    return is_valid();
}

// ---------------------------------------------------------------- managers

coordinate_manager* coordinate_transform::active()
{
    return managers.at(active_index);
}

const coordinate_manager* coordinate_transform::active() const
{
    return managers.at_const(active_index);
}

// Resets the values of all four positions and their units but, unlike clear(), keeps the managers
// and the active index.
void coordinate_transform::clear_values()
{
    for (position_item* position :
         {&forward_pair.source, &forward_pair.target, &reverse_pair.source, &reverse_pair.target})
        position->clear_value();
    forward_pair.source_units = forward_pair.target_units = 0;
    reverse_pair.source_units = reverse_pair.target_units = 0;
}

void coordinate_transform::attach(const transform_manager& list)
{
    clear_values();
    managers.append(list);
    managers.ensure_all_built();
    // The last manager of the combined list becomes active. If the list is still empty, the count
    // of 0 gives -1, which means no active manager.
    active_index = managers.count() - 1;
}

// Keeps the stored endpoints, where attach_manager clears them first. The index is returned
// whatever the build gives; prepared_manager runs the same ensure step again before a route is
// set.
std::int32_t coordinate_transform::add_manager(const coordinate_manager& manager)
{
    const std::int32_t index = managers.add(manager);
    build_manager_safely(managers.managers[static_cast<std::size_t>(index)], manager_build_step::ensure);
    active_index = index;
    return index;
}

std::int32_t coordinate_transform::attach_manager(const coordinate_manager& manager)
{
    clear_values();
    return add_manager(manager);
}

// An index without a manager does not keep the earlier choice: it leaves no manager active and
// returns -1. select_last() on an empty list ends up here with -1.
std::int32_t coordinate_transform::select(std::int32_t index)
{
    active_index = managers.at(index) != nullptr ? index : -1;
    return active_index;
}

std::int32_t coordinate_transform::select_first()
{
    return select(0);
}

std::int32_t coordinate_transform::select_last()
{
    return select(managers.count() - 1);
}

std::int32_t coordinate_transform::select_copy_of_first()
{
    const coordinate_manager* first = managers.at(0);
    if (first == nullptr)
        return -1;
    return add_manager(*first);
}

void coordinate_transform::clear()
{
    managers.clear();
    for (position_item* position :
         {&forward_pair.source, &forward_pair.target, &reverse_pair.source, &reverse_pair.target})
        position->clear();
    forward_pair.source_units = forward_pair.target_units = 0;
    reverse_pair.source_units = reverse_pair.target_units = 0;
    // The list is empty now, so an old index would point at nothing and could later pick up an
    // unrelated manager once new ones are added.
    active_index = -1;
}

void coordinate_transform::clear_endpoints()
{
    clear_values();
}

// Pairs and requested kinds are swapped together so that each pair keeps the kinds it was set
// with. Calling it twice restores the first state.
void coordinate_transform::swap_direction()
{
    std::swap(forward_pair, reverse_pair);
    std::swap(forward_kinds, reverse_kinds);
}

void coordinate_transform::set_pair(const endpoint_pair& pair)
{
    // Derives the requested kind from the low byte of the position's kind and the units stored
    // beside it: kind 0x0012 with units 0x8200 gives 0x8212.
    const auto written = [](const position_item& position, std::uint16_t units) {
        return static_cast<std::uint16_t>((position.kind & 0x00FF) | units);
    };
    set_pair_with_kinds(pair, {written(pair.source, pair.source_units), written(pair.target, pair.target_units)});
}

// Stores the forward pair and derives the reverse one, which keeps the two mirrored. The kinds are
// those the caller asked for and may differ from the kinds held in the pair's positions.
void coordinate_transform::set_pair_with_kinds(const endpoint_pair& pair, requested_kinds kinds)
{
    if (&pair != &forward_pair)
        forward_pair = pair;
    forward_kinds = kinds;
    rebuild_reverse();
}

// Must follow every change to the forward pair or its units; otherwise the reverse direction would
// go on using the old endpoints or units.
void coordinate_transform::rebuild_reverse()
{
    reverse_pair = coordinate_transform_detail::mirror(forward_pair);
    reverse_kinds = {forward_kinds.target, forward_kinds.source};
}

// ----------------------------------------------------------------- presets

bool coordinate_transform::set_identity()
{
    endpoint_pair pair;
    // Giving both ends the same CRS id and otherwise equal defaults is meant to satisfy the
    // identity test, so no manager is consulted.
    pair.source.crs_id = 0;
    pair.target.crs_id = 0;
    set_pair_with_kinds(pair, {0, 0});
    return is_valid();
}

// Stops empty names before set_endpoints sees them, because there an empty source becomes WGS 84
// and an empty target the own CRS. The refused call stores a default pair, so the earlier route is
// gone.
bool coordinate_transform::set_wgs84_endpoints(const std::string& source_name, std::uint16_t source_kind,
                                               const std::string& target_name, std::uint16_t target_kind)
{
    if (source_name.empty() || target_name.empty()) {
        // No WGS 84 (or no own CRS): an empty name would stand for another datum.
        set_pair_with_kinds(endpoint_pair{}, {source_kind, target_kind});
        return false;
    }
    return set_endpoints(source_name, source_kind, target_name, target_kind);
}

bool coordinate_transform::set_wgs84_to_grid()
{
    return set_wgs84_endpoints(wgs84_name(), coordinate_transform_detail::kGeographicDegrees, own_crs_name(),
                         coordinate_transform_detail::kGridCoordinates);
}

bool coordinate_transform::set_grid_to_wgs84()
{
    return set_wgs84_endpoints(own_crs_name(), coordinate_transform_detail::kGridCoordinates, wgs84_name(),
                         coordinate_transform_detail::kGeographicDegrees);
}

// Both ends carry the same name, so set_endpoints selects no second datum and only the kind of
// coordinate changes.
bool coordinate_transform::set_geographic_to_grid()
{
    const std::string own = own_crs_name();
    return set_endpoints(own, coordinate_transform_detail::kGeographicDegrees, own,
                         coordinate_transform_detail::kGridCoordinates);
}

bool coordinate_transform::set_grid_to_geographic()
{
    const std::string own = own_crs_name();
    return set_endpoints(own, coordinate_transform_detail::kGridCoordinates, own,
                         coordinate_transform_detail::kGeographicDegrees);
}

bool coordinate_transform::set_wgs84_to_geographic_height()
{
    return set_wgs84_endpoints(wgs84_name(), coordinate_transform_detail::kGeographicDegrees, own_crs_name(),
                         coordinate_transform_detail::kGeographicHeight);
}

bool coordinate_transform::set_geographic_height_to_wgs84()
{
    return set_wgs84_endpoints(own_crs_name(), coordinate_transform_detail::kGeographicHeight, wgs84_name(),
                         coordinate_transform_detail::kGeographicDegrees);
}

bool coordinate_transform::set_geocentric_to_geographic()
{
    const std::string own = own_crs_name();
    return set_endpoints(own, coordinate_transform_detail::kGeocentric, own,
                         coordinate_transform_detail::kGeographicDegrees);
}

bool coordinate_transform::set_geographic_to_geocentric()
{
    const std::string own = own_crs_name();
    return set_endpoints(own, coordinate_transform_detail::kGeographicDegrees, own,
                         coordinate_transform_detail::kGeocentric);
}

// Empty when no manager is active; the WGS 84 presets rely on this to refuse the call.
std::string coordinate_transform::own_crs_name() const
{
    const coordinate_manager* manager = active();
    return manager == nullptr ? std::string() : manager->geographic_crs_name();
}

std::string coordinate_transform::wgs84_name() const
{
    const coordinate_manager* manager = active();
    return manager == nullptr ? std::string() : manager->wgs84_datum_name(true);
}

void coordinate_transform::set_geographic_units(std::uint16_t angle_unit, std::uint16_t length_unit)
{
    using namespace coordinate_transform_detail;
    if (forward_pair.source.crs_id < 0 || forward_pair.target.crs_id < 0)
        return;
    // Radians and metres are stored as 0, the value that the unit getters read back as the default
    // unit.
    const std::uint16_t angle = angle_unit == coordinate_kind::radians ? 0 : (angle_unit & kAngleNibble);
    const std::uint16_t length = length_unit == coordinate_kind::metres ? 0 : (length_unit & kLengthNibble);
    const auto update = [&](const position_item& position, std::uint16_t& units) {
        if (!(position.kind & coordinate_kind::geographic))
            return;
        // Each nibble is cleared before it is set, or old bits would mix with the new: units
        // 0x1300 with angle 0x0200 and length 0x8000 become 0x1200, then 0x8200.
        units = static_cast<std::uint16_t>((units & ~kAngleNibble) | angle);
        units = static_cast<std::uint16_t>((units & ~kLengthNibble) | length);
    };
    update(forward_pair.source, forward_pair.source_units);
    update(forward_pair.target, forward_pair.target_units);
    rebuild_reverse();
}

// Returns 0 only when an endpoint is unset. Otherwise the source's units win if it is geographic
// and they are not 0, then a geographic target's; a stored 0, or no geographic end at all, is
// reported as radians.
std::uint16_t coordinate_transform::geographic_units() const
{
    if (forward_pair.source.crs_id < 0 || forward_pair.target.crs_id < 0)
        return 0;
    if ((forward_pair.source.kind & coordinate_kind::geographic) && forward_pair.source_units != 0)
        return forward_pair.source_units;
    if (forward_pair.target.kind & coordinate_kind::geographic)
        return forward_pair.target_units != 0 ? forward_pair.target_units : coordinate_kind::radians;
    return coordinate_kind::radians;
}

// Changes only the length nibble, and only on ends whose kind has a plane bit; the other unit bits
// stay as they were.
void coordinate_transform::set_grid_units(std::uint16_t length_unit)
{
    using namespace coordinate_transform_detail;
    if (forward_pair.source.crs_id < 0 || forward_pair.target.crs_id < 0)
        return;
    const std::uint16_t length = length_unit == coordinate_kind::metres ? 0 : (length_unit & kLengthNibble);
    const auto update = [&](const position_item& position, std::uint16_t& units) {
        if (position.kind & coordinate_kind::plane_mask)
            units = static_cast<std::uint16_t>((units & ~kLengthNibble) | length);
    };
    update(forward_pair.target, forward_pair.target_units);
    update(forward_pair.source, forward_pair.source_units);
    rebuild_reverse();
}

// Asks the target first, the reverse of geographic_units. If both ends are plane and both have
// units, the target's are returned; a stored 0 is reported as metres.
std::uint16_t coordinate_transform::grid_units() const
{
    if (forward_pair.source.crs_id < 0 || forward_pair.target.crs_id < 0)
        return 0;
    if ((forward_pair.target.kind & coordinate_kind::plane_mask) && forward_pair.target_units != 0)
        return forward_pair.target_units;
    if (forward_pair.source.kind & coordinate_kind::plane_mask)
        return forward_pair.source_units != 0 ? forward_pair.source_units : coordinate_kind::metres;
    return coordinate_kind::metres;
}

// Builds the route between the manager's own CRS and another one, in either direction. A positive
// selector makes the other one WGS 84, 0 makes it the own CRS, and a negative one lets the
// manager's reference match decide.
bool coordinate_transform::own_crs_endpoints(std::uint16_t kind, std::uint16_t grid_kind, std::int32_t selector,
                                             bool to_own)
{
    coordinate_manager* manager = prepared_manager();
    if (manager == nullptr)
        return false;
    const std::int32_t match = manager->reference_match_value();
    const bool named_match = match == 12 || match == 22;
    // With selector -1, a match of 12, 22 or 33 gives WGS 84 and any other value gives the own
    // CRS. With selector 1 the match plays no part in this choice.
    const bool use_wgs84 = selector > 0 || (selector < 0 && (named_match || match == 33));
    const std::string own = manager->geographic_crs_name();
    const std::string other = use_wgs84 ? manager->wgs84_datum_name(true) : own;
    if (other.empty()) {
        set_pair_with_kinds(endpoint_pair{}, {kind, kind});
        return false;
    }
    // Whenever this condition holds, the other name is the WGS 84 one: a named match makes a
    // negative selector choose it too. A match of 33 chooses WGS 84 as well but selects no datum
    // by name.
    if (selector != 0 && named_match)
        manager->select_second_datum_by_name(other, false);
    // Only a manager with a projection can give grid coordinates; without one, the own CRS side
    // takes the same kind as the other side.
    const std::uint16_t own_kind = manager->projection_transform() != nullptr ? grid_kind : kind;
    endpoint_pair pair;
    if (to_own) {
        manager->prepare_route(other, kind, own, own_kind, pair);
        set_pair_with_kinds(pair, {kind, own_kind});
    } else {
        manager->prepare_route(own, own_kind, other, kind, pair);
        set_pair_with_kinds(pair, {own_kind, kind});
    }
    return is_valid();
}

bool coordinate_transform::set_endpoints_to_own_crs(std::uint16_t kind, std::uint16_t grid_kind,
                                                    std::int32_t selector)
{
    return own_crs_endpoints(kind, grid_kind, selector, true);
}

bool coordinate_transform::set_endpoints_from_own_crs(std::uint16_t kind, std::uint16_t grid_kind,
                                                      std::int32_t selector)
{
    return own_crs_endpoints(kind, grid_kind, selector, false);
}

} // namespace Vyk::geo2
