/*
 * Runs real programs through the redirecter and checks the messages its window receives: output in
 * pieces, then one exit message with the exit code. The recording window stores the messages under
 * a mutex and wakes the waiting test, since they arrive while the test goes on. A usual test sets
 * the application, then the command line, calls Run and waits for the exit message before it looks
 * at the results. Other tests cover closing, terminating and destroying during a run, inherited
 * pipes, and the splitting of command lines.
 */
#include "core/redirected_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace redirected_process_test {

// Records every message; the exit message ends the run.
class RecordingWindow : public IRedirecterWindow
{
public:
    struct Message
    {
        UINT id;
        WPARAM wParam;
        std::string text; // the zero-terminated text of an output message
        LPARAM lParam;
    };

    // For an output message lParam is a pointer to text, which is copied during the call; for an
    // exit message it is the exit code and must not be read as a pointer.
    void SendMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        std::lock_guard lock(mutex);
        const std::string text = message == WM_REDIRECTER_OUTPUT ? reinterpret_cast<const char*>(lParam) : "";
        messages.push_back({message, wParam, text, lParam});
        changed.notify_all();
    }

    bool WaitForExit(std::chrono::seconds limit = std::chrono::seconds(60))
    {
        std::unique_lock lock(mutex);
        // The condition looks at the last message, so it also holds when the exit arrived before
        // the wait began. The result is false when the limit passes first.
        return changed.wait_for(lock, limit, [this] {
            return !messages.empty() && messages.back().id == WM_REDIRECTER_EXIT;
        });
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Message> messages;
};

void WaitUntilFinished(const CVYKRedirecter& redirecter)
{
    // The exit message can arrive before IsFinished turns true, so this polls for up to 2000 * 5
    // ms = 10 seconds. It gives up silently; callers check the state themselves.
    for (int i = 0; i < 2000 && !redirecter.IsFinished(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

std::string AllText(RecordingWindow& window)
{
    std::lock_guard lock(window.mutex);
    std::string all;
    for (const auto& m : window.messages)
        all += m.text;
    return all;
}

TEST(RedirectedProcess, TenThousandBytesArriveInOrderedChunksThenTheExitCode)
{
    CVYKRedirecter redirecter;
    ASSERT_TRUE(redirecter.SetApplication("/bin/sh"));
    // 1000 lines of nine digits and a line feed make 10000 bytes. The raw string leaves \n as it
    // is, for the shell's printf to interpret.
    redirecter.SetCommandLine(R"(sh -c "i=0; while [ $i -lt 1000 ]; do printf '%09d\n' $i; i=$((i+1)); done; exit 3")");
    RecordingWindow window;
    ASSERT_TRUE(redirecter.Run(&window));
    ASSERT_TRUE(window.WaitForExit());
    WaitUntilFinished(redirecter);
    EXPECT_TRUE(redirecter.IsFinished());

    std::string expected;
    for (int i = 0; i < 1000; ++i) {
        char line[16];
        std::snprintf(line, sizeof line, "%09d\n", i);
        expected += line;
    }
    std::string received;
    std::size_t outputs = 0;
    // Stops before the last message, which must be the exit. Nothing follows the exit message, so
    // the list is read here without the lock.
    for (std::size_t i = 0; i + 1 < window.messages.size(); ++i) {
        const auto& m = window.messages[i];
        ASSERT_EQ(m.id, WM_REDIRECTER_OUTPUT);
        EXPECT_LE(m.wParam, 4096u);
        EXPECT_EQ(m.text.size(), m.wParam);
        received += m.text;
        ++outputs;
    }
    // With at most 4096 bytes in a message, 10000 bytes need three or more.
    EXPECT_GE(outputs, 3u);
    EXPECT_EQ(received, expected);
    EXPECT_EQ(window.messages.back().id, WM_REDIRECTER_EXIT);
    EXPECT_EQ(window.messages.back().wParam, 0u);
    EXPECT_EQ(window.messages.back().lParam, 3);
}

TEST(RedirectedProcess, ZeroByteEndsTheTextButNotTheCount)
{
    CVYKRedirecter redirecter;
    ASSERT_TRUE(redirecter.SetApplication("/usr/bin/printf"));
    // printf itself turns \000 into a zero byte, so five bytes are sent: two letters, the zero,
    // two letters. The count in wParam covers all of them, while the text read as a C string stops
    // after "ab".
    redirecter.SetCommandLine(R"(printf "ab\000cd")");
    RecordingWindow window;
    ASSERT_TRUE(redirecter.Run(&window));
    ASSERT_TRUE(window.WaitForExit());
    ASSERT_EQ(window.messages.size(), 2u);
    EXPECT_EQ(window.messages[0].wParam, 5u);
    EXPECT_EQ(window.messages[0].text, "ab");
    EXPECT_EQ(window.messages[1].lParam, 0);
}

TEST(RedirectedProcess, StandardErrorAndWorkingFolder)
{
    const auto folder = std::filesystem::temp_directory_path();
    CVYKRedirecter redirecter;
    ASSERT_TRUE(redirecter.SetApplication("/bin/sh"));
    ASSERT_TRUE(redirecter.SetWorkingFolder(folder.c_str()));
    // The 1 belongs to the redirection and is not printed. Both streams end up in the same output,
    // in the order in which they were written.
    redirecter.SetCommandLine(R"(sh -c "pwd; echo err 1>&2")");
    RecordingWindow window;
    ASSERT_TRUE(redirecter.Run(&window));
    ASSERT_TRUE(window.WaitForExit());
    EXPECT_EQ(AllText(window), folder.string() + "\nerr\n");
}

TEST(RedirectedProcess, ApplicationRunsAsGivenAndTheFirstArgumentIsOnlyItsName)
{
    CVYKRedirecter redirecter;
    ASSERT_TRUE(redirecter.SetApplication("/bin/sh"));
    // With -c and no further words, the shell's $0 is the first word of its command line. It
    // prints the made-up name, although /bin/sh is what runs.
    redirecter.SetCommandLine(R"(no-such-program -c "echo $0")"); // not looked up on the PATH
    RecordingWindow window;
    ASSERT_TRUE(redirecter.Run(&window));
    ASSERT_TRUE(window.WaitForExit());
    EXPECT_EQ(AllText(window), "no-such-program\n");
    EXPECT_EQ(window.messages.back().lParam, 0);
}

// The pipes this process holds, as the kernel names them ("pipe:[inode]").
std::set<std::string> OurPipes()
{
    std::set<std::string> pipes;
    // A pipe has the same inode name in each process that holds it, so these names can be compared
    // with those the child prints. Both ends of one pipe give the same name and count once.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const auto target = std::filesystem::read_symlink(entry.path(), error).string();
        // The descriptor of the directory listing itself, or one closed meanwhile, may no longer
        // resolve; such entries are skipped.
        if (!error && target.rfind("pipe:", 0) == 0)
            pipes.insert(target);
    }
    return pipes;
}

TEST(RedirectedProcess, ChildHoldsNoOtherEndOfItsPipes)
{
    // The child stays until it is told through a FIFO, so that its
    // redirecter's pipes are still open when they are looked at here.
    const auto folder = std::filesystem::temp_directory_path() / ("redirect-fifo-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const auto fifo = folder / "go";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Pipes that the test runner already holds must not be blamed on the redirecter, so only those
    // added after this point are compared.
    const auto before = OurPipes();
    CVYKRedirecter redirecter;
    ASSERT_TRUE(redirecter.SetApplication("/bin/sh"));
    // Every descriptor of the child above 2, by what it points at.
    const std::string script = "cd /proc/self/fd && for f in *; do if [ $f -gt 2 ]; then readlink $f 2>/dev/null; fi; "
                               "done; read x < " +
                               fifo.string() + "; exit 0";
    // The script contains no double quotes of its own, so the pair around it makes it a single
    // argument after -c.
    redirecter.SetCommandLine(CString(("sh -c \"" + script + "\"").c_str()));
    RecordingWindow window;
    ASSERT_TRUE(redirecter.Run(&window));
    std::set<std::string> redirecterPipes;
    for (const auto& pipe : OurPipes())
        if (before.count(pipe) == 0)
            redirecterPipes.insert(pipe);
    // Read and write end: never blocks, and keeps the line until the child reads it.
    const int go = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(go, 0);
    EXPECT_EQ(::write(go, "\n", 1), 1);
    EXPECT_GE(redirecterPipes.size(), 2u); // output and input, and the reader's wake-up
    // Kept in a variable and asserted only after the clean-up, because a failing ASSERT leaves the
    // test at once and the folder would remain.
    const bool exited = window.WaitForExit();
    ::close(go);
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(exited);

    std::istringstream lines(AllText(window));
    std::string line;
    // A line that names one of the redirecter's pipes means that the child got a further
    // descriptor to it besides its three standard streams.
    while (std::getline(lines, line))
        EXPECT_EQ(redirecterPipes.count(line), 0u) << line;
}

TEST(RedirectedProcess, SettersRefuseWhatDoesNotExist)
{
    CVYKRedirecter redirecter;
    EXPECT_FALSE(redirecter.Run(nullptr)); // no application: the start fails
    ASSERT_TRUE(redirecter.SetApplication("/bin/true"));
    // A refused path leaves the earlier setting in place, as the run below shows.
    EXPECT_FALSE(redirecter.SetApplication("/no/such/program"));
    EXPECT_FALSE(redirecter.SetWorkingFolder("/no/such/folder"));
    EXPECT_TRUE(redirecter.SetWorkingFolder("/"));
    RecordingWindow window;
    ASSERT_TRUE(redirecter.Run(&window)); // still /bin/true
    ASSERT_TRUE(window.WaitForExit());
    EXPECT_EQ(window.messages.back().lParam, 0);
    EXPECT_TRUE(redirecter.Close());
}

TEST(RedirectedProcess, RunWithoutWindowAndClose)
{
    CVYKRedirecter redirecter;
    ASSERT_TRUE(redirecter.SetApplication("/bin/cat"));
    redirecter.SetCommandLine("cat");
    ASSERT_TRUE(redirecter.Run(nullptr));
    EXPECT_NE(redirecter.GetProcessId(), 0);
    EXPECT_TRUE(redirecter.Close()); // cat sees the end of its input and ends
    EXPECT_FALSE(redirecter.IsFinished());
}

TEST(RedirectedProcess, TerminateEndsWithExitCodeZeroAndCanRunAgain)
{
    CVYKRedirecter redirecter;
    EXPECT_TRUE(redirecter.Terminate()); // idle: nothing to do
    ASSERT_TRUE(redirecter.SetApplication("/bin/sleep"));
    redirecter.SetCommandLine("sleep 30");
    RecordingWindow window;
    ASSERT_TRUE(redirecter.Run(&window));
    // A terminated child reports exit code 0 like a normal end, so the code alone does not tell
    // the two apart.
    EXPECT_TRUE(redirecter.Terminate());
    ASSERT_TRUE(window.WaitForExit());
    EXPECT_EQ(window.messages.back().lParam, 0);
    WaitUntilFinished(redirecter);
    EXPECT_TRUE(redirecter.IsFinished());

    // The same object starts again, but only after IsFinished has confirmed the end of the first
    // run.
    redirecter.SetCommandLine("sleep 0");
    RecordingWindow second;
    ASSERT_TRUE(redirecter.Run(&second));
    ASSERT_TRUE(second.WaitForExit());
}

TEST(RedirectedProcess, CloseDuringARunForgetsTheWindow)
{
    CVYKRedirecter redirecter;
    ASSERT_TRUE(redirecter.SetApplication("/bin/sh"));
    // exec replaces the shell by sleep, so there is one process to terminate and none is left
    // behind.
    redirecter.SetCommandLine(R"(sh -c "echo started; exec sleep 30")");
    RecordingWindow window;
    ASSERT_TRUE(redirecter.Run(&window));
    // Waits up to 10 seconds for the first output, so that Close falls into the middle of the run.
    // The lock is held in the inner block only; keeping it while sleeping would hold up the
    // message being waited for.
    for (int i = 0; i < 2000; ++i) {
        {
            std::lock_guard lock(window.mutex);
            if (!window.messages.empty())
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(redirecter.Close());
    // Unlike cat, sleep does not react to the end of its input, so it has to be terminated here.
    redirecter.Terminate();
    WaitUntilFinished(redirecter);
    EXPECT_TRUE(redirecter.IsFinished());
    std::lock_guard lock(window.mutex);
    // Just the output from before Close: the exit of the terminated child was not sent to the
    // window.
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages[0].text, "started\n");
}

TEST(RedirectedProcess, DestructorEndsARunningChild)
{
    // Declared outside the block so that it outlives the redirecter, whose destructor runs at the
    // closing brace while the child is still asleep.
    RecordingWindow window;
    {
        CVYKRedirecter redirecter;
        ASSERT_TRUE(redirecter.SetApplication("/bin/sleep"));
        redirecter.SetCommandLine("sleep 30");
        ASSERT_TRUE(redirecter.Run(&window));
    }
    for (const auto& m : window.messages)
        EXPECT_NE(m.id, WM_REDIRECTER_EXIT); // the window was forgotten first
}

TEST(SplitCommandLine, WindowsQuotingRules)
{
    // Backslashes are special only before a quote: a\\b keeps both, \" is a plain quote, and in
    // "a\\" the pair becomes one backslash and the quote closes. Inside quotes a doubled quote
    // stands for one, so "in ""quotes""" gives in "quotes". An empty pair of quotes is an argument
    // of its own, a line of blanks has none, and shell characters such as ; and $ mean nothing.
    const struct {
        const char* line;
        std::vector<std::string> expected;
    } cases[] = {
        {"prog a b", {"prog", "a", "b"}},
        {R"("C:\Program Files\x.exe" "a b"  c)", {R"(C:\Program Files\x.exe)", "a b", "c"}},
        {R"(p a\\b \"q\" "x\"y" "")", {"p", R"(a\\b)", R"("q")", R"(x"y)", ""}},
        {R"(p "a\\" b)", {"p", R"(a\)", "b"}},
        {R"(p "in ""quotes""")", {"p", R"(in "quotes")"}},
        {"  ", {}},
        {"x;rm -rf / $(id)", {"x;rm", "-rf", "/", "$(id)"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitCommandLine(c.line), c.expected) << c.line;
}

} // namespace redirected_process_test
