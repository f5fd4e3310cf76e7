// The project-file reader behind geo2::resolve_crs_text: project databases
// written by the project database library, read back into a geo2 system whose
// grid agrees with the older library's own projection and transformer.
#include "core/angle_text.h"
#include "core/unicode.h"
#include "core/vlog.h"
#include "geo2/catalogue/crs_text.h"
#include "geo2/catalogue/geo2_transformation_helper.h"
#include "geo2/manager/coordinate_manager.h"
#include "geo2/manager/coordinate_transform.h"
#include "geodesy_legacy/datum_trafo.h"
#include "geodesy_legacy/geo_points.h"
#include "geodesy_legacy/geodetic_setup.h"
#include "geodesy_legacy/project_crs_reader.h"
#include "geodesy_legacy/projection.h"
#include "geodesy_legacy/projection_factory.h"
#include "geodesy_legacy/tests/grid_folder_fixture.h"
#include "geodesy_legacy/tests/setup_project.h"
#include "platform/mfc/cfile.h"
#include "projdb/record_catalogue.h"

#include "geodesy_legacy/tests/legacy_test_support.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace project_crs_reader_test {

using namespace legacy_test;

// The logger's Info lines while it lives.
class InfoLines : public legacy_test::logged_lines
{
public:
    InfoLines() : logged_lines(VLog::Info) {}
    // Counts lines, not hits: a line that holds the text twice still adds one. The tests compare
    // the result with 1, so a missing message and a repeated one both fail.
    int Count(const std::string& part)
    {
        int count = 0;
        for (const auto& line : Texts())
            count += line.find(part) != std::string::npos ? 1 : 0;
        return count;
    }
};

// Gives each test its own folder on disk, released process-wide defaults and an installed project
// reader. The reader is a global hook behind resolve_crs_text, so a test that calls
// resolve_crs_text on a project file belongs in this fixture.
class ProjectCrsReader : public grid_folder_fixture
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so its surroundings exist for as
        // long as this class uses them.
        grid_folder_fixture::SetUp();
        // The percent signs are replaced by random hexadecimal digits, so test processes running
        // at the same time do not share a folder.
        folder_ = boost::filesystem::temp_directory_path() /
                  boost::filesystem::unique_path("project-crs-%%%%-%%%%-%%%%");
        boost::filesystem::create_directories(folder_);
        // The default ellipsoid and projection are global. A default left behind by an earlier
        // test in the same process would otherwise still be in force here.
        ReleaseDefaultEllipsoid();
        ReleaseDefaultProjection();
        RegisterProjectCrsReader();
    }
    void TearDown() override
    {
        // An empty function takes the reader out again, so the registration does not outlive the
        // test that needed it.
        Vyk::geo2::register_project_crs_reader({});
        ReleaseDefaultEllipsoid();
        ReleaseDefaultProjection();
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not turn a passed test into a failed one.
        boost::system::error_code ignored;
        boost::filesystem::remove_all(folder_, ignored);
        grid_folder_fixture::TearDown();
    }

    // A project database file holding the header list.
    std::u16string SaveProject(CHdrList& headers, const std::string& name)
    {
        // Two calls with the same name in one test write the same file. modeCreate truncates what
        // is there, so the later project replaces the earlier one.
        const std::string path = (folder_ / name).string();
        CFile file;
        // The checks in this helper are EXPECT and not ASSERT, because ASSERT returns without a
        // value and so compiles only in functions returning void.
        EXPECT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
        // Four bytes holding the value 1 stand in front of the header list. LoadProject hands the
        // file to Load from its first byte, so Load meets this number itself and the caller must
        // not skip it.
        const std::int32_t blocks = 1;
        file.Write(&blocks, 4);
        EXPECT_TRUE(headers.Save(file, 0));
        // Closing here puts the whole content on disk before the caller opens the same path for
        // reading.
        file.Close();
        return Utf8ToWide(path);
    }

    // Reads a saved file back for the older transformer. The result is false both when the file
    // cannot be opened and when Load refuses its content; the destructor of CFile closes the file
    // on either path.
    static bool LoadProject(const std::u16string& path, CHdrList& headers)
    {
        CFile file;
        if (!file.Open(WideToUtf8(path).c_str(), CFile::modeRead))
            return false;
        return headers.Load(file, 0, 0);
    }

    boost::filesystem::path folder_;
};

// Ten points around (latitude, longitude) in degrees.
std::vector<std::pair<double, double>> PointsAround(double latitude, double longitude)
{
    // The points form two runs of five. The latitude offset goes from -1.4 to 1.4 in steps of 0.7,
    // and the longitude offset from -0.45 to 1.62, so the points are not centred in longitude.
    // Around (52, 4) the first is (50.6, 3.55) and the last (53.4, 5.62). A centre needs more than
    // 1.4 degrees of distance from a pole.
    std::vector<std::pair<double, double>> points;
    // Both i % 5 and i / 5 are integer operations: i = 7 gives row 2 and run 1, so offsets 0.0 and
    // 0.9 - 0.45 + 0.91 = 1.36.
    for (int i = 0; i < 10; ++i)
        points.emplace_back(latitude + 0.7 * (i % 5) - 1.4, longitude + 0.9 * (i / 5) - 0.45 + 0.13 * i);
    return points;
}

// Checks the two ways out of the reader against one older transformer: the text given to the
// helper, starting from positions on the survey datum, and the manager filled by ReadProjectCrs,
// starting from WGS 84 positions.
TEST_F(ProjectCrsReader, Utm31ProjectDatabaseGivesTheTransformersGridAndItsWgs84Link)
{
    CHdrList headers;
    AddEndToEndProject(headers);
    const std::u16string path = SaveProject(headers, "utm31.db");

    const std::string text = Vyk::geo2::resolve_crs_text(path, 0);
    ASSERT_FALSE(text.empty());
    // The searched text stops after the third shift without a closing bracket, so it leaves open
    // how the remaining link values are written.
    EXPECT_NE(text.find("TOWGS84[-87,-98,-121"), std::string::npos) << text;
    // This is the semi-major axis of International 1924 in metres, so the survey ellipsoid must
    // have come through as well as the shift.
    EXPECT_NE(text.find("6378388"), std::string::npos) << text;

    Vyk::geo2::Geo2TransformationHelper helper;
    ASSERT_TRUE(helper.Init(text)) << text;
    // The transformer works on a newly built list, so nothing that saving did to the first one can
    // influence the comparison.
    CHdrList again;
    AddEndToEndProject(again);
    CDatumTrafo trafo(&again, nullptr, -1, -1, 0);
    // State 2 goes with a survey datum apart from WGS 84. The test over the projection kinds
    // expects 1, because there the survey datum is WGS 84 itself.
    ASSERT_EQ(trafo.GetState(), 2);
    for (const auto& [lat, lon] : PointsAround(52.0, 4.0)) {
        SCOPED_TRACE(testing::Message() << lat << " " << lon);
        // Convert works in place: latitude and longitude in degrees go in, easting and northing
        // come out in p[0] and p[1]. The array must therefore be filled anew for each call.
        double p[3] = {lat, lon, 0.0};
        trafo.Convert(p, 0, 1, 0, 0, false);
        // The helper takes longitude before latitude, the reverse of the array above. Swapped
        // values would still be numbers it accepts, but at another place on the earth.
        const SectionPoint grid = helper.Transform({lon, lat, 0.0, 0.0});
        EXPECT_NEAR(grid.x, p[0], 1e-3);
        EXPECT_NEAR(grid.y, p[1], 1e-3);
    }

    // WGS 84 positions reach the same grid through the datum's link.
    Vyk::geo2::coordinate_manager manager;
    // Reads the file straight into a manager without going through the text. The manager is
    // declared before the transform attached to it, so it is destroyed after it.
    ASSERT_TRUE(ReadProjectCrs(path, manager));
    Vyk::geo2::coordinate_transform fromWgs84;
    fromWgs84.attach_manager(manager);
    ASSERT_TRUE(fromWgs84.set_wgs84_to_grid());
    for (const auto& [lat, lon] : PointsAround(52.0, 4.0)) {
        SCOPED_TRACE(testing::Message() << lat << " " << lon);
        double p[3] = {lat, lon, 0.0};
        // The fourth argument is -2 here and 0 in the loop above. With -2 the position counts as
        // WGS 84 and is shifted to the survey datum before it is projected.
        trafo.Convert(p, 0, 1, -2, 0, false);
        const Vyk::geo2::point3 grid = fromWgs84.transform({lon, lat, 0.0});
        EXPECT_NEAR(grid.x, p[0], 1e-3);
        EXPECT_NEAR(grid.y, p[1], 1e-3);
        // The height is compared too, because a shift between two ellipsoids changes it. The first
        // loop stays on one datum and compares the plane coordinates alone.
        EXPECT_NEAR(grid.z, p[2], 1e-3);
    }
}

// Each refusal must come back as an empty text and not as an exception, whether the file is
// unreadable as a project or holds a setup that cannot be expressed.
TEST_F(ProjectCrsReader, WhatIsNoProjectDatabaseOrHasNoCounterpartGivesNothing)
{
    const std::string notDatabase = (folder_ / "notes.db").string();
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the reader opens the file.
    std::ofstream(notDatabase) << "not a project database at all";
    EXPECT_EQ(Vyk::geo2::resolve_crs_text(Utf8ToWide(notDatabase), 0), "");

    // A refused build (no survey datum).
    CHdrList noDatum;
    // WGS 84 gets id 2 and nothing gets id 1, the id under which the other projects in this file
    // hold their survey datum.
    AddWgs84(noDatum, 2);
    AddUtm31(noDatum);
    EXPECT_EQ(Vyk::geo2::resolve_crs_text(SaveProject(noDatum, "nodatum.db"), 0), "");

    // The RD projection has no counterpart here: one Info line says so.
    CHdrList tangent;
    AddIntl1924(tangent, 1);
    AddProjection(tangent, 14, "RD");
    const std::u16string tangentPath = SaveProject(tangent, "tangent.db");
    // The listener starts after the file has been saved, so the count below covers the reading
    // alone.
    InfoLines lines;
    EXPECT_EQ(Vyk::geo2::resolve_crs_text(tangentPath, 0), "");
    EXPECT_EQ(lines.Count("projection of type 14"), 1);

    // A Molodensky shift to WGS 84 neither.
    CHdrList molodensky;
    AddEndToEndProject(molodensky);
    // Overwrites one field, at offset 20 of the 88-byte transformation record, in a project that
    // otherwise equals the one the first test reads with success. The changed field alone
    // therefore causes the refusal.
    legacy_test::project_rb::WriteInt32({molodensky.GetRecord(206, 1), 88}, 20, 1);
    EXPECT_EQ(Vyk::geo2::resolve_crs_text(SaveProject(molodensky, "molodensky.db"), 0), "");
}

// A project's projection records (16 and the parameter record of its type)
// holding p1 to p7: angles in degrees, p6 and p7 of the oblique Mercator as
// degrees, the other values as they are.
void AddProjectionRecords(CHdrList& list, std::int32_t type, const double p[7])
{
    // Says where one of the seven parameters lives inside the parameter record of a projection. A
    // value-initialised Place has kind 0, and the write loop skips it.
    struct Place
    {
        char kind; // 'a' angle record, 'v' value, 0 none
        int offset;
    };
    // Joins the number of the parameter record with the places of p1 to p7 in it. Several
    // projection types share one record layout, so the switch below groups them.
    struct Row
    {
        int recId;
        Place p[7];
    };
    Row row{};
    switch (type) {
    case 1: case 2: case 3: case 4: case 23:
        // In each layout the false northing p4 lies 8 bytes before the false easting p3, and the
        // scale p5 8 bytes after it. In record 17 these are offsets 40, 48 and 56. Writing them in
        // the order of p would swap the false origin.
        row = {17, {{'a', 4}, {'a', 20}, {'v', 48}, {'v', 40}, {'v', 56}, {}, {}}};
        break;
    case 7: case 11: case 17: row = {18, {{'a', 0}, {'a', 16}, {'v', 40}, {'v', 32}, {'v', 48}, {}, {}}}; break;
    case 5: case 6: case 8: case 19: case 20: case 21: case 22:
        // Here the two standard parallels p6 and p7 come first, at 0 and 16, and the angles of the
        // origin follow at 32 and 48.
        row = {19, {{'a', 32}, {'a', 48}, {'v', 72}, {'v', 64}, {'v', 80}, {'a', 0}, {'a', 16}}};
        break;
    case 9: case 13: row = {20, {{'a', 0}, {'a', 16}, {'v', 88}, {'v', 80}, {'v', 96}, {'v', 64}, {'v', 72}}}; break;
    case 12: row = {21, {{'a', 0}, {'a', 16}, {'v', 56}, {'v', 48}, {'v', 64}, {'v', 32}, {'v', 40}}}; break;
    case 10: case 14: case 18: row = {22, {{'a', 0}, {'a', 16}, {'v', 40}, {'v', 32}, {'v', 48}, {'a', 56}, {}}}; break;
    case 15: case 16: row = {237, {{'a', 0}, {'a', 16}, {'v', 40}, {'v', 32}, {'v', 48}, {'a', 56}, {'v', 88}}}; break;
    default: break;
    }
    AddProjection(list, type, "Project grid");
    // The database refuses a file whose fixed-size records have another size.
    const auto r = ProjectRecord(list, row.recId, GetRecordSize(row.recId));
    // Parameters without a place in the chosen record are dropped silently, so a nonzero p6 for a
    // type on record 17 has no effect on the file.
    for (int i = 0; i < 7; ++i) {
        if (row.p[i].kind == 'v') {
            project_rb::WriteDouble(r, row.p[i].offset, p[i]);
        } else if (row.p[i].kind == 'a') {
            int d = 0, m = 0;
            float sec = 0.0f;
            char letter = 0;
            // The flag is false for p2 alone, which is the longitude of the origin; p1, p6 and p7
            // are latitudes when they are stored as angles. Seconds pass through a float, whose
            // steps just below 60 are about 4e-6, or roughly 0.1 mm on the ground.
            DegreesToDmsParts(p[i], i != 1, d, m, sec, letter);
            WriteAngle(r, row.p[i].offset, d, m, sec, letter);
        }
    }
}

// A project database file with a WGS 84 survey datum for each projection
// kind: the grid of the text it gives agrees with the older transformer's
// grid read from the same file; the kinds without counterpart give nothing
// and one Info line.
TEST_F(ProjectCrsReader, EveryProjectionKindAsAProjectDatabase)
{
    struct Case
    {
        // Angles in p are degrees here, since AddProjectionRecords splits them into degrees,
        // minutes and seconds. The table of the ProjectSetupWkt test further down holds radians
        // instead.
        std::int32_t type;
        double p[7];
        double lat, lon;
    };
    // A type appears more than once where its parameters select another form. Type 10 has an
    // oblique origin at 52.156 and polar ones at 90 and -90, and the polar ones are given either
    // by a scale factor such as 0.994 or by a parallel of 71 degrees in p6.
    const Case mapped[] = {
        {1, {0.0, 3.0, 500000.0, 0.0, 0.9996, 0.0, 0.0}, 52.0, 4.0},
        {2, {0.0, 147.0, 500000.0, 10000000.0, 0.9996, 0.0, 0.0}, -38.0, 146.0},
        {3, {49.0, -2.0, 400000.0, -100000.0, 0.9996012717, 0.0, 0.0}, 53.0, -1.0},
        {4, {0.0, 9.0, 3500000.0, 0.0, 1.0, 0.0, 0.0}, 50.0, 9.5},
        {23, {0.0, 29.0, 0.0, 0.0, 1.0, 0.0, 0.0}, -27.0, 28.5},
        {5, {18.0, -77.0, 250000.0, 150000.0, 1.0, 18.0, 0.0}, 17.5, -76.5},
        {6, {27.833333, -99.0, 600000.0, 4000000.0, 1.0, 28.383333, 30.283333}, 29.0, -97.0},
        {7, {0.0, 110.0, 3900000.0, 900000.0, 0.997, 0.0, 0.0}, -3.0, 120.0},
        {8, {10.441666, -61.333333, 86501.46, 65379.0, 1.0, 0.0, 0.0}, 10.5, -61.2},
        {10, {52.15616056, 5.38763889, 155000.0, 463000.0, 0.9999079, 0.0, 0.0}, 52.5, 5.0},
        {10, {90.0, 0.0, 2000000.0, 2000000.0, 0.994, 0.0, 0.0}, 80.0, 20.0},
        {11, {-41.0, 173.0, 2510000.0, 6023150.0, 1.0, 0.0, 0.0}, -40.0, 175.0},
        {17, {0.0, -54.0, 5000000.0, 10000000.0, 1.0, 0.0, 0.0}, -10.0, -50.0},
        {19, {23.0, -96.0, 0.0, 0.0, 1.0, 29.5, 45.5}, 38.0, -90.0},
        {20, {18.0, -77.0, 250000.0, 150000.0, 1.0, 18.0, 0.0}, 17.5, -76.5},
        {21, {90.0, 4.367486666, 150000.01256, 5400088.4378, 1.0, 51.16666723, 49.8333339}, 50.5, 4.5},
        {22, {43.3166667, -84.3333333, 609601.2192, 0.0, 1.0, 44.1833333, 45.7}, 45.0, -85.0},
        {13, {4.0, 115.0, 0.0, 0.0, 0.99984, 53.31582047, 53.13010236}, 4.5, 115.5},
        {9, {57.0, -133.6666667, 5000000.0, -5000000.0, 0.9999, 323.1301024, 323.1301024}, 57.5, -133.0},
        {10, {90.0, 0.0, 2000000.0, 2000000.0, 1.0, 71.0, 0.0}, 75.0, 20.0},
        {10, {-90.0, 70.0, 6000000.0, 6000000.0, 1.0, -71.0, 0.0}, -75.0, 70.0},
        {18, {52.0, 10.0, 4321000.0, 3210000.0, 1.0, 0.0, 0.0}, 52.0, 10.0},
        {18, {90.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0}, 80.0, 20.0},
        {12, {52.0, 4.0, 1000.0, 2000.0, 1.0, 45.0, 0.0}, 52.2, 4.1},
        {12, {-33.0, 151.0, 0.0, 0.0, 1.0, 0.0, 12.5}, -33.1, 151.1},
        // Scale factors the older classes apply, and Mercator's origin rules.
        {6, {27.833333, -99.0, 600000.0, 4000000.0, 0.9999, 28.383333, 30.283333}, 29.0, -97.0},
        {21, {90.0, 4.367486666, 150000.01256, 5400088.4378, 0.9999, 51.16666723, 49.8333339}, 50.5, 4.5},
        {7, {10.0, 110.0, 3900000.0, 900000.0, 1.0, 0.0, 0.0}, 12.0, 111.0},
        {8, {10.441666, -61.333333, 86501.46, 65379.0, 0.9999, 0.0, 0.0}, 10.5, -61.2},
        {17, {0.0, -54.0, 5000000.0, 10000000.0, 0.9999, 0.0, 0.0}, -10.0, -50.0},
        {11, {-41.0, 173.0, 2510000.0, 6023150.0, 0.9999, 0.0, 0.0}, -40.0, 175.0},
        {19, {23.0, -96.0, 0.0, 0.0, 0.9999, 29.5, 45.5}, 38.0, -90.0},
        {18, {52.0, 10.0, 4321000.0, 3210000.0, 0.9999, 0.0, 0.0}, 52.0, 10.0},
        {10, {90.0, 0.0, 2000000.0, 2000000.0, 0.9999, 71.0, 0.0}, 75.0, 20.0},
    };
    for (const Case& c : mapped) {
        SCOPED_TRACE(testing::Message() << "type " << c.type);
        CHdrList headers;
        AddWgs84(headers, 1);
        AddProjectionRecords(headers, c.type, c.p);
        AddSurveyUnit(headers, 1.0);
        // Types that occur several times reuse one file name. That works because each round
        // overwrites the file and finishes with it before the next begins.
        const std::u16string path = SaveProject(headers, "kind" + std::to_string(c.type) + ".db");

        const std::string text = Vyk::geo2::resolve_crs_text(path, 0);
        // ASSERT ends the whole test at the first kind that fails, while the EXPECT checks let the
        // remaining points and kinds run. The trace above names the type in either case.
        ASSERT_FALSE(text.empty());
        // EPSG 7030 is the WGS 84 ellipsoid, so the text must identify the ellipsoid and not just
        // give its axes.
        EXPECT_NE(text.find("AUTHORITY[\"EPSG\",\"7030\"]"), std::string::npos) << text;
        Vyk::geo2::Geo2TransformationHelper helper;
        ASSERT_TRUE(helper.Init(text)) << text;
        CHdrList again;
        // The transformer reads the same file and not the list in memory. Both sides then start
        // from the same stored angles, and the rounding of the seconds cannot show up as a
        // difference.
        ASSERT_TRUE(LoadProject(path, again));
        CDatumTrafo trafo(&again, nullptr, -1, -1, 0);
        ASSERT_EQ(trafo.GetState(), 1); // one system: the survey datum is WGS 84
        for (const auto& [lat, lon] : PointsAround(c.lat, c.lon)) {
            SCOPED_TRACE(testing::Message() << lat << " " << lon);
            double p[3] = {lat, lon, 0.0};
            trafo.Convert(p, 0, 1, 0, 0, false);
            const SectionPoint grid = helper.Transform({lon, lat, 0.0, 0.0});
            EXPECT_NEAR(grid.x, p[0], 1e-3);
            EXPECT_NEAR(grid.y, p[1], 1e-3);
        }
    }

    // Some of these types are mapped above with other values, which marks the limit. Mercator,
    // type 7, passes with origin latitude 0 and scale 0.997 or with latitude 10 and scale 1, but
    // not with latitude 10 and scale 0.997. Type 12 passes with scale 1 and not with 0.9999.
    const Case unmapped[] = {
        {14, {52.15616056, 5.38763889, 155000.0, 463000.0, 0.9999079, 0.0, 0.0}, 0.0, 0.0},
        {12, {-33.0, 151.0, 0.0, 0.0, 0.9999, 0.0, 12.5}, 0.0, 0.0},
        {7, {10.0, 110.0, 3900000.0, 900000.0, 0.997, 0.0, 0.0}, 0.0, 0.0},
        {15, {0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0}, 0.0, 0.0},
        {16, {10.0, -20.0, 500000.0, 100000.0, 0.9996, 30.0, 6378137.0}, 0.0, 0.0},
    };
    for (const Case& c : unmapped) {
        SCOPED_TRACE(testing::Message() << "type " << c.type);
        CHdrList headers;
        AddWgs84(headers, 1);
        AddProjectionRecords(headers, c.type, c.p);
        const std::u16string path = SaveProject(headers, "unmapped" + std::to_string(c.type) + ".db");
        // A new listener for each round keeps the count at the messages of one file.
        InfoLines lines;
        EXPECT_EQ(Vyk::geo2::resolve_crs_text(path, 0), "");
        EXPECT_EQ(lines.Count("projection of type " + std::to_string(c.type)), 1);
    }
}

// WGS 84 / UTM zone 31N as a project database gives the system PROJ knows as
// EPSG 32631. Checked once by hand: `projinfo -o PROJ` reads the text as
// "+proj=utm +zone=31 +ellps=WGS84 +towgs84=0,0,0,0,0,0,0", and cs2cs from
// EPSG:4326 through the text and through EPSG:32631 agree to 0.1 mm at
// (51.5 N, 3.5 E), (60 N, 1 E) and (41 N, 2 E).
TEST_F(ProjectCrsReader, Wgs84Utm31ProjectDatabaseAnswersAsProj)
{
    CHdrList headers;
    AddWgs84(headers, 1);
    AddUtm31(headers);
    AddSurveyUnit(headers, 1.0);
    const std::string text = Vyk::geo2::resolve_crs_text(SaveProject(headers, "wgs84utm31.db"), 0);
    ASSERT_FALSE(text.empty());
    Vyk::geo2::Geo2TransformationHelper helper;
    ASSERT_TRUE(helper.Init(text)) << text;
    // echo "51.5 3.5" | cs2cs -f %.4f EPSG:4326 EPSG:32631 -> 534706.2716 5705547.6821
    const SectionPoint grid = helper.Transform({3.5, 51.5, 0.0, 0.0});
    // The expected numbers come from an outside program, so an error shared by both libraries here
    // would still be noticed. The program was given latitude first, the helper gets longitude
    // first.
    EXPECT_NEAR(grid.x, 534706.2716, 1e-3);
    EXPECT_NEAR(grid.y, 5705547.6821, 1e-3);
    // echo "3.5 51.5" | proj -V +proj=utm +zone=31 -> Convergence 0.39130796
    EXPECT_NEAR(helper.GridConvergence(grid), 0.39130796, 2e-6);
}

// A survey datum with a 7-parameter shift to WGS 84, stored from WGS 84 to
// the survey datum: WGS 84 positions reach the older transformer's grid
// through the text's link.
TEST_F(ProjectCrsReader, SevenParameterShiftAsAProjectDatabase)
{
    CHdrList headers;
    AddIntl1924(headers, 1);
    AddWgs84(headers, 2);
    // The record runs from datum 2, WGS 84, to datum 1, so the reader has to turn the shift round
    // for a link that leads to WGS 84.
    const auto t = AddTransformation(headers, 2, 1, 89.5, 93.8, 123.1);
    // These four values complete the seven: three rotations, of which the third is not zero, and
    // then the scale difference.
    project_rb::WriteDouble(t, 56, 0.0);
    project_rb::WriteDouble(t, 64, 0.0);
    project_rb::WriteDouble(t, 72, 0.156);
    project_rb::WriteDouble(t, 80, -1.2);
    AddUtm31(headers);
    AddSurveyUnit(headers, 1.0);
    const std::u16string path = SaveProject(headers, "seven.db");

    const std::string text = Vyk::geo2::resolve_crs_text(path, 0);
    ASSERT_FALSE(text.empty());
    // EPSG 7022 is the International 1924 ellipsoid, the one of the survey datum and not that of
    // the WGS 84 record.
    EXPECT_NE(text.find("AUTHORITY[\"EPSG\",\"7022\"]"), std::string::npos) << text;
    Vyk::geo2::coordinate_manager manager;
    ASSERT_TRUE(ReadProjectCrs(path, manager));
    Vyk::geo2::coordinate_transform fromWgs84;
    fromWgs84.attach_manager(manager);
    ASSERT_TRUE(fromWgs84.set_wgs84_to_grid());
    CHdrList again;
    ASSERT_TRUE(LoadProject(path, again));
    CDatumTrafo trafo(&again, nullptr, -1, -1, 0);
    ASSERT_EQ(trafo.GetState(), 2);
    // Makes sure the reference itself applies seven parameters. If it fell back to fewer, an
    // agreement below would say nothing about the rotation and the scale.
    ASSERT_TRUE(trafo.IsSevenParameterTransformation(0, 0));
    for (const auto& [lat, lon] : PointsAround(52.0, 4.0)) {
        SCOPED_TRACE(testing::Message() << lat << " " << lon);
        double p[3] = {lat, lon, 0.0};
        trafo.Convert(p, 0, 1, -2, 0, false);
        const Vyk::geo2::point3 grid = fromWgs84.transform({lon, lat, 0.0});
        EXPECT_NEAR(grid.x, p[0], 1e-3);
        EXPECT_NEAR(grid.y, p[1], 1e-3);
        EXPECT_NEAR(grid.z, p[2], 1e-3);
    }
}

// Each projection kind with a geo2 counterpart against the older projection.
TEST(ProjectSetupWkt, ProjectionKindsAgreeWithTheOlderProjections)
{
    struct Case
    {
        std::int32_t type;
        // Angles are radians here, as both SetProjectionParameter and the older factory take them,
        // while lat and lon remain degrees.
        double p[7];
        double lat, lon;
    };
    const Case cases[] = {
        {1, {0.0, 3.0 * kDeg, 500000.0, 0.0, 0.9996, 0.0, 0.0}, 52.0, 4.0},
        {2, {0.0, 147.0 * kDeg, 500000.0, 10000000.0, 0.9996, 0.0, 0.0}, -38.0, 146.0},
        {3, {49.0 * kDeg, -2.0 * kDeg, 400000.0, -100000.0, 0.9996012717, 0.0, 0.0}, 53.0, -1.0},
        {23, {0.0, 29.0 * kDeg, 0.0, 0.0, 1.0, 0.0, 0.0}, -27.0, 28.5},
        {5, {18.0 * kDeg, -77.0 * kDeg, 250000.0, 150000.0, 1.0, 18.0 * kDeg, 0.0}, 17.5, -76.5},
        {6, {27.833333 * kDeg, -99.0 * kDeg, 600000.0, 4000000.0, 1.0, 28.383333 * kDeg, 30.283333 * kDeg}, 29.0, -97.0},
        {7, {0.0, 110.0 * kDeg, 3900000.0, 900000.0, 0.997, 0.0, 0.0}, -3.0, 120.0},
        {8, {10.441666 * kDeg, -61.333333 * kDeg, 86501.46, 65379.0, 1.0, 0.0, 0.0}, 10.5, -61.2},
        {10, {52.15616056 * kDeg, 5.38763889 * kDeg, 155000.0, 463000.0, 0.9999079, 0.0, 0.0}, 52.5, 5.0},
        {10, {90.0 * kDeg, 0.0, 2000000.0, 2000000.0, 0.994, 0.0, 0.0}, 80.0, 20.0},
        {11, {-41.0 * kDeg, 173.0 * kDeg, 2510000.0, 6023150.0, 1.0, 0.0, 0.0}, -40.0, 175.0},
        {17, {0.0, -54.0 * kDeg, 5000000.0, 10000000.0, 1.0, 0.0, 0.0}, -10.0, -50.0},
        {19, {0.0, -96.0 * kDeg, 0.0, 0.0, 1.0, 29.5 * kDeg, 45.5 * kDeg}, 38.0, -90.0},
    };
    // Projections and points below receive the address of this ellipsoid, so it is declared
    // outside the loop and outlives them.
    const CEllipsoid intl("International 1924", 6378388.0, 0.0, 297.0, 1.0, 1.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type);
        GeodeticSetup setup;
        DatumRecord datum;
        datum.SetId(1);
        datum.SetName("ED50");
        datum.SetEllipsoidName("International 1924");
        datum.SetAxis(6378388.0);
        datum.SetAxisUnit(1.0);
        datum.SetInvFlattening(297.0);
        setup.SetDatum(0, datum);
        // Index -1 means the setup has no WGS 84 datum. A text must still be produced, since the
        // projection alone needs no link.
        setup.SetWgs84Index(-1);
        setup.SetProjectionType(c.type);
        setup.SetSurveyUnitFactor(1.0);
        for (int i = 0; i < 7; ++i)
            setup.SetProjectionParameter(i, c.p[i]);
        std::string missing;
        const std::string text = ProjectSetupWkt(setup, &missing);
        ASSERT_FALSE(text.empty()) << missing;
        Vyk::geo2::Geo2TransformationHelper helper;
        ASSERT_TRUE(helper.Init(text)) << text;

        // Twelve zeros go with local grid type 0 in the next call, so the older projection is
        // compared without a local grid on top.
        const double r[12] = {};
        const std::unique_ptr<CProjection> older(CreateProjectionNoGrid(c.type, 0, c.p, r, &intl));
        ASSERT_NE(older, nullptr);
        for (const auto& [lat, lon] : PointsAround(c.lat, c.lon)) {
            SCOPED_TRACE(testing::Message() << lat << " " << lon);
            // The older point takes latitude and longitude in radians. The helper below takes the
            // same position in degrees with longitude first.
            CGeographicPoint in(lat * kDeg, lon * kDeg, 0.0);
            in.SetEllipsoid(&intl);
            CGridPoint out(older.get());
            older->Forward(in, out);
            const SectionPoint grid = helper.Transform({lon, lat, 0.0, 0.0});
            EXPECT_NEAR(grid.x, out.Easting, 1e-3);
            EXPECT_NEAR(grid.y, out.Northing, 1e-3);
        }
    }
}

TEST(ProjectSetupWkt, SetupsWithoutCounterpartNameWhatIsMissing)
{
    // The starting setup must itself be expressible, which the first check shows. Each refusal
    // further down then follows from the one change made to a copy of it.
    GeodeticSetup base;
    DatumRecord datum;
    datum.SetId(1);
    datum.SetAxis(6378137.0);
    datum.SetAxisUnit(1.0);
    datum.SetInvFlattening(298.257223563);
    base.SetDatum(0, datum);
    // Slot 0 is the survey datum, so this index declares it to be WGS 84. The link is then seven
    // zeros, without a transformation record.
    base.SetWgs84Index(0);
    base.SetProjectionType(1);
    base.SetProjectionParameter(4, 0.9996);
    std::string missing;
    EXPECT_NE(ProjectSetupWkt(base, &missing).find("TOWGS84[0,0,0,0,0,0,0]"), std::string::npos);

    struct Case
    {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; a case that
        // needed a captured value would not compile here.
        void (*change)(GeodeticSetup&);
        const char* missing;
    };
    const Case cases[] = {
        {"local grid", [](GeodeticSetup& s) { s.SetLocalGridType(1001); }, "local grid of type 1001"},
        {"projection grid", [](GeodeticSetup& s) { s.SetOptionId(4); }, "projection correction grid 4"},
        {"RD", [](GeodeticSetup& s) { s.SetProjectionType(14); }, "projection of type 14"},
        {"no ellipsoid",
         [](GeodeticSetup& s) {
             DatumRecord d = s.GetDatum(0);
             d.SetAxis(0.0);
             s.SetDatum(0, d);
         },
         "survey datum ellipsoid"},
        {"grid shift",
         [](GeodeticSetup& s) {
             // The copy gets id 2 and goes to slot 1, which becomes the WGS 84 index. With two
             // separate datums the transformation is needed, and its type 3 is what gets refused.
             DatumRecord w = s.GetDatum(0);
             w.SetId(2);
             s.SetDatum(1, w);
             s.SetWgs84Index(1);
             DatumTransformationRecord t;
             t.fromDatum = 2;
             t.toDatum = 1;
             t.shiftType = 3;
             t.shiftModelId = 12;
             s.SetTransformation(0, t);
         },
         "datum shift of type 3 (model 12)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GeodeticSetup setup = base;
        c.change(setup);
        // Without clearing, the message of the previous case could stand in for one that was not
        // written.
        missing.clear();
        EXPECT_EQ(ProjectSetupWkt(setup, &missing), "");
        EXPECT_EQ(missing, c.missing);
    }

    // A coordinate-frame link in micro-radians becomes a position-vector one in arc-seconds.
    GeodeticSetup frame = base;
    DatumRecord w = frame.GetDatum(0);
    w.SetId(3);
    frame.SetDatum(2, w);
    frame.SetWgs84Index(2);
    DatumTransformationRecord t;
    t.fromDatum = 1;
    t.toDatum = 3;
    t.flags = 1;
    t.rotationUnit = 1;
    t.dX = -89.5;
    // One micro-radian is 0.206264806 arc-seconds, and the change of rotation convention turns the
    // sign, which gives the -0.2062648 in the expected text. The record runs from the survey datum
    // to WGS 84, so dX keeps its sign.
    t.rX = 1.0;
    t.ppm = 2.5;
    frame.SetTransformation(1, t);
    // The second argument may be null when the caller does not want the reason for a refusal.
    EXPECT_NE(ProjectSetupWkt(frame, nullptr).find("TOWGS84[-89.5,0,0,-0.2062648062470963"),
              std::string::npos)
        << ProjectSetupWkt(frame, nullptr);
}

} // namespace project_crs_reader_test
