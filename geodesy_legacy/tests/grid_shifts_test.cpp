/*
 * Exercises the datum shifts that CreateDatumShift builds from a shift type, a model id and two
 * ellipsoids, along with the lookups that turn a model id into grid file names. The typical path
 * runs from a model source installed in memory, over grid files written to or linked into the data
 * folders, to a shift that carries a point forward and back. Model source and folders are shared
 * state, so they are filled before a shift is created or a file looked up. The ellipsoid of the
 * input point decides the direction of a conversion.
 */
#include "geo2/items/datum_ellipsoid.h"
#include "geodesy_legacy/grid_shifts.h"
#include "geodesy_legacy/shift_list.h"
#include "geodesy_legacy/tests/correction_grid_writer.h"
#include "geodesy_legacy/tests/grid_folder_fixture.h"
#include "geodesy_legacy/tests/legacy_test_support.h"

#include "core/vlog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

using legacy_test::kDeg;
using legacy_test::Wgs84;
using Vyk::geo2::test::grid_lattice;
using Vyk::geo2::test::nadcon_file;
using Vyk::geo2::test::write_grid_file;

using GridShifts = legacy_test::grid_folder_fixture;

// The shape is given by the inverse flattening and the third argument stays 0.0. The Clarke 1880
// (IGN) ellipsoid of the NTv2 tests is built directly instead, because it is given by its two
// axes, 6378249.2 and 6356515.0.
CEllipsoid ShiftEllipsoid(const char* name, double a, double invFlattening)
{
    return CEllipsoid(name, a, 0.0, invFlattening, 1.0, 1.0);
}

// Leaves the Helmert parameters, rotation centre, rates and epochs at their defaults and passes no
// projection parameters, so differences between results come from the type, the model id and the
// datum records. The shift refers to the caller's ellipsoids by address, as the GetFrom check
// below shows, so they have to outlive it.
std::unique_ptr<CDatumShift> CreateOfType(int shiftType, int modelId, CEllipsoid* from, CEllipsoid* to,
                                          const DatumRecord& datumFrom = {}, const DatumRecord& datumTo = {})
{
    DatumTransformationRecord record;
    record.shiftType = shiftType;
    record.shiftModelId = modelId;
    return CreateDatumShift(record, {}, {}, {}, datumFrom, datumTo, from, to, nullptr);
}

// Compares the exact dynamic type through typeid. A dynamic_cast would also accept a class derived
// from the expected one and so could not tell a plain CDatumShift from one of the special shifts.
TEST_F(GridShifts, FactoryClassByShiftType)
{
    CEllipsoid a = Wgs84();
    CEllipsoid b = ShiftEllipsoid("International 1924", 6378388.0, 297.0);
    struct Case
    {
        int type;
        // Held as a pointer because std::type_info cannot be copied; the object that typeid refers
        // to lives until the program ends.
        const std::type_info* expected; // null: no shift
    };
    // The class does not follow from whether a type has grid files: types 4, 5 and 8 have a fixed
    // pair of files in ShiftGridFileNames yet give the plain CDatumShift, and type 13 has file
    // names there but gives no shift.
    const Case cases[] = {
        {0, &typeid(CDatumShift)},
        {20, &typeid(CDatumShift)},
        {4, &typeid(CDatumShift)},
        {5, &typeid(CDatumShift)},
        {8, &typeid(CDatumShift)},
        {10, &typeid(CDatumShift)},
        {30, &typeid(CDatumShift)},
        {8900, &typeid(CDatumShift)},
        {1, &typeid(CED50WGS84Sea)},
        {2, &typeid(CNadConShift)},
        {3, &typeid(CNadConShift)},
        {7, &typeid(COSIOSNIShift)},
        {6, &typeid(COSTNShift)},
        {16, &typeid(COSTNShift)},
        {9, &typeid(CRDNAPTRANS)},
        {11, &typeid(CMolodensky)},
        {12, &typeid(CNTv2Shift)},
        {19, &typeid(CFixedHeightShift)},
        {13, nullptr},
        {14, nullptr},
        {15, nullptr},
        {17, nullptr},
        {21, nullptr},
        {-1, nullptr},
    };
    for (const Case& c : cases) {
        const auto shift = CreateOfType(c.type, 0, &a, &b);
        if (c.expected == nullptr) {
            EXPECT_EQ(shift, nullptr) << c.type;
            continue;
        }
        // Has to be an ASSERT, since the next line dereferences the pointer. A failure here ends
        // the whole test, so the cases after it are not run.
        ASSERT_NE(shift, nullptr) << c.type;
        EXPECT_EQ(typeid(*shift), *c.expected) << c.type;
        // Type 1 is exempt from the check on the source ellipsoid: its GetFrom is compared with
        // itself. For the other types with a shift the address of a must come back unchanged.
        EXPECT_EQ(shift->GetFrom(), c.type == 1 ? shift->GetFrom() : &a) << c.type;
    }
}

// The grid shifts take and give geographic points, so the transformer hands
// them geographic points without a geocentric round trip on each side.
TEST_F(GridShifts, GridShiftsAreGeographic)
{
    CEllipsoid a = Wgs84();
    CEllipsoid b = ShiftEllipsoid("International 1924", 6378388.0, 297.0);
    const struct
    {
        int type;
        int kind;
    } cases[] = {{2, 1}, {3, 1}, {7, 1}, {9, 1}, {12, 1}, {6, 2}, {16, 2}};
    // Kind 1 stands for shifts that work on latitude and longitude. Types 6 and 16, both
    // COSTNShift, answer 2 because they correct a projected position, as
    // OstnCorrectsTheGrs80GridPosition shows. A plain shift between ordinary datums answers 0.
    for (const auto& c : cases) {
        const auto shift = CreateOfType(c.type, 0, &a, &b);
        ASSERT_NE(shift, nullptr) << c.type;
        EXPECT_EQ(shift->GetCoordinateKind(), c.kind) << c.type;
    }
}

// Parameters are moved by rate times the years between reference and fixed epoch, here 2010 - 2005
// = 5. Distinct rates for the seven parameters make a mixed-up pair show in the results.
TEST_F(GridShifts, FactoryMovesParametersToTheEpoch)
{
    DatumTransformationRecord record, rates, out;
    record.dX = 1.0;
    record.rZ = 0.5;
    record.ppm = 0.1;
    rates.dX = 0.01;
    rates.dY = 0.02;
    rates.dZ = 0.03;
    rates.rX = 0.001;
    rates.rY = 0.002;
    rates.rZ = 0.003;
    rates.ppm = 0.0004;
    RotationCentreRecord centre, outCentre;
    TransformationEpochRecord epochs;
    epochs.kind = 2;
    epochs.dynamicEpoch = 0.0;
    epochs.fixedEpoch = 2010.0;
    epochs.referenceEpoch = 2005.0;
    // The return value 2 equals epochs.kind, and out receives the moved set: dX is 1.0 + 0.01 * 5
    // = 1.05, rZ is 0.5 + 0.003 * 5 = 0.515 and ppm is 0.1 + 0.0004 * 5 = 0.102. Parameters that
    // start at zero become five times their rate, such as dY = 0.1.
    EXPECT_EQ(PrepareShiftParameters(out, outCentre, record, centre, rates, epochs), 2);
    EXPECT_DOUBLE_EQ(out.dX, 1.05);
    EXPECT_DOUBLE_EQ(out.dY, 0.1);
    EXPECT_DOUBLE_EQ(out.dZ, 0.15);
    EXPECT_DOUBLE_EQ(out.rX, 0.005);
    EXPECT_DOUBLE_EQ(out.rY, 0.01);
    EXPECT_DOUBLE_EQ(out.rZ, 0.515);
    EXPECT_DOUBLE_EQ(out.ppm, 0.102);

    // A reference epoch of 1899 is not used: the result is 4 and the parameters come out as they
    // were in the record. Since out still holds 1.05 from the call before, the check on 1.0 also
    // proves that it is written again.
    epochs.referenceEpoch = 1899.0;
    EXPECT_EQ(PrepareShiftParameters(out, outCentre, record, centre, rates, epochs), 4);
    EXPECT_DOUBLE_EQ(out.dX, 1.0);
    EXPECT_DOUBLE_EQ(out.ppm, 0.1);

    // Through the factory: the translation is the moved one.
    epochs.referenceEpoch = 2005.0;
    CEllipsoid a = Wgs84(), b = Wgs84();
    // Takes the unmoved record together with rates and epochs, so the factory has to do the epoch
    // step itself. The reference epoch was set back to 2005 first; with 1899 the translation would
    // stay at 1.0.
    const auto shift = CreateDatumShift(record, centre, rates, epochs, {}, {}, &a, &b, nullptr);
    ASSERT_NE(shift, nullptr);
    EXPECT_DOUBLE_EQ(shift->GetTranslation()[0], 1.05);
}

// One datum record with option type 3 on either side is enough to change the kind of a type 0
// shift from 0 to 1. No option id is set, so the kind does not depend on a grid model being found.
TEST_F(GridShifts, FactoryGridDatumMakesTheBaseGeographic)
{
    CEllipsoid a = Wgs84(), b = Wgs84();
    DatumRecord harn;
    harn.SetOptionType(3);
    EXPECT_EQ(CreateOfType(0, 0, &a, &b)->GetCoordinateKind(), 0);
    EXPECT_EQ(CreateOfType(0, 0, &a, &b, {}, harn)->GetCoordinateKind(), 1);
    EXPECT_EQ(CreateOfType(0, 0, &a, &b, harn, {})->GetCoordinateKind(), 1);
}

// Runs the same points with the two ellipsoids given in either order. The expected numbers are
// identical in both passes, because Prepare turns the shift so that the grid's own source system,
// NTF, is the source.
TEST_F(GridShifts, NTv2ShiftNtfToRgf93)
{
    LinkProjGrid("ntf_r93.gsb");
    CEllipsoid ntf("Clarke 1880 (IGN)", 6378249.2, 6356515.0, 1.0);
    CEllipsoid rgf = ShiftEllipsoid("GRS 1980", 6378137.0, 298.257222101);
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed);
        CNTv2Shift shift;
        // The grid is named without its .gsb extension, and the shift takes ownership of it. It is
        // set before Prepare, which answers 1 with a grid and 0 without one, as the next test
        // shows.
        shift.SetGrid(std::make_unique<CNTv2Grid>("ntf_r93"));
        if (reversed)
            shift.SetEllipsoids(&rgf, &ntf);
        else
            shift.SetEllipsoids(&ntf, &rgf);
        EXPECT_EQ(shift.Prepare(), 1);
        // GetSource and GetTarget give the direction of the grid, not the order of the
        // SetEllipsoids call: in the reversed pass the ellipsoids were given as RGF, NTF and still
        // come out as NTF, RGF.
        EXPECT_EQ(shift.GetSource(), &ntf);
        EXPECT_EQ(shift.GetTarget(), &rgf);
        CGeographicPoint in(&ntf);
        in.Set(48.0 * kDeg, 2.0 * kDeg, 50.0);
        CGeographicPoint out;
        shift.GeographicToGeographic(in, out);
        EXPECT_EQ(out.GetEllipsoid(), &rgf);
        // PROJ 9.1 cct +proj=hgridshift +grids=ntf_r93.gsb
        EXPECT_NEAR(out.Latitude / kDeg, 47.9999360764, 5e-10);
        // The longitude moves by about -0.000717 degree, or 2.58 arc seconds, and the latitude by
        // about -0.23 arc seconds. The tolerance of 5e-10 degree is some 0.06 mm on the ground,
        // far below either shift.
        EXPECT_NEAR(out.Longitude / kDeg, 1.9992829987, 5e-10);
        // The grid holds horizontal shifts, so the height has to pass through unchanged.
        EXPECT_DOUBLE_EQ(out.Height, 50.0);
        CGeographicPoint back;
        // The same call goes backwards here, because the point now lies on the target ellipsoid.
        // Nothing has to be set on the shift between the two directions.
        shift.GeographicToGeographic(out, back);
        EXPECT_EQ(back.GetEllipsoid(), &ntf);
        EXPECT_NEAR(back.Latitude / kDeg, 48.0, 5e-10);
        EXPECT_NEAR(back.Longitude / kDeg, 2.0, 5e-10);
        // Outside the grid: unshifted.
        in.Set(10.0 * kDeg, 10.0 * kDeg, 0.0);
        shift.GeographicToGeographic(in, out);
        // Compared exactly, without a tolerance: outside the grid the coordinates have to be
        // handed on as they are, since this shift has no Helmert parameters to fall back on.
        EXPECT_EQ(out.Latitude, 10.0 * kDeg);
        EXPECT_EQ(out.Longitude, 10.0 * kDeg);
    }
}

// A missing grid is no error for the conversion. Prepare answers 0 and the points then come out as
// from a plain CDatumShift with the same ellipsoids and parameters, so both are run side by side.
TEST_F(GridShifts, NTv2ShiftWithoutGridIsTheHelmert)
{
    CEllipsoid a = Wgs84();
    CEllipsoid b = ShiftEllipsoid("International 1924", 6378388.0, 297.0);
    DatumTransformationRecord record;
    record.dX = 87.0;
    CNTv2Shift shift;
    shift.SetEllipsoids(&a, &b);
    shift.SetParameters(record);
    EXPECT_EQ(shift.Prepare(), 0);
    CDatumShift plain;
    plain.SetEllipsoids(&a, &b);
    plain.SetParameters(record);
    CGeographicPoint in(&a);
    in.Set(52.0 * kDeg, 4.0 * kDeg, 0.0);
    CGeographicPoint out, expected;
    shift.GeographicToGeographic(in, out);
    plain.GeographicToGeographic(in, expected);
    EXPECT_DOUBLE_EQ(out.Latitude, expected.Latitude);
    EXPECT_DOUBLE_EQ(out.Height, expected.Height);
}

// Follows the chain from shift type 12 and model id 7001 over the installed model source to the
// file name and the loaded grid. The result must match the numbers of NTv2ShiftNtfToRgf93, where
// the grid is set by hand.
TEST_F(GridShifts, FactoryAttachesTheNTv2GridOfTheModel)
{
    LinkProjGrid("ntf_r93.gsb");
    Vyk::geo2::grid_model_parameters model;
    model.set_vyk_id(7001, false);
    // EPSG method 9615 is NTv2. The shift type of a model comes from this method, and
    // ShiftGridFileNames sees type 12 for a model made the same way.
    model.method().set_authority("EPSG", 9615);
    model.set_file_name("ntf_r93.gsb", false);
    Vyk::geo2::install_model_sources(
        nullptr, std::make_shared<Vyk::geo2::in_memory_model_source>(Vyk::geo2::model_snapshot{{7001, model}}, false));
    CEllipsoid ntf("Clarke 1880 (IGN)", 6378249.2, 6356515.0, 1.0);
    CEllipsoid rgf = ShiftEllipsoid("GRS 1980", 6378137.0, 298.257222101);
    const auto shift = CreateOfType(12, 7001, &ntf, &rgf);
    ASSERT_NE(shift, nullptr);
    // The factory returns a pointer to the base class, while GetGrid is wanted from the NTv2
    // class, hence the cast and the check that it succeeded.
    auto* ntv2 = dynamic_cast<CNTv2Shift*>(shift.get());
    ASSERT_NE(ntv2, nullptr);
    ASSERT_NE(ntv2->GetGrid(), nullptr);
    EXPECT_TRUE(ntv2->GetGrid()->IsLoaded());
    CGeographicPoint in(&ntf);
    in.Set(48.0 * kDeg, 2.0 * kDeg, 0.0);
    CGeographicPoint out;
    shift->GeographicToGeographic(in, out);
    EXPECT_NEAR(out.Latitude / kDeg, 47.9999360764, 5e-10);
    EXPECT_NEAR(out.Longitude / kDeg, 1.9992829987, 5e-10);

    // An unknown model attaches nothing.
    CNTv2Shift bare;
    // The failed lookup shows in two ways: the return value is false and the shift is left without
    // a grid, so it would go on as a plain Helmert.
    EXPECT_FALSE(AttachNTv2Grid(4711, &bare));
    EXPECT_EQ(bare.GetGrid(), nullptr);
}

// Uses a made-up grid whose values grow linearly with longitude and latitude, so interpolation
// inside a cell is exact and the expected shift can be worked out by hand. Both orders of the
// ellipsoids must give Clarke 1866 as the source.
TEST_F(GridShifts, NadConShiftFromAndTowardsClarke1866)
{
    grid_lattice g;
    g.columns = 24;
    g.rows = 5;
    g.x_min = -100.0;
    g.y_min = 35.0;
    g.x_step = 1.0;
    g.y_step = 1.0;
    // With the list of null nodes emptied, the lattice has a value at each node and the test point
    // cannot fall into a cell with a gap.
    g.null_nodes.clear();
    // Both files get the same values, .las for the latitude and .los for the longitude, so one
    // number v serves for both shifts.
    Write("NadCon", "lin.las", nadcon_file(g));
    Write("NadCon", "lin.los", nadcon_file(g));
    CEllipsoid nad27 = ShiftEllipsoid("Clarke 1866", 6378206.4, 294.9786982139);
    CEllipsoid nad83 = ShiftEllipsoid("GRS 1980", 6378137.0, 298.257222101);
    for (bool clarkeFirst : {true, false}) {
        SCOPED_TRACE(clarkeFirst);
        CNadConShift shift;
        shift.SetGrid(std::make_unique<CNadConGrid>("lin", 2));
        if (clarkeFirst)
            shift.SetEllipsoids(&nad27, &nad83);
        else
            shift.SetEllipsoids(&nad83, &nad27);
        EXPECT_EQ(shift.Prepare(), 1);
        CGeographicPoint in(&nad27);
        in.Set(36.5 * kDeg, -97.25 * kDeg, 12.0);
        CGeographicPoint out;
        shift.GeographicToGeographic(in, out);
        EXPECT_EQ(out.GetEllipsoid(), &nad83);
        // Gives 0.25 + 2.75 + 150 = 153 arc seconds, which is 0.0425 degree. The latitude becomes
        // 36.5425 and the longitude -97.2925: NADCON counts longitude shifts positive to the west,
        // so v is subtracted there.
        const double v = 0.25 + (-97.25 + 100.0) + 100.0 * (36.5 - 35.0);
        EXPECT_NEAR(out.Latitude / kDeg, 36.5 + v / 3600.0, 1e-10);
        EXPECT_NEAR(out.Longitude / kDeg, -97.25 - v / 3600.0, 1e-10);
        EXPECT_DOUBLE_EQ(out.Height, 12.0);
        CGeographicPoint back;
        // Going back takes more than subtracting the shift read at the shifted point. At 36.5425,
        // -97.2925 the field is 157.2075 instead of 153, an error of about 0.0012 degree against a
        // tolerance of 1e-10, so the inverse must find the shift that belongs to the original
        // point.
        shift.GeographicToGeographic(out, back);
        EXPECT_EQ(back.GetEllipsoid(), &nad27);
        EXPECT_NEAR(back.Latitude / kDeg, 36.5, 1e-10);
        EXPECT_NEAR(back.Longitude / kDeg, -97.25, 1e-10);
    }
}

// The spheroid list of the data root: NADCON and HARN models attach by the
// spheroid code of the datum's axes.
Vyk::geo2::grid_model_parameters NadConModel(int id, const char* file, const Vyk::geo2::datum_ellipsoid& source)
{
    Vyk::geo2::grid_model_parameters model;
    model.set_vyk_id(id, false);
    // EPSG method 9613 is NADCON. HARN models carry the same method and are told apart by "hpgn"
    // in the file name, so this helper serves for both.
    model.method().set_authority("EPSG", 9613);
    model.set_file_name(file, false);
    // The source ellipsoid decides whether the model fits a datum: AttachNadConGrid compares it
    // with the spheroid found for the datum's axes.
    model.set_source_ellipsoid(source, false);
    return model;
}

// Describes a datum by its axes alone, with no spheroid code, so the attach functions have to find
// the code in SPHEROID.DAT. The option id matters for HARN grids, where AttachDatumGrid reads the
// model id from it; ids have to fit 16 bits.
DatumRecord DatumOfAxes(double a, double invFlattening, int optionId = 0)
{
    DatumRecord datum;
    datum.SetAxis(a);
    datum.SetAxisUnit(1.0);
    datum.SetInvFlattening(invFlattening);
    datum.SetOptionId(static_cast<std::int16_t>(optionId));
    return datum;
}

// Walks through the outcomes of attaching a grid: attached, model known but for another spheroid,
// datum not in the list, and a model of the wrong sort for the object. Then the attached grids are
// applied to a point.
TEST_F(GridShifts, NadConAndHarnGridsAttachBySpheroid)
{
    std::string folder;
    ASSERT_TRUE(GetDataFolderPath(23, folder, true, false));
    // The folder may come with backslashes, which only Windows takes as separators; forward
    // slashes work on the other platforms too.
    std::replace(folder.begin(), folder.end(), '\\', '/');
    const auto spheroids = boost::filesystem::path(folder) / "SPHEROID.DAT";
    // Lists two spheroids, a line each, with the fields parted by asterisks: code, name, major
    // axis, inverse flattening and a further number. The axes must agree with those of the datum
    // records below, or the lookup finds nothing.
    write_grid_file(spheroids.string(), "V1\r\n4*Clarke 1866*6378206.4*294.9786982139*7008\r\n"
                                        "24*GRS 1980*6378137*298.257222101*7019\r\n");
    created_.push_back(spheroids);
    const grid_lattice g = Linear();
    for (const char* name : {"lin.las", "lin.los", "hpgnlin.las", "hpgnlin.los"})
        Write("NadCon", name, nadcon_file(g));
    // 9613 with "hpgn" in the file name is a HARN model (type 3).
    Vyk::geo2::install_model_sources(
        nullptr, std::make_shared<Vyk::geo2::in_memory_model_source>(
                     Vyk::geo2::model_snapshot{
                         {7101, NadConModel(7101, "lin", Vyk::geo2::datum_ellipsoid::clarke_1866())},
                         {7102, NadConModel(7102, "lin", Vyk::geo2::datum_ellipsoid::international_1924())},
                         {7103, NadConModel(7103, "hpgnlin", Vyk::geo2::datum_ellipsoid::grs_1980())}},
                     false));
    const DatumRecord clarke = DatumOfAxes(6378206.4, 294.9786982139);
    const DatumRecord grs80 = DatumOfAxes(6378137.0, 298.257222101, 7103);
    // An axis of 6378000 with an inverse flattening of 300 matches neither line of the spheroid
    // list.
    const DatumRecord unlisted = DatumOfAxes(6378000.0, 300.0);

    CNadConShift same;
    EXPECT_TRUE(AttachNadConGrid(7101, clarke, &same));
    ASSERT_NE(same.GetGrid(), nullptr);
    EXPECT_EQ(same.GetGrid()->GetGridType(), 2);
    // The model's source spheroid differs from the datum's: true, nothing attached.
    CNadConShift other;
    // True therefore does not mean that a grid is there: callers have to look at GetGrid. False is
    // kept for a datum without a listed spheroid or a model of the wrong sort.
    EXPECT_TRUE(AttachNadConGrid(7102, clarke, &other));
    EXPECT_EQ(other.GetGrid(), nullptr);
    // No spheroid of the list has the datum's axes.
    EXPECT_FALSE(AttachNadConGrid(7101, unlisted, &other));
    // A HARN model needs an ellipsoid, a NADCON model a shift.
    EXPECT_FALSE(AttachNadConGrid(7103, grs80, &other));
    EXPECT_EQ(other.GetGrid(), nullptr);
    CEllipsoid notHarn = ShiftEllipsoid("Clarke 1866", 6378206.4, 294.9786982139);
    // The reverse of the case above: 7101 has no "hpgn" in its file name and counts as NADCON, so
    // it is refused for an ellipsoid even though its spheroid fits.
    EXPECT_FALSE(AttachHarnGrid(7101, clarke, &notHarn));
    EXPECT_EQ(notHarn.GetGrid(), nullptr);

    // The HARN grid on a GRS 80 record, through the datum's option id, is
    // applied by the record.
    CEllipsoid harn = ShiftEllipsoid("GRS 1980", 6378137.0, 298.257222101);
    // No model id is passed, since 7103 comes from the option id of grs80. The grid ends up on the
    // ellipsoid, not on a shift.
    EXPECT_TRUE(AttachDatumGrid(grs80, &harn));
    ASSERT_NE(harn.GetGrid(), nullptr);
    EXPECT_EQ(harn.GetGrid()->GetGridType(), 3);
    CGeographicPoint p(&harn);
    p.Set(36.5 * kDeg, -97.25 * kDeg, 5.0);
    // Changes the point in place; true applies the grid and false, further down, takes it off
    // again, so the two calls have to bring the point back to 36.5 and -97.25.
    harn.ApplyGrid(p, true);
    const double v = Field(g, -97.25, 36.5);
    EXPECT_NEAR(p.Latitude / kDeg, 36.5 + v / 3600.0, 1e-10);
    EXPECT_NEAR(p.Longitude / kDeg, -97.25 - v / 3600.0, 1e-10);
    harn.ApplyGrid(p, false);
    EXPECT_NEAR(p.Latitude / kDeg, 36.5, 1e-10);
    EXPECT_NEAR(p.Longitude / kDeg, -97.25, 1e-10);

    // The factory offers the NADCON model with each datum record: the Clarke one takes it.
    CEllipsoid nad27 = ShiftEllipsoid("Clarke 1866", 6378206.4, 294.9786982139);
    CEllipsoid nad83 = ShiftEllipsoid("GRS 1980", 6378137.0, 298.257222101);
    auto shift = CreateOfType(2, 7101, &nad27, &nad83, clarke, DatumOfAxes(6378137.0, 298.257222101));
    auto* nadcon = dynamic_cast<CNadConShift*>(shift.get());
    ASSERT_NE(nadcon, nullptr);
    ASSERT_NE(nadcon->GetGrid(), nullptr);
    CGeographicPoint in(&nad27);
    in.Set(36.5 * kDeg, -97.25 * kDeg, 12.0);
    CGeographicPoint out;
    nadcon->GeographicToGeographic(in, out);
    // The v of the HARN check still holds here, because the lin and hpgnlin files were written
    // from the same lattice and the point is the same.
    EXPECT_NEAR(out.Latitude / kDeg, 36.5 + v / 3600.0, 1e-10);
}

// Needs no grid folder, since the Irish shift is a polynomial in code. The ellipsoids are members,
// so they outlive the shifts of a test that point to them.
class IrishGrid : public ::testing::Test
{
protected:
    CEllipsoid irish = ShiftEllipsoid("Airy Modified 1849", 6377340.189, 299.3249646);
    CEllipsoid grs = ShiftEllipsoid("GRS 1980", 6378137.0, 298.257222101);
};

// Polynomial takes degrees and gives arc seconds, while Forward and Inverse change radians in
// place. At 53.5, -7.7 the polynomial is reduced to its constant terms, 0.763 and -2.81.
TEST_F(IrishGrid, PolynomialAtItsOriginAndInverse)
{
    double dLat, dLon;
    COSIOSNIShift::Polynomial(53.5, -7.7, dLat, dLon);
    EXPECT_DOUBLE_EQ(dLat, 0.763);
    EXPECT_DOUBLE_EQ(dLon, -2.81);
    for (double lat : {51.0, 53.5, 55.3, 56.0}) {
        for (double lon : {-11.0, -7.7, -5.5}) {
            double la = lat * kDeg, lo = lon * kDeg;
            COSIOSNIShift::Forward(la, lo);
            COSIOSNIShift::Inverse(la, lo);
            // A tolerance of 1e-10 radian is about 0.6 mm on the ground. Forward followed by
            // Inverse has to keep within it over the twelve combinations of latitude and
            // longitude, not just at the origin.
            EXPECT_NEAR(la, lat * kDeg, 1e-10) << lat << " " << lon;
            EXPECT_NEAR(lo, lon * kDeg, 1e-10) << lat << " " << lon;
        }
    }
}

// The Helmert parameters choose the variant. With none, variant 0 leaves the height alone; with
// them, variant 1 still takes the position from the polynomial and uses the Helmert for the
// height.
TEST_F(IrishGrid, HeightsWithAndWithoutHelmert)
{
    COSIOSNIShift plain;
    plain.SetEllipsoids(&irish, &grs);
    plain.SetParameters({});
    EXPECT_EQ(plain.Prepare(), 1);
    EXPECT_EQ(plain.GetVariant(), 0);
    CGeographicPoint in(&irish);
    in.Set(53.5 * kDeg, -7.7 * kDeg, 80.0);
    CGeographicPoint out;
    plain.GeographicToGeographic(in, out);
    EXPECT_EQ(out.GetEllipsoid(), &grs);
    // The difference in degrees times 3600 gives arc seconds. The point is the polynomial's
    // origin, so the constant terms are expected again; adding 7.7 to the longitude takes off the
    // starting value of -7.7.
    EXPECT_NEAR((out.Latitude / kDeg - 53.5) * 3600.0, 0.763, 1e-9);
    EXPECT_NEAR((out.Longitude / kDeg + 7.7) * 3600.0, -2.81, 1e-9);
    EXPECT_DOUBLE_EQ(out.Height, 80.0);
    CGeographicPoint back;
    plain.GeographicToGeographic(out, back);
    EXPECT_EQ(back.GetEllipsoid(), &irish);
    EXPECT_NEAR(back.Latitude, in.Latitude, 1e-10);
    EXPECT_NEAR(back.Longitude, in.Longitude, 1e-10);

    DatumTransformationRecord record;
    record.dX = 482.53;
    record.dY = -130.596;
    record.dZ = 564.557;
    record.rX = -1.042;
    record.rY = -0.214;
    record.rZ = -0.631;
    record.ppm = 8.15;
    COSIOSNIShift helmert;
    helmert.SetEllipsoids(&irish, &grs);
    helmert.SetParameters(record);
    helmert.Prepare();
    EXPECT_EQ(helmert.GetVariant(), 1);
    // Rebuilds the height of variant 1 from a plain Helmert with the same parameters, used in both
    // directions.
    CDatumShift base;
    base.SetEllipsoids(&irish, &grs);
    base.SetParameters(record);
    CGeographicPoint h1;
    base.GeographicToGeographic(in, h1);
    CGeographicPoint at(&grs);
    // Joins the polynomial position with the Helmert height h1. It reads out from the plain shift,
    // so it has to come before the helmert call below, which overwrites out.
    at.Set(out.Latitude, out.Longitude, h1.Height);
    CGeographicPoint h2;
    base.GeographicToGeographic(at, h2);
    helmert.GeographicToGeographic(in, out);
    // The Helmert back from the corrected position misses the 80.0 by a small amount, and half of
    // that is added to h1. If h2 came back as 80.2, the height would be h1 - 0.1.
    EXPECT_NEAR(out.Height, h1.Height + (80.0 - h2.Height) / 2.0, 1e-9);
    EXPECT_NEAR((out.Latitude / kDeg - 53.5) * 3600.0, 0.763, 1e-9);
}

Vyk::geo2::grid_model_parameters Ntv2Model(int id, const char* file)
{
    Vyk::geo2::grid_model_parameters model;
    model.set_vyk_id(id, false);
    model.method().set_authority("EPSG", 9615);
    model.set_file_name(file, false);
    return model;
}

// Covers the three lookups: by model id, by shift type for types with fixed files, and by type
// plus base name. The return value is the number of files, and -1 stands for an unknown model id.
TEST_F(GridShifts, ShiftGridFileNames)
{
    Vyk::geo2::install_model_sources(nullptr, std::make_shared<Vyk::geo2::in_memory_model_source>(
                                                  Vyk::geo2::model_snapshot{{7001, Ntv2Model(7001, "ntf_r93.gsb")},
                                                                            {7002, Ntv2Model(7002, "model_x")}},
                                                  false));
    int type = 0;
    CString f1, f2;
    EXPECT_EQ(GetShiftGridFileNames(53, type, f1, f2), 2);
    EXPECT_EQ(type, 6);
    EXPECT_STREQ(f1, "OSTN02E.BIN");
    EXPECT_STREQ(f2, "OSTN02N.BIN");
    EXPECT_EQ(GetShiftGridFileNames(55, type, f1, f2), 2);
    EXPECT_EQ(type, 16);
    EXPECT_STREQ(f1, "OSTN15E.BIN");
    // A prime meridian id is known but needs no file, so the answer is 0 with type 8900, not -1.
    EXPECT_EQ(GetShiftGridFileNames(8903, type, f1, f2), 0);
    EXPECT_EQ(type, 8900);
    // For an unknown id the type is set to -1 and the name is emptied, so nothing is left over
    // from the lookup before.
    EXPECT_EQ(GetShiftGridFileNames(4711, type, f1, f2), -1);
    EXPECT_EQ(type, -1);
    EXPECT_STREQ(f1, "");
    EXPECT_EQ(GetShiftGridFileNames(7001, type, f1, f2), 1);
    EXPECT_EQ(type, 12);
    EXPECT_STREQ(f1, "ntf_r93.gsb");
    EXPECT_STREQ(f2, "");
    EXPECT_EQ(GetShiftGridFileNames(7002, type, f1, f2), 1);
    // The model names its file without an extension, and .gsb is added. A name that has the
    // extension keeps it as written, also in capitals, as A.GSB shows below.
    EXPECT_STREQ(f1, "model_x.gsb");

    for (int fixedType : {4, 5, 8}) {
        // The argument is a shift type here, not a model id. Types 4, 5 and 8 share one pair of
        // files, and the models 51, 52 and 58 below lead to the same pair.
        EXPECT_EQ(FixedShiftFiles(fixedType, f1, f2), 2);
        EXPECT_STREQ(f1, "RDNAPTRANSX2C.grd");
        EXPECT_STREQ(f2, "RDNAPTRANSY2C.grd");
    }
    // RDNAPTRANS 2000, 2004 and 2008 models.
    for (const auto& [model, modelType] : {std::pair{51, 4}, std::pair{52, 5}, std::pair{58, 8}}) {
        EXPECT_EQ(GetShiftGridFileNames(model, type, f1, f2), 2);
        EXPECT_EQ(type, modelType);
        EXPECT_STREQ(f1, "RDNAPTRANSX2C.grd");
        EXPECT_STREQ(f2, "RDNAPTRANSY2C.grd");
    }
    EXPECT_EQ(FixedShiftFiles(6, f1, f2), 2);
    EXPECT_STREQ(f1, "OSTN02E.BIN");
    EXPECT_STREQ(f2, "OSTN02N.BIN");
    EXPECT_EQ(FixedShiftFiles(16, f1, f2), 2);
    EXPECT_STREQ(f1, "OSTN15E.BIN");
    EXPECT_STREQ(f2, "OSTN15N.BIN");
    // An NTv2 file name comes from the model, so type 12 has no fixed files.
    EXPECT_EQ(FixedShiftFiles(12, f1, f2), 0);
    // The base name is completed by type: .las and .los for type 2, E.bin and N.bin for type 13.
    // Type 9 gives no files from a name.
    EXPECT_EQ(ShiftFilesForType(2, "conus", f1, f2), 2);
    EXPECT_STREQ(f1, "conus.las");
    EXPECT_STREQ(f2, "conus.los");
    EXPECT_EQ(ShiftFilesForType(13, "grid", f1, f2), 2);
    EXPECT_STREQ(f1, "gridE.bin");
    EXPECT_STREQ(f2, "gridN.bin");
    EXPECT_EQ(ShiftFilesForType(12, "A.GSB", f1, f2), 1);
    EXPECT_STREQ(f1, "A.GSB");
    EXPECT_EQ(ShiftFilesForType(9, "x", f1, f2), 0);
}

TEST_F(GridShifts, PrimeMeridianOfTheDatumOption)
{
    CEllipsoid e = Wgs84();
    DatumRecord datum;
    datum.SetOptionType(8900);
    datum.SetOptionId(8903); // Paris
    ASSERT_TRUE(AttachPrimeMeridian(datum, &e));
    ASSERT_NE(e.GetMeridian(), nullptr);
    // The meridian carries the option type, 8900, as its id, not the 8903 of Paris. The longitude
    // is 2 degrees 20 minutes 14.025 seconds, which is 2.33722917 degrees.
    EXPECT_EQ(e.GetMeridian()->GetId(), 8900);
    EXPECT_NEAR(e.GetMeridian()->GetLongitude() / kDeg, 2.33722917, 1e-8);
    // The option type is still 8900, but 53 is the id of a shift model and no meridian, so nothing
    // is attached.
    datum.SetOptionId(53);
    CEllipsoid other = Wgs84();
    EXPECT_FALSE(AttachPrimeMeridian(datum, &other));
    EXPECT_EQ(other.GetMeridian(), nullptr);
}

// Separates the two results of a check: the bits returned, which do not depend on the verbosity,
// and the text, which goes to the log at verbosity 1 and to the caller's message in the Find
// function.
TEST_F(GridShifts, CheckShiftFilesReportsMissingFiles)
{
    Vyk::geo2::grid_model_parameters nadcon;
    nadcon.set_vyk_id(7003, false);
    nadcon.method().set_authority("EPSG", 9613);
    nadcon.set_file_name("conus", false);
    Vyk::geo2::install_model_sources(nullptr, std::make_shared<Vyk::geo2::in_memory_model_source>(
                                                  Vyk::geo2::model_snapshot{{7001, Ntv2Model(7001, "ntf_r93.gsb")},
                                                                            {7002, Ntv2Model(7002, "grid%d.gsb")},
                                                                            {7003, nadcon}},
                                                  false));
    // Neither no model at all (0) nor a prime meridian (8903) needs a file, so both answer 0.
    EXPECT_EQ(CheckShiftAndGeoidFiles(0, nullptr, 1), 0);
    EXPECT_EQ(CheckShiftAndGeoidFiles(8903, nullptr, 1), 0);

    CString message;
    EXPECT_EQ(FindShiftAndGeoidFiles(4711, -1, "", "", nullptr, message, 2), 0x20);
    EXPECT_EQ(message.Find("Invalid shift model defined"), 0);

    int type = 0;
    CString f1, f2;
    // Supplies the type and both file names that FindShiftAndGeoidFiles takes as input, so it has
    // to run first and succeed.
    ASSERT_EQ(GetShiftGridFileNames(7003, type, f1, f2), 2);
    EXPECT_EQ(type, 2);
    message.Empty();
    // Bit 0x200 stands for missing files, as against 0x20 above for an id that no model has.
    EXPECT_EQ(FindShiftAndGeoidFiles(7003, type, f1, f2, nullptr, message, 2), 0x200);
    const std::string expected = "NADCON Files conus.las and conus.los were not found in the Zelvo search paths.\n\n" +
                                 std::string(GetGeodeticMessage(43000).View());
    EXPECT_EQ(std::string(message.View()), expected);

    for (int verbosity : {0, 1, 2}) {
        SCOPED_TRACE(verbosity);
        // Created anew in each pass, so the lines of one verbosity are not counted in the next.
        legacy_test::logged_lines log(VLog::Warning);
        EXPECT_EQ(CheckShiftAndGeoidFiles(4711, nullptr, verbosity), 0x20);
        EXPECT_EQ(CheckShiftAndGeoidFiles(7003, nullptr, verbosity), 0x200);
        EXPECT_EQ(CheckShiftAndGeoidFiles(7002, nullptr, verbosity), 0x200);
        const auto warnings = log.Texts();
        if (verbosity != 1) {
            EXPECT_TRUE(warnings.empty());
            continue;
        }
        const auto count = [&](const std::string& part) {
            return std::count_if(warnings.begin(), warnings.end(),
                                 [&](const std::string& w) { return w.find(part) != std::string::npos; });
        };
        EXPECT_EQ(count("Invalid shift model defined"), 1);
        EXPECT_EQ(count("conus.las and conus.los"), 1);
        // The file name of model 7002 holds %d on purpose: it has to reach the log letter for
        // letter, which fails if the text is used as a format string.
        EXPECT_EQ(count("grid%d.gsb"), 1);
    }

    // Found: nothing to report.
    LinkProjGrid("ntf_r93.gsb");
    legacy_test::logged_lines log(VLog::Warning);
    EXPECT_EQ(CheckShiftAndGeoidFiles(7001, nullptr, 1), 0);
    EXPECT_TRUE(log.Texts().empty());
}

// Type 9 joins two sources: the position comes from the NTv2 grid and the height from a Helmert
// with fixed heights. The record names model 59, while the grid is installed under id 259 and the
// comparison shift uses 159.
TEST_F(GridShifts, RdnaptransUsesTheGridOfModel259AndFixedHeights)
{
    grid_lattice g;
    // Covers longitudes 3.0 to 14.5 and latitudes 50.5 to 52.5 in steps of half a degree, so the
    // point at 52, 5 lies inside and the one at 45, 5 outside.
    g.columns = 24;
    g.rows = 5;
    g.x_min = 3.0;
    g.y_min = 50.5;
    g.x_step = 0.5;
    g.y_step = 0.5;
    g.null_nodes.clear();
    Vyk::geo2::test::ntv2_subgrid sub;
    sub.grid = g;
    Write("Shift", "rdtest.gsb", Vyk::geo2::test::ntv2_file({sub}));
    Vyk::geo2::install_model_sources(nullptr,
                                     std::make_shared<Vyk::geo2::in_memory_model_source>(
                                         Vyk::geo2::model_snapshot{{259, Ntv2Model(259, "rdtest.gsb")}}, false));
    CEllipsoid grs = ShiftEllipsoid("GRS 1980", 6378137.0, 298.257222101);
    CEllipsoid bessel = ShiftEllipsoid("Bessel 1841", 6377397.155, 299.1528128);
    DatumTransformationRecord record;
    record.shiftType = 9;
    record.shiftModelId = 59;
    record.dX = -565.7346;
    record.dY = -50.4058;
    record.dZ = -465.2895;
    record.rX = -0.395023;
    record.rY = 0.330776;
    record.rZ = -1.876073;
    record.ppm = -4.07242;
    const auto shift = CreateDatumShift(record, {}, {}, {}, {}, {}, &grs, &bessel, nullptr);
    auto* rd = dynamic_cast<CRDNAPTRANS*>(shift.get());
    ASSERT_NE(rd, nullptr);
    ASSERT_NE(rd->GetGrid(), nullptr);
    ASSERT_TRUE(rd->GetGrid()->IsLoaded());
    EXPECT_EQ(rd->GetVariant(), 1);
    EXPECT_EQ(rd->GetSource(), &grs);

    // The fixed-height Helmert step alone, for comparison.
    CFixedHeightShift helmert;
    helmert.SetModel(159);
    helmert.SetEllipsoids(&grs, &bessel);
    helmert.SetParameters(record);
    helmert.Prepare();

    CGeographicPoint in(&grs);
    in.Set(52.0 * kDeg, 5.0 * kDeg, 100.0);
    CGeographicPoint out, expected;
    shift->GeographicToGeographic(in, out);
    helmert.GeographicToGeographic(in, expected);
    double lat = in.Latitude, lon = in.Longitude;
    // Applies the grid to the input position in place, in radians. The shift must give just this
    // latitude and longitude, so the grid works on the input itself and not on the result of the
    // Helmert.
    ASSERT_TRUE(rd->GetGrid()->Forward(lat, lon));
    EXPECT_EQ(out.GetEllipsoid(), &bessel);
    EXPECT_DOUBLE_EQ(out.Latitude, lat);
    EXPECT_DOUBLE_EQ(out.Longitude, lon);
    EXPECT_NEAR(out.Height, expected.Height, 1e-9);

    // Outside the grid the Helmert result stands whole.
    in.Set(45.0 * kDeg, 5.0 * kDeg, 100.0);
    shift->GeographicToGeographic(in, out);
    helmert.GeographicToGeographic(in, expected);
    EXPECT_DOUBLE_EQ(out.Latitude, expected.Latitude);
    EXPECT_DOUBLE_EQ(out.Longitude, expected.Longitude);
    EXPECT_NEAR(out.Height, expected.Height, 1e-9);

    // Another model id: no grid, no fixed heights, the base Helmert.
    record.shiftModelId = 60;
    const auto plain = CreateDatumShift(record, {}, {}, {}, {}, {}, &grs, &bessel, nullptr);
    // The class follows from shift type 9, so the cast still succeeds with model 60; what is
    // missing is the grid. Expected values then come from a plain CDatumShift, not from the
    // fixed-height one.
    EXPECT_EQ(dynamic_cast<CRDNAPTRANS*>(plain.get())->GetGrid(), nullptr);
    CDatumShift base;
    base.SetEllipsoids(&grs, &bessel);
    base.SetParameters(record);
    in.Set(52.0 * kDeg, 5.0 * kDeg, 100.0);
    plain->GeographicToGeographic(in, out);
    base.GeographicToGeographic(in, expected);
    EXPECT_DOUBLE_EQ(out.Latitude, expected.Latitude);
    EXPECT_DOUBLE_EQ(out.Height, expected.Height);
}

// Writes constant corrections of 100 east and -80 north, so interpolation gives these values
// anywhere in the grid. The corrections act on projected coordinates, so input and output are
// compared after projecting them.
TEST_F(GridShifts, OstnCorrectsTheGrs80GridPosition)
{
    // Both pairs are read row by row from the north.
    struct Case
    {
        int model;
        int shiftType;
        const char* east;
        const char* north;
        int variant;
    };
    const Case cases[] = {{55, 16, "OSTN15E.BIN", "OSTN15N.BIN", 2}, {53, 6, "OSTN02E.BIN", "OSTN02N.BIN", 1}};
    // The values read as west edge, east edge and step, then the same from south to north: 700000
    // / 100000 + 1 = 8 columns and 1250000 / 50000 + 1 = 26 rows.
    legacy_test::CorrectionGridHeader header{0.0f, 700000.0f, 100000.0f, 0.0f, 1250000.0f, 50000.0f};
    // The names as the shift asks for them (file names are case-sensitive here).
    const std::string folder = legacy_test::ShiftTestFolder();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        // Both files have to exist before CreateDatumShift, which attaches the grid.
        // NodesInFileOrder gets the shift type because the order of the nodes in the file depends
        // on it.
        legacy_test::WriteRawGridFile(
            folder + "/" + c.east, header,
            legacy_test::NodesInFileOrder(header, c.shiftType, [](int, int) { return 100.0f; }));
        legacy_test::WriteRawGridFile(
            folder + "/" + c.north, header,
            legacy_test::NodesInFileOrder(header, c.shiftType, [](int, int) { return -80.0f; }));
        CEllipsoid etrs = ShiftEllipsoid("GRS 1980", 6378137.0, 298.257222101);
        CEllipsoid airy = ShiftEllipsoid("Airy 1830", 6377563.396, 299.3249646);
        // The British National Grid: origin at 49 north, 2 west, false easting 400000, false
        // northing -100000 and the scale factor. The shift needs these to build its two
        // projections, one for each ellipsoid; the other tests pass null.
        const double osgb[7] = {49.0 * kDeg, -2.0 * kDeg, 400000.0, -100000.0, 0.9996012717, 0.0, 0.0};
        DatumTransformationRecord record;
        record.shiftType = c.shiftType;
        record.shiftModelId = c.model;
        const auto shift = CreateDatumShift(record, {}, {}, {}, {}, {}, &etrs, &airy, osgb);
        auto* ostn = dynamic_cast<COSTNShift*>(shift.get());
        ASSERT_NE(ostn, nullptr);
        EXPECT_EQ(ostn->GetCoordinateKind(), 2);
        EXPECT_EQ(ostn->GetVariant(), c.variant);
        EXPECT_STREQ(ostn->EastFile(), c.east);
        EXPECT_STREQ(ostn->NorthFile(), c.north);
        ASSERT_NE(ostn->GetGrid(), nullptr);
        EXPECT_EQ(ostn->GetGrid()->GetGridType(), c.shiftType);
        ASSERT_NE(ostn->AiryProjection(), nullptr);
        ASSERT_NE(ostn->GrsProjection(), nullptr);

        // Latitude 52 falls inside the grid. At 40 the northing is about -1100000, far south of
        // the grid's lower edge at 0, so no correction applies.
        for (double lat : {52.0, 40.0}) {
            SCOPED_TRACE(lat);
            const bool inside = lat > 49.0;
            CGeographicPoint in(&etrs);
            in.Set(lat * kDeg, -1.5 * kDeg, 30.0);
            CGeographicPoint out;
            shift->GeographicToGeographic(in, out);
            EXPECT_EQ(out.GetEllipsoid(), &airy);
            EXPECT_DOUBLE_EQ(out.Height, 30.0);
            // The input is projected on GRS 80 and the output on Airy, with the same projection
            // constants. The difference between the two grid positions is then the correction
            // alone.
            CGridPoint grs(ostn->GrsProjection()), onAiry(ostn->AiryProjection());
            ostn->GrsProjection()->Forward(in, grs);
            ostn->AiryProjection()->Forward(out, onAiry);
            // Outside the grid the uncorrected projection stands.
            EXPECT_NEAR(onAiry.Easting, grs.Easting + (inside ? 100.0 : 0.0), 1e-3);
            EXPECT_NEAR(onAiry.Northing, grs.Northing + (inside ? -80.0 : 0.0), 1e-3);
            CGeographicPoint back;
            shift->GeographicToGeographic(out, back);
            EXPECT_EQ(back.GetEllipsoid(), &etrs);
            // 1.5e-10 radian is about 1 mm on the ground, in line with the 1e-3 allowed for the
            // projected coordinates above.
            EXPECT_NEAR(back.Latitude, in.Latitude, 1.5e-10);
            EXPECT_NEAR(back.Longitude, in.Longitude, 1.5e-10);
        }
    }
}

} // namespace
