/*
 * Checks how a height model record gets its contents: from a built-in id, from a model in the
 * geodesy library's list, or from the header of a grid file. The record tests cover lookup by id,
 * the option and datum texts, the grid size calculation and the usability check. The header tests
 * write small files into the fixture's Geoid folder, read them under a chosen file option and then
 * derive the row, column and cell counts from the extents. The height model source, the registry
 * value for the project extension and the installed model list are shared state, so a test has to
 * set up what it relies on.
 */
#include "geo2/grids/grid_loader.h"
#include "geo2/grids/loader_registry.h"
#include "geo2/operations/position_item.h"
#include "geodesy_legacy/geoid_info.h"
#include "geodesy_legacy/tests/geoid_folder_fixture.h"
#include "geodesy_legacy/tests/proj_data_folder.h"
#include "settings/vyk_registry.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <string>

namespace {

using legacy_test::AppendBig;
using legacy_test::AppendLittle;
using legacy_test::geoid_folder_fixture;

// Adds nothing to the fixture; the separate name gives the record tests a suite of their own.
class GeoidRecord : public geoid_folder_fixture
{
};

TEST_F(GeoidRecord, BuiltInAndMissingIds)
{
    // A negative id ends as the Id 0 record. Its row count of -999 means that no grid size is
    // known.
    const CGeoidInfo negative(-5);
    EXPECT_EQ(negative.Id, 0);
    EXPECT_STREQ(negative.GeoidName, "Datum Ellipsoid");
    EXPECT_EQ(negative.Rows, -999);

    const CGeoidInfo manual(1);
    EXPECT_EQ(manual.Id, 1);
    EXPECT_STREQ(manual.DatumName, "Manual Height Offset");
    EXPECT_STREQ(manual.ShortName, "Manual Offset");
    EXPECT_DOUBLE_EQ(manual.StDev, 0.1);

    const CGeoidInfo levelLines(1900);
    // The same option pair that the text "ZKF" and "zkfvom" parse to below, and the file type that
    // "BINARY" parses to.
    EXPECT_EQ(levelLines.FileOption, 42);
    EXPECT_EQ(levelLines.CalcOption, 32);
    EXPECT_EQ(levelLines.FileType, 0x8000);
    EXPECT_STREQ(levelLines.DatumName, "Height Level - ZKF Vertical Offset Model");

    // No source knows 77: the defaults, Id 0, in every source.
    for (const int source : {1, 0, 5}) {
        // The source is global; the fixture's TearDown sets it back to 1, so the last value used
        // here does not leak into other tests.
        SetHeightModelSource(source);
        const CGeoidInfo unknown(77);
        EXPECT_EQ(unknown.Id, 0) << source;
        EXPECT_STREQ(unknown.GeoidName, "Datum Ellipsoid");
        EXPECT_STREQ(unknown.DatumName, "Undefined or Horizontal Datum");
    }
}

TEST_F(GeoidRecord, OptionTextsFollowTheProjectExtension)
{
    // The parsers consult this registry value, so one left by an earlier run would change the
    // first results. Without it "PRO" parses like the ZKF texts, to 32 and 42; once it holds
    // "pro", both parsers give 31, and the case of the text does not matter.
    CVYKRegistry(2, 1, HKEY_CURRENT_USER).DeleteValue("ProjectGeoidFileExt");
    EXPECT_EQ(ParseCalcOption("PRO"), 32);
    EXPECT_EQ(ParseFileOption("PRO"), 42);
    EXPECT_EQ(ParseFileOption("dll"), 1);
    EXPECT_EQ(ParseFileOption("GeoDll"), 1);
    EXPECT_EQ(ParseFileOption("ZKF"), 42);
    EXPECT_EQ(ParseFileOption("gtx"), 28);
    EXPECT_EQ(ParseFileOption("ostn02"), 23);
    EXPECT_EQ(ParseFileOption("whatever"), 0);
    EXPECT_EQ(ParseCalcOption("Spline"), 11);
    EXPECT_EQ(ParseCalcOption("zkfvom"), 32);
    EXPECT_EQ(ParseCalcOption(""), 0);
    CVYKRegistry(2, 1, HKEY_CURRENT_USER).WriteCString("ProjectGeoidFileExt", "pro");
    EXPECT_EQ(ParseCalcOption("PRO"), 31);
    EXPECT_EQ(ParseFileOption("pro"), 31);
    // Removed again because the value persists in the user's registry beyond this test and this
    // process.
    CVYKRegistry(2, 1, HKEY_CURRENT_USER).DeleteValue("ProjectGeoidFileExt");

    // Names and options do not round trip: 41 is named "pro", yet parsing "pro" gave 31 above. A
    // code without a name, such as 99, falls back to "manual".
    EXPECT_STREQ(FileOptionName(41), "pro");
    EXPECT_STREQ(FileOptionName(99), "manual");
    EXPECT_STREQ(FileOptionDescription(28), "manual geoid height value");
    EXPECT_STREQ(CalcOptionName(5), "manual");
    EXPECT_EQ(ParseHeightModelStatus("Enabled"), 1);
    // An empty status gives 3, the same value IsUsable stores when the model file is missing.
    EXPECT_EQ(ParseHeightModelStatus(""), 3);
    EXPECT_STREQ(HeightModelStatusName(7), "invalid");
    EXPECT_EQ(ParseFileType(""), 0x4000);
    EXPECT_EQ(ParseFileType("BINARY"), 0x8000);
    EXPECT_EQ(ParseFileUnit("Meters"), 2);
    EXPECT_STREQ(FileUnitName(9), "degrees");
}

TEST_F(GeoidRecord, FileDatumNames)
{
    // Texts are matched whole but without regard to case: "WGS84" is -2, while "WGS 84" with a
    // space is unknown and gives 0, the survey datum.
    const struct
    {
        const char* text;
        int datum;
    } cases[] = {{"itrf", -2},  {"WGS84", -2}, {"nad83", -3}, {"ETRS89", -3}, {"ITRF2014", -3},
                 {"grs80", -3}, {"NAD27", 0},  {"", 0},       {"WGS 84", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ParseFileDatum(c.text), c.datum) << c.text;
    EXPECT_STREQ(FileDatumName(-3), "GRS80");
    EXPECT_STREQ(FileDatumDescription(0), "Survey Datum");
    // The file datum alone does not settle the answer: for -3 it changes with the second argument.
    EXPECT_TRUE(IsWgs84FileDatum(-3, 0));
    EXPECT_FALSE(IsWgs84FileDatum(-3, 1));
    EXPECT_TRUE(IsTinModelFile("a\\b.ZKF"));
    EXPECT_FALSE(IsTinModelFile(""));
    EXPECT_TRUE(IsProjectModelFile("x.Pro"));
}

TEST_F(GeoidRecord, GridSizeAndCopies)
{
    CGeoidInfo info;
    info.MinLatitude = -10.0;
    info.MaxLatitude = 10.0;
    info.LatitudeStep = 0.5;
    info.MinLongitude = 0.0;
    info.MaxLongitude = 1.0;
    info.LongitudeStep = 0.25;
    // Both ends of an extent are nodes, hence the extra one: (10 - -10) / 0.5 + 1 = 41 rows and (1
    // - 0) / 0.25 + 1 = 5 columns. The return value is the cell count, 41 * 5 = 205.
    EXPECT_EQ(info.UpdateGridSize(), 205);
    EXPECT_EQ(info.Rows, 41);
    EXPECT_EQ(info.Columns, 5);

    // Copies recompute the counts from the extents.
    info.Rows = 7;
    // The 7 written into Rows is lost in the copy, so a count set by hand does not survive copying
    // unless the extents agree with it.
    const CGeoidInfo copy(info);
    EXPECT_EQ(copy.Rows, 41);
    CGeoidInfo assigned;
    assigned = info;
    EXPECT_EQ(assigned.Cells, 205);

    // Header extents that are not numbers, or counts beyond int32, give -999.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each case spoils one dimension only: a NaN extent, a row count far beyond int32, a zero
    // step, or too many columns.
    const struct
    {
        double maxLatitude, latitudeStep, maxLongitude;
    } refused[] = {{nan, 0.5, 1.0},     {10.0, 0.5, nan},       {1e300, 0.5, 1.0},
                   {10.0, 1e-300, 1.0}, {10.0, 0.5, 3e5 / 4.0}, {10.0, 0.0, 1.0}};
    for (const auto& r : refused) {
        CGeoidInfo bad(info);
        bad.MaxLatitude = r.maxLatitude;
        bad.LatitudeStep = r.latitudeStep;
        bad.MaxLongitude = r.maxLongitude;
        // With this step 75000 degrees give about 7.5e9 columns, beyond int32, while an extent of
        // 1 degree gives 100001, which fits. So the cases with 1.0 fail on their rows alone.
        bad.LongitudeStep = 1e-5;
        // A refused size returns 0 although Cells holds -999, so the return value and the field
        // differ here. One bad dimension voids all three counts.
        EXPECT_EQ(bad.UpdateGridSize(), 0);
        EXPECT_EQ(bad.Rows, -999);
        EXPECT_EQ(bad.Columns, -999);
        EXPECT_EQ(bad.Cells, -999);
    }
}

TEST_F(GeoidRecord, LibraryModels)
{
    auto model = GeoidModel(42, "EGM2008", "data/egm08.gtx");
    auto area = model.area();
    area.set_name("World");
    model.set_area(area);
    model.set_accuracy(0.2, false);
    // Has no model name and no area name, so the short name is the bare file stem and GeoidName
    // keeps its default.
    auto grs = GeoidModel(43, "", "sub/other.gtx");
    grs.set_source_ellipsoid(Vyk::geo2::datum_ellipsoid::grs_1980(), false);
    grs.set_file_format(20, false);
    grs.set_interpolation(2, false);
    // Without a file there is no stem to take, so the short name comes from the model name.
    auto nameOnly = GeoidModel(1044, "Level Only", "");
    nameOnly.set_file_format(6, false);
    InstallGeoidModels({model, grs, nameOnly});

    const CGeoidInfo egm(42);
    EXPECT_EQ(egm.Id, 42);
    EXPECT_EQ(egm.Status, 1);
    // The short name is built from the file stem and the area name: "data/egm08.gtx" and "World"
    // give "egm08 (World)".
    EXPECT_STREQ(egm.ShortName, "egm08 (World)");
    EXPECT_STREQ(egm.GeoidName, "EGM2008");
    EXPECT_STREQ(egm.DatumName, "EGM2008");
    // File format 9 becomes file option 28, and interpolation 0 becomes calculation option 10. The
    // WGS 84 source ellipsoid gives file datum -2, where GRS 1980 gives -3 below.
    EXPECT_EQ(egm.FileOption, 28);
    EXPECT_EQ(egm.CalcOption, 10);
    EXPECT_EQ(egm.FileType, 0x8000);
    EXPECT_EQ(egm.FileDatum, -2);
    EXPECT_STREQ(egm.GeoidFile, "egm08.gtx"); // found nowhere: the bare name
    EXPECT_DOUBLE_EQ(egm.StDev, 0.2);

    const CGeoidInfo tin(43);
    EXPECT_STREQ(tin.ShortName, "other");
    EXPECT_EQ(tin.FileDatum, -3);
    EXPECT_EQ(tin.FileOption, 42);
    EXPECT_EQ(tin.CalcOption, 32);
    EXPECT_STREQ(tin.GeoidName, "Datum Ellipsoid");

    const CGeoidInfo level(1044);
    EXPECT_STREQ(level.ShortName, "Level Only");
    EXPECT_EQ(level.FileOption, 10);

    // A library model under a built-in id is the built-in record.
    CGeoidInfo builtIn(GeoidModel(900, "Other", "x.gtx"));
    EXPECT_STREQ(builtIn.ShortName, "ZKF Vertical Offset Model");

    // The grid header of a found model is read: its file is in the Geoid folder.
    std::string gtx;
    // The header order is minimum latitude, minimum longitude, latitude step, longitude step, then
    // rows and columns. The maximum is derived: -1 + (5 - 1) * 0.5 = 1.
    for (const double v : {-1.0, 2.0, 0.5, 0.25})
        AppendLittle(gtx, v);
    AppendLittle<std::int32_t>(gtx, 5);
    AppendLittle<std::int32_t>(gtx, 9);
    // Written only now, because the first record for 42 had to find no file. The new record looks
    // the file up again when it is constructed.
    WriteGeoidFile("egm08.gtx", gtx);
    const CGeoidInfo found(42);
    EXPECT_EQ(found.Rows, 5);
    EXPECT_EQ(found.Columns, 9);
    EXPECT_DOUBLE_EQ(found.MaxLatitude, 1.0);
    EXPECT_DOUBLE_EQ(found.Mask, -88.8888);
}

TEST_F(GeoidRecord, Usability)
{
    CGeoidInfo info;
    info.Id = 5;
    // A single byte is no valid grid header, yet the record counts as usable: the check does not
    // depend on a readable header.
    info.GeoidFile = WriteGeoidFile("present.gtx", "x").c_str();
    info.Status = 2;
    EXPECT_FALSE(info.IsUsable());
    EXPECT_EQ(info.Status, 2);
    info.Status = 1;
    EXPECT_TRUE(info.IsUsable());
    // Status is also an output: with the file missing, IsUsable changes it from 0 to 3, whereas
    // the 2 above was left alone.
    info.Status = 0;
    info.GeoidFile = (geoid_ / "absent.gtx").string().c_str();
    EXPECT_FALSE(info.IsUsable());
    EXPECT_EQ(info.Status, 3);
    for (const int id : {-1, 999, 1999}) {
        CGeoidInfo other;
        other.Id = id;
        EXPECT_FALSE(other.IsUsable()) << id;
    }
}

// Header files: each case writes its bytes and reads them under a file option.
class GeoidHeader : public geoid_folder_fixture
{
protected:
    // Writes the bytes into the Geoid folder, reads them as a header and returns the record. Files
    // written here are removed by the fixture's TearDown.
    CGeoidInfo Read(int option, const std::string& name, const std::string& bytes, bool* result = nullptr)
    {
        CGeoidInfo info;
        info.FileOption = option;
        info.GeoidFile = WriteGeoidFile(name, bytes).c_str();
        const bool ok = info.ReadGridHeader();
        if (result)
            *result = ok;
        // Runs even after a failed read, so the counts then come from whatever extents the record
        // still holds.
        info.UpdateGridSize();
        return info;
    }
    // Builds only the 40 header bytes, four doubles and two 32-bit counts. No nodes follow, since
    // reading a header does not need them.
    static std::string Gtx(bool big, std::uint32_t rows, std::uint32_t columns)
    {
        std::string bytes;
        for (const double v : {-90.0, -180.0, 0.25, 0.25})
            big ? AppendBig(bytes, v) : AppendLittle(bytes, v);
        for (const std::uint32_t v : {rows, columns})
            big ? AppendBig(bytes, v) : AppendLittle(bytes, v);
        return bytes;
    }
};

TEST_F(GeoidHeader, PublicGtxAgreesWithTheGridLoader)
{
    const std::string path = std::string(legacy_test::proj_data_folder) + "/egm96_15.gtx";
    // Asserted, so that a missing data package is reported as such and not as a header failure.
    ASSERT_TRUE(boost::filesystem::exists(path))
        << path << " is missing: install Debian's proj-data package (tools/install-deps)";
    CGeoidInfo info;
    info.FileOption = 28;
    info.GeoidFile = path.c_str();
    ASSERT_TRUE(info.ReadGridHeader());
    // 180 / 0.25 + 1 = 721 rows times 1440 columns. The columns stop at 179.75, one step short of
    // 180, so the meridian at -180 is not stored twice.
    EXPECT_EQ(info.UpdateGridSize(), 1038240);
    // ByteOrder is -1 for a big-endian file and 0 for a little-endian one.
    EXPECT_EQ(info.ByteOrder, -1);
    EXPECT_EQ(info.LayoutCode, 1);
    EXPECT_EQ(info.Rows, 721);
    EXPECT_EQ(info.Columns, 1440);
    EXPECT_DOUBLE_EQ(info.Mask, -88.8888);
    EXPECT_DOUBLE_EQ(info.Factor, 1.0);

    // The grids library's loader reads the same extents (its nodes were checked against vgridshift).
    EnsureGeodesyLibrary();
    auto loader = Vyk::geo2::loader_registry::instance().create_grid_loader("gtx");
    ASSERT_NE(loader, nullptr);
    loader->set_file_name(path);
    // A zero passed by address, not a null pointer.
    const double null = 0.0;
    loader->set_units(Vyk::geo2::coordinate_kind::gravity_height | Vyk::geo2::coordinate_kind::metres,
                      Vyk::geo2::scale3{0.0, 0.0, 0.0}, &null);
    // The loader's counts and axes are compared only after prepare has succeeded. Its y axis is
    // latitude and its x axis longitude.
    ASSERT_TRUE(loader->prepare());
    EXPECT_EQ(static_cast<int>(loader->rows), info.Rows);
    EXPECT_EQ(static_cast<int>(loader->columns), info.Columns);
    EXPECT_DOUBLE_EQ(loader->y_axis.min, info.MinLatitude);
    EXPECT_DOUBLE_EQ(loader->y_axis.max, info.MaxLatitude);
    EXPECT_DOUBLE_EQ(loader->y_axis.step, info.LatitudeStep);
    EXPECT_DOUBLE_EQ(loader->x_axis.min, info.MinLongitude);
    EXPECT_DOUBLE_EQ(loader->x_axis.max, info.MaxLongitude);
    EXPECT_DOUBLE_EQ(loader->x_axis.step, info.LongitudeStep);
    EXPECT_DOUBLE_EQ(info.MaxLongitude, 179.75);

    // Its little-endian twin.
    std::ifstream source(path, std::ios::binary);
    std::string head(40, '\0');
    source.read(head.data(), 40);
    std::string twin;
    // Each value is reversed on its own, since byte order applies within a value: four 8-byte
    // doubles at offsets 0 to 31, then two 4-byte counts at 32 to 39. Reversing the whole header
    // at once would also swap the order of the fields.
    for (int i = 0; i < 4; ++i)
        for (int b = 7; b >= 0; --b)
            twin += head[static_cast<std::size_t>(i * 8 + b)];
    for (int i = 0; i < 2; ++i)
        for (int b = 3; b >= 0; --b)
            twin += head[static_cast<std::size_t>(32 + i * 4 + b)];
    const CGeoidInfo little = Read(28, "egm96_le.gtx", twin);
    EXPECT_EQ(little.ByteOrder, 0);
    EXPECT_EQ(little.Cells, 1038240);
    EXPECT_DOUBLE_EQ(little.MaxLatitude, 90.0);
    EXPECT_DOUBLE_EQ(little.MinLongitude, -180.0);
}

TEST_F(GeoidHeader, GtxByteOrderAndVertcon)
{
    // Kept as it is: a little-endian file of 65536 rows is taken for big-endian.
    const CGeoidInfo tall = Read(28, "tall.gtx", Gtx(false, 65536, 4));
    EXPECT_EQ(tall.ByteOrder, -1);

    CGeoidInfo vertcon;
    vertcon.FileOption = 28;
    // The file name alone brings in the factor -0.001; the bytes are an ordinary gtx header.
    vertcon.GeoidFile = WriteGeoidFile("us..VertCon..w.gtx", Gtx(true, 3, 3)).c_str();
    ASSERT_TRUE(vertcon.ReadGridHeader());
    EXPECT_DOUBLE_EQ(vertcon.Factor, -0.001);
    // A second read must not scale again, or the factor would end at 0.000001.
    ASSERT_TRUE(vertcon.ReadGridHeader());
    EXPECT_DOUBLE_EQ(vertcon.Factor, -0.001);
    CGeoidInfo vcn;
    vcn.FileOption = 28;
    // The name's factor multiplies the one already set: 2.0 * -0.001 = -0.002. This file is
    // little-endian, so the rule holds in either byte order.
    vcn.Factor = 2.0;
    vcn.GeoidFile = WriteGeoidFile("xVCN.gtx", Gtx(false, 3, 3)).c_str();
    ASSERT_TRUE(vcn.ReadGridHeader());
    EXPECT_DOUBLE_EQ(vcn.Factor, -0.002);
}

TEST_F(GeoidHeader, BinaryLayouts)
{
    bool ok = false;
    // nga: the record length gives the spacing of a global grid.
    std::string nga;
    // A record of 34560 bytes is 8640 four-byte values, or 360 * 24, hence a spacing of 1/24
    // degree. Likewise 86400 / 4 = 21600 = 360 * 60 gives 1/60.
    AppendLittle<std::int32_t>(nga, 34560);
    CGeoidInfo info = Read(16, "a.nga", nga, &ok);
    EXPECT_TRUE(ok);
    EXPECT_DOUBLE_EQ(info.LatitudeStep, 1.0 / 24.0);
    nga.clear();
    AppendLittle<std::int32_t>(nga, 86400);
    info = Read(16, "b.nga", nga, &ok);
    EXPECT_TRUE(ok);
    EXPECT_DOUBLE_EQ(info.LongitudeStep, 1.0 / 60.0);
    nga.clear();
    // 40000 / 4 = 10000 is no whole number of values per degree, so the length is refused.
    // ByteOrder is left at -1 after the failure.
    AppendLittle<std::int32_t>(nga, 40000);
    info = Read(16, "c.nga", nga, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(info.ByteOrder, -1);

    // nrcan: arc-second extents, a scale and a data size.
    auto nrcan = [](std::uint16_t dataSize) {
        std::string bytes;
        // South, north, west and east in arc seconds: 162000 / 3600 = 45 and -288000 / 3600 = -80.
        // The steps follow, latitude first, so 180 / 3600 = 0.05 is the longitude step.
        for (const std::int32_t v : {162000, 172800, -288000, -252000})
            AppendLittle(bytes, v);
        for (const std::uint16_t v : {std::uint16_t(120), std::uint16_t(180), std::uint16_t(0), std::uint16_t(0)})
            AppendLittle(bytes, v);
        // The scale is a divisor, so 1000 gives the factor 0.001. The mask is scaled as well: 9999
        // * 0.001 = 9.999.
        AppendLittle(bytes, 1000.0);
        AppendLittle(bytes, dataSize);
        return bytes;
    };
    info = Read(17, "a.byn", nrcan(4), &ok);
    EXPECT_TRUE(ok);
    EXPECT_DOUBLE_EQ(info.Factor, 0.001);
    EXPECT_DOUBLE_EQ(info.Mask, 9.999);
    EXPECT_DOUBLE_EQ(info.MinLatitude, 45.0);
    EXPECT_DOUBLE_EQ(info.LongitudeStep, 0.05);
    EXPECT_EQ(info.EncodingCode, 2);
    // A data size of 2 is refused, and the scale from the same header is then not applied: Factor
    // stays 1.
    info = Read(17, "b.byn", nrcan(2), &ok);
    EXPECT_FALSE(ok);
    EXPECT_DOUBLE_EQ(info.Factor, 1.0);

    // ife: degrees, minutes, ten-thousandths of seconds; the sign is the degrees'.
    std::string ife;
    // Minimum and maximum latitude, minimum and maximum longitude, then the two steps. {0, -30, 0}
    // reads as +0.5 because the minutes' own sign is dropped, while {-5, 30, 0} is -5.5 and not
    // -4.5. In the last row 300000 stands for 30 seconds.
    const std::int32_t dms[6][3] = {{0, -30, 0}, {55, 0, 0}, {-5, 30, 0}, {15, 0, 0}, {0, 1, 0}, {0, 1, 300000}};
    for (const auto& v : dms)
        for (const std::int32_t part : v)
            AppendLittle(ife, part);
    info = Read(12, "a.ife", ife, &ok);
    EXPECT_TRUE(ok);
    EXPECT_DOUBLE_EQ(info.MinLatitude, 0.5);
    EXPECT_DOUBLE_EQ(info.MinLongitude, -5.5);
    EXPECT_DOUBLE_EQ(info.LongitudeStep, 1.0 / 60.0 + 30.0 / 3600.0);

    // ngs: extents from the counts; a big-endian file's kind does not read as 1.
    auto ngs = [](bool big) {
        std::string bytes;
        // The header holds no maxima: 24 + (11 - 1) * 0.5 = 29 and 230 + (21 - 1) * 0.25 = 235.
        for (const double v : {24.0, 230.0, 0.5, 0.25})
            big ? AppendBig(bytes, v) : AppendLittle(bytes, v);
        for (const std::int32_t v : {11, 21, 1})
            big ? AppendBig(bytes, v) : AppendLittle(bytes, v);
        return bytes;
    };
    info = Read(13, "a.bin", ngs(false), &ok);
    EXPECT_TRUE(ok);
    EXPECT_DOUBLE_EQ(info.MaxLatitude, 29.0);
    EXPECT_DOUBLE_EQ(info.MaxLongitude, 235.0);
    EXPECT_EQ(info.Cells, 231);
    info = Read(13, "b.bin", ngs(true), &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(info.ByteOrder, -1);

    // dsbb: one column cannot give a spacing.
    auto dsbb = [](std::int16_t columns) {
        std::string bytes = "DSBB";
        // Columns come before rows, and x before y in the extents. The spacing is the extent over
        // the count less one, (200 - 100) / (11 - 1) = 10, so a single column would divide by
        // zero.
        AppendLittle(bytes, columns);
        AppendLittle<std::int16_t>(bytes, 5);
        for (const double v : {100.0, 200.0, 10.0, 50.0, -1.0, 1.0})
            AppendLittle(bytes, v);
        return bytes;
    };
    info = Read(19, "a.grd", dsbb(11), &ok);
    EXPECT_TRUE(ok);
    EXPECT_DOUBLE_EQ(info.LongitudeStep, 10.0);
    EXPECT_DOUBLE_EQ(info.LatitudeStep, 10.0);
    EXPECT_DOUBLE_EQ(info.MinLongitude, 100.0);
    info = Read(19, "b.grd", dsbb(1), &ok);
    EXPECT_FALSE(ok);
}

TEST_F(GeoidHeader, FloatLayoutsAndShortHeaders)
{
    std::string floats;
    // The same six floats serve three layouts, so the assertions show which position each option
    // takes a field from. Options 10 and 11 divide by 3600.
    for (const float v : {3600.0f, 7200.0f, 900.0f, -1800.0f, 1800.0f, 450.0f})
        AppendLittle(floats, v);
    bool ok = false;
    CGeoidInfo info = Read(10, "a.lld", floats, &ok);
    EXPECT_TRUE(ok);
    // Option 10 keeps each axis together as minimum, maximum and step: the third value, 900 / 3600
    // = 0.25, is the latitude step.
    EXPECT_DOUBLE_EQ(info.MinLatitude, 1.0);
    EXPECT_DOUBLE_EQ(info.LatitudeStep, 0.25);
    EXPECT_DOUBLE_EQ(info.MinLongitude, -0.5);
    EXPECT_DOUBLE_EQ(info.LongitudeStep, 0.125);
    info = Read(11, "a.lll", floats, &ok);
    // Option 11 puts both extents before both steps, so the third value is now the minimum
    // longitude and the fifth, 1800 / 3600 = 0.5, the latitude step.
    EXPECT_DOUBLE_EQ(info.LatitudeStep, 0.5);
    EXPECT_DOUBLE_EQ(info.MinLongitude, 0.25);
    info = Read(21, "a.een", floats, &ok);
    EXPECT_TRUE(ok);
    // Option 21 has the order of option 11, but its values are grid coordinates and are taken
    // without the division.
    EXPECT_EQ(info.GridCoordinates, 1);
    EXPECT_DOUBLE_EQ(info.MinLatitude, 3600.0);
    EXPECT_DOUBLE_EQ(info.LatitudeStep, 1800.0);
    EXPECT_DOUBLE_EQ(info.MinLongitude, 900.0);

    // Kept as it is: a short header is no error, and the extents stay.
    for (const int option : {10, 11, 20, 21, 25, 26}) {
        // Twenty bytes hold five of the six floats. Not even the complete ones are stored: the
        // extents keep their defaults of -90 and 0.
        info = Read(option, "short.bin", floats.substr(0, 20), &ok);
        EXPECT_TRUE(ok) << option;
        EXPECT_DOUBLE_EQ(info.MinLatitude, -90.0) << option;
        EXPECT_DOUBLE_EQ(info.LatitudeStep, 0.0) << option;
    }

    // Options without a header layout, a missing file and an empty name.
    for (const int option : {4, 14, 27, 29})
        EXPECT_FALSE(Read(option, "any.bin", floats).ReadGridHeader()) << option;
    CGeoidInfo missing;
    missing.FileOption = 28;
    missing.GeoidFile = (geoid_ / "absent.gtx").string().c_str();
    EXPECT_FALSE(missing.ReadGridHeader());
    missing.GeoidFile.Empty();
    EXPECT_FALSE(missing.ReadGridHeader());
    // Option 0 has no file to read, so the empty name that failed under option 28 just above is
    // accepted.
    missing.FileOption = 0;
    EXPECT_TRUE(missing.ReadGridHeader());

    // NaN extents from a header give no grid size.
    std::string nan;
    // The header read itself accepts NaN and returns true; the refusal comes from the
    // UpdateGridSize call inside Read.
    for (const float v : {std::numeric_limits<float>::quiet_NaN(), 1.0f, 1.0f, 0.0f, 1.0f, 1.0f})
        AppendLittle(nan, v);
    info = Read(20, "nan.een", nan, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(info.Rows, -999);
    EXPECT_EQ(info.Cells, -999);
}

TEST_F(GeoidHeader, ExtentFunctionOfAModelLibrary)
{
    // The stub library is expected beside the test program, which is found through its own /proc
    // link and so does not depend on the working directory.
    const boost::filesystem::path stub =
        boost::filesystem::read_symlink("/proc/self/exe").parent_path() / "libgeodesy_legacy_geoid_stub.so";
    ASSERT_TRUE(boost::filesystem::exists(stub)) << stub;
    CGeoidInfo info;
    info.FileOption = 1;
    info.MinMaxFunction = "GeoidStubMinMax";
    // The record names a .dll while the file on disk is a .so, so the reader has to translate the
    // extension before loading.
    info.GeoidFile = "libgeodesy_legacy_geoid_stub.dll";
    ASSERT_TRUE(info.ReadGridHeader());
    EXPECT_DOUBLE_EQ(info.MinLatitude, 47.5);
    EXPECT_DOUBLE_EQ(info.MaxLatitude, 55.25);
    EXPECT_DOUBLE_EQ(info.LatitudeStep, 0.125);
    EXPECT_DOUBLE_EQ(info.MinLongitude, 5.5);
    EXPECT_DOUBLE_EQ(info.MaxLongitude, 15.0);
    EXPECT_DOUBLE_EQ(info.LongitudeStep, 0.25);
    // There is no grid file behind a model library, so its layout and encoding codes are -1, even
    // when the extent function is missing.
    EXPECT_EQ(info.LayoutCode, -1);
    EXPECT_EQ(info.EncodingCode, -1);

    // A function the library lacks still gives the codes and true.
    CGeoidInfo noFunction;
    noFunction.FileOption = 2;
    noFunction.MinMaxFunction = "NoSuchFunction";
    noFunction.GeoidFile = "libgeodesy_legacy_geoid_stub.dll";
    EXPECT_TRUE(noFunction.ReadGridHeader());
    EXPECT_DOUBLE_EQ(noFunction.MinLatitude, -90.0);
    EXPECT_EQ(noFunction.LayoutCode, -1);

    // Only the product folders are searched: a path elsewhere, a missing
    // library or a missing function name give false.
    CGeoidInfo elsewhere(info);
    // Replaces the 47.5 copied from the stub, so that a failed read that still changed the extents
    // would show.
    elsewhere.MinLatitude = 0.0;
    elsewhere.GeoidFile = "/nowhere/libgeodesy_legacy_geoid_stub_absent.dll";
    EXPECT_FALSE(elsewhere.ReadGridHeader());
    EXPECT_DOUBLE_EQ(elsewhere.MinLatitude, 0.0);
    elsewhere.GeoidFile = "absent_model.dll";
    EXPECT_FALSE(elsewhere.ReadGridHeader());
    // The library can be found again here, which leaves the empty function name as the only cause
    // of failure.
    elsewhere.GeoidFile = info.GeoidFile;
    elsewhere.MinMaxFunction.Empty();
    EXPECT_FALSE(elsewhere.ReadGridHeader());
}

} // namespace
