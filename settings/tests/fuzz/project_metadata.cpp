// The project metadata file read from any bytes: values or none, and a file
// that is not saved unless a value changes.
#include "core/tests/fuzz/fuzz_scratch.h"
#include "core/unicode.h"
#include "settings/project_metadata.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = fuzz_scratch::Folder() + "/metadata.project";
    // No other program writes this file.
    ProjectMetadata::SetRereadPause(std::chrono::milliseconds(0));
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                   static_cast<std::streamsize>(size));
    const ProjectMetadata metadata(Utf8ToUtf16(path));
    metadata.GetDescription();
    metadata.GetUser();
    metadata.GetSurveyType();
    metadata.GetCrsWkt();
    metadata.GetJobNumber();
    metadata.GetLastOpenedApp();
    metadata.GetLastOpenedTime();
    return 0;
}
