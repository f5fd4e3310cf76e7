#pragma once
// The matrix and polynomial operations convert between their datums' own
// geographic and geocentric forms through clones of the two geodetic datum
// operations, found through the owner by name on first use and kept.
#include "geo2/operations/operation.h"

#include <memory>

namespace Vyk::geo2::datum_clones {

// Fills the missing clones from the owner's datum operations (kind 1, kind
// 274) named like `op`'s endpoints; leaves them empty without an owner or a
// match. Never throws but for a failed allocation.
void ensure(const operation& op, std::unique_ptr<operation>& source_datum, std::unique_ptr<operation>& target_datum);

// The clone whose first CRS id is the reference's, `first` tried before
// `second`; null for a negative id or when neither matches.
operation* for_reference(const position_item& reference, operation* first, operation* second);

} // namespace Vyk::geo2::datum_clones
