#include "controller/controller_settings.h"

#include "core/file_version.h"
#include "core/network_address.h"
#include "core/sys_info.h"
#include "settings/checked_setting.h"
#include "settings/vyk_registry.h"

#include <algorithm>
#include <cstring>

namespace controller_settings_detail {

// An int row: the default when absent.
void LoadInt(CVYKRegistry& registry, const char* name, std::atomic<int>& field, int fallback)
{
    int value = fallback;
    registry.ReadIntDefault(name, value, fallback);
    field = value;
}

// An unsigned row that keeps what is in memory when absent.
void LoadKeptUInt(CVYKRegistry& registry, const char* name, std::atomic<int>& field)
{
    UINT value = static_cast<UINT>(field.load());
    if (registry.ReadUInt(name, value))
        field = static_cast<int>(value);
}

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
    // Empty stands for no server yet.
    const CString address = ReadCheckedText(
        registry, "IP Number", "",
        [](const CString& text) { return text.IsEmpty() || IsValidIPv4Address(text.GetString()); },
        "a dotted IPv4 address", "no address", say);
    state.SetText(CControllerState::TextServerAddress, address);
    state.SetText(CControllerState::TextServerName, address);
    // The send link connects to the port after the command port.
    state.m_commandPort = ReadCheckedInt(registry, "Command Port Number", 2010, 1, 65534, say);
    d::LoadInt(registry, "EnableRemoteControl", state.m_enableRemoteControl, 0);
    d::LoadInt(registry, "EnableTimeSync", state.m_enableTimeSync, 0);
    d::LoadInt(registry, "Timeout Connect", state.m_timeoutConnect, 30);
    d::LoadInt(registry, "Timeout Send", state.m_timeoutSend, 30);
    d::LoadInt(registry, "Timeout Receive", state.m_timeoutReceive, 30);
    d::LoadKeptUInt(registry, "Timeout CMD_INIT [ms]", state.m_timeoutCmdInit);
    d::LoadKeptUInt(registry, "Timeout CMD_INIT Displays [ms]", state.m_timeoutCmdInitDisplays);
    d::LoadKeptUInt(registry, "Timeout CMD_EXIT [ms]", state.m_timeoutCmdExit);
    d::LoadInt(registry, "ShowFullPath", state.m_showFullPath, 0);
    d::LoadInt(registry, "ShowHostNames", state.m_showHostNames, 1);
    DWORD fontBytes = 0;
    std::int32_t fontSize = 0;
    if (registry.GetBinarySize("FontSize", fontBytes) && fontBytes == sizeof fontSize &&
        registry.ReadBinary("FontSize", &fontSize, sizeof fontSize))
        state.m_fontSize = fontSize;
    d::LoadInt(registry, "AllowMouseWheel", state.m_allowMouseWheel, 1);
    d::LoadInt(registry, "AlwaysAllowBundleDisplay", state.m_alwaysAllowBundleDisplay, 0);
    d::LoadInt(registry, "ShowErrorMessages", state.m_showErrorMessages, 1);
    d::LoadInt(registry, "ShowInfoMessages", state.m_showInfoMessages, 1);
    d::LoadInt(registry, "ShowDebugMessages", state.m_showDebugMessages, 0);
    d::LoadInt(registry, "WriteMessagesToFile", state.m_writeMessagesToFile, 0);
    d::LoadInt(registry, "MaxMessageCount", state.m_maxMessageCount, 500);
    state.m_maxMessageCount = std::min(state.m_maxMessageCount.load(), kMaxMessageCountLimit);
    d::LoadInt(registry, "Max Message Size [MB]", state.m_maxMessageSizeMB, 256);
    if (state.m_maxMessageSizeMB.load() < 1)
        state.m_maxMessageSizeMB = 256;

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
    ok &= registry.WriteUInt("Timeout CMD_INIT [ms]", static_cast<UINT>(state.m_timeoutCmdInit.load())) != 0;
    ok &= registry.WriteUInt("Timeout CMD_INIT Displays [ms]",
                             static_cast<UINT>(state.m_timeoutCmdInitDisplays.load())) != 0;
    ok &= registry.WriteUInt("Timeout CMD_EXIT [ms]", static_cast<UINT>(state.m_timeoutCmdExit.load())) != 0;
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
