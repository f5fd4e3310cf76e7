#pragma once
// ISettingsProvider: typed, named settings in a store the caller need not
// know (the registry or an XML settings file). Every operation returns 1 on
// success and 0 on failure; nothing throws for a missing value or a closed
// store. A failed plain read leaves the variable as it was.
#include "platform/mfc/carray.h"
#include "platform/mfc/cstring.h"
#include "platform/win/win_types.h"
#include "settings/bar_layout.h"

#include <cstdint>
#include <string>

// A window placement followed by five integers that belong to the caller.
struct DisplayRegistrySettings {
    WINDOWPLACEMENT placement;
    std::int32_t values[5];
};
static_assert(sizeof(DisplayRegistrySettings) == 64);

// The companion value that holds a byte array's size: "<name>-size of bytearray".
CString ByteArraySizeName(const CString& name);

class ISettingsProvider {
public:
    virtual ~ISettingsProvider() = default;

    // UTF-8 text, stored through WriteCString in the ANSI code page.
    virtual int WriteString(const CString& name, const std::string& value);
    virtual int WriteBool(const CString& name, bool value) = 0;
    virtual int WriteWord(const CString& name, WORD value) = 0;
    virtual int WriteDword(const CString& name, DWORD value) = 0;
    // The size as an Int companion, then the bytes as Binary; the result is the Binary write's.
    virtual int WriteByteArray(const CString& name, const CByteArray& value);
    virtual int WriteBinary(const CString& name, const void* data, int length) = 0;
    virtual int WriteText(const CString& name, const char* value);
    virtual int WriteCString(const CString& name, const CString& value) = 0;
    virtual int WriteDouble(const CString& name, double value) = 0;
    virtual int WriteFloat(const CString& name, float value) = 0;
    virtual int WriteLong(const CString& name, LONG value) = 0;
    virtual int WriteUInt(const CString& name, UINT value) = 0;
    virtual int WriteInt(const CString& name, int value) = 0;
    virtual int WriteChar(const CString& name, char value) = 0;
    virtual int WriteByte(const CString& name, BYTE value) = 0;
    // Stores a frame's tool-bar layout under a name made of name ("BarState"
    // when empty); where is the provider's.
    virtual int WriteBarState(const BarLayout& layout, const CString& name) = 0;
    // The length member is stored as 44 whatever the caller put there.
    virtual int WriteWindowPlacement(WINDOWPLACEMENT placement) = 0;
    virtual int WriteDisplaySettings(DisplayRegistrySettings settings) = 0;

    // Read with a default: 1 and the stored value, or 0 and the default.
    virtual int ReadBoolDefault(const CString& name, bool& value, bool fallback);
    virtual int ReadWordDefault(const CString& name, WORD& value, WORD fallback);
    virtual int ReadDwordDefault(const CString& name, DWORD& value, DWORD fallback);
    virtual int ReadCStringDefault(const CString& name, CString& value, const char* fallback);
    virtual int ReadDoubleDefault(const CString& name, double& value, double fallback);
    virtual int ReadFloatDefault(const CString& name, float& value, float fallback);
    virtual int ReadLongDefault(const CString& name, LONG& value, LONG fallback);
    virtual int ReadUIntDefault(const CString& name, UINT& value, UINT fallback);
    virtual int ReadIntDefault(const CString& name, int& value, int fallback);
    virtual int ReadCharDefault(const CString& name, char& value, char fallback);
    virtual int ReadByteDefault(const CString& name, BYTE& value, BYTE fallback);

    // In: the prior value; out: the stored text, or the prior value after a
    // round trip through the ANSI code page when the read fails.
    virtual int ReadString(const CString& name, std::string& value);
    virtual int ReadBool(const CString& name, bool& value) = 0;
    virtual int ReadWord(const CString& name, WORD& value) = 0;
    virtual int ReadDword(const CString& name, DWORD& value) = 0;
    // Empty array and 0 when the size companion or the bytes are missing; a
    // companion larger than the stored bytes is cut to them.
    virtual int ReadByteArray(const CString& name, CByteArray& value);
    virtual int ReadBinary(const CString& name, void* data, int length) = 0;
    // The size of a stored binary value; 0 when there is none.
    virtual int GetBinarySize(const CString& name, DWORD& size) = 0;
    // The stored kind (REG_SZ, REG_DWORD, REG_BINARY) and size of a value;
    // 0 when there is none or the store keeps no kinds (texts only).
    virtual int GetValueType(const CString& name, DWORD& type, DWORD& size);
    virtual int ReadCString(const CString& name, CString& value) = 0;
    virtual int ReadDouble(const CString& name, double& value) = 0;
    virtual int ReadFloat(const CString& name, float& value) = 0;
    virtual int ReadLong(const CString& name, LONG& value) = 0;
    virtual int ReadUInt(const CString& name, UINT& value) = 0;
    virtual int ReadInt(const CString& name, int& value) = 0;
    virtual int ReadChar(const CString& name, char& value) = 0;
    virtual int ReadByte(const CString& name, BYTE& value) = 0;
    // Reads the layout WriteBarState stored under the same name and applies it
    // when IsDockStateValid accepts it; 1 only then. Otherwise the target's
    // bars stay as they are.
    virtual int ReadBarState(IBarLayoutTarget& target, const CString& name) = 0;
    virtual int ReadWindowPlacement(WINDOWPLACEMENT& placement) = 0;
    virtual int ReadDisplaySettings(DisplayRegistrySettings& settings) = 0;

    // The provider's location: registry key path or XML section path.
    virtual CString GetPath() = 0;
    // Deletes the named section and everything below it; the result is the provider's.
    virtual int DeleteSection(const CString& name) = 0;
};
