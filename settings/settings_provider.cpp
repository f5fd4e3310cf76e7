/*
 * Builds the compound and defaulted operations of the settings interface on the primitive reads
 * and writes that a concrete store supplies. UTF-8 text is converted and passed to the CString
 * pair, and a byte array is split into an Int companion and a Binary value. The reads with a
 * default run the matching plain read first and put the fallback in place when it returns 0.
 */
#include "settings/settings_provider.h"

#include "core/unicode.h"

#include <algorithm>

namespace {

// The read-with-default rule shared by every typed read.
template <class T, class Read>
int ReadOr(const T& fallback, T& value, Read read)
{
    // Any nonzero result of the plain read becomes exactly 1.
    if (read()) return 1;
    // Assigned after the failed read, so the fallback replaces whatever the variable holds by
    // then.
    value = fallback;
    return 0;
}

}  // namespace

CString ByteArraySizeName(const CString& name) { return name + "-size of bytearray"; }

int ISettingsProvider::WriteString(const CString& name, const std::string& value)
{
    return WriteCString(name, Utf8ToAnsi(value));
}

int ISettingsProvider::ReadString(const CString& name, std::string& value)
{
    CString text = Utf8ToAnsi(value);
    const int result = ReadCString(name, text);
    value = AnsiToUtf8(text);
    return result;
}

int ISettingsProvider::WriteByteArray(const CString& name, const CByteArray& value)
{
    const int size = static_cast<int>(value.GetSize());
    WriteInt(ByteArraySizeName(name), size);
    return WriteBinary(name, value.GetData(), size);
}

int ISettingsProvider::ReadByteArray(const CString& name, CByteArray& value)
{
    int size = 0;
    // A size of -1 would become 4294967295 in the cast below and pass the minimum as the full
    // stored size, so a negative companion is refused like a missing one.
    if (!ReadInt(ByteArraySizeName(name), size) || size < 0) {
        value.SetSize(0);
        return 0;
    }
    // The companion is only a claim: allocate no more than the store holds.
    DWORD stored = 0;
    if (!GetBinarySize(name, stored)) {
        value.SetSize(0);
        return 0;
    }
    // With 40 bytes stored, a companion of 100 gives 40 and a companion of 10 gives 10; ReadBinary
    // is then asked for exactly that many.
    size = static_cast<int>(std::min<DWORD>(static_cast<DWORD>(size), stored));
    value.SetSize(size);
    return ReadBinary(name, value.GetData(), size);
}

int ISettingsProvider::WriteText(const CString& name, const char* value) { return WriteCString(name, CString(value)); }

int ISettingsProvider::ReadBoolDefault(const CString& name, bool& value, bool fallback)
{
    return ReadOr(fallback, value, [&] { return ReadBool(name, value); });
}

int ISettingsProvider::ReadWordDefault(const CString& name, WORD& value, WORD fallback)
{
    return ReadOr(fallback, value, [&] { return ReadWord(name, value); });
}

int ISettingsProvider::ReadDwordDefault(const CString& name, DWORD& value, DWORD fallback)
{
    return ReadOr(fallback, value, [&] { return ReadDword(name, value); });
}

int ISettingsProvider::ReadCStringDefault(const CString& name, CString& value, const char* fallback)
{
    return ReadOr(CString(fallback), value, [&] { return ReadCString(name, value); });
}

int ISettingsProvider::ReadDoubleDefault(const CString& name, double& value, double fallback)
{
    return ReadOr(fallback, value, [&] { return ReadDouble(name, value); });
}

int ISettingsProvider::ReadFloatDefault(const CString& name, float& value, float fallback)
{
    return ReadOr(fallback, value, [&] { return ReadFloat(name, value); });
}

int ISettingsProvider::ReadLongDefault(const CString& name, LONG& value, LONG fallback)
{
    return ReadOr(fallback, value, [&] { return ReadLong(name, value); });
}

int ISettingsProvider::ReadUIntDefault(const CString& name, UINT& value, UINT fallback)
{
    return ReadOr(fallback, value, [&] { return ReadUInt(name, value); });
}

int ISettingsProvider::ReadIntDefault(const CString& name, int& value, int fallback)
{
    return ReadOr(fallback, value, [&] { return ReadInt(name, value); });
}

int ISettingsProvider::ReadCharDefault(const CString& name, char& value, char fallback)
{
    return ReadOr(fallback, value, [&] { return ReadChar(name, value); });
}

int ISettingsProvider::ReadByteDefault(const CString& name, BYTE& value, BYTE fallback)
{
    return ReadOr(fallback, value, [&] { return ReadByte(name, value); });
}

int ISettingsProvider::GetValueType(const CString&, DWORD&, DWORD&)
{
    // A store that does not override this reports no kind, and both output variables keep their
    // values.
    return 0;
}
