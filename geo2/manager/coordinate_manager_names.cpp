// Names and authorities of the CRSs a coordinate manager describes, keyed by
// component code, and the coordinate kind of its CRS.
#include "geo2/manager/coordinate_manager.h"

#include "core/string_utils.h"
#include "geo2/transforms/projections/map_projection.h"

namespace Vyk::geo2 {

namespace coordinate_manager_names_detail {

// The codes are compared whole in the switches and not tested as bit masks: 12 selects the
// compound CRS, not the projected (4) and the engineering (8) one together.
constexpr std::int32_t geographic_code = 2;
constexpr std::int32_t projected_code = 4;
constexpr std::int32_t engineering_code = 8;
constexpr std::int32_t compound_code = 12;
constexpr std::int32_t vertical_code = 32;
constexpr std::int32_t own_code = 255;

// The identity part of the map projection; null without one.
const geodetic_method_item* map_projection_identity(const projection& item)
{
    // Null also when the held projection is not a map_projection; name_of and authority_of accept
    // null, so callers pass the result on unchecked.
    return dynamic_cast<const map_projection*>(item.held_map_projection());
}

const geodetic_method_item* local_grid_identity(const engineering_datum& datum)
{
    return datum.local_grid();
}

std::string name_of(const geodetic_method_item* item)
{
    return item ? item->name() : std::string();
}

geo2::authority authority_of(const geodetic_method_item* item)
{
    return item && item->has_authority() ? item->authority() : geo2::authority();
}

} // namespace coordinate_manager_names_detail

// A name can spread to other components. On an unnamed manager, projected "A" also names the
// compound CRS and the manager "A"; engineering "B" then overwrites the compound name but leaves
// the manager at "A".
void coordinate_manager::set_crs_name(std::int32_t code, const std::string& name)
{
    namespace detail = coordinate_manager_names_detail;
    switch (code) {
    case detail::geographic_code: set_geographic_crs_name(name); break;
    case detail::projected_code:
        crs_projection.set_name(name);
        if (compound_crs.name().empty())
            compound_crs.set_name(name);
        break;
    case detail::engineering_code:
        crs_engineering_datum.set_name(name);
        compound_crs.set_name(name);
        break;
    case detail::compound_code: compound_crs.set_name(name); break;
    case detail::vertical_code:
        // Without a current vertical datum the name is dropped. The return, like that of the
        // manager's own code, skips the step below that fills an empty manager name.
        if (vertical_datum* height = current_vertical_datum())
            height->set_name(name);
        return;
    case detail::own_code: set_name(name); return;
    default: return;
    }
    // Reached after a geographic, projected, engineering or compound name. The parameter hides the
    // member function, hence the explicit this->.
    if (this->name().empty())
        set_name(name);
}

std::string coordinate_manager::crs_name(std::int32_t code, bool fallback) const
{
    namespace detail = coordinate_manager_names_detail;
    switch (code) {
    case detail::geographic_code: return geographic_crs.name();
    case detail::projected_code:
        if (!crs_projection.name().empty())
            return crs_projection.name();
        // With fallback an unnamed projected CRS answers with the name of its map projection;
        // without it the caller sees that the name is empty.
        return fallback ? detail::name_of(detail::map_projection_identity(crs_projection)) : std::string();
    case detail::engineering_code:
        if (!crs_engineering_datum.name().empty())
            return crs_engineering_datum.name();
        return fallback ? detail::name_of(detail::local_grid_identity(crs_engineering_datum)) : std::string();
    case detail::compound_code:
        if (!compound_crs.name().empty())
            return compound_crs.name();
        if (!fallback)
            return {};
        // The first non-empty name wins, from the engineering side down to the projection: the
        // engineering datum, its local grid, the projected CRS, then its map projection.
        for (std::string candidate :
             {crs_engineering_datum.name(), detail::name_of(detail::local_grid_identity(crs_engineering_datum)),
              crs_projection.name(), detail::name_of(detail::map_projection_identity(crs_projection))}) {
            if (!candidate.empty())
                return candidate;
        }
        return {};
    case detail::vertical_code:
        if (const vertical_datum* height = current_vertical_datum(); height && !height->name().empty())
            return height->name();
        return fallback ? geographic_crs.name() : std::string();
    case detail::own_code: return name();
    default: return {};
    }
}

void coordinate_manager::set_crs_authority(std::int32_t code, const geo2::authority& citation)
{
    namespace detail = coordinate_manager_names_detail;
    switch (code) {
    case detail::geographic_code: set_geographic_crs_authority(citation); break;
    case detail::projected_code:
        crs_projection.set_authority(citation);
        // This fills the compound CRS and the manager where they have no authority and keeps what
        // they have. It covers the manager too, so the branch returns instead of going on to the
        // test at the end.
        set_crs_authority_if_empty(detail::compound_code, citation);
        return;
    case detail::engineering_code:
        // The qualified call runs authorized_item's own set_authority, without virtual dispatch
        // and without any version that engineering_datum may declare.
        crs_engineering_datum.authorized_item::set_authority(citation);
        compound_crs.set_authority(citation);
        break;
    case detail::compound_code: compound_crs.set_authority(citation); break;
    case detail::vertical_code:
        if (vertical_datum* height = current_vertical_datum())
            height->authorized_item::set_authority(citation);
        return;
    case detail::own_code: set_authority(citation); return;
    default: return;
    }
    if (!has_authority())
        set_authority(citation);
}

geo2::authority coordinate_manager::crs_authority(std::int32_t code, bool fallback) const
{
    namespace detail = coordinate_manager_names_detail;
    switch (code) {
    case detail::geographic_code: return geographic_crs.authority();
    case detail::projected_code:
        if (crs_projection.has_authority())
            return crs_projection.authority();
        return fallback ? detail::authority_of(detail::map_projection_identity(crs_projection)) : geo2::authority();
    case detail::engineering_code:
        if (crs_engineering_datum.has_authority())
            return crs_engineering_datum.authority();
        return fallback ? detail::authority_of(detail::local_grid_identity(crs_engineering_datum)) : geo2::authority();
    case detail::compound_code: {
        if (compound_crs.has_authority())
            return compound_crs.authority();
        if (!fallback)
            return {};
        // The candidates stand in the same order as the names in crs_name. Components without an
        // authority put in a default one, which the is_set test in the loop passes over.
        const geo2::authority candidates[] = {
            crs_engineering_datum.has_authority() ? crs_engineering_datum.authority() : geo2::authority(),
            detail::authority_of(detail::local_grid_identity(crs_engineering_datum)),
            crs_projection.has_authority() ? crs_projection.authority() : geo2::authority(),
            detail::authority_of(detail::map_projection_identity(crs_projection))};
        for (const geo2::authority& candidate : candidates) {
            if (candidate.is_set())
                return candidate;
        }
        return {};
    }
    case detail::vertical_code:
        if (const vertical_datum* height = current_vertical_datum(); height && height->has_authority())
            return height->authority();
        return fallback ? geographic_crs.authority() : geo2::authority();
    case detail::own_code: return authority();
    default: return {};
    }
}

void coordinate_manager::set_crs_authority_code(std::int32_t code, const std::string& code_space, std::int32_t number)
{
    set_crs_authority(code, geo2::authority(code_space, number));
}

void coordinate_manager::set_crs_authority_text(std::int32_t code, const std::string& code_space,
                                                const std::string& number)
{
    // The number is kept as an integer, so crs_authority_text later returns text rebuilt from that
    // integer and not the string given here.
    set_crs_authority(code, geo2::authority(code_space, StringToInt(number, 0)));
}

bool coordinate_manager::crs_authority_code(std::int32_t code, std::string& code_space, std::int32_t& number,
                                            bool fallback) const
{
    const geo2::authority citation = crs_authority(code, fallback);
    // Both outputs are written even when no authority is set, so the caller must go by the return
    // value and not by what the strings and numbers hold.
    code_space = citation.name();
    number = citation.code();
    return citation.is_set();
}

bool coordinate_manager::crs_authority_text(std::int32_t code, std::string& code_space, std::string& number,
                                            bool fallback) const
{
    const geo2::authority citation = crs_authority(code, fallback);
    code_space = citation.name();
    number = IntToString(citation.code());
    return citation.is_set();
}

void coordinate_manager::set_crs_name_and_authority(std::int32_t code, const std::string& name,
                                                    const geo2::authority& citation)
{
    // The name goes first: for a geographic CRS without a datum it can select one, and the
    // authority that follows is then written to the current datum.
    set_crs_name(code, name);
    set_crs_authority(code, citation);
}

void coordinate_manager::set_crs_name_if_empty(std::int32_t code, const std::string& name)
{
    namespace detail = coordinate_manager_names_detail;
    // The compound code fills both the compound CRS and the manager, each on its own test: if the
    // compound CRS is "A" and the manager unnamed, "B" goes to the manager only. Codes other than
    // compound and own are ignored.
    if (code == detail::compound_code && compound_crs.name().empty())
        compound_crs.set_name(name);
    if ((code == detail::compound_code || code == detail::own_code) && this->name().empty())
        set_name(name);
}

void coordinate_manager::set_crs_authority_if_empty(std::int32_t code, const geo2::authority& citation)
{
    namespace detail = coordinate_manager_names_detail;
    if (code == detail::compound_code && !compound_crs.has_authority())
        compound_crs.set_authority(citation);
    if ((code == detail::compound_code || code == detail::own_code) && !has_authority())
        set_authority(citation);
}

std::int32_t coordinate_manager::set_identity(const std::string& name, const geo2::authority& citation)
{
    set_name(name);
    set_authority(citation);
    return citation.code();
}

void coordinate_manager::clear_identity()
{
    // Only the manager's own name and authority are emptied; the names of its component CRSs stay.
    set_name({});
    set_authority(geo2::authority());
}

void coordinate_manager::set_geographic_crs_alias(const std::string& alias)
{
    geographic_crs.set_alias(alias);
}

void coordinate_manager::set_geographic_crs_name(const std::string& name)
{
    geodetic_datum* datum = nullptr;
    // The datum to rename is the current one or, with none selected, the one that bears the
    // present geographic CRS name.
    if (current_datum >= 0)
        datum = geodetic_datum_at(current_datum);
    else if (!geographic_crs.name().empty())
        datum = find_geodetic_datum(geographic_crs.name());
    if (datum) {
        if (name != geographic_crs.name())
            rename_geodetic_datum(datum, name);
    } else if (!name.empty()) {
        // With no datum to rename, the name is taken as a choice of datum instead: it is looked up
        // and the datum found is selected.
        select_geodetic_datum(crs_id_by_name(name));
    }
}

void coordinate_manager::set_geographic_crs_authority(const geo2::authority& citation)
{
    // The citation goes to the current datum, if the index is in range, and to geographic_crs in
    // every case, since crs_authority reads it from there.
    if (current_datum >= 0 && current_datum < static_cast<std::int32_t>(geodetic_datums.size()))
        geodetic_datums[current_datum].authorized_item::set_authority(citation);
    geographic_crs.set_authority(citation);
}

std::string coordinate_manager::current_ellipsoid_name() const
{
    if (const geodetic_datum* datum = current_geodetic_datum())
        return datum->reference_ellipsoid.name();
    return geographic_crs.name();
}

std::uint16_t coordinate_manager::coordinate_kind(bool internal) const
{
    namespace kind = geo2::coordinate_kind;
    std::uint16_t result = 0;
    // Any held projection counts here, not just a map_projection. For a projection with a local
    // grid, internal gives projected, metres and engineering; without internal the CRS length unit
    // replaces metres.
    if (crs_projection.held_map_projection())
        result = kind::projected | (internal ? kind::metres : kind::crs_length_unit);
    else
        result = kind::geographic | (internal ? kind::radians : kind::crs_angle_unit);
    if (crs_engineering_datum.has_local_grid())
        result |= kind::engineering;
    // One vertical datum in the list is enough for the gravity-height bit, even if it belongs to a
    // CRS other than the current one.
    if (!vertical_datums.empty())
        result |= kind::gravity_height;
    return result;
}

} // namespace Vyk::geo2
