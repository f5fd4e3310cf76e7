#pragma once
// The matrix and polynomial operations convert between their datums' own
// geographic and geocentric forms through clones of the two geodetic datum
// operations, found through the owner by name on first use and kept.
#include "geo2/operations/operation.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Vyk::geo2::datum_clones {

// Fills the missing clones from the owner's datum operations (kind 1, kind
// 274) named like `op`'s endpoints; leaves them empty without an owner or a
// match. Never throws but for a failed allocation.
void ensure(const operation& op, std::unique_ptr<operation>& source_datum, std::unique_ptr<operation>& target_datum);

// The clone whose first CRS id is the reference's, `first` tried before
// `second`; null for a negative id or when neither matches.
operation* for_reference(const position_item& reference, operation* first, operation* second);

// Through the clone matching the reference (source clone tried first): the
// position made geographic by its inverse. Returns false, leaving the
// position alone, when neither matches. Passes on what the clone throws.
bool to_geographic(position_item& position, const position_item& reference, operation* source_datum,
                   operation* target_datum);
// As to_geographic, the target clone tried first, made geocentric by its forward.
bool to_geocentric(position_item& position, const position_item& reference, operation* source_datum,
                   operation* target_datum);

// The owning operation's endpoints passed on to the clones present: the
// source clone takes the source's, the target clone the target's. Never fail.
void reset_endpoints(operation* source_datum, operation* target_datum);
void set_crs_names(operation* source_datum, operation* target_datum, const std::string& source_name,
                   const std::string& target_name);
void set_crs_ids(operation* source_datum, operation* target_datum, std::int32_t source_id, std::int32_t target_id);

} // namespace Vyk::geo2::datum_clones
