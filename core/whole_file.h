#pragma once
// Files that other processes or a crash may see are replaced whole, never
// rewritten in place.
#include <string>
#include <string_view>

// Writes the bytes to a temporary file in the target's folder, flushes it to
// disk and renames it over the target, so a reader, or the file after a
// crash, holds the old or the new bytes, never a part. A new file gets the
// usual permissions, a replaced one keeps its own. False, the target
// untouched, when any step fails or the target is a read-only file (no
// account overwrites one). `path` is a file-system path.
bool ReplaceFileWhole(const std::string& path, std::string_view bytes);
