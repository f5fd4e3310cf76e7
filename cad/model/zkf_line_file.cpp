/*
 * Reads a line file into survey lines, one for each usable primitive that lies directly in a
 * top-level group. read_zkf_line_file loads the tree and gathers what a group's children share in
 * a line_group_context; convert filters each child, has sections_of build its geometry and then
 * sets the header. The transformation is applied only to areas in groups marked WGS84. A primitive
 * that gives no line is passed over and the rest are still read.
 */
#include "cad/model/zkf_line_file.h"

#include "cad/model/surveyline_visitor.h"
#include "cad/model/visitor_utilities.h"
#include "cad/zkf/zkf_load.h"
#include "core/unicode.h"
#include "core/vlog.h"
#include "survey/line_transformation.h"

#include <optional>
#include <string>

namespace Vyk::cad {

namespace zkf_line_file_detail {

constexpr std::uint32_t lcol_key = zkf::tag("lcol");
constexpr std::uint32_t wkte_key = zkf::tag("wkte");

struct line_group_context
{
    std::string path;
    color colour; // of the line group, else opaque black
    bool wgs84 = false;
    // When null, the vertices of WGS84 areas are taken over unchanged.
    const CSurveyLineTransformation* transformation = nullptr;
};

double double_or_zero(const primitive& p, std::uint32_t key)
{
    const double* value = p.find_double_attribute(key, nullptr);
    return value ? *value : 0.0;
}

// The vertices of the first segment of the first ring, when it is a polyline,
// as straight sections, each vertex moved through the transformation. Nothing
// when the transformation refuses a vertex: degrees among grid metres would
// draw a line to nowhere.
std::optional<CSurveyLine> wgs84_area_line(const area& source, const CSurveyLineTransformation* transformation)
{
    CSurveyLine out;
    // An empty line rather than nullopt: sections_of drops it for its lack of sections, without
    // the warning that nullopt brings.
    if (source.edges.empty() || source.edges.front().segments.empty())
        return out;
    bool refused = false;
    const auto append = [&](double x, double y, double z) {
        SectionPoint p{x, y, z, 0.0};
        // The point is changed in place. After a refusal the loop still runs on, which does no
        // harm because the whole line is then discarded.
        if (transformation && !transformation->TransformPoint(p))
            refused = true;
        out.AppendPoint(p.x, p.y, p.z, 0.0, 0.0);
    };
    const geom::primitive& first = source.edges.front().segments.front();
    if (const auto* polyline = dynamic_cast<const geom::line*>(&first)) {
        for (const auto& v : polyline->vertices)
            append(v.x, v.y, 0.0);
    } else if (const auto* polyline_3d = dynamic_cast<const geom::line_3d*>(&first)) {
        for (const auto& v : polyline_3d->vertices)
            append(v.x, v.y, v.z);
    }
    if (refused)
        return std::nullopt;
    return out;
}

// The sections of a primitive of a line group; nothing for kinds and cases
// that give no line.
std::optional<CSurveyLine> sections_of(const primitive& p, const line_group_context& context)
{
    if (const auto* point = dynamic_cast<const point_3d*>(&p)) {
        if (context.wgs84)
            return std::nullopt;
        CSurveyLine out;
        out.SetPoint(point->position.x, point->position.y, point->position.z, double_or_zero(p, zkf::tag("zka1")),
                     double_or_zero(p, zkf::tag("zka2")), double_or_zero(p, zkf::tag("rad1")));
        return out;
    }
    if (const auto* cad_line = dynamic_cast<const line*>(&p)) {
        CSurveyLine out = geom::to_survey_line(*cad_line);
        // One section is enough here, so a CAD line that is a lone full circle is kept.
        return out.Sections().empty() ? std::nullopt : std::optional(std::move(out));
    }
    if (const auto* cad_area = dynamic_cast<const area*>(&p)) {
        CSurveyLine out;
        if (context.wgs84) {
            auto moved = wgs84_area_line(*cad_area, context.transformation);
            if (!moved) {
                VLog::Print(VLog::Warning, "Line file %s: area %s left out, a vertex has no grid position",
                            context.path.c_str(), p.name().c_str());
                return std::nullopt;
            }
            out = std::move(*moved);
        } else {
            // One visitor takes all the rings, so their points form a single open line, unlike
            // area_to_survey_lines, which gives a closed line per ring.
            geom::surveyline_visitor v;
            for (const area_edge& ring : cad_area->edges)
                accept_all(ring.segments, v);
            v.build_survey_line(out, false);
        }
        // An area needs two sections: three separate points pass, while two points or a lone full
        // circle give one section and are dropped.
        return out.GetSectionCount() < 2 ? std::nullopt : std::optional(std::move(out));
    }
    return std::nullopt;
}

std::optional<CSurveyLine> convert(const primitive& p, const line_group_context& context)
{
    // Testing before the conversion also means that a skipped WGS84 area never logs a warning.
    if (has_klsi_attribute(p) || p.name().empty())
        return std::nullopt;
    std::optional<CSurveyLine> out = sections_of(p, context);
    if (out) {
        // The primitive's own colour wins, then the group's, which is already opaque black if the
        // group has none. The default is never null, so the result can be dereferenced.
        const color* colour = p.find_color_attribute(lcol_key, &context.colour);
        // The id is unsigned in the tree, so one above 0x7FFFFFFF turns negative here.
        out->SetHeader(context.path, p.name(), static_cast<int>(p.id), *colour);
    }
    return out;
}

} // namespace zkf_line_file_detail

std::vector<CSurveyLine> read_zkf_line_file(const CString& path, const CSurveyLineTransformation* transformation)
{
    using namespace zkf_line_file_detail;
    group top;
    // An error does not end the read: whatever reached top before it is still converted below.
    const std::string error = zkf::load_group_up_to_error(win::ToSystemPath(path), top);
    if (!error.empty())
        VLog::Print(VLog::Warning, "Line file %s read up to an error: %s", path.GetString(), error.c_str());

    std::vector<CSurveyLine> lines;
    for (const primitive& child : top.children) {
        // Primitives lying directly under top are skipped, and a group nested in a line group
        // gives nothing, as sections_of has no case for it.
        const group* line_group = as_group(&child);
        if (!line_group)
            continue;
        const color black{0.0f, 0.0f, 0.0f, 1.0f};
        // The colour is copied into the context, so it does not depend on black or the attribute
        // afterwards. The WGS84 test is an exact, case-sensitive match.
        line_group_context context{ToStdString(path), *line_group->find_color_attribute(lcol_key, &black),
                                   line_group->get_text_attribute(wkte_key, "") == "WGS84", transformation};
        for (const primitive& p : line_group->children) {
            if (std::optional<CSurveyLine> line = convert(p, context))
                lines.push_back(std::move(*line));
        }
    }
    return lines;
}

} // namespace Vyk::cad
