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
#include "geo2/manager/coordinate_transform.h"
#include "geo2/manager/transform_manager.h"
#include "geo2/operations/position_item.h"
#include "geo2/wkt/tests/exact_helmert.h"
#include "geo2/wkt/wkt_reader.h"
#include "geo2/wkt/wkt_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace wkt_wgs84_reference_table_test {

using namespace Vyk::geo2;

constexpr std::uint16_t geographic_degrees = coordinate_kind::geographic | coordinate_kind::ellipsoidal_height |
                                             coordinate_kind::degrees | coordinate_kind::crs_length_unit;

// ------------------------------------------------ ellipsoids and meridians

using geographic = exact_helmert::position;
using helmert = std::array<double, 7>;

// An ellipsoid as a SPHEROID names it.
struct figure
{
    const char* name;
    exact_helmert::figure axes;
};

const figure wgs84_figure{"WGS 84", exact_helmert::wgs84};
const figure wgs84_esri_figure{"WGS_1984", exact_helmert::wgs84};
const figure grs80_figure{"GRS 1980", {6378137.0, 298.257222101}};
const figure bessel_figure{"Bessel 1841", {6377397.155, 299.1528128}};
const figure international_figure{"International 1924", {6378388.0, 297.0}};
const figure clarke_figure{"Clarke 1880 (IGN)", {6378249.2, 293.4660212936269}};

struct meridian
{
    const char* name;
    double longitude; // degrees east of Greenwich
};

const meridian greenwich{"Greenwich", 0.0};
const meridian ferro{"Ferro", -17.666666666666668};
const meridian paris{"Paris", 2.33722917};
const meridian jakarta{"Jakarta", 106.807719444444};

std::array<double, 3> geocentric_of(const figure& f, const meridian& m, const geographic& p)
{
    return exact_helmert::geocentric(p, f.axes, m.longitude);
}

geographic geographic_of(const figure& f, const meridian& m, const std::array<double, 3>& x)
{
    return exact_helmert::geographic(x, f.axes, m.longitude);
}

// The largest of the east, north and height differences (metres).
double metres_apart(const point3& ours, const geographic& want)
{
    return exact_helmert::metres_apart({ours.x, ours.y, ours.z}, want);
}

double metres_apart(const point3& a, const point3& b)
{
    return std::fmax(std::fmax(std::fabs(a.x - b.x), std::fabs(a.y - b.y)), std::fabs(a.z - b.z));
}

bool failure_value(const point3& p)
{
    return p.x == 0.0 && p.y == 0.0 && p.z == 0.0;
}

// ------------------------------------------------------------ table rows

// What a text is read as, and where its point lies on WGS 84: none when no
// definition joins the own datum to a WGS 84 (every way refused).
struct table_row
{
    std::string label;
    std::string text;
    geographic point; // on the own datum
    std::optional<geographic> wgs84;
    bool projected = false;
    // No datum of the text is WGS 84 itself: a refusal is right too.
    bool refusal_right_too = false;
};

std::string number(double value)
{
    std::ostringstream text;
    text.precision(15);
    text << value;
    return text.str();
}

struct datum_spec
{
    std::string name;
    const figure* shape = &wgs84_figure;
    meridian prime = greenwich;
    bool built_as_wgs84 = false;
    std::optional<helmert> towgs84;
};

struct definition_spec
{
    std::size_t source = 0;
    std::size_t target = 0;
    helmert shift{};
};

std::string geogcs_text(const datum_spec& d)
{
    std::string text = R"(GEOGCS[")" + d.name + R"(",DATUM[")" + d.name + R"(",SPHEROID[")" + d.shape->name + R"(",)" +
                       number(d.shape->axes.a) + "," + number(d.shape->axes.inverse_flattening) + "]";
    if (d.towgs84) {
        text += ",TOWGS84[";
        for (std::size_t i = 0; i < 7; ++i)
            text += (i == 0 ? "" : ",") + number((*d.towgs84)[i]);
        text += "]";
    }
    return text + R"(],PRIMEM[")" + d.prime.name + R"(",)" + number(d.prime.longitude) +
           R"(],UNIT["degree",0.0174532925199433]])";
}

std::string transform_text(const std::string& source, const std::string& target, const helmert& v)
{
    const char* const names[] = {"dx", "dy", "dz", "ex", "ey", "ez", "ppm"};
    const char* const units[] = {R"(UNIT["metre",1])", R"(UNIT["arc-second",4.84813681109536E-06])",
                                 R"(UNIT["parts per million",1E-06])"};
    std::string text = R"(TRANSFORM[")" + source + " to " + target + R"(",GEOGCS[")" + source + R"("],GEOGCS[")" +
                       target + R"("],PARAM_MT["position_vector")";
    for (std::size_t i = 0; i < 7; ++i) {
        const char* unit = units[i < 3 ? 0 : i < 6 ? 1 : 2];
        text += R"(,PARAMETER[")" + std::string(names[i]) + R"(",)" + number(v[i]) + "," + unit + "]";
    }
    return text + "]]";
}

// A Transverse Mercator CRS on the own datum, its central meridian near the point.
std::string projcs_text(const datum_spec& own, double central_meridian)
{
    return R"(PROJCS[")" + own.name + R"( / TM",)" + geogcs_text(own) +
           R"(,PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",)" +
           number(central_meridian) +
           R"(],PARAMETER["scale_factor",0.9996],PARAMETER["false_easting",500000],PARAMETER["false_northing",0],)"
           R"(UNIT["metre",1]])";
}

// A text made of datums (the first one the own CRS's) and definitions, with
// the truth composed from what was built: the own datum's position on a datum
// built as WGS 84 through the chain of definitions that joins them. A
// projected own CRS is current wherever it stands: `before_own` of the other
// datums come first in the text (and in the manager's datum order).
table_row row_of(const std::string& label, const std::vector<datum_spec>& datums,
                 const std::vector<definition_spec>& definitions, const geographic& point, bool projected,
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
    for (const definition_spec& d : definitions)
        parts.push_back(transform_text(datums[d.source].name, datums[d.target].name, d.shift));
    for (const std::string& part : parts)
        row.text += (row.text.empty() ? "" : ",") + part;

    // Breadth first from the own datum to one built as WGS 84, or to one
    // whose TOWGS84 leads there; the geocentric point carried along.
    std::vector<std::optional<std::array<double, 3>>> at(datums.size());
    at[0] = geocentric_of(*datums[0].shape, datums[0].prime, point);
    std::vector<std::size_t> queue{0};
    for (std::size_t next = 0; next < queue.size(); ++next) {
        const std::size_t u = queue[next];
        const datum_spec& here = datums[u];
        if (here.built_as_wgs84) {
            row.wgs84 = geographic_of(*here.shape, greenwich, *at[u]);
            break;
        }
        if (here.towgs84) {
            row.wgs84 = geographic_of(wgs84_figure, greenwich, exact_helmert::helmert(*here.towgs84, *at[u], false));
            break;
        }
        for (const definition_spec& d : definitions) {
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

    datum_spec datum(std::vector<std::string>& taken, bool as_wgs84)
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
        datum_spec d;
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
        std::vector<datum_spec> datums;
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
        std::vector<definition_spec> definitions;
        std::vector<bool> joined(count, false);
        for (std::size_t k = 1; k < count; ++k) {
            const std::size_t i = order[k];
            const std::size_t j = order[below(k)];
            if (!chance(0.75))
                continue;
            definition_spec d{i, j, shift()};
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

datum_spec named(const char* name, const figure& shape, const meridian& prime = greenwich, bool built_as_wgs84 = false)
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
    datum_spec dhdn = named("DHDN", bessel_figure);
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
    three.wgs84 = geographic{9.998813925, 49.998857264, std::nan("")};
    three.refusal_right_too = true;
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

// ------------------------------------------------------------ the ways

enum class outcome { right, wrong, refused };

const char* outcome_name(outcome o)
{
    switch (o) {
    case outcome::right: return "right";
    case outcome::wrong: return "wrong";
    default: return "refused";
    }
}

// Every way to and from WGS 84 of a text read: by the WGS 84 name, by the
// ids beyond the datum list, by the built-in WGS 84 id -2, and for a
// projected CRS the WGS 84 presets of its grid.
class ways
{
public:
    explicit ways(const table_row& row) : row_(row) {}

    outcome judge(transform_manager& list)
    {
        coordinate_transform t;
        t.attach(list);
        const coordinate_manager* manager = t.active();
        if (manager == nullptr)
            return note_refused("no manager");
        const std::string own = t.own_crs_name();
        const std::string wgs84 = t.wgs84_name();

        pair_way("by the WGS 84 name \"" + wgs84 + "\"",
                 t.set_endpoints(own, geographic_degrees, wgs84, geographic_degrees), t, false);
        const auto beyond = static_cast<std::int32_t>(manager->geodetic_datums.size());
        pair_way("by the ids beyond the list",
                 t.set_endpoints_by_id(beyond, geographic_degrees, beyond, geographic_degrees), t, true);

        const point3 there = t.transform_by_ids(as_point(row_.point), -1, geographic_degrees, -2, geographic_degrees);
        if (failure_value(there)) {
            note_refused("by the built-in id -2");
        } else {
            check("by the built-in id -2", there);
            if (row_.wgs84)
                check_back("back by the built-in id -2",
                           t.transform_by_ids(as_point(*row_.wgs84), -2, geographic_degrees, -1, geographic_degrees));
        }

        if (row_.projected)
            grid_ways(t);
        if (!wrong_.empty())
            return outcome::wrong;
        return refused_.empty() ? outcome::right : outcome::refused;
    }

    // Whether this outcome is the right one for the row.
    bool expected(outcome o) const
    {
        if (o == outcome::wrong)
            return false;
        if (row_.refusal_right_too)
            return true;
        return row_.wgs84 ? o == outcome::right : o == outcome::refused;
    }

    std::string story() const
    {
        std::string text;
        for (const std::string& line : wrong_)
            text += "  wrong: " + line + "\n";
        for (const std::string& line : refused_)
            text += "  refused: " + line + "\n";
        return text;
    }

private:
    static point3 as_point(const geographic& g) { return {g.longitude, g.latitude, g.height}; }

    outcome note_refused(const std::string& way)
    {
        refused_.push_back(way);
        return outcome::refused;
    }

    // Heights compared only where the row knows them.
    double off(const point3& ours, const geographic& want) const
    {
        point3 p = ours;
        geographic w = want;
        if (std::isnan(w.height))
            p.z = w.height = 0.0;
        return metres_apart(p, w);
    }

    void check(const std::string& way, const point3& ours)
    {
        if (!row_.wgs84) {
            wrong_.push_back(way + " gives " + text_of(ours) + " where no definition leads to WGS 84");
            return;
        }
        if (failure_value(ours)) {
            wrong_.push_back(way + ": a valid pair gives no point");
            return;
        }
        const double metres = off(ours, *row_.wgs84);
        if (!(metres < 1e-3))
            wrong_.push_back(way + " gives " + text_of(ours) + ", " + number(metres) + " m from " +
                             text_of(as_point(*row_.wgs84)));
    }

    void check_back(const std::string& way, const point3& ours)
    {
        const double metres = off(ours, row_.point);
        if (!(metres < 1e-3))
            wrong_.push_back(way + " gives " + text_of(ours) + ", " + number(metres) + " m from " +
                             text_of(as_point(row_.point)));
    }

    // A configured pair from the own datum to WGS 84 (reversed: from WGS 84
    // to the own datum), both ways round.
    void pair_way(const std::string& way, bool valid, coordinate_transform& t, bool reversed)
    {
        if (!valid) {
            note_refused(way);
            return;
        }
        const point3 p = as_point(row_.point);
        check(way, reversed ? t.transform_checked(p) : t.transform(p));
        if (row_.wgs84) {
            const point3 w = as_point(*row_.wgs84);
            check_back(way + ", back", reversed ? t.transform(w) : t.transform_checked(w));
        }
    }

    void grid_ways(coordinate_transform& t)
    {
        if (!t.set_geographic_to_grid()) {
            wrong_.push_back("the own grid is not reached");
            return;
        }
        const point3 grid = t.transform(as_point(row_.point));
        if (!t.set_grid_to_wgs84()) {
            note_refused("set_grid_to_wgs84");
        } else {
            check("set_grid_to_wgs84", t.transform(grid));
        }
        if (!t.set_wgs84_to_grid()) {
            note_refused("set_wgs84_to_grid");
        } else if (!row_.wgs84) {
            wrong_.push_back("set_wgs84_to_grid is valid where no definition leads to WGS 84");
        } else {
            const point3 back = t.transform(as_point(*row_.wgs84));
            if (!(metres_apart(back, grid) < 1e-3))
                wrong_.push_back("set_wgs84_to_grid gives " + text_of(back) + " for the grid point " + text_of(grid));
        }
    }

    static std::string text_of(const point3& p)
    {
        return "(" + number(p.x) + ", " + number(p.y) + ", " + number(p.z) + ")";
    }

    const table_row& row_;
    std::vector<std::string> wrong_;
    std::vector<std::string> refused_;
};

struct judged
{
    outcome what = outcome::refused;
    bool as_expected = false;
    std::string story;
};

judged judge(const table_row& row, const std::string& text)
{
    transform_manager list;
    wkt_reader reader;
    if (!reader.read_text_into(text, list, true))
        return {outcome::wrong, false, "  not read: " + reader.messages + "\n"};
    ways w(row);
    const outcome o = w.judge(list);
    return {o, w.expected(o), w.story()};
}

// The text as given, then what our writer makes of the manager read from it
// (the whole manager, and a single CRS with its TOWGS84 where it has one),
// read back: each must take the same ways.
std::vector<std::pair<std::string, std::string>> texts_of(const table_row& row)
{
    std::vector<std::pair<std::string, std::string>> texts{{"as given", row.text}};
    for (const bool single : {false, true}) {
        transform_manager list;
        wkt_reader reader;
        if (!reader.read_text_into(row.text, list, true))
            break;
        texts.emplace_back(single ? "single text written" : "whole text written",
                           wkt_writer().write(*list.at(0), single));
    }
    return texts;
}

TEST(WktWgs84ReferenceTable, NamedRowsTakeTheWgs84TheirDefinitionsSay)
{
    for (const table_row& row : named_rows()) {
        for (const auto& [form, text] : texts_of(row)) {
            SCOPED_TRACE(row.label + " (" + form + "): " + text);
            const judged j = judge(row, text);
            EXPECT_TRUE(j.as_expected) << outcome_name(j.what) << "\n" << j.story;
        }
    }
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
