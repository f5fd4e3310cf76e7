/*
 * Decides which parts of a setup record are in use and clears the record. The counts walk the
 * slots from the front and stop at the first empty one, and clearing also gives back the library's
 * shared defaults.
 */
#include "geodesy_legacy/geodetic_setup.h"

#include "geodesy_legacy/geodetic_messages.h"
#include "geodesy_legacy/projection.h"

#include <cmath>

bool IsHeightModelInUse(const HeightModelBlock& block)
{
    const std::int32_t geoid = block.GetGeoidId();
    const std::int32_t level = block.GetLevelId();
    // The ids 999, 1000 and 1999 lie outside both ranges. A fixed offset that is NaN fails the
    // comparison and does not count as use.
    return (geoid >= 2 && geoid <= 998) || (level >= 1001 && level <= 1998) ||
           std::fabs(block.GetFixedOffset()) > 0.001;
}

bool IsHeightModelInUse(const GeodeticSetup* setup)
{
    return setup != nullptr && IsHeightModelInUse(setup->GetChartDatumModel());
}

int CountDatums(const DatumRecord* datums, int count)
{
    int n = 0;
    // A datum behind an empty slot is not counted: ids 5, 0, 7 give 1.
    while (datums != nullptr && n < count && n < GeodeticSetup::kDatumSlots && datums[n].GetId() != 0)
        ++n;
    return n;
}

int CountDatums(const GeodeticSetup& setup)
{
    int n = 0;
    while (n < GeodeticSetup::kDatumSlots && setup.GetDatum(n).GetId() != 0)
        ++n;
    return n;
}

int CountTransformations(const DatumTransformationRecord* transformations, int count)
{
    int n = 0;
    while (transformations != nullptr && n < count && n < GeodeticSetup::kTransformationSlots &&
           transformations[n].fromDatum != 0 && transformations[n].toDatum != 0)
        ++n;
    return n;
}

int CountTransformations(const GeodeticSetup& setup)
{
    int n = 0;
    while (n < GeodeticSetup::kTransformationSlots) {
        const DatumTransformationRecord t = setup.GetTransformation(n);
        if (t.fromDatum == 0 || t.toDatum == 0)
            break;
        ++n;
    }
    return n;
}

int ClearGeodeticSetup(GeodeticSetup* setup)
{
    // Null returns before the release, so the shared defaults stay as they are.
    if (setup == nullptr)
        return 0;
    setup->bytes.fill(0);
    ReleaseGeodeticDefaults();
    return 1;
}

void ReleaseGeodeticDefaults()
{
    ReleaseDefaultEllipsoid();
    ReleaseDefaultProjection();
    StopGeodesyLibrary();
}
