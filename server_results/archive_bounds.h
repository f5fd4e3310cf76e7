#pragma once
// Bounds for counts read from result payloads: these cross the network, so a
// count never sizes an allocation beyond the bytes the archive still holds.
#include "core/serializable.h"

#include <cstddef>
#include <cstdint>

namespace Vyk::Results {

// Growth step for readers over archives that cannot tell what is left.
inline constexpr std::size_t kUnboundedReadStep = 1024;

// Checks that count elements of at least elementSize bytes each can still be
// read. Throws IArchiveException code 7 "Tried to serialize outside block"
// when the archive is known to hold fewer bytes; never fails for archives
// that cannot tell (see ReserveForCount).
void RequireBytesForCount(IArchive& archive, std::uint64_t count, std::uint64_t elementSize);

// The capacity a reader may reserve ahead of count elements once
// RequireBytesForCount passed: count when the archive's size is known,
// otherwise at most kUnboundedReadStep. Never fails.
std::size_t ReserveForCount(const IArchive& archive, std::uint64_t count);

} // namespace Vyk::Results
