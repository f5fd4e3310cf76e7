// The GEOIDMODELS file over any bytes: the input is written as
// "GEOIDMODELS.xml" into a private Geoid folder, read as a list (with and
// without the usable filter) and by id, and a user model is inserted into its
// text. Nothing may throw or read out of bounds.
#include "geodesy_legacy/geoid_list.h"
#include "geodesy_legacy/tests/fuzz/fuzz_data_folder.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace geoid_models_file_fuzz {

const std::string& folder()
{
    static const std::string created = legacy_fuzz::make_data_subfolder("vyk-geoid-models-fuzz", "Geoid");
    return created;
}

void run(const std::uint8_t* data, std::size_t size)
{
    legacy_fuzz::write_file(folder(), CGeoidList::kFileName, data, size);
    SetHeightModelSource(0);
    for (const int onlyUsable : {0, 1}) {
        CGeoidList list(2, 0, -1, onlyUsable);
        for (int id = list.GetFirstId(); id != -1; id = list.GetNextId())
            list.IsUsable(id);
    }
    for (const int id : {2, 5, 150, 900, 1005, 1150, 1998}) {
        CGeoidInfo info;
        info.Id = id;
        info.ReadFromXml();
    }
    CString text;
    if (ReadGeoidModelsText(text)) {
        for (const int id : {150, 1150}) {
            CGeoidInfo user;
            user.Id = id;
            user.GeoidName = "A & B -- <x>";
            user.InsertModelText(text);
        }
    }
}

} // namespace geoid_models_file_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    geoid_models_file_fuzz::run(data, size);
    return 0;
}
