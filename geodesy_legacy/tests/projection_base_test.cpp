// The projection base (numeric queries, description), grid points and the
// default projection, the local grid, the factory and the RD projection with
// its outside library.
#include "core/vlog.h"
#include "core/vlog_listen.h"
#include "geo2/catalogue/tests/catalogue_environment.h"
#include "geodesy_legacy/local_grid.h"
#include "geodesy_legacy/proj_stereo.h"
#include "geodesy_legacy/proj_tm.h"
#include "geodesy_legacy/projection_factory.h"
#include "settings/data_folders.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace projection_base_test {

constexpr double kDeg = 0.017453292519943295;

// Comes back by value. The tests keep it in a local variable, because projections and points are
// given its address.
CEllipsoid Wgs84()
{
    return CEllipsoid("WGS 84", 6378137.0, 0.0, 298.257223563, 1.0, 1.0);
}

// Takes ownership of the raw pointer from the factory, which is null for an unknown type. The
// order differs from that of CreateProjection: the parameter array comes before the local grid
// type here. References to arrays let callers pass brace lists and make the compiler reject lists
// that are too long.
std::unique_ptr<CProjection> Make(int type, const CEllipsoid& ellipsoid, const double (&p)[7], int localType = 0,
                                  const double (&r)[12] = {}, int optionId = 0, int optionType = 0)
{
    return std::unique_ptr<CProjection>(CreateProjection(type, localType, optionId, optionType, p, r, &ellipsoid));
}

// The order is latitude and longitude of the origin in radians, false easting, false northing,
// scale factor, then two further values that depend on the type.
const double kUtm31[7] = {0.0, 3.0 * kDeg, 500000.0, 0.0, 0.9996, 0.0, 0.0};

CGeographicPoint At(const CEllipsoid& ellipsoid, double latDeg, double lonDeg, double height = 0.0)
{
    CGeographicPoint point(latDeg * kDeg, lonDeg * kDeg, height);
    point.SetEllipsoid(&ellipsoid);
    return point;
}

TEST(ProjectionBase, NumericQueries)
{
    const CEllipsoid wgs84 = Wgs84();
    const auto utm = Make(1, wgs84, kUtm31);
    CGridPoint p1(utm.get());
    CGridPoint p2(utm.get());
    utm->Forward(At(wgs84, 51.5, 3.5), p1);
    utm->Forward(At(wgs84, 51.6, 3.7), p2);
    // The value -7 marks outputs that the call leaves alone, since no scale or small angle here
    // could equal it.
    double values[6] = {-7, -7, -7, -7, -7, -7};
    // The mask asks for bits 0x10 and 0x20, and the result adds 0x01: the line scale in the first
    // output is computed along with them. The second and fifth outputs were not asked for and keep
    // their -7.
    EXPECT_EQ(utm->ComputeScaleAndConvergence(0x30, p1, p2, &values[0], &values[1], &values[2], &values[3], &values[4],
                                              &values[5]),
              0x31u);
    // The line scale lies close to the mean of the scales at its two ends, which is precise enough
    // here for a tolerance of 1e-6.
    EXPECT_NEAR(values[0], (utm->GetPointScale(At(wgs84, 51.5, 3.5)) + utm->GetPointScale(At(wgs84, 51.6, 3.7))) / 2,
                1e-6);
    EXPECT_EQ(values[1], -7);
    // The convergence belongs to the first point. It is about 0.5 degrees times the sine of 51.5
    // degrees, so 0.39 degrees or 0.0068 radians.
    EXPECT_NEAR(values[2], utm->GetConvergence(At(wgs84, 51.5, 3.5)), 1e-6);
    EXPECT_LT(std::fabs(values[3]), 1e-5); // arc-to-chord over 20 km
    EXPECT_EQ(values[4], -7);

    // An empty mask yields 0 and allows null for the outputs that nobody asked for.
    EXPECT_EQ(utm->ComputeScaleAndConvergence(0, p1, p2, &values[0], nullptr, nullptr, nullptr, nullptr, nullptr), 0u);
    // A line between equal points has no direction and no length, so nothing is computed whatever
    // the mask asks. GetLineScale must still return a number and gives 1.
    EXPECT_EQ(utm->ComputeScaleAndConvergence(0xB3, p1, p1, &values[0], &values[1], &values[2], &values[3], &values[4],
                                              &values[5]),
              0u);
    EXPECT_EQ(utm->GetLineScale(p1, p1), 1.0);
    // A short line takes the midpoint form; both forms agree with the point scale.
    CGridPoint near = p1;
    near.Easting += 30.0;
    EXPECT_NEAR(utm->GetLineScale(p1, near), utm->GetPointScale(At(wgs84, 51.5, 3.5)), 1e-7);
    double cross = 0.0;
    EXPECT_EQ(utm->ComputeScaleAndConvergence(0x02, p1, p2, nullptr, &cross, nullptr, nullptr, nullptr, nullptr),
              0x02u);
    // This compares with the line scale from the first call, so it relies on the two calls that
    // returned 0 having left values[0] as it was.
    EXPECT_NEAR(cross, values[0], 1e-5);
    // The same parameters under Mercator give -999, the answer for a projection without zones. For
    // the other one, (3 + 180) / 6 = 30.5 falls in zone 31.
    EXPECT_EQ(Make(7, wgs84, kUtm31)->GetZone(), -999);
    EXPECT_EQ(utm->GetZone(), 31);
}

TEST(ProjectionBase, DescriptionLines)
{
    const CEllipsoid wgs84 = Wgs84();
    const auto utm = Make(1, wgs84, kUtm31);
    // A new stream has the default number format, which the expected 500000 and 0.9996 need.
    // Writing a grid point leaves fixed notation with four decimals on its stream, as the next
    // test shows.
    std::ostringstream text;
    text << *utm;
    EXPECT_EQ(text.str(), "Projection:           Universal Transverse Mercator (North Hemisphere)\n"
                          "Ellipsoid:            WGS 84\n"
                          "Latitude of origin:    0:00:00.0000N\n"
                          "Longitude of origin:    3:00:00.0000E\n"
                          "False Easting:        500000\n"
                          "False Northing:       0\n"
                          "Scale factor:         0.9996\n");
}

TEST(GridPoint, DefaultProjectionConversionsAndDescription)
{
    const CEllipsoid wgs84 = Wgs84();
    // Allocated with plain new because InitDefaultProjection takes it over on success. The refused
    // second one stays with its unique_ptr.
    auto* first = new ProjTM(&wgs84, 1);
    first->m_lon0 = 3.0 * kDeg;
    first->m_falseEasting = 500000.0;
    first->m_scaleFactor = 0.9996;
    // Setup follows the assignments because it prepares the projection from these fields.
    first->Setup();
    ASSERT_TRUE(InitDefaultProjection(first));
    auto second = std::make_unique<ProjTM>(&wgs84, 0);
    // A default that is already set is not replaced; it has to be released first.
    EXPECT_FALSE(InitDefaultProjection(second.get()));
    EXPECT_EQ(g_DefaultProjection, first);

    CGeographicPoint geo = At(wgs84, 51.5, 3.5, 12.0);
    geo.SetName("Tower");
    // The constructor has no projection argument, so it projects with the global default and also
    // copies name and height.
    const CGridPoint made(geo);
    EXPECT_EQ(made.GetProjection(), first);
    EXPECT_STREQ(made.GetName(), "Tower");
    EXPECT_NEAR(made.Easting, 534706.271565, 1e-4);
    EXPECT_EQ(made.Height, 12.0);
    // The assignment keeps the target's projection.
    CGridPoint assigned(second.get());
    second->Setup();
    assigned = geo;
    EXPECT_EQ(assigned.GetProjection(), second.get());
    CGridPoint direct(second.get());
    second->Forward(geo, direct);
    // Exact equality is right here, since both points come from the same projection and the same
    // input.
    EXPECT_EQ(assigned.Easting, direct.Easting);
    EXPECT_EQ(assigned.Northing, direct.Northing);

    const CGeographicPoint back(made);
    // An angle of 1e-11 radians is about 0.06 mm on the ground.
    EXPECT_NEAR(back.Latitude, 51.5 * kDeg, 1e-11);
    EXPECT_NEAR(back.Longitude, 3.5 * kDeg, 1e-11);
    EXPECT_STREQ(back.GetName(), "Tower");

    std::ostringstream text;
    text << made;
    EXPECT_NE(text.str().find("Projection: Universal Transverse Mercator (North Hemisphere)\n"), std::string::npos);
    EXPECT_NE(text.str().find("Height:     12.0000\n"), std::string::npos);
    // This empties the text but keeps the format flags, which is what the next check looks at.
    text.str("");
    text << 1.5;
    EXPECT_EQ(text.str(), "1.5000"); // fixed, 4 decimals stay on the stream

    // Points made earlier still refer to the released projection, so none of them is used after
    // this line.
    ReleaseDefaultProjection();
    EXPECT_EQ(g_DefaultProjection, nullptr);
    EXPECT_EQ(CGridPoint().GetProjection(), nullptr);
}

TEST(LocalGrid, PointAndAzimuth)
{
    const CEllipsoid wgs84 = Wgs84();
    // The first three values are the local easting, northing and height of the common point, and
    // those from index 6 its global ones. Index 9 is the rotation in radians.
    const double r[12] = {100.0, 200.0, 5.0, 0.0, 1.0, 1.0, 500000.0, 5700000.0, 2.0, 0.1, 1.0, 1.0};
    const auto local = Make(1, wgs84, kUtm31, 1001, r);
    ASSERT_EQ(local->IsLocalGrid(), 1);
    EXPECT_STREQ(local->GetName(), "Local Grid (Point and Azimuth)");
    EXPECT_EQ(local->IsConformal(), 1);
    CGridPoint north(500000.0, 5700100.0, 2.0);
    local->GridToLocal(north);
    // A point 100 north of the global origin is turned by 0.1 radians: the local offsets are
    // -9.983 and 99.500. GridToLocal changes the point in place and makes the local grid its
    // projection.
    EXPECT_NEAR(north.Easting - 100.0, -100.0 * std::sin(0.1), 1e-9);
    EXPECT_NEAR(north.Northing - 200.0, 100.0 * std::cos(0.1), 1e-9);
    EXPECT_EQ(north.GetProjection(), local.get());
    // This point lies 100 away in the direction of the rotation angle, so it lands exactly on
    // local north at (100, 300). Its height becomes 7 - 2 + 5 = 10.
    CGridPoint along(500000.0 + 100.0 * std::sin(0.1), 5700000.0 + 100.0 * std::cos(0.1), 7.0);
    local->GridToLocal(along);
    EXPECT_NEAR(along.Easting, 100.0, 1e-9);
    EXPECT_NEAR(along.Northing, 300.0, 1e-9);
    EXPECT_NEAR(along.Height, 10.0, 1e-9);
    local->LocalToGrid(along);
    EXPECT_NEAR(along.Easting, 500000.0 + 100.0 * std::sin(0.1), 1e-9);
    EXPECT_NEAR(along.Northing, 5700000.0 + 100.0 * std::cos(0.1), 1e-9);
    EXPECT_NEAR(along.Height, 7.0, 1e-9);

    const CGeographicPoint p = At(wgs84, 51.5, 3.5, 3.0);
    CGridPoint grid(local.get());
    local->Forward(p, grid);
    CGeographicPoint back(&wgs84);
    local->Inverse(grid, back);
    EXPECT_NEAR(back.Latitude, p.Latitude, 1e-11);
    EXPECT_NEAR(back.Longitude, p.Longitude, 1e-11);
    EXPECT_NEAR(back.Height, 3.0, 1e-9);
    const auto utm = Make(1, wgs84, kUtm31);
    // The rotation of the local grid is simply added to the convergence of the projection it
    // wraps.
    EXPECT_NEAR(local->GetConvergence(p), utm->GetConvergence(p) + 0.1, 1e-12);

    std::ostringstream text;
    local->Describe(text);
    for (const char* label : {"Local Grid:           ", "Local Easting:        ", "Global Northing:      ",
                              "Scale height:         ", "Rotation angle:       "}) {
        // Labels are padded to 22 characters so that the values line up with those of the wrapped
        // projection.
        EXPECT_EQ(std::string(label).size(), 22u);
        EXPECT_NE(text.str().find(std::string("\n") + label), std::string::npos) << label;
    }
    // 0.1 radians are 5.7295780 degrees, which is 5 degrees, 43 minutes and 46.4806 seconds.
    EXPECT_NE(text.str().find("Rotation angle:        5:43:46.4806\n"), std::string::npos) << text.str();
}

TEST(LocalGrid, TwoCommonPointsAndNoWrappedProjection)
{
    const CEllipsoid wgs84 = Wgs84();
    // 100 apart locally, 50 apart globally; the second heights are ignored.
    const double r[12] = {0.0, 0.0, 10.0, 0.0, 100.0, 999.0, 500000.0, 5700000.0, 4.0, 500000.0, 5700050.0, -5.0};
    const auto made = Make(1, wgs84, kUtm31, 1002, r);
    auto* local = dynamic_cast<CLocalGrid*>(made.get());
    ASSERT_NE(local, nullptr);
    EXPECT_STREQ(local->GetName(), "Local Grid (Two Common Points)");
    EXPECT_EQ(local->GetMeanScale(), 2.0);
    EXPECT_EQ(local->GetScaleH(), 1.0);
    const auto utm = Make(1, wgs84, kUtm31);
    const CGeographicPoint p = At(wgs84, 51.5, 3.5);
    EXPECT_NEAR(local->GetPointScale(p), 2.0 * utm->GetPointScale(p), 1e-12);
    CGridPoint a(500000.0, 5700000.0, 0.0), b(500300.0, 5700400.0, 0.0);
    a.SetProjection(utm.get());
    b.SetProjection(utm.get());
    EXPECT_NEAR(local->GetLineScale(a, b), 2.0 * utm->GetLineScale(a, b), 1e-12);
    CGridPoint h(500000.0, 5700000.0, 100.0);
    local->GridToLocal(h);
    // The scale of 2 does not touch heights: the first point alone gives 100 + 10 - 4 = 106.
    EXPECT_NEAR(h.Height, 100.0 + 10.0 - 4.0, 1e-12);

    // Without a wrapped projection both directions write zeros instead of leaving the old values.
    // That is why the targets start with numbers other than zero.
    CLocalGrid bare(&wgs84);
    CGridPoint out(1.0, 2.0, 3.0);
    bare.Forward(p, out);
    EXPECT_EQ(out.Easting, 0.0);
    EXPECT_EQ(out.Northing, 0.0);
    EXPECT_EQ(out.Height, 0.0);
    EXPECT_EQ(out.GetProjection(), &bare);
    CGeographicPoint geo(0.5, 0.5, 0.5);
    bare.Inverse(out, geo);
    EXPECT_EQ(geo.Latitude, 0.0);
    EXPECT_EQ(geo.Longitude, 0.0);
    EXPECT_EQ(geo.Height, 0.0);
    EXPECT_EQ(bare.IsConformal(), 0);
    EXPECT_STREQ(bare.GetName(), "N/A");
}

TEST(ProjectionFactory, TypesNamesAndCorrectionGrids)
{
    const CEllipsoid wgs84 = Wgs84();
    const double p[7] = {0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0};
    EXPECT_STREQ(Make(3, wgs84, p)->GetName(), "Transverse Mercator (North Orientated)");
    EXPECT_STREQ(Make(4, wgs84, p)->GetName(), "Transverse Mercator (North Orientated)");
    // Types 0 and 24 lie just outside the known range, and the factory answers with null.
    EXPECT_EQ(Make(0, wgs84, p), nullptr);
    EXPECT_EQ(Make(24, wgs84, p), nullptr);
    for (const int type : {15, 16}) {
        const auto rect = Make(type, wgs84, {0.0, 0.0, 0.0, 0.0, 1.0, 0.5, 0.0});
        ASSERT_NE(dynamic_cast<ProjRectangular*>(rect.get()), nullptr);
        EXPECT_STREQ(rect->GetName(), "Equirectangular (Spherical Earth)");
    }
    const struct
    {
        int type;
        const char* name;
    } names[] = {{1, "Universal Transverse Mercator (North Hemisphere)"},
                 {5, "Lambert Conic Conformal (One Standard Parallel)"},
                 {6, "Lambert Conic Conformal (Two Standard Parallels)"},
                 {7, "Mercator"},
                 {8, "Cassini-Soldner"},
                 {10, "North Polar Stereographic"},
                 {11, "New Zealand Map Grid"},
                 {12, "Tangent Plane"},
                 {17, "American Polyconic"},
                 {18, "Lambert Azimuthal Equal Area"},
                 {19, "Albers Equal Area"},
                 {20, "Lambert Conic Conformal (1SP West Orientated)"},
                 {21, "Lambert Conic Conformal (2SP Belgium)"},
                 {22, "Lambert Conic Conformal (2SP Michigan)"},
                 {23, "Transverse Mercator (South Orientated)"}};
    for (const auto& n : names)
        EXPECT_STREQ(Make(n.type, wgs84, {0.1, 0.1, 0, 0, 1, 0.2, 0.3})->GetName(), n.name) << n.type;
    // Michigan converts with its own scale whatever the definition gives.
    EXPECT_EQ(Make(22, wgs84, {0.1, 0.1, 0, 0, 0.5, 0.2, 0.3})->m_scaleFactor, 1.0000382);

    // Type 14 gets no correction grid even though an option id and type are passed.
    const auto rd = Make(14, wgs84, {0.9, 0.1, 0, 0, 1, 0, 0}, 0, {}, 5, 16);
    EXPECT_EQ(rd->GetCorrectionGrid(), nullptr);
    // An id without a grid file costs only the grid; the projection is still created.
    const auto noFile = Make(1, wgs84, kUtm31, 0, {}, 987654, 16);
    EXPECT_EQ(noFile->GetCorrectionGrid(), nullptr);
}

// Collects the logger's entries while it lives.
class LogCapture
{
public:
    LogCapture()
    {
        // The setters return the former level and flags, which the destructor puts back, so later
        // tests log as before.
        m_level = VLog::SetLevel(4);
        m_flags = VLog::SetFlags(VLog::GetFlags() | VLog::OutputSignal);
        m_connection = VLog::Listen([this](const CVYKTime&, VLog::eSeverity severity, const std::string& text) {
            // The listener can run on whichever thread writes the log, so the list is guarded here
            // and in Count.
            std::lock_guard lock(m_mutex);
            m_entries.push_back({severity, text});
        });
    }
    ~LogCapture()
    {
        // Disconnecting comes first, so no entry arrives while the settings are restored and the
        // members go away.
        m_connection.disconnect();
        VLog::SetFlags(m_flags);
        VLog::SetLevel(m_level);
    }
    int Count(VLog::eSeverity severity, const std::string& part)
    {
        std::lock_guard lock(m_mutex);
        return static_cast<int>(std::count_if(m_entries.begin(), m_entries.end(), [&](const auto& entry) {
            return entry.first == severity && entry.second.find(part) != std::string::npos;
        }));
    }

private:
    std::mutex m_mutex;
    std::vector<std::pair<VLog::eSeverity, std::string>> m_entries;
    VLog::Connection m_connection;
    int m_level = 0;
    int m_flags = 0;
};

TEST(ProjRDNAPTRANS, TheOutsideLibraryRefinesTheStereographicOrIsMissed)
{
    Vyk::geo2::test::catalogue_test_root();
    const CEllipsoid bessel("Bessel 1841", 6377397.155, 0.0, 299.1528128, 1.0, 1.0);
    const double p[7] = {52.1561605555556 * kDeg, 5.38763888888889 * kDeg, 155000.0, 463000.0, 0.9999079, 0, 0};
    const CGeographicPoint point = [&] {
        CGeographicPoint g(53.0 * kDeg, 6.0 * kDeg, 0.0);
        g.SetEllipsoid(&bessel);
        return g;
    }();
    // The plain stereographic with the same parameters is the reference: the RD projection must
    // equal it without the library and differ by fixed amounts with it.
    const auto stereo = Make(10, bessel, p);
    CGridPoint plain(stereo.get());
    stereo->Forward(point, plain);

    std::string folder;
    GetDataFolderPath(23, folder, true, false);
    // The folder can come back with backslashes, which are ordinary characters in a Linux file
    // name and not separators.
    std::replace(folder.begin(), folder.end(), '\\', '/');
    boost::filesystem::create_directories(folder);
    const boost::filesystem::path installed = boost::filesystem::path(folder) / "RDNAPTRANS2004.so";
    // Removes what an interrupted run may have left; a file that is not there is no error.
    boost::filesystem::remove(installed);
    {
        // The listener must exist before the projection, because the library is looked for while
        // the projection is created.
        LogCapture log;
        const auto rd = Make(14, bessel, p);
        EXPECT_EQ(log.Count(VLog::Info, "RDNAPTRANS2004"), 1);
        EXPECT_FALSE(dynamic_cast<ProjRDNAPTRANS&>(*rd).HasLibrary());
        CGridPoint grid(rd.get());
        rd->Forward(point, grid);
        EXPECT_NEAR(grid.Easting, plain.Easting, 1e-9);
        EXPECT_NEAR(grid.Northing, plain.Northing, 1e-9);
        EXPECT_STREQ(rd->GetName(), "Oblique Stereographic");
    }

    const boost::filesystem::path stub =
        boost::filesystem::read_symlink("/proc/self/exe").parent_path() / "libgeodesy_legacy_rd_stub.so";
    ASSERT_TRUE(boost::filesystem::exists(stub)) << stub;
    boost::filesystem::copy_file(stub, installed, boost::filesystem::copy_options::overwrite_existing);
    {
        LogCapture log;
        const auto rd = Make(14, bessel, p);
        EXPECT_TRUE(dynamic_cast<ProjRDNAPTRANS&>(*rd).HasLibrary());
        // The message keeps the .dll name although the file loaded here ends in .so.
        EXPECT_EQ(log.Count(VLog::Info, "Loaded RDNAPTRANS2004.dll"), 1);
        CGridPoint grid(rd.get());
        rd->Forward(point, grid);
        // The offsets 10.5 and -20.25 are those of the stub, so they show that the result passed
        // through the library. Inverse has to take them off again.
        EXPECT_NEAR(grid.Easting, plain.Easting + 10.5, 1e-9);
        EXPECT_NEAR(grid.Northing, plain.Northing - 20.25, 1e-9);
        CGeographicPoint back(&bessel);
        rd->Inverse(grid, back);
        EXPECT_NEAR(back.Latitude, point.Latitude, 2e-11);
        EXPECT_NEAR(back.Longitude, point.Longitude, 2e-11);
    }
    // The projection using the library went out of scope with the block above. Removing the file
    // keeps other tests from finding the stub.
    boost::filesystem::remove(installed);
}

} // namespace projection_base_test
