#include "core/whole_file.h"

#include "platform/kernel/process.h"
#include "platform/win/read_only.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <ctime>
#include <optional>
#include <vector>

namespace whole_file_detail {

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The folder, so that the rename itself reaches the disk.
void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

struct TargetPath {
    std::string folder;
    std::string name;
};

TargetPath Split(const std::string& path)
{
    const auto cut = path.find_last_of('/');
    if (cut == std::string::npos)
        return {".", path};
    return {cut == 0 ? "/" : path.substr(0, cut), path.substr(cut + 1)};
}

// Hidden and with an extension of its own, so no listing of the folder's
// files takes it for one of them; short enough for any name the target has.
// The process's start time beside its id tells a reused id from the saver.
std::string TemporaryPrefix(const std::string& name)
{
    return "." + name.substr(0, 100) + ".";
}

// The numbers of "<a>-<b>[-<c>].tmp", the rest of a temporary file's name
// after its prefix; nothing when it is no such name.
std::optional<std::vector<unsigned long long>> TemporaryNumbers(std::string_view rest)
{
    if (!rest.ends_with(".tmp"))
        return std::nullopt;
    rest.remove_suffix(4);
    std::vector<unsigned long long> numbers;
    while (true) {
        unsigned long long value = 0;
        const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
        if (error != std::errc() || end == rest.data())
            return std::nullopt;
        numbers.push_back(value);
        rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
        if (rest.empty())
            break;
        if (rest.front() != '-')
            return std::nullopt;
        rest.remove_prefix(1);
    }
    // "<pid>-<n>" of older saves, "<pid>-<start time>-<n>" of today's.
    if (numbers.size() != 2 && numbers.size() != 3)
        return std::nullopt;
    return numbers;
}

bool SaverRuns(const std::vector<unsigned long long>& numbers)
{
    if (numbers[0] > 0x7FFFFFFFull)
        return false;
    // Without a start time (older names) any process of the id counts.
    return vyk::kernel::IsProcessAlive(static_cast<DWORD>(numbers[0]), numbers.size() == 3 ? numbers[1] : 0);
}

} // namespace whole_file_detail

int RemoveStaleTemporaryFiles(const std::string& path)
{
    namespace d = whole_file_detail;
    const auto [folder, name] = d::Split(path);
    const std::string prefix = d::TemporaryPrefix(name);
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr)
        return 0;
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view entryName(entry->d_name);
        if (!entryName.starts_with(prefix))
            continue;
        const auto numbers = d::TemporaryNumbers(entryName.substr(prefix.size()));
        if (numbers && !d::SaverRuns(*numbers))
            stale.emplace_back(entryName);
    }
    ::closedir(listing);
    int removed = 0;
    for (const std::string& entryName : stale)
        removed += ::unlink((folder + "/" + entryName).c_str()) == 0;
    return removed;
}

bool ReplaceFileWhole(const std::string& path, std::string_view bytes)
{
    const auto [folder, name] = whole_file_detail::Split(path);
    struct stat existing
    {
    };
    const bool replacing = ::stat(path.c_str(), &existing) == 0;
    if (replacing && (!S_ISREG(existing.st_mode) || win::IsReadOnlyMode(existing.st_mode)))
        return false;
    RemoveStaleTemporaryFiles(path);

    static std::atomic<unsigned> counter{0};
    const std::string stem = folder + "/" + whole_file_detail::TemporaryPrefix(name) +
                             std::to_string(vyk::kernel::GetCurrentProcessId()) + "-" +
                             std::to_string(vyk::kernel::GetCurrentProcessStartTime()) + "-";
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = stem + std::to_string(++counter) + ".tmp";
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    bool ok = whole_file_detail::WriteAll(fd, bytes) && (!replacing || ::fchmod(fd, existing.st_mode & 07777) == 0) &&
              ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    whole_file_detail::SyncFolder(folder);
    return true;
}

std::string KeepDamagedFileAside(const std::string& path)
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char stamp[32] = {};
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    const std::string base = path + ".damaged-" + stamp;
    for (int n = 1; n < 1000; ++n) {
        const std::string aside = n == 1 ? base : base + "-" + std::to_string(n);
        // Never over an earlier damaged file; where the file system cannot
        // rename without replacing, a second link does it.
        int moved = ::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE);
        if (moved != 0 && errno == EINVAL && ::link(path.c_str(), aside.c_str()) == 0)
            moved = ::unlink(path.c_str());
        if (moved == 0) {
            whole_file_detail::SyncFolder(whole_file_detail::Split(path).folder);
            return aside;
        }
        if (errno != EEXIST)
            return {};
    }
    return {};
}
