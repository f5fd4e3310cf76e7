#pragma once
// One coordinate reference system as a set of components: its geodetic
// datums (one of them current), the datum transformation definitions between
// them, the projection, the engineering datum, the vertical datums and the
// CRS's units, plus the operation network built from all of them.
//
// A geodetic datum's index in `geodetic_datums` is its CRS id everywhere in the
// network; -1 means none, -2 and -3 name the built-in WGS 84 and GRS 80
// datums. Components are held by value and each owns the operation it builds
// on the heap, so the pointer lists, the conversion map and the routes stay
// valid while a component list grows; every operation's owner is this
// manager, and a copy or a move hands the operations their new owner.
//
// Failures: lookups never throw and give -1, null, 0, false or empty texts.
// Only build_operations (and what calls it: copies, rename_geodetic_datum,
// replace_geodetic_datum) passes on invalid_sequence when a CRS's operations
// cannot be joined, and std::bad_alloc may come from anywhere that copies.
// A manager is used by one thread at a time: queries change cached state.
#include "geo2/grids/resource_list.h"
#include "geo2/grids/shift_model.h"
#include "geo2/grids/vertical_datum.h"
#include "geo2/grids/vertical_model.h"
#include "geo2/items/named_items.h"
#include "geo2/items/unit_of_measure.h"
#include "geo2/operations/error_policy.h"
#include "geo2/operations/geodetic_datum.h"
#include "geo2/operations/operation.h"
#include "geo2/operations/operation_owner.h"
#include "geo2/operations/operation_sequence.h"
#include "geo2/operations/point3.h"
#include "geo2/operations/position_item.h"
#include "geo2/operations/sphere_geometry.h"
#include "geo2/transforms/engineering_datum.h"
#include "geo2/transforms/local_grid.h"
#include "geo2/transforms/projections/projection.h"
#include "geo2/transforms/transformation.h"
#include "geo2/transforms/transformation_matrix.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Vyk::geo2 {

// Types are written qualified (geo2::...) inside the class: several members
// carry the name of their type (route_cache, resource_list, engineering_grid).
class coordinate_manager : public authorized_alias_item, public operation_owner
{
public:
    using word_list = std::vector<std::string>;
    using index_list = std::vector<std::int32_t>;

    // ---------------------------------------------------------------- life cycle

    // No components, no operations; every index -1. Never fails.
    coordinate_manager();
    // The identity, units, geographic and compound CRS, match code and
    // policies, then copy_components (which builds the operations when the
    // source has them). Throws invalid_sequence from that build.
    coordinate_manager(const coordinate_manager& other);
    // clear_all, then as the copy constructor; nothing for self-assignment.
    // Throws invalid_sequence from the build.
    coordinate_manager& operator=(const coordinate_manager& other);
    // Default construction, then move assignment. Never fails.
    coordinate_manager(coordinate_manager&& other) noexcept;
    // Takes the identity, components, operations, routes and positions over
    // and gives every moved operation this manager as owner; the source is
    // left without datums. Never fails (running out of memory while the
    // projection's texts are exchanged terminates).
    coordinate_manager& operator=(coordinate_manager&& other) noexcept;
    // clear_all first.
    ~coordinate_manager() override;

    // Copies of the source's datums (selecting the current and second ones
    // anew), definitions, vertical datums, projection, engineering datum and
    // resource list; then resolve_references or, when the source has
    // operations, build_operations. Throws invalid_sequence from the build.
    void copy_components(const coordinate_manager& source);
    // Everything but the own identity and the two positions back to the
    // defaults, components destroyed. Never fails.
    void clear_all();
    // The datums, the name index, the definitions, the network pointing at
    // them and the reference and current/second indices only. Never fails.
    void clear_datums();
    // Whether the operation lists hold at least one entry. Never fails.
    bool has_operations() const;

    // ------------------------------------------------------- geodetic datums
    // Names compare case-insensitively (each byte through the global locale's
    // tolower) unless said otherwise. None of these throws except bad_alloc.

    // -1 when a datum of that name exists; else the new index.
    std::int32_t add_geodetic_datum(const geodetic_datum& datum);
    // add_geodetic_datum, then the datum of that name selected; -1 for an
    // empty name.
    std::int32_t add_current_geodetic_datum(const geodetic_datum& datum);
    // add_geodetic_datum, then the datum of that name made the second datum;
    // -1 for an empty name or when it is the current datum.
    std::int32_t add_second_geodetic_datum(const geodetic_datum& datum);
    std::int32_t geodetic_datum_index_of(const std::string& name) const;
    std::int32_t geodetic_datum_index_of_other(const std::string& name, std::int32_t skip) const;
    // The current datum when named so, else the first one; null when none.
    const geodetic_datum* find_geodetic_datum(const std::string& name) const;
    geodetic_datum* find_geodetic_datum(const std::string& name);
    // The same, never the datum at skip (a negative skip excludes none).
    const geodetic_datum* find_geodetic_datum_other(const std::string& name, std::int32_t skip) const;
    geodetic_datum* find_geodetic_datum_other(const std::string& name, std::int32_t skip);
    // The first datum whose name or ellipsoid name contains every word (case
    // ignored); -1 when none.
    std::int32_t find_datum_by_words(const word_list& words) const;
    std::int32_t find_datum_by_words_any(const word_list& words) const;
    std::int32_t find_datum_by_words_other(const word_list& words, std::int32_t skip) const;
    // The current datum when its name alone contains every word, else the
    // first datum whose name does; null.
    geodetic_datum* find_datum_by_words_current_first(const word_list& words);
    geodetic_datum* find_datum_by_words_current_first_other(const word_list& words, std::int32_t skip);
    // The exact key of the name index; else the datum found by the name's
    // words (empty words dropped); else current_datum (which may be -1).
    std::int32_t crs_id_by_name(const std::string& name) const;
    // A valid index becomes current (geographic_crs takes its name and
    // authority) and is returned; otherwise no current datum and -1.
    std::int32_t select_geodetic_datum(std::int32_t index);
    std::int32_t select_geodetic_datum_by_name(const std::string& name);
    // Finds a current datum by the geographic CRS name or the first datum's
    // name; whether there is one afterwards.
    bool ensure_current_datum();
    // current_datum, found by the geographic CRS name when -1 (stored; the
    // peek form stores nothing).
    std::int32_t current_datum_index();
    std::int32_t current_datum_index_peek() const;
    bool has_current_datum() const;
    // The datum at current_datum, else the one named like geographic_crs; null.
    const geodetic_datum* current_geodetic_datum() const;
    geodetic_datum* current_geodetic_datum();
    // A valid index: that datum; -1 or beyond the list: null; below -1: the
    // datum that builtin_datum_name names.
    const geodetic_datum* geodetic_datum_at(std::int32_t index) const;
    geodetic_datum* geodetic_datum_at(std::int32_t index);
    // A valid index unchanged; -1 or beyond the list: current_datum; below
    // -1: the index of the built-in datum's name (-1 when none).
    std::int32_t resolve_datum_index(std::int32_t index) const;
    // The name of the datum an index stands for; -2 the manager's WGS 84
    // (wgs84_datum_index), -3 GRS 80 by words and ellipsoid; empty when
    // nothing is found.
    std::string builtin_datum_name(std::int32_t index) const;
    // The datum matching words and the given datum at level 4, else level 3
    // (tolerance 0.001), current datum first; null.
    geodetic_datum* find_equal_datum(const word_list& words, const geodetic_datum& datum);
    const geodetic_datum* find_equal_datum(const word_list& words, const geodetic_datum& datum) const;
    geodetic_datum* find_equal_datum_levels(const word_list& words, const geodetic_datum& datum,
                                            const index_list& levels);
    const geodetic_datum* find_equal_datum_levels(const word_list& words, const geodetic_datum& datum,
                                                  const index_list& levels) const;
    // The current datum when it equals the given one, else the first; null.
    geodetic_datum* find_datum_equal_to(const geodetic_datum& datum);
    // Renames the datum (a stored one) and everything that refers to it by
    // name; rebuilds when the manager has operations. The index, or -1 for a
    // null datum, an empty name or an old name that is no key (the datum
    // itself is renamed all the same). Throws invalid_sequence from the build.
    std::int32_t rename_geodetic_datum(geodetic_datum* datum, const std::string& name);
    std::int32_t rename_geodetic_datum_by_name(const std::string& old_name, const std::string& name);
    // Assigns the datum to the stored one at the (resolved) index and follows
    // its new name; rebuilds when the manager had operations (the network is
    // emptied first: the old datum operation goes). The index or -1. Throws
    // invalid_sequence from the build.
    std::int32_t replace_geodetic_datum(std::int32_t index, const geodetic_datum& datum);
    std::int32_t replace_geodetic_datum_by_name(const std::string& old_name, const geodetic_datum& datum);
    // -1 (and no second datum) for an invalid index, or the current one
    // unless allowed; else the index.
    std::int32_t set_second_datum(std::int32_t index, bool allow_current);
    std::int32_t select_second_datum_by_name(const std::string& name, bool allow_current);
    // By the definition's source name, else its target name; second_datum.
    std::int32_t select_second_datum_from_transformation(const transformation_definition& definition,
                                                         bool allow_current);
    std::int32_t count_datums_matching_words(const word_list& words) const;
    // 1 when second directly follows first in the list, -1 when it directly
    // precedes it, else 0.
    std::int32_t datum_order(const std::string& first, const std::string& second) const;
    static std::int32_t datum_order_by_index(std::int32_t first, std::int32_t second);

    // ------------------------------------------ transformation definitions

    // -1 (nothing stored) for a null transformation, equal names (exact) or
    // a name that resolves to no datum; else add_or_replace_transformation
    // of a definition holding a clone of the transformation (first form) or
    // the transformation itself (second form).
    std::int32_t add_transformation(const std::string& source_name, const std::string& target_name,
                                    const transformation* t);
    std::int32_t add_transformation(const std::string& source_name, const std::string& target_name,
                                    std::unique_ptr<transformation> t);
    // Replaces the transformation of the definition with the same names, or
    // appends a copy; the index by ids of the stored one (-1 when unresolved).
    std::int32_t add_or_replace_transformation(const transformation_definition& definition);
    // Exact names, in that direction; null.
    transformation_definition* find_transformation_definition(const std::string& source_name,
                                                              const std::string& target_name);
    const transformation_definition* find_transformation_definition(const std::string& source_name,
                                                                    const std::string& target_name) const;
    transformation* find_transformation(const std::string& source_name, const std::string& target_name) const;
    // The first definition joining the two ids in either direction; -1.
    std::int32_t transformation_index_by_ids(std::int32_t a, std::int32_t b) const;
    transformation_definition* transformation_definition_at(std::int32_t index);
    const transformation_definition* transformation_definition_at_const(std::int32_t index) const;
    std::int32_t find_transformation_by_words(const word_list& words) const;
    // Sets the observation epoch of every time-dependent definition in use
    // (0: the current decimal year, mode 2); how many changed.
    std::int32_t set_epoch(double epoch);
    // The observation epoch of a time-dependent definition in mode 1; 0.
    double transformation_epoch(std::int32_t index) const;

    // ------------------------------------------------------------- units

    bool has_linear_unit() const;
    bool has_angular_unit() const;
    // A CRS without explicit units takes those of the map projection or the
    // vertical datum (length) and of the current datum (angle).
    void adopt_linear_unit();
    void adopt_angular_unit();
    // The unit taken as a length (unit_of_measure::combine, kind 1).
    void set_linear_unit(const unit_of_measure& unit);
    // The resource list's text about missing or found data files.
    std::string message_text() const;

    // ------------------------------------------- reference datum (WGS 84)
    // Codes of reference_match: -1 unknown, 11 added WGS 84 datum, 12 named
    // WGS 84, 21 and 23 recorded by a caller, 22 named ITRF, 33 GRS 80 or
    // WGS 84 ellipsoid. None of these throws except bad_alloc.

    // The reference by the rule below (find_wgs84_reference), else a WGS 84
    // added (ensure_wgs84_datum), and the match codes; then a named WGS 84
    // that no definition joins is joined by a null to a datum of the WGS 84
    // figure (link_named_wgs84_datum). Whether there is a reference.
    bool select_reference_datum(bool allow_itrf);
    // Whether a name is one EPSG or ESRI gives WGS 84 or one of its
    // realizations, spelled as either writes it: "WGS 84", "WGS84",
    // "WGS_1984", "GCS_WGS_1984", "D_WGS_1984", "World Geodetic System 1984"
    // and "... ensemble", each also with a realization "(G730)", "(G873)",
    // "(G1150)", "(G1674)", "(G1762)", "(G2139)", "(G2296)" or "(Transit)";
    // letter case, blanks, underscores and hyphens do not count. A name that
    // holds the words among others ("WGS84 local", "WGS 84 site") is not one.
    static bool names_wgs84(const std::string& name);
    // The same for ITRF: "ITRF" or "International Terrestrial Reference
    // Frame" with a year EPSG has a realization of (ITRF88 to ITRF2020, ESRI's
    // "ITRF_1988" and "GCS_ITRF_2014" too).
    static bool names_itrf(const std::string& name);
    // Whether the datum at the index could be WGS 84 itself: longitudes from
    // Greenwich on the WGS 84 ellipsoid (GRS 80's axes are within 1 mm).
    // False for an index that names none.
    bool has_wgs84_figure(std::int32_t index) const;
    // The one identity of WGS 84 (ITRF with itrf): the datum's own name or its
    // DATUM's name names it (names_wgs84, names_itrf) and it has the WGS 84
    // figure (has_wgs84_figure). Every other datum is a local one, whatever
    // words its name holds. False for an index that names none.
    bool is_wgs84_datum(std::int32_t index, bool itrf = false) const;
    static bool is_wgs84(const geodetic_datum& datum, bool itrf = false);
    // The manager's WGS 84 is, of the datums that are WGS 84 or (when
    // allowed) ITRF by is_wgs84_datum, the first by: joined to the current
    // datum by definitions (the current datum itself too), WGS 84 before
    // ITRF, the current datum, datum order; without one select_reference_datum
    // adds WGS 84 (ensure_wgs84_datum). wgs84_datum_index finds the same,
    // storing nothing.
    std::int32_t find_wgs84_reference(bool allow_itrf);
    std::int32_t wgs84_datum_index(bool allow_itrf) const;
    const geodetic_datum* wgs84_datum() const;
    geodetic_datum* wgs84_datum();
    std::int32_t grs80_datum_index(bool allow_itrf) const;
    bool has_grs80_datum(bool allow_itrf);
    std::string wgs84_datum_name(bool allow_itrf) const;
    std::int32_t reference_match_datum_index(bool allow_itrf) const;
    std::string reference_match_datum_name(bool allow_itrf) const;
    std::int32_t reference_match_code();
    std::int32_t reference_match_value() const { return reference_match; }
    bool has_reference_match(bool allow_itrf);
    bool reference_matched_by_name(bool itrf_counts) const;
    bool reference_matched_by_ellipsoid(bool itrf_counts) const;
    bool reference_match_test(bool flag) const;
    std::int32_t set_reference_datum_by_name(const std::string& name);
    void set_reference_match(std::int32_t code, std::int32_t datum);
    void set_reference_match_plain(std::int32_t code, std::int32_t datum);
    std::int32_t select_second_datum_from_reference(bool fallback);
    const geodetic_datum* second_geodetic_datum(bool fallback) const;
    std::int32_t second_datum_index(bool fallback) const;
    bool has_second_datum(bool fallback) const;
    // "??" when there is none.
    std::string second_datum_name(bool fallback) const;
    // Adds a WGS 84 (GRS 80) datum joined by a null transformation to the
    // datum with the nearest ellipsoid; the new index. The WGS 84 takes the
    // first of "WGS 84", "WGS_1984", "World Geodetic System 1984" no datum
    // has. Where none can be added or joined: current_datum for GRS 80; -1
    // for WGS 84 (no reference: no datum stands in for it).
    std::int32_t ensure_wgs84_datum();
    // The reference, when it is WGS 84 by name
    // (is_wgs84_datum), no definition joins it and the manager holds more than
    // two datums, is joined by a null transformation to the datum whose
    // ellipsoid is strictly nearest (link_reference_datum), when that one has
    // the WGS 84 figure itself (its ellipsoid's axes, on any meridian); a
    // datum on another ellipsoid is never joined.
    void link_named_wgs84_datum();
    void link_reference_datum();
    std::int32_t ensure_grs80_datum();
    // The single datum whose ellipsoid is strictly nearest in both axes; -1
    // with the equally near ones left in ties.
    std::int32_t find_datum_by_ellipsoid(const ellipsoid& shape, index_list& ties, std::int32_t skip) const;
    // The candidate whose name's year (its first run of digits) is nearest;
    // -1 on a tie or a name without year.
    std::int32_t pick_by_year(std::int32_t year, const index_list& candidates) const;
    // The candidate with the strictly shortest cached route to target; -1.
    std::int32_t pick_by_route_length(std::int32_t target, const index_list& candidates) const;
    // The single matrix transformation from the current datum to WGS 84 (a
    // default one when there is none on the route); null when the route
    // holds two or another kind, or a datum is missing.
    std::unique_ptr<transformation_matrix> wgs84_matrix_transformation() const;

    // --------------------------------------------- names, authorities, kinds
    // Component codes: 2 geographic, 4 projected, 8 engineering, 12 compound,
    // 32 vertical, 255 the manager's own CRS; other codes change nothing and
    // give empty texts or the empty authority. Throws only bad_alloc (and
    // invalid_sequence when code 2 renames a datum of a built manager).

    void set_crs_name(std::int32_t code, const std::string& name);
    std::string crs_name(std::int32_t code, bool fallback) const;
    void set_crs_authority(std::int32_t code, const geo2::authority& citation);
    geo2::authority crs_authority(std::int32_t code, bool fallback) const;
    void set_crs_authority_code(std::int32_t code, const std::string& code_space, std::int32_t number);
    void set_crs_authority_text(std::int32_t code, const std::string& code_space, const std::string& number);
    // True when the authority is set.
    bool crs_authority_code(std::int32_t code, std::string& code_space, std::int32_t& number, bool fallback) const;
    bool crs_authority_text(std::int32_t code, std::string& code_space, std::string& number, bool fallback) const;
    void set_crs_name_and_authority(std::int32_t code, const std::string& name, const geo2::authority& citation);
    void set_crs_name_if_empty(std::int32_t code, const std::string& name);
    void set_crs_authority_if_empty(std::int32_t code, const geo2::authority& citation);
    // The own name and authority; returns the authority's code.
    std::int32_t set_identity(const std::string& name, const geo2::authority& citation);
    void clear_identity();
    const std::string& geographic_crs_name() const { return geographic_crs.name(); }
    const std::string& geographic_crs_alias() const { return geographic_crs.alias(); }
    const geo2::authority& geographic_crs_authority() const { return geographic_crs.authority(); }
    void set_geographic_crs_alias(const std::string& alias);
    void set_geographic_crs_name(const std::string& name);
    void set_geographic_crs_authority(const geo2::authority& citation);
    std::string current_ellipsoid_name() const;
    // The kind word of the CRS: projected or geographic, in internal or CRS
    // units, with 0x8 for a local grid and 0x20 for a vertical datum.
    std::uint16_t coordinate_kind(bool internal) const;

    // ------------------------------------------------------------ projection
    // None of these throws except bad_alloc.

    // Owned from here on; the previous one is destroyed.
    void set_map_projection(std::unique_ptr<transform> projection);
    void set_correction_grid(std::unique_ptr<shift_grid> grid);
    void replace_projection(const projection& item);
    void reset_projection();
    // A transverse Mercator of the UTM zone on the current datum's ellipsoid
    // (zones outside 1 to 60: central meridian 0); without a datum nothing
    // changes and the existing map projection (maybe null) is returned.
    transform* set_utm_projection(std::int32_t zone, bool north);
    transform* projection_transform() const;
    shift_grid* correction_grid() const;
    const projection& projection_component() const { return crs_projection; }
    projection& projection_component() { return crs_projection; }
    // Null unless the CRS is the current datum's.
    transform* map_projection_for_crs_name(const std::string& crs_name) const;
    transform* map_projection_for_crs(std::int32_t crs_id) const;
    shift_grid* correction_grid_for_crs_name(const std::string& crs_name) const;
    shift_grid* correction_grid_for_crs(std::int32_t crs_id) const;
    const projection* projection_for_crs_name(const std::string& crs_name) const;
    const projection* projection_for_crs(std::int32_t crs_id) const;

    // ------------------------------------------------------ engineering datum

    void set_engineering_datum(const engineering_datum& datum);
    void reset_engineering_datum();
    void set_engineering_grid(std::unique_ptr<geo2::engineering_grid> grid);
    const geo2::engineering_grid* engineering_grid() const;
    const engineering_datum& engineering_datum_item() const { return crs_engineering_datum; }
    engineering_datum& engineering_datum_item() { return crs_engineering_datum; }
    const geo2::engineering_grid* engineering_grid_for_crs_name(const std::string& crs_name) const;
    const geo2::engineering_grid* engineering_grid_for_crs(std::int32_t crs_id) const;
    const engineering_datum* engineering_datum_for_crs_name(const std::string& crs_name) const;
    const engineering_datum* engineering_datum_for_crs(std::int32_t crs_id) const;

    // -------------------------------------------------------- vertical datums
    // The vertical datum of a CRS name is find_vertical_datum of
    // crs_id_by_name of it. None of these throws except bad_alloc.

    vertical_datum* find_vertical_datum(std::int32_t crs_id);
    const vertical_datum* find_vertical_datum(std::int32_t crs_id) const;
    vertical_datum* find_vertical_datum_by_name(const std::string& crs_name);
    vertical_datum* current_vertical_datum();
    const vertical_datum* current_vertical_datum() const;
    // The vertical datum of the CRS, appended when there is none.
    vertical_datum* vertical_datum_for(const std::string& name, const std::string& crs_name);
    vertical_datum* add_vertical_datum(const vertical_datum& datum);
    void check_vertical_datum(vertical_datum& datum);
    // Records the model files in the resource list, then destroys.
    void clear_vertical_datums();
    void destroy_vertical_datums();
    // Null unless the vertical datum has at least one model.
    const vertical_datum::model_list* vertical_models(std::int32_t crs_id) const;
    const vertical_datum::model_list* vertical_models_by_name(const std::string& crs_name) const;
    const vertical_datum::model_list* current_vertical_models() const;
    // crs_id -1: the current datum; index -1: the sum of the fixed offsets;
    // 0 without models.
    double vertical_fixed_offset(std::int32_t crs_id, std::int32_t index) const;
    double vertical_fixed_offset_in_unit(std::int32_t crs_id, std::int32_t index, const unit_of_measure& unit) const;
    vertical_model* find_vertical_model(const std::string& crs_name, std::int32_t model_kind,
                                        const std::string& file_name, const std::string& datum_name);
    vertical_model* find_vertical_model_for_datum_index(const std::string& crs_name, std::int32_t model_kind,
                                                        const std::string& file_name, std::int32_t datum_index);
    vertical_model* add_geoid_model(const std::string& crs_name, const grid_model_item& item,
                                    const std::string& datum_name, std::int32_t value);
    vertical_model* add_geoid_model_for_datum(const std::string& crs_name, const grid_model_item& item,
                                              std::int32_t datum_index, std::int32_t value);
    // Null for an offset of 0 or a CRS name that is no datum's name.
    vertical_model* add_vertical_offset_model(const std::string& crs_name, double offset_m);
    vertical_model* add_vertical_offset_model_in_unit(const std::string& crs_name, double offset,
                                                      const unit_of_measure& unit);
    vertical_model* find_vertical_offset(const std::string& crs_name, double offset_m);
    vertical_model* find_vertical_offset_in_unit(const std::string& crs_name, double offset,
                                                 const unit_of_measure& unit);
    bool replace_vertical_offset(const std::string& datum_name, double new_offset_m, double old_offset_m);
    bool set_vertical_offset(const std::string& datum_name, double offset_m);
    bool replace_vertical_offset_in_unit(const std::string& datum_name, double new_offset, double old_offset,
                                         const unit_of_measure& unit);
    bool set_vertical_offset_in_unit(const std::string& datum_name, double offset, const unit_of_measure& unit);
    // Sums of the models' operations' height differences by kind (11 geoid,
    // 12 correction, 2 fixed); true when any model had an operation.
    bool vertical_offsets(std::int32_t crs_id, double& geoid, double& correction, double& fixed) const;
    bool vertical_offsets_current(double& geoid, double& correction, double& fixed) const;
    bool vertical_offsets_by_name(const std::string& crs_name, double& geoid, double& correction, double& fixed) const;
    // Names of the last geoid height (11) and height correction (12) models.
    bool vertical_model_names(std::int32_t crs_id, std::string& first, std::string& second) const;
    bool vertical_model_names_current(std::string& first, std::string& second) const;
    bool vertical_model_names_by_name(const std::string& crs_name, std::string& first, std::string& second) const;
    std::vector<std::string> vertical_model_file_list(std::int32_t crs_id) const;
    std::vector<std::string> all_vertical_model_files() const;

    // ------------------------------------------ operation network (owner)

    operation* find_operation(std::int32_t kind, std::uint16_t kind_flags, std::int32_t crs_id) override;
    operation* find_operation_by_name(std::int32_t kind, std::uint16_t kind_flags,
                                      const std::string& crs_name) override;
    operation* find_any_operation(std::uint16_t kind_flags, std::int32_t crs_id) override;
    operation* find_any_operation_by_name(std::uint16_t kind_flags, const std::string& crs_name) override;
    operation* find_operation_for_crs(std::int32_t kind, std::int32_t crs_id) override;
    operation* find_operation_for_crs_name(std::int32_t kind, const std::string& crs_name) override;
    void solve(position_item& position, std::int32_t crs_id, std::uint16_t kind_flags) override;
    void solve_by_name(position_item& position, const std::string& crs_name, std::uint16_t kind_flags) override;
    void set_grid_error_mode(std::int32_t mode) override;
    error_policy& grid_error_policy() override;
    void set_input_error_mode(std::int32_t mode) override;
    error_policy& input_error_policy() override;

    // ------------------------------------------------- operation network

    void resolve_references();
    // Throws invalid_sequence when a CRS's operations cannot be joined;
    // false without datums.
    bool build_operations();
    void rebuild_operations();
    void ensure_operations();
    void build_routes();
    void rebuild_name_index();
    void set_input(const point3& point, std::int32_t crs_id, std::uint16_t kind_flags);
    void set_input_position(const position_item& position);
    void set_input_by_name(const point3& point, const std::string& crs_name, std::uint16_t kind_flags);
    void set_input_by_id(const point3& point, std::int32_t crs_id, std::uint16_t kind_flags);
    // The output point in the caller's units; value_flags receives the
    // output position's value flags.
    point3 compute_output(std::int32_t crs_id, std::uint16_t kind_flags, std::uint16_t& value_flags);
    void get_output_position(position_item& position);
    point3 get_output_by_id(std::int32_t crs_id, std::uint16_t kind_flags);
    point3 get_output_by_name(const std::string& crs_name, std::uint16_t kind_flags);
    point3 get_output_by_name_status(const std::string& crs_name, std::uint16_t kind_flags, std::uint16_t& value_flags);
    void set_input_and_output(const point3& point, std::int32_t crs_id, std::uint16_t input_flags,
                              std::uint16_t output_flags);
    void ensure_output(std::int32_t crs_id, std::uint16_t kind_flags);
    // True when both ids are 0 or more and the same datum or a cached route
    // joins them; otherwise the pair is left undefined (ids -1).
    bool set_endpoints(const std::string& input_name, std::int32_t input_id, std::uint16_t input_flags,
                       const std::string& output_name, std::int32_t output_id, std::uint16_t output_flags,
                       endpoint_pair& pair);
    bool prepare_route(const std::string& input_name, std::uint16_t input_flags, const std::string& output_name,
                       std::uint16_t output_flags, endpoint_pair& pair);
    bool set_endpoints_by_index(std::int32_t input_index, std::uint16_t input_flags, std::int32_t output_index,
                                std::uint16_t output_flags, endpoint_pair& pair);
    // The point carried along the pair; allocates nothing. Like solve and
    // the input and output forms above, passes on what the operations throw
    // (undefined_result, geo_error of a policy in mode 3); without a route
    // the point stays in the source CRS (coordinate_transform checks that).
    point3 transform_point(const point3& point, const endpoint_pair& pair);
    std::uint16_t resolve_kind_for_crs(std::int32_t crs_id, std::uint16_t kind_flags) const;
    static std::uint16_t normalise_unit_flags(std::uint16_t kind_flags);
    std::uint16_t to_internal_units(std::uint16_t kind_flags, point3& point) const;
    void from_internal_units(std::uint16_t kind_flags, point3& point) const;
    double linear_unit_factor(std::uint16_t kind_flags) const;
    double angular_unit_factor(std::uint16_t kind_flags) const;
    double degrees_per_unit(std::uint16_t kind_flags) const;
    static std::uint16_t unit_flags(std::uint16_t kind_flags) { return kind_flags & 0xFF00; }
    void record_grid_files(const shift_grid* grid);
    void record_vertical_model_files(geo2::resource_list& list) const;
    bool resolve_transformation_references();
    void reset_positions();
    void run_crs_operations(position_item& position, std::uint16_t kind_flags);
    void route_position(position_item& position, std::int32_t crs_id, std::uint16_t kind_flags);
    void clear_operation_lists();
    void clear_route_cache();
    void clear_crs_operations();
    void fill_operation_lists();
    void configure_operation(operation* op, const std::string& crs_name, std::int32_t crs_id);
    void configure_transformation_operation(operation* op, const std::string& source_name,
                                            const std::string& target_name, std::int32_t source_id,
                                            std::int32_t target_id, bool reversed);
    void configure_definition_operation(operation* op, const transformation_definition& definition, bool reversed);
    static operation* search_operations(const std::vector<operation*>& list, std::int32_t kind,
                                        std::uint16_t kind_flags, std::int32_t crs_id);
    static operation* search_operations_for_crs(const std::vector<operation*>& list, std::int32_t kind,
                                                std::int32_t crs_id);
    static operation* search_any_operation(const std::vector<operation*>& list, std::uint16_t kind_flags,
                                           std::int32_t crs_id);

    // ------------------------------------------ grid quantities, geodesics
    // Angles in radians; geographic positions (longitude, latitude) in x, y.

    double grid_convergence(const point3& geographic);
    std::pair<double, double> geographic_point_scale(const point3& geographic);
    double geographic_line_scale(const point3& first, const point3& second);
    double geographic_arc_to_chord(const point3& first, const point3& second);
    // 0 when it cannot be computed.
    double grid_convergence_at(const point3& point, std::uint16_t kind_flags);
    // (1, 1) when it cannot be computed.
    std::pair<double, double> point_scale_at(const point3& point, std::uint16_t kind_flags);
    double cached_convergence_value() const;
    std::pair<double, double> cached_scale_value() const;
    // 0 when it cannot be computed.
    double vertical_separation(const point3& point, const std::string& crs_name, std::uint16_t kind_flags,
                               bool reverse);
    double vertical_separation_item(const position_item& position, bool reverse);
    // (NaN, NaN) results when there is no current datum or no value.
    point3 geodesic_direct_from_point(const point3& point, std::uint16_t kind_flags, double distance, double azimuth);
    point3 geodesic_direct(const point3& geographic, double distance, double azimuth) const;
    distance_and_azimuth geodesic_inverse(const point3& first, const point3& second, std::uint16_t kind_flags);
    distance_and_azimuth geodesic_inverse_geographic(const point3& first, const point3& second) const;
    distance_and_azimuth geodesic_inverse_on_datum(const point3& first, const point3& second,
                                                   std::int32_t datum_index) const;

    // ------------------------------------------------------------- members

    bool references_resolved = false;
    unit_of_measure linear_unit;
    unit_of_measure angular_unit;
    // Deques: elements keep their addresses (and their operations) as the
    // lists grow.
    std::deque<geodetic_datum> geodetic_datums;
    std::deque<transformation_definition> transformation_definitions;
    std::deque<vertical_datum> vertical_datums;
    projection crs_projection;
    engineering_datum crs_engineering_datum;
    // Exact datum name to index.
    std::map<std::string, std::int32_t> datum_index_by_name;
    // Not owned; rebuilt by build_operations.
    std::vector<operation*> datum_operations;
    std::vector<operation*> transformation_operations;
    geo2::route_cache route_cache;
    datum_conversion_map crs_operations;
    position_item input_position;
    position_item output_position;
    double cached_convergence;
    std::pair<double, double> cached_scale;
    authorized_alias_item geographic_crs;
    authorized_alias_item compound_crs;
    std::int32_t current_datum = -1;
    std::int32_t second_datum = -1;
    std::int32_t reference_datum = -1;
    std::int32_t reference_match = -1;
    std::int32_t reference_match_datum = -1;
    error_policy input_policy;
    error_policy grid_policy;
    geo2::resource_list resource_list;

private:
    // Gives every operation the components own this manager as owner.
    void adopt_operations();
    // Vertical datums and definitions follow a datum's new name.
    void follow_datum_rename(const std::string& old_name, const std::string& new_name);
    // After reference_datum was found by `code`'s way: takes the code when no
    // match is recorded, and fills a missing match datum (the GRS 80 one for
    // code 33). Never fails.
    void settle_reference_match(std::int32_t code);
    // The datum ensure_*_datum joins to: nearest ellipsoid, then year, then
    // route length; -1 when none stands out. Never fails.
    std::int32_t pick_datum_nearest_to(const ellipsoid& shape) const;
    // Joins `added` to `chosen` by an implicit null transformation, marking
    // `added` implicit, unless a definition between them exists; true when
    // joined. Throws std::bad_alloc when memory runs out.
    bool join_by_implicit_null(std::int32_t added, std::int32_t chosen);
};

} // namespace Vyk::geo2
