#include "server/server_settings.h"

#include "link/message_log_file.h"
#include "core/file_version.h"
#include "core/network_address.h"
#include "core/sys_info.h"
#include "platform/net/share_service.h"
#include "server/client_access.h"
#include "server/server_document.h"
#include "server/server_messages.h"
#include "server/server_state.h"
#include "settings/checked_setting.h"
#include "settings/settings_provider.h"
#include "settings/vyk_registry.h"

#include <algorithm>
#include <limits>

namespace server_settings_detail {

// The receive listener takes the port after the command port.
constexpr int kLeastCommandPort = 1;
constexpr int kMostCommandPort = 65534;
// Far above the systems of any survey setup and the result buffers the
// catalogue knows; a larger count is a damaged value, whose loop of reads
// would keep the start from ever reaching the listening socket.
constexpr int kMostListedEntries = 1024;
// A time-out of 0 turns the check off; a negative one ends every wait at
// once (an accept loop that never rests, a request link dropped after each
// message).
constexpr int kMostTimeoutSeconds = std::numeric_limits<int>::max();
// A request must hold the largest the controllers send: a remote command's
// record (also longer than a version text with a host name of 255
// characters). Above a megabyte one connection could make the server hold
// what no request needs.
constexpr unsigned kLeastRequestLength = 464;
constexpr unsigned kMostRequestLength = 1u << 20;

void Say(const CString& line) { AddServerMessage(line); }

CString Quoted(const CString& text) { return "\"" + text + "\""; }

bool AnyText(const CString&) { return true; }

constexpr int kLeastInt = std::numeric_limits<int>::min();
constexpr int kMostInt = std::numeric_limits<int>::max();

// A switch stored as an int: 0 off, any other on.
int ReadSwitch(ISettingsProvider& provider, const char* name, int fallback)
{
    return ReadCheckedInt(provider, name, fallback, kLeastInt, kMostInt, Say);
}

double ReadTimeout(ISettingsProvider& provider, const char* name)
{
    return static_cast<double>(ReadCheckedInt(provider, name, 30, 0, kMostTimeoutSeconds, Say));
}

// The share's local path covers the project folder when it is a leading part
// of it (case-sensitive, as the share table spells it).
bool ShareCoversFolder(const std::string& sharePath, const CString& projectFolder)
{
    return !sharePath.empty() && projectFolder.Str().compare(0, sharePath.size(), sharePath) == 0;
}

} // namespace server_settings_detail

int LoadRegistryVersion(ISettingsProvider& provider)
{
    // 0: the rates in the older whole seconds; any other: as doubles. This
    // program writes 1.
    using namespace server_settings_detail;
    return ReadCheckedInt(provider, "Registry Version", 0, kLeastInt, kMostInt, Say);
}

void LoadSocketSettings(ISettingsProvider& provider, CBrimlodeDoc& doc)
{
    using namespace server_settings_detail;
    std::lock_guard guard(doc.socketLock);
    sSocketSettings& socket = doc.socketSettings;
    socket.commandPort =
        ReadCheckedInt(provider, "Command Port Number", 2010, kLeastCommandPort, kMostCommandPort, Say);
    socket.showHostNames = ReadCheckedBool(provider, "Show Host Names", true, Say);
    socket.acceptTimeout = ReadTimeout(provider, "Accept Timeout");
    socket.sendTimeout = ReadTimeout(provider, "Send Timeout");
    socket.receiveTimeout = ReadTimeout(provider, "Receive Timeout");
    // Its entries are checked one by one when the list is taken into use.
    socket.allowedClients = ReadCheckedText(provider, "Allowed Clients", "", AnyText, "a list of addresses",
                                            "no list (this computer's networks)", Say);
    socket.maxRequestLength = static_cast<std::int32_t>(
        ReadCheckedUnsigned(provider, "Max Request Length", ClientAccessPolicy::kDefaultMaxRequestLength,
                            kLeastRequestLength, kMostRequestLength, Say));
}

void LoadOutputSettings(ISettingsProvider& provider, CBrimlodeDoc& doc, int registryVersion)
{
    using namespace server_settings_detail;
    std::lock_guard guard(doc.outputLock);
    sOutputSettings& output = doc.outputSettings;
    // Intervals in seconds, taken as stored (the output settings' range is
    // for what is entered there): the worker's pass is never shorter than a
    // millisecond, so even 0 or a negative interval only sends a group at
    // each pass.
    if (registryVersion != 0) {
        const auto rate = [&](const char* name) { return ReadCheckedFiniteDouble(provider, name, 1.0, Say); };
        output.generalUpdateRate = rate("General Update Rate");
        output.rawUpdateRate = rate("Raw Update Rate");
        output.resultUpdateRate = rate("Result Update Rate");
    } else {
        // The older form stored whole seconds.
        const auto rate = [&](const char* name) {
            return ReadCheckedInt(provider, name, 1, kLeastInt, kMostInt, Say);
        };
        output.rawUpdateRate = rate("Raw Update Rate");
        output.resultUpdateRate = rate("Result Update Rate");
        output.generalUpdateRate = 1.0;
    }
    output.broadcastGeneralData = ReadSwitch(provider, "Broadcast General Data", 1);
    output.broadcastRawData = ReadSwitch(provider, "Broadcast Raw Data", 1);
    output.broadcastResultData = ReadSwitch(provider, "Broadcast Result Data", 1);
    output.broadcastMbeData = ReadSwitch(provider, "Broadcast MBE Data", 1);
    output.uncPaths = ReadSwitch(provider, "UNC Paths", 0);
    output.remoteControl = ReadSwitch(provider, "RemoteControl", 0);
    // -1 every computation, 0 the primary one, else a computation's id.
    output.broadcastComputation = ReadCheckedInt(provider, "Broadcast Computation", -1, kLeastInt, kMostInt, Say);
    output.broadcastSteeredOnly = ReadSwitch(provider, "Broadcast Steered Only", 0);
    output.allowTimeSync = ReadSwitch(provider, "AllowTimeSync", 0);

    // Any negative count stands for every system.
    const int systemCount =
        ReadCheckedInt(provider, "Selected System Count", -1, std::numeric_limits<int>::min(), kMostListedEntries, Say);
    output.selectedSystems.clear();
    if (systemCount < 0) {
        doc.allSystems = 1;
    } else {
        for (int i = 0; i < systemCount; ++i) {
            CString name;
            name.Format("System %d", i);
            // -1 skips the entry; any other is a system id as stored.
            const int system = ReadCheckedInt(provider, name.GetString(), -1, kLeastInt, kMostInt, Say);
            if (system != -1)
                output.selectedSystems.push_back(static_cast<UINT>(system));
        }
    }

    output.disabledResultBuffers.clear();
    const int bufferCount = ReadCheckedInt(provider, "Disabled Result Buffers", 0, 0, kMostListedEntries, Say);
    for (int i = 0; i < bufferCount; ++i) {
        CString name;
        name.Format("Result Buffer %d", i);
        const CString buffer =
            ReadCheckedText(provider, name.GetString(), "", AnyText, "a buffer name", "no name (skipped)", Say);
        if (!buffer.IsEmpty())
            output.disabledResultBuffers.push_back(buffer);
    }
}

void LoadMessageSwitches(ISettingsProvider& provider, const sServerSettingsContext& context)
{
    using namespace server_settings_detail;
    ServerMessageSwitches switches;
    switches.showErrorMessages = ReadSwitch(provider, "ShowErrorMessages", 1);
    switches.showInfoMessages = ReadSwitch(provider, "ShowInfoMessages", 1);
    switches.showDebugMessages = ReadSwitch(provider, "ShowDebugMessages", 0);
    switches.writeMessagesToFile = ReadSwitch(provider, "WriteMessagesToFile", 0);
    switches.showTimings = ReadSwitch(provider, "ShowTimings", 0) != 0;
    SetServerMessageSwitches(switches);
    if (switches.writeMessagesToFile != 0 && !context.logFolder.IsEmpty())
        OpenMessageLogFile(context.logFolder, context.programName);
}

void LoadHostName(ISettingsProvider& provider, CServerState& state)
{
    using namespace server_settings_detail;
    state.SetHostName("");
    const CString computer = state.GetHostName();
    CStringArray addresses;
    state.systemInfo.GetAdapterAddresses(addresses);
    // What this program saves: the computer's own name, or one of its
    // addresses the user picked.
    const auto isOwn = [&](const CString& text) {
        if (text.IsEmpty() || text.Str() == computer.Str())
            return true;
        if (!IsValidIPv4Address(text.GetString()))
            return false;
        for (INT_PTR i = 0; i < addresses.GetSize(); ++i)
            if (addresses[i].Str() == text.Str())
                return true;
        return false;
    };
    const CString hostName = ReadCheckedText(provider, "Host Name", computer, isOwn,
                                             "this computer's name or one of its addresses",
                                             Quoted(computer).GetString(), Say);
    state.SetHostName(hostName.IsEmpty() ? computer : hostName);
}

void LoadShareName(ISettingsProvider& provider, CBrimlodeDoc& doc, CServerState& state,
                   const sServerSettingsContext& context)
{
    using namespace server_settings_detail;
    CString shareName =
        ReadCheckedText(provider, "Share Name", "", AnyText, "a share name", "no share name", Say);
    std::vector<vyk::net::ShareInfo> shares;
    if (auto service = vyk::net::GetShareService())
        service->List(shares);
    CString sharePath;
    const CString refused = shareName;
    if (!shareName.IsEmpty()) {
        const auto found = std::find_if(shares.begin(), shares.end(), [&](const vyk::net::ShareInfo& share) {
            return share.name == shareName.Str() && ShareCoversFolder(share.path, context.projectFolder);
        });
        if (found != shares.end())
            sharePath = found->path.c_str();
        else
            shareName.Empty();
    }
    bool uncPathsOff = false;
    if (shareName.IsEmpty() && !context.canMakeShares) {
        const auto found = std::find_if(shares.begin(), shares.end(), [&](const vyk::net::ShareInfo& share) {
            return ShareCoversFolder(share.path, context.projectFolder);
        });
        if (found != shares.end()) {
            shareName = found->name.c_str();
            sharePath = found->path.c_str();
        } else {
            std::lock_guard guard(doc.outputLock);
            uncPathsOff = doc.outputSettings.uncPaths != 0;
            doc.outputSettings.uncPaths = 0;
        }
    }
    if (!refused.IsEmpty() && shareName.Str() != refused.Str()) {
        const CString instead = !shareName.IsEmpty()        ? Quoted(shareName)
                                : context.canMakeShares ? CString("shares made as needed")
                                                        : CString("no share");
        SayIgnoredSetting(Say, "Share Name", Quoted(refused), "a share of the project folder", instead);
    }
    if (uncPathsOff)
        SayIgnoredSetting(Say, "UNC Paths", "1", "possible without a share of the project folder", "0");
    state.SetShare(shareName, shareName.IsEmpty() ? CString() : sharePath);
}

void LoadServerVersion(CServerState& state)
{
    CFileVersion own;
    const CString productName = own.GetProductName();
    const CString productVersion = own.GetProductVersion();
    // Its own provider: the look-up re-points the provider it runs on.
    CVYKRegistry registry(kBrimlodeProduct, kBrimlodeComponent);
    CString release;
    registry.GetProductVersion(productName, productVersion, &release);
    state.version = release;
}

void LoadServerSettings(ISettingsProvider& provider, CBrimlodeDoc& doc, CServerState& state,
                        const sServerSettingsContext& context)
{
    const int registryVersion = LoadRegistryVersion(provider);
    LoadSocketSettings(provider, doc);
    LoadOutputSettings(provider, doc, registryVersion);
    LoadMessageSwitches(provider, context);
    LoadHostName(provider, state);
    LoadShareName(provider, doc, state, context);
    LoadServerVersion(state);
}
