// The operation network of a coordinate manager: building the operations of
// its components, the routes between datums, and the road of one point from
// the caller's units through the network and back.
#include "geo2/manager/coordinate_manager.h"

#include "geo2/transforms/transformation_grid.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace Vyk::geo2 {

namespace network_detail {

// A position back to "no CRS, no kind, no value" without touching its name's
// storage, so that the per-point path never allocates.
void forget_position(position_item& position)
{
    position.crs_name.clear();
    position.clear();
    position.aux_x = position.aux_y = position.aux_z = 0.0;
}

// Kind flags are 16 bits in three separate fields: the low byte is the kind of coordinate, bits 8
// to 11 the angle unit and bits 12 to 15 the length unit. A geographic position may carry both
// units, the length unit then being that of its height.
constexpr std::uint16_t kAngleBits = 0x0F00;
constexpr std::uint16_t kLengthBits = 0xF000;
constexpr std::uint16_t kKindBits = 0x00FF;

// Decides which list the finders search. A transformation kind left out of this switch would be
// looked for among the CRS operations, where build_operations does not put transformations.
bool is_transformation_kind(std::int32_t kind)
{
    switch (kind) {
    case operation_kind_code::null_operation:
    case operation_kind_code::transformation_matrix:
    case operation_kind_code::transformation_poly:
    case operation_kind_code::transformation_grid:
    case operation_kind_code::transformation_geo:
    case operation_kind_code::norway_offshore:
        return true;
    default:
        return false;
    }
}

} // namespace network_detail

// ------------------------------------------------------------ operation owner

operation* coordinate_manager::find_operation(std::int32_t kind, std::uint16_t kind_flags, std::int32_t crs_id)
{
    if (network_detail::is_transformation_kind(kind))
        return search_operations(transformation_operations, kind, kind_flags, crs_id);
    if (kind == operation_kind_code::geodetic_datum)
        return search_operations(datum_operations, kind, kind_flags, crs_id);
    // Everything that is neither a transformation nor a geodetic datum lives in crs_operations:
    // projections, engineering grids and vertical datums.
    return crs_operations.find_operation(kind, kind_flags, crs_id);
}

operation* coordinate_manager::find_operation_by_name(std::int32_t kind, std::uint16_t kind_flags,
                                                      const std::string& crs_name)
{
    const std::int32_t id = crs_id_by_name(crs_name);
    return id < 0 ? nullptr : find_operation(kind, kind_flags, id);
}

operation* coordinate_manager::find_any_operation(std::uint16_t kind_flags, std::int32_t crs_id)
{
    // The order sets the priority: a datum operation that matches wins over a transformation, and
    // both win over a CRS operation.
    if (operation* op = search_any_operation(datum_operations, kind_flags, crs_id))
        return op;
    if (operation* op = search_any_operation(transformation_operations, kind_flags, crs_id))
        return op;
    return crs_operations.find_any_operation(kind_flags, crs_id);
}

operation* coordinate_manager::find_any_operation_by_name(std::uint16_t kind_flags, const std::string& crs_name)
{
    const std::int32_t id = crs_id_by_name(crs_name);
    return id < 0 ? nullptr : find_any_operation(kind_flags, id);
}

// Matches by kind and CRS alone, without kind flags. vertical_separation_item uses it to find the
// vertical datum operation, which sits in crs_operations.
operation* coordinate_manager::find_operation_for_crs(std::int32_t kind, std::int32_t crs_id)
{
    if (network_detail::is_transformation_kind(kind))
        return search_operations_for_crs(transformation_operations, kind, crs_id);
    if (kind == operation_kind_code::geodetic_datum)
        return search_operations_for_crs(datum_operations, kind, crs_id);
    return crs_operations.find_operation_for_crs(kind, crs_id);
}

operation* coordinate_manager::find_operation_for_crs_name(std::int32_t kind, const std::string& crs_name)
{
    const std::int32_t id = crs_id_by_name(crs_name);
    return id < 0 ? nullptr : find_operation_for_crs(kind, id);
}

void coordinate_manager::solve(position_item& position, std::int32_t crs_id, std::uint16_t kind_flags)
{
    if (crs_id < 0)
        return;
    // To leave a datum the position must first be geographic, the form in which routes take over;
    // on the same CRS it goes straight to the wanted kind. Projected on datum 0 to projected on
    // datum 1 thus runs projected to geographic on 0, the route, then geographic to projected on
    // 1.
    run_crs_operations(position, crs_id == position.crs_id ? kind_flags : coordinate_kind::geographic_3d);
    route_position(position, crs_id, kind_flags);
    run_crs_operations(position, kind_flags);
}

void coordinate_manager::solve_by_name(position_item& position, const std::string& crs_name,
                                       std::uint16_t kind_flags)
{
    solve(position, crs_id_by_name(crs_name), kind_flags);
}

void coordinate_manager::set_grid_error_mode(std::int32_t mode)
{
    grid_policy.set_mode(mode);
}

error_policy& coordinate_manager::grid_error_policy()
{
    // Returned by reference, so changes the caller makes act on this manager's own policy.
    return grid_policy;
}

void coordinate_manager::set_input_error_mode(std::int32_t mode)
{
    input_policy.set_mode(mode);
}

error_policy& coordinate_manager::input_error_policy()
{
    return input_policy;
}

// ------------------------------------------------------------------ building

void coordinate_manager::resolve_references()
{
    // Without datums the flag stays false, so a call made after datums are added still does the
    // work.
    if (references_resolved || geodetic_datums.empty())
        return;
    // Set first and taken back if the current datum or a transformation end is missing. The later
    // steps run all the same, and the next call tries everything again.
    references_resolved = true;
    if (!ensure_current_datum())
        references_resolved = false;
    if (!resolve_transformation_references())
        references_resolved = false;
    for (auto& datum : vertical_datums)
        check_vertical_datum(datum);
    adopt_linear_unit();
    adopt_angular_unit();
}

bool coordinate_manager::resolve_transformation_references()
{
    bool all_resolved = true;
    for (auto& definition : transformation_definitions) {
        const std::int32_t source = geodetic_datum_index_of(definition.source_name());
        const std::int32_t target = geodetic_datum_index_of(definition.target_name());
        // One unresolved definition does not stop the loop: the others still get their ids, and
        // grid files are recorded even for a definition whose datums are not found.
        if (source < 0 || target < 0)
            all_resolved = false;
        else
            definition.set_datum_ids(source, target);
        if (const auto* grid = dynamic_cast<const transformation_grid*>(definition.held_transformation()))
            record_grid_files(grid->held_shift());
    }
    record_grid_files(crs_projection.correction_grid());
    record_vertical_model_files(resource_list);
    return all_resolved;
}

bool coordinate_manager::build_operations()
{
    // Stages depend on each other: references, then the name index, then the operations, which
    // need ids from that index, then the lists, the routes built from the lists, and last the
    // linking.
    select_reference_datum(true);
    resolve_references();

    // The lists hold plain pointers to operations that the definitions keep. They are emptied
    // before build_operation runs again, so that no lookup can meet a pointer from the last build.
    clear_operation_lists();
    clear_route_cache();
    clear_crs_operations();
    network_detail::forget_position(input_position);
    network_detail::forget_position(output_position);
    cached_convergence = std::numeric_limits<double>::quiet_NaN();
    cached_scale = {cached_convergence, cached_convergence};

    // Must come before the crs_id_by_name calls below, which depend on this index. It also sets
    // current_datum anew from the geographic CRS name.
    rebuild_name_index();
    if (geodetic_datums.empty())
        return false;

    // A datum's place in geodetic_datums is its CRS id. The operation list, the name index and the
    // routes all use the same number, so the order of datums must not change after a build.
    std::int32_t index = 0;
    for (auto& datum : geodetic_datums) {
        configure_operation(datum.build_operation(), datum.name(), index);
        ++index;
    }

    for (auto& definition : transformation_definitions) {
        const std::int32_t source = crs_id_by_name(definition.source_name());
        const std::int32_t target = crs_id_by_name(definition.target_name());
        // A definition with an unknown end, or one that builds no operation, is skipped; the other
        // transformations are still set up.
        if (source < 0 || target < 0)
            continue;
        operation* op = definition.build_operation();
        if (op == nullptr)
            continue;
        // The ids must be stored before the next call, which reads them back from the definition
        // as endpoint ids.
        definition.set_datum_ids(source, target);
        configure_definition_operation(op, definition, op->runs_reversed(source, target));
    }

    if (current_datum < 0)
        current_datum = crs_id_by_name(geographic_crs.name());
    const std::int32_t current = current_datum;
    // Without a current datum there is nothing to attach a projection to. The operation lists stay
    // empty, and references_resolved is withdrawn so that the next build resolves again.
    if (current < 0) {
        references_resolved = false;
        return false;
    }
    const std::string current_name = geodetic_datums[static_cast<std::size_t>(current)].name();

    // CRS operations are added in the order projection, engineering grid, vertical datums;
    // chain_after_vertical moves the grid to the end.
    if (crs_projection.held_map_projection() != nullptr) {
        operation* op = crs_projection.build_operation();
        configure_operation(op, current_name, current);
        crs_operations.add(current, op);
    }

    if (crs_engineering_datum.has_local_grid() && !crs_engineering_datum.chain_after_vertical) {
        operation* op = crs_engineering_datum.build_operation();
        configure_operation(op, current_name, current);
        crs_operations.add(current, op);
    }

    bool current_has_vertical = false;
    for (auto& datum : vertical_datums) {
        const std::string vertical_crs_name = datum.crs_name();
        const std::int32_t id = crs_id_by_name(vertical_crs_name);
        // A vertical datum may belong to a datum other than the current one, so its operation is
        // filed under its own CRS id.
        datum.set_crs_id(id);
        if (id == current)
            current_has_vertical = true;
        operation* op = datum.build_operation();
        configure_operation(op, vertical_crs_name, id);
        crs_operations.add(id, op);
    }

    if (crs_engineering_datum.has_local_grid() && crs_engineering_datum.chain_after_vertical) {
        operation* op = crs_engineering_datum.build_operation();
        if (op != nullptr) {
            // A grid placed after the vertical step meets the heights that step leaves:
            // gravity-related if the current CRS has a vertical datum, ellipsoidal if not. Source
            // and target get the same height bits, as the grid does not change the kind of height.
            const std::uint16_t height = current_has_vertical ? coordinate_kind::gravity_height
                                                              : coordinate_kind::ellipsoidal_height;
            op->set_source_kind_bits(height, 0x00F0);
            op->set_target_kind_bits(height, 0x00F0);
            configure_operation(op, current_name, current);
            crs_operations.add(current, op);
        }
    }

    // build_routes takes its operations from these lists, so they must be filled first.
    fill_operation_lists();
    build_routes();
    return crs_operations.link_all();
}

void coordinate_manager::rebuild_operations()
{
    // Acts only if operations exist, while ensure_operations acts only if they do not. Changing a
    // definition before the first build therefore costs no build here.
    if (has_operations())
        build_operations();
}

void coordinate_manager::ensure_operations()
{
    // set_input and solve do not build anything themselves, so this has to run before the first
    // position is set.
    if (!has_operations())
        build_operations();
}

void coordinate_manager::rebuild_name_index()
{
    datum_index_by_name.clear();
    std::int32_t index = 0;
    // If two datums share a name, the later one wins: "A" at places 0 and 2 is found as 2.
    for (const auto& datum : geodetic_datums)
        datum_index_by_name[datum.name()] = index++;
    // Overrides any earlier selection: the current datum is whichever one bears the geographic CRS
    // name after the rebuild.
    current_datum = crs_id_by_name(geographic_crs.name());
}

// Breadth-first search per start datum over the definitions as undirected
// edges. Adjacency lists are filled in definition order and the queue is
// first in, first out, so among routes of equal length the earliest
// definition wins.
void coordinate_manager::build_routes()
{
    const auto count = static_cast<std::int32_t>(geodetic_datums.size());
    std::vector<std::vector<std::int32_t>> adjacent(static_cast<std::size_t>(count));
    for (const auto& definition : transformation_definitions) {
        const std::int32_t a = definition.source_datum.index();
        const std::int32_t b = definition.target_datum.index();
        // Definitions whose datums were not resolved, or whose ids do not fit the present list,
        // give no edge.
        if (a < 0 || b < 0 || a >= count || b >= count)
            continue;
        adjacent[static_cast<std::size_t>(a)].push_back(b);
        adjacent[static_cast<std::size_t>(b)].push_back(a);
    }

    route_cache.clear();
    // Gives null for an id outside the list instead of reading past its end.
    const auto datum_operation = [this](std::int32_t id) -> operation* {
        return id >= 0 && static_cast<std::size_t>(id) < datum_operations.size()
                   ? datum_operations[static_cast<std::size_t>(id)]
                   : nullptr;
    };

    // The work vectors are created once and refilled for each start datum, which avoids allocating
    // them again in the loop.
    std::vector<std::int32_t> parent(static_cast<std::size_t>(count));
    std::vector<bool> seen(static_cast<std::size_t>(count));
    std::vector<std::int32_t> queue;
    std::vector<std::int32_t> path;
    queue.reserve(static_cast<std::size_t>(count));
    for (std::int32_t start = 0; start < count; ++start) {
        std::fill(parent.begin(), parent.end(), -1);
        std::fill(seen.begin(), seen.end(), false);
        queue.clear();
        queue.push_back(start);
        seen[static_cast<std::size_t>(start)] = true;
        // The queue grows while it is read, so the loop goes by index and asks for the size each
        // time. A datum enters at most once, hence the reserved room for count entries is enough.
        for (std::size_t head = 0; head < queue.size(); ++head) {
            const std::int32_t u = queue[head];
            for (const std::int32_t w : adjacent[static_cast<std::size_t>(u)]) {
                if (seen[static_cast<std::size_t>(w)])
                    continue;
                // Marked when queued, not when taken out, so the first datum to reach w stays its
                // parent. That keeps the route shortest and w in the queue once.
                seen[static_cast<std::size_t>(w)] = true;
                parent[static_cast<std::size_t>(w)] = u;
                queue.push_back(w);
            }
        }

        for (std::int32_t v = 0; v < count; ++v) {
            // The vertices of the path from start to v, start first.
            path.clear();
            if (seen[static_cast<std::size_t>(v)]) {
                // Parents lead from the end back to the start, whose parent is -1, so the path is
                // reversed afterwards. With edges 0-1 and 1-2, going from 0 to 2 collects 2, 1, 0
                // and becomes 0, 1, 2.
                for (std::int32_t at = v; at != -1; at = parent[static_cast<std::size_t>(at)])
                    path.push_back(at);
                std::reverse(path.begin(), path.end());
            }
            // The route starts as the start datum's own operation and gains a transformation and a
            // datum operation per edge: path 0, 1, 2 gives datum 0, edge 0-1, datum 1, edge 1-2,
            // datum 2. An unreachable v leaves the path empty, so its route still ends at the
            // start.
            datum_transformation route(start, start);
            route.add(datum_operation(start));
            for (std::size_t i = 1; i < path.size(); ++i) {
                const std::int32_t u = path[i - 1];
                const std::int32_t w = path[i];
                const std::int32_t edge = transformation_index_by_ids(u, w);
                if (edge < 0 || static_cast<std::size_t>(edge) >= transformation_operations.size())
                    continue;
                // The edge number is used directly as a place in transformation_operations, which
                // holds one entry per definition for this reason.
                route.add(transformation_operations[static_cast<std::size_t>(edge)]);
                route.add(datum_operation(w));
                route.end_datum = w;
            }
            route_cache.add(start, route);
        }
    }
}

void coordinate_manager::fill_operation_lists()
{
    datum_operations.clear();
    // Null entries are kept, as leaving one out would shift the later places away from the datum
    // and definition indexes. The search functions therefore test each pointer.
    for (const auto& datum : geodetic_datums)
        datum_operations.push_back(datum.held_operation());
    transformation_operations.clear();
    for (const auto& definition : transformation_definitions)
        transformation_operations.push_back(definition.held_operation());
}

void coordinate_manager::configure_operation(operation* op, const std::string& crs_name, std::int32_t crs_id)
{
    // Null is accepted so that build_operations can pass on the result of build_operation without
    // a test.
    if (op == nullptr)
        return;
    op->set_crs_name(crs_name);
    op->set_crs_id(crs_id);
    op->set_owner(this);
}

void coordinate_manager::configure_transformation_operation(operation* op, const std::string& source_name,
                                                            const std::string& target_name,
                                                            std::int32_t source_id, std::int32_t target_id,
                                                            bool reversed)
{
    if (op == nullptr)
        return;
    // Names and ids are set with the same reversed flag, so that both describe the operation in
    // the same direction.
    op->set_endpoint_names(source_name, target_name, reversed);
    op->set_endpoint_ids(source_id, target_id, reversed);
    op->set_owner(this);
}

void coordinate_manager::configure_definition_operation(operation* op, const transformation_definition& definition,
                                                        bool reversed)
{
    // Reads the ids stored in the definition, so set_datum_ids has to be called first.
    configure_transformation_operation(op, definition.source_name(), definition.target_name(),
                                       definition.source_datum.index(), definition.target_datum.index(), reversed);
}

operation* coordinate_manager::search_operations(const std::vector<operation*>& list, std::int32_t kind,
                                                 std::uint16_t kind_flags, std::int32_t crs_id)
{
    // The first match in list order is returned, and it is the list's own operation, not the
    // pointer the match gave.
    for (operation* op : list)
        if (op != nullptr && op->find_by_id(kind, kind_flags, crs_id) != nullptr)
            return op;
    return nullptr;
}

operation* coordinate_manager::search_operations_for_crs(const std::vector<operation*>& list, std::int32_t kind,
                                                         std::int32_t crs_id)
{
    for (operation* op : list)
        if (op != nullptr && op->match_kind_and_crs(kind, crs_id) != nullptr)
            return op;
    return nullptr;
}

operation* coordinate_manager::search_any_operation(const std::vector<operation*>& list, std::uint16_t kind_flags,
                                                    std::int32_t crs_id)
{
    for (operation* op : list)
        if (op != nullptr && op->match_endpoint_id(kind_flags, crs_id) != nullptr)
            return op;
    return nullptr;
}

void coordinate_manager::clear_operation_lists()
{
    // Only the pointers go; the operations themselves are not destroyed here.
    datum_operations.clear();
    transformation_operations.clear();
}

void coordinate_manager::clear_route_cache()
{
    route_cache.clear();
}

void coordinate_manager::clear_crs_operations()
{
    crs_operations.clear();
}

void coordinate_manager::record_grid_files(const shift_grid* grid)
{
    if (grid == nullptr)
        return;
    // The second argument marks the slot a file came from: 1 for the grid file, 2 for the second
    // and 3 for the height grid. Vertical model files are recorded with 3 as well. Empty names are
    // left out.
    if (!grid->grid_file.empty())
        resource_list.add(grid->grid_file, 1);
    if (!grid->second_grid_file.empty())
        resource_list.add(grid->second_grid_file, 2);
    if (!grid->height_grid_file.empty())
        resource_list.add(grid->height_grid_file, 3);
}

void coordinate_manager::record_vertical_model_files(geo2::resource_list& list) const
{
    for (const auto& name : all_vertical_model_files())
        list.add(name, 3);
}

// ------------------------------------------------------------- positions

void coordinate_manager::reset_positions()
{
    // Endpoints, both positions and the two caches all describe one point, so they are reset
    // together; a part left behind would mix two points.
    for (operation* op : datum_operations)
        if (op != nullptr)
            op->reset_endpoints();
    for (operation* op : transformation_operations)
        if (op != nullptr)
            op->reset_endpoints();
    crs_operations.reset_all();
    network_detail::forget_position(input_position);
    network_detail::forget_position(output_position);
    cached_convergence = std::numeric_limits<double>::quiet_NaN();
    cached_scale = {cached_convergence, cached_convergence};
}

void coordinate_manager::set_input(const point3& point, std::int32_t crs_id, std::uint16_t kind_flags)
{
    // The same input again changes nothing, so the output, the cached convergence and the cached
    // scale stay usable. The point must already be in internal units, as the comparison is with a
    // stored internal point.
    if (input_position.has_value() && input_position.same_point(point) &&
        input_position.matches_id(crs_id, kind_flags))
        return;

    network_detail::forget_position(input_position);
    input_position.crs_id = crs_id;
    input_position.set_kind(kind_flags);
    input_position.set_point(point);
    for (operation* op : datum_operations) {
        if (op != nullptr) {
            // Endpoints of the previous point are cleared before the new input is offered to the
            // operation, so no old result can pass for the new point.
            op->reset_endpoints();
            op->set_position(input_position);
        }
    }
    for (operation* op : transformation_operations) {
        if (op != nullptr) {
            op->reset_endpoints();
            op->set_position(input_position);
        }
    }
    crs_operations.set_input(input_position);

    // The output and the caches were derived from the old input; ensure_output would otherwise
    // find a matching CRS and kind and return the old point.
    network_detail::forget_position(output_position);
    cached_convergence = std::numeric_limits<double>::quiet_NaN();
    cached_scale = {cached_convergence, cached_convergence};
}

void coordinate_manager::set_input_position(const position_item& position)
{
    // The id in the position comes first; the name is looked up only if the id is negative.
    const std::int32_t id = position.crs_id >= 0 ? position.crs_id : crs_id_by_name(position.crs_name);
    point3 point = position.point();
    const std::uint16_t flags = to_internal_units(resolve_kind_for_crs(id, position.kind), point);
    set_input(point, id, flags);
}

void coordinate_manager::set_input_by_name(const point3& point, const std::string& crs_name,
                                           std::uint16_t kind_flags)
{
    set_input_by_id(point, crs_id_by_name(crs_name), kind_flags);
}

void coordinate_manager::set_input_by_id(const point3& point, std::int32_t crs_id, std::uint16_t kind_flags)
{
    point3 internal = point;
    // The kind is resolved before the units are converted, and set_input receives the flags that
    // describe the converted point.
    const std::uint16_t flags = to_internal_units(resolve_kind_for_crs(crs_id, kind_flags), internal);
    set_input(internal, crs_id, flags);
}

point3 coordinate_manager::compute_output(std::int32_t crs_id, std::uint16_t kind_flags, std::uint16_t& value_flags)
{
    // Needs an input set beforehand. The output is computed in internal units under normalised
    // flags, while the caller's original flags serve the conversion of the result, since only they
    // still tell the wanted unit.
    ensure_output(crs_id, normalise_unit_flags(resolve_kind_for_crs(crs_id, kind_flags)));
    point3 result = output_position.point();
    from_internal_units(kind_flags, result);
    value_flags = output_position.value_flags;
    return result;
}

void coordinate_manager::get_output_position(position_item& position)
{
    const std::int32_t id = position.crs_id >= 0 ? position.crs_id : crs_id_by_name(position.crs_name);
    std::uint16_t flags = 0;
    const point3 result = compute_output(id, position.kind, flags);
    position.x = result.x;
    position.y = result.y;
    position.z = result.z;
    // Value flags are added to those the position already has, so a caller that uses one position
    // again must clear old flags itself.
    position.value_flags |= flags;
}

point3 coordinate_manager::get_output_by_id(std::int32_t crs_id, std::uint16_t kind_flags)
{
    std::uint16_t flags = 0;
    // The value flags are dropped here; get_output_by_name_status passes them on to a caller who
    // needs to know whether the point is good.
    return compute_output(crs_id, kind_flags, flags);
}

point3 coordinate_manager::get_output_by_name(const std::string& crs_name, std::uint16_t kind_flags)
{
    std::uint16_t flags = 0;
    return compute_output(crs_id_by_name(crs_name), kind_flags, flags);
}

point3 coordinate_manager::get_output_by_name_status(const std::string& crs_name, std::uint16_t kind_flags,
                                                     std::uint16_t& value_flags)
{
    return compute_output(crs_id_by_name(crs_name), kind_flags, value_flags);
}

void coordinate_manager::set_input_and_output(const point3& point, std::int32_t crs_id, std::uint16_t input_flags,
                                              std::uint16_t output_flags)
{
    // A negative id leaves the previous input and output in place, so a caller must check the id
    // before it trusts output_position.
    if (crs_id < 0)
        return;
    set_input_by_id(point, crs_id, input_flags);
    ensure_output(crs_id, normalise_unit_flags(resolve_kind_for_crs(crs_id, output_flags)));
}

void coordinate_manager::ensure_output(std::int32_t crs_id, std::uint16_t kind_flags)
{
    // An output already computed for this CRS and kind is kept. That holds because set_input
    // forgets the output when the input changes.
    if (output_position.has_value() && output_position.matches_id(crs_id, kind_flags))
        return;
    network_detail::forget_position(output_position);
    // The output starts as a copy of the input and is converted in place, which leaves
    // input_position ready for another target.
    output_position.copy_coordinates(input_position);
    solve(output_position, crs_id, kind_flags);
}

void coordinate_manager::run_crs_operations(position_item& position, std::uint16_t kind_flags)
{
    crs_operations.convert(position, kind_flags);
}

void coordinate_manager::route_position(position_item& position, std::int32_t crs_id, std::uint16_t kind_flags)
{
    const std::int32_t start = position.crs_id;
    // The low four bits are compared alone, so a difference in the height or unit bits does not
    // send a position through a route.
    const bool kind_differs = (position.kind & 0x000F) != (kind_flags & 0x000F);
    const bool datum_kind = (position.kind & (coordinate_kind::geocentric | coordinate_kind::geographic)) != 0;
    // On one CRS the route is still needed to change between geographic and geocentric, which the
    // datum operation does; the route from a datum to itself holds just that operation.
    if (crs_id == start && !(kind_differs && datum_kind))
        return;
    // Without a route the position is left as it is; set_endpoints refuses such pairs in advance.
    if (const datum_transformation* route = route_cache.find(start, crs_id))
        run_route(*route, position, crs_id, kind_flags);
}

// ---------------------------------------------------------- endpoints, units

bool coordinate_manager::set_endpoints(const std::string& input_name, std::int32_t input_id,
                                       std::uint16_t input_flags, const std::string& output_name,
                                       std::int32_t output_id, std::uint16_t output_flags, endpoint_pair& pair)
{
    // The pair is reset first, so a failure leaves no endpoints from an earlier use in it.
    pair.source = position_item();
    pair.target = position_item();
    pair.source_units = 0;
    pair.target_units = 0;
    if (input_id < 0 || output_id < 0)
        return false;
    // Two datums no route joins give no point: the pair stays undefined, so
    // the transform says it is not valid rather than give (0, 0, 0).
    if (input_id != output_id && route_cache.find(input_id, output_id) == nullptr)
        return false;
    // The caller's units are kept apart because the kinds below are normalised to radians or
    // metres and no longer show them.
    pair.source_units = unit_flags(input_flags);
    pair.target_units = unit_flags(output_flags);
    std::uint16_t input_kind = normalise_unit_flags(resolve_kind_for_crs(input_id, input_flags));
    std::uint16_t output_kind = normalise_unit_flags(resolve_kind_for_crs(output_id, output_flags));
    // If both sides of one CRS are gravity-related, the bit is taken off both, so neither end asks
    // for a vertical step and the height keeps its meaning.
    if (input_id == output_id && (input_kind & coordinate_kind::gravity_height) &&
        (output_kind & coordinate_kind::gravity_height)) {
        input_kind &= static_cast<std::uint16_t>(~coordinate_kind::gravity_height);
        output_kind &= static_cast<std::uint16_t>(~coordinate_kind::gravity_height);
    }
    pair.source = position_item(input_name, input_id, input_kind);
    pair.target = position_item(output_name, output_id, output_kind);
    return true;
}

bool coordinate_manager::prepare_route(const std::string& input_name, std::uint16_t input_flags,
                                       const std::string& output_name, std::uint16_t output_flags,
                                       endpoint_pair& pair)
{
    return set_endpoints(input_name, crs_id_by_name(input_name), input_flags, output_name,
                         crs_id_by_name(output_name), output_flags, pair);
}

bool coordinate_manager::set_endpoints_by_index(std::int32_t input_index, std::uint16_t input_flags,
                                                std::int32_t output_index, std::uint16_t output_flags,
                                                endpoint_pair& pair)
{
    // The given indexes are first turned into datum ids; the ids, and the names looked up from
    // them, then follow the same path as named endpoints.
    const std::int32_t input_id = resolve_datum_index(input_index);
    const std::int32_t output_id = resolve_datum_index(output_index);
    return set_endpoints(builtin_datum_name(input_id), input_id, input_flags, builtin_datum_name(output_id),
                         output_id, output_flags, pair);
}

point3 coordinate_manager::transform_point(const point3& point, const endpoint_pair& pair)
{
    point3 internal = point;
    // The returned flags are not needed: the pair's source kind was normalised when the endpoints
    // were set.
    to_internal_units(pair.source_units, internal);
    set_input(internal, pair.source.crs_id, pair.source.kind);
    ensure_output(pair.target.crs_id, pair.target.kind);
    point3 result = output_position.point();
    from_internal_units(pair.target_units, result);
    return result;
}

std::uint16_t coordinate_manager::resolve_kind_for_crs(std::int32_t crs_id, std::uint16_t kind_flags) const
{
    std::uint16_t kind = kind_flags;
    // A gravity-related height needs vertical models on this CRS; without them the request turns
    // into an ellipsoidal one. Kinds that do not ask for gravity heights get the ellipsoidal bit,
    // so the result carries one of the two and not both.
    if (kind & coordinate_kind::gravity_height) {
        if (vertical_models(crs_id) != nullptr)
            kind &= static_cast<std::uint16_t>(~coordinate_kind::ellipsoidal_height);
        else
            kind = static_cast<std::uint16_t>((kind & ~coordinate_kind::gravity_height) |
                                              coordinate_kind::ellipsoidal_height);
    } else {
        kind |= coordinate_kind::ellipsoidal_height;
    }
    // Engineering coordinates include projected ones. The engineering bit survives only for the
    // current datum with a local grid; elsewhere the request falls back to plain projected
    // coordinates.
    if (kind & coordinate_kind::engineering) {
        kind |= coordinate_kind::projected;
        if (!(crs_id == current_datum && crs_engineering_datum.has_local_grid()))
            kind &= static_cast<std::uint16_t>(~coordinate_kind::engineering);
    }
    return kind;
}

std::uint16_t coordinate_manager::normalise_unit_flags(std::uint16_t kind_flags)
{
    // An angle unit wins over a length unit: degrees with feet for the height become radians
    // alone. This is the same result as the flags from to_internal_units, so input and output
    // kinds can be compared directly. Flags without a unit stay unchanged.
    if (kind_flags & network_detail::kAngleBits)
        return static_cast<std::uint16_t>((kind_flags & network_detail::kKindBits) | coordinate_kind::radians);
    if (kind_flags & network_detail::kLengthBits)
        return static_cast<std::uint16_t>((kind_flags & network_detail::kKindBits) | coordinate_kind::metres);
    return kind_flags;
}

// The degree case divides by the constant as written instead of multiplying
// by its reciprocal, so that a degree value round-trips to the last bit.
std::uint16_t coordinate_manager::to_internal_units(std::uint16_t kind_flags, point3& point) const
{
    if (kind_flags & network_detail::kAngleBits) {
        if (kind_flags & coordinate_kind::degrees) {
            point.x /= degrees_per_radian;
            point.y /= degrees_per_radian;
        } else if (kind_flags & coordinate_kind::crs_angle_unit) {
            point.x *= angular_unit.factor();
            point.y *= angular_unit.factor();
        } else if (!(kind_flags & coordinate_kind::radians)) {
            const double factor = angular_unit_factor(kind_flags);
            point.x *= factor;
            point.y *= factor;
        }
        // In an angular position the length bits concern only the height; without them z is taken
        // to be in metres already.
        if (kind_flags & network_detail::kLengthBits) {
            if (kind_flags & coordinate_kind::crs_length_unit)
                point.z *= linear_unit.factor();
            else if (!(kind_flags & coordinate_kind::metres))
                point.z *= linear_unit_factor(kind_flags);
        }
        return static_cast<std::uint16_t>((kind_flags & network_detail::kKindBits) | coordinate_kind::radians);
    }
    // Without any unit bits the numbers count as internal and are neither scaled nor flagged.
    if (!(kind_flags & network_detail::kLengthBits))
        return kind_flags;
    // A purely linear position has all three axes in one unit: 100 international feet become 30.48
    // metres on x, y and z alike.
    double factor = 1.0;
    if (kind_flags & coordinate_kind::crs_length_unit)
        factor = linear_unit.factor();
    else if (!(kind_flags & coordinate_kind::metres))
        factor = linear_unit_factor(kind_flags);
    point.x *= factor;
    point.y *= factor;
    point.z *= factor;
    return static_cast<std::uint16_t>((kind_flags & network_detail::kKindBits) | coordinate_kind::metres);
}

void coordinate_manager::from_internal_units(std::uint16_t kind_flags, point3& point) const
{
    // Takes the same branches in the same order as to_internal_units with the inverse operation in
    // each, so changing one without the other breaks the round trip: 30.48 metres return as 100
    // feet.
    if (kind_flags & network_detail::kAngleBits) {
        if (kind_flags & coordinate_kind::degrees) {
            point.x *= degrees_per_radian;
            point.y *= degrees_per_radian;
        } else if (kind_flags & coordinate_kind::crs_angle_unit) {
            point.x /= angular_unit.factor();
            point.y /= angular_unit.factor();
        } else if (!(kind_flags & coordinate_kind::radians)) {
            const double factor = angular_unit_factor(kind_flags);
            point.x /= factor;
            point.y /= factor;
        }
        // The height is divided by its own unit, apart from the angles, and stays in metres if no
        // length unit is given.
        if (kind_flags & network_detail::kLengthBits) {
            if (kind_flags & coordinate_kind::crs_length_unit)
                point.z /= linear_unit.factor();
            else if (!(kind_flags & coordinate_kind::metres))
                point.z /= linear_unit_factor(kind_flags);
        }
        return;
    }
    if (!(kind_flags & network_detail::kLengthBits))
        return;
    double factor = 1.0;
    if (kind_flags & coordinate_kind::crs_length_unit)
        factor = linear_unit.factor();
    else if (!(kind_flags & coordinate_kind::metres))
        factor = linear_unit_factor(kind_flags);
    point.x /= factor;
    point.y /= factor;
    point.z /= factor;
}

double coordinate_manager::linear_unit_factor(std::uint16_t kind_flags) const
{
    // The whole length field is compared, so a combination of unit bits matches no case and gets
    // the CRS unit, as do no bits at all.
    switch (kind_flags & network_detail::kLengthBits) {
    case coordinate_kind::metres:
        return unit_factor::metre;
    case coordinate_kind::international_feet:
        return unit_factor::international_foot;
    case coordinate_kind::us_survey_feet:
        return unit_factor::us_survey_foot;
    default:
        return linear_unit.factor();
    }
}

double coordinate_manager::angular_unit_factor(std::uint16_t kind_flags) const
{
    // Works like the linear version: the CRS angle unit, no unit and mixed bits all end in the
    // default.
    switch (kind_flags & network_detail::kAngleBits) {
    case coordinate_kind::radians:
        return unit_factor::radian;
    case coordinate_kind::degrees:
        return unit_factor::degree;
    case coordinate_kind::grads:
        return unit_factor::grad;
    default:
        return angular_unit.factor();
    }
}

double coordinate_manager::degrees_per_unit(std::uint16_t kind_flags) const
{
    switch (kind_flags & network_detail::kAngleBits) {
    case coordinate_kind::radians:
        return degrees_per_radian;
    case coordinate_kind::degrees:
        return 1.0;
    case coordinate_kind::grads:
        // A full circle is 400 grads or 360 degrees, so one grad is 0.9 degrees and 100 grads are
        // 90.
        return 0.9;
    default:
        // The CRS factor is in radians per unit, so it is turned into degrees: a factor of 0.01
        // gives about 0.573 degrees per unit.
        return angular_unit.factor() * degrees_per_radian;
    }
}

} // namespace Vyk::geo2
