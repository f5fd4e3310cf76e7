/*
 * Carries one set of fix-generation settings between an MFC archive, a settings subkey, a packed
 * file record and readable text. Loading from the archive or the settings starts from the
 * defaults, while a record is laid over the current values. Settings and records send their flags
 * through the same normalising step after reading; the archive takes them as stored. A new field
 * has to be added by hand to the defaults, copy, comparison and each stored form that should carry
 * it.
 */
#include "survey/fix_def.h"

#include "core/number_text.h"
#include "platform/mfc/carchive.h"
#include "platform/units/units.h"
#include "core/class_schema_error.h"
#include "settings/settings_subkey.h"

#include <cstring>

// The 1 is MFC's own class schema for objects archived by class; it is separate from the uint32
// schema that Serialize writes as its first value.
IMPLEMENT_SERIAL(CFixDef, CObject, 1)

namespace {

constexpr int kModeCount = 7;
// The index is the stored mode number, so the order must not change. Fewer than kModeCount names
// would leave null pointers at the end.
const char* const kModeNames[kModeCount] = {"Manual (F9)",      "Time",           "Trigger",          "Distance Sailed",
                                            "Distance Along", "Distance Seismic", "Distance Preload"};
constexpr const char* kSubKey = "FixDef";

}  // namespace

CString GetFixModeName(int mode)
{
    if (mode < 0 || mode >= kModeCount) return "Unknown";
    return kModeNames[mode];
}

CFixDef::CFixDef() { SetDefaults(); }

// The fields have no initialisers in the class, so the constructor depends on this setting every
// one of them.
void CFixDef::SetDefaults()
{
    Schema = 1;
    Mode = 1;
    SOLFix = 100;
    Increment = 1;
    PortNumber = 0;
    Interval = 10.0;
    PreloadTime = 0.0;
    TriggerTimeout = 5.0;
    Flags = 0;
}

CFixDef& CFixDef::operator=(const CFixDef& other)
{
    if (this == &other) return *this;
    Schema = other.Schema;
    Mode = other.Mode;
    SOLFix = other.SOLFix;
    Increment = other.Increment;
    PortNumber = other.PortNumber;
    Interval = other.Interval;
    PreloadTime = other.PreloadTime;
    TriggerTimeout = other.TriggerTimeout;
    Flags = other.Flags;
    return *this;
}

bool CFixDef::operator!=(const CFixDef& other) const
{
    // Doubles are compared exactly. An Interval of 0.1 differs after a trip through a file record,
    // which holds floats, while 10.0 comes back equal.
    if (this == &other) return false;
    return Schema != other.Schema || Mode != other.Mode || SOLFix != other.SOLFix || Increment != other.Increment ||
           PortNumber != other.PortNumber || Interval != other.Interval || PreloadTime != other.PreloadTime ||
           TriggerTimeout != other.TriggerTimeout || Flags != other.Flags;
}

void CFixDef::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << std::uint32_t{1};
        // The archive holds bare values without names, so this order and the one used for loading
        // must stay the same.
        ar << Mode << SOLFix << Increment << PortNumber << Interval << PreloadTime << TriggerTimeout << Flags;
        return;
    }
    SetDefaults();
    std::uint32_t schema = 0;
    ar >> schema;
    Schema = static_cast<std::int32_t>(schema);
    if (schema != 1) ThrowClassSchemaError(ar, "CFixDef");
    ar >> Mode >> SOLFix >> Increment >> PortNumber >> Interval >> PreloadTime >> TriggerTimeout >> Flags;
}

// An import never keeps "reset unique", nor "reset on record" beside "generate unique".
void CFixDef::NormaliseImportedFlags()
{
    // Flags 0x0B (reset on record, reset unique, generate unique) become 0x08, while 0x01 alone
    // stays as it is.
    if ((Flags & FLAG_RESET_ON_RECORD) && (Flags & FLAG_GENERATE_UNIQUE)) Flags &= ~FLAG_RESET_ON_RECORD;
    Flags &= ~FLAG_RESET_UNIQUE;
}

int CFixDef::LoadSettings(ISettingsProvider& provider)
{
    // If the subkey cannot be opened, the object is left with these defaults and the result is
    // still 1.
    SetDefaults();
    if (auto key = OpenSettingsSubKey(provider, kSubKey)) {
        key->ReadInt("Mode", Mode);
        key->ReadInt("SOLFix", SOLFix);
        key->ReadInt("Increment", Increment);
        key->ReadInt("PortNumber", PortNumber);
        key->ReadDouble("Interval", Interval);
        key->ReadDouble("PreloadTime", PreloadTime);
        key->ReadDouble("TriggerTimeout", TriggerTimeout);
        key->ReadInt("Flags", Flags);
    }
    NormaliseImportedFlags();
    return 1;
}

void CFixDef::SaveSettings(ISettingsProvider& provider) const
{
    // Deleting first keeps values from an earlier save from staying beside the new ones.
    DeleteSettingsSubKey(provider, kSubKey);
    auto key = OpenSettingsSubKey(provider, kSubKey);
    if (!key) return;
    key->WriteInt("Mode", Mode);
    key->WriteInt("SOLFix", SOLFix);
    key->WriteInt("Increment", Increment);
    key->WriteInt("PortNumber", PortNumber);
    key->WriteDouble("Interval", Interval);
    key->WriteDouble("PreloadTime", PreloadTime);
    key->WriteDouble("TriggerTimeout", TriggerTimeout);
    key->WriteInt("Flags", Flags);
}

int CFixDef::ReadRecord(CFile& file, BOOL withVersion)
{
    if (withVersion) {
        // The version byte is read only to step over it; its value does not affect how the record
        // is read.
        std::uint8_t version = 0;
        if (file.Read(&version, 1) != 1) return 0;
    }
    // Reading into a local record means a short read returns before any member has changed.
    sFixRecord record{};
    if (file.Read(&record, sizeof record) != sizeof record) return 0;
    Mode = record.Mode;
    SOLFix = record.SOLFix;
    Increment = record.Increment;
    PortNumber = record.PortNumber;
    Interval = record.Interval;
    PreloadTime = record.PreloadTime;
    TriggerTimeout = record.TriggerTimeout;
    // Only the low five bits come from the record; higher bits of the object survive. Flags 0x120
    // with record flags 0x09 give 0x129, which normalising turns into 0x128.
    Flags = (Flags & ~RECORD_FLAGS) | (record.Flags & RECORD_FLAGS);
    NormaliseImportedFlags();
    return 1;
}

int CFixDef::WriteRecord(CFile& file) const
{
    const std::uint8_t version = 1;
    // The version byte is written every time, so reading this back needs withVersion set.
    file.Write(&version, 1);
    sFixRecord record;
    ToRecord(record);
    file.Write(&record, sizeof record);
    return 1;
}

void CFixDef::ToRecord(sFixRecord& record) const
{
    // Also clears the Reserved bytes, which would otherwise reach the file with whatever was in
    // the caller's uninitialised record.
    std::memset(&record, 0, sizeof record);
    record.Mode = Mode;
    record.PreloadTime = static_cast<float>(PreloadTime);
    record.Interval = static_cast<float>(Interval);
    record.TriggerTimeout = static_cast<float>(TriggerTimeout);
    record.SOLFix = SOLFix;
    record.Increment = Increment;
    record.PortNumber = static_cast<std::uint8_t>(PortNumber & 0xFF);
    record.Flags = static_cast<std::uint8_t>(Flags & RECORD_FLAGS);
}

CString CFixDef::GetDescription(int mode) const
{
    // Another mode can be described without changing the object, but the interval and the
    // recording suffix still come from its own fields.
    if (mode == -1) mode = Mode;
    CString interval;
    interval.Format("%.10lf", Interval);
    TrimTrailingZeros(interval, 3);

    CString text;
    switch (mode) {
    case 0: text = "Manual"; break;
    case 1: text.Format("Every %s seconds", interval.GetString()); break;
    case 2: text = "Every incoming trigger"; break;
    case 3:
    case 4:
    case 5:
    case 6: text.Format("Every %s %s", interval.GetString(), GetUnitAbbr().c_str()); break;
    // An unknown mode leaves the text empty, though the recording suffix can still be added.
    default: break;
    }
    if (Flags & FLAG_GENERATE_ON_RECORD) text += " (When recording)";
    return text;
}

// The -1 must be replaced here, because GetFixModeName would answer "Unknown" for it.
CString CFixDef::GetModeName(int mode) const { return GetFixModeName(mode == -1 ? Mode : mode); }

int CFixDef::GetModeNames(CStringArray& names, CDWordArray& modes)
{
    names.RemoveAll();
    modes.RemoveAll();
    // Both arrays are filled in step, so the same index gives a name and its mode number.
    for (int mode = 0; mode < kModeCount; ++mode) {
        names.Add(kModeNames[mode]);
        modes.Add(static_cast<DWORD>(mode));
    }
    return kModeCount;
}

CString CFixDef::Dump(const char* location) const
{
    const auto yesNo = [this](int flag) { return (Flags & flag) ? "Yes" : "No"; };
    CString text;
    text.AppendFormat("Location  :         %s\n", location ? location : "");
    // The temporary CString lives until the end of the whole statement, so its buffer is still
    // valid while AppendFormat reads it.
    text.AppendFormat("Fix mode  :         %s\n", GetFixModeName(Mode).GetString());
    text.AppendFormat("Fix mode  :         %d\n", Mode);
    text.AppendFormat("SOL fix   :         %d\n", SOLFix);
    text.AppendFormat("Increment :         %d\n", Increment);
    text.AppendFormat("COM Port  :         %d\n", PortNumber);
    text.AppendFormat("Interval  :         %.2lf\n", Interval);
    text.AppendFormat("Preload ms:         %.3lf\n", PreloadTime);
    text.AppendFormat("Timeout ms:         %.3lf\n", TriggerTimeout);
    text.AppendFormat("Reset on record:    %s\n", yesNo(FLAG_RESET_ON_RECORD));
    text.AppendFormat("Reset unique:       %s\n", yesNo(FLAG_RESET_UNIQUE));
    text.AppendFormat("Generate on record: %s\n", yesNo(FLAG_GENERATE_ON_RECORD));
    text.AppendFormat("Generate unique:    %s\n", yesNo(FLAG_GENERATE_UNIQUE));
    text.AppendFormat("Beep on fix:        %s\n", yesNo(FLAG_BEEP_ON_FIX));
    return text;
}
