/*
 * Holds the fix limits of a closure and the part of a database that a replay covers, and carries
 * both through archive and settings storage. In CClosureDef the mode lives in two bits of Flags
 * that the setters keep exclusive. In CReplayDef, From and To say whether a limit is in force, and
 * Validate checks the limits against the Db range. SetDatabaseRange supplies that range, so it has
 * to be called once the database is known.
 */
#include "survey/closure_replay_def.h"

#include "core/time_conversions.h"
#include "core/time_text.h"
#include "core/class_schema_error.h"
#include "settings/settings_subkey.h"

IMPLEMENT_SERIAL(CClosureDef, CObject, 1)
IMPLEMENT_SERIAL(CReplayDef, CObject, 1)

namespace {

const char* const kClosureModeNames[] = {"Disabled", "Always active", "Use fixnumber criteria"};
const char* const kReplayModeNames[] = {"Entire Database", "Partial (Fixrange)", "Partial (Timespan)"};
constexpr int kReplayModeCount = 3;

CString ModeName(const char* const (&names)[kReplayModeCount], int index)
{
    return index >= 0 && index < kReplayModeCount ? CString(names[index]) : CString();
}

// A zero date is how StoreTime and WriteTime record an invalid time, so it becomes a default
// CVYKTime instead of being converted.
CVYKTime FromSystemTime(const SYSTEMTIME& st)
{
    if (st.wYear == 0 && st.wMonth == 0 && st.wDay == 0) return CVYKTime();
    return CVYKTime(TimeFromSystemTime(st));
}

// The archive lists the SYSTEMTIME fields in the alphabetical order of their names.
void StoreTime(CArchive& ar, const CVYKTime& time)
{
    const SYSTEMTIME st = time.IsValid() ? TimeToSystemTime(time) : SYSTEMTIME{};
    ar << st.wDay << st.wDayOfWeek << st.wHour << st.wMilliseconds << st.wMinute << st.wMonth << st.wSecond
       << st.wYear;
}

CVYKTime LoadTime(CArchive& ar)
{
    SYSTEMTIME st{};
    ar >> st.wDay >> st.wDayOfWeek >> st.wHour >> st.wMilliseconds >> st.wMinute >> st.wMonth >> st.wSecond >>
        st.wYear;
    return FromSystemTime(st);
}

void WriteTime(ISettingsProvider& key, const char* name, const CVYKTime& time)
{
    const SYSTEMTIME st = time.IsValid() ? TimeToSystemTime(time) : SYSTEMTIME{};
    key.WriteBinary(name, &st, sizeof st);
}

CVYKTime ReadTime(ISettingsProvider& key, const char* name)
{
    SYSTEMTIME st{};
    // A failed read clears the buffer again, so partly filled bytes cannot pass as a time.
    if (!key.ReadBinary(name, &st, sizeof st)) st = SYSTEMTIME{};
    return FromSystemTime(st);
}

}  // namespace

// Closure

void CClosureDef::SetDefaults()
{
    Version = 1;
    StartClsFix = 100;
    StopClsFix = 250;
    Flags = 0;
}

void CClosureDef::Copy(const CClosureDef& other)
{
    if (this == &other) return;
    Version = other.Version;
    StartClsFix = other.StartClsFix;
    StopClsFix = other.StopClsFix;
    Flags = other.Flags;
}

bool CClosureDef::operator!=(const CClosureDef& other) const
{
    if (this == &other) return false;
    return Version != other.Version || StartClsFix != other.StartClsFix || StopClsFix != other.StopClsFix ||
           Flags != other.Flags;
}

void CClosureDef::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        Version = 1;
        ar << Version << StartClsFix << StopClsFix << Flags;
        return;
    }
    SetDefaults();
    // Read into a local, so a rejected version number does not reach the Version member.
    std::int32_t version = 0;
    ar >> version;
    if (version != 1) ThrowClassSchemaError(ar, "CClosureDef");
    Version = 1;
    ar >> StartClsFix >> StopClsFix >> Flags;
}

bool CClosureDef::LoadSettings(ISettingsProvider& provider)
{
    SetDefaults();
    if (auto key = OpenSettingsSubKey(provider, "ClsDef")) {
        key->ReadInt("StartClsFix", StartClsFix);
        key->ReadInt("StopClsFix", StopClsFix);
        key->ReadInt("Flags", Flags);
    }
    // The mode bits are dropped, so settings come back as Disabled, while the fix limits and the
    // flags for using them stay. Loading from an archive keeps the mode.
    Flags &= ~(FLAG_ALWAYS_ACTIVE | FLAG_USE_FIX_CRITERIA);
    return true;
}

void CClosureDef::SaveSettings(ISettingsProvider& provider) const
{
    DeleteSettingsSubKey(provider, "ClsDef");
    auto key = OpenSettingsSubKey(provider, "ClsDef");
    if (!key) return;
    key->WriteInt("StartClsFix", StartClsFix);
    key->WriteInt("StopClsFix", StopClsFix);
    key->WriteInt("Flags", Flags);
}

// The limits are reported as used only in the fix criteria mode; in another mode their flags stay
// in Flags but give 0 here. The fix numbers are filled in either way.
void CClosureDef::GetInfo(sClosureInfo& out) const
{
    const bool criteria = (Flags & FLAG_USE_FIX_CRITERIA) != 0;
    out.bAlwaysActive = (Flags & FLAG_ALWAYS_ACTIVE) ? 1 : 0;
    out.bUseStartFix = criteria && (Flags & FLAG_USE_START_FIX) ? 1 : 0;
    out.nStartFix = StartClsFix;
    out.bUseStopFix = criteria && (Flags & FLAG_USE_STOP_FIX) ? 1 : 0;
    out.nStopFix = StopClsFix;
}

// Both bits are cleared first, so the modes exclude each other and a number other than 1 or 2
// means Disabled.
void CClosureDef::SetMode(int mode)
{
    Flags &= ~(FLAG_ALWAYS_ACTIVE | FLAG_USE_FIX_CRITERIA);
    if (mode == 1) Flags |= FLAG_ALWAYS_ACTIVE;
    if (mode == 2) Flags |= FLAG_USE_FIX_CRITERIA;
}

// Switching on clears the other mode; switching off clears just this bit, so a call with false
// leaves the fix criteria mode as it was.
void CClosureDef::SetAlwaysActive(bool on)
{
    if (!on) {
        Flags &= ~FLAG_ALWAYS_ACTIVE;
        return;
    }
    Flags = (Flags | FLAG_ALWAYS_ACTIVE) & ~FLAG_USE_FIX_CRITERIA;
}

void CClosureDef::SetUseFixCriteria(bool on)
{
    if (!on) {
        Flags &= ~FLAG_USE_FIX_CRITERIA;
        return;
    }
    Flags = (Flags | FLAG_USE_FIX_CRITERIA) & ~FLAG_ALWAYS_ACTIVE;
}

CString CClosureDef::GetModeName(int index) const
{
    // An archive can bring in both mode bits, as Serialize does not check them; always active then
    // wins.
    if (index == -1) index = (Flags & FLAG_ALWAYS_ACTIVE) ? 1 : ((Flags & FLAG_USE_FIX_CRITERIA) ? 2 : 0);
    return ModeName(kClosureModeNames, index);
}

// Replay

CReplayDef::CReplayDef() { SetDefaults(); }

// Leaves the Db range alone, so loading into an object does not lose the database range it was
// given.
void CReplayDef::ClearLimits()
{
    Mode = From = To = FromFix = ToFix = 0;
    FromTime = CVYKTime();
    ToTime = CVYKTime();
    Flags = 0;
}

void CReplayDef::SetDefaults()
{
    Version = 1;
    ClearLimits();
}

void CReplayDef::Copy(const CReplayDef& other)
{
    if (this == &other) return;
    Version = other.Version;
    Mode = other.Mode;
    From = other.From;
    To = other.To;
    FromFix = other.FromFix;
    ToFix = other.ToFix;
    FromTime = other.FromTime;
    ToTime = other.ToTime;
    Flags = other.Flags;
    DbFirstFix = other.DbFirstFix;
    DbLastFix = other.DbLastFix;
    DbFirstTime = other.DbFirstTime;
    DbLastTime = other.DbLastTime;
}

bool CReplayDef::operator!=(const CReplayDef& other) const
{
    if (this == &other) return false;
    return Version != other.Version || Mode != other.Mode || From != other.From || To != other.To ||
           FromFix != other.FromFix || ToFix != other.ToFix || FromTime != other.FromTime ||
           ToTime != other.ToTime || Flags != other.Flags || DbFirstFix != other.DbFirstFix ||
           DbLastFix != other.DbLastFix || DbFirstTime != other.DbFirstTime || DbLastTime != other.DbLastTime;
}

// The Db range is not archived, although Copy and operator!= include it, so a loaded object can
// differ from the stored one until SetDatabaseRange is called.
void CReplayDef::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        Version = 1;
        ar << Version << Mode << From << To << FromFix << ToFix;
        StoreTime(ar, FromTime);
        StoreTime(ar, ToTime);
        ar << Flags;
        return;
    }
    ClearLimits();
    std::int32_t version = 0;
    ar >> version;
    if (version != 1) ThrowClassSchemaError(ar, "CReplayDef");
    Version = 1;
    ar >> Mode >> From >> To >> FromFix >> ToFix;
    FromTime = LoadTime(ar);
    ToTime = LoadTime(ar);
    ar >> Flags;
}

bool CReplayDef::LoadSettings(ISettingsProvider& provider)
{
    SetDefaults();
    if (auto key = OpenSettingsSubKey(provider, "ReplayDef")) {
        key->ReadInt("Mode", Mode);
        key->ReadInt("Flags", Flags);
        key->ReadInt("From", From);
        key->ReadInt("To", To);
        key->ReadInt("FromFix", FromFix);
        key->ReadInt("ToFix", ToFix);
        FromTime = ReadTime(*key, "FromTime");
        ToTime = ReadTime(*key, "ToTime");
    }
    return true;
}

// The key is not cleared first: limits of another mode stay for the next import.
void CReplayDef::SaveSettings(ISettingsProvider& provider) const
{
    auto key = OpenSettingsSubKey(provider, "ReplayDef");
    if (!key) return;
    key->WriteInt("Mode", Mode);
    key->WriteInt("Flags", Flags);
    if (Mode != MODE_FIX_RANGE && Mode != MODE_TIME_SPAN) return;
    key->WriteInt("From", From);
    key->WriteInt("To", To);
    if (Mode == MODE_FIX_RANGE) {
        key->WriteInt("FromFix", FromFix);
        key->WriteInt("ToFix", ToFix);
        return;
    }
    WriteTime(*key, "FromTime", FromTime);
    WriteTime(*key, "ToTime", ToTime);
}

CString CReplayDef::GetModeName(int index) const { return ModeName(kReplayModeNames, index == -1 ? Mode : index); }

int CReplayDef::FillModeList(Vyk::IListSink& comboBox) const
{
    comboBox.ResetContent();
    // The mode is kept as item data, because the position returned by AddString need not equal it.
    for (int i = 0; i < kReplayModeCount; ++i) comboBox.SetItemData(comboBox.AddString(kReplayModeNames[i]), i);
    return comboBox.GetCount();
}

// A limit that is off is shown as the end of the database: with From 1, FromFix 120, To 0 and
// DbLastFix 900 the text names 120 and 900. With both off, the entire database is described
// whatever the mode.
CString CReplayDef::GetDescription(int mode) const
{
    if (mode == -1) mode = Mode;
    if ((From == 0 && To == 0) || mode == MODE_ENTIRE) return "Replay Entire Database";
    CString text;
    if (mode == MODE_FIX_RANGE) {
        text.Format("Partial Replay between Fixnumber %d and %d", From ? FromFix : DbFirstFix, To ? ToFix : DbLastFix);
    } else if (mode == MODE_TIME_SPAN) {
        const CString from = FormatTime(From ? FromTime : DbFirstTime, "%H:%M:%S");
        const CString to = FormatTime(To ? ToTime : DbLastTime, "%H:%M:%S");
        text.Format("Partial Replay between %s and %s", from.GetString(), to.GetString());
    }
    return text;
}

void CReplayDef::SetDatabaseRange(int firstFix, int lastFix, const CVYKTime& firstTime, const CVYKTime& lastTime)
{
    DbFirstFix = firstFix;
    DbLastFix = lastFix;
    DbFirstTime = firstTime;
    DbLastTime = lastTime;
    Validate(true);
}

void CReplayDef::Validate(bool resetMode)
{
    bool changed = false;
    // Each correction is made, but counts as a change only when it belongs to the mode in use: a
    // bad time limit does not end a fix range replay.
    const auto change = [&](auto& member, const auto& value, int mode) {
        member = value;
        if (Mode == mode) changed = true;
    };
    const int a = DbFirstFix;
    const int b = DbLastFix;
    // Fix numbers may count up or down, so the order of the Db ends picks the comparisons. For 100
    // to 500, limits 50 and 700 become 100 and 500, while 300 and 200 become 300 and 500.
    if (a <= b) {
        if (!(a <= FromFix && FromFix < b)) change(FromFix, a, MODE_FIX_RANGE);
        if (!(a < ToFix && ToFix <= b)) change(ToFix, b, MODE_FIX_RANGE);
        if (ToFix <= FromFix) change(ToFix, b, MODE_FIX_RANGE);
    } else {
        // Counting down from 500 to 100, limits 200 and 300 run the wrong way, so ToFix becomes
        // 100 and FromFix stays 200.
        if (!(b < FromFix && FromFix <= a)) change(FromFix, a, MODE_FIX_RANGE);
        if (!(b <= ToFix && ToFix < a)) change(ToFix, b, MODE_FIX_RANGE);
        if (ToFix >= FromFix) change(ToFix, b, MODE_FIX_RANGE);
    }
    // Times have no descending form. The start may equal the first time but not the last, and the
    // end the reverse, so a span that passes is not empty.
    if (FromTime < DbFirstTime || FromTime >= DbLastTime) change(FromTime, DbFirstTime, MODE_TIME_SPAN);
    if (ToTime > DbLastTime || ToTime <= DbFirstTime) change(ToTime, DbLastTime, MODE_TIME_SPAN);
    if (ToTime <= FromTime) change(ToTime, DbLastTime, MODE_TIME_SPAN);
    // A limit that is off follows the database. This comes after the tests and does not itself
    // count as a change.
    if (From == 0) {
        FromFix = DbFirstFix;
        FromTime = DbFirstTime;
    }
    if (To == 0) {
        ToFix = DbLastFix;
        ToTime = DbLastTime;
    }
    // Without resetMode the corrected limits are kept and the mode stays as it was.
    if (resetMode && changed) Mode = MODE_ENTIRE;
}

// A range needs two different ends, so a database with a single fix offers no fix range.
bool CReplayDef::IsModeAvailable(int mode) const
{
    switch (mode) {
    case MODE_ENTIRE: return true;
    case MODE_FIX_RANGE: return DbFirstFix != DbLastFix;
    case MODE_TIME_SPAN: return DbFirstTime != DbLastTime;
    default: return false;
    }
}
