/*
 * Checks element counts from an archive against the bytes left in it; readers call
 * RequireBytesForCount first and then reserve what ReserveForCount allows.
 */
#include "server_results/archive_bounds.h"

#include "core/byte_vector_archive.h"

#include <algorithm>
#include <limits>

namespace Vyk::Results {

void RequireBytesForCount(IArchive& archive, std::uint64_t count, std::uint64_t elementSize)
{
    const auto left = ArchiveBytesLeft(archive);
    // With 100 bytes left and 48 per element, 100 / 48 gives 2, so a count of 3 throws.
    if (!left || count == 0 || elementSize == 0)
        return;
    // count * elementSize > left, without the product overflowing.
    if (count > *left / elementSize)
        archive.Error(ARCHIVE_BAD_SCHEMA, kArchiveOutsideBlockText);
}

std::size_t ReserveForCount(const IArchive& archive, std::uint64_t count)
{
    // With an unknown size, a count of 5000 reserves 1024.
    const std::uint64_t limit =
        ArchiveBytesLeft(archive) ? std::numeric_limits<std::size_t>::max() : kUnboundedReadStep;
    return static_cast<std::size_t>(std::min<std::uint64_t>(count, limit));
}

} // namespace Vyk::Results
