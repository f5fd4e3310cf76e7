#pragma once
// Ordered, non-owning sequences of operations (their builders own them): the
// conversions inside one datum, the routes between datums, the per-datum map
// of conversions and the cache of routes, with the check that joins the
// neighbours of a sequence and the walks that run a point along them.
// Lookups never fail and give null; the walks pass on what the operations throw.
#include "geo2/operations/operation.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace Vyk::geo2 {

class operation_sequence_container
{
public:
    operation_sequence_container() = default;
    // The references, null ones left out.
    operation_sequence_container(const operation_sequence_container& other);
    operation_sequence_container& operator=(const operation_sequence_container& other);
    virtual ~operation_sequence_container() = default;

    // Empties the list; deletes nothing.
    virtual void clear() { operations.clear(); }

    void assign(const operation_sequence_container& other);
    void add(operation* op) { operations.push_back(op); }
    // Null for a position outside the list.
    operation* at(std::ptrdiff_t index) const;
    std::size_t size() const { return operations.size(); }
    bool empty() const { return operations.empty(); }
    // The first operation of that kind whose first_crs_id is the id; null when none.
    operation* find_by_kind_and_crs(std::int32_t op_kind, std::int32_t crs_id) const;
    operation* find_by_id(std::int32_t op_kind, std::uint16_t crs_kind, std::int32_t crs_id) const;
    operation* match_endpoint_id(std::uint16_t crs_kind, std::int32_t crs_id) const;
    void reset_endpoints();
    // Inserts op in front of the first occurrence of existing and returns its
    // position; size() and no insertion when existing is not there.
    std::size_t insert_before(operation* op, const operation* existing);

    // Joins neighbours that share no endpoint by inserting the sequence's
    // geodetic datum (kind 1) or map projection (kind 8) operation of the
    // later one's CRS. Throws invalid_sequence for a null operation, kinds
    // nothing joins, no joining operation in the sequence, or a joining
    // operation that shares no endpoint with the one it was found for.
    void connect();
    // The joining decision for one pair, false instead of throwing.
    bool connect_pair(const operation* first, const operation* second) const;
    // connect, then link ids from 0; false only for an empty sequence. Throws as connect.
    bool link();

    std::vector<operation*> operations;

private:
    // The kind of the operation that joins a target kind to a source kind; -1 when none can.
    static std::int32_t joining_kind(std::uint16_t previous_target, std::uint16_t current_source);
};

// The operations inside one datum: projection, engineering and vertical
// datum operations, walked to move a position between the datum's kinds.
class datum_conversion : public operation_sequence_container
{
public:
    explicit datum_conversion(std::int32_t id = -1) : datum_id(id) {}

    // For a position of this datum: every operation forgets its values and takes the position.
    void set_input(const position_item& position);
    void set_input_point(const point3& point, std::int32_t crs_id, std::uint16_t crs_kind);
    // Moves the position toward the wanted kind, forward or backward; nothing
    // for a geocentric position or an empty sequence. What the operations throw passes through.
    void convert(position_item& position, std::uint16_t wanted_kind) const;
    void convert_forward(position_item& position, std::uint16_t wanted_kind) const;
    void convert_backward(position_item& position, std::uint16_t wanted_kind) const;
    position_item convert_point(const point3& point, std::int32_t crs_id, std::uint16_t crs_kind,
                                std::uint16_t wanted_kind) const;

    // The height and plane bits an operation adds: ~source & target & 0x003C.
    static std::uint16_t added_bits(const operation& op);
    static bool adds_toward(std::uint16_t current_kind, std::uint16_t wanted_kind, const operation* op);
    static bool removes_toward(std::uint16_t current_kind, std::uint16_t wanted_kind, const operation* op);
    static int kind_step(std::uint16_t current_kind, std::uint16_t wanted_kind);

    std::int32_t datum_id;
};

// A route: the chain of operations from one datum to another.
class datum_transformation : public operation_sequence_container
{
public:
    datum_transformation(std::int32_t start = -1, std::int32_t end = -1) : start_datum(start), end_datum(end) {}

    // A position from the first operation's source endpoint (all but its
    // name), given the point and kind, then run as run_route does. Throws
    // undefined_result for an empty route, and what the operations throw.
    position_item run_from(const point3& point, std::uint16_t kind, std::int32_t wanted_id,
                           std::uint16_t wanted_kind) const;

    std::int32_t start_datum;
    std::int32_t end_datum;
};

// Steps the position through the route, stopping at the first operation that
// holds a value of the wanted CRS and kind (or of its geographic 3D kind, when
// the wanted kind is not geocentric). Copies no name and allocates nothing.
// Throws what the operations throw.
void run_route(const datum_transformation& route, position_item& position, std::int32_t wanted_id,
               std::uint16_t wanted_kind);

// The conversions of a coordinate manager, keyed by datum id.
class datum_conversion_map
{
public:
    // Ignored for a negative id or a null operation.
    void add(std::int32_t datum_id, operation* op);
    operation* find_operation(std::int32_t op_kind, std::uint16_t crs_kind, std::int32_t crs_id) const;
    operation* find_any_operation(std::uint16_t crs_kind, std::int32_t crs_id) const;
    operation* find_operation_for_crs(std::int32_t op_kind, std::int32_t crs_id) const;
    void set_input(const position_item& position);
    void set_input_point(const point3& point, std::int32_t crs_id, std::uint16_t crs_kind);
    // datum_conversion::convert in the position's datum, when there is an entry.
    void convert(position_item& position, std::uint16_t wanted_kind) const;
    // Links every entry; false as soon as one is empty. Throws invalid_sequence as connect.
    bool link_all();
    void reset_all();
    void clear();
    // Null when the datum has no entry.
    const datum_conversion* find(std::int32_t datum_id) const;

    std::map<std::int32_t, datum_conversion> entries;
};

// Routes found so far, by start datum.
class route_cache
{
public:
    // A copy of the route filed under start; ignored for a negative start.
    void add(std::int32_t start, const datum_transformation& route);
    // The first route of start that ends at end; null when none or either id is negative.
    datum_transformation* find(std::int32_t start, std::int32_t end);
    const datum_transformation* find(std::int32_t start, std::int32_t end) const;
    void clear();

    std::map<std::int32_t, std::vector<datum_transformation>> routes;
};

} // namespace Vyk::geo2
