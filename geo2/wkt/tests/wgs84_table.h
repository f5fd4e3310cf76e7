#pragma once
// Tables of CRS texts whose WGS 84 answer is known by construction: the
// texts of datums, TRANSFORMs and projections they are built of, and the
// ways to and from WGS 84 (by name, by ids, by the built-in id -2, the grid
// presets) each text read is asked, judged right, wrong or refused.
#include "geo2/manager/coordinate_transform.h"
#include "geo2/manager/transform_manager.h"
#include "geo2/operations/position_item.h"
#include "geo2/wkt/tests/exact_helmert.h"
#include "geo2/wkt/wkt_reader.h"
#include "geo2/wkt/wkt_writer.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace wgs84_table {

using namespace Vyk::geo2;

inline constexpr std::uint16_t geographic_degrees = coordinate_kind::geographic | coordinate_kind::ellipsoidal_height |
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

inline std::array<double, 3> geocentric_of(const figure& f, const meridian& m, const geographic& p)
{
    return exact_helmert::geocentric(p, f.axes, m.longitude);
}

inline geographic geographic_of(const figure& f, const meridian& m, const std::array<double, 3>& x)
{
    return exact_helmert::geographic(x, f.axes, m.longitude);
}

// The largest of the east, north and height differences (metres).
inline double metres_apart(const point3& ours, const geographic& want)
{
    return exact_helmert::metres_apart({ours.x, ours.y, ours.z}, want);
}

inline double metres_apart(const point3& a, const point3& b)
{
    return std::fmax(std::fmax(std::fabs(a.x - b.x), std::fabs(a.y - b.y)), std::fabs(a.z - b.z));
}

inline bool failure_value(const point3& p)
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
    // How far (metres) a point may lie from the truth.
    double tolerance = 1e-3;
    // The own projection's grid point of `point`, where it is known apart
    // from the library.
    std::optional<point3> grid;
};

inline std::string number(double value)
{
    std::ostringstream text;
    text.precision(15);
    text << value;
    return text.str();
}

struct datum_entry
{
    std::string name;
    const figure* shape = &wgs84_figure;
    meridian prime = greenwich;
    bool built_as_wgs84 = false;
    std::optional<helmert> towgs84;
};

struct definition_entry
{
    std::size_t source = 0;
    std::size_t target = 0;
    helmert shift{};
    // Rotations of the other sign, as the coordinate frame method has them.
    bool coordinate_frame = false;
};

inline std::string geogcs_text(const datum_entry& d)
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

inline std::string transform_text(const std::string& source, const std::string& target, const helmert& v,
                                  const char* method = "position_vector")
{
    const char* const names[] = {"dx", "dy", "dz", "ex", "ey", "ez", "ppm"};
    const char* const units[] = {R"(UNIT["metre",1])", R"(UNIT["arc-second",4.84813681109536E-06])",
                                 R"(UNIT["parts per million",1E-06])"};
    std::string text = R"(TRANSFORM[")" + source + " to " + target + R"(",GEOGCS[")" + source + R"("],GEOGCS[")" +
                       target + R"("],PARAM_MT[")" + method + R"(")";
    for (std::size_t i = 0; i < 7; ++i) {
        const char* unit = units[i < 3 ? 0 : i < 6 ? 1 : 2];
        text += R"(,PARAMETER[")" + std::string(names[i]) + R"(",)" + number(v[i]) + "," + unit + "]";
    }
    return text + "]]";
}

// A Transverse Mercator CRS on the own datum, its central meridian near the point.
inline std::string projcs_text(const datum_entry& own, double central_meridian)
{
    return R"(PROJCS[")" + own.name + R"( / TM",)" + geogcs_text(own) +
           R"(,PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",)" +
           number(central_meridian) +
           R"(],PARAMETER["scale_factor",0.9996],PARAMETER["false_easting",500000],PARAMETER["false_northing",0],)"
           R"(UNIT["metre",1]])";
}

// ------------------------------------------------------------ the ways

enum class outcome { right, wrong, refused };

inline const char* outcome_name(outcome o)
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
        if (!(metres < row_.tolerance))
            wrong_.push_back(way + " gives " + text_of(ours) + ", " + number(metres) + " m from " +
                             text_of(as_point(*row_.wgs84)));
    }

    void check_back(const std::string& way, const point3& ours)
    {
        const double metres = off(ours, row_.point);
        if (!(metres < row_.tolerance))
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
        if (row_.grid && !(metres_apart(grid, *row_.grid) < row_.tolerance))
            wrong_.push_back("the own projection gives " + text_of(grid) + " where PROJ gives " + text_of(*row_.grid));
        if (!t.set_grid_to_geographic()) {
            wrong_.push_back("the own grid is not left");
        } else if (const point3 back = t.transform(grid); !(off(back, row_.point) < row_.tolerance)) {
            wrong_.push_back("set_grid_to_geographic gives " + text_of(back) + " for " + text_of(as_point(row_.point)));
        }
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
            if (!(metres_apart(back, grid) < row_.tolerance))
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

inline judged judge(const table_row& row, const std::string& text)
{
    transform_manager list;
    wkt_reader reader;
    if (!reader.read_text_into(text, list, true))
        return {outcome::wrong, false, "  not read: " + reader.messages + "\n"};
    ways w(row);
    const outcome o = w.judge(list);
    return {o, w.expected(o), w.story()};
}

// What our writer makes of a manager read: the whole manager, and a single
// CRS with its TOWGS84 where it has one.
inline std::vector<std::pair<std::string, std::string>> written_texts(coordinate_manager& manager,
                                                                      bool whole_written = true)
{
    std::vector<std::pair<std::string, std::string>> texts;
    if (whole_written)
        texts.emplace_back("whole text written", wkt_writer().write(manager, false));
    texts.emplace_back("single text written", wkt_writer().write(manager, true));
    return texts;
}

// The text as given, then what our writer makes of the manager read from it,
// read back: each must take the same ways.
inline std::vector<std::pair<std::string, std::string>> texts_of(const table_row& row, bool whole_written = true)
{
    std::vector<std::pair<std::string, std::string>> texts{{"as given", row.text}};
    transform_manager list;
    wkt_reader reader;
    if (!reader.read_text_into(row.text, list, true))
        return texts;
    for (auto& written : written_texts(*list.at(0), whole_written))
        texts.push_back(std::move(written));
    return texts;
}

struct judged_form
{
    std::string form;
    std::string text;
    judged j;
};

// Every form of a row judged, the text as given read once: written before
// its ways are asked, then judged. The written texts are judged against
// `written_row` (the truth of the single text may differ from the whole's).
inline std::vector<judged_form> judge_forms(const table_row& row, const table_row& single_row, bool whole_written)
{
    transform_manager list;
    wkt_reader reader;
    if (!reader.read_text_into(row.text, list, true))
        return {{"as given", row.text, {outcome::wrong, false, "  not read: " + reader.messages + "\n"}}};
    const auto written = written_texts(*list.at(0), whole_written);
    ways w(row);
    const outcome o = w.judge(list);
    std::vector<judged_form> forms{{"as given", row.text, {o, w.expected(o), w.story()}}};
    for (const auto& [form, text] : written)
        forms.push_back({form, text, judge(form == "single text written" ? single_row : row, text)});
    return forms;
}

// Where VYK_WGS84_TABLE_OUTCOMES names a file, every judged text is appended
// to it as "table<TAB>row<TAB>form<TAB>outcome<TAB>expected|unexpected", so
// that the answers of two builds can be set side by side
// (tools/wgs84-table-counts).
inline void record(const std::string& table, const table_row& row, const std::string& form, const judged& j)
{
    static const char* const path = std::getenv("VYK_WGS84_TABLE_OUTCOMES");
    if (path == nullptr || *path == '\0')
        return;
    static std::mutex lock;
    const std::lock_guard guard(lock);
    static std::ofstream out(path, std::ios::app);
    out << table << '\t' << row.label << '\t' << form << '\t' << outcome_name(j.what) << '\t'
        << (j.as_expected ? "expected" : "unexpected") << '\n'
        << std::flush;
}

} // namespace wgs84_table
