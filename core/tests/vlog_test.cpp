/*
 * Drives the VLog logger through its static functions and checks what comes out: the text of the
 * log file, the calls made to listeners and the calls made to the message box handler. The logger
 * is state shared by the whole process, so the fixture shuts it down, resets it and opens a new
 * file in a temporary folder before each test. Tests then print, read the file back through
 * EntryLines or ReadLines and compare. The last test instead starts a separate program several
 * times and judges its exit code, error output and log.
 */
#include "core/vlog.h"
#include "core/vlog_listen.h"

#include "core/fs_paths.h"
#include "platform/kernel/tests/child_end.h"
#include "core/os_info.h"
#include "core/tests/environment_guard.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <boost/regex.hpp>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vlog_test {

namespace fs = boost::filesystem;

// A file that cannot be opened gives an empty list, the same as an empty file, so a test that
// expects no lines does not prove that the file exists.
std::vector<std::string> ReadLines(const fs::path& file) {
  std::ifstream stream(file.string());
  std::vector<std::string> lines;
  for (std::string line; std::getline(stream, line);)
    lines.push_back(line);
  return lines;
}

// Entry lines only: banners and blank lines left out.
std::vector<std::string> EntryLines(const fs::path& file) {
  std::vector<std::string> entries;
  for (const auto& line : ReadLines(file)) {
    // Only the first character decides. Entry lines start with a date or, for continuations and
    // entries without a time stamp, with a space, so neither is taken for a banner.
    if (!line.empty() && line[0] != '=')
      entries.push_back(line);
  }
  return entries;
}

// Gives each test the same start: level 3, output to the file only, time stamps without decimals,
// no title and the time zone set to UTC. Tests change these settings freely because SetUp puts
// them back.
class VLogTest : public testing::Test {
protected:
  void SetUp() override {
    env.Set("TZ", "UTC");
    // The C library may keep using the zone it read earlier until tzset reads TZ again.
    tzset();
    folder = fs::temp_directory_path() / fs::unique_path("vyk-log-%%%%-%%%%");
    fs::create_directories(folder);
    file = folder / "test.log";
    VLog::Shutdown();
    // Title and decimals are reset explicitly because other tests in the same process set them,
    // for example to "Tallyvane" and 3.
    VLog::SetTitle("");
    VLog::SetTimeDecimals(0);
    VLog::Initialize(3, VLog::OutputFile, 0, Ansi(file).c_str(), false, 0, true, true);
  }
  void TearDown() override {
    VLog::Shutdown();
    // The handlers set by tests capture local variables of the test body by reference, so none may
    // stay installed for the next test.
    VLog::SetMessageBoxHandler(nullptr);
    fs::remove_all(folder);
  }

  static std::string Ansi(const fs::path& path) { return SystemPathToAnsi(path.string()); }

  EnvironmentGuard env;
  fs::path folder;
  fs::path file;
};

TEST_F(VLogTest, LevelFiltersSeverities) {
  VLog::SetLevel(1);
  VLog::Print(VLog::Info, "info");
  VLog::Print(VLog::Warning, "warning");
  VLog::Print(VLog::Error, "error");
  VLog::Print(VLog::Fatal, "fatal");
  // A severity may also be a plain number: 7 is dropped at level 1 and written with the DEBUG tag
  // at level 3. At level 1 info and warning are dropped too, so three of the six calls reach the
  // file.
  VLog::Print(7, "debug at level 1");
  VLog::SetLevel(3);
  VLog::Print(7, "debug at level 3");
  const auto lines = EntryLines(file);
  ASSERT_EQ(lines.size(), 3u);
  // Tags are padded to seven characters, the length of WARNING, which is why two spaces follow
  // ERROR. The fixed indexes also check that entries keep the order of the calls.
  EXPECT_NE(lines[0].find("ERROR  : error"), std::string::npos);
  EXPECT_NE(lines[1].find("FATAL  : fatal"), std::string::npos);
  EXPECT_NE(lines[2].find("DEBUG  : debug at level 3"), std::string::npos);
}

TEST_F(VLogTest, EntryLineLayout) {
  VLog::Print(VLog::Info, "value %d", 42);
  const auto lines = EntryLines(file);
  ASSERT_EQ(lines.size(), 1u);
  // regex_match has to cover the whole line, so extra text before or after the entry fails the
  // test.
  EXPECT_TRUE(boost::regex_match(lines[0], boost::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d ->  INFO   : value 42)")))
      << lines[0];
  // Takes effect with the next entry, without reopening the file.
  VLog::SetTimeDecimals(3);
  VLog::Print(VLog::Info, "ms");
  EXPECT_TRUE(boost::regex_match(EntryLines(file).back(),
                               boost::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d\.\d{3} ->  INFO   : ms)")));
}

// One input text and the lines it should become. Empty pieces yield no line, so "|one|" gives one
// segment and "one||two" gives two.
struct SplitCase {
  std::string text;  // narrow (ANSI) text
  std::vector<std::string> segments;
};

TEST_F(VLogTest, SplitsAtTheSeparators) {
  const SplitCase cases[] = {
      {"one\xA6two", {"one", "two"}},
      {"one|two", {"one", "two"}},
      {"|one|", {"one"}},
      {"one||two", {"one", "two"}},
      {"a|b\xA6" "c", {"a|b", "c"}},  // the broken bar wins, "|" stays text
      {"plain", {"plain"}},
  };
  for (const auto& c : cases) {
    // Each case needs a file of its own, since the line count is compared with the segments of
    // this case alone. The name is removed first and SetFile then opens the file anew.
    fs::remove(file);
    VLog::SetFile(Ansi(file).c_str(), false);
    VLog::Print(VLog::Info, "%s", c.text.c_str());
    const auto lines = EntryLines(file);
    ASSERT_EQ(lines.size(), c.segments.size()) << c.text;
    // With no decimals the stamp takes 19 characters and " ->  " five more, so the tag starts at
    // column 24. Continuation lines must have exactly that many spaces before their repeated tag.
    const std::size_t tagColumn = lines[0].find("INFO   : ");
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].substr(tagColumn), "INFO   : " + c.segments[i]) << c.text;
      if (i > 0) {
        EXPECT_EQ(lines[i].find_first_not_of(' '), tagColumn) << "continuation not indented: " << lines[i];
      }
    }
  }
}

// The byte A6 is a separator in ANSI text but only the tail of a character in UTF-8, so splitting
// has to go by characters and not by bytes. The three calls make 1 + 2 + 1 = 4 lines, and both
// bytes of the real separator vanish from the output.
TEST_F(VLogTest, Utf8LettersAreNeverSplit) {
  VLog::Print(VLog::Info, u"k\u00E6t");             // æ is C3 A6 in UTF-8
  VLog::Write(0, VLog::Info, "b\xC3\xA6r\xC2\xA6z");  // a real U+00A6 splits
  VLog::Print(VLog::Info, "caf\xE9");               // ANSI text lands as UTF-8
  const auto lines = EntryLines(file);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[0].find("INFO   : k\xC3\xA6t"), std::string::npos);
  EXPECT_NE(lines[1].find("INFO   : b\xC3\xA6r"), std::string::npos);
  EXPECT_NE(lines[2].find("INFO   : z"), std::string::npos);
  EXPECT_NE(lines[3].find("INFO   : caf\xC3\xA9"), std::string::npos);
}

TEST_F(VLogTest, WithoutTimeStamp) {
  // The return value is the earlier state: the number of decimals if stamps were on, or -1 if they
  // were off. Here it is 0, then -1 after switching off, then 3.
  EXPECT_EQ(VLog::EnableTimeStamp(false), 0);
  VLog::Print(VLog::Warning, "a|b");
  const auto lines = EntryLines(file);
  ASSERT_EQ(lines.size(), 2u);
  // Without a stamp there is no column to align to: the first line is indented by one space and a
  // continuation by two.
  EXPECT_EQ(lines[0], " WARNING: a");
  EXPECT_EQ(lines[1], "  WARNING: b");
  EXPECT_FALSE(VLog::IsTimeStampEnabled());
  EXPECT_EQ(VLog::EnableTimeStamp(true), -1);
  EXPECT_EQ(VLog::GetTimeDecimals(), 0);
  VLog::SetTimeDecimals(3);
  EXPECT_EQ(VLog::EnableTimeStamp(true), 3);
  EXPECT_EQ(VLog::GetTimeDecimals(), 3);
}

TEST_F(VLogTest, BannersAndReopening) {
  VLog::Print(VLog::Info, "first");
  VLog::SetFile(Ansi(file).c_str(), true);  // the same file again: stop and start banners
  VLog::Print(VLog::Info, "second");
  // Closing writes the last stop banner, so it has to come before the file is read.
  VLog::CloseFile();
  const auto lines = ReadLines(file);
  std::vector<std::string> banners;
  for (const auto& line : lines) {
    if (!line.empty() && line[0] == '=') {
      EXPECT_EQ(line.size(), 80u) << line;
      banners.push_back(line);
    }
  }
  // Each session contributes four lines that start with "=": a rule, the start line, the stop line
  // and another rule. Two sessions in the same file make eight, which also shows that SetFile with
  // true kept the earlier content.
  ASSERT_EQ(banners.size(), 8u);
  EXPECT_EQ(banners[0], std::string(80, '='));
  EXPECT_TRUE(boost::regex_match(banners[1], boost::regex(
      R"(===================== Logging Started \d\d/\d\d/\d{4} \d\d:\d\d:\d\d LTZ ==================)")));
  EXPECT_TRUE(boost::regex_match(banners[2], boost::regex(
      R"(===================== Logging Stopped \d\d/\d\d/\d{4} \d\d:\d\d:\d\d ======================)")));
  EXPECT_EQ(banners[3], std::string(80, '='));
  EXPECT_EQ(EntryLines(file).size(), 2u);

  // Starts the same file afresh, so the earlier entries are gone. The seventh argument is the only
  // one that differs from SetUp, and the start banner now says UTC instead of LTZ.
  VLog::Initialize(3, VLog::OutputFile, 0, Ansi(file).c_str(), false, 0, false, true);
  VLog::CloseFile();
  const auto truncated = ReadLines(file);
  ASSERT_GE(truncated.size(), 3u);
  EXPECT_NE(truncated[2].find(" UTC ="), std::string::npos);
  EXPECT_TRUE(EntryLines(file).empty());
}

TEST_F(VLogTest, SignalReceivesEachSegment) {
  std::vector<std::pair<VLog::eSeverity, std::string>> received;
  std::vector<bool> validTimes;
  auto connection = VLog::Listen([&](const CVYKTime& time, VLog::eSeverity severity, const std::string& text) {
      received.emplace_back(severity, text);
      validTimes.push_back(time.IsValid());
  });
  VLog::SetFlags(VLog::OutputFile | VLog::OutputSignal);
  VLog::Print(VLog::Error, "x|y");
  // The mask applies to this call only: listeners are skipped, while the file still gets the line.
  VLog::PrintEx(VLog::NoSignal, VLog::Error, "hidden");
  VLog::EnableTimeStamp(false);
  VLog::Print(VLog::Fatal, "z");
  connection.disconnect();
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(received[0].second, "x");
  EXPECT_EQ(received[1].second, "y");
  EXPECT_EQ(received[2], std::make_pair(VLog::Fatal, std::string("z")));
  // With time stamps switched off, listeners are handed an invalid time, so they must check it
  // before use.
  EXPECT_EQ(validTimes, (std::vector<bool>{true, true, false}));
  // The lines are x, y, hidden and z.
  EXPECT_EQ(EntryLines(file).size(), 4u);  // the signal mask leaves the file alone
}

// A connection listens until it ends: when disconnected, replaced or
// destroyed; a moved one keeps listening in its new place.
TEST_F(VLogTest, ConnectionListensWhileItLives) {
  VLog::SetFlags(VLog::OutputSignal);
  std::vector<std::string> received;
  const auto listen = [&](const char* name) {
    // The name is captured by value because the parameter is gone by the time the logger calls
    // back.
    return VLog::Listen([&received, name](const CVYKTime&, VLog::eSeverity, const std::string& text) {
      received.push_back(std::string(name) + ":" + text);
    });
  };
  {
    VLog::Connection moved;
    {
      auto first = listen("a");
      // The emptied object is destroyed at the end of this block, and that must not end the
      // connection now held by the other one.
      moved = std::move(first);
    }
    VLog::Print(VLog::Error, "1");
    moved = listen("b");  // ends a
    VLog::Print(VLog::Error, "2");
  }
  // The block has destroyed the last connection, so this message reaches nobody.
  VLog::Print(VLog::Error, "3");
  EXPECT_EQ(received, (std::vector<std::string>{"a:1", "b:2"}));
}

TEST_F(VLogTest, MessageBoxes) {
  std::vector<std::string> boxes;
  VLog::SetMessageBoxHandler([&](const std::string& caption, const std::string& text, unsigned icon) {
    boxes.push_back(caption + "|" + text + "|" + std::to_string(icon));
  });
  // Two things are needed for a box: the mask of the call must allow it and boxes must be enabled.
  // Here only the first holds.
  VLog::PrintEx(VLog::AllowMessageBox, VLog::Warning, "no boxes yet");
  VLog::SetTitle("Tallyvane");
  VLog::EnableMessageBoxes(true);
  EXPECT_TRUE(VLog::IsMessageBoxEnabled());
  VLog::PrintEx(VLog::AllowMessageBox, VLog::Warning, "a|b");
  VLog::Print(VLog::Error, "default mask shows none");
  ASSERT_EQ(boxes.size(), 1u);
  // The box gets the text whole, "a|b", where the file and the listeners get one piece at a time.
  // The outer bars come from the handler above.
  EXPECT_EQ(boxes[0], "Tallyvane : Warning|a|b|48");
  VLog::SetMessageBoxMode(false, false);
  EXPECT_FALSE(VLog::IsMessageBoxEnabled());
  EXPECT_EQ(VLog::GetFlags() & VLog::OutputFile, VLog::OutputFile);
}

TEST_F(VLogTest, TitleComesFromTheFileName) {
  VLog::Shutdown();
  // SetUp has already opened test.log, so the title is emptied again to let the next file name
  // supply it.
  VLog::SetTitle("");
  std::string caption;
  VLog::SetMessageBoxHandler([&](const std::string& c, const std::string&, unsigned) { caption = c; });
  VLog::SetFile(Ansi(folder / "Brimlode.log").c_str(), true);
  VLog::SetFlags(VLog::OutputMessageBox);
  VLog::Write(VLog::AllowMessageBox, VLog::Info, "x");
  EXPECT_EQ(caption, "Brimlode : Info");
}

TEST_F(VLogTest, UncreatableFolderLeavesTheLoggerRunning) {
  // A regular file stands where a folder would be needed, so nothing can be created below it. The
  // temporary stream closes at the end of the statement.
  std::ofstream(folder / "blocker") << "file";
  std::vector<std::string> received;
  // Connected before Initialize is called, so the test also shows that listeners survive it.
  auto connection =
      VLog::Listen([&](const CVYKTime&, VLog::eSeverity, const std::string& text) { received.push_back(text); });
  VLog::Initialize(3, VLog::OutputFile | VLog::OutputSignal, 0, Ansi(folder / "blocker" / "sub" / "x.log").c_str(),
                   true, 0, true, true);
  VLog::Print(VLog::Info, "still here");
  connection.disconnect();
  EXPECT_EQ(received, std::vector<std::string>{"still here"});
  EXPECT_FALSE(fs::exists(folder / "blocker" / "sub"));

  VLog::Initialize(3, VLog::OutputFile, 0, Ansi(folder / "new" / "deeper" / "x.log").c_str(), true, 0, true, true);
  VLog::Print(VLog::Info, "created");
  EXPECT_EQ(EntryLines(folder / "new" / "deeper" / "x.log").size(), 1u);
}

TEST_F(VLogTest, PrintAlwaysOpensTheDefaultFile) {
  VLog::Shutdown();
  env.Set("LOCALAPPDATA", nullptr);
  env.Set("XDG_DATA_HOME", (folder / "data").c_str());
  const std::string program = GetExecutableName(false).GetString();
  EXPECT_EQ(VLog::DefaultFilePath(), Ansi(folder / "data") + "\\Vyk\\Logs\\" + program + ".log");

  const fs::path logs = folder / "data" / "Vyk" / "Logs";
  fs::create_directories(logs);
  // Old text is planted to show that the default file is overwritten: only the new entry is found
  // below.
  std::ofstream(logs / (program + ".log")) << "old content\n";
  VLog::PrintAlways(VLog::Info, "always");
  VLog::CloseFile();

  // PrintAlways writes even after Shutdown, and leaves level and flags at 0, so ordinary output is
  // not switched on by it.
  EXPECT_EQ(VLog::GetLevel(), 0);
  EXPECT_EQ(VLog::GetFlags(), 0);
  const auto lines = EntryLines(logs / (program + ".log"));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("INFO   : always"), std::string::npos);

  // XDG_DATA_HOME is still set here, so this shows that LOCALAPPDATA takes precedence.
  env.Set("LOCALAPPDATA", (folder / "appdata").c_str());
  EXPECT_EQ(VLog::DefaultFilePath(), Ansi(folder / "appdata") + "\\Vyk\\Logs\\" + program + ".log");
}

// With no local application data there is no default file, and nothing is
// written below the current folder.
TEST_F(VLogTest, NoLocalAppDataMeansNoDefaultFile) {
  VLog::Shutdown();
  for (const char* name : {"LOCALAPPDATA", "XDG_DATA_HOME", "HOME"})
    env.Set(name, nullptr);
  EXPECT_EQ(VLog::DefaultFilePath(), "");

  const fs::path before = fs::current_path();
  // A relative path used by mistake would now land in the temporary folder, where the check below
  // can see it. The old folder is restored before TearDown deletes this one.
  fs::current_path(folder);
  VLog::PrintAlways(VLog::Info, "nowhere to go");
  VLog::CloseFile();
  fs::current_path(before);
  EXPECT_FALSE(fs::exists(folder / "Logs"));
  EXPECT_EQ(VLog::GetFlags(), 0);
}

TEST_F(VLogTest, ConcurrentWritersKeepLinesWhole) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i)
        VLog::Print(VLog::Info, "thread %d entry %d|continued", t, i);
    });
  }
  for (auto& thread : threads)
    thread.join();
  const auto lines = EntryLines(file);
  // 4 threads x 200 entries x 2 lines each.
  ASSERT_EQ(lines.size(), 1600u);
  // Both lines of an entry must be written as one unit. If another thread could get in between
  // them, the total would still be 1600 but the even and odd lines would no longer alternate.
  for (std::size_t i = 0; i < lines.size(); i += 2) {
    EXPECT_NE(lines[i].find(" ->  INFO   : thread "), std::string::npos) << lines[i];
    EXPECT_EQ(lines[i + 1].substr(lines[i + 1].find_first_not_of(' ')), "INFO   : continued");
  }
}

// A child that keeps writing log lines and program messages from threads that
// start while it ends: nothing they touch is gone. The sanitizer says nothing,
// the child ends cleanly and its log ends with the line that says it stopped,
// nothing after it.
TEST_F(VLogTest, WritersStartedWhileTheProcessEndsTouchNothingDestroyed) {
  const fs::path childLog = folder / "child.log";
  const fs::path childErr = folder / "child.err";
  // Whether a writer meets the end of the process depends on timing, so one good run proves
  // little.
  for (int run = 0; run < 10; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const pid_t pid = ::fork();
    if (pid == 0) {
      // Between fork and exec the child makes only simple system calls. It leaves with _exit, so
      // the exit handlers and static destructors of the copied test process do not run. Codes 120
      // and 121 tell a failed redirection from a failed start of the program.
      const int err = ::open(childErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (err < 0 || ::dup2(err, STDERR_FILENO) < 0)
        ::_exit(120);
      ::execl(VYK_LOG_EXIT_PROBE, VYK_LOG_EXIT_PROBE, childLog.c_str(), static_cast<char*>(nullptr));
      ::_exit(121);
    }
    ASSERT_GT(pid, 0);
    const int code = kernel_test::WaitForChildEnd(pid, std::chrono::minutes(2));
    std::ifstream errStream(childErr.string());
    const std::string err((std::istreambuf_iterator<char>(errStream)), std::istreambuf_iterator<char>());
    ASSERT_EQ(code, 0) << "(-1: still running after two minutes)\n" << err;
    // A sanitizer can report a problem and still let the program end with code 0, so the error
    // output is searched as well.
    ASSERT_EQ(err.find("Sanitizer"), std::string::npos) << err;
    ASSERT_EQ(err.find("runtime error"), std::string::npos) << err;
    std::vector<std::string> lines = ReadLines(childLog);
    // Drops the blank lines and the closing rule at the end. An entry written after the stop
    // banner contains other characters, so it would stay last and fail the check.
    while (!lines.empty() && (lines.back().empty() || lines.back().find_first_not_of('=') == std::string::npos))
      lines.pop_back();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("Logging Stopped"), std::string::npos) << lines.back();
  }
}

}  // namespace vlog_test
