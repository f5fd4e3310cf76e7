/*
 * Converts between geographic and grid coordinates for stereographic, topocentric, polynomial and
 * equirectangular mappings. Where a class has a Setup here, its setters come first, then Setup,
 * then the conversions, which read the constants it leaves behind. The Dutch class wraps the
 * stereographic one and passes grid points through functions of a library loaded at run time. Most
 * conversions go through StartInverse, FinishForward and FinishInverse, but the tangent plane
 * fills its grid point itself, because it also converts the height.
 */
#include "geodesy_legacy/proj_stereo.h"

#include "core/vlog.h"
#include "geodesy_legacy/geodesy_math.h"
#include "platform/mfc/cstring.h"
#include "settings/data_folders.h"

#include <cmath>
#include <complex>
#include <filesystem>
#include <system_error>

namespace {

constexpr int kProgramDataFolderA = 23;
constexpr int kProgramDataFolderB = 25;

void WriteDms(std::ostream& out, const char* label, int kind, double angle)
{
    char text[64];
    out << label << FormatDmsText(kind, angle, text, sizeof text) << "\n";
}

} // namespace

// --- ProjStereo ---

ProjStereo::ProjStereo(const CEllipsoid* ellipsoid) : CProjection(ellipsoid), m_e(std::sqrt(ellipsoid->GetE2())) {}

ProjStereo::~ProjStereo() = default;

// Call this before Setup, which branches on the aspect and uses m_lat0. Only the sign picks the
// pole: -71 degrees gives the south polar aspect with the origin at -90 degrees, while 0 changes
// nothing. The sine and cosine are set directly, so that cosine is exactly 0.
void ProjStereo::SetStandardParallel(double parallel)
{
    if (parallel == 0.0)
        return;
    m_latC = parallel;
    m_aspect = parallel > 0.0 ? 1 : 2;
    m_lat0 = parallel > 0.0 ? kProjHalfPi : -kProjHalfPi;
    m_sinChi0 = parallel > 0.0 ? 1.0 : -1.0;
    m_cosChi0 = 0.0;
}

const char* ProjStereo::GetName() const
{
    if (m_aspect == 1)
        return "North Polar Stereographic";
    if (m_aspect == 2)
        return "South Polar Stereographic";
    return "Oblique Stereographic";
}

void ProjStereo::Setup()
{
    // The sphere gets longitude 0 as its origin because the callers pass it differences from
    // m_lon0, not longitudes.
    m_sphere = std::make_unique<CConformalSphere>(m_pEllipsoid, m_lat0, 0.0);
    if (m_aspect == 0) {
        double lambda = 0.0;
        m_sphere->Forward(m_lat0, 0.0, m_chi0, lambda);
        m_sinChi0 = std::sin(m_chi0);
        m_cosChi0 = std::cos(m_chi0);
        return;
    }
    const double e = m_e;
    m_Rp = m_pEllipsoid->GetA() / std::sqrt(std::pow(1.0 + e, 1.0 + e) * std::pow(1.0 - e, 1.0 - e));
    // Picks the scale factor that makes the radius rho in StereoForward equal the true radius of
    // the standard parallel. On a sphere with the parallel at 60 degrees north this gives 0.933. A
    // parallel at the pole keeps the scale factor it was given, since the quotient would be 0 / 0
    // there.
    if (std::fabs(m_latC) < kPoleLimit)
        m_scaleFactor = std::cos(m_latC) * m_pEllipsoid->Nu(std::sin(m_latC)) / (2.0 * PolarT(m_latC, e) * m_Rp);
}

void ProjStereo::StereoForward(double lat, double lon, double& easting, double& northing) const
{
    const double dLon = DeltaLambda(lon);
    if (m_aspect != 0) {
        // rho is the grid distance from the pole. On the central meridian dLon is 0, so the point
        // lies rho below the north pole or rho above the south pole, hence the two signs for the
        // northing.
        const double rho = 2.0 * m_Rp * m_scaleFactor * PolarT(lat, m_e);
        easting = m_falseEasting + rho * std::sin(dLon);
        northing = m_aspect == 1 ? m_falseNorthing - rho * std::cos(dLon) : m_falseNorthing + rho * std::cos(dLon);
        return;
    }
    double chi = 0.0;
    double l = 0.0;
    m_sphere->Forward(lat, dLon, chi, l);
    const double sinChi = std::sin(chi);
    const double cosChi = std::cos(chi);
    const double cosL = std::cos(l);
    // The denominator is 1 plus the cosine of the angular distance from the origin. It is 2 at the
    // origin, where b becomes radius times scale factor, and falls to 0 at the opposite point of
    // the sphere, which has no image.
    const double b =
        2.0 * m_sphere->GetRadius() * m_scaleFactor / (1.0 + m_sinChi0 * sinChi + m_cosChi0 * cosChi * cosL);
    easting = m_falseEasting + b * cosChi * std::sin(l);
    northing = m_falseNorthing + b * (m_cosChi0 * sinChi - m_sinChi0 * cosChi * cosL);
}

void ProjStereo::StereoInverse(double easting, double northing, double& lat, double& lon) const
{
    const double x = easting - m_falseEasting;
    const double y = northing - m_falseNorthing;
    const double rho = std::sqrt(x * x + y * y);
    // At the origin the direction is undefined and the oblique formula divides by rho, so the
    // origin itself is returned. In the polar aspects the longitude would be arbitrary here, and
    // m_lon0 stands for it.
    if (rho <= 1e-4) {
        lat = m_lat0;
        lon = m_lon0;
        return;
    }
    if (m_aspect != 0) {
        // The angular distance from the pole, on the conformal sphere. It is taken off +90 degrees
        // in the north and added to -90 degrees in the south, and the result still has to be
        // turned from a conformal into a geographic latitude.
        const double angle = 2.0 * std::atan(rho / (2.0 * m_Rp * m_scaleFactor));
        double chi = 0.0;
        if (m_aspect == 1) {
            chi = m_lat0 - angle;
            // The minus sign mirrors the northing in StereoForward: a point straight below the
            // pole has x = 0 and y = -rho, which gives an angle of 0 and so m_lon0.
            lon = m_lon0 + std::atan2(x, -y);
        } else {
            chi = m_lat0 + angle;
            lon = m_lon0 + std::atan2(x, y);
        }
        lat = LatitudeFromConformal(chi, m_e);
        return;
    }
    const double r = m_sphere->GetRadius();
    const double omega = 2.0 * std::atan(rho / (2.0 * r * m_scaleFactor));
    const double so = std::sin(omega);
    const double co = std::cos(omega);
    const double chi = std::asin(so * y * m_cosChi0 / rho + m_sinChi0 * co);
    const double l = std::atan2(x * so, rho * m_cosChi0 * co - m_sinChi0 * y * so);
    double dLon = 0.0;
    // The sphere returns a longitude relative to the origin, so m_lon0 is added afterwards.
    m_sphere->Inverse(chi, l, lat, dLon);
    lon = m_lon0 + dLon;
}

CGridPoint& ProjStereo::Forward(const CGeographicPoint& in, CGridPoint& out) const
{
    double e = 0.0;
    double n = 0.0;
    StereoForward(in.Latitude, in.Longitude, e, n);
    return FinishForward(e, n, in.Height, out);
}

CGeographicPoint& ProjStereo::Inverse(const CGridPoint& in, CGeographicPoint& out) const
{
    double e = 0.0;
    double n = 0.0;
    StartInverse(in, e, n);
    double lat = 0.0;
    double lon = 0.0;
    StereoInverse(e, n, lat, lon);
    return FinishInverse(lat, lon, in.Height, out);
}

double ProjStereo::GetConvergence(const CGeographicPoint& point) const
{
    const double dLon = DeltaLambda(point.Longitude);
    if (m_aspect == 1)
        return dLon;
    if (m_aspect == 2)
        return -dLon;
    double chi = 0.0;
    double l = 0.0;
    m_sphere->Forward(point.Latitude, dLon, chi, l);
    const double sinChi = std::sin(chi);
    // With m_sinChi0 = 1 and m_cosChi0 = 0 this reduces to l, and with -1 to -l, which agrees with
    // the signs of the two polar branches above.
    return std::atan2(std::sin(l) * (m_sinChi0 + sinChi),
                      std::cos(l) * (1.0 + m_sinChi0 * sinChi) + std::cos(chi) * m_cosChi0);
}

double ProjStereo::GetPointScale(const CGeographicPoint& point) const
{
    const double lat = point.Latitude;
    // The radius of the parallel through the point, the true length that the grid length is
    // compared with.
    const double denominator = std::cos(lat) * m_pEllipsoid->Nu(std::sin(lat));
    if (m_aspect != 0) {
        // At the pole both rho and the radius of the parallel vanish, so the limit is returned
        // instead of 0 / 0.
        if (std::fabs(lat) >= kProjHalfPi)
            return m_scaleFactor;
        return 2.0 * m_Rp * m_scaleFactor * PolarT(lat, m_e) / denominator;
    }
    double chi = 0.0;
    double l = 0.0;
    m_sphere->Forward(lat, DeltaLambda(point.Longitude), chi, l);
    const double sinChi = std::sin(chi);
    // The product of two scales: ellipsoid to sphere, and sphere to plane. The second is 2 k / (1
    // + cosine of the angular distance), so it equals the scale factor at the origin.
    return 2.0 * m_sphere->GetN() * m_sphere->GetRadius() * m_scaleFactor * std::cos(chi) /
           ((1.0 + m_sinChi0 * sinChi + m_cosChi0 * std::cos(chi) * std::cos(l)) * denominator);
}

std::ostream& ProjStereo::Describe(std::ostream& out) const
{
    CProjection::Describe(out);
    WriteDms(out, "Standard parallel:    ", 1, m_latC);
    return out;
}

// --- ProjRDNAPTRANS ---

vyk::kernel::DynamicLibrary LoadProductLibrary(const char* dllName)
{
    std::string name = dllName;
    // RDNAPTRANS2004.dll becomes RDNAPTRANS2004.so. Only an extension in all lower or all upper
    // case is replaced, and the size test keeps size() - 4 from wrapping around on short names.
    if (name.size() > 4 &&
        (name.compare(name.size() - 4, 4, ".dll") == 0 || name.compare(name.size() - 4, 4, ".DLL") == 0))
        name.replace(name.size() - 4, 4, ".so");
    std::vector<std::string> folders;
    // With an error code a failed lookup does not throw; the program folder is then left out and
    // the data folders are still searched.
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error)
        folders.push_back(exe.parent_path().string());
    for (const int id : {kProgramDataFolderA, kProgramDataFolderB}) {
        std::string folder;
        if (GetDataFolderPath(id, folder, false, false))
            folders.push_back(win::ToSystemPath(CString(folder)));
    }
    // The program folder comes first. The first library that opens wins, and one that fails to
    // open is logged before the search goes on.
    for (const std::string& folder : folders) {
        const std::filesystem::path candidate = std::filesystem::path(folder) / name;
        // An empty or relative folder is skipped, because the path would otherwise depend on the
        // current working directory.
        if (!candidate.is_absolute() || !std::filesystem::is_regular_file(candidate, error))
            continue;
        vyk::kernel::DynamicLibrary library(candidate.string());
        if (library.IsOpen()) {
            VLog::Print(VLog::Info, "Loaded %s from %s", dllName, candidate.string().c_str());
            return library;
        }
        VLog::Print(VLog::Info, "Could not load %s: %s", candidate.string().c_str(), library.Error().c_str());
    }
    VLog::Print(VLog::Info, "%s not found in the program folder or the data folders", dllName);
    return {};
}

ProjRDNAPTRANS::ProjRDNAPTRANS(const CEllipsoid* ellipsoid)
    : ProjStereo(ellipsoid), m_library(LoadProductLibrary("RDNAPTRANS2004.dll"))
{
    // These pointers lead into m_library and are valid only while it stays loaded, so the object
    // has to keep it for its whole life.
    m_bessel2rd = reinterpret_cast<Transform>(m_library.Symbol("TransformBESSEL2RD"));
    m_rd2bessel = reinterpret_cast<Transform>(m_library.Symbol("TransformRD2BESSEL"));
    m_pseudord2rd = reinterpret_cast<Transform>(m_library.Symbol("TransformPSEUDORD2RD"));
    m_rd2pseudord = reinterpret_cast<Transform>(m_library.Symbol("TransformRD2PSEUDORD"));
}

ProjRDNAPTRANS::~ProjRDNAPTRANS() = default;

// Going forward, this turns the plain stereographic result into the final grid; going back, it
// does the opposite. Without the function the point stays unchanged, so the class then behaves
// like ProjStereo.
void ProjRDNAPTRANS::ApplyCorrectionGrid(CGridPoint& point, bool forward) const
{
    const Transform transform = forward ? m_pseudord2rd : m_rd2pseudord;
    if (!transform)
        return;
    // Both outputs start from the input, so a coordinate that the function does not write keeps
    // its value.
    double x = point.Easting;
    double y = point.Northing;
    transform(point.Easting, point.Northing, &x, &y);
    point.Easting = x;
    point.Northing = y;
}

CGridPoint& ProjRDNAPTRANS::Forward(const CGeographicPoint& in, CGridPoint& out) const
{
    ProjStereo::Forward(in, out);
    ApplyCorrectionGrid(out, true);
    return out;
}

CGeographicPoint& ProjRDNAPTRANS::Inverse(const CGridPoint& in, CGeographicPoint& out) const
{
    // The correction has to come off before the stereographic inverse, the reverse of the order in
    // Forward. It is done on a copy because the caller's point is const.
    CGridPoint copy(this);
    copy.Easting = in.Easting;
    copy.Northing = in.Northing;
    copy.Height = in.Height;
    ApplyCorrectionGrid(copy, false);
    return ProjStereo::Inverse(copy, out);
}

// --- ProjTangent ---

ProjTangent::ProjTangent(const CEllipsoid* ellipsoid, double height, double orientation)
    : CProjection(ellipsoid), m_h0(height), m_theta(orientation)
{
}

// Builds unit vectors for east, north and up at the origin, in geocentric axes, and the geocentric
// position of the origin. At latitude 0 and longitude 0 east is (0, 1, 0), north is (0, 0, 1), up
// is (1, 0, 0) and the origin is (nu0 + h0, 0, 0).
void ProjTangent::Setup()
{
    m_sinTheta = std::sin(m_theta);
    m_cosTheta = std::cos(m_theta);
    const double sp = std::sin(m_lat0);
    const double cp = std::cos(m_lat0);
    const double sl = std::sin(m_lon0);
    const double cl = std::cos(m_lon0);
    m_east[0] = -sl;
    m_east[1] = cl;
    m_east[2] = 0.0;
    m_north[0] = -sp * cl;
    m_north[1] = -sp * sl;
    m_north[2] = cp;
    m_up[0] = cp * cl;
    m_up[1] = cp * sl;
    m_up[2] = sp;
    const double nu0 = m_pEllipsoid->Nu(sp);
    m_X0 = (nu0 + m_h0) * cp * cl;
    m_Y0 = (nu0 + m_h0) * cp * sl;
    m_Z0 = ((1.0 - m_pEllipsoid->GetE2()) * nu0 + m_h0) * sp;
}

CGridPoint& ProjTangent::Forward(const CGeographicPoint& in, CGridPoint& out) const
{
    // The point's own ellipsoid takes precedence; the projection's is used only if the point has
    // none.
    const CEllipsoid* ellipsoid = in.GetEllipsoid() ? in.GetEllipsoid() : m_pEllipsoid;
    CGeographicPoint scaled(ellipsoid);
    scaled.Latitude = in.Latitude;
    scaled.Longitude = in.Longitude;
    scaled.Height = in.Height * m_scaleFactor;
    CGeocentricPoint xyz(ellipsoid);
    ellipsoid->GeographicToGeocentric(scaled, xyz);
    const double d[3] = {xyz.X - m_X0, xyz.Y - m_Y0, xyz.Z - m_Z0};
    // The false origin is subtracted here, before rotation and scaling, and Inverse adds it back.
    // With a false easting of 100, no rotation and a scale of 1, the origin gets the easting -100.
    const double e = m_east[0] * d[0] + m_east[1] * d[1] + m_east[2] * d[2] - m_falseEasting;
    const double n = m_north[0] * d[0] + m_north[1] * d[1] + m_north[2] * d[2] - m_falseNorthing;
    const double u = m_up[0] * d[0] + m_up[1] * d[1] + m_up[2] * d[2];
    // At an orientation of 90 degrees the easting becomes -n and the northing e.
    out.Easting = (m_cosTheta * e - m_sinTheta * n) / m_scaleFactor;
    out.Northing = (m_sinTheta * e + m_cosTheta * n) / m_scaleFactor;
    out.Height = u / m_scaleFactor;
    out.SetProjection(this);
    return out;
}

CGeographicPoint& ProjTangent::Inverse(const CGridPoint& in, CGeographicPoint& out) const
{
    // Undoes Forward from its last step back: scale, rotation, false origin, then the axes. The
    // unit vectors are orthogonal, so the same components serve in both directions.
    const double ke = m_scaleFactor * in.Easting;
    const double kn = m_scaleFactor * in.Northing;
    const double e = m_cosTheta * ke + m_sinTheta * kn + m_falseEasting;
    const double n = m_cosTheta * kn - m_sinTheta * ke + m_falseNorthing;
    const double u = m_scaleFactor * in.Height;
    CGeocentricPoint xyz(m_pEllipsoid);
    xyz.X = m_X0 + e * m_east[0] + n * m_north[0] + u * m_up[0];
    xyz.Y = m_Y0 + e * m_east[1] + n * m_north[1] + u * m_up[1];
    xyz.Z = m_Z0 + e * m_east[2] + n * m_north[2] + u * m_up[2];
    CGeographicPoint geo(m_pEllipsoid);
    m_pEllipsoid->GeocentricToGeographic(xyz, geo);
    return FinishInverse(geo.Latitude, geo.Longitude, geo.Height / m_scaleFactor, out);
}

// The plane has one scale and one orientation, so the flags and both points are ignored and the
// arc-to-chord corrections are 0. Null output pointers are skipped.
std::uint32_t ProjTangent::ComputeScaleAndConvergence(std::uint32_t, const CGridPoint&, const CGridPoint&,
                                                      double* lineScale, double* crossScale, double* convergence1,
                                                      double* arcToChord1, double* convergence2,
                                                      double* arcToChord2) const
{
    if (lineScale)
        *lineScale = m_scaleFactor;
    if (crossScale)
        *crossScale = m_scaleFactor;
    if (convergence1)
        *convergence1 = m_theta;
    if (arcToChord1)
        *arcToChord1 = 0.0;
    if (convergence2)
        *convergence2 = m_theta;
    if (arcToChord2)
        *arcToChord2 = 0.0;
    return 243;
}

std::ostream& ProjTangent::Describe(std::ostream& out) const
{
    CProjection::Describe(out);
    out << "MeanSeaLevel height:  " << m_h0 << "\n";
    WriteDms(out, "Grid orientation:     ", 4, m_theta);
    return out;
}

// --- ProjNZMG ---

namespace {

// Coefficients with the lowest power first. A turns a latitude difference into an isometric one
// and D turns it back; B maps the complex geographic value to the grid and C approximates the
// reverse. The pairs belong together: the first entries of A and D, and of B and C, are
// reciprocals.
constexpr double kNzmgA[10] = {0.6399175073, -0.1358797613, 0.063294409, -0.02526853, 0.0117879,
                               -0.0055161,   0.0026906,     -0.001333,   0.00067,     -0.00034};
const std::complex<double> kNzmgB[6] = {{0.7557853228, 0.0},         {0.249204646, 0.003371507},
                                        {-0.001541739, 0.041058560}, {-0.10162907, 0.01727609},
                                        {-0.26623489, -0.36249218},  {-0.6870983, -1.1651967}};
const std::complex<double> kNzmgC[6] = {{1.3231270439, 0.0},         {-0.577245789, -0.007809598},
                                        {0.508307513, -0.112208952}, {-0.15094762, 0.18200602},
                                        {1.01418179, 1.64497696},    {1.9660549, 2.5127645}};
constexpr double kNzmgD[9] = {1.5627014243, 0.5185406398, -0.03333098, -0.1052906, -0.0368594,
                              0.007317,     0.01220,      0.00394,     -0.0013};
// Turns degrees into units of 100000 arc seconds: one degree is 3600 seconds, so 0.036.
constexpr double kNzmgSecondsScale = 0.036;

} // namespace

void ProjNZMG::GeographicToGrid(double lat, double lon, double& easting, double& northing) const
{
    const double dPhi = (lat - m_lat0) * kProjDegPerRad * kNzmgSecondsScale;
    double dPsi = 0.0;
    // Horner's scheme from the highest power down. Multiplying after each addition leaves no
    // constant term, so the origin maps to exactly 0.
    for (int n = 9; n >= 0; --n)
        dPsi = (dPsi + kNzmgA[n]) * dPhi;
    // The real part points north and the imaginary part east, so z.real() feeds the northing and
    // z.imag() the easting.
    const std::complex<double> zeta(dPsi, lon - m_lon0);
    std::complex<double> z(0.0, 0.0);
    for (int n = 5; n >= 0; --n)
        z = (z + kNzmgB[n]) * zeta;
    const double a = m_pEllipsoid->GetA();
    northing = m_falseNorthing + a * z.real();
    easting = m_falseEasting + a * z.imag();
}

void ProjNZMG::GridToGeographic(double easting, double northing, double& lat, double& lon) const
{
    const double a = m_pEllipsoid->GetA();
    const std::complex<double> z((northing - m_falseNorthing) / a, (easting - m_falseEasting) / a);
    std::complex<double> zeta(0.0, 0.0);
    for (int n = 5; n >= 0; --n)
        zeta = (zeta + kNzmgC[n]) * z;
    // Two Newton steps refine the estimate from the C series against the B series used going
    // forward. The usual form, zeta - (f - z) / f', is rearranged here into a single quotient.
    for (int step = 0; step < 2; ++step) {
        std::complex<double> numerator = z;
        std::complex<double> denominator(0.0, 0.0);
        std::complex<double> power(1.0, 0.0); // zeta^(n-1)
        for (int n = 1; n <= 6; ++n) {
            denominator += static_cast<double>(n) * kNzmgB[n - 1] * power;
            // After this line power is zeta^n, which the numerator needs, while the denominator
            // above used zeta^(n-1). For n = 1 the numerator's factor would be 0, so that term is
            // left out.
            power *= zeta;
            if (n >= 2)
                numerator += static_cast<double>(n - 1) * kNzmgB[n - 1] * power;
        }
        zeta = numerator / denominator;
    }
    const double dPsi = zeta.real();
    double dPhi = 0.0;
    for (int n = 8; n >= 0; --n)
        dPhi = (dPhi + kNzmgD[n]) * dPsi;
    lat = m_lat0 + (dPhi / kNzmgSecondsScale) / kProjDegPerRad;
    lon = m_lon0 + zeta.imag();
}

CGridPoint& ProjNZMG::Forward(const CGeographicPoint& in, CGridPoint& out) const
{
    double e = 0.0;
    double n = 0.0;
    GeographicToGrid(in.Latitude, in.Longitude, e, n);
    return FinishForward(e, n, in.Height, out);
}

CGeographicPoint& ProjNZMG::Inverse(const CGridPoint& in, CGeographicPoint& out) const
{
    double e = 0.0;
    double n = 0.0;
    StartInverse(in, e, n);
    double lat = 0.0;
    double lon = 0.0;
    GridToGeographic(e, n, lat, lon);
    return FinishInverse(lat, lon, in.Height, out);
}

// --- ProjRectangular ---

ProjRectangular::ProjRectangular(const CEllipsoid* ellipsoid) : CProjection(ellipsoid) {}

// Setup must follow, since it multiplies m_cosLat1 into the radius. A parallel of 0, or at or
// beyond a pole, falls back to the plain form with a cosine of 1; a cosine of 0 would make Inverse
// divide by zero.
void ProjRectangular::SetStandardParallel(double parallel)
{
    if (parallel == 0.0 || std::fabs(parallel) >= kProjHalfPi) {
        m_variant = 0;
        m_lat1 = 0.0;
        m_cosLat1 = 1.0;
    } else {
        m_variant = 1;
        m_lat1 = parallel;
        m_cosLat1 = std::cos(parallel);
    }
}

// Zero, negative and NaN values are ignored and the previous radius stays.
void ProjRectangular::SetRadius(double radius)
{
    if (radius > 0.0)
        m_R = radius;
}

void ProjRectangular::Setup()
{
    m_Rk0 = m_R * m_scaleFactor;
    m_Rk0CosLat1 = m_Rk0 * m_cosLat1;
}

const char* ProjRectangular::GetName() const
{
    // The literal is split after the escape because the following e is a hex digit and would
    // otherwise be read as part of it. The name holds a single byte for the accented letter, so it
    // is not valid UTF-8.
    return m_variant == 1 ? "Equirectangular (Spherical Earth)"
                          : "Plate Carr\xE9"
                            "e (Spherical Earth)";
}

CGridPoint& ProjRectangular::Forward(const CGeographicPoint& in, CGridPoint& out) const
{
    // With a standard parallel of 60 degrees one radian of longitude is half as long on the grid
    // as one radian of latitude.
    return FinishForward(m_falseEasting + DeltaLambda(in.Longitude) * m_Rk0CosLat1,
                         m_falseNorthing + (in.Latitude - m_lat0) * m_Rk0, in.Height, out);
}

CGeographicPoint& ProjRectangular::Inverse(const CGridPoint& in, CGeographicPoint& out) const
{
    double e = 0.0;
    double n = 0.0;
    StartInverse(in, e, n);
    return FinishInverse((n - m_falseNorthing) / m_Rk0 + m_lat0, (e - m_falseEasting) / m_Rk0CosLat1 + m_lon0,
                         in.Height, out);
}

std::ostream& ProjRectangular::Describe(std::ostream& out) const
{
    CProjection::Describe(out);
    WriteDms(out, "Reference latitude:   ", 1, m_lat1);
    out << "Radius earth sphere:  " << m_R << "\n";
    return out;
}
