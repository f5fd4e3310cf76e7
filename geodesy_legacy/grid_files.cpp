/*
 * Finds grid shift files by name, loads them and moves positions from one datum to another and
 * back. CNadConGrid reads a pair of .las and .los files into two float tables and interpolates in
 * them itself, in degrees; CNTv2Grid leaves reading and shifting to the geodesy library. Forward
 * and Inverse of both take latitude and longitude by reference and change them only on success.
 * The NADCON versions return nothing, so a caller there sees no difference between a failure and a
 * zero shift. Inverses are found by repeated forward shifts.
 */
#include "geodesy_legacy/grid_files.h"

#include "core/vlog.h"
#include "geo2/grids/grid_shift_operation.h"
#include "geo2/grids/ntv2_loader.h"
#include "geo2/grids/shift_model.h"
#include "geo2/items/datum_ellipsoid.h"
#include "geodesy_legacy/geo_file_search.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

namespace {

bool ContainsNoCase(const CString& text, const char* part)
{
    std::string a(text.View()), b(part);
    const auto lower = [](std::string& s) {
        // tolower is undefined for negative values, so each char goes in as unsigned char; letters
        // beyond ASCII would otherwise be negative on platforms with signed char.
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    };
    lower(a);
    lower(b);
    return a.find(b) != std::string::npos;
}

constexpr double kPi = 3.14159265358979323846;
// Eight 4-byte fields start at byte 64, and 64 + 32 = 96. The 64 bytes before them are read but
// not used.
constexpr int kNadConHeader = 96;

struct NadConHeader
{
    std::int32_t nc, nr, nz;
    float xmin, dx, ymin, dy, angle;
};

bool ReadHeader(std::FILE* file, NadConHeader& header)
{
    unsigned char bytes[kNadConHeader];
    if (std::fread(bytes, 1, sizeof bytes, file) != sizeof bytes)
        return false;
    // Fields are copied one by one, which avoids alignment trouble and any dependence on struct
    // padding. The bytes are taken in the machine's own order.
    std::memcpy(&header.nc, bytes + 64, 4);
    std::memcpy(&header.nr, bytes + 68, 4);
    std::memcpy(&header.nz, bytes + 72, 4);
    std::memcpy(&header.xmin, bytes + 76, 4);
    std::memcpy(&header.dx, bytes + 80, 4);
    std::memcpy(&header.ymin, bytes + 84, 4);
    std::memcpy(&header.dy, bytes + 88, 4);
    std::memcpy(&header.angle, bytes + 92, 4);
    return true;
}

// One set of extents, taken from the first file, later serves both tables, so the two files must
// describe exactly the same grid.
bool SameHeader(const NadConHeader& a, const NadConHeader& b)
{
    // Floats compared as floats: a NaN never matches.
    return a.nc == b.nc && a.nr == b.nr && a.nz == b.nz && a.xmin == b.xmin && a.dx == b.dx && a.ymin == b.ymin &&
           a.dy == b.dy && a.angle == b.angle;
}

// Leaves the file position at the end, which does no harm because ReadRows seeks from the start
// for each row. A failure gives -1, which is below any needed size and so makes Load refuse the
// file.
long long FileSize(std::FILE* file)
{
    if (std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    const long size = std::ftell(file);
    return size;
}

struct FileCloser
{
    void operator()(std::FILE* f) const
    {
        if (f != nullptr)
            std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

FilePtr OpenForReading(const CString& path)
{
    return FilePtr(std::fopen(win::ToSystemPath(path).c_str(), "rb"));
}

bool ReadRows(std::FILE* file, int rows, int columns, std::vector<float>& table)
{
    table.resize(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
    // A record is one 4-byte lead plus the row's values, and the header takes up the first record.
    // With 121 columns a record has (121 + 1) * 4 = 488 bytes, so the data of row 0 starts at byte
    // 488 + 4 = 492.
    const long record = static_cast<long>(columns + 1) * 4;
    for (int k = 0; k < rows; ++k) {
        // Each row record starts with 4 bytes that are not data.
        if (std::fseek(file, (k + 1) * record + 4, SEEK_SET) != 0)
            return false;
        if (std::fread(table.data() + static_cast<std::size_t>(k) * columns, 4, static_cast<std::size_t>(columns),
                       file) != static_cast<std::size_t>(columns))
            return false;
    }
    return true;
}

} // namespace

CString NadConFilePath(const CString& name, const char* extension)
{
    CString file = FileTitleFromPath(name, true);
    // The extension is added only when the name does not contain it in some letter case, so
    // "conus" becomes "conus.las" while "CONUS.LAS" stays as it is.
    if (!ContainsNoCase(file, extension))
        file += extension;
    return FindShiftFile(file, "NadCon");
}

CString NTv2FilePath(const CString& name)
{
    CString file = FileTitleFromPath(name, false);
    if (!ContainsNoCase(file, ".gsb"))
        file += ".gsb";
    return FindShiftFile(file, "Shift");
}

bool NadConFilesExist(const CString& name)
{
    // Both halves of the pair have to exist. Their content is not looked at, so loading can still
    // fail.
    return GeoFileExists(NadConFilePath(name, ".las")) && GeoFileExists(NadConFilePath(name, ".los"));
}

bool NTv2FileExists(const CString& name)
{
    return GeoFileExists(NTv2FilePath(name));
}

// --- NADCON ----------------------------------------------------------------

CNadConGrid::CNadConGrid(const CString& baseName, int gridType)
{
    // Load may fail after filling one table, or after setting the sizes, so the other branch
    // empties everything again. The grid type is set on success only.
    if (Load(NadConFilePath(baseName, ".las"), NadConFilePath(baseName, ".los")))
        m_gridType = gridType;
    else {
        m_latitudeShifts.clear();
        m_longitudeShifts.clear();
        m_columns = m_rows = 0;
    }
}

bool CNadConGrid::Load(const CString& lasPath, const CString& losPath)
{
    FilePtr las = OpenForReading(lasPath);
    FilePtr los = OpenForReading(losPath);
    if (!las || !los)
        return false;
    NadConHeader a{}, b{};
    if (!ReadHeader(las.get(), a) || !ReadHeader(los.get(), b) || !SameHeader(a, b))
        return false;
    // The header comes from outside: bound every allocation by the bytes on disk.
    if (a.nc < 2 || a.nr < 2 || !std::isfinite(a.xmin) || !std::isfinite(a.ymin) || !std::isfinite(a.dx) ||
        !std::isfinite(a.dy) || a.dx == 0.0f || a.dy == 0.0f)
        return false;
    // Worked out in double, so huge counts in a damaged header cannot overflow. Each file needs
    // one header record and one record per row: a grid of 2 by 2 needs 3 * 3 * 4 = 36 bytes.
    const double needed = (static_cast<double>(a.nr) + 1.0) * (static_cast<double>(a.nc) + 1.0) * 4.0;
    if (static_cast<double>(FileSize(las.get())) < needed || static_cast<double>(FileSize(los.get())) < needed)
        return false;
    m_columns = a.nc;
    m_rows = a.nr;
    m_xmin = a.xmin;
    m_ymin = a.ymin;
    // Steps are kept positive, so columns count up from xmin and rows from ymin whatever sign the
    // header gives.
    m_dx = std::fabs(a.dx);
    m_dy = std::fabs(a.dy);
    m_xmax = a.xmin + static_cast<float>(a.nc - 1) * std::fabs(a.dx);
    m_ymax = a.ymin + static_cast<float>(a.nr - 1) * std::fabs(a.dy);
    // These are the east edge one turn further west and the west edge one turn further east; Wrap
    // compares longitudes with them.
    m_xmaxWest = m_xmax - 360.0;
    m_xminEast = m_xmin + 360.0;
    // A point may lie up to one hundredth of a cell outside the grid and still be shifted.
    m_marginX = 0.01 * m_dx;
    m_marginY = 0.01 * m_dy;
    return ReadRows(las.get(), m_rows, m_columns, m_latitudeShifts) &&
           ReadRows(los.get(), m_rows, m_columns, m_longitudeShifts);
}

bool CNadConGrid::Interpolate(double longitudeDeg, double latitudeDeg, NadConShift& out) const
{
    if (!IsLoaded() || !std::isfinite(longitudeDeg) || !std::isfinite(latitudeDeg))
        return false;
    double x = longitudeDeg, y = latitudeDeg;
    // A point on the edge or within the margin is moved 1e-6 degrees inside. Without that a point
    // exactly on the last column would fall into a cell that has no right-hand neighbours. With a
    // step of 0.25 degrees the margin is 0.0025 degrees.
    if (x >= m_xmax) {
        if (x >= m_xmax + m_marginX)
            return false;
        x = m_xmax - 1e-6;
    } else if (x <= m_xmin) {
        if (x <= m_xmin - m_marginX)
            return false;
        x = m_xmin + 1e-6;
    }
    if (y >= m_ymax) {
        if (y >= m_ymax + m_marginY)
            return false;
        y = m_ymax - 1e-6;
    } else if (y <= m_ymin) {
        if (y <= m_ymin - m_marginY)
            return false;
        y = m_ymin + 1e-6;
    }
    const double fy = (y - m_ymin) / m_dy, fx = (x - m_xmin) / m_dx;
    const double rf = std::floor(fy), cf = std::floor(fx);
    // The last valid cell index is the node count minus 2, since a cell also needs the next row
    // and column. Written as a negated condition, the test refuses NaN too.
    if (!(rf >= 0.0 && rf < m_rows - 1 && cf >= 0.0 && cf < m_columns - 1))
        return false;
    const int r = static_cast<int>(rf), c = static_cast<int>(cf);
    const double tx = fx - c, ty = fy - r;
    const auto at = [this, r, c, tx, ty](const std::vector<float>& g) {
        const std::size_t n = static_cast<std::size_t>(m_columns);
        const double v00 = g[r * n + c], v01 = g[r * n + c + 1];
        const double v10 = g[(r + 1) * n + c], v11 = g[(r + 1) * n + c + 1];
        // Bilinear interpolation between the four corners. With v00 = 1, v01 = 2, v10 = 3, v11 = 5
        // and the point in the middle: 1 + 0.5 + 1 + 1 * 0.25 = 2.75, the mean of the corners.
        return v00 + (v01 - v00) * tx + (v10 - v00) * ty + (v11 - v01 - v10 + v00) * tx * ty;
    };
    out.latitudeSeconds = at(m_latitudeShifts);
    out.longitudeSeconds = at(m_longitudeShifts);
    // Shifts are in arc seconds and go onto the caller's position, not onto the one moved inside
    // the edge. The longitude shift counts positive to the west, hence the minus: 3.6 seconds
    // lower the longitude by 0.001 degrees.
    out.latitude = latitudeDeg + out.latitudeSeconds / 3600.0;
    out.longitude = longitudeDeg - out.longitudeSeconds / 3600.0;
    constexpr double kE2 = 0.0066943800229, kRho = 206264.806247;
    // The metre values use the GRS 80 ellipsoid at the latitude midway between the old and new
    // positions. Latitude is scaled by the meridian radius a(1 - e2)/w^3, longitude by the radius
    // of the parallel, a cos(phi)/w; kRho is the number of arc seconds in a radian.
    const double phiM = (latitudeDeg + out.latitude) / 2.0 * kPi / 180.0;
    const double w = std::sqrt(1.0 - kE2 * std::sin(phiM) * std::sin(phiM));
    out.latitudeMetres = 6335439.327083881 / (w * w * w) * out.latitudeSeconds / kRho;
    out.longitudeMetres = 6378137.0 * std::cos(phiM) / w * out.longitudeSeconds / kRho;
    return true;
}

// Mode 0 is the plain forward shift, mode 1 searches for the point whose forward shift lands on
// the given position, and other modes fail. Ten rounds without reaching 1e-10 degrees, or a guess
// that leaves the grid, give false with out untouched.
bool CNadConGrid::InterpolateInverse(int mode, double longitudeDeg, double latitudeDeg, NadConShift& out) const
{
    if (mode == 0)
        return Interpolate(longitudeDeg, latitudeDeg, out);
    if (mode != 1)
        return false;
    double gx = longitudeDeg, gy = latitudeDeg;
    for (int round = 0; round < 10; ++round) {
        NadConShift at;
        if (!Interpolate(gx, gy, at))
            return false;
        const double ex = at.longitude - longitudeDeg, ey = at.latitude - latitudeDeg;
        if (std::fabs(ex) <= 1e-10 && std::fabs(ey) <= 1e-10) {
            // The shift values are those of the forward direction at the point found; only the
            // position is replaced by that point.
            out = at;
            out.longitude = gx;
            out.latitude = gy;
            return true;
        }
        // In the first round the guess is the input itself, so this step equals subtracting ex and
        // ey; later rounds correct the guess by the remaining miss.
        if (round == 0) {
            gy = latitudeDeg - at.latitudeSeconds / 3600.0;
            gx = longitudeDeg + at.longitudeSeconds / 3600.0;
        } else {
            gx -= ex;
            gy -= ey;
        }
    }
    return false;
}

bool CNadConGrid::Wrap(double latitude, double longitude, double& latDeg, double& lonDeg) const
{
    if (!IsLoaded())
        return false;
    lonDeg = longitude * 180.0 / kPi;
    // Brings the longitude into the grid's own range by at most one turn. For a grid from -131 to
    // -63 degrees the limits are 229 and -423, so 240 becomes -120 and is found.
    if (lonDeg >= m_xminEast)
        lonDeg -= 360.0;
    else if (lonDeg <= m_xmaxWest)
        lonDeg += 360.0;
    latDeg = latitude * 180.0 / kPi;
    return true;
}

void CNadConGrid::Store(double latDeg, double lonDeg, double& latitude, double& longitude) const
{
    // The grid may count longitudes beyond half a turn, so the result is brought back before it is
    // stored: 190 degrees becomes -170.
    if (lonDeg >= 180.0)
        lonDeg -= 360.0;
    else if (lonDeg <= -180.0)
        lonDeg += 360.0;
    latitude = latDeg * kPi / 180.0;
    longitude = lonDeg * kPi / 180.0;
}

void CNadConGrid::Forward(double& latitude, double& longitude) const
{
    double latDeg, lonDeg;
    NadConShift out;
    // The order matters: the degrees are set only when Wrap succeeds, and the caller's values are
    // overwritten only after the interpolation did too.
    if (Wrap(latitude, longitude, latDeg, lonDeg) && Interpolate(lonDeg, latDeg, out))
        Store(out.latitude, out.longitude, latitude, longitude);
}

void CNadConGrid::Inverse(double& latitude, double& longitude) const
{
    double latDeg, lonDeg;
    NadConShift out;
    if (Wrap(latitude, longitude, latDeg, lonDeg) && InterpolateInverse(1, lonDeg, latDeg, out))
        Store(out.latitude, out.longitude, latitude, longitude);
}

// --- NTv2 ------------------------------------------------------------------

CNTv2Grid::CNTv2Grid() = default;

// The second and third parameters are not used. A failed load does not throw; it leaves an object
// without a grid.
CNTv2Grid::CNTv2Grid(const CString& modelFileName, double, int)
{
    LoadNtv2Grid(modelFileName);
}

CNTv2Grid::~CNTv2Grid() = default;

// Returns to the state without a grid, marked by type -1. Each load begins here, so a failed one
// does not leave the previous grid in use.
void CNTv2Grid::Reset()
{
    m_gridType = -1;
    m_operation.reset();
    m_model.reset();
}

void CNTv2Grid::LoadNtv2Grid(const CString& modelFileName)
{
    Reset();
    try {
        Vyk::geo2::ntv2_loader().register_prototype();
        m_model = std::make_unique<Vyk::geo2::shift_ntv2>();
        m_model->grid_file = win::ToSystemPath(NTv2FilePath(modelFileName));
        std::unique_ptr<Vyk::geo2::operation> op = m_model->create_operation();
        auto* position = dynamic_cast<Vyk::geo2::grid_position_operation*>(op.get());
        // A file the reader could not open gives an operation without shifts.
        if (position != nullptr && position->shifts.size() > 0) {
            // Ownership passes from op to m_operation under the derived type. Until this line op
            // still owns the object and deletes it if the cast gave null or there are no shifts.
            op.release();
            m_operation.reset(position);
            m_gridType = 12;
        } else
            Reset();
    } catch (const std::exception& error) {
        // Exceptions from the library end here, and the reason goes only to the debug log; callers
        // see a grid that is not loaded.
        VLog::Print(VLog::Debug, "NTv2 grid %s: %s", modelFileName.GetString(), error.what());
        Reset();
    } catch (...) {
        VLog::Print(VLog::Debug, "NTv2 grid %s: failed", modelFileName.GetString());
        Reset();
    }
}

bool CNTv2Grid::Forward(double& latitude, double& longitude) const
{
    if (!IsLoaded())
        return false;
    try {
        // The library takes longitude as x and latitude as y, the reverse of the parameter order
        // here.
        const Vyk::geo2::point3 at{longitude, latitude, 0.0};
        Vyk::geo2::grid_position_shift* shift = m_operation->find_shift(at);
        // A point the covering shift does not hold is a failure, not a
        // success that moved nothing.
        if (shift == nullptr || !shift->contains(at))
            return false;
        // The shift may bring the position into its own range first (as the
        // operation does); that change is carried back afterwards.
        Vyk::geo2::point3 prepared = at;
        if (!shift->prepare(prepared))
            return false;
        const Vyk::geo2::point3 moved = shift->apply(prepared);
        // Checked before anything is assigned, so a failed shift leaves both arguments as they
        // were.
        if (!std::isfinite(moved.x) || !std::isfinite(moved.y))
            return false;
        // If prepare added a full turn to x, the difference at.x - prepared.x is minus that turn,
        // and the result is back in the caller's range.
        longitude = moved.x + (at.x - prepared.x);
        latitude = moved.y + (at.y - prepared.y);
        return true;
    } catch (const std::exception& error) {
        VLog::Print(VLog::Debug, "NTv2 shift: %s", error.what());
    } catch (...) {
        VLog::Print(VLog::Debug, "NTv2 shift failed");
    }
    return false;
}

bool CNTv2Grid::Inverse(double& latitude, double& longitude) const
{
    if (!IsLoaded())
        return false;
    // As PROJ: the first approximation from the shift at the point itself,
    // then fixed-point steps until the forward misses by 1e-12 rad; where a
    // step leaves the grid (near its edges) the approximation reached so far
    // is the answer.
    double gLat = latitude, gLon = longitude;
    if (!Forward(gLat, gLon))
        return false;
    // The forward result is the input plus the shift, so twice the input minus that result is the
    // input minus the shift: 0.80000 moved to 0.80001 gives a first guess of 0.79999.
    gLat = 2.0 * latitude - gLat;
    gLon = 2.0 * longitude - gLon;
    constexpr double tolerance = 1e-12;
    for (int round = 0; round < 20; ++round) {
        double fLat = gLat, fLon = gLon;
        if (!Forward(fLat, fLon))
            break;
        const double eLat = fLat - latitude, eLon = fLon - longitude;
        gLat -= eLat;
        gLon -= eLon;
        // The miss was measured before the correction just applied, so the final guess is at least
        // one step better than the test demands. Comparing squares saves the root.
        if (eLat * eLat + eLon * eLon <= tolerance * tolerance)
            break;
        // Twenty rounds without convergence count as a failure, and the caller's values stay
        // unchanged.
        if (round == 19)
            return false;
    }
    latitude = gLat;
    longitude = gLon;
    return true;
}

bool CNTv2Grid::SourceEllipsoidIs(const CEllipsoid& ellipsoid) const
{
    if (!m_operation)
        return false;
    try {
        // Both axes are multiplied by the ellipsoid's unit factor before the library compares
        // them. An exception while the ellipsoid is built or compared counts as no match.
        const Vyk::geo2::datum_ellipsoid e(ellipsoid.GetName().GetString(),
                                           Vyk::geo2::ellipsoid::from_axes(ellipsoid.GetA() * ellipsoid.GetUnit(),
                                                                           ellipsoid.GetB() * ellipsoid.GetUnit()));
        return m_operation->source_ellipsoid_matches(e, 0.001);
    } catch (...) {
        return false;
    }
}

bool CNTv2Grid::TargetEllipsoidIs(const CEllipsoid& ellipsoid) const
{
    if (!m_operation)
        return false;
    try {
        // Built the same way as for the source side, so that both questions use the same axes and
        // the same limit.
        const Vyk::geo2::datum_ellipsoid e(ellipsoid.GetName().GetString(),
                                           Vyk::geo2::ellipsoid::from_axes(ellipsoid.GetA() * ellipsoid.GetUnit(),
                                                                           ellipsoid.GetB() * ellipsoid.GetUnit()));
        return m_operation->target_ellipsoid_matches(e, 0.001);
    } catch (...) {
        return false;
    }
}
