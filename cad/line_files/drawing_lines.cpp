/*
 * Carries survey lines between CSurveyLine objects, project records and plain segment records,
 * with SectionDefinition as the common form in between. Reading turns segment records into
 * definitions and builds the line's sections from them; writing spreads each section over the two
 * vertices it joins. KPs are in metres in the definitions and a thousandth of that in the records,
 * so both directions must scale. The transform functions at the end chain these steps: read,
 * transform, write back.
 */
#include "cad/line_files/drawing_lines.h"

#include "cad/model/zkf_line_file.h"
#include "core/vlog.h"
#include "survey/line_transformation.h"
#include "ui/colors/color_tables.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace Vyk::cad {
namespace {

// Falls back to the first section when the current index is out of range, and gives null only for
// a line without sections. The pointer leads into the line's own list, so use it before the
// sections change.
const CSection* CurrentOrFirst(const CSurveyLine& line)
{
    const auto& sections = line.Sections();
    if (sections.empty())
        return nullptr;
    const int current = line.GetCurrentSection();
    if (current >= 0 && current < static_cast<int>(sections.size()))
        return &sections[static_cast<std::size_t>(current)];
    return &sections.front();
}

// A tag that is not there reads as 0.0, so a section without end tags still writes defined values.
double Tag(const SectionAttributes& attributes, std::uint32_t tag)
{
    const auto it = attributes.find(tag);
    return it == attributes.end() ? 0.0 : it->second;
}

// Section definitions from segment records: KPs to metres, start tags from a
// record, end tags from the record after it.
std::vector<SectionDefinition> Definitions(const TMSegmentRecord* records, int count)
{
    std::vector<SectionDefinition> definitions;
    for (int i = 0; i < count; ++i) {
        const TMSegmentRecord& r = records[i];
        SectionDefinition d;
        d.startX = r.startX;
        d.startY = r.startY;
        d.startZ = r.startZ;
        d.endX = r.endX;
        d.endY = r.endY;
        d.endZ = r.endZ;
        d.radius = r.radius;
        // A record KP of 1.25 becomes 1250.0 here; the writers divide by 1000 again.
        d.startKp = r.startKp * 1000.0;
        d.endKp = r.endKp * 1000.0;
        d.attributes[kTagSos1] = r.attr1;
        d.attributes[kTagSos2] = r.attr2;
        // The new definition is not pushed yet, so back() is still the previous section. With
        // attr1 of 5 and then 7, the first section starts with 5 and ends with 7; the second
        // starts with 7 and, being last, gets no end tags.
        if (!definitions.empty()) {
            definitions.back().attributes[kTagEos1] = r.attr1;
            definitions.back().attributes[kTagEos2] = r.attr2;
        }
        definitions.push_back(std::move(d));
    }
    return definitions;
}

} // namespace

Vyk::color DrawingColour(std::int32_t index)
{
    // Engine colours run past the palette and repeat it; a bad index must not
    // end a whole load.
    if (index < 0)
        return ega_color(0);
    // Index 18 gives colour 2. Negative values must be gone by now, because their remainder would
    // turn into a huge unsigned number.
    return ega_color(static_cast<unsigned>(index % 16));
}

// Adds the line as a new record and returns its number, or -1 when nothing could be added. A point
// line becomes one point record, taken from its current section; lines and routes become a set
// with one vertex more than they have sections.
int WriteLineToDrawing(const CSurveyLine& line, CTMProjectFile& project)
{
    project.SetProjectPath(line.GetPathNarrow().c_str());
    const int colour = nearest_ega_color(line.colour);
    if (line.kind == CSurveyLine::KIND_POINT) {
        const CSection* section = CurrentOrFirst(line);
        if (!section)
            return -1;
        const SectionDefinition d = section->GetDefinition();
        TMRecordInfo info{};
        info.layer = -1;
        // One byte is held back, and info starts zeroed, so a name that is cut short still ends in
        // a null.
        const std::size_t n = std::min(line.name.size(), sizeof info.name - 1);
        std::memcpy(info.name, line.name.data(), n);
        TMPointRecord point{};
        point.x = d.startX;
        point.y = d.startY;
        point.z = d.startZ;
        point.radius1 = d.radius;
        point.attr1 = Tag(d.attributes, kTagSos1);
        point.attr2 = Tag(d.attributes, kTagSos2);
        const int record = project.NewPointRecord(info, point);
        return record > 0 ? record : -1;
    }
    if (line.kind != CSurveyLine::KIND_LINE && line.kind != CSurveyLine::KIND_ROUTE)
        return -1;
    const auto& sections = line.Sections();
    if (sections.empty())
        return -1;
    // The sections are taken as joined end to end: the first start, then every end. Three sections
    // give four vertices, and the starts of the later sections are not looked at.
    std::vector<double> x, y, z;
    const SectionDefinition first = sections.front().GetDefinition();
    x.push_back(first.startX);
    y.push_back(first.startY);
    z.push_back(first.startZ);
    for (const CSection& s : sections) {
        const SectionDefinition d = s.GetDefinition();
        x.push_back(d.endX);
        y.push_back(d.endY);
        z.push_back(d.endZ);
    }
    const int set =
        project.NewSetRecord(x.data(), y.data(), z.data(), static_cast<int>(x.size()), line.name.c_str(), -1, colour);
    if (set <= 0)
        return -1;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const SectionDefinition d = sections[i].GetDefinition();
        // Vertices count from 1, so section 0 lies between vertices 1 and 2, and section 1 between
        // 2 and 3.
        const auto index = static_cast<std::int32_t>(i) + 1;
        TMPointRecord v{};
        if (project.GetSetVertex(set, v, index)) {
            v.attr1 = Tag(d.attributes, kTagSos1);
            v.attr2 = Tag(d.attributes, kTagSos2);
            v.kp = d.startKp / 1000.0;
            v.radius1 = d.radius;
            project.PutSetVertex(set, v, index);
        }
        if (project.GetSetVertex(set, v, index + 1)) {
            // An inner vertex is written twice: first as the end of this section, then as the
            // start of the next, whose tags and KP replace these. Only the last vertex keeps end
            // values. The radius is left alone here because it belongs to the section that starts
            // at a vertex.
            v.attr1 = Tag(d.attributes, kTagEos1);
            v.attr2 = Tag(d.attributes, kTagEos2);
            v.kp = d.endKp / 1000.0;
            project.PutSetVertex(set, v, index + 1);
        }
    }
    // The line's own KPs: a kp scale factor keeps the project's repair from
    // measuring them again from 0.
    TMSetAttributes attributes{};
    // Only a factor of zero is replaced; one that is already set stays.
    if (project.GetSetAttributes(set, attributes) && attributes.kpscalefactor == 0.0) {
        attributes.kpscalefactor = 1.0;
        project.PutSetAttributes(set, attributes);
    }
    project.UpdateSetArcs();
    return set;
}

// Writes the line's geometry over an existing record and never adds or removes vertices. False
// means the record could not be read, does not fit the line, or took none of the writes.
bool UpdateDrawingRecordFromLine(const CSurveyLine& line, CTMProjectFile& project, std::int32_t record)
{
    TMRecordSummary summary{};
    if (!project.GetRecordSummary(record, summary))
        return false;
    if (summary.kind == 0) {
        TMRecordInfo info{};
        TMPointRecord point{};
        const CSection* section = CurrentOrFirst(line);
        // The record is read first so that the fields not assigned below, such as its tags, go
        // back unchanged.
        if (!section || !project.GetPointRecordXyz(record, info, point))
            return false;
        const SectionDefinition d = section->GetDefinition();
        point.x = d.startX;
        point.y = d.startY;
        point.z = d.startZ;
        point.radius1 = d.radius;
        project.PutPointXyz(record, info, point);
        project.UpdateSetArcs();
        project.CleanUpSetPoints();
        return true;
    }
    if (summary.kind != 1 && summary.kind != 2)
        return false;
    std::vector<TMSegmentRecord> segments;
    // The section count must match the record's segments before anything is written: a line of two
    // sections is refused for a set of three segments.
    if (project.GetSetVertexArray(record, segments) != line.GetSectionCount())
        return false;
    bool written = false;
    const auto& sections = line.Sections();
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const SectionDefinition d = sections[i].GetDefinition();
        const auto index = static_cast<std::int32_t>(i) + 1;
        TMPointRecord v{};
        // Same double write of inner vertices as in WriteLineToDrawing, now with coordinates too,
        // so the start of the next section decides where a shared vertex ends up.
        if (project.GetSetVertex(record, v, index)) {
            v.x = d.startX;
            v.y = d.startY;
            v.z = d.startZ;
            v.attr1 = Tag(d.attributes, kTagSos1);
            v.attr2 = Tag(d.attributes, kTagSos2);
            v.kp = d.startKp / 1000.0;
            v.radius1 = d.radius;
            // One successful write is enough to make this true, so true does not promise that
            // every vertex was stored.
            written |= project.PutSetVertex(record, v, index);
        }
        if (project.GetSetVertex(record, v, index + 1)) {
            v.x = d.endX;
            v.y = d.endY;
            v.z = d.endZ;
            v.attr1 = Tag(d.attributes, kTagEos1);
            v.attr2 = Tag(d.attributes, kTagEos2);
            v.kp = d.endKp / 1000.0;
            written |= project.PutSetVertex(record, v, index + 1);
        }
    }
    if (written) {
        project.UpdateSetArcs();
        project.CleanUpSetPoints();
    }
    return written;
}

// Resets the line before anything else, so its old content is lost even when the record cannot be
// read. Success means that at least one section came out.
bool ReadLineFromDrawing(CTMProjectFile& project, std::int32_t record, CSurveyLine& line)
{
    line.Reset();
    TMRecordSummary summary{};
    if (!project.GetRecordSummary(record, summary))
        return false;
    // strnlen stops at the end of the array, so a path or name that fills it without a null is
    // still read correctly.
    const std::string path(summary.path, strnlen(summary.path, sizeof summary.path));
    const std::string name(summary.name, strnlen(summary.name, sizeof summary.name));
    line.Init(path, name, summary.kind, record, DrawingColour(summary.info3));
    if (summary.kind == 0) {
        TMRecordInfo info{};
        TMPointRecord point{};
        if (project.GetPointRecordXyz(record, info, point))
            line.SetPoint(point.x, point.y, point.z, point.attr1, point.attr2, point.radius1);
    } else {
        std::vector<TMSegmentRecord> segments;
        const int n = project.GetSetVertexArray(record, segments);
        const std::vector<SectionDefinition> definitions = Definitions(segments.data(), n);
        line.BuildSections(&definitions);
    }
    return line.GetSectionCount() > 0;
}

// Fills the first count records and ignores further sections; too few sections are refused before
// any record is touched. End tags have no place in a record, as Definitions takes them from the
// record that follows.
bool LineToSegmentRecords(const CSurveyLine& line, TMSegmentRecord* records, int count)
{
    if (count > line.GetSectionCount())
        return false;
    for (int i = 0; i < count; ++i) {
        const SectionDefinition d = line.Sections()[static_cast<std::size_t>(i)].GetDefinition();
        TMSegmentRecord& r = records[i];
        r.startX = d.startX;
        r.startY = d.startY;
        r.startZ = d.startZ;
        r.endX = d.endX;
        r.endY = d.endY;
        r.endZ = d.endZ;
        r.startKp = d.startKp * 0.001;
        r.endKp = d.endKp * 0.001;
        r.radius = d.radius;
        r.attr1 = Tag(d.attributes, kTagSos1);
        r.attr2 = Tag(d.attributes, kTagSos2);
    }
    return count > 0;
}

bool LineFromSegmentRecords(const TMSegmentRecord* records, int count, CSurveyLine& line)
{
    if (count <= 0)
        return false;
    // One record makes a line, two or more a route. The record number -1 and empty path show that
    // it comes from no drawing.
    line.Init("", "", count == 1 ? CSurveyLine::KIND_LINE : CSurveyLine::KIND_ROUTE, -1,
              Vyk::color{1.0f, 1.0f, 0.0f, 1.0f});
    const std::vector<SectionDefinition> definitions = Definitions(records, count);
    line.BuildSections(&definitions);
    return line.GetSectionCount() == count;
}

std::vector<CSurveyLine> CDrawingLineSources::ReadZkfLines(const CString& path,
                                                           const CSurveyLineTransformation* transformation)
{
    return Vyk::cad::read_zkf_line_file(path, transformation);
}

// Collects the named points and sets of a project file, skipping points with a non-zero setrec and
// sets without sections. The list is emptied first, so it is also empty when the file cannot be
// opened.
bool CDrawingLineSources::ReadDrawingLines(const CString& path, std::vector<CSurveyLine>& lines)
{
    lines.clear();
    CTMProjectFile project(path.GetString(), true, false, false);
    if (project.GetLastStatus() != 0)
        return false;
    const std::string filePath(path.GetString());
    const int count = project.GetObjectCount();
    for (std::int32_t r = 1; r <= count; ++r) {
        TMRecordInfo info{};
        if (!project.GetRecordInfo(r, info) || info.name[0] == '\0')
            continue;
        const std::string name(info.name, strnlen(info.name, sizeof info.name));
        CSurveyLine line;
        if (info.type == Vyk::drawing_engine::kPoint) {
            TMPointRecord point{};
            if (!project.GetPointXyz(r, point) || point.setrec != 0)
                continue;
            line.Init(filePath, name, CSurveyLine::KIND_POINT, r, DrawingColour(info.info3));
            line.SetPoint(point.x, point.y, point.z, point.attr1, point.attr2, point.radius1);
        } else if (info.type == Vyk::drawing_engine::kSet) {
            std::vector<TMSegmentRecord> segments;
            const int n = project.GetSetVertexArray(r, segments);
            // Every set is read as KIND_LINE here, while ReadLineFromDrawing takes the kind from
            // the record summary.
            line.Init(filePath, name, CSurveyLine::KIND_LINE, r, DrawingColour(info.info3));
            const std::vector<SectionDefinition> definitions = Definitions(segments.data(), n);
            line.BuildSections(&definitions);
            if (line.GetSectionCount() == 0)
                continue;
        } else {
            continue;
        }
        lines.push_back(std::move(line));
    }
    return true;
}

// Gets the offset line by writing the source into the scratch project, letting CopyRecord shift
// it, and reading the copy back. The record number passed to wingLine belongs to that project,
// which is gone on return.
bool CDrawingLineSources::BuildWingLine(const CSurveyLine& line, double offset, CSurveyLine& wingLine)
{
    // A scratch project: nothing on disk, messages to the log only.
    CTMProjectFile project(nullptr, true, false, false);
    if (!project.AttributeDefinitionsLoaded())
        return false;
    const int record = WriteLineToDrawing(line, project);
    if (record <= 0)
        return false;
    const int copy = project.CopyRecord(record, offset, "", -1, -1);
    if (copy <= 0)
        return false;
    return ReadLineFromDrawing(project, copy, wingLine);
}

} // namespace Vyk::cad

namespace Vyk::cad {

// The drawing is written only after both the read and the transformation have succeeded, so a
// failure there leaves the record as it was.
bool TransformDrawingRecord(CSurveyLineTransformation& transformation, CTMProjectFile& project, std::int32_t record,
                            bool force)
{
    if (!transformation.IsReady())
        return false;
    CSurveyLine line;
    if (!ReadLineFromDrawing(project, record, line) || !transformation.TransformLine(&line, force))
        return false;
    return UpdateDrawingRecordFromLine(line, project, record);
}

// Works in place: the records serve as input and are overwritten only once the transformation has
// succeeded. LineFromSegmentRecords insists on one section per record, so that results go back to
// the records they came from.
bool TransformVertexRecords(CSurveyLineTransformation& transformation, TMSegmentRecord* records, int count, bool force)
{
    if (!transformation.IsReady())
        return false;
    CSurveyLine line;
    if (!LineFromSegmentRecords(records, count, line) || !transformation.TransformLine(&line, force))
        return false;
    return LineToSegmentRecords(line, records, count);
}

} // namespace Vyk::cad
