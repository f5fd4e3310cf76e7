// Record summaries and record lists by search kind.
#include "cad/drawing/ansi_text.h"
#include "cad/drawing/tm_project_file.h"

#include <cmath>
#include <cstring>

namespace engine = Vyk::drawing_engine;

// Fills info as a by-product, so callers can name the record without reading it again. An
// unreadable record matches no kind.
bool CTMProjectFile::MatchesKind(std::int32_t record, int kind, TMRecordInfo& info)
{
    info = TMRecordInfo{};
    if (!GetRecordInfo(record, info))
        return false;
    // A lambda, so that segments are worked out only after the type test has shown the record to
    // be a SET.
    const auto segments = [&] { return SegmentsOf(info); };
    switch (kind) {
    case 0: {
        if (info.type != engine::kPoint)
            return false;
        TMPointAttributes a{};
        // Only points outside any SET match; one with unreadable attributes is taken as such, the
        // same rule as in CountPoints.
        return !GetPointAttributes(record, a) || a.setrec == 0;
    }
    case 1: return info.type == engine::kSet && segments() == 1;
    case -1: return info.type == engine::kSet;
    case 2: return info.type == engine::kSet && segments() >= 2;
    case -3: {
        if (info.type != engine::kSet || segments() <= 1)
            return false;
        // Closed: the chain ends on the point it starts from.
        std::int32_t first = 0, last = 0;
        // Points are numbered from 1 to info.count. The sign of a point's record number is
        // ignored, so a chain from 12 to -12 is closed.
        return m_engine->GetSetPoint(record, 1, first) == 0 && m_engine->GetSetPoint(record, info.count, last) == 0 &&
               std::abs(first) == std::abs(last);
    }
    // Any other kind matches every readable record; the list methods pass 99 to get this.
    default: return true;
    }
}

// An empty result tells the list methods to leave the record out, which happens to unnamed records
// unless includeUnnamed is set.
CString CTMProjectFile::DisplayName(const TMRecordInfo& info, bool includeUnnamed)
{
    if (info.name[0] != '\0')
        return CString(info.name);
    if (!includeUnnamed)
        return CString();
    CString text;
    // The number is padded to four places: record 7 reads "(rec=   7)".
    text.Format("noname (layer=%s) (rec=%4d)", GetLayerName(info.layer).GetString(), info.record);
    return text;
}

// The two arrays run in parallel: records[i] is the record number behind names[i]. Skipped records
// leave no gap in either.
int CTMProjectFile::CollectRecordNames(CStringArray& names, CDWordArray& records, int kind, bool includeUnnamed)
{
    names.RemoveAll();
    records.RemoveAll();
    // Record numbers start at 1, so the object count itself is still a valid one.
    for (std::int32_t r = 1; r <= GetObjectCount(); ++r) {
        TMRecordInfo info{};
        if (!MatchesKind(r, kind, info))
            continue;
        const CString name = DisplayName(info, includeUnnamed);
        if (name.IsEmpty())
            continue;
        names.Add(name);
        records.Add(static_cast<DWORD>(r));
    }
    return static_cast<int>(names.GetSize());
}

int CTMProjectFile::FillComboBox(Vyk::IListWindow& combo, int kind, bool includeUnnamed)
{
    combo.ResetContent();
    CStringArray names;
    CDWordArray records;
    const int count = CollectRecordNames(names, records, kind, includeUnnamed);
    for (int i = 0; i < count; ++i) {
        const int item = combo.AddString(names[i]);
        combo.SetItemData(item, records[i]);
    }
    // An empty result still puts one item in the box, a notice without item data, and the box is
    // disabled below. Kind -1 borrows its wording from kind 2.
    if (count == 0)
        combo.SetCurSel(combo.AddString(" No " + GetSearchKindName(kind == -1 ? 2 : kind) + " found"));
    combo.EnableWindow(count > 0);
    return count;
}

int CTMProjectFile::FillListBox(Vyk::IListWindow& list, int kind, bool includeUnnamed)
{
    // The list box knows the kinds 0, 1, -1 and 2; every other kind lists every record.
    const int walked = kind == 0 || kind == 1 || kind == -1 || kind == 2 ? kind : 99;
    list.SetRedraw(false);
    list.ResetContent();
    int count = 0;
    for (std::int32_t r = 1; r <= GetObjectCount(); ++r) {
        TMRecordInfo info{};
        if (!MatchesKind(r, walked, info))
            continue;
        const CString name = DisplayName(info, includeUnnamed);
        if (name.IsEmpty())
            continue;
        // The record number is stored with the item because skipped records make positions and
        // record numbers drift apart.
        list.SetItemData(list.AddString(name), static_cast<std::uintptr_t>(r));
        ++count;
    }
    // The notice is not counted: the method returns 0 although the box holds one line.
    if (count == 0)
        list.AddString(" No " + GetSearchKindName(kind == -1 ? 2 : kind) + " found");
    list.SetRedraw(true);
    list.EnableWindow(count > 0);
    return count;
}

int CTMProjectFile::FillListCtrl(Vyk::IListControlSink& control, int kind, bool withLayerColumn, bool includeUnnamed)
{
    // Kind -1 is not among the known kinds here, so it lists every record, while the heading below
    // still uses the kind as passed.
    const int walked = kind == 0 || kind == 1 || kind == 2 ? kind : 99;
    control.SetFullRowSelect(true);
    // The higher column goes first; deleting column 0 first would move the other one down to 0.
    control.DeleteColumn(1);
    control.DeleteColumn(0);
    control.DeleteAllItems();
    double width = control.GetClientWidth();
    if (withLayerColumn)
        width /= 2.0;
    // The shares apply to half the width when there are two columns: a client width of 400 gives
    // 200, and so columns of 240 and 140.
    control.InsertColumn(0, GetSearchKindName(kind), static_cast<int>(std::lround(1.2 * width)));
    if (withLayerColumn)
        control.InsertColumn(1, "Layer", static_cast<int>(std::lround(0.7 * width)));
    for (std::int32_t r = 1; r <= GetObjectCount(); ++r) {
        TMRecordInfo info{};
        if (!MatchesKind(r, walked, info))
            continue;
        const CString name = DisplayName(info, includeUnnamed);
        if (name.IsEmpty())
            continue;
        // Rows are appended at the end, and the returned row number is what the layer text has to
        // be set on.
        const int item = control.InsertItem(control.GetItemCount(), name, static_cast<std::uintptr_t>(r));
        if (withLayerColumn)
            control.SetItemText(item, 1, GetLayerName(info.layer));
    }
    control.EnableWindow(control.GetItemCount() > 0);
    return control.GetItemCount();
}

// Serves points and SETs only. Both branches fill the same fields, so callers can read either
// without knowing the record's type.
bool CTMProjectFile::GetRecordSummary(std::int32_t record, TMRecordSummary& summary)
{
    TMRecordInfo info{};
    std::int32_t segments = 0;
    if (!GetSegmentCount(record, info, segments) || m_lastStatus != 0)
        return false;
    if (info.type != engine::kPoint && info.type != engine::kSet)
        return false;
    // One byte is held back for the terminating zero, which the clearing of the whole field
    // supplies.
    const std::string path = Vyk::drawing::CutAnsi(m_projectPath.View(), sizeof summary.path - 1);
    std::memset(summary.path, 0, sizeof summary.path);
    std::memcpy(summary.path, path.data(), path.size());
    // Copies the full size of the target field, so info.name must be at least that large.
    std::memcpy(summary.name, info.name, sizeof summary.name);
    summary.count = info.count;
    summary.record = record;
    summary.info3 = info.info3;
    summary.reserved = 0;
    if (info.type == engine::kPoint) {
        TMPointRecord point{};
        // The outcome is remembered and returned at the end; the fields are filled either way and
        // count only when the result is true.
        const bool ok = GetPointXyz(record, point);
        summary.kind = 0;
        summary.marker = -1;
        // A point has no extent, so start and end coincide, in position as well as in chainage.
        summary.startX = summary.endX = point.x;
        summary.startY = summary.endY = point.y;
        summary.attr1 = point.attr1;
        summary.attr2 = point.attr2;
        summary.radius = point.radius1;
        summary.startKp = summary.endKp = point.kp;
        return ok;
    }
    TMSegmentRecord segment{};
    // Only segment 1 is asked for, even in a longer chain: coordinates, radius and chainage then
    // describe that segment, while count belongs to the whole SET.
    const bool ok = GetSetSegment(record, segment, 1);
    // The same numbering as in MatchesKind: 1 for a single segment, 2 for several.
    summary.kind = segments > 1 ? 2 : 1;
    summary.marker = 0;
    summary.startX = segment.startX;
    summary.startY = segment.startY;
    summary.endX = segment.endX;
    summary.endY = segment.endY;
    summary.attr1 = segment.attr1;
    summary.attr2 = segment.attr2;
    summary.radius = segment.radius;
    summary.startKp = segment.startKp;
    summary.endKp = segment.endKp;
    return ok;
}
