#include "settings/checked_setting.h"

#include "platform/registry/registry.h"
#include "settings/settings_provider.h"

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

// The stored value as the line shows it, when it is not of the kind asked for;
// empty when it is (or the store keeps no kinds).
CString OtherKind(ISettingsProvider& provider, const char* name, bool wantText)
{
    DWORD type = REG_NONE, size = 0;
    if (!provider.GetValueType(name, type, size))
        return CString();
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        if (wantText)
            return CString();
        CString text;
        provider.ReadCString(name, text);
        return Quoted(text);
    }
    if (!wantText && size == sizeof(DWORD))
        return CString();
    CString shown;
    if (size == sizeof(DWORD)) {
        DWORD number = 0;
        provider.ReadDword(name, number);
        shown.Format("%lu", static_cast<unsigned long>(number));
    } else {
        shown.Format("(%lu bytes)", static_cast<unsigned long>(size));
    }
    return shown;
}

} // namespace

int ReadCheckedInt(ISettingsProvider& provider, const char* name, int fallback, int least, int most,
                   const SettingRefusalSink& say)
{
    CString accepted;
    accepted.Format("a whole number from %d to %d", least, most);
    CString fallbackText;
    fallbackText.Format("%d", fallback);
    if (const CString other = OtherKind(provider, name, false); !other.IsEmpty()) {
        Refuse(say, name, other, accepted, fallbackText);
        return fallback;
    }
    int value = fallback;
    if (!provider.ReadInt(name, value))
        return fallback;
    if (value < least || value > most) {
        CString shown;
        shown.Format("%d", value);
        Refuse(say, name, shown, accepted, fallbackText);
        return fallback;
    }
    return value;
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
