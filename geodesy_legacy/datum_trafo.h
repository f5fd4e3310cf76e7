#pragma once
// Transforms single positions between two coordinate systems of one survey
// project, system A and system B (two datum slots of a GeodeticSetup, both
// with the setup's projection and local grid), linked by one datum shift;
// answers grid quantities, segments and geodesic problems in either system.
//
// Positions are three doubles: geographic (latitude, longitude, height),
// grid or projection (easting, northing, height), geocentric (X, Y, Z).
// Angles in degrees unless a radians flag is set; lengths in the survey unit.
// Coordinate types: 0 geographic, 1 grid (through the local grid when there
// is one), 2 geocentric, 9 projection (underneath a local grid).
// System indices: 0..4 a slot, -1 the GNSS system, -2 WGS 84, -3 GRS 80.
//
// Threads: conversions write the object's points, so callers serialise all
// use of one object. The set-up and release operations take the object's
// mutex, and callers that convert while another thread may set the object up
// hold GetMutex () around each call. Per point nothing allocates.
#include "geodesy_legacy/datum_shift.h"
#include "geodesy_legacy/geodetic_setup.h"
#include "geodesy_legacy/projection.h"
#include "platform/mfc/cobject.h"
#include "platform/mfc/cstring.h"
#include "projdb/record_bytes.h"

#include <memory>
#include <mutex>

class CPtrList;
class CHdrList;
class CLocalGrid;
class CSysDefList;

class CDatumTrafo : public CObject
{
public:
    // Both setups zeroed, not set up. Never fails.
    CDatumTrafo();
    // As above, then Initialize.
    CDatumTrafo(const GeodeticSetup* setup, int indexA, int indexB);
    // As above, then BuildAndInitialize.
    CDatumTrafo(CHdrList* headers, const CSysDefList* systems, int indexA, int indexB, int verbosity);
    // Release; the library's defaults are released (and the geodesy library
    // stopped when this library started it) only by the last live transformer.
    ~CDatumTrafo() override;
    CDatumTrafo(const CDatumTrafo&) = delete;
    // Takes the other's working setup and sets up the default systems.
    CDatumTrafo& operator=(const CDatumTrafo& other);
    // Working setups equal byte for byte and the same systems.
    bool operator==(const CDatumTrafo& other) const;

    // The main entry, without a result: release, copy the given setup (null
    // keeps the reference setup) into both setups, select, set up, bind.
    // GetState tells whether it worked. Never throws but for memory.
    void Initialize(const GeodeticSetup* setup, int indexA, int indexB);
    // Release, zero both setups, build the working setup from the project's
    // header records (options 2), copy it to the reference setup, select, set
    // up and bind. After a refused build the transformer is not set up
    // (GetState 0).
    void BuildAndInitialize(CHdrList* headers, const CSysDefList* systems, int indexA, int indexB, int verbosity);
    // Fills a setup from a project's header records (and changes those
    // records as the build needs: see setup_builder.h). options go to the
    // geodesy library's start; verbosity 0 silent, 1 messages and file
    // checks, 2 also the water level model's check. 1 when complete, 0 on a
    // refusal (the record is then partly filled and must not be used).
    static int BuildSystemDefinition(int options, GeodeticSetup* setup, CHdrList* headers, const CSysDefList* systems,
                                     int verbosity);
    // The same with the two current systems exchanged and the transformation
    // reversed, whether or not the object was set up.
    void ReinitializeSwapped(const GeodeticSetup* setup);
    // System A slot 0, B the WGS 84 slot (above 0), else slot 1 when there are
    // two datums, else 0.
    void InitializeDefault();
    // Copies, selects and sets up like Initialize, without release or bind.
    void InitializeWithoutRelease(const GeodeticSetup* setup, int indexA, int indexB);
    // Both setups zeroed and Reset (objects are not released).
    void Clear();
    void ReleaseAndReset();
    // Zeroes the working setup and deletes the ellipsoids, the datum shift
    // and the projections.
    void Release();
    // Working setup from the reference setup, pointers null, indices 0.
    void Reset();

    void SetWorkingSetup(const GeodeticSetup& setup) { m_working = setup; }
    // False for null.
    bool IsSameSetup(const GeodeticSetup* setup) const { return setup != nullptr && *setup == m_working; }
    const GeodeticSetup& GetWorkingSetup() const { return m_working; }
    const GeodeticSetup& GetReferenceSetup() const { return m_reference; }
    // 0 not set up (no ellipsoid A), 1 one system (A equals B), 2 two systems.
    int GetState() const;
    int GetSystemA() const { return m_systemA; }
    int GetSystemB() const { return m_systemB; }
    int GetWgs84System() const { return m_wgs84System; }
    int GetGrs80System() const { return m_grs80System; }
    const CEllipsoid* GetEllipsoidA() const { return m_a.ellipsoid.get(); }
    const CEllipsoid* GetEllipsoidB() const { return m_b.ellipsoid.get(); }
    const CDatumShift* GetDatumShift() const { return m_shift.get(); }
    const CProjection* GetProjectionA() const { return m_a.projection; }
    const CProjection* GetProjectionB() const { return m_b.projection; }
    // False when the set-up crosses datums without a working shift: no shift
    // object, or a grid-based shift without its grid (which then runs as the
    // Helmert transformation of its parameters). True for one system.
    bool IsShiftUsable() const { return m_shiftUsable; }
    // Whether the last Convert refused (0 is also a real height change).
    bool LastConvertRefused() const { return m_lastRefused; }
    std::mutex& GetMutex() const { return m_mutex; }

    void SetGnssFlag(bool on);
    void UseLocalGrids(bool on);
    void UseLocalGridA(bool on);
    void UseLocalGridB(bool on);
    std::uint32_t SetGeographicGrid(bool on);
    CProjection* CreateSystemProjection(const GeodeticSetup& setup, const CEllipsoid* ellipsoid);
    std::unique_ptr<CDatumShift> CreateShiftForSlot(const GeodeticSetup& setup, int slot, CEllipsoid* ellipsoidB,
                                                    CEllipsoid* ellipsoidA);
    // Reverses transformation slot of the working setup in place.
    void ReverseTransformation(int slot);
    std::unique_ptr<CEllipsoid> CreateSystemEllipsoid(int slot);

    // Always system A or B.
    int MapSystemIndex(int index) const;

    // Converts in place; output height minus the input's third coordinate, or
    // 0 with the position unchanged when refused (LastConvertRefused).
    double Convert(double* position, int inputType, int outputType, int from, int to, bool radians);
    // Through the scratch position; a null z is read as 0 and not written.
    double ConvertCoordinates(double* x, double* y, double* z, int inputType, int outputType, int from, int to,
                              bool radians);

    // The routines of one pair of types towards system A or B; crossing asks
    // for the datum step.
    double GeographicToGeographicA(double* p, bool crossing, bool radians)
    {
        return Route(p, 0, 0, true, crossing, radians);
    }
    double GeographicToGridA(double* p, bool crossing, bool radians) { return Route(p, 0, 1, true, crossing, radians); }
    double GeographicToGeocentricA(double* p, bool crossing, bool radians)
    {
        return Route(p, 0, 2, true, crossing, radians);
    }
    double GridToGeographicA(double* p, bool crossing, bool radians) { return Route(p, 1, 0, true, crossing, radians); }
    double GridToGridA(double* p, bool crossing, bool radians) { return Route(p, 1, 1, true, crossing, radians); }
    double GridToGeocentricA(double* p, bool crossing, bool radians) { return Route(p, 1, 2, true, crossing, radians); }
    double GeocentricToGeographicA(double* p, bool crossing, bool radians)
    {
        return Route(p, 2, 0, true, crossing, radians);
    }
    double GeocentricToGridA(double* p, bool crossing, bool radians) { return Route(p, 2, 1, true, crossing, radians); }
    double GeocentricToGeocentricA(double* p, bool crossing, bool radians)
    {
        return Route(p, 2, 2, true, crossing, radians);
    }
    double GeographicToGeographicB(double* p, bool crossing, bool radians)
    {
        return Route(p, 0, 0, false, crossing, radians);
    }
    double GeographicToGridB(double* p, bool crossing, bool radians)
    {
        return Route(p, 0, 1, false, crossing, radians);
    }
    double GeographicToGeocentricB(double* p, bool crossing, bool radians)
    {
        return Route(p, 0, 2, false, crossing, radians);
    }
    double GridToGeographicB(double* p, bool crossing, bool radians)
    {
        return Route(p, 1, 0, false, crossing, radians);
    }
    double GridToGridB(double* p, bool crossing, bool radians) { return Route(p, 1, 1, false, crossing, radians); }
    double GridToGeocentricB(double* p, bool crossing, bool radians)
    {
        return Route(p, 1, 2, false, crossing, radians);
    }
    double GeocentricToGeographicB(double* p, bool crossing, bool radians)
    {
        return Route(p, 2, 0, false, crossing, radians);
    }
    double GeocentricToGridB(double* p, bool crossing, bool radians)
    {
        return Route(p, 2, 1, false, crossing, radians);
    }
    double GeocentricToGeocentricB(double* p, bool crossing, bool radians)
    {
        return Route(p, 2, 2, false, crossing, radians);
    }
    // The rows of the projection (type 9) table, towards A or B.
    double ToProjection(double* p, int inputType, bool toA, bool crossing, bool radians);
    double FromProjection(double* p, int outputType, bool toA, bool crossing, bool radians);

    // Grid quantities. Convergence in degrees unless radians.
    double ConvertPointEx(const double* position, int inputType, int gridType, int from, int to, bool radians);
    double ConvertPoint(const double* position, int inputType, int system, bool radians);
    double GetConvergence(int system, bool radians) const;
    int ComputeConvergence(int system, int gridType);
    int ComputeScaleFactors(int system, int gridType);
    int PrepareScaleFactors(const double* position, int inputType, int gridType, int from, int to, bool radians);
    int PrepareScaleFactors(const double* position, int inputType, int system, bool radians);
    double GetScaleFactor(const double* position, int inputType, int gridType, int from, int to, bool radians);
    double GetScaleFactorAt(const double* position, int inputType, int system, bool radians);
    double GetCombinedScaleFactor(int system) const;
    double GetScaleFactor1(int system) const;
    double GetScaleFactor2(int system) const;
    double GetLineScale(const double* p1, const double* p2, int type, int system, bool radians);
    int ComputeLineProperties(const double* p1, const double* p2, double* o1, double* o2, double* o3, double* o4,
                              double* o5, double* o6, std::uint32_t mask, int type, int system, bool radians);
    int GetLineScaleFactor(const double* p1, const double* p2, double* lineScale, int type, int system, bool radians);
    int GetStartAngles(const double* p1, const double* p2, double* convergence, double* arcToChord, int type,
                       int system, bool radians);
    int GetLineScaleAndStartAngles(const double* p1, const double* p2, double* lineScale, double* convergence,
                                   double* arcToChord, int type, int system, bool radians);
    int GetLineProperties(const double* p1, const double* p2, double* lineScale, double* crossScale,
                          double* convergence1, double* arcToChord1, double* convergence2, double* arcToChord2,
                          int type, int system, bool radians);

    // Segments and geodesics; nothing is computed (outputs left as passed)
    // without an ellipsoid.
    void ConvertSegment(double e1, double n1, double h1, double e2, double n2, double h2, double& distance,
                        double& azimuth, int system, bool radians);
    void GeodesicDirect(double lat, double lon, double azimuth, double distance, double& latOut, double& lonOut,
                        double& azimuthOut, int system, bool radians);
    void GeodesicInverse(double lat1, double lon1, double lat2, double lon2, double& distance, double& azimuth,
                         double& reverseAzimuth, int system, bool radians);
    void GridDirect(double e, double n, double h, double azimuth, double distance, double& eOut, double& nOut,
                    double& hOut, int system, bool radians);
    double GetEarthRotationRate(const double* position, int inputType, int system, bool radians);
    double GetHeightDifferenceToWgs84(const double* position, int type, int system, bool radians);
    int GetLocalVector(const double* p1, double* p2, int inputType, int system, bool radians);
    int GetGridDifference(double* p1, double* p2, int inputType, int system, bool radians);

    void RotateCovarianceToLocal(const CGeographicPoint& point, const double* q, double* out, int n) const;
    void RotateCovarianceLocal(double lat, double lon, const double* q, double* out, int n, bool swapColumns,
                               bool northFirst, bool radians) const;
    void RotateCovarianceLocalAndPlane(double lat, double lon, double angle, const double* q, double* out, int n,
                                       bool swapColumns, bool swapRows, bool radians) const;
    void RotateCovariancePlane(double angle, const double* q, double* out, int n, bool swapColumns, bool swapRows,
                               bool radians) const;
    void RotateCovarianceToGrid(const CGeographicPoint& point, const CProjection& projection, const double* q,
                                double* out, int n) const;

    // Property texts of the working setup: a label ("Undefined" when the row
    // has none) and a value trimmed on both sides; the value's length.
    int GetDatumPropertyCount() const;
    int GetDatumProperty(int slot, int row, CString& label, CString& value) const;
    int GetTransformationPropertyCount() const;
    int GetTransformationRatePropertyCount() const;
    // index 1..3: transformation slot index - 1.
    int GetTransformationProperty(int index, int row, CString& label, CString& value) const;
    int GetTransformationRateProperty(int index, int row, CString& label, CString& value) const;
    int GetProjectionPropertyCount() const;
    int GetProjectionProperty(int row, CString& label, CString& value) const;
    CString GetDatumOptionName(int slot, int transformationIndex) const;
    CString GetDatumOptionTypeName(int slot, int transformationIndex) const;

    // Transformation predicates: false unless set up and the system is A or
    // B; the index is a transformation slot of the working setup.
    bool IsTimeDependentTransformation(int system, int index) const;
    bool IsSevenParameterTransformation(int system, int index) const;
    bool IsTenParameterTransformation(int system, int index) const;
    bool IsNorthSeaTransformation(int system, int index) const;
    // Shift types 4, 5, 8 or 9 (shiftType -1: any of them).
    bool IsRdnaptransTransformation(int system, int index, int shiftType = -1) const;
    // Shift types 6 or 16 (shiftType -1: either).
    bool IsOstnTransformation(int system, int index, int shiftType = -1) const;
    bool IsOsiTransformation(int system, int index) const;
    bool IsPrimeMeridianShift(int system, int index) const;
    bool UsesHarnGrid(int system) const;
    // False with one system (there is no datum shift).
    bool UsesNadconGrid(int system) const;
    bool IsWgs84System(int system, int level) const;
    bool IsGrs80System(int system, int level) const;
    // zone := the UTM zone of projection A (types 1 and 2), else 0; true when
    // in addition no local grid is defined.
    bool GetUtmZone(int& zone) const;

    // Record adapters (computation result record of 496 bytes, position
    // record of 128 bytes); records too short for their layout change nothing.
    double SetResultGridFromGeographic(Vyk::RecordBytes::Bytes record, Vyk::RecordBytes::ConstBytes templ, int system);
    double SetResultGeographicFromGrid(Vyk::RecordBytes::Bytes record, Vyk::RecordBytes::ConstBytes templ, int system);
    int ConvertResult(Vyk::RecordBytes::Bytes record, int inputType, int outputType, int from, int to);
    int SetResultWgs84(Vyk::RecordBytes::Bytes record, int inputType, int system);
    double GetResultHeightDifferenceToWgs84(Vyk::RecordBytes::ConstBytes record, int type, int system);
    int MoveResult(Vyk::RecordBytes::Bytes record, double factor);
    int FillResultFromPosition(Vyk::RecordBytes::ConstBytes position, Vyk::RecordBytes::Bytes result, int system);
    int FillResultFromGeocentric(Vyk::RecordBytes::ConstBytes geocentric, Vyk::RecordBytes::Bytes result, int system);
    int ConvertPositionRecord(Vyk::RecordBytes::Bytes position, int newType);
    // ConvertPositionRecord for each 128-byte record of a list of record
    // pointers (null entries skipped); 1 when any record had kind 1 or 2.
    int ConvertPositionList(CPtrList& list, int newType);
    // Grid quantities of position records (geocentric coordinates at 88 to
    // 104). The local vector and the grid difference go into record 2's
    // coordinates (its other fields stay); record 1 is only read. 0 (the
    // scale factor 1.0) for a record shorter than 128 bytes.
    int GetPositionLocalVector(Vyk::RecordBytes::ConstBytes position1, Vyk::RecordBytes::Bytes position2, int system);
    int GetPositionGridDifference(Vyk::RecordBytes::ConstBytes position1, Vyk::RecordBytes::Bytes position2,
                                  int system);
    double GetPositionConvergence(Vyk::RecordBytes::ConstBytes position, int system, bool radians);
    double GetPositionScaleFactor(Vyk::RecordBytes::ConstBytes position, int system, bool radians);
    int PreparePositionScaleFactors(Vyk::RecordBytes::ConstBytes position, int system, bool radians);
    // Geocentric position records (coordinate type 2) in the target system
    // from a node's (kind 2) or a fix's (kind 1) position; 0 when refused.
    int PositionFromNode(Vyk::RecordBytes::ConstBytes node, Vyk::RecordBytes::Bytes position);
    int PositionFromFix(Vyk::RecordBytes::ConstBytes fix, Vyk::RecordBytes::Bytes position);
    // Between the node's geographic position and its grid or projection
    // coordinates within its own system; the height change.
    double ConvertNode(Vyk::RecordBytes::Bytes node);

private:
    bool PredicateSystem(int system, const CEllipsoid*& ellipsoid) const;
    int ShiftTypeAt(int index) const;
    int PositionTargetSystem() const;

    struct System
    {
        std::unique_ptr<CEllipsoid> ellipsoid;
        std::unique_ptr<CProjection> owned; // the local grid when there is one, else the projection
        CProjection* projection = nullptr;  // in use
        CLocalGrid* localGrid = nullptr;
        CGeocentricPoint geocentric;
        CGridPoint grid;
        CGeographicPoint geographic;
        double convergence = 0.0;
        double scale1 = 1.0;
        double scale2 = 1.0;
    };

    void ReleaseLocked();
    void ResetLocked();
    void SelectSystems(int indexA, int indexB);
    void SetUp(bool reverse);
    void BindPoints();
    void SetUpSystem(System& system, int slot);
    void CheckShift();
    // Projection underneath the local grid (true) or the local grid (false).
    void UseUnderlying(System& system, bool underlying);
    System& Mapped(int system) { return system == m_systemA ? m_a : m_b; }
    const System& Mapped(int system) const { return system == m_systemA ? m_a : m_b; }
    System* Exact(int system);
    double Route(double* p, int in, int out, bool toA, bool crossing, bool radians);
    double Refuse();

    GeodeticSetup m_working;
    int m_systemB = 0;
    int m_systemA = 0;
    GeodeticSetup m_reference;
    int m_wgs84System = -1;
    int m_grs80System = -1;
    std::uint32_t m_modeFlags = 0;
    System m_b;
    System m_a;
    std::unique_ptr<CDatumShift> m_shift;
    double m_scratch[3] = {0.0, 0.0, 0.0};
    bool m_shiftUsable = true;
    bool m_lastRefused = false;
    bool m_warned = false;
    GeodeticSetup m_warnedSetup;
    mutable std::mutex m_mutex;
};

// Slot 0..4 whose datum has a > 1.0 and 1/f > 0.0.
bool IsDatumSlotUsable(const GeodeticSetup& setup, int slot);

// ((k1^1.5 + k2^1.5) / 2)^(2/3).
double CombineScaleFactors(double k1, double k2);
double AuthalicRadius(double a, double b);
void ScaleValues(double factor, int count, double* values);
void SwapXY(double* pair);
void SwapXY(double& x, double& y);
void RadiansToDegrees(double* pair);
void DegreesToRadians(double* pair);
// The n x n identity with the plane rotation in its first two rows and columns.
void BuildPlaneRotation(double angle, double* matrix, int n, bool swapColumns, bool swapRows, bool radians);
// The n x n (n >= 3) identity with the geocentric-to-local rotation (east,
// north, up; north first: north, east, up) in its first three rows.
void BuildLocalRotation(double lat, double lon, double* matrix, int n, bool swapColumns, bool northFirst, bool radians);
