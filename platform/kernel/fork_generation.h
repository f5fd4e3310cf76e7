#pragma once
// The number of forks that led to this process (0 in one that was not
// forked): ids a thread keeps to spare a system call are renewed once it
// changed, as a forked child starts with its parent's copies.

namespace vyk::kernel::detail {

// Never fails.
unsigned ForkGeneration();

} // namespace vyk::kernel::detail
