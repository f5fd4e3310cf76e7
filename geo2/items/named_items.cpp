#include "geo2/items/named_items.h"

namespace Vyk::geo2 {

void authorized_alias_item::clear_identity(authorized_alias_item& item)
{
    // Assigning the base part alone keeps whatever a derived item adds (a unit's kind and factor).
    static_cast<authorized_alias_item&>(item) = authorized_alias_item();
}

} // namespace Vyk::geo2
