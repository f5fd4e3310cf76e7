#pragma once
// Shared pieces of the server tests: the message log as lines without their
// time, a share service that counts what it is asked, and a temp folder.
#include "platform/net/share_service.h"
#include "server/server_messages.h"

#include <atomic>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace server_test {

// The message texts without the time of day in front.
inline std::vector<std::string> MessageTexts()
{
    std::vector<std::string> texts;
    for (const auto& line : GetServerMessages()) {
        const auto space = line.Str().find(' ');
        texts.push_back(space == std::string::npos ? line.Str() : line.Str().substr(space + 1));
    }
    return texts;
}

inline int CountMessages(const std::string& text)
{
    int count = 0;
    for (const auto& line : MessageTexts())
        count += line == text ? 1 : 0;
    return count;
}

inline bool HasMessageStartingWith(const std::string& start)
{
    for (const auto& line : MessageTexts()) {
        if (line.compare(0, start.size(), start) == 0)
            return true;
    }
    return false;
}

// The bookkeeping table, counting the calls that reach it.
class CountingShareService : public vyk::net::IShareService
{
public:
    vyk::net::ShareBackend Backend() const override { return m_table->Backend(); }
    vyk::net::ShareAddResult Add(const std::string& name, const std::string& folder, const std::string& comment) override
    {
        ++adds;
        return m_table->Add(name, folder, comment);
    }
    bool Remove(const std::string& name) override
    {
        ++removes;
        removed.push_back(name);
        return m_table->Remove(name);
    }
    std::optional<vyk::net::ShareInfo> Find(const std::string& name) override { return m_table->Find(name); }
    bool List(std::vector<vyk::net::ShareInfo>& shares) override { return m_table->List(shares); }

    std::atomic<int> adds{0};
    std::atomic<int> removes{0};
    std::vector<std::string> removed;

private:
    std::unique_ptr<vyk::net::IShareService> m_table = vyk::net::MakeBookkeepingShareService();
};

// A folder of its own under the temp folder, removed at the end.
class TempFolder
{
public:
    explicit TempFolder(const std::string& tag)
        : m_path(std::filesystem::temp_directory_path() /
                 ("vyk_server_" + tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(Next())))
    {
        std::filesystem::create_directories(m_path);
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::filesystem::path& Path() const { return m_path; }

private:
    static int Next()
    {
        static std::atomic<int> counter{0};
        return ++counter;
    }
    std::filesystem::path m_path;
};

} // namespace server_test
