#pragma once
// Path texts in Windows form, as they come from the survey computer or from
// our own acquisition stand-in: "C:\data\old.GRD", "\\host\share\a.zkf",
// "/srv/share/a.zkf". Both "\" and "/" separate; a drive ("C:") or a network
// root ("\\host\share") is never split. Pure text functions: nothing here
// touches the file system (that goes through win::ToSystemPath or
// Vyk::to_system_path). The narrow and the wide forms answer alike. Unlike
// GetFolderFromPath and friends of core/file_functions.h, which count only
// "\", these serve paths of either form.
#include <cstddef>
#include <string>

namespace Vyk::WinPath {

// True for "\" and "/". Never fails.
bool IsSeparator(char16_t c);

// Length of the root that a parent never loses: "C:\" 3, "C:" 2, "\" or "/"
// 1, "\\host\share" up to the end of the share name; 0 for a relative path.
// Never fails.
std::size_t RootLength(const std::string& path);
std::size_t RootLength(const std::u16string& path);

// Position of the last separator, std::string::npos when there is none.
// Never fails.
std::size_t FindLastSeparator(const std::string& path);
std::size_t FindLastSeparator(const std::u16string& path);

// The text after the last separator and after the root; "" for a path that
// ends in a separator or is a root alone. Never fails.
std::string FileName(const std::string& path);
std::u16string FileName(const std::u16string& path);

// The path without its file name and the separators before it, the root kept
// whole ("C:\a" gives "C:\", "\\host\share\a" gives "\\host\share", "a"
// gives ""). Never fails.
std::string ParentPath(const std::string& path);
std::u16string ParentPath(const std::u16string& path);

// The file name's extension with its dot: from the last dot of the file
// name, "" when the name has none or its only dot is the first character
// (".profile", "..", "."). Never fails.
std::string Extension(const std::string& path);
std::u16string Extension(const std::u16string& path);

// The path with its extension (if any) replaced by extension, which carries
// its dot (".statgrid"); "" removes it. Never fails.
std::string ReplaceExtension(const std::string& path, const std::string& extension);
std::u16string ReplaceExtension(const std::u16string& path, const std::u16string& extension);

// folder, one separator and name: nothing is added when folder is empty or
// already ends in a separator (or is a bare drive "C:"); otherwise the
// separator is the one folder already uses ("/" when it holds "/" and no "\",
// else "\"). Never fails.
std::string Join(const std::string& folder, const std::string& name);
std::u16string Join(const std::u16string& folder, const std::u16string& name);

} // namespace Vyk::WinPath
