#pragma once
// Folder shares of this computer. Two backends answer alike: Samba's user
// shares (`net usershare`, run with an argument vector, never a shell), and a
// bookkeeping-only table for computers where nobody serves shares, so that
// callers still get share names for the UNC texts they send. Share names
// compare without case, as Windows and Samba do. This layer cannot log: it
// tells which backend serves and callers report that.
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vyk::net {

struct ShareInfo
{
    std::string name;
    std::string path;
    std::string comment;
};

enum class ShareBackend
{
    Samba,
    Bookkeeping,
};

enum class ShareAddResult
{
    Failed = 0,
    Created = 1,
    Exists = 2,
};

class IShareService
{
public:
    virtual ~IShareService() = default;

    // Never fails.
    virtual ShareBackend Backend() const = 0;
    // Shares folder read-only, without guest access, under name. Exists
    // (nothing changed) when a share of that name is there already; Failed
    // for an unsafe name, an empty or relative folder, or a refusal.
    virtual ShareAddResult Add(const std::string& name, const std::string& folder, const std::string& comment) = 0;
    // False when there is no such share or it could not be removed.
    virtual bool Remove(const std::string& name) = 0;
    // The share of that name; none when there is none or the name is unsafe.
    virtual std::optional<ShareInfo> Find(const std::string& name) = 0;
    // Every share, sorted by name; false (list empty) when the table cannot
    // be read.
    virtual bool List(std::vector<ShareInfo>& shares) = 0;
};

// A name that may reach the share table: not empty, no "/", no "..", not
// starting with "-" (it would read as an option). Never fails.
bool IsSafeShareName(const std::string& name);

// Runs `<netProgram> usershare ...`; netProgram without a "/" is looked up
// on the PATH. Never fails; failures show in the answers.
std::unique_ptr<IShareService> MakeSambaShareService(const std::string& netProgram = "net");
// Never fails.
std::unique_ptr<IShareService> MakeBookkeepingShareService();
// True when `net usershare info` answers (exit status 0). Never fails.
bool IsSambaUsershareAvailable(const std::string& netProgram = "net");

// The process-wide service, chosen at first use: VYK_SHARE_SERVICE "samba" or
// "none" forces a backend; otherwise Samba when `net usershare` answers, else
// bookkeeping. Thread-safe; never fails.
std::shared_ptr<IShareService> GetShareService();
// True when VYK_SHARE_SERVICE is "none": sharing turned off on purpose. Never fails.
bool IsShareServiceTurnedOff();
// Replaces the process-wide service (tests); returns the previous one, null
// when none had been chosen. Never fails.
std::shared_ptr<IShareService> SetShareService(std::shared_ptr<IShareService> service);

// Samba's user-share definition files in folder (one per share, "key=value"
// lines). False, list empty, when the folder cannot be read. Never throws.
bool ReadUsershareFolder(const std::string& folder, std::vector<ShareInfo>& shares);
// The default folder of those files.
inline constexpr const char* kUsershareFolder = "/var/lib/samba/usershares";

} // namespace vyk::net
