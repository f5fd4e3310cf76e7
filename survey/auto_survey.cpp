/*
 * Holds the settings that decide when recording starts and stops along a survey, and evaluates
 * them against a fix, a distance, an MP or the clock. SetDefaults runs first in the constructor,
 * Load and LoadSettings, so data that lacks newer fields still gives a complete object. The same
 * fields persist in two forms, a positional archive through Serialize and named values through
 * LoadSettings and SaveSettings. The state methods combine the caller's position with the limits,
 * each switched on by StartRecording or StopRecording. Timed splitting keeps its own running state
 * in LastSplitTime, shared by IsSplitPeriodDue and RestartSplitPeriod.
 */
#include "survey/auto_survey.h"

#include "core/time_conversions.h"
#include "core/vyk_time.h"
#include "platform/win/system_time.h"
#include "core/class_schema_error.h"
#include "settings/settings_subkey.h"
#include "survey/navigation.h"

#include <cmath>
#include <ctime>

// The schema number given to MFC is separate from the Version value that Store writes into the
// object's own data and Load checks.
IMPLEMENT_SERIAL(CAutoSurvey, CObject, 4)

namespace {

// Highest layout that Load accepts and the one Store writes. A change to the stored fields needs a
// new number here and a matching branch in Load.
constexpr std::int32_t kVersion = 4;
constexpr std::int32_t kDefaultMaxSize = 104857600;

SYSTEMTIME AutoSurveyNowUtc()
{
    CVYKTime now;
    now.SetNowUtc();
    return TimeToSystemTime(now);
}

// A SYSTEMTIME read as local wall time, in seconds since 1970.
std::int64_t LocalSeconds(const SYSTEMTIME& st)
{
    // mktime may rewrite the fields it is given, so it works on a local copy. It applies the
    // process time zone, which puts the result on the same scale as Now() and makes the two
    // comparable.
    std::tm tm = TmFromSystemTime(st);
    return static_cast<std::int64_t>(std::mktime(&tm));
}

SYSTEMTIME LocalNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    // localtime_r fills the caller's tm instead of the static buffer that localtime shares between
    // calls.
    localtime_r(&now, &tm);
    return SystemTimeFromTm(tm);
}

std::int64_t Now() { return static_cast<std::int64_t>(std::time(nullptr)); }

// The 0 is a literal prefix, not padding: index 3 gives "AreaRule03_what" and index 12 gives
// "AreaRule012_what". Loading and saving both build their names here, so changing the format
// orphans stored rules.
CString RuleKey(int i, const char* suffix)
{
    CString key;
    key.Format("AreaRule0%d_%s", i, suffix);
    return key;
}

// The shape shared by the fix and MP rules; strict marks the MP comparisons.
template <class T>
int RangeState(T value, T s, T e, bool start, bool stop, bool increasing, bool strict)
{
    // Returns 0 before the range, 1 inside and 2 past it. With both limits set, their order gives
    // the direction and increasing is ignored: for s=100, e=200, value 99 gives 0 and 150 gives 1,
    // while 200 gives 2, or 1 when strict. For s=200, e=100 the tests are mirrored, so 201 gives
    // 0.
    const auto reached = [strict](T a, T b) { return strict ? a > b : a >= b; };  // a at or past b upwards
    if (start && stop) {
        if (s < e) return value < s ? 0 : (reached(value, e) ? 2 : 1);
        return value > s ? 0 : (reached(e, value) ? 2 : 1);
    }
    // A single limit has no second one to show the direction, so the caller's increasing flag
    // decides. With just a start the result is never 2, with just a stop never 0, and with neither
    // it is 1.
    if (start) return (increasing ? value < s : value > s) ? 0 : 1;
    if (stop) {
        if (increasing) return reached(value, e) ? 2 : 1;
        return reached(e, value) ? 2 : 1;
    }
    return 1;
}

}  // namespace

CAutoSurvey::CAutoSurvey() { SetDefaults(); }

// Leaves LastSplitTime alone, so reloading the settings does not restart a running split period.
void CAutoSurvey::SetDefaults()
{
    Version = kVersion;
    Type = 0;
    LineBearingType = 1;
    NextLineSelType = 1;
    StartRecording = StopRecording = 0;
    StartFix = StopFix = 0;
    StartDSOL = StopDEOL = 0;
    StartMP = StopMP = 0;
    // Both times come from one clock reading, so the default window has zero length.
    StartTime = StopTime = AutoSurveyNowUtc();
    UseOfftrackWindow = 0;
    OfftrackWindow = 25;
    SelectNextLine = 1;
    WaitSeconds = 5;
    HeadingCheck = 1;
    RuleFlags = 0;
    AreaRules.clear();
    AutoSplitMode = SPLIT_DTM_SIZE;
    MaxSizeDb = kDefaultMaxSize;
    MaxSizeDTM = kDefaultMaxSize;
    MaxPeriodMin = 60;
    iReserved = 0;
    Backup.SetDefaults();
}

// LastSplitTime and m_loadFailed are not copied: the target keeps its own split timing and the
// result of its own last load.
void CAutoSurvey::Copy(const CAutoSurvey& other)
{
    if (this == &other) return;
    Version = other.Version;
    Type = other.Type;
    LineBearingType = other.LineBearingType;
    NextLineSelType = other.NextLineSelType;
    StartRecording = other.StartRecording;
    StopRecording = other.StopRecording;
    StartFix = other.StartFix;
    StopFix = other.StopFix;
    StartDSOL = other.StartDSOL;
    StopDEOL = other.StopDEOL;
    StartMP = other.StartMP;
    StopMP = other.StopMP;
    StartTime = other.StartTime;
    StopTime = other.StopTime;
    UseOfftrackWindow = other.UseOfftrackWindow;
    OfftrackWindow = other.OfftrackWindow;
    SelectNextLine = other.SelectNextLine;
    WaitSeconds = other.WaitSeconds;
    HeadingCheck = other.HeadingCheck;
    RuleFlags = other.RuleFlags;
    AreaRules = other.AreaRules;
    AreaCandidates = other.AreaCandidates;
    AutoSplitMode = other.AutoSplitMode;
    MaxSizeDb = other.MaxSizeDb;
    MaxSizeDTM = other.MaxSizeDTM;
    MaxPeriodMin = other.MaxPeriodMin;
    iReserved = other.iReserved;
    Backup.Copy(other.Backup);
}

// Loading turns an MFC exception into m_loadFailed, so a caller has to check that flag afterwards;
// fields read before the failure keep their loaded values. Exceptions while storing pass through
// to the caller.
void CAutoSurvey::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        Store(ar);
        return;
    }
    m_loadFailed = false;
    try {
        Load(ar);
    } catch (CException* e) {
        // MFC exceptions are caught by pointer, and the handler that ends them must release them
        // with Delete.
        e->Delete();
        m_loadFailed = true;
    }
}

void CAutoSurvey::Store(CArchive& ar)
{
    // An object loaded from an older layout still carries that older number. It has to be raised
    // before writing, since the fields below follow the current layout.
    Version = kVersion;
    // The archive holds no field names, so the order and width of these writes are the format
    // itself and must match the reads in Load.
    ar << Version << Type << LineBearingType << NextLineSelType << StartRecording << StopRecording << StartFix
       << StopFix << StartDSOL << StopDEOL << StartMP << StopMP;
    ar.Write(&StartTime, sizeof StartTime);
    ar.Write(&StopTime, sizeof StopTime);
    ar << UseOfftrackWindow << OfftrackWindow << SelectNextLine << WaitSeconds << AutoSplitMode << MaxSizeDb
       << MaxSizeDTM << MaxPeriodMin << iReserved;
    Backup.Serialize(ar);
    ar << HeadingCheck << (RuleFlags & 1u) << static_cast<std::int32_t>(AreaRules.size());
    for (const sAreaRule& rule : AreaRules)
        ar << rule.what << rule.when << rule.elseCode << rule.iParam << rule.dParam << rule.where.id
           << rule.where.file << rule.where.line;
}

// Version 1 ends after iReserved, version 2 adds Backup, version 3 adds HeadingCheck and the
// rules, and version 4 puts a flags word before the rule count. Fields a layout lacks keep their
// defaults, for example HeadingCheck = 1 for versions 1 and 2.
void CAutoSurvey::Load(CArchive& ar)
{
    SetDefaults();
    ar >> Version;
    if (Version < 1 || Version > kVersion) ThrowClassSchemaError(ar, "CAutoSurvey");
    ar >> Type >> LineBearingType >> NextLineSelType >> StartRecording >> StopRecording >> StartFix >> StopFix >>
        StartDSOL >> StopDEOL >> StartMP >> StopMP;
    // CArchive::Read reports a short read by its byte count rather than by throwing, so the end of
    // the data is turned into an exception here, as the >> operators do themselves.
    if (ar.Read(&StartTime, sizeof StartTime) != sizeof StartTime ||
        ar.Read(&StopTime, sizeof StopTime) != sizeof StopTime)
        AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
    ar >> UseOfftrackWindow >> OfftrackWindow >> SelectNextLine >> WaitSeconds >> AutoSplitMode >> MaxSizeDb >>
        MaxSizeDTM >> MaxPeriodMin >> iReserved;
    if (Version >= 2) Backup.Serialize(ar);
    if (Version <= 2) return;
    ar >> HeadingCheck;
    if (Version == 4) {
        std::uint32_t flags = 0;
        ar >> flags;
        // Bit 0 is the one flag kept; Store, LoadSettings and SaveSettings apply the same mask.
        RuleFlags = flags & 1u;
    }
    std::int32_t count = 0;
    ar >> count;
    for (std::int32_t i = 0; i < count; ++i) {
        sAreaRule rule;
        ar >> rule.what >> rule.when >> rule.elseCode >> rule.iParam >> rule.dParam >> rule.where.id >>
            rule.where.file >> rule.where.line;
        AddRule(rule);
    }
}

// Returns true even when the subkey cannot be opened; the object then holds the defaults.
bool CAutoSurvey::LoadSettings(ISettingsProvider& provider)
{
    SetDefaults();
    if (auto key = OpenSettingsSubKey(provider, "AutoSurvey")) {
        // The size of 4 is part of the stored form and must agree with SaveSettings and with the
        // width of the field.
        key->ReadBinary("Type", &Type, 4);
        key->ReadBinary("LineBearingType", &LineBearingType, 4);
        key->ReadBinary("NextLineSelType", &NextLineSelType, 4);
        key->ReadInt("StartRecording", StartRecording);
        key->ReadInt("StopRecording", StopRecording);
        key->ReadInt("StartFix", StartFix);
        key->ReadInt("StopFix", StopFix);
        key->ReadInt("StartDSOL", StartDSOL);
        key->ReadInt("StopDEOL", StopDEOL);
        key->ReadInt("StartMP", StartMP);
        key->ReadInt("StopMP", StopMP);
        key->ReadBinary("StopTime", &StopTime, sizeof StopTime);
        key->ReadBinary("StartTime", &StartTime, sizeof StartTime);
        key->ReadInt("UseOfftrackWindow", UseOfftrackWindow);
        key->ReadInt("OfftrackWindow", OfftrackWindow);
        key->ReadInt("SelectNextLine", SelectNextLine);
        key->ReadInt("WaitSeconds", WaitSeconds);
        key->ReadInt("HeadingCheck", HeadingCheck);
        key->ReadBinary("AutoSplitMode", &AutoSplitMode, 4);
        // The provider works with LONG while the field is a 32-bit integer, so the value passes
        // through a temporary and is taken over just when the read succeeds.
        LONG size = MaxSizeDb;
        if (key->ReadLong("MaxSizeDb", size)) MaxSizeDb = static_cast<std::int32_t>(size);
        size = MaxSizeDTM;
        if (key->ReadLong("MaxSizeDTM", size)) MaxSizeDTM = static_cast<std::int32_t>(size);
        key->ReadInt("MaxPeriodMin", MaxPeriodMin);
        Backup.LoadSettings(provider);
        UINT count = 0;
        key->ReadUInt("AreaRulesCount", count);
        UINT flags = RuleFlags;
        if (key->ReadUInt("AreaRulesFlag", flags)) RuleFlags = flags & 1u;
        for (UINT i = 0; i < count; ++i) {
            sAreaRule rule;
            const int n = static_cast<int>(i);
            key->ReadBinary(RuleKey(n, "what"), &rule.what, 4);
            key->ReadBinary(RuleKey(n, "when"), &rule.when, 4);
            key->ReadBinary(RuleKey(n, "else"), &rule.elseCode, 4);
            key->ReadInt(RuleKey(n, "where_id"), rule.where.id);
            key->ReadCString(RuleKey(n, "where_file"), rule.where.file);
            key->ReadCString(RuleKey(n, "where_line"), rule.where.line);
            AddRule(rule);
        }
    }
    return true;
}

void CAutoSurvey::SaveSettings(ISettingsProvider& provider) const
{
    // Removing the old subkey first keeps rules of a longer earlier list from lingering: after
    // saving five rules and then three, entries 3 and 4 would otherwise remain.
    DeleteSettingsSubKey(provider, "AutoSurvey");
    auto key = OpenSettingsSubKey(provider, "AutoSurvey");
    if (!key) return;
    key->WriteBinary("Type", &Type, 4);
    key->WriteBinary("LineBearingType", &LineBearingType, 4);
    key->WriteBinary("NextLineSelType", &NextLineSelType, 4);
    key->WriteInt("StartRecording", StartRecording);
    key->WriteInt("StopRecording", StopRecording);
    key->WriteInt("StartFix", StartFix);
    key->WriteInt("StopFix", StopFix);
    key->WriteInt("StartDSOL", StartDSOL);
    key->WriteInt("StopDEOL", StopDEOL);
    key->WriteInt("StartMP", StartMP);
    key->WriteInt("StopMP", StopMP);
    key->WriteBinary("StopTime", &StopTime, sizeof StopTime);
    key->WriteBinary("StartTime", &StartTime, sizeof StartTime);
    key->WriteInt("UseOfftrackWindow", UseOfftrackWindow);
    key->WriteInt("OfftrackWindow", OfftrackWindow);
    key->WriteInt("SelectNextLine", SelectNextLine);
    key->WriteInt("WaitSeconds", WaitSeconds);
    key->WriteInt("HeadingCheck", HeadingCheck);
    key->WriteBinary("AutoSplitMode", &AutoSplitMode, 4);
    key->WriteLong("MaxSizeDb", MaxSizeDb);
    key->WriteLong("MaxSizeDTM", MaxSizeDTM);
    key->WriteInt("MaxPeriodMin", MaxPeriodMin);
    Backup.SaveSettings(provider);
    key->WriteUInt("AreaRulesFlag", RuleFlags & 1u);
    key->WriteUInt("AreaRulesCount", static_cast<UINT>(AreaRules.size()));
    for (std::size_t i = 0; i < AreaRules.size(); ++i) {
        const sAreaRule& rule = AreaRules[i];
        const int n = static_cast<int>(i);
        key->WriteBinary(RuleKey(n, "what"), &rule.what, 4);
        key->WriteBinary(RuleKey(n, "when"), &rule.when, 4);
        key->WriteBinary(RuleKey(n, "else"), &rule.elseCode, 4);
        key->WriteInt(RuleKey(n, "where_id"), rule.where.id);
        key->WriteCString(RuleKey(n, "where_file"), rule.where.file);
        key->WriteCString(RuleKey(n, "where_line"), rule.where.line);
    }
}

// Returns the index of the new rule, which GetRule accepts. Duplicates are not filtered, and the
// order of adding is the order in which rules are saved.
int CAutoSurvey::AddRule(const sAreaRule& rule)
{
    AreaRules.push_back(rule);
    return static_cast<int>(AreaRules.size()) - 1;
}

// For an index out of range, out is left untouched.
bool CAutoSurvey::GetRule(int i, sAreaRule& out) const
{
    if (i < 0 || i >= GetRuleCount()) return false;
    out = AreaRules[static_cast<std::size_t>(i)];
    return true;
}

// Passing -1 names the object's current Type; unlisted values read as "Disabled".
CString CAutoSurvey::GetTypeName(int type) const
{
    switch (type == -1 ? Type : type) {
    case TYPE_FIX: return "Fix based";
    case TYPE_DISTANCE: return "Distance based";
    case TYPE_MP: return "MP based";
    case TYPE_TIME: return "Time based";
    case TYPE_AREA: return "Area based";
    default: return "Disabled";
    }
}

CString CAutoSurvey::GetSplitModeName(int mode) const
{
    switch (mode == -1 ? AutoSplitMode : mode) {
    case SPLIT_MANUAL: return "Disabled or Manual (F11)";
    case SPLIT_TIME: return "Time";
    case SPLIT_DB_SIZE: return "Db File Size";
    case SPLIT_DTM_SIZE: return "DTM File Size";
    default: return "";
    }
}

CString CAutoSurvey::GetModeName(int index)
{
    switch (index) {
    case 0: return "Disabled";
    case 1: return "Planning";
    case 2: return "Dynamic";
    default: return "";
    }
}

CString CAutoSurvey::GetSplitDescription(int mode) const
{
    // The integer division drops a partial kilobyte before scaling by 1/1024: 104857600 bytes give
    // 102400 KB and print as 100.0 MB.
    const auto megabytes = [](std::int32_t bytes) { return (bytes / 1024) * 0.0009765625; };
    CString text;
    switch (mode == -1 ? AutoSplitMode : mode) {
    case SPLIT_TIME:
        if (MaxPeriodMin == 1)
            text = "Splitted every minute";
        else if (MaxPeriodMin == 60)
            text = "Splitted every hour";
        else
            text.Format("Splitted every %d minutes", MaxPeriodMin);
        break;
    case SPLIT_DB_SIZE: text.Format("Splitted when storage file exceeds %.1lf MB", megabytes(MaxSizeDb)); break;
    case SPLIT_DTM_SIZE: text.Format("Splitted when DTM file exceeds %.1lf MB", megabytes(MaxSizeDTM)); break;
    // Manual and unknown modes yield an empty text.
    default: break;
    }
    return text;
}

// The stop fix itself already counts as past: with StopFix 200 and rising fixes, 199 gives 1 and
// 200 gives 2. StopIgnored() cancels the stop limit even when StopRecording is set.
int CAutoSurvey::GetFixState(int fix, bool increasing) const
{
    return RangeState(fix, StartFix, StopFix, StartRecording != 0, StopRecording != 0 && !StopIgnored(), increasing,
                      false);
}

// Unlike a fix, an MP exactly at the stop is still inside; it has to go beyond StopMP to count as
// past.
int CAutoSurvey::GetMPState(double mp, bool increasing) const
{
    return RangeState(mp, static_cast<double>(StartMP), static_cast<double>(StopMP), StartRecording != 0,
                      StopRecording != 0 && !StopIgnored(), increasing, true);
}

int CAutoSurvey::GetDistanceState(double dStart, double dEnd) const
{
    // A positive StartDSOL moves the start to before zero: with 50, a dStart of -60 is before and
    // -50 already records. The start test comes first, so it wins when both limits are violated.
    if (StartRecording && dStart + StartDSOL < 0) return STATE_BEFORE;
    if (StopRecording && !StopIgnored() && dEnd + StopDEOL < 0) return STATE_PAST;
    return STATE_RECORDING;
}

int CAutoSurvey::GetTimeState() const
{
    const std::int64_t now = Now();
    // Both ends are inclusive to the second: a clock equal to StartTime or StopTime gives
    // STATE_RECORDING.
    if (StartRecording && LocalSeconds(StartTime) > now) return STATE_BEFORE;
    if (StopRecording && !StopIgnored() && now > LocalSeconds(StopTime)) return STATE_PAST;
    return STATE_RECORDING;
}

bool CAutoSurvey::IsWithinOfftrackWindow(double offtrack) const
{
    // A window of zero or less counts as no window, not as one that rejects everything. Otherwise
    // the edge is included: 25 accepts offsets from -25 to 25.
    if (Type == TYPE_TIME || Type == TYPE_AREA || UseOfftrackWindow == 0 || OfftrackWindow <= 0) return true;
    return OfftrackWindow >= std::fabs(offtrack);
}

bool CAutoSurvey::IsHeadingAccepted(double lineBearing, double heading) const
{
    if (HeadingCheck == 0) return true;
    // The difference is normalized because headings wrap: bearing 10 and heading 350 differ by
    // -340 as plain numbers and would be refused. A result of exactly 90 is refused.
    if ((Type == TYPE_DISTANCE || Type == TYPE_MP) && (LineBearingType == 1 || LineBearingType == 2))
        return std::fabs(NormalizeDegrees180(lineBearing - heading)) < 90.0;
    return true;
}

// Moves a start that has passed up to the present, then pulls the stop along if it is no longer
// later. The start must be settled first, as the stop is compared with the new value.
void CAutoSurvey::UpdateTimeWindow()
{
    const SYSTEMTIME now = LocalNow();
    if (LocalSeconds(StartTime) < LocalSeconds(now)) StartTime = now;
    if (LocalSeconds(StopTime) <= LocalSeconds(StartTime)) StopTime = StartTime;
}

// Negative when StopTime lies before StartTime; after UpdateTimeWindow it is zero or more.
double CAutoSurvey::GetTimeWindowSeconds() const
{
    return static_cast<double>(LocalSeconds(StopTime) - LocalSeconds(StartTime));
}

// Asking has a side effect: a true answer starts the next period, so one caller should poll it.
// With MaxPeriodMin 60, it turns true once 3600 seconds have passed since LastSplitTime.
bool CAutoSurvey::IsSplitPeriodDue()
{
    const std::int64_t period = static_cast<std::int64_t>(MaxPeriodMin) * 60;
    const std::int64_t now = Now();
    if (now - LastSplitTime < period) return false;
    LastSplitTime = now;
    // A period of zero or less passes the elapsed test whenever the clock has not gone back, so
    // this is what keeps it from reporting a split on each call.
    return period > 0;
}

// Makes the next timed split count from now, for example after a split made for another reason.
void CAutoSurvey::RestartSplitPeriod() { LastSplitTime = Now(); }
