#pragma once
// A folder of the fuzzing process's own under the temporary folder, made on
// first use and removed with everything in it when the process exits, so
// that neither a corpus replay nor a fuzzing run leaves files behind.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace fuzz_scratch {

inline const std::string& Folder()
{
    // Never destroyed: the exit handler below still needs it.
    static const std::string* folder = [] {
        auto* path = new std::string((std::filesystem::temp_directory_path() / "vyk-fuzz-XXXXXX").string());
        if (::mkdtemp(path->data()) == nullptr)
            std::abort();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(*folder, ignored);
        });
        return path;
    }();
    return *folder;
}

} // namespace fuzz_scratch
