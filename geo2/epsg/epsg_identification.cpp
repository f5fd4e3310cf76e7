// The way back from WKT other software wrote to EPSG codes: AUTHORITY nodes
// first, then the name caches, the datums, and for a projected CRS without
// code the projection parameters themselves.
#include "geo2/epsg/epsg_manager.h"
#include "geo2/epsg/wkt_epsg.h"

#include <algorithm>
#include <string_view>

namespace Vyk::geo2::epsg_db {

namespace identification {

// Turns a WKT tree into EPSG codes, narrowing step by step: a code is sought by the next, weaker
// means only while it is still 0. identify settles the geographic and geocentric part first,
// because matching a projected CRS by its parameters needs the base code. The compound and
// vertical part follows, then the found flags, units, extent and projection method, which build on
// the codes gathered so far. All results go into the caller's crs_codes; the name maps and the
// rotation table are only read, while the single-value queries ask the dataset. The helpers above
// identify compare text without regard to the locale.
const char* const crs_table = "epsg_coordinatereferencesystem";

// One hit is enough, whatever else the list holds, since a PROJECTION name may stand for several
// methods. identify uses the answer to decide how standard_parallel_1 is to be read.
bool is_polar_b_or_c(const std::vector<code_t>& methods)
{
    return std::find(methods.begin(), methods.end(), 9829) != methods.end() ||
           std::find(methods.begin(), methods.end(), 9830) != methods.end();
}

// Folds only A to Z, so bytes of non-ASCII letters must match exactly and the process locale plays
// no part.
bool ascii_equal_ignoring_case(const std::string& a, std::string_view b)
{
    // Equal lengths are also what makes the shared index below valid for b.
    if (a.size() != b.size())
        return false;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

bool has_text(const std::string& text, std::string_view part)
{
    return text.find(part) != std::string::npos;
}

} // namespace identification

// Compares the whole name, so "osgb 1936" becomes "OSGB36" while a longer name that merely begins
// with it stays as it is.
void epsg_manager::normalize_crs_name(std::string& name)
{
    static const std::pair<std::string_view, std::string_view> legacy_names[] = {
        {"RGF93", "RGF93 v1"}, {"OSGB 1936", "OSGB36"}, {"Belge 1950", "BD50"}, {"Belge 1972", "BD72"}};
    // No replacement is itself a legacy name in the table, so going on after a hit cannot rewrite
    // the name a second time. A new entry must keep that true.
    for (const auto& [legacy, current] : legacy_names) {
        if (identification::ascii_equal_ignoring_case(name, legacy))
            name = current;
    }
}

bool epsg_manager::identify(const wkt_object& node, crs_codes& codes)
{
    using identification::crs_table;
    // The steps below test for 0 to see what is still open, so codes left from an earlier call
    // would suppress the search.
    codes.clear();

    const wkt_object* root = &node;
    // A node that is no CRS is taken as a wrapper and only its first child is examined. A wrapper
    // without children answers false with all codes cleared.
    if (!is_crs_node(node)) {
        if (node.child_count() == 0)
            return false;
        root = node.child_at(0);
    }
    // Several of these can be set together: a compound of a projected and a vertical CRS gives k,
    // p, g and v. Each branch below therefore tests its own pointer instead of choosing one kind.
    const wkt_object* g = root->find("GEOGCS");
    const wkt_object* gc = root->find("GEOCCS");
    const wkt_object* p = root->find("PROJCS");
    const wkt_object* k = root->find("COMPD_CS");
    const wkt_object* v = root->find("VERT_CS");
    // The chain queries append the pairs they walk here; identify itself uses only their return
    // values.
    std::vector<std::pair<code_t, code_t>> walked;

    // The datum of a GEOGCS or GEOCCS: AUTHORITY, name, normalised name.
    const auto geodetic_datum_of = [this](const wkt_object* datum) -> code_t {
        // The callers pass a datum that is not null.
        code_t code = wkt::epsg_code(datum);
        if (code != 0)
            return code;
        std::string name = datum->name();
        code = lookup_code(geodetic_datum_by_name_, name);
        if (code != 0)
            return code;
        // Tried only after the name as written, so that a name the dataset already knows is not
        // reworded first. The local copy takes the change; the node keeps its name.
        normalize_datum_name(name);
        return lookup_code(geodetic_datum_by_name_, name);
    };

    if (g != nullptr) {
        codes.geographic_code = wkt::epsg_code(g);
        std::string name = g->name();
        if (codes.geographic_code == 0)
            codes.geographic_code = lookup_code(geographic_crs_by_name_, name);
        // From here on name may hold the current name instead of the legacy one, and the
        // geocentric lookup below uses it too.
        if (codes.geographic_code == 0) {
            normalize_crs_name(name);
            codes.geographic_code = lookup_code(geographic_crs_by_name_, name);
        }
        // A GEOGCS may carry the name of a geocentric CRS. The geocentric code is then kept and
        // the geographic 3D CRS belonging to it becomes the geographic code.
        if (codes.geographic_code == 0) {
            codes.geocentric_code = lookup_code(geocentric_crs_by_name_, name);
            if (codes.geocentric_code != 0)
                codes.geographic_code = geographic_3d_crs_code(codes.geocentric_code, "geocentric", walked);
        }
        const wkt_object* datum = g->find("DATUM");
        // Last resort: the live geographic 2D CRS on the same datum. The datum code stays in the
        // result even when the query finds no such CRS.
        if (codes.geographic_code == 0 && datum != nullptr) {
            codes.geodetic_datum_code = geodetic_datum_of(datum);
            if (codes.geodetic_datum_code != 0)
                codes.geographic_code = select_code("datum_code", codes.geodetic_datum_code, "coord_ref_sys_code",
                                                    crs_table,
                                                    "COORD_REF_SYS_KIND='geographic 2D' AND DEPRECATED=0");
        }
        // The kind of the geographic CRS is not known at this point, so its base chain is tried as
        // 2D and then as 3D. A geocentric code found through the name above is not replaced.
        if (codes.geographic_code != 0 && codes.geocentric_code == 0) {
            codes.geocentric_code = geocentric_crs_code(codes.geographic_code, "geographic 2D", walked);
            if (codes.geocentric_code == 0)
                codes.geocentric_code = geocentric_crs_code(codes.geographic_code, "geographic 3D", walked);
        }
    }

    if (gc != nullptr) {
        codes.geocentric_code = wkt::epsg_code(gc);
        if (codes.geocentric_code == 0)
            codes.geocentric_code = lookup_code(geocentric_crs_by_name_, gc->name());
        const wkt_object* datum = gc->find("DATUM");
        // Unlike the GEOGCS branch, this condition does not exclude deprecated CRSs.
        if (codes.geocentric_code == 0 && datum != nullptr) {
            codes.geodetic_datum_code = geodetic_datum_of(datum);
            if (codes.geodetic_datum_code != 0)
                codes.geocentric_code = select_code("datum_code", codes.geodetic_datum_code, "coord_ref_sys_code",
                                                    crs_table, "COORD_REF_SYS_KIND='geocentric'");
        }
        // The geographic code is derived from the geocentric one here, replacing whatever the
        // GEOGCS branch may have set.
        if (codes.geocentric_code != 0)
            codes.geographic_code = geographic_3d_crs_code(codes.geocentric_code, "geocentric", walked);
    }

    // Takes two queries: the CRS row gives its conversion, and the conversion's row gives the
    // method. The result overwrites projection_method_code, also with 0.
    const auto conversion_method_of = [this, &codes](code_t projected) {
        const code_t conversion =
            select_code("coord_ref_sys_code", projected, "projection_conv_code", crs_table, "");
        codes.projection_method_code =
            select_code("coord_op_code", conversion, "coord_op_method_code", "epsg_coordoperation", "");
    };

    if (p != nullptr) {
        codes.projected_code = wkt::epsg_code(p);
        if (codes.projected_code == 0)
            codes.projected_code = lookup_code(projected_crs_by_name_, p->name());
        // Matching by parameters needs the base CRS to limit the candidates, so it is skipped when
        // the geographic part stayed unknown.
        if (codes.geographic_code != 0 && codes.projected_code == 0) {
            std::vector<code_t> methods;
            parameter_map reference;
            wkt_object reference_tree;
            if (const wkt_object* projection = p->find("PROJECTION"); projection != nullptr) {
                methods = projection_method_codes(projection->name());
                for (const wkt_object& child : p->child_nodes()) {
                    if (child.keyword == "PARAMETER") {
                        std::string key = child.value(0);
                        // Lower-case identifiers make the spelling irrelevant: "Latitude Of
                        // Origin" and "latitude_of_origin" give the same key.
                        to_identifier(key, 2);
                        if (key == "xy_plane_rotation")
                            key = "rectified_grid_angle";
                        // Our texts before the keyword PROJ reads named a polar
                        // stereographic's latitude of true scale so.
                        if (key == "standard_parallel_1" && identification::is_polar_b_or_c(methods))
                            key = "latitude_of_standard_parallel";
                        // The map sorts by key, so the order of PARAMETER nodes in the text does
                        // not matter; of a repeated keyword the last value counts.
                        reference[key] = child.value_as_double(1);
                    } else if (child.keyword == "UNIT") {
                        codes.horizontal_unit_code = unit_code(&child);
                        // An unrecognised unit takes part in the comparison as 9001, but
                        // horizontal_unit_code stays 0 so that the dataset's axis unit can still
                        // fill it further down.
                        reference["UNIT"] =
                            codes.horizontal_unit_code == 0 ? 9001.0 : static_cast<double>(codes.horizontal_unit_code);
                    }
                }
                // Text and candidates must pass through the same normal form with the same
                // methods, or equal projections would compare as different.
                conversion_parameters(methods, reference);
                parameters_node(reference, &reference_tree);
            }
            std::vector<crs_candidate> candidates = projected_crs_candidates(codes.geographic_code, methods);
            // The projected CRS may be defined on the longitude-rotation partner of the base
            // found, so that partner's projected CRSs compete as well.
            if (const auto rotated = rotation_targets_.find(codes.geographic_code); rotated != rotation_targets_.end()) {
                const std::vector<crs_candidate> more = projected_crs_candidates(rotated->second, methods);
                candidates.insert(candidates.end(), more.begin(), more.end());
            }
            code_t chosen = 0;
            std::string chosen_name;
            // The text's angles are in the unit of its GEOGCS.
            const wkt_object* angle_unit = g != nullptr ? g->child("UNIT") : nullptr;
            // A missing or non-positive factor counts as degrees. The stored angles are converted
            // to this unit before comparing: 45 degrees becomes 50 for a text in grads.
            const double radians_per_angle = angle_unit != nullptr && angle_unit->value_as_double(1) > 0.0
                                                 ? angle_unit->value_as_double(1)
                                                 : degree_in_radians;
            bool chosen_axes_agree = false;
            const bool text_northing_first = northing_first(*p);
            // Writes the candidate's axes as WKT and reads their order back, so both sides are
            // judged by northing_first. The unit and diagnostics it also yields are dropped.
            const auto axes_agree = [this, text_northing_first](code_t crs) {
                code_t unit = 0;
                std::string ignored;
                const code_t cs = select_code("coord_ref_sys_code", crs, "coord_sys_code", crs_table, "");
                return northing_first(axes_wkt(cs, unit, ignored)) == text_northing_first;
            };
            for (const crs_candidate& candidate : candidates) {
                parameter_map parameters = operation_parameters(candidate.second, radians_per_angle);
                conversion_parameters(methods, parameters);
                wkt_object tree;
                parameters_node(parameters, &tree);
                // Parameters and linear unit have to agree before names or axes are looked at;
                // those only rank the candidates that pass.
                if (!wkt::equal(reference_tree, tree, true))
                    continue;
                const auto named = crs_names_.find(candidate.first);
                const std::string name = named == crs_names_.end() ? std::string() : named->second;
                const bool utm = identification::has_text(name, "UTM");
                const bool chosen_utm = identification::has_text(chosen_name, "UTM");
                // The axis order the text gives wins (UPS South (N,E) and (E,N)
                // share their parameters); then a "UTM" name; between names
                // alike in that, the shorter; ties keep the earlier match.
                const bool agree = axes_agree(candidate.first);
                // A candidate whose axes disagree cannot displace one whose axes agree, even with
                // a "UTM" name, because the name rules apply only when both agree or both
                // disagree.
                if (chosen == 0 || (agree && !chosen_axes_agree) ||
                    (agree == chosen_axes_agree &&
                     ((utm && !chosen_utm) || (utm == chosen_utm && name.size() < chosen_name.size())))) {
                    chosen = candidate.first;
                    chosen_name = name;
                    chosen_axes_agree = agree;
                }
            }
            // With no match projected_code stays 0, but the unit read from the text is kept.
            if (chosen != 0) {
                codes.projected_code = chosen;
                conversion_method_of(chosen);
            }
        }
        // A PROJCS known by its own code or name supplies the base that its GEOGCS did not reveal.
        if (codes.geographic_code == 0 && codes.projected_code != 0)
            codes.geographic_code =
                select_code("coord_ref_sys_code", codes.projected_code, "base_crs_code", crs_table, "");
    }

    if (k != nullptr) {
        codes.compound_code = wkt::epsg_code(k);
        if (codes.compound_code == 0)
            codes.compound_code = lookup_code(compound_crs_by_name_, k->name());
        // Remembered now because compound_code may be filled from its members below. Only a
        // compound found by its own code or name is taken apart again afterwards.
        const bool compound_given = codes.compound_code != 0;
        if (!compound_given && v != nullptr) {
            codes.vertical_code = wkt::epsg_code(v);
            if (codes.vertical_code == 0)
                codes.vertical_code = lookup_code(vertical_crs_by_name_, v->name());
            const wkt_object* vertical_datum = root->find("VERT_DATUM");
            if (codes.vertical_code == 0 && vertical_datum != nullptr) {
                codes.vertical_datum_code = wkt::epsg_code(vertical_datum);
                if (codes.vertical_datum_code == 0)
                    codes.vertical_datum_code = vertical_datum_code_by_name(*this, vertical_datum->name());
                // The datum alone can carry several vertical CRSs, for instance heights and
                // depths, so axis direction and unit take part in the choice.
                if (codes.vertical_datum_code != 0) {
                    codes.vertical_unit_code = unit_code(v);
                    codes.vertical_code = vertical_crs_by_axis(codes.vertical_datum_code, wkt::axis_direction(v),
                                                               codes.vertical_unit_code);
                }
            }
            // Free-text matching comes last, after the code, the exact name and the datum have
            // failed.
            if (codes.vertical_code == 0)
                codes.vertical_code = match_vertical_crs(*this, v->name());
            // Provisional and looser than the final test below: either code will do for looking up
            // the compound.
            codes.horizontal_found =
                (g != nullptr && codes.geographic_code != 0) || (p != nullptr && codes.projected_code != 0);
            if (codes.vertical_code != 0 && codes.horizontal_found) {
                const code_t horizontal = codes.projected_code != 0 ? codes.projected_code : codes.geographic_code;
                if (horizontal != 0) {
                    codes.compound_code = compound_crs_code(horizontal, codes.vertical_code);
                    // If the pair itself is no compound in the dataset, the geographic rotation
                    // partner is tried with the same vertical CRS.
                    const auto rotated = rotation_targets_.find(codes.geographic_code);
                    if (codes.compound_code == 0 && rotated != rotation_targets_.end())
                        codes.compound_code = compound_crs_code(rotated->second, codes.vertical_code);
                }
            }
        }
        // The dataset's definition of the compound decides the vertical code, while horizontal
        // codes already read from the text are kept and only zeros are filled.
        if (compound_given) {
            codes.vertical_code =
                select_code("coord_ref_sys_code", codes.compound_code, "cmpd_vertcrs_code", crs_table, "");
            const code_t horizontal =
                select_code("coord_ref_sys_code", codes.compound_code, "cmpd_horizcrs_code", crs_table, "");
            const std::string kind = crs_kind(horizontal);
            if (kind == "geographic 2D" && codes.geographic_code == 0) {
                codes.geographic_code = horizontal;
            } else if (kind == "projected" && codes.projected_code == 0) {
                codes.projected_code = horizontal;
                if (codes.geographic_code == 0)
                    codes.geographic_code =
                        select_code("coord_ref_sys_code", horizontal, "base_crs_code", crs_table, "");
            }
        }
    }

    // The unit of the first axis of a CRS's coordinate system.
    const auto first_axis_unit = [this](code_t crs) -> code_t {
        const code_t cs = select_code("coord_ref_sys_code", crs, "coord_sys_code", crs_table, "");
        // Without a coordinate system there are no axes to read.
        if (cs == 0)
            return 0;
        code_t unit = 0;
        std::string ignored;
        axes_wkt(cs, unit, ignored);
        return unit;
    };

    codes.vertical_found = v != nullptr && codes.vertical_code != 0;
    // The unit in the text has precedence; the dataset's axis unit is only a fallback.
    if (v != nullptr && codes.vertical_unit_code == 0)
        codes.vertical_unit_code = unit_code(v);
    if (codes.vertical_unit_code == 0 && codes.vertical_code != 0)
        codes.vertical_unit_code = first_axis_unit(codes.vertical_code);

    // Replaces the provisional value: a PROJCS now needs both its own code and that of its base. A
    // GEOCCS alone leaves this false, so identify answers false although geocentric_code may be
    // set.
    if (p != nullptr)
        codes.horizontal_found = g != nullptr && codes.geographic_code != 0 && codes.projected_code != 0;
    else if (g != nullptr)
        codes.horizontal_found = codes.geographic_code != 0;
    else
        codes.horizontal_found = false;
    codes.complete = k != nullptr ? codes.horizontal_found && codes.vertical_found && codes.compound_code != 0
                                  : codes.horizontal_found;

    // A PROJCS comes first because its own UNIT is the linear one; the UNIT of the GEOGCS inside
    // it measures angles.
    const wkt_object* horizontal_node = p != nullptr ? p : g;
    if (codes.horizontal_unit_code == 0 && horizontal_node != nullptr) {
        if (const wkt_object* unit = horizontal_node->child("UNIT"); unit != nullptr)
            codes.horizontal_unit_code = unit_code(unit);
    }
    if (codes.horizontal_unit_code == 0 && codes.horizontal_found) {
        const code_t horizontal = codes.projected_code != 0 ? codes.projected_code : codes.geographic_code;
        codes.horizontal_unit_code = first_axis_unit(horizontal);
    }

    // The extent belongs to the outermost CRS, so a compound goes before its projected part and
    // that before the geographic base.
    if (codes.complete) {
        const code_t whole = codes.compound_code != 0   ? codes.compound_code
                           : codes.projected_code != 0 ? codes.projected_code
                                                       : codes.geographic_code;
        codes.extent_code = select_code("coord_ref_sys_code", whole, "extent_code", crs_table, "");
    }

    if (codes.projection_method_code == 0) {
        if (const wkt_object* projection = root->find("PROJECTION"); projection != nullptr) {
            // An identified CRS gets the exact method of its conversion. Otherwise the PROJECTION
            // name decides, and of several methods the preferred first one is taken.
            if (codes.projected_code != 0 && codes.horizontal_found) {
                conversion_method_of(codes.projected_code);
            } else {
                const std::vector<code_t> methods = projection_method_codes(projection->name());
                if (!methods.empty())
                    codes.projection_method_code = methods.front();
            }
        }
    }

    // The codes describe the CRS inside the FITTED_CS, not the fitted system itself. They stay
    // available to the caller, but the result no longer counts as complete.
    if (root->find("FITTED_CS") != nullptr) {
        codes.complete = false;
        codes.fitted = true;
    }
    return codes.complete;
}

} // namespace Vyk::geo2::epsg_db
