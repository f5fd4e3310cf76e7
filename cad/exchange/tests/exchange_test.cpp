#include "cad/engine/project_file.h"
#include "cad/exchange/cad_exchange.h"
#include "cad/exchange/tests/dxf_growth_shapes.h"
#include "cad/exchange/tests/exchange_test_support.h"
#include "platform/win/codepage.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <numbers>
#include <set>
#include <sstream>
#include <tuple>
#include <vector>

#include <csignal>
#include <ctime>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace de = Vyk::drawing_engine;
namespace cx = Vyk::cad_exchange;
using namespace exchange_test_support;

std::vector<std::int32_t> RecordsOfKind(const de::Context& c, std::int32_t kind)
{
    std::vector<std::int32_t> out;
    const auto& records = c.Model().records;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i].kind == kind)
            out.push_back(static_cast<std::int32_t>(i) + 1);
    }
    return out;
}

// SET records that are not radius points' or vertices' points.
const de::Record& RecordOf(const de::Context& c, std::int32_t n)
{
    return c.Model().records[static_cast<std::size_t>(n) - 1];
}

std::array<double, 3> PointOf(const de::Context& c, std::int32_t number)
{
    std::array<double, 3> p{};
    c.GetPtXyz(std::abs(number), p[0], p[1], p[2]);
    return p;
}

// Signed radius as the drawing project derives it: chord / (2 sin(2 atan|b|)),
// positive when the centre lies right of travel (clockwise).
double RadiusFromBulge(double chord, double bulge)
{
    const double r = chord / (2.0 * std::sin(2.0 * std::atan(std::abs(bulge))));
    return bulge < 0 ? r : -r;
}

TEST(DxfImport, EveryKindOfTheR2000Fixture)
{
    LogCapture log;
    de::Context c;
    ASSERT_EQ(cx::DwgIn(c, 1, 0, ExchangeData("every_kind_r2000.dxf")), de::kOk);

    std::int32_t layer = 0;
    EXPECT_EQ(c.GetLayerIndex("SURVEYLINES", layer), de::kOk);
    EXPECT_EQ(c.GetLayerIndex("A_VERY_LONG_LAYE", layer), de::kOk);
    EXPECT_EQ(c.Model().layers[static_cast<std::size_t>(layer)].values[de::kLayerColour], 1); // ACI 5 blue

    // POINTs: the one point, plus the vertices and radius points of the SETs.
    bool foundPoint = false;
    for (const std::int32_t n : RecordsOfKind(c, de::kPoint)) {
        const auto& r = RecordOf(c, n);
        if (r.coords == std::vector<double>{1, 2, 3} && r.name.empty())
            foundPoint = true;
    }
    EXPECT_TRUE(foundPoint);

    const auto plines = RecordsOfKind(c, de::kPline);
    ASSERT_EQ(plines.size(), 2u);
    std::int32_t circles = 0;
    for (const std::int32_t n : plines) {
        const auto& r = RecordOf(c, n);
        if (double radius = 0; c.PlineGetRadius(n, radius) == de::kOk) {
            ++circles;
            EXPECT_DOUBLE_EQ(radius, 2.0);
        } else {
            EXPECT_EQ(r.coords, (std::vector<double>{0, 0, 5, 5}));
            EXPECT_EQ(r.colour, 2); // own ACI 3 (green), not the layer's
        }
    }
    EXPECT_EQ(circles, 1);

    const auto sets = RecordsOfKind(c, de::kSet);
    ASSERT_EQ(sets.size(), 2u);
    const auto& poly = RecordOf(c, sets[0]).elements;
    ASSERT_EQ(poly.size(), 6u);
    EXPECT_LT(poly[1], 0);
    EXPECT_LT(poly[3], 0);
    EXPECT_EQ(RecordOf(c,
                       [&] {
                           std::int32_t r = 0;
                           c.PtNum2PtRec(-poly[1], r);
                           return r;
                       }())
                  .name,
              "RP");
    // Radii of the radius points match the bulges.
    const struct
    {
        std::size_t from, centre, to;
        double bulge;
    } arcs[] = {{0, 1, 2, 0.5}, {2, 3, 4, -1.0}};
    for (const auto& arc : arcs) {
        const auto a = PointOf(c, poly[arc.from]), m = PointOf(c, poly[arc.centre]), b = PointOf(c, poly[arc.to]);
        const double chord = std::hypot(b[0] - a[0], b[1] - a[1]);
        const double radius = std::hypot(m[0] - a[0], m[1] - a[1]);
        EXPECT_NEAR(radius, std::abs(RadiusFromBulge(chord, arc.bulge)), 1e-9);
        EXPECT_NEAR(std::hypot(m[0] - b[0], m[1] - b[1]), radius, 1e-9);
        const double cross = (b[0] - a[0]) * (m[1] - a[1]) - (b[1] - a[1]) * (m[0] - a[0]);
        if (arc.bulge > 0) {
            EXPECT_GT(cross, 0) << "counter-clockwise: centre left of travel";
        }
    }
    // The arc: start, centre, end.
    const auto& arc = RecordOf(c, sets[1]).elements;
    ASSERT_EQ(arc.size(), 3u);
    EXPECT_EQ(PointOf(c, arc[1]), (std::array<double, 3>{20, 20, 0}));
    EXPECT_NEAR(PointOf(c, arc[0])[0], 25, 1e-9);
    EXPECT_NEAR(PointOf(c, arc[2])[1], 25, 1e-9);

    const auto texts = RecordsOfKind(c, de::kText);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(RecordOf(c, texts[0]).text, "Hello");
    EXPECT_EQ(RecordOf(c, texts[1]).text, "Line one\nLine two");

    const auto blocks = RecordsOfKind(c, de::kBlock);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(RecordOf(c, blocks[0]).text, "MARK");
    EXPECT_EQ(RecordOf(c, blocks[0]).reals[0], 7.0);

    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "[W] DXF import skipped 1 SPLINE entities");
}

TEST(DxfImport, R12PolylineGivesTheSameSetAsTheLwpolyline)
{
    de::Context a, b;
    ASSERT_EQ(cx::DwgIn(a, 1, 0, ExchangeData("every_kind_r2000.dxf")), de::kOk);
    ASSERT_EQ(cx::DwgIn(b, 1, 0, ExchangeData("polyline_r12.dxf")), de::kOk);
    const auto setsA = RecordsOfKind(a, de::kSet);
    const auto setsB = RecordsOfKind(b, de::kSet);
    ASSERT_EQ(setsB.size(), 1u);
    const auto& ea = RecordOf(a, setsA[0]).elements;
    const auto& eb = RecordOf(b, setsB[0]).elements;
    ASSERT_EQ(ea.size(), eb.size());
    for (std::size_t i = 0; i < ea.size(); ++i) {
        EXPECT_EQ(ea[i] < 0, eb[i] < 0);
        const auto pa = PointOf(a, ea[i]), pb = PointOf(b, eb[i]);
        EXPECT_NEAR(pa[0], pb[0], 1e-9);
        EXPECT_NEAR(pa[1], pb[1], 1e-9);
    }
}

TEST(DxfImport, RefusedFilesLeaveTheProjectAsItWas)
{
    const std::string whole = ReadWhole(ExchangeData("every_kind_r2000.dxf"));
    const std::size_t entity = whole.find("LWPOLYLINE");
    ASSERT_NE(entity, std::string::npos);
    const struct
    {
        const char* name;
        std::string bytes;
        std::int32_t status;
    } cases[] = {
        {"binary", std::string("AutoCAD Binary DXF\r\n\x1a\0", 22) + "rest", de::kBinaryDxf},
        {"cut inside an entity", whole.substr(0, entity + 40), de::kDxfDamaged},
        {"empty", "", de::kDxfDamaged},
        {"damaged number", "  0\nSECTION\n  2\nENTITIES\n  0\nPOINT\n 10\n1e999999\n  0\nENDSEC\n  0\nEOF\n", de::kOk},
    };
    for (const auto& c : cases) {
        de::Context context;
        std::int32_t layer = 0, number = 0, record = 0;
        ASSERT_EQ(context.NewLayer(4, 4, 0, 1, 0, 0, 0, "KEEP", layer), de::kOk);
        ASSERT_EQ(context.NewPtRec(1, 1, 1, layer, 0, 0, number, record), de::kOk);
        const de::ProjectModel before = context.Model();
        const std::int32_t status = cx::ImportDxfBytes(context, 0, c.bytes);
        if (c.status != de::kOk) {
            EXPECT_EQ(status, c.status) << c.name;
            EXPECT_EQ(context.Model(), before) << c.name;
        } else if (status != de::kOk) {
            EXPECT_EQ(context.Model(), before) << c.name;
        }
    }
    de::Context context;
    EXPECT_EQ(cx::DwgIn(context, 1, 0, "/nonexistent/vyk/site.dxf"), de::kFileCannotBeOpened);
    EXPECT_EQ(cx::DwgIn(context, 1, 0, boost::filesystem::temp_directory_path().string()), de::kFileCannotBeOpened);
}

// How a child ended and what it wrote to its pipe; ended is false when it
// had not ended after the given seconds and was killed.
struct ChildEnd
{
    bool ended = false;
    int waitStatus = 0;
    std::string written;
};

// Runs `body` in a child process limited by `limit` first (false: exit 3), so
// that a hang, a crash or a runaway allocation fails the case instead of the
// test program. `body` returns the child's exit status and may write to the
// pipe it is given.
ChildEnd RunBoundedChild(const std::function<bool()>& limit, const std::function<int(int)>& body, int seconds)
{
    ChildEnd end;
    int pipeEnds[2] = {-1, -1};
    if (pipe(pipeEnds) != 0)
        return end;
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        std::_Exit(limit() ? body(pipeEnds[1]) : 3);
    }
    close(pipeEnds[1]);
    if (child == -1) {
        close(pipeEnds[0]);
        return end;
    }
    pid_t done = 0;
    for (int tick = 0; tick < seconds * 100 && (done = waitpid(child, &end.waitStatus, WNOHANG)) == 0; ++tick)
        usleep(10000);
    if (done == 0) {
        kill(child, SIGKILL);
        waitpid(child, &end.waitStatus, 0);
    }
    end.ended = done != 0;
    char buffer[256];
    for (ssize_t n = 0; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        end.written.append(buffer, static_cast<std::size_t>(n));
    close(pipeEnds[0]);
    return end;
}

// A child's limits: its address space `bytes` above what this process has,
// and `seconds` of CPU time (SIGXCPU past them).
std::function<bool()> Bounded(rlim_t bytes, rlim_t seconds)
{
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    const rlim_t addressSpace = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + bytes;
    return [=] {
        const rlimit memory{addressSpace, addressSpace};
        const rlimit cpu{seconds, seconds + 1};
        return pages != 0 && setrlimit(RLIMIT_AS, &memory) == 0 && setrlimit(RLIMIT_CPU, &cpu) == 0;
    };
}

// How a child that should have exited 0 ended instead; empty when it did.
std::string ChildTrouble(const ChildEnd& end, int seconds)
{
    if (!end.ended)
        return "had not ended after " + std::to_string(seconds) + " s";
    if (WIFSIGNALED(end.waitStatus))
        return "ended by signal " + std::to_string(WTERMSIG(end.waitStatus));
    if (WEXITSTATUS(end.waitStatus) != 0)
        return "exit " + std::to_string(WEXITSTATUS(end.waitStatus)) + " (1: a sanitizer's report)";
    return {};
}

// Exit statuses of an import child, apart from a sanitizer's report (1).
constexpr int kChildRead = 40;
constexpr int kChildRefused = 41; // as damaged, with the expected line
constexpr int kChildOther = 42;

// Imports bytes in a bounded child: the child must refuse the file as damaged
// with a line starting with `said` when `refused`, and read it otherwise.
void ExpectImportInChild(const std::string& name, const std::string& bytes, const std::string& said, bool refused,
                         const std::function<bool()>& limit)
{
    const ChildEnd end = RunBoundedChild(
        limit,
        [&](int) {
            LogCapture log;
            de::Context context;
            const std::int32_t status = cx::ImportDxfBytes(context, 0, bytes);
            const bool named = std::any_of(log.lines.begin(), log.lines.end(),
                                           [&](const std::string& line) { return line.find(said) == 0; });
            return status == de::kOk ? kChildRead : status == de::kDxfDamaged && named ? kChildRefused : kChildOther;
        },
        // Opened at once normally; a minute is far above that on a loaded machine.
        60);
    ASSERT_TRUE(end.ended) << name << ": the import had not ended after 60 s";
    ASSERT_TRUE(WIFEXITED(end.waitStatus)) << name << ": ended by signal " << WTERMSIG(end.waitStatus);
    EXPECT_EQ(WEXITSTATUS(end.waitStatus), refused ? kChildRefused : kChildRead)
        << name << " (" << kChildRead << ": read, " << kChildRefused << ": refused as said, " << kChildOther
        << ": refused otherwise, 1: a sanitizer's report)";
}

// A line the DXF library cannot read whole is refused by name, whatever its
// length; the import runs in a child so that a hang fails the test instead of
// stopping it.
TEST(DxfImport, LinesLongerThanTheLibraryReadsAreRefusedNotHung)
{
    const auto fileWithLayer = [](const std::string& layer, const char* eol) {
        std::string dxf;
        for (const char* line : {"  0", "SECTION", "  2", "ENTITIES", "  0", "LINE", "  8"})
            dxf += std::string(line) + eol;
        dxf += layer + eol;
        for (const char* line : {" 10", "1", " 20", "2", " 11", "3", " 21", "4", "  0", "ENDSEC", "  0", "EOF"})
            dxf += std::string(line) + eol;
        return dxf;
    };
    const struct
    {
        const char* name;
        std::string bytes;
        int refusedLine; // 0: read
    } cases[] = {
        {"1,000 characters", fileWithLayer(std::string(1000, 'L'), "\n"), 0},
        {"1,023 characters, the longest read", fileWithLayer(std::string(1023, 'L'), "\n"), 0},
        {"1,024 characters", fileWithLayer(std::string(1024, 'L'), "\n"), 8},
        {"1,022 characters and CR LF", fileWithLayer(std::string(1022, 'L'), "\r\n"), 0},
        {"1,023 characters and CR LF", fileWithLayer(std::string(1023, 'L'), "\r\n"), 8},
        {"1,100 characters", fileWithLayer(std::string(1100, 'L'), "\n"), 8},
        {"a long last line", fileWithLayer("L", "\n") + std::string(1100, ' '), 21},
    };
    for (const auto& c : cases) {
        const std::string said =
            "[E] DXF import: line " + std::to_string(c.refusedLine) + " is longer than 1023 characters";
        ExpectImportInChild(c.name, c.bytes, said, c.refusedLine != 0, [] { return true; });
    }
}

// A count dxflib sizes an array from is refused before dxflib reads the file
// when it is below zero as dxflib reads it (strtol's long kept in an int), or
// more than its entity can hold (each item needs a group of its own): its own
// count, or for an entity without the group the count dxflib keeps from the
// one before; and a second count of the kind in one entity. Such counts
// crashed it (an array never allocated, or one item long, written; an int
// product wrapped), took gigabytes, or made the time grow with the square of
// the file. Each import runs in a child of bounded address space (100 MB
// above what it has) and CPU time (1 s), far above a refusal's.
TEST(DxfImport, CountsBelowZeroOrBeyondTheirEntityAreRefusedBeforeTheLibraryReads)
{
    const auto file = cx::growth_shapes::EntitiesFile;
    // An entity with one count group and two items of two groups each.
    const auto fileWith = [&](const char* entity, const char* code, const std::string& count) {
        return file(std::string("  0\n") + entity + "\n" + code + "\n" + count + "\n 10\n1\n 20\n2\n 10\n3\n 20\n4\n");
    };
    // That file has 10 groups, the entity 4 besides its count.
    struct Case
    {
        std::string name;
        std::string bytes;
        std::size_t refusedLine; // 0: read
    };
    std::vector<Case> cases = {
        {"LWPOLYLINE 90 = 2^30", fileWith("LWPOLYLINE", "90", "1073741824"), 8},
        {"LWPOLYLINE 90 = 2^30 + 1", fileWith("LWPOLYLINE", "90", "1073741825"), 8},
        {"LWPOLYLINE 90 = 2^27", fileWith("LWPOLYLINE", "90", "134217728"), 8},
        {"LWPOLYLINE 90 = 1610612735", fileWith("LWPOLYLINE", "90", "1610612735"), 8},
        {"LWPOLYLINE 90 = 11, one more than the file's groups", fileWith("LWPOLYLINE", " 90", "11"), 8},
        {"LWPOLYLINE 90 = 10, as many as the file's groups", fileWith("LWPOLYLINE", " 90", "10"), 8},
        {"LWPOLYLINE 90 = 5, one more than its entity's", fileWith("LWPOLYLINE", " 90", "5"), 8},
        {"LWPOLYLINE 90 = 4, as many as its entity's", fileWith("LWPOLYLINE", " 90", "4"), 0},
        {"LWPOLYLINE 90 = 4294967297, read as 1", fileWith("LWPOLYLINE", "90", "4294967297"), 8},
        {"SPLINE 72 = 2^27", fileWith("SPLINE", "72", "134217728"), 8},
        {"SPLINE 72 = 2^30", fileWith("SPLINE", "72", "1073741824"), 8},
        {"SPLINE 73 = 1431655766", fileWith("SPLINE", "73", "1431655766"), 8},
        {"SPLINE 74 = 1431655766", fileWith("SPLINE", "74", "1431655766"), 8},
        {"LEADER 76 = 1431655766", fileWith("LEADER", "76", "1431655766"), 8},
        {"LEADER 76 = 2", fileWith("LEADER", "76", "2"), 0},
        {"a count group of another entity", fileWith("LINE", "90", "1073741824"), 0},
    };
    const struct
    {
        const char* entity;
        const char* code;
        const char* item; // the groups of one item
    } checked[] = {
        {"LWPOLYLINE", " 90", " 10\n1\n 20\n2\n"},     {"SPLINE", " 72", " 40\n0.5\n"},
        {"SPLINE", " 73", " 10\n1\n 20\n2\n 30\n3\n"}, {"SPLINE", " 74", " 11\n1\n 21\n2\n 31\n3\n"},
        {"LEADER", " 76", " 10\n1\n 20\n2\n 30\n3\n"},
    };
    const auto lines = [](const std::string& text) {
        return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    };
    for (const auto& group : checked) {
        const std::string kind = std::string(group.entity) + group.code;
        const auto entity = [&](const std::string& count, int items) {
            std::string text = std::string("  0\n") + group.entity + "\n" + group.code + "\n" + count + "\n";
            for (int i = 0; i < items; ++i)
                text += group.item;
            return text;
        };
        // Before and after an entity of its kind with a count of 1: the first
        // wrote into an array dxflib never allocated, the second past its one item.
        const std::string one = entity("1", 1);
        for (const char* count : {"-1", "-2147483648", "2147483648", "6442450944"}) {
            const std::string damaged = entity(count, 2);
            cases.push_back({kind + " = " + count + ", before a count of 1", file(damaged + one), 8});
            cases.push_back({kind + " = " + count + ", after a count of 1", file(one + damaged), 4 + lines(one) + 4});
        }
        // Without the group, after a count of 3 that dxflib keeps for it, in
        // an entity of two groups.
        const std::string three = entity("3", 3);
        const std::string without = std::string("  0\n") + group.entity + "\n  8\nA\n 62\n1\n";
        cases.push_back({kind + " of 3 kept for an entity of two groups", file(three + without), 4 + lines(three) + 2});
        // A second count of the kind in one entity, each within its groups:
        // dxflib filled an array of the count at each.
        const std::string twice = one + group.code + "\n1\n" + group.item;
        cases.push_back({kind + " twice in one entity", file(twice), 4 + lines(one) + 2});
    }
    for (const auto& c : cases) {
        const std::string said = "[E] DXF import: line " + std::to_string(c.refusedLine) + " has a count of ";
        // The CPU limit ends a runaway import.
        ExpectImportInChild(c.name, c.bytes, said, c.refusedLine != 0, Bounded(100u << 20, 1));
    }
}

// The angle in degrees an import keeps for an entity's angle group, read from
// the one record it made; NaN for a kind the import skips.
double ArcVertexAngle(const de::Context& c, bool last)
{
    const auto sets = RecordsOfKind(c, de::kSet);
    if (sets.size() != 1)
        return std::nan("");
    const auto& elements = RecordOf(c, sets[0]).elements;
    const auto p = PointOf(c, last ? elements.back() : elements.front());
    // Around the centre (5, 6) of the ARCs below, within one turn.
    const double degrees = std::atan2(p[1] - 6.0, p[0] - 5.0) * 180.0 / std::numbers::pi;
    return degrees < 0.0 ? degrees + 360.0 : degrees;
}

double RecordAngle(const de::Context& c, std::int32_t kind, std::size_t real)
{
    const auto records = RecordsOfKind(c, kind);
    return records.size() == 1 ? RecordOf(c, records[0]).reals[real] : std::nan("");
}

// Angles of any size, in every entity that has one, are read within a turn
// and in a time that does not depend on their size: an ARC's start angle of
// 1e20 degrees once spun for ever (adding a turn no longer changed it), and
// 1e12 degrees took 12.8 s. dxflib reads 1e400 as the largest double. The
// turns by construction: 10^12 and 10^20 are both multiples of 40 and one
// more than a multiple of 9, so 280 more than a multiple of 360; the largest
// double, (2^53 - 1) 2^971, is a multiple of 8, 2 more than a multiple of 9 and
// 3 more than one of 5, so 128 more. Group 50 of TEXT, MTEXT and INSERT holds
// degrees (as ezdxf writes 30 for 30 degrees in each); dxflib read an MTEXT's
// in radians or in degrees by a member it never sets. Each import runs in a
// child of bounded address space (100 MB above what it has) and CPU time
// (5 s), far above what the import takes.
TEST(DxfImport, AnglesOfAnySizeAreReadWithinATurn)
{
    using Made = double (*)(const de::Context&);
    const struct
    {
        const char* name;
        std::string (*entity)(const std::string& value);
        Made angle; // null: a kind the import skips
    } entities[] = {
        {"ARC start (50)",
         [](const std::string& v) { return "  0\nARC\n 10\n5\n 20\n6\n 40\n2\n 50\n" + v + "\n 51\n0\n"; },
         [](const de::Context& c) { return ArcVertexAngle(c, false); }},
        {"ARC end (51)",
         [](const std::string& v) { return "  0\nARC\n 10\n5\n 20\n6\n 40\n2\n 50\n0\n 51\n" + v + "\n"; },
         [](const de::Context& c) { return ArcVertexAngle(c, true); }},
        {"TEXT (50)",
         [](const std::string& v) { return "  0\nTEXT\n 10\n0\n 20\n0\n 40\n1\n 50\n" + v + "\n  1\nT\n"; },
         [](const de::Context& c) { return RecordAngle(c, de::kText, 4); }},
        {"MTEXT (50)",
         [](const std::string& v) { return "  0\nMTEXT\n 10\n0\n 20\n0\n 40\n1\n 50\n" + v + "\n  1\nM\n"; },
         [](const de::Context& c) { return RecordAngle(c, de::kText, 4); }},
        {"INSERT (50)", [](const std::string& v) { return "  0\nINSERT\n  2\nB\n 10\n0\n 20\n0\n 50\n" + v + "\n"; },
         [](const de::Context& c) { return RecordAngle(c, de::kBlock, 6); }},
        {"ATTRIB (50)",
         [](const std::string& v) { return "  0\nATTRIB\n 10\n0\n 20\n0\n 40\n1\n  1\nv\n  2\nTAG\n 50\n" + v + "\n"; },
         nullptr},
        {"ELLIPSE start (41)",
         [](const std::string& v) {
             return "  0\nELLIPSE\n 10\n0\n 20\n0\n 11\n1\n 21\n0\n 40\n0.5\n 41\n" + v + "\n 42\n1\n";
         },
         nullptr},
        {"ELLIPSE end (42)",
         [](const std::string& v) {
             return "  0\nELLIPSE\n 10\n0\n 20\n0\n 11\n1\n 21\n0\n 40\n0.5\n 41\n0\n 42\n" + v + "\n";
         },
         nullptr},
        {"DIMENSION (50)",
         [](const std::string& v) {
             return "  0\nDIMENSION\n 70\n0\n 10\n0\n 20\n0\n 13\n0\n 23\n0\n 14\n1\n 24\n0\n 50\n" + v + "\n";
         },
         nullptr},
        {"HATCH arc edge (50)",
         [](const std::string& v) {
             return "  0\nHATCH\n 10\n0\n 20\n0\n  2\nSOLID\n 70\n1\n 71\n0\n 91\n1\n 92\n1\n 93\n1\n 72\n2\n"
                    " 10\n0\n 20\n0\n 40\n1\n 50\n" +
                    v + "\n 51\n0\n 73\n1\n 97\n0\n 75\n0\n 76\n1\n 98\n0\n";
         },
         nullptr},
        {"ARCALIGNEDTEXT (50)",
         [](const std::string& v) {
             return "  0\nARCALIGNEDTEXT\n  1\nabc\n 10\n0\n 20\n0\n 40\n1\n 41\n1\n 50\n" + v + "\n 51\n0\n";
         },
         nullptr},
        // The bulge: a quarter of an arc's angle, as its tangent.
        {"LWPOLYLINE bulge (42)",
         [](const std::string& v) {
             return "  0\nLWPOLYLINE\n 90\n2\n 10\n0\n 20\n0\n 42\n" + v + "\n 10\n1\n 20\n0\n";
         },
         nullptr},
        {"POLYLINE vertex bulge (42)",
         [](const std::string& v) {
             return "  0\nPOLYLINE\n 66\n1\n 70\n0\n  0\nVERTEX\n 10\n0\n 20\n0\n 42\n" + v +
                    "\n  0\nVERTEX\n 10\n1\n 20\n0\n  0\nSEQEND\n";
         },
         nullptr},
    };
    const struct
    {
        const char* written;
        double degrees;
    } values[] = {{"1e12", 280}, {"1e20", 280}, {"1e400", 128}, {"-1e400", 232}, {"30", 30}, {"-330", 30}};
    for (const auto& entity : entities) {
        for (const auto& value : values) {
            const std::string name = std::string(entity.name) + " = " + value.written;
            const std::string bytes = cx::growth_shapes::EntitiesFile(entity.entity(value.written));
            const ChildEnd end = RunBoundedChild(
                Bounded(100u << 20, 5),
                [&](int out) {
                    de::Context context;
                    if (cx::ImportDxfBytes(context, 0, bytes) != de::kOk)
                        return kChildOther;
                    char angle[32];
                    const int length = std::snprintf(angle, sizeof angle, "%.17g",
                                                     entity.angle ? entity.angle(context) : std::nan(""));
                    return write(out, angle, static_cast<std::size_t>(length)) == length ? 0 : kChildOther;
                },
                // Read at once normally; a minute is far above that on a loaded machine.
                60);
            if (const std::string trouble = ChildTrouble(end, 60); !trouble.empty()) {
                ADD_FAILURE() << name << ": " << trouble << " (" << kChildOther << ": not read; " << SIGXCPU
                              << ": past its 5 s of CPU time)";
                continue;
            }
            if (entity.angle) {
                EXPECT_NEAR(std::strtod(end.written.c_str(), nullptr), value.degrees, 1e-9) << name;
            }
        }
    }
    // An MTEXT without group 50 turns to its direction (groups 11 and 21), in
    // every quadrant.
    const struct
    {
        const char* x;
        const char* y;
        double degrees;
    } directions[] = {{"1", "0", 0},    {"1", "1", 45},    {"0", "2", 90},
                      {"-1", "0", 180}, {"-3", "-3", 225}, {"0", "-1", 270}};
    for (const auto& direction : directions) {
        de::Context context;
        ASSERT_EQ(cx::ImportDxfBytes(
                      context, 0,
                      cx::growth_shapes::EntitiesFile(std::string("  0\nMTEXT\n 10\n0\n 20\n0\n 40\n1\n 11\n") +
                                                      direction.x + "\n 21\n" + direction.y + "\n  1\nM\n")),
                  de::kOk);
        EXPECT_NEAR(RecordAngle(context, de::kText, 4), direction.degrees, 1e-9) << direction.x << ", " << direction.y;
    }
}

// CPU time of this thread so far, in seconds: a loaded machine's waiting
// does not count.
double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The one SET a DXF import made, offset 20 to the right; false when there
// is no such SET or the offset fails.
bool OffsetInwardPastItsCentre(de::Context& c)
{
    const auto sets = RecordsOfKind(c, de::kSet);
    double station = 0.0, length = 0.0;
    std::int32_t handle = 0, offset = 0;
    return sets.size() == 1 && c.ComputePolysegRec(sets[0], 0, 0.0, station, length, handle) == de::kOk &&
           c.OffsetPolyseg(handle, 20.0, offset) == de::kOk;
}

// A project file of about the given size: points on layer L and as many
// attribute names.
std::string ProjectOfPointsAndAttributeNames(std::size_t bytes)
{
    de::ProjectModel model;
    model.layers.push_back(model.layers.front());
    model.layers[1].name = "L";
    const std::size_t count = bytes / 80;
    for (std::size_t i = 1; i <= count; ++i) {
        de::Record point;
        point.kind = de::kPoint;
        point.layer = 1;
        point.coords = {static_cast<double>(i), 2.0, 3.0};
        point.pointNumber = static_cast<std::int32_t>(i);
        model.records.push_back(point);
        model.pointRecords.push_back(static_cast<std::int32_t>(i));
        model.attributeNames.push_back("A" + std::to_string(i));
    }
    model.highestPoint = static_cast<std::int32_t>(count);
    const std::vector<std::uint8_t> written = de::WriteProjectBytes(model);
    return std::string(written.begin(), written.end());
}

// Time grows with the file, never with its square, for DXF imports and what
// the engine then does with what a file held: an MTEXT of many paragraph
// breaks, LWPOLYLINEs whose counts reach the file's groups, an LWPOLYLINE of
// count groups only, HATCHes without loops after one of many vertices, a
// table of many layers and points on as many layers the table lacks; a
// circle offset inward past its centre, where its pieces collapse; the
// points of a layer of a project deleted, all selected, with as many
// attribute names in the project. A run works on four copies of a file and
// then on one file of four times its size, back to back, so that the two
// spans last alike and meet the same load; the least CPU time of each span
// over the runs so far counts, until their ratio is at most 5 after three
// runs or more, or fifteen runs have been made. The quadratic forms took over
// 10 times as long at four times the size. In a child of bounded address
// space and CPU time.
TEST(DxfImport, ImportTimeGrowsWithTheFileNotItsSquare)
{
    namespace growth = cx::growth_shapes;
    ExchangeFolder folder;
    // What a row does with a file: false when the outcome is not the one expected.
    using Work = std::function<bool(const std::string&)>;
    const auto imported = [](std::int32_t status, bool (*then)(de::Context&)) -> Work {
        return [=](const std::string& file) {
            de::Context context;
            return cx::ImportDxfBytes(context, 0, file) == status && (!then || then(context));
        };
    };
    const std::string projectPath = folder.File("growth.pro");
    // Everything selected, as an export selects, before the layer's points go.
    const Work projectLayerDeleted = [&](const std::string& file) {
        std::ofstream(projectPath, std::ios::binary | std::ios::trunc) << file;
        de::Context context;
        std::int32_t lock = 0, layer = 0, selected = 0;
        const auto deleted = [](const de::Record& r) { return r.kind == de::kDeleted; };
        return context.ReadProject(projectPath, lock) == de::kOk &&
               context.SelectByView(0, de::kEveryKindMask, 0, 3, 0) == de::kOk &&
               context.GetLayerIndex("L", layer) == de::kOk && context.DeleteObjectsOnLayer(0, layer) == de::kOk &&
               context.SelectFlagCount(0, 0, selected) == de::kOk && selected == 0 &&
               std::all_of(context.Model().records.begin(), context.Model().records.end(), deleted);
    };
    // Sizes at which the files and what an import makes of them outgrow a
    // core's own cache at both sizes: a refusal reads its file twice.
    const struct
    {
        const char* name;
        std::string (*make)(std::size_t bytes);
        std::size_t bytes;
        Work work;
        const char* expected;
    } shapes[] = {
        {"MTEXT of chunks of 500 paragraph breaks", growth::MTextOfParagraphBreaks, 512u << 10,
         imported(de::kOk, nullptr), "read"},
        {"LWPOLYLINEs of counts as many as the file's groups", growth::LwpolylinesCountedAsTheFile, 1u << 20,
         imported(de::kDxfDamaged, nullptr), "refused"},
        // dxflib filled an array of the count at each count group.
        {"LWPOLYLINE of count groups only", growth::LwpolylineOfCountsOnly, 256u << 10,
         imported(de::kDxfDamaged, nullptr), "refused"},
        // dxflib handed each HATCH the vertices of the first.
        {"HATCHes without loops after one of many vertices", growth::HatchesWithoutLoopsAfterOneOfManyVertices,
         256u << 10, imported(de::kOk, nullptr), "read"},
        // Each layer was looked up among all before it.
        {"LAYER table of layers of their own names", growth::LayerTable, 256u << 10, imported(de::kOk, nullptr),
         "read"},
        {"POINTs on layers of their own the file has no table for", growth::PointsOnLayersOfTheirOwn, 256u << 10,
         imported(de::kOk, nullptr), "read"},
        // Each collapsed piece was dropped by a pass over the chain.
        {"LWPOLYLINE on a clockwise circle offset inward past its centre", growth::ClockwiseCircleLwpolyline,
         512u << 10, imported(de::kOk, OffsetInwardPastItsCentre), "read and offset"},
        // Each point was taken out of the selection on its own, and its
        // attribute values were looked for under every name.
        {"project of points and as many attribute names, all selected, deleted with their layer's",
         ProjectOfPointsAndAttributeNames, 1u << 20, projectLayerDeleted, "read, and its points deleted"},
    };
    for (const auto& shape : shapes) {
        const std::string small = shape.make(shape.bytes), large = shape.make(4 * shape.bytes);
        const std::vector<std::string> copies(4, small);
        const std::vector<const std::string*> spans[2] = {{&copies[0], &copies[1], &copies[2], &copies[3]}, {&large}};
        // The CPU bound only ends a form gone quadratic for good: up to fifteen
        // runs of both sizes on a loaded machine take past a minute.
        constexpr int kCpuSeconds = 300;
        const ChildEnd end = RunBoundedChild(
            Bounded(1u << 30, kCpuSeconds),
            [&](int out) {
                double least[2] = {1e9, 1e9};
                int runs = 0;
                while (runs < 3 || (least[1] / least[0] * 4 > 5.0 && runs < 15)) {
                    ++runs;
                    for (int span = 0; span < 2; ++span) {
                        const double from = ThreadCpuSeconds();
                        for (const std::string* file : spans[span]) {
                            if (!shape.work(*file))
                                return kChildOther;
                        }
                        least[span] = std::min(least[span], ThreadCpuSeconds() - from);
                    }
                }
                const std::string figures =
                    std::to_string(least[0]) + " " + std::to_string(least[1]) + " " + std::to_string(runs);
                return write(out, figures.data(), figures.size()) == static_cast<ssize_t>(figures.size()) ? 0
                                                                                                          : kChildOther;
            },
            // Far above the seconds it takes on a loaded machine.
            300);
        double smallSpan = 0, largeSpan = 0;
        int runs = 0;
        std::istringstream(end.written) >> smallSpan >> largeSpan >> runs;
        if (const std::string trouble = ChildTrouble(end, 300); !trouble.empty() || smallSpan <= 0.0) {
            ADD_FAILURE() << shape.name << ": " << trouble << " (" << kChildOther << ": not " << shape.expected << "; "
                          << SIGXCPU << ": past its " << kCpuSeconds << " s of CPU time)";
            continue;
        }
        const double ratio = largeSpan / smallSpan * 4;
        std::printf("%s: %zu bytes %.4f s, %zu bytes %.4f s, ratio %.2f after %d runs\n", shape.name, small.size(),
                    smallSpan / 4, large.size(), largeSpan, ratio, runs);
        EXPECT_LE(ratio, 5.0) << shape.name << ": " << small.size() << " bytes " << smallSpan / 4 << " s, "
                              << large.size() << " bytes " << largeSpan << " s";
    }
}

// A project with the fixture's records, everything selected.
void ImportEveryKind(de::Context& c)
{
    ASSERT_EQ(cx::DwgIn(c, 1, 0, ExchangeData("every_kind_r2000.dxf")), de::kOk);
    ASSERT_EQ(c.SelectByView(0, de::kEveryKindMask, 0, 3, 0), de::kOk);
}

TEST(DxfExport, EzdxfReadsWhatWeWrite)
{
    const std::string python = PythonWithEzdxf();
    ASSERT_FALSE(python.empty()) << kEzdxfMissing;
    ExchangeFolder folder;
    de::Context c;
    ImportEveryKind(c);
    // A SET with differing heights and a name, and a named point.
    const auto sets = RecordsOfKind(c, de::kSet);
    ASSERT_EQ(c.PutRecName(sets[0], 6, "LINE-1"), de::kOk);
    const std::int32_t first = RecordOf(c, sets[0]).elements[0];
    ASSERT_EQ(c.PutPtXyz(first, 0, 0, 4.5), de::kOk);
    // A text longer than a line, which goes as an MTEXT.
    std::string lines = "line 0";
    for (int i = 1; i < 200; ++i)
        lines += "\nline " + std::to_string(i);
    std::int32_t text = 0;
    ASSERT_EQ(
        c.NewTextRec(5, 6, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<std::int32_t>(lines.size()), lines, text),
        de::kOk);
    ASSERT_EQ(c.SelectByView(0, de::kEveryKindMask, 0, 3, 0), de::kOk);

    const std::string out = folder.File("out.dxf");
    std::int32_t value = -1;
    ASSERT_EQ(cx::DwgOut(c, 1, 0, 0, out, value), de::kOk);
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(boost::filesystem::exists(out + ".vyk-tmp"));

    const std::string script = R"py(import re, sys, ezdxf
from ezdxf.tools.text import plain_mtext
doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
print("errors", len(auditor.errors))
print("layers", " ".join(sorted(l.dxf.name for l in doc.layers if l.dxf.name != "Defpoints")))
msp = doc.modelspace()
print("points", len(msp.query("POINT")))
for p in msp.query("LWPOLYLINE"):
    xd = p.get_xdata("VYK") if p.has_xdata("VYK") else []
    print("lwpolyline", len(p), " ".join("%.12f" % b for b in p.get_points("b")), " ".join(str(v.value) for v in xd))
print("lines", len(msp.query("LINE")))
print("circles", len(msp.query("CIRCLE")), "texts", len(msp.query("TEXT")), "inserts", len(msp.query("INSERT")))
# The "\U+XXXX" of a file before R2007 first, then the codes of an MTEXT.
def plain(m):
    return plain_mtext(re.sub(r"\\U\+([0-9A-Fa-f]{4})", lambda g: chr(int(g.group(1), 16)), m.text))
lines = "\n".join("line %d" % i for i in range(200))
print("mtexts", " ".join("%s %g %g" % (plain(m) == lines, m.dxf.insert.x, m.dxf.char_height)
                         for m in msp.query("MTEXT")))
)py";
    const std::string report = RunEzdxf(python, folder, script, out);
    EXPECT_NE(report.find("errors 0\n"), std::string::npos) << report;
    EXPECT_NE(report.find("layers 0 A_VERY_LONG_LAYE SURVEYLINES\n"), std::string::npos) << report;
    // The fixture's point; the SETs' vertices and radius points travel in their polylines.
    EXPECT_NE(report.find("points 1\n"), std::string::npos) << report;
    EXPECT_NE(report.find("lwpolyline 4 0.500000000000 -1.000000000000 0.000000000000 0.000000000000 LINE-1 4.5 "),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("lines 1\n"), std::string::npos) << report;
    EXPECT_NE(report.find("circles 1 texts 2 inserts 1"), std::string::npos) << report;
    EXPECT_NE(report.find("mtexts True 5 2\n"), std::string::npos) << report;
}

TEST(DxfExport, ExportImportExportKeepsTheEntities)
{
    ExchangeFolder folder;
    de::Context c;
    ImportEveryKind(c);
    const auto sets = RecordsOfKind(c, de::kSet);
    ASSERT_EQ(c.PutRecName(sets[0], 6, "LINE-1"), de::kOk);
    std::int32_t value = 0;
    const std::string first = folder.File("first.dxf"), second = folder.File("second.dxf");
    ASSERT_EQ(cx::DwgOut(c, 1, 0, 0, first, value), de::kOk);

    de::Context d;
    ASSERT_EQ(cx::DwgIn(d, 1, 0, first), de::kOk);
    ASSERT_EQ(d.SelectByView(0, de::kEveryKindMask, 0, 3, 0), de::kOk);
    ASSERT_EQ(cx::DwgOut(d, 1, 0, 0, second, value), de::kOk);
    const auto setsD = RecordsOfKind(d, de::kSet);
    // The LINE's PLINE went out as a LINE and comes back a PLINE.
    EXPECT_EQ(RecordsOfKind(d, de::kPline).size(), RecordsOfKind(c, de::kPline).size());
    ASSERT_EQ(setsD.size(), sets.size());
    EXPECT_EQ(RecordOf(d, setsD[0]).name, "LINE-1"); // XDATA brought the name back
    EXPECT_EQ(RecordOf(d, setsD[1]).name, "");
    // Same entities: the ENTITIES sections are equal byte for byte (handles
    // follow the same order in both files).
    const auto entities = [](const std::string& text) {
        const std::size_t from = text.find("ENTITIES");
        return text.substr(from, text.find("ENDSEC", from) - from);
    };
    EXPECT_EQ(entities(ReadWhole(first)), entities(ReadWhole(second)));
}

// dxflib's writer formats a real with "%.16lf" into 256 bytes and aborts the
// program on a longer text, and it would write "inf" and "nan". Such a value
// fails the export with a status before dxflib has it, the file there stays
// as it was and the log names the record; the values that fit are written and
// read back. 9e237 has 238 digits before the point: with the point and 16
// digits after it, 255 characters, the most that fit; 1e238 (as a double, not
// below 10^238) has one more, and a sign adds one: -9e236 fits, -2e237 does
// not. Each export runs in a bounded child.
TEST(DxfExport, ValuesNoDxfNumberHoldsFailTheExportWithAStatus)
{
    constexpr double kLargest = std::numeric_limits<double>::max();
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    // What holds the value in a project, and the value read back from the file.
    const struct
    {
        const char* name;
        bool (*make)(de::Context&, double);
        double (*read)(const de::Context&);
        std::vector<std::pair<double, bool>> values; // and whether it fits
    } holders[] = {
        {"a point's x",
         [](de::Context& c, double v) {
             std::int32_t number = 0, record = 0;
             return c.NewPtRec(v, 2, 3, 0, 0, 0, number, record) == de::kOk;
         },
         [](const de::Context& c) { return RecordOf(c, RecordsOfKind(c, de::kPoint).at(0)).coords[0]; },
         {{1e237, true},
          {9e237, true},
          {1e238, false},
          {1e300, false},
          {kLargest, false},
          {-9e236, true},
          {-2e237, false},
          {-1e238, false},
          {kInfinity, false},
          {-kInfinity, false},
          {std::nan(""), false}}},
        {"a circle's radius",
         [](de::Context& c, double v) {
             std::int32_t record = 0;
             return c.CreatePlineCircle(0, 0, v, 0, 0, record) == de::kOk;
         },
         [](const de::Context& c) {
             double radius = 0;
             c.PlineGetRadius(RecordsOfKind(c, de::kPline).at(0), radius);
             return radius;
         },
         {{1e237, true}, {9e237, true}, {1e238, false}, {1e300, false}, {kLargest, false}}},
        {"a text's height",
         [](de::Context& c, double v) {
             std::int32_t record = 0;
             return c.NewTextRec(0, 0, 0, v, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, "T", record) == de::kOk;
         },
         [](const de::Context& c) { return RecordOf(c, RecordsOfKind(c, de::kText).at(0)).reals[3]; },
         {{1e237, true}, {9e237, true}, {1e238, false}, {1e300, false}, {kLargest, false}, {kInfinity, false}}},
    };
    ExchangeFolder folder;
    const std::string out = folder.File("out.dxf");
    for (const auto& holder : holders) {
        for (const auto& entry : holder.values) {
            const double value = entry.first;
            const bool fits = entry.second;
            char text[32];
            std::snprintf(text, sizeof text, "%.16g", value);
            const std::string name = std::string(holder.name) + " = " + text;
            std::ofstream(out, std::ios::binary | std::ios::trunc) << "old";
            const ChildEnd end = RunBoundedChild(
                Bounded(100u << 20, 5),
                [&](int pipe) {
                    LogCapture log;
                    de::Context context;
                    if (!holder.make(context, value) || context.SelectByView(0, de::kEveryKindMask, 0, 3, 0) != de::kOk)
                        return kChildOther;
                    std::int32_t library = 0;
                    const std::int32_t status = cx::DwgOut(context, 1, 0, 0, out, library);
                    std::string said = std::to_string(status) + " " + std::to_string(library) + "\n";
                    for (const std::string& line : log.lines)
                        said += line + "\n";
                    return write(pipe, said.data(), said.size()) == static_cast<ssize_t>(said.size()) ? 0 : kChildOther;
                },
                // Written at once normally; a minute is far above that on a loaded machine.
                60);
            if (const std::string trouble = ChildTrouble(end, 60); !trouble.empty()) {
                ADD_FAILURE() << name << ": " << trouble << " (" << SIGABRT << ": dxflib's buffer overflowed)";
                continue;
            }
            EXPECT_FALSE(boost::filesystem::exists(out + ".vyk-tmp")) << name;
            if (fits) {
                EXPECT_EQ(end.written, "0 0\n") << name;
                de::Context back;
                ASSERT_EQ(cx::DwgIn(back, 1, 0, out), de::kOk) << name;
                EXPECT_EQ(holder.read(back), value) << name;
            } else {
                const std::string status = std::to_string(de::kDxfNumberUnwritable);
                EXPECT_EQ(end.written.substr(0, end.written.find('\n')), status + " " + status) << name;
                EXPECT_NE(end.written.find("\n[E] DXF export: record 1 holds "), std::string::npos)
                    << name << ": " << end.written;
                EXPECT_EQ(ReadWhole(out), "old") << name;
            }
        }
    }
}

TEST(DxfExport, DwgAndDgnAreRefused)
{
    ExchangeFolder folder;
    de::Context c;
    std::int32_t value = 0;
    EXPECT_EQ(cx::DwgOut(c, 0, 0, 0, folder.File("out.dwg"), value), de::kDwgNotSupported);
    EXPECT_FALSE(boost::filesystem::exists(folder.File("out.dwg")));
    EXPECT_EQ(cx::DwgIn(c, 0, 0, folder.File("in.dwg")), de::kDwgNotSupported);
    EXPECT_EQ(cx::DgnOut(c, 0, folder.File("out.dgn"), value), de::kDgnNotSupported);
    EXPECT_EQ(cx::DgnIn(c, 0, folder.File("in.dgn"), value), de::kDgnNotSupported);
    EXPECT_STREQ(de::StatusText(de::kDwgNotSupported), "DWG is not supported");
    EXPECT_STREQ(de::StatusText(de::kDgnNotSupported), "DGN is not supported");

    // A library that reports through its out value alone.
    struct OutValueOnly : cx::ForeignFormats
    {
        std::int32_t DgnOut(de::Context&, std::int32_t, std::string_view, std::int32_t& v) override
        {
            v = 3;
            return de::kOk;
        }
    };
    cx::SetForeignFormats(c, std::make_shared<OutValueOnly>());
    EXPECT_EQ(cx::DgnOut(c, 0, folder.File("out.dgn"), value), de::kOk);
    EXPECT_EQ(value, 3);
    cx::SetForeignFormats(c, nullptr);
    EXPECT_EQ(cx::DgnOut(c, 0, folder.File("out.dgn"), value), de::kDgnNotSupported);
}

TEST(DxfExport, ColoursAndLayerNames)
{
    const struct
    {
        std::uint32_t rgb;
        std::int32_t palette;
    } cases[] = {{0xFF0000, 4}, {0xAA0000, 4},  {0xFF5555, 12}, {0x0000FF, 1},
                 {0x5555FF, 9}, {0xFFFFFF, 15}, {0x010101, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(cx::NearestPaletteIndex(c.rgb), c.palette) << std::hex << c.rgb;
    EXPECT_EQ(cx::NearestAci(0xFF0000), 1);
    EXPECT_EQ(cx::AciRgb(1), 0xFF0000u);

    ExchangeFolder folder;
    de::Context c;
    std::int32_t layer = 0, number = 0, record = 0, value = 0;
    ASSERT_EQ(c.NewLayer(4, 4, 0, 1, 0, 0, 0, "A<B>C/D=E", layer), de::kOk);
    ASSERT_EQ(c.NewPtRec(1, 2, 3, layer, 0, 0, number, record), de::kOk);
    ASSERT_EQ(c.SelectByView(0, de::kEveryKindMask, 0, 3, 0), de::kOk);
    ASSERT_EQ(cx::DwgOut(c, 1, 0, 0, folder.File("names.dxf"), value), de::kOk);
    de::Context d;
    ASSERT_EQ(cx::DwgIn(d, 1, 0, folder.File("names.dxf")), de::kOk);
    EXPECT_EQ(d.GetLayerIndex("A_B_C_D_E", layer), de::kOk);
    EXPECT_EQ(d.Model().layers[static_cast<std::size_t>(layer)].values[de::kLayerColour], 4);
}

// A hand-made R12 file: three layers (shown, off by a negative colour, frozen)
// and a TEXT in Windows-1252 with "\U+XXXX" escapes.
std::string SmallR12(const std::string& text)
{
    std::string dxf;
    const auto pair = [&dxf](int code, const std::string& value) { dxf += std::to_string(code) + "\n" + value + "\n"; };
    pair(0, "SECTION"), pair(2, "TABLES"), pair(0, "TABLE"), pair(2, "LAYER"), pair(70, "3");
    for (const auto& [name, flags, colour] :
         {std::tuple{"SHOWN", "0", "1"}, std::tuple{"OFF", "0", "-3"}, std::tuple{"FROZEN", "1", "5"}}) {
        pair(0, "LAYER"), pair(2, name), pair(70, flags), pair(62, colour), pair(6, "CONTINUOUS");
    }
    pair(0, "ENDTAB"), pair(0, "ENDSEC");
    pair(0, "SECTION"), pair(2, "ENTITIES");
    pair(0, "TEXT"), pair(8, "SHOWN"), pair(10, "1.0"), pair(20, "2.0"), pair(30, "0.0"), pair(40, "1.0");
    pair(1, text);
    pair(0, "ENDSEC"), pair(0, "EOF");
    return dxf;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(DxfImport, OffAndFrozenLayersComeInHidden)
{
    ExchangeFolder folder;
    WriteFile(folder.File("layers.dxf"), SmallR12("x"));
    de::Context c;
    ASSERT_EQ(cx::DwgIn(c, 1, 0, folder.File("layers.dxf")), de::kOk);
    for (const auto& [name, visible] : {std::pair{"SHOWN", 1}, std::pair{"OFF", 0}, std::pair{"FROZEN", 0}}) {
        std::int32_t layer = 0;
        ASSERT_EQ(c.GetLayerIndex(name, layer), de::kOk) << name;
        EXPECT_EQ(c.Model().layers[static_cast<std::size_t>(layer)].values[de::kLayerVisible], visible) << name;
    }
}

// Texts travel as Windows-1252 bytes with "\U+XXXX" for what the page lacks,
// whatever the ANSI code page of this side.
TEST(DxfExchange, TextsInWindows1252AndUnicodeEscapes)
{
    const struct
    {
        const char* page;
        std::string dxfText;
        std::string ansi;     // the TEXT record after import
        std::string exported; // the TEXT's bytes when that record is written again
    } cases[] = {
        {"1252", "Caf\xE9 \\U+20AC \\u+0141", "Caf\xE9 \x80 ?", "Caf\xE9 \x80 ?"},
        {"65001", "Caf\xE9 \\U+20AC \\U+0141", "Caf\xC3\xA9 \xE2\x82\xAC \xC5\x81", "Caf\xE9 \x80 \\U+0141"},
        {"1252", "\\U+00", "\\U+00", "\\U+00"}, // cut short: kept as written
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.page) + " " + c.dxfText);
        AnsiCodePage page(c.page);
        ExchangeFolder folder;
        WriteFile(folder.File("in.dxf"), SmallR12(c.dxfText));
        de::Context context;
        ASSERT_EQ(cx::DwgIn(context, 1, 0, folder.File("in.dxf")), de::kOk);
        const auto texts = RecordsOfKind(context, de::kText);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(RecordOf(context, texts[0]).text, c.ansi);

        ASSERT_EQ(context.SelectByView(0, de::kEveryKindMask, 0, 3, 0), de::kOk);
        std::int32_t value = 0;
        ASSERT_EQ(cx::DwgOut(context, 1, 0, 0, folder.File("out.dxf"), value), de::kOk);
        const std::string written = ReadWhole(folder.File("out.dxf"));
        EXPECT_NE(written.find("\n" + c.exported + "\n"), std::string::npos);
    }
}

// A text longer than a line dxflib reads (1023 characters, each line end or
// character Windows-1252 lacks as a "\U+XXXX" of 7) goes as an MTEXT, whose
// chunks are lines of their own, and comes back the same text with its place,
// height, angle and name; a shorter one stays a TEXT. As one TEXT line such a
// text was written with status 0 and the file refused by our own import. Line
// ends go as paragraph breaks, and backslashes, NULs and blanks at either end
// of a chunk (dxflib's reader drops those) as escapes.
TEST(DxfExchange, TextsLongerThanALineTravelAsMText)
{
    const auto times = [](const std::string& piece, std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i)
            text += piece;
        return text;
    };
    std::string everyByte;
    for (int byte = 1; byte < 256; ++byte)
        everyByte += static_cast<char>(byte);
    const std::string lodz = std::string("\xC5\x81\xC3\xB3") + "d\xC5\xBA"; // two characters it lacks
    const struct
    {
        const char* name;
        const char* page;
        std::string text;
        bool mtext;
    } cases[] = {
        {"1,023 characters", "1252", std::string(1023, 'a'), false},
        {"1,024 characters", "1252", std::string(1024, 'a'), true},
        {"2,000 characters", "1252", times("Survey line 7, ", 134).substr(0, 2000), true},
        {"the longest, 4,000 characters", "1252", std::string(4000, 'x'), true},
        {"146 line ends, 1,022 characters as escapes", "1252", std::string(146, '\n'), false},
        {"147 line ends, 1,029 characters as escapes", "1252", std::string(147, '\n'), true},
        {"4,000 line ends", "1252", std::string(4000, '\n'), true},
        {"lines of words", "1252", times("first line\r\nsecond\n\nfourth\n", 100), true},
        {"blanks at every place of a chunk", "1252", times(" a\t ", 800), true},
        {"backslashes that would make codes", "1252", times("C:\\Path\\U+0041\\P\\\\", 100), true},
        {"every byte, NUL too", "1252", times(std::string(1, '\0') + everyByte, 8), true},
        {"characters Windows-1252 lacks", "65001", times(lodz + " \xE2\x82\xAC ", 200), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnsiCodePage page(c.page);
        ExchangeFolder folder;
        de::Context context;
        std::int32_t record = 0;
        ASSERT_EQ(context.NewTextRec(1.5, -2.25, 3.0, 2.5, 30.0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                     static_cast<std::int32_t>(c.text.size()), c.text, record),
                  de::kOk);
        ASSERT_EQ(context.PutRecName(record, 4, "NOTE"), de::kOk);
        ASSERT_EQ(context.SelectByView(0, de::kEveryKindMask, 0, 3, 0), de::kOk);
        std::int32_t value = -1;
        ASSERT_EQ(cx::DwgOut(context, 1, 0, 0, folder.File("out.dxf"), value), de::kOk);
        EXPECT_EQ(value, 0);

        const std::string written = ReadWhole(folder.File("out.dxf"));
        std::size_t longest = 0;
        for (std::size_t from = 0; from < written.size();) {
            const std::size_t end = std::min(written.find('\n', from), written.size());
            longest = std::max(longest, end - from);
            from = end + 1;
        }
        EXPECT_LE(longest, 1023u);
        EXPECT_EQ(written.find("\nMTEXT\n") != std::string::npos, c.mtext);
        EXPECT_EQ(written.find("\nTEXT\n") != std::string::npos, !c.mtext);

        de::Context back;
        ASSERT_EQ(cx::DwgIn(back, 1, 0, folder.File("out.dxf")), de::kOk);
        const auto texts = RecordsOfKind(back, de::kText);
        ASSERT_EQ(texts.size(), 1u);
        const de::Record& read = RecordOf(back, texts[0]);
        EXPECT_TRUE(read.text == c.text) << "read back " << read.text.size() << " bytes of " << c.text.size();
        EXPECT_EQ(read.name, "NOTE");
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ(read.reals[i], RecordOf(context, record).reals[i]) << "real " << i;
        EXPECT_NEAR(read.reals[4], 30.0, 1e-9);
    }
}

// The header decides how texts read: R2007 and later are UTF-8 (a stray
// byte read as Windows-1252), older files Windows-1252, another code page is
// read as Windows-1252 and said so in the log.
TEST(DxfImport, TextEncodingFollowsTheHeader)
{
    const struct
    {
        const char* version;
        const char* page;
        std::string dxfText;
        std::string utf8;
        std::vector<std::string> log;
    } cases[] = {
        {"AC1021", "ANSI_1252", "Caf\xC3\xA9 \\U+20AC", "Caf\xC3\xA9 \xE2\x82\xAC", {}},
        {"AC1032", "ANSI_1252", "Caf\xE9", "Caf\xC3\xA9", {}},
        {"AC1015", "ANSI_1252", "Caf\xC3\xA9", "Caf\xC3\x83\xC2\xA9", {}},
        {"AC1015", "ANSI_1251", "Caf\xE9", "Caf\xC3\xA9", {"[W] DXF import: code page ANSI_1251 read as Windows-1252"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " " + c.page);
        AnsiCodePage page("65001");
        LogCapture log;
        const std::string dxf = std::string("  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\n") + c.version +
                                "\n  9\n$DWGCODEPAGE\n  3\n" + c.page + "\n  0\nENDSEC\n" +
                                "  0\nSECTION\n  2\nENTITIES\n  0\nTEXT\n  8\n0\n 10\n0\n 20\n0\n 40\n1\n  1\n" +
                                c.dxfText + "\n  0\nENDSEC\n  0\nEOF\n";
        de::Context context;
        ASSERT_EQ(cx::ImportDxfBytes(context, 0, dxf), de::kOk);
        const auto texts = RecordsOfKind(context, de::kText);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(RecordOf(context, texts[0]).text, c.utf8);
        EXPECT_EQ(log.lines, c.log);
    }
}

// A SET whose heights differ leaves them in our XDATA and gets them back.
TEST(DxfExchange, SetHeightsTravelInXdata)
{
    ExchangeFolder folder;
    de::Context c;
    const double heights[3] = {1.5, -2.25, 7.0};
    std::int32_t numbers[3] = {};
    for (int i = 0; i < 3; ++i) {
        std::int32_t record = 0;
        ASSERT_EQ(c.NewPtRec(10.0 * i, 5.0 * i, heights[i], 0, 0, 0, numbers[i], record), de::kOk);
    }
    std::int32_t set = 0;
    ASSERT_EQ(c.NewSetRec(0, 0, 3, numbers, set), de::kOk);
    ASSERT_EQ(c.SelectByView(0, de::kEveryKindMask, 0, 3, 0), de::kOk);
    std::int32_t value = 0;
    ASSERT_EQ(cx::DwgOut(c, 1, 0, 0, folder.File("heights.dxf"), value), de::kOk);
    EXPECT_NE(ReadWhole(folder.File("heights.dxf")).find("\n1001\nVYK\n"), std::string::npos);

    de::Context d;
    ASSERT_EQ(cx::DwgIn(d, 1, 0, folder.File("heights.dxf")), de::kOk);
    const auto sets = RecordsOfKind(d, de::kSet);
    ASSERT_EQ(sets.size(), 1u);
    const auto& elements = RecordOf(d, sets[0]).elements;
    ASSERT_EQ(elements.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(PointOf(d, elements[static_cast<std::size_t>(i)])[2], heights[i]) << "vertex " << i;
}

// ---- Round trips of drawings written by ezdxf ------------------------------------

// One file per DXF version, each holding non-ASCII text, a hidden layer, a
// LINE, a CIRCLE and 2D polylines at one height (one of them a route with an arc, named
// in our XDATA), 3D polylines at one height and at varying heights, an ARC, a
// block insert and two paper-space entities.
constexpr const char* kRoundTripScript = R"(import os, sys, ezdxf
TEXT = "Caf\u00e9 \u2013 \u0141\u00f3d\u017a"
for version in ["R12", "R2000", "R2007", "R2013", "R2018"]:
    doc = ezdxf.new(version)
    doc.layers.add("SURVEYLINES", color=1)
    doc.layers.add("HIDDEN", color=3).off()
    doc.appids.add("VYK")
    doc.blocks.new("MARK").add_line((0, 0), (1, 1))
    msp = doc.modelspace()
    msp.add_point((1, 2, 3), dxfattribs={"layer": "HIDDEN"})
    msp.add_text(TEXT, dxfattribs={"insert": (1, 1, 0.5), "height": 2, "layer": "SURVEYLINES"})
    route = [(0, 0, 0.5), (10, 0, 0), (10, 10, 0)]
    attribs = {"layer": "SURVEYLINES"}
    if version == "R12":
        route_line = msp.add_polyline2d([(x, y) for x, y, _ in route], dxfattribs=dict(attribs, elevation=(0, 0, 5.25)))
        for vertex, (_, _, bulge) in zip(route_line.vertices, route):
            vertex.dxf.bulge = bulge
        msp.add_polyline2d([(0, -10), (5, -10)], dxfattribs={"elevation": (0, 0, -12.5)})
    else:
        route_line = msp.add_lwpolyline([(x, y, 0, 0, b) for x, y, b in route], format="xyseb",
                                        dxfattribs=dict(attribs, elevation=5.25))
        msp.add_lwpolyline([(0, -10), (5, -10)], dxfattribs={"elevation": -12.5})
    route_line.set_xdata("VYK", [(1000, "ROUTE")])
    msp.add_line((0, -20, 3), (5, -20, 3))
    msp.add_circle((30, 30, 2), 1.5)
    msp.add_polyline3d([(0, 20, 7.5), (10, 20, 7.5), (20, 25, 7.5)])
    msp.add_polyline3d([(0, 30, 1.0), (10, 30, 2.5), (20, 35, -3.0)])
    msp.add_arc((20, 20, 4.0), 5, 0, 90)
    msp.add_blockref("MARK", (7, 8, 0.5))
    paper = doc.layout()
    paper.add_line((0, 0), (100, 100))
    paper.add_text("paper")
    doc.saveas(os.path.join(sys.argv[1], "fixture_%s.dxf" % version))
)";
constexpr const char* kRoundTripVersions[] = {"R12", "R2000", "R2007", "R2013", "R2018"};
constexpr const char* kRoundTripTextUtf8 = "Caf\u00e9 \u2013 \u0141\u00f3d\u017a";

// What a drawing holds, kind by kind, in a comparable order: the points
// that are not SET vertices, texts, block inserts, PLINEs (their height is
// the elevation) and SETs (vertices, and the signed radius of each arc).
struct HeldItem
{
    std::int32_t kind;
    std::string text; // TEXT contents, BLOCK name, record name
    std::string layer;
    std::vector<std::array<double, 3>> points;
    std::vector<double> radii;
};

std::vector<HeldItem> WhatItHolds(const de::Context& c)
{
    const de::ProjectModel& m = c.Model();
    std::set<std::int32_t> setPoints;
    for (const de::Record& r : m.records) {
        if (r.kind == de::kSet) {
            for (const std::int32_t e : r.elements)
                setPoints.insert(std::abs(e));
        }
    }
    std::vector<HeldItem> items;
    for (const de::Record& r : m.records) {
        HeldItem item{r.kind, r.name, m.layers[static_cast<std::size_t>(r.layer)].name, {}, {}};
        switch (r.kind) {
        case de::kPoint:
            if (setPoints.count(r.pointNumber))
                continue;
            item.points.push_back({r.coords[0], r.coords[1], r.coords[2]});
            break;
        case de::kText: item.text = r.text, item.points.push_back({r.reals[0], r.reals[1], r.reals[2]}); break;
        case de::kBlock: item.text = r.text, item.points.push_back({r.reals[0], r.reals[1], r.reals[2]}); break;
        case de::kPline: {
            for (std::size_t i = 0; i + 1 < r.coords.size(); i += 2)
                item.points.push_back({r.coords[i], r.coords[i + 1], r.reals[1]});
            const auto number = static_cast<std::int32_t>(&r - m.records.data()) + 1;
            if (double radius = 0.0; c.PlineGetRadius(number, radius) == de::kOk)
                item.radii.push_back(radius);
            break;
        }
        case de::kSet:
            for (std::size_t i = 0; i < r.elements.size(); ++i) {
                const auto p = PointOf(c, r.elements[i]);
                if (r.elements[i] >= 0) {
                    item.points.push_back(p);
                    continue;
                }
                const auto& from = item.points.back();
                const auto to = PointOf(c, r.elements[i + 1]);
                const double cross = (to[0] - from[0]) * (p[1] - from[1]) - (to[1] - from[1]) * (p[0] - from[0]);
                item.radii.push_back((cross < 0 ? 1.0 : -1.0) * std::hypot(p[0] - from[0], p[1] - from[1]));
            }
            break;
        default: continue;
        }
        items.push_back(std::move(item));
    }
    std::stable_sort(items.begin(), items.end(), [](const HeldItem& a, const HeldItem& b) {
        return std::tie(a.kind, a.text, a.points) < std::tie(b.kind, b.text, b.points);
    });
    return items;
}

void ExpectSameHoldings(const std::vector<HeldItem>& got, const std::vector<HeldItem>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("item " + std::to_string(i) + " kind " + std::to_string(want[i].kind) + " " + want[i].text);
        EXPECT_EQ(got[i].kind, want[i].kind);
        EXPECT_EQ(got[i].text, want[i].text);
        EXPECT_EQ(got[i].layer, want[i].layer);
        ASSERT_EQ(got[i].points.size(), want[i].points.size());
        for (std::size_t k = 0; k < got[i].points.size(); ++k) {
            for (std::size_t axis = 0; axis < 3; ++axis)
                EXPECT_NEAR(got[i].points[k][axis], want[i].points[k][axis], 1e-9) << "point " << k << " axis " << axis;
        }
        ASSERT_EQ(got[i].radii.size(), want[i].radii.size());
        for (std::size_t k = 0; k < got[i].radii.size(); ++k)
            EXPECT_NEAR(got[i].radii[k], want[i].radii[k], 1e-9) << "arc " << k;
    }
}

std::map<std::string, std::int32_t> LayerVisibility(const de::Context& c)
{
    std::map<std::string, std::int32_t> out;
    for (const de::Layer& layer : c.Model().layers)
        out[layer.name] = layer.values[de::kLayerVisible];
    return out;
}

TEST(DxfRoundTrip, EzdxfFilesOfEveryVersionKeepWhatTheyHold)
{
    const std::string python = PythonWithEzdxf();
    ASSERT_FALSE(python.empty()) << kEzdxfMissing;
    ExchangeFolder folder;
    ASSERT_EQ(RunEzdxf(python, folder, kRoundTripScript, folder.File("")), "");

    // An arc from (0, 0) to (10, 0) bulging 0.5 (counter-clockwise: centre
    // left of travel, a negative radius).
    const double routeRadius = RadiusFromBulge(10.0, 0.5);
    const std::string audit = R"(import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
print("errors", len(doc.audit().errors))
for layer in doc.layers:
    print("layer", layer.dxf.name, "off" if layer.is_off() else "on")
msp = doc.modelspace()
print("elevations", " ".join(sorted("%g" % p.dxf.elevation for p in msp.query("LWPOLYLINE"))))
print("lines", " ".join("%g:%g" % (l.dxf.start.z, l.dxf.end.z) for l in msp.query("LINE")))
print("circles", " ".join("%g" % c.dxf.center.z for c in msp.query("CIRCLE")))
)";
    for (const char* page : {"1252", "65001"}) {
        AnsiCodePage codePage(page);
        const std::string text = win::Utf8ToAnsi(kRoundTripTextUtf8);
        // Sorted as WhatItHolds sorts: kind, then text, then points.
        const std::vector<HeldItem> expected = {
            {de::kPoint, "", "HIDDEN", {{1, 2, 3}}, {}},
            {de::kPline, "", "0", {{0, -20, 3}, {5, -20, 3}}, {}},
            {de::kPline, "", "0", {{30, 30, 2}}, {1.5}},
            {de::kText, text, "SURVEYLINES", {{1, 1, 0.5}}, {}},
            {de::kSet, "", "0", {{0, -10, -12.5}, {5, -10, -12.5}}, {}},
            {de::kSet, "", "0", {{0, 20, 7.5}, {10, 20, 7.5}, {20, 25, 7.5}}, {}},
            {de::kSet, "", "0", {{0, 30, 1.0}, {10, 30, 2.5}, {20, 35, -3.0}}, {}},
            {de::kSet, "", "0", {{25, 20, 4}, {20, 25, 4}}, {-5.0}},
            {de::kSet, "ROUTE", "SURVEYLINES", {{0, 0, 5.25}, {10, 0, 5.25}, {10, 10, 5.25}}, {routeRadius}},
            {de::kBlock, "MARK", "0", {{7, 8, 0.5}}, {}},
        };
        for (const char* version : kRoundTripVersions) {
            SCOPED_TRACE(std::string(version) + " with the code page " + page);
            LogCapture log;
            de::Context first;
            ASSERT_EQ(cx::DwgIn(first, 1, 0, folder.File(std::string("fixture_") + version + ".dxf")), de::kOk);
            ExpectSameHoldings(WhatItHolds(first), expected);
            const auto visibility = LayerVisibility(first);
            EXPECT_EQ(visibility.at("HIDDEN"), 0);
            EXPECT_EQ(visibility.at("SURVEYLINES"), 1);
            EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), "[W] DXF import skipped 2 paper-space entities"),
                      1)
                << ::testing::PrintToString(log.lines);

            const std::string out = folder.File(std::string("out_") + version + ".dxf");
            std::int32_t value = 0;
            ASSERT_EQ(first.SelectByView(0, de::kEveryKindMask, 0, 3, 0), de::kOk);
            ASSERT_EQ(cx::DwgOut(first, 1, 0, 0, out, value), de::kOk);
            const std::string report = RunEzdxf(python, folder, audit, out);
            EXPECT_NE(report.find("errors 0\n"), std::string::npos) << report;
            EXPECT_NE(report.find("layer HIDDEN off\n"), std::string::npos) << report;
            EXPECT_NE(report.find("layer SURVEYLINES on\n"), std::string::npos) << report;
            EXPECT_NE(report.find("elevations -12.5 1 4 5.25 7.5\nlines 3:3\ncircles 2\n"), std::string::npos)
                << report;

            de::Context second;
            ASSERT_EQ(cx::DwgIn(second, 1, 0, out), de::kOk);
            ExpectSameHoldings(WhatItHolds(second), WhatItHolds(first));
            EXPECT_EQ(LayerVisibility(second), visibility);
        }
    }
}

// ---- What a model-space record gets is its own -------------------------------------

// A DXF file of group pairs.
class DxfPairs
{
public:
    DxfPairs& operator()(int code, const std::string& value)
    {
        m_text += std::to_string(code) + "\n" + value + "\n";
        return *this;
    }
    DxfPairs& operator+=(const DxfPairs& more)
    {
        m_text += more.m_text;
        return *this;
    }
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
};

// Our XDATA of a name and three heights no model-space record may get.
DxfPairs StrayXdata()
{
    return DxfPairs()(1001, "VYK")(1000, "STRAY")(1040, "111")(1040, "222")(1040, "333");
}

// An MTEXT of a 260-byte note in a chunk and a line of its own, with our XDATA.
DxfPairs NoteMText(const std::string& where)
{
    DxfPairs mtext;
    mtext(0, "MTEXT")(8, "0");
    if (where == "paper")
        mtext(67, "1");
    mtext(10, "0")(20, "0")(30, "0")(40, "1")(3, std::string(250, 'N'))(1, "NOTE END");
    mtext += StrayXdata();
    return mtext;
}

// dxflib hands an entity's XDATA and MTEXT chunks over before the call for
// it, also for what the import does not keep: a BLOCK's entities, a paper
// layout's (the first's have group 67, the others' lie in blocks), a kind
// dxflib has no call for (MLINE), one the import skips (SPLINE), a table entry
// (LAYER). Each of these, with our XDATA and long MTEXTs, comes before each
// kind of model-space entity the import keeps: the records made have no name,
// the heights of their own entity, and the text of their own MTEXT. Before,
// a model-space entity got the name and heights of the one before it, and an
// MTEXT the chunks of every MTEXT since the last it took.
TEST(DxfImport, ModelSpaceRecordsGetOnlyTheirOwnXdataAndMTextChunks)
{
    struct Before
    {
        const char* name;
        DxfPairs layers, blocks, entities;
    };
    std::vector<Before> befores;
    const auto block = [](const std::string& name, const DxfPairs& holding) {
        DxfPairs b;
        b(0, "BLOCK")(8, "0")(2, name)(70, "0")(10, "0")(20, "0")(30, "0")(3, name);
        b += holding;
        b(0, "ENDBLK")(8, "0");
        return b;
    };
    {
        DxfPairs lwpolyline;
        lwpolyline(0, "LWPOLYLINE")(8, "0")(90, "3")(70, "0")(10, "0")(20, "0")(10, "1")(20, "0")(10, "1")(20, "1");
        lwpolyline += StrayXdata();
        DxfPairs point;
        point(0, "POINT")(8, "0")(10, "1")(20, "1")(30, "0");
        point += StrayXdata();
        DxfPairs holding = lwpolyline;
        holding += point;
        holding += NoteMText("block");
        befores.push_back({"a BLOCK of an LWPOLYLINE, a POINT and an MTEXT", {}, block("TITLE", holding), {}});
        befores.push_back({"two BLOCKs of MTEXTs", {}, [&] {
                               DxfPairs two = block("A", NoteMText("block"));
                               two += block("B", NoteMText("block"));
                               return two;
                           }(),
                           {}});
        befores.push_back({"a second paper layout's MTEXT", {}, block("*Paper_Space0", NoteMText("block")), {}});
    }
    befores.push_back({"a paper-space MTEXT", {}, {}, NoteMText("paper")});
    {
        DxfPairs mline;
        mline(0, "MLINE")(8, "0")(2, "STANDARD")(72, "0")(73, "0");
        mline += StrayXdata();
        befores.push_back({"an MLINE", {}, {}, mline});
        DxfPairs spline;
        spline(0, "SPLINE")(8, "0")(70, "8")(71, "3")(72, "0")(73, "0")(74, "0");
        spline += StrayXdata();
        befores.push_back({"a SPLINE", {}, {}, spline});
        DxfPairs layer;
        layer(0, "LAYER")(2, "L1")(70, "0")(62, "7")(6, "CONTINUOUS");
        layer += StrayXdata();
        befores.push_back({"a LAYER table entry", layer, {}, {}});
    }

    // Model-space entities at height 5, and the text of the MTEXT and TEXT.
    const std::string kOwnText = "Survey line A";
    const auto model = [](const char* kind) { return std::move(DxfPairs()(0, kind)(8, "0")); };
    const struct
    {
        const char* name;
        DxfPairs entity;
    } afters[] = {
        {"POINT", model("POINT")(10, "1")(20, "2")(30, "5")},
        {"LINE", model("LINE")(10, "0")(20, "0")(30, "5")(11, "3")(21, "4")(31, "5")},
        {"ARC", model("ARC")(10, "0")(20, "0")(30, "5")(40, "2")(50, "0")(51, "90")},
        {"CIRCLE", model("CIRCLE")(10, "0")(20, "0")(30, "5")(40, "2")},
        {"TEXT", model("TEXT")(10, "0")(20, "0")(30, "5")(40, "1")(1, kOwnText)},
        {"MTEXT", model("MTEXT")(10, "0")(20, "0")(30, "5")(40, "1")(1, kOwnText)},
        {"INSERT", model("INSERT")(2, "TITLE")(10, "0")(20, "0")(30, "5")},
        {"LWPOLYLINE", model("LWPOLYLINE")(90, "3")(70, "0")(38, "5")(10, "0")(20, "0")(10, "1")(20, "0")(10, "1")(
                           20, "1")},
        {"POLYLINE", model("POLYLINE")(66, "1")(10, "0")(20, "0")(30, "5")(70, "0")(0, "VERTEX")(8, "0")(10, "0")(
                         20, "0")(30, "5")(0, "VERTEX")(8, "0")(10, "1")(20, "0")(30, "5")(0, "SEQEND")(8, "0")},
    };
    for (const Before& before : befores) {
        for (const auto& after : afters) {
            SCOPED_TRACE(std::string(before.name) + ", then a " + after.name);
            DxfPairs file;
            file(0, "SECTION")(2, "TABLES")(0, "TABLE")(2, "LAYER")(70, "1");
            file += before.layers;
            file(0, "ENDTAB")(0, "ENDSEC")(0, "SECTION")(2, "BLOCKS");
            file += before.blocks;
            file(0, "ENDSEC")(0, "SECTION")(2, "ENTITIES");
            file += before.entities;
            file += after.entity;
            file(0, "ENDSEC")(0, "EOF");
            de::Context c;
            ASSERT_EQ(cx::ImportDxfBytes(c, 0, file.Text()), de::kOk);
            std::size_t made = 0;
            for (const de::Record& r : c.Model().records) {
                if (r.kind == de::kDeleted)
                    continue;
                ++made;
                EXPECT_EQ(r.name, r.kind == de::kPoint && r.name == "RP" ? "RP" : "") << "record kind " << r.kind;
                if (r.kind == de::kText)
                    EXPECT_EQ(r.text, kOwnText);
                if (r.kind == de::kPoint)
                    EXPECT_EQ(r.coords[2], 5.0) << "point " << r.pointNumber;
            }
            EXPECT_GT(made, 0u);
        }
    }
}

// A CIRCLE of no radius is skipped and said so in the skipped line, and the
// rest of the drawing is read; one inside a block is neither made nor counted.
// Before, its refusal refused the whole drawing with no line.
TEST(DxfImport, CirclesWithoutARadiusAreSkippedAndCounted)
{
    DxfPairs file;
    file(0, "SECTION")(2, "BLOCKS")(0, "BLOCK")(8, "0")(2, "B")(70, "0")(10, "0")(20, "0")(30, "0")(3, "B");
    file(0, "CIRCLE")(8, "0")(10, "0")(20, "0")(30, "0")(40, "0")(0, "ENDBLK")(8, "0")(0, "ENDSEC");
    file(0, "SECTION")(2, "ENTITIES")(0, "POINT")(8, "0")(10, "1")(20, "2")(30, "3");
    for (const char* radius : {"0", "-0", "-2", "2.5", "nan"})
        file(0, "CIRCLE")(8, "0")(10, "4")(20, "5")(30, "0")(40, radius);
    file(0, "LINE")(8, "0")(10, "0")(20, "0")(30, "0")(11, "1")(21, "1")(31, "0");
    file(0, "ENDSEC")(0, "EOF");
    LogCapture log;
    de::Context c;
    ASSERT_EQ(cx::ImportDxfBytes(c, 0, file.Text()), de::kOk);
    EXPECT_EQ(RecordsOfKind(c, de::kPoint).size(), 1u);
    const auto plines = RecordsOfKind(c, de::kPline);
    ASSERT_EQ(plines.size(), 2u);
    double radius = 0;
    ASSERT_EQ(c.PlineGetRadius(plines[0], radius), de::kOk);
    EXPECT_EQ(radius, 2.5);
    EXPECT_EQ(log.lines, std::vector<std::string>{"[W] DXF import skipped 4 degenerate CIRCLE entities"});
}

std::string HexDecoded(const std::string& hex)
{
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// An MTEXT's content comes in as its plain text, as ezdxf's plain_mtext reads
// it: codes of fonts, heights, widths, colours, strokes, alignment, oblique,
// tracking, paragraphs and groups go; "\\", "\{", "\}" are those characters,
// "\P" and "\N" end a line, "\~" is a blank, a stack is its parts. Each row
// is checked against ezdxf (after the "\U+XXXX" of the file are decoded, as
// ezdxf reads an R2000 file), except where ezdxf is not what a reader of the
// drawing should get: a line end at the end of the text, which it drops; a
// stack of a "^" without a blank, which its caret decoding turns into
// another character; a tab, which it turns into four blanks. Before, the
// codes were kept in the text and "\\P" read as a backslash and a line end.
TEST(DxfImport, MTextComesInAsItsPlainText)
{
    const std::string python = PythonWithEzdxf();
    ASSERT_FALSE(python.empty()) << kEzdxfMissing;
    const struct
    {
        std::string content;
        std::string plain; // UTF-8
        bool asEzdxf;
    } rows[] = {
        {R"({\fArial|b1|i0|c0|p34;Benchmark} BM1\PH=12.5)", "Benchmark BM1\nH=12.5", true},
        {R"(C:\\data\\Pits)", R"(C:\data\Pits)", true},
        {R"(\\P is no break, \\\P is)", "\\P is no break, \\\n is", true},
        {R"(a\{b\}c {d}{{e}})", "a{b}c de", true},
        {R"(\H2.5;big\H1.5x;\H3x;\H+.5;x)", "big+.5;x", true}, // "+." is no number
        {R"(\W0.8;w\W2x;\T1.5;t\T-2e1;\Q15;q\Q-7.5;r)", "wtqr", true},
        {R"(\C1;red\c16711680;rgb\C;c\C256x)", "redrgbcx", true},
        {R"(\Lunder\l \Oover\o \Kstrike\k)", "under over strike", true},
        {R"(\A1;mid\A0bottom\A2;top)", "midbottomtop", true},
        {R"(\pi2,l3,t4;para\pxqc;centred)", "paracentred", true},
        {R"(\S1/2; \S3#4; \S+0.1^ -0.1; \S1\/2\;3;)", "1/2 3#4 +0.1^-0.1 1/2;3", true},
        {R"(non\~breaking\Xwrap\Nnext column)", "non breakingwrap\nnext column", true},
        {R"(\fTimes New Roman|b0|i1;italic\F;end)", "italicend", true},
        {R"(unknown \Z code \)", "unknown \\Z code \\", false},
        {R"(caf\U+00E9 \U+0141\U+20AC)", "caf\xC3\xA9 \xC5\x81\xE2\x82\xAC", true},
        {R"(unclosed \fArial|b1 and the rest)", "unclosed ", true},
        {R"(last line\P)", "last line\n", false},
        {R"(\S1^2;)", "1^2", false},
        {"a\tb", "a\tb", false},
    };
    ExchangeFolder folder;
    {
        std::ofstream contents(folder.File("contents.txt"), std::ios::binary);
        for (const auto& row : rows)
            contents << row.content << "\n";
    }
    const std::string script = R"py(import re, sys
from ezdxf.tools.text import plain_mtext
for line in open(sys.argv[1], encoding="latin-1").read().split("\n")[:-1]:
    line = re.sub(r"\\U\+([0-9A-Fa-f]{4})", lambda g: chr(int(g.group(1), 16)), line)
    print(plain_mtext(line).encode("utf-8").hex())
)py";
    std::istringstream ezdxf(RunEzdxf(python, folder, script, folder.File("contents.txt")));
    AnsiCodePage page("65001");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.content);
        std::string hex;
        ASSERT_TRUE(std::getline(ezdxf, hex));
        if (row.asEzdxf)
            EXPECT_EQ(HexDecoded(hex), row.plain) << "ezdxf";
        else
            EXPECT_NE(HexDecoded(hex), row.plain) << "ezdxf";
        DxfPairs file;
        file(0, "SECTION")(2, "ENTITIES")(0, "MTEXT")(8, "0")(10, "0")(20, "0")(40, "1")(1, row.content);
        file(0, "ENDSEC")(0, "EOF");
        de::Context c;
        ASSERT_EQ(cx::ImportDxfBytes(c, 0, file.Text()), de::kOk);
        const auto texts = RecordsOfKind(c, de::kText);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(RecordOf(c, texts[0]).text, row.plain);
    }
}

// An INSERT's three scales travel, read back by our import and by ezdxf.
// dxflib's writer wrote 1 for Z, and no scale at all when X and Y were 1.
TEST(DxfExport, InsertScalesTravelAllThree)
{
    const std::string python = PythonWithEzdxf();
    ASSERT_FALSE(python.empty()) << kEzdxfMissing;
    const std::array<double, 3> scales[] = {{2, 3, 4}, {1, 1, 4}, {1, 1, 1}, {-1, 2.5, 0.5}, {2, 2, 2}, {1, 4, 1}};
    ExchangeFolder folder;
    de::Context c;
    for (const auto& s : scales) {
        std::int32_t record = 0;
        const std::array<double, 9> reals{1, 2, 3, s[0], s[1], s[2], 30, 0, 0};
        ASSERT_EQ(c.NewBlockInsert(0, "MARK", 0, 0, {}, reals, record), de::kOk);
    }
    ASSERT_EQ(c.SelectByView(0, de::kEveryKindMask, 0, 3, 0), de::kOk);
    const std::string out = folder.File("inserts.dxf");
    std::int32_t value = -1;
    ASSERT_EQ(cx::DwgOut(c, 1, 0, 0, out, value), de::kOk);

    de::Context back;
    ASSERT_EQ(cx::DwgIn(back, 1, 0, out), de::kOk);
    const auto inserts = RecordsOfKind(back, de::kBlock);
    ASSERT_EQ(inserts.size(), std::size(scales));
    const std::string report = RunEzdxf(python, folder, R"py(import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
for i in doc.modelspace().query("INSERT"):
    print("%g %g %g %g" % (i.dxf.xscale, i.dxf.yscale, i.dxf.zscale, i.dxf.rotation))
)py",
                                        out);
    std::istringstream ezdxf(report);
    for (std::size_t i = 0; i < std::size(scales); ++i) {
        const auto& s = scales[i];
        SCOPED_TRACE(::testing::PrintToString(s));
        const de::Record& r = RecordOf(back, inserts[i]);
        EXPECT_EQ((std::array<double, 3>{r.reals[3], r.reals[4], r.reals[5]}), s);
        double x = 0, y = 0, z = 0, rotation = 0;
        ASSERT_TRUE(ezdxf >> x >> y >> z >> rotation) << report;
        EXPECT_EQ((std::array<double, 3>{x, y, z}), s) << "ezdxf";
        EXPECT_EQ(rotation, 30.0) << "ezdxf";
    }
}

// With the ANSI code page UTF-8, a character beyond U+FFFF goes as the two
// "\U+XXXX" of its UTF-16 pair, in a TEXT and in an MTEXT, and comes back
// itself, to our import and to ezdxf. Before, it went as its low 16 bits:
// another character. Half a pair alone in a file is no character: it is
// kept as written, and what follows it is read as ever.
TEST(DxfExchange, CharactersBeyondU_FFFFTravelAsTheirUtf16Pair)
{
    const std::string python = PythonWithEzdxf();
    ASSERT_FALSE(python.empty()) << kEzdxfMissing;
    AnsiCodePage page("65001");
    const std::string pin = "\xF0\x9F\x93\x8D", kanji = "\xF0\xA0\xAE\xB7"; // U+1F4CD, U+20BB7
    std::string mtext;
    for (int i = 0; i < 200; ++i)
        mtext += pin + " line " + kanji + "B\n";
    const std::string texts[] = {pin + " mark " + kanji + "B", mtext};
    ExchangeFolder folder;
    de::Context c;
    for (const std::string& text : texts) {
        std::int32_t record = 0;
        ASSERT_EQ(c.NewTextRec(0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<std::int32_t>(text.size()),
                               text, record),
                  de::kOk);
    }
    ASSERT_EQ(c.SelectByView(0, de::kEveryKindMask, 0, 3, 0), de::kOk);
    const std::string out = folder.File("wide.dxf");
    std::int32_t value = -1;
    ASSERT_EQ(cx::DwgOut(c, 1, 0, 0, out, value), de::kOk);
    EXPECT_NE(ReadWhole(out).find("\\U+D83D\\U+DCCD mark \\U+D842\\U+DFB7B\n"), std::string::npos);

    de::Context back;
    ASSERT_EQ(cx::DwgIn(back, 1, 0, out), de::kOk);
    const auto read = RecordsOfKind(back, de::kText);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(RecordOf(back, read[0]).text, texts[0]);
    EXPECT_TRUE(RecordOf(back, read[1]).text == texts[1]);

    // ezdxf keeps the escapes of an R2000 file; decoded, the pairs join.
    const std::string report = RunEzdxf(python, folder, R"py(import re, sys, ezdxf
from ezdxf.tools.text import plain_mtext
def decoded(text):
    units = re.sub(r"\\U\+([0-9A-Fa-f]{4})", lambda g: chr(int(g.group(1), 16)), text)
    return units.encode("utf-16", "surrogatepass").decode("utf-16")
msp = ezdxf.readfile(sys.argv[1]).modelspace()
for e in msp.query("TEXT"):
    print(decoded(e.dxf.text).encode("utf-8").hex())
for e in msp.query("MTEXT"):
    print(plain_mtext(decoded(e.text)).encode("utf-8").hex())
)py",
                                        out);
    std::istringstream ezdxf(report);
    std::string hex;
    ASSERT_TRUE(std::getline(ezdxf, hex)) << report;
    EXPECT_EQ(HexDecoded(hex), texts[0]) << "ezdxf";
    ASSERT_TRUE(std::getline(ezdxf, hex)) << report;
    // ezdxf drops the line end at the end.
    EXPECT_TRUE(HexDecoded(hex) + "\n" == texts[1]) << "ezdxf";

    const struct
    {
        std::string dxfText;
        std::string utf8;
    } halves[] = {
        {"\\U+D83D\\U+DCCD", pin},
        {"a\\U+D83D", "a\\U+D83D"},
        {"\\U+DCCDb", "\\U+DCCDb"},
        {"\\U+D83D\\U+0041", "\\U+D83DA"},
        {"\\U+D83D\\U+D83D\\U+DCCD", "\\U+D83D" + pin},
        {"\\U+DCCD\\U+D83D", "\\U+DCCD\\U+D83D"},
        {"\\U+D83D\\U+DC", "\\U+D83D\\U+DC"},
    };
    for (const auto& half : halves) {
        SCOPED_TRACE(half.dxfText);
        de::Context d;
        ASSERT_EQ(cx::ImportDxfBytes(d, 0, SmallR12(half.dxfText)), de::kOk);
        const auto one = RecordsOfKind(d, de::kText);
        ASSERT_EQ(one.size(), 1u);
        EXPECT_EQ(RecordOf(d, one[0]).text, half.utf8);
    }
}

} // namespace
