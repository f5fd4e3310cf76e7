// The alias tables, identifiers and naming styles.
#include "geo2/epsg/epsg_manager.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <clocale>

namespace epsg_names_test {

using namespace Vyk::geo2::epsg_db;

// Checks the alias tables of the manager and the free helpers that turn names into identifiers,
// from single string functions up to the prefixes and letter case a naming style selects. The
// cases need no dataset file: the one SQL query runs on an in-memory database. Two tests switch
// the C locale, which belongs to the whole process, so they put the saved one back before they
// end.
TEST(EpsgAliases, TablesAndTheirRows)
{
    const epsg_manager m("");
    // Exact sizes make an added or dropped alias fail here, even where no lookup below names it.
    EXPECT_EQ(m.legacy_datum_aliases().size(), 79u);
    EXPECT_EQ(m.prefixed_datum_aliases().size(), 32u);
    EXPECT_EQ(m.parameter_keywords().size(), 19u);

    const auto& legacy = m.legacy_datum_aliases();
    const auto& prefixed = m.prefixed_datum_aliases();
    EXPECT_EQ(legacy.at("OSGB 1936"), "Ordnance Survey of Great Britain 1936");
    EXPECT_EQ(legacy.at("OS GB 1936"), "Ordnance Survey of Great Britain 1936");
    // Lookups are exact: a key in another letter case is simply absent, so callers get no case
    // folding from the table.
    EXPECT_EQ(legacy.count("osgb 1936"), 0u);
    const std::string sirgas = "Sistema de Referencia Geocentrico para las AmericaS 2000";
    EXPECT_EQ(prefixed.at("D_SIRGAS"), sirgas);
    EXPECT_EQ(prefixed.at("D_SIRGAS_2000"), sirgas);
    EXPECT_EQ(legacy.at("SIRGAS 2000"), sirgas);
    // The hex escape ends at "r" because that is no hex digit; a letter from a to f there would be
    // read as part of the escape.
    EXPECT_EQ(legacy.at("Hj\xC3\xB6rsey 1955"), "Hjorsey 1955"); // UTF-8
    EXPECT_EQ(legacy.count("Hj\xF6rsey 1955"), 0u);              // Windows-1252
    EXPECT_EQ(legacy.at("ETRS89 (EUREF89)"), "European Terrestrial Reference System 1989 ensemble");
    EXPECT_EQ(prefixed.at("D_Mporaloko"), "M'poraloko");
    EXPECT_EQ(m.parameter_keywords().at("Scale_Difference"), "ppm");
    // The key has the spelling that style 4 of make_identifier produces, with "of" raised to "OF";
    // a key spelled otherwise would not match such an identifier.
    EXPECT_EQ(m.parameter_keywords().at("Rate_OF_Change_OF_Scale_Difference"), "rate_ppm");
    EXPECT_EQ(m.parameter_keywords().count("Scale_difference"), 0u);
    for (const auto& [key, value] : prefixed)
        EXPECT_EQ(key.compare(0, 2, "D_"), 0) << key;
}

TEST(EpsgIdentifiers, MakeIdentifier)
{
    // Runs of separators become one "_", so " / " in "NAD83 / UTM" gives a single one, while "+"
    // is kept. In these rows style 4 raises words of up to three letters whole ("nad" to "NAD")
    // and only the first letter of longer ones ("harn" to "Harn"). A name of separators only
    // shrinks to nothing but still gets its prefix.
    const struct
    {
        const char* prefix;
        const char* name;
        // 0 keeps the case, 1 raises it, 2 lowers it and 4 capitalises word by word. The prefix is
        // left out of this: "P" stays upper case under style 2.
        std::int32_t style;
        const char* result;
    } cases[] = {
        {"", "World Geodetic System 1984", 2, "world_geodetic_system_1984"},
        {"", "European Datum 1950(1977)", 0, "European_Datum_1950_1977"},
        {"", "NAD83 / UTM zone 10N", 2, "nad83_utm_zone_10n"},
        {"", "Rate of change of X-axis translation", 4, "Rate_OF_Change_OF_X_Axis_Translation"},
        {"", "X-axis translation", 4, "X_Axis_Translation"},
        {"GCS_", "WGS 84", 4, "GCS_WGS_84"},
        {"", "nad 1983 harn", 4, "NAD_1983_Harn"}, // a digit has no upper case
        {"", " abc", 0, "_abc"},                   // leading "_" stay
        {"", "abc.", 0, "abc"},                    // trailing ones go
        {"", "CH1903+", 0, "CH1903+"},
        {"", "CH1903+", 1, "CH1903+"},
        {"", "M'poraloko", 1, "M_PORALOKO"},
        {"", "Hj\xC3\xB6rsey 1955", 0, "Hj_rsey_1955"}, // each byte of a non-ASCII letter
        {"", "ABC", 7, "ABC"},                          // unknown style: case kept
        {"P", "   ", 2, "P"},
        {"P", "--", 4, "P"},
        {"", "__a", 4, "_A"},
    };
    for (const auto& c : cases) {
        // make_identifier rewrites its argument in place, so each row works on a copy.
        std::string name = c.name;
        EXPECT_TRUE(make_identifier(c.prefix, name, c.style)) << c.name;
        EXPECT_EQ(name, c.result) << c.name << " style " << c.style;
        // The variant that returns its result must agree with the in-place one on every row.
        EXPECT_EQ(prefixed_identifier_of(c.prefix, c.name, c.style), c.result) << c.name;
    }
}

TEST(EpsgIdentifiers, EmptyNameStaysEmptyEvenWithAPrefix)
{
    std::string name;
    // False reports an empty input, not an empty result: "--" in the table above returns true.
    EXPECT_FALSE(make_identifier("GCS_", name, 4));
    EXPECT_EQ(name, "");
    EXPECT_FALSE(to_identifier(name, 0));
    EXPECT_EQ(identifier_of("", 2), "");
    EXPECT_EQ(prefixed_identifier_of("D_", "", 2), "");
}

TEST(EpsgIdentifiers, CaseIgnoresTheProcessLocale)
{
    // A Turkish locale lowers "I" to a dotless i in the C library; identifiers
    // change ASCII letters only.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // Copied because a later setlocale call may overwrite the string the pointer refers to.
    const std::string saved = previous ? previous : "C";
    // tools/install-deps generates both locales.
    ASSERT_NE(std::setlocale(LC_ALL, "tr_TR.UTF-8"), nullptr) << "no tr_TR.UTF-8 locale: run tools/install-deps";
    EXPECT_EQ(identifier_of("INTERNATIONAL 1924", 2), "international_1924");
    // Turkish writes a decimal comma, so formatting by the process locale would give "1,5".
    EXPECT_EQ(epsg_manager::number_text(1.5), "1.5");
    // The checks above are EXPECT, which continue after a failure, so this restore is still
    // reached.
    std::setlocale(LC_ALL, saved.c_str());
}

// %g keeps six significant digits and changes to an exponent from 1e6 upwards and below 1e-4. So
// 100000 stays plain, 1000000 becomes "1e+06", and 6378137 is rounded to "6.37814e+06", 3 less
// than the digits put in.
TEST(EpsgIdentifiers, NumberTextIsPrintfGInTheCLocale)
{
    const struct
    {
        double value;
        const char* text;
    } cases[] = {
        {0.0000012, "1.2e-06"},     {1.5, "1.5"},     {0.0, "0"},         {100000.0, "100000"},
        {1000000.0, "1e+06"},       {-2.25, "-2.25"}, {0.0001, "0.0001"}, {123456789.0, "1.23457e+08"},
        {6378137.0, "6.37814e+06"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(epsg_manager::number_text(c.value), c.text) << c.text;

    const char* previous = std::setlocale(LC_ALL, nullptr);
    const std::string saved = previous ? previous : "C";
    // Where this locale is not installed, setlocale returns null and changes nothing, so the block
    // is skipped without a failure.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr) {
        EXPECT_EQ(epsg_manager::number_text(0.0000012), "1.2e-06");
        EXPECT_EQ(epsg_manager::number_text(2.5), "2.5");
        std::setlocale(LC_ALL, saved.c_str());
    }
}

TEST(EpsgIdentifiers, ColumnTextsAndIdentifiers)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_stmt* row = nullptr;
    // A text with a zero byte inside is read up to that byte.
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT 'World Geodetic System 1984', NULL, 'ab' || char(0) || 'cd', 12;", -1,
                                 &row, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(row), SQLITE_ROW);
    EXPECT_EQ(column_text(row, 0), "World Geodetic System 1984");
    EXPECT_EQ(column_text(row, 1), "");
    EXPECT_EQ(column_text(row, 2), "ab");
    // SQLite converts the integer to text when a text value is requested.
    EXPECT_EQ(column_text(row, 3), "12");
    EXPECT_EQ(column_identifier(row, 0, 1, 4, "D_"), "D_World_Geodetic_System_1984");
    EXPECT_EQ(column_identifier(row, 0, 1, 2, ""), "world_geodetic_system_1984");
    // Only 1 as third argument asks for an identifier; with 0 or 2 the text comes back unchanged
    // and without the prefix.
    EXPECT_EQ(column_identifier(row, 0, 0, 2, "D_"), "World Geodetic System 1984");
    EXPECT_EQ(column_identifier(row, 0, 2, 2, "D_"), "World Geodetic System 1984");
    EXPECT_EQ(column_identifier(row, 1, 1, 2, "D_"), "");
    // The statement goes first, since sqlite3_close refuses to close a connection that still has
    // one.
    sqlite3_finalize(row);
    sqlite3_close(db);
}

TEST(EpsgIdentifiers, NamingStyles)
{
    epsg_manager m("");
    EXPECT_EQ(m.naming_style(), 0);
    m.set_naming_style(1);
    EXPECT_EQ(m.geographic_prefix(), "GG_");
    EXPECT_EQ(m.projected_prefix(), "GP_");
    EXPECT_EQ(m.vertical_prefix(), "GV_");
    EXPECT_EQ(m.compound_prefix(), "GC_");
    EXPECT_EQ(m.datum_prefix(), "GD_");
    EXPECT_EQ(m.name_case(), 0);
    m.set_naming_style(2);
    EXPECT_EQ(m.geographic_prefix(), "GCS_");
    // Style 2 has to clear the prefixes style 1 set, not just overwrite those it uses itself.
    EXPECT_EQ(m.projected_prefix(), "");
    EXPECT_EQ(m.vertical_prefix(), "");
    EXPECT_EQ(m.compound_prefix(), "");
    EXPECT_EQ(m.datum_prefix(), "D_");
    EXPECT_EQ(m.name_case(), 4);
    m.set_naming_style(3);
    EXPECT_EQ(m.naming_style(), 3);
    EXPECT_EQ(m.geographic_prefix(), "GCS_");
    EXPECT_EQ(m.datum_prefix(), "D_");
    EXPECT_EQ(m.name_case(), 4);
    // Going back to 0 must undo the prefixes and the case, so the order of earlier calls leaves no
    // trace.
    m.set_naming_style(0);
    EXPECT_EQ(m.geographic_prefix(), "");
    EXPECT_EQ(m.name_case(), 0);
}

TEST(EpsgIdentifiers, CrsNodes)
{
    // has_keyword's test: the keyword given is the node's keyword, whole and
    // in the same letter case; the start of a CRS keyword is no CRS.
    const struct
    {
        const char* text;
        bool crs;
    } cases[] = {
        {"COMPD_CS[\"c\"]", true}, {"FITTED_CS[\"f\"]", true}, {"GEOCCS[\"g\"]", true},
        {"GEOGCS[\"g\"]", true},   {"PROJCS[\"p\"]", true},    {"VERT_CS[\"v\"]", false},
        {"LOCAL_CS[\"l\"]", false}, {"DATUM[\"d\"]", false},     {"GEOG[\"prefix\"]", false},
        {"geogcs[\"case\"]", false},
    };
    for (const auto& c : cases) {
        const Vyk::geo2::wkt_object tree(c.text);
        // Parsing puts the node under a container, so the node to test is child 0; the assertion
        // guards that access.
        ASSERT_EQ(tree.child_count(), 1U) << c.text;
        EXPECT_EQ(is_crs_node(*tree.child_at(0)), c.crs) << c.text;
    }
    // The keyword-less container of a parsed text is none.
    EXPECT_FALSE(is_crs_node(Vyk::geo2::wkt_object("GEOGCS[\"a\"],PROJCS[\"b\"]")));
}

TEST(EpsgIdentifiers, TextHelpers)
{
    std::string text = "a__b___c";
    collapse_repeats(text, '_');
    EXPECT_EQ(text, "a_b_c");
    text = "a_b";
    collapse_repeats(text, '_');
    EXPECT_EQ(text, "a_b");
    // Runs at either end shrink to one character but are not removed, unlike the trailing "_" of
    // an identifier.
    text = "__x__";
    collapse_repeats(text, '_');
    EXPECT_EQ(text, "_x_");
    text = "aabb";
    collapse_repeats(text, '_');
    EXPECT_EQ(text, "aabb");

    EXPECT_TRUE(has_substring("Transverse Mercator", "Mercator"));
    EXPECT_FALSE(has_substring("Transverse Mercator", "mercator"));
    // An empty search text is found in any text, even an empty one.
    EXPECT_TRUE(has_substring("abc", ""));
    EXPECT_TRUE(has_substring("", ""));
    EXPECT_FALSE(has_substring("", "a"));
}

} // namespace epsg_names_test
