#include "server/server_settings.h"

#include "link/message_log_file.h"
#include "core/file_version.h"
#include "core/network_address.h"
#include "core/sys_info.h"
#include "platform/net/share_service.h"
#include "server/server_document.h"
#include "server/server_messages.h"
#include "server/server_state.h"
#include "settings/checked_setting.h"
#include "settings/settings_provider.h"
#include "settings/vyk_registry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace server_settings_detail {

double ReadSeconds(ISettingsProvider& provider, const char* name, int fallback)
{
    int seconds = fallback;
    provider.ReadIntDefault(name, seconds, fallback);
    return static_cast<double>(seconds);
}

int ReadInt(ISettingsProvider& provider, const char* name, int fallback)
{
    int value = fallback;
    provider.ReadIntDefault(name, value, fallback);
    return value;
}

// The longest interval the output settings accept (seconds).
constexpr double kMaxUpdateRate = 10.0;
// The receive listener takes the port after the command port.
constexpr int kLeastCommandPort = 1;
constexpr int kMostCommandPort = 65534;
// Far above the systems of any survey setup and the result buffers the
// catalogue knows; a larger count is a damaged value, whose loop of reads
// would keep the start from ever reaching the listening socket.
constexpr int kMostListedEntries = 1024;

void Say(const CString& line) { AddServerMessage(line); }

// An interval the worker can keep: finite, from 0 (every pass) to the
// longest; any other is refused with one line naming it, and the default used.
double CheckedRate(const char* name, double seconds)
{
    if (std::isfinite(seconds) && seconds >= 0.0 && seconds <= kMaxUpdateRate)
        return seconds;
    CString line;
    line.Format("[E] Ignored %s %g: not 0 to %g seconds, 1 second is used", name, seconds, kMaxUpdateRate);
    AddServerMessage(line);
    return 1.0;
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
    return server_settings_detail::ReadInt(provider, "Registry Version", 0);
}

void LoadSocketSettings(ISettingsProvider& provider, CBrimlodeDoc& doc)
{
    using namespace server_settings_detail;
    std::lock_guard guard(doc.socketLock);
    sSocketSettings& socket = doc.socketSettings;
    socket.commandPort =
        ReadCheckedInt(provider, "Command Port Number", 2010, kLeastCommandPort, kMostCommandPort, Say);
    bool showHostNames = true;
    provider.ReadBoolDefault("Show Host Names", showHostNames, true);
    socket.showHostNames = showHostNames;
    socket.acceptTimeout = ReadSeconds(provider, "Accept Timeout", 30);
    socket.sendTimeout = ReadSeconds(provider, "Send Timeout", 30);
    socket.receiveTimeout = ReadSeconds(provider, "Receive Timeout", 30);
    provider.ReadCStringDefault("Allowed Clients", socket.allowedClients, "");
    DWORD maxLength = 1500;
    provider.ReadDwordDefault("Max Request Length", maxLength, 1500);
    socket.maxRequestLength = static_cast<std::int32_t>(std::min<DWORD>(maxLength, 0x7FFFFFFF));
}

void LoadOutputSettings(ISettingsProvider& provider, CBrimlodeDoc& doc, int registryVersion)
{
    using namespace server_settings_detail;
    std::lock_guard guard(doc.outputLock);
    sOutputSettings& output = doc.outputSettings;
    if (registryVersion != 0) {
        provider.ReadDoubleDefault("General Update Rate", output.generalUpdateRate, 1.0);
        provider.ReadDoubleDefault("Raw Update Rate", output.rawUpdateRate, 1.0);
        provider.ReadDoubleDefault("Result Update Rate", output.resultUpdateRate, 1.0);
    } else {
        // The older form stored whole seconds.
        output.rawUpdateRate = ReadSeconds(provider, "Raw Update Rate", 1);
        output.resultUpdateRate = ReadSeconds(provider, "Result Update Rate", 1);
        output.generalUpdateRate = 1.0;
    }
    output.generalUpdateRate = CheckedRate("General Update Rate", output.generalUpdateRate);
    output.rawUpdateRate = CheckedRate("Raw Update Rate", output.rawUpdateRate);
    output.resultUpdateRate = CheckedRate("Result Update Rate", output.resultUpdateRate);
    output.broadcastGeneralData = ReadInt(provider, "Broadcast General Data", 1);
    output.broadcastRawData = ReadInt(provider, "Broadcast Raw Data", 1);
    output.broadcastResultData = ReadInt(provider, "Broadcast Result Data", 1);
    output.broadcastMbeData = ReadInt(provider, "Broadcast MBE Data", 1);
    output.uncPaths = ReadInt(provider, "UNC Paths", 0);
    output.remoteControl = ReadInt(provider, "RemoteControl", 0);
    output.broadcastComputation = ReadInt(provider, "Broadcast Computation", -1);
    output.broadcastSteeredOnly = ReadInt(provider, "Broadcast Steered Only", 0);
    output.allowTimeSync = ReadInt(provider, "AllowTimeSync", 0);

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
            const int system = ReadInt(provider, name.GetString(), -1);
            if (system != -1)
                output.selectedSystems.push_back(static_cast<UINT>(system));
        }
    }

    output.disabledResultBuffers.clear();
    const int bufferCount = ReadCheckedInt(provider, "Disabled Result Buffers", 0, 0, kMostListedEntries, Say);
    for (int i = 0; i < bufferCount; ++i) {
        CString name;
        name.Format("Result Buffer %d", i);
        CString buffer;
        provider.ReadCStringDefault(name, buffer, "");
        if (!buffer.IsEmpty())
            output.disabledResultBuffers.push_back(buffer);
    }
}

void LoadMessageSwitches(ISettingsProvider& provider, const sServerSettingsContext& context)
{
    using namespace server_settings_detail;
    ServerMessageSwitches switches;
    switches.showErrorMessages = ReadInt(provider, "ShowErrorMessages", 1);
    switches.showInfoMessages = ReadInt(provider, "ShowInfoMessages", 1);
    switches.showDebugMessages = ReadInt(provider, "ShowDebugMessages", 0);
    switches.writeMessagesToFile = ReadInt(provider, "WriteMessagesToFile", 0);
    switches.showTimings = ReadInt(provider, "ShowTimings", 0) != 0;
    SetServerMessageSwitches(switches);
    if (switches.writeMessagesToFile != 0 && !context.logFolder.IsEmpty())
        OpenMessageLogFile(context.logFolder, context.programName);
}

void LoadHostName(ISettingsProvider& provider, CServerState& state)
{
    CString hostName;
    provider.ReadCStringDefault("Host Name", hostName, state.GetHostName().GetString());
    bool isOwnAddress = false;
    if (IsValidIPv4Address(hostName.GetString())) {
        CStringArray addresses;
        state.systemInfo.GetAdapterAddresses(addresses);
        for (INT_PTR i = 0; i < addresses.GetSize(); ++i)
            isOwnAddress = isOwnAddress || addresses[i].Str() == hostName.Str();
    }
    if (!isOwnAddress) {
        state.SetHostName("");
        hostName = state.GetHostName();
    }
    state.SetHostName(hostName);
}

void LoadShareName(ISettingsProvider& provider, CBrimlodeDoc& doc, CServerState& state,
                   const sServerSettingsContext& context)
{
    CString shareName;
    provider.ReadCStringDefault("Share Name", shareName, "");
    std::vector<vyk::net::ShareInfo> shares;
    if (auto service = vyk::net::GetShareService())
        service->List(shares);
    CString sharePath;
    if (!shareName.IsEmpty()) {
        const auto found = std::find_if(shares.begin(), shares.end(), [&](const vyk::net::ShareInfo& share) {
            return share.name == shareName.Str() &&
                   server_settings_detail::ShareCoversFolder(share.path, context.projectFolder);
        });
        if (found != shares.end())
            sharePath = found->path.c_str();
        else
            shareName.Empty();
    }
    if (shareName.IsEmpty() && !context.canMakeShares) {
        const auto found = std::find_if(shares.begin(), shares.end(), [&](const vyk::net::ShareInfo& share) {
            return server_settings_detail::ShareCoversFolder(share.path, context.projectFolder);
        });
        if (found != shares.end()) {
            shareName = found->name.c_str();
            sharePath = found->path.c_str();
        } else {
            std::lock_guard guard(doc.outputLock);
            doc.outputSettings.uncPaths = 0;
        }
    }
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
