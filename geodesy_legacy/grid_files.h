#pragma once
// Shift grids the older library reads itself (NADCON pairs, whole in memory)
// or through the geodesy library (NTv2), and the paths of their files in
// the search folders. A grid that cannot be loaded stays not loaded (type
// -1) for good; every query then fails or leaves the position as it was.
#include "geodesy_legacy/ellipsoid.h"
#include "platform/mfc/cstring.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Vyk::geo2 {
class shift_ntv2;
class grid_position_operation;
} // namespace Vyk::geo2

// The ".las"/".los" file of a NADCON name (the name's folder and extension
// dropped) as found in the "NadCon" folders, or the bare name.
CString NadConFilePath(const CString& name, const char* extension);
// The ".gsb" file of an NTv2 name as found in the "Shift" folders, or the bare name.
CString NTv2FilePath(const CString& name);
bool NadConFilesExist(const CString& name);
bool NTv2FileExists(const CString& name);

// What CNadConGrid::Interpolate gives: the shifted position (degrees) and the
// shifts in arc-seconds and metres (longitude shifts positive west).
struct NadConShift
{
    double longitude = 0.0;
    double latitude = 0.0;
    double latitudeSeconds = 0.0;
    double longitudeSeconds = 0.0;
    double latitudeMetres = 0.0;
    double longitudeMetres = 0.0;
};

// A NADCON pair read whole into two tables of NR x NC singles. The header
// comes from the files, so it is checked against the bytes on disk before
// anything is allocated.
class CNadConGrid : public CDatumGrid
{
public:
    CNadConGrid() = default;
    // Grid type 2 (NADCON) or 3 (HARN).
    CNadConGrid(const CString& baseName, int gridType);
    CNadConGrid(const CNadConGrid&) = delete;
    CNadConGrid& operator=(const CNadConGrid&) = delete;

    bool IsLoaded() const { return m_gridType != -1; }
    int GetGridType() const override { return m_gridType; }
    int Columns() const { return m_columns; }
    int Rows() const { return m_rows; }

    // Radians, in place; nothing changes outside the grid.
    void Forward(double& latitude, double& longitude) const override;
    void Inverse(double& latitude, double& longitude) const override;
    bool Interpolate(double longitudeDeg, double latitudeDeg, NadConShift& out) const;
    // Mode 0 forward, 1 the position whose forward shift gives the input.
    bool InterpolateInverse(int mode, double longitudeDeg, double latitudeDeg, NadConShift& out) const;

private:
    bool Load(const CString& lasPath, const CString& losPath);
    bool Wrap(double latitude, double longitude, double& latDeg, double& lonDeg) const;
    void Store(double latDeg, double lonDeg, double& latitude, double& longitude) const;

    int m_gridType = -1;
    int m_columns = 0;
    int m_rows = 0;
    double m_xmin = 0.0, m_ymin = 0.0, m_dx = 0.0, m_dy = 0.0;
    double m_xmax = 0.0, m_ymax = 0.0;
    double m_xmaxWest = 0.0, m_xminEast = 0.0;
    double m_marginX = 0.0, m_marginY = 0.0;
    std::vector<float> m_latitudeShifts;
    std::vector<float> m_longitudeShifts;
};

// An NTv2 grid through the geodesy library's reader: one position operation,
// built once and never copied. Exceptions of the library end here.
class CNTv2Grid
{
public:
    CNTv2Grid();
    explicit CNTv2Grid(const CString& modelFileName, double ignored = 0.0, int ignoredType = 0);
    CNTv2Grid(const CNTv2Grid&) = delete;
    CNTv2Grid& operator=(const CNTv2Grid&) = delete;
    ~CNTv2Grid();

    void LoadNtv2Grid(const CString& modelFileName);
    void Reset();
    bool IsLoaded() const { return m_gridType == 12; }
    int GetGridType() const { return m_gridType; }

    // Radians, in place. False when not loaded, outside every sub-grid, or
    // (Inverse) without convergence in 20 rounds; the position is then kept.
    // The inverse answers every point the forward answers, like PROJ: where
    // its iteration leaves the grid the approximation reached stands.
    bool Forward(double& latitude, double& longitude) const;
    bool Inverse(double& latitude, double& longitude) const;
    bool SourceEllipsoidIs(const CEllipsoid& ellipsoid) const;
    bool TargetEllipsoidIs(const CEllipsoid& ellipsoid) const;

private:
    int m_gridType = -1;
    std::unique_ptr<Vyk::geo2::shift_ntv2> m_model;
    std::unique_ptr<Vyk::geo2::grid_position_operation> m_operation;
};
