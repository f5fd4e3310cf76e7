/*
 * Fills project headers with binary records in memory, builds geodetic setups and transformers
 * from them, and checks what comes out: the return value, the setup's contents, the logged
 * warnings and the header records that the build itself rewrites. Most tests read the
 * GeodeticSetup directly, while the last one converts a point through a finished CDatumTrafo. A
 * build can install the global default ellipsoid and projection, which outlive it and influence
 * later builds, so the fixture releases both around each test. Datum 1 is the survey datum
 * throughout, and the datum with id n belongs in slot n - 1.
 */
#include "core/vlog.h"
#include "geo2/catalogue/geo2_initializer.h"
#include "geo2/catalogue/model_source.h"
#include "geo2/items/datum_ellipsoid.h"
#include "geodesy_legacy/datum_trafo.h"
#include "geodesy_legacy/geo_points.h"
#include "geodesy_legacy/geodetic_messages.h"
#include "geodesy_legacy/projection.h"
#include "geodesy_legacy/setup_builder.h"
#include "geodesy_legacy/tests/grid_folder_fixture.h"
#include "geodesy_legacy/tests/setup_project.h"
#include "projdb/system_defs.h"
#include "settings/data_folders.h"

#include "geodesy_legacy/tests/legacy_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace setup_builder_test {

namespace rb = Vyk::RecordBytes;
using namespace legacy_test;

// The logger's warnings while it lives.
class BuilderWarnings : public legacy_test::logged_lines
{
public:
    BuilderWarnings() : logged_lines(VLog::Warning) {}
    // Looks for the message text anywhere inside a logged line, so whatever the logger puts around
    // it does not matter. The text is copied into a string first and so outlives the object that
    // GetGeodeticMessage returns.
    bool Has(int messageId)
    {
        const std::string text = GetGeodeticMessage(messageId).GetString();
        for (const auto& line : Texts())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    bool Empty() { return Texts().empty(); }
};

// The base fixture is set up first and torn down last, so the defaults are released while its
// environment still stands.
class SetupBuilder : public grid_folder_fixture
{
protected:
    void SetUp() override
    {
        grid_folder_fixture::SetUp();
        SetShiftModelSource(1);
        ReleaseDefaultEllipsoid();
        ReleaseDefaultProjection();
    }
    void TearDown() override
    {
        ReleaseDefaultEllipsoid();
        ReleaseDefaultProjection();
        grid_folder_fixture::TearDown();
    }
};

// A GNSS system (type 11) in a system list.
void AddGnssSystem(CSysDefList& systems)
{
    // The returned pointer leads to the new record inside the list, so writes through the view
    // change the list itself. The tests empty the list with DeleteAll when they are done.
    std::uint8_t* r = systems.AppendNewRecord();
    const rb::Bytes bytes{r, SysDefLayout::kSize};
    rb::WriteInt32(bytes, SysDefLayout::kType, 11);
    rb::WriteInt32(bytes, SysDefLayout::kId, 1);
}

TEST_F(SetupBuilder, RefusalsLogAtVerbosityOneAndAreSilentAtZero)
{
    struct Case
    {
        const char* what;
        int message;
        std::function<void(CHdrList&, CSysDefList&)> make;
    };
    // Each row adds just enough records to reach one refusal. Message 43022 covers both a missing
    // projection and a geographical grid without a local grid; 43028 covers a GNSS system whether
    // the WGS 84 datum is absent or merely has no transformation to datum 1.
    const Case cases[] = {
        {"no datum 1", 43020,
         [](CHdrList& l, CSysDefList&) {
             AddWgs84(l, 2);
             AddUtm31(l);
         }},
        {"survey datum with a = 0", 43021,
         [](CHdrList& l, CSysDefList&) {
             AddDatumRecord(l, 1, "ED50", "International 1924", 0.0, 297.0);
             AddUtm31(l);
         }},
        {"geographical grid without a local grid", 43022,
         [](CHdrList& l, CSysDefList&) {
             AddIntl1924(l);
             AddProjection(l, 1000, "Lat/Lon");
         }},
        {"no projection", 43022, [](CHdrList& l, CSysDefList&) { AddIntl1924(l); }},
        {"GNSS system without the WGS 84 link", 43028,
         [](CHdrList& l, CSysDefList& s) {
             AddIntl1924(l);
             AddWgs84(l, 3);
             AddUtm31(l);
             AddGnssSystem(s);
         }},
        {"GNSS system without WGS 84", 43028,
         [](CHdrList& l, CSysDefList& s) {
             AddIntl1924(l);
             AddUtm31(l);
             AddGnssSystem(s);
         }},
        {"chart datum model without the link", 43026,
         [](CHdrList& l, CSysDefList&) {
             AddIntl1924(l);
             AddWgs84(l, 3);
             AddUtm31(l);
             AddHeightModels(l, 5);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int verbosity : {1, 0}) {
            // Headers and systems are made afresh for each verbosity, because a build can rewrite
            // header records and a second run on the same lists would not start from the same
            // input.
            CHdrList headers;
            CSysDefList systems;
            c.make(headers, systems);
            GeodeticSetup setup;
            BuilderWarnings warnings;
            EXPECT_EQ(CDatumTrafo::BuildSystemDefinition(2, &setup, &headers, &systems, verbosity), 0);
            if (verbosity == 1) {
                EXPECT_TRUE(warnings.Has(c.message)) << GetGeodeticMessage(c.message).GetString();
            } else {
                EXPECT_TRUE(warnings.Empty());
                EXPECT_EQ(setup.GetFileCheckBits(), 0u);
            }
            systems.DeleteAll();
            // A refusal before the projection leaves no default behind; the
            // height model check comes after the defaults are installed.
            if (c.message != 43026) {
                EXPECT_EQ(g_DefaultEllipsoid, nullptr);
                EXPECT_EQ(g_DefaultProjection, nullptr);
            }
            // The chart datum case leaves its defaults installed, and the next round must not
            // start with them.
            ReleaseDefaultEllipsoid();
            ReleaseDefaultProjection();
        }
    }
    GeodeticSetup setup;
    CHdrList headers;
    // A null setup or null headers is refused with 0. A null system list is not the cause, since
    // other tests here build successfully with one.
    EXPECT_EQ(BuildGeodeticSetup(nullptr, &headers, nullptr, 1), 0);
    EXPECT_EQ(BuildGeodeticSetup(&setup, nullptr, nullptr, 1), 0);
}

// Unlike the chart datum model, a water level model without a link to WGS 84 does not stop the
// build. The warning appears at verbosity 2 but not at 1, and the level id 1005 is stored
// regardless.
TEST_F(SetupBuilder, WaterLevelModelWithoutTheLinkIsLoggedOnly)
{
    CHdrList headers;
    AddIntl1924(headers);
    AddUtm31(headers);
    AddHeightModels(headers, 0, 1005);
    GeodeticSetup setup;
    {
        BuilderWarnings warnings;
        EXPECT_EQ(CDatumTrafo::BuildSystemDefinition(2, &setup, &headers, nullptr, 2), 1);
        EXPECT_TRUE(warnings.Has(43027));
    }
    BuilderWarnings quiet;
    EXPECT_EQ(CDatumTrafo::BuildSystemDefinition(2, &setup, &headers, nullptr, 1), 1);
    EXPECT_FALSE(quiet.Has(43027));
    EXPECT_EQ(setup.GetWaterLevelModel().GetLevelId(), 1005);
}

// With WGS 84 as datum 1 the GNSS system needs no transformation, so the build that is refused
// with 43028 elsewhere succeeds here. Index 0 is a real slot, not a sign of absence.
TEST_F(SetupBuilder, Wgs84SurveyDatumAndDefaults)
{
    CHdrList headers;
    AddWgs84(headers, 1);
    AddUtm31(headers);
    CSysDefList systems;
    AddGnssSystem(systems);
    GeodeticSetup setup;
    ASSERT_EQ(BuildGeodeticSetup(&setup, &headers, &systems, 0), 1);
    EXPECT_EQ(setup.GetWgs84Index(), 0);
    EXPECT_EQ(setup.GetFlags() & GeodeticSetup::kGnssFlag, GeodeticSetup::kGnssFlag);
    // Without records 139 and 153.
    EXPECT_EQ(setup.GetRecord139Value(), 18.0f);
    EXPECT_EQ(setup.GetSurveyUnitFactor(), 1.0);
    EXPECT_EQ(setup.GetProjectionType(), 1);
    EXPECT_EQ(setup.GetName(), "UTM zone 31N");
    EXPECT_NEAR(setup.GetProjectionParameter(1), 3.0 * kDeg, 1e-15);
    EXPECT_EQ(setup.GetProjectionParameter(2), 500000.0);
    EXPECT_EQ(setup.GetProjectionParameter(4), 0.9996);

    // With them.
    rb::WriteFloat(ProjectRecord(headers, 139, 4), 0, 17.0f);
    AddSurveyUnit(headers, 0.3048);
    ASSERT_EQ(BuildGeodeticSetup(&setup, &headers, &systems, 0), 1);
    EXPECT_EQ(setup.GetRecord139Value(), 17.0f);
    EXPECT_EQ(setup.GetSurveyUnitFactor(), 0.3048);
    systems.DeleteAll();
}

TEST_F(SetupBuilder, TransformationsRunTowardsTheSurveyDatum)
{
    CHdrList headers;
    AddIntl1924(headers);
    AddWgs84(headers, 3);
    AddDatumRecord(headers, 2, "Other", "Bessel 1841", 6377397.155, 299.1528128);
    AddUtm31(headers);
    // Stored from datum 1 to datum 3, so the build has to turn it round to end at the survey
    // datum. The rotations written below then change sign, 1.5 becoming -1.5. The view t13 is kept
    // to see that the header record is turned as well.
    const auto t13 = AddTransformation(headers, 1, 3, -87.0, -98.0, -121.0);
    rb::WriteDouble(t13, 56, 1.5);
    rb::WriteDouble(t13, 64, -0.5);
    rb::WriteDouble(t13, 72, 0.25);
    // Neither end is datum 1, so this transformation is not taken over. Being the second record it
    // still owns slot 1, where its companions are stored.
    AddTransformation(headers, 2, 3, 10.0, 20.0, 30.0);
    // Companions of the pair (2, 3), stored the other way round.
    const auto rates = ProjectRecord(headers, 246, 88);
    // Companions find their slot by the datum pair in either order: this record names 3 and 2, the
    // next two name 2 and 3, and all three land in slot 1.
    rb::WriteInt32(rates, 0, 3);
    rb::WriteInt32(rates, 4, 2);
    rb::WriteDouble(rates, 32, 0.01);
    const auto centre = ProjectRecord(headers, 188, 40);
    rb::WriteInt32(centre, 0, 2);
    rb::WriteInt32(centre, 4, 3);
    rb::WriteInt32(centre, 8, 1);
    rb::WriteDouble(centre, 16, 1000.0);
    const auto epochs = ProjectRecord(headers, 247, 40);
    rb::WriteInt32(epochs, 0, 2);
    rb::WriteInt32(epochs, 4, 3);
    rb::WriteInt32(epochs, 8, 1);
    rb::WriteDouble(epochs, 16, 2010.0);

    GeodeticSetup setup;
    ASSERT_EQ(BuildGeodeticSetup(&setup, &headers, nullptr, 0), 1);
    const DatumTransformationRecord first = setup.GetTransformation(0);
    EXPECT_EQ(first.fromDatum, 3);
    EXPECT_EQ(first.toDatum, 1);
    EXPECT_NEAR(first.rX, -1.5, 1e-12);
    EXPECT_NEAR(first.rY, 0.5, 1e-12);
    EXPECT_NEAR(first.rZ, -0.25, 1e-12);
    // The header record stays reversed.
    EXPECT_EQ(rb::ReadInt32(t13, 0), 3);
    EXPECT_EQ(rb::ReadInt32(t13, 4), 1);

    // Slot 1: companions, but no transformation.
    const DatumTransformationRecord second = setup.GetTransformation(1);
    EXPECT_EQ(second.fromDatum, 0);
    EXPECT_EQ(second.dX, 0.0);
    EXPECT_EQ(setup.GetRates(1).dX, 0.01);
    EXPECT_EQ(setup.GetCentre(1).x, 1000.0);
    EXPECT_EQ(setup.GetEpochs(1).referenceEpoch, 2010.0);
    // Slot 0 has no companion records, so nothing from slot 1 may appear in it.
    EXPECT_EQ(setup.GetEpochs(0).referenceEpoch, 0.0);
    // Datums by id into their slots.
    EXPECT_EQ(setup.GetDatum(1).GetId(), 2);
    EXPECT_EQ(setup.GetDatum(2).GetId(), 3);
    EXPECT_EQ(setup.GetWgs84Index(), 2);
}

// Datums have slots for ids 1 to 5, so ids 7 and 0 are passed over. Transformations have four
// slots filled in record order: dX 10 to 13 are kept and the fifth record, with 14, is dropped
// instead of running into the data behind the table.
TEST_F(SetupBuilder, RecordsWithoutASlotAreSkipped)
{
    CHdrList headers;
    AddIntl1924(headers);
    AddWgs84(headers, 2);
    AddDatumRecord(headers, 7, "Seven", "Bessel 1841", 6377397.155, 299.1528128);
    AddDatumRecord(headers, 0, "Zero", "Bessel 1841", 6377397.155, 299.1528128);
    AddUtm31(headers);
    for (int i = 0; i < 5; ++i)
        AddTransformation(headers, 2, 1, 10.0 + i, 0.0, 0.0);
    GeodeticSetup setup;
    // The setup starts full of 0x55 bytes, so the zeros expected below show that the build clears
    // what it does not fill.
    setup.bytes.fill(0x55);
    ASSERT_EQ(BuildGeodeticSetup(&setup, &headers, nullptr, 0), 1);
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_EQ(setup.GetTransformation(slot).dX, 10.0 + slot);
    for (int slot = 2; slot < 5; ++slot)
        EXPECT_EQ(setup.GetDatum(slot).GetId(), 0);
    // The epochs table ends where the height models begin.
    EXPECT_EQ(setup.GetChartDatumModel().GetGeoidId(), 0);
}

TEST_F(SetupBuilder, LocalGridDefaultsAndHeights)
{
    CHdrList headers;
    AddIntl1924(headers);
    AddWgs84(headers, 2);
    // This link is needed for the second half: without it the chart datum model added there would
    // be refused with message 43026.
    AddTransformation(headers, 2, 1, 87.0, 98.0, 121.0);
    AddUtm31(headers);
    // The record has its type at 0, its name at 16 and twelve doubles from 80, which end exactly
    // at 80 + 12 * 8 = 176.
    const auto grid = ProjectRecord(headers, 236, 176);
    rb::WriteInt32(grid, 0, 1001);
    std::strcpy(reinterpret_cast<char*>(grid.data() + 16), "Harbour grid");
    // Two groups of six, each with two coordinates, a height, an angle in degrees and two scales.
    // The scales are left at zero and must come out as 1, since zero would collapse the grid; the
    // angles come out in radians, 30 degrees as about 0.5236.
    const double values[12] = {100.0, 200.0, 5.0, 30.0, 0.0, 0.0, 500100.0, 5760000.0, 7.0, 31.0, 0.0, 0.0};
    for (int i = 0; i < 12; ++i)
        rb::WriteDouble(grid, 80 + 8 * i, values[i]);

    GeodeticSetup setup;
    ASSERT_EQ(BuildGeodeticSetup(&setup, &headers, nullptr, 0), 1);
    EXPECT_EQ(setup.GetLocalGridType(), 1001);
    // The local grid's name takes the place of the projection's name, which is what the setup
    // carries without a local grid.
    EXPECT_EQ(setup.GetName(), "Harbour grid");
    EXPECT_EQ(setup.GetLocalGridParameter(4), 1.0);
    EXPECT_EQ(setup.GetLocalGridParameter(5), 1.0);
    EXPECT_EQ(setup.GetLocalGridParameter(10), 1.0);
    EXPECT_EQ(setup.GetLocalGridParameter(11), 1.0);
    EXPECT_NEAR(setup.GetLocalGridParameter(3), 30.0 * kDeg, 1e-15);
    EXPECT_NEAR(setup.GetLocalGridParameter(9), 31.0 * kDeg, 1e-15);
    EXPECT_EQ(setup.GetLocalGridParameter(2), 5.0);
    EXPECT_EQ(setup.GetLocalGridParameter(8), 7.0);

    // A chart datum model in use zeroes the heights.
    AddHeightModels(headers, 5);
    ASSERT_EQ(BuildGeodeticSetup(&setup, &headers, nullptr, 0), 1);
    EXPECT_EQ(setup.GetLocalGridParameter(2), 0.0);
    EXPECT_EQ(setup.GetLocalGridParameter(8), 0.0);
    EXPECT_EQ(setup.GetLocalGridParameter(0), 100.0);
    EXPECT_EQ(setup.GetChartDatumModel().GetGeoidId(), 5);
}

TEST_F(SetupBuilder, RdOptionWordsFromTheShiftModel)
{
    struct Case
    {
        int model;
        int shiftType;
        int word1;
        int word2;
    };
    // Model 59 on the transformation leads to the words 159 and 19; without a model they are 158
    // and 15. The build writes them into the projection's header record, so that record is read
    // here and the return value is left aside.
    for (const Case& c : {Case{59, 0, 159, 19}, Case{0, 0, 158, 15}}) {
        SCOPED_TRACE(c.model);
        CHdrList headers;
        AddDatumRecord(headers, 1, "Amersfoort", "Bessel 1841", 6377397.155, 299.1528128);
        AddDatumRecord(headers, 2, "ETRS89", "GRS 1980", 6378137.0, 298.257222101);
        AddTransformation(headers, 2, 1, 565.0, 50.0, 465.0, c.shiftType, c.model);
        const auto projection = AddProjection(headers, 14, "RD");
        GeodeticSetup setup;
        BuildGeodeticSetup(&setup, &headers, nullptr, 0);
        EXPECT_EQ(rb::ReadInt16(projection, 76), c.word1);
        EXPECT_EQ(rb::ReadInt16(projection, 78), c.word2);
        // Once set, the words stay.
        AddTransformation(headers, 2, 1, 0.0, 0.0, 0.0, 0, 59);
        BuildGeodeticSetup(&setup, &headers, nullptr, 0);
        // The check bites in the second case: a transformation with model 59 has been added, yet
        // the word stays 158 and does not change to 159.
        EXPECT_EQ(rb::ReadInt16(projection, 76), c.word1);
    }
}

TEST_F(SetupBuilder, HarnShiftMovesToItsDatum)
{
    std::string folder;
    ASSERT_TRUE(GetDataFolderPath(23, folder, true, false));
    // Outside Windows a backslash is an ordinary character in a file name, so without this the
    // folder would not split into its parts.
    std::replace(folder.begin(), folder.end(), '\\', '/');
    const auto spheroids = boost::filesystem::path(folder) / "SPHEROID.DAT";
    write_grid_file(spheroids.string(), "V1\r\n4*Clarke 1866*6378206.4*294.9786982139*7008\r\n"
                                        "24*GRS 1980*6378137*298.257222101*7019\r\n");
    created_.push_back(spheroids);
    Vyk::geo2::grid_model_parameters harn;
    // The id 7103 ties three places together: this model, its key in the snapshot and the model
    // number on the transformation below.
    harn.set_vyk_id(7103, false);
    harn.method().set_authority("EPSG", 9613);
    harn.set_file_name("hpgnlin", false);
    // GRS 1980 is the ellipsoid of datum 2, the datum that receives the shift; datum 1 uses Clarke
    // 1866.
    harn.set_source_ellipsoid(Vyk::geo2::datum_ellipsoid::grs_1980(), false);
    Vyk::geo2::install_model_sources(nullptr, std::make_shared<Vyk::geo2::in_memory_model_source>(
                                                  Vyk::geo2::model_snapshot{{7103, harn}}, false));

    CHdrList headers;
    AddDatumRecord(headers, 1, "NAD27", "Clarke 1866", 6378206.4, 294.9786982139);
    const auto nad83 = AddDatumRecord(headers, 2, "NAD83 (1986)", "GRS 1980", 6378137.0, 298.257222101);
    const auto t = AddTransformation(headers, 2, 1, 0.0, 0.0, 0.0, 3, 7103);
    AddUtm31(headers);
    GeodeticSetup setup;
    ASSERT_EQ(BuildGeodeticSetup(&setup, &headers, nullptr, 0), 1);
    // The shift is moved, not copied. Model and type now stand in the header record of datum 2,
    // and both fields of the transformation are zero, so the same shift is not recorded twice.
    EXPECT_EQ(rb::ReadInt16(nad83, 44), 7103);
    EXPECT_EQ(rb::ReadInt16(nad83, 46), 3);
    EXPECT_EQ(rb::ReadInt32(t, 16), 0);
    EXPECT_EQ(rb::ReadInt32(t, 20), 0);
    EXPECT_EQ(setup.GetDatum(1).GetOptionType(), 3);
    EXPECT_EQ(setup.GetTransformation(0).shiftType, 0);
}

// --- The transformer built from a project ------------------------------------

// PROJ 9.1 cct: cart WGS 84, helmert x=87 y=98 z=121, inverse cart intl, utm
// zone 31 on intl, for (lat 52, lon 4, h 0).
constexpr double kBuiltE = 568743.435291, kBuiltN = 5761720.773310, kBuiltH = -41.344711;

TEST_F(SetupBuilder, BuildAndInitializeConvertsAsTheTransformer)
{
    CHdrList headers;
    AddEndToEndProject(headers);
    auto first = std::make_unique<CDatumTrafo>(&headers, nullptr, -1, -1, 1);
    // State 2 means the transformer is ready; a refused build gives 0, as the end of this test
    // shows.
    ASSERT_EQ(first->GetState(), 2);
    double p[3] = {52.0, 4.0, 0.0};
    first->Convert(p, 0, 1, -2, 0, false);
    // Convert works in place: latitude and longitude in degrees go in, and easting, northing and
    // height replace them.
    EXPECT_NEAR(p[0], kBuiltE, 1e-3);
    EXPECT_NEAR(p[1], kBuiltN, 1e-3);
    EXPECT_NEAR(p[2], kBuiltH, 1e-3);
    EXPECT_EQ(first->GetWorkingSetup(), first->GetReferenceSetup());
    // The first build owns the defaults.
    const CEllipsoid* defaultEllipsoid = g_DefaultEllipsoid;
    const CProjection* defaultProjection = g_DefaultProjection;
    ASSERT_NE(defaultEllipsoid, nullptr);
    ASSERT_NE(defaultProjection, nullptr);
    // The default is the International 1924 ellipsoid of the survey datum, not WGS 84, on which
    // the input point lies.
    EXPECT_EQ(defaultEllipsoid->GetA(), 6378388.0);

    // A second build deletes its own again.
    CDatumTrafo second;
    second.BuildAndInitialize(&headers, nullptr, -1, -1, 0);
    EXPECT_EQ(second.GetState(), 2);
    // Comparing the pointers shows that the objects of the first build are still the installed
    // ones, not equal replacements.
    EXPECT_EQ(g_DefaultEllipsoid, defaultEllipsoid);
    EXPECT_EQ(g_DefaultProjection, defaultProjection);

    // Without a default ellipsoid but with a projection: the build gives up
    // the defaults and loses nothing.
    ReleaseDefaultEllipsoid();
    CDatumTrafo third(&headers, nullptr, -1, -1, 0);
    EXPECT_EQ(third.GetState(), 2);
    EXPECT_EQ(g_DefaultEllipsoid, nullptr);
    EXPECT_EQ(g_DefaultProjection, nullptr);

    // A refused build leaves a transformer that is not set up.
    CHdrList empty;
    // The transformer was ready before this call, so a refused rebuild has to take it back to
    // state 0 and not leave the old setup in use.
    third.BuildAndInitialize(&empty, nullptr, -1, -1, 0);
    EXPECT_EQ(third.GetState(), 0);
    double q[3] = {52.0, 4.0, 0.0};
    third.Convert(q, 0, 1, -2, 0, false);
    // Without a setup Convert leaves the caller's numbers as they were.
    EXPECT_EQ(q[0], 52.0);

}

} // namespace setup_builder_test
