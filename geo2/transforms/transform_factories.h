#pragma once
// The two small factories the matrix transformations make their point
// transforms with. The affine keeps its 16-byte alignment on the heap through
// the aligned operator new.
#include "geo2/operations/affine.h"
#include "geo2/operations/identity.h"
#include "geo2/operations/transform.h"

#include <memory>

namespace Vyk::geo2 {

// A copy of the affine on the heap. Throws std::bad_alloc.
inline std::unique_ptr<transform> new_affine_transform(const affine& value)
{
    return std::make_unique<affine>(value.matrix);
}

// A new identity. Throws std::bad_alloc.
inline std::unique_ptr<transform> new_identity_transform()
{
    return std::make_unique<identity>();
}

} // namespace Vyk::geo2
