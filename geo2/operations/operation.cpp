/*
 * Carries points between two endpoints and remembers the last pair, leaving the arithmetic to the
 * subclasses' forward and inverse. Positions are matched to an endpoint by CRS, step picks the
 * direction from that, and the step_toward and step_back forms pass one position through
 * operations numbered by assign_link_ids. The endpoints are the shared state: setters, results and
 * the needs_forward and needs_inverse tests work on the same cached values. Positions of another
 * kind are converted by a datum operation found through the owner, and failing input goes to the
 * owner's error policy or the operation's own.
 */
#include "geo2/operations/operation.h"

#include "geo2/operations/operation_owner.h"

#include <array>
#include <utility>

namespace Vyk::geo2 {

operation::operation(std::uint16_t source_kind, std::uint16_t target_kind, const std::string& source_name,
                     const std::string& target_name, std::int32_t kind)
    : kind(kind), source(source_name, source_kind), target(target_name, target_kind)
{
}

// Written out because the work positions stay behind; a member added to the class has to be added
// here, in the assignment and in swap. The copy keeps the other's link numbers and cached values,
// so it answers to the same links until assign_link_ids runs on it.
operation::operation(const operation& other)
    : kind(other.kind), owner(other.owner), source_link(other.source_link), target_link(other.target_link),
      source(other.source), target(other.target), grid_policy(other.grid_policy), input_policy(other.input_policy)
{
}

operation& operation::operator=(const operation& other)
{
    if (this == &other)
        return *this;
    kind = other.kind;
    owner = other.owner;
    source_link = other.source_link;
    target_link = other.target_link;
    source = other.source;
    target = other.target;
    grid_policy = other.grid_policy;
    input_policy = other.input_policy;
    return *this;
}

void operation::swap(operation& other) noexcept
{
    std::swap(kind, other.kind);
    std::swap(owner, other.owner);
    std::swap(source_link, other.source_link);
    std::swap(target_link, other.target_link);
    source.swap(other.source);
    target.swap(other.target);
    grid_policy.swap(other.grid_policy);
    input_policy.swap(other.input_policy);
}

std::string operation::kind_name(std::int32_t code)
{
    static constexpr std::array<const char*, 15> names = {
        "operation_null",
        "operation_geodetic_datum",
        "operation_vertical_datum",
        "operation_engineering_datum",
        "operation_transformation_matrix",
        "operation_transformation_poly",
        "operation_transformation_grid",
        "operation_transformation_geo",
        "operation_map_projection",
        "operation_grid_position",
        "operation_grid_height",
        "operation_tin_position",
        "operation_tin_height",
        "operation_fixed_shift",
        "operation_norway_offshore",
    };
    // Compared unsigned, so negative codes fall outside too.
    const auto index = static_cast<std::uint32_t>(code);
    return index < names.size() ? names[index] : "??";
}

// The two tests are independent: when both endpoints accept the position, both store the point. A
// false answer speaks for the target alone; the source may still have taken the point.
bool operation::set_position(const position_item& position)
{
    if (accepts_source(position))
        source.set_point(position.point());
    const bool target_accepts = accepts_target(position);
    if (target_accepts)
        target.set_point(position.point());
    return target_accepts;
}

// Goes through the virtual set_position, so a subclass that overrides that one changes this form
// too.
void operation::set_position_from_point(const point3& point, std::int32_t crs_id, std::uint16_t crs_kind)
{
    set_position(position_item(std::string(), crs_id, crs_kind, point));
}

void operation::set_position_from_text(const point3& point, const std::string& crs_name, std::uint16_t crs_kind)
{
    set_position(position_item(crs_name, crs_kind, point));
}

// The source is tried first and wins when both endpoints match. A matching endpoint without a
// value is filled from the other: with a point in the target alone, asking for the source runs
// inverse(target) and then reads the source. So forward and inverse must store their result in the
// endpoint, not merely return it.
point3 operation::result_by_id(std::int32_t crs_id, std::uint16_t crs_kind)
{
    if (source.matches_id(crs_id, crs_kind)) {
        if (!source.has_value()) {
            if (!target.has_value())
                throw undefined_result();
            inverse(target);
        }
        return source.point();
    }
    if (target.matches_id(crs_id, crs_kind)) {
        if (!target.has_value()) {
            if (!source.has_value())
                throw undefined_result();
            forward(source);
        }
        return target.point();
    }
    throw undefined_result();
}

point3 operation::result_by_name(const std::string& crs_name, std::uint16_t crs_kind)
{
    if (source.matches_name(crs_name, crs_kind)) {
        if (!source.has_value()) {
            if (!target.has_value())
                throw undefined_result();
            inverse(target);
        }
        return source.point();
    }
    if (target.matches_name(crs_name, crs_kind)) {
        if (!target.has_value()) {
            if (!source.has_value())
                throw undefined_result();
            forward(source);
        }
        return target.point();
    }
    throw undefined_result();
}

void operation::set_owner(operation_owner* new_owner)
{
    owner = new_owner;
}

operation* operation::find_by_id(std::int32_t op_kind, std::uint16_t crs_kind, std::int32_t crs_id)
{
    return kind == op_kind && has_endpoint_id(crs_id, crs_kind) ? this : nullptr;
}

operation* operation::find_by_name(std::int32_t op_kind, std::uint16_t crs_kind, const std::string& crs_name)
{
    return kind == op_kind && has_endpoint_name(crs_name, crs_kind) ? this : nullptr;
}

operation* operation::match_endpoint_id(std::uint16_t crs_kind, std::int32_t crs_id)
{
    return has_endpoint_id(crs_id, crs_kind) ? this : nullptr;
}

operation* operation::match_endpoint_name(std::uint16_t crs_kind, const std::string& crs_name)
{
    return has_endpoint_name(crs_name, crs_kind) ? this : nullptr;
}

// Both links are -1 until they are assigned, so a search for -1 finds an operation that has not
// been numbered yet.
operation* operation::match_link_id(std::int32_t link_id)
{
    return link_id == source_link || link_id == target_link ? this : nullptr;
}

// Compares with the first id of 0 or more: with source 5 and target 7, crs_id 5 finds the
// operation and 7 does not.
operation* operation::match_kind_and_crs(std::int32_t op_kind, std::int32_t crs_id)
{
    return kind == op_kind && crs_id == first_crs_id() ? this : nullptr;
}

// Uses the other operation's acceptance tests, which a subclass may override, so the answer can
// differ when the two are exchanged.
bool operation::shares_endpoint(const operation* other) const
{
    if (!other)
        return false;
    return other->accepts_source(target) || other->accepts_target(target) || other->accepts_source(source) ||
           other->accepts_target(source);
}

// The result is the first free number for the next operation: starting from 0, one operation gets
// 0 and 1 and the next 2 and 3. The step_toward and step_back forms compare these numbers, so they
// depend on the order of numbering.
std::int32_t operation::assign_link_ids(std::int32_t n)
{
    source_link = n;
    target_link = n + 1;
    return n + 2;
}

// Entries already in the list count too: three entries and one match here give 4. valid_link_ids,
// by contrast, returns what it added itself.
std::int32_t operation::endpoint_ids(std::int32_t crs_id, std::uint16_t crs_kind, std::vector<std::int32_t>& list)
{
    if (source.matches_id(crs_id, crs_kind))
        list.push_back(source_link);
    if (target.matches_id(crs_id, crs_kind))
        list.push_back(target_link);
    return static_cast<std::int32_t>(list.size());
}

std::int32_t operation::endpoint_ids_by_name(const std::string& crs_name, std::uint16_t crs_kind,
                                             std::vector<std::int32_t>& list)
{
    if (source.matches_name(crs_name, crs_kind))
        list.push_back(source_link);
    if (target.matches_name(crs_name, crs_kind))
        list.push_back(target_link);
    return static_cast<std::int32_t>(list.size());
}

// Forward wins when both endpoints accept the position. When neither does, the caller's own object
// comes back, so its address shows that nothing ran.
const position_item& operation::step(const position_item& position)
{
    if (accepts_source(position))
        return forward(position);
    if (accepts_target(position))
        return inverse(position);
    return position;
}

bool operation::step_toward_id(position_item& position, std::int32_t link_id, std::int32_t crs_id,
                               std::uint16_t crs_kind)
{
    // With link_id 4, an operation linked 2 and 3 is skipped and the position stays untouched,
    // while one linked 4 and 5 runs.
    if (source_link < link_id && target_link < link_id)
        return false;
    // If no endpoint accepts the position, step hands back the position itself, and the answer is
    // simply whether it matched already.
    position.copy_coordinates(step(position));
    return position.matches_id(crs_id, crs_kind);
}

bool operation::step_toward_name(position_item& position, std::int32_t link_id, const std::string& crs_name,
                                 std::uint16_t crs_kind)
{
    if (source_link < link_id && target_link < link_id)
        return false;
    // The address test spares assigning the position to itself when no direction ran. Otherwise
    // the item is assigned rather than its coordinates copied, because the name must come along
    // for the match below.
    const position_item& result = step(position);
    if (&result != &position)
        position = result;
    return position.matches_name(crs_name, crs_kind);
}

bool operation::step_back_toward_id(position_item& position, std::int32_t link_id, std::int32_t crs_id,
                                    std::uint16_t crs_kind)
{
    // Mirror of the test in step_toward_id: with link_id 3, an operation linked 4 and 5 is skipped
    // and one linked 2 and 3 runs.
    if (link_id < target_link && link_id < source_link)
        return false;
    position.copy_coordinates(step(position));
    return position.matches_id(crs_id, crs_kind);
}

bool operation::step_back_toward_name(position_item& position, std::int32_t link_id, const std::string& crs_name,
                                      std::uint16_t crs_kind)
{
    if (link_id < target_link && link_id < source_link)
        return false;
    const position_item& result = step(position);
    if (&result != &position)
        position = result;
    return position.matches_name(crs_name, crs_kind);
}

// Looks at cached values and computes nothing, so it can be false where result_by_id would still
// deliver a point.
bool operation::has_value_at_id(std::int32_t crs_id, std::uint16_t crs_kind) const
{
    return (source.has_value() && source.matches_id(crs_id, crs_kind)) ||
           (target.has_value() && target.matches_id(crs_id, crs_kind));
}

bool operation::has_value_at_name(const std::string& crs_name, std::uint16_t crs_kind) const
{
    return (source.has_value() && source.matches_name(crs_name, crs_kind)) ||
           (target.has_value() && target.matches_name(crs_name, crs_kind));
}

bool operation::has_value() const
{
    return source.has_value() || target.has_value();
}

bool operation::has_endpoint_id(std::int32_t crs_id, std::uint16_t crs_kind) const
{
    return source.matches_id(crs_id, crs_kind) || target.matches_id(crs_id, crs_kind);
}

bool operation::has_endpoint_name(const std::string& crs_name, std::uint16_t crs_kind) const
{
    return source.matches_name(crs_name, crs_kind) || target.matches_name(crs_name, crs_kind);
}

// Needed after a change to the parameters a subclass computes with: needs_forward and
// needs_inverse compare points, not parameters, and would let the old pair stand.
void operation::reset_endpoints()
{
    source.clear_value();
    target.clear_value();
}

std::int32_t operation::valid_link_ids(std::vector<std::int32_t>& list) const
{
    std::int32_t added = 0;
    if (source.has_value()) {
        list.push_back(source_link);
        ++added;
    }
    if (target.has_value()) {
        list.push_back(target_link);
        ++added;
    }
    return added;
}

const position_item& operation::valid_endpoint(std::int32_t crs_id, std::uint16_t crs_kind) const
{
    if (source.has_value() && source.matches_id(crs_id, crs_kind))
        return source;
    if (target.has_value() && target.matches_id(crs_id, crs_kind))
        return target;
    throw undefined_result();
}

// Both halves are needed: a matching source point is no use once the target is cleared, and a
// target value is no use for a different point.
bool operation::needs_forward(const point3& point) const
{
    return !(target.has_value() && source.same_point(point));
}

bool operation::needs_inverse(const point3& point) const
{
    return !(source.has_value() && target.same_point(point));
}

// The default ignores both datums. An override here calls for a matching one of runs_reversed, or
// both could give the same answer.
bool operation::runs_forward(std::int32_t, std::int32_t) const
{
    return true;
}

bool operation::runs_reversed(std::int32_t, std::int32_t) const
{
    return false;
}

// Cached points stay in place and are found under the new name from then on.
void operation::set_crs_name(const std::string& name)
{
    source.crs_name = name;
    target.crs_name = name;
}

void operation::set_crs_id(std::int32_t id)
{
    source.crs_id = id;
    target.crs_id = id;
}

// With first "A" and second "B", reversed makes "B" the source and "A" the target; the cached
// points do not change sides.
void operation::set_endpoint_names(const std::string& first, const std::string& second, bool reversed)
{
    source.crs_name = reversed ? second : first;
    target.crs_name = reversed ? first : second;
}

void operation::set_endpoint_ids(std::int32_t first, std::int32_t second, bool reversed)
{
    source.crs_id = reversed ? second : first;
    target.crs_id = reversed ? first : second;
}

bool operation::source_defined() const
{
    return source.crs_id >= 0 && !source.crs_name.empty();
}

bool operation::target_defined() const
{
    return target.crs_id >= 0 && !target.crs_name.empty();
}

bool operation::accepts_source(const position_item& position) const
{
    return source.same_crs(position);
}

bool operation::accepts_target(const position_item& position) const
{
    return target.same_crs(position);
}

bool operation::compatible(const position_item& position, const position_item& reference) const
{
    return reference.same_crs(position);
}

// May change the position in place, not just test it. The geographic bit is checked first, so a
// reference with both bits is treated as geographic; one with neither bit gives false unless it is
// already compatible.
bool operation::convertible(position_item& position, const position_item& reference)
{
    if (compatible(position, reference))
        return true;
    if (reference.kind & coordinate_kind::geographic)
        return convert_to_geographic(position, reference);
    if (reference.kind & coordinate_kind::geocentric)
        return convert_to_geocentric(position, reference);
    return false;
}

// Equal kinds pass even when the CRS differs, and a reference neither geographic nor geocentric
// passes with the position untouched, where convertible could answer false. So true does not
// promise that an endpoint accepts the position.
bool operation::prepare_kind(position_item& position, const position_item& reference)
{
    if (position.kind == reference.kind)
        return true;
    if (reference.kind & coordinate_kind::geographic)
        return convertible(position, reference);
    if (reference.kind & coordinate_kind::geocentric)
        return convertible(position, reference);
    return true;
}

namespace operation_detail {

// The owner's geodetic datum operation with an endpoint of the reference's
// CRS and kind: by id when the reference has one, else by name.
operation* find_datum_operation_of(const operation& op, const position_item& reference)
{
    if (reference.crs_id >= 0)
        return op.owner_find_operation(operation_kind_code::geodetic_datum, reference.kind, reference.crs_id);
    return op.owner_find_operation_by_name(operation_kind_code::geodetic_datum, reference.kind, reference.crs_name);
}

} // namespace operation_detail

bool operation::convert_to_geographic(position_item& position, const position_item& reference)
{
    if (reference.same_crs(position))
        return true;
    if (!(reference.kind & coordinate_kind::geographic))
        return true;
    operation* datum = operation_detail::find_datum_operation_of(*this, reference);
    if (!datum)
        return false;
    // The inverse is used because the geodetic datum operation has its geographic end at the
    // source. Its result refers to that operation's own endpoint, so the coordinates are copied
    // out at once; if it throws, the copy is not reached.
    position.copy_coordinates(datum->inverse(position));
    return true;
}

bool operation::convert_to_geocentric(position_item& position, const position_item& reference)
{
    if (reference.same_crs(position))
        return true;
    if (!(reference.kind & coordinate_kind::geocentric))
        return true;
    operation* datum = operation_detail::find_datum_operation_of(*this, reference);
    if (!datum)
        return false;
    // Forward here, as the geocentric end is the datum operation's target.
    position.copy_coordinates(datum->forward(position));
    return true;
}

std::int32_t operation::first_crs_id() const
{
    if (source.crs_id >= 0)
        return source.crs_id;
    if (target.crs_id >= 0)
        return target.crs_id;
    return -1;
}

// Chosen separately from first_crs_id: a source with a name but no id gives its name here, while
// the id comes from the target.
std::string operation::first_crs_name() const
{
    return !source.crs_name.empty() ? source.crs_name : target.crs_name;
}

// The reference is to the live endpoint, so a later inverse changes what it shows; copy the point
// to keep it.
const position_item& operation::source_value() const
{
    if (!source.has_value())
        throw undefined_result();
    return source;
}

const position_item& operation::target_value() const
{
    if (!target.has_value())
        throw undefined_result();
    return target;
}

void operation::set_source_kind_bits(std::uint16_t value, std::uint16_t mask)
{
    // Kind 0xC with value 0x6 and mask 0x3 gives 0x2 from the value and 0xC from the old kind,
    // together 0xE. It goes through set_kind because the tolerance has to follow the kind.
    source.set_kind(static_cast<std::uint16_t>((value & mask) | (source.kind & ~mask)));
}

void operation::set_target_kind_bits(std::uint16_t value, std::uint16_t mask)
{
    target.set_kind(static_cast<std::uint16_t>((value & mask) | (target.kind & ~mask)));
}

// Without an owner nothing is found, so a conversion that needs a datum operation answers false.
operation* operation::owner_find_operation(std::int32_t op_kind, std::uint16_t crs_kind, std::int32_t crs_id) const
{
    return owner ? owner->find_operation(op_kind, crs_kind, crs_id) : nullptr;
}

operation* operation::owner_find_operation_by_name(std::int32_t op_kind, std::uint16_t crs_kind,
                                                   const std::string& crs_name) const
{
    return owner ? owner->find_operation_by_name(op_kind, crs_kind, crs_name) : nullptr;
}

operation* operation::owner_find_any_operation(std::uint16_t crs_kind, std::int32_t crs_id) const
{
    return owner ? owner->find_any_operation(crs_kind, crs_id) : nullptr;
}

operation* operation::owner_find_any_operation_by_name(std::uint16_t crs_kind, const std::string& crs_name) const
{
    return owner ? owner->find_any_operation_by_name(crs_kind, crs_name) : nullptr;
}

operation* operation::owner_find_operation_for_crs(std::int32_t op_kind, std::int32_t crs_id) const
{
    return owner ? owner->find_operation_for_crs(op_kind, crs_id) : nullptr;
}

// Grid and input are decided separately, so an owner can override one and leave the other. With
// the owner at mode 0 and the operation at 1, the operation's policy is used; with the owner at 3,
// the owner's is.
error_policy& operation::chosen_policy(bool grid)
{
    if (owner) {
        error_policy& owners = grid ? owner->grid_error_policy() : owner->input_error_policy();
        if (owners.mode() != 0)
            return owners;
    }
    return grid ? grid_policy : input_policy;
}

// Returns the point the policy yields and leaves the endpoints alone; storing it is up to the
// caller.
point3 operation::report_grid_error(const point3& value, bool z_only)
{
    return chosen_policy(true).apply(value, z_only);
}

point3 operation::report_input_error(const point3& value, bool z_only)
{
    return chosen_policy(false).apply(value, z_only);
}

const position_item& operation::reject_forward(const position_item& position)
{
    error_policy& policy = chosen_policy(false);
    // Only a throwing policy shows its message; composing it for the others
    // would cost a text per rejected point.
    if (policy.mode() == 3)
        policy.compose_message(position, target, *this);
    // In mode 3 apply throws before set_point is reached, so the target keeps its earlier value.
    // The source is not written in any mode.
    target.set_point(policy.apply(position.point(), false));
    return target;
}

const position_item& operation::reject_inverse(const position_item& position)
{
    error_policy& policy = chosen_policy(false);
    if (policy.mode() == 3)
        policy.compose_message(position, target, *this);
    // Here the source receives the policy's point and the target stays as it was; a throw from
    // apply leaves both unchanged.
    source.set_point(policy.apply(position.point(), false));
    return source;
}

} // namespace Vyk::geo2
