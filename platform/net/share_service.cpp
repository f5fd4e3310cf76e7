/*
 * Answers share requests either by running the `net` program or from a map in memory. The first
 * GetShareService call picks a backend and keeps it in one slot, which SetShareService swaps under
 * the same mutex. With Samba, each request that passes the name check starts a child process,
 * reads its output to the end and parses the sections it printed, so nothing is cached between
 * calls. Add and Remove look the name up with Find before they change anything.
 * ReadUsershareFolder takes definitions straight from files and needs no program.
 */
#include "platform/net/share_service.h"

#include "platform/kernel/kernel_objects.h"
#include "platform/kernel/process.h"
#include "platform/win/never_destroyed.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <mutex>
#include <strings.h>
#include <sys/types.h>
#include <dirent.h>
#include <unistd.h>

namespace vyk::net {

namespace share_service_detail {

// Orders the bookkeeping map so that spellings differing only in case are one key: with "Harbour"
// stored, "HARBOUR" sorts neither before nor after it and finds the same entry.
struct NoCaseLess
{
    bool operator()(const std::string& a, const std::string& b) const
    {
        return ::strcasecmp(a.c_str(), b.c_str()) < 0;
    }
};

// Runs the program with the arguments; its standard output (and error) in
// output. The exit status, -1 when it could not be run.
int RunCaptured(const std::vector<std::string>& arguments, std::string& output)
{
    output.clear();
    int pipeEnds[2];
    // Close-on-exec keeps both ends out of children that other threads start meanwhile. A stray
    // copy of the write end would hold back the end of file that the read loop waits for.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return -1;
    kernel::ProcessStartup startup;
    startup.arguments = arguments;
    // The C locale keeps the program's output independent of the user's language.
    startup.environment = kernel::EnvironmentWith(kernel::CurrentEnvironment(), "LC_ALL", "C");
    startup.standardOutput = pipeEnds[1];
    startup.standardError = pipeEnds[1];
    kernel::ProcessInformation information;
    // The parent drops its write end whether or not the start worked: read reports end of file
    // only once every copy of that end is closed.
    const bool started = kernel::CreateChildProcess(startup, information) != FALSE;
    ::close(pipeEnds[1]);
    if (!started) {
        ::close(pipeEnds[0]);
        return -1;
    }
    char chunk[4096];
    // The pipe is drained before the wait for the exit. In the other order, a child that fills the
    // pipe would block in its write and never end.
    for (;;) {
        const ssize_t got = ::read(pipeEnds[0], chunk, sizeof chunk);
        if (got > 0) {
            output.append(chunk, static_cast<std::size_t>(got));
            continue;
        }
        // A signal only restarts the read. End of file and other errors both leave the loop, with
        // what was read so far kept in output.
        if (got < 0 && errno == EINTR)
            continue;
        break;
    }
    ::close(pipeEnds[0]);
    kernel::WaitForSingleObject(information.process, INFINITE);
    DWORD exitCode = 0;
    const bool known = kernel::GetExitCodeProcess(information.process, &exitCode) != FALSE;
    kernel::CloseHandle(information.process);
    return known ? static_cast<int>(exitCode) : -1;
}

// "[name]" sections of "key=value" lines, as `net usershare info` prints them.
std::vector<ShareInfo> ParseInfoSections(const std::string& text)
{
    std::vector<ShareInfo> shares;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        // Steps over the newline. For a last line without one this passes the size and ends the
        // loop: in "a\nb" (size 3) start goes 0, 2, 4.
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // "[Proj]" has six characters, and the four from index 1 are the name. The lines that
        // follow belong to this share until the next heading.
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            shares.push_back({line.substr(1, line.size() - 2), {}, {}});
            continue;
        }
        // Splits at the first "=" only, so "path=/a=b" keeps "/a=b" whole. Lines before the first
        // heading have no share to go to and are passed over.
        const auto equals = line.find('=');
        if (shares.empty() || equals == std::string::npos)
            continue;
        const std::string key = line.substr(0, equals);
        if (key == "path")
            shares.back().path = line.substr(equals + 1);
        else if (key == "comment")
            shares.back().comment = line.substr(equals + 1);
    }
    // A section that gave no path, or an empty one, is not reported as a share.
    shares.erase(std::remove_if(shares.begin(), shares.end(), [](const ShareInfo& s) { return s.path.empty(); }),
                 shares.end());
    return shares;
}

// Compares bytes, so "Zeta" comes before "alpha". Both backends and ReadUsershareFolder sort here,
// which gives their lists the same order.
void SortShares(std::vector<ShareInfo>& shares)
{
    std::sort(shares.begin(), shares.end(),
              [](const ShareInfo& a, const ShareInfo& b) { return a.name < b.name; });
}

// Holds nothing but the program to run. Each call blocks until the child it started has ended.
class SambaShareService final : public IShareService
{
public:
    explicit SambaShareService(std::string netProgram) : m_net(std::move(netProgram)) {}

    ShareBackend Backend() const override { return ShareBackend::Samba; }

    ShareAddResult Add(const std::string& name, const std::string& folder, const std::string& comment) override
    {
        if (!IsSafeShareName(name) || folder.empty() || folder.front() != '/')
            return ShareAddResult::Failed;
        // `usershare add` replaces a share of the same name, so look first.
        if (Find(name))
            return ShareAddResult::Exists;
        std::string output;
        // Arguments are told apart by position, so an empty comment is still passed to keep the
        // access list and the guest setting in their places.
        const int status =
            RunCaptured({m_net, "usershare", "add", name, folder, comment, "Everyone:R", "guest_ok=n"}, output);
        return status == 0 ? ShareAddResult::Created : ShareAddResult::Failed;
    }

    bool Remove(const std::string& name) override
    {
        if (!IsSafeShareName(name) || !Find(name))
            return false;
        std::string output;
        return RunCaptured({m_net, "usershare", "delete", name}, output) == 0;
    }

    std::optional<ShareInfo> Find(const std::string& name) override
    {
        if (!IsSafeShareName(name))
            return std::nullopt;
        std::string output;
        if (RunCaptured({m_net, "usershare", "info", name}, output) != 0)
            return std::nullopt;
        // The info command also accepts wildcards, so the output may describe other shares. Only a
        // name equal but for case counts, and the answer carries the spelling the program printed.
        for (auto& share : ParseInfoSections(output)) {
            if (::strcasecmp(share.name.c_str(), name.c_str()) == 0)
                return share;
        }
        return std::nullopt;
    }

    bool List(std::vector<ShareInfo>& shares) override
    {
        shares.clear();
        std::string output;
        if (RunCaptured({m_net, "usershare", "info"}, output) != 0)
            return false;
        shares = ParseInfoSections(output);
        SortShares(shares);
        return true;
    }

private:
    std::string m_net;
};

// Keeps its table in memory for as long as the object lives. One mutex covers each whole call, so
// the test for a name and its insertion in Add cannot be split by another thread.
class BookkeepingShareService final : public IShareService
{
public:
    ShareBackend Backend() const override { return ShareBackend::Bookkeeping; }

    ShareAddResult Add(const std::string& name, const std::string& folder, const std::string& comment) override
    {
        if (!IsSafeShareName(name) || folder.empty())
            return ShareAddResult::Failed;
        std::lock_guard lock(m_mutex);
        if (m_table.count(name) != 0)
            return ShareAddResult::Exists;
        // The name is stored twice: as the key for lookups without case, and in the value to give
        // back the spelling it was added with.
        m_table.emplace(name, ShareInfo{name, folder, comment});
        return ShareAddResult::Created;
    }

    bool Remove(const std::string& name) override
    {
        std::lock_guard lock(m_mutex);
        return m_table.erase(name) != 0;
    }

    std::optional<ShareInfo> Find(const std::string& name) override
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_table.find(name);
        if (found == m_table.end())
            return std::nullopt;
        // Returns a copy made under the lock, so a later Remove cannot touch what the caller
        // holds.
        return found->second;
    }

    bool List(std::vector<ShareInfo>& shares) override
    {
        std::lock_guard lock(m_mutex);
        shares.clear();
        for (const auto& entry : m_table)
            shares.push_back(entry.second);
        SortShares(shares);
        return true;
    }

private:
    std::mutex m_mutex;
    std::map<std::string, ShareInfo, NoCaseLess> m_table;
};

// Guards the slot. A static inside a function is made at its first use, so static initialisers
// elsewhere can already ask for the service.
std::mutex& ServiceMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Never destroyed: a thread still running at exit may ask for the service.
std::shared_ptr<IShareService>& ServiceSlot()
{
    static win::NeverDestroyed<std::shared_ptr<IShareService>> service;
    return *service;
}

// Unset and empty variables both give an empty string, which forces nothing.
std::string ForcedChoice()
{
    const char* forced = std::getenv("VYK_SHARE_SERVICE");
    return forced != nullptr ? forced : "";
}

// The values are compared exactly, and any other text falls through to the probe. "samba" skips
// the probe, so that backend is used even if the program does not answer.
std::shared_ptr<IShareService> ChooseService()
{
    const std::string choice = ForcedChoice();
    if (choice == "samba")
        return MakeSambaShareService();
    if (choice == "none")
        return MakeBookkeepingShareService();
    if (IsSambaUsershareAvailable())
        return MakeSambaShareService();
    return MakeBookkeepingShareService();
}

// The values of one user-share definition file.
std::map<std::string, std::string> ReadUsershareFile(const std::string& path)
{
    // A file that cannot be opened gives an empty map, which the caller skips for want of a path.
    // When a key is repeated, the last line wins.
    std::map<std::string, std::string> values;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const auto equals = line.find('=');
        if (equals != std::string::npos)
            values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return values;
}

} // namespace share_service_detail

bool IsSafeShareName(const std::string& name)
{
    // The empty test comes first because front() needs a character. ".." is refused anywhere in
    // the name, so "x..y" fails too.
    return !name.empty() && name.find('/') == std::string::npos && name.find("..") == std::string::npos &&
           name.front() != '-';
}

std::unique_ptr<IShareService> MakeSambaShareService(const std::string& netProgram)
{
    return std::make_unique<share_service_detail::SambaShareService>(netProgram);
}

std::unique_ptr<IShareService> MakeBookkeepingShareService()
{
    return std::make_unique<share_service_detail::BookkeepingShareService>();
}

bool IsSambaUsershareAvailable(const std::string& netProgram)
{
    std::string output;
    return share_service_detail::RunCaptured({netProgram, "usershare", "info"}, output) == 0;
}

// Reads the environment anew on each call, independently of the service already in the slot.
bool IsShareServiceTurnedOff()
{
    return share_service_detail::ForcedChoice() == "none";
}

std::shared_ptr<IShareService> GetShareService()
{
    // Held during the choice too, even while the probe runs its child, so threads that ask at the
    // same time get one service. The mutex is not recursive: nothing called by ChooseService may
    // come back here.
    std::lock_guard lock(share_service_detail::ServiceMutex());
    auto& slot = share_service_detail::ServiceSlot();
    if (!slot)
        slot = share_service_detail::ChooseService();
    return slot;
}

std::shared_ptr<IShareService> SetShareService(std::shared_ptr<IShareService> service)
{
    std::lock_guard lock(share_service_detail::ServiceMutex());
    auto& slot = share_service_detail::ServiceSlot();
    // Callers that already hold the old service keep it alive through their own pointers. Setting
    // null makes the next GetShareService choose again.
    auto previous = std::move(slot);
    slot = std::move(service);
    return previous;
}

bool ReadUsershareFolder(const std::string& folder, std::vector<ShareInfo>& shares)
{
    shares.clear();
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr)
        return false;
    while (const dirent* entry = ::readdir(directory)) {
        // Leaves out "." and "..", and with them hidden files.
        if (entry->d_name[0] == '.')
            continue;
        auto values = share_service_detail::ReadUsershareFile(folder + "/" + entry->d_name);
        if (values.count("path") == 0)
            continue;
        const auto shareName = values.find("sharename");
        // Without a sharename line the file's own name serves. A missing comment becomes an empty
        // string.
        shares.push_back({shareName != values.end() ? shareName->second : entry->d_name, values["path"],
                          values["comment"]});
    }
    ::closedir(directory);
    share_service_detail::SortShares(shares);
    return true;
}

} // namespace vyk::net
