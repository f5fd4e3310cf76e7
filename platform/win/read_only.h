#pragma once
// The read-only attribute of a file in terms of its POSIX mode. One rule for
// every layer: a file is read-only when its owner may not write it, and
// setting or clearing the attribute changes the owner's write bit alone, so
// the two are exact opposites. Neither can fail.
#include <sys/types.h>

namespace win
{
bool IsReadOnlyMode(mode_t mode) noexcept;
mode_t WithReadOnly(mode_t mode, bool readOnly) noexcept;
} // namespace win
