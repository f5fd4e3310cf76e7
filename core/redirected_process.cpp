#include "core/redirected_process.h"

#include "core/file_functions.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr std::size_t kReadSize = 4096;
// After the child ended, descendants that hold its output get this long.
constexpr int kDrainGraceMs = 2000;

void CloseFd(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

DWORD ExitCodeOf(int status)
{
    if (WIFEXITED(status))
        return static_cast<DWORD>(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return 128u + static_cast<DWORD>(WTERMSIG(status));
    return 0;
}

} // namespace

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
        arguments.push_back(argument);
    }
    return arguments;
}

CVYKRedirecter::~CVYKRedirecter()
{
    notifyWindow = nullptr;
    Terminate();
    JoinThreads();
    if (childPid != 0) { // started without threads: nobody else reaps it
        int status = 0;
        waitpid(childPid, &status, 0);
    }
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
    if (pipe2(output, O_CLOEXEC) != 0)
        return FALSE;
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
    if (application.IsEmpty() || inputRead < 0 || outputWrite < 0)
        return FALSE;
    const std::string program = win::ToSystemPath(application);
    std::vector<std::string> arguments = SplitCommandLine(commandLine);
    if (arguments.empty())
        arguments.push_back(program);
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 clears close-on-exec on 0, 1 and 2 only; every other pipe end stays behind.
    posix_spawn_file_actions_adddup2(&actions, inputRead, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outputWrite, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outputWrite, STDERR_FILENO);
    const std::string folder = workingFolder.IsEmpty() ? std::string() : win::ToSystemPath(workingFolder);
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return FALSE;
    terminated = false;
    childPid = pid;
    // The child holds its ends now; ours would keep the output open forever.
    std::lock_guard lock(pipeMutex);
    CloseFd(inputRead);
    CloseFd(outputWrite);
    return TRUE;
}

BOOL CVYKRedirecter::Run(IRedirecterWindow* window)
{
    JoinThreads(); // a previous run's threads have ended their work
    finished = false;
    if (!CreatePipes() || !StartProcess())
        return FALSE;
    if (window == nullptr)
        return TRUE;
    notifyWindow = window;
    readerDone = false;
    try {
        readerThread = std::thread(&CVYKRedirecter::ReaderThread, this);
        waiterThread = std::thread(&CVYKRedirecter::WaiterThread, this);
    } catch (const std::system_error&) {
        return FALSE;
    }
    return TRUE;
}

BOOL CVYKRedirecter::Terminate()
{
    const pid_t pid = childPid;
    if (pid != 0) {
        terminated = true;
        kill(pid, SIGKILL);
    }
    return TRUE;
}

BOOL CVYKRedirecter::Close()
{
    notifyWindow = nullptr;
    StopReader();
    if (!waiterThread.joinable() && childPid != 0) {
        // Forgotten, but still reaped when it ends.
        std::thread([pid = childPid.load()] {
            int status = 0;
            waitpid(pid, &status, 0);
        }).detach();
        childPid = 0;
    }
    return ClosePipes() ? TRUE : FALSE;
}

void CVYKRedirecter::ReaderThread()
{
    char buffer[kReadSize + 1];
    for (;;) {
        pollfd fds[2] = {{outputRead, POLLIN, 0}, {stopRead, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[1].revents != 0)
            break;
        const ssize_t n = read(outputRead, buffer, kReadSize);
        if (n <= 0)
            break;
        buffer[n] = '\0'; // a zero byte in the data ends the text earlier
        if (IRedirecterWindow* window = notifyWindow.load())
            window->SendMessage(WM_REDIRECTER_OUTPUT, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(buffer));
    }
    readerDone = true;
}

void CVYKRedirecter::WaiterThread()
{
    int status = 0;
    const pid_t pid = childPid;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const DWORD exitCode = terminated ? 0 : ExitCodeOf(status);
    childPid = 0;

    // Let the reader deliver everything the child wrote before the exit message.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDrainGraceMs);
    while (!readerDone && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    StopReader();

    if (IRedirecterWindow* window = notifyWindow.load())
        window->SendMessage(WM_REDIRECTER_EXIT, 0, static_cast<LPARAM>(exitCode));
    ClosePipes();
    notifyWindow = nullptr;
    finished = true;
}

void CVYKRedirecter::StopReader()
{
    std::lock_guard stopping(readerMutex); // Close and the waiter may both get here
    if (!readerThread.joinable())
        return;
    if (readerThread.get_id() == std::this_thread::get_id())
        return;
    {
        std::lock_guard lock(pipeMutex);
        if (stopWrite >= 0) {
            const char wake = 1;
            [[maybe_unused]] const ssize_t written = write(stopWrite, &wake, 1);
        }
    }
    readerThread.join();
}

bool CVYKRedirecter::ClosePipes()
{
    std::lock_guard lock(pipeMutex);
    CloseFd(inputRead);
    CloseFd(inputWrite);
    CloseFd(outputRead);
    CloseFd(stopRead);
    CloseFd(stopWrite);
    const bool closed = outputWrite < 0 || close(outputWrite) == 0;
    outputWrite = -1;
    return closed;
}

void CVYKRedirecter::JoinThreads()
{
    if (waiterThread.joinable() && waiterThread.get_id() != std::this_thread::get_id())
        waiterThread.join();
    StopReader();
}
