#pragma once
// What a registry file holds by itself: a copy of it without the "-wal" and
// "-shm" files SQLite keeps beside it, as a backup or a move of the one file
// would take it.
#include <filesystem>
#include <string>

namespace registry_testing {

// The copy, in a new folder below `folder`; empty when the file is not there.
inline std::filesystem::path CopyOfFileAlone(const std::filesystem::path& file, const std::filesystem::path& folder)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return {};
    for (int n = 0;; ++n) {
        const std::filesystem::path copyFolder = folder / ("alone-" + std::to_string(n));
        if (std::filesystem::create_directories(copyFolder, error)) {
            const std::filesystem::path copy = copyFolder / file.filename();
            std::filesystem::copy_file(file, copy, error);
            return error ? std::filesystem::path() : copy;
        }
        if (error)
            return {};
    }
}

} // namespace registry_testing
