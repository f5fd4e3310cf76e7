/*
 * Computes on mode values without touching a file: 0644 becomes 0444 and back.
 */
#include "platform/win/read_only.h"

#include <sys/stat.h>

namespace win
{
bool IsReadOnlyMode(mode_t mode) noexcept { return (mode & S_IWUSR) == 0; }

mode_t WithReadOnly(mode_t mode, bool readOnly) noexcept
{
    return readOnly ? (mode & ~static_cast<mode_t>(S_IWUSR)) : (mode | S_IWUSR);
}
} // namespace win
