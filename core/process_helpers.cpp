/*
 * Starts child programs, waits on handles, loads resources and tells what the user and process may
 * do, giving Windows-style calls a Linux base. The start functions build an argument vector and
 * meet in Start, which ties the child to this process and records its id. AssignToProcessJob later
 * looks the id up in that set, under the same mutex. The rights tests ask different questions:
 * group membership, the effective user, or permitted capabilities.
 */
#include "core/process_helpers.h"

#include "platform/kernel/kernel_objects.h"
#include "platform/kernel/process.h"
#include "platform/registry/registry.h"
#include "platform/resources/resource_table.h"

#include <algorithm>
#include <cstring>
#include <grp.h>
#include <linux/capability.h>
#include <mutex>
#include <pwd.h>
#include <set>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// WaitForMultipleObjects on Windows takes at most 64 handles, so longer lists are split into
// groups of this size.
constexpr DWORD kWaitGroup = 64;

// Guards g_tiedChildren, which Start fills and AssignToProcessJob reads.
std::mutex g_childrenMutex;
// Ids stay in the set after a child ends, so membership alone does not mean that it still runs.
std::set<DWORD> g_tiedChildren; // ids of children started with the death signal

// A null block means this process's environment, but a block that begins with its final NUL gives
// the child an empty one.
std::vector<std::string> EnvironmentFromBlock(const char* block)
{
    if (block == nullptr)
        return vyk::kernel::CurrentEnvironment();
    std::vector<std::string> environment;
    // Steps over each entry and its NUL: "A=1\0B=2\0\0" yields two entries, and the second NUL in
    // a row ends the loop.
    for (const char* entry = block; *entry != '\0'; entry += std::strlen(entry) + 1)
        environment.emplace_back(entry);
    return environment;
}

// Common end of the start functions. The redirections in startup are kept, while its arguments,
// environment and parent tie are overwritten. The caller owns the returned process handle.
HANDLE Start(std::vector<std::string> arguments, const char* environmentBlock,
             vyk::kernel::ProcessStartup startup = {})
{
    startup.arguments = std::move(arguments);
    startup.environment = EnvironmentFromBlock(environmentBlock);
    startup.endWithParent = true;
    vyk::kernel::ProcessInformation information;
    if (!vyk::kernel::CreateChildProcess(startup, information))
        return INVALID_HANDLE_VALUE;
    std::lock_guard lock(g_childrenMutex);
    // Recorded before the handle is returned, so AssignToProcessJob can find the child as soon as
    // the caller has it.
    g_tiedChildren.insert(information.processId);
    return information.process;
}

// Linux capability of a Windows privilege name; -1 when there is none.
int CapabilityOf(const CString& name)
{
    static const struct {
        const char* privilege;
        int capability;
    } table[] = {
        {"SeSystemtimePrivilege", CAP_SYS_TIME},       {"SeTimeZonePrivilege", CAP_SYS_TIME},
        {"SeShutdownPrivilege", CAP_SYS_BOOT},         {"SeDebugPrivilege", CAP_SYS_PTRACE},
        {"SeBackupPrivilege", CAP_DAC_READ_SEARCH},    {"SeRestorePrivilege", CAP_DAC_OVERRIDE},
        {"SeTakeOwnershipPrivilege", CAP_FOWNER},      {"SeLoadDriverPrivilege", CAP_SYS_MODULE},
        {"SeIncreaseBasePriorityPrivilege", CAP_SYS_NICE},
    };
    for (const auto& entry : table) {
        if (name == entry.privilege)
            return entry.capability;
    }
    return -1;
}

bool ReadPermittedCapabilities(unsigned long long& permitted)
{
    __user_cap_header_struct header{};
    // Version 3 of the interface fills two data elements of 32 bits each, hence the array of two.
    // The header's pid of 0 means the caller itself.
    header.version = _LINUX_CAPABILITY_VERSION_3;
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    // Bit n of the result is capability n: 25 lies in the first element, while 38 is bit 6 of the
    // second. The cast must come before the shift, since a 32-bit value cannot be shifted by 32.
    permitted = data[0].permitted | (static_cast<unsigned long long>(data[1].permitted) << 32);
    return true;
}

} // namespace

HANDLE StartProgram(const char* program, const char* arguments, const char* environmentBlock)
{
    if (program == nullptr || *program == '\0')
        return INVALID_HANDLE_VALUE;
    std::vector<std::string> argv{program};
    // The text is not split at blanks: "-a 5" reaches the program as one argument, and an empty
    // text as an empty one.
    if (arguments != nullptr)
        argv.emplace_back(arguments);
    return Start(std::move(argv), environmentBlock);
}

HANDLE StartProgramWithArguments(const char* program, const CStringArray& arguments, const char* environmentBlock)
{
    return StartProgramRedirected(program, arguments, environmentBlock, -1, -1, -1);
}

// The descriptors come in the order output, input, error, not in their usual numbering of 0, 1, 2.
HANDLE StartProgramRedirected(const char* program, const CStringArray& arguments, const char* environmentBlock,
                              int standardOutput, int standardInput, int standardError)
{
    if (program == nullptr || *program == '\0')
        return INVALID_HANDLE_VALUE;
    std::vector<std::string> argv{program};
    for (INT_PTR i = 0; i < arguments.GetSize(); ++i)
        argv.emplace_back(arguments[i].Str());
    vyk::kernel::ProcessStartup startup;
    startup.standardOutput = standardOutput;
    startup.standardInput = standardInput;
    startup.standardError = standardError;
    return Start(std::move(argv), environmentBlock, std::move(startup));
}

// Only a blank brings quotes, and an empty argument leaves just its separating space, so the line
// cannot be split back reliably. The start functions pass the list itself.
CString BuildStartCommandLine(const char* program, const CStringArray& arguments)
{
    CString line;
    line.Format("\"%s\"", program != nullptr ? program : "");
    for (INT_PTR i = 0; i < arguments.GetSize(); ++i) {
        line += ' ';
        if (arguments[i].Find(' ') >= 0)
            line += "\"" + arguments[i] + "\"";
        else
            line += arguments[i];
    }
    return line;
}

// On failure *process is left as it was.
int StartProgramElevated(const char* program, const char* parameters, HANDLE* process)
{
    HANDLE started = INVALID_HANDLE_VALUE;
    if (IsProcessElevated()) {
        started = StartProgram(program, parameters, nullptr);
    } else if (access("/usr/bin/pkexec", X_OK) == 0 && program != nullptr && *program != '\0') {
        // pkexec takes the program as its first argument. The handle then belongs to pkexec, so a
        // result of 0 says that pkexec started, not that the user was granted the rights.
        std::vector<std::string> argv{"/usr/bin/pkexec", program};
        if (parameters != nullptr)
            argv.emplace_back(parameters);
        started = Start(std::move(argv), nullptr);
    }
    if (started == INVALID_HANDLE_VALUE)
        return -1;
    // The caller must close a handle it receives; without a place to put it, it is closed here,
    // which does not end the program.
    if (process != nullptr)
        *process = started;
    else
        vyk::kernel::CloseHandle(started);
    return 0;
}

HANDLE GetProcessJob()
{
    // Created on the first call and shared by all later ones, so a caller that closes it
    // invalidates it for the others.
    static const HANDLE job = vyk::kernel::CreateEvent(true, false, "");
    return job;
}

// Attaches nothing: it only confirms a tie that Start has already made, so a running process
// started in another way gives false.
bool AssignToProcessJob(HANDLE process)
{
    if (GetProcessJob() == nullptr)
        return false;
    DWORD exitCode = 0;
    if (!vyk::kernel::GetExitCodeProcess(process, &exitCode) || exitCode != vyk::kernel::STILL_ACTIVE)
        return false;
    std::lock_guard lock(g_childrenMutex);
    return g_tiedChildren.count(vyk::kernel::GetProcessId(process)) != 0;
}

// With 100 handles and 500 ms, the first 64 are polled with no wait and the other 36 get the full
// 500 ms. A count of 0 returns WAIT_TIMEOUT at once.
DWORD WaitForAnyObject(DWORD count, const HANDLE* handles, DWORD milliseconds)
{
    for (DWORD offset = 0; offset < count; offset += kWaitGroup) {
        const DWORD inGroup = count - offset < kWaitGroup ? count - offset : kWaitGroup;
        const bool last = offset + inGroup >= count;
        const DWORD result = vyk::kernel::WaitForMultipleObjects(inGroup, handles + offset, false, last ? milliseconds : 0);
        // A result below the group size is an index within the group: 5 in the second group
        // becomes 64 + 5 = 69.
        if (result < inGroup)
            return offset + result;
        // Any other result but a timeout ends the search and is passed on without the offset.
        if (result != WAIT_TIMEOUT)
            return result;
    }
    return WAIT_TIMEOUT;
}

bool LoadResourceData(CByteArray& data, const char* type, int id, const char* moduleName)
{
    std::vector<std::uint8_t> bytes;
    if (type == nullptr || !VykResources::FindResource(moduleName != nullptr ? moduleName : "", type, id, bytes) ||
        bytes.empty())
        return false;
    // The output is first touched here, after the lookup has succeeded.
    data.SetSize(static_cast<INT_PTR>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), data.GetData());
    return true;
}

bool LoadResourceText(CString& text, const char* type, int id)
{
    std::vector<std::uint8_t> bytes;
    if (type == nullptr || !VykResources::FindResource("", type, id, bytes) || bytes.empty())
        return false;
    // Exactly as many characters as the resource has bytes, NULs included.
    text = CString(std::string(bytes.begin(), bytes.end()));
    return true;
}

bool IsUserInAdministratorsGroup()
{
    // The real user is asked, not the effective one, so the answer concerns the account and not
    // the rights now in force.
    const uid_t uid = getuid();
    if (uid == 0)
        return true;
    const passwd* user = getpwuid(uid);
    if (user == nullptr)
        return false;
    int count = 64;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    // When the array is too small, getgrouplist returns -1 and sets count to the number needed: a
    // user in 70 groups fails with 64 and succeeds on the second call.
    if (getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0) {
        groups.resize(static_cast<std::size_t>(count));
        if (getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0)
            return false;
    }
    // Cuts the list to the groups actually filled in. The unused elements are 0 and would
    // otherwise count as membership of the group with id 0.
    groups.resize(static_cast<std::size_t>(count));
    for (const char* adminGroup : {"sudo", "wheel", "admin"}) {
        const group* entry = getgrnam(adminGroup);
        if (entry == nullptr)
            continue;
        for (gid_t gid : groups) {
            if (gid == entry->gr_gid)
                return true;
        }
    }
    return false;
}

bool IsProcessElevated()
{
    return geteuid() == 0;
}

// All names must be held; an empty list gives true once the capabilities could be read.
bool HasPrivileges(const std::vector<CString>& names)
{
    unsigned long long permitted = 0;
    if (!ReadPermittedCapabilities(permitted))
        return false;
    for (const auto& name : names) {
        const int capability = CapabilityOf(name);
        // The negative test must come first, because -1 is no valid shift count.
        if (capability < 0 || (permitted & (1ull << capability)) == 0)
            return false;
    }
    return true;
}

bool HasPrivilege(const char* name)
{
    return HasPrivileges({CString(name)});
}

// The same test as IsProcessElevated: an administrators group member running without root rights
// gets false here.
bool IsUserAdministrator()
{
    return geteuid() == 0;
}

// Being able to open either key is enough; no value in it is read.
bool IsUninstallEntryPresent()
{
    // An installer of the suite writes its entry into the registry stand-in.
    static constexpr const char* kEntries[] = {
        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{196BB40D-1578-3D01-B289-BEFC77A11A1E}",
        "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
        "{196BB40D-1578-3D01-B289-BEFC77A11A1E}",
    };
    for (const char* path : kEntries) {
        HKEY key = nullptr;
        if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) == ERROR_SUCCESS) {
            RegCloseKey(key);
            return true;
        }
    }
    return false;
}
