// WKT text on one thread: tokenizing a 1 MiB text of a thousand PROJCS
// texts beside counting its opening brackets (the least any reader does with
// every byte), parsing one PROJCS of about 1 KB into either tree beside PROJ's
// proj_create of the same text (PROJ builds the whole CRS object, so the
// ratio is a reference only), and printing it compact and laid out.
#include "geo2/wkt/const_wkt_object.h"
#include "geo2/wkt/wkt_object.h"
#include "geo2/wkt/wkt_syntax.h"

#include <benchmark/benchmark.h>
#include <proj.h>

#include <algorithm>
#include <string>

namespace {

namespace geo2 = Vyk::geo2;

// GDAL-style WKT 1 of EPSG 29873 as PROJ 9.1 writes it
// (projinfo -q -o WKT1_GDAL EPSG:29873).
const char kProjcs[] = R"wkt(PROJCS["Timbalai 1948 / RSO Borneo (m)",
    GEOGCS["Timbalai 1948",
        DATUM["Timbalai_1948",
            SPHEROID["Everest 1830 (1967 Definition)",6377298.556,300.8017,
                AUTHORITY["EPSG","7016"]],
            AUTHORITY["EPSG","6298"]],
        PRIMEM["Greenwich",0,
            AUTHORITY["EPSG","8901"]],
        UNIT["degree",0.0174532925199433,
            AUTHORITY["EPSG","9122"]],
        AUTHORITY["EPSG","4298"]],
    PROJECTION["Hotine_Oblique_Mercator_Azimuth_Center"],
    PARAMETER["latitude_of_center",4],
    PARAMETER["longitude_of_center",115],
    PARAMETER["azimuth",53.3158204722222],
    PARAMETER["rectified_grid_angle",53.1301023611111],
    PARAMETER["scale_factor",0.99984],
    PARAMETER["false_easting",590476.87],
    PARAMETER["false_northing",442857.65],
    UNIT["metre",1,
        AUTHORITY["EPSG","9001"]],
    AXIS["Easting",EAST],
    AXIS["Northing",NORTH],
    AUTHORITY["EPSG","29873"]])wkt";

// Built on first use and then shared, so the tokenizer and the bracket count read the very same
// bytes.
const std::string& MebibyteOfProjcs()
{
    static const std::string text = [] {
        std::string all;
        const std::string one = std::string(kProjcs) + "\n";
        // Whole copies are appended until the size reaches 1,048,576 bytes, so the text ends on a
        // complete PROJCS and runs over by less than one copy.
        while (all.size() < (1u << 20))
            all += one;
        return all;
    }();
    return text;
}

void BM_WktTokenize1MiB(benchmark::State& state)
{
    const std::string& text = MebibyteOfProjcs();
    // One tokenizer serves all iterations; only the cutting, and freeing the tokens, is timed.
    geo2::wkt::tokenizer cutter{geo2::wkt::token_type::whitespace};
    for (auto _ : state) {
        auto tokens = cutter.tokenize(text);
        benchmark::DoNotOptimize(tokens.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(text.size()));
}
BENCHMARK(BM_WktTokenize1MiB)->Unit(benchmark::kMillisecond);

void BM_WktCountBrackets1MiB(benchmark::State& state)
{
    const std::string& text = MebibyteOfProjcs();
    for (auto _ : state) {
        // A single pass with no allocation, which gives the floor to hold the tokenizer's bytes
        // per second against.
        auto count = std::count(text.begin(), text.end(), '[');
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(text.size()));
}
BENCHMARK(BM_WktCountBrackets1MiB)->Unit(benchmark::kMillisecond);

void BM_WktParseProjcsTree(benchmark::State& state)
{
    const std::string text = kProjcs;
    for (auto _ : state) {
        // The tree is built and destroyed inside the loop, so the time includes freeing its nodes.
        geo2::wkt_object tree(text);
        benchmark::DoNotOptimize(tree.child_count());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(text.size()));
}
BENCHMARK(BM_WktParseProjcsTree)->Unit(benchmark::kMicrosecond);

void BM_WktParseProjcsReadOnlyTree(benchmark::State& state)
{
    const std::string text = kProjcs;
    for (auto _ : state) {
        // This tree takes a pointer and a length. The text outlives each tree, so it does not
        // matter here whether the tree keeps pointing into it.
        geo2::const_wkt_object tree(text.data(), text.size());
        benchmark::DoNotOptimize(tree.child_count());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(text.size()));
}
BENCHMARK(BM_WktParseProjcsReadOnlyTree)->Unit(benchmark::kMicrosecond);

void BM_WktParseProjcsProjCreate(benchmark::State& state)
{
    // The context is made once outside the loop, so its creation is not charged to the parse.
    PJ_CONTEXT* context = proj_context_create();
    for (auto _ : state) {
        PJ* crs = proj_create(context, kProjcs);
        // A refused text would otherwise time the failure path. Breaking out, rather than
        // returning, still lets the context be destroyed below.
        if (crs == nullptr) {
            state.SkipWithError("proj_create refused the PROJCS text");
            break;
        }
        // Destroying the object within the iteration matches the tree benchmarks, which also pay
        // for their cleanup, and keeps memory from growing.
        proj_destroy(crs);
    }
    proj_context_destroy(context);
}
BENCHMARK(BM_WktParseProjcsProjCreate)->Unit(benchmark::kMicrosecond);

void BM_WktPrintProjcsCompact(benchmark::State& state)
{
    // Parsing is done once before timing, so the loop measures printing alone, including the
    // allocation of the result string.
    const geo2::wkt_object tree(kProjcs);
    for (auto _ : state) {
        std::string text = tree.to_string(false);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_WktPrintProjcsCompact)->Unit(benchmark::kMicrosecond);

void BM_WktPrintProjcsIndented(benchmark::State& state)
{
    // The same tree and loop as the compact case; only the layout flag differs, so the gap between
    // the two is the cost of laying out.
    const geo2::wkt_object tree(kProjcs);
    for (auto _ : state) {
        std::string text = tree.to_string(true);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_WktPrintProjcsIndented)->Unit(benchmark::kMicrosecond);

// wkt::equal on a hostile 1 MB text: 200000 equal siblings L[1] against
// 199999 siblings L[2] followed by one L[1], both ways, beside parsing the
// same text (the target: the comparison under 1 s).
std::string HostileSiblings(const char* leaf, const char* last)
{
    // Each leaf of four characters takes five with its comma, so the text is 2 + 199999 * 5 + 4 +
    // 1 = 1,000,002 bytes long. The last sibling is passed apart because no comma follows it.
    std::string text = "N[";
    for (int i = 0; i < 199999; ++i)
        text += std::string(leaf) + ",";
    return text + last + "]";
}

// A plain pairwise search would pass 199999 L[2] siblings before reaching the match for each L[1],
// some 4 * 10^10 comparisons in all. Both trees are parsed before timing.
void BM_WktEqualHostileSiblings1MB(benchmark::State& state)
{
    const geo2::wkt_object ones(HostileSiblings("L[1]", "L[1]"));
    const geo2::wkt_object others(HostileSiblings("L[2]", "L[1]"));
    for (auto _ : state) {
        const bool forth = geo2::wkt::equal(*ones.child_at(0), *others.child_at(0), false);
        const bool back = geo2::wkt::equal(*others.child_at(0), *ones.child_at(0), false);
        // The expected answers differ by direction: each L[1] of the first tree has an equal in
        // the second, but L[2] has none in the first. Checking both keeps a fast but wrong
        // comparison from passing as a good time.
        if (!forth || back) {
            state.SkipWithError("wrong answer");
            break;
        }
    }
}
BENCHMARK(BM_WktEqualHostileSiblings1MB)->Unit(benchmark::kMillisecond);

void BM_WktParseHostileSiblings1MB(benchmark::State& state)
{
    // Uses the text with the differing last sibling, the same size as the other one. An iteration
    // here parses one text, while one of the comparison benchmark makes two comparisons.
    const std::string text = HostileSiblings("L[2]", "L[1]");
    for (auto _ : state) {
        geo2::wkt_object tree(text);
        benchmark::DoNotOptimize(tree.child_count());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(text.size()));
}
BENCHMARK(BM_WktParseHostileSiblings1MB)->Unit(benchmark::kMillisecond);

} // namespace
