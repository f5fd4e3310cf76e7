/*
 * Turns the segments of CAD lines and areas into survey line sections, and sections back into 3D
 * polylines and arcs. On the way in, accept_all hands each segment to a surveyline_visitor, whose
 * visit methods reduce it to points for add_point; build_survey_line then pairs neighbouring
 * points through section_between. The points are the visitor's only state and are not cleared by
 * building, so a separate line needs a fresh visitor, and visiting must come before building. On
 * the way back, line_from_survey_line walks the sections in order, gathers straight ones in a
 * polyline_builder and flushes it before an arc and at the end.
 */
#include "cad/model/surveyline_visitor.h"

#include "cad/model/visitor_utilities.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace Vyk::cad::geom {

namespace surveyline_visitor_detail {

// Both directions use these three keys, so the KPs and attributes written by line_from_survey_line
// are found again by vertex_value.
constexpr std::uint32_t measure_key = zkf::tag("vxmp");
constexpr std::uint32_t attribute1_key = zkf::tag("zka1");
constexpr std::uint32_t attribute2_key = zkf::tag("zka2");
// Closer points (squared 3D distance) are one point.
constexpr double merge_distance_squared = 1e-5;
// A full circle is stored with exactly these angles.
constexpr double full_circle_end = 2.0 * std::numbers::pi;

double vertex_value(const vertex_attributes& segment, std::uint32_t key, std::size_t index)
{
    const auto found = segment.double_vertex_attributes.find(key);
    // A list may be shorter than the vertices: with two values for three vertices, index 2 reads
    // as 0.0.
    if (found == segment.double_vertex_attributes.end() || index >= found->second.size())
        return 0.0;
    return found->second[index];
}

survey_point vertex_point(const vertex_attributes& segment, std::size_t index, double x, double y, double z)
{
    survey_point p;
    p.x = x;
    p.y = y;
    p.z = z;
    p.measure = vertex_value(segment, measure_key, index);
    p.attribute1 = vertex_value(segment, attribute1_key, index);
    p.attribute2 = vertex_value(segment, attribute2_key, index);
    return p;
}

// The points of an arc: its centre for a full circle, else the start (with the
// signed radius) and the end, both taken from the angles. z_start and z_end
// are the heights of the two ends, z_centre that of the centre.
template <class Arc>
void add_arc_points(surveyline_visitor& v, const Arc& a, double z_centre, double z_start, double z_end)
{
    // A counterclockwise arc has its centre left of the direction of travel, hence the minus: a
    // radius of 50 is passed on as -50. arc_of reads the sign the same way.
    const double signed_radius = a.counterclockwise ? -a.radius : a.radius;
    // The comparison is exact. An end angle that misses the constant by a rounding error falls
    // through and gives a start and an end that nearly coincide.
    if (a.start_angle == 0.0 && a.end_angle == full_circle_end) {
        survey_point centre = vertex_point(a, 0, a.centre.x, a.centre.y, z_centre);
        centre.radius = signed_radius;
        centre.full_circle = true;
        v.add_point(centre);
        return;
    }
    // Angles are bearings, clockwise from the y axis, so sine goes with x and cosine with y: about
    // centre (0, 0) with radius 10, an angle of pi/2 gives (10, 0).
    survey_point first = vertex_point(a, 0, a.centre.x + a.radius * std::sin(a.start_angle),
                                      a.centre.y + a.radius * std::cos(a.start_angle), z_start);
    first.radius = signed_radius;
    v.add_point(first);
    // The end keeps radius 0, so what follows is straight unless the next segment starts here and
    // its point replaces this one.
    v.add_point(vertex_point(a, 1, a.centre.x + a.radius * std::sin(a.end_angle),
                             a.centre.y + a.radius * std::cos(a.end_angle), z_end));
}

SectionDefinition section_between(const survey_point& p, const survey_point& q)
{
    SectionDefinition d;
    d.startX = p.x;
    d.startY = p.y;
    d.startZ = p.z;
    d.endX = q.x;
    d.endY = q.y;
    d.endZ = q.z;
    // A section bends by the radius of the point it starts from; the radius of q belongs to the
    // section after it.
    d.radius = p.radius;
    d.startKp = p.measure;
    d.endKp = q.measure;
    d.attributes = {{kTagSos1, p.attribute1}, {kTagSos2, p.attribute2}};
    d.attributes.merge(MakeEosAttributes(q.attribute1, q.attribute2));
    return d;
}

} // namespace surveyline_visitor_detail

void surveyline_visitor::visit_line(const line& segment)
{
    for (std::size_t i = 0; i < segment.vertices.size(); ++i) {
        const auto& v = segment.vertices[i];
        add_point(surveyline_visitor_detail::vertex_point(segment, i, v.x, v.y, 0.0));
    }
}

void surveyline_visitor::visit_line_3d(const line_3d& segment)
{
    for (std::size_t i = 0; i < segment.vertices.size(); ++i) {
        const auto& v = segment.vertices[i];
        add_point(surveyline_visitor_detail::vertex_point(segment, i, v.x, v.y, v.z));
    }
}

void surveyline_visitor::visit_arc(const arc& segment)
{
    surveyline_visitor_detail::add_arc_points(*this, segment, 0.0, 0.0, 0.0);
}

void surveyline_visitor::visit_arc_3d(const arc_3d& segment)
{
    surveyline_visitor_detail::add_arc_points(*this, segment, segment.centre_height, segment.start_point.z,
                                              segment.end_point.z);
}

void surveyline_visitor::add_point(const survey_point& point)
{
    if (!m_points.empty()) {
        survey_point& last = m_points.back();
        const double dx = point.x - last.x;
        const double dy = point.y - last.y;
        const double dz = point.z - last.z;
        // A polyline ending at (10, 0) and an arc starting at (10, 0.001) are 1e-6 apart squared,
        // so the arc's point takes over and its radius shapes the next section. At a distance of
        // 0.01 the square is 1e-4 and both points stay.
        if (dx * dx + dy * dy + dz * dz < surveyline_visitor_detail::merge_distance_squared) {
            last = point;
            return;
        }
    }
    m_points.push_back(point);
}

CSurveyLine& surveyline_visitor::build_survey_line(CSurveyLine& out, bool close) const
{
    // Resetting first means that the cases which build nothing below return an empty line,
    // whatever out held before.
    out = CSurveyLine();
    if (m_points.size() >= 2) {
        std::vector<SectionDefinition> definitions;
        definitions.reserve(m_points.size());
        for (std::size_t i = 1; i < m_points.size(); ++i)
            definitions.push_back(surveyline_visitor_detail::section_between(m_points[i - 1], m_points[i]));
        // With measures 0, 10 and 20 the closing section runs from KP 20 back to KP 0. A ring that
        // already ends on its first point still holds both points, since add_point compares only
        // with the last one; its closing section then has no length.
        if (close) {
            survey_point first = m_points.front();
            first.full_circle = false;
            definitions.push_back(surveyline_visitor_detail::section_between(m_points.back(), first));
        }
        out.BuildSections(&definitions);
    } else if (m_points.size() == 1 && m_points.front().full_circle) {
        const survey_point& centre = m_points.front();
        out.Init("", "", CSurveyLine::KIND_POINT, 0, color{});
        out.SetPoint(centre.x, centre.y, centre.z, centre.attribute1, centre.attribute2, centre.radius);
    }
    return out;
}

CSurveyLine to_survey_line(const cad::line& source)
{
    surveyline_visitor v;
    accept_all(source.segments, v);
    CSurveyLine out;
    return v.build_survey_line(out, false);
}

std::vector<CSurveyLine> area_to_survey_lines(const cad::area& source)
{
    std::vector<CSurveyLine> lines;
    for (const area_edge& ring : source.edges) {
        // A visitor per ring keeps the rings apart; a shared one would join the last point of one
        // ring to the first of the next.
        surveyline_visitor v;
        accept_all(ring.segments, v);
        CSurveyLine line;
        v.build_survey_line(line, true);
        line.SetHeader("", ring.inner ? "inner edge" : "outer edge", 0, color{});
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace Vyk::cad::geom

namespace Vyk::cad {

namespace line_from_survey_line_detail {

using point3 = vertex3d<double, double>;

point3 position(const SectionPoint& p)
{
    return point3{{p.x, p.y}, p.z};
}

// Exact, without the tolerance of add_point: the smallest gap makes two positions, and a NaN
// coordinate matches nothing.
bool same_position(const point3& a, const point3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// A 3D polyline under construction, with its per-vertex lists.
struct polyline_builder
{
    // The four lists grow together in add, so index i means the same vertex in each; vertex_value
    // relies on that when the line is read again.
    std::vector<point3> vertices;
    std::vector<double> measures;
    std::vector<double> attributes1;
    std::vector<double> attributes2;

    void add(const point3& p, double measure, double a1, double a2)
    {
        vertices.push_back(p);
        measures.push_back(measure);
        attributes1.push_back(a1);
        attributes2.push_back(a2);
    }

    // Appends the polyline to segments when it holds a point and starts anew.
    void flush(geom::primitive_vector& segments)
    {
        if (vertices.empty())
            return;
        // The lists are left in an unspecified state by the moves, which is why the whole builder
        // is replaced before it is used again.
        geom::line_3d::double_map values{{geom::surveyline_visitor_detail::measure_key, std::move(measures)},
                                         {geom::surveyline_visitor_detail::attribute1_key, std::move(attributes1)},
                                         {geom::surveyline_visitor_detail::attribute2_key, std::move(attributes2)}};
        segments.push_back(new geom::line_3d(std::move(vertices), {}, std::move(values)));
        *this = polyline_builder();
    }
};

// The arc through the section's ends whose centre lies right of the chord for
// a positive radius and left for a negative one.
geom::arc_3d* arc_of(const CSection& section)
{
    const SectionPoint& s = section.GetStart();
    const SectionPoint& e = section.GetEnd();
    // Must not be 0, as its size is a divisor below; line_from_survey_line passes only sections
    // with a radius and distinct ends.
    const double r = section.GetRadius();
    const double size = std::fabs(r);
    const double chord = std::hypot(e.x - s.x, e.y - s.y);
    // From (0, 0) to (0, 10) with radius 7.07 the chord bearing is 0 and the half angle acos(5 /
    // 7.07), 45 degrees. The centre then lies at bearing 45, near (5, 5), right of travel; with
    // radius -7.07 it lies near (-5, 5).
    const double chord_bearing = std::numbers::pi / 2 - std::atan2(e.y - s.y, e.x - s.x);
    // The clamp keeps acos from giving NaN when the chord is longer than the diameter; the centre
    // then falls on the chord. The half angle stays between 0 and 90 degrees, so the arc is at
    // most half a turn.
    const double half_angle = std::acos(std::min(1.0, std::max(-1.0, chord / 2 / size)));
    const double centre_bearing = r > 0.0 ? chord_bearing + half_angle : chord_bearing - half_angle;

    auto* a = new geom::arc_3d;
    a->radius = size;
    a->counterclockwise = !(r > 0.0);
    a->centre = {s.x + size * std::sin(centre_bearing), s.y + size * std::cos(centre_bearing)};
    a->centre_height = (s.z + e.z) / 2;
    // Both angles lie between -pi/2 and 3pi/2, so the end can be the smaller number: the example
    // above gives 225 and -45 degrees, a clockwise quarter turn. An end of 2pi cannot occur, so
    // add_arc_points does not take this arc for a full circle.
    a->start_angle = std::numbers::pi / 2 - std::atan2(s.y - a->centre.y, s.x - a->centre.x);
    a->end_angle = std::numbers::pi / 2 - std::atan2(e.y - a->centre.y, e.x - a->centre.x);
    a->start_point = position(s);
    a->end_point = position(e);
    a->double_vertex_attributes = {
        {geom::surveyline_visitor_detail::measure_key, {s.kp, e.kp}},
        {geom::surveyline_visitor_detail::attribute1_key,
         {section.GetAttribute(kTagSos1), section.GetAttribute(kTagEos1)}},
        {geom::surveyline_visitor_detail::attribute2_key,
         {section.GetAttribute(kTagSos2), section.GetAttribute(kTagEos2)}},
    };
    return a;
}

} // namespace line_from_survey_line_detail

line line_from_survey_line(const CSurveyLine& source)
{
    using namespace line_from_survey_line_detail;
    line result;
    polyline_builder run;
    // The last point given to the CAD line, an arc's end included.
    std::optional<point3> last;
    const std::vector<CSection>& sections = source.Sections();
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const CSection& section = sections[i];
        const point3 start = position(section.GetStart());
        const point3 end = position(section.GetEnd());
        if (section.GetRadius() != 0.0) {
            // Equal ends give no chord direction to place a centre from. Skipping before the flush
            // leaves run and last alone, so straight sections on either side stay in one polyline.
            if (same_position(start, end))
                continue;
            // The pending polyline must go in before the arc to keep the segments in order of
            // travel.
            run.flush(result.segments);
            result.segments.push_back(arc_of(section));
            last = end;
            continue;
        }
        // After an arc, a straight section starting at the arc's end adds only its own end, so a
        // run can hold a single vertex. A gap between straight sections does not split the run: 0
        // to 10 and 12 to 20 give the vertices 0, 10, 12 and 20.
        if (!last || !same_position(start, *last)) {
            run.add(start, section.GetStartKp(), section.GetAttribute(kTagSos1), section.GetAttribute(kTagSos2));
            last = start;
        }
        // A vertex shared with the next straight section is left to it, so it
        // carries that section's start KP and attributes.
        const bool next_takes_end = i + 1 < sections.size() && sections[i + 1].GetRadius() == 0.0 &&
                                    same_position(position(sections[i + 1].GetStart()), end);
        // For 0 to 10 followed by 10 to 20, the first section adds 0 and the second adds 10 and
        // 20. The comparison with last keeps a section of no length from adding its position
        // twice.
        if (!next_takes_end && !same_position(end, *last)) {
            run.add(end, section.GetEndKp(), section.GetAttribute(kTagEos1), section.GetAttribute(kTagEos2));
            last = end;
        }
    }
    run.flush(result.segments);
    return result;
}

} // namespace Vyk::cad
