#include "core/file_version.h"

#include "core/file_functions.h"
#include "core/os_info.h"
#include "platform/win/codepage.h"

#include <boost/filesystem/operations.hpp>

#include <mutex>

namespace fs = boost::filesystem;

namespace Vyk {

namespace {

struct VersionRegistry {
  std::mutex mutex;
  std::shared_ptr<const VersionTable> program;
  std::map<std::string, std::shared_ptr<const VersionTable>> files;  // by canonical path
};

VersionRegistry& Registry() {
  static VersionRegistry registry;
  return registry;
}

std::string CanonicalKey(const std::string& fileName) {
  boost::system::error_code error;
  const fs::path canonical = fs::weakly_canonical(fs::absolute(win::ToSystemPath(std::string_view(fileName))), error);
  return error ? std::string() : canonical.string();
}

bool IsRunningProgram(const std::string& fileName) {
  boost::system::error_code error;
  return fs::equivalent(win::ToSystemPath(std::string_view(fileName)), "/proc/self/exe", error) && !error;
}

// Translation keys compare without case, as the system's value paths do.
VersionTable Normalised(VersionTable table) {
  VersionTable result = table;
  result.strings.clear();
  for (auto& [translation, strings] : table.strings)
    result.strings[CString(translation).MakeUpper().Str()] = std::move(strings);
  return result;
}

}  // namespace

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

void UnregisterVersionTable(const std::string& fileName) {
  auto& registry = Registry();
  std::lock_guard lock(registry.mutex);
  registry.files.erase(CanonicalKey(fileName));
}

std::shared_ptr<const VersionTable> FindVersionTable(const std::string& fileName) {
  if (fileName.empty())
    return nullptr;
  auto& registry = Registry();
  std::lock_guard lock(registry.mutex);
  if (registry.program && IsRunningProgram(fileName))
    return registry.program;
  const auto it = registry.files.find(CanonicalKey(fileName));
  return it == registry.files.end() ? nullptr : it->second;
}

}  // namespace Vyk

namespace {

const std::string* FindString(const Vyk::VersionTable& table, const CString& translation, const CString& key) {
  const auto strings = table.strings.find(CString(translation).MakeUpper().Str());
  if (strings == table.strings.end())
    return nullptr;
  const auto value = strings->second.find(key.Str());
  return value == strings->second.end() ? nullptr : &value->second;
}

}  // namespace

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
    if (i > 0) {
      const CString found = m_translations[i];
      m_translations.RemoveAll();
      m_translations.Add(found);
    }
    return CString(value->c_str());  // up to the terminating zero
  }
  return {};
}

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
  m_path = !path.IsEmpty() && FindFileInFolder(path) ? path : GetModulePath(false);
  Reload();
  return m_loaded;
}

void VersionResource::Reload() {
  Release();
  m_block = Vyk::FindVersionTable(m_path.Str());
  m_loaded = m_block != nullptr;
}

void VersionResource::Release() {
  m_block.reset();
  m_loaded = FALSE;
}

BOOL VersionResource::QueryString(const CString& key, CString& value) const {
  value.Empty();
  if (!m_loaded)
    return FALSE;
  CString translation;
  translation.Format("%04x%04x", 1033, 1200);
  const std::string* found = FindString(*m_block, translation, key);
  if (found == nullptr)
    return FALSE;
  value = found->c_str();
  return TRUE;
}
