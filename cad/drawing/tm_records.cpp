// Records, points and polylines, simple record kinds of a drawing project.
#include "cad/drawing/ansi_text.h"
#include "cad/drawing/drawing_messages.h"
#include "cad/drawing/tm_project_file.h"

#include <algorithm>
#include <cstring>

namespace engine = Vyk::drawing_engine;
using Vyk::drawing::CutAnsi;

namespace {

// Cutting to N - 1 bytes and zeroing the whole field first means the text always ends in a zero
// and nothing of a longer earlier value stays behind it. A 256-byte field thus holds at most 255
// bytes.
template <std::size_t N>
void CopyField(char (&field)[N], std::string_view text)
{
    const std::string cut = CutAnsi(text, N - 1);
    std::memset(field, 0, N);
    std::memcpy(field, cut.data(), cut.size());
}

// The length search stops at N, so a field filled to its last byte without a terminator is still
// read within its bounds.
template <std::size_t N>
std::string FieldText(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

constexpr std::int32_t kSelectedFlag = 0x80;
constexpr std::size_t kTextBufferSize = engine::kMaxText + 1;
// Number of points handed over per PutPtArray call. It also sizes the name table in NewPoints, but
// the work buffer there has a fixed size of its own and does not follow this value.
constexpr int kPointBatch = 10;

} // namespace

// ---- Record information ---------------------------------------------------------

bool CTMProjectFile::GetRecordInfo(std::int32_t record, TMRecordInfo& info)
{
    std::int32_t type = 0, layer = 0, info3 = 0, info4 = 0, link = 0, info6 = 0, info7 = 0, flags = 0, count = 0;
    // The header goes into locals first, so a failed read leaves info exactly as the caller passed
    // it.
    if (Keep(m_engine->GetRecInfo(record, type, layer, info3, info4, link, info6, info7, flags, count)) != 0)
        return false;
    info.record = record;
    info.type = type;
    info.layer = layer;
    info.info3 = info3;
    info.info4 = info4;
    info.link = link;
    info.info6 = info6;
    info.info7 = info7;
    info.flags = flags;
    info.count = count;
    // The source of the name depends on the type: a text record shows its content, a block insert
    // its block name, and other types their stored record name. A failure here does not return at
    // once; info is filled as far as possible and the kept status decides the result at the end.
    if (type == engine::kText) {
        // The whole text, whatever its length; the name is its start.
        std::array<std::int32_t, 4> ints{};
        std::array<double, 7> reals{};
        std::string text;
        Keep(m_engine->GetTextRec(record, static_cast<std::int32_t>(kTextBufferSize), ints, reals, text));
        CopyField(info.name, text);
    } else if (type == engine::kBlock) {
        std::string name;
        std::array<std::int32_t, 5> ints{};
        std::array<double, 9> reals{};
        Keep(m_engine->GetBlockInsert(record, name, ints, reals));
        CopyField(info.name, name);
    } else {
        std::string name;
        CopyField(info.name, Keep(m_engine->GetRecName(record, 81, name)) == 0 ? name : std::string());
    }
    // Without loaded attributes, hyperlink and comment keep whatever the caller had in them. With
    // loaded attributes they are emptied first, so a record without the attribute ends with empty
    // text.
    if (m_attributesLoaded) {
        std::memset(info.hyperlink, 0, sizeof info.hyperlink);
        std::memset(info.comment, 0, sizeof info.comment);
        // The sum starts from the status of the name read above. Starting from zero would let the
        // final Keep hide a failed name read behind successful attribute reads.
        const std::int32_t before = m_lastStatus;
        std::int32_t sum = before;
        const auto read = [&](AttributeSetIndex set, const char* name, char(&out)[256]) {
            if (m_setIndexes[set] < 0)
                return;
            std::int32_t has = 0;
            sum += m_engine->RecHasAttribute(m_setIndexes[set], record, has);
            // A record that lacks the attribute is a normal case: the field stays empty and only
            // the status of the query itself enters the sum.
            if (has != 1)
                return;
            std::string text;
            const std::int32_t status = m_engine->GetStringAttrib(kAttributeSetNames[set], name, record, 1, 256, text);
            if (status == 0)
                CopyField(out, text);
            sum += status;
        };
        read(kSetHyperLink, "hyperlink", info.hyperlink);
        read(kSetComments, "comment1", info.comment);
        Keep(sum);
    }
    return m_lastStatus == 0;
}

// Returns -1 when the record cannot be read, which keeps a failure apart from a true count of 0.
int CTMProjectFile::GetVertexCount(std::int32_t record)
{
    TMRecordInfo info{};
    return GetRecordInfo(record, info) ? info.count : -1;
}

// A polyline with 5 vertices has 4 segments. For a set, the radius points are taken off as well:
// count 10 with 2 radius points gives 10 - 1 - 2 = 7. An empty record gives -1, so callers must
// test for values of 0 or less, not just for 0.
std::int32_t CTMProjectFile::SegmentsOf(const TMRecordInfo& info)
{
    if (info.type == engine::kSet) {
        TMSetAttributes set{};
        // Reading the set attributes may change the last status. It is put back afterwards, so a
        // set whose attributes cannot be read simply counts as having no radius points.
        const std::int32_t status = m_lastStatus;
        const std::int32_t radiusPoints = GetSetAttributes(info.record, set) ? set.radiuspoints : 0;
        Keep(status);
        return info.count - 1 - radiusPoints;
    }
    if (info.type == engine::kPline)
        return info.count - 1;
    return 0;
}

bool CTMProjectFile::GetSegmentCount(std::int32_t record, TMRecordInfo& info, std::int32_t& segments)
{
    segments = 0;
    if (!GetRecordInfo(record, info))
        return false;
    segments = SegmentsOf(info);
    return true;
}

// Writes in a fixed order: name or text, then the header values, then the attributes. The first
// failure in the name or header steps ends the method, and what was written before it stays
// written. The link, info4, info6, info7 and count are not written; SetRecordLink handles the
// link.
bool CTMProjectFile::PutRecordInfo(std::int32_t record, const TMRecordInfo& info)
{
    const std::string name = FieldText(info.name);
    if (info.type == engine::kText) {
        std::array<std::int32_t, 4> ints{};
        std::array<double, 7> reals{};
        std::string text;
        if (Keep(m_engine->GetTextRec(record, static_cast<std::int32_t>(kTextBufferSize), ints, reals, text)) != 0)
            return false;
        // The name holds only the start of a long text. While it still equals that start, the
        // stored text goes back whole; without this test, saving an unrelated change would shorten
        // the text. A name that differs replaces the entire text.
        if (name != CutAnsi(text, engine::kMaxRecordName))
            text = name;
        // The ints and reals go back just as they were read, so only the text content can change
        // here.
        Keep(m_engine->ModifyTextRec(record, reals, ints, static_cast<std::int32_t>(text.size()), text));
    } else {
        SetRecordName(record, name.c_str());
    }
    if (m_lastStatus != 0)
        return false;
    std::int32_t status = m_engine->SetRecInfo(record, 1, info.info3);
    if (status == 0)
        status = m_engine->SetRecInfo(record, 0x400, info.layer);
    // The same number selects the item to set and masks its value: flags 0x83 pass 0x80, flags
    // 0x03 pass 0. The other flag bits of info are not written.
    if (status == 0)
        status = m_engine->SetRecInfo(record, kSelectedFlag, info.flags & kSelectedFlag);
    if (Keep(status) != 0)
        return false;
    if (m_attributesLoaded && (m_setIndexes[kSetComments] >= 0 || m_setIndexes[kSetHyperLink] >= 0)) {
        const std::string hyperlink = FieldText(info.hyperlink);
        const std::string comment = FieldText(info.comment);
        std::int32_t sum = PutTextAttribute(kSetHyperLink, "hyperlink", record, hyperlink.c_str());
        sum += PutTextAttribute(kSetComments, "comment1", record, comment.c_str());
        Keep(sum);
    }
    return m_lastStatus == 0;
}

// ---- Points ----------------------------------------------------------------------

bool CTMProjectFile::GetPointXyz(std::int32_t record, TMPointRecord& point)
{
    // The engine keeps coordinates under the point number, not the record number, so the record
    // has to be translated first.
    std::int32_t number = 0;
    if (Keep(m_engine->PtRec2PtNum(record, number)) != 0)
        return false;
    if (Keep(m_engine->GetPtXyz(number, point.x, point.y, point.z)) != 0)
        return false;
    point.record = record;
    // Without loaded attributes only the coordinates and the record number are filled; kp, the
    // radii, setrec and the two attr values keep what the caller passed.
    if (!m_attributesLoaded)
        return true;
    TMPointAttributes a{};
    if (!GetPointAttributes(record, a))
        return false;
    point.kp = a.kp;
    point.radius1 = a.radius1;
    point.radius2 = a.radius2;
    point.setrec = a.setrec;
    point.attr1 = a.attr1;
    point.attr2 = a.attr2;
    return true;
}

bool CTMProjectFile::GetPointRecordXyz(std::int32_t record, TMRecordInfo& info, TMPointRecord& point)
{
    return GetRecordInfo(record, info) && GetPointXyz(record, point);
}

// Counterpart of GetPointXyz with the same translation to a point number. Coordinates are written
// before the attributes, so a false result can still mean that the point has moved.
bool CTMProjectFile::PutPointCoordinates(std::int32_t record, const TMPointRecord& point)
{
    std::int32_t number = 0;
    if (Keep(m_engine->PtRec2PtNum(record, number)) != 0)
        return false;
    if (Keep(m_engine->PutPtXyz(number, point.x, point.y, point.z)) != 0)
        return false;
    if (!m_attributesLoaded)
        return true;
    return PutPointAttributeValues(record, point.kp, point.radius1, point.radius2, point.setrec, point.attr1,
                                   point.attr2);
}

// The record information goes first; if that fails, the coordinates are left alone.
bool CTMProjectFile::PutPointXyz(std::int32_t record, const TMRecordInfo& info, const TMPointRecord& point)
{
    return PutRecordInfo(record, info) && PutPointCoordinates(record, point);
}

// ---- Polyline control points -------------------------------------------------------

bool CTMProjectFile::GetPolylineSegment(std::int32_t record, TMSegmentRecord& segment, std::int32_t i)
{
    TMRecordInfo info{};
    // An index equal to the vertex count is accepted, although no vertex follows it.
    // InsertPolylineCp relies on this to read the position of the last vertex.
    if (!GetRecordInfo(record, info) || info.type != engine::kPline || i < 1 || i > info.count)
        return false;
    std::int32_t h1 = 0;
    double station = 0.0, elevation = 0.0;
    if (Keep(m_engine->PlineGetHeader(record, h1, station, elevation)) != 0)
        return false;
    // A polyline without an elevation carries a marker value, which must not reach the caller as a
    // real height.
    if (elevation == engine::kNoElevation)
        elevation = 0.0;
    double x1 = 0, y1 = 0;
    if (Keep(m_engine->PlineGetCp(record, i, x1, y1)) != 0)
        return false;
    // The end starts out equal to the start, so the last vertex yields a segment of zero length
    // instead of a read past the end.
    double x2 = x1, y2 = y1;
    if (i < info.count && Keep(m_engine->PlineGetCp(record, i + 1, x2, y2)) != 0)
        return false;
    double azimuth = 0.0, distance = 0.0;
    Keep(engine::Context::Inverse(x1, y1, x2, y2, azimuth, distance));
    segment.record = record;
    segment.index = i;
    segment.startX = x1;
    segment.startY = y1;
    segment.startZ = elevation;
    segment.endX = x2;
    segment.endY = y2;
    segment.endZ = elevation;
    segment.startKp = station * 0.001;
    segment.endKp = (station + distance) * 0.001;
    return m_lastStatus == 0;
}

bool CTMProjectFile::GetRecordAndSegment(std::int32_t record, TMRecordInfo& info, TMSegmentRecord& segment,
                                         std::int32_t i)
{
    return GetRecordInfo(record, info) && GetPolylineSegment(record, segment, i);
}

// Returns the number of segments and fills the vector to that size. A record of another type
// brings up a message for the user, so this is not suited to quietly probing record types.
int CTMProjectFile::GetPolylineSegmentArray(std::int32_t record, std::vector<TMSegmentRecord>& segments)
{
    segments.clear();
    TMRecordInfo info{};
    std::int32_t count = 0;
    GetSegmentCount(record, info, count);
    if (info.type != engine::kPline) {
        CString text;
        text.Format("Current record %s (%d) is not a PLINE", info.name, record);
        ShowMessage(text);
        return 0;
    }
    if (count <= 0)
        return 0;
    segments.assign(static_cast<std::size_t>(count), TMSegmentRecord{});
    std::size_t filled = 0;
    // Vertices count from 1 and the last one starts no segment, so 5 vertices give i = 1 to 4. A
    // segment that cannot be read is skipped and later ones move up, which leaves default entries
    // at the end; the returned count includes them.
    for (std::int32_t i = 1; i < info.count && filled < segments.size(); ++i) {
        TMSegmentRecord segment{};
        if (GetPolylineSegment(record, segment, i))
            segments[filled++] = segment;
    }
    return count;
}

bool CTMProjectFile::MovePolylineSegment(std::int32_t record, const TMSegmentRecord& segment, std::int32_t i)
{
    TMRecordInfo info{};
    if (!GetRecordInfo(record, info) || info.type != engine::kPline || i < 1 || i > info.count)
        return false;
    std::int32_t h1 = 0;
    double station = 0.0, elevation = 0.0;
    // The header is read first so that h1 and the station can be written back unchanged. The
    // elevation belongs to the whole polyline, so startZ of this one segment sets the height of
    // all its vertices, and endZ is not used.
    if (Keep(m_engine->PlineGetHeader(record, h1, station, elevation)) != 0 ||
        Keep(m_engine->PlineSetHeader(record, h1, station, segment.startZ)) != 0 ||
        Keep(m_engine->PlineMoveCp(segment.startX, segment.startY, record, i)) != 0)
        return false;
    // The last vertex has no follower, so only its own position is moved.
    if (i < info.count && Keep(m_engine->PlineMoveCp(segment.endX, segment.endY, record, i + 1)) != 0)
        return false;
    double azimuth = 0.0, distance = 0.0;
    return Keep(engine::Context::Inverse(segment.startX, segment.startY, segment.endX, segment.endY, azimuth,
                                         distance)) == 0;
}

bool CTMProjectFile::PutPolylineSegment(std::int32_t record, const TMRecordInfo& info, const TMSegmentRecord& segment,
                                        std::int32_t i)
{
    return PutRecordInfo(record, info) && MovePolylineSegment(record, segment, i);
}

bool CTMProjectFile::InsertPolylineCp(std::int32_t record, std::int32_t i)
{
    TMRecordInfo info{};
    if (!GetRecordInfo(record, info) || info.type != engine::kPline || i < 1)
        return false;
    TMSegmentRecord segment{};
    // The new vertex starts on top of an existing one and is meant to be moved later. An index
    // beyond the end borrows the last position: with 4 vertices and i = 5, the coordinates come
    // from vertex 4 while the engine still gets index 5.
    if (!GetPolylineSegment(record, segment, std::min(i, info.count)))
        return false;
    return Keep(m_engine->PlineAddCp(segment.startX, segment.startY, record, i)) == 0;
}

bool CTMProjectFile::DeletePolylineCp(std::int32_t record, std::int32_t i)
{
    TMRecordInfo info{};
    if (!GetRecordInfo(record, info) || info.type != engine::kPline)
        return false;
    // At least two vertices must remain, so a polyline with only two refuses any deletion.
    if (info.count <= 2 || i < 1 || i > info.count)
        return false;
    return Keep(m_engine->PlineDeleteCp(record, i)) == 0;
}

bool CTMProjectFile::ReversePolyline(std::int32_t record)
{
    TMRecordInfo info{};
    if (!GetRecordInfo(record, info) || info.type != engine::kPline || info.count <= 1)
        return false;
    return Keep(m_engine->PlineReverse(record, 1, info.count)) == 0;
}

// ---- Other record operations -------------------------------------------------------

bool CTMProjectFile::DeleteRecord(std::int32_t record)
{
    return Keep(m_engine->DeleteRecs(record)) == 0;
}

// Returns the record number of the copy, or -1 on failure.
int CTMProjectFile::DuplicateRecord(std::int32_t record)
{
    std::int32_t copy = -1;
    return Keep(m_engine->CopyRec(record, copy)) == 0 ? copy : -1;
}

// The search reach is one percent of the view window in each direction, so it follows the zoom: a
// window 500 units wide gives 5 units. A search can succeed without a hit, hence the extra test on
// found.
bool CTMProjectFile::FindNearestObject(double x, double y, std::int32_t& found, std::int32_t kindMask)
{
    found = 0;
    const double dx = 0.01 * (m_viewWindow.xmax - m_viewWindow.xmin);
    const double dy = 0.01 * (m_viewWindow.ymax - m_viewWindow.ymin);
    return Keep(m_engine->SearchObject(x, y, dx, dy, m_viewIndex, kindMask, found)) == 0 && found > 0;
}

// The first pass finds the target, the lowest-numbered polyline or set on layerB; a record number
// of 0 or more restricts it to that very record. The second pass links each readable record of
// layerA to it. The result tells whether a target was found, not whether each link was written.
bool CTMProjectFile::LinkLayerRecords(std::int32_t layerA, std::int32_t layerB, std::int32_t record)
{
    if (layerA < 0 || layerB < 0 || layerA == layerB)
        return false;
    std::int32_t target = 0;
    for (std::int32_t r = 1; r <= GetObjectCount() && target == 0; ++r) {
        TMRecordInfo info{};
        if (!GetRecordInfo(r, info) || info.layer != layerB)
            continue;
        if ((info.type == engine::kPline || info.type == engine::kSet) && (record < 0 || record == r))
            target = r;
    }
    if (target == 0)
        return false;
    for (std::int32_t r = 1; r <= GetObjectCount(); ++r) {
        TMRecordInfo info{};
        if (GetRecordInfo(r, info) && info.layer == layerA)
            Keep(m_engine->SetRecInfo(r, 8, target));
    }
    return true;
}

bool CTMProjectFile::SetRecordLink(TMRecordInfo* info, const std::int32_t* target)
{
    if (!info || !target)
        return false;
    // The link in info changes before the engine is asked, so it keeps the new value even when the
    // call fails.
    info->link = *target;
    return Keep(m_engine->SetRecInfo(info->record, 8, *target)) == 0;
}

// ---- Names ---------------------------------------------------------------------------

CString CTMProjectFile::GetRecordTypeName(std::int32_t kind)
{
    switch (kind) {
    case engine::kPoint: return "POINT";
    case engine::kPline: return "PLINE";
    case engine::kText: return "TEXT";
    case engine::kSet: return "SET";
    case engine::kTable: return "TABLE";
    case engine::kAttribute: return "ATTRIBUTE";
    case engine::kBlock: return "BLOCK";
    // An unknown kind still gives a readable text with its number, for example "Undefined Type
    // (42)".
    default: {
        CString text;
        text.Format("Undefined Type (%d)", kind);
        return text;
    }
    }
}

// These kinds have their own numbering from 0 to 2 and must not be mixed with the engine's record
// types used by GetRecordTypeName.
CString CTMProjectFile::GetSearchKindName(std::int32_t kind)
{
    switch (kind) {
    case 0: return "Point";
    case 1: return "Line";
    case 2: return "Route";
    default: {
        CString text;
        text.Format("Undefined Type (%d)", kind);
        return text;
    }
    }
}

// An empty result stands for an unnamed record as well as for a failed read; only the last status
// tells them apart.
CString CTMProjectFile::GetRecordName(std::int32_t record)
{
    std::string name;
    return Keep(m_engine->GetRecName(record, 81, name)) == 0 ? CString(name) : CString();
}

bool CTMProjectFile::SetRecordName(std::int32_t record, const char* name)
{
    // Trimming comes before cutting, so blanks at the front do not use up room in the limited
    // name.
    CString trimmed(name);
    trimmed.Trim();
    const std::string cut = CutAnsi(trimmed.View(), engine::kMaxRecordName);
    return Keep(m_engine->PutRecName(record, static_cast<std::int32_t>(cut.size()), cut)) == 0;
}

// ---- Points ------------------------------------------------------------------------------

bool CTMProjectFile::NewPoint(double x, double y, double z, double radius, bool circle, std::int32_t layer)
{
    return NewNamedPoint(x, y, z, nullptr, radius, circle, layer);
}

bool CTMProjectFile::NewNamedPoint(double x, double y, double z, const char* name, double radius, bool circle,
                                   std::int32_t layer)
{
    layer = Layer(layer);
    std::int32_t number = 0, record = 0;
    if (Keep(m_engine->NewPtRec(x, y, z, layer, m_viewIndex, 0, number, record)) != 0)
        return false;
    // The circle is a record of its own and is not linked to the point here. If it cannot be
    // created, the point already exists, stays without its name, and the result is false.
    if (circle && radius > 0.0) {
        std::int32_t circleRecord = 0;
        if (Keep(m_engine->CreatePlineCircle(x, y, radius, m_viewIndex, layer, circleRecord)) != 0)
            return false;
    }
    if (name && name[0] != '\0')
        SetRecordName(record, name);
    return m_lastStatus == 0;
}

int CTMProjectFile::NewPointRecord(TMRecordInfo& info, const TMPointRecord& point)
{
    // The layer chosen for a negative value is written back to the caller's info, and so is the
    // new record number further down.
    if (info.layer < 0)
        info.layer = m_currentLayer;
    std::int32_t number = 0, record = 0;
    if (Keep(m_engine->NewPtRec(point.x, point.y, point.z, info.layer, m_viewIndex, 0, number, record)) != 0)
        return -1;
    // The type must be set before PutRecordInfo runs, because a leftover text type would send the
    // new point down the text branch.
    info.type = engine::kPoint;
    if (info.name[0] != '\0' && !SetRecordName(record, FieldText(info.name).c_str()))
        return -1;
    info.record = record;
    // Once the point exists and is named, its number is returned even if these last writes fail;
    // the last status holds the outcome of the latest one.
    PutRecordInfo(record, info);
    if (m_attributesLoaded)
        PutPointAttributeValues(record, point.kp, point.radius1, point.radius2, point.setrec, point.attr1, point.attr2);
    return record;
}

int CTMProjectFile::FindOrNewPointRecord(TMRecordInfo& info, const TMPointRecord& point, bool searchFirst)
{
    if (searchFirst) {
        const CString layerName = GetLayerName(Layer(info.layer));
        // The two selections, by layer and by view, decide which records SelectedRecords offers to
        // the loop, so they must run before it.
        Keep(m_engine->SelectByLayer(layerName.View(), 2, 0, 3, 0));
        Keep(m_engine->SelectByView(m_viewIndex, 2, 0, 0, 0));
        const CString wanted(FieldText(info.name));
        for (const std::int32_t r : SelectedRecords()) {
            TMRecordInfo found{};
            // Names are compared without regard to case, and the first match wins. An empty name
            // therefore matches the first selected record that has no name.
            if (!GetRecordInfo(r, found) || wanted.CompareNoCase(found.name) != 0)
                continue;
            // The update works on a copy so that the found record stays on its own layer. The
            // caller's info only receives the record number.
            TMRecordInfo update = info;
            update.type = engine::kPoint;
            update.layer = found.layer;
            update.record = r;
            PutPointXyz(r, update, point);
            info.record = r;
            return r;
        }
    }
    return NewPointRecord(info, point);
}

// Creates points in batches: 25 points go as 10, 10 and 5. The numbers and records arrays must
// have room for count entries. An engine error returns -1 even when earlier batches have been
// created, and a count of 0 or less comes back unchanged.
int CTMProjectFile::NewPoints(const double* x, const double* y, const double* z, int count, std::int32_t* numbers,
                              std::int32_t* records, std::int32_t layer)
{
    if (count <= 0)
        return count;
    layer = Layer(layer);
    unsigned char work[810] = {};
    int made = 0;
    for (int offset = 0; offset < count; offset += kPointBatch) {
        const int batch = std::min(kPointBatch, count - offset);
        std::int32_t first = 0;
        // Asked anew for each batch, since the batch before has used up numbers. The points are
        // named after these numbers, so a first free number of 101 gives "101", "102" and so on.
        if (Keep(m_engine->FirstAvailablePt(first)) != 0)
            return -1;
        char names[kPointBatch][engine::kPointNameSlot] = {};
        for (int k = 0; k < kPointBatch; ++k)
            std::snprintf(names[k], sizeof names[k], "%d", first + k);
        std::int32_t written = 0;
        std::array<std::int32_t, 5> further{};
        if (Keep(m_engine->PutPtArray(x + offset, y + offset, z + offset, &names[0][0], batch, layer, m_viewIndex, 0, 0,
                                      0, 1, 0, work, written, numbers + offset, records + offset, further)) != 0)
            return -1;
        // A batch written only in part ends the work. If the second batch writes 7 points, the
        // result is 10 + 7 = 17.
        if (written < batch)
            return made + written;
        made += batch;
    }
    return made;
}

int CTMProjectFile::NewPointsOnLayer(const double* x, const double* y, const double* z, int count, std::int32_t layer)
{
    // A negative count is raised to 0 here, as its conversion to an unsigned size would ask for an
    // enormous array. NewPoints then returns before it touches the arrays.
    std::vector<std::int32_t> numbers(static_cast<std::size_t>(std::max(count, 0)));
    std::vector<std::int32_t> records(numbers.size());
    return NewPoints(x, y, z, count, numbers.data(), records.data(), layer);
}

// Returns the engine status, where 0 is success, unlike the neighbouring methods that return true
// or a record number.
std::int32_t CTMProjectFile::PutPointLabel(std::int32_t record)
{
    return Keep(m_engine->PutPtLabel(record, 0.1, 0.0, 0.0, 0.0, 0.0, 0, 0, 1, 107, 0, 0));
}

// ---- Polylines and circles --------------------------------------------------------------

bool CTMProjectFile::NewCircle(double x, double y, double radius, std::int32_t layer)
{
    // Written as a negated comparison so that a radius that is not a number is rejected too.
    if (!(radius > 0.0))
        return false;
    std::int32_t record = 0;
    return Keep(m_engine->CreatePlineCircle(x, y, radius, m_viewIndex, Layer(layer), record)) == 0;
}

// The array must hold four values in the order x1, y1, x2, y2.
bool CTMProjectFile::NewTwoPointPline(const double* points, std::int32_t layer)
{
    return NewTwoPointPline(points[0], points[1], points[2], points[3], nullptr, layer);
}

bool CTMProjectFile::NewTwoPointPline(double x1, double y1, double x2, double y2, std::int32_t layer)
{
    return NewTwoPointPline(x1, y1, x2, y2, nullptr, layer);
}

bool CTMProjectFile::NewTwoPointPline(double x1, double y1, double x2, double y2, const char* name, std::int32_t layer)
{
    const double pairs[4] = {x1, y1, x2, y2};
    return NewPline(pairs, 2, name, layer) > 0;
}

// The caller's info stays unchanged; the new record number and type go into a copy. Setting the
// polyline type there matters, since info taken from a text record would make PutRecordInfo treat
// the new record as text. The pairs carry only x and y, so the heights of the segment are not
// used.
int CTMProjectFile::NewPlineFromSegment(const TMRecordInfo& info, const TMSegmentRecord& segment)
{
    const double pairs[4] = {segment.startX, segment.startY, segment.endX, segment.endY};
    std::int32_t record = 0;
    if (Keep(m_engine->NewPlineRec(info.layer, m_viewIndex, 2, pairs, record)) != 0)
        return -1;
    TMRecordInfo written = info;
    written.record = record;
    written.type = engine::kPline;
    PutRecordInfo(record, written);
    return record;
}

// Expects 2 * count values in pairs, x before y. When the name cannot be set the result is -1,
// although the polyline has already been created.
int CTMProjectFile::NewPline(const double* pairs, int count, const char* name, std::int32_t layer)
{
    std::int32_t record = 0;
    if (Keep(m_engine->NewPlineRec(Layer(layer), m_viewIndex, count, pairs, record)) != 0)
        return -1;
    if (name && name[0] != '\0' && !SetRecordName(record, name))
        return -1;
    return record;
}

// ---- Texts ------------------------------------------------------------------------------

bool CTMProjectFile::NewText(double x, double y, double z, const char* text, std::int32_t layer)
{
    if (!text || text[0] == '\0')
        return false;
    const auto length = static_cast<std::int32_t>(std::strlen(text));
    std::int32_t record = 0;
    return Keep(m_engine->NewTextRec(x, y, z, 3.0, 0.0, 1.0, 0.0, 2, Layer(layer), 15, m_viewIndex, 0, 0, 2, 0, length,
                                     text, record)) == 0;
}

bool CTMProjectFile::GetTextPosition(std::int32_t record, TMPointRecord& point)
{
    TMRecordInfo info{};
    if (!GetRecordInfo(record, info) || info.type != engine::kText)
        return false;
    std::array<std::int32_t, 4> ints{};
    std::array<double, 7> reals{};
    std::string text;
    // Only the position is wanted, so the buffer size comes from the record's own count instead of
    // the full text limit, and the text read is dropped.
    if (Keep(m_engine->GetTextRec(record, info.count + 2, ints, reals, text)) != 0)
        return false;
    point.record = record;
    point.x = reals[0];
    point.y = reals[1];
    point.z = reals[2];
    return true;
}

// ---- Block inserts and images -------------------------------------------------------------

CString CTMProjectFile::GetBlockName(const TMRecordInfo& info)
{
    // For other types no engine call is made, so the last status keeps its earlier value.
    if (info.type != engine::kBlock)
        return CString();
    std::string name;
    std::array<std::int32_t, 5> ints{};
    std::array<double, 9> reals{};
    return Keep(m_engine->GetBlockInsert(info.record, name, ints, reals)) == 0 ? CString(name) : CString();
}

bool CTMProjectFile::GetBlockInsertInfo(std::int32_t record, TMRecordInfo& info, TMPointRecord* point)
{
    // The header is read straight into info, so info is overwritten even when the record turns out
    // not to be a block insert. Hyperlink and comment are not touched on this path.
    if (Keep(m_engine->GetRecInfo(record, info.type, info.layer, info.info3, info.info4, info.link, info.info6,
                                  info.info7, info.flags, info.count)) != 0 ||
        info.type != engine::kBlock)
        return false;
    std::string name;
    std::array<std::int32_t, 5> ints{};
    std::array<double, 9> reals{};
    if (Keep(m_engine->GetBlockInsert(record, name, ints, reals)) != 0)
        return false;
    info.record = record;
    CopyField(info.name, name);
    if (point) {
        *point = TMPointRecord{};
        point->record = record;
        point->x = reals[0];
        point->y = reals[1];
        point->z = reals[2];
    }
    return true;
}

bool CTMProjectFile::PutBlockInsert(TMRecordInfo& info, bool asNew, const TMPointRecord* point)
{
    if (info.type != engine::kBlock)
        return false;
    std::string name;
    std::array<std::int32_t, 5> ints{};
    std::array<double, 9> reals{};
    // A new insert may start from nothing; an existing one must be readable.
    if (Keep(m_engine->GetBlockInsert(info.record, name, ints, reals)) != 0 && !asNew)
        return false;
    name = CutAnsi(FieldText(info.name), 59);
    if (point) {
        reals[0] = point->x;
        reals[1] = point->y;
        reals[2] = point->z;
    }
    ints[1] = 1;
    // Layer, info3 and info7 go only into a new insert; changing an existing one leaves them as
    // they are. The caller's record number is replaced only after the creation has succeeded.
    if (asNew) {
        std::int32_t record = 0;
        if (Keep(m_engine->NewBlockInsert(info.info7, name, Layer(info.layer), info.info3, ints, reals, record)) != 0)
            return false;
        info.record = record;
        return true;
    }
    return Keep(m_engine->ModifyBlockInsert(info.record, name, ints, reals)) == 0;
}

int CTMProjectFile::GetImageNames(CStringArray& names)
{
    names.RemoveAll();
    std::int32_t count = 0;
    Keep(m_engine->NumImages(count));
    // Images count from 0, whereas records count from 1. An entry is added even if its information
    // cannot be read, so positions in names match the image numbers.
    for (std::int32_t i = 0; i < count; ++i) {
        std::array<double, 4> values{};
        std::int32_t mode = 0, view = 0;
        std::string path;
        Keep(m_engine->GetImageInfo(i, values, mode, view, path));
        names.Add(CString(path));
    }
    return count;
}

bool CTMProjectFile::NewImage(const char* path, double a, double b, double c, double d)
{
    std::int32_t index = 0;
    const std::string cut = CutAnsi(path ? path : "", 255);
    // The engine takes the four values in another order than this method: 1, 2, 3, 4 arrive as 1,
    // 3, 4, 2. A missing path is passed as empty text.
    return Keep(m_engine->NewImage(a, c, d, b, 1, m_viewIndex, cut, index)) == 0;
}
