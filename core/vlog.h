#pragma once
// The process-wide logger: entries filtered by level, stamped with date and
// time, and sent to a log file, the debugger output, standard output, a
// message box and its listeners. Safe to call from several threads.
// Narrow texts and file names are in the ANSI code page; the log file, the
// signal and standard output receive UTF-8.
#include "core/vyk_time.h"
#include "platform/win/win_ui.h"

#include <functional>
#include <string>

namespace VLog {

enum eSeverity : int { Info = 0, Warning = 1, Error = 2, Fatal = 3, Debug = 4 };

// Logger outputs (SetFlags).
inline constexpr int OutputFile = 1;
inline constexpr int OutputMessageBox = 2;
inline constexpr int OutputStdout = 4;
inline constexpr int OutputSignal = 8;

// Entry mask bits (Write, PrintEx, SetMode).
inline constexpr int AllowMessageBox = 1;
inline constexpr int AllowStdout = 2;
inline constexpr int NoFile = 4;
inline constexpr int NoDebugger = 8;
inline constexpr int NoSignal = 16;

using ::MB_ICONERROR;
using ::MB_ICONINFORMATION;
using ::MB_ICONWARNING;

// Listeners of every entry: core/vlog_listen.h.

// Shows a modal message box (caption, text, icon); set by the user interface.
// Without one, boxes are written to standard error.
using MessageBoxHandler = std::function<void(const std::string&, const std::string&, unsigned)>;
void SetMessageBoxHandler(MessageBoxHandler handler);

void Initialize(int level, int outputs, int defaultMask, const char* fileName, bool append, int timeDecimals,
                bool localTime, bool splitLines);
void Shutdown();
void SetFile(const char* fileName, bool append);
void SetFile(const char16_t* fileName, bool append);
void SetTitle(const char* title);
void SetTitle(const char16_t* title);
void EnableMessageBoxes(bool enable);
bool IsMessageBoxEnabled();
void SetMessageBoxMode(bool useMessageBoxes, bool openFileNow);
int SetFlags(int outputs);
int GetFlags();
int SetLevel(int level);
int GetLevel();
int SetMode(int defaultMask);
int GetMode();
int SetTimeDecimals(int decimals);
int GetTimeDecimals();
int EnableTimeStamp(bool enable);
bool IsTimeStampEnabled();
bool IsEnabled(int severity);
// True while the log file is open; otherwise false, and *error (when given)
// says why the last try to open it failed (an errno value).
bool IsFileOpen(int* error = nullptr);

void Print(int severity, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Print(int severity, const char16_t* format, ...);
void PrintEx(int mask, int severity, const char* format, ...) __attribute__((format(printf, 3, 4)));
void PrintEx(int mask, int severity, const char16_t* format, ...);
void PrintAlways(int severity, const char* format, ...) __attribute__((format(printf, 2, 3)));
void PrintAlways(int severity, const char16_t* format, ...);

// One entry, without a level test; text in UTF-8.
void Write(int mask, int severity, const std::string& text);
void WriteWide(int mask, int severity, const std::u16string& text);
void OpenFile(const char* name, bool append);
void CloseFile();
// <local application data>\Vyk\Logs\<program>.log (see GetLocalAppDataPath), in
// the ANSI code page; empty, so no file is opened, when that folder is unknown.
std::string DefaultFilePath();

const char* SeverityTag(int severity);
unsigned MessageBoxIcon(int severity);
const char* MessageBoxCaption(int severity);

}  // namespace VLog
