/*
 * Checks two texts made from a geodetic setup: the one-line description and the statement of what
 * keeps it from converting. The description is read straight from the setup, while the problem
 * text needs a transformer built over it. The second test works through a run of states, from a
 * complete setup through missing axes and a missing NTv2 grid to a NADCON grid without its
 * spheroid list. Its order matters, because the shift models have to be installed before the grid
 * cases and the list file is written only after its absence has been reported.
 */
#include "geodesy_legacy/setup_report.h"

#include "geo2/catalogue/geo2_initializer.h"
#include "geo2/catalogue/model_source.h"
#include "geo2/grids/grid_model_parameters.h"
#include "geo2/items/datum_ellipsoid.h"
#include "geodesy_legacy/datum_trafo.h"
#include "geodesy_legacy/geo_file_search.h"
#include "geodesy_legacy/tests/grid_folder_fixture.h"
#include "geodesy_legacy/tests/setup_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using SetupReport = legacy_test::grid_folder_fixture;

// Builds a new transformer on each call, so a file added between two calls can change the answer.
// The text is copied into a std::string before the transformer goes out of scope.
std::string Problem(const GeodeticSetup& setup)
{
    const CDatumTrafo trafo(&setup, -1, -1);
    return std::string(FindGeodeticSetupProblem(trafo).GetString());
}

// NAD27 (Clarke 1866) linked to NAD83 by the NADCON grid of model 7101.
GeodeticSetup NadconSetup()
{
    GeodeticSetup s;
    s.SetProjectionType(1);
    // Angles go in as radians: -99 degrees is the central meridian of zone 14, from 14 * 6 - 183.
    s.SetProjectionParameter(1, -99.0 * legacy_test::kSetupDeg);
    s.SetProjectionParameter(2, 500000.0);
    s.SetProjectionParameter(4, 0.9996);
    s.SetName("UTM zone 14N");
    s.SetDatum(0, legacy_test::MakeDatum(1, "NAD27", "Clarke 1866", 6378206.4, 294.9786982138982));
    s.SetDatum(1, legacy_test::MakeDatum(2, "NAD83", "GRS 1980", 6378137.0, 298.257222101));
    DatumTransformationRecord t;
    // These are datum ids, not slots: id 2 sits in slot 1 and id 1 in slot 0.
    t.fromDatum = 2;
    t.toDatum = 1;
    t.shiftType = 2;
    t.shiftModelId = 7101;
    s.SetTransformation(0, t);
    s.SetWgs84Index(1);
    s.SetSurveyUnitFactor(1.0);
    return s;
}

TEST_F(SetupReport, NamesTheDatumProjectionLinkAndChartDatum)
{
    GeodeticSetup setup = legacy_test::HelmertSetup();
    EXPECT_STREQ(DescribeGeodeticSetup(setup), "survey datum ED50 (International 1924), projection UTM zone 31N, to "
                                               "WGS 84 by WGS 84 to ED50, chart datum Survey Datum");
    // The block is a copy, so the changes count only once it is set back.
    HeightModelBlock chart = setup.GetChartDatumModel();
    chart.SetGeoidId(1);
    chart.SetFixedOffset(-1.25);
    setup.SetChartDatumModel(chart);
    // Emptying the name forces the fallback to the type's name.
    setup.SetName("");
    const std::string text = DescribeGeodeticSetup(setup).GetString();
    EXPECT_NE(text.find(", chart datum Manual Height Offset -1.250 m"), std::string::npos) << text;
    // Without a name of its own the projection is named by its type.
    EXPECT_EQ(text.find("UTM zone 31N"), std::string::npos) << text;
}

// What keeps a set-up from converting, each named; nothing for a good one.
TEST_F(SetupReport, NamesWhatIsMissing)
{
    EXPECT_EQ(Problem(legacy_test::HelmertSetup()), "");

    // The name stays and the axis is zeroed, so the message can still quote both names while
    // reporting the axes as absent.
    GeodeticSetup noAxes = legacy_test::HelmertSetup();
    DatumRecord survey = noAxes.GetDatum(0);
    survey.SetEllipsoidName("Spheroid 999");
    survey.SetAxis(0.0);
    noAxes.SetDatum(0, survey);
    EXPECT_EQ(Problem(noAxes), "No Survey Datum ellipsoid available (datum 'ED50', ellipsoid 'Spheroid 999' without "
                               "axes)");

    // An NTv2 model whose grid nobody installed, and a NADCON model.
    Vyk::geo2::grid_model_parameters ntv2;
    // The ids given here, 7002 and 7101, are what the setups' shiftModelId has to match.
    ntv2.set_vyk_id(7002, false);
    ntv2.method().set_authority("EPSG", 9615);
    ntv2.set_file_name("nowhere.gsb", false);
    Vyk::geo2::grid_model_parameters nadcon;
    nadcon.set_vyk_id(7101, false);
    nadcon.method().set_authority("EPSG", 9613);
    nadcon.set_file_name("lin", false);
    nadcon.set_source_ellipsoid(Vyk::geo2::datum_ellipsoid::clarke_1866(), false);
    Vyk::geo2::install_model_sources(nullptr, std::make_shared<Vyk::geo2::in_memory_model_source>(
                                                  Vyk::geo2::model_snapshot{{7002, ntv2}, {7101, nadcon}}, false));
    // Shift type 12 with model 7002 leads to the NTv2 entry installed above, whose file exists in
    // no folder the test fills.
    const std::string ntv2Missing = Problem(legacy_test::HelmertSetup(87.0, 98.0, 121.0, 12, 7002));
    EXPECT_NE(ntv2Missing.find("nowhere.gsb was not found"), std::string::npos) << ntv2Missing;

    // The NADCON grid is there, but attaches only by the spheroid list.
    for (const char* name : {"lin.las", "lin.los"})
        Write("NadCon", name, legacy_test::nadcon_file(Linear()));
    EXPECT_EQ(Problem(NadconSetup()), "the spheroid list SPHEROID.DAT was not found for the grid of shift model 7101");

    // Backslashes become slashes so that the path built here and the one found later compare equal
    // as text.
    std::string folder;
    ASSERT_TRUE(GetDataFolderPath(23, folder, true, false));
    std::replace(folder.begin(), folder.end(), '\\', '/');
    const auto spheroids = boost::filesystem::path(folder) / "SPHEROID.DAT";
    // The first row repeats the axis and inverse flattening that NadconSetup gives NAD27,
    // 6378206.4 and 294.9786982138982.
    legacy_test::write_grid_file(spheroids.string(), "V1\r\n40*Clarke 1866*6378206.4*294.9786982138982*7008\r\n"
                                                     "24*GRS 1980*6378137*298.257222101*7019\r\n");
    created_.push_back(spheroids);
    // Found in the data folder, before the program's own (an ANSI path, "\\" for "/").
    std::string found = FindGeodeticListFile("SPHEROID.DAT").GetString();
    std::replace(found.begin(), found.end(), '\\', '/');
    EXPECT_EQ(found, spheroids.string());
    // The same setup failed before the list was written, so the list was the one thing it lacked.
    EXPECT_EQ(Problem(NadconSetup()), "");
}

} // namespace
