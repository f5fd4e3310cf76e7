/*
 * Exercises the message table, the shift type helpers and the start, stop and refresh of the
 * shared geodesy library. The first two tests only call lookup functions and need no fixture. The
 * others run under the library fixture because the library is process-wide state: who started it,
 * and with which flags, decides what a later stop, refresh or model query does. In-memory model
 * sources stand in for real model lists, so that loads and clears can be counted and their order
 * recorded.
 */
#include "geodesy_legacy/geodetic_messages.h"
#include "geodesy_legacy/tests/legacy_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using legacy_test::geodesy_library_fixture;
using Vyk::geo2::grid_model_parameters;
using Vyk::geo2::in_memory_model_source;
using Vyk::geo2::model_snapshot;

TEST(GeodeticMessages, TableEndsAndFormatting)
{
    // The ids just outside both ends, 42999 and 43030, give an empty string, while 43000 and 43029
    // below still have text.
    EXPECT_STREQ(GetGeodeticMessage(42999), "");
    EXPECT_STREQ(GetGeodeticMessage(43030), "");
    EXPECT_STREQ(GetGeodeticMessage(43002), "Setup file %s was not found in the Zelvo search paths.");
    EXPECT_TRUE(GetGeodeticMessage(43000).Str().starts_with("Please verify that Dorvish"));
    EXPECT_STREQ(GetGeodeticMessage(43029), "\n--File Found--\n%s\n\n--File(s) Not Found--\n%s");

    CString text;
    text.Format(GetGeodeticMessage(43005), "NTv2 Shift", "a.gsb", "b.gsb");
    EXPECT_STREQ(text, "NTv2 Shift Files a.gsb and b.gsb were not found in the Zelvo search paths.");
}

TEST(GeodeticMessages, ShiftTypeNamesAndCounts)
{
    // A type without a name, such as 17, gives an empty string, not a null pointer or a
    // placeholder.
    EXPECT_STREQ(GetShiftTypeName(19), "RDNAPTRANS");
    EXPECT_STREQ(GetShiftTypeName(17), "");
    EXPECT_STREQ(GetShiftTypeName(30), "10-Parameter");
    EXPECT_STREQ(GetShiftTypeName(20), "7-Parameter");
    EXPECT_STREQ(GetShiftTypeName(8900), "Meridian");

    const std::pair<int, int> counts[] = {{12, 0}, {30, 10}, {11, 3}, {8900, 1}, {-1, 7}, {3, 0}, {4, 10}, {16, 7}};
    for (const auto& [type, count] : counts)
        EXPECT_EQ(GetShiftParameterCount(type), count) << type;

    EXPECT_FALSE(IsTransformationShiftType(3));
    EXPECT_TRUE(IsTransformationShiftType(19));
    EXPECT_FALSE(IsTransformationShiftType(15));
    EXPECT_FALSE(IsTransformationShiftType(8900));
    EXPECT_TRUE(IsDatumOptionShiftType(3));
    EXPECT_TRUE(IsGreenwichMeridianOption(8900, 8901));
    EXPECT_FALSE(IsGreenwichMeridianOption(8900, 8903));
    EXPECT_TRUE(IsTimeDependentShiftType(30));
    EXPECT_TRUE(IsProjectionGridShiftType(15));
}

using GeodesyLibraryStart = geodesy_library_fixture;

TEST_F(GeodesyLibraryStart, StartingTwiceMakesOneInitializer)
{
    // Compared as a difference, so that initializers made by earlier tests in the same process do
    // not matter.
    const auto before = Vyk::geo2::initializer_count();
    StartGeodesyLibrary(2);
    StartGeodesyLibrary(2);
    EXPECT_EQ(Vyk::geo2::initializer_count(), before + 1);
    EXPECT_EQ(Vyk::geo2::initializer_flags(), 2);
    EXPECT_TRUE(IsGeodesyLibraryStartedHere());
    StopGeodesyLibrary();
    EXPECT_FALSE(Vyk::geo2::is_initialized());
    EXPECT_FALSE(IsGeodesyLibraryStartedHere());
}

TEST_F(GeodesyLibraryStart, ALibraryStartedElsewhereIsUsedAndNeverStopped)
{
    Vyk::geo2::initialize(4);
    StartGeodesyLibrary(2);
    // The first start wins: asking for flags 2 leaves the running library at 4.
    EXPECT_EQ(Vyk::geo2::initializer_flags(), 4);
    EXPECT_FALSE(IsGeodesyLibraryStartedHere());
    StopGeodesyLibrary();
    StopGeodesyLibraryIfStarted();
    EXPECT_TRUE(Vyk::geo2::is_initialized());
}

TEST_F(GeodesyLibraryStart, RefreshReloadsTheListsOnceGeoidFirst)
{
    // The listener holds the journal by shared pointer, so a source that outlives the test body
    // can still write to it.
    auto journal = std::make_shared<std::vector<std::string>>();
    auto listener = [journal](const std::string& name, const std::string& call) {
        journal->push_back(name + " " + call);
    };
    auto geoid = std::make_shared<in_memory_model_source>(model_snapshot{}, false, "geoid", listener);
    auto shift = std::make_shared<in_memory_model_source>(model_snapshot{}, false, "shift", listener);
    Vyk::geo2::install_model_sources(geoid, shift);

    RefreshGeodesyLibrary(); // not started here: starts it
    EXPECT_TRUE(IsGeodesyLibraryStartedHere());
    // Drops the entries of the first start, so that only the second refresh is compared.
    journal->clear();
    RefreshGeodesyLibrary();
    EXPECT_EQ(*journal, (std::vector<std::string>{"geoid clear", "shift clear", "geoid load", "shift load"}));
    // One load comes from the start and one from the second refresh. The only clear is the
    // refresh's, since starting does not clear.
    EXPECT_EQ(shift->load_count(), 2);
    EXPECT_EQ(shift->clear_count(), 1);
}

TEST_F(GeodesyLibraryStart, ModelQueriesStartALibraryTheyDoNotOwn)
{
    grid_model_parameters model;
    model.set_vyk_id(5001, false);
    Vyk::geo2::install_model_sources(
        nullptr, std::make_shared<in_memory_model_source>(model_snapshot{{5001, model}}, false, "shift"));
    // This query comes before any explicit start, so it has to bring the library up itself, with
    // flags 4.
    EXPECT_TRUE(HasGeo2ShiftModels());
    EXPECT_FALSE(HasGeo2GeoidModels());
    EXPECT_EQ(Vyk::geo2::initializer_flags(), 4);
    EXPECT_FALSE(IsGeodesyLibraryStartedHere());
}

TEST_F(GeodesyLibraryStart, ReloadUnderFlags1LoadsNothing)
{
    auto shift = std::make_shared<in_memory_model_source>(model_snapshot{}, false, "shift");
    Vyk::geo2::install_model_sources(nullptr, shift);
    StartGeodesyLibrary(1);
    // Counted after the start, so that only the reload is measured.
    const int loads = shift->load_count();
    Vyk::geo2::reload_model_lists();
    EXPECT_EQ(shift->load_count(), loads);
}

} // namespace
