/*
 * Implements the Reg* calls on top of Store, which keeps keys and values in a SQLite file. Lookup
 * turns a handle into a private copy of its record, the call checks rights on that copy where it
 * needs them, and Store::For finds the store that does the work. OpenOrCreate makes the handles,
 * and one table shared by all threads owns them until RegCloseKey. The predefined roots follow the
 * environment at each call, while an opened key keeps the file and rights it was opened with.
 */
#include "platform/registry/registry.h"

#include "platform/registry/registry_store.h"
#include "platform/win/never_destroyed.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

// An open key: the file it lives in, its row and the rights it was opened with.
struct HKEY__ {
  // Kept per handle, so that a change of the environment does not move an open key to another
  // file.
  std::string file;
  // Row id in the store. The row can be deleted while the handle is open; ids are not given out
  // again, so later calls answer ERROR_KEY_DELETED.
  Vyk::registry::KeyId id = 0;
  REGSAM access = 0;
  // Copied from parent to sub-key, so that a key at any depth below HKEY_LOCAL_MACHINE obeys the
  // read-only switch.
  bool machine = false;
};

namespace Vyk::registry {

// An empty variable counts as unset, and a relative XDG_CONFIG_HOME is passed over. With
// HOME=/home/u alone the result is /home/u/.config/vyk/registry.sqlite3; with none of them it lies
// under the working directory.
std::string StoreFilePath() {
  if (const char* file = std::getenv("VYK_REGISTRY_FILE"); file && *file) return file;
  std::string config;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
    config = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    config = std::string(home) + "/.config";
  } else {
    config = ".";
  }
  return config + "/vyk/registry.sqlite3";
}

}  // namespace Vyk::registry

namespace {

using Vyk::registry::KeyId;
using Vyk::registry::Store;

// READ_CONTROL is left out although KEY_WRITE holds it: KEY_READ holds it too, and a plain read
// must still pass on a read-only machine tree.
constexpr REGSAM kWriteRights =
    KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC | WRITE_OWNER;

bool MachineReadOnly() {
  const char* v = std::getenv("VYK_REGISTRY_MACHINE_READONLY");
  // Only an empty value or exactly "0" leaves the switch off; "false" turns it on.
  return v && *v && std::strcmp(v, "0") != 0;
}

// Handles this process opened; anything else passed in is refused, not followed.
class HandleTable {
 public:
  // The address of the heap copy is the handle; the table owns it until Remove.
  HKEY Add(HKEY__ key) {
    auto* handle = new HKEY__(std::move(key));
    std::lock_guard<std::mutex> lock(mutex_);
    handles_.insert(handle);
    return handle;
  }
  bool Remove(HKEY key) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Erasing and deleting under one lock makes a second close of the same handle find nothing,
    // rather than free it twice.
    if (handles_.erase(key) == 0) return false;
    delete key;
    return true;
  }
  bool Find(HKEY key, HKEY__& copy) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (handles_.count(key) == 0) return false;
    // The pointer is followed only once the set knows it, and copied under the lock, so the caller
    // can go on while another thread closes the handle.
    copy = *key;
    return true;
  }

 private:
  std::mutex mutex_;
  std::unordered_set<HKEY__*> handles_;
};

// Never destroyed: a thread still running at exit may open or close a key.
HandleTable& Handles() {
  static win::NeverDestroyed<HandleTable> table;
  return *table;
}

// The key behind a handle, with the predefined roots resolved against the current file.
bool Lookup(HKEY key, HKEY__& out) {
  // The roots are fixed numbers cast to pointers, not addresses, so they are settled before
  // anything could follow them.
  if (key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE) {
    out.machine = key == HKEY_LOCAL_MACHINE;
    out.file = Vyk::registry::StoreFilePath();
    out.id = out.machine ? Vyk::registry::kLocalMachineRoot : Vyk::registry::kCurrentUserRoot;
    out.access = (out.machine && MachineReadOnly()) ? (KEY_READ & ~kWriteRights) : KEY_ALL_ACCESS;
    return true;
  }
  return key != nullptr && Handles().Find(key, out);
}

// True when any bit of right is held, so pass one right at a time, as the callers here do.
bool Allowed(const HKEY__& key, REGSAM right) { return (key.access & right) != 0; }

// A string_view must not be built from null. The empty name stands for the unnamed value or, when
// opening, for the key itself.
std::string_view NameOf(const char* name) { return name ? std::string_view(name) : std::string_view(); }

// Copies a name into a caller's buffer of *length characters (terminator included).
LSTATUS CopyName(const std::string& name, char* buffer, DWORD* length) {
  if (buffer == nullptr || length == nullptr) return ERROR_INVALID_PARAMETER;
  // A name of 3 characters needs *length of at least 4 and sets it to 3. When the buffer is too
  // small, *length stays as it was and does not tell the size needed.
  if (name.size() + 1 > *length) return ERROR_MORE_DATA;
  std::memcpy(buffer, name.data(), name.size());
  buffer[name.size()] = '\0';
  *length = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

// Fills the caller's type and data as RegQueryValueEx does: a null buffer asks for the size.
LSTATUS CopyData(const Vyk::registry::Value& value, DWORD* type, BYTE* data, DWORD* size) {
  if (type) *type = value.type;
  if (data && size == nullptr) return ERROR_INVALID_PARAMETER;
  if (size == nullptr) return ERROR_SUCCESS;
  const auto needed = static_cast<DWORD>(value.data.size());
  // With 10 bytes stored and room for 4, nothing is copied and *size becomes 10. The type has been
  // written by then.
  if (data && needed > *size) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  if (data && needed) std::memcpy(data, value.data.data(), needed);
  *size = needed;
  return ERROR_SUCCESS;
}

LSTATUS OpenOrCreate(HKEY key, const char* subKey, REGSAM access, HKEY* result, DWORD* disposition,
                     bool create) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  HKEY__ parent;
  if (!Lookup(key, parent)) return ERROR_INVALID_HANDLE;
  // Both WOW64 views share one tree here, so the bits that choose between them are dropped before
  // the rights are kept.
  access &= ~(KEY_WOW64_32KEY | KEY_WOW64_64KEY);
  // Refused even when the key exists: KEY_ALL_ACCESS fails here while KEY_READ passes.
  if (parent.machine && MachineReadOnly() && (access & kWriteRights)) return ERROR_ACCESS_DENIED;
  auto store = Store::For(parent.file);
  HKEY__ opened{parent.file, 0, access, parent.machine};
  bool created = false;
  // Opening is tried first, so that an existing key needs neither the create right nor a write
  // transaction. CreateKey looks again inside its transaction, so a key another process makes in
  // between is opened, with created left false.
  LSTATUS rc = store->OpenKey(parent.id, NameOf(subKey), opened.id);
  if (rc == ERROR_FILE_NOT_FOUND && create) {
    // Making a new sub-key needs that right on the parent; opening one does not.
    if (!Allowed(parent, KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
    rc = store->CreateKey(parent.id, NameOf(subKey), opened.id, created);
  }
  // No handle exists yet, so an error leaves *result null and nothing to close.
  if (rc != ERROR_SUCCESS) return rc;
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *result = Handles().Add(std::move(opened));
  return ERROR_SUCCESS;
}

}  // namespace

bool Vyk::registry::SameKey(HKEY a, HKEY b) {
  HKEY__ ka, kb;
  // Ids are counted per file, and the roots have the same ids in each, so the file must match too.
  // Paths compare as text, and a handle that Lookup refuses equals nothing, not even itself.
  return Lookup(a, ka) && Lookup(b, kb) && ka.id == kb.id && ka.file == kb.file;
}

Vyk::registry::StoreAccess Vyk::registry::CurrentStoreAccess() {
  // Store::For tries a file that failed to open again, so the answer can change from call to call.
  const auto store = Store::For(StoreFilePath());
  if (!store->IsOpen()) return StoreAccess::Unreadable;
  return store->IsReadOnly() ? StoreAccess::ReadOnly : StoreAccess::ReadWrite;
}

LSTATUS RegOpenKeyEx(HKEY key, const char* subKey, DWORD, REGSAM access, HKEY* result) {
  return OpenOrCreate(key, subKey, access, result, nullptr, false);
}

// Class, options and security are ignored: a key asked for as REG_OPTION_VOLATILE is stored like
// any other.
LSTATUS RegCreateKeyEx(HKEY key, const char* subKey, DWORD, char*, DWORD, REGSAM access, void*, HKEY* result,
                       DWORD* disposition) {
  return OpenOrCreate(key, subKey, access, result, disposition, true);
}

LSTATUS RegCloseKey(HKEY key) {
  if (key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE) return ERROR_SUCCESS;
  return Handles().Remove(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS RegDeleteKey(HKEY key, const char* subKey) {
  HKEY__ parent;
  if (!Lookup(key, parent)) return ERROR_INVALID_HANDLE;
  // Asks the environment now, so a handle opened with write rights before the switch was set is
  // refused as well.
  if (parent.machine && MachineReadOnly()) return ERROR_ACCESS_DENIED;
  return Store::For(parent.file)->DeleteKey(parent.id, NameOf(subKey));
}

LSTATUS RegDeleteTree(HKEY key, const char* subKey) {
  HKEY__ parent;
  if (!Lookup(key, parent)) return ERROR_INVALID_HANDLE;
  if (parent.machine && MachineReadOnly()) return ERROR_ACCESS_DENIED;
  return Store::For(parent.file)->DeleteTree(parent.id, NameOf(subKey));
}

LSTATUS RegQueryValueEx(HKEY key, const char* valueName, DWORD*, DWORD* type, BYTE* data, DWORD* dataSize) {
  HKEY__ k;
  if (!Lookup(key, k)) return ERROR_INVALID_HANDLE;
  if (!Allowed(k, KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  Vyk::registry::Value value;
  // Asking for the size and fetching the data are separate reads; a value that grew in between
  // answers ERROR_MORE_DATA, so callers must be ready to ask again.
  const LSTATUS rc = Store::For(k.file)->QueryValue(k.id, NameOf(valueName), value);
  return rc == ERROR_SUCCESS ? CopyData(value, type, data, dataSize) : rc;
}

LSTATUS RegSetValueEx(HKEY key, const char* valueName, DWORD, DWORD type, const BYTE* data, DWORD dataSize) {
  HKEY__ k;
  if (!Lookup(key, k)) return ERROR_INVALID_HANDLE;
  if (!Allowed(k, KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  // Null data with size 0 passes and stores an empty value.
  if (data == nullptr && dataSize != 0) return ERROR_INVALID_PARAMETER;
  if (NameOf(valueName).size() > Vyk::registry::kMaxValueNameLength) return ERROR_INVALID_PARAMETER;
  return Store::For(k.file)->SetValue(k.id, NameOf(valueName), type, data, dataSize);
}

LSTATUS RegDeleteValue(HKEY key, const char* valueName) {
  HKEY__ k;
  if (!Lookup(key, k)) return ERROR_INVALID_HANDLE;
  if (!Allowed(k, KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  return Store::For(k.file)->DeleteValue(k.id, NameOf(valueName));
}

LSTATUS RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* nameLength, DWORD*, char* keyClass,
                     DWORD* classLength, FILETIME*) {
  HKEY__ k;
  if (!Lookup(key, k)) return ERROR_INVALID_HANDLE;
  if (!Allowed(k, KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
  std::string found;
  // The index is a position in name order at this moment. With keys a, b and c, deleting a after
  // reading index 0 moves b to 0, so index 1 then gives c and b is missed.
  if (const LSTATUS rc = Store::For(k.file)->EnumKey(k.id, index, found); rc != ERROR_SUCCESS) return rc;
  // Keys carry no class text.
  if (keyClass && classLength && *classLength) keyClass[0] = '\0';
  if (classLength) *classLength = 0;
  return CopyName(found, name, nameLength);
}

LSTATUS RegEnumValue(HKEY key, DWORD index, char* valueName, DWORD* valueNameLength, DWORD*, DWORD* type,
                     BYTE* data, DWORD* dataSize) {
  HKEY__ k;
  if (!Lookup(key, k)) return ERROR_INVALID_HANDLE;
  if (!Allowed(k, KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  std::string found;
  Vyk::registry::Value value;
  if (const LSTATUS rc = Store::For(k.file)->EnumValue(k.id, index, found, value); rc != ERROR_SUCCESS) return rc;
  // The name goes out before the data, so a data buffer that is too small still changes
  // *valueNameLength. For "Path" a length of 5 becomes 4, and a retry must set it back to 5 or the
  // name no longer fits.
  if (const LSTATUS rc = CopyName(found, valueName, valueNameLength); rc != ERROR_SUCCESS) return rc;
  return CopyData(value, type, data, dataSize);
}

LSTATUS RegQueryInfoKey(HKEY key, char* keyClass, DWORD* classLength, DWORD*, DWORD* subKeys,
                        DWORD* maxSubKeyLength, DWORD* maxClassLength, DWORD* values, DWORD* maxValueNameLength,
                        DWORD* maxValueLength, DWORD* securityDescriptor, FILETIME*) {
  HKEY__ k;
  if (!Lookup(key, k)) return ERROR_INVALID_HANDLE;
  if (!Allowed(k, KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  Vyk::registry::KeyInfo info;
  if (const LSTATUS rc = Store::For(k.file)->QueryInfo(k.id, info); rc != ERROR_SUCCESS) return rc;
  if (keyClass && classLength && *classLength) keyClass[0] = '\0';
  if (classLength) *classLength = 0;
  if (subKeys) *subKeys = info.subKeys;
  // Name lengths are in bytes without the terminator, so a buffer for CopyName needs one more.
  if (maxSubKeyLength) *maxSubKeyLength = info.maxSubKeyLength;
  if (maxClassLength) *maxClassLength = 0;
  if (values) *values = info.values;
  if (maxValueNameLength) *maxValueNameLength = info.maxValueNameLength;
  if (maxValueLength) *maxValueLength = info.maxValueLength;
  if (securityDescriptor) *securityDescriptor = 0;
  return ERROR_SUCCESS;
}
