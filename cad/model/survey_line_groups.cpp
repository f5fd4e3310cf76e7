/*
 * Makes KP marks, a tick and a flag per step, along a survey line and keeps the settings behind
 * them as JSON in the group that holds them. Settings pass from the JSON record to
 * add_survey_line_marks, which turns the source line into a CSurveyLine, checks the number of
 * marks and appends them to a group. The klsi attribute ties a group to its source line by id, and
 * klst holds one record or an array of them. Regeneration reads those records back and replaces
 * the group's children, restoring the old ones if anything throws.
 */
#include "cad/model/survey_line_groups.h"

#include "cad/model/surveyline_visitor.h"
#include "cad/model/visitor_utilities.h"
#include "core/json_wrapper.h"
#include "survey/navigation.h"
#include "survey/survey_line_queries.h"

#include <json/value.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <limits>
#include <locale>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Vyk::cad {

namespace survey_line_groups_detail {

// More decimals than a double holds are noise; the bound also keeps a hostile
// resolution in a drawing from asking for a label of any size.
constexpr int max_label_decimals = 17;

std::uint32_t channel(float value)
{
    // Written as a negated comparison so that NaN ends here too, before the cast to an integer,
    // which would be undefined for it. In between, 0.5 gives 127, since 127.5 is cut off and not
    // rounded.
    if (!(value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return 255;
    return static_cast<std::uint32_t>(value * 255);
}

// Packs alpha into the top byte, then red, green and blue: opaque red becomes 0xFFFF0000.
std::uint32_t to_argb(const color& c)
{
    return channel(c.a) << 24 | channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b);
}

// Truncated toward zero, held inside the integer range (NaN gives 0).
::Json::Int truncated(float value)
{
    if (!(value == value))
        return 0;
    // Clamping happens in double, which holds both integer limits exactly; a float could not
    // represent the upper one.
    const double t = std::trunc(static_cast<double>(value));
    return static_cast<::Json::Int>(std::clamp(t, double(std::numeric_limits<::Json::Int>::min()),
                                               double(std::numeric_limits<::Json::Int>::max())));
}

// Identifiers are unsigned; klsi keeps them in a signed attribute.
bool names_id(std::int32_t value, std::uint32_t id)
{
    // The cast wraps, so ids above 2147483647 match their negative stored form: -2 names id
    // 4294967294.
    return static_cast<std::uint32_t>(value) == id;
}

std::int32_t int_attribute(const primitive& p, std::uint32_t key, std::int32_t fallback)
{
    const auto found = p.int_attributes.find(key);
    return found == p.int_attributes.end() ? fallback : found->second;
}

// kp / 1000 in the default notation of a classic stream (6 significant digits).
std::string kilometres(double kp)
{
    // The classic locale keeps the decimal point and leaves out digit grouping whatever the global
    // locale is, so mark names do not vary with it. KP 1234.5 gives "1.2345", while 1234567.8 is
    // rounded to "1234.57".
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << kp / 1000;
    return out.str();
}

std::string label(double kp, std::int32_t decimals)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    // KP 1234.5 with 2 decimals gives "1.23"; a negative count is raised to 0 and gives "1".
    out << std::fixed << std::setprecision(std::clamp(decimals, 0, max_label_decimals)) << kp / 1000;
    return out.str();
}

struct mark_place
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double theta = 0.0; // radians, the bearing from the line to the mark
};

// Finds the point at a KP and the bearing at right angles to the line there. Ticks and flags both
// start from this result, which keeps a flag attached to its tick.
mark_place place_at(double kp, CSurveyLine& line, const survey_line_settings& settings)
{
    mark_place m;
    LocateKp(line, kp, 0.0, m.x, m.y, &m.z);
    CSection* section = GetSectionAt(line, m.x, m.y);
    // Without a section at the point the direction counts as 0, so the mark still gets a defined
    // bearing.
    const double direction = section ? section->EvaluateAt(m.x, m.y) : 0.0;
    // Bearings grow from +y towards +x, so for a line running along +y alignment 3 puts the mark
    // on the -x side and any other value on the +x side.
    m.theta = (settings.alignment == 3 ? direction - 90.0 : direction + 90.0) * kDegToRad;
    return m;
}

// Sine goes with x and cosine with y because the angle is a bearing: pi / 2 moves the point along
// +x. The height is carried over unchanged.
vertex3d<double, double> moved(const vertex3d<double, double>& p, double distance, double bearing)
{
    return {{p.x + distance * std::sin(bearing), p.y + distance * std::cos(bearing)}, p.z};
}

void set_common_attributes(primitive& mark, const std::string& name, const survey_line_settings& settings)
{
    mark.text_attributes[name_key] = name;
    mark.int_attributes[klsi_key] = settings.source_primitive_id;
    mark.int_attributes[zkf::tag("styl")] = settings.line_style;
    mark.double_attributes[zkf::tag("lwid")] = settings.line_width;
    mark.color_attributes[zkf::tag("lcol")] = settings.line_color;
}

} // namespace survey_line_groups_detail

::Json::Value survey_line_settings_to_json(const survey_line_settings& settings)
{
    using survey_line_groups_detail::to_argb;
    ::Json::Value o(::Json::objectValue);
    o["source_primitive_id"] = ::Json::Int(settings.source_primitive_id);
    o["alignment"] = ::Json::Int(settings.alignment);
    o["interval"] = settings.interval;
    // The bounds are written only when set; an unset one must stay absent, since
    // add_survey_line_marks then falls back to the line's own start or end KP.
    if (settings.min_mp)
        o["min_mp"] = *settings.min_mp;
    if (settings.max_mp)
        o["max_mp"] = *settings.max_mp;
    o["line_length"] = ::Json::Int(settings.line_length);
    o["line_style"] = ::Json::Int(settings.line_style);
    o["line_width"] = settings.line_width;
    o["line_color"] = ::Json::UInt(to_argb(settings.line_color));
    o["flag_type"] = ::Json::Int(settings.flag_type);
    // The fraction is lost here: a text size of 2.5 is stored as 2 and read back as 2.0.
    o["flag_text_size"] = survey_line_groups_detail::truncated(settings.flag_text_size);
    o["flag_resolution"] = ::Json::Int(settings.flag_resolution);
    o["flag_length"] = ::Json::Int(settings.flag_length);
    o["flag_text_color"] = ::Json::UInt(to_argb(settings.flag_text_color));
    o["flag_fill_color"] = ::Json::UInt(to_argb(settings.flag_fill_color));
    o["flag_text_rotation"] = settings.flag_text_rotation;
    return o;
}

// Leaves source_primitive_id at its default although the record contains it;
// read_survey_line_settings fills it from the group's klsi attribute. A missing number is read by
// JsonCpp as 0 and a missing flag as false, while a value of an unconvertible type throws.
survey_line_settings survey_line_settings_from_json(const ::Json::Value& object)
{
    survey_line_settings s;
    s.alignment = object["alignment"].asInt();
    s.interval = object["interval"].asDouble();
    s.min_mp = Json::GetDouble(object, "min_mp");
    s.max_mp = Json::GetDouble(object, "max_mp");
    s.line_length = object["line_length"].asInt();
    s.line_style = object["line_style"].asInt();
    s.line_width = object["line_width"].asDouble();
    s.line_color = color_from_argb(object["line_color"].asUInt());
    s.flag_type = object["flag_type"].asInt();
    s.flag_text_size = static_cast<float>(object["flag_text_size"].asInt());
    s.flag_resolution = object["flag_resolution"].asInt();
    s.flag_length = object["flag_length"].asInt();
    s.flag_text_color = color_from_argb(object["flag_text_color"].asUInt());
    s.flag_fill_color = color_from_argb(object["flag_fill_color"].asUInt());
    s.flag_text_rotation = object["flag_text_rotation"].asBool();
    return s;
}

bool is_survey_line_group(const group& g)
{
    return g.int_attributes.count(klsi_key) != 0 && g.has_text_attribute(klst_key);
}

// Accepts both stored forms, a single record or an array, and returns the records in stored order.
// An empty array gives an empty result. The group's klsi value overrides whatever source id a
// record carries.
std::vector<survey_line_settings> read_survey_line_settings(const group& g)
{
    const ::Json::Value value = Json::Parse(g.get_text_attribute(klst_key, ""));
    const std::int32_t source = survey_line_groups_detail::int_attribute(g, klsi_key, 0);
    std::vector<survey_line_settings> records;
    const auto add = [&](const ::Json::Value& object) {
        records.push_back(survey_line_settings_from_json(object));
        records.back().source_primitive_id = source;
    };
    if (value.isArray()) {
        for (const ::Json::Value& element : value)
            add(element);
    } else {
        add(value);
    }
    return records;
}

// Looks only at the direct children of root, not at nested groups. Records of several groups with
// the same source are joined in child order.
std::vector<survey_line_settings> find_survey_line_settings(const group& root, const primitive& source)
{
    std::vector<survey_line_settings> found;
    for (const primitive& child : root.children) {
        const group* g = as_group(&child);
        if (!g || !g->has_text_attribute(klst_key))
            continue;
        if (!survey_line_groups_detail::names_id(survey_line_groups_detail::int_attribute(*g, klsi_key, -1), source.id))
            continue;
        std::vector<survey_line_settings> records = read_survey_line_settings(*g);
        found.insert(found.end(), records.begin(), records.end());
    }
    return found;
}

std::unique_ptr<line> make_kp_tick(double kp, CSurveyLine& line, const survey_line_settings& settings)
{
    using namespace survey_line_groups_detail;
    const mark_place m = place_at(kp, line, settings);
    const vertex3d<double, double> p{{m.x, m.y}, m.z};
    // The parameter named line hides the class, hence the qualified name.
    auto tick = std::make_unique<cad::line>();
    // The segment list owns the raw pointer from here on.
    tick->segments.push_back(new geom::line_3d({p, moved(p, settings.line_length, m.theta)}));
    set_common_attributes(*tick, "Line_" + kilometres(kp), settings);
    return tick;
}

std::unique_ptr<area> make_kp_flag(double kp, CSurveyLine& line, const survey_line_settings& settings)
{
    using namespace survey_line_groups_detail;
    const mark_place m = place_at(kp, line, settings);
    // Repeats the far end of the tick from the same place and length, so the flag starts exactly
    // where make_kp_tick stops.
    const vertex3d<double, double> base = moved({{m.x, m.y}, m.z}, settings.line_length, m.theta);
    std::vector<vertex3d<double, double>> ring{base};
    if (settings.flag_type == 0) {
        // A square of side flag_length standing on its corner at the tick's end.
        const double quarter = std::numbers::pi / 4;
        // Each corner is measured from the one before. With bearing 0, length 10 and the base at
        // (0, 0), the corners are about (-7.07, 7.07), (0, 14.14) and (7.07, 7.07). The base is
        // not repeated at the end, so the ring has four vertices; for other flag types it keeps
        // the base alone.
        for (const double turn : {-quarter, quarter, 3 * quarter})
            ring.push_back(moved(ring.back(), settings.flag_length, m.theta + turn));
    }
    auto flag = std::make_unique<area>();
    area_edge edge;
    edge.segments.push_back(new geom::line_3d(std::move(ring)));
    flag->edges.push_back(std::move(edge));

    set_common_attributes(*flag, "Flag_" + kilometres(kp), settings);
    flag->text_attributes[zkf::tag("text")] = label(kp, settings.flag_resolution);
    flag->int_attributes[zkf::tag("lbal")] = 4;
    flag->int_attributes[zkf::tag("lblg")] = settings.flag_text_rotation ? 0 : 1;
    // The label angle is in radians and is written only when lblg is 0; otherwise the attribute is
    // left out.
    if (settings.flag_text_rotation)
        flag->double_attributes[zkf::tag("lbag")] = m.theta;
    flag->double_attributes[zkf::tag("lbas")] = settings.flag_text_size;
    flag->color_attributes[zkf::tag("fcol")] = settings.flag_fill_color;
    flag->color_attributes[zkf::tag("fncl")] = settings.flag_text_color;
    return flag;
}

// Returns false only when the source yields no sections. Marks are appended, so what target
// already holds stays in front of them.
bool add_survey_line_marks(const line& source, group& target, const survey_line_settings& settings)
{
    CSurveyLine survey_line = geom::to_survey_line(source);
    if (survey_line.Sections().empty())
        return false;
    const double start = settings.min_mp.value_or(GetSectionStartKp(survey_line, SECTION_FIRST));
    const double end = settings.max_mp.value_or(GetSectionEndKp(survey_line, SECTION_LAST));
    // Also catches NaN. A zero or negative step would never reach the end, so no marks are made,
    // yet the call still counts as successful.
    if (!(settings.interval > 0.0))
        return true;
    // The bounds may come in either order, as when min_mp is larger than max_mp; the loop below
    // needs them ascending.
    const double first = std::min(start, end);
    const double last = std::max(start, end);
    // Checked before anything is made: a tiny interval over a long line would
    // otherwise fill the memory with billions of marks.
    const double marks = std::floor((last - first) / settings.interval) + 1.0;
    // From 0 to 250 at interval 100 the count is floor(2.5) + 1 = 3, for KP 0, 100 and 200. The
    // negated test also refuses a NaN count, which a NaN bound produces.
    if (!(marks <= static_cast<double>(kMaxKpMarks))) {
        std::ostringstream text;
        text.imbue(std::locale::classic());
        text << "KP marks refused: an interval of " << settings.interval << " from KP " << first << " to KP " << last
             << " makes " << marks << " marks, more than " << kMaxKpMarks;
        throw std::length_error(text.str());
    }
    // Steps start at the lower bound, not at multiples of the interval: from 30 at interval 100
    // the marks fall on 30, 130 and so on. The upper bound gets a mark only if a step lands on it.
    for (double kp = first; kp <= last;) {
        target.children.push_back(make_kp_tick(kp, survey_line, settings).release());
        target.children.push_back(make_kp_flag(kp, survey_line, settings).release());
        const double next = kp + settings.interval;
        // An interval below the KP's resolution would never get further.
        if (next == kp)
            break;
        kp = next;
    }
    return true;
}

// Builds a group for one settings record, or returns nothing when the record names another source.
// The existing argument is the parent whose children are searched, and it is never modified: a
// matching group is copied, and its earlier marks and records are kept with the new ones added.
std::optional<group> make_survey_line_group(const line& source, const survey_line_settings& settings,
                                            const std::string& name, const group* existing)
{
    using survey_line_groups_detail::names_id;
    if (!names_id(settings.source_primitive_id, source.id))
        return std::nullopt;
    group g;
    if (existing) {
        for (const primitive& child : existing->children) {
            const group* candidate = as_group(&child);
            // The order matters: is_survey_line_group confirms that klsi is present, so at()
            // cannot throw.
            if (candidate && is_survey_line_group(*candidate) && candidate->name() == name &&
                names_id(candidate->int_attributes.at(klsi_key), source.id)) {
                g = *candidate;
                break;
            }
        }
    }
    ::Json::Value object = survey_line_settings_to_json(settings);
    // Only a copied group has a klst attribute at this point; a fresh one stores the new record
    // alone, not in an array.
    if (g.has_text_attribute(klst_key)) {
        ::Json::Value old = Json::Parse(g.get_text_attribute(klst_key, ""));
        if (old.isArray()) {
            old.append(std::move(object));
            object = std::move(old);
        } else {
            object = Json::MakeValue(std::move(old), std::move(object));
        }
    }
    g.text_attributes[klst_key] = Json::Write(object);
    g.text_attributes[name_key] = name;
    g.int_attributes[klsi_key] = settings.source_primitive_id;
    // The result is not tested, so a line without sections still gives a group with its record but
    // no new marks. A refusal for too many marks passes through as an exception and discards the
    // local copy.
    add_survey_line_marks(source, g, settings);
    return g;
}

void regenerate_survey_line_groups(group& root)
{
    // The old marks are kept aside until every group is rebuilt, so a refusal
    // (too many marks) leaves the drawing as it was.
    std::vector<std::pair<group*, boost::ptr_vector<primitive>>> old_marks;
    // Reading the records is inside the try as well, so a record in a later group that cannot be
    // read also brings back the marks of the groups already rebuilt.
    try {
        for (primitive& child : root.children) {
            group* survey_group = as_group(&child);
            if (!survey_group || !is_survey_line_group(*survey_group))
                continue;
            const std::vector<survey_line_settings> records = read_survey_line_settings(*survey_group);
            // Skipped before its children are moved out, so a group without records keeps them.
            if (records.empty())
                continue;
            old_marks.emplace_back(survey_group, boost::ptr_vector<primitive>());
            // Moves ownership without copying and empties the group, so the search below does not
            // find the old marks as possible sources.
            old_marks.back().second.transfer(old_marks.back().second.end(), survey_group->children);
            // Collected anew for each group, because earlier rounds have replaced children and
            // pointers gathered before could refer to primitives no longer in the tree.
            get_all_primitive_pointers_visitor collect;
            std::as_const(root).accept(collect);
            const std::vector<const primitive*> primitives = collect.primitives();
            for (const survey_line_settings& settings : records) {
                const auto found = std::find_if(primitives.begin(), primitives.end(), [&](const primitive* p) {
                    return survey_line_groups_detail::names_id(settings.source_primitive_id, p->id);
                });
                // A source that is missing or is not a line leads to a null pointer, and the
                // record then adds no marks.
                const auto* source = found == primitives.end() ? nullptr : dynamic_cast<const line*>(*found);
                if (!source)
                    continue;
                // Called without an existing parent, so a fresh group is built and only its
                // children are taken. The survey group's own klst attribute stays as it was;
                // otherwise each regeneration would add its records again.
                std::optional<group> built = make_survey_line_group(*source, settings, survey_group->name());
                if (built)
                    survey_group->children.transfer(survey_group->children.end(), built->children);
            }
        }
    } catch (...) {
        // Entries exist only for groups whose children were moved out, so groups not yet reached
        // are left alone. The new marks are deleted before the old ones return in their former
        // order.
        for (auto& [survey_group, marks] : old_marks) {
            survey_group->children.clear();
            survey_group->children.transfer(survey_group->children.end(), marks);
        }
        throw;
    }
}

} // namespace Vyk::cad
