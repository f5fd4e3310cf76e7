/*
 * Opens an easting file and a northing file as one grid, checks the header once, then answers each
 * query by reading single floats from disk. Construction runs Open, which runs ReadHeader; a
 * failure on the way closes both descriptors and leaves m_gridType at -1, which is what IsLoaded
 * tests. Apply locates the cell, fetches its nodes through ReadValue and interpolates, and Remove
 * inverts Apply by calling it repeatedly. The queries change no member, so what Open set stays
 * valid until destruction.
 */
#include "geodesy_legacy/correction_grid.h"

#include "geo2/grids/grid_loader.h"
#include "geodesy_legacy/geo_file_search.h"
#include "geodesy_legacy/geodesy_math.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Used for two different measures: a fraction of a cell when Apply snaps to a node, and an
// absolute difference between values in IsNull.
constexpr double kNodeTolerance = 1e-4;
constexpr int kMaxRemoveRounds = 20;

bool FileExists(const CString& path)
{
    struct stat st
    {
    };
    return !path.IsEmpty() && ::stat(win::ToSystemPath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

float LittleEndianFloat(const unsigned char* p)
{
    const std::uint32_t bits = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                               (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

off_t FileSize(int fd)
{
    struct stat st
    {
    };
    return ::fstat(fd, &st) == 0 ? st.st_size : 0;
}

} // namespace

CString CorrectionGridFilePath(const CString& name)
{
    std::string title = FileTitleFromPath(name, false).Str();
    std::string lower = title;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower.find(".bin") == std::string::npos)
        title += ".bin";
    return FindShiftFile(CString(title), CString("Shift"));
}

bool CorrectionGridFilesExist(const CString& baseName)
{
    if (baseName.IsEmpty())
        return false;
    return FileExists(CorrectionGridFilePath(CString(baseName.Str() + "E"))) &&
           FileExists(CorrectionGridFilePath(CString(baseName.Str() + "N")));
}

bool CorrectionGridPairExists(const CString& name1, const CString& name2)
{
    return FileExists(CorrectionGridFilePath(name1)) && FileExists(CorrectionGridFilePath(name2));
}

CCorrectionGrid::CCorrectionGrid(const CString& baseName, double nullValue, std::int32_t gridType)
    : m_nullValue(nullValue)
{
    Open(CorrectionGridFilePath(CString(baseName.Str() + "E")), CorrectionGridFilePath(CString(baseName.Str() + "N")),
         gridType);
}

CCorrectionGrid::CCorrectionGrid(const CString& eFileName, const CString& nFileName, double nullValue,
                                 std::int32_t gridType)
    : m_nullValue(nullValue)
{
    Open(CorrectionGridFilePath(eFileName), CorrectionGridFilePath(nFileName), gridType);
}

CCorrectionGrid::~CCorrectionGrid()
{
    Close();
}

void CCorrectionGrid::Open(const CString& ePath, const CString& nPath, std::int32_t gridType)
{
    if (ePath.IsEmpty() || nPath.IsEmpty())
        return;
    m_eFile = ::open(win::ToSystemPath(ePath).c_str(), O_RDONLY | O_CLOEXEC);
    m_nFile = ::open(win::ToSystemPath(nPath).c_str(), O_RDONLY | O_CLOEXEC);
    // Both corrections are needed, so one failed open also releases the descriptor that did open.
    if (m_eFile < 0 || m_nFile < 0) {
        Close();
        return;
    }
    if (!ReadHeader())
        return;
    // Set only after the header has passed, because a value of 0 or more makes the grid count as
    // loaded.
    m_gridType = gridType;
    m_nodeOrder = (gridType == 6 || gridType == 15 || gridType == 16) ? 1 : 0;
}

void CCorrectionGrid::Close()
{
    if (m_eFile >= 0)
        ::close(m_eFile);
    if (m_nFile >= 0)
        ::close(m_nFile);
    // Resetting to -1 lets the destructor call Close after a failed Open without closing the same
    // descriptor number twice.
    m_eFile = m_nFile = -1;
}

// Takes the geometry (xmin, xmax, dx, ymin, ymax, dy) from the easting file and applies it to both
// files; the northing file is only checked for length. Members are assigned after every check has
// passed.
bool CCorrectionGrid::ReadHeader()
{
    unsigned char header[24];
    if (::pread(m_eFile, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)) {
        Close();
        return false;
    }
    double v[6];
    for (int i = 0; i < 6; ++i)
        v[i] = LittleEndianFloat(header + 4 * i);
    const double xmin = v[0], xmax = v[1], dx = v[2], ymin = v[3], ymax = v[4], dy = v[5];
    bool ok = std::all_of(v, v + 6, [](double x) { return std::isfinite(x); }) && dx > 0.0 && dy > 0.0 &&
              xmax >= xmin && ymax >= ymin;
    double columns = 0.0;
    double rows = 0.0;
    if (ok) {
        // Nodes lie on both edges, hence the extra one: 0 to 1000 in steps of 100 gives 11
        // columns. Rounding absorbs the error of float32 steps such as 0.1.
        columns = std::round((xmax - xmin) / dx) + 1.0;
        rows = std::round((ymax - ymin) / dy) + 1.0;
        constexpr double kMax = std::numeric_limits<std::int32_t>::max();
        // Tested in double, so an oversized product is refused before the int32 multiplication for
        // m_nodes could overflow.
        ok = columns <= kMax && rows <= kMax && columns * rows <= kMax;
    }
    if (ok) {
        // Header plus four bytes per node: 11 columns by 6 rows need 24 + 264 = 288 bytes.
        const double need = 24.0 + 4.0 * columns * rows;
        ok = static_cast<double>(FileSize(m_eFile)) >= need && static_cast<double>(FileSize(m_nFile)) >= need;
    }
    if (!ok) {
        Close();
        return false;
    }
    m_xmin = xmin;
    m_xmax = xmax;
    m_dx = dx;
    m_ymin = ymin;
    m_ymax = ymax;
    m_dy = dy;
    m_columns = static_cast<std::int32_t>(columns);
    m_rows = static_cast<std::int32_t>(rows);
    m_nodes = m_columns * m_rows;
    m_dataOffset = 24;
    return true;
}

bool CCorrectionGrid::ReadValue(int fd, std::int32_t column, std::int32_t row, double& value) const
{
    if (column < 0 || row < 0 || column >= m_columns || row >= m_rows)
        return false;
    // Order 1 runs row by row from the northernmost row; order 0 runs column by column from the
    // easternmost column, south to north. With 3 columns and 2 rows, node (0, 0) is k = 3 (byte
    // 36) in order 1 and k = 4 (byte 40) in order 0.
    const std::int64_t k = m_nodeOrder == 1 ? static_cast<std::int64_t>(m_rows - 1 - row) * m_columns + column
                                            : static_cast<std::int64_t>(m_columns - 1 - column) * m_rows + row;
    unsigned char bytes[4];
    if (::pread(fd, bytes, sizeof bytes, static_cast<off_t>(m_dataOffset + 4 * k)) != 4)
        return false;
    value = LittleEndianFloat(bytes);
    return true;
}

bool CCorrectionGrid::IsNull(double value) const
{
    // A tolerance is needed because the node was stored as float32 while m_nullValue is a double,
    // so the two may differ in the last digits.
    return std::fabs(value - m_nullValue) < kNodeTolerance;
}

bool CCorrectionGrid::Apply(double& easting, double& northing) const
{
    if (!IsLoaded() || !std::isfinite(easting) || !std::isfinite(northing))
        return false;
    if (easting < m_xmin || easting > m_xmax || northing < m_ymin || northing > m_ymax)
        return false;
    const double fx = (easting - m_xmin) / m_dx;
    const double fy = (northing - m_ymin) / m_dy;
    const std::int32_t cx = Vyk::geo2::round_nearest(fx);
    const std::int32_t cy = Vyk::geo2::round_nearest(fy);
    double de = 0.0;
    double dn = 0.0;
    // On a node its own value is enough, so a missing neighbour does not spoil the result. With a
    // 100 m step, a point within 1 cm of the node in both axes counts as on it.
    if (std::fabs(fx - cx) < kNodeTolerance && std::fabs(fy - cy) < kNodeTolerance) {
        if (!ReadValue(m_eFile, cx, cy, de) || !ReadValue(m_nFile, cx, cy, dn) || IsNull(de) || IsNull(dn))
            return false;
    } else {
        // On a grid line floor and ceil agree, so the last row or column needs no neighbour beyond
        // it. If xmax is not a whole number of steps from xmin, ceil can pass the last column, and
        // ReadValue then refuses.
        const auto c0 = static_cast<std::int32_t>(std::floor(fx));
        const auto c1 = static_cast<std::int32_t>(std::ceil(fx));
        const auto r0 = static_cast<std::int32_t>(std::floor(fy));
        const auto r1 = static_cast<std::int32_t>(std::ceil(fy));
        const double x = easting - m_xmin - c0 * m_dx;
        const double y = northing - m_ymin - r0 * m_dy;
        auto interpolate = [&](int fd, double& out) {
            double z00, z10, z01, z11;
            if (!ReadValue(fd, c0, r0, z00) || !ReadValue(fd, c1, r0, z10) || !ReadValue(fd, c0, r1, z01) ||
                !ReadValue(fd, c1, r1, z11))
                return false;
            if (IsNull(z00) || IsNull(z10) || IsNull(z01) || IsNull(z11))
                return false;
            out = InterpolateBilinear(z00, z10, z01, z11, x, m_dx, y, m_dy);
            return out != -999.0;
        };
        if (!interpolate(m_eFile, de) || !interpolate(m_nFile, dn))
            return false;
    }
    // Added only once both corrections are known, which keeps the position unchanged on every
    // failure.
    easting += de;
    northing += dn;
    return true;
}

bool CCorrectionGrid::Remove(double& easting, double& northing) const
{
    double ge = easting;
    double gn = northing;
    double a = ge;
    double b = gn;
    if (!Apply(a, b))
        return false;
    // Fixed-point iteration: the error of the corrected guess is subtracted from the guess. With a
    // constant correction of +2 and input 100, the guess 100 gives 102, the next guess 98 gives
    // 100, and 98 is returned. Each guess, the input included, must lie inside the grid, or Apply
    // ends the search.
    for (int round = 0; round < kMaxRemoveRounds; ++round) {
        if (std::fabs(a - easting) <= 0.001 && std::fabs(b - northing) <= 0.001) {
            easting = ge;
            northing = gn;
            return true;
        }
        ge -= a - easting;
        gn -= b - northing;
        a = ge;
        b = gn;
        if (!Apply(a, b))
            return false;
    }
    return false;
}
