/*
 * Checks the engine by building small projects in fresh Contexts through its public calls and
 * comparing both status codes and results. NewPoint creates the points and Selected reads a
 * selection back as a list. Records of all kinds share one numbering from 1 in order of creation,
 * so many expected values follow from the order of the creating calls. ASSERT_EQ guards steps the
 * later lines depend on, while EXPECT_EQ reports a difference and goes on.
 */
#include "cad/engine/drawing_engine.h"
#include "cad/engine/project_file.h"
#include "cad/engine/tests/engine_test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace de = Vyk::drawing_engine;

// Returns the record number and drops the point number, which is counted separately; tests that
// need it ask PtRec2PtNum. The points lie on the x axis at height 0. It checks with EXPECT_EQ
// because ASSERT_EQ works only in functions that return void.
std::int32_t NewPoint(de::Context& c, double x, std::int32_t layer = 0, std::int32_t view = 0)
{
    std::int32_t number = 0, record = 0;
    EXPECT_EQ(c.NewPtRec(x, 0, 0, layer, view, 0, number, record), de::kOk);
    return record;
}

// Walks the selection in ascending order by restarting each search one past the last hit: with 1,
// 2 and 4 selected the searches start at 1, 2, 3 and 5. Any status but kOk ends the walk, so a
// failing search looks like the end of the selection.
std::vector<std::int32_t> Selected(const de::Context& c)
{
    std::vector<std::int32_t> out;
    std::int32_t record = 0;
    for (std::int32_t from = 1; c.Search4SelectRec(0, 0, from, 1, record) == de::kOk; from = record + 1)
        out.push_back(record);
    return out;
}

TEST(DrawingEngineRecords, NumbersAreNeverGivenTwice)
{
    de::Context c;
    const std::int32_t a = NewPoint(c, 1), b = NewPoint(c, 2), d = NewPoint(c, 3);
    std::int32_t pa = 0, pd = 0;
    ASSERT_EQ(c.PtRec2PtNum(a, pa), de::kOk);
    ASSERT_EQ(c.PtRec2PtNum(d, pd), de::kOk);
    // The last record goes first: an engine that shortened its list on deletion would then give
    // the next point number 2 or 3 instead of 4.
    EXPECT_EQ(c.DeleteRecs(d), de::kOk);
    EXPECT_EQ(c.DeleteRecs(b), de::kOk);
    EXPECT_EQ(c.DeleteRecs(b), de::kInvalidRecord);
    const std::int32_t e = NewPoint(c, 4);
    EXPECT_EQ(e, 4);
    std::int32_t count = 0, pe = 0, first = 0, record = 0;
    ASSERT_EQ(c.GetObjectCount(count), de::kOk);
    // Only two records are alive here; the count is 4 because deleted records keep their places.
    EXPECT_EQ(count, 4);
    EXPECT_EQ(c.ValidRec(b, 0), de::kInvalidRecord);
    EXPECT_EQ(c.ValidRec(e, 0), de::kOk);
    ASSERT_EQ(c.PtRec2PtNum(e, pe), de::kOk);
    EXPECT_GT(pe, pd); // the deleted point's number stays unused too
    EXPECT_EQ(c.PtNum2PtRec(pd, record), de::kInvalidPoint);
    EXPECT_EQ(c.PtNum2PtRec(pa, record), de::kOk);
    EXPECT_EQ(record, a);
    ASSERT_EQ(c.FirstAvailablePt(first), de::kOk);
    EXPECT_EQ(first, pe + 1);
}

TEST(DrawingEngineSelection, LayerThenViewSelectsTheLayersPointsOfThatView)
{
    de::Context c;
    std::int32_t lines = 0;
    ASSERT_EQ(c.NewLayer(14, 14, 0, 1, 0, 1, 0, "LINES", lines), de::kOk);
    const std::int32_t inView = NewPoint(c, 1, lines, 2);
    // The right layer in the wrong view, then the right view on the wrong layer; neither may be in
    // the final selection.
    NewPoint(c, 2, lines, 1);
    NewPoint(c, 3, 0, 2);
    const std::int32_t inView2 = NewPoint(c, 4, lines, 2);
    const double pairs[] = {0, 0, 1, 1};
    std::int32_t pline = 0;
    ASSERT_EQ(c.NewPlineRec(lines, 2, 2, pairs, pline), de::kOk);

    // Mask 2 is the bit of kPoint (1 << 1), so the PLINE on this layer stays out and three points
    // remain. The lower case name also has to find the layer LINES.
    ASSERT_EQ(c.SelectByLayer("lines", 2, 0, 3, 0), de::kOk);
    std::int32_t count = 0;
    ASSERT_EQ(c.SelectFlagCount(0, 0, count), de::kOk);
    EXPECT_EQ(count, 3);
    // This call narrows the selection instead of starting a new one: the layer's point in view 1
    // drops out, and the point on layer 0 is not added although it is in view 2.
    ASSERT_EQ(c.SelectByView(2, 2, 0, 0, 0), de::kOk);
    EXPECT_EQ(Selected(c), (std::vector<std::int32_t>{inView, inView2}));
    // The selected flag follows the selection.
    std::int32_t t, l, i3, i4, lk, i6, i7, flags = 0, n;
    ASSERT_EQ(c.GetRecInfo(inView, t, l, i3, i4, lk, i6, i7, flags, n), de::kOk);
    EXPECT_EQ(flags & 0x80, 0x80);
    ASSERT_EQ(c.GetRecInfo(pline, t, l, i3, i4, lk, i6, i7, flags, n), de::kOk);
    EXPECT_EQ(flags & 0x80, 0);
    EXPECT_EQ(c.SelectByLayer("NOSUCH", 2, 0, 3, 0), de::kInvalidLayer);
}

TEST(DrawingEngineSelection, SearchVisitsTheSelectionInOrderThenAnswersNonZero)
{
    de::Context c;
    for (int i = 0; i < 6; ++i)
        NewPoint(c, i);
    ASSERT_EQ(c.DeleteRecs(3), de::kOk);
    ASSERT_EQ(c.SelectByType(de::kPoint, 0, 3, 0), de::kOk);
    EXPECT_EQ(Selected(c), (std::vector<std::int32_t>{1, 2, 4, 5, 6}));
    std::int32_t record = -1;
    // Record 3 is deleted, so a search that starts there has to move on to 4.
    EXPECT_EQ(c.Search4SelectRec(0, 0, 3, 1, record), de::kOk);
    EXPECT_EQ(record, 4);
    EXPECT_NE(c.Search4SelectRec(0, 0, 7, 1, record), de::kOk);
    // There is no SET, and a selection that matches nothing still replaces the former one: the
    // points must not stay selected.
    ASSERT_EQ(c.SelectByType(de::kSet, 0, 3, 0), de::kOk);
    EXPECT_NE(c.Search4SelectRec(0, 0, 1, 1, record), de::kOk);
}

TEST(DrawingEngineSelection, ChangeRecStatusSelectsExactlyTheRecordsCreatedBetween)
{
    de::Context c;
    NewPoint(c, 1);
    ASSERT_EQ(c.SelectByType(de::kPoint, 0, 3, 0), de::kOk);
    // After status 3 the selection is empty, and status 7 below selects what was created since.
    // The first point was made before this call and so has to stay out.
    ASSERT_EQ(c.ChangeRecStatus(3, 0, 0), de::kOk);
    EXPECT_TRUE(Selected(c).empty());
    const std::int32_t a = NewPoint(c, 2);
    const std::int32_t b = NewPoint(c, 3);
    ASSERT_EQ(c.ChangeRecStatus(7, 0, 0), de::kOk);
    EXPECT_EQ(Selected(c), (std::vector<std::int32_t>{a, b}));
    // A record made after status 7 does not join the selection by itself.
    NewPoint(c, 4);
    EXPECT_EQ(Selected(c), (std::vector<std::int32_t>{a, b}));
}

TEST(DrawingEngineSets, AddPointPlacesTheNewElement)
{
    // position -> where the new point lands in a SET of three.
    struct Case
    {
        std::int32_t position;
        std::size_t expectedIndex;
    };
    // The position counts from 1 and is the place the new element takes, held within 1 to 4 for a
    // SET of three. Position 2 gives index 1, 100000 is cut to 4 and gives index 3, and both 0 and
    // -5 are raised to 1 and give index 0.
    for (const Case& k : {Case{0, 0}, Case{2, 1}, Case{4, 3}, Case{100000, 3}, Case{-5, 0}}) {
        de::Context c;
        std::int32_t numbers[3], rec = 0, added = 0, set = 0;
        for (std::int32_t& n : numbers)
            ASSERT_EQ(c.NewPtRec(0, 0, 0, 0, 0, 0, n, rec), de::kOk);
        ASSERT_EQ(c.NewPtRec(9, 9, 9, 0, 0, 0, added, rec), de::kOk);
        ASSERT_EQ(c.NewSetRec(0, 0, 3, numbers, set), de::kOk);
        // The minus sign makes the added element a radius point; it has to be stored with its
        // sign.
        ASSERT_EQ(c.SetAddPt(0, set, k.position, -added), de::kOk);
        std::int32_t p = 0;
        ASSERT_EQ(c.GetSetPoint(set, static_cast<std::int32_t>(k.expectedIndex) + 1, p), de::kOk) << k.position;
        EXPECT_EQ(p, -added) << k.position;
    }
}

TEST(DrawingEngineSets, DeleteReverseAndClose)
{
    de::Context c;
    std::int32_t n[4], rec = 0, set = 0;
    for (std::int32_t& p : n)
        ASSERT_EQ(c.NewPtRec(0, 0, 0, 0, 0, 0, p, rec), de::kOk);
    ASSERT_EQ(c.NewSetRec(0, 0, 4, n, set), de::kOk);
    // With elements 1 2 3 4 the reversal gives 4 3 2 1, removing places 2 to 3 leaves 4 1, and
    // closing repeats the first element at the end: 4 1 4.
    ASSERT_EQ(c.SetReverseElems(0, set, 1, 4), de::kOk);
    ASSERT_EQ(c.SetDelPt(0, set, 2, 3), de::kOk);
    // Only two elements are left, so place 3 is out of range, and the refused call must not remove
    // place 2 on its own, or the final list would differ.
    EXPECT_EQ(c.SetDelPt(0, set, 2, 3), de::kInvalidIndex);
    ASSERT_EQ(c.CloseRec(set), de::kOk);
    ASSERT_EQ(c.CloseRec(set), de::kOk); // already closed: unchanged
    std::vector<std::int32_t> elements;
    std::int32_t p = 0;
    for (std::int32_t i = 1; c.GetSetPoint(set, i, p) == de::kOk; ++i)
        elements.push_back(p);
    EXPECT_EQ(elements, (std::vector<std::int32_t>{n[3], n[0], n[3]}));
    EXPECT_TRUE(c.ValidPoint(n[1]) == de::kOk); // removed from the SET only
}

TEST(DrawingEngineLayers, DeleteLayerRules)
{
    de::Context c;
    std::int32_t a = 0, b = 0;
    ASSERT_EQ(c.NewLayer(14, 14, 0, 1, 0, 1, 0, "A", a), de::kOk);
    ASSERT_EQ(c.NewLayer(14, 14, 0, 1, 0, 1, 0, "B", b), de::kOk);
    // The two refused calls get b as their output as well. Its value has to survive them, because
    // onB is created on layer b afterwards.
    EXPECT_EQ(c.NewLayer(14, 14, 0, 1, 0, 1, 0, "b", b), de::kDuplicateLayer);
    EXPECT_EQ(c.NewLayer(14, 14, 0, 1, 0, 1, 0, "SEVENTEEN-LETTERS", b), de::kNameTooLong);
    const std::int32_t onA = NewPoint(c, 1, a);
    const std::int32_t onB = NewPoint(c, 2, b);
    EXPECT_EQ(c.DeleteLayer(0), de::kLayerZero);
    EXPECT_EQ(c.DeleteLayer(a), de::kLayerNotEmpty);
    ASSERT_EQ(c.DeleteObjectsOnLayer(1, a), de::kOk); // PLINEs only: the point stays
    EXPECT_EQ(c.DeleteLayer(a), de::kLayerNotEmpty);
    // Kind 0 stands for every kind, so this call removes the point that the PLINE call left in
    // place.
    ASSERT_EQ(c.DeleteObjectsOnLayer(0, a), de::kOk);
    EXPECT_EQ(c.ValidRec(onA, 0), de::kInvalidRecord);
    // Layers behind the deleted one move up a place: B goes from index 2 to 1, and the layer
    // number stored in its records has to be lowered with it.
    ASSERT_EQ(c.DeleteLayer(a), de::kOk);
    std::int32_t count = 0, index = -1, t, layer = -1, i3, i4, lk, i6, i7, f, n;
    ASSERT_EQ(c.NumLayers(count), de::kOk);
    EXPECT_EQ(count, 2);
    ASSERT_EQ(c.GetLayerIndex("B", index), de::kOk);
    EXPECT_EQ(index, 1);
    ASSERT_EQ(c.GetRecInfo(onB, t, layer, i3, i4, lk, i6, i7, f, n), de::kOk);
    EXPECT_EQ(layer, 1); // the record followed its layer down
}

// A layer is found by its name without regard to ASCII case, as the first
// layer of that name (a project file may hold a name twice). After every
// change of the layers of a generated sequence (new, renamed, deleted, a
// project read, an undo, a copy of the context) each name of the pool finds
// what a walk through the layers finds.
TEST(DrawingEngineLayers, ANameFindsTheFirstLayerOfThatNameAfterEveryChange)
{
    engine_test::TempFolder folder;
    // A and a, and Lx and lX, are the same name; the two single bytes above 0x7F differ by 0x20
    // like an ASCII letter pair but must stay different names. The long name has exactly the 16
    // bytes of kMaxLayerName.
    const std::vector<std::string> pool = {"0", "A", "a", "B", "Lx", "lX", "LONG-NAME-OF-16C", "\xC4", "\xE4", "ZZ"};
    const auto walk = [](const de::ProjectModel& m, const std::string& name) {
        const auto lower = [](std::string text) {
            // Folds A to Z by hand, since std::tolower depends on the locale and is undefined for
            // negative char values such as these high bytes.
            for (char& ch : text)
                ch = ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
            return text;
        };
        for (std::size_t i = 0; i < m.layers.size(); ++i) {
            if (lower(m.layers[i].name) == lower(name))
                return static_cast<std::int32_t>(i);
        }
        return -1;
    };
    const auto expectFound = [&](const de::Context& c, const std::string& step) {
        for (const std::string& name : pool) {
            std::int32_t layer = -1;
            // The status is compared for every name, but the index only when the name exists,
            // since nothing is claimed about the output of a failed lookup.
            const std::int32_t status = c.GetLayerIndex(name, layer);
            const std::int32_t want = walk(c.Model(), name);
            EXPECT_EQ(status, want >= 0 ? de::kOk : de::kInvalidLayer) << step << ": " << name;
            if (want >= 0) {
                EXPECT_EQ(layer, want) << step << ": " << name;
            }
        }
    };
    // A fixed seed repeats the same sequence on each run, so the step number in a failure message
    // leads back to the same state. Another standard library may draw other numbers, because the
    // distribution's algorithm is not prescribed.
    std::mt19937 random(136);
    // n must be at least 1, as n - 1 would wrap around for 0; the list of layers meets this
    // because layer 0 always exists.
    const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    de::Context c;
    ASSERT_EQ(c.UndoInit(4), de::kOk);
    for (int step = 0; step < 400; ++step) {
        const std::string name = pool[pick(pool.size())];
        const auto layer = static_cast<std::int32_t>(pick(c.Model().layers.size()));
        std::string what;
        switch (pick(7)) {
        case 0: {
            std::int32_t made = 0;
            // The statuses of new, rename and delete are dropped on purpose: a duplicate name or
            // layer 0 is refused, and lookups have to be right after a refused change too.
            c.NewLayer(7, 7, 0, 1, 0, 0, 0, name, made);
            what = "new " + name;
            break;
        }
        case 1:
            c.SetLayerName(layer, name);
            what = "layer " + std::to_string(layer) + " renamed " + name;
            break;
        case 2:
            c.DeleteLayer(layer);
            what = "layer " + std::to_string(layer) + " deleted";
            break;
        case 3:
            c.SetUndoCmd();
            what = "undo point";
            break;
        case 4:
            c.UndoCommand();
            what = "undone";
            break;
        case 5: {
            // A file that may hold the name twice.
            de::ProjectModel model = c.Model();
            de::Layer twice;
            twice.name = name;
            // The layer goes straight into a copy of the model, because NewLayer refuses a name
            // already in use; reading the file back then brings the duplicate into c.
            model.layers.push_back(twice);
            std::int32_t lock = 0;
            ASSERT_EQ(de::WriteProjectFile(folder.File("twice.pro"), model), de::kOk);
            ASSERT_EQ(c.ReadProject(folder.File("twice.pro"), lock), de::kOk);
            what = "read with " + twice.name + " once more";
            break;
        }
        default: {
            // The copy has to answer from its own layers, and c is checked again below once the
            // copy is gone.
            const de::Context copy = c;
            expectFound(copy, "copy at step " + std::to_string(step));
            what = "copied";
            break;
        }
        }
        expectFound(c, "step " + std::to_string(step) + ", " + what);
    }
}

// Segments the plot drew, in pixels.
std::vector<std::array<std::int32_t, 4>> g_plotted;
// Where the last move callback put the pen, which is the start of the next segment. The callbacks
// capture nothing, so they share data through globals.
std::array<std::int32_t, 2> g_plotFrom{};

// A SET arc whose radius point lies at no finite place (as a DXF bulge of the
// largest double leaves it) has no angle: the plot draws its chord instead of
// turning a sweep of NaN into a number of steps.
TEST(DrawingEngineGeometry, AnArcWithoutAFiniteCentreIsPlottedAsItsChord)
{
    de::Context c;
    std::int32_t numbers[3] = {}, record = 0;
    // The middle point becomes the radius point when its number is negated below, and its x makes
    // every angle measured from it NaN.
    const double xs[3] = {0.0, std::nan(""), 1.0};
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(c.NewPtRec(xs[i], 0, 0, 0, 0, 0, numbers[i], record), de::kOk);
    numbers[1] = -numbers[1];
    std::int32_t set = 0;
    ASSERT_EQ(c.NewSetRec(0, 0, 3, numbers, set), de::kOk);
    // World 0 to 1 is mapped onto pixels 0 to 100, so the chord from (0, 0) to (1, 0) has to
    // arrive as 0, 0, 100, 0.
    ASSERT_EQ(c.SetViewport(0, 0, 100, 100), de::kOk);
    ASSERT_EQ(c.SetWorld(0, 0, 1, 1), de::kOk);
    g_plotted.clear();
    de::P3RegisterCallbacksGraphic(
        nullptr,
        [](std::int32_t x, std::int32_t y) {
            g_plotFrom = {x, y};
        },
        [](std::int32_t x, std::int32_t y) {
            g_plotted.push_back({g_plotFrom[0], g_plotFrom[1], x, y});
        },
        nullptr, 0);
    EXPECT_EQ(c.PlotWindow(0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), de::kOk);
    // The callbacks are registered without reference to c, so they are taken out again before
    // another test can plot into g_plotted.
    de::P3RegisterCallbacksGraphic(nullptr, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(g_plotted, (std::vector<std::array<std::int32_t, 4>>{{0, 0, 100, 0}}));
}

TEST(DrawingEngineGeometry, InverseGivesDegreesClockwiseFromPlusY)
{
    struct Case
    {
        double dx, dy, azimuth;
    };
    // The angle is that of atan2(dx, dy), brought into 0 to below 360: (-1, 0) gives 270 and not
    // -90, and (3, 4) gives atan(3/4), about 36.87. Two equal points have no direction and give 0.
    for (const Case& k : {Case{0, 1, 0}, Case{1, 0, 90}, Case{0, -1, 180}, Case{-1, 0, 270},
                          Case{3, 4, 36.869897645844}, Case{0, 0, 0}}) {
        // Neither -1 is a possible result, so an output that was never written shows up.
        double azimuth = -1, distance = -1;
        ASSERT_EQ(de::Context::Inverse(1, 1, 1 + k.dx, 1 + k.dy, azimuth, distance), de::kOk);
        EXPECT_NEAR(azimuth, k.azimuth, 1e-9) << k.dx << " " << k.dy;
        EXPECT_DOUBLE_EQ(distance, std::hypot(k.dx, k.dy));
        EXPECT_GE(azimuth, 0.0);
        EXPECT_LT(azimuth, 360.0);
    }
}

TEST(DrawingEngineGeometry, SearchObjectFindsTheNearestOfTheWantedKinds)
{
    de::Context c;
    const std::int32_t point = NewPoint(c, 10);
    const double pairs[4] = {0, 5, 20, 5};
    std::int32_t pline = 0;
    ASSERT_EQ(c.NewPlineRec(0, 0, 2, pairs, pline), de::kOk);
    std::int32_t text = 0;
    ASSERT_EQ(c.NewTextRec(10, 3, 0, 1, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, "T", text), de::kOk);
    std::int32_t circle = 0;
    ASSERT_EQ(c.CreatePlineCircle(50, 0, 10, 0, 0, circle), de::kOk);
    // Lies exactly on the first point but in view 1, so only the view can tell the two apart.
    const std::int32_t otherView = NewPoint(c, 10, 0, 1);

    struct Case
    {
        double x, y, dx, dy;
        std::int32_t mask, expected;
    };
    // At (10, 4.5) the PLINE is 0.5 away and the TEXT 1.5, so tolerance 1 reaches only the PLINE,
    // and the TEXT needs tolerance 2 and its mask. At (10, 1.5) the point and the TEXT are both
    // 1.5 away and tolerance 1 reaches neither. Mask 0 admits every kind.
    for (const Case& k : {
             Case{10, 0.5, 1, 0, 0, point},             // the larger tolerance counts
             Case{10, 4.5, 1, 1, 0, pline},             // a PLINE by its segment, not its ends
             Case{10, 4.5, 2, 2, 1 << de::kText, text}, // only TEXTs wanted
             Case{10, 4.5, 1, 1, 1 << de::kSet, 0},     // no SETs
             Case{50, 9.5, 1, 1, 0, circle},            // a circle by its circumference
             Case{50, 0, 1, 1, 0, 0},                   // not by its centre
             Case{10, 1.5, 1, 1, 0, 0},                 // beyond both tolerances
         }) {
        std::int32_t found = -1;
        // Finding nothing is no error: the call returns kOk and sets found to 0.
        ASSERT_EQ(c.SearchObject(k.x, k.y, k.dx, k.dy, 0, k.mask, found), de::kOk);
        EXPECT_EQ(found, k.expected) << k.x << " " << k.y;
    }
    std::int32_t found = 0;
    // With both tolerances 0 an exact hit still counts.
    ASSERT_EQ(c.SearchObject(10, 0, 0, 0, 1, 0, found), de::kOk);
    EXPECT_EQ(found, otherView);
}

TEST(DrawingEngineGeometry, ACircleIsOnePointAndARadius)
{
    de::Context c;
    std::int32_t circle = 0;
    // A circle needs a radius above zero; the refused call creates no record.
    EXPECT_EQ(c.CreatePlineCircle(1, 2, 0, 0, 0, circle), de::kInvalidArgument);
    ASSERT_EQ(c.CreatePlineCircle(1, 2, 3, 0, 0, circle), de::kOk);
    double x = 0, y = 0, radius = 0;
    ASSERT_EQ(c.PlineGetCp(circle, 1, x, y), de::kOk);
    EXPECT_EQ(x, 1.0);
    EXPECT_EQ(y, 2.0);
    EXPECT_EQ(c.PlineGetCp(circle, 2, x, y), de::kInvalidIndex);
    ASSERT_EQ(c.PlineGetRadius(circle, radius), de::kOk);
    EXPECT_EQ(radius, 3.0);
    const double pairs[4] = {0, 0, 1, 1};
    std::int32_t pline = 0;
    ASSERT_EQ(c.NewPlineRec(0, 0, 2, pairs, pline), de::kOk);
    EXPECT_EQ(c.PlineGetRadius(pline, radius), de::kWrongRecordKind);

    // The circle survives the project file.
    engine_test::TempFolder folder;
    std::int32_t lock = 0;
    ASSERT_EQ(c.WriteProject(0, folder.File("c.pro"), lock), de::kOk);
    de::Context read;
    ASSERT_EQ(read.ReadProject(folder.File("c.pro"), lock), de::kOk);
    // Cleared so that the 3.0 read from the first context cannot pass for the value from the file.
    // The record number from c is valid in the context read, since the file keeps the numbers.
    radius = 0;
    ASSERT_EQ(read.PlineGetRadius(circle, radius), de::kOk);
    EXPECT_EQ(radius, 3.0);
}

TEST(DrawingEngineRecords, ANewRecordTakesItsLayersColour)
{
    de::Context c;
    double v1 = 0, v2 = 0;
    std::array<std::int32_t, 9> values{};
    // SetLayerInfo takes all values of the layer at once, so they are read first and only the
    // colour is changed.
    ASSERT_EQ(c.GetLayerInfo(0, v1, v2, values), de::kOk);
    values[de::kLayerColour] = 42;
    ASSERT_EQ(c.SetLayerInfo(v1, v2, 0, values), de::kOk);
    std::int32_t n = 0, point = 0, set = 0, text = 0;
    ASSERT_EQ(c.NewPtRec(0, 0, 0, 0, 0, 0, n, point), de::kOk);
    ASSERT_EQ(c.NewSetRec(0, 0, 1, &n, set), de::kOk);
    ASSERT_EQ(c.NewTextRec(0, 0, 0, 3, 0, 1, 0, 2, 0, 15, 0, 0, 0, 2, 0, 1, "T", text), de::kOk);
    // Item 1 sets the colour of this one record; the SET and the TEXT have to keep the layer's 42.
    ASSERT_EQ(c.SetRecInfo(point, 1, 7), de::kOk);
    // record -> colour (info3)
    for (const auto& [record, colour] : {std::pair{point, 7}, std::pair{set, 42}, std::pair{text, 42}}) {
        std::int32_t t, l, info3 = -1, i4, lk, i6, i7, f, count;
        ASSERT_EQ(c.GetRecInfo(record, t, l, info3, i4, lk, i6, i7, f, count), de::kOk);
        EXPECT_EQ(info3, colour) << record;
    }
}

TEST(DrawingEngineLimits, CreatingBeyondTheObjectsLimitFails)
{
    de::Context c;
    ASSERT_EQ(c.SetMaxObjects(1, 2, 9, 9), de::kOk);
    NewPoint(c, 1);
    NewPoint(c, 2);
    std::int32_t n = 0, r = 0;
    // The limit of 2 is reached by points alone, yet it stops the PLINE below as well: it counts
    // records of all kinds together.
    EXPECT_EQ(c.NewPtRec(0, 0, 0, 0, 0, 0, n, r), de::kTooManyObjects);
    const double pairs[] = {0, 0, 1, 1};
    EXPECT_EQ(c.NewPlineRec(0, 0, 2, pairs, r), de::kTooManyObjects);
    // Deleting makes room again although the number is not reused, so the limit counts living
    // records, unlike GetObjectCount.
    ASSERT_EQ(c.DeleteRecs(1), de::kOk);
    EXPECT_EQ(c.NewPtRec(0, 0, 0, 0, 0, 0, n, r), de::kOk);
}

TEST(DrawingEngineAttributes, TypedValuesBySetAndName)
{
    engine_test::TempFolder folder;
    de::Context c;
    engine_test::LoadTestDefinitions(c, folder);
    const std::int32_t p = NewPoint(c, 1);
    std::int32_t has = -1;
    ASSERT_EQ(c.RecHasAttribute(1, p, has), de::kOk);
    EXPECT_EQ(has, 0);
    EXPECT_EQ(c.PutDblAttrib("PointTML", "kp", p, 1, 2.5), de::kOk);
    EXPECT_EQ(c.PutDblAttrib("PointTML", "setrec", p, 1, 2.5), de::kAttributeTypeMismatch);
    // Set names are matched with regard to case, unlike layer names.
    EXPECT_EQ(c.PutDblAttrib("pointtml", "kp", p, 1, 2.5), de::kUnknownAttribute);
    ASSERT_EQ(c.RecHasAttribute(1, p, has), de::kOk);
    EXPECT_EQ(has, 1);
    std::int32_t setrec = 0;
    // A defined attribute without a stored value has a status of its own, different from that of
    // an unknown name.
    EXPECT_EQ(c.GetIntAttrib("PointTML", "setrec", p, 1, setrec), de::kNoAttributeValue);
    // The definition allows 256 bytes and a text keeps one less, so 255 of the 300 come back.
    ASSERT_EQ(c.PutStringAttrib("HyperLink", "hyperlink", p, 1, 256, std::string(300, 'h')), de::kOk);
    std::string text;
    ASSERT_EQ(c.GetStringAttrib("HyperLink", "hyperlink", p, 1, 256, text), de::kOk);
    EXPECT_EQ(text.size(), 255u);
    unsigned char buffer[48] = {};
    // The size asked for has to equal the defined 48; the mismatch is reported even though no
    // value is stored.
    EXPECT_EQ(c.GetAttribBuffer("Point", p, 1, 24, buffer), de::kAttributeTypeMismatch);
    ASSERT_EQ(c.DeleteRecs(p), de::kOk);
    EXPECT_TRUE(c.Model().attributeValues.empty());
}

TEST(DrawingEngineThreads, TwoContextsOnTwoThreadsMatchOneAfterTheOther)
{
    const auto work = [](de::Context& c, int seed) {
        std::int32_t layer = 0;
        c.NewLayer(14, 14, 0, 1, 0, 1, 0, "L" + std::to_string(seed), layer);
        std::vector<std::int32_t> numbers;
        for (int i = 0; i < 2000; ++i) {
            std::int32_t n = 0, r = 0;
            // Odd steps go on the new layer and the view runs through 0 to 4, so each of the two
            // selections below has something to leave out.
            c.NewPtRec(i * seed, i, 0, i % 2 ? layer : 0, i % 5, 0, n, r);
            numbers.push_back(n);
            if (i % 7 == 0)
                c.DeleteRecs(r);
        }
        std::int32_t set = 0;
        // Takes the second point: the first was deleted at step 0, since 0 % 7 is 0, and its
        // number is no longer valid in a SET.
        c.NewSetRec(layer, 0, 1, numbers.data() + 1, set);
        c.SelectByLayer("L" + std::to_string(seed), de::kEveryKindMask, 0, 3, 0);
        c.SelectByView(3, 2, 0, 0, 0);
    };
    de::Context serial1, serial2, parallel1, parallel2;
    work(serial1, 3);
    work(serial2, 5);
    std::thread t1([&] { work(parallel1, 3); });
    std::thread t2([&] { work(parallel2, 5); });
    // Both threads must have ended before this thread reads their contexts.
    t1.join();
    t2.join();
    EXPECT_EQ(parallel1.Model(), serial1.Model());
    EXPECT_EQ(parallel2.Model(), serial2.Model());
    // The selection is not part of ProjectModel, so equal models say nothing about it and it is
    // compared separately.
    EXPECT_EQ(Selected(parallel1), Selected(serial1));
    EXPECT_EQ(Selected(parallel2), Selected(serial2));
}

} // namespace
