#pragma once
// CVYKSettings: the settings provider over one XML settings file,
// "Settings.<root>.<identifier>.xml", and one section path inside it
// ("<root>/<sub-section>"). Writes change the document in memory; nothing is
// loaded or saved unless the caller asks. Used on the thread that made it.
#include "platform/mfc/cstring.h"
#include "settings/settings_provider.h"
#include "settings/xml_settings.h"

class CVYKSettings : public ISettingsProvider {
public:
    // An empty root name throws CInvalidArgException*.
    CVYKSettings(const CString& rootName, const CString& fileId);
    CVYKSettings(const CString& rootName, const CString& fileId, const CString& subSection);

    CString GetFileName() const;
    static CString MakeFileName(const CString& rootName, const CString& fileId);
    void SetSection(const CString& subSection);

    // Paths are folder + "\" + file name.
    bool Load(const CString& folder);
    bool LoadFile(const CString& folder, const CString& fileName);
    bool Save(const CString& folder, bool formatted, CString* path = nullptr);
    // Saves to folder + "\" + fileName + ".xml".
    bool SaveFile(const CString& folder, const CString& fileName, bool formatted);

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
    int WriteBarState(const BarLayout& layout, const CString& name) override;
    int WriteWindowPlacement(WINDOWPLACEMENT placement) override;
    int WriteDisplaySettings(DisplayRegistrySettings settings) override;

    int ReadBool(const CString& name, bool& value) override;
    int ReadWord(const CString& name, WORD& value) override;
    int ReadDword(const CString& name, DWORD& value) override;
    int ReadBinary(const CString& name, void* data, int length) override;
    int GetBinarySize(const CString& name, DWORD& size) override;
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

    // The section path of the values.
    CString GetPath() override;
    // Removes the element at that path below the document element (not below
    // this object's section); always 1.
    int DeleteSection(const CString& name) override;

private:
    void BuildSectionPath();
    int Write(const CString& name, const XmlVariant& value);
    template <class T>
    int ReadConverted(const CString& name, T& value);

    CString m_rootName;
    CString m_fileId;
    CString m_subSection;
    CString m_sectionPath;
    CXMLSettings m_document;
};
