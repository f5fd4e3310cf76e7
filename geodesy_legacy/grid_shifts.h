#pragma once
// Datum shifts through grids and the Irish polynomial, the operations that
// attach grids and meridians to shifts and ellipsoid records, and the
// factory that builds the shift a datum transformation asks for.
#include "geodesy_legacy/correction_grid.h"
#include "geodesy_legacy/datum_shift.h"
#include "geodesy_legacy/grid_files.h"
#include "geodesy_legacy/projection.h"

#include <memory>

// NADCON: forward from a Clarke 1866 input, the iterative inverse towards a
// Clarke 1866 output. Without a grid, the base Helmert transformation.
class CNadConShift : public CDatumShift
{
public:
    // Geographic in and out: the transformer needs no geocentric round trip.
    CNadConShift() { m_coordinateKind = 1; }
    int Prepare() override;
    void GeographicToGeographic(const CGeographicPoint& in, CGeographicPoint& out) override;
    void GeographicToGeocentric(const CGeographicPoint& in, CGeocentricPoint& out) override;
    void GeocentricToGeographic(const CGeocentricPoint& in, CGeographicPoint& out) override;
    void GeocentricToGeocentric(const CGeocentricPoint& in, CGeocentricPoint& out) override;

    void SetGrid(std::unique_ptr<CNadConGrid> grid) { m_grid = std::move(grid); }
    const CNadConGrid* GetGrid() const { return m_grid.get(); }

private:
    void Shift(const CGeographicPoint& in, CGeographicPoint& out) const;

    std::unique_ptr<CNadConGrid> m_grid;
};

// NTv2: forward from the grid's source ellipsoid, inverse from its target.
class CNTv2Shift : public CDatumShift
{
public:
    // Geographic in and out: the transformer needs no geocentric round trip.
    CNTv2Shift() { m_coordinateKind = 1; }
    int Prepare() override;
    void GeographicToGeographic(const CGeographicPoint& in, CGeographicPoint& out) override;
    void GeographicToGeocentric(const CGeographicPoint& in, CGeocentricPoint& out) override;
    void GeocentricToGeographic(const CGeocentricPoint& in, CGeographicPoint& out) override;
    void GeocentricToGeocentric(const CGeocentricPoint& in, CGeocentricPoint& out) override;
    virtual void ShiftThroughGrid(const CGeographicPoint& in, CGeographicPoint& out);

    void SetGrid(std::unique_ptr<CNTv2Grid> grid) { m_grid = std::move(grid); }
    const CNTv2Grid* GetGrid() const { return m_grid.get(); }
    const CEllipsoid* GetSource() const { return m_source; }
    const CEllipsoid* GetTarget() const { return m_target; }

protected:
    // A grid whose file was not found shifts nothing: the Helmert step runs.
    bool HasLoadedGrid() const { return m_grid && m_grid->IsLoaded(); }
    // The grid step with the output on the other datum; false on neither.
    bool Through(const CGeographicPoint& in, CGeographicPoint& out);

    const CEllipsoid* m_source = nullptr;
    const CEllipsoid* m_target = nullptr;
    std::unique_ptr<CNTv2Grid> m_grid;
};

// RDNAPTRANS 2018 (models 59, 9282): the grid of model 259 for the position,
// the fixed-height Helmert step for the height, and the Helmert position
// wherever the grid cannot shift.
class CRDNAPTRANS : public CNTv2Shift
{
public:
    int SetModel(int shiftModelId) override;
    int Prepare() override;
    void ShiftThroughGrid(const CGeographicPoint& in, CGeographicPoint& out) override;

private:
    bool m_active = false;
    double m_fromHeight = 0.0;
    double m_toHeight = 0.0;
};

// Irish Grid (OSi/OSNI): a cubic polynomial between Irish 1965 and ETRS89,
// with the Helmert height when the parameters are not the identity.
class COSIOSNIShift : public CDatumShift
{
public:
    // Geographic in and out: the transformer needs no geocentric round trip.
    COSIOSNIShift() { m_coordinateKind = 1; }
    int Prepare() override;
    void GeographicToGeographic(const CGeographicPoint& in, CGeographicPoint& out) override;
    void GeographicToGeocentric(const CGeographicPoint& in, CGeocentricPoint& out) override;
    void GeocentricToGeographic(const CGeocentricPoint& in, CGeographicPoint& out) override;
    void GeocentricToGeocentric(const CGeocentricPoint& in, CGeocentricPoint& out) override;

    // Irish 1965 to ETRS89 shifts in arc-seconds at a position in degrees.
    static void Polynomial(double latitudeDeg, double longitudeDeg, double& dLatSec, double& dLonSec);
    // In place, radians; Inverse stops after 20 rounds with its last guess.
    static void Forward(double& latitude, double& longitude);
    static void Inverse(double& latitude, double& longitude);

private:
    void Shift(const CGeographicPoint& in, CGeographicPoint& out);

    const CEllipsoid* m_irish = nullptr;
    const CEllipsoid* m_grs = nullptr;
};

// OSTN02 (models 53, 1039) and OSTN15 (55, 7708): ETRS89 projected with
// the GRS 80 transverse Mercator, corrected by the grid pair, read back with
// the Airy one. Without its grid or a projection, the base Helmert.
class COSTNShift : public CDatumShift
{
public:
    COSTNShift();
    ~COSTNShift() override;
    int Initialize(const double* projectionParameters) override;
    int SetModel(int shiftModelId) override;
    int Prepare() override;
    void GridToGeographic(const CGridPoint& in, CGeographicPoint& out) override;
    void GeographicToGrid(const CGeographicPoint& in, CGridPoint& out) override;
    void GeographicToGeographic(const CGeographicPoint& in, CGeographicPoint& out) override;
    void GeographicToGeocentric(const CGeographicPoint& in, CGeocentricPoint& out) override;
    void GeocentricToGeographic(const CGeocentricPoint& in, CGeographicPoint& out) override;
    void GeocentricToGeocentric(const CGeocentricPoint& in, CGeocentricPoint& out) override;

    const CString& EastFile() const { return m_eFile; }
    const CString& NorthFile() const { return m_nFile; }
    const CCorrectionGrid* GetGrid() const { return m_grid.get(); }
    const CProjection* AiryProjection() const { return m_airyProjection.get(); }
    const CProjection* GrsProjection() const { return m_grsProjection.get(); }

private:
    bool Ready() const;
    void Shift(const CGeographicPoint& in, CGeographicPoint& out);

    const CEllipsoid* m_airy = nullptr;
    const CEllipsoid* m_grs = nullptr;
    std::unique_ptr<CProjection> m_airyProjection;
    std::unique_ptr<CProjection> m_grsProjection;
    std::unique_ptr<CCorrectionGrid> m_grid;
    CString m_eFile;
    CString m_nFile;
};

bool AttachNTv2Grid(int modelId, CNTv2Shift* shift);

// Moves the parameters to the epoch of the epoch record. Returns the epoch
// kind, or 4 when the epochs are unusable.
struct TransformationEpochRecord
{
    std::int32_t fromDatum = 0;
    std::int32_t toDatum = 0;
    std::int32_t kind = 0; // 0 none, 1 fixed, 2 dynamic
    std::int32_t reserved = 0;
    double referenceEpoch = 0.0;
    double fixedEpoch = 0.0;
    double dynamicEpoch = 0.0;
};
static_assert(sizeof(TransformationEpochRecord) == 40);

int PrepareShiftParameters(DatumTransformationRecord& outTransformation, RotationCentreRecord& outCentre,
                           const DatumTransformationRecord& transformation, const RotationCentreRecord& centre,
                           const DatumTransformationRecord& rates, const TransformationEpochRecord& epochs);

// The shift the transformation's type asks for, set up; null for a type
// without a class.
std::unique_ptr<CDatumShift> CreateDatumShift(const DatumTransformationRecord& transformation,
                                              const RotationCentreRecord& centre,
                                              const DatumTransformationRecord& rates,
                                              const TransformationEpochRecord& epochs, const DatumRecord& datumFrom,
                                              const DatumRecord& datumTo, CEllipsoid* from, CEllipsoid* to,
                                              const double* projectionParameters);

// The files of a shift model: -1 for an unknown id (type -1), else the count
// of names given (0 to 2) and the model's shift type.
int GetShiftGridFileNames(int modelId, int& type, CString& file1, CString& file2);
int ShiftFilesForType(int type, const CString& name, CString& file1, CString& file2);
int FixedShiftFiles(int type, CString& file1, CString& file2);

// NADCON (type 2, to the shift) or HARN (type 3, to the ellipsoid) grid of a
// model whose source spheroid is the one of (a, 1/f): true whenever that
// spheroid is in the spheroid list, even when nothing was attached.
bool AttachShiftGrid(int modelId, double a, double invFlattening, CNadConShift* shift, CEllipsoid* ellipsoid);
bool AttachDatumGrid(const DatumRecord& datum, CEllipsoid* ellipsoid);
bool AttachNadConGrid(int modelId, const DatumRecord& datum, CNadConShift* shift);
bool AttachHarnGrid(int modelId, const DatumRecord& datum, CEllipsoid* ellipsoid);
// The meridian of the datum's option (a model of type 8900).
bool AttachPrimeMeridian(const DatumRecord& datum, CEllipsoid* ellipsoid);

class CProjectSettings;

// Whether the files of a shift model are found: 0, 0x20 for an unknown
// model, 0x200 for a missing file. With a non-zero verbosity the message text
// is built; with verbosity 1 it is logged once as a warning.
int CheckShiftAndGeoidFiles(int modelId, const CProjectSettings* project, int verbosity);
int FindShiftAndGeoidFiles(int modelId, int type, const CString& file1, const CString& file2,
                           const CProjectSettings* project, CString& message, int verbosity);
