#pragma once
// Runs a program with its standard input, output and error on pipes, and
// hands what it writes, then its exit code, to a window by message.
#include "platform/mfc/cobject.h"
#include "platform/mfc/cstring.h"
#include "platform/win/win_types.h"

#include <atomic>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

inline constexpr UINT WM_REDIRECTER_OUTPUT = 0x2401; // wParam bytes read, lParam const char* text
inline constexpr UINT WM_REDIRECTER_EXIT = 0x2402;   // wParam 0, lParam exit code

// The window side: the windows layer forwards these to a real window. The call
// returns once the message has been handled.
class IRedirecterWindow
{
public:
    virtual ~IRedirecterWindow() = default;
    virtual void SendMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

// Splits a command line by the Windows rules (blanks separate, double quotes
// group, backslashes escape a quote); no shell is involved.
std::vector<std::string> SplitCommandLine(const CString& commandLine);

class CVYKRedirecter : public CObject
{
public:
    CVYKRedirecter() = default;
    // Ends a running child and waits for the object's threads.
    ~CVYKRedirecter() override;
    CVYKRedirecter(const CVYKRedirecter&) = delete;
    CVYKRedirecter& operator=(const CVYKRedirecter&) = delete;

    // FALSE and unchanged when the file does not exist.
    BOOL SetApplication(const CString& path);
    // The child's arguments, split by SplitCommandLine; the first is its argv[0].
    BOOL SetCommandLine(const CString& text);
    // FALSE and unchanged when it is no folder.
    BOOL SetWorkingFolder(const CString& path);

    // Pipes, child and, with a window, the reader and waiter threads. Without
    // a window nothing reads the pipes until Close. FALSE when the pipes, the
    // child or the threads could not be made.
    BOOL Run(IRedirecterWindow* window);
    // FALSE when the system has no descriptors left.
    BOOL CreatePipes();
    // Starts the application through the kernel layer's process start, with
    // the pipes as its standard input, output and error and no shell. FALSE
    // when there is no application or pipes, or the program could not be run.
    BOOL StartProcess();
    // Ends a running child; its exit code then reads as 0.
    BOOL Terminate();
    // Forgets the child (it is still reaped when it ends), stops the reader,
    // closes the pipes and forgets the window. FALSE when closing the child's
    // output pipe failed.
    BOOL Close();

    bool IsFinished() const { return finished; }
    pid_t GetProcessId() const { return childPid; }

private:
    void ReaderThread();
    void WaiterThread();
    void StopReader();
    bool ClosePipes();
    void JoinThreads();
    // Hands the child's handle to a thread that closes it once the child ended.
    void ForgetChild();

    std::atomic<bool> finished{false};
    CString application;
    CString commandLine;
    CString workingFolder;
    int inputRead = -1;
    int inputWrite = -1;
    int outputRead = -1;
    int outputWrite = -1;
    int stopRead = -1; // wakes the reader when it has to stop
    int stopWrite = -1;
    std::thread readerThread;
    std::thread waiterThread;
    std::atomic<IRedirecterWindow*> notifyWindow{nullptr};
    std::mutex childMutex;         // guards childProcess
    HANDLE childProcess = nullptr; // the kernel layer's process handle
    std::atomic<pid_t> childPid{0};
    std::atomic<bool> readerDone{false};
    std::mutex pipeMutex;
    std::mutex readerMutex;
};
