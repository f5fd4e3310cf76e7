/*
 * Checks how KP marks are made beside a CAD line and how their settings are kept. A group stores
 * its settings as JSON text under klst and the id of its source line under klsi; reading the group
 * joins the two into settings records. From a record and the source line come pairs of a tick and
 * a flag, one pair per KP, added to the group in KP order. The tests follow that path from the
 * JSON form through single marks to whole groups, and end with regeneration, where the stored text
 * and id are enough to make the marks again.
 */
#include "cad/model/survey_line_groups.h"
#include "cad/model/surveyline_visitor.h"
#include "core/json_wrapper.h"

#include <gtest/gtest.h>
#include <json/value.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace survey_line_groups_test {

namespace cad = Vyk::cad;
namespace geom = Vyk::cad::geom;
using Vyk::zkf::tag;
using p3 = Vyk::vertex3d<double, double>;

// Allowed error for coordinates and angles that come out of a computation. Values that are merely
// passed on, such as colours and ids, are compared exactly.
constexpr double tolerance = 1e-9;

// A CAD line running north from (0, 0) to (0, length) with KPs 0 to length.
cad::line north_line(std::uint32_t id, double length = 2500)
{
    // The vxmp list holds one KP per vertex, and here the KP equals y. A mark at KP 1000 must
    // therefore lie level with (0, 1000), which lets the tests below read expected places straight
    // from the KP.
    cad::line line;
    line.id = id;
    line.segments.push_back(new geom::line_3d({p3{{0, 0}, 0}, p3{{0, length}, 0}}, {}, {{tag("vxmp"), {0, length}}}));
    return line;
}

cad::survey_line_settings settings_for(std::int32_t source)
{
    // The other fields keep their defaults, among them interval 1000 and alignment 3. The id has
    // to be set because the default is -1, and MakeGroup shows that a line with id 7 gets no group
    // from such settings.
    cad::survey_line_settings s;
    s.source_primitive_id = source;
    return s;
}

std::vector<std::string> names_of(const cad::group& g)
{
    // Keeps the order of the children, so comparing the result checks the order of the marks as
    // well as their names.
    std::vector<std::string> names;
    for (const cad::primitive& child : g.children)
        names.push_back(child.name());
    return names;
}

const geom::line_3d& only_polyline(const geom::primitive_vector& segments)
{
    // A wrong count is reported but does not stop the function. The cast is to a reference, so a
    // segment of another type throws std::bad_cast and fails the test. The result refers into the
    // primitive that owns the segments and must not outlive it.
    EXPECT_EQ(segments.size(), 1u);
    return dynamic_cast<const geom::line_3d&>(segments.at(0));
}

TEST(SurveyLineSettings, DefaultJson)
{
    // The JSON types are checked beside the values because asInt and asDouble convert between
    // numeric types: an interval written as the integer 1000 would still pass the value check
    // alone.
    const Json::Value json = cad::survey_line_settings_to_json(cad::survey_line_settings());
    EXPECT_EQ(json["alignment"].type(), Json::intValue);
    EXPECT_EQ(json["alignment"].asInt(), 3);
    EXPECT_EQ(json["interval"].type(), Json::realValue);
    EXPECT_EQ(json["interval"].asDouble(), 1000.0);
    EXPECT_EQ(json["line_width"].asDouble(), 0.001);
    // The text size is a float in the settings but an integer in the JSON, so its fraction is lost
    // on writing.
    EXPECT_EQ(json["flag_text_size"].type(), Json::intValue);
    EXPECT_EQ(json["flag_text_size"].asInt(), 12);
    EXPECT_EQ(json["source_primitive_id"].asInt(), -1);
    // Colours are packed into one unsigned number with alpha in the top byte: 0 is fully
    // transparent, 0xFF000000 is opaque black.
    EXPECT_EQ(json["flag_fill_color"].asUInt(), 0u);
    EXPECT_EQ(json["line_color"].asUInt(), 0xFF000000u);
    EXPECT_EQ(json["flag_text_rotation"].type(), Json::booleanValue);
    // A limit that is not set leaves its key out altogether. A null value would still count as a
    // member here.
    EXPECT_FALSE(json.isMember("min_mp"));
    EXPECT_FALSE(json.isMember("max_mp"));
}

TEST(SurveyLineSettings, ColoursAndTextSizeAsWritten)
{
    cad::survey_line_settings s;
    // Channels are given as red, green, blue, alpha but packed with alpha first, then red, green
    // and blue. Opaque red thus becomes FF FF 00 00.
    s.line_color = {1, 0, 0, 1};
    s.flag_text_color = {0, 0.5f, 1, 0.5f};
    // Out of range channels are held at the ends instead of wrapping.
    s.flag_fill_color = {-1, 2, 0, 1};
    // Truncated to 9 on writing, not rounded to 10.
    s.flag_text_size = 9.9f;
    s.min_mp = 12.5;
    const Json::Value json = cad::survey_line_settings_to_json(s);
    EXPECT_EQ(json["line_color"].asUInt(), 4294901760u); // 0xFFFF0000
    // 0.5 * 255 is 127.5, truncated to 127 or 0x7F, for both alpha and green. Rounding would give
    // 0x80.
    EXPECT_EQ(json["flag_text_color"].asUInt(), 0x7F007FFFu);
    // Red -1 is held at 0 and green 2 at 255, with blue 0 and alpha 255.
    EXPECT_EQ(json["flag_fill_color"].asUInt(), 0xFF00FF00u);
    EXPECT_EQ(json["flag_text_size"].asInt(), 9);
    EXPECT_EQ(json["min_mp"].asDouble(), 12.5);
    // The two limits are independent: setting min_mp does not bring max_mp into the JSON.
    EXPECT_FALSE(json.isMember("max_mp"));
}

TEST(SurveyLineSettings, ReadBack)
{
    // The colour channels are 0 or 1 and the text size is whole because these fields lose
    // precision when written. A channel of 0.5 would come back as 127 / 255, and the exact
    // comparisons below would fail.
    cad::survey_line_settings s;
    s.source_primitive_id = 17;
    s.alignment = 0;
    s.interval = 250.5;
    s.min_mp = -3;
    s.max_mp = 4000;
    s.line_length = 15;
    s.line_style = 2;
    s.line_width = 0.25;
    s.line_color = {1, 0, 1, 1};
    s.flag_type = 1;
    s.flag_text_size = 14;
    s.flag_resolution = 3;
    s.flag_length = 40;
    s.flag_text_color = {0, 1, 0, 1};
    s.flag_fill_color = {1, 1, 1, 0};
    s.flag_text_rotation = true;
    // The settings go through text and not just through a Json::Value, so the formatting and
    // parsing of numbers such as 250.5 is part of the round trip.
    const cad::survey_line_settings r =
        cad::survey_line_settings_from_json(Vyk::Json::Parse(Vyk::Json::Write(cad::survey_line_settings_to_json(s))));
    // The source id is never read.
    EXPECT_EQ(r.source_primitive_id, -1);
    EXPECT_EQ(r.alignment, 0);
    EXPECT_EQ(r.interval, 250.5);
    EXPECT_EQ(r.min_mp, -3);
    EXPECT_EQ(r.max_mp, 4000);
    EXPECT_EQ(r.line_length, 15);
    EXPECT_EQ(r.line_style, 2);
    EXPECT_EQ(r.line_width, 0.25);
    EXPECT_EQ(r.line_color, (Vyk::color{1, 0, 1, 1}));
    EXPECT_EQ(r.flag_type, 1);
    EXPECT_EQ(r.flag_text_size, 14);
    EXPECT_EQ(r.flag_resolution, 3);
    EXPECT_EQ(r.flag_length, 40);
    EXPECT_EQ(r.flag_text_color, (Vyk::color{0, 1, 0, 1}));
    EXPECT_EQ(r.flag_fill_color, (Vyk::color{1, 1, 1, 0}));
    EXPECT_TRUE(r.flag_text_rotation);
}

TEST(SurveyLineSettings, EveryPackedChannelReadsBackUnchanged)
{
    // Settings read from a drawing are written back as they were: channel / 255
    // as float, times 255 truncated, gives the channel again.
    for (std::uint32_t c = 0; c < 256; ++c) {
        // Gives the channels different patterns so that swapped bytes show up. For c = 1 the value
        // is 0x01FE015B: alpha 01, red FE, green 01, blue 01 ^ 5A = 5B. Over the loop each of the
        // four channels runs through all 256 values.
        const std::uint32_t argb = c << 24 | (255 - c) << 16 | c << 8 | (c ^ 0x5A);
        Json::Value json(Json::objectValue);
        json["line_color"] = argb;
        // The JSON holds this one key. That is enough, because missing keys read as zero instead
        // of failing.
        const cad::survey_line_settings s = cad::survey_line_settings_from_json(json);
        EXPECT_EQ(cad::survey_line_settings_to_json(s)["line_color"].asUInt(), argb) << c;
    }
}

TEST(SurveyLineSettings, MissingKeysReadAsZero)
{
    // An empty object does not give the defaults of a new settings struct: alignment becomes 0
    // instead of 3 and the interval 0 instead of 1000. Such settings make no marks, since an
    // interval of 0 gives none. The source id is the exception and stays at -1.
    const cad::survey_line_settings r = cad::survey_line_settings_from_json(Vyk::Json::Parse("{}"));
    EXPECT_EQ(r.source_primitive_id, -1);
    EXPECT_EQ(r.alignment, 0);
    EXPECT_EQ(r.interval, 0.0);
    EXPECT_FALSE(r.min_mp);
    EXPECT_FALSE(r.max_mp);
    EXPECT_EQ(r.line_length, 0);
    EXPECT_EQ(r.line_width, 0.0);
    EXPECT_EQ(r.flag_text_size, 0.0f);
    EXPECT_EQ(r.flag_resolution, 0);
    EXPECT_EQ(r.line_color, (Vyk::color{0, 0, 0, 0}));
    EXPECT_EQ(r.flag_text_color, (Vyk::color{0, 0, 0, 0}));
    EXPECT_FALSE(r.flag_text_rotation);
    // Only numbers are optional values.
    EXPECT_FALSE(cad::survey_line_settings_from_json(Vyk::Json::Parse(R"({"min_mp":"5"})")).min_mp);
}

TEST(SurveyLineSettings, WrongTypesAndBadTexts)
{
    // A value that cannot be converted, or a top level that is not an object, throws from the JSON
    // library. Arrays of settings are accepted one level higher, by read_survey_line_settings.
    EXPECT_THROW(cad::survey_line_settings_from_json(Vyk::Json::Parse(R"({"alignment":"left"})")), Json::LogicError);
    EXPECT_THROW(cad::survey_line_settings_from_json(Vyk::Json::Parse("[1]")), Json::LogicError);
    for (const char* klst : {"", "{", "not json"}) {
        cad::group g;
        // The group has a source id, so the text under klst is what fails. The parse error reaches
        // the caller instead of turning into an empty list.
        g.int_attributes[cad::klsi_key] = 1;
        g.text_attributes[cad::klst_key] = klst;
        EXPECT_THROW(cad::read_survey_line_settings(g), Vyk::Json::Parse_error) << klst;
    }
    // A group without klst fails in the same way as one with broken text. Callers that want to
    // skip such groups have to test with is_survey_line_group first.
    EXPECT_THROW(cad::read_survey_line_settings(cad::group()), Vyk::Json::Parse_error);
}

TEST(SurveyLineSettings, GroupsAndTheirRecords)
{
    const std::string one = Vyk::Json::Write(cad::survey_line_settings_to_json(cad::survey_line_settings()));
    cad::group root;
    // A null klst or an empty klsi leaves the attribute out, which is a different case from an
    // empty text or the id 0. The groups are allocated one by one and root is given the pointers,
    // so the returned references stay usable while more groups are added.
    const auto add_group = [&](const char* klst, std::optional<std::int32_t> klsi) -> cad::group& {
        auto* g = new cad::group;
        if (klst)
            g->text_attributes[cad::klst_key] = klst;
        if (klsi)
            g->int_attributes[cad::klsi_key] = *klsi;
        root.children.push_back(g);
        return *g;
    };
    cad::group& pair = add_group(R"([{"interval":10},{"interval":20}])", 5);
    cad::group& single = add_group(one.c_str(), 6);
    cad::group& unnamed = add_group(R"({"interval":30})", std::nullopt);
    // Shares id 5 with the first group but has no klst. The lookup for id 5 further down must
    // still give the first group's two records and must not throw.
    add_group(nullptr, 5);
    // Below the top level nothing is looked for.
    pair.children.push_back(new cad::group(single));

    // Both attributes are needed: the first group has klst and klsi, the third lacks klsi and the
    // fourth lacks klst.
    EXPECT_TRUE(cad::is_survey_line_group(pair));
    EXPECT_FALSE(cad::is_survey_line_group(unnamed));
    EXPECT_FALSE(cad::is_survey_line_group(*cad::as_group(&root.children[3])));

    const auto records = cad::read_survey_line_settings(pair);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].interval, 10);
    EXPECT_EQ(records[1].interval, 20);
    // The id comes from the group's klsi and is put into the records of the array, since an id
    // inside the JSON is ignored.
    EXPECT_EQ(records[1].source_primitive_id, 5);
    // A single object under klst reads as a list of one, so callers need not tell the two forms
    // apart.
    EXPECT_EQ(cad::read_survey_line_settings(single).at(0).interval, 1000);
    // Read directly, a group without klsi gives the source id 0. The lookup by line below treats
    // the same group as -1, so the two must not be mixed up.
    EXPECT_EQ(cad::read_survey_line_settings(unnamed).at(0).source_primitive_id, 0);

    cad::line source;
    source.id = 5;
    EXPECT_EQ(cad::find_survey_line_settings(root, source).size(), 2u);
    source.id = 6;
    EXPECT_EQ(cad::find_survey_line_settings(root, source).size(), 1u);
    // A group without klsi counts as -1, the id 0xFFFFFFFF.
    source.id = 0xFFFFFFFFu;
    ASSERT_EQ(cad::find_survey_line_settings(root, source).size(), 1u);
    EXPECT_EQ(cad::find_survey_line_settings(root, source)[0].interval, 30);
    // An id that no group names gives an empty list, not an error.
    source.id = 7;
    EXPECT_TRUE(cad::find_survey_line_settings(root, source).empty());
}

// One row of the table below. An empty min_mp or max_mp means that the line's own start or end KP
// is used. The ticks are the expected names in order; the flag names are derived from them.
struct marks_case
{
    const char* what;
    double interval;
    std::optional<double> min_mp;
    std::optional<double> max_mp;
    std::vector<std::string> ticks;
    bool refused = false; // more marks than the bound
};

TEST(SurveyLineMarks, MarksAlongTheKpRange)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Names show KP / 1000, so KP 500 gives Line_0.5. Marks start at the lower limit and include
    // the upper one when a step lands on it: 500, 1500, 2500. On the line's own range 0 to 2500
    // the next step, 3000, is too far. A max_mp of 3000 still gets its mark although the line ends
    // at 2500. Near 1e20 neighbouring doubles are 16384 apart, so adding 1 changes nothing. An
    // interval of 2500 / 1000000.5 fits 1000000 whole steps, and the mark at the start makes
    // 1000001.
    const marks_case cases[] = {
        {"line's own range", 1000, std::nullopt, std::nullopt, {"Line_0", "Line_1", "Line_2"}},
        {"min and max", 1000, 500, 2500, {"Line_0.5", "Line_1.5", "Line_2.5"}},
        {"min above max", 1000, 2500, 500, {"Line_0.5", "Line_1.5", "Line_2.5"}},
        {"only max", 1500, std::nullopt, 3000, {"Line_0", "Line_1.5", "Line_3"}},
        {"interval 0", 0, std::nullopt, std::nullopt, {}},
        {"negative interval", -5, std::nullopt, std::nullopt, {}},
        // Below the KP's resolution: one mark instead of an endless walk.
        {"interval lost in the KP", 1, 1e20, 1e20, {"Line_1e+17"}},
        // Refused before any mark is made: a tiny interval over a long line,
        // one mark over the bound, a range without finite ends.
        {"interval 1e-9 over 2500", 1e-9, std::nullopt, std::nullopt, {}, true},
        {"one mark over the bound", 2500.0 / (cad::kMaxKpMarks + 0.5), std::nullopt, std::nullopt, {}, true},
        {"endless range", 1000, -inf, std::nullopt, {}, true},
        {"no range", 1000, std::numeric_limits<double>::quiet_NaN(), std::nullopt, {}, true},
    };
    const cad::line source = north_line(3);
    for (const marks_case& c : cases) {
        SCOPED_TRACE(c.what);
        cad::survey_line_settings s = settings_for(3);
        s.interval = c.interval;
        s.min_mp = c.min_mp;
        s.max_mp = c.max_mp;
        cad::group target;
        if (c.refused) {
            // Caught by hand instead of with EXPECT_THROW because the message is checked too: it
            // has to begin with the refusal and name the bound.
            try {
                cad::add_survey_line_marks(source, target, s);
                ADD_FAILURE() << "not refused";
            } catch (const std::length_error& e) {
                const std::string what = e.what();
                EXPECT_EQ(what.find("KP marks refused: an interval of "), 0u) << what;
                EXPECT_NE(what.find(", more than 1000000"), std::string::npos) << what;
            }
            // The refusal leaves no partial result: the target has no marks at all, not the first
            // million.
            EXPECT_TRUE(target.children.empty());
            continue;
        }
        // The result is true for the interval 0 and the negative one as well. It does not say that
        // marks were added.
        EXPECT_TRUE(cad::add_survey_line_marks(source, target, s));
        std::vector<std::string> ticks;
        // The children alternate between a tick and the flag for the same KP, hence the step of
        // two. The assertion stops at an odd count before the flag is read, and substr(5) drops
        // "Line_" so that the rest can be compared with the flag's name.
        for (std::size_t i = 0; i < target.children.size(); i += 2) {
            ticks.push_back(target.children[i].name());
            ASSERT_LT(i + 1, target.children.size());
            EXPECT_EQ(target.children[i + 1].name(), "Flag_" + ticks.back().substr(5));
        }
        EXPECT_EQ(ticks, c.ticks);
    }
    cad::group target;
    // A line without segments gives false and leaves the target empty, unlike an interval of 0,
    // which gives true.
    EXPECT_FALSE(cad::add_survey_line_marks(cad::line(), target, settings_for(0)));
    EXPECT_TRUE(target.children.empty());
}

TEST(SurveyLineMarks, TickSideAndAttributes)
{
    const cad::line source = north_line(3);
    // The tick and flag makers take the converted survey line and not the CAD line.
    CSurveyLine line = geom::to_survey_line(source);
    cad::survey_line_settings s = settings_for(3);
    s.line_length = 25;
    s.line_style = 4;
    s.line_width = 0.5;
    s.line_color = {0, 1, 0, 1};
    // Seen along a line running north, alignment 3 puts the tick on the left, to the west, and 0
    // and 1 put it on the right. The length of 25 shows up as the far end's x, with the near end
    // on the line itself.
    for (const auto& [alignment, far_x] : {std::pair{3, -25.0}, std::pair{0, 25.0}, std::pair{1, 25.0}}) {
        SCOPED_TRACE(alignment);
        s.alignment = alignment;
        const auto tick = cad::make_kp_tick(1000, line, s);
        const geom::line_3d& segment = only_polyline(tick->segments);
        ASSERT_EQ(segment.vertices.size(), 2u);
        EXPECT_NEAR(segment.vertices[0].x, 0, tolerance);
        EXPECT_NEAR(segment.vertices[0].y, 1000, tolerance);
        EXPECT_NEAR(segment.vertices[1].x, far_x, tolerance);
        EXPECT_NEAR(segment.vertices[1].y, 1000, tolerance);
        // The tick carries no KPs per vertex, so its KP can be seen in its name alone.
        EXPECT_TRUE(segment.double_vertex_attributes.empty());
        EXPECT_EQ(tick->name(), "Line_1");
        // The mark repeats the source line's id, the same key that the group uses.
        EXPECT_EQ(tick->int_attributes.at(cad::klsi_key), 3);
        EXPECT_EQ(tick->int_attributes.at(tag("styl")), 4);
        EXPECT_EQ(tick->double_attributes.at(tag("lwid")), 0.5);
        EXPECT_EQ(tick->color_attributes.at(tag("lcol")), (Vyk::color{0, 1, 0, 1}));
    }
}

TEST(SurveyLineMarks, FlagShapeNameAndLabel)
{
    const cad::line source = north_line(3);
    CSurveyLine line = geom::to_survey_line(source);
    cad::survey_line_settings s = settings_for(3);
    s.flag_length = 30;
    s.flag_text_size = 11;
    s.flag_fill_color = {1, 0, 0, 0.5f};
    s.flag_text_color = {0, 0, 1, 1};

    // Six significant digits in the name; the label has the resolution's
    // decimals. The KP lies beyond the line: the place is extrapolated.
    const auto far = cad::make_kp_flag(12345678, line, s);
    // 12345678 / 1000 is 12345.678, which gives 12345.7 in the name and 12345.68 in the label.
    // Names are therefore not unique on long lines: KP 12345690 would be called Flag_12345.7 too.
    EXPECT_EQ(far->name(), "Flag_12345.7");
    EXPECT_EQ(far->text_attributes.at(tag("text")), "12345.68");

    const auto flag = cad::make_kp_flag(1500, line, s);
    EXPECT_EQ(flag->name(), "Flag_1.5");
    // The two decimals come from the default flag_resolution, as it is not set above. The name
    // drops trailing zeros, the label keeps them.
    EXPECT_EQ(flag->text_attributes.at(tag("text")), "1.50");
    ASSERT_EQ(flag->edges.size(), 1u);
    EXPECT_FALSE(flag->edges.front().inner);
    // The ring has four vertices and does not repeat the first one at the end, so the side from
    // the last corner back to the first is implied.
    const auto& ring = only_polyline(flag->edges.front().segments).vertices;
    ASSERT_EQ(ring.size(), 4u);
    // Alignment 3 on a line running north: the tick's far end 10 to the west.
    EXPECT_NEAR(ring[0].x, -10, tolerance);
    EXPECT_NEAR(ring[0].y, 1500, tolerance);
    // A square of side 30 standing on its corner: four equal sides, equal
    // diagonals of 30 sqrt 2.
    const auto distance = [](const p3& a, const p3& b) { return std::hypot(a.x - b.x, a.y - b.y); };
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(distance(ring[i], ring[(i + 1) % 4]), 30, tolerance) << i;
    // Four equal sides would also fit a leaning rhombus. Both diagonals at 30 sqrt 2, about 42.43,
    // make it a square. The corner opposite the tick then lies at x = -10 - 42.43 = -52.43.
    EXPECT_NEAR(distance(ring[0], ring[2]), 30 * std::numbers::sqrt2, tolerance);
    EXPECT_NEAR(distance(ring[1], ring[3]), 30 * std::numbers::sqrt2, tolerance);
    // The square lies beyond the tick's end, away from the line.
    EXPECT_NEAR(ring[2].x, -10 - 30 * std::numbers::sqrt2, tolerance);

    EXPECT_EQ(flag->int_attributes.at(cad::klsi_key), 3);
    EXPECT_EQ(flag->int_attributes.at(tag("lbal")), 4);
    EXPECT_EQ(flag->int_attributes.at(tag("lblg")), 1);
    // Without text rotation lblg is 1 and lbag is left out. With rotation, further down, lblg is 0
    // and lbag holds the angle.
    EXPECT_EQ(flag->double_attributes.count(tag("lbag")), 0u);
    EXPECT_EQ(flag->double_attributes.at(tag("lbas")), 11);
    EXPECT_EQ(flag->color_attributes.at(tag("fcol")), (Vyk::color{1, 0, 0, 0.5f}));
    EXPECT_EQ(flag->color_attributes.at(tag("fncl")), (Vyk::color{0, 0, 1, 1}));
    EXPECT_EQ(flag->color_attributes.at(tag("lcol")), (Vyk::color{0, 0, 0, 1}));

    // Flag type 2 has a single vertex in place of the square. With no decimals the label for KP
    // 1500 is 1.5 rounded to "2", and on a line running north the text angle is -pi / 2.
    s.flag_type = 2;
    s.flag_text_rotation = true;
    s.flag_resolution = 0;
    const auto point = cad::make_kp_flag(1500, line, s);
    EXPECT_EQ(only_polyline(point->edges.front().segments).vertices.size(), 1u);
    EXPECT_EQ(point->text_attributes.at(tag("text")), "2");
    EXPECT_EQ(point->int_attributes.at(tag("lblg")), 0);
    EXPECT_NEAR(point->double_attributes.at(tag("lbag")), -std::numbers::pi / 2, tolerance);
}

TEST(SurveyLineGroups, MakeGroup)
{
    const cad::line source = north_line(7);
    // The default settings carry the source id -1 while the line's id is 7, and no group is made.
    EXPECT_FALSE(cad::make_survey_line_group(source, cad::survey_line_settings(), "KP"));

    cad::survey_line_settings first = settings_for(7);
    first.interval = 500;
    const std::optional<cad::group> made = cad::make_survey_line_group(source, first, "KP");
    ASSERT_TRUE(made);
    EXPECT_TRUE(cad::is_survey_line_group(*made));
    EXPECT_EQ(made->name(), "KP");
    EXPECT_EQ(made->int_attributes.at(cad::klsi_key), 7);
    // A first settings record is stored as a plain object. It becomes an array when a second one
    // joins it.
    EXPECT_TRUE(Vyk::Json::Parse(made->text_attributes.at(cad::klst_key)).isObject());
    // Six KPs, 0, 500, 1000, 1500, 2000 and 2500, with a tick and a flag for each.
    EXPECT_EQ(made->children.size(), 12u); // KP 0 to 2500 by 500
    for (const cad::primitive& mark : made->children)
        EXPECT_EQ(mark.int_attributes.at(cad::klsi_key), 7);

    // A second call on a drawing holding that group: the copy gets both
    // settings, old first, and the new marks after the old ones.
    cad::group drawing;
    drawing.children.push_back(new cad::group(*made));
    // Has the same source id and settings as the first group but another name. The two records
    // expected below, and not three, show that it is not merged in.
    cad::group& other = *new cad::group(*made);
    other.text_attributes[cad::name_key] = "other";
    drawing.children.push_back(&other);
    cad::survey_line_settings second = settings_for(7);
    const std::optional<cad::group> again = cad::make_survey_line_group(source, second, "KP", &drawing);
    ASSERT_TRUE(again);
    const Json::Value klst = Vyk::Json::Parse(again->text_attributes.at(cad::klst_key));
    ASSERT_TRUE(klst.isArray());
    ASSERT_EQ(klst.size(), 2u);
    EXPECT_EQ(klst[0]["interval"].asDouble(), 500);
    EXPECT_EQ(klst[1]["interval"].asDouble(), 1000);
    // The second settings use the interval 1000, so KPs 0, 1000 and 2000 add six marks to the
    // twelve copied ones.
    EXPECT_EQ(again->children.size(), 12u + 6u);
    // The drawing's group is left as it was.
    EXPECT_TRUE(Vyk::Json::Parse(drawing.children[0].get_text_attribute(cad::klst_key, "")).isObject());

    // A third call appends to the array.
    drawing.children.push_back(new cad::group(*again));
    // Takes out the older KP group so that the one with two settings is the only group of that
    // name. The third call then has two records to extend to three.
    drawing.children.erase(drawing.children.begin());
    const std::optional<cad::group> third = cad::make_survey_line_group(source, second, "KP", &drawing);
    EXPECT_EQ(Vyk::Json::Parse(third->text_attributes.at(cad::klst_key)).size(), 3u);
}

TEST(SurveyLineGroups, Regenerate)
{
    cad::group root;
    root.children.push_back(new cad::line(north_line(7)));
    // Builds a group with one old mark in it. Whether "stale" is still there afterwards tells if
    // the group's children were replaced.
    const auto add_group = [&](const char* name, std::optional<std::int32_t> klsi, const std::string& klst) {
        auto* g = new cad::group;
        g->text_attributes[cad::name_key] = name;
        if (klsi)
            g->int_attributes[cad::klsi_key] = *klsi;
        g->text_attributes[cad::klst_key] = klst;
        auto* stale = new cad::point_3d;
        // This id is what the group "not a line" names as its source: a primitive with the id
        // exists, but it is a point.
        stale->id = 100;
        stale->text_attributes[cad::name_key] = "stale";
        g->children.push_back(stale);
        root.children.push_back(g);
        return g;
    };
    const std::string settings = Vyk::Json::Write(cad::survey_line_settings_to_json(cad::survey_line_settings()));
    const cad::group* found = add_group("found", 7, settings);
    const cad::group* missing = add_group("missing", 99, settings);
    const cad::group* not_a_line = add_group("not a line", 100, settings);
    const cad::group* without_settings = add_group("without settings", 7, "[]");
    const cad::group* not_survey = add_group("not survey", std::nullopt, settings);

    cad::regenerate_survey_line_groups(root);

    // The old mark is gone and the new ones follow in KP order, tick before flag.
    EXPECT_EQ(names_of(*found), (std::vector<std::string>{"Line_0", "Flag_0", "Line_1", "Flag_1", "Line_2", "Flag_2"}));
    EXPECT_EQ(found->name(), "found");
    EXPECT_EQ(found->int_attributes.at(cad::klsi_key), 7);
    // Regeneration replaces the children and leaves the name, the id and the settings text as they
    // were, so it can be repeated from the same input.
    EXPECT_EQ(found->text_attributes.at(cad::klst_key), settings);
    // When the source is missing or is not a line, the old marks are still removed and nothing
    // takes their place.
    EXPECT_TRUE(missing->children.empty());
    EXPECT_TRUE(not_a_line->children.empty());
    // An empty settings list, or no klsi, leaves the group's children alone.
    EXPECT_EQ(names_of(*without_settings), std::vector<std::string>{"stale"});
    EXPECT_EQ(names_of(*not_survey), std::vector<std::string>{"stale"});

    // Twice gives the same marks, not twice as many.
    cad::regenerate_survey_line_groups(root);
    EXPECT_EQ(found->children.size(), 6u);

    root.children.push_back(new cad::group);
    cad::group& broken = dynamic_cast<cad::group&>(root.children.back());
    broken.int_attributes[cad::klsi_key] = 7;
    // This text does not parse. The error reaches the caller, and the group handled well before
    // still has its six marks.
    broken.text_attributes[cad::klst_key] = "{";
    EXPECT_THROW(cad::regenerate_survey_line_groups(root), Vyk::Json::Parse_error);
    EXPECT_EQ(found->children.size(), 6u);
}

// A group whose settings would make too many marks refuses the whole
// regeneration: every group keeps the marks it had.
TEST(SurveyLineGroups, RegenerateRefusingTooManyMarksChangesNothing)
{
    cad::group root;
    root.children.push_back(new cad::line(north_line(7)));
    // The order matters: the group that could be regenerated comes before the refused one. If
    // marks were replaced group by group, the first would already have changed when the second one
    // throws. An interval of 1e-9 over 2500 would mean about 2.5e12 marks.
    cad::survey_line_settings fine = settings_for(7), tiny = settings_for(7);
    tiny.interval = 1e-9;
    for (const auto* settings : {&fine, &tiny}) {
        auto* g = new cad::group;
        g->int_attributes[cad::klsi_key] = 7;
        g->text_attributes[cad::klst_key] = Vyk::Json::Write(cad::survey_line_settings_to_json(*settings));
        auto* stale = new cad::point_3d;
        stale->text_attributes[cad::name_key] = "stale";
        g->children.push_back(stale);
        root.children.push_back(g);
    }
    EXPECT_THROW(cad::regenerate_survey_line_groups(root), std::length_error);
    // Starts at 1 because the first child is the source line.
    for (std::size_t i = 1; i < 3; ++i)
        EXPECT_EQ(names_of(dynamic_cast<const cad::group&>(root.children[i])), std::vector<std::string>{"stale"}) << i;
}

} // namespace survey_line_groups_test
