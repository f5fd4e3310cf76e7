#include "controller/controller_settings.h"

#include "core/file_version.h"
#include "core/sys_info.h"
#include "settings/checked_setting.h"
#include "settings/vyk_registry.h"

#include <climits>
#include <limits>
#include <utility>

namespace controller_settings_detail {

// 0 never times out, as the socket takes it; a socket compares any number
// of seconds as a double, so every positive int is a wait it keeps. A
// negative one would end every wait at once.
constexpr int kMostLinkTimeoutSeconds = std::numeric_limits<int>::max();
// The status view draws with 12 to 24 points: a size outside is drawn, and
// kept, as the nearer of the two.
// Message lengths are 32-bit signed on the wire: a larger cap caps nothing.
constexpr int kMostMessageSizeMB = 2047;

bool SaveInt(CVYKRegistry& registry, const char* name, const std::atomic<int>& field)
{
    return registry.WriteInt(name, field.load()) != 0;
}

} // namespace controller_settings_detail

void LoadControllerSettings(CControllerState& state)
{
    namespace d = controller_settings_detail;
    CVYKRegistry registry(kControllerApplicationName, kControllerRegistryProduct, kControllerRegistryComponent);

    const auto say = [&state](const CString& line) { state.AddMessage(line); };
    // A row of the table: absent, it takes the fallback (the value in memory
    // for the rows that keep it).
    const auto load = [&](const char* name, std::atomic<int>& field, int fallback, int least, int most) {
        field = ReadCheckedInt(registry, name, fallback, least, most, say);
    };
    const auto flag = [&](const char* name, std::atomic<int>& field, int fallback) { load(name, field, fallback, 0, 1); };
    // A dotted address or a host name, resolved at each connect; empty
    // stands for no server yet.
    const CString address = ReadCheckedText(
        registry, "IP Number", "", [](const CString&) { return true; }, "a text", "no address", say);
    state.SetText(CControllerState::TextServerAddress, address);
    state.SetText(CControllerState::TextServerName, address);
    // The send link connects to the port after the command port.
    state.m_commandPort = ReadCheckedInt(registry, "Command Port Number", 2010, 1, 65534, say);
    flag("EnableRemoteControl", state.m_enableRemoteControl, 0);
    flag("EnableTimeSync", state.m_enableTimeSync, 0);
    for (auto [name, field] : {std::pair{"Timeout Connect", &state.m_timeoutConnect},
                               std::pair{"Timeout Send", &state.m_timeoutSend},
                               std::pair{"Timeout Receive", &state.m_timeoutReceive}})
        load(name, *field, 30, 0, d::kMostLinkTimeoutSeconds);
    for (auto [name, field] : {std::pair{"Timeout CMD_INIT [ms]", &state.m_timeoutCmdInit},
                               std::pair{"Timeout CMD_INIT Displays [ms]", &state.m_timeoutCmdInitDisplays},
                               std::pair{"Timeout CMD_EXIT [ms]", &state.m_timeoutCmdExit}})
        *field = ReadCheckedUnsigned(registry, name, field->load(), 0, UINT_MAX, say);
    flag("ShowFullPath", state.m_showFullPath, 0);
    flag("ShowHostNames", state.m_showHostNames, 1);
    // Four bytes of binary, read as the number they hold. The view draws any
    // size clamped to 12-24; the stored size stays as the user left it.
    state.m_fontSize = ReadCheckedInt(registry, "FontSize", state.m_fontSize.load(), INT_MIN, INT_MAX, say);
    flag("AllowMouseWheel", state.m_allowMouseWheel, 1);
    flag("AlwaysAllowBundleDisplay", state.m_alwaysAllowBundleDisplay, 0);
    flag("ShowErrorMessages", state.m_showErrorMessages, 1);
    flag("ShowInfoMessages", state.m_showInfoMessages, 1);
    flag("ShowDebugMessages", state.m_showDebugMessages, 0);
    flag("WriteMessagesToFile", state.m_writeMessagesToFile, 0);
    // A larger count is used as the limit; 0 keeps no line in the pane (the
    // lines still reach standard output and the log file), and a log cannot
    // hold fewer.
    state.m_maxMessageCount =
        ReadCheckedIntAtMost(registry, "MaxMessageCount", 500, 0, kMaxMessageCountLimit, say);
    load("Max Message Size [MB]", state.m_maxMessageSizeMB, 256, 1, d::kMostMessageSizeMB);

    // GetProductVersion re-points the provider, so it runs after the rows.
    CFileVersion version;
    CString localVersion;
    registry.GetProductVersion(version.GetProductName(), version.GetProductVersion(), &localVersion);
    state.SetText(CControllerState::TextLocalVersion, localVersion);

    CSysInfo info;
    state.SetText(CControllerState::TextLocalAddress, info.GetLocalIPAddress(0));
    if (info.m_hostName.IsEmpty())
        info.ReadNetworkParams();
    state.SetText(CControllerState::TextLocalName, info.m_hostName);
}

bool SaveControllerSettings(const CControllerState& state)
{
    namespace d = controller_settings_detail;
    CVYKRegistry registry(kControllerApplicationName, kControllerRegistryProduct, kControllerRegistryComponent);
    bool ok = true;
    ok &= registry.WriteCString("IP Number", state.GetText(CControllerState::TextServerAddress)) != 0;
    ok &= registry.WriteUInt("Command Port Number", state.m_commandPort.load()) != 0;
    ok &= d::SaveInt(registry, "EnableRemoteControl", state.m_enableRemoteControl);
    ok &= d::SaveInt(registry, "EnableTimeSync", state.m_enableTimeSync);
    ok &= d::SaveInt(registry, "Timeout Connect", state.m_timeoutConnect);
    ok &= d::SaveInt(registry, "Timeout Send", state.m_timeoutSend);
    ok &= d::SaveInt(registry, "Timeout Receive", state.m_timeoutReceive);
    ok &= registry.WriteUInt("Timeout CMD_INIT [ms]", state.m_timeoutCmdInit.load()) != 0;
    ok &= registry.WriteUInt("Timeout CMD_INIT Displays [ms]", state.m_timeoutCmdInitDisplays.load()) != 0;
    ok &= registry.WriteUInt("Timeout CMD_EXIT [ms]", state.m_timeoutCmdExit.load()) != 0;
    ok &= d::SaveInt(registry, "ShowFullPath", state.m_showFullPath);
    ok &= d::SaveInt(registry, "ShowHostNames", state.m_showHostNames);
    const std::int32_t fontSize = state.m_fontSize.load();
    ok &= registry.WriteBinary("FontSize", &fontSize, sizeof fontSize) != 0;
    ok &= d::SaveInt(registry, "AllowMouseWheel", state.m_allowMouseWheel);
    ok &= d::SaveInt(registry, "AlwaysAllowBundleDisplay", state.m_alwaysAllowBundleDisplay);
    ok &= d::SaveInt(registry, "ShowErrorMessages", state.m_showErrorMessages);
    ok &= d::SaveInt(registry, "ShowInfoMessages", state.m_showInfoMessages);
    ok &= d::SaveInt(registry, "ShowDebugMessages", state.m_showDebugMessages);
    ok &= d::SaveInt(registry, "WriteMessagesToFile", state.m_writeMessagesToFile);
    ok &= d::SaveInt(registry, "MaxMessageCount", state.m_maxMessageCount);
    ok &= d::SaveInt(registry, "Max Message Size [MB]", state.m_maxMessageSizeMB);
    return ok;
}
