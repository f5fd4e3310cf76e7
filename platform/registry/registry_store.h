#pragma once
// The SQLite file behind the registry functions. One connection per file and
// process, guarded by a mutex; every change runs in one IMMEDIATE transaction.
#include "platform/registry/registry.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace Vyk::registry {

using KeyId = std::int64_t;
constexpr KeyId kCurrentUserRoot = 1;
constexpr KeyId kLocalMachineRoot = 2;
constexpr std::size_t kMaxKeyNameLength = 255;
constexpr std::size_t kMaxValueNameLength = 16383;
// How long an end waits in all for the holds of other processes before it
// leaves the log out of the file and says so.
constexpr int kCheckpointWaitMs = 5000;

struct Value {
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

struct KeyInfo {
  DWORD subKeys = 0;
  DWORD maxSubKeyLength = 0;
  DWORD values = 0;
  DWORD maxValueNameLength = 0;
  DWORD maxValueLength = 0;
};

class Store {
 public:
  // The store of that file for the calling process; a child made by fork
  // gets a connection of its own rather than its parent's.
  static std::shared_ptr<Store> For(const std::string& path);

  explicit Store(const std::string& path);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  LSTATUS OpenKey(KeyId parent, std::string_view subKey, KeyId& id);
  LSTATUS CreateKey(KeyId parent, std::string_view subKey, KeyId& id, bool& created);
  LSTATUS DeleteKey(KeyId parent, std::string_view subKey);
  // The key with every sub-key and value below it, in one transaction; an
  // empty sub-key empties the parent itself.
  LSTATUS DeleteTree(KeyId parent, std::string_view subKey);
  LSTATUS QueryValue(KeyId key, std::string_view name, Value& value);
  LSTATUS SetValue(KeyId key, std::string_view name, DWORD type, const BYTE* data, DWORD size);
  LSTATUS DeleteValue(KeyId key, std::string_view name);
  LSTATUS EnumKey(KeyId key, DWORD index, std::string& name);
  LSTATUS EnumValue(KeyId key, DWORD index, std::string& name, Value& value);
  LSTATUS QueryInfo(KeyId key, KeyInfo& info);

  // False when the file would not open (every call then answers ERROR_BADDB).
  bool IsOpen() const { return opened_; }
  // True when the file could be opened for reading only (a read-only file or
  // folder); a change then answers ERROR_ACCESS_DENIED, unless the file and
  // its folder have become writable, when it is opened writable again.
  bool IsReadOnly() const { return readOnly_; }
  // Leaves the connection open and unused: it belongs to the parent process.
  void Abandon() { db_ = nullptr; }
  // Brings the whole write-ahead log into the file and syncs it, the
  // connection staying open; waits for the holds of other processes until
  // `until`. False when a hold outlasted that: then nothing was copied, and
  // the file alone stays whole, as it was before the log.
  bool TakeInLog(std::chrono::steady_clock::time_point until);
  // True while the log may hold a change of this process that no TakeInLog
  // has seen, unless the last TakeInLog had to leave the log out.
  bool AwaitsTakingIn();
  const std::string& Path() const { return path_; }

  // Every store of the calling process that opened.
  static std::vector<std::shared_ptr<Store>> OpenStores();

 private:
  bool OpenWritable(const std::string& path);
  // Under the mutex: true when changes can be made, reopening a read-only
  // file writable when it has become so.
  bool Writable();
  bool OpenReadOnly(const std::string& path);
  bool KeyExists(KeyId key);
  LSTATUS Resolve(KeyId parent, const std::vector<std::string>& parts, KeyId& id);
  LSTATUS MissingOrDeleted(KeyId key);

  std::mutex mutex_;
  const std::string path_;
  sqlite3* db_ = nullptr;
  bool opened_ = false;                // set once by the constructor
  std::atomic<bool> readOnly_{false}; // cleared when the file becomes writable
  // Under the mutex: what the log holds of this process's changes (the
  // opening's schema work counts as one). A change makes a taken-in log
  // Changed again; one that was left out stays so.
  enum class Log { Changed, TakenIn, LeftOut };
  Log log_ = Log::Changed;
};

// Splits a key path at backslashes, skipping empty parts; false when a part is too long.
bool SplitKeyPath(std::string_view path, std::vector<std::string>& parts);

}  // namespace Vyk::registry
