/*
 * Searches, joins and numbers lists of operation pointers, and drives positions through them one
 * operation at a time. A list is filled with add; link then inserts the missing joints and hands
 * out ids. Inside a datum, the kind bits an operation adds decide whether it is run forward, run
 * backward or passed over. Along a route, the list is followed from the front until an operation
 * holds the wanted value. The map and the cache file these lists by datum id. Operations are
 * shared by pointer, so endpoint values set through one list show in another that holds the same
 * operation.
 */
#include "geo2/operations/operation_sequence.h"

#include <algorithm>

namespace Vyk::geo2 {

operation_sequence_container::operation_sequence_container(const operation_sequence_container& other)
{
    assign(other);
}

operation_sequence_container& operation_sequence_container::operator=(const operation_sequence_container& other)
{
    // Assigning a list to itself through the operator leaves it untouched, nulls included; a
    // direct call of assign on itself does drop them.
    if (this != &other)
        assign(other);
    return *this;
}

void operation_sequence_container::assign(const operation_sequence_container& other)
{
    // Clearing first would empty the source too. Erasing the nulls in place leaves the same list
    // that a copy from another container would give.
    if (this == &other) {
        std::erase(operations, nullptr);
        return;
    }
    operations.clear();
    operations.reserve(other.operations.size());
    for (operation* op : other.operations)
        if (op)
            operations.push_back(op);
}

operation* operation_sequence_container::at(std::ptrdiff_t index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= operations.size())
        return nullptr;
    return operations[static_cast<std::size_t>(index)];
}

operation* operation_sequence_container::find_by_kind_and_crs(std::int32_t op_kind, std::int32_t crs_id) const
{
    for (operation* op : operations)
        if (op && op->kind == op_kind && op->first_crs_id() == crs_id)
            return op;
    return nullptr;
}

operation* operation_sequence_container::find_by_id(std::int32_t op_kind, std::uint16_t crs_kind,
                                                    std::int32_t crs_id) const
{
    for (operation* op : operations)
        if (operation* found = op ? op->find_by_id(op_kind, crs_kind, crs_id) : nullptr)
            return found;
    return nullptr;
}

operation* operation_sequence_container::match_endpoint_id(std::uint16_t crs_kind, std::int32_t crs_id) const
{
    for (operation* op : operations)
        if (operation* found = op ? op->match_endpoint_id(crs_kind, crs_id) : nullptr)
            return found;
    return nullptr;
}

void operation_sequence_container::reset_endpoints()
{
    for (operation* op : operations)
        if (op)
            op->reset_endpoints();
}

std::size_t operation_sequence_container::insert_before(operation* op, const operation* existing)
{
    const auto at = std::find(operations.begin(), operations.end(), existing);
    if (at == operations.end())
        return operations.size();
    return static_cast<std::size_t>(operations.insert(at, op) - operations.begin());
}

// The source's unit bits pick the branch. With a geographic source 0x0112 the previous target
// decides: 0x1011 gives the geodetic datum, 0x1014 the map projection. With a source in metres the
// source alone decides: 0x1014 gives the map projection, 0x1011 the geodetic datum, and 0x1018
// gives -1.
std::int32_t operation_sequence_container::joining_kind(std::uint16_t previous_target, std::uint16_t current_source)
{
    if (current_source & coordinate_kind::radians) {
        // A geographic source: reached from geocentric or projected metres.
        if (!(previous_target & coordinate_kind::metres))
            return -1;
        if (previous_target & coordinate_kind::geocentric)
            return operation_kind_code::geodetic_datum;
        if (previous_target & coordinate_kind::projected)
            return operation_kind_code::map_projection;
        return -1;
    }
    if (!(current_source & coordinate_kind::metres))
        return -1;
    if (current_source & coordinate_kind::projected)
        return operation_kind_code::map_projection;
    if (current_source & coordinate_kind::geocentric)
        return operation_kind_code::geodetic_datum;
    return -1;
}

// Compares each operation with the one before it and inserts a joint where they do not meet. The
// joint must already be somewhere in the sequence, so afterwards the same pointer stands in the
// list more than once. Insertions made before a throw stay in the list.
void operation_sequence_container::connect()
{
    // The walk keeps positions, not iterators: insertions grow the list.
    // In front of each operation at most one joining operation is inserted;
    // a joining operation that shares no endpoint with the one it was found
    // for would otherwise be found and inserted again without end.
    std::vector<const operation*> joined;
    operation* previous = nullptr;
    std::size_t position = 0;
    while (position < operations.size()) {
        operation* current = operations[position];
        if (previous && previous->shares_endpoint(current)) {
            previous = current;
            ++position;
            continue;
        }
        if (!current)
            throw invalid_sequence(previous, current);
        // The first operation has nothing to join to.
        if (!previous || previous->target.kind == current->source.kind) {
            previous = current;
            ++position;
            continue;
        }
        const std::int32_t choice = joining_kind(previous->target.kind, current->source.kind);
        if (choice < 0)
            throw invalid_sequence(previous, current);
        // The joint is looked up by the later operation's CRS, and it is that operation it must
        // share an endpoint with.
        operation* joining = find_by_kind_and_crs(choice, current->first_crs_id());
        if (!joining || !joining->shares_endpoint(current) ||
            std::find(joined.begin(), joined.end(), current) != joined.end())
            throw invalid_sequence(previous, current);
        joined.push_back(current);
        // For a list A, B with joint J this gives A, J, B. The next pass compares B with J at the
        // same position; once J is accepted, B is met again with J as its predecessor.
        operations.insert(operations.begin() + static_cast<std::ptrdiff_t>(position), joining);
        // The walk goes on at the same position, now the joining operation,
        // with the operation it was inserted for as the previous one.
        previous = current;
    }
}

// Applies the tests of connect to two operations without changing the list. A null first counts as
// the start of a sequence and passes when second is not null; a null second fails.
bool operation_sequence_container::connect_pair(const operation* first, const operation* second) const
{
    if (first && first->shares_endpoint(second))
        return true;
    if (!second)
        return false;
    if (!first || first->target.kind == second->source.kind)
        return true;
    const std::int32_t choice = joining_kind(first->target.kind, second->source.kind);
    if (choice < 0)
        return false;
    const operation* joining = find_by_kind_and_crs(choice, second->first_crs_id());
    return joining && joining->shares_endpoint(second);
}

bool operation_sequence_container::link()
{
    // connect has to run first: it rejects null operations, which the loop below dereferences
    // untested, and the operations it inserts need ids as well. Each operation starts from the
    // number the one before it returned.
    connect();
    std::int32_t next = 0;
    for (operation* op : operations)
        next = op->assign_link_ids(next);
    return next > 0;
}

void datum_conversion::set_input(const position_item& position)
{
    if (position.crs_id != datum_id)
        return;
    for (operation* op : operations) {
        if (!op)
            continue;
        // The reset comes before the new position, as the other order would wipe out the value
        // just set.
        op->reset_endpoints();
        op->set_position(position);
    }
}

void datum_conversion::set_input_point(const point3& point, std::int32_t crs_id, std::uint16_t crs_kind)
{
    if (crs_id != datum_id)
        return;
    // The item is built with an empty name, as the id alone ties it to the datum. The point
    // constructor also marks it as holding a value.
    set_input(position_item(std::string(), crs_id, crs_kind, point));
}

std::uint16_t datum_conversion::added_bits(const operation& op)
{
    // For a projection from 0x0112 to 0x1014, the bits found only in the target are 0x1004, and
    // the mask leaves 0x0004. Unit bits and the geocentric and geographic bits therefore never
    // count as added.
    return static_cast<std::uint16_t>(~op.source.kind & op.target.kind & coordinate_kind::conversion_mask);
}

// True when running the operation forward brings in a wanted bit and none of its added bits is
// present yet. With 0x0004 added, going from 0x0112 to 0x1014 qualifies; starting from 0x1014 it
// does not.
bool datum_conversion::adds_toward(std::uint16_t current_kind, std::uint16_t wanted_kind, const operation* op)
{
    if (!op || current_kind == wanted_kind)
        return false;
    const std::uint16_t added = added_bits(*op);
    return added != 0 && (added & current_kind) == 0 && (added & wanted_kind) != 0;
}

// The mirror of adds_toward, for running an operation in inverse: the position must have at least
// one of the added bits, and the wanted kind none of them.
bool datum_conversion::removes_toward(std::uint16_t current_kind, std::uint16_t wanted_kind, const operation* op)
{
    if (!op || current_kind == wanted_kind)
        return false;
    const std::uint16_t added = added_bits(*op);
    return added != 0 && (added & current_kind) != 0 && (added & wanted_kind) == 0;
}

int datum_conversion::kind_step(std::uint16_t current_kind, std::uint16_t wanted_kind)
{
    // The low nibble is compared first, and the height nibble counts only when the low ones are
    // equal. From 0x0112 to 0x1014 the step is 4 - 2 = 2; from 0x1014 to 0x1004 it is 0 - 16 =
    // -16.
    const int mask = (current_kind & 0x0F) != (wanted_kind & 0x0F) ? 0x0F : 0xF0;
    return (wanted_kind & mask) - (current_kind & 0xFF & mask);
}

// The position's id is not compared with datum_id here; datum_conversion_map picks the entry by
// that id before calling.
void datum_conversion::convert(position_item& position, std::uint16_t wanted_kind) const
{
    if ((position.kind & coordinate_kind::geocentric) || operations.empty())
        return;
    // A difference in the plane bits takes precedence over one in height, and one call walks in
    // one direction only. From 0x0112 to 0x1014 the plane bits give 4 - 0, so forward; the way
    // back gives -4. Equal bits in both masks leave the position as it is.
    const int mask = (position.kind & coordinate_kind::plane_mask) == (wanted_kind & coordinate_kind::plane_mask)
                         ? coordinate_kind::height_mask
                         : coordinate_kind::plane_mask;
    const int direction = (wanted_kind & mask) - (position.kind & mask);
    if (direction > 0)
        convert_forward(position, wanted_kind);
    else if (direction < 0)
        convert_backward(position, wanted_kind);
}

void datum_conversion::convert_forward(position_item& position, std::uint16_t wanted_kind) const
{
    for (operation* op : operations) {
        if (!adds_toward(position.kind, wanted_kind, op))
            continue;
        // The result replaces the position's kind too, so the next operation is tested against the
        // kind just reached. If the wanted kind is never met, the position keeps the last result
        // and nothing is reported.
        position.copy_coordinates(op->forward(position));
        if (position.matches_id(datum_id, wanted_kind))
            return;
    }
}

void datum_conversion::convert_backward(position_item& position, std::uint16_t wanted_kind) const
{
    // Operations are undone last to first. Take a list that adds 0x0004 and then 0x0008, and a
    // position of kind 0x1018 wanted as 0x0112: from the front, the first operation would be
    // skipped because its bit is not set yet, and the walk would end after undoing the second.
    for (auto it = operations.rbegin(); it != operations.rend(); ++it) {
        if (!removes_toward(position.kind, wanted_kind, *it))
            continue;
        position.copy_coordinates((*it)->inverse(position));
        if (position.matches_id(datum_id, wanted_kind))
            return;
    }
}

position_item datum_conversion::convert_point(const point3& point, std::int32_t crs_id, std::uint16_t crs_kind,
                                              std::uint16_t wanted_kind) const
{
    position_item position(std::string(), crs_id, crs_kind, point);
    convert(position, wanted_kind);
    return position;
}

position_item datum_transformation::run_from(const point3& point, std::uint16_t kind, std::int32_t wanted_id,
                                             std::uint16_t wanted_kind) const
{
    const operation* first = operations.empty() ? nullptr : operations.front();
    if (!first)
        throw undefined_result();
    position_item position;
    // The source endpoint supplies the CRS id and the auxiliary triple. It is copied first because
    // it also overwrites the point, kind and tolerance set below.
    position.copy_coordinates(first->source);
    // set_point only adds flags, so any flags of the endpoint's own value have to be dropped
    // beforehand.
    position.value_flags = 0;
    position.set_point(point);
    position.set_kind(kind);
    run_route(*this, position, wanted_id, wanted_kind);
    return position;
}

void run_route(const datum_transformation& route, position_item& position, std::int32_t wanted_id,
               std::uint16_t wanted_kind)
{
    operation* stop = nullptr;
    for (operation* op : route.operations) {
        if (!op)
            continue;
        position.copy_coordinates(op->step(position));
        if (op->has_value_at_id(wanted_id, wanted_kind)) {
            stop = op;
            break;
        }
        // For a wanted kind such as 0x1014, geographic 3D in the wanted CRS ends the walk too,
        // leaving the rest to a conversion inside the datum. An earlier operation with that kind
        // wins over a later one with the exact kind.
        if (!(wanted_kind & coordinate_kind::geocentric) &&
            op->has_value_at_id(wanted_id, coordinate_kind::geographic_3d)) {
            wanted_kind = coordinate_kind::geographic_3d;
            stop = op;
            break;
        }
    }
    // The final value is read from the matching endpoint of the stopping operation. Without a
    // stop, the position keeps the result of the last operation stepped.
    if (stop)
        position.copy_coordinates(stop->valid_endpoint(wanted_id, wanted_kind));
}

void datum_conversion_map::add(std::int32_t datum_id, operation* op)
{
    if (datum_id < 0 || !op)
        return;
    datum_conversion& entry = entries[datum_id];
    // A new entry is created with datum id -1, and set_input would ignore every position until the
    // real id is stored.
    entry.datum_id = datum_id;
    entry.add(op);
}

const datum_conversion* datum_conversion_map::find(std::int32_t datum_id) const
{
    const auto it = entries.find(datum_id);
    return it == entries.end() ? nullptr : &it->second;
}

operation* datum_conversion_map::find_operation(std::int32_t op_kind, std::uint16_t crs_kind,
                                                std::int32_t crs_id) const
{
    // The CRS id also serves as the map key, so only the entry filed under that same id is
    // searched.
    const datum_conversion* entry = find(crs_id);
    return entry ? entry->find_by_id(op_kind, crs_kind, crs_id) : nullptr;
}

operation* datum_conversion_map::find_any_operation(std::uint16_t crs_kind, std::int32_t crs_id) const
{
    const datum_conversion* entry = find(crs_id);
    return entry ? entry->match_endpoint_id(crs_kind, crs_id) : nullptr;
}

operation* datum_conversion_map::find_operation_for_crs(std::int32_t op_kind, std::int32_t crs_id) const
{
    const datum_conversion* entry = find(crs_id);
    return entry ? entry->find_by_kind_and_crs(op_kind, crs_id) : nullptr;
}

void datum_conversion_map::set_input(const position_item& position)
{
    // Looked up with find because operator[] would create an empty entry for an unknown id, and an
    // empty entry makes link_all return false.
    const auto it = entries.find(position.crs_id);
    if (it != entries.end())
        it->second.set_input(position);
}

void datum_conversion_map::set_input_point(const point3& point, std::int32_t crs_id, std::uint16_t crs_kind)
{
    const auto it = entries.find(crs_id);
    if (it != entries.end())
        it->second.set_input_point(point, crs_id, crs_kind);
}

void datum_conversion_map::convert(position_item& position, std::uint16_t wanted_kind) const
{
    if (const datum_conversion* entry = find(position.crs_id))
        entry->convert(position, wanted_kind);
}

bool datum_conversion_map::link_all()
{
    // Ids start again from 0 in each entry. On a false return, the entries before the empty one
    // stay linked and those after it are not reached; an empty map gives true.
    for (auto& [id, entry] : entries)
        if (!entry.link())
            return false;
    return true;
}

void datum_conversion_map::reset_all()
{
    for (auto& [id, entry] : entries)
        entry.reset_endpoints();
}

void datum_conversion_map::clear()
{
    for (auto& [id, entry] : entries)
        entry.clear();
    entries.clear();
}

void route_cache::add(std::int32_t start, const datum_transformation& route)
{
    if (start < 0)
        return;
    // The copy holds the same operation pointers, so the operations must outlive the cache.
    // Duplicates are not checked: a second route with the same start and end is stored, but find
    // keeps returning the first.
    routes[start].push_back(route);
}

datum_transformation* route_cache::find(std::int32_t start, std::int32_t end)
{
    if (start < 0 || end < 0)
        return nullptr;
    const auto it = routes.find(start);
    if (it == routes.end())
        return nullptr;
    for (datum_transformation& route : it->second)
        if (route.end_datum == end)
            return &route;
    return nullptr;
}

const datum_transformation* route_cache::find(std::int32_t start, std::int32_t end) const
{
    // The other overload only searches and inserts no key, so nothing is changed through the cast.
    return const_cast<route_cache*>(this)->find(start, end);
}

void route_cache::clear()
{
    for (auto& [start, list] : routes)
        for (datum_transformation& route : list)
            route.clear();
    routes.clear();
}

} // namespace Vyk::geo2
