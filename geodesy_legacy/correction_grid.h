#pragma once
// A pair of float32 grids of easting and northing corrections (base name
// followed by "E" and "N", ".bin"), refining the grid positions of a
// projection. Both files stay open for the object's life; each node is read
// on demand with pread, so concurrent readers share no seek state and nothing
// is loaded whole. A refused header leaves the grid not loaded for good.
#include "platform/mfc/cstring.h"

#include <cstdint>

class CCorrectionGrid
{
public:
    // The files of baseName + "E" and + "N", each by CorrectionGridFilePath.
    CCorrectionGrid(const CString& baseName, double nullValue, std::int32_t gridType);
    CCorrectionGrid(const CString& eFileName, const CString& nFileName, double nullValue, std::int32_t gridType);
    CCorrectionGrid(const CCorrectionGrid&) = delete;
    CCorrectionGrid& operator=(const CCorrectionGrid&) = delete;
    ~CCorrectionGrid();

    bool IsLoaded() const { return m_gridType >= 0; }
    std::int32_t GetGridType() const { return m_gridType; }
    std::int32_t GetColumns() const { return m_columns; }
    std::int32_t GetRows() const { return m_rows; }

    // Adds the interpolated corrections; false (position unchanged) outside
    // the grid, at a missing node, or for a position that is not finite.
    bool Apply(double& easting, double& northing) const;
    // The position whose corrected value is the input; at most 20 rounds,
    // false (position unchanged) without convergence.
    bool Remove(double& easting, double& northing) const;

private:
    void Open(const CString& ePath, const CString& nPath, std::int32_t gridType);
    bool ReadHeader();
    void Close();
    bool ReadValue(int fd, std::int32_t column, std::int32_t row, double& value) const;
    bool IsNull(double value) const;

    int m_eFile = -1;
    int m_nFile = -1;
    std::int32_t m_gridType = -1;
    std::int32_t m_nodes = 0;
    std::int32_t m_columns = 0;
    std::int32_t m_rows = 0;
    std::int32_t m_nodeOrder = 0;
    std::int32_t m_layoutVariant = 0;
    double m_nullValue = -999.0;
    double m_xmin = 0.0;
    double m_xmax = 0.0;
    double m_dx = 0.0;
    double m_ymin = 0.0;
    double m_ymax = 0.0;
    double m_dy = 0.0;
    std::int64_t m_dataOffset = 24;
};

// The file title of name with its extension, ".bin" added unless the name
// holds ".bin" (any case), searched below "Shift".
CString CorrectionGridFilePath(const CString& name);
// Not empty, and both the "E" and the "N" file exist.
bool CorrectionGridFilesExist(const CString& baseName);
bool CorrectionGridPairExists(const CString& name1, const CString& name2);
