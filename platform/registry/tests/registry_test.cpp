#include "platform/registry/registry.h"
#include "platform/registry/tests/file_alone.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Every test gets its own registry file, removed afterwards.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() /
           ("vyk-registry-" + std::to_string(getpid()) + "-" + info->name());
    std::filesystem::create_directories(dir_);
    file_ = (dir_ / "registry.sqlite3").string();
    setenv("VYK_REGISTRY_FILE", file_.c_str(), 1);
    unsetenv("VYK_REGISTRY_MACHINE_READONLY");
  }
  void TearDown() override {
    unsetenv("VYK_REGISTRY_MACHINE_READONLY");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  HKEY Create(HKEY root, const char* path, REGSAM access = KEY_ALL_ACCESS) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyEx(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    return key;
  }
  static LSTATUS SetDword(HKEY key, const char* name, DWORD v) {
    return RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
  }

  std::filesystem::path dir_;
  std::string file_;
};

TEST_F(RegistryTest, TypedValuesRoundTrip) {
  HKEY key = Create(HKEY_CURRENT_USER, "Software\\VYK\\Test");
  struct Case {
    const char* name;
    DWORD type;
    std::vector<BYTE> bytes;
  } cases[] = {
      {"Text", REG_SZ, {'a', 'b', 0}},
      {"Number", REG_DWORD, {1, 2, 3, 4}},
      {"Blob", REG_BINARY, {0, 255, 0, 7, 9}},
      {"Empty", REG_BINARY, {}},
      {"", REG_SZ, {'d', 0}},  // the default value
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(RegSetValueEx(key, c.name, 0, c.type, c.bytes.data(), static_cast<DWORD>(c.bytes.size())),
              ERROR_SUCCESS);
    DWORD type = 0, size = 64;
    BYTE buffer[64] = {};
    ASSERT_EQ(RegQueryValueEx(key, c.name, nullptr, &type, buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(std::vector<BYTE>(buffer, buffer + size), c.bytes);
  }
  // Overwriting keeps one value and changes its type.
  EXPECT_EQ(SetDword(key, "Text", 5), ERROR_SUCCESS);
  DWORD type = 0, v = 0, size = sizeof v;
  EXPECT_EQ(RegQueryValueEx(key, "text", nullptr, &type, reinterpret_cast<BYTE*>(&v), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(v, 5u);
  RegCloseKey(key);

  // The values are in the file, seen through a new handle.
  HKEY again = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\vyk\\test", 0, KEY_READ, &again), ERROR_SUCCESS);
  DWORD values = 0;
  EXPECT_EQ(RegQueryInfoKey(again, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                            nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(values, 5u);
  RegCloseKey(again);
}

TEST_F(RegistryTest, MissingKeysAndValues) {
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Nowhere\\Deep", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key, nullptr);
  key = Create(HKEY_CURRENT_USER, "Here");
  DWORD size = 4;
  BYTE buffer[4];
  EXPECT_EQ(RegQueryValueEx(key, "absent", nullptr, nullptr, buffer, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteValue(key, "absent"), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
  // The two trees are apart.
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Here", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, CreateReportsDispositionAndIgnores32BitView) {
  HKEY a = nullptr, b = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "A\\B", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &a, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "a\\b", 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, &b,
                           &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  EXPECT_EQ(SetDword(a, "V", 3), ERROR_SUCCESS);
  DWORD v = 0, size = sizeof v;
  EXPECT_EQ(RegQueryValueEx(b, "v", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size), ERROR_SUCCESS);
  EXPECT_EQ(v, 3u);
  RegCloseKey(a);
  RegCloseKey(b);
}

TEST_F(RegistryTest, QueryValueSizeAndMoreData) {
  HKEY key = Create(HKEY_CURRENT_USER, "K");
  const BYTE data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  ASSERT_EQ(RegSetValueEx(key, "V", 0, REG_BINARY, data, sizeof data), ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueEx(key, "V", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 10u);
  BYTE small[4] = {};
  size = sizeof small;
  EXPECT_EQ(RegQueryValueEx(key, "V", nullptr, nullptr, small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 10u);
  RegCloseKey(key);
}

TEST_F(RegistryTest, EnumeratesValuesInWriteOrderWithMoreData) {
  HKEY key = Create(HKEY_CURRENT_USER, "K");
  ASSERT_EQ(SetDword(key, "zeta", 1), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(key, "Alpha", 2), ERROR_SUCCESS);
  const std::vector<BYTE> big(3000, 0x5A);
  ASSERT_EQ(RegSetValueEx(key, "Big", 0, REG_BINARY, big.data(), static_cast<DWORD>(big.size())), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(key, "zeta", 9), ERROR_SUCCESS);  // rewriting keeps the place

  std::vector<std::string> names;
  for (DWORD i = 0;; ++i) {
    char name[64];
    DWORD nameLength = sizeof name, type = 0;
    std::vector<BYTE> data(1024);
    DWORD size = static_cast<DWORD>(data.size());
    LSTATUS rc = RegEnumValue(key, i, name, &nameLength, nullptr, &type, data.data(), &size);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc == ERROR_MORE_DATA) {
      EXPECT_EQ(size, big.size());
      data.resize(size);
      nameLength = sizeof name;
      rc = RegEnumValue(key, i, name, &nameLength, nullptr, &type, data.data(), &size);
    }
    ASSERT_EQ(rc, ERROR_SUCCESS);
    EXPECT_EQ(nameLength, std::strlen(name));
    names.emplace_back(name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"zeta", "Alpha", "Big"}));

  char tiny[3];
  DWORD tinyLength = sizeof tiny;
  EXPECT_EQ(RegEnumValue(key, 0, tiny, &tinyLength, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  RegCloseKey(key);
}

TEST_F(RegistryTest, EnumeratesSubKeysWithoutRegardToCase) {
  HKEY key = Create(HKEY_CURRENT_USER, "P");
  for (const char* sub : {"beta", "Alpha", "Gamma", "ALPHA"}) RegCloseKey(Create(key, sub));
  std::vector<std::string> names;
  char name[256];
  for (DWORD i = 0;; ++i) {
    DWORD length = sizeof name;
    const LSTATUS rc = RegEnumKeyEx(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(rc, ERROR_SUCCESS);
    names.emplace_back(name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "Gamma"}));
  DWORD length = 3;
  EXPECT_EQ(RegEnumKeyEx(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  DWORD subKeys = 0, maxLength = 0;
  EXPECT_EQ(RegQueryInfoKey(key, nullptr, nullptr, nullptr, &subKeys, &maxLength, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subKeys, 3u);
  EXPECT_EQ(maxLength, 5u);
  RegCloseKey(key);
}

TEST_F(RegistryTest, DeleteKeyOnlyWhenItHasNoSubKeys) {
  HKEY parent = Create(HKEY_CURRENT_USER, "Top");
  HKEY child = Create(parent, "Child");
  ASSERT_EQ(SetDword(child, "V", 1), ERROR_SUCCESS);
  RegCloseKey(Create(child, "Grandchild"));
  EXPECT_EQ(RegDeleteKey(parent, "Child"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKey(child, "GRANDCHILD"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKey(parent, "Child"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKey(parent, "Child"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKey(parent, ""), ERROR_BADKEY);
  // The still-open handle of the deleted key reports it.
  DWORD size = 4;
  BYTE buffer[4];
  EXPECT_EQ(RegQueryValueEx(child, "V", nullptr, nullptr, buffer, &size), ERROR_KEY_DELETED);
  EXPECT_EQ(SetDword(child, "W", 1), ERROR_KEY_DELETED);
  // Re-creating the key does not bring its values back.
  HKEY again = Create(parent, "Child");
  EXPECT_EQ(RegQueryValueEx(again, "V", nullptr, nullptr, buffer, &size), ERROR_FILE_NOT_FOUND);
  for (HKEY k : {parent, child, again}) EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
}

TEST_F(RegistryTest, HandleRightsAreEnforced) {
  RegCloseKey(Create(HKEY_CURRENT_USER, "R"));
  HKEY readOnly = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "R", 0, KEY_QUERY_VALUE, &readOnly), ERROR_SUCCESS);
  EXPECT_EQ(SetDword(readOnly, "V", 1), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValue(readOnly, "V"), ERROR_ACCESS_DENIED);
  char name[16];
  DWORD length = sizeof name;
  EXPECT_EQ(RegEnumKeyEx(readOnly, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_ACCESS_DENIED);
  RegCloseKey(readOnly);
}

TEST_F(RegistryTest, BadHandlesAreRefused) {
  DWORD size = 4;
  BYTE buffer[4];
  EXPECT_EQ(RegQueryValueEx(nullptr, "V", nullptr, nullptr, buffer, &size), ERROR_INVALID_HANDLE);
  HKEY key = Create(HKEY_CURRENT_USER, "K");
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
  EXPECT_EQ(SetDword(key, "V", 1), ERROR_INVALID_HANDLE);
  HKEY out = nullptr;
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, std::string(256, 'x').c_str(), 0, KEY_READ, &out),
            ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryTest, ReadOnlyMachineTreeRefusesWritesButReads) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, "Software\\VYK\\M");
  ASSERT_EQ(SetDword(key, "V", 7), ERROR_SUCCESS);
  RegCloseKey(key);

  setenv("VYK_REGISTRY_MACHINE_READONLY", "1", 1);
  HKEY out = nullptr;
  EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\VYK\\M", 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                           &out, nullptr),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "Software\\VYK\\M"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(SetDword(HKEY_LOCAL_MACHINE, "V", 1), ERROR_ACCESS_DENIED);
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\VYK\\M", 0, KEY_QUERY_VALUE, &out), ERROR_SUCCESS);
  DWORD v = 0, size = sizeof v;
  EXPECT_EQ(RegQueryValueEx(out, "V", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size), ERROR_SUCCESS);
  EXPECT_EQ(v, 7u);
  RegCloseKey(out);
  // The user's tree is not affected.
  RegCloseKey(Create(HKEY_CURRENT_USER, "Software\\VYK\\M"));
}

TEST_F(RegistryTest, DefaultFileIsUnderXdgConfig) {
  unsetenv("VYK_REGISTRY_FILE");
  const char* old = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = old ? old : "";
  setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
  EXPECT_EQ(Vyk::registry::StoreFilePath(), (dir_ / "vyk" / "registry.sqlite3").string());
  RegCloseKey(Create(HKEY_CURRENT_USER, "X"));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "vyk" / "registry.sqlite3"));
  if (old) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
}

// Two processes writing at once into one key lose nothing.
TEST_F(RegistryTest, ConcurrentWritersFromTwoProcessesLoseNothing) {
  constexpr int kPerProcess = 1000;
  RegCloseKey(Create(HKEY_CURRENT_USER, "Shared"));  // the parent has a connection before forking
  std::vector<pid_t> children;
  for (int p = 0; p < 2; ++p) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      HKEY key = nullptr;
      int failures = RegCreateKeyEx(HKEY_CURRENT_USER, "Shared", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                    nullptr) != ERROR_SUCCESS;
      for (int i = 0; i < kPerProcess && !failures; ++i) {
        const std::string name = "p" + std::to_string(p) + "-" + std::to_string(i);
        failures += SetDword(key, name.c_str(), static_cast<DWORD>(i)) != ERROR_SUCCESS;
      }
      RegCloseKey(key);
      _exit(failures == 0 ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Shared", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD values = 0;
  ASSERT_EQ(RegQueryInfoKey(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                            nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(values, 2u * kPerProcess);
  DWORD v = 0, size = sizeof v;
  EXPECT_EQ(RegQueryValueEx(key, "p1-999", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size), ERROR_SUCCESS);
  EXPECT_EQ(v, 999u);
  RegCloseKey(key);
}

}  // namespace

namespace {

TEST_F(RegistryTest, CreatingASubKeyNeedsTheRightOnTheParent) {
  RegCloseKey(Create(HKEY_CURRENT_USER, "P\\Existing"));
  HKEY parent = nullptr, child = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "P", 0, KEY_READ, &parent), ERROR_SUCCESS);
  EXPECT_EQ(RegCreateKeyEx(parent, "New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr),
            ERROR_ACCESS_DENIED);
  ASSERT_EQ(RegCreateKeyEx(parent, "Existing", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr),
            ERROR_SUCCESS);
  HKEY same = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "p\\EXISTING", 0, KEY_READ, &same), ERROR_SUCCESS);
  EXPECT_TRUE(Vyk::registry::SameKey(child, same));
  EXPECT_FALSE(Vyk::registry::SameKey(child, parent));
  for (HKEY k : {parent, child, same}) RegCloseKey(k);
}

}  // namespace

namespace {

// A handle of a deleted key must never reach a key made later: SQLite would
// hand the highest deleted id to the next new row.
TEST_F(RegistryTest, HandleOfADeletedKeyStaysDeletedAfterNewKeys) {
  HKEY parent = Create(HKEY_CURRENT_USER, "Top");
  HKEY child = Create(parent, "Child");
  ASSERT_EQ(SetDword(child, "V", 1), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteKey(parent, "Child"), ERROR_SUCCESS);
  for (const char* name : {"Child", "Other", "Third"}) {
    HKEY made = Create(parent, name);
    EXPECT_EQ(SetDword(made, "V", 2), ERROR_SUCCESS);
    RegCloseKey(made);
  }
  DWORD v = 0, size = sizeof v;
  EXPECT_EQ(RegQueryValueEx(child, "V", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size), ERROR_KEY_DELETED);
  EXPECT_EQ(SetDword(child, "W", 3), ERROR_KEY_DELETED);
  EXPECT_EQ(RegDeleteValue(child, "V"), ERROR_KEY_DELETED);
  char name[16];
  DWORD length = sizeof name;
  EXPECT_EQ(RegEnumKeyEx(child, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
  HKEY sub = nullptr;
  EXPECT_EQ(RegCreateKeyEx(child, "Sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr), ERROR_KEY_DELETED);
  EXPECT_EQ(RegQueryInfoKey(child, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr),
            ERROR_KEY_DELETED);

  // The newest key deleted, then another made: the id is not given again.
  HKEY third = nullptr;
  ASSERT_EQ(RegOpenKeyEx(parent, "Third", 0, KEY_ALL_ACCESS, &third), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteKey(parent, "Third"), ERROR_SUCCESS);
  RegCloseKey(Create(parent, "Fourth"));
  EXPECT_EQ(SetDword(third, "V", 4), ERROR_KEY_DELETED);
  for (HKEY k : {parent, child, third}) RegCloseKey(k);
}

// The key and value tables as every build has made them.
const std::string kEarlierTables =
    "CREATE TABLE keys(id INTEGER PRIMARY KEY, parent INTEGER REFERENCES keys(id),"
    " name TEXT NOT NULL COLLATE NOCASE, UNIQUE(parent, name));"
    "CREATE TABLE reg_values(key INTEGER NOT NULL REFERENCES keys(id),"
    " name TEXT NOT NULL COLLATE NOCASE, type INTEGER NOT NULL, data BLOB NOT NULL,"
    " UNIQUE(key, name));";

// A file written before key ids were kept from reuse opens and keeps its keys.
TEST_F(RegistryTest, FileOfAnEarlierBuildKeepsWorking) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         (kEarlierTables +
                         "INSERT INTO keys VALUES (1, NULL, 'HKEY_CURRENT_USER'), (2, NULL, 'HKEY_LOCAL_MACHINE'),"
                         " (7, 1, 'Old');"
                          "INSERT INTO reg_values VALUES (7, 'V', 4, x'2A000000');")
                             .c_str(),
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);

  HKEY old = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Old", 0, KEY_ALL_ACCESS, &old), ERROR_SUCCESS);
  DWORD v = 0, size = sizeof v;
  EXPECT_EQ(RegQueryValueEx(old, "V", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size), ERROR_SUCCESS);
  EXPECT_EQ(v, 42u);
  ASSERT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Old"), ERROR_SUCCESS);
  HKEY made = Create(HKEY_CURRENT_USER, "New");
  EXPECT_EQ(SetDword(made, "V", 1), ERROR_SUCCESS);
  EXPECT_EQ(SetDword(old, "V", 2), ERROR_KEY_DELETED);
  for (HKEY k : {old, made}) RegCloseKey(k);
}

TEST_F(RegistryTest, DeleteTreeRemovesEveryLevelAtOnce) {
  HKEY top = Create(HKEY_CURRENT_USER, "Top");
  HKEY deep = Create(top, "A\\B\\C");
  ASSERT_EQ(SetDword(deep, "V", 1), ERROR_SUCCESS);
  RegCloseKey(Create(top, "A\\B2"));
  ASSERT_EQ(SetDword(top, "Kept", 1), ERROR_SUCCESS);

  EXPECT_EQ(RegDeleteTree(top, "A"), ERROR_SUCCESS);
  EXPECT_EQ(SetDword(deep, "W", 1), ERROR_KEY_DELETED);
  EXPECT_EQ(RegDeleteTree(top, "A"), ERROR_FILE_NOT_FOUND);
  DWORD v = 0, size = sizeof v;
  EXPECT_EQ(RegQueryValueEx(top, "Kept", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size), ERROR_SUCCESS);

  // Without a sub-key the key stays, emptied of sub-keys and values.
  RegCloseKey(Create(top, "D\\E"));
  EXPECT_EQ(RegDeleteTree(top, nullptr), ERROR_SUCCESS);
  DWORD subKeys = 9, values = 9;
  EXPECT_EQ(RegQueryInfoKey(top, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr, nullptr,
                            nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subKeys, 0u);
  EXPECT_EQ(values, 0u);
  EXPECT_EQ(RegDeleteTree(deep, nullptr), ERROR_KEY_DELETED);
  for (HKEY k : {top, deep}) RegCloseKey(k);
}

}  // namespace

namespace {

// A started helper program with its standard output on a pipe, and its
// standard input on one when it is told what to do line by line.
class HelperProcess {
 public:
  HelperProcess(const char* program, const std::vector<std::string>& arguments, bool input = false) {
    int out[2] = {-1, -1};
    int in[2] = {-1, -1};
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    if (input) {
      EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    if (input) posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    std::vector<char*> argv{const_cast<char*>(program)};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, program, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    out_ = out[0];
    if (input) {
      close(in[0]);
      in_ = in[1];
    }
  }
  ~HelperProcess() {
    CloseInput();
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      Join();
    }
    close(out_);
  }
  HelperProcess(const HelperProcess&) = delete;
  HelperProcess& operator=(const HelperProcess&) = delete;

  // The next line of its output; nothing when the output ends first or
  // nothing comes for `patience`.
  std::optional<std::string> NextLine(std::chrono::seconds patience = std::chrono::seconds(300)) {
    for (;;) {
      if (const auto end = text_.find('\n'); end != std::string::npos) {
        std::string line = text_.substr(0, end);
        text_.erase(0, end + 1);
        return line;
      }
      pollfd entry{out_, POLLIN, 0};
      if (poll(&entry, 1, static_cast<int>(std::chrono::milliseconds(patience).count())) <= 0) return {};
      char chunk[256];
      const ssize_t n = read(out_, chunk, sizeof chunk);
      if (n <= 0) return {};
      text_.append(chunk, static_cast<std::size_t>(n));
    }
  }
  // Reads its output up to that line; false when the output ends first or
  // nothing comes for `patience`.
  bool AwaitLine(const std::string& line, std::chrono::seconds patience = std::chrono::seconds(300)) {
    for (;;) {
      const std::optional<std::string> next = NextLine(patience);
      if (!next) return false;
      if (*next == line) return true;
    }
  }
  // One line to its standard input, and its answer.
  std::string Tell(const std::string& line) {
    const std::string text = line + "\n";
    if (in_ < 0 || write(in_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
      return "(not told)";
    return NextLine().value_or("(no answer)");
  }
  // Ends its input: a helper told line by line then ends.
  void CloseInput() {
    if (in_ >= 0) close(in_);
    in_ = -1;
  }
  void Kill() const { kill(pid_, SIGKILL); }
  // True once it has ended (it is then joined).
  bool Exited()
  {
      int status = 0;
      if (pid_ <= 0)
          return true;
      if (waitpid(pid_, &status, WNOHANG) != pid_)
          return false;
      pid_ = -1;
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return true;
  }
  // Exit code, or 128 plus the signal that ended it.
  int Join() {
    int status = 0;
    if (pid_ <= 0)
        return status_;
    if (waitpid(pid_, &status, 0) != pid_)
        return -1;
    pid_ = -1;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return status_;
  }

 private:
  pid_t pid_ = -1;
  int status_ = -1; // once joined
  int out_ = -1;
  int in_ = -1;
  std::string text_;
};

// A started registry_race_writer (tests/helpers/registry_race_writer.cc).
class WriterProcess : public HelperProcess {
 public:
  WriterProcess(int writer, int rounds)
      : HelperProcess(VYK_REGISTRY_RACE_WRITER, {std::to_string(writer), std::to_string(rounds)}) {}
};

// Rounds per writer: few enough for a sanitized build; VYK_REGISTRY_RACE_ROUNDS
// sets another number (5000 for the full race).
int RaceRounds() {
  const char* set = std::getenv("VYK_REGISTRY_RACE_ROUNDS");
  return set && std::atoi(set) >= 32 ? std::atoi(set) : 200;
}

std::string QueryText(sqlite3* db, const char* sql) {
  sqlite3_stmt* st = nullptr;
  std::string text;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    text = p ? p : "";
  }
  sqlite3_finalize(st);
  return text;
}

// Four writer processes, one after another and then all at once, one of
// them killed half-way. Each new process opening the file used to add a row
// to key_sequence, after which no process could create a key (1013).
TEST_F(RegistryTest, WriterProcessesInTurnAndTogetherLoseNothing) {
  constexpr int kWriters = 4, kInTurn = 50, kVictim = 2;
  const int rounds = RaceRounds();
  for (int w = 0; w < kWriters; ++w) {
    WriterProcess writer(w, kInTurn);
    EXPECT_TRUE(writer.AwaitLine("done")) << "writer " << w << " in turn";
    EXPECT_EQ(writer.Join(), 0) << "writer " << w << " in turn";
  }

  std::vector<std::unique_ptr<WriterProcess>> writers;
  for (int w = 0; w < kWriters; ++w) writers.push_back(std::make_unique<WriterProcess>(w, rounds));
  ASSERT_TRUE(writers[kVictim]->AwaitLine("half"));
  writers[kVictim]->Kill();
  EXPECT_EQ(writers[kVictim]->Join(), 128 + SIGKILL);
  for (int w = 0; w < kWriters; ++w) {
    if (w == kVictim) continue;
    EXPECT_TRUE(writers[w]->AwaitLine("done")) << "writer " << w;
    EXPECT_EQ(writers[w]->Join(), 0) << "writer " << w;
  }

  // Everything acknowledged is there: the survivors' every value, the
  // victim's up to its half-way line.
  const auto value = [](HKEY key, const std::string& name) {
    DWORD v = 0, size = sizeof v;
    return RegQueryValueEx(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size) == ERROR_SUCCESS
               ? static_cast<long>(v)
               : -1L;
  };
  for (int w = 0; w < kWriters; ++w) {
    SCOPED_TRACE("writer " + std::to_string(w));
    const int acknowledged = w == kVictim ? rounds / 2 : rounds;
    HKEY kept = nullptr, temp = nullptr;
    const std::string own = "Race\\W" + std::to_string(w);
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, (own + "\\Kept").c_str(), 0, KEY_READ, &kept), ERROR_SUCCESS);
    int lost = 0;
    for (int r = 0; r < acknowledged; ++r) lost += value(kept, "v" + std::to_string(r)) != r;
    EXPECT_EQ(lost, 0);
    RegCloseKey(kept);
    // The victim may have died between deleting its Temp key and making it again.
    if (w == kVictim) continue;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, (own + "\\Temp").c_str(), 0, KEY_READ, &temp), ERROR_SUCCESS);
    EXPECT_EQ(value(temp, "v"), rounds - 1);
    RegCloseKey(temp);
    for (int s = 0; s < 16; ++s) {
      HKEY shared = nullptr;
      ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, ("Race\\Shared\\S" + std::to_string(s)).c_str(), 0, KEY_READ, &shared),
                ERROR_SUCCESS);
      const int last = (rounds - 1) - ((rounds - 1 - s) % 16 + 16) % 16;
      EXPECT_EQ(value(shared, "w" + std::to_string(w)), last) << "S" << s;
      RegCloseKey(shared);
    }
  }
  // This process, one more opener, creates keys too.
  RegCloseKey(Create(HKEY_CURRENT_USER, "Race\\After"));

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  EXPECT_EQ(QueryText(db, "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(QueryText(db, "SELECT count(*) FROM key_sequence"), "1");
  EXPECT_EQ(QueryText(db, "SELECT (SELECT last FROM key_sequence) >= (SELECT max(id) FROM keys)"), "1");
  sqlite3_close(db);
}

// Reads while two processes write wait for the writer rather than fail.
TEST_F(RegistryTest, ReadsWhileOtherProcessesWriteNeverFail)
{
    WriterProcess first(0, 50), second(1, 50);
    ASSERT_TRUE(first.AwaitLine("done"));
    ASSERT_TRUE(second.AwaitLine("done"));
    EXPECT_EQ(first.Join(), 0);
    EXPECT_EQ(second.Join(), 0);
    WriterProcess third(0, RaceRounds()), fourth(1, RaceRounds());
    int reads = 0, failed = 0;
    for (bool running = true; running; ++reads) {
        HKEY key = nullptr;
        DWORD v = 0, size = sizeof v;
        const LSTATUS opened = RegOpenKeyEx(HKEY_CURRENT_USER, "Race\\W0\\Kept", 0, KEY_READ, &key);
        failed += opened != ERROR_SUCCESS ||
                  RegQueryValueEx(key, "v7", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size) != ERROR_SUCCESS;
        if (opened == ERROR_SUCCESS)
            RegCloseKey(key);
        running = reads % 64 != 0 || !(third.Exited() && fourth.Exited());
    }
    EXPECT_EQ(third.Join(), 0);
    EXPECT_EQ(fourth.Join(), 0);
    EXPECT_EQ(failed, 0) << "of " << reads << " reads";
}

// A file that would not open is tried again at the next call.
TEST_F(RegistryTest, AStoreThatFailedToOpenOpensOnceItCan)
{
    const auto blocker = dir_ / "later";
    {
        std::ofstream(blocker) << "a file where the registry's folder belongs";
    }
    const std::string file = (blocker / "registry.sqlite3").string();
    setenv("VYK_REGISTRY_FILE", file.c_str(), 1);
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Later", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_BADDB);
    std::filesystem::remove(blocker);
    RegCloseKey(Create(HKEY_CURRENT_USER, "Later"));
    EXPECT_TRUE(std::filesystem::exists(file));
}

// A file whose every open added a row to key_sequence: it is mended on open
// from its highest row, and a row added later by such a build is ignored.
TEST_F(RegistryTest, FileWithSeveralSequenceRowsIsMendedOnOpen) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         (kEarlierTables +
                         "CREATE TABLE key_sequence(last INTEGER NOT NULL);"
                         "INSERT INTO keys VALUES (1, NULL, 'HKEY_CURRENT_USER'), (2, NULL, 'HKEY_LOCAL_MACHINE'),"
                         " (7, 1, 'Old');"
                         "INSERT INTO reg_values VALUES (7, 'V', 4, x'2A000000');"
                         // Key 12 was made and deleted; later opens added rows of 7.
                          "INSERT INTO key_sequence VALUES (7), (12), (7), (7);")
                             .c_str(),
                         nullptr, nullptr, nullptr),
            SQLITE_OK);

  HKEY made = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Old\\New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &made, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  EXPECT_EQ(SetDword(made, "V", 1), ERROR_SUCCESS);
  RegCloseKey(made);
  EXPECT_EQ(QueryText(db, "SELECT group_concat(last) FROM key_sequence"), "13");
  EXPECT_EQ(QueryText(db, "SELECT id FROM keys WHERE name = 'New'"), "13");

  // What such a build does at every open adds nothing now.
  ASSERT_EQ(sqlite3_exec(db,
                         "INSERT INTO key_sequence(last) SELECT coalesce(max(id), 2) FROM keys"
                         " WHERE NOT EXISTS (SELECT 1 FROM key_sequence)",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  EXPECT_EQ(QueryText(db, "SELECT count(*) FROM key_sequence"), "1");
  RegCloseKey(Create(HKEY_CURRENT_USER, "Old\\Newer"));
  EXPECT_EQ(QueryText(db, "SELECT last FROM key_sequence"), "14");
  sqlite3_close(db);
}

}  // namespace

namespace {

// Runs `body` in a forked child that cannot write what the test made
// read-only: as root, which ignores permission bits, the child takes the
// user "nobody". The child's failures come back as text; empty when all held.
std::string InChildWithoutWriteRights(const std::function<std::string()>& body)
{
    int pipeEnds[2] = {-1, -1};
    if (pipe(pipeEnds) != 0) return "no pipe";
    const pid_t child = fork();
    if (child < 0) return "no fork";
    if (child == 0) {
        close(pipeEnds[0]);
        std::string failure;
        if (getuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            failure = "could not take the user nobody";
        if (failure.empty()) failure = body();
        (void)!write(pipeEnds[1], failure.data(), failure.size());
        _exit(failure.empty() ? 0 : 1);
    }
    close(pipeEnds[1]);
    std::string failure;
    char chunk[256];
    for (ssize_t n; (n = read(pipeEnds[0], chunk, sizeof chunk)) > 0;) failure.append(chunk, static_cast<std::size_t>(n));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (failure.empty() && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) failure = "the child ended abnormally";
    return failure;
}

// In a child without write rights: "Software\\Kept" "V" = 42 in a registry
// file of its own, everything moved into the file itself. Failures as text.
std::string WriteKeptValueAlone(const std::string& file)
{
    HKEY key = nullptr;
    DWORD v = 42;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Kept", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
            ERROR_SUCCESS ||
        RegSetValueEx(key, "V", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v) != ERROR_SUCCESS)
        return "the writer failed";
    RegCloseKey(key);
    // The child ends without closing its connection: move the log into the file.
    sqlite3* db = nullptr;
    const bool moved = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
                       sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return moved ? std::string() : std::string("the checkpoint failed");
}

// A new registry file in a writable folder holding "Software\\Kept" "V" = 42
// and no WAL files, written by a child without write rights that then ends,
// so everything is in the file itself. The child's failures as text.
std::string MakeKeptFile(const std::filesystem::path& dir, const std::string& file)
{
    std::filesystem::permissions(dir, std::filesystem::perms(0777));
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file + suffix);
    const std::string failure = InChildWithoutWriteRights([&file] { return WriteKeptValueAlone(file); });
    std::filesystem::remove(file + "-wal");
    std::filesystem::remove(file + "-shm");
    return failure;
}

}  // namespace

// A registry file the process may not write, or one in a folder it may not
// write, is read as it is; every change is refused as access denied. It used
// to answer 1009 to every call, reads included.
TEST_F(RegistryTest, ReadOnlyFileOrFolderIsReadAndRefusesChanges)
{
    struct Case {
        const char* what;
        std::filesystem::perms file, folder;
    } cases[] = {
        {"read-only file", std::filesystem::perms(0444), std::filesystem::perms(0777)},
        {"read-only folder", std::filesystem::perms(0644), std::filesystem::perms(0555)},
        {"both", std::filesystem::perms(0444), std::filesystem::perms(0555)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(MakeKeptFile(dir_, file_), "");
        std::filesystem::permissions(file_, c.file);
        std::filesystem::permissions(dir_, c.folder);
        EXPECT_EQ(InChildWithoutWriteRights([] {
                      std::string failure;
                      if (Vyk::registry::CurrentStoreAccess() != Vyk::registry::StoreAccess::ReadOnly)
                          failure += "not opened read-only; ";
                      HKEY key = nullptr;
                      DWORD v = 0, size = sizeof v;
                      const LSTATUS opened = RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Kept", 0, KEY_READ, &key);
                      if (opened != ERROR_SUCCESS) return failure + "open answered " + std::to_string(opened);
                      const LSTATUS read =
                          RegQueryValueEx(key, "V", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size);
                      if (read != ERROR_SUCCESS || v != 42)
                          failure += "read answered " + std::to_string(read) + " and " + std::to_string(v) + "; ";
                      RegCloseKey(key);
                      HKEY created = nullptr;
                      DWORD w = 7;
                      const LSTATUS write = RegSetValueEx(HKEY_CURRENT_USER, "W", 0, REG_DWORD,
                                                          reinterpret_cast<const BYTE*>(&w), sizeof w);
                      const LSTATUS create = RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\New", 0, nullptr, 0,
                                                            KEY_ALL_ACCESS, nullptr, &created, nullptr);
                      if (write != ERROR_ACCESS_DENIED || create != ERROR_ACCESS_DENIED)
                          failure += "write answered " + std::to_string(write) + ", create " + std::to_string(create);
                      return failure;
                  }),
                  "");
        std::filesystem::permissions(dir_, std::filesystem::perms(0777));
        EXPECT_TRUE(std::filesystem::exists(file_));
    }
}

// A registry file read-only at the first open (its mode, or its folder's)
// takes changes again in the same process once it is writable: it used to
// answer access denied to every write until the program was started again.
TEST_F(RegistryTest, AFileReadOnlyAtTheFirstOpenTakesChangesOnceWritable)
{
    struct Case {
        const char* what;
        bool folder; // else the file
    } cases[] = {{"read-only file", false}, {"read-only folder", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(MakeKeptFile(dir_, file_), "");
        // The child changes the modes itself, as the owner of the folder and the file.
        if (getuid() == 0) {
            ASSERT_EQ(chown(dir_.c_str(), 65534, 65534), 0);
        }
        const std::string target = c.folder ? dir_.string() : file_;
        EXPECT_EQ(InChildWithoutWriteRights([&target, &c] {
                      const mode_t writable = c.folder ? 0755 : 0644;
                      if (chmod(target.c_str(), writable & 0555) != 0) return std::string("no chmod");
                      std::string failure;
                      DWORD v = 43, got = 0, size = sizeof got;
                      if (Vyk::registry::CurrentStoreAccess() != Vyk::registry::StoreAccess::ReadOnly)
                          failure += "not opened read-only; ";
                      HKEY key = nullptr;
                      if (RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Kept", 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
                          return failure + "no key";
                      if (const LSTATUS rc = SetDword(key, "V", v); rc != ERROR_ACCESS_DENIED)
                          failure += "a read-only write answered " + std::to_string(rc) + "; ";
                      if (chmod(target.c_str(), writable) != 0) return failure + "no chmod back";
                      if (const LSTATUS rc = SetDword(key, "V", v); rc != ERROR_SUCCESS)
                          failure += "a write once writable answered " + std::to_string(rc) + "; ";
                      HKEY created = nullptr;
                      if (const LSTATUS rc = RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\New", 0, nullptr, 0,
                                                            KEY_ALL_ACCESS, nullptr, &created, nullptr);
                          rc != ERROR_SUCCESS)
                          failure += "a new key answered " + std::to_string(rc) + "; ";
                      RegCloseKey(created);
                      if (RegQueryValueEx(key, "V", nullptr, nullptr, reinterpret_cast<BYTE*>(&got), &size) !=
                              ERROR_SUCCESS ||
                          got != 43)
                          failure += "read back " + std::to_string(got) + "; ";
                      RegCloseKey(key);
                      if (Vyk::registry::CurrentStoreAccess() != Vyk::registry::StoreAccess::ReadWrite)
                          failure += "still read-only; ";
                      return failure;
                  }),
                  "");
        if (getuid() == 0) {
            ASSERT_EQ(chown(dir_.c_str(), 0, 0), 0);
        }
    }
}

namespace {

// A DWORD value as the file alone holds it, read with SQLite told that
// nothing else exists; -1 when the file lacks the key or the value.
long ValueInFileAlone(const std::string& file, const std::filesystem::path& folder, const std::string& keyPath,
                      const std::string& name) {
  const std::filesystem::path copy = registry_testing::CopyOfFileAlone(file, folder);
  sqlite3* db = nullptr;
  long value = -1;
  const std::string uri = "file:" + copy.string() + "?immutable=1";
  if (!copy.empty() &&
      sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
    std::int64_t key = 1;  // HKEY_CURRENT_USER
    for (std::size_t start = 0; start <= keyPath.size();) {
      const std::size_t end = std::min(keyPath.find('\\', start), keyPath.size());
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(db, "SELECT id FROM keys WHERE parent = ? AND name = ?", -1, &st, nullptr);
      sqlite3_bind_int64(st, 1, key);
      sqlite3_bind_text(st, 2, keyPath.substr(start, end - start).c_str(), -1, SQLITE_TRANSIENT);
      key = st != nullptr && sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
      sqlite3_finalize(st);
      start = end + 1;
    }
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT data FROM reg_values WHERE key = ? AND name = ?", -1, &st, nullptr);
    sqlite3_bind_int64(st, 1, key);
    sqlite3_bind_text(st, 2, name.c_str(), -1, SQLITE_TRANSIENT);
    if (st != nullptr && sqlite3_step(st) == SQLITE_ROW && sqlite3_column_bytes(st, 0) == sizeof(DWORD)) {
      DWORD v = 0;
      std::memcpy(&v, sqlite3_column_blob(st, 0), sizeof v);
      value = static_cast<long>(v);
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return value;
}

// Another connection to the file, in this process, beside the store.
struct OtherConnection {
  explicit OtherConnection(const std::string& file) {
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  }
  ~OtherConnection() { sqlite3_close(db); }
  // Starts a read that holds the snapshot of now.
  void BeginRead() {
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "SELECT count(*) FROM reg_values", nullptr, nullptr, nullptr);
  }
  void EndRead() { sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr); }
  // Starts a write that holds the write lock, its change not committed.
  void BeginWrite() {
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "INSERT INTO keys(parent, name) VALUES (1, 'Uncommitted')", nullptr, nullptr, nullptr);
  }
  void RollBack() { sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr); }
  sqlite3* db = nullptr;
};

// A process that wrote and ended leaves every value in the file itself: a
// copy of the file alone reads them, whether or not another process has the
// file open. A reader of another process that holds an older snapshot keeps
// the log out; the end waits for it a bounded time only, and the next end
// of a process that has the file open brings the log in.
TEST_F(RegistryTest, AWriterThatEndedLeavesEveryValueInTheFileAlone) {
  enum class Hold { Nothing, OpenIdle, OlderRead };
  const struct {
    const char* what;
    Hold hold;
  } cases[] = {{"nothing else", Hold::Nothing},
               {"another process has it open", Hold::OpenIdle},
               {"another process reads an older snapshot", Hold::OlderRead}};
  constexpr int kRounds = 20;
  int writer = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string own = "Race\\W" + std::to_string(writer) + "\\Kept";
    std::unique_ptr<OtherConnection> other;
    if (c.hold != Hold::Nothing) {
      RegCloseKey(Create(HKEY_CURRENT_USER, "Before"));
      other = std::make_unique<OtherConnection>(file_);
      if (c.hold == Hold::OlderRead) other->BeginRead();
    }
    const auto started = std::chrono::steady_clock::now();
    {
      WriterProcess process(writer, kRounds);
      EXPECT_TRUE(process.AwaitLine("done"));
      EXPECT_EQ(process.Join(), 0);
    }
    // Far above the one wait of an end (5 s).
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
    if (c.hold == Hold::OlderRead) {
      EXPECT_EQ(ValueInFileAlone(file_, dir_, own, "v" + std::to_string(kRounds - 1)), -1);
      other->EndRead();
      EXPECT_EQ(Vyk::registry::CheckpointFiles(), std::vector<std::string>{});
    }
    for (int round = 0; round < kRounds; ++round)
      EXPECT_EQ(ValueInFileAlone(file_, dir_, own, "v" + std::to_string(round)), round) << "round " << round;
    ++writer;
  }
}

// The check a program makes after its last save: this process's changes go
// into the file and the files another connection kept from it are named,
// after a bounded wait. A reader of the newest snapshot keeps only the log's
// emptying from it; a reader of an older snapshot and a writer in the middle
// of a change that outlast the wait keep the whole log out, the file alone
// staying whole with its values of before.
TEST_F(RegistryTest, CheckpointNamesTheFilesAReaderKeptOutOfTheirLog) {
  const struct {
    const char* what;
    bool read;
    bool readBeforeTheChange;
    bool write;
  } cases[] = {{"no other connection", false, false, false},
               {"a reader of the newest snapshot", true, false, false},
               {"a reader of an older snapshot", true, true, false},
               {"a writer in the middle of a change", false, false, true}};
  DWORD value = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OtherConnection other(file_);
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Kept");
    ASSERT_EQ(SetDword(key, "First", ++value), ERROR_SUCCESS);
    if (c.read && c.readBeforeTheChange) other.BeginRead();
    ASSERT_EQ(SetDword(key, "V", ++value), ERROR_SUCCESS);
    RegCloseKey(key);
    if (c.read && !c.readBeforeTheChange) other.BeginRead();
    if (c.write) other.BeginWrite();
    const auto started = std::chrono::steady_clock::now();
    const std::vector<std::string> kept = Vyk::registry::CheckpointFiles();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
    EXPECT_EQ(registry_testing::IntegrityOfFileAlone(file_, dir_), "ok");
    if (c.readBeforeTheChange || c.write) {
      EXPECT_EQ(kept, std::vector<std::string>{file_});
      EXPECT_EQ(ValueInFileAlone(file_, dir_, "Software\\Kept", "V"), static_cast<long>(value) - 2);
      other.EndRead();
      other.RollBack();
      EXPECT_EQ(Vyk::registry::CheckpointFiles(), std::vector<std::string>{});
    } else {
      EXPECT_EQ(kept, std::vector<std::string>{});
    }
    EXPECT_EQ(ValueInFileAlone(file_, dir_, "Software\\Kept", "V"), static_cast<long>(value));
    other.EndRead();
    other.RollBack();
  }
}

// A case of its own beside other processes (registry_peer).
class PeerTest : public RegistryTest {
 protected:
  // The case's file, named by VYK_REGISTRY_FILE, as an earlier end left it:
  // whole, holding Software\\Peer "Before" = 1.
  std::string FileAsAnEndLeftIt(const std::string& name) {
    const std::filesystem::path folder = dir_ / name;
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "registry.sqlite3").string();
    setenv("VYK_REGISTRY_FILE", file.c_str(), 1);
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Peer");
    EXPECT_EQ(SetDword(key, "Before", 1), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(Vyk::registry::CheckpointFiles(), std::vector<std::string>{});
    return file;
  }
  // Values v0 to v39 = 0 to 39, new: rows of the table and of its index.
  static bool WriteNewValues(HelperProcess& program) {
    for (int n = 0; n < 40; ++n)
      if (program.Tell("set Software\\Peer v" + std::to_string(n) + " " + std::to_string(n)) != "set") return false;
    return true;
  }
};

// A program that ends while a reader of another process holds the file (a
// real second process, reading as any outside reader would): its end step
// takes in the whole log, or nothing when the reader holds a snapshot older
// than the log's end past the wait, and says which; the file alone is whole
// either way. A checkpoint used to stop halfway there and leave the file
// alone with a table and its index from different moments ("wrong # of
// entries in index"): the values written before the reader began are rows
// of the table and of its index, and the change after it touches the table
// alone. The exit after the step waits no second time: it takes in only
// what changed since a step that took the log in (a file the step named
// stays as the step said, also when the reader lets go in between).
// Every order of the reader's start, its end and a change after the step,
// the truth of each by construction.
TEST_F(PeerTest, AReaderOfAnotherProcessHeldAcrossAnEndLeavesTheFileAloneWhole) {
  enum class Reader { None, Older, Newest };  // its snapshot against the last change before the end
  enum class LetGo { BeforeTheEnd, BetweenTheStepAndTheExit, AfterTheExit };
  const char* const readers[] = {"no reader", "a reader of an older snapshot", "a reader of the newest snapshot"};
  const char* const letGos[] = {"lets go before the end", "lets go between the step and the exit",
                                "lets go after the exit"};
  struct Row {
    Reader reader;
    LetGo letGo;
    bool lateChange;  // a change after the end step
  };
  std::vector<Row> rows;
  for (const Reader reader : {Reader::None, Reader::Older, Reader::Newest})
    for (const LetGo letGo : {LetGo::BeforeTheEnd, LetGo::BetweenTheStepAndTheExit, LetGo::AfterTheExit})
      for (const bool lateChange : {false, true})
        if (reader != Reader::None || letGo == LetGo::BeforeTheEnd) rows.push_back({reader, letGo, lateChange});
  int number = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(readers[static_cast<int>(row.reader)]) + " that " +
                 letGos[static_cast<int>(row.letGo)] + (row.lateChange ? ", a change after the step" : ""));
    const std::string file = FileAsAnEndLeftIt("row" + std::to_string(number++));
    const std::filesystem::path folder = std::filesystem::path(file).parent_path();
    HelperProcess program(VYK_REGISTRY_PEER, {}, true);
    HelperProcess reader(VYK_REGISTRY_PEER, {}, true);
    ASSERT_TRUE(WriteNewValues(program));
    if (row.reader == Reader::Older) {
      ASSERT_EQ(reader.Tell("read"), "reading");
    }
    ASSERT_EQ(program.Tell("set Software\\Peer v3 1000"), "set");
    if (row.reader == Reader::Newest) {
      ASSERT_EQ(reader.Tell("read"), "reading");
    }
    if (row.reader != Reader::None && row.letGo == LetGo::BeforeTheEnd) {
      ASSERT_EQ(reader.Tell("release"), "released");
    }

    const bool keptOut = row.reader == Reader::Older && row.letGo != LetGo::BeforeTheEnd;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(program.Tell("end"), keptOut ? "kept " + file : std::string("kept"));
    // Far above the one wait of an end (5 s).
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
    EXPECT_EQ(registry_testing::IntegrityOfFileAlone(file, folder), "ok");
    EXPECT_EQ(ValueInFileAlone(file, folder, "Software\\Peer", "Before"), 1);
    EXPECT_EQ(ValueInFileAlone(file, folder, "Software\\Peer", "v3"), keptOut ? -1 : 1000);

    if (row.lateChange) {
      ASSERT_EQ(program.Tell("set Software\\Peer Late 7"), "set");
    }
    if (row.reader != Reader::None && row.letGo == LetGo::BetweenTheStepAndTheExit) {
      ASSERT_EQ(reader.Tell("release"), "released");
    }
    program.CloseInput();
    const auto exiting = std::chrono::steady_clock::now();
    EXPECT_EQ(program.Join(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - exiting, std::chrono::seconds(60));
    // The late change goes in at the exit unless the step left the log out
    // or the reader (older than the change) still holds.
    const bool lateIn = row.lateChange && !keptOut && (row.reader == Reader::None || row.letGo != LetGo::AfterTheExit);
    EXPECT_EQ(registry_testing::IntegrityOfFileAlone(file, folder), "ok");
    EXPECT_EQ(ValueInFileAlone(file, folder, "Software\\Peer", "v3"), keptOut ? -1 : 1000);
    EXPECT_EQ(ValueInFileAlone(file, folder, "Software\\Peer", "Late"), lateIn ? 7 : -1);

    if (row.reader != Reader::None && row.letGo == LetGo::AfterTheExit) {
      ASSERT_EQ(reader.Tell("release"), "released");
    }
    reader.CloseInput();
    EXPECT_EQ(reader.Join(), 0);
    // The next end of a process that has the file open takes the log in.
    EXPECT_EQ(Vyk::registry::CheckpointFiles(), std::vector<std::string>{});
    EXPECT_EQ(registry_testing::IntegrityOfFileAlone(file, folder), "ok");
    EXPECT_EQ(ValueInFileAlone(file, folder, "Software\\Peer", "v3"), 1000);
    EXPECT_EQ(ValueInFileAlone(file, folder, "Software\\Peer", "Late"), row.lateChange ? 7 : -1);
  }
}

// The other holds that keep the log out, each from a real second process:
// a writer in the middle of a change across the end, and a reader of an
// older snapshot while the log outgrows the size at which SQLite takes it in
// by itself (its own checkpoint, too, used to stop halfway at the reader).
// The file alone stays whole and as it was, during the run and after the end.
TEST_F(PeerTest, OtherHoldsOfAnotherProcessLeaveTheFileAloneWhole) {
  const struct {
    const char* what;
    bool writer;     // else a reader while the log grows
  } cases[] = {{"a writer in the middle of a change", true},
               {"a reader of an older snapshot while the log outgrows its size", false}};
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = FileAsAnEndLeftIt("case" + std::to_string(number++));
    const std::filesystem::path folder = std::filesystem::path(file).parent_path();
    HelperProcess program(VYK_REGISTRY_PEER, {}, true);
    HelperProcess other(VYK_REGISTRY_PEER, {}, true);
    ASSERT_TRUE(WriteNewValues(program));
    if (c.writer) {
      ASSERT_EQ(other.Tell("hold-write"), "writing");
    } else {
      ASSERT_EQ(other.Tell("read"), "reading");
      ASSERT_EQ(program.Tell("set-many Software\\Peer v3 1200"), "set");
      EXPECT_EQ(registry_testing::IntegrityOfFileAlone(file, folder), "ok");
      EXPECT_EQ(ValueInFileAlone(file, folder, "Software\\Peer", "v3"), -1);
    }
    EXPECT_EQ(program.Tell("end"), "kept " + file);
    EXPECT_EQ(registry_testing::IntegrityOfFileAlone(file, folder), "ok");
    EXPECT_EQ(ValueInFileAlone(file, folder, "Software\\Peer", "Before"), 1);
    EXPECT_EQ(ValueInFileAlone(file, folder, "Software\\Peer", "v0"), -1);
    program.CloseInput();
    EXPECT_EQ(program.Join(), 0);
    EXPECT_EQ(other.Tell(c.writer ? "roll-back" : "release"), c.writer ? "rolled back" : "released");
    other.CloseInput();
    EXPECT_EQ(other.Join(), 0);
    EXPECT_EQ(Vyk::registry::CheckpointFiles(), std::vector<std::string>{});
    EXPECT_EQ(registry_testing::IntegrityOfFileAlone(file, folder), "ok");
    EXPECT_EQ(ValueInFileAlone(file, folder, "Software\\Peer", "v0"), 0);
  }
}

}  // namespace
