/*
 * Runs a child program on pipes and reports its output and exit code to a window. Run creates the
 * pipes, starts the child and, given a window, starts two threads. The reader forwards output
 * blocks; the waiter waits for the child to end, gives the reader time to drain, stops it, sends
 * the exit message and closes the pipes. A third pipe serves only to wake the reader. childMutex
 * guards the process handle, pipeMutex the opening and closing of descriptors, and readerMutex the
 * joining of the reader.
 */
#include "core/redirected_process.h"

#include "core/file_functions.h"
#include "core/vlog.h"
#include "platform/kernel/kernel_objects.h"
#include "platform/kernel/process.h"
#include "platform/kernel/thread.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <system_error>
#include <unistd.h>

namespace redirected_process_detail {

constexpr std::size_t kReadSize = 4096;
// After the child ended, descendants that hold its output get this long.
constexpr int kDrainGraceMs = 2000;

// Storing -1 makes a repeated call do nothing, so a number the system has since given to another
// file is not closed by mistake.
void CloseFd(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

} // namespace redirected_process_detail

// The text tool "a b" c\"d gives three arguments: tool, then a b, then c"d. An unclosed quote runs
// to the end of the text.
std::vector<std::string> SplitCommandLine(const CString& commandLine)
{
    std::vector<std::string> arguments;
    const std::string& text = commandLine.Str();
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        if (i >= text.size())
            break;
        std::string argument;
        bool quoted = false;
        for (; i < text.size(); ++i) {
            const char c = text[i];
            if (!quoted && (c == ' ' || c == '\t'))
                break;
            if (c == '\\') {
                // Backslashes are special only in front of a quote: each pair gives one backslash,
                // and an odd one makes the quote literal. Three backslashes and a quote give one
                // backslash and a quote, while C:\dir\x stays as it is.
                std::size_t slashes = 0;
                while (i < text.size() && text[i] == '\\')
                    ++slashes, ++i;
                if (i < text.size() && text[i] == '"') {
                    argument.append(slashes / 2, '\\');
                    if (slashes % 2 == 1) {
                        argument += '"';
                        continue;
                    }
                    --i; // the quote toggles below on the next pass
                    continue;
                }
                argument.append(slashes, '\\');
                // The run's end was already passed; stepping back lets the loop's increment land
                // on the character after it.
                --i;
                continue;
            }
            if (c == '"') {
                if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
                    argument += '"'; // "" inside quotes is one quote
                    ++i;
                    continue;
                }
                quoted = !quoted;
                continue;
            }
            argument += c;
        }
        // Added even when empty, so a bare pair of quotes passes an empty argument.
        arguments.push_back(argument);
    }
    return arguments;
}

CVYKRedirecter::~CVYKRedirecter()
{
    notifyWindow = nullptr;
    // The child has to be ended before the join, because the waiter thread blocks until the child
    // is gone.
    Terminate();
    JoinThreads();
    std::lock_guard lock(childMutex);
    if (childProcess != nullptr) { // started without threads: nobody else reaps it
        vyk::kernel::WaitForSingleObject(childProcess, INFINITE);
        vyk::kernel::CloseHandle(childProcess);
        childProcess = nullptr;
    }
    childPid = 0;
    ClosePipes();
}

BOOL CVYKRedirecter::SetApplication(const CString& path)
{
    if (!FindFileInFolder(path))
        return FALSE;
    application = path;
    return TRUE;
}

BOOL CVYKRedirecter::SetCommandLine(const CString& text)
{
    commandLine = text;
    return TRUE;
}

BOOL CVYKRedirecter::SetWorkingFolder(const CString& path)
{
    if (!IsDirectory(path))
        return FALSE;
    workingFolder = path;
    return TRUE;
}

BOOL CVYKRedirecter::CreatePipes()
{
    std::lock_guard lock(pipeMutex);
    int output[2];
    // pipe2 sets close-on-exec in the same step as it creates the pipe, so a program started by
    // another thread in between cannot inherit the ends.
    if (pipe2(output, O_CLOEXEC) != 0)
        return FALSE;
    // Each pair is stored at once, so ClosePipes can close the earlier pipes when a later one
    // fails.
    outputRead = output[0];
    outputWrite = output[1];
    int input[2];
    if (pipe2(input, O_CLOEXEC) != 0)
        return FALSE;
    inputRead = input[0];
    inputWrite = input[1];
    int stop[2];
    if (pipe2(stop, O_CLOEXEC) != 0)
        return FALSE;
    stopRead = stop[0];
    stopWrite = stop[1];
    return TRUE;
}

BOOL CVYKRedirecter::StartProcess()
{
    // A successful start gives up inputRead and outputWrite, so a second start needs new pipes.
    if (application.IsEmpty() || inputRead < 0 || outputWrite < 0)
        return FALSE;
    vyk::kernel::ProcessStartup startup;
    startup.program = win::ToSystemPath(application); // as given: no PATH search
    startup.arguments = SplitCommandLine(commandLine);
    if (startup.arguments.empty())
        startup.arguments.push_back(startup.program);
    startup.environment = vyk::kernel::CurrentEnvironment();
    if (!workingFolder.IsEmpty())
        startup.workingDirectory = win::ToSystemPath(workingFolder);
    // Only 0, 1 and 2 lose close-on-exec; every other pipe end stays behind.
    startup.standardInput = inputRead;
    startup.standardOutput = outputWrite;
    startup.standardError = outputWrite;
    vyk::kernel::ProcessInformation information;
    if (!vyk::kernel::CreateChildProcess(startup, information))
        return FALSE;
    // The older handle has to be taken out before childProcess is overwritten below, or nothing
    // could close it any more.
    if (!waiterThread.joinable())
        ForgetChild(); // a child of an earlier start that nobody waits for
    {
        std::lock_guard lock(childMutex);
        childProcess = information.process;
    }
    childPid = static_cast<pid_t>(information.processId);
    // The child holds its ends now; ours would keep the output open forever.
    std::lock_guard lock(pipeMutex);
    redirected_process_detail::CloseFd(inputRead);
    redirected_process_detail::CloseFd(outputWrite);
    return TRUE;
}

BOOL CVYKRedirecter::Run(IRedirecterWindow* window)
{
    JoinThreads(); // a previous run's threads have ended their work
    // Reset only after the join, since an old waiter sets this flag as its last step. Without a
    // window it stays false, because only the waiter sets it.
    finished = false;
    if (!CreatePipes() || !StartProcess())
        return FALSE;
    if (window == nullptr)
        return TRUE;
    notifyWindow = window;
    // Set before the threads start: the waiter polls this flag, and a value left from an earlier
    // run would end its wait too soon.
    readerDone = false;
    try {
        readerThread = vyk::kernel::StartThread("Redirect reader", &CVYKRedirecter::ReaderThread, this);
        waiterThread = vyk::kernel::StartThread("Redirect waiter", &CVYKRedirecter::WaiterThread, this);
    } catch (const std::system_error& error) {
        VLog::Print(VLog::Error, "Redirecter: no thread for the child's output: %s", error.what());
        return FALSE;
    }
    return TRUE;
}

BOOL CVYKRedirecter::Terminate()
{
    // The lock keeps the waiter from closing the handle between the test and the call.
    std::lock_guard lock(childMutex);
    if (childProcess != nullptr)
        vyk::kernel::TerminateProcess(childProcess, 0);
    return TRUE;
}

// Does not end the child. A waiter thread, if there is one, keeps the handle, reaps the child
// later and then sets finished; otherwise ForgetChild passes the handle on.
BOOL CVYKRedirecter::Close()
{
    notifyWindow = nullptr;
    StopReader();
    if (!waiterThread.joinable())
        ForgetChild();
    return ClosePipes() ? TRUE : FALSE;
}

void CVYKRedirecter::ForgetChild()
{
    HANDLE process = nullptr;
    {
        std::lock_guard lock(childMutex);
        // The swap takes the handle out of the object in one step, so no other method can close it
        // as well.
        std::swap(process, childProcess);
    }
    if (process == nullptr)
        return;
    childPid = 0;
    try {
        // The detached thread may outlive this object, so it captures the handle by value and not
        // this.
        vyk::kernel::StartThread("Child reaper", [process] {
            vyk::kernel::WaitForSingleObject(process, INFINITE);
            vyk::kernel::CloseHandle(process);
        }).detach();
    } catch (const std::system_error& error) {
        // Without a thread the ended child stays a zombie until we exit.
        VLog::Print(VLog::Warning, "Redirecter: child %lu left unreaped: %s",
                    static_cast<unsigned long>(vyk::kernel::GetProcessId(process)), error.what());
        vyk::kernel::CloseHandle(process);
    }
}

void CVYKRedirecter::ReaderThread()
{
    using redirected_process_detail::kReadSize;
    // The extra byte holds the terminator after a full block of kReadSize bytes.
    char buffer[kReadSize + 1];
    for (;;) {
        // Waits without a time limit for either output or a stop; a plain read could hang for as
        // long as a descendant holds the output open.
        pollfd fds[2] = {{outputRead, POLLIN, 0}, {stopRead, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // Tested before the output, so a stop wins over data that is still waiting.
        if (fds[1].revents != 0)
            break;
        // Zero means that all write ends are closed, so no more output can come.
        const ssize_t n = read(outputRead, buffer, kReadSize);
        if (n <= 0)
            break;
        buffer[n] = '\0'; // a zero byte in the data ends the text earlier
        // The next read overwrites the buffer, so the receiver has to copy what it wants to keep
        // before it returns.
        if (IRedirecterWindow* window = notifyWindow.load())
            window->SendMessage(WM_REDIRECTER_OUTPUT, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(buffer));
    }
    readerDone = true;
}

void CVYKRedirecter::WaiterThread()
{
    HANDLE process = nullptr;
    {
        std::lock_guard lock(childMutex);
        // Waiting on a copy leaves the mutex free; holding it during the wait would block
        // Terminate until the child ended by itself.
        process = childProcess;
    }
    // While this thread runs nobody else closes the handle.
    vyk::kernel::WaitForSingleObject(process, INFINITE);
    DWORD exitCode = 0; // also after Terminate
    vyk::kernel::GetExitCodeProcess(process, &exitCode);
    {
        // Closing and clearing under one lock means Terminate cannot pick up a closed handle. The
        // comparison leaves a different handle stored in the meantime alone.
        std::lock_guard lock(childMutex);
        vyk::kernel::CloseHandle(process);
        if (childProcess == process)
            childProcess = nullptr;
    }
    childPid = 0;

    // Let the reader deliver everything the child wrote before the exit message.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(redirected_process_detail::kDrainGraceMs);
    while (!readerDone && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Once the reader is joined no output message can follow, which makes the exit message the
    // last one.
    StopReader();

    if (IRedirecterWindow* window = notifyWindow.load())
        window->SendMessage(WM_REDIRECTER_EXIT, 0, static_cast<LPARAM>(exitCode));
    ClosePipes();
    notifyWindow = nullptr;
    // Set last, so whoever sees it true finds the pipes closed and the window forgotten.
    finished = true;
}

void CVYKRedirecter::StopReader()
{
    std::lock_guard stopping(readerMutex); // Close and the waiter may both get here
    if (!readerThread.joinable())
        return;
    // A thread cannot join itself, so a call from the reader's own thread returns without waiting.
    if (readerThread.get_id() == std::this_thread::get_id())
        return;
    {
        std::lock_guard lock(pipeMutex);
        // The reader does not consume this byte, so the stop pipe stays readable and the stop is
        // noticed even if the reader is busy sending a message now.
        if (stopWrite >= 0) {
            const char wake = 1;
            [[maybe_unused]] const ssize_t written = write(stopWrite, &wake, 1);
        }
    }
    readerThread.join();
}

bool CVYKRedirecter::ClosePipes()
{
    using redirected_process_detail::CloseFd;
    std::lock_guard lock(pipeMutex);
    CloseFd(inputRead);
    CloseFd(inputWrite);
    CloseFd(outputRead);
    CloseFd(stopRead);
    CloseFd(stopWrite);
    // Only this descriptor decides the result. After a successful StartProcess it is already -1,
    // which counts as closed.
    const bool closed = outputWrite < 0 || close(outputWrite) == 0;
    outputWrite = -1;
    return closed;
}

void CVYKRedirecter::JoinThreads()
{
    // The waiter comes first because it stops the reader itself, and this join lasts until the
    // child has ended. The StopReader call after it covers a reader whose waiter could not be
    // started.
    if (waiterThread.joinable() && waiterThread.get_id() != std::this_thread::get_id())
        waiterThread.join();
    StopReader();
}
