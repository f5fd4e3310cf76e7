#pragma once
// The registry stand-in: HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE trees with
// typed values, kept in one SQLite file and safe across processes.
//
// The file is $VYK_REGISTRY_FILE when set, else registry.sqlite3 in the "vyk"
// folder of the XDG configuration folder. HKEY_LOCAL_MACHINE refuses writes
// (ERROR_ACCESS_DENIED) while VYK_REGISTRY_MACHINE_READONLY is set to a value
// other than "0", standing in for a user without administrator rights.
// Key and value names compare without regard to ASCII case.
#include "platform/win/win_types.h"

#include <cstdint>
#include <string>
#include <vector>

struct HKEY__;
using HKEY = HKEY__*;
using REGSAM = DWORD;
using LSTATUS = LONG;

#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u)))

// Result codes of the registry beyond those of platform/win.
inline constexpr LONG ERROR_BADDB = 1009;
inline constexpr LONG ERROR_KEY_DELETED = 1018;

// Value types.
#define REG_NONE 0u
#define REG_SZ 1u
#define REG_EXPAND_SZ 2u
#define REG_BINARY 3u
#define REG_DWORD 4u

// Access rights.
#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_CREATE_SUB_KEY 0x0004u
#define KEY_ENUMERATE_SUB_KEYS 0x0008u
#define KEY_NOTIFY 0x0010u
#define KEY_CREATE_LINK 0x0020u
#define KEY_WOW64_64KEY 0x0100u
#define KEY_WOW64_32KEY 0x0200u
#ifndef DELETE
#define DELETE 0x00010000u
#endif
#ifndef READ_CONTROL
#define READ_CONTROL 0x00020000u
#endif
#ifndef WRITE_DAC
#define WRITE_DAC 0x00040000u
#endif
#ifndef WRITE_OWNER
#define WRITE_OWNER 0x00080000u
#endif
#define KEY_READ 0x00020019u
#define KEY_WRITE 0x00020006u
#define KEY_ALL_ACCESS 0x000F003Fu

// Options and dispositions of RegCreateKeyEx.
#define REG_OPTION_NON_VOLATILE 0u
#define REG_OPTION_VOLATILE 1u
#define REG_CREATED_NEW_KEY 1u
#define REG_OPENED_EXISTING_KEY 2u

// Names are narrow texts (ANSI code page). Last-write times are not kept:
// those arguments are left untouched.
LSTATUS RegOpenKeyEx(HKEY key, const char* subKey, DWORD options, REGSAM access, HKEY* result);
LSTATUS RegCreateKeyEx(HKEY key, const char* subKey, DWORD reserved, char* keyClass, DWORD options,
                       REGSAM access, void* security, HKEY* result, DWORD* disposition);
LSTATUS RegCloseKey(HKEY key);
LSTATUS RegDeleteKey(HKEY key, const char* subKey);
// Deletes the sub-key with all its sub-keys and values at once (no other
// process sees half a tree); a null or empty sub-key deletes the sub-keys
// and values of the key itself. ERROR_FILE_NOT_FOUND when the sub-key is
// absent, ERROR_KEY_DELETED for a handle of a deleted key, ERROR_ACCESS_DENIED
// on a read-only machine tree (rights of the handle are not checked, as for
// RegDeleteKey).
LSTATUS RegDeleteTree(HKEY key, const char* subKey);
LSTATUS RegQueryValueEx(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data,
                        DWORD* dataSize);
LSTATUS RegSetValueEx(HKEY key, const char* valueName, DWORD reserved, DWORD type, const BYTE* data,
                      DWORD dataSize);
LSTATUS RegDeleteValue(HKEY key, const char* valueName);
LSTATUS RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* nameLength, DWORD* reserved,
                     char* keyClass, DWORD* classLength, FILETIME* lastWriteTime);
LSTATUS RegEnumValue(HKEY key, DWORD index, char* valueName, DWORD* valueNameLength, DWORD* reserved,
                     DWORD* type, BYTE* data, DWORD* dataSize);
LSTATUS RegQueryInfoKey(HKEY key, char* keyClass, DWORD* classLength, DWORD* reserved, DWORD* subKeys,
                        DWORD* maxSubKeyLength, DWORD* maxClassLength, DWORD* values,
                        DWORD* maxValueNameLength, DWORD* maxValueLength, DWORD* securityDescriptor,
                        FILETIME* lastWriteTime);

namespace Vyk::registry {
// The file the calling process uses now (environment, then XDG default).
std::string StoreFilePath();
// Whether two handles stand for the same key of the same file.
bool SameKey(HKEY a, HKEY b);
// How the file the calling process uses now opens: not at all (missing
// folder rights, a damaged file: every call answers ERROR_BADDB), for
// reading only (a read-only file or folder: every change answers
// ERROR_ACCESS_DENIED), or for reading and writing.
enum class StoreAccess { Unreadable, ReadOnly, ReadWrite };
StoreAccess CurrentStoreAccess();
// A program's end step: brings the log of every file the calling process has
// open (SQLite keeps changes in "<file>-wal" beside it) into the file and
// syncs it, so that the file alone holds every value; the files stay open
// for threads that still use them. Waits a few seconds in all for the holds
// of other processes (a reader of an older snapshot, a writer); answers the
// files a hold kept from it. Such a file takes in nothing: the file alone
// stays whole with its values of before, the newest stay in the "-wal" file
// until a later end. The process's exit does it too, where closing the files
// would have been: after an end step only for the files the step took in and
// that changed since, in what is left of the step's wait.
std::vector<std::string> CheckpointFiles();
}  // namespace Vyk::registry
