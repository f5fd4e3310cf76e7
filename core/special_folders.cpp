/*
 * Maps folder numbers to Linux paths taken from environment variables. The create flag is stripped
 * before the number is matched, the matching case builds the path from a user variable or the
 * shared data root, and the disk is touched only when the flag was given. An empty string passes
 * up through the helpers as the sign that no base folder is known.
 */
#include "core/special_folders.h"

#include <boost/filesystem/operations.hpp>

#include <cstdlib>

namespace special_folders_detail {

std::string Variable(const char* name) {
  // A variable set to an empty value looks the same as an unset one to the callers, so both lead
  // to the next choice.
  const char* value = std::getenv(name);
  return value ? value : "";
}

// An XDG variable, else the folder below the home folder; empty without either.
std::string UserFolder(const char* variable, const char* belowHome) {
  std::string folder = Variable(variable);
  if (!folder.empty())
    return folder;
  const std::string home = Variable("HOME");
  return home.empty() ? std::string() : home + "/" + belowHome;
}

std::string DataRoot() {
  const std::string root = Variable("VYK_DATA_ROOT");
  if (!root.empty())
    return root;
  const std::string data = UserFolder("XDG_DATA_HOME", ".local/share");
  return data.empty() ? std::string() : data + "/vyk";
}

std::string BelowDataRoot(const char* name) {
  const std::string root = DataRoot();
  // Appending to an empty root would give a path directly below "/".
  return root.empty() ? std::string() : root + "/" + name;
}

std::string FolderOf(int csidl) {
  switch (csidl) {
    case CSIDL_COMMON_DOCUMENTS: return BelowDataRoot("public-documents");
    case CSIDL_PROGRAM_FILES_COMMON:
    case CSIDL_PROGRAM_FILES_COMMONX86: return BelowDataRoot("common-files");
    case CSIDL_PROGRAM_FILES:
    case CSIDL_PROGRAM_FILESX86: return BelowDataRoot("program-files");
    case CSIDL_COMMON_APPDATA: return BelowDataRoot("program-data");
    case CSIDL_PERSONAL: return UserFolder("XDG_DOCUMENTS_DIR", "Documents");
    case CSIDL_DESKTOPDIRECTORY: return UserFolder("XDG_DESKTOP_DIR", "Desktop");
    case CSIDL_LOCAL_APPDATA: return GetLocalAppDataPath();
    case CSIDL_APPDATA: return UserFolder("XDG_CONFIG_HOME", ".config");
    default: return {};
  }
}

}  // namespace special_folders_detail

std::string GetLocalAppDataPath() {
  std::string folder = special_folders_detail::Variable("LOCALAPPDATA");
  if (folder.empty())
    folder = special_folders_detail::UserFolder("XDG_DATA_HOME", ".local/share");
  // The size test keeps a lone "/", while "/data//" becomes "/data".
  while (folder.size() > 1 && folder.back() == '/')
    folder.pop_back();
  return folder;
}

std::string GetShellFolderPath(int csidl) {
  const std::string folder = special_folders_detail::FolderOf(csidl & ~CSIDL_FLAG_CREATE);
  if (folder.empty() || (csidl & CSIDL_FLAG_CREATE) == 0)
    return folder;
  boost::system::error_code error;
  boost::filesystem::create_directories(folder, error);
  // The state on disk decides, not the error of the creation: a folder that already exists is a
  // success, a plain file of that name gives an empty result.
  return boost::filesystem::is_directory(folder, error) ? folder : std::string();
}
