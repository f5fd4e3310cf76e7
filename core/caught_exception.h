#pragma once
// The one line that says what a catch took: the text of the exception being
// handled, whichever of ours it is (the older code's CException pointers,
// std::exception and the archive exceptions derived from it).
#include <string>

namespace Vyk {

// Call only inside a catch block. The message of the exception in flight: a
// CException's own text (the exception is deleted: the caller must not use
// it again), a std::exception's what(), "an unknown exception" for anything
// else. Never throws.
std::string TakeCaughtException() noexcept;

} // namespace Vyk
