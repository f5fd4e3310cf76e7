// SET records: vertices and radius points, arcs and chainage, creation, the
// repair of their points, copies and clean-up.
#include "cad/drawing/ansi_text.h"
#include "cad/drawing/tm_project_file.h"
#include "survey/navigation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <unordered_set>

namespace engine = Vyk::drawing_engine;

namespace {

// Cuts the name to the engine's limit and zeroes the whole field before copying, so a shorter name
// leaves no tail of the former one. The memcpy has no bound of its own: it relies on
// kMaxRecordName fitting into the 81 bytes.
void CopyName(char (&field)[81], const std::string& name)
{
    const std::string cut = Vyk::drawing::CutAnsi(name, engine::kMaxRecordName);
    std::memset(field, 0, sizeof field);
    std::memcpy(field, cut.data(), cut.size());
}

} // namespace

// ---- Vertices and radius points ----------------------------------------------------

std::vector<std::int32_t> CTMProjectFile::AllSets()
{
    // The engine's selection serves as the work list: SelectByType fills it and SelectedRecords
    // reads it back. The caller gets a list of its own, so the loops over it can change SETs while
    // they walk it.
    if (Keep(m_engine->SelectByType(engine::kSet, 0, 3, 0)) != 0)
        return {};
    return SelectedRecords();
}

// Only reports the damage; the records are deleted by CleanUpSetPoints after its loop. i is the
// element whose point was not found.
void CTMProjectFile::ShowCorruptedSet(std::int32_t set, std::int32_t i, std::int32_t count)
{
    TMRecordInfo info{};
    // GetRecordInfo and GetLayerName may change m_lastStatus, so the status of the failed lookup
    // is saved here and put back before the message is shown. The caller then still sees the
    // failure that led here.
    const std::int32_t status = m_lastStatus;
    const std::int32_t layer = GetRecordInfo(set, info) ? info.layer : 0;
    CString text;
    text.Format("Corrupted SET record (%d) on layer %s detected\nCan not find POINT (Cp %d/%d)\nSET will be removed",
                set, GetLayerName(layer).GetString(), i, count);
    Keep(status);
    ShowMessage(text);
}

// The sign carries meaning: a negative number marks a radius point, and its absolute value is the
// point number. A failed read gives -1, so a test for < 0 covers both cases.
int CTMProjectFile::GetSetPointNumber(std::int32_t set, std::int32_t i)
{
    std::int32_t p = -1;
    return Keep(m_engine->GetSetPoint(set, i, p)) == 0 ? p : -1;
}

// Goes from position to signed point number, from there to the point's record and then to its
// data. Positions run from 1 to info.count and count radius points too. Callers that want real
// vertices must test radiusPoint, which is taken from the sign.
bool CTMProjectFile::GetSetVertex(std::int32_t set, TMPointRecord& point, std::int32_t i)
{
    TMRecordInfo info{};
    if (!GetRecordInfo(set, info) || i < 1 || i > info.count)
        return false;
    std::int32_t p = 0;
    if (Keep(m_engine->GetSetPoint(set, i, p)) != 0)
        return false;
    std::int32_t record = 0;
    // A number without a record means the SET refers to a point that no longer exists, so the user
    // is told at once. The earlier exits are plain refusals and stay silent.
    if (Keep(m_engine->PtNum2PtRec(std::abs(p), record)) != 0) {
        ShowCorruptedSet(set, i, info.count);
        return false;
    }
    if (!GetPointXyz(record, point))
        return false;
    point.radiusPoint = p < 0 ? 1 : 0;
    return true;
}

// The target record is found from set and i, so a point read from one element can be written to
// another. point is a copy: the changes to radiusPoint and setrec do not reach the caller's
// variable.
bool CTMProjectFile::PutSetVertex(std::int32_t set, TMPointRecord point, std::int32_t i)
{
    TMRecordInfo info{};
    if (!GetRecordInfo(set, info) || i < 1 || i > info.count)
        return false;
    std::int32_t p = 0;
    if (Keep(m_engine->GetSetPoint(set, i, p)) != 0)
        return false;
    // Both fields are taken from the SET itself, whatever the caller passed. Writing a vertex can
    // therefore not turn it into a radius point or hand it to another SET.
    point.radiusPoint = p < 0 ? 1 : 0;
    point.setrec = set;
    std::int32_t record = 0;
    if (Keep(m_engine->PtNum2PtRec(std::abs(p), record)) != 0)
        return false;
    return PutPointCoordinates(record, point);
}

// A segment is named by the element it starts at. For the elements A, radius point, B, index 1
// gives A to B with A's radius1, while index 2 is refused because no segment starts at a radius
// point.
bool CTMProjectFile::GetSetSegment(std::int32_t set, TMSegmentRecord& segment, std::int32_t i)
{
    TMRecordInfo info{};
    const std::int32_t count = GetRecordInfo(set, info) ? info.count : -1;
    // The last element starts no segment, so its index is taken as the one before it. With a
    // failed header read count is -1, and the range check below then refuses any i.
    if (i == count)
        i = count - 1;
    if (i < 1 || i > count)
        return false;
    std::int32_t p = 0;
    if (Keep(m_engine->GetSetPoint(set, i, p)) != 0 || p < 0)
        return false;
    TMPointRecord start{}, end{};
    std::int32_t record = 0;
    if (Keep(m_engine->PtNum2PtRec(p, record)) != 0 || !GetPointXyz(record, start))
        return false;
    end = start;
    bool hasEnd = false;
    if (i + 1 <= count) {
        std::int32_t q = 0;
        if (Keep(m_engine->GetSetPoint(set, i + 1, q)) != 0)
            return false;
        // When the next element is a radius point, the end vertex stands one place further on. The
        // sign of q is dropped later by std::abs.
        if (q < 0 && Keep(m_engine->GetSetPoint(set, i + 2, q)) != 0)
            return false;
        if (Keep(m_engine->PtNum2PtRec(std::abs(q), record)) != 0 || !GetPointXyz(record, end))
            return false;
        hasEnd = true;
    }
    segment = TMSegmentRecord{};
    segment.record = set;
    segment.index = i;
    segment.startX = start.x;
    segment.startY = start.y;
    segment.startZ = start.z;
    segment.endX = end.x;
    segment.endY = end.y;
    segment.endZ = end.z;
    segment.startKp = hasEnd ? start.kp : 0.0;
    segment.endKp = hasEnd ? end.kp : 0.0;
    // The radius is stored at the start vertex and is signed: the sign tells on which side of the
    // chord the centre lies, and 0 means a straight segment.
    segment.radius = start.radius1;
    segment.attr1 = start.attr1;
    segment.attr2 = start.attr2;
    return m_lastStatus == 0;
}

// Makes two passes: the first counts the radius points to size the array, the second fills it. The
// return value is the size of the array. Segments that could not be read leave zeroed entries at
// its end.
int CTMProjectFile::GetSetVertexArray(std::int32_t set, std::vector<TMSegmentRecord>& segments)
{
    segments.clear();
    TMRecordInfo info{};
    if (!GetRecordInfo(set, info))
        return 0;
    if (info.type != engine::kSet) {
        CString text;
        text.Format("Current record %s (%d) is not a SET", info.name, set);
        ShowMessage(text);
        return 0;
    }
    // Sized from the elements themselves: a stored counter may be stale.
    std::int32_t radiusPoints = 0;
    for (std::int32_t i = 1; i <= info.count; ++i)
        radiusPoints += GetSetPointNumber(set, i) < 0;
    // count elements without the radius points have one segment fewer than vertices. Four elements
    // with one radius point give 4 - 1 - 1 = 2 segments; an empty SET would give -1 and is raised
    // to 0.
    const std::int32_t n = std::max(0, info.count - 1 - radiusPoints);
    segments.assign(static_cast<std::size_t>(n), TMSegmentRecord{});
    std::size_t k = 0;
    // k moves on only after a successful read, so positions of radius points leave no gap in the
    // array.
    for (std::int32_t i = 1; i <= info.count - 1 && k < segments.size(); ++i) {
        TMSegmentRecord s{};
        if (GetSetSegment(set, s, i))
            segments[k++] = s;
    }
    return n;
}

// Rewrites both end vertices of the segment that starts at i and then rebuilds the arcs.
// UpdateArcs takes radius points out and puts them in again, so element positions a caller noted
// earlier may no longer hold.
bool CTMProjectFile::MoveSetSegment(std::int32_t set, const TMSegmentRecord& segment, std::int32_t i)
{
    TMRecordInfo info{};
    if (!GetRecordInfo(set, info) || i < 1 || i > info.count)
        return false;
    // The last element has no segment of its own, so it stands for the segment before it, as in
    // GetSetSegment.
    const std::int32_t at = i == info.count ? info.count - 1 : i;
    std::int32_t p = GetSetPointNumber(set, at);
    if (p < 0)
        return false;
    std::int32_t endIndex = at + 1;
    std::int32_t q = GetSetPointNumber(set, endIndex);
    // The element after the start is the centre of an arc, so the end vertex is the one behind it.
    // A negative number there as well means that there is no usable end.
    if (q < 0) {
        endIndex = at + 2;
        q = GetSetPointNumber(set, endIndex);
        if (q < 0)
            return false;
    }
    // Both ends are read before either is written, so a failed read leaves the SET as it was. The
    // fields not assigned below keep the values read here.
    TMPointRecord start{}, end{};
    if (!GetSetVertex(set, start, at) || !GetSetVertex(set, end, endIndex))
        return false;
    start.x = segment.startX;
    start.y = segment.startY;
    start.z = segment.startZ;
    start.kp = segment.startKp;
    start.radius1 = segment.radius;
    start.attr1 = segment.attr1;
    start.attr2 = segment.attr2;
    end.x = segment.endX;
    end.y = segment.endY;
    end.z = segment.endZ;
    end.kp = segment.endKp;
    end.radius1 = segment.radius;
    if (!PutSetVertex(set, start, at) || !PutSetVertex(set, end, endIndex))
        return false;
    // The radius points still stand at the centres of the old geometry; they have to be rebuilt
    // from the moved vertices.
    UpdateArcs(set);
    return m_lastStatus == 0;
}

bool CTMProjectFile::PutSetSegment(std::int32_t set, const TMRecordInfo& info, const TMSegmentRecord& segment,
                                   std::int32_t i)
{
    PutRecordInfo(set, info);
    return MoveSetSegment(set, segment, i);
}

// Makes a new point record as a copy of element i and inserts it at i, before that element. With i
// beyond the end, such as count + 1, there is nothing to copy and the point starts with zero
// coordinates. In both cases the caller places it afterwards with PutSetVertex.
bool CTMProjectFile::InsertSetVertex(std::int32_t set, std::int32_t i, bool radiusPoint)
{
    TMRecordInfo setInfo{};
    if (!GetRecordInfo(set, setInfo) || setInfo.count < 2)
        return false;
    TMRecordInfo info{};
    TMPointRecord point{};
    info.layer = setInfo.layer;
    if (i >= 1 && i <= setInfo.count) {
        // A radius point has to stand directly between the two ends of its arc. A vertex put in
        // front of it would cut the centre off from the start vertex that holds the radius.
        if (GetSetPointNumber(set, i) < 0) {
            ShowMessage("Can not insert a new control point just before a radius point");
            return false;
        }
        if (!GetSetVertex(set, point, i))
            return false;
        GetRecordInfo(point.record, info);
    }
    if (radiusPoint)
        CopyName(info.name, "RP");
    // The header copied from element i still carries that point's record number; it is cleared
    // because a new record is wanted.
    info.record = 0;
    point.setrec = set;
    const int record = NewPointRecord(info, point);
    if (record <= 0)
        return false;
    std::int32_t number = 0;
    if (Keep(m_engine->PtRec2PtNum(record, number)) != 0)
        return false;
    // SETs refer to points by number and not by record, hence the conversion above. The negative
    // sign is what makes the new element a radius point for the other methods.
    if (radiusPoint) {
        Keep(m_engine->SetRecInfo(record, 32, 0));
        number = -number;
    }
    return Keep(m_engine->SetAddPt(0, set, i, number)) == 0;
}

// Removes the elements first to last together with the point records behind them, and widens the
// range so that no radius point is left without its arc. The limit of two elements includes radius
// points. A last below first means just the one element, which CloseSet uses by passing -1.
bool CTMProjectFile::DeleteSetVertices(std::int32_t set, std::int32_t first, std::int32_t last)
{
    TMRecordInfo info{};
    if (!GetRecordInfo(set, info))
        return false;
    const std::int32_t count = info.count;
    if (count <= 2 || first <= 0 || first > count || last > count)
        return false;
    if (last < first)
        last = first;
    // The records are gathered while the positions still resolve, and deleted only after SetDelPt
    // has taken the elements out. The SET thus does not refer to records that are already gone.
    std::vector<std::int32_t> doomed;
    std::int32_t removedRadiusPoints = 0;
    const auto remember = [&](std::int32_t p) {
        std::int32_t record = 0;
        if (m_engine->PtNum2PtRec(std::abs(p), record) == 0)
            doomed.push_back(record);
    };
    for (std::int32_t i = first; i <= last; ++i) {
        const std::int32_t p = GetSetPointNumber(set, i);
        if (p < 0 && i > 1) {
            // The arc that started before it is gone.
            TMPointRecord before{};
            // The radius of the vertex in front is cleared as well, otherwise the next UpdateArcs
            // would build the same arc again.
            if (GetSetVertex(set, before, i - 1)) {
                before.radius1 = 0.0;
                PutSetVertex(set, before, i - 1);
            }
            ++removedRadiusPoints;
        }
        remember(p);
    }
    // The first removed vertex was the end of an arc, so the centre in front of it goes too. With
    // the elements vertex, radius point, vertex, vertex, deleting 3 to 3 becomes 2 to 3.
    if (first > 2 && GetSetPointNumber(set, first - 1) < 0) {
        remember(GetSetPointNumber(set, first - 1));
        ++removedRadiusPoints;
        --first;
    }
    // The last removed vertex was the start of an arc, so the centre behind it goes too. With the
    // elements vertex, vertex, radius point, vertex, deleting 2 to 2 becomes 2 to 3.
    if (last < count - 1 && GetSetPointNumber(set, last + 1) < 0) {
        remember(GetSetPointNumber(set, last + 1));
        ++removedRadiusPoints;
        ++last;
    }
    if (Keep(m_engine->SetDelPt(0, set, first, last)) != 0)
        return false;
    for (const std::int32_t record : doomed)
        Keep(m_engine->DeleteRecs(record));
    TMSetAttributes attributes{};
    if (removedRadiusPoints > 0 && GetSetAttributes(set, attributes)) {
        // The stored count may already be lower than the number of radius points removed, so it is
        // held at 0 instead of going negative.
        attributes.radiuspoints = std::max(0, attributes.radiuspoints - removedRadiusPoints);
        PutSetAttributes(set, attributes);
    }
    return m_lastStatus == 0;
}

// Takes out the centres but leaves radius1 at the vertices, so UpdateArcs can build the arcs again
// from there. The attributes must be loaded because the count is stored in them.
bool CTMProjectFile::RemoveRadiusPoints(std::int32_t set)
{
    TMRecordInfo info{};
    if (!m_attributesLoaded || !GetRecordInfo(set, info) || info.type != engine::kSet)
        return false;
    // Runs from the end, since each deletion moves the elements behind it down by one. The
    // positions still to be visited stay valid.
    for (std::int32_t n = info.count; n >= 1; --n) {
        std::int32_t p = 0;
        if (m_engine->GetSetPoint(set, n, p) != 0 || p >= 0)
            continue;
        std::int32_t record = 0;
        // The record is looked up before the element is taken out, and deleted after it, so the
        // SET does not point at a deleted record in between.
        const bool found = m_engine->PtNum2PtRec(-p, record) == 0;
        Keep(m_engine->SetDelPt(0, set, n, n));
        if (found)
            Keep(m_engine->DeleteRecs(record));
    }
    StoreRadiusPointCount(set, 0);
    return true;
}

int CTMProjectFile::RemoveAllRadiusPoints()
{
    for (const std::int32_t set : AllSets())
        RemoveRadiusPoints(set);
    return engine::kNotFound;
}

// Gives the count stored in the attributes, not a count of the elements. It is 0 as well when the
// SET's attributes can not be read.
int CTMProjectFile::GetRadiusPointCount(std::int32_t set)
{
    TMSetAttributes attributes{};
    return GetSetAttributes(set, attributes) ? attributes.radiuspoints : 0;
}

// 0.0 stands both for missing attributes and for a SET without a factor; ScaleKp treats the two
// alike and measures the kp from zero.
double CTMProjectFile::GetKpScaleFactor(std::int32_t set)
{
    TMSetAttributes attributes{};
    return GetSetAttributes(set, attributes) ? attributes.kpscalefactor : 0.0;
}

// Knows two degrees of closed. Without samePoint the engine's geometric answer is enough; with
// samePoint the first and last elements must also be the same point number, not just two points in
// one place.
bool CTMProjectFile::IsSetClosed(std::int32_t set, bool samePoint)
{
    double station = 0.0, length = 0.0;
    std::int32_t handle = 0, closed = 0;
    if (Keep(m_engine->ComputePolysegRec(set, 0, 0.0, station, length, handle)) != 0)
        return false;
    Keep(m_engine->IsPolysegClosed(handle, closed));
    // The polyseg exists only for this test and has to be released before any of the returns
    // below. The call does not go through Keep, so the kept status remains that of
    // IsPolysegClosed.
    m_engine->DeletePolyseg(handle);
    if (closed != 1)
        return false;
    if (!samePoint)
        return true;
    TMRecordInfo info{};
    return GetRecordInfo(set, info) && GetSetPointNumber(set, 1) == GetSetPointNumber(set, info.count);
}

// Drops end vertices that lie within 0.01 of the first one, height included, and then lets the
// engine close the SET. Without this, closing would leave a tiny segment between the old end and
// the start.
bool CTMProjectFile::CloseSet(std::int32_t set)
{
    // The header is read again in each turn because a deletion changes the count. The loop ends at
    // the latest when DeleteSetVertices refuses a SET of two elements.
    for (;;) {
        TMRecordInfo info{};
        if (!GetRecordInfo(set, info) || info.count <= 1)
            break;
        TMPointRecord first{}, last{};
        if (!GetSetVertex(set, first, 1) || !GetSetVertex(set, last, info.count))
            break;
        if (ArcLength3D(first.x, first.y, first.z, last.x, last.y, last.z, 0.0) >= 0.01)
            break;
        if (!DeleteSetVertices(set, info.count, -1))
            break;
    }
    Keep(m_engine->CloseRec(set));
    return IsSetClosed(set, true);
}

// Turns the order of the elements round and then repairs what depends on direction: the radii and
// the kp. With keepKp the points hold on to their kp, which now runs the other way along the SET.
// Without it the kp sequence along the SET stays as it was.
bool CTMProjectFile::ReverseSet(std::int32_t set, bool keepKp)
{
    TMRecordInfo info{};
    if (!GetRecordInfo(set, info))
        return false;
    const std::int32_t n = info.count;
    if (n <= 1)
        return m_lastStatus == 0;
    if (Keep(m_engine->SetReverseElems(0, set, 1, n)) != 0)
        return false;
    TMSetAttributes attributes{};
    if (keepKp && GetSetAttributes(set, attributes)) {
        // The kp now fall where they rose before, or the reverse, so the factor changes its sign
        // with them.
        attributes.kpscalefactor = -attributes.kpscalefactor;
        PutSetAttributes(set, attributes);
    }
    // The arc that started at vertex k now starts at the vertex that followed
    // it, and turns the other way.
    std::vector<double> kps;
    double previousRadius = 0.0;
    // Walks from the new end, which is the old start. For old vertices A, B, C with radius 50 at
    // A, A gets 0, B gets -50 and C gets 0: the arc now runs from B to A. A result of -0.0
    // compares equal to 0.0 and still means straight.
    for (std::int32_t i = n; i >= 1; --i) {
        TMPointRecord v{};
        if (!GetSetVertex(set, v, i) || v.radiusPoint)
            continue;
        const double own = v.radius1;
        v.radius1 = -previousRadius;
        previousRadius = own;
        kps.push_back(v.kp);
        PutSetVertex(set, v, i);
    }
    // kps was filled in the old order and is dealt out from the new start. Old kp 0, 1, 2 at A, B,
    // C become C = 0, B = 1, A = 2.
    if (!keepKp) {
        std::size_t k = 0;
        for (std::int32_t i = 1; i <= n && k < kps.size(); ++i) {
            TMPointRecord v{};
            if (!GetSetVertex(set, v, i) || v.radiusPoint)
                continue;
            v.kp = kps[k++];
            PutSetVertex(set, v, i);
        }
    }
    return m_lastStatus == 0;
}

// Shifts the real vertices and leaves the radius points alone, because UpdateArcs deletes them and
// makes new ones from the shifted vertices. A zero shift returns true before the record is looked
// at.
bool CTMProjectFile::MoveSet(std::int32_t set, double dx, double dy)
{
    if (dx == 0.0 && dy == 0.0)
        return true;
    TMRecordInfo info{};
    if (!GetRecordInfo(set, info) || info.type != engine::kSet)
        return false;
    for (std::int32_t i = 1; i <= info.count; ++i) {
        TMPointRecord v{};
        if (!GetSetVertex(set, v, i) || v.radiusPoint)
            continue;
        v.x += dx;
        v.y += dy;
        PutSetVertex(set, v, i);
    }
    UpdateArcs(set);
    return m_lastStatus == 0;
}

bool CTMProjectFile::MovePoint(std::int32_t record, double dx, double dy)
{
    if (dx == 0.0 && dy == 0.0)
        return true;
    TMPointRecord point{};
    if (!GetPointXyz(record, point))
        return false;
    point.x += dx;
    point.y += dy;
    if (!PutPointCoordinates(record, point))
        return false;
    // setrec leads from the point back to its SET; 0 means that it belongs to none. The arcs next
    // to the point have new centres after the move.
    if (point.setrec != 0)
        UpdateArcs(point.setrec);
    return true;
}

// ---- Arcs and chainage ---------------------------------------------------------------

bool CTMProjectFile::UpdateArcs(std::int32_t set)
{
    // Builds the radius points from the vertices: removes the present ones, then inserts a centre
    // behind each vertex whose radius1 is not 0, where a circle fits. UpdateRadii goes the other
    // way and gets the radii from the centres.
    TMRecordInfo info{};
    if (!m_attributesLoaded || !GetRecordInfo(set, info) || info.type != engine::kSet)
        return false;
    RemoveRadiusPoints(set);
    // The removal above may have lowered the count, so the header is read again before it is used
    // as the loop limit.
    if (!GetRecordInfo(set, info))
        return false;
    std::int32_t inserted = 0;
    // Runs from the end, so that an inserted centre moves only elements that are already done.
    for (std::int32_t n = info.count - 1; n >= 1; --n) {
        const std::int32_t m = n + 1;
        TMPointRecord a{}, b{};
        if (!GetSetVertex(set, a, n) || a.radius1 == 0.0 || !GetSetVertex(set, b, m))
            continue;
        const double r = a.radius1;
        const double d = ArcLength2D(a.x, a.y, b.x, b.y, 0.0);
        const double beta = BearingRad(a.x, a.y, b.x, b.y, 0.0, true);
        const double x = d * 0.5 / r;
        // A chord longer than the diameter fits no circle of this radius, and asin would give NaN.
        // The segment then gets no centre, but its radius1 is kept.
        if (x < -1.0 || x > 1.0)
            continue;
        // theta is the bearing from the start to the centre, measured from the y axis. For a = (0,
        // 0), b = (0, 10) and r = 10, x is 0.5 and theta 60 degrees, so the centre is (8.66, 5).
        // With r = -10, theta is 120 degrees and the negative r puts it at (-8.66, 5), on the
        // other side.
        const double theta = std::numbers::pi / 2 - std::asin(x) + beta;
        if (!InsertSetVertex(set, m, true))
            continue;
        // Height and the remaining fields come from the end vertex. radius1 must be 0, or the
        // centre itself would look like the start of an arc.
        TMPointRecord centre = b;
        centre.x = a.x + r * std::sin(theta);
        centre.y = a.y + r * std::cos(theta);
        centre.kp = 0.0;
        centre.radius1 = 0.0;
        centre.radiusPoint = 1;
        PutSetVertex(set, centre, m);
        ++inserted;
    }
    StoreRadiusPointCount(set, inserted);
    return true;
}

// The SET's count of radius points; the status is cleared whatever the
// attribute write gave.
void CTMProjectFile::StoreRadiusPointCount(std::int32_t set, std::int32_t count)
{
    TMSetAttributes attributes{};
    if (GetSetAttributes(set, attributes)) {
        attributes.radiuspoints = count;
        PutSetAttributes(set, attributes);
    }
    Keep(0);
}

void CTMProjectFile::UpdateSetArcs()
{
    for (const std::int32_t set : AllSets())
        UpdateArcs(set);
}

// Makes the radii 0 but leaves the radius points in place. UpdateRadii depends on that, since it
// measures the radii again from those points. Vertices that already have radius 0 are not written.
bool CTMProjectFile::ClearRadii(std::int32_t set)
{
    TMRecordInfo info{};
    if (!GetRecordInfo(set, info) || info.type != engine::kSet)
        return false;
    for (std::int32_t i = info.count; i >= 1; --i) {
        TMPointRecord v{};
        if (GetSetVertex(set, v, i) && v.radius1 != 0.0) {
            v.radius1 = 0.0;
            PutSetVertex(set, v, i);
        }
    }
    return true;
}

int CTMProjectFile::ClearAllRadii()
{
    for (const std::int32_t set : AllSets())
        ClearRadii(set);
    return engine::kNotFound;
}

// Derives the radii from the radius points: the distance from the start vertex to the centre,
// signed by the side of the chord on which the centre lies. Clearing the old radii first makes
// segments without a centre straight.
bool CTMProjectFile::UpdateRadii(std::int32_t set)
{
    TMRecordInfo info{};
    if (!m_attributesLoaded || !GetRecordInfo(set, info) || info.type != engine::kSet)
        return false;
    ClearRadii(set);
    std::int32_t counter = 0;
    for (std::int32_t i = 1; i < info.count; ++i) {
        // The centre needs a vertex in front of it, hence i >= 2. The loop stops before count, so
        // there is an element behind it as well.
        if (GetSetPointNumber(set, i) >= 0 || i < 2)
            continue;
        TMPointRecord a{}, c{}, b{};
        if (!GetSetVertex(set, a, i - 1) || !GetSetVertex(set, c, i) || !GetSetVertex(set, b, i + 1)) {
            ++i;
            continue;
        }
        double r = ArcLength2D(a.x, a.y, c.x, c.y, 0.0);
        const int side = PointSideOfLine(a.x, a.y, b.x, b.y, c.x, c.y);
        // A side of 0 means the centre lies on the chord, as in a half circle. Multiplying would
        // wipe out the radius, so it stays positive.
        if (side != 0)
            r *= side;
        a.radius1 = r;
        PutSetVertex(set, a, i - 1);
        ++counter;
        // Together with the step of the loop this skips the end vertex. In A, centre, B, centre, C
        // the index goes from 2 to 4, straight to the next centre.
        ++i;
    }
    StoreRadiusPointCount(set, counter);
    return true;
}

void CTMProjectFile::UpdateAllRadii()
{
    for (const std::int32_t set : AllSets())
        UpdateRadii(set);
}

// Compares only the first and the last element, so a change of direction in between goes
// unnoticed. 0 means equal kp or a failed read; CreateLineAtKp gives up in both cases.
int CTMProjectFile::GetKpDirection(std::int32_t set)
{
    TMRecordInfo info{};
    TMPointRecord first{}, last{};
    if (!GetRecordInfo(set, info) || !GetSetVertex(set, first, 1) || !GetSetVertex(set, last, info.count))
        return 0;
    return last.kp > first.kp ? 1 : (last.kp < first.kp ? -1 : 0);
}

// Writes kp in kilometres from lengths in metres, starting with startKp at the first vertex of the
// range. -1 stands for the first or last element. A vertex 500 m behind one with kp 2.0 gets 2.5.
bool CTMProjectFile::ComputeKp(std::int32_t set, double startKp, std::int32_t first, std::int32_t last,
                               bool withHeight)
{
    TMRecordInfo info{};
    if (!GetRecordInfo(set, info) || info.type != engine::kSet)
        return false;
    if (first == -1)
        first = 1;
    if (last == -1)
        last = info.count;
    if (first == last)
        return false;
    bool havePrevious = false;
    TMPointRecord previous{};
    double lastKp = startKp;
    for (std::int32_t i = first; i <= last; ++i) {
        TMPointRecord v{};
        // Radius points are passed over without becoming previous, so the distance is measured
        // from vertex to vertex and not by way of the centre.
        if (!GetSetVertex(set, v, i) || v.radiusPoint)
            continue;
        if (!havePrevious) {
            v.kp = startKp;
        } else {
            double azimuth = 0.0, length = 0.0;
            engine::Context::Inverse(previous.x, previous.y, v.x, v.y, azimuth, length);
            const double r = previous.radius1;
            // Turns the chord into the arc length. A chord of 10 with radius 10 gives 2 * 10 *
            // asin(0.5) = 10.47; a negative radius gives the same, as both signs cancel. A chord
            // that fits no such circle is counted as straight.
            if (r != 0.0 && std::abs(length * 0.5 / r) <= 1.0)
                length = 2.0 * r * std::asin(length * 0.5 / r);
            // The height difference is combined with the arc length, not with the chord, so this
            // has to follow the arc step.
            if (withHeight)
                length = VectorLength2D(length, v.z - previous.z);
            v.kp = previous.kp + length * 0.001;
        }
        PutSetVertex(set, v, i);
        previous = v;
        havePrevious = true;
        lastKp = v.kp;
    }
    TMSetAttributes attributes{};
    if (GetSetAttributes(set, attributes)) {
        // 1.0 says that the kp are measured lengths without scaling, 0.0 that they do not advance
        // at all.
        attributes.kpscalefactor = startKp == lastKp ? 0.0 : 1.0;
        PutSetAttributes(set, attributes);
    }
    Keep(0);
    return true;
}

// Gives a / b, but exactly 1 or -1 when the two sizes differ by no more than 5e-6, so rounding
// does not leave a factor just beside 1. For a = -1.000002 and b = 1 the result is -1. A zero on
// either side gives 0.
double CTMProjectFile::GetScaleRatio(double a, double b)
{
    if (a == 0.0 || b == 0.0)
        return 0.0;
    if (std::abs(std::abs(a) - std::abs(b)) > 5e-6)
        return a / b;
    return (a < 0) != (b < 0) ? -1.0 : 1.0;
}

// Tells whether a factor really stretches the kp. 0, 1 and -1 do not count: they mean no factor,
// measured lengths, and measured lengths running backwards.
bool CTMProjectFile::IsScaleFactor(double x)
{
    return x != 0.0 && std::abs(std::abs(x) - 1.0) > 1e-6;
}

// Measures the range from 0 with ComputeKp and then maps it so that the first vertex gets a and
// the last gets b. For 500 m and the range 2 to 3, f is 1 / 0.5 = 2, and the last vertex gets 2 *
// 0.5 + 2 = 3.
bool CTMProjectFile::SetKpRange(std::int32_t set, double a, double b, std::int32_t first, std::int32_t last,
                                bool withHeight)
{
    if (!ComputeKp(set, 0.0, first, last, withHeight))
        return false;
    TMRecordInfo info{};
    GetRecordInfo(set, info);
    if (first == -1)
        first = 1;
    if (last == -1)
        last = info.count;
    TMPointRecord end{};
    if (!GetSetVertex(set, end, last))
        return false;
    // The kp of the last element is the measured length of the range, as ComputeKp started at 0.
    // It is the divisor for the factor, so a length of 0 ends the work.
    const double e = end.kp;
    if (e == 0.0)
        return false;
    const double t = b - a;
    double f = t == 0.0 ? 0.0 : GetScaleRatio(t, e);
    // Equal ends have no slope. With a = b = 5 the kp run on from 5 at their measured length; with
    // a = b = 0 the factor stays 0 and the kp all become 0.
    if (f == 0.0 && a != 0.0)
        f = 1.0;
    if (first == last)
        return false;
    for (std::int32_t i = first; i <= last; ++i) {
        TMPointRecord v{};
        if (!GetSetVertex(set, v, i) || v.radiusPoint)
            continue;
        v.kp = f * v.kp + a;
        PutSetVertex(set, v, i);
    }
    TMSetAttributes attributes{};
    if (GetSetAttributes(set, attributes)) {
        attributes.kpscalefactor = f;
        PutSetAttributes(set, attributes);
    }
    Keep(0);
    return true;
}

// Keeps the kp of the first vertex and scales the lengths behind it. An x of 0 asks for the factor
// stored with the SET; if that is 0 too, the kp are measured anew from zero.
bool CTMProjectFile::ScaleKp(std::int32_t set, double x)
{
    if (x == 0.0)
        x = GetKpScaleFactor(set);
    if (x == 0.0)
        return ComputeKp(set, 0.0, -1, -1, false);
    TMPointRecord first{};
    // Has to be read before ComputeKp runs, because that overwrites the kp of the first vertex.
    GetSetVertex(set, first, 1);
    const double base = first.kp;
    if (x == 1.0)
        return ComputeKp(set, base, -1, -1, false);
    // The factor is applied to freshly measured lengths and not to the old kp, so a second call
    // with the same x does not scale twice. With base 10 and x = -1, a vertex 0.3 km along gets
    // 9.7.
    if (!ComputeKp(set, 0.0, -1, -1, false))
        return false;
    TMRecordInfo info{};
    GetRecordInfo(set, info);
    for (std::int32_t i = 1; i <= info.count; ++i) {
        TMPointRecord v{};
        if (!GetSetVertex(set, v, i) || v.radiusPoint)
            continue;
        v.kp = v.kp * x + base;
        PutSetVertex(set, v, i);
    }
    TMSetAttributes attributes{};
    if (GetSetAttributes(set, attributes)) {
        attributes.kpscalefactor = x;
        PutSetAttributes(set, attributes);
    }
    Keep(0);
    return true;
}

// Gives listed kp to the vertices of the range in order; radius points use up no value.
bool CTMProjectFile::PutKpValues(std::int32_t set, const double* values, int n, std::int32_t first,
                                 std::int32_t last)
{
    TMRecordInfo info{};
    if (n < 1 || !GetRecordInfo(set, info) || info.type != engine::kSet)
        return false;
    // Spreading the kp between the first and last value comes first: it stores the factor and
    // gives sensible kp to vertices for which the list is too short. The exact values are then
    // written over it.
    SetKpRange(set, values[0], values[n - 1], first, last, false);
    if (first == -1)
        first = 1;
    if (last == -1)
        last = info.count;
    if (first == last)
        return false;
    int k = 0;
    for (std::int32_t i = first; i <= last && k < n; ++i) {
        TMPointRecord v{};
        if (!GetSetVertex(set, v, i) || v.radiusPoint)
            continue;
        v.kp = values[k++];
        PutSetVertex(set, v, i);
    }
    return true;
}

void CTMProjectFile::GetSegmentLengthAndBearing(const TMSegmentRecord& s, double& length, double& bearing,
                                                bool withHeight, bool alongArc)
{
    const double r = alongArc ? s.radius : 0.0;
    length = withHeight ? ArcLength3D(s.startX, s.startY, s.startZ, s.endX, s.endY, s.endZ, r)
                        : ArcLength2D(s.startX, s.startY, s.endX, s.endY, r);
    // The bearing is that of the chord even when the length follows the arc. GetSegmentBearing is
    // the one that passes the radius on.
    bearing = BearingDeg(s.startX, s.startY, s.endX, s.endY, 0.0, true);
}

double CTMProjectFile::GetSegmentLength(const TMSegmentRecord& s, bool withHeight, bool alongArc)
{
    double length = 0.0, bearing = 0.0;
    GetSegmentLengthAndBearing(s, length, bearing, withHeight, alongArc);
    return length;
}

double CTMProjectFile::GetSegmentBearing(const TMSegmentRecord& s, bool alongArc)
{
    return BearingDeg(s.startX, s.startY, s.endX, s.endY, alongArc ? s.radius : 0.0, true);
}

// Draws a cross line of two points at a given kp. The kp is first turned into a distance along the
// SET, the engine turns that into a position and direction, and a short-lived polyseg becomes the
// new record. The result is 0 on failure.
int CTMProjectFile::CreateLineAtKp(std::int32_t set, double kpMetres, double left, double right, const char* prefix,
                                   bool alongLine, double angle, int decimals)
{
    TMRecordInfo info{};
    if (!GetRecordInfo(set, info) || info.type != engine::kSet)
        return 0;
    const int direction = GetKpDirection(set);
    if (direction == 0)
        return 0;
    const double k = kpMetres * 0.001;
    double before = 0.0, station = -1.0;
    for (std::int32_t u = 1; u < info.count; ++u) {
        TMSegmentRecord s{};
        if (!GetSetSegment(set, s, u))
            continue;
        const double length = ArcLength2D(s.startX, s.startY, s.endX, s.endY, s.radius);
        // The segment found is the first whose end reaches k in the direction of the kp. For kp
        // 1.0 to 1.2, k = 1.05 and a length of 200, the fraction is 0.25 and the station is 50 m
        // into the segment. With falling kp the fraction is counted from the higher start.
        if ((direction == 1 && k <= s.endKp) || (direction == -1 && k >= s.endKp)) {
            double fraction = 0.0;
            if (direction == 1 && s.endKp > s.startKp)
                fraction = (k - s.startKp) / (s.endKp - s.startKp);
            else if (direction == -1 && s.startKp > s.endKp)
                fraction = 1.0 - (k - s.endKp) / (s.startKp - s.endKp);
            station = before + length * fraction;
            break;
        }
        before += length;
        // An arc takes two elements, its start and its centre, so the centre is skipped as well.
        if (s.radius != 0.0)
            ++u;
    }
    // station is still -1 when k lies beyond the end, and it comes out negative when k lies before
    // the start. Both mean that the SET has no such kp.
    if (station < 0.0)
        return 0;
    double s0 = 0.0, t = 0.0;
    std::int32_t poly = 0;
    if (Keep(m_engine->ComputePolysegRec(set, 1, 0.0, s0, t, poly)) != 0)
        return 0;
    // station was summed up from 0 at the first vertex, so the polyseg must count from 0 too, even
    // if the SET has a beginning station of its own.
    if (s0 != 0.0)
        m_engine->StationPolyseg(0.0, poly, t);
    std::int32_t piece = 0;
    double x = 0, y = 0, z = 0, w = 0, a = 0, b = 0;
    const std::int32_t located = m_engine->LocateStationOnPolyseg(poly, station, piece, x, y, z, w, a, b);
    // Released before the result is tested, so the polyseg does not stay behind when the station
    // is not found.
    m_engine->DeletePolyseg(poly);
    if (Keep(located) != 0)
        return 0;
    // a and b are the x and y parts of the direction. With alongLine the angle is added to the
    // direction found at the station; without it the angle is a bearing from the y axis, so 90
    // gives a = 1, b = 0. With alongLine and angle 0 the engine's values are used as they are.
    if (!alongLine || angle != 0.0) {
        const double phi = alongLine ? std::atan2(a, b) + angle * std::numbers::pi / 180.0
                                     : angle * std::numbers::pi / 180.0;
        a = std::sin(phi);
        b = std::cos(phi);
    }
    std::int32_t line = 0, record = 0;
    if (Keep(m_engine->NewPolyseg(line)) != 0)
        return 0;
    if (Keep(m_engine->AddLine2Polyseg(line, 0, 0, x - a * left, y - b * left, z, x + a * right, y + b * right, z)) !=
            0 ||
        Keep(m_engine->PolysegToRec(line, 1, 0, 1, set, 0, info.type, info.info7, info.layer, info.info3, info.info4,
                                    record)) != 0) {
        m_engine->DeletePolyseg(line);
        return 0;
    }
    m_engine->DeletePolyseg(line);
    decimals = std::clamp(decimals, 0, 15);
    char format[32];
    // The number of decimals is built into the format first. With 3 it reads %s%08.3lf, and k =
    // 1.05 is printed as 0001.050 behind the prefix.
    std::snprintf(format, sizeof format, "%%s%%08.%dlf", decimals);
    char name[512];
    std::snprintf(name, sizeof name, format, prefix ? prefix : "", k);
    TMRecordInfo made{};
    GetRecordInfo(record, made);
    CopyName(made.name, name);
    PutRecordInfo(record, made);
    // Points of the new line name it; the crossing is kp 0.
    for (std::int32_t i = 1; i <= 2; ++i) {
        TMPointRecord v{};
        if (GetSetVertex(record, v, i))
            PutSetVertex(record, v, i);
    }
    // The line starts left metres before the crossing, so its kp begin below zero: left 5 and
    // right 10 give -0.005 and 0.010.
    ComputeKp(record, -left * 0.001, -1, -1, false);
    return record;
}

// ---- Creating SETs ---------------------------------------------------------------------

int CTMProjectFile::NewSetRecord(const double* x, const double* y, const double* z, int count, const char* name,
                                 std::int32_t layer, std::int32_t colour)
{
    if (count < 1)
        return -1;
    layer = Layer(layer);
    TMLayerInfo layerInfo{};
    std::int32_t savedColour = 0, savedColour2 = 0;
    // The layer carries the wanted colour while the records are made and gets its own colours back
    // afterwards. -1 leaves the layer alone.
    if (colour != -1) {
        layerInfo.layer = layer;
        GetLayerInfo(layerInfo);
        savedColour = layerInfo.colour;
        savedColour2 = layerInfo.colour2;
        layerInfo.colour = layerInfo.colour2 = colour;
        PutLayerInfo(layerInfo);
    }
    std::int32_t set = 0;
    std::int32_t first = 0;
    Keep(m_engine->FirstAvailablePt(first));
    std::vector<unsigned char> workArea(810, 0);
    std::int32_t written = 1;
    // The arrays for names, numbers and records hold ten points, so 23 points go in as 10, 10 and
    // 3. A failed status, even that of FirstAvailablePt, ends the loop.
    for (int offset = 0; offset < count && m_lastStatus == 0; offset += 10) {
        const int batch = std::min(10, count - offset);
        char names[10 * engine::kPointNameSlot] = {};
        for (int i = 0; i < batch; ++i)
            std::snprintf(names + i * engine::kPointNameSlot, engine::kPointNameSlot, "%d",
                          first + offset + i);
        std::int32_t numbers[10] = {}, records[10] = {};
        std::array<std::int32_t, 5> further{};
        if (Keep(m_engine->PutPtArray(x + offset, y + offset, z + offset, names, batch, layer, m_viewIndex, 0, 0, 1, 1,
                                      0, workArea.data(), written, numbers, records, further)) != 0)
            break;
        // The SET can only be made once point numbers exist, so the first batch creates it and
        // later batches are added point by point in input order.
        if (set == 0) {
            Keep(m_engine->NewSetRec(layer, m_viewIndex, batch, numbers, set));
        } else {
            for (int i = 0; i < batch && m_lastStatus == 0; ++i)
                Keep(m_engine->SetAddPt(0, set, 100000, numbers[i]));
        }
        if (m_lastStatus != 0)
            break;
        if (m_attributesLoaded) {
            // The status is put back afterwards, so a failed attribute write does not end the loop
            // or make the whole creation fail.
            const std::int32_t status = m_lastStatus;
            for (int i = 0; i < batch; ++i)
                PutPointAttributeValues(records[i], 0.0, 0.0, 0.0, set, 0.0, 0.0);
            Keep(status);
        }
    }
    // Taken before the colours are restored, because PutLayerInfo may change the kept status and
    // hide a failure of the loop.
    const std::int32_t status = m_lastStatus;
    if (colour != -1) {
        layerInfo.colour = savedColour;
        layerInfo.colour2 = savedColour2;
        PutLayerInfo(layerInfo);
        Keep(status);
    }
    if (status != 0 || set == 0)
        return -1;
    if (name && name[0] != '\0')
        SetRecordName(set, name);
    return set;
}

// xyz holds count packed triples, so count = 2 reads xyz[0] to xyz[5]. A count of 0 or less gives
// empty arrays, which NewSetRecord refuses.
int CTMProjectFile::NewSetRecordFromPoints(const double* xyz, int count, const char* name, std::int32_t layer,
                                           std::int32_t colour)
{
    std::vector<double> x, y, z;
    for (int i = 0; i < count; ++i) {
        x.push_back(xyz[3 * i]);
        y.push_back(xyz[3 * i + 1]);
        z.push_back(xyz[3 * i + 2]);
    }
    return NewSetRecord(x.data(), y.data(), z.data(), count, name, layer, colour);
}

// A set of 0 or less starts a new SET, so a caller can begin with 0 and pass the returned number
// back in for the next points. New points go on the current layer, whatever layer the SET is on.
int CTMProjectFile::AddPointsToSet(std::int32_t set, const double* x, const double* y, const double* z, int count)
{
    if (set <= 0)
        return NewSetRecord(x, y, z, count, nullptr, -1, -1);
    std::int32_t first = 0;
    Keep(m_engine->FirstAvailablePt(first));
    std::vector<unsigned char> workArea(810, 0);
    std::int32_t written = 1;
    for (int offset = 0; offset < count; offset += 10) {
        const int batch = std::min(10, count - offset);
        char names[10 * engine::kPointNameSlot] = {};
        std::int32_t numbers[10] = {}, records[10] = {};
        std::array<std::int32_t, 5> further{};
        if (Keep(m_engine->PutPtArray(x + offset, y + offset, z + offset, names, batch, m_currentLayer, m_viewIndex,
                                      0, 0, 1, 1, 0, workArea.data(), written, numbers, records, further)) != 0)
            return -1;
        for (int i = 0; i < batch; ++i) {
            if (Keep(m_engine->SetAddPt(0, set, 100000, numbers[i])) != 0)
                return -1;
            if (m_attributesLoaded)
                PutPointAttributeValues(records[i], 0.0, 0.0, 0.0, set, 0.0, 0.0);
        }
    }
    return m_lastStatus == 0 ? set : -1;
}

int CTMProjectFile::NewTwoPointSet(TMRecordInfo& info, const TMSegmentRecord& segment)
{
    const double x[2] = {segment.startX, segment.endX};
    const double y[2] = {segment.startY, segment.endY};
    const double z[2] = {segment.startZ, segment.endZ};
    const int set = NewSetRecord(x, y, z, 2, info.name, info.layer, info.info3);
    if (set <= 0)
        return -1;
    // Writes info3 to the SET itself; NewSetRecord used the same value only as the layer's colour
    // while it made the points.
    Keep(m_engine->SetRecInfo(set, 1, info.info3));
    info.record = set;
    TMPointRecord v{};
    if (GetSetVertex(set, v, 1)) {
        v.kp = segment.startKp;
        v.radius1 = segment.radius;
        v.attr1 = segment.attr1;
        v.attr2 = segment.attr2;
        PutSetVertex(set, v, 1);
    }
    if (GetSetVertex(set, v, 2)) {
        v.kp = segment.endKp;
        PutSetVertex(set, v, 2);
    }
    // Needs the radius written above, since the arc length is part of the measured kp. It also
    // stores the scale factor. No radius point is made here; that takes a call of UpdateArcs.
    SetKpRange(set, segment.startKp, segment.endKp, -1, -1, false);
    return m_lastStatus == 0 ? set : -1;
}

int CTMProjectFile::AppendVertexToSet(std::int32_t set, const TMRecordInfo& info, TMSegmentRecord& segment)
{
    TMRecordInfo setInfo{};
    // 0 says that the SET can not be extended, while the later failures return -1.
    if (!GetRecordInfo(set, setInfo) || setInfo.count < 2)
        return 0;
    const std::int32_t n = setInfo.count + 1;
    segment.index = n;
    TMRecordInfo pointInfo{};
    pointInfo.layer = info.layer;
    pointInfo.info3 = info.info3;
    TMPointRecord point{};
    point.kp = segment.endKp;
    point.setrec = set;
    const int record = NewPointRecord(pointInfo, point);
    if (record <= 0)
        return -1;
    std::int32_t number = 0;
    Keep(m_engine->PtRec2PtNum(record, number));
    Keep(m_engine->SetAddPt(0, set, n, number));
    TMPointRecord v{};
    GetSetVertex(set, v, n);
    return m_lastStatus == 0 ? set : -1;
}

// The SET refers to the given points; no new point records are made.
bool CTMProjectFile::NewSetFromPointNumbers(const std::int32_t* numbers, int count, const char* name,
                                            std::int32_t layer)
{
    if (count < 1)
        return false;
    std::int32_t set = 0;
    if (Keep(m_engine->NewSetRec(Layer(layer), m_viewIndex, count, numbers, set)) != 0)
        return false;
    if (name && name[0] != '\0')
        SetRecordName(set, name);
    return m_lastStatus == 0;
}

bool CTMProjectFile::NewSetWithPoints(const double* x, const double* y, const double* z, int count,
                                      std::int32_t layer)
{
    return NewNamedSetWithPoints(x, y, z, count, nullptr, layer);
}

bool CTMProjectFile::NewNamedSetWithPoints(const double* x, const double* y, const double* z, int count,
                                           const char* name, std::int32_t layer)
{
    if (count < 1)
        return false;
    // Any number of points: the batches land at their offsets.
    std::vector<std::int32_t> numbers(static_cast<std::size_t>(count)), records(static_cast<std::size_t>(count));
    const int made = NewPoints(x, y, z, count, numbers.data(), records.data(), layer);
    // Uses the number of points actually made and not count, so unused entries at the end of
    // numbers do not get into the SET.
    return made > 0 && NewSetFromPointNumbers(numbers.data(), made, name, layer);
}

bool CTMProjectFile::ConvertPlineToSet(std::int32_t pline, std::int32_t value, bool toConvertedLayer,
                                       std::int32_t* set)
{
    TMRecordInfo info{};
    if (!GetRecordInfo(pline, info))
        return false;
    // Taken before the conversion, while the PLINE still exists. strnlen keeps the read inside the
    // field even if no terminator is found.
    const std::string name = std::string(info.name, strnlen(info.name, sizeof info.name));
    const std::int32_t target = toConvertedLayer ? AddLayer("CONVERTED PLINES") : info.layer;
    TMLayerInfo layer{};
    layer.layer = info.layer;
    const bool locked = GetLayerInfo(layer) && layer.locked;
    // The lock is lifted just for the conversion and set again before its result is looked at, so
    // it comes back after a failure too.
    if (locked) {
        layer.locked = 0;
        PutLayerInfo(layer);
    }
    Keep(m_engine->ChangeRecStatus(3, 0, 0));
    const std::int32_t converted = m_engine->ConvertRec(pline, engine::kSet, value, 0, target);
    if (locked) {
        layer.locked = 1;
        PutLayerInfo(layer);
    }
    // Kept only now, because the layer write above may have replaced the status.
    Keep(converted);
    if (converted == 0) {
        Keep(m_engine->ChangeRecStatus(7, 0, 0));
        // The conversion may leave more than one SET selected. Each gets the PLINE's name, and
        // *set ends up with the last one.
        for (const std::int32_t r : SelectedRecords()) {
            TMRecordInfo made{};
            if (GetRecordInfo(r, made) && made.type == engine::kSet) {
                SetRecordName(r, name.c_str());
                if (set)
                    *set = r;
            }
        }
    }
    return m_lastStatus == 0;
}

// Works in four steps: repairs the links between SETs and points, deletes SETs with missing
// points, clears up single points, and measures kp where they are needed. The order matters, as
// the point step relies on the owners set in the first one.
void CTMProjectFile::CleanUpSetPoints()
{
    if (!m_attributesLoaded)
        return;
    // Linear in the project's size: the SETs seen are kept in a hash set.
    std::unordered_set<std::int32_t> seen;
    std::vector<std::int32_t> removals;
    const std::vector<std::int32_t> sets = AllSets();
    for (const std::int32_t set : sets) {
        seen.insert(set);
        TMRecordInfo info{};
        if (!GetRecordInfo(set, info))
            continue;
        bool corrupted = false;
        for (std::int32_t i = 1; i <= info.count; ++i) {
            std::int32_t number = 0;
            m_engine->GetSetPoint(set, i, number);
            std::int32_t record = 0;
            // The SET is only noted here and deleted after the loop. One missing point is enough,
            // so its remaining elements are not checked.
            if (Keep(m_engine->PtNum2PtRec(std::abs(number), record)) != 0) {
                ShowCorruptedSet(set, i, info.count);
                removals.push_back(set);
                corrupted = true;
                break;
            }
            TMPointAttributes a{};
            // Makes the points agree with the SET that uses them, in owner and layer. Values that
            // are already right are not written again.
            if (GetPointAttributes(record, a) && a.setrec != set) {
                a.setrec = set;
                PutPointAttributes(record, a);
            }
            TMRecordInfo pointInfo{};
            if (GetRecordInfo(record, pointInfo) && pointInfo.layer != info.layer) {
                pointInfo.layer = info.layer;
                PutRecordInfo(record, pointInfo);
            }
        }
        // From here on the loop deals with SETs whose first and last elements are one shared
        // point.
        if (corrupted || !IsSetClosed(set, true))
            continue;
        const std::int32_t layer = info.layer;
        if (m_dtmLinkedLayers.count(layer))
            continue;
        // The two layer lists save repeated CheckDtm calls. A layer linked to a DTM keeps its
        // shared points; a failed check counts as not linked.
        if (!m_layersWithoutDtm.count(layer)) {
            std::int32_t a = 0, b = 0, c = 0, linked = 0;
            if (m_engine->CheckDtm(layer, a, b, c, linked) == 0 && linked == 1) {
                m_dtmLinkedLayers.insert(layer);
                continue;
            }
            m_layersWithoutDtm.insert(layer);
        }
        // The closing element gets a point record of its own.
        TMPointRecord first{};
        GetSetVertex(set, first, 1);
        TMRecordInfo now{};
        const std::int32_t count = GetRecordInfo(set, now) ? now.count : -1;
        if (!InsertSetVertex(set, count + 1, false))
            continue;
        // The new element gets the data of the first point. With five elements, where 5 is the
        // same point as 1, the new one stands at 6; once the old 5 is dropped it moves to 5 and
        // the count is unchanged.
        PutSetVertex(set, first, count + 1);
        // The element that stood last (the shared point) is dropped.
        if (count + 1 > 1) {
            std::int32_t shared = GetSetPointNumber(set, count);
            // Only the element is taken out. The point record stays, because the first element
            // still uses it.
            if (std::abs(shared) == std::abs(GetSetPointNumber(set, 1)) && count > 1)
                Keep(m_engine->SetDelPt(0, set, count, count));
        }
    }
    for (const std::int32_t set : removals)
        Keep(m_engine->DeleteRecs(set));
    if (Keep(m_engine->SelectByType(engine::kPoint, 0, 3, 0)) == 0) {
        for (const std::int32_t record : SelectedRecords()) {
            std::int32_t number = 0;
            double x = 0, y = 0, z = 0;
            if (m_engine->PtRec2PtNum(record, number) != 0 || m_engine->GetPtXyz(number, x, y, z) != 0)
                continue;
            TMPointAttributes a{};
            const bool hasAttributes = GetPointAttributes(record, a);
            // Points without an elevation are put at height 0.
            if (z == engine::kNoElevation) {
                Keep(m_engine->PutPtXyz(number, x, y, 0.0));
                if (hasAttributes)
                    PutPointAttributes(record, a);
            }
            // The owner named by the point is not among the SETs, so the point is a leftover. A
            // setrec of 0 marks a free point, which is kept.
            if (hasAttributes && a.setrec != 0 && !seen.count(a.setrec))
                Keep(m_engine->DeleteRecs(record));
        }
    }
    for (const std::int32_t set : AllSets()) {
        TMSetAttributes attributes{};
        // A factor other than 0 means that the SET already has kp, so they stay unless the engine
        // knows a beginning station. That is in metres and becomes kilometres for ComputeKp. SETs
        // without a factor are measured from 0.
        if (GetSetAttributes(set, attributes) && attributes.kpscalefactor != 0.0) {
            double station = 0.0;
            if (m_engine->GetBegStation(set, station) == 0 && station != 0.0)
                ComputeKp(set, station * 0.001, -1, -1, false);
            continue;
        }
        ComputeKp(set, 0.0, -1, -1, false);
    }
}

// ---- Copies and clean-up ------------------------------------------------------------------

int CTMProjectFile::CopyRecord(std::int32_t record, double offset, const char* prefix, std::int32_t first,
                               std::int32_t last)
{
    // Makes a parallel copy of a SET at the given offset, by way of two engine polysegs, then
    // carries the kp over from the source and cuts the copy down to first and last. The result is
    // the new record, or 0.
    TMRecordInfo info{};
    if (!GetRecordInfo(record, info) || info.type != engine::kSet)
        return 0;
    double station = 0.0, length = 0.0;
    std::int32_t poly = 0, parallel = 0;
    if (Keep(m_engine->ComputePolysegRec(record, 0, 0.0, station, length, poly)) != 0)
        return 0;
    m_engine->OffsetPolyseg(poly, offset, parallel);
    if (Keep(m_engine->DeletePolyseg(poly)) != 0)
        return 0;
    std::int32_t copy = 0;
    const std::int32_t made = m_engine->PolysegToRec(parallel, 1, 0, 1, record, 0, info.type, info.info7, info.layer,
                                                     info.info3, info.info4, copy);
    // The polyseg is released whatever the conversion gave, and a copy that did come into being is
    // deleted before failure is reported.
    if (Keep(m_engine->DeletePolyseg(parallel)) != 0 || made != 0 || copy == 0) {
        if (copy != 0)
            DeleteRecord(copy);
        return 0;
    }
    TMRecordInfo copyInfo{};
    GetRecordInfo(copy, copyInfo);
    const std::string sourceName(info.name, strnlen(info.name, sizeof info.name));
    char name[512];
    // The offset is printed without decimals, so an offset of 5.2 gives the ending (5). CopyName
    // cuts a result that is too long.
    if (offset == 0.0)
        std::snprintf(name, sizeof name, "%s%s (COPY)", prefix ? prefix : "", sourceName.c_str());
    else
        std::snprintf(name, sizeof name, "%s%s (%.0lf)", prefix ? prefix : "", sourceName.c_str(), offset);
    CopyName(copyInfo.name, name);
    PutRecordInfo(copy, copyInfo);

    // The order matters: the radii are measured from the centres that came with the copy, and
    // UpdateArcs then rebuilds the centres from those radii. Source and copy are both brought up
    // to date before their elements are counted and compared.
    UpdateRadii(copy);
    UpdateArcs(copy);
    UpdateArcs(record);
    CleanUpSetPoints();
    const std::int32_t n = GetVertexCount(record);
    const std::int32_t m = GetVertexCount(copy);
    const auto takeKp = [&](std::int32_t target, std::int32_t source) {
        TMPointRecord s{}, c{};
        if (GetSetVertex(record, s, source) && GetSetVertex(copy, c, target)) {
            c.kp = s.kp;
            PutSetVertex(copy, c, target);
        }
    };
    // Equal counts are taken as a one-to-one match. Otherwise the offset has dropped or added
    // vertices, and partners have to be found by position.
    if (n == m) {
        for (std::int32_t i = 1; i <= m; ++i)
            takeKp(i, i);
    } else {
        std::int32_t j = 1;
        for (std::int32_t i = 2; i < n; ++i) {
            TMPointRecord s{};
            if (!GetSetVertex(record, s, i))
                continue;
            if (j >= m - 1)
                break;
            TMSegmentRecord a{}, b{};
            GetSetSegment(copy, a, j);
            GetSetSegment(copy, b, j + 1);
            std::int32_t step = 1;
            // The bisector at the start of b is the line on which the source vertex of this corner
            // should lie.
            double phi = BisectorBearing(a.startX, a.startY, a.endX, a.endY, b.startX, b.startY, b.endX, b.endY);
            // No bisector was found, as where element j + 1 is a radius point and starts no
            // segment. The segment one place further on is tried instead.
            if (phi == -1.0) {
                step = 2;
                if (j + 2 >= m)
                    break;
                GetSetSegment(copy, b, j + 2);
                phi = BisectorBearing(a.startX, a.startY, a.endX, a.endY, b.startX, b.startY, b.endX, b.endY);
            }
            phi *= std::numbers::pi / 180.0;
            const double px = b.startX + offset * std::sin(phi), py = b.startY + offset * std::cos(phi);
            // The cross product divided by the offset is the signed distance of the source vertex
            // from the bisector. With b at (0, 0), bearing 90 and offset 10, the vertex (9, 2)
            // gives -2 and matches, while (3, -12) gives 12 and does not. An offset of 0 makes e
            // zero.
            double e = (b.startY - s.y) * (px - b.startX) - (py - b.startY) * (b.startX - s.x);
            if (offset != 0.0)
                e /= offset;
            if (std::abs(e) < 5.0) {
                // j moves on only after a match, so the kp are handed over in order and a source
                // vertex without a partner is passed over.
                j += step;
                takeKp(j, i);
            }
        }
        // The two ends belong together whatever the search found, so they are written last.
        takeKp(1, 1);
        takeKp(m, n);
    }
    if (first != -1 || last != -1) {
        std::int32_t firstIndex = first, lastIndex = last;
        if (n != m) {
            TMPointRecord sf{}, sl{}, c{};
            // With different counts the source's indexes mean nothing in the copy, so the copy's
            // vertices nearest to the source's chosen ends are looked for.
            GetSetVertex(record, sf, first == -1 ? 1 : first);
            GetSetVertex(record, sl, last == -1 ? n : last);
            GetSetVertex(copy, c, 1);
            double df = ArcLength2D(sf.x, sf.y, c.x, c.y, 0.0), dl = ArcLength2D(sl.x, sl.y, c.x, c.y, 0.0);
            for (std::int32_t j = 2; j <= m - 1; ++j) {
                if (!GetSetVertex(copy, c, j))
                    continue;
                const double f = ArcLength2D(sf.x, sf.y, c.x, c.y, 0.0);
                const double l = ArcLength2D(sl.x, sl.y, c.x, c.y, 0.0);
                if (f <= df) {
                    df = f;
                    firstIndex = j;
                }
                if (l <= dl) {
                    dl = l;
                    lastIndex = j;
                }
            }
        }
        // The tail is cut first. Cutting the head first would move the elements and make lastIndex
        // wrong.
        if (last != -1 && lastIndex < m)
            DeleteSetVertices(copy, lastIndex + 1, m);
        if (first != -1 && firstIndex > 1)
            DeleteSetVertices(copy, 1, firstIndex - 1);
    }
    return copy;
}

bool CTMProjectFile::RemoveSmallSections(std::int32_t record, double minimum, std::int32_t first, std::int32_t last)
{
    TMRecordInfo info{};
    if (!GetRecordInfo(record, info) || info.type != engine::kSet)
        return false;
    if (first == -1)
        first = 1;
    if (last == -1)
        last = info.count;
    if (first == last)
        return false;
    struct Range
    {
        std::int32_t from, to;
    };
    // Ranges are only noted during the walk, because deleting there would shift the positions the
    // loop still has to visit.
    std::vector<Range> ranges;
    TMPointRecord anchor{};
    bool haveAnchor = false;
    double anchorRadius = 0.0;
    std::int32_t rangeStart = first + 1, pendingEnd = 0;
    for (std::int32_t i = first; i <= last; ++i) {
        TMPointRecord v{};
        if (!GetSetVertex(record, v, i) || v.radiusPoint)
            continue;
        if (!haveAnchor) {
            anchor = v;
            haveAnchor = true;
            continue;
        }
        const double d = ArcLength3D(anchor.x, anchor.y, anchor.z, v.x, v.y, v.z, anchorRadius);
        if (d <= minimum) {
            pendingEnd = i - 1;
            continue;
        }
        if (pendingEnd > 0)
            ranges.push_back({rangeStart, pendingEnd});
        anchor = v;
        anchorRadius = v.radius1;
        rangeStart = i;
        pendingEnd = 0;
    }
    // Deleting from the last range to the first keeps the positions of the earlier ranges valid.
    for (auto it = ranges.rbegin(); it != ranges.rend(); ++it)
        DeleteSetVertices(record, it->from, it->to);
    // Removed vertices change the chords, so the centres have to be built again; nothing is
    // touched when no range was found.
    if (!ranges.empty())
        UpdateArcs(record);
    return true;
}
