/*
 * Keeps what was done on each survey line, archives it in a fixed layout and derives durations,
 * distances and speeds from it. CHistory maps the text key of a CLine to a CLineHistory, whose
 * entries each hold a start and an end event. Storing and loading walk the same tree, and each
 * class handles its own schema number before its fields. A load clears the object first, so no
 * older values survive a failed one. Adding or removing an entry changes a copy of the line's
 * history, refreshes its flags and puts it back into the map.
 */
#include "ipc/suite/session_history.h"

#include "core/desktop_helpers.h"
#include "core/number_text.h"
#include "core/time_conversions.h"
#include "core/unicode.h"
#include "core/vlog.h"
#include "platform/mfc/cexception.h"
#include "survey/navigation.h"
#include "survey/survey_line.h"
#include "ui/colors/color_tables.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <mutex>

namespace SessionHistory {

namespace {

// The default scheme's window colours; there is no system colour scheme here.
constexpr COLORREF kWindowTextColor = RGB(0, 0, 0);
constexpr COLORREF kWindowColor = RGB(255, 255, 255);

// Ten years: longer estimates are damaged values, not durations to show.
constexpr double kLongestEstimateSeconds = 10.0 * 365.25 * 86400.0;

// Guards g_supportAddress, which is copied in and out under this lock.
std::mutex g_addressMutex;
CString g_supportAddress;
std::atomic<bool> g_mismatchShown{false};

void ReportSchemaMismatch(const char* className, std::int32_t schema)
{
    // Test and set in one step, so threads that meet a mismatch together show one message, and a
    // program that keeps polling a foreign buffer shows no second one.
    if (g_mismatchShown.exchange(true))
        return;
    CString text;
    text.Format("Version mismatch between Controller and this application\n"
                "Please send screencapture of this message to %s\n"
                "Class CSessionHistory::%s expects v%d, but v%d was serialized",
                GetSupportAddress().GetString(), className, kSchema, schema);
    ShowMessageOnce(text, VLog::MB_ICONERROR);
}

// Reads the schema; false (after the message) when it is not ours.
bool LoadSchema(CArchive& ar, const char* className)
{
    std::int32_t schema = 0;
    ar >> schema;
    if (schema == kSchema)
        return true;
    ReportSchemaMismatch(className, schema);
    return false;
}

// CArchive::Read reports missing data by a short count, while the >> operators throw. This makes
// both end a truncated archive with the same exception.
void ReadRaw(CArchive& ar, void* destination, UINT size)
{
    if (ar.Read(destination, size) != size)
        AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName.GetString());
}

bool IsTimeSet(const SYSTEMTIME& time)
{
    return CVYKTime(TimeFromSystemTime(time)).IsValid();
}

} // namespace

void SetSupportAddress(const CString& address)
{
    std::lock_guard lock(g_addressMutex);
    g_supportAddress = address;
}

CString GetSupportAddress()
{
    std::lock_guard lock(g_addressMutex);
    return g_supportAddress;
}

CString GetKindName(int kind)
{
    switch (kind) {
    case KIND_PLANNED:
        return "Planned";
    case KIND_SURVEYED:
        return "Surveyed";
    case KIND_REPLAYED:
    case KIND_REPLAYED_2:
        return "Replayed";
    case KIND_REPLANNED:
        return "Re-Planned";
    default:
        return CString();
    }
}

COLORREF GetKindTextColor(int kind)
{
    return kind >= KIND_SURVEYED && kind <= KIND_REPLAYED_2 ? RGB(0, 0, 0) : kWindowTextColor;
}

COLORREF GetKindBackColor(int kind)
{
    if (kind == KIND_SURVEYED)
        return RGB(250, 244, 242);
    if (kind == KIND_REPLAYED || kind == KIND_REPLAYED_2)
        return RGB(242, 250, 242);
    return kWindowColor;
}

// --- CStats -------------------------------------------------------------

void CStats::Clear()
{
    std::memset(q, 0, sizeof q);
    std::memset(s, 0, sizeof s);
    speedSelector = 0;
}

void CStats::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kSchema;
        // The arrays go out as raw memory, so their lengths are part of the layout: 4 bytes of
        // schema, 120 of q, 16 of s and 4 of selector make 144.
        ar.Write(q, sizeof q);
        ar.Write(s, sizeof s);
        ar << speedSelector;
        return;
    }
    Clear();
    if (!LoadSchema(ar, "CStats"))
        return;
    ReadRaw(ar, q, sizeof q);
    ReadRaw(ar, s, sizeof s);
    ar >> speedSelector;
}

// Derives the other values from q[0], q[1], q[2], q[5], q[6] and q[7], which must be set before
// the call. With a = 3600, b = 7200, q[5] = 18000 and selector 0, s[0] becomes 2, q[10] 9000 and
// q[13] 40 percent.
void CStats::Update(double a, double b)
{
    // A denominator that is zero, negative or not a number gives 0, so no division here yields
    // infinity before the first progress is made.
    const auto ratio = [](double x, double y) { return y > 0 ? x / y : 0.0; };
    q[11] = a;
    s[0] = ratio(b, a);
    // Selector 1 takes s[1], which this method does not compute; other values take the s[0] set
    // just above, so that line must come first.
    const double speed = s[speedSelector == 1 ? 1 : 0];
    q[10] = ratio(q[5], speed);
    q[12] = ratio(q[7], speed);
    q[3] = ratio(q[1], q[0]) * 100;
    q[4] = ratio(q[2], q[0]) * 100;
    q[8] = ratio(q[6], q[5]) * 100;
    q[9] = ratio(q[7], q[5]) * 100;
    // These two divide by q[10] and read q[12], so they have to follow the lines that set them.
    q[13] = ratio(a, q[10]) * 100;
    q[14] = ratio(q[12], q[10]) * 100;
}

CString CStats::FormatEstimate(int index) const
{
    if (index < 0 || index > 4)
        return CString();
    // The estimate comes from the archive: anything but a finite duration
    // within the range a survey can take is not shown.
    const double seconds = q[10 + index];
    // The finite test is needed besides the limit, because a comparison with NaN is false and
    // would let it through. The limit is 315576000 seconds, and negative estimates within it are
    // formatted too.
    if (seconds == 0 || !std::isfinite(seconds) || std::fabs(seconds) > kLongestEstimateSeconds)
        return CString();
    const CVYKTime now = CurrentUtcTime();
    try {
        return FormatDuration(TimeToSystemTime(now), TimeToSystemTime(now + seconds), 3);
    } catch (const std::exception& e) {
        // Only a clock far outside the calendar the duration is counted in.
        VLog::Print(VLog::Warning, "Estimate of %g s not formatted: %s", seconds, e.what());
        return CString();
    }
}

// --- CColors ------------------------------------------------------------

void CColors::Clear()
{
    c[0] = -1;
    c[1] = 20;
    c[2] = -1;
    c[3] = -1;
}

void CColors::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kSchema;
        ar.Write(c, sizeof c);
        return;
    }
    Clear();
    if (LoadSchema(ar, "CColors"))
        ReadRaw(ar, c, sizeof c);
}

// --- CLineEvent ---------------------------------------------------------

void CLineEvent::Clear()
{
    std::memset(&time, 0, sizeof time);
    kind = 0;
    std::memset(e, 0, sizeof e);
}

void CLineEvent::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kSchema;
        ar.Write(&time, sizeof time);
        ar << kind;
        for (const double value : e)
            ar << value;
        // Two unused doubles close the event and bring it to 88 bytes: 4 schema, 16 time, 4 kind,
        // 48 for e and these 16. They must stay doubles, since an integer 0 would write fewer
        // bytes and shift what follows.
        ar << 0.0 << 0.0;
        return;
    }
    Clear();
    if (!LoadSchema(ar, "CLineEvent"))
        return;
    ReadRaw(ar, &time, sizeof time);
    ar >> kind;
    for (double& value : e)
        ar >> value;
    double spare = 0;
    ar >> spare >> spare;
}

// --- CMetaData ----------------------------------------------------------

void CMetaData::Clear()
{
    first = 0;
    kind = 0;
    third = 0;
    start.Clear();
    end.Clear();
    for (CString& text : texts)
        text.Empty();
}

void CMetaData::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kSchema << first << kind << third;
    } else {
        Clear();
        if (!LoadSchema(ar, "CMetaData"))
            return;
        ar >> first >> kind >> third;
    }
    // Both directions share this tail, so the order of events and texts cannot differ between
    // storing and loading.
    start.Serialize(ar);
    end.Serialize(ar);
    for (CString& text : texts) {
        if (ar.IsStoring())
            ar << text;
        else
            ar >> text;
    }
}

void CMetaData::GetDurationDistanceSpeed(double& duration, double& distance, double& speed) const
{
    duration = 0;
    distance = 0;
    speed = 0;
    // An end before the start gives a negative duration, which is returned as it is while the
    // speed stays 0.
    if (IsTimeSet(start.time) && IsTimeSet(end.time))
        duration = CVYKTime(TimeFromSystemTime(end.time)) - CVYKTime(TimeFromSystemTime(start.time));
    // A start counts as set only when both coordinates differ from 0; a start lying exactly on
    // either axis gives distance 0. The end position is not tested.
    if (start.e[0] != 0 && start.e[1] != 0)
        distance = ArcLength2D(start.e[0], start.e[1], end.e[0], end.e[1], 0);
    if (duration > 0)
        speed = distance / duration;
}

// --- CLine --------------------------------------------------------------

CLine::CLine(const CSurveyLine& line)
    : id(0)
    , name(WideToMultiByteString(line.path))
    , text(line.name.c_str())
    , number(line.id)
    , value(line.kind)
    , colour(Vyk::nearest_ega_color(line.colour))
    , spare(0)
{
}

void CLine::Clear()
{
    id = 0;
    name.Empty();
    text.Empty();
    number = 0;
    value = 0;
    colour = 0;
    spare = 0;
}

void CLine::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kSchema << id << name << text << number << value << colour << spare;
        return;
    }
    Clear();
    if (LoadSchema(ar, "CLine"))
        ar >> id >> name >> text >> number >> value >> colour >> spare;
}

// Identifies the line in CHistory's map, for example "12 A B" for number 12, text A and name B.
// The id, value and colour are left out, so changing them keeps the history, while a new name
// starts another. Keys are archived as well, so a changed format would no longer find loaded
// lines.
CString CLine::GetKey() const
{
    CString key;
    key.Format("%d %s %s", number, text.GetString(), name.GetString());
    return key;
}

// --- CLineHistory -------------------------------------------------------

CLineHistory::CLineHistory(const CLineHistory& other) : m_line(other.m_line), m_flags(other.m_flags)
{
    // MFC arrays have no copy constructor, so the entries are copied explicitly.
    m_entries.Copy(other.m_entries);
}

CLineHistory& CLineHistory::operator=(const CLineHistory& other)
{
    if (this == &other)
        return *this;
    m_line = other.m_line;
    m_entries.Copy(other.m_entries);
    m_flags = other.m_flags;
    return *this;
}

void CLineHistory::Clear()
{
    m_line.Clear();
    m_entries.RemoveAll();
    m_flags = 0;
}

void CLineHistory::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kSchema;
        m_line.Serialize(ar);
        ar << static_cast<std::int32_t>(m_entries.GetSize());
        for (INT_PTR i = 0; i < m_entries.GetSize(); ++i)
            m_entries[i].Serialize(ar);
        return;
    }
    Clear();
    if (!LoadSchema(ar, "CLineHistory"))
        return;
    m_line.Serialize(ar);
    std::int32_t count = 0;
    ar >> count;
    // A negative count would skip the loop and leave the archive to be read on as if the line had
    // no entries.
    if (count < 0)
        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName.GetString());
    // Grows entry by entry, so a damaged count ends at the end of the data.
    for (std::int32_t i = 0; i < count; ++i) {
        CMetaData entry;
        entry.Serialize(ar);
        m_entries.Add(entry);
    }
    // The flags are not in the archive and are rebuilt from the entries just loaded.
    UpdateFlags();
}

// To be called after each change to m_entries, because GetTotals trusts m_flags without looking
// for re-planned entries itself. Planned entries set no flag.
void CLineHistory::UpdateFlags()
{
    m_flags = 0;
    for (INT_PTR i = 0; i < m_entries.GetSize(); ++i) {
        switch (m_entries[i].kind) {
        case KIND_SURVEYED:
            m_flags |= FLAG_SURVEYED;
            break;
        case KIND_REPLAYED:
        case KIND_REPLAYED_2:
            m_flags |= FLAG_REPLAYED;
            break;
        case KIND_REPLANNED:
            m_flags |= FLAG_REPLANNED;
            break;
        default:
            break;
        }
    }
}

// Searches from the newest entry back, and a re-planned one met on the way hides all surveys
// before it. Kinds 1, 2 find the first entry; kinds 1, 4 find none and leave the output untouched.
bool CLineHistory::FindLastSurveyed(CMetaData& entry) const
{
    for (INT_PTR i = m_entries.GetSize() - 1; i >= 0; --i) {
        if (m_entries[i].kind == KIND_REPLANNED)
            return false;
        if (m_entries[i].kind == KIND_SURVEYED) {
            entry = m_entries[i];
            return true;
        }
    }
    return false;
}

void CLineHistory::GetTotals(double& duration, double& distance, double& speed) const
{
    duration = 0;
    distance = 0;
    speed = 0;
    // One re-planned entry anywhere makes all totals 0, as the line is to be done again.
    if (m_flags & FLAG_REPLANNED)
        return;
    for (INT_PTR i = 0; i < m_entries.GetSize(); ++i) {
        if (m_entries[i].kind != KIND_SURVEYED)
            continue;
        double entryDuration = 0;
        double entryDistance = 0;
        double entrySpeed = 0;
        m_entries[i].GetDurationDistanceSpeed(entryDuration, entryDistance, entrySpeed);
        duration += entryDuration;
        distance += entryDistance;
    }
    // The speed comes from the sums, not from the mean of the entry speeds: 500 in 250 s and 1000
    // in 1000 s give 1500 / 1250 = 1.2, where the mean would be 1.5.
    if (duration > 0)
        speed = distance / duration;
}

// --- CHistory -----------------------------------------------------------

CHistory::CHistory(const CHistory& other)
{
    *this = other;
}

CHistory& CHistory::operator=(const CHistory& other)
{
    // Without this test, emptying the map below would also empty the source.
    if (this == &other)
        return *this;
    m_state = other.m_state;
    m_stats = other.m_stats;
    m_colors = other.m_colors;
    // MFC maps cannot be assigned, so the pairs are copied one by one after the old keys are
    // dropped.
    m_lines.RemoveAll();
    for (const auto* pair = other.m_lines.PGetFirstAssoc(); pair != nullptr;
         pair = other.m_lines.PGetNextAssoc(pair))
        m_lines.SetAt(pair->key, pair->value);
    return *this;
}

void CHistory::Clear()
{
    m_state = 0;
    m_stats.Clear();
    m_colors.Clear();
    m_lines.RemoveAll();
}

void CHistory::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kSchema << m_state;
        m_stats.Serialize(ar);
        m_colors.Serialize(ar);
        ar << static_cast<std::int32_t>(m_lines.GetCount());
        // The pairs come in the map's hash order, not in the order the lines were added, so a
        // reader must not take a meaning from their sequence.
        for (auto* pair = m_lines.PGetFirstAssoc(); pair != nullptr; pair = m_lines.PGetNextAssoc(pair)) {
            ar << pair->key;
            pair->value.Serialize(ar);
        }
        return;
    }
    Clear();
    if (!LoadSchema(ar, "CHistory"))
        return;
    ar >> m_state;
    m_stats.Serialize(ar);
    m_colors.Serialize(ar);
    std::int32_t count = 0;
    ar >> count;
    for (std::int32_t i = 0; i < count; ++i) {
        CString key;
        ar >> key;
        CLineHistory history;
        history.Serialize(ar);
        // If a key occurs twice in the archive, the later history replaces the earlier one.
        m_lines.SetAt(key, history);
    }
}

// Replaces the two lowest bits of the state by 1 and keeps the higher ones: 6 becomes 5.
void CHistory::MarkChanged()
{
    m_state = (m_state & ~3) | 1;
}

void CHistory::AddEntry(const CLine& line, const CMetaData& entry)
{
    const CString key = line.GetKey();
    CLineHistory history;
    // For a line not yet in the map the lookup fails and history stays empty, which is the right
    // start for its first entry.
    m_lines.Lookup(key, history);
    const INT_PTR last = history.m_entries.GetSize() - 1;
    // A re-planned entry stands only until something newer arrives: adding kind 1 to kinds 1, 4
    // gives 1, 1. This lets the totals count again.
    if (last >= 0 && history.m_entries[last].kind == KIND_REPLANNED)
        history.m_entries.RemoveAt(last);
    // Takes over the caller's id, value and colour, which may have changed although the key is the
    // same.
    history.m_line = line;
    history.m_entries.Add(entry);
    history.UpdateFlags();
    // The map holds its own copy, so the entries and flags must be final before this call.
    m_lines.SetAt(key, history);
    MarkChanged();
}

// False only when the line is unknown. An index out of range removes nothing, yet the call still
// returns true and marks the history as changed.
bool CHistory::RemoveEntry(const CSurveyLine& line, int index)
{
    const CString key = CLine(line).GetKey();
    CLineHistory history;
    if (!m_lines.Lookup(key, history))
        return false;
    if (index >= 0 && index < history.m_entries.GetSize())
        history.m_entries.RemoveAt(index);
    history.UpdateFlags();
    // A line without entries leaves the map, so Lookup then reports it as unknown.
    if (history.m_entries.GetSize() == 0)
        m_lines.RemoveKey(key);
    else
        m_lines.SetAt(key, history);
    MarkChanged();
    return true;
}

// Builds the key the same way as RemoveEntry; history is left as it was when the line is not
// found.
bool CHistory::Lookup(const CSurveyLine& line, CLineHistory& history) const
{
    return m_lines.Lookup(CLine(line).GetKey(), history);
}

} // namespace SessionHistory
