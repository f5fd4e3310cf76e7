/*
 * Filters log entries by severity and sends them to a file, signal listeners, standard output,
 * standard error and message boxes. The printing functions format to UTF-8 and hand the text to
 * Write, which picks the outputs from the entry's mask and the logger's flags, splits the text
 * into lines and stamps them. All settings and the file stream sit in one process-wide Logger
 * behind a recursive mutex, since functions that hold the lock call others that take it. SetFile
 * opens a file only when the level and the file output are already set, so Initialize stores those
 * first.
 */
#include "core/vlog.h"
#include "core/vlog_listen.h"

#include "core/fs_paths.h"
#include "core/os_info.h"
#include "core/program_messages.h"
#include "core/special_folders.h"
#include "core/string_utils.h"
#include "core/unicode.h"
#include "platform/win/codepage.h"
#include "platform/win/never_destroyed.h"

#include <boost/signals2/signal.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <mutex>

namespace VLog {

namespace {

struct Logger {
  void OpenFile(const char* name, bool append);
  void CloseFile();

  std::recursive_mutex mutex;
  std::ofstream stream;
  // The ANSI path last given to SetFile. It is kept even when nothing is opened, so that
  // SetMessageBoxMode can open it later.
  std::string fileName;
  std::string title;
  // 0 lets nothing through IsEnabled, 1 errors and fatal entries, 2 also information and warnings,
  // 3 everything.
  int level = 0;
  int outputs = 0;
  // The mask Print uses; PrintEx takes its own in place of it. No... bits take an output away,
  // while Allow... bits are needed for standard output and message boxes.
  int defaultMask = 0;
  // Decimals of the seconds in the time stamp; a negative value means no stamp.
  int timeDecimals = 0;
  bool localTime = true;
  bool splitLines = true;
  // Linux has no debugger output service: entries go to standard error when asked for.
  bool debuggerToStderr = std::getenv("VYK_LOG_DEBUG_OUTPUT") != nullptr;
  MessageBoxHandler messageBox;
  // The last write to the file failed (a full disk): said once, and once
  // when a write works again.
  bool writeFailed = false;
  // The process is ending: the file was closed and opens no more.
  bool ended = false;
  // Why the last open of the file failed (an errno value); 0 after one worked.
  int openError = 0;
};

// Never destroyed: a detached thread may still log while the exit handlers
// run. The file is closed at exit all the same, where the logger's end
// would have been.
Logger& TheLogger() {
  static win::NeverDestroyed<Logger> logger;
  // The static's initialisation registers the exit handler once, however many threads call this.
  static const bool closedAtExit = std::atexit([] {
    Logger& ending = TheLogger();
    std::lock_guard<std::recursive_mutex> lock(ending.mutex);
    ending.CloseFile();
    // Set after closing, under the same lock: an entry logged later in the exit cannot reopen the
    // file.
    ending.ended = true;
  }) == 0;
  (void)closedAtExit;
  return *logger;
}

using Lock = std::lock_guard<std::recursive_mutex>;

CVYKTime Now(bool localTime) {
  CVYKTime now;
  if (localTime)
    now.SetNowLocal();
  else
    now.SetNowUtc();
  return now;
}

// Day first: 5 March 2024 gives "05/03/2024".
std::string FormatDate(const CVYKTime& time) {
  int year = 0, month = 0, day = 0;
  time.GetDate(year, month, day);
  return FormatString("%02d/%02d/%04d", day, month, year);
}

// The format and its narrow arguments are in the ANSI code page; converting the result lets
// everything after this point work on UTF-8 alone.
std::string FormatV(const char* format, va_list args) {
  return win::AnsiToUtf8(FormatStringV(format, args));
}

std::string FormatWideV(const char16_t* format, va_list args) {
  return Utf16ToUtf8(FormatWStringV(format, args));
}

// The separator U+00A6 (broken bar) wins over "|"; texts are UTF-8 here.
std::vector<std::string> SplitSegments(const std::string& text, bool splitLines) {
  std::string separator;
  if (splitLines)
    separator = text.find("\xC2\xA6") != std::string::npos ? "\xC2\xA6" : (text.find('|') != std::string::npos ? "|" : "");
  // Without a separator the text stays whole, bars included, if splitting is off.
  if (separator.empty())
    return {text};
  std::vector<std::string> segments;
  std::size_t start = 0;
  for (;;) {
    // "a|b" gives "a" and "b", but with a broken bar present "|" is plain text. Neighbouring
    // separators give an empty segment, which Write skips.
    const std::size_t end = text.find(separator, start);
    segments.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos)
      return segments;
    // The separator's size matters here: the broken bar takes two bytes in UTF-8, "|" one.
    start = end + separator.size();
  }
}

void ShowMessageBox(Logger& logger, int severity, const std::string& text) {
  MessageBoxHandler handler;
  std::string caption;
  {
    Lock lock(logger.mutex);
    // Copied under the lock, so that the handler can be replaced by another thread while the box
    // is open.
    handler = logger.messageBox;
    // A title "App" and an error make the caption "App : Error".
    caption = logger.title.empty() ? std::string() : win::AnsiToUtf8(logger.title) + " : ";
  }
  caption += MessageBoxCaption(severity);
  // Outside the lock: the box blocks until the user closes it.
  if (handler)
    handler(caption, text, MessageBoxIcon(severity));
  else
    std::cerr << caption << ": " << text << std::endl;
}

}  // namespace

void Logger::OpenFile(const char* name, bool append) {
  // A file that is already open stays in use; to change files, close the old one first, as SetFile
  // does.
  if (stream.is_open() || ended)
    return;
  // Assumed until a later step knows better: a name without a file part fails with this value.
  openError = EINVAL;
  if (FsFileName(name).empty())
    return;
  const std::string parent = FsParentPath(name);
  // Cleared before the call, so that an error left by earlier, unrelated work is not reported as
  // the reason.
  errno = 0;
  if (!parent.empty() && !FsIsDirectory(parent) && !FsCreateDirectories(parent)) {
    openError = errno != 0 ? errno : ENOTDIR;
    return;
  }
  // The stream object is reused between files, so error bits and the failure note of the previous
  // one must not carry over.
  stream.clear();
  writeFailed = false;
  errno = 0;
  stream.open(win::ToSystemPath(std::string_view(name)), std::ios::out | (append ? std::ios::app : std::ios::trunc));
  if (!stream.is_open()) {
    openError = errno != 0 ? errno : EIO;
    return;
  }
  openError = 0;
  const CVYKTime now = Now(localTime);
  stream << "\n" << std::string(80, '=') << "\n"
         << "===================== Logging Started " << FormatDate(now) << " " << now.FormatTimeOfDay(0, ':') << " "
         << (localTime ? "LTZ" : "UTC") << " ==================\n\n";
  stream.flush();
}

// Does nothing without an open file, so a Shutdown followed by the exit handler writes the closing
// banner once.
void Logger::CloseFile() {
  if (!stream.is_open())
    return;
  const CVYKTime now = Now(localTime);
  stream << "\n===================== Logging Stopped " << FormatDate(now) << " " << now.FormatTimeOfDay(0, ':')
         << " ======================\n"
         << std::string(80, '=') << "\n\n";
  stream.flush();
  stream.close();
}

namespace {

using MessageSignal = boost::signals2::signal<void(const CVYKTime&, eSeverity, const std::string&)>;

// Never destroyed, as the logger.
MessageSignal& OnMessage() {
  static win::NeverDestroyed<MessageSignal> signal;
  return *signal;
}

} // namespace

// Holds the Boost connection behind a pointer, so that the class declaration needs no Boost type.
struct Connection::Link
{
    boost::signals2::connection connection;
};

// The constructors, the move and the destructor are defined here because the unique_ptr needs the
// complete Link to delete it.
Connection::Connection() = default;
Connection::Connection(std::unique_ptr<Link> link) : m_link(std::move(link)) {}
Connection::Connection(Connection&& other) noexcept = default;

Connection& Connection::operator=(Connection&& other) noexcept
{
    if (this != &other) {
        // Ends the old subscription first: destroying a Boost connection object does not
        // disconnect its slot.
        disconnect();
        m_link = std::move(other.m_link);
    }
    return *this;
}

Connection::~Connection()
{
    disconnect();
}

void Connection::disconnect() const
{
    // A default-constructed or moved-from Connection has no link. Disconnecting twice is harmless.
    if (m_link)
        m_link->connection.disconnect();
}

// The listener stays subscribed only as long as the returned Connection lives; a caller that
// discards the result unsubscribes at once.
Connection Listen(Listener listener)
{
    return Connection(std::make_unique<Connection::Link>(Connection::Link{OnMessage().connect(std::move(listener))}));
}

void SetMessageBoxHandler(MessageBoxHandler handler) {
  Logger& logger = TheLogger();
  Lock lock(logger.mutex);
  logger.messageBox = std::move(handler);
}

void Initialize(int level, int outputs, int defaultMask, const char* fileName, bool append, int timeDecimals,
                bool localTime, bool splitLines) {
  Logger& logger = TheLogger();
  Lock lock(logger.mutex);
  logger.level = level;
  logger.outputs = outputs;
  logger.defaultMask = defaultMask;
  // 0 keeps the present setting, so going back to whole seconds takes SetTimeDecimals(0).
  if (timeDecimals != 0)
    logger.timeDecimals = timeDecimals;
  logger.localTime = localTime;
  logger.splitLines = splitLines;
  // Comes last, because SetFile reads the level and outputs, and the opening banner uses
  // localTime. A null name leaves the current file alone.
  SetFile(fileName, append);
}

void Shutdown() {
  Logger& logger = TheLogger();
  Lock lock(logger.mutex);
  logger.CloseFile();
  // With level 0 IsEnabled refuses every entry, so Print and PrintEx fall silent. The file name
  // and the title are kept.
  logger.level = 0;
  logger.outputs = 0;
  logger.defaultMask = NoFile | NoDebugger;
}

void SetFile(const char* fileName, bool append) {
  if (fileName == nullptr)
    return;
  Logger& logger = TheLogger();
  Lock lock(logger.mutex);
  logger.fileName = fileName;
  // Otherwise the name is only remembered, and raising the level or setting the flag later does
  // not open the file by itself.
  if (logger.level != 0 && (logger.outputs & OutputFile) != 0) {
    logger.CloseFile();
    logger.OpenFile(fileName, append);
  }
  // The first file name supplies the title for message boxes; a title already set is left alone.
  if (logger.title.empty())
    logger.title = FsRemoveExtension(FsFileName(logger.fileName));
}

void SetFile(const char16_t* fileName, bool append) {
  if (fileName == nullptr)
    return;
  SetFile(WideToNarrow(fileName).c_str(), append);
}

void SetTitle(const char* title) {
  if (title == nullptr)
    return;
  Logger& logger = TheLogger();
  Lock lock(logger.mutex);
  logger.title = title;
}

void SetTitle(const char16_t* title) {
  if (title == nullptr)
    return;
  SetTitle(WideToNarrow(title).c_str());
}

void EnableMessageBoxes(bool enable) {
  Logger& logger = TheLogger();
  Lock lock(logger.mutex);
  logger.outputs = enable ? logger.outputs | OutputMessageBox : logger.outputs & ~OutputMessageBox;
}

bool IsMessageBoxEnabled() {
  return (GetFlags() & OutputMessageBox) != 0;
}

// Turning boxes off switches the file output on in their place, so that entries still have
// somewhere to go. Turning them on leaves the file output as it is.
void SetMessageBoxMode(bool useMessageBoxes, bool openFileNow) {
  Logger& logger = TheLogger();
  Lock lock(logger.mutex);
  if (useMessageBoxes) {
    logger.outputs |= OutputMessageBox;
    return;
  }
  logger.outputs = (logger.outputs & ~OutputMessageBox) | OutputFile;
  if (!openFileNow || logger.stream.is_open() || logger.fileName.empty())
    return;
  // At level 0 IsEnabled would keep all entries out of the file just opened; level 1 lets errors
  // through. The raised level stays.
  if (logger.level == 0)
    logger.level = 1;
  logger.OpenFile(logger.fileName.c_str(), true);
}

namespace {

// Reads and replaces under one lock, so the returned value is exactly the one replaced and a
// caller can put it back. It changes the number only: setting flags or level here neither opens
// nor closes the file.
int Exchange(int Logger::*field, int value) {
  Logger& logger = TheLogger();
  Lock lock(logger.mutex);
  const int previous = logger.*field;
  logger.*field = value;
  return previous;
}

int Read(int Logger::*field) {
  Logger& logger = TheLogger();
  Lock lock(logger.mutex);
  return logger.*field;
}

}  // namespace

int SetFlags(int outputs) { return Exchange(&Logger::outputs, outputs); }
int GetFlags() { return Read(&Logger::outputs); }
int SetLevel(int level) { return Exchange(&Logger::level, level); }
int GetLevel() { return Read(&Logger::level); }
int SetMode(int defaultMask) { return Exchange(&Logger::defaultMask, defaultMask); }
int GetMode() { return Read(&Logger::defaultMask); }
int SetTimeDecimals(int decimals) { return Exchange(&Logger::timeDecimals, decimals); }
int GetTimeDecimals() { return Read(&Logger::timeDecimals); }

// Returns the previous decimals. From 3, disabling stores -1 and enabling again gives 0, not 3; to
// restore the decimals, pass the value returned by the disabling call to SetTimeDecimals.
int EnableTimeStamp(bool enable) {
  Logger& logger = TheLogger();
  Lock lock(logger.mutex);
  const int previous = logger.timeDecimals;
  if (!enable)
    logger.timeDecimals = -1;
  else if (previous < 0)
    logger.timeDecimals = 0;
  return previous;
}

bool IsTimeStampEnabled() {
  return GetTimeDecimals() >= 0;
}

bool IsFileOpen(int* error) {
  Logger& logger = TheLogger();
  Lock lock(logger.mutex);
  if (logger.stream.is_open())
    return true;
  // The error is written only when no file is open. EIO stands in when no failed open was
  // recorded, for instance before the first attempt.
  if (error != nullptr)
    *error = logger.openError != 0 ? logger.openError : EIO;
  return false;
}

namespace {

// Whether an entry with this mask reaches any output now: an entry that
// none would show is not formatted at all.
bool ReachesAnOutput(int mask) {
  Logger& logger = TheLogger();
  Lock lock(logger.mutex);
  const int outputs = logger.outputs;
  // Must use the same conditions as Write: an output added there but not here would miss entries,
  // because the printing functions give up before formatting. Listeners are counted too, so a
  // signal nobody hears costs no formatting.
  return ((mask & NoFile) == 0 && (outputs & OutputFile) != 0 && logger.stream.is_open()) ||
         ((mask & NoSignal) == 0 && (outputs & OutputSignal) != 0 && !OnMessage().empty()) ||
         ((mask & AllowStdout) != 0 && (outputs & OutputStdout) != 0) ||
         ((mask & NoDebugger) == 0 && logger.debuggerToStderr) ||
         ((mask & AllowMessageBox) != 0 && (outputs & OutputMessageBox) != 0);
}

}  // namespace

// Only the printing functions ask this; a direct call of Write is not filtered by level.
bool IsEnabled(int severity) {
  const int level = GetLevel();
  if (level <= 0)
    return false;
  switch (severity) {
    case Error:
    case Fatal: return true;
    case Info:
    case Warning: return level >= 2;
    // Any severity other than the four named counts as debug output, matching SeverityTag.
    default: return level >= 3;
  }
}

void Print(int severity, const char* format, ...) {
  if (!IsEnabled(severity) || !ReachesAnOutput(GetMode()))
    return;
  va_list args;
  va_start(args, format);
  const std::string text = FormatV(format, args);
  va_end(args);
  Write(GetMode(), severity, text);
}

void Print(int severity, const char16_t* format, ...) {
  if (!IsEnabled(severity) || !ReachesAnOutput(GetMode()))
    return;
  va_list args;
  va_start(args, format);
  const std::string text = FormatWideV(format, args);
  va_end(args);
  Write(GetMode(), severity, text);
}

// The given mask replaces the default one completely; bits set through SetMode do not apply.
void PrintEx(int mask, int severity, const char* format, ...) {
  if (!IsEnabled(severity) || !ReachesAnOutput(mask))
    return;
  va_list args;
  va_start(args, format);
  const std::string text = FormatV(format, args);
  va_end(args);
  Write(mask, severity, text);
}

void PrintEx(int mask, int severity, const char16_t* format, ...) {
  if (!IsEnabled(severity) || !ReachesAnOutput(mask))
    return;
  va_list args;
  va_start(args, format);
  const std::string text = FormatWideV(format, args);
  va_end(args);
  Write(mask, severity, text);
}

namespace {

// Writes with the file output on, opening the default file (truncated) when
// none is open. The narrow form lifts a level of 0 so that the file can open.
void WriteAlways(int severity, const std::string& text, bool liftLevel) {
  Logger& logger = TheLogger();
  Lock lock(logger.mutex);
  // The lock is held until both values are restored, so no other thread sees the temporary
  // settings. A file opened here stays open.
  const int outputs = logger.outputs;
  const int level = logger.level;
  logger.outputs |= OutputFile;
  // SetFile opens nothing at level 0. Without the lift it would only store the default name, and
  // the entry would miss the file.
  if (liftLevel && logger.level == 0)
    logger.level = 1;
  if (!logger.stream.is_open())
    SetFile(DefaultFilePath().c_str(), false);
  // Mask 0 admits the file, the signal and the debugger output but not standard output or a
  // message box, so no box can block while the lock is held.
  Write(0, severity, text);
  logger.outputs = outputs;
  logger.level = level;
}

}  // namespace

void PrintAlways(int severity, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = FormatV(format, args);
  va_end(args);
  WriteAlways(severity, text, true);
}

void PrintAlways(int severity, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = FormatWideV(format, args);
  va_end(args);
  WriteAlways(severity, text, false);
}

namespace {

// The line that says the file stopped or started taking lines again; empty
// when nothing changed. Under the logger's lock.
std::string NoteFileWrite(Logger& logger, bool written, int error) {
  // Only a change is reported. The first failure finds writeFailed false and gives the error text;
  // a second finds it true and gives nothing, until a success gives the other text.
  if (written == !logger.writeFailed)
    return {};
  logger.writeFailed = !written;
  // Named as the system spells it, not as the ANSI path is held.
  const std::string file = win::ToSystemPath(std::string_view(logger.fileName));
  if (written)
    return FormatString("[I] The log file \"%s\" is written again", file.c_str());
  return FormatString("[E] The log file \"%s\" could not be written (%s): lines are missing from it until it can be",
                      file.c_str(), std::strerror(error != 0 ? error : EIO));
}

}  // namespace

void Write(int mask, int severity, const std::string& text) {
  Logger& logger = TheLogger();
  // The box gets the whole text, unsplit and without tag or time, and comes before the other
  // outputs.
  if ((mask & AllowMessageBox) != 0 && (GetFlags() & OutputMessageBox) != 0)
    ShowMessageBox(logger, severity, text);

  std::unique_lock lock(logger.mutex);
  std::string notice;
  const std::string tag = SeverityTag(severity);
  const bool toFile = (mask & NoFile) == 0 && (logger.outputs & OutputFile) != 0 && logger.stream.is_open();
  const bool toSignal = (mask & NoSignal) == 0 && (logger.outputs & OutputSignal) != 0;
  const bool toStdout = (mask & AllowStdout) != 0 && (logger.outputs & OutputStdout) != 0;
  const bool toDebugger = (mask & NoDebugger) == 0 && logger.debuggerToStderr;

  CVYKTime time;
  std::string prefix;
  // One time is taken for all lines of the entry. With stamps off, listeners receive a
  // default-constructed time.
  if ((toFile || toSignal) && logger.timeDecimals >= 0) {
    time = Now(logger.localTime);
    prefix = FormatDate(time) + " " + time.FormatTimeOfDay(logger.timeDecimals, ':') + " -> ";
  }

  bool first = true;
  for (const std::string& segment : SplitSegments(text, logger.splitLines)) {
    if (segment.empty())
      continue;
    const std::string line = tag + segment + "\n";
    if (toStdout)
      std::cout << line;
    // Listeners run under the lock and get the segment without its tag. They may log themselves,
    // as the mutex is recursive, but must not wait for another thread that logs.
    if (toSignal)
      OnMessage()(time, static_cast<eSeverity>(severity), segment);
    if (toDebugger)
      std::cerr << line;
    if (toFile) {
      // Continuation lines are indented so that their tags line up under the first.
      // The first line carries the prefix; later ones as many blanks (at least one).
      const std::string lead = first ? prefix : std::string(std::max<std::size_t>(prefix.size(), 1), ' ');
      logger.stream << lead << " " << line;
    }
    // Reached only after a segment that was written, so for "|a" the skipped empty segment does
    // not use up the time prefix.
    first = false;
  }
  if (toFile) {
    // The stream buffers, so a full disk may show only at the flush. errno is cleared before it
    // and saved right after, before other calls can change it.
    errno = 0;
    logger.stream.flush();
    const int error = errno;
    const bool written = !logger.stream.fail();
    // A failed write (a full disk) leaves the stream failed: cleared, so
    // that the next line tries again.
    logger.stream.clear();
    notice = NoteFileWrite(logger, written, error);
  }
  lock.unlock();
  // Outside the lock: the program's receiver may write to the log itself.
  if (!notice.empty())
    Vyk::AddProgramMessage(notice);
}

// Throws Vyk::utf_encoding_error for a lone surrogate, before anything is written.
void WriteWide(int mask, int severity, const std::u16string& text) {
  Write(mask, severity, Utf16ToUtf8(text));
}

// Opens whatever the level and flags are and leaves the name remembered by SetFile unchanged.
// Write still needs the file output flag before it uses the file.
void OpenFile(const char* name, bool append) {
  if (name == nullptr)
    return;
  Logger& logger = TheLogger();
  Lock lock(logger.mutex);
  logger.OpenFile(name, append);
}

void CloseFile() {
  Logger& logger = TheLogger();
  Lock lock(logger.mutex);
  logger.CloseFile();
}

// Gives the program's name with ".log" under Vyk\Logs in the local application data folder, or an
// empty text when that folder is unknown. Nothing is created here; Logger::OpenFile makes missing
// folders.
std::string DefaultFilePath() {
  const std::string folder = GetLocalAppDataPath();
  if (folder.empty())
    return {};
  const std::string program = FsRemoveExtension(GetExecutableName(true).GetString()) + ".log";
  return SystemPathToAnsi(folder) + "\\Vyk\\Logs\\" + program;
}

// All tags are nine characters wide, so that the texts after them start in the same column.
const char* SeverityTag(int severity) {
  switch (severity) {
    case Info: return "INFO   : ";
    case Warning: return "WARNING: ";
    case Error: return "ERROR  : ";
    case Fatal: return "FATAL  : ";
    default: return "DEBUG  : ";
  }
}

unsigned MessageBoxIcon(int severity) {
  switch (severity) {
    case Warning: return MB_ICONWARNING;
    case Error:
    case Fatal: return MB_ICONERROR;
    default: return MB_ICONINFORMATION;
  }
}

const char* MessageBoxCaption(int severity) {
  switch (severity) {
    case Info: return "Info";
    case Warning: return "Warning";
    case Error: return "Error";
    case Fatal: return "Fatal";
    default: return "Debug";
  }
}

}  // namespace VLog
