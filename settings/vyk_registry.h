#pragma once
// CVYKRegistry: the settings provider over one registry key of the suite's
// layout Software\VYK\<product>\<version>\<component>[\<application>[\<section>]]
// (plus "\Settings" when an application text is given). Int and UInt values
// are REG_DWORD, texts REG_SZ with their terminating zero, every other value
// REG_BINARY of its width.
#include "platform/mfc/cobject.h"
#include "platform/mfc/cstring.h"
#include "platform/registry/registry.h"
#include "settings/settings_provider.h"

// Table texts of the layout; empty for identifiers the tables do not know.
CString GetProductFolderName(int product);
CString GetComponentFolderName(int component);
CString GetProductVersionFolder(int product);
// The key path below the root, without "\Settings"; null means "none given".
CString BuildRegistryKeyPath(const char* application, const char* section, int product, int component);
// "VYK" + product folder + version folder + component folder (no "Software\").
CString GetProductRegistryPath(int product, int component);

// A program's step after its last save, on every road to a normal end: each
// registry file the process has open takes in the log beside it, so that the
// file alone holds every setting; a file another program kept from it is said
// once in the program's messages.
void CompleteRegistryFiles();

class CVYKRegistry : public CObject, public ISettingsProvider {
    DECLARE_DYNAMIC(CVYKRegistry)

public:
    CVYKRegistry(int product, int component, HKEY root = HKEY_CURRENT_USER, BOOL use32BitView = FALSE);
    CVYKRegistry(const CString& application, int product, int component, HKEY root = HKEY_CURRENT_USER,
                 BOOL use32BitView = FALSE);
    CVYKRegistry(const CString& application, const CString& section, int product, int component,
                 HKEY root = HKEY_CURRENT_USER, BOOL use32BitView = FALSE);
    ~CVYKRegistry() override;
    CVYKRegistry(const CVYKRegistry&) = delete;
    CVYKRegistry& operator=(const CVYKRegistry&) = delete;

    // Creates the key, or opens it read-only when it cannot be created
    // (HKEY_LOCAL_MACHINE without write rights); 1 when a key is open.
    int Open(const char* application, const char* section, int product, int component, HKEY root,
             BOOL use32BitView);

    virtual int DeleteValue(const CString& name);
    CString GetSubKeyPath() const;
    // "Software\" + GetProductRegistryPath + "\" + the profile name: the
    // section and "\" when there is one, then name ("BarState" when empty).
    CString GetBarStateKeyPath(const CString& name) const;
    int WriteValue(const char* name, DWORD type, const void* data, DWORD size);
    // size: in, the buffer's size; out, the value's size.
    int ReadValue(const char* name, DWORD& type, void* data, DWORD& size);
    int GetValueSize(const char* name, DWORD& size);
    // Looks up "Release Version" under HKEY_LOCAL_MACHINE\Software\VYK\<product>\<version>
    // (re-pointing this provider there), else the program's own version resource.
    int GetProductVersion(const CString& productName, const CString& versionName, CString* result = nullptr,
                          int showMessage = 0);

    // Whole-tree operations that do not use the provider's key.
    static void DeleteKeyTree(const char* application, const CString& section, int product, int component);
    static LONG CopyRegistryTree(HKEY source, HKEY targetParent, const CString& name);
    static void UpgradeSettings(int product);

    int WriteBool(const CString& name, bool value) override;
    int WriteWord(const CString& name, WORD value) override;
    int WriteDword(const CString& name, DWORD value) override;
    int WriteBinary(const CString& name, const void* data, int length) override;
    int WriteCString(const CString& name, const CString& value) override;
    int WriteDouble(const CString& name, double value) override;
    int WriteFloat(const CString& name, float value) override;
    int WriteLong(const CString& name, LONG value) override;
    int WriteUInt(const CString& name, UINT value) override;
    int WriteInt(const CString& name, int value) override;
    int WriteChar(const CString& name, char value) override;
    int WriteByte(const CString& name, BYTE value) override;
    // The layout goes, as the binary value "BarState", to the application's
    // profile key GetBarStateKeyPath gives (below HKEY_CURRENT_USER, not below
    // this provider's key). Always 1, as the frame's own profile write was.
    int WriteBarState(const BarLayout& layout, const CString& name) override;
    int WriteWindowPlacement(WINDOWPLACEMENT placement) override;
    int WriteDisplaySettings(DisplayRegistrySettings settings) override;

    int ReadBool(const CString& name, bool& value) override;
    int ReadWord(const CString& name, WORD& value) override;
    int ReadDword(const CString& name, DWORD& value) override;
    int ReadBinary(const CString& name, void* data, int length) override;
    int GetBinarySize(const CString& name, DWORD& size) override;
    int GetValueType(const CString& name, DWORD& type, DWORD& size) override;
    int ReadCString(const CString& name, CString& value) override;
    int ReadDouble(const CString& name, double& value) override;
    int ReadFloat(const CString& name, float& value) override;
    int ReadLong(const CString& name, LONG& value) override;
    int ReadUInt(const CString& name, UINT& value) override;
    int ReadInt(const CString& name, int& value) override;
    int ReadChar(const CString& name, char& value) override;
    int ReadByte(const CString& name, BYTE& value) override;
    int ReadBarState(IBarLayoutTarget& target, const CString& name) override;
    int ReadWindowPlacement(WINDOWPLACEMENT& placement) override;
    int ReadDisplaySettings(DisplayRegistrySettings& settings) override;

    CString GetPath() override;
    // Deletes the tree of that full path below HKEY_CURRENT_USER; 0 when deleted,
    // else the system error code.
    int DeleteSection(const CString& name) override;

private:
    void CloseKey();
    int Write(const CString& name, DWORD type, const void* data, DWORD size);
    int Read(const CString& name, void* data, DWORD size);

    HKEY m_key = nullptr;
    CString m_path;
    CString m_section;
    CString m_application;
    int m_product = 0;
    int m_component = 0;
};
