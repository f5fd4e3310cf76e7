/*
 * Exercises the legacy shift list, which finds transformation methods, prime meridians and library
 * grid models by numeric code or reads them from a text file. The source chosen through
 * SetShiftModelSource decides where a list gets its entries: 1 draws on built-in codes and the
 * library, 0 leaves the list to what a file supplies, and 2 yields nothing. That choice lives
 * outside the list, so the fixture sets it before and after a test. Tests on library models
 * install their model source first and only then ask the list.
 */
#include "geo2/items/datum_ellipsoid.h"
#include "geodesy_legacy/shift_list.h"
#include "geodesy_legacy/tests/legacy_test_support.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

using legacy_test::geodesy_library_fixture;
using Vyk::geo2::datum_ellipsoid;
using Vyk::geo2::grid_model_parameters;
using Vyk::geo2::in_memory_model_source;
using Vyk::geo2::model_snapshot;

class ShiftList : public geodesy_library_fixture
{
protected:
    void SetUp() override
    {
        geodesy_library_fixture::SetUp();
        // Source 1 is the starting point; a test that needs another one sets it again before it
        // uses its list.
        SetShiftModelSource(1);
        // unique_path replaces each percent sign with a random hex digit, so parallel runs do not
        // share a folder.
        folder_ = boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("vyk-shifts-%%%%-%%%%");
        boost::filesystem::create_directories(folder_);
    }
    void TearDown() override
    {
        // Without this reset, a test that picked source 0 or 2 would pass its choice on to
        // whatever runs next.
        SetShiftModelSource(1);
        // The overload with an error code keeps a failed deletion from throwing out of the
        // teardown.
        boost::system::error_code ignored;
        boost::filesystem::remove_all(folder_, ignored);
        geodesy_library_fixture::TearDown();
    }
    // Repeated calls replace the same file, because an output stream truncates by default, so a
    // test can load several contents in turn. Binary mode keeps the line endings exactly as given.
    std::string Write(const std::string& content)
    {
        const auto path = (folder_ / "SHIFTS.DAT").string();
        // The temporary stream is closed at the end of this statement, so the content is on disk
        // before the caller opens the path.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    // An NTv2 model from GRS 1980 to WGS 84 under id 7001.
    static grid_model_parameters Ntv2Model(const std::string& name)
    {
        grid_model_parameters model;
        model.set_vyk_id(7001, false);
        model.set_name(name);
        model.method().set_authority("EPSG", 9615);
        model.set_file_name("ntf_r93.gsb", false);
        model.set_source_ellipsoid(datum_ellipsoid::grs_1980(), false);
        model.set_target_ellipsoid(datum_ellipsoid::wgs_84(), false);
        model.set_accuracy(0.05, false);
        return model;
    }

    boost::filesystem::path folder_;
};

TEST_F(ShiftList, BuiltInCodesNeedNoLibrary)
{
    CShiftList list;
    // Find creates the entry on demand: the count goes from 0 to 1 here, and the second Find
    // returns the same pointer without adding another.
    CShiftInfo* helmert = list.Find(0);
    ASSERT_NE(helmert, nullptr);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_STREQ(helmert->m_strDescription, "Helmert 7-Parameter Transformation");
    EXPECT_EQ(helmert->m_nParameterCount, 7);
    EXPECT_EQ(list.Find(0), helmert);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_FALSE(Vyk::geo2::is_initialized());

    const CShiftInfo* belgium = list.Find(157);
    EXPECT_EQ(belgium->m_nType, 15);
    EXPECT_EQ(belgium->m_nProjectionType, 6);
    EXPECT_STREQ(belgium->m_strFile, "BD72LB72");
    EXPECT_EQ(list.Find(158)->m_nProjectionType, 14);
    // The two calls differ only in the second argument, which shows that it takes part in the
    // match.
    EXPECT_TRUE(list.Find(53)->Matches(24, 1, 53));
    EXPECT_FALSE(list.Find(53)->Matches(24, 23, 53));
}

TEST_F(ShiftList, PrimeMeridiansComeFromTheBuiltInMeridians)
{
    CShiftList list;
    const CShiftInfo* greenwich = list.Find(8901);
    ASSERT_NE(greenwich, nullptr);
    EXPECT_EQ(greenwich->m_nType, 8900);
    EXPECT_EQ(greenwich->m_nKind, 1);
    EXPECT_EQ(greenwich->m_nParameterCount, 1);
    EXPECT_STREQ(greenwich->m_strDescription, "Greenwich");
    // For a prime meridian the accuracy field carries its longitude in degrees, so 0 is a real
    // value here and Paris gives about 2.3372.
    EXPECT_EQ(greenwich->m_dAccuracy, 0.0);
    const CShiftInfo* paris = list.Find(8903);
    EXPECT_STREQ(paris->m_strDescription, "Paris");
    EXPECT_NEAR(paris->m_dAccuracy, 2.33722917, 1e-8);
}

TEST_F(ShiftList, UnknownCodes)
{
    CShiftList list;
    int id = 0, type = 0, kind = 0, count = 0;
    // A miss returns 0 but still overwrites the outputs, with -1 for id, type and kind and 7 for
    // the count, so callers must test the return value.
    EXPECT_EQ(list.GetInfo(4242, id, type, kind, count), 0);
    EXPECT_EQ(id, -1);
    EXPECT_EQ(type, -1);
    EXPECT_EQ(kind, -1);
    EXPECT_EQ(count, 7);
    // A failed lookup must not leave a placeholder entry behind.
    EXPECT_TRUE(list.IsEmpty());
    std::int16_t shortId = 0, shortType = 0;
    EXPECT_EQ(list.GetIdAndType(4242, shortId, shortType), 0);
    EXPECT_EQ(shortId, -1);
}

TEST_F(ShiftList, LibraryModelsBecomeEntries)
{
    Vyk::geo2::install_model_sources(
        nullptr, std::make_shared<in_memory_model_source>(model_snapshot{{7001, Ntv2Model("")}}, false));
    CShiftList list;
    EXPECT_EQ(list.Load(), 1);
    EXPECT_EQ(list.IsAvailable(), 1);
    const CShiftInfo* ntv2 = list.Find(7001);
    ASSERT_NE(ntv2, nullptr);
    // Type 12 comes from the method code 9615 that Ntv2Model sets.
    EXPECT_EQ(ntv2->m_nType, 12);
    EXPECT_EQ(ntv2->m_nKind, 2);
    EXPECT_EQ(ntv2->m_nParameterCount, 0);
    EXPECT_EQ(ntv2->m_nFromSpheroid, 24);
    EXPECT_EQ(ntv2->m_nToSpheroid, 23);
    EXPECT_EQ(ntv2->m_nProjectionType, 0);
    EXPECT_STREQ(ntv2->m_strFile, "ntf_r93.gsb"); // found nowhere: the bare name
    // With neither a model name nor an area, the description falls back to the file name without
    // its extension.
    EXPECT_STREQ(ntv2->m_strDescription, "ntf_r93");
    EXPECT_DOUBLE_EQ(ntv2->m_dAccuracy, 0.05);

    std::int16_t id = 0, type = 0, kind = 0, count = 0;
    EXPECT_EQ(list.GetInfo(7001, id, type, kind, count), 1);
    EXPECT_EQ(type, 12);
    EXPECT_EQ(kind, 2);
}

TEST_F(ShiftList, ModelNamesAndHarnGrids)
{
    grid_model_parameters harn = Ntv2Model("Florida HARN");
    harn.set_vyk_id(7002, false);
    harn.method().set_authority("EPSG", 9613);
    harn.set_file_name("FLHPGN.las", false);
    // Without a name: the grid's file title and the area of use.
    grid_model_parameters unnamed = Ntv2Model("");
    unnamed.set_vyk_id(7003, false);
    // The area is copied, changed and set back, because changing the copy alone would not reach
    // the model.
    auto area = unnamed.area();
    area.set_name("France");
    unnamed.set_area(area);
    Vyk::geo2::install_model_sources(
        nullptr, std::make_shared<in_memory_model_source>(
                     model_snapshot{{7001, Ntv2Model("France NTv2")}, {7002, harn}, {7003, unnamed}}, true));
    CShiftList list;
    EXPECT_STREQ(list.Find(7001)->m_strDescription, "France NTv2");
    const CShiftInfo* florida = list.Find(7002);
    EXPECT_EQ(florida->m_nType, 3);
    EXPECT_EQ(florida->m_nFromSpheroid, 24);
    // The model still names WGS 84 as its target, yet an entry of type 3 reports 0 for it.
    EXPECT_EQ(florida->m_nToSpheroid, 0);
    ASSERT_NE(list.Find(7003), nullptr);
    EXPECT_STREQ(list.Find(7003)->m_strDescription, "ntf_r93 (France)");
    // The free functions answer by id and are not given the list.
    EXPECT_STREQ(ShiftModelLabel(7001, 12, true), "France NTv2");
    EXPECT_STREQ(ShiftModelFileName(7002), "FLHPGN.las");
    EXPECT_DOUBLE_EQ(ShiftModelAccuracy(7001), 0.05);
}

TEST_F(ShiftList, Labels)
{
    EXPECT_STREQ(ShiftModelLabel(8903, 8900, false), "Paris");
    // Id 0 names no model, so the label falls back to the general name of type 12.
    EXPECT_STREQ(ShiftModelLabel(0, 12, false), "NTv2 Shift");
    EXPECT_STREQ(ShiftModelDescription(61), "Abridged Molodensky Transformation");
    EXPECT_STREQ(ShiftModelDescription(4242), "");
}

TEST_F(ShiftList, TheShiftsFile)
{
    SetShiftModelSource(0);
    CShiftList list;
    // The comment ahead of V1 does not count as the version line. Blank lines and comments are
    // skipped, which leaves four entries.
    const std::string path = Write("# shift methods\n"
                                   "V1\n"
                                   "\n"
                                   "8903,A,8900,0,0,,Paris,2.2014025\n"
                                   "# a comment\n"
                                   "7001,F,12,24,23,ntf_r93.gsb,France,0.05\n"
                                   "157,F,15,7,6,BD72LB72,Belgium,0.01\n"
                                   "9,X\n");
    ASSERT_EQ(list.ReadFile(path.c_str()), 1);
    ASSERT_EQ(list.GetCount(), 4);
    const CShiftInfo* paris = list.Find(8903);
    EXPECT_EQ(paris->m_nKind, 1);
    EXPECT_EQ(paris->m_nParameterCount, 1);
    EXPECT_STREQ(paris->m_strDescription, "Paris");
    // The file's 2.2014025 is packed degrees, minutes and seconds: 2 + 20/60 + 14.025/3600 =
    // 2.33722917.
    EXPECT_NEAR(paris->m_dAccuracy, 2.33722917, 1e-8);
    const CShiftInfo* france = list.Find(7001);
    EXPECT_EQ(france->m_nKind, 2);
    EXPECT_EQ(france->m_nToSpheroid, 23);
    EXPECT_STREQ(france->m_strFile, "ntf_r93.gsb");
    // The line for 157 has 7 and 6 where other lines have spheroids. For type 15 the 6 becomes the
    // projection type, and the target spheroid stays 0.
    EXPECT_EQ(list.Find(157)->m_nProjectionType, 6);
    EXPECT_EQ(list.Find(157)->m_nToSpheroid, 0);
    // An unknown letter gives kind 0, and the fields the line lacks read as 0.
    const CShiftInfo* odd = list.Find(9);
    EXPECT_EQ(odd->m_nKind, 0);
    EXPECT_EQ(odd->m_nType, 0);
    // Source 0 never asks the library.
    EXPECT_EQ(list.Find(0), nullptr);
    EXPECT_FALSE(Vyk::geo2::is_initialized());

    // Version 0: no type field; the type stays -1 and counts 7.
    ASSERT_EQ(list.ReadFile(Write("first line\n61,A,0,0,,Molodensky,1\n").c_str()), 1);
    EXPECT_EQ(list.GetHead()->m_nType, -1);
    EXPECT_EQ(list.GetHead()->m_nParameterCount, 7);
    EXPECT_DOUBLE_EQ(list.GetHead()->m_dAccuracy, 1.0);

    EXPECT_EQ(list.ReadFile((folder_ / "missing").c_str()), 0);
}

TEST_F(ShiftList, AnotherSourceKnowsNothing)
{
    SetShiftModelSource(2);
    CShiftList list;
    // Even code 0, which source 1 knows without the library, is not found under source 2.
    EXPECT_EQ(list.Load(), 0);
    EXPECT_EQ(list.IsAvailable(), 0);
    EXPECT_EQ(list.Find(0), nullptr);
}

} // namespace
