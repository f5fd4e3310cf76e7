/*
 * Checks the tables that turn names into numbers and back, and the model item that stores grid
 * model parameters. A value enters through a typed setter or as text, is stored and usually marked
 * as set, and can be read back in either form. Some values pull others along: a file format brings
 * a file unit, which brings the model and linear units. Notification is a separate step, so the
 * tests count calls of the change hook in a small subclass. Tests that change the global defaults
 * run in the settings fixture, and they change a default before the call that should pick it up.
 */
#include "geo2/grids/grid_model_item.h"
#include "geo2/grids/grid_model_parameters.h"
#include "geo2/grids/tests/geo_settings_fixture.h"

#include <gtest/gtest.h>

namespace Vyk::geo2::test {

// Counts the calls of the change hook.
class counting_model : public grid_model_item
{
public:
    // The item calls this hook itself, so the counter shows both missing and surplus
    // notifications.
    void parameters_changed() override { ++changes; }
    // The raw set flag, whatever the unit and authority tests say.
    bool flag(grid_model_parameter_id_t id) const
    {
        // The qualified call goes past the item's own tests. A marked unit factor, for example, is
        // reported as not set while its unit has no name, and only this call shows the mark.
        return parameter_item<grid_model_parameter_id_t>::is_parameter_set(id);
    }
    int changes = 0;
};

TEST(grid_model_names, tables_ignore_case_and_give_minus_one_when_unknown)
{
    EXPECT_EQ(grid_format_name(20), "zkf");
    // 20 is the last format with a name; numbers on either side of the table give an empty string
    // instead of reading outside it.
    EXPECT_EQ(grid_format_name(21), "");
    EXPECT_EQ(grid_format_name(-1), "");
    EXPECT_EQ(grid_format_from_name("GTX"), 9);
    EXPECT_EQ(grid_format_from_name("NtV2"), 6);
    EXPECT_EQ(grid_format_from_name("ntv3"), -1);
    EXPECT_EQ(default_file_unit(grid_format_eednnd), file_unit_metres);
    EXPECT_EQ(default_file_unit(grid_format_unknown), -1);
    // The unknown format has no file unit, but 42, which is past the last named format, still gets
    // degrees.
    EXPECT_EQ(default_file_unit(42), file_unit_degrees);
    EXPECT_EQ(interpolation_from_name("TIN"), 2);
    EXPECT_EQ(interpolation_from_name("grid_shift"), -1);
    EXPECT_EQ(interpolation_name(1), "spline");
    // The shift kind also accepts the interpolation word "spline" and gives the grid kind for it.
    // The reverse does not hold: "grid_shift" above is no interpolation.
    EXPECT_EQ(shift_kind_from_name("Spline"), 0);
    EXPECT_EQ(shift_kind_from_name("tin"), 1);
    EXPECT_EQ(shift_kind_from_name("cubic"), -1);
    // The short name "tin" is accepted on input, but the name given back is the long one.
    EXPECT_EQ(shift_kind_name(1), "tin_shift");
    // Both spellings lead to one number, and 3 is written back as "metres".
    EXPECT_EQ(file_unit_from_name("meters"), 3);
    EXPECT_EQ(file_unit_from_name("metres"), 3);
    EXPECT_EQ(file_unit_from_name("arcsecond"), 2);
    EXPECT_EQ(file_unit_from_name("Survey Unit"), 4);
    EXPECT_EQ(file_unit_from_name("furlong"), -1);
    EXPECT_EQ(file_unit_name(3), "metres");
    EXPECT_EQ(model_kind_from_name("geoid height model"), 11);
    // Unlike the other name lookups, an unknown model kind gives 0, the default kind, and not -1.
    EXPECT_EQ(model_kind_from_name("anything"), 0);
    EXPECT_EQ(model_kind_name(12), "Height Correction Model");
    EXPECT_EQ(model_kind_name(4), "default");
    EXPECT_EQ(file_unit_of(unit_of_measure::arcsecond()), 2);
    // The foot is a valid unit but has no file unit number, so callers must expect -1 for real
    // units too.
    EXPECT_EQ(file_unit_of(unit_of_measure::foot()), -1);
    EXPECT_EQ(unit_of_file_unit(7).name(), "");
    // An angular unit cannot measure heights, so it is replaced by the meter; a linear unit passes
    // through.
    EXPECT_EQ(linear_unit_or_metre(unit_of_measure::degree()).name(), "meter");
    EXPECT_EQ(linear_unit_or_metre(unit_of_measure::foot()).name(), "foot");
    // The extension decides, in upper or lower case, and the file does not have to exist.
    EXPECT_TRUE(is_tin_model_file("c:\\m\\Model.ZKFVOM"));
    EXPECT_TRUE(is_tin_model_file("x.pro"));
    EXPECT_FALSE(is_tin_model_file("x.gtx"));
    EXPECT_FALSE(is_tin_model_file(""));
}

TEST(grid_model_item, a_file_format_brings_its_file_unit_and_units)
{
    counting_model ntv2;
    ntv2.set_parameter_text(grid_param_file_format, "NtV2", true);
    EXPECT_EQ(ntv2.file_format(), 6);
    EXPECT_EQ(ntv2.file_unit(), 1);
    EXPECT_EQ(ntv2.model_unit().name(), "degree");
    EXPECT_TRUE(ntv2.model_unit().is_equivalent(unit_of_measure::degree()));
    // Degrees say nothing about heights, so the linear unit stays the meter. For zkf below, the
    // file unit is itself linear and becomes both units.
    EXPECT_EQ(ntv2.linear_unit().name(), "meter");
    EXPECT_TRUE(ntv2.is_set(grid_param_file_format));
    // The file unit was derived from the format and not given, so it has its value without a mark.
    EXPECT_FALSE(ntv2.is_set(grid_param_file_unit));
    EXPECT_EQ(ntv2.changes, 0);

    counting_model zkf;
    zkf.set_parameter_text(grid_param_file_format, "zkf", true);
    EXPECT_EQ(zkf.file_unit(), 4);
    EXPECT_EQ(zkf.model_unit().name(), "survey unit");
    EXPECT_EQ(zkf.model_unit().authority().name(), "Vyk");
    EXPECT_EQ(zkf.linear_unit().name(), "survey unit");

    counting_model unknown;
    unknown.set_parameter_text(grid_param_file_format, "ntv3", false);
    // An unknown name is stored as -1 and the given text is lost: reading the parameter back gives
    // an empty string, not "ntv3".
    EXPECT_EQ(unknown.file_format(), -1);
    EXPECT_EQ(unknown.file_unit(), -1);
    EXPECT_EQ(unknown.parameter_text(grid_param_file_format), "");

    counting_model by_unit;
    by_unit.set_file_unit(unit_of_measure::arcsecond());
    EXPECT_EQ(by_unit.file_unit(), 2);
    EXPECT_EQ(by_unit.parameter_text(grid_param_file_unit), "seconds");
    by_unit.set_file_unit_by_name("metres");
    EXPECT_EQ(by_unit.file_unit(), 3);
    // The linear unit keeps the meter it already had; the model unit follows.
    EXPECT_EQ(by_unit.model_unit().name(), "meter");
}

TEST(grid_model_item, kinds_by_name)
{
    counting_model item;
    item.set_shift_kind_by_name("TIN");
    // The word "tin" is 1 as a shift kind but 2 as an interpolation, so the two numbers must not
    // be exchanged.
    EXPECT_EQ(item.shift_kind(), 1);
    item.set_interpolation_by_name("tin");
    EXPECT_EQ(item.interpolation(), 2);
    EXPECT_EQ(item.interpolation_name(), "tin");
    item.set_model_kind_by_name("Fixed Height Offset");
    EXPECT_EQ(item.model_kind(), 2);
    EXPECT_EQ(item.parameter_text(grid_param_model_kind), "Fixed Height Offset");
}

TEST(grid_model_item, a_new_item_lists_its_defaults)
{
    counting_model item;
    // 28 is one past the last parameter and -1 one before the first. Both give a fixed text
    // instead of an exception.
    EXPECT_EQ(item.parameter_text(static_cast<grid_model_parameter_id_t>(28)), "unknown parameter");
    EXPECT_EQ(item.parameter_text(static_cast<grid_model_parameter_id_t>(-1)), "unknown parameter");
    EXPECT_EQ(item.parameter_text(grid_param_model_kind), "default");
    // The text form has four decimals for mask, maximum and accuracy and fifteen for factors,
    // which limits what survives a trip through text.
    EXPECT_EQ(item.parameter_text(grid_param_mask_value), "0.0000");
    EXPECT_EQ(item.parameter_text(grid_param_factors), "1.000000000000000");
    EXPECT_EQ(item.parameter_text(grid_param_authority_code), "-1");
    EXPECT_EQ(item.parameter_text(grid_param_source_ellipsoid), "WGS 84");
    EXPECT_EQ(item.parameter_text(grid_param_max_value), "1000000.0000");
    EXPECT_EQ(item.parameter_text(grid_param_accuracy), "0.1000");
    // The area is kept in radians: -pi is 180 degrees west.
    EXPECT_EQ(item.area().west().value(), -3.141592653589793);
    // Defaults can be read but are not marked. The loop runs up to 28 on purpose, since an id
    // outside the range must also count as not set.
    for (std::int32_t id = 0; id <= 28; ++id)
        EXPECT_FALSE(item.is_set(static_cast<grid_model_parameter_id_t>(id))) << id;
    EXPECT_EQ(item.value_kind(grid_param_factors), 3);
    EXPECT_EQ(item.value_kind(grid_param_accuracy), 1);
    EXPECT_EQ(item.value_kind(grid_param_folder), 0);
}

TEST(grid_model_item, numbers_from_text)
{
    counting_model item;
    // The factor of zero is no factor: the unit keeps its own, the id is marked.
    item.set_parameter_text(grid_param_model_unit_factor, "0", true);
    EXPECT_EQ(item.model_unit().factor(), 1.0);
    EXPECT_TRUE(item.flag(grid_param_model_unit_factor));
    EXPECT_FALSE(item.is_set(grid_param_model_unit_factor)); // the unit has no name yet
    // The unit needs a name before its factor counts as set, so the name goes first.
    item.set_parameter_text(grid_param_model_unit_name, "grad", false);
    item.set_parameter_text(grid_param_model_unit_factor, "0.015707963267948967", false);
    EXPECT_TRUE(item.is_set(grid_param_model_unit_factor));
    // Fifteen decimals are kept: 0.015707963267948967 rounds to 0.015707963267949.
    EXPECT_EQ(item.parameter_text(grid_param_model_unit_factor), "0.015707963267949");

    // Zero and nonsense differ here: "0" changes neither value nor mark, while "x" below is read
    // as 1 and marks the parameter.
    item.set_parameter_text(grid_param_factors, "0", false); // a zero third factor is ignored
    EXPECT_FALSE(item.is_set(grid_param_factors));
    item.set_parameter_text(grid_param_factors, "x", false); // not a number: 1
    EXPECT_TRUE(item.is_set(grid_param_factors));
    item.set_parameter_text(grid_param_factors, "0.5", false);
    // One number in the text sets the third factor; the first two keep their 1.
    EXPECT_EQ(item.factors(), (grid_factors{1.0, 1.0, 0.5}));

    // The leading 12 is not used: a number followed by other characters counts as no number at
    // all. Blanks around a number, as in the accuracy below, do no harm.
    item.set_parameter_text(grid_param_max_value, "12abc", false); // not entirely a number: 0
    EXPECT_EQ(item.max_value(), 0.0);
    item.set_parameter_text(grid_param_accuracy, " 0.25 ", false);
    EXPECT_EQ(item.get_double(grid_param_accuracy), 0.25);
    item.set_parameter_text(grid_param_status, "3", false);
    EXPECT_EQ(item.status(), 3);
    item.set_parameter_text(grid_param_vyk_id, "17", false);
    EXPECT_EQ(item.vyk_id(), 17);
    // Giving the identifier also fills the authority, because none was set before.
    EXPECT_EQ(item.authority().name(), "Vyk");
    item.set_double(grid_param_folder, 3.0); // not a number parameter: nothing
    EXPECT_FALSE(item.flag(grid_param_folder));
}

using grid_model_defaults = geo_settings_fixture;

TEST_F(grid_model_defaults, a_zero_mask_takes_the_current_mask_setting)
{
    counting_model item;
    item.set_mask_value(0.0);
    // Zero cannot be used as a mask: it stands for the current default, which is -999 at this
    // point.
    EXPECT_EQ(item.mask_value(), -999.0);
    // The default is looked up at each set call, so the new value shows as soon as the mask is set
    // to zero again.
    grid_mask_value = -32767.0;
    item.set_parameter_text(grid_param_mask_value, "0", false);
    EXPECT_EQ(item.mask_value(), -32767.0);
    // 2.0e-16 is so close to zero that it counts as zero and takes the default too.
    item.set_mask_value(2.0e-16);
    EXPECT_EQ(item.mask_value(), -32767.0);
    item.set_mask_value(-5.0);
    EXPECT_EQ(item.parameter_text(grid_param_mask_value), "-5.0000");
}

TEST_F(grid_model_defaults, a_new_item_takes_the_current_maximum_and_accuracy)
{
    // The constructor copies both globals, so they must be changed before the item is built.
    grid_max_value_m = 500.0;
    grid_default_accuracy_m = 0.02;
    counting_model item;
    EXPECT_EQ(item.max_value(), 500.0);
    EXPECT_EQ(item.accuracy(), 0.02);
}

TEST(grid_model_item, equality_ignores_the_texts_10_to_12_and_the_flags)
{
    counting_model a;
    counting_model b;
    // These setters store names only. Replacing the ellipsoid itself, as
    // set_target_ellipsoid_by_name does further down, makes the items unequal.
    b.set_source_ellipsoid_name("GRS 1980");
    b.set_target_ellipsoid_name("Bessel");
    b.set_model_text("note");
    EXPECT_TRUE(a == b);
    b.set_mask_value(-999.0);
    // Doubles are compared without tolerance. Near 999 neighbouring doubles are about 1.1e-13
    // apart, so 1e-12 is a real difference and not lost in rounding.
    a.set_mask_value(-999.0 + 1e-12);
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a != b);

    counting_model c;
    counting_model d;
    d.set_target_ellipsoid_by_name("Bessel 1841");
    EXPECT_FALSE(c == d);
    counting_model e;
    e.set_vyk_id(3);
    EXPECT_FALSE(c == e);
}

TEST(grid_model_item, the_model_identifier_falls_back_on_a_vyk_authority)
{
    counting_model vyk;
    vyk.set_authority("Vyk", 5);
    // No identifier was given, so the authority's code stands in for it, but only because the
    // authority is named "Vyk". The same code under "EPSG" gives 0.
    EXPECT_EQ(vyk.vyk_id(), 5);
    EXPECT_TRUE(vyk.has_vyk_id());
    counting_model epsg;
    epsg.set_authority("EPSG", 5);
    EXPECT_EQ(epsg.vyk_id(), 0);
    // An authority already set stays when the identifier is given.
    epsg.set_vyk_id(9);
    EXPECT_EQ(epsg.authority().name(), "EPSG");
    EXPECT_EQ(epsg.vyk_id(), 9);
    EXPECT_EQ(epsg.parameter_text(grid_param_vyk_id), "9");
}

TEST(grid_model_item, the_change_hook_runs_only_for_notified_model_changes)
{
    counting_model item;
    item.set_folder("/grids", true);
    EXPECT_EQ(item.changes, 1);
    item.set_folder("/other", false);
    EXPECT_EQ(item.changes, 1);
    // Three notified changes, to file name, target ellipsoid and model ellipsoid, bring the count
    // from 1 to 4. The silent folder change added nothing.
    item.set_parameter_text(grid_param_file_name, "g.gtx", true);
    item.set_target_ellipsoid_by_name("GRS 1980", true);
    item.set_parameter_text(grid_param_model_ellipsoid, "Bessel 1841", true);
    EXPECT_EQ(item.changes, 4);
    // Parameters that do not affect the model never call it.
    item.set_parameter_text(grid_param_mask_value, "3", true);
    item.set_file_format(grid_format_gtx, true);
    item.set_model_text("x", true);
    EXPECT_EQ(item.changes, 4);
    // The path is the folder and the file name joined with a slash, which the folder did not end
    // with.
    EXPECT_EQ(item.file_path(), "/other/g.gtx");
    // The model ellipsoid has no value of its own: setting it replaces the source ellipsoid, but
    // the mark goes to the id that was used.
    EXPECT_EQ(item.parameter_text(grid_param_source_ellipsoid), "Bessel 1841");
    EXPECT_TRUE(item.flag(grid_param_model_ellipsoid));
    EXPECT_FALSE(item.flag(grid_param_source_ellipsoid));
}

TEST(grid_model_item, the_current_model_kind_neither_marks_nor_notifies)
{
    counting_model item;
    // 0 is the kind a new item already has, so the call leaves without marking it.
    item.set_model_kind(0, true);
    EXPECT_FALSE(item.is_set(grid_param_model_kind));
    item.set_model_kind(model_kind_geoid, true);
    EXPECT_TRUE(item.is_set(grid_param_model_kind));
    // Even the real change to the geoid kind, made with notification asked for, does not reach the
    // hook.
    EXPECT_EQ(item.changes, 0);
}

// The item's constructors, as the vertical models use them.
class constructed_model : public grid_model_item
{
public:
    using grid_model_item::grid_model_item;
    // The hook stays empty because these tests look only at values and marks.
    void parameters_changed() override {}
};

TEST(grid_model_item, constructors_mark_what_they_set)
{
    const constructed_model named("Geoid 2026", 12);
    EXPECT_EQ(named.name(), "Geoid 2026");
    EXPECT_EQ(named.vyk_id(), 12);
    EXPECT_EQ(named.authority().name(), "Vyk");
    EXPECT_EQ(named.authority().code(), 12);
    EXPECT_TRUE(named.is_set(grid_param_vyk_id));
    // The constructor stores the name without marking it, while the identifier is marked. The name
    // has to go through its parameter to be marked.
    EXPECT_FALSE(named.is_set(grid_param_name));

    const constructed_model with_ellipsoid(model_kind_geoid, datum_ellipsoid::grs_1980());
    EXPECT_EQ(with_ellipsoid.model_kind(), model_kind_geoid);
    EXPECT_TRUE(with_ellipsoid.is_set(grid_param_model_kind));
    EXPECT_TRUE(with_ellipsoid.is_set(grid_param_source_ellipsoid));
    EXPECT_EQ(with_ellipsoid.source_ellipsoid().name(), "GRS 1980");

    const constructed_model default_kind(model_kind_default, shift_kind_tin);
    // The default kind equals the one already there and so stays unmarked, while the shift kind
    // given beside it is marked.
    EXPECT_FALSE(default_kind.is_set(grid_param_model_kind));
    EXPECT_TRUE(default_kind.is_set(grid_param_shift_kind));
    EXPECT_EQ(default_kind.shift_kind(), shift_kind_tin);
}

TEST(grid_model_item, copies_mark_the_factors_and_assignment_notifies)
{
    counting_model source;
    source.set_folder("/g", false);
    source.set_source_ellipsoid(datum_ellipsoid::grs_1980(), false);
    counting_model copy;
    // The base operator is called by name because the subclass's own assignment would go on to
    // copy the counter, setting changes back to the source's 0 after the hook had raised it to 1.
    copy.grid_model_item::operator=(source);
    EXPECT_EQ(copy.changes, 1);
    // The source never had its factors marked; copying adds that mark. Equality ignores marks, so
    // the two still compare equal below.
    EXPECT_TRUE(copy.is_set(grid_param_factors));
    EXPECT_TRUE(copy.is_set(grid_param_folder));
    EXPECT_TRUE(copy == source);
    EXPECT_EQ(copy.source_ellipsoid().name(), "GRS 1980");
}

} // namespace Vyk::geo2::test
