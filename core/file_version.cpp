/*
 * Finds the version table of a file and serves its numbers and strings. FindVersionTable asks the
 * tables registered in memory first, then reads one from a section of the ELF file itself. The
 * registry is shared by all threads behind a mutex, and tables are handed out as shared pointers
 * to const, so a holder keeps its table after it is replaced or unregistered. CFileVersion,
 * VersionResource and CModuleVersion each hold such a pointer and differ in how they pick the
 * translation to read strings from.
 */
#include "core/file_version.h"

#include "core/file_functions.h"
#include "core/os_info.h"
#include "platform/win/codepage.h"
#include "platform/win/never_destroyed.h"

#include <boost/filesystem/operations.hpp>

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <vector>

namespace fs = boost::filesystem;

namespace Vyk {

namespace {

// The mutex guards both members. The program's table has no key, because the running program is
// recognised by file identity and not by path text.
struct VersionRegistry {
  std::mutex mutex;
  std::shared_ptr<const VersionTable> program;
  std::map<std::string, std::shared_ptr<const VersionTable>> files;  // by canonical path
};

// Never destroyed: a thread still running at exit may look a version up.
VersionRegistry& Registry() {
  static win::NeverDestroyed<VersionRegistry> registry;
  return *registry;
}

// Brings different spellings of one file, such as relative paths, links and "..", to the same key.
// weakly_canonical accepts a path whose last parts do not exist, so a table can be registered for
// a file that is not on disk.
std::string CanonicalKey(const std::string& fileName) {
  boost::system::error_code error;
  const fs::path canonical = fs::weakly_canonical(fs::absolute(win::ToSystemPath(std::string_view(fileName))), error);
  return error ? std::string() : canonical.string();
}

// equivalent compares the files themselves, so a link to the program matches too. /proc/self/exe
// is the kernel's link to the running executable; a missing file sets error and gives false.
bool IsRunningProgram(const std::string& fileName) {
  boost::system::error_code error;
  return fs::equivalent(win::ToSystemPath(std::string_view(fileName)), "/proc/self/exe", error) && !error;
}

// Translation keys compare without case, as the system's value paths do.
VersionTable Normalised(VersionTable table) {
  // The copy carries the version numbers over, and the strings are then rebuilt under upper-case
  // keys. If two keys differ in case alone, the one visited later replaces the other.
  VersionTable result = table;
  result.strings.clear();
  for (auto& [translation, strings] : table.strings)
    result.strings[CString(translation).MakeUpper().Str()] = std::move(strings);
  return result;
}

}  // namespace

// Replaces an earlier table. Pointers already handed out keep the old one alive.
void RegisterProgramVersionTable(VersionTable table) {
  auto& registry = Registry();
  std::lock_guard lock(registry.mutex);
  registry.program = std::make_shared<const VersionTable>(Normalised(std::move(table)));
}

void RegisterVersionTable(const std::string& fileName, VersionTable table) {
  auto& registry = Registry();
  std::lock_guard lock(registry.mutex);
  registry.files[CanonicalKey(fileName)] = std::make_shared<const VersionTable>(Normalised(std::move(table)));
}

// Afterwards a lookup of this file falls through to the table embedded in it, if there is one.
void UnregisterVersionTable(const std::string& fileName) {
  auto& registry = Registry();
  std::lock_guard lock(registry.mutex);
  registry.files.erase(CanonicalKey(fileName));
}

std::shared_ptr<const VersionTable> FindVersionTable(const std::string& fileName) {
  if (fileName.empty())
    return nullptr;
  {
      // The block ends the lock before the embedded table is read, so other threads need not wait
      // for that work.
      auto& registry = Registry();
      std::lock_guard lock(registry.mutex);
      if (registry.program && IsRunningProgram(fileName))
          return registry.program;
      const auto it = registry.files.find(CanonicalKey(fileName));
      if (it != registry.files.end())
          return it->second;
  }
  // The result is not stored in the registry, so a later lookup reads the file again and sees a
  // changed one.
  if (auto table = ReadEmbeddedVersionTable(fileName))
      return std::make_shared<const VersionTable>(Normalised(std::move(*table)));
  return nullptr;
}

namespace {

constexpr char kSectionName[] = ".vyk_version";
constexpr char kSectionMagic[] = "VYKVERSION1";
// A table is a few hundred bytes; anything larger is not ours.
constexpr std::uint64_t kMaxSectionSize = 64 * 1024;

// Owns the descriptor and closes it in the destructor; copying is disabled because two owners
// would close it twice. Reading needs IsOpen to be checked first.
class FileReader
{
public:
    explicit FileReader(const std::string& path) : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~FileReader()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // Reads the full size or fails. pread may deliver less than asked, so the loop continues
    // behind what has arrived; an error and the end of the file both give false, possibly with
    // part of data filled. The explicit offset means that calls do not depend on their order.
    bool Read(std::uint64_t offset, void* data, std::size_t size) const
    {
        auto* bytes = static_cast<char*>(data);
        while (size > 0) {
            const ssize_t n = ::pread(m_fd, bytes, size, static_cast<off_t>(offset));
            if (n <= 0)
                return false;
            bytes += n;
            offset += static_cast<std::uint64_t>(n);
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }
    bool IsOpen() const { return m_fd >= 0; }

private:
    int m_fd;
};

// The fields that both ELF classes share, widened to 64 bits so that the search is written once.
// name is an offset into the section-name table, not a text.
struct SectionHeader
{
    std::uint32_t name = 0;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

// Section headers of a 32- or 64-bit little-endian ELF file, and the index of
// the section-name table.
template <class Ehdr, class Shdr>
bool ReadSectionHeaders(const FileReader& file, std::vector<SectionHeader>& headers, std::size_t& names)
{
    // The headers are read straight into the structs without swapping bytes, which is why the
    // caller lets little-endian files alone through. The entry size must equal the struct's for
    // the array read below, the limit of 4096 bounds the allocation, and the check of e_shstrndx
    // allows the caller to index headers[names].
    Ehdr header{};
    if (!file.Read(0, &header, sizeof header) || header.e_shentsize != sizeof(Shdr) || header.e_shnum == 0 ||
        header.e_shnum > 4096 || header.e_shstrndx >= header.e_shnum)
        return false;
    std::vector<Shdr> raw(header.e_shnum);
    if (!file.Read(header.e_shoff, raw.data(), raw.size() * sizeof(Shdr)))
        return false;
    for (const Shdr& section : raw)
        headers.push_back({section.sh_name, section.sh_offset, section.sh_size});
    names = header.e_shstrndx;
    return true;
}

// Takes one to four numbers separated by dots and leaves missing ones 0: "5.1.2600" gives 5, 1,
// 2600, 0. "1..2", "1.", "1.2.3.4.5" and "70000" are rejected.
std::optional<std::array<WORD, 4>> ParseVersionWords(const std::string& text)
{
    std::array<WORD, 4> words{};
    std::size_t part = 0, start = 0;
    for (;;) {
        const std::size_t dot = text.find('.', start);
        const std::string digits = text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // The order of the tests matters: part is checked before words is written, and length and
        // digits before std::stoul, which therefore sees at most 99999 and cannot throw.
        if (part >= 4 || digits.empty() || digits.size() > 5 ||
            digits.find_first_not_of("0123456789") != std::string::npos || std::stoul(digits) > 0xFFFF)
            return std::nullopt;
        words[part++] = static_cast<WORD>(std::stoul(digits));
        if (dot == std::string::npos)
            return words;
        start = dot + 1;
    }
}

// Keeps empty parts, so n separators give n + 1 parts: "a,,b" split at "," gives "a", "" and "b".
std::vector<std::string> SplitAt(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
        parts.push_back(text.substr(start, end - start));
    parts.push_back(text.substr(start));
    return parts;
}

std::optional<VersionTable> ParseSection(const std::string& bytes)
{
    // The text ends at the first zero byte, or at the end of the section when there is none. Byte
    // 036 separates records and 037 the fields in a record; the first record must be the magic
    // word.
    const std::string text = bytes.substr(0, bytes.find('\0'));
    std::vector<std::string> records = SplitAt(text, '\036');
    if (records.empty() || records.front() != kSectionMagic)
        return std::nullopt;
    VersionTable table;
    for (std::size_t i = 1; i < records.size(); ++i) {
        const std::vector<std::string> fields = SplitAt(records[i], '\037');
        // P and F carry a version number, S a translation, a key and a value. Records of another
        // shape are skipped, and a malformed number leaves its version unset without rejecting the
        // table.
        if (fields.size() == 2 && fields[0] == "P")
            table.productVersion = ParseVersionWords(fields[1]);
        else if (fields.size() == 2 && fields[0] == "F")
            table.fileVersion = ParseVersionWords(fields[1]);
        else if (fields.size() == 4 && fields[0] == "S")
            table.strings[fields[1]][fields[2]] = fields[3];
    }
    return table;
}

} // namespace

std::optional<VersionTable> ReadEmbeddedVersionTable(const std::string& fileName)
{
    const FileReader file(win::ToSystemPath(std::string_view(fileName)));
    if (!file.IsOpen())
        return std::nullopt;
    unsigned char ident[EI_NIDENT] = {};
    // The identification bytes have the same layout in both ELF classes, so they can be read
    // before the class is known and then select the header types below.
    if (!file.Read(0, ident, sizeof ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0 || ident[EI_DATA] != ELFDATA2LSB)
        return std::nullopt;
    std::vector<SectionHeader> headers;
    std::size_t names = 0;
    const bool read = ident[EI_CLASS] == ELFCLASS64   ? ReadSectionHeaders<Elf64_Ehdr, Elf64_Shdr>(file, headers, names)
                      : ident[EI_CLASS] == ELFCLASS32 ? ReadSectionHeaders<Elf32_Ehdr, Elf32_Shdr>(file, headers, names)
                                                      : false;
    if (!read)
        return std::nullopt;
    for (const SectionHeader& section : headers) {
        // Reads exactly the 13 bytes of the wanted name with its terminating zero. Comparing the
        // zero as well keeps a longer name with the same beginning from matching.
        char name[sizeof kSectionName] = {};
        if (section.name >= headers[names].size ||
            !file.Read(headers[names].offset + section.name, name, sizeof name) ||
            std::memcmp(name, kSectionName, sizeof kSectionName) != 0)
            continue;
        // Once the name matches, a wrong size or a failed read ends the search; no further section
        // is tried.
        if (section.size == 0 || section.size > kMaxSectionSize)
            return std::nullopt;
        std::string bytes(section.size, '\0');
        if (!file.Read(section.offset, bytes.data(), bytes.size()))
            return std::nullopt;
        return ParseSection(bytes);
    }
    return std::nullopt;
}

}  // namespace Vyk

namespace {

// The translation is upper-cased to meet the keys made by Normalised, while key must match
// exactly. The returned pointer leads into table and lasts as long as the table does.
const std::string* FindString(const Vyk::VersionTable& table, const CString& translation, const CString& key) {
  const auto strings = table.strings.find(CString(translation).MakeUpper().Str());
  if (strings == table.strings.end())
    return nullptr;
  const auto value = strings->second.find(key.Str());
  return value == strings->second.end() ? nullptr : &value->second;
}

}  // namespace

// The order of adding is the order in which QueryValue tries the translations. A failed read is
// not reported here; queries then return empty texts.
CFileVersion::CFileVersion() {
  m_translations.Add("040904B0");
  m_translations.Add("040904E4");
  ReadVersionBlock(GetModulePath(false));
}

CFileVersion::CFileVersion(LPCSTR fileName, LPCSTR translation) {
  m_translations.Add(translation);
  ReadVersionBlock(fileName);
}

CFileVersion::CFileVersion(LPCSTR fileName, LPCSTR translation1, LPCSTR translation2) {
  m_translations.Add(translation1);
  m_translations.Add(translation2);
  ReadVersionBlock(fileName);
}

CFileVersion::CFileVersion(LPCSTR fileName, const CStringArray& translations) {
  m_translations.Copy(translations);
  ReadVersionBlock(fileName);
}

CFileVersion::~CFileVersion() {
  m_block.reset();
  m_translations.RemoveAll();
}

// A null name becomes an empty one, for which FindVersionTable returns no table. The previous
// table is dropped even when the new read fails.
BOOL CFileVersion::ReadVersionBlock(LPCSTR fileName) {
  m_block = Vyk::FindVersionTable(fileName ? fileName : "");
  return m_block != nullptr;
}

CString CFileVersion::QueryValue(const CString& key) {
  if (!m_block)
    return {};
  for (INT_PTR i = 0; i < m_translations.GetSize(); ++i) {
    const std::string* value = FindString(*m_block, m_translations[i], key);
    if (value == nullptr)
      continue;
    // A hit on a later translation narrows the list to that one, so following queries stay with
    // it. If the second of two entries answers, a key present under the first alone is no longer
    // found. A hit at index 0 leaves the list as it is.
    if (i > 0) {
      // Copied before the list is cleared, which would take the element away. value is not
      // affected, because it points into m_block.
      const CString found = m_translations[i];
      m_translations.RemoveAll();
      m_translations.Add(found);
    }
    return CString(value->c_str());  // up to the terminating zero
  }
  return {};
}

// The outputs are set to 0 first, so they are defined when the result is false, be it for a
// missing table or for a table without a product version.
bool CFileVersion::GetProductVersionNumbers(int& major, int& minor, int& build, int& revision) const {
  major = minor = build = revision = 0;
  if (!m_block || !m_block->productVersion)
    return false;
  const auto& version = *m_block->productVersion;
  major = version[0];
  minor = version[1];
  build = version[2];
  revision = version[3];
  return true;
}

BOOL VersionResource::Load(const CString& path) {
  Release();
  // An empty path or one that is not found falls back to GetModulePath, so success does not prove
  // that the requested file was read. The choice is kept in m_path, which Release leaves alone, so
  // Reload can repeat the lookup.
  m_path = !path.IsEmpty() && FindFileInFolder(path) ? path : GetModulePath(false);
  Reload();
  return m_loaded;
}

void VersionResource::Reload() {
  Release();
  m_block = Vyk::FindVersionTable(m_path.Str());
  m_loaded = m_block != nullptr;
}

// Both members change together, because QueryString relies on m_loaded alone before it
// dereferences m_block.
void VersionResource::Release() {
  m_block.reset();
  m_loaded = FALSE;
}

BOOL VersionResource::QueryString(const CString& key, CString& value) const {
  value.Empty();
  if (!m_loaded)
    return FALSE;
  CString translation;
  // 1033 is 0x0409 and 1200 is 0x04b0, giving "040904b0", which FindString turns into "040904B0".
  // No other translation is tried.
  translation.Format("%04x%04x", 1033, 1200);
  const std::string* found = FindString(*m_block, translation, key);
  if (found == nullptr)
    return FALSE;
  value = found->c_str();
  return TRUE;
}

// Keeps at most 519 characters of the name; null becomes an empty name, for which Reload returns
// FALSE.
BOOL CModuleVersion::Init(LPCSTR fileName)
{
    Release();
    m_fileName = fileName ? fileName : "";
    m_fileName = m_fileName.Left(519);
    return Reload();
}

BOOL CModuleVersion::Reload()
{
    const CString fileName = m_fileName;
    Release();
    m_fileName = fileName;
    m_block = Vyk::FindVersionTable(m_fileName.Str());
    if (!m_block)
        return FALSE;
    // A version that the table lacks stays at the zeros set by Release.
    if (m_block->fileVersion)
        std::copy(m_block->fileVersion->begin(), m_block->fileVersion->end(), m_fixed.fileVersion);
    if (m_block->productVersion)
        std::copy(m_block->productVersion->begin(), m_block->productVersion->end(), m_fixed.productVersion);
    // These copies need m_block in place, since GetStringValue reads from it. When no table is
    // found they stay empty, but m_fileName is kept and Reload can be called again.
    m_companyName = GetStringValue("CompanyName");
    m_productName = GetStringValue("ProductName");
    m_fileDescription = GetStringValue("FileDescription");
    return TRUE;
}

void CModuleVersion::Release()
{
    m_block.reset();
    m_fixed = FixedInfo{};
    m_companyName.Empty();
    m_productName.Empty();
    m_fileDescription.Empty();
}

// parts is a plain pointer despite its notation, so the caller must provide room for four values.
// They are 0 when nothing is loaded.
void CModuleVersion::GetFileVersion(WORD parts[4]) const
{
    std::copy(std::begin(m_fixed.fileVersion), std::end(m_fixed.fileVersion), parts);
}

void CModuleVersion::GetProductVersion(WORD parts[4]) const
{
    std::copy(std::begin(m_fixed.productVersion), std::end(m_fixed.productVersion), parts);
}

CString CModuleVersion::GetStringValue(LPCSTR name) const
{
    // The first translation, as the block lists them (one per table here).
    if (!m_block || m_block->strings.empty() || name == nullptr)
        return {};
    // Takes the first translation without asking for a particular one, unlike FindString. The test
    // for an empty map above is what makes begin() usable.
    const auto& strings = m_block->strings.begin()->second;
    const auto value = strings.find(name);
    return value == strings.end() ? CString() : CString(value->second.c_str());
}

// size counts the terminating zero, so a longer text is cut: "Version" with size 5 copies min(7,
// 4) = 4 characters and gives "Vers". With a null buffer or a size of 0 or less nothing is
// written, not even the zero.
void CModuleVersion::CopyText(const CString& text, char* buffer, int size)
{
    if (buffer == nullptr || size <= 0)
        return;
    const std::size_t length = std::min<std::size_t>(static_cast<std::size_t>(text.GetLength()), size - 1);
    std::memcpy(buffer, text.Str().data(), length);
    buffer[length] = '\0';
}
