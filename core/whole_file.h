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
// account overwrites one). `path` is a file-system path. The temporary files
// that earlier saves of the same target left when killed go first
// (RemoveStaleTemporaryFiles).
bool ReplaceFileWhole(const std::string& path, std::string_view bytes);

// Removes the temporary files of saves of `path` whose process no longer
// runs (a save killed before its rename leaves one); those of running
// processes stay. The number removed.
int RemoveStaleTemporaryFiles(const std::string& path);

// Renames a file that does not load to "<name>.damaged-<UTC yyyymmdd-hhmmss>"
// beside it ("-2", "-3", ... added when that name is taken), so a new file
// can take its place while the old bytes stay for the user. The new path;
// empty when the file could not be renamed.
std::string KeepDamagedFileAside(const std::string& path);
