// Life cycle of the coordinate manager and its registries of geodetic datums
// and datum transformation definitions.
#include "geo2/manager/coordinate_manager.h"

#include "core/vyk_time.h"
#include "geo2/manager/coordinate_manager_text.h"
#include "geo2/transforms/projections/map_projection.h"
#include "geo2/transforms/transformation_matrix_epoch.h"

#include <cmath>
#include <limits>

namespace Vyk::geo2 {

namespace coordinate_manager_lifecycle_detail {

// NaN marks a cached result as not worked out. It is unequal to everything, itself included, so a
// comparison with == cannot detect it.
constexpr double not_computed = std::numeric_limits<double>::quiet_NaN();

void set_operation_owner(operation* op, operation_owner* owner)
{
    if (op)
        op->set_owner(owner);
}

} // namespace coordinate_manager_lifecycle_detail

// ------------------------------------------------------------------ life cycle

coordinate_manager::coordinate_manager()
    : cached_convergence(coordinate_manager_lifecycle_detail::not_computed),
      cached_scale(coordinate_manager_lifecycle_detail::not_computed, coordinate_manager_lifecycle_detail::not_computed)
{
}

// The copy starts with an operation_owner of its own and with caches not computed. Lists and the
// indices into them are left to copy_components, because an index may change on the way.
coordinate_manager::coordinate_manager(const coordinate_manager& other)
    : authorized_alias_item(other), operation_owner(), linear_unit(other.linear_unit), angular_unit(other.angular_unit),
      cached_convergence(coordinate_manager_lifecycle_detail::not_computed),
      cached_scale(coordinate_manager_lifecycle_detail::not_computed,
                   coordinate_manager_lifecycle_detail::not_computed),
      geographic_crs(other.geographic_crs), compound_crs(other.compound_crs), reference_match(other.reference_match),
      input_policy(other.input_policy), grid_policy(other.grid_policy)
{
    copy_components(other);
}

coordinate_manager& coordinate_manager::operator=(const coordinate_manager& other)
{
    if (this == &other)
        return *this;
    // The old datums have to go first: add_geodetic_datum refuses a name already in the list, so a
    // leftover datum would block the one copied from the source. Without the self test above, this
    // call would empty the source as well.
    clear_all();
    authorized_alias_item::operator=(other);
    linear_unit = other.linear_unit;
    angular_unit = other.angular_unit;
    geographic_crs = other.geographic_crs;
    compound_crs = other.compound_crs;
    reference_match = other.reference_match;
    input_policy = other.input_policy;
    grid_policy = other.grid_policy;
    copy_components(other);
    return *this;
}

coordinate_manager::coordinate_manager(coordinate_manager&& other) noexcept : coordinate_manager()
{
    *this = std::move(other);
}

// Takes over the components with the operations they hold, then the lists that refer to those
// operations, and makes this manager their owner. Nothing is rebuilt, and the positions and cached
// results come along, unlike in a copy. As the function is noexcept, an exception in any step ends
// the program.
coordinate_manager& coordinate_manager::operator=(coordinate_manager&& other) noexcept
{
    if (this == &other)
        return *this;
    // The identity travels as a copy would carry it.
    alias_item::operator=(std::move(other));
    authorized_item::operator=(std::move(other));
    linear_unit = other.linear_unit;
    angular_unit = other.angular_unit;
    input_policy.set_mode(other.input_policy.mode());
    input_policy.set_message(other.input_policy.message());
    other.input_policy.set_message({});
    grid_policy.set_mode(other.grid_policy.mode());
    grid_policy.set_message(other.grid_policy.message());
    other.grid_policy.set_message({});
    input_position = other.input_position;
    output_position = other.output_position;
    cached_convergence = other.cached_convergence;
    cached_scale = other.cached_scale;

    // The lists pointing at the old components go before the components.
    clear_operation_lists();
    clear_route_cache();
    clear_crs_operations();

    geodetic_datums = std::move(other.geodetic_datums);
    // A swap with a cleared map leaves the source's map empty for certain; a plain move would
    // leave its contents unspecified.
    datum_index_by_name.clear();
    datum_index_by_name.swap(other.datum_index_by_name);
    reference_datum = other.reference_datum;
    reference_match = other.reference_match;
    reference_match_datum = other.reference_match_datum;
    current_datum = other.current_datum;
    second_datum = other.second_datum;
    geographic_crs = std::move(other.geographic_crs);
    transformation_definitions = std::move(other.transformation_definitions);
    vertical_datums = std::move(other.vertical_datums);
    compound_crs = std::move(other.compound_crs);
    crs_projection = std::move(other.crs_projection);
    crs_engineering_datum = std::move(other.crs_engineering_datum);
    datum_operations = std::move(other.datum_operations);
    transformation_operations = std::move(other.transformation_operations);
    std::swap(route_cache, other.route_cache);
    std::swap(crs_operations, other.crs_operations);
    resource_list = std::move(other.resource_list);
    references_resolved = other.references_resolved;
    other.references_resolved = false;
    // The moved operations may still name the source as their owner. This has to follow the last
    // component move, or an operation arriving later would keep a pointer to a manager that may
    // soon be destroyed.
    adopt_operations();

    // The source is left empty rather than with indices into nothing.
    other.geodetic_datums.clear();
    other.transformation_definitions.clear();
    other.vertical_datums.clear();
    other.datum_operations.clear();
    other.transformation_operations.clear();
    other.current_datum = -1;
    other.second_datum = -1;
    other.reference_datum = -1;
    other.reference_match = -1;
    other.reference_match_datum = -1;
    return *this;
}

coordinate_manager::~coordinate_manager()
{
    clear_all();
}

void coordinate_manager::adopt_operations()
{
    using coordinate_manager_lifecycle_detail::set_operation_owner;
    for (geodetic_datum& datum : geodetic_datums)
        set_operation_owner(datum.held_operation(), this);
    for (transformation_definition& definition : transformation_definitions)
        set_operation_owner(definition.held_operation(), this);
    for (vertical_datum& datum : vertical_datums)
        set_operation_owner(datum.held_operation(), this);
    set_operation_owner(crs_projection.held_operation(), this);
    set_operation_owner(crs_engineering_datum.held_operation(), this);
}

// Copies the source's components one by one, translating its datum indices as the datums arrive.
// The lists of operations are not copied: a source with a built network makes this manager build
// its own, otherwise the references alone are resolved. Given the manager itself, it leaves the
// datum and definition lists alone and goes on to that last step.
void coordinate_manager::copy_components(const coordinate_manager& source)
{
    const bool self = &source == this;
    if (!self) {
        for (std::size_t i = 0; i < source.geodetic_datums.size(); ++i) {
            // index can differ from i: with the names A, A, B the second A is refused and gives
            // -1, so B moves from 2 to 1, and a source whose current datum is 2 yields
            // current_datum 1 here.
            const std::int32_t index = add_geodetic_datum(source.geodetic_datums[i]);
            if (static_cast<std::int32_t>(i) == source.current_datum)
                select_geodetic_datum(index);
            if (static_cast<std::int32_t>(i) == source.second_datum) {
                const bool usable = index >= 0 && index != current_datum;
                second_datum = usable ? index : -1;
            }
            // The match code is copied, so is the datum it was found for: a
            // search again by words could take a datum on the WGS 84
            // ellipsoid that its reader linked to another WGS 84.
            if (index >= 0 && static_cast<std::int32_t>(i) == source.reference_datum)
                reference_datum = index;
            if (index >= 0 && static_cast<std::int32_t>(i) == source.reference_match_datum)
                reference_match_datum = index;
        }
        // Assigning the definitions and vertical datums replaces the operations they hold, so the
        // lists are emptied first.
        clear_operation_lists();
        clear_route_cache();
        clear_crs_operations();
        transformation_definitions = source.transformation_definitions;
        vertical_datums = source.vertical_datums;
    }
    crs_projection = source.crs_projection;
    crs_engineering_datum = source.crs_engineering_datum;
    if (!self)
        resource_list = source.resource_list;
    if (source.has_operations())
        build_operations();
    else
        resolve_references();
}

void coordinate_manager::clear_all()
{
    // The temporary selects the move assignment, which also resets the kind to 0. Copying from a
    // blank variable would leave the old kind in place.
    linear_unit = unit_of_measure();
    angular_unit = unit_of_measure();
    cached_convergence = coordinate_manager_lifecycle_detail::not_computed;
    cached_scale = {coordinate_manager_lifecycle_detail::not_computed,
                    coordinate_manager_lifecycle_detail::not_computed};
    input_policy.set_mode(0);
    grid_policy.set_mode(0);
    resource_list.clear();
    reference_match = -1;
    reference_match_datum = -1;
    reference_datum = -1;
    current_datum = -1;
    second_datum = -1;
    authorized_alias_item::clear_identity(geographic_crs);
    authorized_alias_item::clear_identity(compound_crs);
    // These lists point at operations held by the components, so they are emptied before the
    // components are.
    clear_operation_lists();
    clear_route_cache();
    clear_crs_operations();
    geodetic_datums.clear();
    transformation_definitions.clear();
    vertical_datums.clear();
    datum_index_by_name.clear();
    // Moves from fresh components: their operations go with them.
    crs_projection = projection();
    crs_engineering_datum = engineering_datum();
    references_resolved = false;
}

// Removes the geodetic datums together with the transformation definitions, whose source and
// target ids are positions in the datum list and would lead nowhere afterwards. Units, vertical
// datums and the projection stay.
void coordinate_manager::clear_datums()
{
    reference_datum = -1;
    reference_match = -1;
    reference_match_datum = -1;
    authorized_alias_item::clear_identity(geographic_crs);
    current_datum = -1;
    second_datum = -1;
    // Nothing may keep pointing at the operations of the datums and
    // definitions about to go.
    clear_operation_lists();
    clear_route_cache();
    clear_crs_operations();
    geodetic_datums.clear();
    datum_index_by_name.clear();
    transformation_definitions.clear();
    references_resolved = false;
}

// Serves as the test whether the network has been built, so a network that yields no operation at
// all counts as not built. Code that clears the lists and wants to rebuild has to ask beforehand.
bool coordinate_manager::has_operations() const
{
    return !datum_operations.empty() || !transformation_operations.empty();
}

// -------------------------------------------------------------- geodetic datums

std::int32_t coordinate_manager::add_geodetic_datum(const geodetic_datum& datum)
{
    // A refused duplicate gives -1 and leaves the stored datum unchanged. The names are compared
    // by same_name, not by the exact key of datum_index_by_name.
    if (find_geodetic_datum(datum.name()))
        return -1;
    // This list no longer covers the datums once one is added. transformation_operations is kept,
    // so has_operations can still be true afterwards.
    datum_operations.clear();
    geodetic_datums.push_back(datum);
    const auto index = static_cast<std::int32_t>(geodetic_datums.size() - 1);
    datum_index_by_name[datum.name()] = index;
    return index;
}

// The add may return -1 for a name already present; the lookup that follows then selects the
// stored datum, not the one passed in. An unnamed datum can be added but is not selected, and the
// former selection stays.
std::int32_t coordinate_manager::add_current_geodetic_datum(const geodetic_datum& datum)
{
    add_geodetic_datum(datum);
    if (datum.name().empty())
        return -1;
    return select_geodetic_datum(crs_id_by_name(datum.name()));
}

std::int32_t coordinate_manager::add_second_geodetic_datum(const geodetic_datum& datum)
{
    add_geodetic_datum(datum);
    if (datum.name().empty())
        return -1;
    const std::int32_t index = crs_id_by_name(datum.name());
    // crs_id_by_name answers with the current datum when it finds nothing, so the comparison with
    // current_datum rejects a failed lookup as well as the current datum itself. Either way a
    // former second datum is dropped.
    if (index < 0 || index >= static_cast<std::int32_t>(geodetic_datums.size()) || index == current_datum) {
        second_datum = -1;
        return -1;
    }
    second_datum = index;
    return index;
}

std::int32_t coordinate_manager::geodetic_datum_index_of(const std::string& name) const
{
    return geodetic_datum_index_of_other(name, -1);
}

// Returns the first position whose name agrees, leaving out skip; -1 excludes nothing, as no
// position is negative. The skip lets a caller look for another holder of the same name.
std::int32_t coordinate_manager::geodetic_datum_index_of_other(const std::string& name, std::int32_t skip) const
{
    for (std::size_t i = 0; i < geodetic_datums.size(); ++i) {
        if (static_cast<std::int32_t>(i) != skip && coordinate_manager_text::same_name(geodetic_datums[i].name(), name))
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

const geodetic_datum* coordinate_manager::find_geodetic_datum(const std::string& name) const
{
    return find_geodetic_datum_other(name, -1);
}

geodetic_datum* coordinate_manager::find_geodetic_datum(const std::string& name)
{
    // std::as_const picks the const overload; without it this function would call itself without
    // end. Casting the const away is allowed because the manager is not const here.
    return const_cast<geodetic_datum*>(std::as_const(*this).find_geodetic_datum(name));
}

// The current datum is asked first, so it wins over an earlier datum of the same name. The pointer
// refers into the list and should be fetched again after datums are added or cleared.
const geodetic_datum* coordinate_manager::find_geodetic_datum_other(const std::string& name, std::int32_t skip) const
{
    const auto count = static_cast<std::int32_t>(geodetic_datums.size());
    if (current_datum >= 0 && current_datum < count && current_datum != skip &&
        coordinate_manager_text::same_name(geodetic_datums[current_datum].name(), name))
        return &geodetic_datums[current_datum];
    const std::int32_t index = geodetic_datum_index_of_other(name, skip);
    return index >= 0 ? &geodetic_datums[index] : nullptr;
}

geodetic_datum* coordinate_manager::find_geodetic_datum_other(const std::string& name, std::int32_t skip)
{
    return const_cast<geodetic_datum*>(std::as_const(*this).find_geodetic_datum_other(name, skip));
}

std::int32_t coordinate_manager::find_datum_by_words(const word_list& words) const
{
    return find_datum_by_words_other(words, -1);
}

std::int32_t coordinate_manager::find_datum_by_words_any(const word_list& words) const
{
    return find_datum_by_words_other(words, -1);
}

// The words have to occur all in the datum name or all in the ellipsoid name, not spread over the
// two. The first hit in list order wins, so an early datum that merely lies on a matching
// ellipsoid beats a later one with a matching name.
std::int32_t coordinate_manager::find_datum_by_words_other(const word_list& words, std::int32_t skip) const
{
    for (std::size_t i = 0; i < geodetic_datums.size(); ++i) {
        if (static_cast<std::int32_t>(i) == skip)
            continue;
        const geodetic_datum& datum = geodetic_datums[i];
        if (coordinate_manager_text::contains_all_words(datum.name(), words) ||
            coordinate_manager_text::contains_all_words(datum.reference_ellipsoid.name(), words))
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

geodetic_datum* coordinate_manager::find_datum_by_words_current_first(const word_list& words)
{
    return find_datum_by_words_current_first_other(words, -1);
}

// Differs from find_datum_by_words_other in two ways: the current datum has precedence, and
// ellipsoid names are not looked at.
geodetic_datum* coordinate_manager::find_datum_by_words_current_first_other(const word_list& words, std::int32_t skip)
{
    const auto count = static_cast<std::int32_t>(geodetic_datums.size());
    if (current_datum >= 0 && current_datum < count && current_datum != skip &&
        coordinate_manager_text::contains_all_words(geodetic_datums[current_datum].name(), words))
        return &geodetic_datums[current_datum];
    for (std::int32_t i = 0; i < count; ++i) {
        if (i != skip && coordinate_manager_text::contains_all_words(geodetic_datums[i].name(), words))
            return &geodetic_datums[i];
    }
    return nullptr;
}

// Tries the exact name, then the words of the name, and at last falls back on the current datum.
// The result is therefore no proof that the name exists: with current_datum 2, a name matching
// nothing gives 2. -1 comes back when nothing matches and no datum is current.
std::int32_t coordinate_manager::crs_id_by_name(const std::string& name) const
{
    const auto exact = datum_index_by_name.find(name);
    if (exact != datum_index_by_name.end())
        return exact->second;
    const std::int32_t by_words = find_datum_by_words(coordinate_manager_text::name_words(name));
    return by_words >= 0 ? by_words : current_datum;
}

// Keeps current_datum and geographic_crs in step: a valid index copies the datum's authority and
// name into geographic_crs, any other index ends the selection and blanks it. A wrong index thus
// loses the former selection.
std::int32_t coordinate_manager::select_geodetic_datum(std::int32_t index)
{
    if (index >= 0 && index < static_cast<std::int32_t>(geodetic_datums.size())) {
        current_datum = index;
        const geodetic_datum& datum = geodetic_datums[index];
        geographic_crs.set_authority(datum.authority());
        geographic_crs.set_name(datum.name());
        return index;
    }
    current_datum = -1;
    authorized_alias_item::clear_identity(geographic_crs);
    return -1;
}

std::int32_t coordinate_manager::select_geodetic_datum_by_name(const std::string& name)
{
    if (name.empty())
        return -1;
    return select_geodetic_datum(crs_id_by_name(name));
}

// Looks for a current datum in two steps: by the name in geographic_crs, then by the first datum
// if that has a name. The fallback of crs_id_by_name cannot mislead the first step, because
// current_datum is -1 there and a failed lookup stays -1.
bool coordinate_manager::ensure_current_datum()
{
    if (current_datum == -1) {
        current_datum = crs_id_by_name(geographic_crs.name());
        if (current_datum == -1 && !geodetic_datums.empty() && !geodetic_datums.front().name().empty())
            select_geodetic_datum(crs_id_by_name(geodetic_datums.front().name()));
    }
    return current_datum >= 0;
}

// Stores the result of the lookup for the next call, but does not turn to the first datum as
// ensure_current_datum does.
std::int32_t coordinate_manager::current_datum_index()
{
    if (current_datum == -1)
        current_datum = crs_id_by_name(geographic_crs.name());
    return current_datum;
}

std::int32_t coordinate_manager::current_datum_index_peek() const
{
    if (current_datum == -1)
        return crs_id_by_name(geographic_crs.name());
    return current_datum;
}

bool coordinate_manager::has_current_datum() const
{
    return current_datum >= 0;
}

const geodetic_datum* coordinate_manager::current_geodetic_datum() const
{
    if (current_datum >= 0)
        return geodetic_datum_at(current_datum);
    // Here the name has to agree by same_name; the word search of crs_id_by_name is not used, so
    // this can be null where current_datum_index_peek finds a datum.
    if (!geographic_crs.name().empty())
        return find_geodetic_datum(geographic_crs.name());
    return nullptr;
}

geodetic_datum* coordinate_manager::current_geodetic_datum()
{
    return const_cast<geodetic_datum*>(std::as_const(*this).current_geodetic_datum());
}

// With three datums, 0 to 2 address the list, -1 and 3 give null, and -2 and below are codes that
// builtin_datum_name turns into the name of a stored datum.
const geodetic_datum* coordinate_manager::geodetic_datum_at(std::int32_t index) const
{
    if (index >= 0 && index < static_cast<std::int32_t>(geodetic_datums.size()))
        return &geodetic_datums[index];
    if (index >= -1)
        return nullptr;
    const std::string name = builtin_datum_name(index);
    return name.empty() ? nullptr : find_geodetic_datum(name);
}

geodetic_datum* coordinate_manager::geodetic_datum_at(std::int32_t index)
{
    return const_cast<geodetic_datum*>(std::as_const(*this).geodetic_datum_at(index));
}

// Unlike in geodetic_datum_at, -1 and positions past the end mean the current datum here, and the
// result is then -1 when none is current.
std::int32_t coordinate_manager::resolve_datum_index(std::int32_t index) const
{
    if (index >= 0 && index < static_cast<std::int32_t>(geodetic_datums.size()))
        return index;
    if (index >= -1)
        return current_datum;
    return geodetic_datum_index_of(builtin_datum_name(index));
}

// Turns a code into the name of a stored datum. -2 asks for WGS 84 and stops there, -3 asks for
// GRS 1980 with the Greenwich meridian, and a failed -3 or any other negative code takes a datum
// equal to a default-constructed geodetic_datum. The result is empty when none is found.
std::string coordinate_manager::builtin_datum_name(std::int32_t index) const
{
    if (index >= 0) {
        // geodetic_datum_at calls this function for codes below -1, so it may be called from here
        // with list positions or -1 alone; otherwise the two would call each other without end.
        const geodetic_datum* datum = geodetic_datum_at(index);
        return datum ? datum->name() : std::string();
    }
    if (index == -2) {
        // The manager's own WGS 84: a datum merely on its ellipsoid may count
        // its longitudes from another meridian or be shifted from it.
        // Without one no datum stands in: the one on its figure below is
        // not WGS 84 by that alone (is_wgs84_datum).
        const std::int32_t wgs84 = wgs84_datum_index(true);
        const geodetic_datum* found = wgs84 >= 0 ? geodetic_datum_at(wgs84) : nullptr;
        return found ? found->name() : std::string();
    } else if (index == -3) {
        const geodetic_datum builtin(datum_ellipsoid::grs_1980(), datum_meridian::greenwich());
        if (const geodetic_datum* found = find_equal_datum(word_list{"GRS", "80"}, builtin))
            return found->name();
    }
    const geodetic_datum plain;
    if (const geodetic_datum* current = geodetic_datum_at(current_datum); current && current->equals(plain))
        return current->name();
    for (const geodetic_datum& datum : geodetic_datums) {
        if (datum.equals(plain))
            return datum.name();
    }
    return {};
}

// The levels are ranked by their order, since they form the outer loop: with {4, 3} a datum
// anywhere in the list that matches at 4 wins over the current datum matching just at 3. Within a
// level the current datum comes first, then list order.
const geodetic_datum* coordinate_manager::find_equal_datum_levels(const word_list& words, const geodetic_datum& datum,
                                                                  const index_list& levels) const
{
    constexpr double axis_tolerance = 0.001;
    const auto count = static_cast<std::int32_t>(geodetic_datums.size());
    for (const std::int32_t level : levels) {
        if (current_datum >= 0 && current_datum < count &&
            geodetic_datums[current_datum].matches(words, datum, level, axis_tolerance))
            return &geodetic_datums[current_datum];
        for (const geodetic_datum& candidate : geodetic_datums) {
            if (candidate.matches(words, datum, level, axis_tolerance))
                return &candidate;
        }
    }
    return nullptr;
}

geodetic_datum* coordinate_manager::find_equal_datum_levels(const word_list& words, const geodetic_datum& datum,
                                                            const index_list& levels)
{
    return const_cast<geodetic_datum*>(std::as_const(*this).find_equal_datum_levels(words, datum, levels));
}

const geodetic_datum* coordinate_manager::find_equal_datum(const word_list& words, const geodetic_datum& datum) const
{
    return find_equal_datum_levels(words, datum, index_list{4, 3});
}

geodetic_datum* coordinate_manager::find_equal_datum(const word_list& words, const geodetic_datum& datum)
{
    return const_cast<geodetic_datum*>(std::as_const(*this).find_equal_datum(words, datum));
}

// Compares by equals rather than by names or words, and prefers the current datum when several are
// equal.
geodetic_datum* coordinate_manager::find_datum_equal_to(const geodetic_datum& datum)
{
    if (geodetic_datum* current = geodetic_datum_at(current_datum); current && current->equals(datum))
        return current;
    for (geodetic_datum& candidate : geodetic_datums) {
        if (candidate.equals(datum))
            return &candidate;
    }
    return nullptr;
}

// Vertical datums and definitions refer to a geodetic datum by name, so a rename has to reach them
// or the references would keep the old name. The definitions are compared by exact text, not by
// same_name.
void coordinate_manager::follow_datum_rename(const std::string& old_name, const std::string& new_name)
{
    for (vertical_datum& datum : vertical_datums)
        datum.rename_datum(old_name, new_name);
    for (transformation_definition& definition : transformation_definitions) {
        if (definition.source_name() == old_name)
            definition.set_datum_names(new_name, definition.target_name(), false);
        else if (definition.target_name() == old_name)
            definition.set_datum_names(definition.source_name(), new_name, false);
    }
}

std::int32_t coordinate_manager::rename_geodetic_datum(geodetic_datum* datum, const std::string& name)
{
    if (!datum || name.empty())
        return -1;
    const std::string old_name = datum->name();
    datum->set_name(name);
    datum->datum_identity.set_name(name);
    const auto key = datum_index_by_name.find(old_name);
    if (key == datum_index_by_name.end())
        return -1;
    const std::int32_t index = key->second;
    // The old key goes before the new one is stored: if both names are equal, erasing afterwards
    // would remove the fresh entry.
    datum_index_by_name.erase(key);
    datum_index_by_name[name] = index;
    follow_datum_rename(old_name, name);
    if (index == current_datum)
        geographic_crs.set_name(name);
    if (has_operations())
        build_operations();
    return index;
}

std::int32_t coordinate_manager::rename_geodetic_datum_by_name(const std::string& old_name, const std::string& name)
{
    return rename_geodetic_datum(find_geodetic_datum(old_name), name);
}

// Overwrites the datum in place, so its position and the ids referring to it stay valid. What
// depends on it follows: the name index, the references by name, the selection, the ellipsoid of
// the projection, and finally the operations. An index of -1 replaces the current datum, by way of
// resolve_datum_index.
std::int32_t coordinate_manager::replace_geodetic_datum(std::int32_t index, const geodetic_datum& datum)
{
    const std::int32_t at = resolve_datum_index(index);
    if (at < 0)
        return -1;
    geodetic_datum& stored = geodetic_datums[at];
    const std::string old_name = stored.name();
    // The assignment replaces the datum's operation: nothing may keep
    // pointing at the old one until the network is built again.
    const bool had_operations = has_operations();
    // These calls empty the lists has_operations looks at, so its answer had to be taken before
    // them.
    clear_operation_lists();
    clear_route_cache();
    clear_crs_operations();
    stored = datum;
    const std::string new_name = stored.name();
    if (const auto key = datum_index_by_name.find(old_name); key != datum_index_by_name.end()) {
        datum_index_by_name.erase(key);
        datum_index_by_name[new_name] = at;
    }
    follow_datum_rename(old_name, new_name);
    if (at == current_datum) {
        if (!new_name.empty())
            select_geodetic_datum(crs_id_by_name(new_name));
        if (const auto* projected = dynamic_cast<const map_projection*>(crs_projection.held_map_projection())) {
            // The held projection is reached as const, so a clone gets the new ellipsoid and takes
            // its place. clone returns the base type transform, hence the second cast.
            std::unique_ptr<transform> copy = projected->clone();
            if (auto* reshaped = dynamic_cast<map_projection*>(copy.get())) {
                reshaped->set_ellipsoid(stored.reference_ellipsoid, true);
                crs_projection.set_map_projection(std::move(copy));
            }
        }
    }
    // The second datum is looked up again, because the new name may now lead to the current datum,
    // and then there is no second one any more.
    if (at == second_datum && !new_name.empty()) {
        const std::int32_t second = crs_id_by_name(new_name);
        const bool usable =
            second >= 0 && second < static_cast<std::int32_t>(geodetic_datums.size()) && second != current_datum;
        second_datum = usable ? second : -1;
    }
    if (had_operations)
        build_operations();
    return at;
}

std::int32_t coordinate_manager::replace_geodetic_datum_by_name(const std::string& old_name,
                                                                const geodetic_datum& datum)
{
    // Searched by same_name rather than through crs_id_by_name, whose fallback would let an
    // unknown name overwrite the current datum.
    const std::int32_t index = geodetic_datum_index_of(old_name);
    return index >= 0 ? replace_geodetic_datum(index, datum) : -1;
}

std::int32_t coordinate_manager::set_second_datum(std::int32_t index, bool allow_current)
{
    const bool valid = index >= 0 && index < static_cast<std::int32_t>(geodetic_datums.size());
    if (!valid || (index == current_datum && !allow_current)) {
        second_datum = -1;
        return -1;
    }
    second_datum = index;
    return index;
}

// A name that matches nothing resolves to the current datum, so it is refused unless allow_current
// is set, in which case the current datum becomes the second one too.
std::int32_t coordinate_manager::select_second_datum_by_name(const std::string& name, bool allow_current)
{
    if (name.empty())
        return -1;
    return set_second_datum(crs_id_by_name(name), allow_current);
}

// Without allow_current this picks the end of the transformation that is not the current datum.
// With current datum 0 and a definition from 0 to 1, the source is refused and the target gives 1.
// The return value is second_datum itself, so a definition without names reports whatever was
// selected before.
std::int32_t coordinate_manager::select_second_datum_from_transformation(const transformation_definition& definition,
                                                                         bool allow_current)
{
    std::int32_t result = -1;
    if (!definition.source_name().empty())
        result = select_second_datum_by_name(definition.source_name(), allow_current);
    if (result < 0 && !definition.target_name().empty())
        select_second_datum_by_name(definition.target_name(), allow_current);
    return second_datum;
}

std::int32_t coordinate_manager::count_datums_matching_words(const word_list& words) const
{
    std::int32_t count = 0;
    for (const geodetic_datum& datum : geodetic_datums) {
        if (coordinate_manager_text::contains_all_words(datum.name(), words))
            ++count;
    }
    return count;
}

std::int32_t coordinate_manager::datum_order(const std::string& first, const std::string& second) const
{
    return datum_order_by_index(geodetic_datum_index_of(first), geodetic_datum_index_of(second));
}

// Answers whether two datums stand next to each other in the list: 2 and 3 give 1, 3 and 2 give
// -1, 2 and 5 give 0. The test for -1 comes first, because otherwise 0 followed by a datum not
// found would count as neighbours and give -1.
std::int32_t coordinate_manager::datum_order_by_index(std::int32_t first, std::int32_t second)
{
    if (second == -1)
        return 0;
    if (second - first == 1)
        return 1;
    if (first == second + 1)
        return -1;
    return 0;
}

// ------------------------------------------------- transformation definitions

std::int32_t coordinate_manager::add_transformation(const std::string& source_name, const std::string& target_name,
                                                    const transformation* t)
{
    if (!t)
        return -1;
    return add_transformation(source_name, target_name, t->clone());
}

// Takes over t, which is destroyed with the call when a check fails. The names are kept as given,
// while the ids come from crs_id_by_name, so they may have been found by words.
std::int32_t coordinate_manager::add_transformation(const std::string& source_name, const std::string& target_name,
                                                    std::unique_ptr<transformation> t)
{
    if (!t || source_name == target_name)
        return -1;
    const std::int32_t source = crs_id_by_name(source_name);
    const std::int32_t target = crs_id_by_name(target_name);
    if (source < 0 || target < 0)
        return -1;
    transformation_definition definition;
    definition.set_datum_names(source_name, target_name, false);
    definition.set_datum_ids(source, target);
    definition.set_transformation(std::move(t));
    return add_or_replace_transformation(definition);
}

// A definition with the same source and target names has its transformation replaced and keeps its
// position; otherwise the definition is appended. The direction counts: B to A does not replace A
// to B.
std::int32_t coordinate_manager::add_or_replace_transformation(const transformation_definition& definition)
{
    transformation_definition* stored =
        find_transformation_definition(definition.source_name(), definition.target_name());
    if (stored) {
        // The replaced transformation takes its operation along: nothing may
        // keep pointing at it.
        transformation_operations.clear();
        clear_route_cache();
        stored->set_transformation(definition.held_transformation());
    } else {
        transformation_operations.clear();
        transformation_definitions.push_back(definition);
        stored = &transformation_definitions.back();
    }
    // The ids are worked out anew from the names, since those in the argument may refer to another
    // manager's datum list.
    const std::int32_t source = crs_id_by_name(stored->source_name());
    const std::int32_t target = crs_id_by_name(stored->target_name());
    stored->set_datum_ids(source, target);
    return transformation_index_by_ids(source, target);
}

const transformation_definition*
coordinate_manager::find_transformation_definition(const std::string& source_name, const std::string& target_name) const
{
    for (const transformation_definition& definition : transformation_definitions) {
        if (definition.source_name() == source_name && definition.target_name() == target_name)
            return &definition;
    }
    return nullptr;
}

transformation_definition* coordinate_manager::find_transformation_definition(const std::string& source_name,
                                                                              const std::string& target_name)
{
    return const_cast<transformation_definition*>(
        std::as_const(*this).find_transformation_definition(source_name, target_name));
}

// The pointer still belongs to the definition and should not outlive a replacement or removal of
// it.
transformation* coordinate_manager::find_transformation(const std::string& source_name,
                                                        const std::string& target_name) const
{
    const transformation_definition* definition = find_transformation_definition(source_name, target_name);
    return definition ? definition->held_transformation() : nullptr;
}

// Direction is ignored: ids 0 and 1 find a definition from 1 to 0 as well, and the first hit wins.
// Negative ids are refused up front, because -1 would match definitions whose own ids are -1.
std::int32_t coordinate_manager::transformation_index_by_ids(std::int32_t a, std::int32_t b) const
{
    if (a < 0 || b < 0)
        return -1;
    for (std::size_t i = 0; i < transformation_definitions.size(); ++i) {
        const std::int32_t source = transformation_definitions[i].source_datum.index();
        const std::int32_t target = transformation_definitions[i].target_datum.index();
        if ((source == a && target == b) || (source == b && target == a))
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

transformation_definition* coordinate_manager::transformation_definition_at(std::int32_t index)
{
    return const_cast<transformation_definition*>(transformation_definition_at_const(index));
}

const transformation_definition* coordinate_manager::transformation_definition_at_const(std::int32_t index) const
{
    if (index < 0 || index >= static_cast<std::int32_t>(transformation_definitions.size()))
        return nullptr;
    return &transformation_definitions[index];
}

std::int32_t coordinate_manager::find_transformation_by_words(const word_list& words) const
{
    for (std::size_t i = 0; i < transformation_definitions.size(); ++i) {
        if (coordinate_manager_text::contains_all_words(transformation_definitions[i].name(), words))
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

// Returns how many transformations it changed. A definition is passed over when it holds no
// transformation or one of another type, when its mode is epoch_not_time_dependent, or when its
// reference epoch is 0.0.
std::int32_t coordinate_manager::set_epoch(double epoch)
{
    std::int32_t changed = 0;
    for (transformation_definition& definition : transformation_definitions) {
        auto* timed = dynamic_cast<transformation_matrix_epoch*>(definition.held_transformation());
        if (!timed || timed->epoch_mode == epoch_not_time_dependent || timed->reference_epoch == 0.0)
            continue;
        timed->set_observation_epoch(epoch);
        ++changed;
    }
    return changed;
}

// 0.0 means that there is no epoch to report. The mode must be epoch_at_observation here, a
// narrower condition than in set_epoch.
double coordinate_manager::transformation_epoch(std::int32_t index) const
{
    const transformation_definition* definition = transformation_definition_at_const(index);
    if (!definition)
        return 0.0;
    const auto* timed = dynamic_cast<const transformation_matrix_epoch*>(definition->held_transformation());
    if (!timed || timed->epoch_mode != epoch_at_observation || timed->reference_epoch == 0.0)
        return 0.0;
    return timed->observation_epoch;
}

// ------------------------------------------------------------------------ units

namespace coordinate_manager_lifecycle_detail {

// A fresh unit has no name and the factor 1.0, and counts as not given. The kind is ignored: a
// nameless unit with 0.3048 is given, a nameless one with 1.0 and no authority is not.
bool unit_is_given(const unit_of_measure& unit)
{
    return unit.has_authority() || !unit.name().empty() || unit.factor() != 1.0;
}

} // namespace coordinate_manager_lifecycle_detail

bool coordinate_manager::has_linear_unit() const
{
    return coordinate_manager_lifecycle_detail::unit_is_given(linear_unit);
}

bool coordinate_manager::has_angular_unit() const
{
    return coordinate_manager_lifecycle_detail::unit_is_given(angular_unit);
}

// Fills the unit when none is given, so a stated one is not overwritten. The projection's unit
// takes precedence over that of the vertical datum found for the current datum, and either must
// have an authority to be taken.
void coordinate_manager::adopt_linear_unit()
{
    if (has_linear_unit())
        return;
    if (const auto* projected = dynamic_cast<const map_projection*>(crs_projection.held_map_projection());
        projected && projected->linear_unit().has_authority()) {
        linear_unit = unit_of_measure::combine(projected->linear_unit(), unit_kind_length);
        return;
    }
    if (const vertical_datum* height = find_vertical_datum(current_datum); height && height->unit().has_authority())
        linear_unit = unit_of_measure::combine(height->unit(), unit_kind_length);
}

void coordinate_manager::adopt_angular_unit()
{
    if (has_angular_unit())
        return;
    // The list is indexed directly below, so a missing selection has to return here.
    if (current_datum < 0 || current_datum >= static_cast<std::int32_t>(geodetic_datums.size()))
        return;
    const unit_of_measure unit = geodetic_datums[current_datum].unit();
    if (unit.has_authority())
        angular_unit = unit_of_measure::combine(unit, unit_kind_angle);
}

void coordinate_manager::set_linear_unit(const unit_of_measure& unit)
{
    // combine completes the unit: a nameless factor of 0.3048 is stored as the built-in foot with
    // name, alias and authority.
    linear_unit = unit_of_measure::combine(unit, unit_kind_length);
}

std::string coordinate_manager::message_text() const
{
    return resource_list.message_text();
}

} // namespace Vyk::geo2
