// Which datum is WGS 84, over every manager of two datums and a seeded table
// of three and four, each answer known by construction. A datum is WGS 84
// when its name is one of EPSG's names of WGS 84 and it has the WGS 84 figure
// on Greenwich (ITRF likewise); any other name that
// holds the words is a local datum. A TOWGS84 leads to WGS 84 itself (the
// first given, else one added), never to an ITRF. Of the datums that are
// WGS 84 or ITRF the manager's is the first joined to the own datum, WGS 84
// before ITRF, the own datum, the order. Where none is given, WGS 84 is
// added and joined by a null to the datum of the nearest ellipsoid; a given
// WGS 84 that no definition names, among more than two datums, is joined by
// a null to a datum of its figure. The own datum is the one the reader takes:
// the last PROJCS, else the first GEOGCS. The WGS 84 point is then the chain of
// Helmerts from the own datum, applied here by hand; every way to and from
// WGS 84 must give it within 1 cm and the own projection PROJ's grid point,
// or every way to WGS 84 must be refused where no chain leads there.
#include "geo2/wkt/tests/wgs84_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <thread>
#include <tuple>
#include <unistd.h>

namespace wkt_wgs84_identity_table_test {

using namespace wgs84_table;

// ------------------------------------------------------------ datum classes

enum class name_class { wgs84, worded, itrf, plain };

const std::vector<std::string> wgs84_names{"WGS 84", "WGS_1984", "World Geodetic System 1984", "D_WGS_1984",
                                           "WGS 84 (G1762)"};
const std::vector<std::string> worded_names{"WGS84 local", "WGS 84 site", "World Geodetic System 1984 local"};
const std::vector<std::string> itrf_names{"ITRF2014", "ITRF2008", "ITRF2020"};
const std::vector<std::string> plain_names{"DHDN", "Site grid", "ED50", "Local B"};

const std::vector<std::string>& names_of(name_class c)
{
    switch (c) {
    case name_class::wgs84: return wgs84_names;
    case name_class::worded: return worded_names;
    case name_class::itrf: return itrf_names;
    default: return plain_names;
    }
}

const char* class_label(name_class c)
{
    switch (c) {
    case name_class::wgs84: return "WGS 84 name";
    case name_class::worded: return "worded name";
    case name_class::itrf: return "ITRF name";
    default: return "plain name";
    }
}

struct datum_class
{
    name_class name;
    const figure* shape;
    meridian prime;

    std::string label() const { return std::string(class_label(name)) + " on " + shape->name + ", " + prime.name; }
};

std::vector<datum_class> every_datum_class()
{
    std::vector<datum_class> classes;
    for (const name_class n : {name_class::wgs84, name_class::worded, name_class::itrf, name_class::plain})
        for (const figure* f : {&wgs84_figure, &grs80_figure, &bessel_figure})
            for (const meridian& m : {greenwich, ferro})
                classes.push_back({n, f, m});
    return classes;
}

bool listed(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

double semi_minor(const figure& f)
{
    return f.axes.a * (1.0 - 1.0 / f.axes.inverse_flattening);
}

bool has_wgs84_figure(const datum_entry& d)
{
    return std::fabs(d.shape->axes.a - exact_helmert::wgs84.a) < 0.001 &&
           std::fabs(semi_minor(*d.shape) - semi_minor(wgs84_figure)) < 0.001;
}

bool is_wgs84(const datum_entry& d)
{
    return listed(wgs84_names, d.name) && has_wgs84_figure(d) && d.prime.longitude == 0.0;
}

bool is_itrf(const datum_entry& d)
{
    return listed(itrf_names, d.name) && has_wgs84_figure(d) && d.prime.longitude == 0.0;
}

// ------------------------------------------------------------ the truth

// A manager as written: datums in text order, the own one at `own`.
struct manager_entry
{
    std::vector<datum_entry> datums;
    std::vector<definition_entry> definitions;
    std::size_t own = 0;
    bool projected = true;
    geographic point;
};

struct edge
{
    std::size_t from;
    std::size_t to;
    helmert shift; // position vector; zero for a null
};

// The first run of digits of a name as a year; -1 when none.
int year_in(const std::string& name)
{
    const auto digit = std::find_if(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digit == name.end())
        return -1;
    int year = 0;
    for (auto c = digit; c != name.end() && *c >= '0' && *c <= '9'; ++c)
        year = year * 10 + (*c - '0');
    if (year < 100)
        year += year < 20 ? 2000 : 1900;
    return year;
}

int current_year()
{
    const auto today = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
    return static_cast<int>(std::chrono::year_month_day(today).year());
}

// Hops from each datum along the definitions (either way round).
std::vector<int> hops_from(std::size_t start, std::size_t count, const std::vector<edge>& edges)
{
    std::vector<int> hops(count, -1);
    hops[start] = 0;
    std::vector<std::size_t> queue{start};
    for (std::size_t next = 0; next < queue.size(); ++next)
        for (const edge& e : edges)
            for (const auto& [u, v] : {std::pair{e.from, e.to}, std::pair{e.to, e.from}})
                if (u == queue[next] && hops[v] < 0) {
                    hops[v] = hops[u] + 1;
                    queue.push_back(v);
                }
    return hops;
}

// The datum of the ellipsoid nearest to WGS 84's: better in both axes than
// every one before it; ties of equal ellipsoids go to the year in the name
// nearest to this year, then to the shortest chain to the own datum.
std::optional<std::size_t> nearest_to_wgs84(const manager_entry& m, const std::vector<edge>& edges,
                                            std::optional<std::size_t> skip)
{
    double best_a = 1.7976931348623157e308;
    double best_b = best_a;
    std::vector<std::size_t> ties;
    for (std::size_t i = 0; i < m.datums.size(); ++i) {
        if (i == skip)
            continue;
        const double da = std::fabs(m.datums[i].shape->axes.a - exact_helmert::wgs84.a);
        const double db = std::fabs(semi_minor(*m.datums[i].shape) - semi_minor(wgs84_figure));
        if (da < best_a && db < best_b) {
            ties = {i};
            best_a = da;
            best_b = db;
        } else if (std::fabs(best_a - da) <= 2.220446049250313e-16 && std::fabs(best_b - db) <= 2.220446049250313e-16) {
            ties.push_back(i);
        }
    }
    if (ties.size() == 1)
        return ties[0];
    if (ties.empty() || skip)
        return std::nullopt;
    bool years = true;
    int best = -1;
    std::size_t at_best = 0;
    std::size_t count_at_best = 0;
    for (const std::size_t i : ties) {
        const int year = year_in(m.datums[i].name);
        years = years && year >= 0;
        const int distance = std::abs(year - current_year());
        if (best < 0 || distance < best) {
            best = distance;
            at_best = i;
            count_at_best = 1;
        } else if (distance == best) {
            ++count_at_best;
        }
    }
    if (years && count_at_best == 1)
        return at_best;
    if (std::find(ties.begin(), ties.end(), m.own) != ties.end())
        return m.own;
    const std::vector<int> hops = hops_from(m.own, m.datums.size(), edges);
    std::optional<std::size_t> shortest;
    for (const std::size_t i : ties)
        if (hops[i] > 0 && (!shortest || hops[i] < hops[*shortest]))
            shortest = i;
    return shortest;
}

struct truth
{
    std::optional<geographic> wgs84;
    std::string why;
};

truth truth_of(const manager_entry& m)
{
    truth t;
    const std::size_t n = m.datums.size();
    std::vector<datum_entry> datums = m.datums;
    std::vector<edge> edges;
    for (const definition_entry& d : m.definitions) {
        helmert pv = d.shift;
        if (d.coordinate_frame)
            for (std::size_t i = 3; i < 6; ++i)
                pv[i] = -pv[i];
        edges.push_back({d.source, d.target, pv});
    }
    // A TOWGS84 leads to WGS 84 itself: the first datum that is WGS 84, else
    // one the manager adds (last); never to an ITRF. On WGS 84 it is no shift.
    const auto first_wgs84 = std::find_if(m.datums.begin(), m.datums.end(), is_wgs84);
    const bool any_towgs84 =
        std::any_of(m.datums.begin(), m.datums.end(), [](const datum_entry& d) { return d.towgs84.has_value(); });
    std::size_t towgs84_target = static_cast<std::size_t>(first_wgs84 - m.datums.begin());
    if (any_towgs84 && first_wgs84 == m.datums.end()) {
        towgs84_target = datums.size();
        datums.push_back({"WGS 84", &wgs84_figure, greenwich, true, {}});
    }
    for (std::size_t i = 0; i < n; ++i)
        if (m.datums[i].towgs84 && !is_wgs84(m.datums[i]))
            edges.push_back({i, towgs84_target, *m.datums[i].towgs84});

    // The reference: of the datums that are WGS 84 or ITRF, the first by:
    // joined to the own datum, WGS 84 before ITRF, the own datum, the order.
    const std::vector<int> reach = hops_from(m.own, datums.size(), edges);
    std::optional<std::size_t> reference;
    std::tuple<bool, bool, bool, std::size_t> best_rank{};
    for (std::size_t i = 0; i < datums.size(); ++i) {
        const bool wgs84 = is_wgs84(datums[i]);
        if (!wgs84 && !is_itrf(datums[i]))
            continue;
        const std::tuple<bool, bool, bool, std::size_t> rank{reach[i] < 0, !wgs84, i != m.own, i};
        if (!reference || rank < best_rank) {
            reference = i;
            best_rank = rank;
        }
    }
    if (!reference) {
        const std::optional<std::size_t> b = nearest_to_wgs84(m, edges, std::nullopt);
        if (!b) {
            t.why = "no datum is nearest to WGS 84";
            return t;
        }
        reference = datums.size();
        datums.push_back({"WGS 84", &wgs84_figure, greenwich, true, {}});
        edges.push_back({*reference, *b, helmert{}});
        t.why = "WGS 84 added, a null to " + m.datums[*b].name;
    } else if (*reference < n && is_wgs84(datums[*reference]) && datums.size() > 2 &&
               std::none_of(edges.begin(), edges.end(),
                            [&](const edge& e) { return e.from == *reference || e.to == *reference; })) {
        // A given WGS 84 no definition names, among more than two datums:
        // joined by a null to the datum of the nearest ellipsoid when that
        // has the WGS 84 figure.
        manager_entry all = m;
        all.datums = datums;
        const std::optional<std::size_t> b = nearest_to_wgs84(all, edges, reference);
        if (b && has_wgs84_figure(datums[*b])) {
            edges.push_back({*reference, *b, helmert{}});
            t.why = "a null from " + datums[*reference].name + " to " + datums[*b].name;
        }
    }
    if (t.why.empty()) {
        if (is_itrf(datums[*reference]))
            t.why = "ITRF stands for WGS 84";
        else if (*reference >= n)
            t.why = "WGS 84 added for the TOWGS84";
        else
            t.why = m.own == *reference ? "the own datum is WGS 84" : "definitions to " + datums[*reference].name;
    }
    const std::size_t count = datums.size();

    std::vector<std::optional<std::array<double, 3>>> at(count);
    const datum_entry& own = m.datums[m.own];
    at[m.own] = geocentric_of(*own.shape, own.prime, m.point);
    std::vector<std::size_t> queue{m.own};
    for (std::size_t next = 0; next < queue.size(); ++next) {
        const std::size_t u = queue[next];
        for (const edge& e : edges)
            for (const bool forward : {true, false}) {
                const std::size_t from = forward ? e.from : e.to;
                const std::size_t to = forward ? e.to : e.from;
                if (from != u || at[to])
                    continue;
                at[to] = exact_helmert::helmert(e.shift, *at[u], !forward);
                queue.push_back(to);
            }
    }
    if (at[*reference]) {
        t.wgs84 = geographic_of(*datums[*reference].shape, greenwich, *at[*reference]);
    } else {
        t.why = "no chain from the own datum to " + datums[*reference].name;
    }
    return t;
}

// ------------------------------------------------------------ PROJ's grid

// The own grid points, each group of one projection given to cs2cs at once.
class grid_oracle
{
public:
    // The index of the answer for this datum's point on its TM zone.
    std::size_t ask(const datum_entry& d, double central_meridian, const geographic& p)
    {
        const std::string ellipsoid = "+a=" + number(d.shape->axes.a) +
                                      " +rf=" + number(d.shape->axes.inverse_flattening) +
                                      " +pm=" + number(d.prime.longitude);
        const std::string crs = "+proj=longlat " + ellipsoid + " +to +proj=tmerc " + ellipsoid +
                                " +lat_0=0 +lon_0=" + number(central_meridian) + " +k=0.9996 +x_0=500000 +y_0=0";
        auto& group = groups_[crs];
        group.push_back({p, asked_});
        return asked_++;
    }

    // Every answer, in the order asked; throws when cs2cs gives none.
    std::vector<point3> answers() const
    {
        std::vector<point3> out(asked_);
        const std::filesystem::path input =
            std::filesystem::temp_directory_path() / ("wgs84_identity_grid_" + std::to_string(::getpid()));
        for (const auto& [crs, points] : groups_) {
            {
                std::ofstream file(input);
                file.precision(15);
                for (const auto& [p, index] : points)
                    file << p.longitude << ' ' << p.latitude << ' ' << p.height << '\n';
            }
            FILE* run = ::popen(("cs2cs -f %.6f " + crs + " < " + input.string()).c_str(), "r");
            if (run == nullptr)
                throw std::runtime_error("cs2cs did not start: install proj-bin (tools/install-deps)");
            std::size_t read = 0;
            point3 p{};
            while (read < points.size() && std::fscanf(run, "%lf %lf %lf", &p.x, &p.y, &p.z) == 3)
                out[points[read++].second] = p;
            const int status = ::pclose(run);
            if (read != points.size() || status != 0)
                throw std::runtime_error("cs2cs gave " + std::to_string(read) + " of " + std::to_string(points.size()) +
                                         " points for " + crs);
        }
        std::filesystem::remove(input);
        return out;
    }

private:
    std::map<std::string, std::vector<std::pair<geographic, std::size_t>>> groups_;
    std::size_t asked_ = 0;
};

// ------------------------------------------------------------ rows

struct shaped_row
{
    table_row row;
    std::string group; // what the failures are grouped by
    std::string shape; // the row's classes, joins and own datum
    std::string why;
    std::optional<geographic> single_wgs84; // the truth of the single text written
    bool single_refusal_right_too = false;
};

std::string text_of(const manager_entry& m)
{
    std::string text;
    const datum_entry& own = m.datums[m.own];
    for (std::size_t i = 0; i < m.datums.size(); ++i) {
        text += text.empty() ? "" : ",";
        if (i == m.own && m.projected)
            text += projcs_text(own, std::round(m.point.longitude));
        else
            text += geogcs_text(m.datums[i]);
    }
    for (const definition_entry& d : m.definitions)
        text += "," + transform_text(m.datums[d.source].name, m.datums[d.target].name, d.shift,
                                     d.coordinate_frame ? "coordinate_frame" : "position_vector");
    return text;
}

shaped_row row_of(const std::string& label, const std::string& group, const std::string& shape, const manager_entry& m,
                  grid_oracle& grids, std::vector<std::size_t>& grid_asks)
{
    shaped_row r;
    r.group = group;
    r.shape = shape;
    r.row.label = label;
    r.row.text = text_of(m);
    r.row.point = m.point;
    r.row.projected = m.projected;
    r.row.tolerance = 0.01;
    const truth whole = truth_of(m);
    r.row.wgs84 = whole.wgs84;
    r.why = whole.why;
    if (whole.wgs84) {
        r.single_wgs84 = whole.wgs84;
    } else {
        // Written alone, without the others, the own datum is a manager of
        // its own; written with them, it is refused as the whole is.
        manager_entry alone{{m.datums[m.own]}, {}, 0, m.projected, m.point};
        alone.datums[0].towgs84.reset();
        r.single_wgs84 = truth_of(alone).wgs84;
        r.single_refusal_right_too = true;
    }
    grid_asks.push_back(m.projected ? grids.ask(m.datums[m.own], std::round(m.point.longitude), m.point)
                                    : static_cast<std::size_t>(-1));
    return r;
}

void attach_grids(std::vector<shaped_row>& rows, const std::vector<std::size_t>& asks, const grid_oracle& grids)
{
    const std::vector<point3> answers = grids.answers();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (asks[i] != static_cast<std::size_t>(-1))
            rows[i].row.grid = answers[asks[i]];
}

const helmert dhdn_shift{598.1, 73.7, 418.2, 0.202, 0.045, -2.455, 6.7};

enum class join { forward, backward, null, towgs84_first, towgs84_second, none };

const char* join_label(join j)
{
    switch (j) {
    case join::forward: return "a definition first to second";
    case join::backward: return "a definition second to first";
    case join::null: return "a null";
    case join::towgs84_first: return "a TOWGS84 on the first";
    case join::towgs84_second: return "a TOWGS84 on the second";
    default: return "nothing";
    }
}

// A point near 10 E 50 N, in the datum's own longitudes.
geographic point_on(const datum_entry& d)
{
    return {10.3 - d.prime.longitude, 50.2, 120.0};
}

datum_entry datum_of(const datum_class& c, std::size_t pick)
{
    const std::vector<std::string>& names = names_of(c.name);
    return {names[pick % names.size()], c.shape, c.prime, false, {}};
}

// A TOWGS84 on a datum that is WGS 84 itself can only be zero.
helmert towgs84_for(const datum_entry& d, const helmert& shift)
{
    return is_wgs84(d) ? helmert{} : shift;
}

std::vector<shaped_row> two_datum_rows()
{
    const std::vector<datum_class> classes = every_datum_class();
    grid_oracle grids;
    std::vector<std::size_t> asks;
    std::vector<shaped_row> rows;
    std::size_t k = 0;
    for (const datum_class& first : classes)
        for (const datum_class& second : classes)
            for (const std::size_t own : {0U, 1U})
                for (const join j : {join::forward, join::backward, join::null, join::towgs84_first,
                                     join::towgs84_second, join::none}) {
                    manager_entry m;
                    m.datums = {datum_of(first, k), datum_of(second, k + 1)};
                    m.own = own;
                    m.point = point_on(m.datums[own]);
                    const bool frame = k % 2 == 1;
                    switch (j) {
                    case join::forward: m.definitions.push_back({0, 1, dhdn_shift, frame}); break;
                    case join::backward: m.definitions.push_back({1, 0, dhdn_shift, frame}); break;
                    case join::null: m.definitions.push_back({0, 1, helmert{}, frame}); break;
                    case join::towgs84_first: m.datums[0].towgs84 = towgs84_for(m.datums[0], dhdn_shift); break;
                    case join::towgs84_second: m.datums[1].towgs84 = towgs84_for(m.datums[1], dhdn_shift); break;
                    case join::none: break;
                    }
                    const std::string shape = "first: " + first.label() + "; second: " + second.label() + "; own the " +
                                              (own == 0 ? "first" : "second") + "; " + join_label(j);
                    const std::string group = std::string("own ") + class_label(m.own == 0 ? first.name : second.name) +
                                              ", other " + class_label(m.own == 0 ? second.name : first.name) + ", " +
                                              join_label(j);
                    rows.push_back(row_of("two datums " + std::to_string(k), group, shape, m, grids, asks));
                    ++k;
                }
    attach_grids(rows, asks, grids);
    return rows;
}

// Three or four datums of any class in a forest of definitions written
// either way round, TOWGS84 on some datums no definition names.
std::vector<shaped_row> chain_rows(std::size_t count, unsigned seed)
{
    const std::vector<datum_class> classes = every_datum_class();
    std::mt19937 random(seed);
    const auto uniform = [&](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    const auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    const auto shift = [&]() -> helmert {
        return {uniform(-700.0, 700.0), uniform(-700.0, 700.0), uniform(-700.0, 700.0), uniform(-3.0, 3.0),
                uniform(-3.0, 3.0),     uniform(-3.0, 3.0),     uniform(-10.0, 10.0)};
    };
    grid_oracle grids;
    std::vector<std::size_t> asks;
    std::vector<shaped_row> rows;
    for (std::size_t r = 0; r < count; ++r) {
        manager_entry m;
        const std::size_t n = 3 + below(2);
        std::vector<std::size_t> picks;
        std::string shape;
        while (m.datums.size() < n) {
            const datum_class& c = classes[below(classes.size())];
            const datum_entry d = datum_of(c, below(names_of(c.name).size()));
            if (std::any_of(m.datums.begin(), m.datums.end(), [&](const datum_entry& e) { return e.name == d.name; }))
                continue;
            shape += (m.datums.empty() ? "" : "; ") + c.label();
            m.datums.push_back(d);
        }
        std::vector<bool> joined(n, false);
        std::vector<std::size_t> order(n);
        for (std::size_t i = 0; i < n; ++i)
            order[i] = i;
        std::shuffle(order.begin(), order.end(), random);
        for (std::size_t i = 1; i < n; ++i) {
            if (below(4) == 0)
                continue;
            const std::size_t a = order[i];
            const std::size_t b = order[below(i)];
            const bool null = below(5) == 0;
            const bool flip = below(2) == 0;
            m.definitions.push_back({flip ? b : a, flip ? a : b, null ? helmert{} : shift(), below(2) == 0});
            joined[a] = joined[b] = true;
        }
        for (std::size_t i = 0; i < n; ++i)
            if (!joined[i] && below(3) == 0)
                m.datums[i].towgs84 = towgs84_for(m.datums[i], shift());
        m.own = below(n);
        m.projected = below(4) != 0;
        // The reader's own CRS of a whole text is its last PROJCS, else its
        // first GEOGCS: a geographic row's own datum is written first.
        if (!m.projected)
            m.own = 0;
        m.point = {uniform(-5.0, 25.0) - m.datums[m.own].prime.longitude, uniform(-60.0, 70.0),
                   uniform(-100.0, 1000.0)};
        shape += "; own " + std::to_string(m.own) + ", " + std::to_string(m.definitions.size()) + " definitions";
        const bool has_wgs84 = std::any_of(m.datums.begin(), m.datums.end(), is_wgs84);
        const std::string group = std::string(has_wgs84 ? "a WGS 84 given" : "no WGS 84 given") + ", own " +
                                  (is_wgs84(m.datums[m.own]) ? "WGS 84" : "another") + ", " +
                                  (m.datums[m.own].towgs84 ? "with a TOWGS84" : "no TOWGS84 of its own");
        rows.push_back(row_of("chain " + std::to_string(r), group, shape, m, grids, asks));
    }
    attach_grids(rows, asks, grids);
    return rows;
}

// ------------------------------------------------------------ judging

struct verdict
{
    std::string form;
    std::string text;
    judged j;
};

// Each row as given and as written back, judged on a few threads.
std::vector<std::vector<verdict>> judge_all(const std::vector<shaped_row>& rows, bool whole_written)
{
    std::vector<std::vector<verdict>> out(rows.size());
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < rows.size(); i = next++) {
            const shaped_row& r = rows[i];
            table_row single = r.row;
            single.wgs84 = r.single_wgs84;
            single.refusal_right_too = r.single_refusal_right_too;
            for (judged_form& f : judge_forms(r.row, single, whole_written))
                out[i].push_back({std::move(f.form), std::move(f.text), std::move(f.j)});
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(work);
    for (std::thread& t : threads)
        t.join();
    return out;
}

std::string expected_text(const std::optional<geographic>& wgs84, bool refusal_too)
{
    if (!wgs84)
        return "every way to WGS 84 refused";
    std::string text =
        "WGS 84 at (" + number(wgs84->longitude) + ", " + number(wgs84->latitude) + ", " + number(wgs84->height) + ")";
    return refusal_too ? text + ", or refused" : text;
}

// Failures grouped by their shape and form, the first rows of each in full.
void report(const std::string& table, const std::vector<shaped_row>& rows, bool whole_written)
{
    const std::vector<std::vector<verdict>> verdicts = judge_all(rows, whole_written);
    std::map<std::string, std::vector<std::string>> failures;
    std::map<std::string, std::map<std::string, std::size_t>> counts;
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (const verdict& v : verdicts[i]) {
            record(table, rows[i].row, v.form, v.j);
            const bool single = v.form == "single text written";
            const bool refused_rightly =
                v.j.what == outcome::refused && (single ? !rows[i].single_wgs84 : !rows[i].row.wgs84);
            ++counts[v.form][!v.j.as_expected ? "failed" : refused_rightly ? "refused rightly" : "right"];
            if (v.j.as_expected)
                continue;
            std::string& detail = failures[v.form + " | " + rows[i].group + " | " + rows[i].why.substr(0, 14) +
                                           " | got " + outcome_name(v.j.what)]
                                      .emplace_back();
            detail = rows[i].row.label + ": " + rows[i].shape + " (" + rows[i].why + ")\n  text: " + v.text +
                     "\n  expected: " +
                     expected_text(single ? rows[i].single_wgs84 : rows[i].row.wgs84,
                                   single ? rows[i].single_refusal_right_too : rows[i].row.refusal_right_too) +
                     "\n" + v.j.story;
        }
    for (const auto& [form, by] : counts) {
        std::printf("%s, %s:", table.c_str(), form.c_str());
        for (const auto& [what, n] : by)
            std::printf(" %zu %s", n, what.c_str());
        std::printf("\n");
    }
    for (const auto& [group, details] : failures) {
        std::string text = group + ": " + std::to_string(details.size()) + " rows\n";
        for (std::size_t k = 0; k < details.size() && k < 2; ++k)
            text += details[k];
        ADD_FAILURE() << text;
    }
}

// The truth's Helmerts against PROJ, a TOWGS84 applied and a coordinate
// frame definition undone (P: +x=598.1 +y=73.7 +z=418.2 +rx=0.202 +ry=0.045
// +rz=-2.455 +s=6.7):
//   echo 10.3 50.2 120 0 | cct -d 9 +proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad
//     +step +proj=cart +ellps=bessel +step [+inv] +proj=helmert P +convention=position_vector|coordinate_frame
//     +step +inv +proj=cart +ellps=WGS84 +step +proj=unitconvert +xy_in=rad +xy_out=deg
TEST(WktWgs84IdentityTable, TheTruthsHelmertsAreProjs)
{
    manager_entry m;
    m.datums = {{"DHDN", &bessel_figure, greenwich, false, dhdn_shift}};
    m.point = {10.3, 50.2, 120.0};
    const truth applied = truth_of(m);
    ASSERT_TRUE(applied.wgs84);
    EXPECT_NEAR(applied.wgs84->longitude, 10.298767490, 1e-9);
    EXPECT_NEAR(applied.wgs84->latitude, 50.198835907, 1e-9);
    EXPECT_NEAR(applied.wgs84->height, 168.408045731, 1e-4);

    m.datums = {{"DHDN", &bessel_figure, greenwich, false, {}}, {"WGS 84", &wgs84_figure, greenwich, false, {}}};
    m.definitions = {{1, 0, dhdn_shift, true}};
    const truth undone = truth_of(m);
    ASSERT_TRUE(undone.wgs84);
    EXPECT_NEAR(undone.wgs84->longitude, 10.299731905, 1e-9);
    EXPECT_NEAR(undone.wgs84->latitude, 50.202336691, 1e-9);
    EXPECT_NEAR(undone.wgs84->height, -1329.696187226, 1e-4);
}

TEST(WktWgs84IdentityTable, EveryManagerOfTwoDatumsTakesTheOneWgs84)
{
    report("two datums", two_datum_rows(), false);
}

TEST(WktWgs84IdentityTable, ChainsOfThreeAndFourDatumsTakeTheOneWgs84)
{
    report("chains", chain_rows(500, 1400), true);
}

} // namespace wkt_wgs84_identity_table_test
