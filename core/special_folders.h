#pragma once
// The shell's special folders (CSIDL numbers) on Linux. Folders of the user
// follow the XDG variables; folders shared by the whole computer live below
// one data root, VYK_DATA_ROOT (default $XDG_DATA_HOME/vyk, else
// ~/.local/share/vyk), so that tests and installations can move them:
//   common documents          <root>/public-documents
//   common program files      <root>/common-files (both 32- and 64-bit views)
//   program files             <root>/program-files
//   common application data   <root>/program-data
//   documents                 $XDG_DOCUMENTS_DIR, else ~/Documents
//   desktop                   $XDG_DESKTOP_DIR, else ~/Desktop
//   local application data    $LOCALAPPDATA, else $XDG_DATA_HOME, else ~/.local/share
//   application data          $XDG_CONFIG_HOME, else ~/.config
#include <string>

inline constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
inline constexpr int CSIDL_PERSONAL = 0x0005;
inline constexpr int CSIDL_APPDATA = 0x001a;
inline constexpr int CSIDL_LOCAL_APPDATA = 0x001c;
inline constexpr int CSIDL_COMMON_APPDATA = 0x0023;
inline constexpr int CSIDL_PROGRAM_FILES = 0x0026;
inline constexpr int CSIDL_PROGRAM_FILES_COMMON = 0x002b;
inline constexpr int CSIDL_PROGRAM_FILESX86 = 0x002a;
inline constexpr int CSIDL_PROGRAM_FILES_COMMONX86 = 0x002c;
inline constexpr int CSIDL_COMMON_DOCUMENTS = 0x002e;
inline constexpr int CSIDL_FLAG_CREATE = 0x8000;

// The folder as a file-system path (UTF-8, "/"); empty for an unknown number or
// when no home folder is known. With CSIDL_FLAG_CREATE a missing folder is
// created with its parents; empty when that fails.
std::string GetShellFolderPath(int csidl);

// The user's local application data, the one answer for every caller (special
// folders, crash logs, the logger's default file): $LOCALAPPDATA when set, so
// that tests and installations can move it, else $XDG_DATA_HOME, else
// ~/.local/share. A system path without a trailing "/"; empty when none of the
// variables nor HOME is set.
std::string GetLocalAppDataPath();
