// Replays a fuzz target's corpus as an ordinary test: every file of every
// folder or file named on the command line goes through the target once.
// Used in the dev build, where the target is not linked with libFuzzer.
//
// The replay runs in a child with a shared-memory namespace, a temporary
// folder and the user's files of this run's own (registry file, data root,
// local application data), so that it neither reads nor writes the running
// user's. A target must leave nothing behind in the namespace or the
// temporary folder when it ends: whatever it left is named, removed, and
// fails the run. Its own user's files go with the run.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

int ReplayFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A copy of exactly the file's size, so a read past the end is caught.
    std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
    LLVMFuzzerTestOneInput(data.empty() ? nullptr : data.data(), data.size());
    return 0;
}

int Replay(int argc, char** argv)
{
    int failures = 0;
    std::size_t count = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path root(argv[i]);
        if (std::filesystem::is_directory(root)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
                if (entry.is_regular_file()) {
                    failures += ReplayFile(entry.path());
                    ++count;
                }
            }
        } else {
            failures += ReplayFile(root);
            ++count;
        }
    }
    std::printf("replayed %zu inputs\n", count);
    // An empty corpus is a mistake in the tree, not a pass.
    return failures != 0 || count == 0 ? 1 : 0;
}

// Removes what the child left in /dev/shm under the namespace and in the
// folder, naming each; returns how many there were.
int RemoveLeftovers(const std::string& shmPrefix, const std::filesystem::path& folder)
{
    int left = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", error)) {
        if (entry.path().filename().string().starts_with(shmPrefix)) {
            std::fprintf(stderr, "left behind: /dev/shm/%s\n", entry.path().filename().c_str());
            std::filesystem::remove(entry.path(), error);
            ++left;
        }
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::fprintf(stderr, "left behind: %s\n", entry.path().c_str());
        ++left;
    }
    std::filesystem::remove_all(folder, error);
    return left;
}

// A new folder below the temporary folder; empty when it could not be made.
std::string MakeFolder(const char* pattern)
{
    std::string folder = (std::filesystem::temp_directory_path() / pattern).string();
    if (::mkdtemp(folder.data()) == nullptr) {
        std::perror("mkdtemp");
        return {};
    }
    return folder;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string space = "fuzz-replay-" + std::to_string(::getpid());
    const std::string folder = MakeFolder("vyk-fuzz-replay-XXXXXX");
    const std::string user = folder.empty() ? std::string() : MakeFolder("vyk-fuzz-user-XXXXXX");
    if (user.empty()) {
        std::error_code error;
        std::filesystem::remove(folder, error);
        return 1;
    }
    // The kernel layer's names: "vyk.<uid>.<namespace>." ('.' in the namespace
    // would be escaped; this one has none).
    const std::string shmPrefix = "vyk." + std::to_string(::getuid()) + "." + space + ".";
    ::setenv("VYK_IPC_NAMESPACE", space.c_str(), 1);
    ::setenv("TMPDIR", folder.c_str(), 1);
    ::setenv("VYK_REGISTRY_FILE", (user + "/registry.sqlite3").c_str(), 1);
    ::setenv("VYK_DATA_ROOT", (user + "/data").c_str(), 1);
    ::setenv("LOCALAPPDATA", (user + "/local").c_str(), 1);

    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == -1) {
        std::perror("fork");
        return 1;
    }
    if (child == 0)
        std::exit(Replay(argc, argv)); // static destructors and exit handlers run, as at a fuzzer's end

    int status = 0;
    while (::waitpid(child, &status, 0) == -1 && errno == EINTR) {
    }
    const int left = RemoveLeftovers(shmPrefix, folder);
    std::error_code error;
    std::filesystem::remove_all(user, error);
    if (left != 0)
        std::fprintf(stderr, "the target left %d objects or files behind\n", left);
    if (!WIFEXITED(status)) {
        std::fprintf(stderr, "the replay ended by signal %d\n", WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        return 1;
    }
    return WEXITSTATUS(status) != 0 || left != 0 ? 1 : 0;
}
