#pragma once
// GeographicLib's GeodSolve (Debian's geographiclib-tools) run by a test as
// the oracle, and the seeded pairs the geodesic round trips are checked on:
// random pairs, exact poles, pairs within metres and millimetres of a pole,
// nearly antipodal pairs and pairs near opposite poles.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <iomanip>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace geodsolve_tool {

// GeodSolve with the arguments (WGS 84, its default) on the lines; each
// output line as its numbers. Nothing when GeodSolve cannot run or exits
// with an error (a point it refuses).
inline std::optional<std::vector<std::vector<double>>> run(const std::vector<std::string>& arguments,
                                                           const std::vector<std::string>& lines)
{
    char input_name[] = "/tmp/geodsolve_input_XXXXXX";
    const int input = ::mkstemp(input_name);
    if (input < 0)
        return std::nullopt;
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    const bool written = ::write(input, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(input);
    int pipe_ends[2];
    if (!written || ::pipe2(pipe_ends, O_CLOEXEC) != 0) {
        ::unlink(input_name);
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input_name, O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    std::vector<std::string> all{"GeodSolve"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, "GeodSolve", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_ends[1]);
    std::string output;
    if (spawned == 0) {
        char buffer[4096];
        ssize_t got = 0;
        while ((got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
            if (got > 0)
                output.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipe_ends[0]);
    ::unlink(input_name);
    if (spawned != 0)
        return std::nullopt;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    std::vector<std::vector<double>> rows;
    std::istringstream stream(output);
    std::string line;
    while (std::getline(stream, line)) {
        std::istringstream fields(line);
        std::vector<double> row;
        double value = 0.0;
        while (fields >> value)
            row.push_back(value);
        rows.push_back(row);
    }
    if (rows.size() != lines.size())
        return std::nullopt;
    return rows;
}

// A line of numbers for GeodSolve's input, in full precision.
inline std::string numbers(std::initializer_list<double> values)
{
    std::string line;
    char buffer[32];
    for (const double v : values) {
        std::snprintf(buffer, sizeof buffer, "%.17g ", v);
        line += buffer;
    }
    return line;
}

// GeodSolve's arguments, on the ellipsoid of shape (its -e arguments) unless empty.
inline std::vector<std::string> with_shape(std::vector<std::string> arguments, const std::vector<std::string>& shape)
{
    if (!shape.empty()) {
        arguments.push_back("-e");
        arguments.insert(arguments.end(), shape.begin(), shape.end());
    }
    return arguments;
}

// GeodSolve's direct problem for each start (degrees and metres): lat2,
// lon2, azi2, as run; on WGS 84, or on the ellipsoid of shape (GeodSolve's
// -e arguments).
struct direct_case
{
    double lat, lon, azimuth, distance;
};

inline std::optional<std::vector<std::vector<double>>> solve_direct(const std::vector<direct_case>& starts,
                                                                    const std::vector<std::string>& shape = {})
{
    std::vector<std::string> lines;
    for (const direct_case& s : starts)
        lines.push_back(numbers({s.lat, s.lon, s.azimuth, s.distance}));
    return run(with_shape({"-p", "12"}, shape), lines);
}

// Two positions in degrees.
struct pair_case
{
    double lat1, lon1, lat2, lon2;
};

// The pairs, the same for every seed run: 60 of each kind.
inline std::vector<pair_case> round_trip_pairs()
{
    std::mt19937_64 random(104);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const auto latitude = [&] { return std::asin(unit(random)) * 57.29577951308232; };
    const auto longitude = [&] { return 180.0 * unit(random); };
    const auto wrap = [](double lon) { return std::remainder(lon, 360.0); };
    // 10^-9 to 10^-1 degrees from a pole: 0.1 mm to 11 km.
    const auto polar_gap = [&] { return std::pow(10.0, -5.0 + 4.0 * unit(random)); };
    std::vector<pair_case> pairs;
    for (int i = 0; i < 60; ++i) {
        pairs.push_back({latitude(), longitude(), latitude(), longitude()});
        const double pole = unit(random) < 0.0 ? -90.0 : 90.0;
        pairs.push_back({pole, longitude(), latitude(), longitude()});
        pairs.push_back({latitude(), longitude(), -pole, longitude()});
        const double near_pole = pole - std::copysign(polar_gap(), pole);
        pairs.push_back({near_pole, longitude(), latitude(), longitude()});
        const double lat = latitude(), lon = longitude();
        pairs.push_back({lat, lon, std::clamp(-lat + unit(random), -90.0, 90.0), wrap(lon + 180.0 + unit(random))});
        pairs.push_back({near_pole, lon, -pole + std::copysign(polar_gap(), pole), wrap(lon + 180.0 * unit(random))});
    }
    pairs.push_back({89.999, 0.0, -89.999, 179.9999});
    pairs.push_back({90.0, 0.0, -90.0, 0.0});
    pairs.push_back({90.0, 0.0, 90.0, 50.0});
    return pairs;
}

// Pairs from 1 nm to 1 mm apart, 40 of each kind: along a parallel (only
// the longitude differs), in any direction, next to (0, 0) (where degrees
// turn into radians with almost no rounding), along a parallel beside a
// pole, across the antimeridian; and from exactly a pole.
inline std::vector<pair_case> close_pairs()
{
    std::mt19937_64 random(110);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const double degree = 0.017453292519943295;
    const double metres_per_degree = 111320.0;
    std::vector<pair_case> pairs;
    for (int i = 0; i < 40; ++i) {
        const double gap = std::pow(10.0, -6.0 + 3.0 * unit(random)) / metres_per_degree; // degrees
        const double direction = 3.141592653589793 * unit(random);
        const double north = gap * std::cos(direction), east = gap * std::sin(direction);
        const double lat = std::asin(unit(random)) / degree, lon = 180.0 * unit(random);
        const double widen = 1.0 / std::cos(lat * degree);
        pairs.push_back({lat, lon, lat, lon + gap * widen});
        pairs.push_back({lat, lon, lat + north, lon + east * widen});
        const double lat0 = 0.5 * unit(random), lon0 = 0.5 * unit(random);
        pairs.push_back({lat0, lon0, lat0 + north, lon0 + east});
        const double polar = std::copysign(90.0 - std::pow(10.0, -4.0 + 2.0 * unit(random)), unit(random));
        pairs.push_back({polar, lon, polar, lon + gap / std::cos(polar * degree)});
        const double half = 0.5 * gap * widen;
        pairs.push_back({lat, 180.0 - half, lat, -180.0 + half});
    }
    // A few units in the last place from the pole: from 1.6 nm on.
    for (const double steps : {1.0, 3.0, 40.0, 700.0, 60000.0}) {
        const double lat2 = 90.0 - steps * (90.0 - std::nextafter(90.0, 0.0));
        const double lon1 = 180.0 * unit(random), lon2 = 180.0 * unit(random);
        pairs.push_back({90.0, lon1, lat2, lon2});
        pairs.push_back({-lat2, lon1, -90.0, lon2});
    }
    return pairs;
}

// GeodSolve's inverse of each pair (azi1, azi2, s12), as run; on WGS 84, or
// on the ellipsoid of shape (GeodSolve's -e arguments).
inline std::optional<std::vector<std::vector<double>>> solve_inverse(const std::vector<pair_case>& pairs,
                                                                     const std::vector<std::string>& shape = {})
{
    std::vector<std::string> lines;
    for (const pair_case& p : pairs)
        lines.push_back(numbers({p.lat1, p.lon1, p.lat2, p.lon2}));
    return run(with_shape({"-i", "-p", "12"}, shape), lines);
}

// Metres between two nearby positions given in degrees.
inline double offset_metres(double lat, double lon, double expected_lat, double expected_lon)
{
    const double metres_per_degree = 111320.0;
    const double east = std::remainder(lon - expected_lon, 360.0) * std::cos(expected_lat * 0.017453292519943295);
    return std::hypot(east, lat - expected_lat) * metres_per_degree;
}

// What a library makes of a pair: its inverse's distance and azimuth
// (degrees), and where its direct along them ends (degrees).
struct round_trip
{
    double distance;
    double azimuth;
    double lat2, lon2;
};

// How closely a library must agree with GeodSolve.
struct agreement
{
    std::vector<std::string> shape; // GeodSolve's -e arguments; WGS 84 when empty
    double metres;                  // in the distance and the end point
    bool azimuths;                  // and the azimuth, as far as the pair's rounding lets it be known
};

// The azimuth's bound in degrees. A position in degrees turned into radians
// moves by up to a unit in the last place of each coordinate (GeodSolve
// rounds the latitude's sine and cosine too), and seen from the other end,
// s12 away, a shift turns the line by the shift over the sine of the arc
// (on a sphere of radius 6378137 m, near enough on WGS 84 for short lines):
// beside that, 1e-9 degrees.
inline double azimuth_bound(const pair_case& p, double s12)
{
    const auto ulp = [](double degrees) {
        const double radians = std::fabs(degrees * 0.017453292519943295);
        return std::nextafter(radians, 4.0) - radians;
    };
    double shift = 0.0;
    if (p.lat1 != p.lat2)
        shift += 2.0 * (ulp(p.lat1) + ulp(p.lat2));
    if (p.lon1 != p.lon2)
        shift += ulp(p.lon1) + ulp(p.lon2);
    const double seen = std::fabs(std::sin(s12 / 6378137.0));
    return 1e-9 + shift / seen * 57.29577951308232;
}

// Over the pairs: the distance within the bound of GeodSolve's (run here),
// the end of the direct along the library's own azimuth and distance within
// it of the second point, and, when asked, the azimuth GeodSolve gives
// (between points that coincide any azimuth is right).
template <typename InverseThenDirect>
void expect_lines_agree(const std::vector<pair_case>& pairs, const agreement& bound,
                        InverseThenDirect inverse_then_direct)
{
    const auto reference = solve_inverse(pairs, bound.shape);
    ASSERT_TRUE(reference) << "GeodSolve (geographiclib-tools) did not run";
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const pair_case& p = pairs[i];
        const std::vector<double>& r = (*reference)[i]; // azi1 azi2 s12
        SCOPED_TRACE(testing::Message() << std::setprecision(17) << "(" << p.lat1 << ", " << p.lon1 << ") to ("
                                        << p.lat2 << ", " << p.lon2 << "), GeodSolve " << r[2] << " m at " << r[0]);
        const round_trip line = inverse_then_direct(p);
        EXPECT_NEAR(line.distance, r[2], bound.metres);
        EXPECT_LT(offset_metres(line.lat2, line.lon2, p.lat2, p.lon2), bound.metres);
        if (bound.azimuths && r[2] > 0.0) {
            EXPECT_NEAR(std::remainder(line.azimuth - r[0], 360.0), 0.0, azimuth_bound(p, r[2]));
        }
    }
}

// Over the round-trip pairs on WGS 84: distance and end within 1 mm.
template <typename InverseThenDirect>
void expect_round_trips_land(InverseThenDirect inverse_then_direct)
{
    expect_lines_agree(round_trip_pairs(), {{}, 1e-3, false}, inverse_then_direct);
}

} // namespace geodsolve_tool
