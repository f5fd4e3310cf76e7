/*
 * Turns a projection type number and plain arrays of numbers into a ready CProjection.
 * CreateProjection lets MakeProjection pick the class, fills in the values common to the types,
 * runs Setup, and then adds a correction grid and, for two local grid types, a CLocalGrid around
 * the result. A unique_ptr holds the object until the finished raw pointer goes out to the caller,
 * so the early returns need no cleanup.
 */
#include "geodesy_legacy/projection_factory.h"

#include "geodesy_legacy/correction_grid.h"
#include "geodesy_legacy/local_grid.h"
#include "geodesy_legacy/proj_conic.h"
#include "geodesy_legacy/proj_mercator.h"
#include "geodesy_legacy/proj_stereo.h"
#include "geodesy_legacy/proj_tm.h"
#include "geodesy_legacy/shift_list.h"

#include <memory>

namespace {

constexpr double kCorrectionGridNull = -999.0;

// The object of the type with its class-specific values; null for an unknown type.
std::unique_ptr<CProjection> MakeProjection(std::int32_t type, const double* p, const CEllipsoid* ellipsoid,
                                            bool& polar)
{
    // When true, this keeps CreateProjection from writing p[0] into m_lat0. Two types can set it:
    // 10 when its standard parallel p[5] is not zero, and 18 when the latitude of origin leads to
    // an aspect other than 0.
    polar = false;
    switch (type) {
    case 1: return std::make_unique<ProjTM>(ellipsoid, 1);
    case 2: return std::make_unique<ProjTM>(ellipsoid, 2);
    case 3:
    case 4: return std::make_unique<ProjTM>(ellipsoid, 3);
    case 23: return std::make_unique<ProjTM>(ellipsoid, 4);
    case 5: return std::make_unique<ProjLambert1>(ellipsoid, 1, p[5]);
    case 20: return std::make_unique<ProjLambert1>(ellipsoid, 2, p[5]);
    case 6: return std::make_unique<ProjLambert2>(ellipsoid, 0, p[5], p[6]);
    case 21: return std::make_unique<ProjLambert2>(ellipsoid, 4, p[5], p[6]);
    case 22: return std::make_unique<ProjLambert2>(ellipsoid, 5, p[5], p[6]);
    case 7: return std::make_unique<ProjMercator>(ellipsoid);
    case 8: return std::make_unique<ProjCassini>(ellipsoid);
    case 9: return std::make_unique<ProjOblMercator>(ellipsoid, 1, p[5], p[6]);
    case 13: return std::make_unique<ProjOblMercator>(ellipsoid, 0, p[5], p[6]);
    case 10: {
        auto stereo = std::make_unique<ProjStereo>(ellipsoid);
        if (p[5] != 0.0) {
            stereo->SetStandardParallel(p[5]);
            polar = true;
        }
        return stereo;
    }
    case 11: return std::make_unique<ProjNZMG>(ellipsoid);
    case 12: return std::make_unique<ProjTangent>(ellipsoid, p[5], p[6]);
    case 14: return std::make_unique<ProjRDNAPTRANS>(ellipsoid);
    case 15:
    case 16: {
        auto rectangular = std::make_unique<ProjRectangular>(ellipsoid);
        rectangular->SetStandardParallel(p[5]);
        rectangular->SetRadius(p[6]);
        return rectangular;
    }
    case 17: return std::make_unique<ProjPolyconic>(ellipsoid);
    case 18: {
        auto lambert = std::make_unique<ProjLambert>(ellipsoid);
        lambert->SetLatitudeOfOrigin(p[0]);
        polar = lambert->m_aspect != 0;
        return lambert;
    }
    case 19: return std::make_unique<ProjAlbers>(ellipsoid, p[5], p[6]);
    default: return nullptr;
    }
}

} // namespace

CProjection* CreateProjection(std::int32_t projectionType, std::int32_t localGridType, std::int32_t optionId,
                              std::int32_t optionType, const double parameters[kProjectionParameterCount],
                              const double localGrid[kLocalGridParameterCount], const CEllipsoid* ellipsoid)
{
    // Each number from 1 to 23 has a case in MakeProjection, so a new type there also needs this
    // upper bound raised.
    if (projectionType < 1 || projectionType > 23 || !ellipsoid)
        return nullptr;
    const double* p = parameters;
    bool polar = false;
    std::unique_ptr<CProjection> projection = MakeProjection(projectionType, p, ellipsoid, polar);
    if (!projection)
        return nullptr;
    if (!polar)
        projection->m_lat0 = p[0];
    projection->m_lon0 = p[1];
    projection->m_falseEasting = p[2];
    projection->m_falseNorthing = p[3];
    projection->m_scaleFactor = p[4];
    projection->Setup();

    // Type 14 gets no grid here, whatever its options say. For the other types both numbers must
    // be positive, and a model whose files are not found leaves the projection without a grid
    // instead of failing the call.
    if (projectionType != 14 && optionId > 0 && optionType > 0) {
        const CString baseName = ShiftModelFileName(optionId);
        if (CorrectionGridFilesExist(baseName))
            projection->SetCorrectionGrid(std::make_unique<CCorrectionGrid>(baseName, kCorrectionGridNull, optionType));
    }

    const double* r = localGrid;
    // release() hands the bare projection to the wrap, which then is the object the caller gets.
    // Values r[0] to r[5] belong to the local point and r[6] to r[11] to the global one.
    if (localGridType == 1001) {
        auto local = std::make_unique<CLocalGrid>(projection.release());
        local->SetLocalPoint(r[0], r[1], r[2], r[3], r[4], r[5], 1.0);
        local->SetGlobalPoint(r[6], r[7], r[8], r[9], r[10], r[11], 1.0);
        local->Setup();
        return local.release();
    }
    if (localGridType == 1002) {
        auto local = std::make_unique<CLocalGrid>(projection.release());
        local->SetLocalPoints(r[0], r[1], r[2], r[3], r[4], r[2]);
        local->SetGlobalPoints(r[6], r[7], r[8], r[9], r[10], r[8]);
        local->Setup();
        return local.release();
    }
    // Any other local grid type, 0 and 1003 included, gets the projection without a wrap.
    return projection.release();
}

CProjection* CreateProjectionNoGrid(std::int32_t projectionType, std::int32_t localGridType,
                                    const double parameters[kProjectionParameterCount],
                                    const double localGrid[kLocalGridParameterCount], const CEllipsoid* ellipsoid)
{
    // Zero fails the test for positive option numbers, so no grid files are looked for.
    return CreateProjection(projectionType, localGridType, 0, 0, parameters, localGrid, ellipsoid);
}
