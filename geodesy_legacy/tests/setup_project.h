#pragma once
// Small projects as header lists for the builder's tests, the fuzz seeds and
// the benchmark: datum, transformation, projection and height-model records
// written field by field at their offsets.
#include "projdb/header_list.h"
#include "projdb/record_bytes.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace legacy_test {

namespace project_rb = Vyk::RecordBytes;

inline project_rb::Bytes ProjectRecord(CHdrList& list, int recId, int size)
{
    return {list.AddRecord(recId, size, nullptr, -1), static_cast<std::size_t>(size)};
}

inline project_rb::Bytes AddDatumRecord(CHdrList& list, int id, const char* name, const char* spheroid, double a,
                                        double invFlattening, double unit = 1.0)
{
    const auto r = ProjectRecord(list, 13, 72);
    project_rb::WriteInt32(r, 0, id);
    std::strncpy(reinterpret_cast<char*>(r.data() + 4), name, 18);
    std::strncpy(reinterpret_cast<char*>(r.data() + 23), spheroid, 20);
    project_rb::WriteDouble(r, 48, a);
    project_rb::WriteDouble(r, 56, unit);
    project_rb::WriteDouble(r, 64, invFlattening);
    return r;
}

inline project_rb::Bytes AddIntl1924(CHdrList& list, int id = 1)
{
    return AddDatumRecord(list, id, "ED50", "International 1924", 6378388.0, 297.0);
}

inline project_rb::Bytes AddWgs84(CHdrList& list, int id)
{
    return AddDatumRecord(list, id, "WGS 84", "WGS 84", 6378137.0, 298.257223563);
}

inline project_rb::Bytes AddTransformation(CHdrList& list, int from, int to, double dX, double dY, double dZ,
                                           int shiftType = 0, int modelId = 0)
{
    const auto r = ProjectRecord(list, 206, 88);
    project_rb::WriteInt32(r, 0, from);
    project_rb::WriteInt32(r, 4, to);
    project_rb::WriteInt32(r, 16, modelId);
    project_rb::WriteInt32(r, 20, shiftType);
    project_rb::WriteDouble(r, 32, dX);
    project_rb::WriteDouble(r, 40, dY);
    project_rb::WriteDouble(r, 48, dZ);
    return r;
}

// A 16-byte angle record.
inline void WriteAngle(project_rb::Bytes r, int offset, int degrees, int minutes, float seconds, char letter)
{
    project_rb::WriteInt32(r, offset, degrees);
    project_rb::WriteInt32(r, offset + 4, minutes);
    project_rb::WriteFloat(r, offset + 8, seconds);
    project_rb::WriteUInt8(r, offset + 12, static_cast<std::uint8_t>(letter));
}

inline project_rb::Bytes AddProjection(CHdrList& list, int type, const char* name)
{
    const auto r = ProjectRecord(list, 16, 80);
    project_rb::WriteInt32(r, 0, type);
    std::strncpy(reinterpret_cast<char*>(r.data() + 16), name, 59);
    return r;
}

// UTM zone 31N: records 16 and 17.
inline void AddUtm31(CHdrList& list)
{
    AddProjection(list, 1, "UTM zone 31N");
    const auto r = ProjectRecord(list, 17, 64);
    WriteAngle(r, 4, 0, 0, 0.0f, 'N');
    WriteAngle(r, 20, 3, 0, 0.0f, 'E');
    project_rb::WriteDouble(r, 40, 0.0);
    project_rb::WriteDouble(r, 48, 500000.0);
    project_rb::WriteDouble(r, 56, 0.9996);
}

inline void AddSurveyUnit(CHdrList& list, double factor)
{
    project_rb::WriteDouble(ProjectRecord(list, 153, 48), 40, factor);
}

// Record 228 with the chart datum block's geoid id and the water level
// block's level id.
inline project_rb::Bytes AddHeightModels(CHdrList& list, int chartGeoidId, int waterLevelId = 1000)
{
    const auto r = ProjectRecord(list, 228, 1192);
    project_rb::WriteInt32(r, 16 + 8, chartGeoidId);
    project_rb::WriteInt32(r, 16 + 280, 1000);
    project_rb::WriteInt32(r, 592 + 280, waterLevelId);
    return r;
}

// The project of the transformer's conversion tests: International 1924
// survey datum, WGS 84 as datum 2 with (87, 98, 121) m, UTM 31N, unit 1.
inline void AddEndToEndProject(CHdrList& list)
{
    AddIntl1924(list, 1);
    AddWgs84(list, 2);
    AddTransformation(list, 2, 1, 87.0, 98.0, 121.0);
    AddUtm31(list);
    AddSurveyUnit(list, 1.0);
}

} // namespace legacy_test
