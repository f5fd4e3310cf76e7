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

// ---- every value the start-up load reads ----
// How a value is stored by this program, and what the load accepts.
enum class StartupKind
{
    Number, // REG_DWORD
    Bool,   // one byte, or a number 0 or 1
    Text,
    // A double (8 bytes) unless "Registry Version" is 0, then a number: with
    // the version stored as the same number, only a number 0 is taken.
    Rate,
};

struct StartupValue
{
    const char* name;
    StartupKind kind;
    long long least; // numbers: the range taken
    long long most;
};

inline constexpr long long kIntMax = 2147483647;

// Every value the start-up load reads, with the range it takes. The command
// port and the two counts keep usable values (1 each: their entries are
// read), the other tests refuse them.
inline const StartupValue kStartupValues[] = {
    {"Registry Version", StartupKind::Number, -2147483648LL, kIntMax},
    {"Show Host Names", StartupKind::Bool, 0, 1},
    {"Accept Timeout", StartupKind::Number, 0, kIntMax},
    {"Send Timeout", StartupKind::Number, 0, kIntMax},
    {"Receive Timeout", StartupKind::Number, 0, kIntMax},
    {"Allowed Clients", StartupKind::Text, 0, 0},
    {"Max Request Length", StartupKind::Number, 464, 1048576},
    {"Raw Update Rate", StartupKind::Rate, 0, 0},
    {"Result Update Rate", StartupKind::Rate, 0, 0},
    {"Broadcast General Data", StartupKind::Number, -2147483648LL, kIntMax},
    {"Broadcast Raw Data", StartupKind::Number, -2147483648LL, kIntMax},
    {"Broadcast Result Data", StartupKind::Number, -2147483648LL, kIntMax},
    {"Broadcast MBE Data", StartupKind::Number, -2147483648LL, kIntMax},
    {"UNC Paths", StartupKind::Number, -2147483648LL, kIntMax},
    {"RemoteControl", StartupKind::Number, -2147483648LL, kIntMax},
    {"Broadcast Computation", StartupKind::Number, -2147483648LL, kIntMax},
    {"Broadcast Steered Only", StartupKind::Number, -2147483648LL, kIntMax},
    {"AllowTimeSync", StartupKind::Number, -2147483648LL, kIntMax},
    {"System 0", StartupKind::Number, -2147483648LL, kIntMax},
    {"Result Buffer 0", StartupKind::Text, 0, 0},
    {"ShowErrorMessages", StartupKind::Number, -2147483648LL, kIntMax},
    {"ShowInfoMessages", StartupKind::Number, -2147483648LL, kIntMax},
    {"ShowDebugMessages", StartupKind::Number, -2147483648LL, kIntMax},
    {"WriteMessagesToFile", StartupKind::Number, -2147483648LL, kIntMax},
    {"ShowTimings", StartupKind::Number, -2147483648LL, kIntMax},
    {"Host Name", StartupKind::Text, 0, 0},
    {"Share Name", StartupKind::Text, 0, 0},
};

// Whether the load takes the stored form (a text, or a number).
inline bool StartupLoadTakes(const StartupValue& value, const char* text, long long number)
{
    if (value.kind == StartupKind::Text) {
        // No share and no host of that name here.
        return text != nullptr && std::string(value.name) != "Host Name" && std::string(value.name) != "Share Name";
    }
    if (value.kind == StartupKind::Rate)
        return text == nullptr && number == 0;
    return text == nullptr && number >= value.least && number <= value.most;
}


} // namespace server_test
