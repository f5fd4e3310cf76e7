/*
 * Reads settings from a provider and lets through only values of the expected kind and range,
 * reporting each refused one as a line to the caller's sink. A read first asks the provider for
 * the stored type and size, then fetches the value, then tests it. Numbers share one template,
 * while switches, binary records, byte arrays and texts have their own sequences built on the same
 * helpers. A store that keeps no types skips the kind test, so there the read itself and the range
 * or accept test decide. Nothing is written back, so a refused value is reported again on the next
 * read.
 */
#include "settings/checked_setting.h"

#include "platform/registry/registry.h"
#include "settings/settings_provider.h"

#include <cstring>
#include <initializer_list>
#include <limits>
#include <vector>

namespace {

CString Quoted(const CString& text)
{
    return "\"" + text + "\"";
}

// The stored value as the line shows it: a text quoted, four bytes as a
// signed number, anything else by its size.
CString Shown(ISettingsProvider& provider, const char* name, DWORD type, DWORD size)
{
    CString shown;
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        provider.ReadCString(name, shown);
        return Quoted(shown);
    }
    // This goes by size alone, so a four-byte binary value is also shown as a number, and
    // 0xFFFFFFFF appears as -1.
    if (size == sizeof(DWORD)) {
        int number = 0;
        provider.ReadInt(name, number);
        shown.Format("%d", number);
    } else {
        shown.Format(size == 1 ? "(%lu byte)" : "(%lu bytes)", static_cast<unsigned long>(size));
    }
    return shown;
}

// The stored value as the line shows it, when it is not of a kind asked for
// (sizes: the binary or number sizes taken; none: a text); empty when it is
// (or the store keeps no kinds).
CString OtherKind(ISettingsProvider& provider, const char* name, std::initializer_list<DWORD> sizes)
{
    DWORD type = REG_NONE, size = 0;
    // An empty result means "go on and read", which also covers a value that is missing: the read
    // that follows then fails and gives the fallback silently.
    if (!provider.GetValueType(name, type, size))
        return CString();
    const bool wantText = sizes.size() == 0;
    const bool text = type == REG_SZ || type == REG_EXPAND_SZ;
    if (wantText && text)
        return CString();
    // Numbers are told apart by size, not by type: any non-text value of a listed size passes, so
    // a double is simply a non-text value of 8 bytes.
    if (!wantText && !text) {
        for (const DWORD taken : sizes)
            if (size == taken)
                return CString();
    }
    return Shown(provider, name, type, size);
}

// The format must match Number, as the variable arguments are not converted: "%d" for int, "%u"
// for unsigned, "%g" for double.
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
    // GetString() hands over plain character pointers, which is what "%s" needs in a variable
    // argument list.
    line.Format("[E] Ignored %s %s: not %s, %s is used", name, value.GetString(), accepted.GetString(),
                fallback.GetString());
    // Calling an empty std::function throws, so a caller without a sink simply loses the line.
    if (say)
        say(line);
}

namespace {

// A number stored in size bytes, read by read, taken from least to most (a
// NaN is outside every range); accepted and format say how the line shows it.
// Another kind gives the fallback, a number below least gives `below`, one
// above most `above`; each said.
template <class Number, class Read>
Number ReadCheckedNumber(ISettingsProvider& provider, const char* name, Number fallback, Number least, Number most,
                         Number below, Number above, const CString& accepted, const char* format, DWORD size,
                         const Read& read, const SettingRefusalSink& say)
{
    const CString fallbackText = NumberText(format, fallback);
    // The kind is tested before the read, so a text never reaches the number reader and can be
    // quoted in the line as it is stored.
    if (const CString other = OtherKind(provider, name, {size}); !other.IsEmpty()) {
        SayIgnoredSetting(say, name, other, accepted, fallbackText);
        return fallback;
    }
    Number value = fallback;
    // Reached with a fitting kind or none known, so a failed read counts as a missing value and is
    // not reported.
    if (!read(value))
        return fallback;
    // The test is negated on purpose: every comparison with a NaN is false, so a NaN lands in this
    // branch. Below it is neither above most nor below least and so gets the fallback.
    if (!(value >= least && value <= most)) {
        const Number used = value > most ? above : value < least ? below : fallback;
        SayIgnoredSetting(say, name, NumberText(format, value), accepted, NumberText(format, used));
        return used;
    }
    return value;
}

template <class Number>
CString RangeText(const char* kind, const char* format, Number least, Number most)
{
    return CString(kind) + " from " + NumberText(format, least) + " to " + NumberText(format, most);
}

} // namespace

// Both out-of-range results are the fallback. With a range of 1 to 100 and a fallback of 10, a
// stored 500 and a stored 0 both give 10.
int ReadCheckedInt(ISettingsProvider& provider, const char* name, int fallback, int least, int most,
                   const SettingRefusalSink& say)
{
    return ReadCheckedNumber(
        provider, name, fallback, least, most, fallback, fallback, RangeText("a whole number", "%d", least, most), "%d",
        sizeof(DWORD), [&](int& value) { return provider.ReadInt(name, value) != 0; }, say);
}

// Only the result for a number above most differs from ReadCheckedInt. With a range of 1 to 100
// and a fallback of 10, a stored 500 gives 100, while a stored 0 still gives 10.
int ReadCheckedIntAtMost(ISettingsProvider& provider, const char* name, int fallback, int least, int most,
                         const SettingRefusalSink& say)
{
    return ReadCheckedNumber(
        provider, name, fallback, least, most, fallback, most, RangeText("a whole number", "%d", least, most), "%d", sizeof(DWORD),
        [&](int& value) { return provider.ReadInt(name, value) != 0; }, say);
}

// Reads through ReadDword because an int would turn 3000000000 into a negative number and the
// range test would then judge the wrong value.
unsigned ReadCheckedUnsigned(ISettingsProvider& provider, const char* name, unsigned fallback, unsigned least,
                             unsigned most, const SettingRefusalSink& say)
{
    return ReadCheckedNumber(
        provider, name, fallback, least, most, fallback, fallback, RangeText("a whole number", "%u", least, most), "%u",
        sizeof(DWORD),
        [&](unsigned& value) {
            DWORD stored = 0;
            if (!provider.ReadDword(name, stored))
                return false;
            value = stored;
            return true;
        },
        say);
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
    // Without a known type there is no size to choose a reader by, so the provider's own bool is
    // taken as it comes, with no range test and no line.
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
    // Both widths meet here as an int, so a stored byte of 2 is refused just like a whole number
    // of 2.
    if (value != 0 && value != 1) {
        SayIgnoredSetting(say, name, NumberText("%d", value), accepted, fallbackText);
        return fallback;
    }
    return value == 1;
}

double ReadCheckedDouble(ISettingsProvider& provider, const char* name, double fallback, double least, double most,
                         const SettingRefusalSink& say)
{
    return ReadCheckedNumber(
        provider, name, fallback, least, most, fallback, fallback, RangeText("a number", "%g", least, most), "%g",
        sizeof(double), [&](double& value) { return provider.ReadDouble(name, value) != 0; }, say);
}

double ReadCheckedFiniteDouble(ISettingsProvider& provider, const char* name, double fallback,
                               const SettingRefusalSink& say)
{
    // The infinities lie outside -max to max and a NaN fails every comparison, so the ordinary
    // range test is enough. The lower bound is -max because min() of a double is the smallest
    // positive normal number.
    constexpr double most = std::numeric_limits<double>::max();
    return ReadCheckedNumber(
        provider, name, fallback, -most, most, fallback, fallback, "a finite number", "%g", sizeof(double),
        [&](double& value) { return provider.ReadDouble(name, value) != 0; }, say);
}

bool ReadCheckedBinary(ISettingsProvider& provider, const char* name, void* data, std::size_t size,
                       const std::function<bool(const void*)>& accept, const char* accepted, const char* fallbackText,
                       const SettingRefusalSink& say)
{
    DWORD type = REG_NONE, stored = 0;
    const bool typed = provider.GetValueType(name, type, stored) != 0;
    // A store without types can still show that the value exists by giving its size; only when
    // both queries fail is the value missing.
    if (!typed && !provider.GetBinarySize(name, stored))
        return false;
    // The record is read into a buffer of its own, so that data stays untouched when the read
    // fails or accept refuses it.
    std::vector<BYTE> bytes(size);
    // The order matters: the size is compared before ReadBinary fills a buffer of exactly that
    // size, and accept sees the bytes only after a complete read.
    if ((typed && type != REG_BINARY) || stored != size ||
        !provider.ReadBinary(name, bytes.data(), static_cast<int>(size)) || (accept && !accept(bytes.data()))) {
        SayIgnoredSetting(say, name, Shown(provider, name, type, stored), accepted, fallbackText);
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
    // All conditions must hold in this order, as the later reads rely on the kinds tested first.
    // With 12 bytes stored, a companion of 12 passes and one of 8 does not; a negative claim
    // becomes a very large DWORD in the comparison.
    const bool whole = present && (!typed || type == REG_BINARY) &&
                       (!sizeTyped || (sizeType == REG_DWORD && sizeBytes == sizeof(DWORD))) &&
                       provider.ReadInt(companion, claimed) != 0 && static_cast<DWORD>(claimed) == stored &&
                       provider.ReadByteArray(name, value) != 0;
    // Unlike in ReadCheckedBinary, accept must not be empty here, since it is called without a
    // test.
    if (whole && accept(value))
        return true;
    // The array may already have been filled when accept refused it, so it is emptied again to
    // keep the promise of an empty value on failure.
    value.SetSize(0);
    // Stays as it is when only the size companion was found, since there are no bytes to describe.
    CString shown = "(no bytes)";
    if (present)
        shown = Shown(provider, name, type, stored);
    SayIgnoredSetting(say, name, shown, accepted, fallbackText);
    return false;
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
    // The accept function must be set, as it is called without a test. An empty text that is
    // stored also comes here, while a missing one has already given the fallback.
    if (!accept(value)) {
        SayIgnoredSetting(say, name, Quoted(value), accepted, fallbackText);
        return fallback;
    }
    return value;
}
