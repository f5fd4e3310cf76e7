#include "settings/checked_setting.h"

#include "platform/registry/registry.h"
#include "settings/settings_provider.h"

#include <cstring>
#include <vector>

namespace {

void Refuse(const SettingRefusalSink& say, const char* name, const CString& value, const CString& accepted,
            const CString& fallback)
{
    CString line;
    line.Format("[E] Ignored %s %s: not %s, %s is used", name, value.GetString(), accepted.GetString(),
                fallback.GetString());
    if (say)
        say(line);
}

CString Quoted(const CString& text) { return "\"" + text + "\""; }

CString NumberText(int value)
{
    CString text;
    text.Format("%d", value);
    return text;
}

// The stored value as the line shows it: a text quoted, four bytes as a
// number, anything else by its size.
CString Shown(ISettingsProvider& provider, const char* name, DWORD type, DWORD size)
{
    CString shown;
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        provider.ReadCString(name, shown);
        return Quoted(shown);
    }
    if (size == sizeof(DWORD)) {
        DWORD number = 0;
        provider.ReadDword(name, number);
        shown.Format("%lu", static_cast<unsigned long>(number));
    } else {
        shown.Format("(%lu bytes)", static_cast<unsigned long>(size));
    }
    return shown;
}

// The stored value as the line shows it, when it is not of the kind asked for;
// empty when it is (or the store keeps no kinds).
CString OtherKind(ISettingsProvider& provider, const char* name, bool wantText)
{
    DWORD type = REG_NONE, size = 0;
    if (!provider.GetValueType(name, type, size))
        return CString();
    const bool text = type == REG_SZ || type == REG_EXPAND_SZ;
    if (wantText ? text : !text && size == sizeof(DWORD))
        return CString();
    return Shown(provider, name, type, size);
}

// The stored number; the fallback (said) for another kind or a number below
// least, and `above` (said) for a number above most.
int ReadIntInRange(ISettingsProvider& provider, const char* name, int fallback, int least, int most, int above,
                   const SettingRefusalSink& say)
{
    CString accepted;
    accepted.Format("a whole number from %d to %d", least, most);
    if (const CString other = OtherKind(provider, name, false); !other.IsEmpty()) {
        Refuse(say, name, other, accepted, NumberText(fallback));
        return fallback;
    }
    int value = fallback;
    if (!provider.ReadInt(name, value))
        return fallback;
    if (value < least || value > most) {
        const int used = value > most ? above : fallback;
        Refuse(say, name, NumberText(value), accepted, NumberText(used));
        return used;
    }
    return value;
}

} // namespace

int ReadCheckedInt(ISettingsProvider& provider, const char* name, int fallback, int least, int most,
                   const SettingRefusalSink& say)
{
    return ReadIntInRange(provider, name, fallback, least, most, fallback, say);
}

int ReadCheckedIntAtMost(ISettingsProvider& provider, const char* name, int fallback, int least, int most,
                         const SettingRefusalSink& say)
{
    return ReadIntInRange(provider, name, fallback, least, most, most, say);
}

CString ReadCheckedText(ISettingsProvider& provider, const char* name, const CString& fallback,
                        const std::function<bool(const CString&)>& accept, const char* accepted,
                        const char* fallbackText, const SettingRefusalSink& say)
{
    if (const CString other = OtherKind(provider, name, true); !other.IsEmpty()) {
        Refuse(say, name, other, accepted, fallbackText);
        return fallback;
    }
    CString value;
    if (!provider.ReadCString(name, value))
        return fallback;
    if (!accept(value)) {
        Refuse(say, name, Quoted(value), accepted, fallbackText);
        return fallback;
    }
    return value;
}

bool ReadCheckedBinary(ISettingsProvider& provider, const char* name, void* data, std::size_t size,
                       const std::function<bool(const void*)>& accept, const char* accepted,
                       const char* fallbackText, const SettingRefusalSink& say)
{
    DWORD type = REG_NONE, stored = 0;
    const bool typed = provider.GetValueType(name, type, stored) != 0;
    if (!typed && !provider.GetBinarySize(name, stored))
        return false;
    std::vector<BYTE> bytes(size);
    if ((typed && type != REG_BINARY) || stored != size ||
        !provider.ReadBinary(name, bytes.data(), static_cast<int>(size)) || !accept(bytes.data())) {
        Refuse(say, name, Shown(provider, name, type, stored), accepted, fallbackText);
        return false;
    }
    std::memcpy(data, bytes.data(), size);
    return true;
}

bool ReadCheckedByteArray(ISettingsProvider& provider, const char* name, CByteArray& value,
                          const std::function<bool(const CByteArray&)>& accept, const char* accepted,
                          const char* fallbackText, const SettingRefusalSink& say)
{
    value.SetSize(0);
    DWORD type = REG_NONE, stored = 0;
    const bool typed = provider.GetValueType(name, type, stored) != 0;
    const bool present = typed || provider.GetBinarySize(name, stored) != 0;
    const CString companion = ByteArraySizeName(name);
    DWORD sizeType = REG_NONE, sizeBytes = 0;
    const bool sizeTyped = provider.GetValueType(companion, sizeType, sizeBytes) != 0;
    if (!present && !sizeTyped)
        return false;
    // The companion must claim the stored bytes exactly: either of them
    // alone, or a claim of more or fewer, is what a torn or foreign write left.
    int claimed = -1;
    const bool whole = present && (!typed || type == REG_BINARY) &&
                       (!sizeTyped || (sizeType == REG_DWORD && sizeBytes == sizeof(DWORD))) &&
                       provider.ReadInt(companion, claimed) != 0 &&
                       static_cast<DWORD>(claimed) == stored && provider.ReadByteArray(name, value) != 0;
    if (whole && accept(value))
        return true;
    value.SetSize(0);
    CString shown = "(no bytes)";
    if (present)
        shown = Shown(provider, name, type, stored);
    Refuse(say, name, shown, accepted, fallbackText);
    return false;
}
