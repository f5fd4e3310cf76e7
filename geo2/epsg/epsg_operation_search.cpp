// The choice of the transformation between two CRSs: the SQL narrows the
// candidates to transformations between them; method, coverage and score are
// judged in memory on each row.
#include "geo2/epsg/epsg_manager.h"
#include "geo2/epsg/epsg_statement.h"

#include <limits>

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

code_t epsg_manager::query_operation(code_t source, code_t target, code_t extent, int type, double threshold)
{
    if (source == 0 && target == 0)
        return 0;
    std::string sql = "SELECT coord_op_code,coord_op_accuracy,extent_code,coord_op_method_code,deprecated "
                      "FROM epsg_coordoperation JOIN epsg_usage ON object_code = coord_op_code "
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
    sql += ";";

    statement rows(*this, sql);
    if (!rows.ok())
        return 0;
    if (source != 0)
        rows.bind(1, source);
    if (target != 0)
        rows.bind(2, target);
    if (partner != 0)
        rows.bind(3, partner);

    double best_score = std::numeric_limits<double>::max();
    code_t best = 0;
    bool best_deprecated = false;
    while (rows.step()) {
        const code_t code = rows.code(0);
        if (code == 0)
            continue;
        double accuracy = rows.number(1);
        if (accuracy == 0.0)
            accuracy = unknown_accuracy;
        const code_t row_extent = rows.code(2);
        if (extent_overlap(extent, row_extent) < threshold)
            continue;
        if (!search_type_accepts(type, rows.code(3)))
            continue;
        // An operation made for exactly the area of interest beats any other.
        const double score = row_extent == extent && extent != 0 ? accuracy - unknown_accuracy : accuracy;
        const bool deprecated = rows.code(4) == 1;
        if (score < best_score || (best_deprecated && !deprecated && score == best_score)) {
            best_score = score;
            best = code;
            best_deprecated = deprecated;
        }
    }
    return best;
}

code_t epsg_manager::find_operation(code_t source, code_t target, code_t extent, int type)
{
    for (const double threshold : {1.0, 0.75, 0.25, -1.0}) {
        if (const code_t code = query_operation(source, target, extent, type, threshold))
            return code;
    }
    return 0;
}

} // namespace Vyk::geo2::epsg_db
