// The choice of the transformation between two CRSs: the SQL narrows the
// candidates to transformations between them; method, coverage and score are
// judged in memory on each row.
#include "geo2/epsg/epsg_manager.h"
#include "geo2/epsg/epsg_statement.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace Vyk::geo2::epsg_db {

namespace {

bool search_type_accepts(int type, code_t method)
{
    switch (type) {
    case 1: return has_method(datum_transformation_methods_with_grids, method);
    case 2: return has_method(towgs84_methods, method);
    default: return has_method(datum_transformation_methods, method);
    }
}

// An operation without an accuracy ranks below every one with one.
constexpr double unknown_accuracy = 999.0;

} // namespace

const std::array<std::int64_t, 23>& get_datum_transformation_methods_with_grids()
{
    return datum_transformation_methods_with_grids;
}

std::vector<epsg_manager::operation_candidate> epsg_manager::operation_candidates(code_t source, code_t target)
{
    std::vector<operation_candidate> candidates;
    if (source == 0 && target == 0)
        return candidates;
    // CROSS JOIN keeps the operations as the outer loop, found by their CRS
    // index: left to itself SQLite walks every operation usage instead
    // (about 4 ms a search on the full dataset, 0.1 ms this way).
    std::string sql = "SELECT coord_op_code,coord_op_accuracy,extent_code,coord_op_method_code,deprecated "
                      "FROM epsg_coordoperation CROSS JOIN epsg_usage ON object_code = coord_op_code "
                      "AND object_table_name = 'epsg_coordoperation' WHERE coord_op_type='transformation'";
    code_t partner = 0;
    if (source != 0) {
        const auto rotation = rotation_targets_.find(source);
        if (rotation != rotation_targets_.end()) {
            partner = rotation->second;
            sql += " AND (source_crs_code=?1 OR source_crs_code=?3)";
        } else {
            sql += " AND source_crs_code=?1";
        }
    }
    if (target != 0)
        sql += " AND target_crs_code=?2";
    // Between equal scores the first row wins: the newest operation (the
    // highest code), which replaces its older versions, as PROJ ranks them.
    sql += " ORDER BY coord_op_code DESC;";

    statement rows(*this, sql);
    if (!rows.ok())
        return candidates;
    if (source != 0)
        rows.bind(1, source);
    if (target != 0)
        rows.bind(2, target);
    if (partner != 0)
        rows.bind(3, partner);
    while (rows.step()) {
        const code_t code = rows.code(0);
        if (code == 0)
            continue;
        candidates.push_back({code, rows.number(1), rows.code(2), rows.code(3), rows.code(4) == 1});
    }
    return candidates;
}

code_t epsg_manager::best_operation(const std::vector<operation_candidate>& candidates, code_t extent, int type,
                                    double threshold, bool& deprecated)
{
    double best_score = std::numeric_limits<double>::max();
    code_t best = 0;
    bool best_deprecated = false;
    for (const operation_candidate& row : candidates) {
        const double accuracy = row.accuracy == 0.0 ? unknown_accuracy : row.accuracy;
        if (extent_overlap(extent, row.extent) < threshold)
            continue;
        if (!search_type_accepts(type, row.method))
            continue;
        // An operation made for exactly the area of interest beats any other.
        const double score = row.extent == extent && extent != 0 ? accuracy - unknown_accuracy : accuracy;
        // A deprecated operation holds faulty values: any live one beats it,
        // whatever the accuracies say.
        const bool better = best == 0 || (best_deprecated && !row.deprecated) ||
                            (best_deprecated == row.deprecated && score < best_score);
        if (better) {
            best_score = score;
            best = row.code;
            best_deprecated = row.deprecated;
        }
    }
    deprecated = best_deprecated;
    return best;
}

void epsg_manager::keep_centre_holders(std::vector<operation_candidate>& candidates, code_t extent, int type)
{
    if (extent == 0)
        return;
    const auto misses = [&](const operation_candidate& row) { return !extent_holds_centre(row.extent, extent); };
    const bool held = std::any_of(candidates.begin(), candidates.end(), [&](const operation_candidate& row) {
        return !row.deprecated && search_type_accepts(type, row.method) && !misses(row);
    });
    if (held)
        std::erase_if(candidates, misses);
}

code_t epsg_manager::query_operation(code_t source, code_t target, code_t extent, int type, double threshold)
{
    bool deprecated = false;
    return best_operation(operation_candidates(source, target), extent, type, threshold, deprecated);
}

code_t epsg_manager::widest_overlap_operation(const std::vector<operation_candidate>& candidates, code_t extent,
                                              int type, bool& deprecated)
{
    // An area that cannot be measured (one the dataset lacks, or without
    // width) judges nothing: every operation takes part, by accuracy.
    if (extent_overlap(extent, extent) <= 0.0)
        return best_operation(candidates, extent, type, -1.0, deprecated);
    double best_overlap = 0.0;
    double best_accuracy = 0.0;
    code_t best = 0;
    bool best_deprecated = false;
    for (const operation_candidate& row : candidates) {
        const double overlap = extent_overlap(extent, row.extent);
        if (overlap <= 0.0 || !search_type_accepts(type, row.method))
            continue;
        const double accuracy = row.accuracy == 0.0 ? unknown_accuracy : row.accuracy;
        // Rows come newest first: of equal overlap and accuracy the first stays.
        const bool better =
            best == 0 || (best_deprecated && !row.deprecated) ||
            (best_deprecated == row.deprecated &&
             (overlap > best_overlap || (overlap == best_overlap && accuracy < best_accuracy)));
        if (better) {
            best_overlap = overlap;
            best_accuracy = accuracy;
            best = row.code;
            best_deprecated = row.deprecated;
        }
    }
    deprecated = best_deprecated;
    return best;
}

code_t epsg_manager::find_operation(code_t source, code_t target, code_t extent, int type)
{
    std::vector<operation_candidate> candidates = operation_candidates(source, target);
    keep_centre_holders(candidates, extent, type);
    // A deprecated answer stands only when no pass finds a live one.
    code_t first_deprecated = 0;
    for (const double threshold : {1.0, 0.75, 0.25}) {
        bool deprecated = false;
        const code_t code = best_operation(candidates, extent, type, threshold, deprecated);
        if (code != 0 && !deprecated)
            return code;
        if (first_deprecated == 0)
            first_deprecated = code;
    }
    // Where nothing covers a quarter of the area, the operation that covers
    // most of it; one made for another part of the world is no shift here at
    // all, however accurate (Cuba's for the Aleutians).
    bool deprecated = false;
    const code_t code = widest_overlap_operation(candidates, extent, type, deprecated);
    if (code != 0 && !deprecated)
        return code;
    return first_deprecated != 0 ? first_deprecated : code;
}

} // namespace Vyk::geo2::epsg_db
