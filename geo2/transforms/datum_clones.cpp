#include "geo2/transforms/datum_clones.h"

namespace Vyk::geo2::datum_clones {

namespace {

void CloneDatumNamed(const operation& op, const std::string& crs_name, std::unique_ptr<operation>& clone)
{
    if (clone)
        return;
    if (operation* found = op.owner_find_operation_by_name(operation_kind_code::geodetic_datum,
                                                           coordinate_kind::geographic_3d, crs_name))
        clone = found->clone();
}

} // namespace

void ensure(const operation& op, std::unique_ptr<operation>& source_datum, std::unique_ptr<operation>& target_datum)
{
    if (!op.owner)
        return;
    CloneDatumNamed(op, op.source.crs_name, source_datum);
    CloneDatumNamed(op, op.target.crs_name, target_datum);
}

operation* for_reference(const position_item& reference, operation* first, operation* second)
{
    if (reference.crs_id < 0)
        return nullptr;
    if (first && first->first_crs_id() == reference.crs_id)
        return first;
    if (second && second->first_crs_id() == reference.crs_id)
        return second;
    return nullptr;
}

} // namespace Vyk::geo2::datum_clones
