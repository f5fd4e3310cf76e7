// The spheroid and shift method lists over any bytes: the input is written as
// "SPHEROID.DAT" and as "SHIFTS.DAT" into a temporary folder, both are read,
// and every entry is looked up again by code, name and axes. Nothing may
// throw or read out of bounds: malformed fields read as 0.
#include "core/tests/fuzz/fuzz_scratch.h"
#include "geodesy_legacy/shift_list.h"
#include "geodesy_legacy/spheroid_list.h"

#include <boost/filesystem.hpp>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

namespace spheroid_shift_lists_fuzz {

const boost::filesystem::path& folder()
{
    static const boost::filesystem::path created = [] {
        auto path =
            boost::filesystem::path(fuzz_scratch::Folder()) / "lists";
        boost::filesystem::create_directories(path);
        return path;
    }();
    return created;
}

std::string write(const char* name, const std::string& bytes)
{
    const auto file = folder() / name;
    std::ofstream(file.string(), std::ios::binary | std::ios::trunc) << bytes;
    return file.string();
}

void run(const std::string& bytes)
{
    CSpheroidList spheroids;
    spheroids.Load(write("SPHEROID.DAT", bytes).c_str());
    for (POSITION pos = spheroids.GetHeadPosition(); pos != nullptr;) {
        const CSpheroidInfo* info = spheroids.GetNext(pos);
        spheroids.FindByCode(info->m_nCode);
        spheroids.FindByCode(info->m_nAlternativeCode);
        spheroids.FindByName(info->m_strName);
        spheroids.FindByAxes(info->m_dA, info->m_dInvFlattening);
    }

    // Source 0: the file alone, never the geodesy library.
    SetShiftModelSource(0);
    CShiftList shifts;
    shifts.ReadFile(write("SHIFTS.DAT", bytes).c_str());
    for (POSITION pos = shifts.GetHeadPosition(); pos != nullptr;) {
        const CShiftInfo* info = shifts.GetNext(pos);
        int id = 0, type = 0, kind = 0, count = 0;
        shifts.GetInfo(info->m_nId, id, type, kind, count);
        info->Matches(info->m_nFromSpheroid, info->m_nToSpheroid, info->m_nId);
        spheroids.FindByCode(info->m_nFromSpheroid);
    }
}

} // namespace spheroid_shift_lists_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    spheroid_shift_lists_fuzz::run(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
