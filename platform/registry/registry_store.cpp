#include "platform/registry/registry_store.h"

#include "platform/win/never_destroyed.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <thread>

namespace Vyk::registry {
namespace {

const char* const kSchema =
    "CREATE TABLE IF NOT EXISTS keys("
    " id INTEGER PRIMARY KEY,"
    " parent INTEGER REFERENCES keys(id),"
    " name TEXT NOT NULL COLLATE NOCASE,"
    " UNIQUE(parent, name));"
    "CREATE TABLE IF NOT EXISTS reg_values("
    " key INTEGER NOT NULL REFERENCES keys(id),"
    " name TEXT NOT NULL COLLATE NOCASE,"
    " type INTEGER NOT NULL,"
    " data BLOB NOT NULL,"
    " UNIQUE(key, name));"
    "INSERT OR IGNORE INTO keys(id, parent, name) VALUES"
    " (1, NULL, 'HKEY_CURRENT_USER'), (2, NULL, 'HKEY_LOCAL_MACHINE');"
    // The highest key id ever handed out, so that a deleted key's id is never
    // given to a new key (an open handle of the deleted key would then read
    // and write the new one). Files made before it start from their highest id.
    // It holds one row. Earlier builds added a row at every open (an aggregate
    // answers a row whatever its WHERE says): keep the highest, and ignore the
    // rows such a build still running beside us would add.
    "CREATE TABLE IF NOT EXISTS key_sequence(last INTEGER NOT NULL);"
    "DELETE FROM key_sequence"
    " WHERE rowid <> (SELECT rowid FROM key_sequence ORDER BY last DESC LIMIT 1);"
    "INSERT INTO key_sequence(last) SELECT (SELECT coalesce(max(id), 2) FROM keys)"
    " WHERE NOT EXISTS (SELECT 1 FROM key_sequence);"
    "CREATE TRIGGER IF NOT EXISTS key_sequence_one_row BEFORE INSERT ON key_sequence"
    " WHEN EXISTS (SELECT 1 FROM key_sequence) BEGIN SELECT RAISE(IGNORE); END;";

constexpr int kBusyTimeoutMs = 30000;

bool IsBusy(int rc)
{
    return (rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED;
}

// One prepared statement; parameters are always bound, never pasted in.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
      // Preparing reads the schema, which may answer busy while another process writes.
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
      for (;;) {
          const int rc = db == nullptr ? SQLITE_ERROR : sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
          if (rc == SQLITE_OK)
              break;
          stmt_ = nullptr;
          if (!IsBusy(rc) || std::chrono::steady_clock::now() > until)
              break;
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return stmt_ != nullptr; }
  Statement& Bind(int index, std::int64_t v) {
    if (stmt_) sqlite3_bind_int64(stmt_, index, v);
    return *this;
  }
  Statement& Bind(int index, std::string_view text) {
    if (stmt_) sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& BindBlob(int index, const BYTE* data, DWORD size) {
    static const BYTE empty = 0;
    if (stmt_) sqlite3_bind_blob(stmt_, index, size ? data : &empty, static_cast<int>(size), SQLITE_TRANSIENT);
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE or an error code. A read outside a transaction
  // that answers busy (a writer of another process; SQLite gives such an
  // answer without its busy wait in some cases) waits for the writer as long
  // as the busy time-out, as a write does.
  int Step()
  {
      if (!stmt_)
          return SQLITE_ERROR;
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
      for (;;) {
          const int rc = sqlite3_step(stmt_);
          if (!IsBusy(rc) || !sqlite3_get_autocommit(sqlite3_db_handle(stmt_)) ||
              std::chrono::steady_clock::now() > until)
              return rc;
          sqlite3_reset(stmt_);
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
  }
  std::int64_t Int(int col) const { return sqlite3_column_int64(stmt_, col); }
  std::string Text(int col) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col))) : std::string();
  }
  std::vector<BYTE> Blob(int col) const {
    const auto* p = static_cast<const BYTE*>(sqlite3_column_blob(stmt_, col));
    const int n = sqlite3_column_bytes(stmt_, col);
    return p ? std::vector<BYTE>(p, p + n) : std::vector<BYTE>();
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// A checkpoint copies the log's pages into the file. One that a reader of an
// older snapshot stops halfway copies the pages that reader does not hinder
// and skips the others, and leaves the file alone with a table and its index
// from different moments (whole only with its log). So every checkpoint here
// copies the whole log or nothing: once its wait is over, the busy handler
// interrupts it, and SQLite looks at the interrupt before it writes a page.
struct CheckpointWait {
  sqlite3* db;
  std::chrono::steady_clock::time_point until;
};

int WaitOrInterrupt(void* arg, int) {
  auto* wait = static_cast<CheckpointWait*>(arg);
  if (std::chrono::steady_clock::now() < wait->until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return 1;
  }
  sqlite3_interrupt(wait->db);
  return 0;
}

// The log's pages into the file, synced; mode FULL, or TRUNCATE to empty the
// log too. Waits for other processes until `until`. True when the file
// holds the whole log; otherwise nothing was copied.
bool CopyWholeLog(sqlite3* db, int mode, std::chrono::steady_clock::time_point until) {
  CheckpointWait wait{db, until};
  sqlite3_busy_handler(db, WaitOrInterrupt, &wait);
  bool whole = false;
  for (;;) {
    int logFrames = -1;
    int copiedFrames = -1;
    const int rc = sqlite3_wal_checkpoint_v2(db, nullptr, mode, &logFrames, &copiedFrames);
    // Busy with every frame copied: a reader kept only the log's emptying from it.
    whole = rc == SQLITE_OK || (rc == SQLITE_BUSY && logFrames >= 0 && copiedFrames == logFrames);
    // Busy before it began: another process's checkpoint runs, which SQLite
    // does not wait for.
    if (whole || rc != SQLITE_BUSY || logFrames >= 0 || std::chrono::steady_clock::now() >= until) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  return whole;
}

// SQLite's own checkpoint once the log has grown this long.
constexpr int kAutoCheckpointFrames = 1000;

// In place of SQLite's automatic checkpoint, which copies what it can: the
// whole log or nothing, without waiting for anybody.
int CheckpointWithoutWaiting(void*, sqlite3* db, const char*, int frames) {
  if (frames >= kAutoCheckpointFrames) CopyWholeLog(db, SQLITE_CHECKPOINT_FULL, std::chrono::steady_clock::now());
  return SQLITE_OK;
}

// The busy timeout covers the waits SQLite knows of; a busy answer that comes
// anyway (SQLite gives one rather than risk a deadlock) is tried again until
// as long again has passed.
bool ExecRetrying(sqlite3* db, const char* sql) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
  for (;;) {
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return true;
    if (!IsBusy(rc))
        return false;
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// BEGIN IMMEDIATE takes the write lock at once (waiting up to the busy
// timeout), so two writers never deadlock upgrading a read lock.
class Transaction {
 public:
  explicit Transaction(sqlite3* db) : db_(db) {
    began_ = db_ && ExecRetrying(db_, "BEGIN IMMEDIATE");
  }
  ~Transaction() {
    if (began_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  bool began() const { return began_; }
  bool Commit() {
    if (!began_) return false;
    began_ = false;
    // A COMMIT that answers busy leaves the transaction open: try it again.
    if (ExecRetrying(db_, "COMMIT")) return true;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  }

 private:
  sqlite3* db_;
  bool began_ = false;
};

// A file path as the path of a file: URI, its reserved characters escaped.
std::string UriPath(const std::string& path) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string uri;
  for (const unsigned char c : std::filesystem::absolute(path).string()) {
    if (c == '%' || c == '?' || c == '#' || c < 0x20 || c >= 0x7F) {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    } else {
      uri += static_cast<char>(c);
    }
  }
  return uri;
}

// The stores of this process, by path.
struct StoreTable {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<Store>> stores;
  pid_t owner = getpid();
  // The end of the wait of the process's last CheckpointFiles (a program's
  // end step), when there was one.
  std::optional<std::chrono::steady_clock::time_point> endWaitUntil;

  // Under the mutex: a child made by fork starts with no stores; an
  // inherited connection must not be used or closed by it.
  void ForgetInherited() {
    if (owner == getpid()) return;
    for (auto& [name, store] : stores) store->Abandon();
    stores.clear();
    endWaitUntil.reset();
    owner = getpid();
  }
};

void CheckpointFilesAtExit();

// Never destroyed: a thread still running at exit may open a key. Where the
// table's end would have been, every file takes in its log, so that the file
// alone holds every value once the process has ended.
StoreTable& Stores() {
  static win::NeverDestroyed<StoreTable> table;
  static const bool checkpointedAtExit = std::atexit(CheckpointFilesAtExit) == 0;
  (void)checkpointedAtExit;
  return *table;
}

// An end waits once. After a program's end step (CheckpointFiles) the exit
// takes in only the files changed since, within what is left of that step's
// wait; a file the step had to leave out is not tried again, so that what
// the step said stays true. Without an end step every file, with a wait of
// its own.
void CheckpointFilesAtExit() {
  std::chrono::steady_clock::time_point until =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kCheckpointWaitMs);
  {
    StoreTable& table = Stores();
    std::lock_guard<std::mutex> lock(table.mutex);
    if (table.owner == getpid() && table.endWaitUntil) until = *table.endWaitUntil;
  }
  for (const auto& store : Store::OpenStores())
    if (store->AwaitsTakingIn()) store->TakeInLog(until);
}

}  // namespace

bool SplitKeyPath(std::string_view path, std::vector<std::string>& parts) {
  parts.clear();
  while (!path.empty()) {
    const auto pos = path.find('\\');
    const auto part = path.substr(0, pos);
    if (part.size() > kMaxKeyNameLength) return false;
    if (!part.empty()) parts.emplace_back(part);
    if (pos == std::string_view::npos) break;
    path.remove_prefix(pos + 1);
  }
  return true;
}

std::vector<std::shared_ptr<Store>> Store::OpenStores() {
  StoreTable& table = Stores();
  std::lock_guard<std::mutex> lock(table.mutex);
  // A child made by fork that opened no file of its own has none; the
  // parent's stay as they are, theirs to use.
  if (table.owner != getpid()) return {};
  std::vector<std::shared_ptr<Store>> open;
  for (const auto& [path, store] : table.stores)
    if (store && store->IsOpen()) open.push_back(store);
  return open;
}

std::vector<std::string> CheckpointFiles() {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCheckpointWaitMs);
  {
    StoreTable& table = Stores();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.ForgetInherited();
    table.endWaitUntil = until;
  }
  std::vector<std::string> incomplete;
  for (const auto& store : Store::OpenStores())
    if (!store->TakeInLog(until)) incomplete.push_back(store->Path());
  return incomplete;
}

bool Store::TakeInLog(std::chrono::steady_clock::time_point until) {
  std::lock_guard<std::mutex> lock(mutex_);
  log_ = Log::TakenIn;
  // A read-only connection wrote nothing into the log.
  if (!db_ || readOnly_) return true;
  if (!CopyWholeLog(db_, SQLITE_CHECKPOINT_FULL, until)) {
    log_ = Log::LeftOut;
    return false;
  }
  // Emptying the log waits for nobody: a reader of the newest snapshot keeps
  // only that from it, the file being whole.
  CopyWholeLog(db_, SQLITE_CHECKPOINT_TRUNCATE, std::chrono::steady_clock::now());
  return true;
}

bool Store::AwaitsTakingIn() {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_ == Log::Changed;
}

std::shared_ptr<Store> Store::For(const std::string& path) {
  StoreTable& table = Stores();
  std::lock_guard<std::mutex> lock(table.mutex);
  table.ForgetInherited();
  auto& store = table.stores[path];
  // One that failed to open is tried again: the file may be there by now.
  if (!store || !store->IsOpen())
      store = std::make_shared<Store>(path);
  return store;
}

Store::Store(const std::string& path) : path_(path) {
  opened_ = OpenWritable(path) || OpenReadOnly(path);
}

// A file read-only at the first open (its mode or its folder's) may have been
// made writable since: a change then opens it writable again, rather than
// being refused for the life of the process.
bool Store::Writable() {
  if (log_ == Log::TakenIn) log_ = Log::Changed;
  if (!readOnly_) return true;
  const auto folder = std::filesystem::absolute(path_).parent_path();
  if (::access(path_.c_str(), W_OK) != 0 || ::access(folder.c_str(), W_OK) != 0) return false;
  // SQLite made the WAL files of the read-only connection with the file's
  // mode of then: give them its mode of now, or the new connection could
  // only read them.
  struct stat file {};
  if (::stat(path_.c_str(), &file) != 0) return false;
  for (const char* suffix : {"-wal", "-shm"}) {
    const std::string companion = path_ + suffix;
    if (::access(companion.c_str(), F_OK) == 0 && ::access(companion.c_str(), W_OK) != 0 &&
        ::chmod(companion.c_str(), file.st_mode & 0777) != 0)
      return false;
  }
  // The read-only connection goes first: SQLite shares one view of the WAL
  // index among a process's connections to a file, and its view is read-only.
  sqlite3_close(db_);
  db_ = nullptr;
  if (OpenWritable(path_)) {
    readOnly_ = false;
    return true;
  }
  OpenReadOnly(path_);
  return false;
}

bool Store::OpenWritable(const std::string& path) {
  std::error_code ec;
  const auto parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    sqlite3_wal_hook(db_, CheckpointWithoutWaiting, nullptr);
    if (ExecRetrying(db_, "PRAGMA journal_mode=WAL") && ExecRetrying(db_, "PRAGMA synchronous=NORMAL") &&
        ExecRetrying(db_, "BEGIN IMMEDIATE") && ExecRetrying(db_, kSchema) && ExecRetrying(db_, "COMMIT"))
      return true;
  }
  sqlite3_close(db_);
  db_ = nullptr;
  return false;
}

// A file the process may read but not write (or in a folder it may not
// write): read-only, with no schema work. A WAL file needs its shared-memory
// file beside it; where that cannot be made, nobody can write the file
// through SQLite either, so it is read as unchanging.
bool Store::OpenReadOnly(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  for (const char* options : {"mode=ro", "mode=ro&immutable=1"}) {
    const std::string uri = "file:" + UriPath(path) + "?" + options;
    if (sqlite3_open_v2(uri.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr) ==
        SQLITE_OK) {
      sqlite3_busy_timeout(db_, kBusyTimeoutMs);
      Statement probe(db_, "SELECT count(*) FROM keys");
      if (probe.Step() == SQLITE_ROW) {
        readOnly_ = true;
        return true;
      }
    }
    sqlite3_close(db_);
    db_ = nullptr;
  }
  return false;
}

Store::~Store() {
  if (db_) sqlite3_close(db_);
}

bool Store::KeyExists(KeyId key) {
  Statement st(db_, "SELECT 1 FROM keys WHERE id = ?");
  return st.Bind(1, key).Step() == SQLITE_ROW;
}

LSTATUS Store::MissingOrDeleted(KeyId key) {
  return KeyExists(key) ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
}

LSTATUS Store::Resolve(KeyId parent, const std::vector<std::string>& parts, KeyId& id) {
  if (!KeyExists(parent)) return ERROR_KEY_DELETED;
  id = parent;
  for (const auto& part : parts) {
    Statement st(db_, "SELECT id FROM keys WHERE parent = ? AND name = ?");
    const int rc = st.Bind(1, id).Bind(2, part).Step();
    if (rc == SQLITE_DONE) return ERROR_FILE_NOT_FOUND;
    if (rc != SQLITE_ROW) return ERROR_CANTREAD;
    id = st.Int(0);
  }
  return ERROR_SUCCESS;
}

LSTATUS Store::OpenKey(KeyId parent, std::string_view subKey, KeyId& id) {
  std::vector<std::string> parts;
  if (!SplitKeyPath(subKey, parts)) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!db_) return ERROR_BADDB;
  return Resolve(parent, parts, id);
}

LSTATUS Store::CreateKey(KeyId parent, std::string_view subKey, KeyId& id, bool& created) {
  std::vector<std::string> parts;
  if (!SplitKeyPath(subKey, parts)) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!db_) return ERROR_BADDB;
  if (!Writable()) return ERROR_ACCESS_DENIED;
  Transaction tx(db_);
  if (!tx.began()) return ERROR_CANTWRITE;
  if (!KeyExists(parent)) return ERROR_KEY_DELETED;
  created = false;
  id = parent;
  for (const auto& part : parts) {
    Statement find(db_, "SELECT id FROM keys WHERE parent = ? AND name = ?");
    const int rc = find.Bind(1, id).Bind(2, part).Step();
    if (rc == SQLITE_ROW) {
      id = find.Int(0);
      continue;
    }
    if (rc != SQLITE_DONE) return ERROR_CANTWRITE;
    // A program of an older build may have inserted keys past the sequence.
    Statement next(db_,
                   "UPDATE key_sequence SET last = max(last, (SELECT coalesce(max(id), 0) FROM keys)) + 1"
                   " RETURNING last");
    if (next.Step() != SQLITE_ROW) return ERROR_CANTWRITE;
    const KeyId newId = next.Int(0);
    if (next.Step() != SQLITE_DONE) return ERROR_CANTWRITE;
    Statement insert(db_, "INSERT INTO keys(id, parent, name) VALUES(?, ?, ?)");
    if (insert.Bind(1, newId).Bind(2, id).Bind(3, part).Step() != SQLITE_DONE) return ERROR_CANTWRITE;
    id = newId;
    created = true;
  }
  return tx.Commit() ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

LSTATUS Store::DeleteKey(KeyId parent, std::string_view subKey) {
  std::vector<std::string> parts;
  if (!SplitKeyPath(subKey, parts)) return ERROR_INVALID_PARAMETER;
  if (parts.empty()) return ERROR_BADKEY;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!db_) return ERROR_BADDB;
  if (!Writable()) return ERROR_ACCESS_DENIED;
  Transaction tx(db_);
  if (!tx.began()) return ERROR_CANTWRITE;
  KeyId id = 0;
  if (const auto rc = Resolve(parent, parts, id); rc != ERROR_SUCCESS) return rc;
  Statement children(db_, "SELECT 1 FROM keys WHERE parent = ? LIMIT 1");
  // As on Windows, a key with sub-keys is not deleted.
  if (children.Bind(1, id).Step() == SQLITE_ROW) return ERROR_ACCESS_DENIED;
  Statement values(db_, "DELETE FROM reg_values WHERE key = ?");
  Statement key(db_, "DELETE FROM keys WHERE id = ?");
  if (values.Bind(1, id).Step() != SQLITE_DONE || key.Bind(1, id).Step() != SQLITE_DONE) return ERROR_CANTWRITE;
  return tx.Commit() ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

LSTATUS Store::DeleteTree(KeyId parent, std::string_view subKey) {
  std::vector<std::string> parts;
  if (!SplitKeyPath(subKey, parts)) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!db_) return ERROR_BADDB;
  if (!Writable()) return ERROR_ACCESS_DENIED;
  Transaction tx(db_);
  if (!tx.began()) return ERROR_CANTWRITE;
  KeyId id = 0;
  if (const auto rc = Resolve(parent, parts, id); rc != ERROR_SUCCESS) return rc;
  const char* const tree =
      "WITH RECURSIVE tree(id) AS (SELECT ? UNION ALL SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id) ";
  // Without a sub-key the key itself stays and loses its sub-keys and values.
  const std::string values = std::string(tree) + "DELETE FROM reg_values WHERE key IN tree";
  const std::string keys = std::string(tree) + "DELETE FROM keys WHERE id IN tree AND (? OR id <> ?)";
  Statement deleteValues(db_, values.c_str());
  Statement deleteKeys(db_, keys.c_str());
  if (deleteValues.Bind(1, id).Step() != SQLITE_DONE ||
      deleteKeys.Bind(1, id).Bind(2, static_cast<std::int64_t>(!parts.empty())).Bind(3, id).Step() != SQLITE_DONE)
    return ERROR_CANTWRITE;
  return tx.Commit() ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

LSTATUS Store::QueryValue(KeyId key, std::string_view name, Value& value) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!db_) return ERROR_BADDB;
  Statement st(db_, "SELECT type, data FROM reg_values WHERE key = ? AND name = ?");
  const int rc = st.Bind(1, key).Bind(2, name).Step();
  if (rc == SQLITE_DONE) return MissingOrDeleted(key);
  if (rc != SQLITE_ROW) return ERROR_CANTREAD;
  value.type = static_cast<DWORD>(st.Int(0));
  value.data = st.Blob(1);
  return ERROR_SUCCESS;
}

LSTATUS Store::SetValue(KeyId key, std::string_view name, DWORD type, const BYTE* data, DWORD size) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!db_) return ERROR_BADDB;
  if (!Writable()) return ERROR_ACCESS_DENIED;
  Transaction tx(db_);
  if (!tx.began()) return ERROR_CANTWRITE;
  if (!KeyExists(key)) return ERROR_KEY_DELETED;
  Statement st(db_,
               "INSERT INTO reg_values(key, name, type, data) VALUES(?, ?, ?, ?)"
               " ON CONFLICT(key, name) DO UPDATE SET type = excluded.type, data = excluded.data");
  if (st.Bind(1, key).Bind(2, name).Bind(3, type).BindBlob(4, data, size).Step() != SQLITE_DONE)
    return ERROR_CANTWRITE;
  return tx.Commit() ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

LSTATUS Store::DeleteValue(KeyId key, std::string_view name) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!db_) return ERROR_BADDB;
  if (!Writable()) return ERROR_ACCESS_DENIED;
  Transaction tx(db_);
  if (!tx.began()) return ERROR_CANTWRITE;
  Statement st(db_, "DELETE FROM reg_values WHERE key = ? AND name = ?");
  if (st.Bind(1, key).Bind(2, name).Step() != SQLITE_DONE) return ERROR_CANTWRITE;
  if (sqlite3_changes(db_) == 0) return MissingOrDeleted(key);
  return tx.Commit() ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

LSTATUS Store::EnumKey(KeyId key, DWORD index, std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!db_) return ERROR_BADDB;
  Statement st(db_, "SELECT name FROM keys WHERE parent = ? ORDER BY name LIMIT 1 OFFSET ?");
  const int rc = st.Bind(1, key).Bind(2, static_cast<std::int64_t>(index)).Step();
  if (rc == SQLITE_DONE) return KeyExists(key) ? ERROR_NO_MORE_ITEMS : ERROR_KEY_DELETED;
  if (rc != SQLITE_ROW) return ERROR_CANTREAD;
  name = st.Text(0);
  return ERROR_SUCCESS;
}

LSTATUS Store::EnumValue(KeyId key, DWORD index, std::string& name, Value& value) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!db_) return ERROR_BADDB;
  // Values come in the order they were first written, as on Windows.
  Statement st(db_, "SELECT name, type, data FROM reg_values WHERE key = ? ORDER BY rowid LIMIT 1 OFFSET ?");
  const int rc = st.Bind(1, key).Bind(2, static_cast<std::int64_t>(index)).Step();
  if (rc == SQLITE_DONE) return KeyExists(key) ? ERROR_NO_MORE_ITEMS : ERROR_KEY_DELETED;
  if (rc != SQLITE_ROW) return ERROR_CANTREAD;
  name = st.Text(0);
  value.type = static_cast<DWORD>(st.Int(1));
  value.data = st.Blob(2);
  return ERROR_SUCCESS;
}

LSTATUS Store::QueryInfo(KeyId key, KeyInfo& info) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!db_) return ERROR_BADDB;
  if (!KeyExists(key)) return ERROR_KEY_DELETED;
  Statement keys(db_, "SELECT count(*), coalesce(max(length(CAST(name AS BLOB))), 0) FROM keys WHERE parent = ?");
  Statement values(db_,
                   "SELECT count(*), coalesce(max(length(CAST(name AS BLOB))), 0),"
                   " coalesce(max(length(data)), 0) FROM reg_values WHERE key = ?");
  if (keys.Bind(1, key).Step() != SQLITE_ROW || values.Bind(1, key).Step() != SQLITE_ROW) return ERROR_CANTREAD;
  info.subKeys = static_cast<DWORD>(keys.Int(0));
  info.maxSubKeyLength = static_cast<DWORD>(keys.Int(1));
  info.values = static_cast<DWORD>(values.Int(0));
  info.maxValueNameLength = static_cast<DWORD>(values.Int(1));
  info.maxValueLength = static_cast<DWORD>(values.Int(2));
  return ERROR_SUCCESS;
}

}  // namespace Vyk::registry
