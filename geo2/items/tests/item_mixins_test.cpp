/*
 * Exercises the mix-ins for units, areas, methods and parameters through small concrete subclasses
 * that supply the hooks the mix-ins call back. An unusable unit or box makes a mix-in fall back on
 * a default, and the tests read the outcome from the stored value and, for some classes, from a
 * counter. Stored values and counters carry over from step to step within a test, so the steps
 * must keep their order. The last test builds composite items and deletes them through several of
 * their base classes.
 */
#include "geo2/items/item_mixins.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace item_mixins_test {

using namespace Vyk::geo2;

// Pi / 180, the number of radians in one degree, and so the factor of the built-in degree.
constexpr double kDegree = 0.017453292519943295;

// Concrete mix-ins with the defaults of a projection item; each reset is counted.
class linear_item : public unit_item
{
public:
    // Reached from set_unit() when the new unit has no usable factor. The counter lets a test tell
    // this fallback from an ordinary assignment.
    void reset_unit() override
    {
        ++resets;
        // Writes unit_ directly, because set_unit() can itself call this method.
        unit_ = unit_of_measure::meter();
        normalize_unit();
    }
    int resets = 0;
};

class box_item : public area_item
{
public:
    // validate_area() calls this for a bad box, and this calls validate_area() again. The
    // recursion ends after one round because the default area passes the check; a default that
    // failed it would recurse without end.
    void reset_area() override
    {
        ++resets;
        area_ = default_area_of_use();
        validate_area();
    }
    int resets = 0;
};

class method_units : public method_units_item
{
public:
    // Each slot has its own default: meter for the linear unit, degree for the angular one and
    // unity for the scale.
    void set_default_units() override
    {
        reset_linear_unit();
        reset_angular_unit();
        reset_scale_unit();
    }
};

class model_units : public model_units_item
{
public:
    void update_units() override { normalize_units(); }
};

enum class test_parameter_id : std::int32_t { first = 0, angle = 1, extended = 2, last = 32 };

// 33 ids, so the flags span two words.
class parameter_block : public parameter_item<test_parameter_id>
{
public:
    // The count is one above the highest id, last = 32, because the ids start at 0.
    parameter_block() : parameter_item(33) {}
    double parameter_value(test_parameter_id id) const override { return is_parameter_set(id) ? 1.0 : 0.0; }
    // Drops the value and keeps just the flag, from which parameter_value() derives 1.0 or 0.0.
    // With notify false the flag still changes, but the changes counter does not.
    void set_parameter_value(test_parameter_id id, double, bool notify) override
    {
        // The flag is set before the notification, so a handler that asks is_parameter_set() sees
        // the new state.
        mark_parameter_set(id);
        if (notify && parameter_affects_state(id))
            notify_parameter_changed(id);
    }
    void set_parameter_text(test_parameter_id id, const std::string&, bool notify) override
    {
        set_parameter_value(id, 0.0, notify);
    }
    std::string parameter_text(test_parameter_id) const override { return {}; }
    // Kind 12 is the angle kind 2 plus 10, an extended kind that still counts as an angle. Ids
    // without a case, such as last, get kind 0.
    unit_type_t parameter_unit_kind(test_parameter_id id) const override
    {
        switch (id) {
        case test_parameter_id::angle: return 2;
        case test_parameter_id::extended: return 12;
        case test_parameter_id::first: return 1;
        default: return 0;
        }
    }
    void parameters_changed() override { ++changes; }
    // True for each id, so for ids in range the notify argument alone decides whether a change is
    // reported.
    bool parameter_affects_state(test_parameter_id) const override { return true; }
    using parameter_item::mark_parameter_set;
    int changes = 0;
};

TEST(GeoUnitItem, NormalizeAndSetUnit)
{
    linear_item item;
    EXPECT_EQ(item.unit().factor(), 1.0);
    EXPECT_EQ(item.unit().kind(), 0);
    EXPECT_EQ(item.unit().name(), "");

    // A unit without a name is looked up by factor and kind: 0.3048 as a length becomes foot with
    // its EPSG code.
    item.set_unit(unit_of_measure(0.3048, 1));
    EXPECT_EQ(item.unit().name(), "foot");
    EXPECT_EQ(item.unit().authority().code(), 9002);

    // A named unit stays as it is.
    item.set_unit(unit_of_measure("metre", "", 1, 1.0, "", -1));
    EXPECT_EQ(item.unit().name(), "metre");

    // No usable factor: the item's default.
    unit_of_measure broken("broken", "b", 1, 0.0, "", -1);
    // The zero factor sends the setter to reset_unit(), so the broken unit's name and alias are
    // dropped along with its factor.
    item.set_unit(broken);
    EXPECT_EQ(item.unit().name(), "meter");
    EXPECT_EQ(item.resets, 1);

    // A kind-0 unit leaves the kind the item had.
    item.set_unit(unit_of_measure(2.0, 0));
    // The 1 comes from the meter that the reset stored two steps earlier. The factor 2.0 is taken
    // over, so only the kind survives.
    EXPECT_EQ(item.unit().kind(), 1);
    EXPECT_EQ(item.unit().factor(), 2.0);
}

TEST(GeoAreaItem, ValidateResetsOnlyCrossedOrNaNBoxes)
{
    box_item item;
    EXPECT_EQ(item.area().name(), "");
    EXPECT_EQ(item.area().west().value(), -M_PI);
    EXPECT_EQ(item.area().north().value(), M_PI / 2);
    item.validate_area();
    EXPECT_EQ(item.resets, 0);

    // The arguments run west, east, south, north, so west 3.0 lies beyond east -3.0 while the
    // latitudes are in order. A box written this way to span the antimeridian is therefore
    // replaced by the World area.
    item.set_area(radian_area_of_use("crossed", 3.0, -3.0, 0.0, 1.0));
    item.validate_area();
    EXPECT_EQ(item.resets, 1);
    EXPECT_EQ(item.area().name(), "World");
    EXPECT_EQ(item.area().authority().code(), 1262);

    // West equals east and south equals north. Only a strictly greater lower edge counts as
    // crossed, so a box without extent is kept and the counter stays at 1.
    item.set_area(radian_area_of_use("point", 0.5, 0.5, 0.25, 0.25));
    item.validate_area();
    EXPECT_EQ(item.resets, 1);
    EXPECT_EQ(item.area().name(), "point");

    // A NaN compares false with everything, so a check written as west > east would let this box
    // pass. The check must be one that a NaN fails.
    item.set_area(radian_area_of_use("nan", std::numeric_limits<double>::quiet_NaN(), 1.0, 0.0, 1.0));
    item.validate_area();
    EXPECT_EQ(item.resets, 2);
    EXPECT_EQ(item.area().name(), "World");

    item.set_area(radian_area_of_use("south above north", 0.0, 1.0, 1.0, 0.0));
    item.validate_area();
    EXPECT_EQ(item.resets, 3);

    item.set_area(default_area_of_use());
    item.validate_area();
    EXPECT_EQ(item.resets, 3);
}

TEST(GeoMethodUnitsItem, SetLinearUnitByNameAndFactor)
{
    method_units item;
    // The empty name asks for a lookup by factor. No kind is passed, so the kind 1 that selects
    // foot comes from the linear slot itself.
    item.set_linear_unit("", 0.3048);
    EXPECT_EQ(item.linear_unit().name(), "foot");
    EXPECT_EQ(item.linear_unit().authority().code(), 9002);
    EXPECT_EQ(item.linear_unit().kind(), 1);

    // No factor: the previous one is kept and completed again.
    item.set_linear_unit("", 0.0);
    EXPECT_EQ(item.linear_unit().name(), "foot");
    EXPECT_EQ(item.linear_unit().factor(), 0.3048);

    // A name of its own keeps the alias and authority of the unit it replaces.
    item.reset_linear_unit();
    item.set_linear_unit("foot", 0.3048);
    EXPECT_EQ(item.linear_unit().name(), "foot");
    EXPECT_EQ(item.linear_unit().factor(), 0.3048);
    EXPECT_EQ(item.linear_unit().kind(), 1);
    EXPECT_EQ(item.linear_unit().alias(), "m");
    EXPECT_EQ(item.linear_unit().authority().code(), 9001);
}

TEST(GeoMethodUnitsItem, SetUnitsFromUnits)
{
    method_units item;
    unit_of_measure no_factor("nothing", "", 1, 0.0, "", -1);
    // The zero factor makes the whole unit unusable, so its name is not taken either and the item
    // ends up with meter.
    item.set_linear_unit(no_factor);
    EXPECT_EQ(item.linear_unit().name(), "meter");

    item.set_angular_unit("", kDegree);
    EXPECT_EQ(item.angular_unit().name(), "degree");
    EXPECT_EQ(item.angular_unit().kind(), 2);
    // Pi / 200 is also the factor of the built-in grad, yet a name given by the caller is kept.
    // The angular slot supplies kind 2.
    item.set_angular_unit("gon", 0.015707963267948967);
    EXPECT_EQ(item.angular_unit().name(), "gon");
    EXPECT_EQ(item.angular_unit().kind(), 2);

    // Microradian and part per million share the factor 1.0e-6, and the scale slot's kind 3
    // decides for the latter.
    item.set_scale_unit("", 1.0e-6);
    EXPECT_EQ(item.scale_unit().name(), "part per million");
    EXPECT_EQ(item.scale_unit().kind(), 3);

    item.set_linear_unit(item.linear_unit()); // its own unit
    EXPECT_EQ(item.linear_unit().name(), "meter");

    item.set_default_units();
    EXPECT_EQ(item.linear_unit().name(), "meter");
    EXPECT_EQ(item.angular_unit().name(), "degree");
    EXPECT_EQ(item.scale_unit().name(), "unity");
}

TEST(GeoModelUnitsItem, SetAndNormalizeUnits)
{
    model_units item;
    // The (name, factor) setter never changes the kind.
    item.set_first_unit("arc", kDegree);
    EXPECT_EQ(item.first_unit().name(), "arc");
    EXPECT_EQ(item.first_unit().kind(), 0);
    EXPECT_EQ(item.first_unit().factor(), kDegree);

    item.normalize_first_unit(0);
    EXPECT_EQ(item.first_unit().name(), "arc");
    // With kind 0 the lookup found nothing and arc stayed. Kind 2 finds degree by its factor, and
    // the built-in then replaces the name, authority and kind, although the unit already had a
    // name.
    item.normalize_first_unit(2);
    EXPECT_EQ(item.first_unit().name(), "degree");
    EXPECT_EQ(item.first_unit().authority().code(), 9102);
    EXPECT_EQ(item.first_unit().kind(), 2);

    item.set_second_unit("", 0.3048);
    EXPECT_EQ(item.second_unit().name(), "");
    EXPECT_EQ(item.second_unit().kind(), 0); // kind 0 finds nothing
    item.set_second_unit(unit_of_measure(0.3048, 1));
    EXPECT_EQ(item.second_unit().name(), "foot");

    unit_of_measure no_factor(1.0, 1);
    no_factor.set_factor(-1.0);
    item.set_first_unit(no_factor);
    EXPECT_EQ(item.first_unit().name(), "degree");
    // A negative factor counts as unusable here. This slot held foot before, so getting meter
    // shows that a default is taken and the earlier unit is not kept.
    item.set_second_unit(no_factor);
    EXPECT_EQ(item.second_unit().name(), "meter");
}

TEST(GeoParameterItem, FlagsOutsideTheRangeAreNeverTouched)
{
    parameter_block block;
    EXPECT_EQ(block.parameter_count(), 33);
    // These two ids lie just outside the valid range 0 to 32. The value 33 would still fit into
    // the second flag word, so the bound has to be the parameter count and not the size of the
    // storage.
    const auto below = static_cast<test_parameter_id>(-1);
    const auto beyond = static_cast<test_parameter_id>(33);
    EXPECT_FALSE(block.is_parameter_set(below));
    EXPECT_FALSE(block.is_parameter_set(beyond));
    block.mark_parameter_set(below);
    block.mark_parameter_set(beyond);
    // Looks at each valid id, since an unchecked -1 or 33 could set a bit that belongs to another
    // parameter.
    for (int id = 0; id < 33; ++id)
        EXPECT_FALSE(block.is_parameter_set(static_cast<test_parameter_id>(id))) << id;

    // These calls bypass set_parameter_value(), so the count of 0 shows that the notification
    // checks the range itself.
    block.notify_parameter_changed(below);
    block.notify_parameter_changed(beyond);
    EXPECT_EQ(block.changes, 0);

    block.set_parameter_value(test_parameter_id::last, 1.0, true);
    EXPECT_TRUE(block.is_parameter_set(test_parameter_id::last));
    EXPECT_FALSE(block.is_parameter_set(test_parameter_id::first));
    EXPECT_EQ(block.changes, 1);
    // The flag is stored, but changes stays at 1 because notify is false.
    block.set_parameter_value(test_parameter_id::first, 1.0, false);
    EXPECT_TRUE(block.is_parameter_set(test_parameter_id::first));
    EXPECT_EQ(block.changes, 1);
    // Clearing the first id must leave the last one set, as their flags sit in different words.
    block.mark_parameter_set(test_parameter_id::first, false);
    EXPECT_FALSE(block.is_parameter_set(test_parameter_id::first));
    EXPECT_TRUE(block.is_parameter_set(test_parameter_id::last));
}

TEST(GeoParameterItem, KindTests)
{
    const parameter_block block;
    // Kind 12 passes both the angle and the extended test, while the plain angle kind 2 passes
    // only the first of them.
    EXPECT_TRUE(block.is_angle_parameter(test_parameter_id::extended));
    EXPECT_TRUE(block.is_extended_kind_parameter(test_parameter_id::extended));
    EXPECT_TRUE(block.is_angle_parameter(test_parameter_id::angle));
    EXPECT_FALSE(block.is_extended_kind_parameter(test_parameter_id::angle));
    EXPECT_TRUE(block.is_length_parameter(test_parameter_id::first));
    EXPECT_FALSE(block.is_scale_parameter(test_parameter_id::first));
    EXPECT_FALSE(block.is_time_parameter(test_parameter_id::last));
}

TEST(GeoMethodItem, EqualityComparesAliasNameAndAuthority)
{
    class method : public method_item
    {
    public:
        // Fills method_ directly, so the comparisons below do not depend on any public setter.
        method(const char* name, const char* alias, const char* authority, std::int32_t code)
        {
            method_.set_name(name);
            method_.set_alias(alias);
            method_.set_authority(authority, code);
        }
    };
    const method tm("Transverse Mercator", "TM", "EPSG", 9807);
    EXPECT_TRUE(tm == method("Transverse Mercator", "TM", "EPSG", 9807));
    // Each of the four unequal cases changes one field of tm: alias, name, code, then authority
    // name. The first two differ only in letter case, so the text comparison is case-sensitive.
    EXPECT_FALSE(tm == method("Transverse Mercator", "tm", "EPSG", 9807));
    EXPECT_FALSE(tm == method("Transverse mercator", "TM", "EPSG", 9807));
    EXPECT_FALSE(tm == method("Transverse Mercator", "TM", "EPSG", 9808));
    EXPECT_FALSE(tm == method("Transverse Mercator", "TM", "Vyk", 9807));
    EXPECT_EQ(tm.method_name(), "Transverse Mercator");
    EXPECT_EQ(tm.method_alias(), "TM");
    EXPECT_EQ(tm.method_authority(), authority("EPSG", 9807));
}

// A composite with heap-held texts in every base, deleted through each base in turn.
class full_item : public geodetic_method_item
{
public:
    // Puts the same text into the item name, authority, method, linear unit and area, so each part
    // owns memory that its destructor must free.
    explicit full_item(const std::string& name) : geodetic_method_item(name)
    {
        set_authority(name, 1);
        method_.set_name(name);
        set_linear_unit(name, 2.0);
        area_.set_name(name);
    }
    void set_default_units() override {}
    void reset_area() override {}
};

class full_geodetic_item : public geodetic_item
{
public:
    explicit full_geodetic_item(const std::string& name) : geodetic_item(name) {}
    void reset_unit() override {}
    void reset_area() override {}
};

TEST(GeoCompositeItems, ConstructionAndDeletionThroughEveryBase)
{
    // A new item has the whole-globe box but neither an area name nor an authority; World and its
    // code come from default_area_of_use(), which the empty reset_area() does not apply.
    const full_geodetic_item plain("plain");
    EXPECT_EQ(plain.name(), "plain");
    EXPECT_EQ(plain.status(), status_none);
    EXPECT_FALSE(plain.authority().is_set());
    EXPECT_EQ(plain.unit().factor(), 1.0);
    EXPECT_EQ(plain.unit().kind(), 0);
    EXPECT_EQ(plain.area().name(), "");
    EXPECT_FALSE(plain.area().authority().is_set());
    EXPECT_EQ(plain.area().south().value(), -M_PI / 2);

    // One hundred characters exceed the small-string buffer of the common standard libraries, so
    // these texts live on the heap.
    const std::string long_name(100, 'n');
    // Deleting through a base pointer needs a virtual destructor in that base. With several bases,
    // the pointer may also differ from the start of the object, and the virtual call corrects it.
    std::unique_ptr<authorized_item> a = std::make_unique<full_item>(long_name);
    a.reset();
    std::unique_ptr<method_item> b = std::make_unique<full_item>(long_name);
    b.reset();
    std::unique_ptr<method_units_item> c = std::make_unique<full_item>(long_name);
    c.reset();
    std::unique_ptr<area_item> d = std::make_unique<full_item>(long_name);
    d.reset();
    std::unique_ptr<unit_item> e = std::make_unique<full_geodetic_item>(long_name);
    e.reset();
    std::unique_ptr<named_item> f = std::make_unique<full_geodetic_item>(long_name);
    f.reset();
    // Nothing is compared after the deletions. The test passes by getting here without a crash,
    // and leaks show only under a leak sanitizer.
    SUCCEED();
}

} // namespace item_mixins_test
