/*
 * Connects a filled GeodeticSetup to the factories that take separate values. Each function copies
 * the fields out of the setup and passes them on, so the setup itself is not changed.
 */
#include "geodesy_legacy/setup_factories.h"

#include "geodesy_legacy/projection_factory.h"

CProjection* CreateProjectionFromSystem(const GeodeticSetup& setup, const CEllipsoid* ellipsoid)
{
    double parameters[kProjectionParameterCount];
    double localGrid[kLocalGridParameterCount];
    setup.GetProjectionParameters(parameters);
    setup.GetLocalGridParameters(localGrid);
    return CreateProjection(setup.GetProjectionType(), setup.GetLocalGridType(), setup.GetOptionId(),
                            setup.GetOptionType(), parameters, localGrid, ellipsoid);
}

int PrepareShiftParametersAt(const GeodeticSetup& setup, int i, DatumTransformationRecord& outTransformation,
                             RotationCentreRecord& outCentre)
{
    // The index is tested before any slot is read; on -1 both output records are left untouched.
    if (i < 0 || i >= GeodeticSetup::kTransformationSlots)
        return -1;
    return PrepareShiftParameters(outTransformation, outCentre, setup.GetTransformation(i), setup.GetCentre(i),
                                  setup.GetRates(i), setup.GetEpochs(i));
}

std::unique_ptr<CDatumShift> CreateDatumShiftAt(const GeodeticSetup& setup, int i, int j, CEllipsoid* from,
                                                CEllipsoid* to)
{
    // Index i picks the transformation, its companions and the first datum, while j picks the
    // second datum. An index outside its slots gives null.
    if (i < 0 || i >= GeodeticSetup::kTransformationSlots || j < 0 || j >= GeodeticSetup::kDatumSlots)
        return nullptr;
    double parameters[kProjectionParameterCount];
    setup.GetProjectionParameters(parameters);
    return CreateDatumShift(setup.GetTransformation(i), setup.GetCentre(i), setup.GetRates(i), setup.GetEpochs(i),
                            setup.GetDatum(i), setup.GetDatum(j), from, to, parameters);
}
