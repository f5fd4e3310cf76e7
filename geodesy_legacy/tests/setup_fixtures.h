#pragma once
// Geodetic setups the transformer tests, the fuzz seeds and the benchmarks
// share: International 1924 with UTM 31N and WGS 84 linked by a translation,
// and variants of it.
#include "geodesy_legacy/geodetic_setup.h"

namespace legacy_test {

inline constexpr double kSetupDeg = 0.017453292519943295;

inline DatumRecord MakeDatum(int id, const char* name, const char* ellipsoid, double a, double invFlattening)
{
    DatumRecord d;
    d.SetId(id);
    d.SetName(name);
    d.SetEllipsoidName(ellipsoid);
    d.SetAxis(a);
    d.SetAxisUnit(1.0);
    d.SetInvFlattening(invFlattening);
    return d;
}

inline DatumRecord Intl1924Datum(int id = 1)
{
    return MakeDatum(id, "ED50", "International 1924", 6378388.0, 297.0);
}

inline DatumRecord Wgs84Datum(int id)
{
    return MakeDatum(id, "WGS 84", "WGS 84", 6378137.0, 298.257223563);
}

inline void SetUtm31(GeodeticSetup& s)
{
    s.SetProjectionType(1);
    s.SetProjectionParameter(0, 0.0);
    s.SetProjectionParameter(1, 3.0 * kSetupDeg);
    s.SetProjectionParameter(2, 500000.0);
    s.SetProjectionParameter(3, 0.0);
    s.SetProjectionParameter(4, 0.9996);
    s.SetName("UTM zone 31N");
}

// Slot 0 International 1924 (UTM 31N), slot 1 WGS 84 (WGS 84 index 1); slot
// 0's transformation from datum 2 to datum 1 is (dX, dY, dZ) metres.
inline GeodeticSetup HelmertSetup(double dX = 87.0, double dY = 98.0, double dZ = 121.0, int shiftType = 0,
                                  int shiftModelId = 0)
{
    GeodeticSetup s;
    SetUtm31(s);
    s.SetDatum(0, Intl1924Datum(1));
    s.SetDatum(1, Wgs84Datum(2));
    DatumTransformationRecord t;
    t.fromDatum = 2;
    t.toDatum = 1;
    t.shiftType = shiftType;
    t.shiftModelId = shiftModelId;
    t.dX = dX;
    t.dY = dY;
    t.dZ = dZ;
    s.SetTransformation(0, t);
    s.SetWgs84Index(1);
    s.SetSurveyUnitFactor(1.0);
    s.SetRecord139Value(18.0f);
    return s;
}

// Slot 0 NTF (Clarke 1880 IGN, geographic grid), slot 1 RGF93 (GRS 80), an
// NTv2 shift of model `modelId` with the Helmert values of NTF to RGF93.
inline GeodeticSetup Ntv2Setup(int modelId)
{
    GeodeticSetup s;
    s.SetProjectionType(1000);
    s.SetDatum(0, MakeDatum(1, "NTF", "Clarke 1880 (IGN)", 6378249.2, 293.4660212936269));
    s.SetDatum(1, MakeDatum(2, "RGF93", "GRS 1980", 6378137.0, 298.257222101));
    DatumTransformationRecord t;
    t.fromDatum = 2;
    t.toDatum = 1;
    t.shiftType = 12;
    t.shiftModelId = modelId;
    t.dX = 168.0;
    t.dY = 60.0;
    t.dZ = -320.0;
    s.SetTransformation(0, t);
    s.SetWgs84Index(1);
    s.SetSurveyUnitFactor(1.0);
    return s;
}

} // namespace legacy_test
