// Generated drawings, written by ezdxf, of every kind the import keeps or
// skips, in model space, in blocks, in paper space and in other layouts, with
// our XDATA here and there. What the import makes of each is held against
// what ezdxf reads from its model space, mapped kind by kind as the import
// maps them (data/model_space_table.py); the export of that is read back by
// ezdxf and by the import, and must give the same again.
#include "cad/exchange/cad_exchange.h"
#include "cad/exchange/tests/exchange_test_support.h"
#include "platform/win/codepage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace de = Vyk::drawing_engine;
namespace cx = Vyk::cad_exchange;
using namespace exchange_test_support;

// A row's drawing is made from its seed alone: "model_space_table.py
// generate SEED 1 FOLDER" makes it again.
constexpr int kFirstSeed = 14100;
constexpr int kDrawings = 300;

// A record as the table compares it: texts in UTF-8, the numbers in the order
// model_space_table.py gives them for each kind.
struct TableRecord
{
    std::string kind;
    std::string layer;
    std::string name;
    std::string text;
    std::vector<double> numbers;
};

struct TableReading
{
    std::vector<TableRecord> records;
    std::map<std::string, int> skipped;
    std::vector<std::string> otherLines; // of the exchange log
};

std::string FromHex(const std::string& hex)
{
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');)
        fields.push_back(field);
    return fields;
}

std::optional<TableReading> ReadWant(const std::string& path)
{
    std::istringstream in(ReadWhole(path));
    TableReading want;
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> f = Fields(line);
        if (f.size() == 3 && f[0] == "skip") {
            want.skipped[f[1]] = std::stoi(f[2]);
            continue;
        }
        if (f.size() < 4)
            return std::nullopt;
        TableRecord r{f[0], FromHex(f[1]), FromHex(f[2]), FromHex(f[3]), {}};
        std::istringstream numbers(f.size() > 4 ? f[4] : "");
        for (double v = 0; numbers >> v;)
            r.numbers.push_back(v);
        want.records.push_back(std::move(r));
    }
    return want;
}

// What the import made: each record but the points of SETs, which are listed
// in their SET (c x y z, c 1 for a radius point), and the log's lines.
TableReading Made(const de::Context& c, const std::vector<std::string>& log)
{
    const de::ProjectModel& m = c.Model();
    std::map<std::int32_t, int> inSets;
    for (const de::Record& r : m.records) {
        if (r.kind == de::kSet) {
            for (const std::int32_t e : r.elements)
                ++inSets[std::abs(e)];
        }
    }
    TableReading made;
    for (std::size_t i = 0; i < m.records.size(); ++i) {
        const de::Record& r = m.records[i];
        if (r.kind == de::kDeleted || (r.kind == de::kPoint && inSets.count(r.pointNumber)))
            continue;
        TableRecord t{"kind " + std::to_string(r.kind),
                      win::AnsiToUtf8(m.layers[static_cast<std::size_t>(r.layer)].name),
                      win::AnsiToUtf8(r.name),
                      win::AnsiToUtf8(r.text),
                      {}};
        const auto number = static_cast<std::int32_t>(i) + 1;
        switch (r.kind) {
        case de::kPoint: t.kind = "POINT", t.numbers = r.coords; break;
        case de::kPline:
            t.numbers = r.coords;
            if (double radius = 0; c.PlineGetRadius(number, radius) == de::kOk)
                t.kind = "CIRCLE", t.numbers.push_back(radius);
            else
                t.kind = r.coords.size() == 4 ? "LINE" : "PLINE";
            t.numbers.push_back(r.reals[1]);
            break;
        case de::kSet:
            t.kind = "SET";
            for (const std::int32_t e : r.elements) {
                double x = 0, y = 0, z = 0;
                c.GetPtXyz(std::abs(e), x, y, z);
                // A point in two SETs, or in one twice, is not what a drawing holds.
                const bool shared = inSets[std::abs(e)] > 1;
                t.numbers.insert(t.numbers.end(), {e < 0 ? 1.0 : shared ? -1.0 : 0.0, x, y, z});
            }
            break;
        case de::kText: t.kind = "TEXT", t.numbers.assign(r.reals.begin(), r.reals.begin() + 5); break;
        case de::kBlock: t.kind = "INSERT", t.numbers.assign(r.reals.begin(), r.reals.begin() + 7); break;
        default: break;
        }
        made.records.push_back(std::move(t));
    }
    // "[W] DXF import skipped <count> <kind> entities"
    const std::string said = "[W] DXF import skipped ", entities = " entities";
    for (const std::string& line : log) {
        const bool skipped = line.rfind(said, 0) == 0 && line.size() > said.size() + entities.size() &&
                             line.compare(line.size() - entities.size(), entities.size(), entities) == 0;
        std::istringstream counted(skipped ? line.substr(said.size(), line.size() - said.size() - entities.size())
                                           : "");
        int count = 0;
        std::string kind;
        if (counted >> count && counted.get() == ' ' && std::getline(counted, kind) && !kind.empty())
            made.skipped[kind] += count;
        else
            made.otherLines.push_back(line);
    }
    return made;
}

// Rotations, in degrees, compare within a turn.
bool IsRotation(const TableRecord& r, std::size_t i)
{
    return (r.kind == "TEXT" && i == 4) || (r.kind == "INSERT" && i == 6);
}

bool Near(double got, double want, bool rotation)
{
    double d = std::abs(got - want);
    if (rotation)
        d = std::min(d, std::abs(360.0 - d));
    return d <= 1e-6 + 1e-11 * std::abs(want);
}

std::string Quoted(const std::string& text)
{
    std::string out = "\"";
    for (const char ch : text)
        out += ch == '\n' ? std::string("\\n") : std::string(1, ch);
    return out + "\"";
}

std::string Numbers(const std::vector<double>& numbers)
{
    std::ostringstream out;
    out.precision(17);
    for (std::size_t i = 0; i < numbers.size(); ++i)
        out << (i ? " " : "") << numbers[i];
    return out.str();
}

// The first way the import's reading differs from the wanted one; empty when
// none does.
std::string FirstDifference(const TableReading& got, const TableReading& want)
{
    for (std::size_t i = 0; i < std::max(got.records.size(), want.records.size()); ++i) {
        const std::string at = "record " + std::to_string(i + 1) + " of the model space: ";
        if (i >= got.records.size())
            return at + "none made, where " + want.records[i].kind + " on " + want.records[i].layer + " is wanted";
        const TableRecord& g = got.records[i];
        if (i >= want.records.size())
            return at + g.kind + " on " + g.layer + " named " + Quoted(g.name) + " text " + Quoted(g.text) +
                   " made, where none is wanted";
        const TableRecord& w = want.records[i];
        if (g.kind != w.kind)
            return at + "a " + g.kind + " where a " + w.kind + " is wanted";
        const std::string what = at + w.kind + " ";
        if (g.layer != w.layer)
            return what + "on layer " + Quoted(g.layer) + ", wanted " + Quoted(w.layer);
        if (g.name != w.name)
            return what + "named " + Quoted(g.name) + ", wanted " + Quoted(w.name);
        if (g.text != w.text)
            return what + "text " + Quoted(g.text) + ", wanted " + Quoted(w.text);
        for (std::size_t k = 0; k < std::max(g.numbers.size(), w.numbers.size()); ++k) {
            if (k >= g.numbers.size() || k >= w.numbers.size() || !Near(g.numbers[k], w.numbers[k], IsRotation(w, k)))
                return what + "numbers " + Numbers(g.numbers) + ", wanted " + Numbers(w.numbers) +
                       " (first differing: number " + std::to_string(k + 1) + ")";
        }
    }
    if (got.skipped != want.skipped) {
        std::string text = "skipped";
        for (const auto& [kind, count] : got.skipped)
            text += " " + std::to_string(count) + " " + kind;
        text += ", wanted";
        for (const auto& [kind, count] : want.skipped)
            text += " " + std::to_string(count) + " " + kind;
        return text;
    }
    if (!got.otherLines.empty())
        return "the log says " + Quoted(got.otherLines.front());
    return {};
}

struct TableRow
{
    int seed;
    std::string drawing;
    std::string exported;
    TableReading read; // what the import made of the drawing
};

std::string Drawing(const ExchangeFolder& folder, int seed, const char* kind)
{
    return folder.File(std::string(kind) + "_" + std::to_string(seed) + ".dxf");
}

std::string WantOf(const std::string& dxf)
{
    return dxf.substr(0, dxf.size() - 4) + ".want";
}

// Texts of any plane of Unicode survive only in UTF-8: the table runs with it
// as the ANSI code page.
TEST(DxfModelSpaceTable, EveryRecordIsWhatEzdxfReadsFromTheModelSpaceAndTravelsBack)
{
    const std::string python = PythonWithEzdxf();
    ASSERT_FALSE(python.empty()) << kEzdxfMissing;
    AnsiCodePage codePage("65001");
    ExchangeFolder folder;
    const std::string script = ReadWhole(ExchangeData("model_space_table.py"));
    ASSERT_EQ(
        RunEzdxf(python, folder, script,
                 "generate " + std::to_string(kFirstSeed) + " " + std::to_string(kDrawings) + " " + folder.File("")),
        "");

    std::vector<TableRow> exported;
    int failed = 0;
    const auto fail = [&failed](int seed, const std::string& step, const std::string& difference) {
        ++failed;
        ADD_FAILURE() << "drawing of seed " << seed << ", " << step << ": " << difference;
    };
    for (int seed = kFirstSeed; seed < kFirstSeed + kDrawings; ++seed) {
        TableRow row{seed, Drawing(folder, seed, "drawing"), Drawing(folder, seed, "exported"), {}};
        const auto want = ReadWant(WantOf(row.drawing));
        ASSERT_TRUE(want) << "seed " << seed << ": " << ReadWhole(WantOf(row.drawing));
        LogCapture log;
        de::Context c;
        if (const std::int32_t status = cx::DwgIn(c, 1, 0, row.drawing); status != de::kOk) {
            fail(seed, "import", "status " + std::to_string(status) + (log.lines.empty() ? "" : ", " + log.lines[0]));
            continue;
        }
        row.read = Made(c, log.lines);
        if (const std::string difference = FirstDifference(row.read, *want); !difference.empty()) {
            fail(seed, "import", difference);
            continue;
        }
        log.lines.clear();
        std::int32_t value = 0;
        ASSERT_EQ(c.SelectByView(0, de::kEveryKindMask, 0, 3, 0), de::kOk);
        if (const std::int32_t status = cx::DwgOut(c, 1, 0, 0, row.exported, value); status != de::kOk) {
            // A record the export cannot write is named, with the status.
            const bool named = !log.lines.empty() && log.lines[0].rfind("[E] DXF export: record ", 0) == 0 &&
                               std::atoi(log.lines[0].c_str() + 23) > 0;
            if (!named)
                fail(seed, "export", "status " + std::to_string(status) + " naming no record");
            continue;
        }
        exported.push_back(std::move(row));
    }

    std::string files;
    for (const TableRow& row : exported)
        files += " " + row.exported;
    if (!exported.empty())
        ASSERT_EQ(RunEzdxf(python, folder, script, "expect" + files), "");
    for (const TableRow& row : exported) {
        // What was read, without what the drawing held and the import skipped.
        TableReading again = row.read;
        again.skipped.clear();
        const auto ezdxf = ReadWant(WantOf(row.exported));
        ASSERT_TRUE(ezdxf) << "seed " << row.seed;
        if (const std::string difference = FirstDifference(*ezdxf, again); !difference.empty())
            fail(row.seed, "the export as ezdxf reads it", difference);
        LogCapture log;
        de::Context d;
        if (const std::int32_t status = cx::DwgIn(d, 1, 0, row.exported); status != de::kOk)
            fail(row.seed, "import of the export", "status " + std::to_string(status));
        else if (const std::string difference = FirstDifference(Made(d, log.lines), again); !difference.empty())
            fail(row.seed, "import of the export", difference);
    }
    EXPECT_EQ(failed, 0) << "of " << kDrawings << " drawings";
}

} // namespace
