#pragma once
// Version texts of program files. Each of our programs gets a table generated
// by the build (vyk_add_version_table in cmake/VykVersion.cmake), registered
// when it starts and kept in a section of the file for other programs to read.
// Files without one (foreign files) answer empty texts.
#include "platform/mfc/carray.h"
#include "platform/mfc/cobject.h"
#include "platform/mfc/cstring.h"
#include "platform/win/win_types.h"

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace Vyk {

// What a version resource holds: the product and file version numbers and the
// string tables, keyed by translation ("040904B0": US English, Unicode).
struct VersionTable {
  std::optional<std::array<WORD, 4>> productVersion;
  std::optional<std::array<WORD, 4>> fileVersion;
  std::map<std::string, std::map<std::string, std::string>> strings;
};

// The table of the running program; the build-generated source calls it.
void RegisterProgramVersionTable(VersionTable table);
// The table of another file (an ANSI path, "\" or "/"), for tests and tools.
void RegisterVersionTable(const std::string& fileName, VersionTable table);
void UnregisterVersionTable(const std::string& fileName);
// The table of a file: the running program's for its own executable, a
// registered one, else the one the build kept in the file itself.
std::shared_ptr<const VersionTable> FindVersionTable(const std::string& fileName);
// The table kept in an ELF file's ".vyk_version" section; none for a file
// without one or that is not ELF.
std::optional<VersionTable> ReadEmbeddedVersionTable(const std::string& fileName);

}  // namespace Vyk

class CFileVersion : public CObject {
public:
  // The running program, under "040904B0" and "040904E4".
  CFileVersion();
  CFileVersion(LPCSTR fileName, LPCSTR translation);
  CFileVersion(LPCSTR fileName, LPCSTR translation1, LPCSTR translation2);
  CFileVersion(LPCSTR fileName, const CStringArray& translations);
  ~CFileVersion() override;

  CString GetComments() { return QueryValue("Comments"); }
  CString GetCompanyName() { return QueryValue("CompanyName"); }
  CString GetFileDescription() { return QueryValue("FileDescription"); }
  CString GetFileVersion() { return QueryValue("FileVersion"); }
  CString GetInternalName() { return QueryValue("InternalName"); }
  CString GetLegalCopyright() { return QueryValue("LegalCopyright"); }
  CString GetLegalTrademarks() { return QueryValue("LegalTrademarks"); }
  CString GetOriginalFilename() { return QueryValue("OriginalFilename"); }
  CString GetPrivateBuild() { return QueryValue("PrivateBuild"); }
  CString GetProductName() { return QueryValue("ProductName"); }
  CString GetProductVersion() { return QueryValue("ProductVersion"); }
  CString GetSpecialBuild() { return QueryValue("SpecialBuild"); }

  // The first translation that holds the key answers; when it was not the
  // first of the list, the list shrinks to that translation alone.
  CString QueryValue(const CString& key);
  bool GetProductVersionNumbers(int& major, int& minor, int& build, int& revision) const;
  BOOL ReadVersionBlock(LPCSTR fileName);
  const CStringArray& GetTranslations() const { return m_translations; }

private:
  std::shared_ptr<const Vyk::VersionTable> m_block;
  CStringArray m_translations;
};

// The version of one program or library, read by file name, as the crash
// log's module list shows it.
class CModuleVersion
{
public:
    struct FixedInfo
    {
        WORD fileVersion[4] = {};
        WORD productVersion[4] = {};
        DWORD fileFlags = 0;
        DWORD fileOS = 0;
        DWORD fileType = 0;
        DWORD fileSubtype = 0;
    };

    CModuleVersion() = default;

    // Fails for a file that holds no version table; every field is cleared first.
    BOOL Init(LPCSTR fileName);
    BOOL Reload();
    void Release();

    void GetFileVersion(WORD parts[4]) const;
    void GetProductVersion(WORD parts[4]) const;
    DWORD GetFileFlags() const { return m_fixed.fileFlags; }
    DWORD GetFileOS() const { return m_fixed.fileOS; }
    DWORD GetFileType() const { return m_fixed.fileType; }
    DWORD GetFileSubtype() const { return m_fixed.fileSubtype; }
    const FixedInfo& GetFixedInfo() const { return m_fixed; }
    // Copies at most size - 1 characters and a terminating zero.
    void GetCompanyName(char* buffer, int size) const { CopyText(m_companyName, buffer, size); }
    void GetFileDescription(char* buffer, int size) const { CopyText(m_fileDescription, buffer, size); }
    void GetProductName(char* buffer, int size) const { CopyText(m_productName, buffer, size); }
    // A named text of the first translation; empty when missing.
    CString GetStringValue(LPCSTR name) const;
    const CString& GetFileName() const { return m_fileName; }

private:
    static void CopyText(const CString& text, char* buffer, int size);

    std::shared_ptr<const Vyk::VersionTable> m_block;
    FixedInfo m_fixed;
    CString m_fileName;
    CString m_companyName;
    CString m_productName;
    CString m_fileDescription;
};

// The block of one file, answering under US English with the Unicode code page.
class VersionResource {
public:
  VersionResource() = default;
  ~VersionResource() = default;

  // An empty or missing path loads the running program's block.
  BOOL Load(const CString& path);
  void Reload();
  void Release();
  BOOL IsLoaded() const { return m_loaded; }
  BOOL QueryString(const CString& key, CString& value) const;

private:
  CString m_path;
  BOOL m_loaded = FALSE;
  std::shared_ptr<const Vyk::VersionTable> m_block;
};
