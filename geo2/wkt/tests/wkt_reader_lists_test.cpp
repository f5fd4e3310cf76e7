// The PARAM_MT list readers: what each record stores, the units that follow
// the records, and the warnings left behind.
#include "geo2/wkt/wkt_object.h"
#include "geo2/wkt/wkt_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace Vyk::geo2::wkt_reader_lists_tests {

// The warnings end without a separator, so two in a row are compared below as plain concatenation.
constexpr const char* value_warning = "Warning: unidentified parameter in matrix value list.";
constexpr const char* rate_warning = "Warning: unidentified parameter in matrix rates list.";
constexpr const char* poly_warning = "Warning: unidentified parameter in poly list.";

// The tree is gone when this returns, so the list must not depend on it. The result can be empty,
// so a caller that indexes it must pass text that yields a record.
wkt_parameter_list records(const std::string& text)
{
    const wkt_object tree(text);
    return wkt_parameter_list(tree);
}

TEST(WktReader, StartsWithItsDefaults)
{
    const wkt_reader reader;
    EXPECT_TRUE(reader.messages.empty());
    EXPECT_FALSE(reader.skip_metadata);
    EXPECT_EQ(reader.item_units_seen, 0);
    EXPECT_EQ(reader.towgs84_position_vector, 1);
    EXPECT_EQ(reader.metadata.version, 2.0);
    EXPECT_EQ(reader.metadata.code, 0);
    EXPECT_EQ(reader.metadata.type, wkt_metadata_type::project);
}

TEST(WktMatrixValues, RotationForm)
{
    struct Case
    {
        const char* value;
        std::int32_t form;
    };
    const Case cases[] = {{"helmert_ra", 1}, {"variant_rc", 2}, {"affine_zyx", 0}, {"HELMERT_RA", 5}, {"", 5}};
    for (const auto& c : cases) {
        wkt_reader reader;
        matrix_values values;
        // The starting value differs from the expected one wherever a form must be written: 3
        // before an expected 0, 5 before 1 or 2. An expected 5 therefore means the field was left
        // alone, as for the upper-case "HELMERT_RA", since values are matched by case.
        values.rotation_form = c.form == 0 ? 3 : 5;
        const auto list = records(std::string(R"(PARAMETER["matrix",")") + c.value + "\"]");
        // An empty quoted value yields no record at all, so that case ends here and never reaches
        // the reader.
        ASSERT_EQ(list.size(), c.value[0] ? 1u : 0u);
        if (list.empty())
            continue;
        // The result is false even when the form was recognised and stored, and no warning is
        // left, so false alone does not mean the record was unknown.
        EXPECT_FALSE(reader.read_matrix_values(list[0], values)) << c.value;
        EXPECT_EQ(values.rotation_form, c.form) << c.value;
        EXPECT_TRUE(reader.messages.empty()) << c.value;
    }
}

// The level is the highest group met so far: 1 for dx, dy and dz, 2 once a rotation or ppm
// appears, 3 once cx appears. A group counts without the lower ones, so ppm alone gives 2.
TEST(WktMatrixValues, LevelsFollowTheGroups)
{
    struct Case
    {
        const char* text;
        std::uint32_t level;
    };
    const Case cases[] = {
        {R"(PARAMETER["dx",1],PARAMETER["dy",2],PARAMETER["dz",3])", 1},
        {R"(PARAMETER["dx",1],PARAMETER["dy",2],PARAMETER["dz",3],PARAMETER["ex",4],PARAMETER["ey",5],)"
         R"(PARAMETER["ez",6],PARAMETER["ppm",7])",
         2},
        {R"(PARAMETER["dx",1],PARAMETER["ex",4],PARAMETER["ppm",7],PARAMETER["cx",8])", 3},
        // A later lower group never lowers it.
        {R"(PARAMETER["cx",8],PARAMETER["dx",1])", 3},
        {R"(PARAMETER["ppm",7])", 2},
    };
    for (const auto& c : cases) {
        wkt_reader reader;
        matrix_values values;
        for (const auto& r : records(c.text))
            EXPECT_TRUE(reader.read_matrix_values(r, values)) << r.name;
        EXPECT_EQ(values.parameter_level, c.level) << c.text;
        EXPECT_TRUE(reader.messages.empty());
    }
}

TEST(WktMatrixValues, UnitsFollowTheRecordsThatCarryOne)
{
    wkt_reader reader;
    matrix_values values;
    values.linear_unit = unit_of_measure::meter();
    const auto list = records(R"(PARAMETER["DX",12.5,UNIT["foot",0.3048]],PARAMETER["dy",3])");
    for (const auto& r : list)
        reader.read_matrix_values(r, values);
    EXPECT_EQ(values.translation[0], 12.5);
    EXPECT_EQ(values.translation[1], 3.0);
    // The second record has no unit and leaves the foot in place. The value stays 12.5 as written,
    // not converted to metres.
    EXPECT_EQ(values.linear_unit.name(), "foot");
    EXPECT_EQ(values.linear_unit.factor(), 0.3048);
    reader.read_matrix_values(records(R"(PARAMETER["cz",5,UNIT["metre",1]])")[0], values);
    // Pivot and translation share one linear unit, so the unit on cz replaces the foot that came
    // with DX.
    EXPECT_EQ(values.linear_unit.name(), "metre");
    EXPECT_EQ(values.pivot[2], 5.0);

    // A quoted text that is not a number stores 0.
    values.translation[0] = 9.0;
    // True because the name is known, even though the value could not be read as a number.
    EXPECT_TRUE(reader.read_matrix_values(records(R"(PARAMETER["dx","abc"])")[0], values));
    EXPECT_EQ(values.translation[0], 0.0);
    EXPECT_TRUE(reader.messages.empty());
}

TEST(WktMatrixLists, TimeDependentCallingOrderLeavesWarnings)
{
    wkt_reader reader;
    matrix_values values;
    matrix_rates rates;
    double reference_epoch = 0.0;
    double transformation_epoch = 0.0;
    // Each reader gets the record only after the one before has turned it down, and turning it
    // down leaves a warning. A rate that is read correctly thus still leaves one warning, and an
    // epoch leaves two.
    auto offer = [&](const wkt_parameter& r) {
        if (reader.read_matrix_values(r, values))
            return;
        if (reader.read_matrix_rates(r, rates))
            return;
        reader.read_matrix_epochs(r, reference_epoch, transformation_epoch);
    };
    const auto list = records(R"(PARAMETER["Rate DX",0.1,UNIT["millimetre",0.001]],PARAMETER["rate_ex",0.2],)"
                              R"(PARAMETER["rate_ppm",0.3])");
    // Names are normalised when the list is built: "Rate DX" becomes lower case with an
    // underscore, the form the readers match.
    ASSERT_EQ(list[0].name, "rate_dx");
    offer(list[0]);
    EXPECT_EQ(reader.messages, value_warning);
    EXPECT_EQ(rates.translation_rate[0], 0.1);
    EXPECT_EQ(rates.rate_linear_unit.name(), "millimetre");
    offer(list[1]);
    offer(list[2]);
    EXPECT_EQ(rates.rotation_rate[0], 0.2);
    EXPECT_EQ(rates.scale_rate, 0.3);

    // Messages pile up over calls, so they are cleared before the next exact comparison.
    reader.messages.clear();
    offer(records(R"(PARAMETER["t_0",2010.5])")[0]);
    EXPECT_EQ(reader.messages, std::string(value_warning) + rate_warning);
    EXPECT_EQ(reference_epoch, 2010.5);
    offer(records(R"(PARAMETER["t_trans",2020])")[0]);
    EXPECT_EQ(transformation_epoch, 2020.0);

    reader.messages.clear();
    offer(records(R"(PARAMETER["other",1])")[0]);
    EXPECT_EQ(reader.messages, std::string(value_warning) + rate_warning +
                                   "Warning: parameter detected in matrix list unrelated to epochs.");
}

TEST(WktPolyValues, CoefficientsOffsetsAndWarnings)
{
    struct Case
    {
        const char* text;
        bool warns;
    };
    wkt_reader reader;
    poly_values values;
    // Only the messages are reset. The values carry over from call to call, so the "dim" read
    // below sets the size of the tables for all later reads.
    auto read = [&](const char* text) {
        reader.messages.clear();
        for (const auto& r : records(text))
            reader.read_poly_values(r, values);
        return reader.messages;
    };
    // Before "dim" nothing has a place.
    EXPECT_EQ(read(R"(PARAMETER["a0",1])"), poly_warning);
    EXPECT_EQ(read(R"(PARAMETER["au0v1",1])"), poly_warning);
    EXPECT_EQ(read(R"(PARAMETER["dim",3])"), "");
    EXPECT_EQ(values.dimension, 3);
    // Each table holds dim * dim entries, here 3 * 3 = 9.
    ASSERT_EQ(values.a_coefficients.size(), 9u);
    ASSERT_EQ(values.b_coefficients.size(), 9u);

    // Powers must stay below dim, each checked by itself: au0v3 would otherwise land on index 0 *
    // 3 + 3 = 3, the place of u1v0. Names that start like a coefficient but lack usable powers,
    // such as "avu" or "aux", pass without a warning and store nothing.
    const Case cases[] = {
        {R"(PARAMETER["au2v1",0.5])", false}, {R"(PARAMETER["a1",2])", false},   {R"(PARAMETER["Bu1v2",3])", false},
        {R"(PARAMETER["avu",4])", false},     {R"(PARAMETER["a",4])", false},    {R"(PARAMETER["c0",1])", true},
        {R"(PARAMETER["au3v0",1])", true},    {R"(PARAMETER["au0v3",1])", true}, {R"(PARAMETER["aux",1])", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read(c.text), c.warns ? poly_warning : "") << c.text;
    // The index is u * dim + v, so au2v1 goes to 2 * 3 + 1 = 7 and Bu1v2 to 1 * 3 + 2 = 5.
    EXPECT_EQ(values.a_coefficients[7], 0.5);
    EXPECT_EQ(values.a_coefficients[0], 2.0);
    EXPECT_EQ(values.b_coefficients[5], 3.0);
    double sum = 0.0;
    for (double a : values.a_coefficients)
        sum += a;
    // The sum is just 0.5 + 2.0, so neither the ignored names nor the refused powers left a value
    // behind.
    EXPECT_EQ(sum, 2.5);

    EXPECT_EQ(read(R"(PARAMETER["x_offset",1,UNIT["foot",0.3048]],PARAMETER["z_offset",3],)"
                   R"(PARAMETER["factor",0.5],PARAMETER["tgt_factor",2])"),
              "");
    EXPECT_EQ(values.offset[0], 1.0);
    EXPECT_EQ(values.offset[2], 3.0);
    EXPECT_EQ(values.offset_unit.name(), "foot");
    EXPECT_EQ(values.source_factor, 0.5);
    EXPECT_EQ(values.target_factor, 2.0);
}

TEST(WktPolyValues, DimensionOutsideTheLimitIsRefused)
{
    // 65 and -1 lie just outside the accepted range. The large pair matters because the size is a
    // square: 100000 * 100000 does not fit in 32 bits, and squaring hides the minus sign.
    for (const char* dim : {"100000", "-100000", "65", "-1"}) {
        wkt_reader reader;
        poly_values values;
        reader.read_poly_values(records(std::string(R"(PARAMETER["dim",)") + dim + "]")[0], values);
        EXPECT_EQ(reader.messages, poly_warning) << dim;
        EXPECT_EQ(values.dimension, 0) << dim;
        EXPECT_TRUE(values.a_coefficients.empty()) << dim;
    }
    wkt_reader reader;
    poly_values values;
    reader.read_poly_values(records(R"(PARAMETER["dim",64])")[0], values);
    EXPECT_EQ(values.a_coefficients.size(), 64u * 64u);
    // Text that is not a number reads as 0, which is within the range, so the earlier 64 is
    // replaced without a warning.
    reader.read_poly_values(records(R"(PARAMETER["dim","abc"])")[0], values);
    EXPECT_EQ(values.dimension, 0);
    EXPECT_TRUE(reader.messages.empty());
}

} // namespace Vyk::geo2::wkt_reader_lists_tests
