#pragma once
// A sub-folder of data folder 25 below a private data root, made once per
// fuzzing process, and files written into it from the fuzzer's bytes.
#include "core/tests/fuzz/fuzz_scratch.h"
#include "settings/data_folders.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace legacy_fuzz {

inline std::string make_data_subfolder(const char* prefix, const char* subfolder)
{
    const auto root = boost::filesystem::path(fuzz_scratch::Folder()) / prefix;
    setenv("VYK_DATA_ROOT", (root / "data").c_str(), 1);
    std::string data;
    GetDataFolderPath(25, data, true, false);
    std::replace(data.begin(), data.end(), '\\', '/');
    boost::filesystem::create_directories(data + "/" + subfolder);
    return data + "/" + subfolder;
}

inline void write_file(const std::string& folder, const std::string& name, const std::uint8_t* data, std::size_t size)
{
    std::ofstream(folder + "/" + name, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

} // namespace legacy_fuzz
