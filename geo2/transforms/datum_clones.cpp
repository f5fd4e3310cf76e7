/*
 * Converts points between geographic and geocentric form on clones of two geodetic datum
 * operations, so the work is done on the clones and not on the owner's operations. The caller
 * holds the clones: ensure fills them, the reset and set functions pass on endpoint changes, and
 * the two conversions pick one by CRS id.
 */
#include "geo2/transforms/datum_clones.h"

namespace Vyk::geo2::datum_clones {

namespace {

void CloneDatumNamed(const operation& op, const std::string& crs_name, std::unique_ptr<operation>& clone)
{
    // A clone already held is kept even when the endpoint has been renamed since; the caller must
    // empty the pointer to get a new lookup.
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
    // Refused before any comparison, as a clone whose own first id is the same negative number
    // would otherwise match.
    if (reference.crs_id < 0)
        return nullptr;
    if (first && first->first_crs_id() == reference.crs_id)
        return first;
    if (second && second->first_crs_id() == reference.crs_id)
        return second;
    return nullptr;
}

bool to_geographic(position_item& position, const position_item& reference, operation* source_datum,
                   operation* target_datum)
{
    operation* datum = for_reference(reference, source_datum, target_datum);
    if (!datum)
        return false;
    position.copy_coordinates(datum->inverse(position));
    return true;
}

bool to_geocentric(position_item& position, const position_item& reference, operation* source_datum,
                   operation* target_datum)
{
    // The order matters when both clones carry the same first CRS id: the target clone is then
    // used here, the source clone in to_geographic.
    operation* datum = for_reference(reference, target_datum, source_datum);
    if (!datum)
        return false;
    position.copy_coordinates(datum->forward(position));
    return true;
}

void reset_endpoints(operation* source_datum, operation* target_datum)
{
    if (source_datum)
        source_datum->reset_endpoints();
    if (target_datum)
        target_datum->reset_endpoints();
}

void set_crs_names(operation* source_datum, operation* target_datum, const std::string& source_name,
                   const std::string& target_name)
{
    if (source_datum)
        source_datum->set_crs_name(source_name);
    if (target_datum)
        target_datum->set_crs_name(target_name);
}

void set_crs_ids(operation* source_datum, operation* target_datum, std::int32_t source_id, std::int32_t target_id)
{
    if (source_datum)
        source_datum->set_crs_id(source_id);
    if (target_datum)
        target_datum->set_crs_id(target_id);
}

} // namespace Vyk::geo2::datum_clones
