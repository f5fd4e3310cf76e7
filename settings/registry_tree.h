#pragma once
// Whole-key operations on the suite's registry layout and a few fixed
// lookups. Paths are those of BuildRegistryKeyPath, below HKEY_CURRENT_USER
// unless a root is given; they do not carry a provider's "\Settings".
#include "platform/mfc/cstring.h"
#include "platform/registry/registry.h"

#include <string>

class ISettingsProvider;

// 0 on success, else the system error code; ERROR_BADKEY for an empty name.
LONG DeleteRegistryTree(HKEY root, const char* subKey);
void DeleteApplicationKey(const char* application, int product, int component);
bool DeleteApplicationValue(const char* application, const CString& section, const CString& valueName, int product,
                            int component);
bool RegistryKeyExists(const char* application, int product, int component);
// Copies the source provider's whole key into a sub-key name of the target's key.
bool CopyRegistrySettings(ISettingsProvider& source, ISettingsProvider& target, const CString& name);

// The shared library installation (product 9): data and program folders.
bool GetDataFolderMachine(CString& folder);
bool GetDataFolder(CString& folder);
bool SetDataFolder(const CString& folder);
bool GetProgramFolder(CString& folder);

// The "InstallDir" of the highest installed version v of product 10 with
// lowest <= v < limit (no upper bound for an empty limit). Throws
// std::logic_error for any other product.
std::string GetInstallDir(int product, const std::string& lowest, const std::string& limit);

bool ReadRegistryString(HKEY root, const CString& subKey, const CString& valueName, CString& value);
bool ReadRegistryValue(HKEY root, const CString& subKey, const CString& valueName, void* data, DWORD size);
