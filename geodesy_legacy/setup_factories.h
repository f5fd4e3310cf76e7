#pragma once
// The forms of the projection and datum shift factories that read their
// arguments from a geodetic setup record.
#include "geodesy_legacy/geodetic_setup.h"
#include "geodesy_legacy/grid_shifts.h"
#include "geodesy_legacy/projection.h"

#include <memory>

// CreateProjection with the setup's projection type, local grid type,
// option id and type (sign-extended), projection and local grid parameters.
// The caller owns the result; null for a type without a projection.
CProjection* CreateProjectionFromSystem(const GeodeticSetup& setup, const CEllipsoid* ellipsoid);

// The records of transformation slot i (0..3), epoch-corrected; the epoch
// kind (4 for unusable epochs) as PrepareShiftParameters gives it, -1 for a
// slot out of range (outputs left as they are).
int PrepareShiftParametersAt(const GeodeticSetup& setup, int i, DatumTransformationRecord& outTransformation,
                             RotationCentreRecord& outCentre);
// CreateDatumShift for transformation slot i with datum records i and j and
// the setup's projection parameters; null for a slot out of range or a shift
// type without a class.
std::unique_ptr<CDatumShift> CreateDatumShiftAt(const GeodeticSetup& setup, int i, int j, CEllipsoid* from,
                                                CEllipsoid* to);
