/*
 * Fills in a datum's authority from text, with -1 as the fallback code, and resets an area item to
 * the default area.
 */
#include "geo2/operations/datum_item.h"

#include "core/string_utils.h"
#include "geo2/items/area_of_use.h"

namespace Vyk::geo2 {

void datum_item::set_authority(const std::string& authority_name, const std::string& code_text)
{
    datum_identity.set_authority(authority_name, ::StringToInt(code_text, -1));
}

void reset_to_default_area(area_item& item)
{
    item.set_area(default_area_of_use());
    item.validate_area();
}

} // namespace Vyk::geo2
