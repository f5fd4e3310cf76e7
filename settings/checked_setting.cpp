#include "settings/checked_setting.h"

#include "platform/registry/registry.h"
#include "settings/settings_provider.h"

#include <cmath>
#include <initializer_list>

namespace {

CString Quoted(const CString& text) { return "\"" + text + "\""; }

// The stored value as the line shows it, when it is not of a kind asked for
// (sizes: the binary or number sizes taken; none: a text); empty when it is
// (or the store keeps no kinds).
CString OtherKind(ISettingsProvider& provider, const char* name, std::initializer_list<DWORD> sizes)
{
    DWORD type = REG_NONE, size = 0;
    if (!provider.GetValueType(name, type, size))
        return CString();
    const bool wantText = sizes.size() == 0;
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        if (wantText)
            return CString();
        CString text;
        provider.ReadCString(name, text);
        return Quoted(text);
    }
    if (!wantText) {
        for (const DWORD taken : sizes)
            if (size == taken)
                return CString();
    }
    CString shown;
    if (size == sizeof(DWORD)) {
        int number = 0;
        provider.ReadInt(name, number);
        shown.Format("%d", number);
    } else {
        shown.Format(size == 1 ? "(%lu byte)" : "(%lu bytes)", static_cast<unsigned long>(size));
    }
    return shown;
}

template <class Number>
CString NumberText(const char* format, Number value)
{
    CString text;
    text.Format(format, value);
    return text;
}

} // namespace

void SayIgnoredSetting(const SettingRefusalSink& say, const char* name, const CString& value, const CString& accepted,
                       const CString& fallback)
{
    CString line;
    line.Format("[E] Ignored %s %s: not %s, %s is used", name, value.GetString(), accepted.GetString(),
                fallback.GetString());
    if (say)
        say(line);
}

int ReadCheckedInt(ISettingsProvider& provider, const char* name, int fallback, int least, int most,
                   const SettingRefusalSink& say)
{
    CString accepted;
    accepted.Format("a whole number from %d to %d", least, most);
    const CString fallbackText = NumberText("%d", fallback);
    if (const CString other = OtherKind(provider, name, {sizeof(DWORD)}); !other.IsEmpty()) {
        SayIgnoredSetting(say, name, other, accepted, fallbackText);
        return fallback;
    }
    int value = fallback;
    if (!provider.ReadInt(name, value))
        return fallback;
    if (value < least || value > most) {
        SayIgnoredSetting(say, name, NumberText("%d", value), accepted, fallbackText);
        return fallback;
    }
    return value;
}

unsigned ReadCheckedUnsigned(ISettingsProvider& provider, const char* name, unsigned fallback, unsigned least,
                             unsigned most, const SettingRefusalSink& say)
{
    CString accepted;
    accepted.Format("a whole number from %u to %u", least, most);
    const CString fallbackText = NumberText("%u", fallback);
    if (const CString other = OtherKind(provider, name, {sizeof(DWORD)}); !other.IsEmpty()) {
        SayIgnoredSetting(say, name, other, accepted, fallbackText);
        return fallback;
    }
    DWORD value = fallback;
    if (!provider.ReadDword(name, value))
        return fallback;
    if (value < least || value > most) {
        SayIgnoredSetting(say, name, NumberText("%u", static_cast<unsigned>(value)), accepted, fallbackText);
        return fallback;
    }
    return value;
}

bool ReadCheckedBool(ISettingsProvider& provider, const char* name, bool fallback, const SettingRefusalSink& say)
{
    const char* accepted = "0 or 1";
    const CString fallbackText = fallback ? "1" : "0";
    if (const CString other = OtherKind(provider, name, {1, sizeof(DWORD)}); !other.IsEmpty()) {
        SayIgnoredSetting(say, name, other, accepted, fallbackText);
        return fallback;
    }
    // A one-byte bool or a whole number where the store keeps kinds; the
    // store's own bool where it keeps none.
    DWORD type = REG_NONE, size = 0;
    int value = fallback ? 1 : 0;
    if (!provider.GetValueType(name, type, size)) {
        bool stored = fallback;
        return provider.ReadBool(name, stored) ? stored : fallback;
    }
    if (size == sizeof(DWORD)) {
        if (!provider.ReadInt(name, value))
            return fallback;
    } else {
        BYTE byte = 0;
        if (!provider.ReadByte(name, byte))
            return fallback;
        value = byte;
    }
    if (value != 0 && value != 1) {
        SayIgnoredSetting(say, name, NumberText("%d", value), accepted, fallbackText);
        return fallback;
    }
    return value == 1;
}

double ReadCheckedDouble(ISettingsProvider& provider, const char* name, double fallback, double least, double most,
                         const SettingRefusalSink& say)
{
    CString accepted;
    accepted.Format("a number from %g to %g", least, most);
    const CString fallbackText = NumberText("%g", fallback);
    if (const CString other = OtherKind(provider, name, {sizeof(double)}); !other.IsEmpty()) {
        SayIgnoredSetting(say, name, other, accepted, fallbackText);
        return fallback;
    }
    double value = fallback;
    if (!provider.ReadDouble(name, value))
        return fallback;
    if (!std::isfinite(value) || value < least || value > most) {
        SayIgnoredSetting(say, name, NumberText("%g", value), accepted, fallbackText);
        return fallback;
    }
    return value;
}

bool ReadCheckedBinary(ISettingsProvider& provider, const char* name, void* data, unsigned size, const char* accepted,
                       const char* fallbackText, const SettingRefusalSink& say)
{
    if (const CString other = OtherKind(provider, name, {static_cast<DWORD>(size)}); !other.IsEmpty()) {
        SayIgnoredSetting(say, name, other, accepted, fallbackText);
        return false;
    }
    return provider.ReadBinary(name, data, static_cast<int>(size)) != 0;
}

CString ReadCheckedText(ISettingsProvider& provider, const char* name, const CString& fallback,
                        const std::function<bool(const CString&)>& accept, const char* accepted,
                        const char* fallbackText, const SettingRefusalSink& say)
{
    if (const CString other = OtherKind(provider, name, {}); !other.IsEmpty()) {
        SayIgnoredSetting(say, name, other, accepted, fallbackText);
        return fallback;
    }
    CString value;
    if (!provider.ReadCString(name, value))
        return fallback;
    if (!accept(value)) {
        SayIgnoredSetting(say, name, Quoted(value), accepted, fallbackText);
        return fallback;
    }
    return value;
}
