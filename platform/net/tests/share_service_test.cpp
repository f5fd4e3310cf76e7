/*
 * Checks both share backends, the process-wide slot and the reader of definition files. The Samba
 * backend runs first against a shell script that keeps shares as files, then against the real
 * `net` with an smbd started here. Both fixtures work in a temporary folder with the process id in
 * its name, so runs side by side stay apart, and remove it in TearDown. PrivateSmbd goes on only
 * if port 445 is free, then forks the server and polls until it accepts a connection.
 */
#include "platform/net/share_service.h"
#include "platform/net/tcp_socket.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace stdfs = std::filesystem;

// "x..y" shows that two dots are refused in the middle of a name too, and "Proj 7" that a space is
// allowed.
TEST(ShareServiceNames, SafeNames)
{
    struct Case
    {
        const char* name;
        bool safe;
    } cases[] = {{"Harbour_LineData", true}, {"", false},         {"a/b", false},
                 {"..", false},              {"x..y", false},     {"-rf", false},
                 {"Proj", true},             {"Proj 7", true}};
    for (const auto& c : cases)
        EXPECT_EQ(vyk::net::IsSafeShareName(c.name), c.safe) << c.name;
}

TEST(BookkeepingShareService, AnswersLikeAShareTable)
{
    auto service = vyk::net::MakeBookkeepingShareService();
    EXPECT_EQ(service->Backend(), vyk::net::ShareBackend::Bookkeeping);
    EXPECT_EQ(service->Add("Harbour", "/data/Harbour", "Brimlode"), vyk::net::ShareAddResult::Created);
    // Differs from the first name only in case, so it must be turned away. The lookup below shows
    // that the first entry kept its path and comment.
    EXPECT_EQ(service->Add("HARBOUR", "/elsewhere", "other"), vyk::net::ShareAddResult::Exists);
    EXPECT_EQ(service->Add("", "/data", "x"), vyk::net::ShareAddResult::Failed);
    EXPECT_EQ(service->Add("a/b", "/data", "x"), vyk::net::ShareAddResult::Failed);
    EXPECT_EQ(service->Add("Alpha", "/data/Alpha", ""), vyk::net::ShareAddResult::Created);

    auto found = service->Find("harbour");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->name, "Harbour");
    EXPECT_EQ(found->path, "/data/Harbour");
    EXPECT_EQ(found->comment, "Brimlode");

    std::vector<vyk::net::ShareInfo> shares;
    ASSERT_TRUE(service->List(shares));
    ASSERT_EQ(shares.size(), 2u);
    // Alpha was added last but is listed first: the order comes from the sort, not from the calls.
    EXPECT_EQ(shares[0].name, "Alpha");
    EXPECT_EQ(shares[1].name, "Harbour");

    EXPECT_TRUE(service->Remove("HARBOUR"));
    // The line above removed the only entry under either spelling, so nothing is left for this
    // one.
    EXPECT_FALSE(service->Remove("Harbour"));
    EXPECT_FALSE(service->Find("Harbour").has_value());
}

TEST(ShareServiceChoice, SetReplacesTheProcessWideService)
{
    auto mine = std::shared_ptr<vyk::net::IShareService>(vyk::net::MakeBookkeepingShareService());
    // previous is null when no service had been chosen yet. Putting it back at the end restores
    // that state too, so later tests do not see this one's table.
    auto previous = vyk::net::SetShareService(mine);
    EXPECT_EQ(vyk::net::GetShareService(), mine);
    vyk::net::SetShareService(previous);
}

// A stand-in `net` that keeps user shares as files, so the argument vectors
// the Samba backend passes can be checked without Samba.
class FakeNetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = stdfs::temp_directory_path() / ("vyk_fake_net_" + std::to_string(::getpid()));
        stdfs::create_directories(root / "shares");
        program = (root / "net").string();
        // The stream is a temporary and closes at the end of the statement, so the script is
        // complete before it is run. `info` prints one share's file or all of them, and `add` also
        // writes its arguments to "args", one per line. The closing `true` matters while there are
        // no shares: the failed file test would otherwise become the exit status, and the
        // availability check would fail.
        std::ofstream(program) << "#!/bin/sh\n"
                                  "d=\"" << (root / "shares").string() << "\"\n"
                                  "[ \"$1\" = usershare ] || exit 2\n"
                                  "case \"$2\" in\n"
                                  " info) if [ -n \"$3\" ]; then [ -f \"$d/$3\" ] || exit 255; cat \"$d/$3\";\n"
                                  "       else for f in \"$d\"/*; do [ -f \"$f\" ] && cat \"$f\"; done; true; fi ;;\n"
                                  " add) printf '[%s]\\npath=%s\\ncomment=%s\\nusershare_acl=%s\\n' "
                                  "\"$3\" \"$4\" \"$5\" \"$6\" > \"$d/$3\";\n"
                                  "      printf '%s\\n' \"$@\" > \"$d/../args\" ;;\n"
                                  " delete) [ -f \"$d/$3\" ] || exit 255; rm \"$d/$3\" ;;\n"
                                  " *) exit 2 ;;\n"
                                  "esac\n";
        // The new file has no execute permission, and without it the service could not start the
        // script.
        stdfs::permissions(program, stdfs::perms::owner_all);
    }
    void TearDown() override { stdfs::remove_all(root); }

    stdfs::path root;
    std::string program;
};

TEST_F(FakeNetTest, SambaBackendRunsUsershareWithAnArgumentVector)
{
    EXPECT_TRUE(vyk::net::IsSambaUsershareAvailable(program));
    auto service = vyk::net::MakeSambaShareService(program);
    // A shell would split this at the spaces and the semicolon. It must arrive as one argument.
    const std::string folder = "/srv/with space; rm -rf x";
    EXPECT_EQ(service->Add("Proj", folder, "Brimlode"), vyk::net::ShareAddResult::Created);
    // The script's own `add` would overwrite the first share, so this answer has to come from the
    // lookup that Add makes beforehand.
    EXPECT_EQ(service->Add("Proj", "/srv/other", "Brimlode"), vyk::net::ShareAddResult::Exists);
    EXPECT_EQ(service->Add("../x", "/srv", "Brimlode"), vyk::net::ShareAddResult::Failed);
    EXPECT_EQ(service->Add("Rel", "relative/folder", "Brimlode"), vyk::net::ShareAddResult::Failed);

    // Still holds the arguments of the one successful add, because the three refused calls never
    // reached the script's `add`.
    std::ifstream argsFile(root / "args");
    std::vector<std::string> args;
    for (std::string line; std::getline(argsFile, line);)
        args.push_back(line);
    // Starts at "usershare": the script records "$@", which leaves out the program's own name.
    const std::vector<std::string> expected{"usershare", "add", "Proj", folder, "Brimlode", "Everyone:R",
                                            "guest_ok=n"};
    EXPECT_EQ(args, expected);

    auto found = service->Find("Proj");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->path, folder);
    EXPECT_EQ(found->comment, "Brimlode");

    std::vector<vyk::net::ShareInfo> shares;
    ASSERT_TRUE(service->List(shares));
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(shares[0].name, "Proj");

    EXPECT_TRUE(service->Remove("Proj"));
    EXPECT_FALSE(service->Remove("Proj"));
    EXPECT_FALSE(service->Find("Proj").has_value());
}

// A program that cannot be run must show up as an ordinary failure. In Add the lookup finds
// nothing, and the add that follows fails as well.
TEST(SambaShareService, MissingProgramIsNotAvailable)
{
    EXPECT_FALSE(vyk::net::IsSambaUsershareAvailable("/nonexistent/vyk-net"));
    auto service = vyk::net::MakeSambaShareService("/nonexistent/vyk-net");
    std::vector<vyk::net::ShareInfo> shares;
    EXPECT_FALSE(service->List(shares));
    EXPECT_EQ(service->Add("Proj", "/srv", "c"), vyk::net::ShareAddResult::Failed);
}

// Why 127.0.0.1:445 is not free, for the failure message.
std::string PortTakenMessage()
{
    const std::vector<std::string> listeners = vyk::net::PortListeners(445);
    std::string message = "127.0.0.1:445, where this test starts its own smbd, is taken";
    // The caller already knows that something accepted a connection, so an empty list means that
    // the owner's descriptors are hidden from this user.
    if (listeners.empty())
        return message + " (by a process this user cannot see)";
    message += " by";
    bool smbd = false;
    for (const std::string& listener : listeners) {
        message += " " + listener;
        // Tests for the prefix with its space, so "smbd (process 812)" matches while a longer name
        // beginning with smbd does not.
        smbd = smbd || listener.rfind("smbd ", 0) == 0;
    }
    if (smbd)
        message += ": the machine's own Samba runs; stop it (systemctl stop smbd) while the test runs";
    return message;
}

// A private smbd on loopback, with its own configuration and user-share
// folder: `net usershare add` asks a running smbd to turn "Everyone" into a
// SID, and the system's smbd is neither running nor ours to change. net
// reaches it at 127.0.0.1:445, so the test runs as root (CTest label
// "privileged").
class PrivateSmbd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(stdfs::exists(kSmbd)) << kSmbd << " is missing: tools/install-deps installs samba";
        // Comes before dir is set, so a failure here leaves TearDown nothing to do. Without this
        // check, a server already on the port would pass for the one started below.
        ASSERT_FALSE(LoopbackPortAnswers()) << PortTakenMessage();
        dir = stdfs::temp_directory_path() / ("vyk_smbd_" + std::to_string(::getpid()));
        // Clears what an earlier run with the same process id may have left behind.
        stdfs::remove_all(dir);
        for (const char* sub : {"lock", "state", "cache", "private", "pid", "ncalrpc", "usershares", "log"})
            stdfs::create_directories(dir / sub);
        // Mode 1770: Samba does not use a user-share folder that lacks the sticky bit or that
        // others can write to.
        stdfs::permissions(dir / "usershares", stdfs::perms::owner_all | stdfs::perms::group_all |
                                                   stdfs::perms::sticky_bit);
        const std::string root = dir.string();
        // Every folder the server writes to lies under dir, which keeps it away from the machine's
        // own Samba state. User shares are off at a maximum of 0, so the limit has to be set. The
        // two interface lines together keep the server on loopback.
        std::ofstream(dir / "smb.conf") << "[global]\n"
                                        << "lock directory = " << root << "/lock\n"
                                        << "state directory = " << root << "/state\n"
                                        << "cache directory = " << root << "/cache\n"
                                        << "private dir = " << root << "/private\n"
                                        << "pid directory = " << root << "/pid\n"
                                        << "ncalrpc dir = " << root << "/ncalrpc\n"
                                        << "log file = " << root << "/log/%m.log\n"
                                        << "usershare path = " << root << "/usershares\n"
                                        << "usershare max shares = 10\n"
                                        << "smb ports = 445\n"
                                        << "interfaces = lo\n"
                                        << "bind interfaces only = yes\n"
                                        << "disable netbios = yes\n"
                                        << "load printers = no\n"
                                        << "printcap name = /dev/null\n";
        // What the service runs as its net: the real one, on this configuration.
        net = (dir / "net").string();
        // exec puts net in the shell's place, so its exit status goes straight to the service, and
        // "$@" passes each argument on whole.
        std::ofstream(net) << "#!/bin/sh\nexec net -s '" << root << "/smb.conf' \"$@\"\n";
        stdfs::permissions(net, stdfs::perms::owner_all);

        smbd = ::fork();
        ASSERT_GE(smbd, 0);
        // The child makes itself leader of a new process group. The parent sets the same group
        // after the fork, so it exists whichever of the two runs first, and TearDown can signal it
        // as a whole.
        if (smbd == 0) {
            ::setpgid(0, 0);
            // Sends the server's messages to a file, which Output reads back when the start fails.
            const int out = ::open((root + "/smbd.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(out, STDOUT_FILENO);
            ::dup2(out, STDERR_FILENO);
            // If execl returns, it has failed. _exit then ends the child without running the exit
            // handlers or flushing the streams it shares with the test program.
            const std::string conf = root + "/smb.conf";
            ::execl(kSmbd, kSmbd, "--foreground", "--no-process-group", "--debug-stdout", "-s", conf.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::setpgid(smbd, smbd);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!LoopbackPortAnswers()) {
            int status = 0;
            // With WNOHANG, 0 means the child is still running. Its process id here means it has
            // ended, so the test stops at once instead of polling for the full 30 seconds.
            ASSERT_EQ(::waitpid(smbd, &status, WNOHANG), 0) << "smbd ended: " << Output();
            ASSERT_LT(std::chrono::steady_clock::now(), end) << "smbd did not listen within 30 s: " << Output();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    void TearDown() override
    {
        // Stopped before its folder was made: nothing of the test runs, and
        // an empty configuration path would name the machine's own smbd.
        if (dir.empty())
            return;
        // The negative id addresses the whole group made at the start. The waitpid that follows
        // collects the server itself, so it does not stay behind as a zombie.
        if (smbd > 0) {
            ::kill(-smbd, SIGTERM);
            int status = 0;
            ::waitpid(smbd, &status, 0);
        }
        // The RPC helpers smbd started leave its process group; they are
        // known by the configuration they were given.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Asks again every 20 ms with SIGTERM, and with SIGKILL once 30 seconds are over. The list
        // is read anew each round, so helpers that appear late are caught too.
        for (std::vector<pid_t> left = HelpersLeft(); !left.empty(); left = HelpersLeft()) {
            const bool late = std::chrono::steady_clock::now() > end;
            for (const pid_t helper : left)
                ::kill(helper, late ? SIGKILL : SIGTERM);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Taking an error code keeps a failed removal from throwing out of TearDown.
        std::error_code ignored;
        stdfs::remove_all(dir, ignored);
    }

    // Processes whose command line names this test's configuration.
    std::vector<pid_t> HelpersLeft() const
    {
        std::vector<pid_t> found;
        const std::string conf = (dir / "smb.conf").string();
        for (const auto& entry : stdfs::directory_iterator("/proc")) {
            // atoi gives 0 for entries such as "meminfo", which are then skipped. The test's own
            // process is left out because TearDown signals everything in this list.
            const pid_t pid = std::atoi(entry.path().filename().c_str());
            if (pid <= 0 || pid == ::getpid())
                continue;
            std::ifstream file(entry.path() / "cmdline");
            // The arguments in cmdline are separated by null bytes, so the whole file is read as
            // one string. The path stands inside a single argument and can be searched for
            // directly. A process that has gone gives an empty text and no match.
            const std::string cmdline((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            if (cmdline.find(conf) != std::string::npos)
                found.push_back(pid);
        }
        return found;
    }

    static bool LoopbackPortAnswers()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(445);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool answered = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return answered;
    }

    std::string Output() const
    {
        std::ifstream file(dir / "smbd.out");
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }

    static constexpr const char* kSmbd = "/usr/sbin/smbd";
    // Stays empty until the first checks of SetUp have passed, which is how TearDown knows whether
    // anything was made.
    stdfs::path dir;
    std::string net;
    // -1 until the fork; TearDown signals and waits only for an id above 0.
    pid_t smbd = -1;
};

// Takes one share through its whole life with the real program, and looks at the definition file
// as well as at the service's answers. The file shows that the share went to this test's folder
// and not to the machine's.
TEST_F(PrivateSmbd, ShareOfATemporaryFolder)
{
    ASSERT_TRUE(vyk::net::IsSambaUsershareAvailable(net));
    // The space in the name checks that the path stays whole on its way through the wrapper
    // script, net and the parsed output.
    const stdfs::path folder = dir / "shared folder";
    stdfs::create_directories(folder);
    auto service = vyk::net::MakeSambaShareService(net);
    const std::string name = "vyktest" + std::to_string(::getpid());
    ASSERT_EQ(service->Add(name, folder.string(), "Brimlode tests"), vyk::net::ShareAddResult::Created);
    EXPECT_TRUE(stdfs::exists(dir / "usershares" / name));
    std::vector<vyk::net::ShareInfo> shares;
    ASSERT_TRUE(service->List(shares));
    bool listed = false;
    // Name, path and comment must all match in the same entry; matches spread over several shares
    // do not count.
    for (const auto& share : shares)
        listed = listed || (share.name == name && share.path == folder.string() && share.comment == "Brimlode tests");
    EXPECT_TRUE(listed);
    const auto found = service->Find(name);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->path, folder.string());
    EXPECT_TRUE(service->Remove(name));
    EXPECT_FALSE(service->Find(name).has_value());
    EXPECT_FALSE(stdfs::exists(dir / "usershares" / name));
}

TEST(UsershareFolder, ReadsDefinitionFiles)
{
    const stdfs::path folder = stdfs::temp_directory_path() / ("vyk_usershares_" + std::to_string(::getpid()));
    stdfs::create_directories(folder);
    // The sharename line must win over the file name "projects", and the line starting with "#"
    // must be skipped.
    std::ofstream(folder / "projects") << "#VERSION 2\npath=/srv/projects\ncomment=c\nsharename=Projects\n";
    // Has no path, so it must not appear: the list below holds one share although the folder holds
    // two files.
    std::ofstream(folder / "broken") << "comment=no path\n";
    std::vector<vyk::net::ShareInfo> shares;
    EXPECT_TRUE(vyk::net::ReadUsershareFolder(folder.string(), shares));
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(shares[0].name, "Projects");
    EXPECT_EQ(shares[0].path, "/srv/projects");
    EXPECT_FALSE(vyk::net::ReadUsershareFolder((folder / "missing").string(), shares));
    stdfs::remove_all(folder);
}

} // namespace
