/*
 * Carries out the settings dialogs and the reset of the connections. A dialog command copies the
 * shared values into the dialog under the document's lock, lets the lock go while the dialog runs,
 * and after OK writes the values back under the lock. The UI command is posted last, so its
 * receiver finds the new values in place. The lists of the output dialog are collected in a
 * separate step and passed in.
 */
#include "server/windows/doc_commands.h"

#include "core/desktop_helpers.h"
#include "core/number_text.h"
#include "server/server_app.h"
#include "server/server_document.h"
#include "server/windows/settings_dialogs.h"

#include "core/network_helpers.h"
#include "core/sys_info.h"
#include "projdb/computation/adjust_def.h"
#include "projdb/computation/adjust_records.h"
#include "projdb/system_defs.h"
#include "server/server_state.h"
#include "server_results/result_catalogue.h"

#include <cstring>

namespace brimlode {

ModalRun DefaultModalRun()
{
    return [](CDialog& dialog) { return dialog.DoModal(); };
}

bool AskYesNo(UINT stringId)
{
    return ShowMessageOnce(LoadStringResource(stringId), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

bool OnServerSettings(CBrimlodeApp& app, CBrimlodeDoc& doc, const ModalRun& run, QWidget* parent)
{
    CDiaSockets dialog(parent);
    int port = 0;
    {
        // The lock covers just this copy. Held during the modal run, it would block other users of
        // the socket group for as long as the dialog stays open.
        std::lock_guard guard(doc.socketLock);
        port = doc.socketSettings.commandPort;
    }
    dialog.m_port = static_cast<UINT>(port);
    // An unchanged port counts as nothing to do: OK on the same number asks no question and posts
    // no command.
    if (run(dialog) != IDOK || static_cast<int>(dialog.m_port) == port)
        return false;
    // Asked before anything is stored, so after No the old port is still in force.
    if (app.HasClientRows() && !AskYesNo(20005))
        return false;
    {
        std::lock_guard guard(doc.socketLock);
        doc.socketSettings.commandPort = static_cast<int>(dialog.m_port);
    }
    app.PostUiCommand(kUiCommandSocketSettings);
    return true;
}

namespace {
std::int32_t Int32At(const std::uint8_t* record, int offset)
{
    std::int32_t value = 0;
    // The field is copied byte by byte because a record is plain bytes and the offset need not be
    // aligned for an int. The caller must make sure that four bytes are there.
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}
} // namespace

OutputDialogSources CollectOutputSources(CBrimlodeDoc& doc, const CString& projectFolder, bool canMakeShares)
{
    OutputDialogSources sources;
    {
        // The worker swaps in new definitions under this lock.
        std::lock_guard guard(doc.outputLock);
        // GetNextRecord moves the position on, which is why the loop head has no step of its own.
        for (POSITION position = doc.systemDefinitions.GetHeadPosition(); position != nullptr;) {
            const std::uint8_t* record = doc.systemDefinitions.GetNextRecord(position);
            OutputDialogSources::System system;
            system.id = static_cast<UINT>(Int32At(record, SysDefLayout::kId));
            system.type = Int32At(record, SysDefLayout::kType);
            system.driverId = Int32At(record, SysDefLayout::kDriverCode);
            const char* name = reinterpret_cast<const char*>(record + SysDefLayout::kName);
            // A name that fills the whole field has no closing zero. strnlen stops at the field's
            // width, and the std::string adds the zero that c_str() needs.
            system.name = CString(std::string(name, strnlen(name, SysDefLayout::kNameWidth)).c_str());
            sources.systems.push_back(system);
        }
        sources.hasComputations = true;
        for (POSITION position = doc.computationDefinitions.GetHeadPosition(); position != nullptr;) {
            // The list hands out untyped pointers; the cast relies on its holding CAdjustDef
            // objects.
            const auto* definition = static_cast<const CAdjustDef*>(doc.computationDefinitions.GetNext(position));
            sources.computations.push_back({definition->GetId(), CString(definition->Settings().Name().c_str())});
        }
        // Still inside the lock, because it reads the system definitions again.
        sources.bufferNames = GetResultBufferNames(&doc.systemDefinitions);
    }
    // Keeps the two lists parallel: description i belongs to buffer name i. It works on the copied
    // names, so the lock is no longer needed.
    for (const std::string& name : sources.bufferNames)
        sources.bufferDescriptions.push_back(ipc_buffer_catalogue(name));
    CSysInfo info;
    info.ReadAdapterInfo();
    info.ReadNetworkParams();
    sources.computerName = info.m_hostName;
    CStringArray addresses;
    info.GetAdapterAddresses(addresses);
    for (INT_PTR i = 0; i < addresses.GetSize(); ++i)
        sources.addresses.push_back(addresses[i]);
    CStringArray shares;
    ListNetworkShares(shares);
    for (INT_PTR i = 0; i < shares.GetSize(); ++i)
        sources.shares.push_back({shares[i], GetSharePath(shares[i])});
    sources.projectFolder = projectFolder;
    sources.canMakeShares = canMakeShares;
    return sources;
}

bool OnOutputSettings(CBrimlodeApp& app, CBrimlodeDoc& doc, CServerState& state, const OutputDialogSources& sources,
                      const ModalRun& run, QWidget* parent)
{
    // The dialog edits its own members, so Cancel leaves document and state untouched.
    CDiaUpdateRates dialog(sources, parent);
    {
        std::lock_guard guard(doc.outputLock);
        const sOutputSettings& output = doc.outputSettings;
        dialog.m_generalOn = output.broadcastGeneralData;
        dialog.m_generalRate = output.generalUpdateRate;
        dialog.m_rawOn = output.broadcastRawData;
        dialog.m_rawRate = output.rawUpdateRate;
        dialog.m_resultsOn = output.broadcastResultData;
        dialog.m_resultRate = output.resultUpdateRate;
        dialog.m_selectedSystems = output.selectedSystems;
        dialog.m_shareFolder = output.uncPaths;
        dialog.m_remoteControl = output.remoteControl;
        dialog.m_timeSync = output.allowTimeSync;
        dialog.m_steeredOnly = output.broadcastSteeredOnly;
        dialog.m_computation = output.broadcastComputation;
        dialog.m_mbeOn = output.broadcastMbeData;
        dialog.m_disabledResultBuffers = output.disabledResultBuffers;
    }
    const CString dynamicShares = LoadStringResource(20008);
    dialog.m_hostName = state.GetHostName();
    dialog.m_shareName = state.GetShareName();
    // An empty share name is shown as the text of string 20008. After OK the same loaded text is
    // compared again and turned back into an empty name and path, so the placeholder is never
    // stored as a share.
    if (dialog.m_shareName.IsEmpty())
        dialog.m_shareName = dynamicShares;
    if (run(dialog) != IDOK)
        return false;
    {
        // The group is replaced in one go under the lock, so another holder of it sees either the
        // old values or the new ones, not a mixture. Host and share are set in the same block,
        // before the post.
        std::lock_guard guard(doc.outputLock);
        sOutputSettings& output = doc.outputSettings;
        output.broadcastGeneralData = dialog.m_generalOn;
        output.generalUpdateRate = dialog.m_generalRate;
        output.broadcastRawData = dialog.m_rawOn;
        output.rawUpdateRate = dialog.m_rawRate;
        output.broadcastResultData = dialog.m_resultsOn;
        output.resultUpdateRate = dialog.m_resultRate;
        output.selectedSystems = dialog.m_selectedSystems;
        output.uncPaths = dialog.m_shareFolder;
        output.remoteControl = dialog.m_remoteControl;
        output.allowTimeSync = dialog.m_timeSync;
        output.broadcastSteeredOnly = dialog.m_steeredOnly;
        output.broadcastComputation = dialog.m_computation;
        output.broadcastMbeData = dialog.m_mbeOn;
        output.disabledResultBuffers = dialog.m_disabledResultBuffers;
        state.SetHostName(dialog.m_hostName);
        if (dialog.m_shareName != dynamicShares)
            state.SetShare(dialog.m_shareName, GetSharePath(dialog.m_shareName));
        else
            state.SetShare(CString(), CString());
    }
    // Posted after each OK, even if no value was changed, and without asking about connected
    // clients.
    app.PostUiCommand(kUiCommandOutputSettings);
    return true;
}

bool OnResetSockets(CBrimlodeApp& app)
{
    if (app.HasClientRows() && !AskYesNo(20007))
        return false;
    app.PostUiCommand(kUiCommandResetSockets);
    return true;
}

} // namespace brimlode
