// Which datum is WGS 84 for a manager, over a seeded table of CRS texts whose
// answer is known by construction. Each text's datums are built either as
// WGS 84 (on Greenwich and the WGS 84 or GRS 80 ellipsoid, named "WGS 84",
// "WGS_1984", "World Geodetic System 1984", "WGS 84 (G1762)" or "ITRF2014")
// or as local datums ("WGS84 local" on another ellipsoid, "WGS 84 Ferro" and
// the like on another meridian, plain names on any ellipsoid, the WGS 84 one
// too, on any meridian), joined as a forest by TRANSFORMs written either way
// round, by TOWGS84 or not at all; datums built as WGS 84 meet only by null
// TRANSFORMs. Where a chain of definitions joins the own datum to a datum
// built as WGS 84, its WGS 84 position is the chain's Helmerts applied here
// by hand (as PROJ applies them, apart from the library), and every way to
// and from WGS 84 must give it within 1 mm; where none does, every way must
// be refused. The named rows are the shapes earlier rounds got wrong, with
// PROJ's points written in (cs2cs and cct of PROJ 9.1.1, commands beside them).
#include "geo2/wkt/tests/wgs84_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace wkt_wgs84_reference_table_test {

using namespace wgs84_table;

// Which datums definitions join to the own one (datums[0]).
std::vector<bool> joined_to_own(std::size_t count, const std::vector<definition_entry>& definitions)
{
    std::vector<bool> reached(count, false);
    reached[0] = true;
    for (bool grew = true; grew;) {
        grew = false;
        for (const definition_entry& d : definitions) {
            if (reached[d.source] != reached[d.target]) {
                reached[d.source] = reached[d.target] = true;
                grew = true;
            }
        }
    }
    return reached;
}

// The null that joins an unjoined WGS 84 the manager holds, when it adds one
// (see row_of); datums in the manager's order: the others with the own one
// at own_at.
std::optional<definition_entry> figure_null(const std::vector<datum_entry>& datums,
                                            const std::vector<definition_entry>& definitions, std::size_t own_at)
{
    const std::size_t count = datums.size();
    if (count <= 2)
        return std::nullopt;
    for (const datum_entry& d : datums)
        if (d.towgs84)
            return std::nullopt;
    std::vector<std::size_t> order;
    for (std::size_t i = 1; i < count; ++i)
        order.push_back(i);
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(own_at), 0);
    const std::vector<bool> reached = joined_to_own(count, definitions);
    std::optional<std::size_t> reference;
    for (const bool itrf : {false, true}) {
        for (const std::size_t i : order) {
            if (!datums[i].built_as_wgs84 || (datums[i].name == "ITRF2014") != itrf)
                continue;
            if (reached[i])
                return std::nullopt;
            if (!reference)
                reference = i;
        }
    }
    if (!reference || datums[*reference].name == "ITRF2014")
        return std::nullopt;
    for (const definition_entry& d : definitions)
        if (d.source == *reference || d.target == *reference)
            return std::nullopt;
    // find_datum_by_ellipsoid: strictly nearer in both axes, ties kept.
    const double a84 = exact_helmert::wgs84.a;
    const double b84 = a84 * (1.0 - 1.0 / exact_helmert::wgs84.inverse_flattening);
    double best_a = std::numeric_limits<double>::max();
    double best_b = std::numeric_limits<double>::max();
    std::vector<std::size_t> ties;
    for (const std::size_t i : order) {
        if (i == *reference)
            continue;
        const double a = datums[i].shape->axes.a;
        const double b = a * (1.0 - 1.0 / datums[i].shape->axes.inverse_flattening);
        const double da = std::fabs(a - a84);
        const double db = std::fabs(b - b84);
        if (da < best_a && db < best_b) {
            ties.assign(1, i);
            best_a = da;
            best_b = db;
        } else if (std::fabs(best_a - da) <= 2.220446049250313e-16 && std::fabs(best_b - db) <= 2.220446049250313e-16) {
            ties.push_back(i);
        }
    }
    if (ties.size() != 1 || best_a >= 0.001 || best_b >= 0.001)
        return std::nullopt;
    return definition_entry{*reference, ties.front(), helmert{}};
}

// A text made of datums (the first one the own CRS's) and definitions, with
// the truth composed from what was built: the own datum's position on a datum
// built as WGS 84 through the chain of definitions that joins them. A
// projected own CRS is current wherever it stands: `before_own` of the other
// datums come first in the text (and in the manager's datum order).
table_row row_of(const std::string& label, const std::vector<datum_entry>& datums,
                 const std::vector<definition_entry>& definitions, const geographic& point, bool projected,
                 std::size_t before_own = 0)
{
    table_row row;
    row.label = label;
    row.point = point;
    row.projected = projected;
    const std::size_t own_at = projected ? before_own : 0;
    std::vector<std::string> parts;
    for (std::size_t i = 1; i < datums.size(); ++i)
        parts.push_back(geogcs_text(datums[i]));
    parts.insert(parts.begin() + static_cast<std::ptrdiff_t>(own_at),
                 projected ? projcs_text(datums[0], std::round(point.longitude)) : geogcs_text(datums[0]));
    for (const definition_entry& d : definitions)
        parts.push_back(transform_text(datums[d.source].name, datums[d.target].name, d.shift));
    for (const std::string& part : parts)
        row.text += (row.text.empty() ? "" : ",") + part;

    // Where no datum built as WGS 84
    // is joined to the own one and the manager's WGS 84 (the first of them,
    // WGS 84 names before ITRF) has no definition, among more than two
    // datums, a null joins it to the datum of the strictly nearest ellipsoid
    // when that one has the WGS 84 figure (on any meridian). (Rows with a
    // TOWGS84 are left out of this: theirs leads to a WGS 84 of its own.)
    std::vector<definition_entry> joins = definitions;
    if (const auto extra = figure_null(datums, definitions, own_at))
        joins.push_back(*extra);

    // Breadth first from the own datum to one built as WGS 84, or to one
    // whose TOWGS84 leads there; the geocentric point carried along.
    std::vector<std::optional<std::array<double, 3>>> at(datums.size());
    at[0] = geocentric_of(*datums[0].shape, datums[0].prime, point);
    std::vector<std::size_t> queue{0};
    for (std::size_t next = 0; next < queue.size(); ++next) {
        const std::size_t u = queue[next];
        const datum_entry& here = datums[u];
        if (here.built_as_wgs84) {
            row.wgs84 = geographic_of(*here.shape, greenwich, *at[u]);
            break;
        }
        if (here.towgs84) {
            row.wgs84 = geographic_of(wgs84_figure, greenwich, exact_helmert::helmert(*here.towgs84, *at[u], false));
            break;
        }
        for (const definition_entry& d : joins) {
            const bool forward = d.source == u;
            const std::size_t v = forward ? d.target : d.source;
            if ((d.source != u && d.target != u) || at[v])
                continue;
            at[v] = exact_helmert::helmert(d.shift, *at[u], !forward);
            queue.push_back(v);
        }
    }
    return row;
}

// ------------------------------------------------------------ generation

struct generator
{
    explicit generator(unsigned seed) : random(seed) {}

    std::mt19937 random;

    double uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); }
    std::size_t below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); }
    bool chance(double p) { return uniform(0.0, 1.0) < p; }

    helmert shift()
    {
        // Rotations within half an arc-second: small-angle rotations applied
        // and undone as PROJ does agree with exact ones to far below 1 mm.
        return {uniform(-700.0, 700.0), uniform(-700.0, 700.0), uniform(-700.0, 700.0), uniform(-0.5, 0.5),
                uniform(-0.5, 0.5),     uniform(-0.5, 0.5),     uniform(-10.0, 10.0)};
    }

    // A name of the pool not taken yet in this text.
    std::string fresh(const std::vector<const char*>& pool, std::vector<std::string>& taken)
    {
        std::vector<const char*> left;
        for (const char* name : pool)
            if (std::find(taken.begin(), taken.end(), name) == taken.end())
                left.push_back(name);
        if (left.empty())
            return {};
        taken.emplace_back(left[below(left.size())]);
        return taken.back();
    }

    datum_entry datum(std::vector<std::string>& taken, bool as_wgs84)
    {
        static const std::vector<const char*> wgs84_names{"WGS 84", "WGS_1984", "World Geodetic System 1984",
                                                          "WGS 84 (G1762)", "ITRF2014"};
        static const std::vector<const char*> local_wgs84_names{"WGS84 local", "WGS84 site local"};
        static const std::vector<const char*> plain_names{"DHDN",    "ED50",    "MGI",    "Site grid",
                                                          "VN-2000", "Local B", "Datum C"};
        static const std::vector<const figure*> other_figures{&bessel_figure, &international_figure, &clarke_figure};
        static const std::vector<const figure*> any_figure{&wgs84_figure, &grs80_figure, &bessel_figure,
                                                           &international_figure, &clarke_figure};
        static const std::vector<meridian> off_greenwich{ferro, paris, jakarta};
        datum_entry d;
        const double kind = uniform(0.0, 1.0);
        if (as_wgs84) {
            d.name = fresh(wgs84_names, taken);
            if (!d.name.empty()) {
                d.built_as_wgs84 = true;
                d.shape = d.name == "ITRF2014" ? &grs80_figure : chance(0.5) ? &wgs84_figure : &wgs84_esri_figure;
                return d;
            }
        }
        const meridian prime = chance(0.65) ? greenwich : off_greenwich[below(off_greenwich.size())];
        if (kind < 0.25) {
            d.name = fresh(local_wgs84_names, taken);
            d.shape = other_figures[below(other_figures.size())];
            d.prime = prime;
        } else if (kind < 0.45) {
            // Named WGS 84 on the WGS 84 ellipsoid, longitudes from elsewhere.
            d.prime = off_greenwich[below(off_greenwich.size())];
            d.name = "WGS 84 " + std::string(d.prime.name);
            if (std::find(taken.begin(), taken.end(), d.name) != taken.end())
                d.name.clear();
            else
                taken.push_back(d.name);
            d.shape = chance(0.5) ? &wgs84_figure : &wgs84_esri_figure;
        }
        if (d.name.empty()) {
            d.name = fresh(plain_names, taken);
            d.shape = any_figure[below(any_figure.size())];
            d.prime = prime;
        }
        return d;
    }

    table_row row(std::size_t index)
    {
        const std::size_t count = 2 + below(4);
        std::vector<std::string> taken;
        std::vector<datum_entry> datums;
        const std::size_t first_wgs84 = below(count);
        for (std::size_t i = 0; i < count; ++i)
            datums.push_back(datum(taken, i == first_wgs84 || chance(0.2)));

        // A forest: each datum in a random order joins one before it, or
        // none; two trees that both hold a datum built as WGS 84 meet only
        // at two such datums, by a null definition.
        std::vector<std::size_t> order(count);
        for (std::size_t i = 0; i < count; ++i)
            order[i] = i;
        std::shuffle(order.begin(), order.end(), random);
        std::vector<std::size_t> tree(count);
        for (std::size_t i = 0; i < count; ++i)
            tree[i] = i;
        const auto holds_wgs84 = [&](std::size_t root) {
            for (std::size_t i = 0; i < count; ++i)
                if (tree[i] == root && datums[i].built_as_wgs84)
                    return true;
            return false;
        };
        std::vector<definition_entry> definitions;
        std::vector<bool> joined(count, false);
        for (std::size_t k = 1; k < count; ++k) {
            const std::size_t i = order[k];
            const std::size_t j = order[below(k)];
            if (!chance(0.75))
                continue;
            definition_entry d{i, j, shift()};
            if (datums[i].built_as_wgs84 && holds_wgs84(tree[j])) {
                if (!datums[j].built_as_wgs84)
                    continue;
                d.shift = helmert{};
            }
            if (chance(0.5))
                std::swap(d.source, d.target);
            definitions.push_back(d);
            joined[i] = joined[j] = true;
            const std::size_t old_root = tree[i];
            for (std::size_t& t : tree)
                if (t == old_root)
                    t = tree[j];
        }
        for (std::size_t i = 0; i < count; ++i)
            if (!joined[i] && !datums[i].built_as_wgs84 && chance(0.35))
                datums[i].towgs84 = shift();

        const geographic point{uniform(-20.0, 40.0) - datums[0].prime.longitude, uniform(-60.0, 70.0),
                               uniform(-100.0, 1000.0)};
        geographic own = point;
        own.longitude -= 360.0 * std::round(own.longitude / 360.0);
        const bool projected = chance(0.3);
        return row_of("generated " + std::to_string(index), datums, definitions, own, projected,
                      projected ? below(count) : 0);
    }
};

// ------------------------------------------------------------ the named rows

const helmert dhdn_shift{598.1, 73.7, 418.2, 0.202, 0.045, -2.455, 6.7}; // EPSG:1777
const helmert wgs84_to_ed50{87.0, 98.0, 121.0, 0.0, 0.0, 0.0, 0.0};      // EPSG:1133 reversed

helmert negated(const helmert& h)
{
    helmert n{};
    for (std::size_t i = 0; i < 7; ++i)
        n[i] = -h[i];
    return n;
}

datum_entry named(const char* name, const figure& shape, const meridian& prime = greenwich, bool built_as_wgs84 = false)
{
    return {name, &shape, prime, built_as_wgs84, {}};
}

std::vector<table_row> named_rows()
{
    std::vector<table_row> rows;
    const geographic germany{10.0, 50.0, 0.0};
    // The own WGS 84 beside "WGS84 local", which a definition leads to from it.
    rows.push_back(row_of("1a own projected WGS 84, WGS 84 to WGS84 local",
                          {named("WGS 84", wgs84_figure, greenwich, true), named("WGS84 local", bessel_figure)},
                          {{0, 1, negated(dhdn_shift)}}, {9.5, 50.0, 0.0}, true));
    // The same with "WGS84 local" first in the text, DHDN and a site grid
    // beside, and no definition that names WGS 84.
    rows.push_back(row_of("1a WGS84 local first, DHDN to site grid",
                          {named("WGS 84", wgs84_figure, greenwich, true), named("WGS84 local", bessel_figure),
                           named("DHDN", bessel_figure), named("Site grid", bessel_figure)},
                          {{2, 3, {12.0, -30.0, 5.0, 0.1, -0.2, 0.05, 1.5}}}, {9.5, 50.0, 0.0}, true, 1));
    // The own DHDN's TOWGS84 read after a GEOGCS "WGS84 local": it leads to
    // WGS 84, not to a datum named so on Bessel.
    datum_entry dhdn = named("DHDN", bessel_figure);
    dhdn.towgs84 = dhdn_shift;
    rows.push_back(
        row_of("a TOWGS84 read after WGS84 local", {dhdn, named("WGS84 local", bessel_figure)}, {}, germany, true, 1));
    // EPSG:9686 at its reference epoch, its coordinate frame rotations as
    // position vector ones.
    rows.push_back(row_of("1b own projected WGS 84, GDA94 to WGS 84 (G1762)",
                          {named("WGS 84", wgs84_figure, greenwich, true), named("GDA94", grs80_figure),
                           named("WGS 84 (G1762)", wgs84_figure, greenwich, true)},
                          {{1, 2, {0.06155, -0.01087, -0.04019, 0.0394924, 0.0327221, 0.0328979, -0.009994}}},
                          {151.2, -33.9, 0.0}, true));
    rows.push_back(row_of("1c own World Geodetic System 1984 beside ITRF2014",
                          {named("World Geodetic System 1984", wgs84_figure, greenwich, true),
                           named("ITRF2014", grs80_figure, greenwich, true)},
                          {}, {151.2, -33.9, 0.0}, false));
    // The own "WGS84 local" (Bessel) reaches WGS 84 through ED50 against
    // the direction of both definitions:
    //   echo 10 50 0 0 | cct -d 9 +proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad
    //     +step +proj=cart +ellps=bessel +step +inv +proj=helmert <ED50 to WGS84 local>
    //     +convention=position_vector +step +inv +proj=helmert +x=87 +y=98 +z=121
    //     +step +inv +proj=cart +ellps=WGS84 +step +proj=unitconvert +xy_in=rad +xy_out=deg
    // (ED50 to WGS 84, then DHDN's shift undone: "WGS84 local" is DHDN by another name.)
    const helmert ed50_to_local{-685.1, -171.7, -539.2, -0.202, -0.045, 2.455, -6.7};
    table_row two = row_of("2 WGS84 local, ED50 to WGS84 local, WGS 84 to ED50",
                           {named("WGS84 local", bessel_figure), named("ED50", international_figure),
                            named("WGS 84", wgs84_figure, greenwich, true)},
                           {{1, 0, ed50_to_local}, {2, 1, wgs84_to_ed50}}, germany, false);
    rows.push_back(two);
    // The own DHDN led to a "WGS 84" on Ferro; PROJ puts the point at
    //   echo 10 50 0 | cs2cs -f %.9f +proj=longlat +ellps=bessel
    //     +towgs84=598.1,73.7,418.2,0.202,0.045,-2.455,6.7 +to +proj=longlat +datum=WGS84
    table_row three =
        row_of("3 DHDN to WGS 84 on Ferro", {named("DHDN", bessel_figure), named("WGS 84", wgs84_figure, ferro)},
               {{0, 1, dhdn_shift}}, germany, false);
    // That "WGS 84" is a local datum (not on Greenwich) and the WGS 84 added
    // is joined by a null to it (the datum of the nearest ellipsoid), so
    // the point is PROJ's DHDN to WGS 84 (its height: cct, as for row 2).
    three.wgs84 = geographic{9.998813925, 49.998857264, 48.964290537};
    rows.push_back(three);
    // PROJ's own texts on the WGS 84 ellipsoid (projinfo -o WKT1_GDAL):
    //   echo 3.2 -6.2 0 | cs2cs -f %.12f "+proj=longlat +ellps=WGS84 +pm=jakarta +nadgrids=@null" +to
    //     +proj=longlat +datum=WGS84
    table_row jakarta_row;
    jakarta_row.label = "4 the null grid on the Jakarta meridian";
    jakarta_row.text =
        R"(GEOGCS["unknown",DATUM["Unknown based on WGS84 ellipsoid using nadgrids=@null",SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]],EXTENSION["PROJ4_GRIDS","@null"]],PRIMEM["Jakarta",106.807719444444],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9122"]]])";
    jakarta_row.point = {3.2, -6.2, 0.0};
    jakarta_row.wgs84 = geographic{110.007719444444, -6.2, 0.0};
    rows.push_back(jakarta_row);
    //   echo 3.2 -6.2 0 | cs2cs -f %.9f "+proj=longlat +ellps=WGS84 +towgs84=100,-50,200,0.5,-0.3,0.8,2"
    //     +to +proj=geocent +datum=WGS84 | cs2cs -f %.9f +proj=geocent +datum=WGS84 +to +proj=longlat +datum=WGS84
    table_row shifted;
    shifted.label = "4 a TOWGS84 on the WGS 84 ellipsoid and Greenwich";
    shifted.text =
        R"(GEOGCS["unknown",DATUM["Unknown based on WGS84 ellipsoid using towgs84=100,-50,200,0.5,-0.3,0.8,2",SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]],TOWGS84[100,-50,200,0.5,-0.3,0.8,2]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9122"]]])";
    shifted.point = {3.2, -6.2, 0.0};
    shifted.wgs84 = geographic{3.199735173, -6.198015658, 87.637829005};
    rows.push_back(shifted);
    return rows;
}

// ---------------------------------------------- WGS 84 by identity

// A small site calibration and a site defined to ED50.
const helmert site_calibration{0.8, -1.3, 2.1, 0.01, 0.02, -0.03, 0.5};
const helmert site_to_ed50{12.0, -30.0, 5.0, 0.1, -0.2, 0.05, 1.5};

// WGS 84 is known by what it is (a WGS 84 name of EPSG's, its figure,
// Greenwich), not by the words in a name: each row is a shape a rule by
// words answers wrong or refuses. Truth as for every row here: composed from
// the definitions (row_of); PROJ's points beside them are pinned in
// TheIdentityRowsTruthsAreProjs.
std::vector<table_row> identity_rows()
{
    std::vector<table_row> rows;
    const geographic germany{9.5, 50.0, 0.0};
    // A TOWGS84 read after a site "WGS84 local" on the WGS 84 ellipsoid
    // leads to WGS 84, not to the site.
    datum_entry dhdn = named("DHDN", bessel_figure);
    dhdn.towgs84 = dhdn_shift;
    rows.push_back(row_of("a TOWGS84 read after WGS84 local (WGS 84 ellipsoid), a small calibration",
                          {dhdn, named("WGS84 local", wgs84_figure), named("WGS 84", wgs84_figure, greenwich, true)},
                          {{1, 2, site_calibration}}, germany, true, 1));
    rows.push_back(row_of("a TOWGS84 read after WGS84 local with a calibration of DHDN's size",
                          {dhdn, named("WGS84 local", wgs84_figure), named("WGS 84", wgs84_figure, greenwich, true)},
                          {{1, 2, dhdn_shift}}, germany, true, 1));
    // The own WGS 84, null to ITRF2008 and defined to ED50; a site on
    // the WGS 84 ellipsoid defined to ED50 only.
    rows.push_back(
        row_of("own WGS 84 with a null to ITRF2008, a site defined to ED50",
               {named("WGS 84", wgs84_figure, greenwich, true), named("ITRF2008", grs80_figure, greenwich, true),
                named("ED50", international_figure), named("WGS84 local", wgs84_figure)},
               {{0, 1, helmert{}}, {0, 2, wgs84_to_ed50}, {3, 2, site_to_ed50}}, germany, true));
    // A site defined from WGS 84 is a local datum, whatever the direction.
    rows.push_back(row_of("own WGS 84, WGS 84 to WGS84 local (WGS 84 ellipsoid)",
                          {named("WGS 84", wgs84_figure, greenwich, true), named("WGS84 local", wgs84_figure)},
                          {{0, 1, negated(dhdn_shift)}}, germany, true));
    rows.push_back(row_of("own WGS 84, WGS 84 to WGS 84 site",
                          {named("WGS 84", wgs84_figure, greenwich, true), named("WGS 84 site", wgs84_figure)},
                          {{0, 1, site_calibration}}, germany, false));
    rows.push_back(row_of("own ITRF2014, ITRF2014 to ITRF2014 local (GRS 80)",
                          {named("ITRF2014", grs80_figure, greenwich, true), named("ITRF2014 local", grs80_figure)},
                          {{0, 1, site_calibration}}, germany, false));
    rows.push_back(row_of("own DHDN, DHDN to WGS 84 to WGS84 local",
                          {named("DHDN", bessel_figure), named("WGS 84", wgs84_figure, greenwich, true),
                           named("WGS84 local", wgs84_figure)},
                          {{0, 1, dhdn_shift}, {1, 2, negated(dhdn_shift)}}, germany, true));
    rows.push_back(row_of("own DHDN, WGS 84 to DHDN to WGS84 local",
                          {named("DHDN", bessel_figure), named("WGS 84", wgs84_figure, greenwich, true),
                           named("WGS84 local", wgs84_figure)},
                          {{1, 0, negated(dhdn_shift)}, {0, 2, site_to_ed50}}, germany, true));
    // A WGS 84 no definition joins, among three datums, is joined by a
    // null to the datum of the WGS 84 figure, never to one on another
    // ellipsoid.
    rows.push_back(row_of("own ETRS89 beside WGS 84 and ED50",
                          {named("ETRS89", grs80_figure), named("WGS 84", wgs84_figure, greenwich, true),
                           named("ED50", international_figure)},
                          {}, germany, true));
    rows.push_back(row_of("own NAD83 beside WGS 84 and ED50",
                          {named("NAD83", grs80_figure), named("WGS 84", wgs84_figure, greenwich, true),
                           named("ED50", international_figure)},
                          {}, {-100.0, 40.0, 0.0}, true));
    rows.push_back(row_of("own GDA94 beside WGS 84 and ED50",
                          {named("GDA94", grs80_figure), named("WGS 84", wgs84_figure, greenwich, true),
                           named("ED50", international_figure)},
                          {}, {151.2, -33.9, 0.0}, true));
    rows.push_back(row_of("own ED50 beside WGS 84 and DHDN: no null to another ellipsoid",
                          {named("ED50", international_figure), named("WGS 84", wgs84_figure, greenwich, true),
                           named("DHDN", bessel_figure)},
                          {}, germany, true));
    // Our own texts read back. The single text of a site defined from WGS 84
    // is read in the rows above;
    // ESRI's WGS_1984_Plate_Carree (projinfo -o WKT1_ESRI EPSG:32662), its
    // grid point PROJ's, read as given and as written:
    //   echo 50 9.5 | cs2cs -f %.6f EPSG:4326 '<the text>'    (1057535.162536 5565974.539664)
    // an own "WGS 84" on Paris defined to a WGS 84.
    table_row plate;
    plate.label = "ESRI's WGS_1984_Plate_Carree";
    plate.text =
        R"(PROJCS["WGS_1984_Plate_Carree",GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984",SPHEROID["WGS_1984",6378137.0,298.257223563]],PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]],PROJECTION["Plate_Carree"],PARAMETER["False_Easting",0.0],PARAMETER["False_Northing",0.0],PARAMETER["Central_Meridian",0.0],UNIT["Meter",1.0]])";
    plate.point = germany;
    plate.wgs84 = germany;
    plate.projected = true;
    plate.grid = point3{1057535.162536, 5565974.539664, 0.0};
    rows.push_back(plate);
    rows.push_back(row_of("own WGS 84 on Paris defined to WGS_1984",
                          {named("WGS 84", wgs84_figure, paris), named("WGS_1984", wgs84_figure, greenwich, true)},
                          {{0, 1, site_calibration}}, {7.1, 50.0, 0.0}, false));
    // A TOWGS84 read before a GEOGCS named "WGS 84" off Greenwich: the WGS 84
    // it adds gives that datum its name, and the datum stays a local one.
    datum_entry dhdn_first = named("DHDN", bessel_figure);
    dhdn_first.towgs84 = dhdn_shift;
    rows.push_back(row_of("a TOWGS84 read before an own WGS 84 on Ferro, nothing joining them",
                          {named("WGS 84", wgs84_figure, ferro), dhdn_first}, {}, {27.1, 50.0, 0.0}, true, 1));
    rows.push_back(row_of("a TOWGS84 read before an own WGS 84 on Ferro defined to it",
                          {named("WGS 84", wgs84_figure, ferro), dhdn_first}, {{0, 1, site_to_ed50}}, {27.1, 50.0, 0.0},
                          true, 1));
    return rows;
}

TEST(WktWgs84ReferenceTable, NamedRowsTakeTheWgs84TheirDefinitionsSay)
{
    for (const table_row& row : named_rows()) {
        for (const auto& [form, text] : texts_of(row)) {
            SCOPED_TRACE(row.label + " (" + form + "): " + text);
            const judged j = judge(row, text);
            record("reference named", row, form, j);
            EXPECT_TRUE(j.as_expected) << outcome_name(j.what) << "\n" << j.story;
        }
    }
}

TEST(WktWgs84ReferenceTable, Wgs84IsKnownByItsNameFigureAndMeridianNotByWords)
{
    for (const table_row& row : identity_rows()) {
        for (const auto& [form, text] : texts_of(row)) {
            SCOPED_TRACE(row.label + " (" + form + "): " + text);
            const judged j = judge(row, text);
            record("identity named", row, form, j);
            EXPECT_TRUE(j.as_expected) << outcome_name(j.what) << "\n" << j.story;
        }
    }
}

// The truths of the identity rows beside PROJ's points:
//   echo 9.5 50 0 0 | cct -d 10 +proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad
//     +step +proj=cart +ellps=bessel +step +proj=helmert +x=598.1 +y=73.7 +z=418.2 +rx=0.202
//     +ry=0.045 +rz=-2.455 +s=6.7 +convention=position_vector +step +inv +proj=cart +ellps=WGS84
//     +step +proj=unitconvert +xy_in=rad +xy_out=deg
// (cs2cs +ellps=bessel +towgs84=... gives the same longitude and latitude),
// and the null of ETRS89, NAD83 and GDA94 to WGS 84:
//   echo 50 9.5 | cs2cs -f %.10f EPSG:4258 EPSG:4326    (50.0000000000 9.5000000000)
TEST(WktWgs84ReferenceTable, TheIdentityRowsTruthsAreProjs)
{
    const std::vector<table_row> rows = identity_rows();
    const auto row = [&rows](const std::string& start) {
        const auto found = std::find_if(rows.begin(), rows.end(),
                                        [&start](const table_row& r) { return r.label.rfind(start, 0) == 0; });
        EXPECT_NE(found, rows.end()) << start;
        return found == rows.end() ? table_row{} : *found;
    };
    const geographic dhdn_wgs84{9.4988872190, 49.9988550426, 49.1247660639};
    for (const char* label :
         {"a TOWGS84 read after WGS84 local (", "a TOWGS84 read after WGS84 local with", "own DHDN, DHDN to WGS 84"}) {
        SCOPED_TRACE(label);
        const table_row r = row(label);
        ASSERT_TRUE(r.wgs84);
        EXPECT_LT(exact_helmert::metres_apart({r.wgs84->longitude, r.wgs84->latitude, r.wgs84->height}, dhdn_wgs84),
                  1e-3);
    }
    // DHDN's values negated, from WGS 84, undone (the same pipeline with
    // +inv +proj=helmert +x=-598.1 ... +s=-6.7): a reversed Helmert differs
    // from PROJ's transposed rotation by a few mm.
    const table_row reversed = row("own DHDN, WGS 84 to DHDN");
    ASSERT_TRUE(reversed.wgs84);
    EXPECT_LT(exact_helmert::metres_apart({reversed.wgs84->longitude, reversed.wgs84->latitude, reversed.wgs84->height},
                                          {9.4988871108, 49.9988550327, 49.1295618434}),
              0.005);
    for (const char* label : {"own WGS 84 with a null to ITRF2008", "own WGS 84, WGS 84 to WGS84", "own ETRS89"}) {
        SCOPED_TRACE(label);
        const table_row r = row(label);
        ASSERT_TRUE(r.wgs84);
        EXPECT_LT(
            exact_helmert::metres_apart({r.wgs84->longitude, r.wgs84->latitude, r.wgs84->height}, {9.5, 50.0, 0.0}),
            1e-3);
    }
    EXPECT_FALSE(row("own ED50").wgs84);
}

// A manager where no WGS 84 can be added and joined (the
// datums of the nearest ellipsoid tie, and nothing joins them) refuses the
// ways to WGS 84 only, never its own projection. PROJ:
//   echo 50 10 | cs2cs -f %.5f EPSG:4314 EPSG:31467    (5540758.78769 3571686.38662)
TEST(WktWgs84ReferenceTable, WithoutWgs84OnlyTheWaysToItAreRefusedNotTheOwnProjection)
{
    const std::string text =
        R"(PROJCS["DHDN / 3-degree Gauss-Kruger zone 3",GEOGCS["DHDN",DATUM["Deutsches_Hauptdreiecksnetz",SPHEROID["Bessel 1841",6377397.155,299.1528128,AUTHORITY["EPSG","7004"]],AUTHORITY["EPSG","6314"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9122"]],AUTHORITY["EPSG","4314"]],PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",9],PARAMETER["scale_factor",1],PARAMETER["false_easting",3500000],PARAMETER["false_northing",0],UNIT["metre",1,AUTHORITY["EPSG","9001"]],AUTHORITY["EPSG","31467"]],)"
        R"(GEOGCS["Site X",DATUM["Site X",SPHEROID["International 1924",6378388,297]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]],)"
        R"(GEOGCS["Site Y",DATUM["Site Y",SPHEROID["International 1924",6378388,297]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])";
    transform_manager list;
    wkt_reader reader;
    ASSERT_TRUE(reader.read_text_into(text, list, true)) << reader.messages;
    coordinate_transform t;
    t.attach(list);
    ASSERT_TRUE(t.set_geographic_to_grid());
    const point3 grid = t.transform({10.0, 50.0, 0.0});
    EXPECT_NEAR(grid.x, 3571686.38662, 1e-3);
    EXPECT_NEAR(grid.y, 5540758.78769, 1e-3);
    ASSERT_TRUE(t.set_grid_to_geographic());
    const point3 back = t.transform(grid);
    EXPECT_NEAR(back.x, 10.0, 1e-9);
    EXPECT_NEAR(back.y, 50.0, 1e-9);
    // No WGS 84: every way to it refused, none standing for the own datum.
    EXPECT_EQ(t.wgs84_name(), "");
    EXPECT_FALSE(t.set_grid_to_wgs84());
    EXPECT_FALSE(t.set_wgs84_to_grid());
    EXPECT_FALSE(t.set_wgs84_to_geographic_height());
    EXPECT_FALSE(t.set_geographic_height_to_wgs84());
    EXPECT_FALSE(t.set_endpoints("", geographic_degrees, t.own_crs_name(), geographic_degrees));
    const auto beyond = static_cast<std::int32_t>(t.active()->geodetic_datums.size());
    EXPECT_FALSE(t.set_endpoints_by_id(beyond, geographic_degrees, beyond, geographic_degrees));
    EXPECT_TRUE(failure_value(t.transform_by_ids({10.0, 50.0, 0.0}, -1, geographic_degrees, -2, geographic_degrees)));
    EXPECT_TRUE(failure_value(t.transform({10.0, 50.0, 0.0})));
    // The own projection again after the refusals.
    ASSERT_TRUE(t.set_geographic_to_grid());
    EXPECT_NEAR(t.transform({10.0, 50.0, 0.0}).x, 3571686.38662, 1e-3);
}

// The Helmerts applied here against PROJ's points: named row 2's, undone
// twice, and DHDN's of named row 3 applied.
TEST(WktWgs84ReferenceTable, TheHelmertsComposedHereAreProjs)
{
    const geographic dhdn = geographic_of(
        wgs84_figure, greenwich,
        exact_helmert::helmert(dhdn_shift, geocentric_of(bessel_figure, greenwich, {10.0, 50.0, 0.0}), false));
    EXPECT_NEAR(dhdn.longitude, 9.998813925, 1e-9);
    EXPECT_NEAR(dhdn.latitude, 49.998857264, 1e-9);

    const std::vector<table_row> rows = named_rows();
    const auto two = std::find_if(rows.begin(), rows.end(), [](const table_row& r) { return r.label[0] == '2'; });
    ASSERT_NE(two, rows.end());
    ASSERT_TRUE(two->wgs84);
    EXPECT_NEAR(two->wgs84->longitude, 9.998813805, 1e-9);
    EXPECT_NEAR(two->wgs84->latitude, 49.998857248, 1e-9);
    EXPECT_NEAR(two->wgs84->height, 48.970791303, 1e-6);
}

TEST(WktWgs84ReferenceTable, GeneratedManagersTakeTheWgs84TheirDefinitionsSay)
{
    constexpr std::size_t rows = 2000;
    generator g(20261218);
    std::size_t answered = 0;
    std::size_t refused_rightly = 0;
    std::size_t wrong = 0;
    std::size_t refused_wrongly = 0;
    for (std::size_t i = 0; i < rows; ++i) {
        const table_row row = g.row(i);
        const judged j = judge(row, row.text);
        record("reference generated", row, "as given", j);
        if (j.what == outcome::wrong)
            ++wrong;
        else if (j.what == outcome::right)
            ++answered;
        else
            ++(row.wgs84 ? refused_wrongly : refused_rightly);
        if (!j.as_expected && wrong + refused_wrongly <= 10)
            ADD_FAILURE() << row.label << ": " << outcome_name(j.what) << ", "
                          << (row.wgs84 ? "a definition leads to WGS 84" : "no definition leads to WGS 84") << "\n"
                          << row.text << "\n"
                          << j.story;
    }
    std::printf("%zu generated managers: %zu answered right, %zu refused where no definition leads to WGS 84, %zu "
                "wrong, %zu refused where one does\n",
                rows, answered, refused_rightly, wrong, refused_wrongly);
    EXPECT_EQ(wrong + refused_wrongly, 0U);
}

} // namespace wkt_wgs84_reference_table_test
