// The WGS 84 reference datum of a coordinate manager: found by name, by
// ITRF, or added and joined by a null transformation to the datum whose
// ellipsoid is nearest; the GRS 80 counterpart, the second datum drawn from
// the reference and the single matrix transformation towards WGS 84.
#include "geo2/manager/coordinate_manager.h"

#include "core/string_utils.h"
#include "core/vyk_time.h"
#include "geo2/manager/coordinate_manager_text.h"
#include "geo2/transforms/null_transformation.h"

#include <cmath>
#include <limits>

namespace Vyk::geo2 {

namespace coordinate_manager_reference_detail {

const coordinate_manager::word_list& wgs84_words()
{
    static const coordinate_manager::word_list words{"WGS", "84"};
    return words;
}

const coordinate_manager::word_list& itrf_words()
{
    static const coordinate_manager::word_list words{"ITRF"};
    return words;
}

const coordinate_manager::word_list& grs80_words()
{
    static const coordinate_manager::word_list words{"GRS", "80"};
    return words;
}

// The datum a reference word list finds among those that may be the
// reference: the first whose own name holds the words, else the first whose
// ellipsoid's name does. A datum on the WGS 84
// ellipsoid (VN-2000) is not WGS 84 where a datum named so is there too.
std::int32_t find_reference_by_words(const coordinate_manager& manager, const coordinate_manager::word_list& words)
{
    const auto& datums = manager.geodetic_datums;
    const auto count = static_cast<std::int32_t>(datums.size());
    for (std::int32_t i = 0; i < count; ++i)
        if (manager.may_be_wgs84_reference(i) && coordinate_manager_text::contains_all_words(datums[i].name(), words))
            return i;
    for (std::int32_t i = 0; i < count; ++i)
        if (manager.may_be_wgs84_reference(i) &&
            coordinate_manager_text::contains_all_words(datums[i].reference_ellipsoid.name(), words))
            return i;
    return -1;
}

// Codes under which a caller may fall back on the reference datum.
bool allows_reference_fallback(std::int32_t code)
{
    return code == 11 || code == 21 || code == 33;
}

// Kind of the geocentric null transformation joining two datums.
constexpr std::int32_t geocentric_metres_kind = 4113;
// Below this the axes of two ellipsoids count as the same (metres).
constexpr double same_axis_tolerance = 0.001;
// A datum counts as tied when both axis differences match the best ones this closely.
constexpr double tie_tolerance = 2.220446049250313e-16;

std::unique_ptr<transformation> make_implicit_null_transformation()
{
    auto joined = std::make_unique<null_transformation>(geocentric_metres_kind);
    joined->set_status(status_implicit);
    return joined;
}

} // namespace coordinate_manager_reference_detail

bool coordinate_manager::select_reference_datum(bool allow_itrf)
{
    reference_datum = find_wgs84_reference(allow_itrf);
    if (reference_datum == -1) {
        reference_datum = ensure_wgs84_datum();
        settle_reference_match(11);
    }
    if (reference_match_datum == -1) {
        // The ITRF fallback exactly when the search above did not allow it.
        const std::int32_t grs80 = grs80_datum_index(!allow_itrf);
        if (reference_match == -1 && grs80 >= 0) {
            reference_match = 33;
            reference_match_datum = grs80;
        } else if (reference_match == 33 && reference_match_datum < 0) {
            reference_match_datum = grs80;
        }
    }
    link_named_wgs84_datum();
    return reference_datum >= 0;
}

bool coordinate_manager::may_be_wgs84_reference(std::int32_t index) const
{
    if (index < 0 || index >= static_cast<std::int32_t>(geodetic_datums.size()))
        return false;
    return geodetic_datums[static_cast<std::size_t>(index)].meridian == datum_meridian::greenwich();
}

std::int32_t coordinate_manager::find_wgs84_reference(bool allow_itrf)
{
    if (reference_datum != -1)
        return reference_datum;
    const auto search = [this](const word_list& words, std::int32_t code) {
        reference_datum = coordinate_manager_reference_detail::find_reference_by_words(*this, words);
        settle_reference_match(code);
    };
    search(coordinate_manager_reference_detail::wgs84_words(), 12);
    if (reference_datum == -1 && allow_itrf)
        search(coordinate_manager_reference_detail::itrf_words(), 22);
    return reference_datum;
}

std::int32_t coordinate_manager::wgs84_datum_index(bool allow_itrf) const
{
    if (reference_datum != -1)
        return reference_datum;
    namespace detail = coordinate_manager_reference_detail;
    const std::int32_t named = detail::find_reference_by_words(*this, detail::wgs84_words());
    if (named >= 0)
        return named;
    return allow_itrf ? detail::find_reference_by_words(*this, detail::itrf_words()) : -1;
}

const geodetic_datum* coordinate_manager::wgs84_datum() const
{
    return geodetic_datum_at(wgs84_datum_index(true));
}

geodetic_datum* coordinate_manager::wgs84_datum()
{
    return geodetic_datum_at(wgs84_datum_index(true));
}

std::int32_t coordinate_manager::grs80_datum_index(bool allow_itrf) const
{
    const std::int32_t named = find_datum_by_words(coordinate_manager_reference_detail::grs80_words());
    if (named >= 0)
        return named;
    return allow_itrf ? find_datum_by_words(coordinate_manager_reference_detail::itrf_words()) : -1;
}

bool coordinate_manager::has_grs80_datum(bool allow_itrf)
{
    const std::int32_t index = grs80_datum_index(allow_itrf);
    if (index == -1)
        return ensure_grs80_datum() >= 0;
    return index >= 0;
}

std::string coordinate_manager::wgs84_datum_name(bool allow_itrf) const
{
    return builtin_datum_name(reference_datum >= 0 ? reference_datum : wgs84_datum_index(allow_itrf));
}

std::int32_t coordinate_manager::reference_match_datum_index(bool allow_itrf) const
{
    return reference_match_datum >= 0 ? reference_match_datum : wgs84_datum_index(allow_itrf);
}

std::string coordinate_manager::reference_match_datum_name(bool allow_itrf) const
{
    return builtin_datum_name(reference_match_datum_index(allow_itrf));
}

std::int32_t coordinate_manager::reference_match_code()
{
    if (reference_datum < 0)
        select_reference_datum(true);
    return reference_match;
}

bool coordinate_manager::has_reference_match(bool allow_itrf)
{
    if (reference_match == -1)
        select_reference_datum(allow_itrf);
    return reference_match > 10;
}

bool coordinate_manager::reference_matched_by_name(bool itrf_counts) const
{
    return reference_match == 12 || (reference_match == 22 && itrf_counts);
}

bool coordinate_manager::reference_matched_by_ellipsoid(bool itrf_counts) const
{
    return reference_match == 33 || (reference_match == 23 && !itrf_counts);
}

bool coordinate_manager::reference_match_test(bool flag) const
{
    switch (reference_match) {
    case 21: return flag;
    case 23: return !flag;
    case 11:
    case 33: return true;
    default: return false;
    }
}

std::int32_t coordinate_manager::set_reference_datum_by_name(const std::string& name)
{
    reference_datum = crs_id_by_name(name);
    settle_reference_match(12);
    return reference_datum;
}

void coordinate_manager::set_reference_match(std::int32_t code, std::int32_t datum)
{
    if (code == -1) {
        reference_match = -1;
        reference_match_datum = -1;
        return;
    }
    if (code != 33) {
        if (reference_match == -1 && reference_datum >= 0) {
            reference_match = code;
            reference_match_datum = reference_datum;
        } else if (reference_match == code && reference_match_datum < 0) {
            reference_match_datum = reference_datum;
        } else if (reference_match == 33 && reference_match_datum < 0) {
            reference_match_datum = datum >= 0 ? datum : grs80_datum_index(true);
        }
        return;
    }
    if (reference_match == -1 && datum >= 0) {
        reference_match = 33;
        reference_match_datum = datum;
    } else if (reference_match == 33 && reference_match_datum < 0) {
        reference_match_datum = datum;
    }
}

void coordinate_manager::settle_reference_match(std::int32_t code)
{
    if (reference_match == -1 && reference_datum >= 0) {
        reference_match = code;
        reference_match_datum = reference_datum;
    } else if (reference_match == code && reference_match_datum < 0) {
        reference_match_datum = reference_datum;
    } else if (reference_match == 33 && reference_match_datum < 0) {
        reference_match_datum = grs80_datum_index(true);
    }
}

void coordinate_manager::set_reference_match_plain(std::int32_t code, std::int32_t datum)
{
    reference_match = code;
    if (code == -1)
        reference_match_datum = -1;
    else if (code == 33)
        reference_match_datum = datum;
    else
        reference_match_datum = reference_datum;
}

std::int32_t coordinate_manager::select_second_datum_from_reference(bool fallback)
{
    const bool valid = reference_datum >= 0 && reference_datum < static_cast<std::int32_t>(geodetic_datums.size());
    if ((reference_match == 12 || reference_match == 22) && valid) {
        second_datum = reference_datum == current_datum ? -1 : reference_datum;
        return second_datum;
    }
    if (fallback && coordinate_manager_reference_detail::allows_reference_fallback(reference_match))
        return set_second_datum(reference_datum, false);
    second_datum = -1;
    return -1;
}

const geodetic_datum* coordinate_manager::second_geodetic_datum(bool fallback) const
{
    const std::int32_t index = second_datum_index(fallback);
    return index >= 0 ? geodetic_datum_at(index) : nullptr;
}

std::int32_t coordinate_manager::second_datum_index(bool fallback) const
{
    if (second_datum >= 0)
        return second_datum;
    if (fallback && coordinate_manager_reference_detail::allows_reference_fallback(reference_match))
        return reference_datum;
    return -1;
}

bool coordinate_manager::has_second_datum(bool fallback) const
{
    return second_datum >= 0 ||
           (fallback && coordinate_manager_reference_detail::allows_reference_fallback(reference_match));
}

std::string coordinate_manager::second_datum_name(bool fallback) const
{
    if (second_datum >= 0)
        return builtin_datum_name(second_datum);
    if (fallback && coordinate_manager_reference_detail::allows_reference_fallback(reference_match))
        return builtin_datum_name(reference_datum);
    return "??";
}

namespace coordinate_manager_reference_detail {

bool same_axes(const ellipsoid& a, const ellipsoid& b)
{
    return std::fabs(a.a() - b.a()) < same_axis_tolerance && std::fabs(a.b() - b.b()) < same_axis_tolerance;
}

} // namespace coordinate_manager_reference_detail

std::int32_t coordinate_manager::ensure_wgs84_datum()
{
    // Without a WGS 84 of its own the current datum stands in, unless its
    // prime meridian rules it out.
    const std::int32_t stand_in = may_be_wgs84_reference(current_datum) ? current_datum : -1;
    const std::int32_t chosen = pick_datum_nearest_to(datum_ellipsoid::wgs_84());
    if (chosen == -1)
        return stand_in;

    const std::int32_t added = add_geodetic_datum(make_wgs84_datum());
    if (added == -1)
        return stand_in;
    if (join_by_implicit_null(added, chosen)) {
        reference_match = 11;
        reference_match_datum = reference_datum;
    }
    if (coordinate_manager_reference_detail::same_axes(geodetic_datums[added].reference_ellipsoid,
                                                       geodetic_datums[chosen].reference_ellipsoid)) {
        reference_match = 33;
        reference_match_datum = chosen;
    }
    return added;
}

std::int32_t coordinate_manager::ensure_grs80_datum()
{
    const datum_ellipsoid shape = datum_ellipsoid::grs_1980();
    const std::int32_t chosen = pick_datum_nearest_to(shape);
    if (chosen == -1)
        return current_datum;

    const std::int32_t added = add_geodetic_datum(geodetic_datum(shape, datum_meridian()));
    if (added == -1)
        return current_datum;
    join_by_implicit_null(added, chosen);
    return added;
}

std::int32_t coordinate_manager::pick_datum_nearest_to(const ellipsoid& shape) const
{
    index_list ties;
    std::int32_t chosen = find_datum_by_ellipsoid(shape, ties, -1);
    if (chosen == -1)
        chosen = pick_by_year(CurrentYear(), ties);
    if (chosen == -1)
        chosen = pick_by_route_length(current_datum, ties);
    return chosen;
}

bool coordinate_manager::join_by_implicit_null(std::int32_t added, std::int32_t chosen)
{
    const std::string added_name = geodetic_datums[added].name();
    const std::string chosen_name = geodetic_datums[chosen].name();
    if (find_transformation_definition(added_name, chosen_name))
        return false;
    add_transformation(added_name, chosen_name, coordinate_manager_reference_detail::make_implicit_null_transformation());
    geodetic_datums[added].set_status(status_implicit);
    return true;
}

void coordinate_manager::link_named_wgs84_datum()
{
    const word_list& words = coordinate_manager_reference_detail::wgs84_words();
    const std::int32_t named = coordinate_manager_reference_detail::find_reference_by_words(*this, words);
    if (named == -1)
        return;
    for (const transformation_definition& definition : transformation_definitions) {
        if (coordinate_manager_text::contains_all_words(definition.name(), words))
            return;
    }
    if (geodetic_datums.size() > 2) {
        reference_datum = named;
        link_reference_datum();
    }
}

void coordinate_manager::link_reference_datum()
{
    index_list ties;
    const std::int32_t nearest = find_datum_by_ellipsoid(datum_ellipsoid::wgs_84(), ties, reference_datum);
    const auto count = static_cast<std::int32_t>(geodetic_datums.size());
    if (nearest < 0 || nearest >= count || reference_datum < 0 || reference_datum >= count)
        return;
    const std::string reference_name = geodetic_datums[reference_datum].name();
    const std::string nearest_name = geodetic_datums[nearest].name();
    if (find_transformation_definition(reference_name, nearest_name))
        return;
    add_transformation(reference_name, nearest_name,
                       coordinate_manager_reference_detail::make_implicit_null_transformation());
}

std::int32_t coordinate_manager::find_datum_by_ellipsoid(const ellipsoid& shape, index_list& ties,
                                                         std::int32_t skip) const
{
    ties.clear();
    double best_a = std::numeric_limits<double>::max();
    double best_b = std::numeric_limits<double>::max();
    for (std::size_t i = 0; i < geodetic_datums.size(); ++i) {
        const auto index = static_cast<std::int32_t>(i);
        if (index == skip)
            continue;
        const ellipsoid& candidate = geodetic_datums[i].reference_ellipsoid;
        const double da = std::fabs(candidate.a() - shape.a());
        const double db = std::fabs(candidate.b() - shape.b());
        if (da < best_a && db < best_b) {
            ties.assign(1, index);
            best_a = da;
            best_b = db;
        } else if (std::fabs(best_a - da) <= coordinate_manager_reference_detail::tie_tolerance &&
                   std::fabs(best_b - db) <= coordinate_manager_reference_detail::tie_tolerance) {
            ties.push_back(index);
        }
    }
    return ties.size() == 1 ? ties.front() : -1;
}

std::int32_t coordinate_manager::pick_by_year(std::int32_t year, const index_list& candidates) const
{
    if (candidates.size() == 1)
        return candidates.front();
    if (candidates.empty())
        return -1;
    constexpr std::int32_t two_digit_pivot = 20;
    std::int32_t best = -1;
    std::int64_t best_distance = std::numeric_limits<std::int64_t>::max();
    bool tied = false;
    for (const std::int32_t candidate : candidates) {
        if (candidate < 0 || candidate >= static_cast<std::int32_t>(geodetic_datums.size()))
            return -1;
        std::int32_t named_year = ExtractNumber(geodetic_datums[candidate].name(), -1);
        if (named_year < 0)
            return -1;
        if (named_year < 100)
            named_year += named_year < two_digit_pivot ? 2000 : 1900;
        const std::int64_t distance = std::llabs(static_cast<std::int64_t>(named_year) - year);
        if (distance < best_distance) {
            best = candidate;
            best_distance = distance;
            tied = false;
        } else if (distance == best_distance) {
            tied = true;
        }
    }
    return tied ? -1 : best;
}

std::int32_t coordinate_manager::pick_by_route_length(std::int32_t target, const index_list& candidates) const
{
    if (candidates.size() == 1)
        return candidates.front();
    std::int32_t best = -1;
    std::size_t best_length = std::numeric_limits<std::size_t>::max();
    for (const std::int32_t candidate : candidates) {
        if (candidate == target)
            return candidate;
        const datum_transformation* route = route_cache.find(candidate, target);
        if (route && route->size() < best_length) {
            best = candidate;
            best_length = route->size();
        }
    }
    return best;
}

std::unique_ptr<transformation_matrix> coordinate_manager::wgs84_matrix_transformation() const
{
    const geodetic_datum* current = current_geodetic_datum();
    const geodetic_datum* wgs84 = wgs84_datum();
    if (!current || !wgs84)
        return nullptr;
    if (current == wgs84)
        return make_transformation_matrix();
    const datum_transformation* route = route_cache.find(current_datum, crs_id_by_name(wgs84->name()));
    if (!route)
        return nullptr;

    std::vector<std::string> datum_names;
    for (const operation* op : route->operations) {
        if (!op)
            continue;
        if (op->kind == operation_kind_code::geodetic_datum)
            datum_names.push_back(op->first_crs_name());
        else if (op->kind != operation_kind_code::null_operation &&
                 op->kind != operation_kind_code::transformation_matrix)
            return nullptr;
    }

    const transformation* single = nullptr;
    bool single_reversed = false;
    std::int32_t counted = 0;
    for (std::size_t i = 0; i + 1 < datum_names.size(); ++i) {
        bool reversed = false;
        const transformation_definition* definition =
            find_transformation_definition(datum_names[i], datum_names[i + 1]);
        if (!definition) {
            definition = find_transformation_definition(datum_names[i + 1], datum_names[i]);
            reversed = true;
        }
        if (!definition)
            continue;
        const transformation* t = definition->held_transformation();
        if (!t || t->transformation_kind() != transformation_kind_code::matrix || t->is_identity())
            continue;
        single = t;
        single_reversed = reversed;
        ++counted;
    }
    if (counted == 0)
        return make_transformation_matrix();
    if (counted > 1)
        return nullptr;
    std::unique_ptr<transformation> copy = single->clone();
    auto* matrix = dynamic_cast<transformation_matrix*>(copy.get());
    if (!matrix)
        return nullptr;
    if (single_reversed)
        matrix->swap_direction();
    copy.release();
    return std::unique_ptr<transformation_matrix>(matrix);
}

} // namespace Vyk::geo2
