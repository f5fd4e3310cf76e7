#pragma once
// The identity of a datum itself (e.g. "Geodetic Reference System 1980",
// EPSG 6019), as opposed to the geographic CRS named after it, shared by the
// geodetic, vertical and engineering datums. Nothing here fails except by
// running out of memory while copying a string (std::bad_alloc).
#include "geo2/items/item_mixins.h"
#include "geo2/items/named_items.h"

#include <string>

namespace Vyk::geo2 {

class datum_item
{
public:
    // The name, index -1, no authority (empty name, code -1).
    explicit datum_item(std::string name = {}) : datum_identity(std::move(name)) {}
    datum_item(const datum_item&) = default;
    datum_item(datum_item&&) = default;
    datum_item& operator=(const datum_item&) = default;
    datum_item& operator=(datum_item&&) = default;
    virtual ~datum_item() = default;

    // The authority name and the code read as a decimal integer; -1 when the
    // text does not hold one.
    void set_authority(const std::string& authority_name, const std::string& code_text);

    authorized_index_item datum_identity;
};

// The area reset of the datums, the projection item and the transformation
// definition: the default area "World", then validate_area.
void reset_to_default_area(area_item& item);

} // namespace Vyk::geo2
