// The relay's intake over a buffer of the acquisition program whose data
// segment holds the fuzz bytes: the first byte picks the buffer, the rest is
// its segment. Each buffer goes through the worker's own read of it: the
// start at CMD_INIT for the settings buffer (buffer names, definitions,
// settings blocks), the settings-like readers, the grid update ring and the
// packing of a data buffer.
#include "ipc/tests/fuzz/raw_segment.h"
#include "server/server_app.h"
#include "server/server_document.h"
#include "server/server_messages.h"
#include "server/server_state.h"
#include "server/worker_thread.h"

#include "ipc/child_process.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

namespace relay_intake_fuzz {

constexpr const char* kPrefix = "FUZZ_0001";

// Leaked on purpose: the worker's encoder thread outlives every input.
struct Setup
{
    Setup()
    {
        ipc_fuzz::UseOwnNamespace("intake");
        ::setenv("VYK_SHARE_SERVICE", "none", 1);
        RegisterBrimlodeStringResources();
        worker = new CWorkerThread(new CBrimlodeDoc, state, new CBrimlodeApp);
        worker->SetChildChannel(std::make_unique<CChildProcess>(CString(kPrefix)));
    }

    CServerState* state = new CServerState;
    CWorkerThread* worker = nullptr;
};

enum Kind
{
    kSettings,
    kGrid,
    kTide,
    kMonitor,
    kSharedFiles,
    kSession,
    kHistory,
    kEvents,
    kData,
    kKinds
};

std::string NameOf(Kind kind)
{
    switch (kind) {
    case kSettings: return std::string(kPrefix) + "_SETTINGS";
    case kGrid: return "GRID_UPDATE_RECTANGLE";
    case kTide: return "TIDE_SETTINGS_BUFFER";
    case kMonitor: return "MONITOR_SETT";
    case kSharedFiles: return "SDF_BUFFER";
    case kSession: return "CTRL_SESSION_BUFFER";
    case kHistory: return "CTRL_SESSIONHISTORY_BUFFER";
    case kEvents: return "VEvtSettings";
    default: return "FUZZ_DATA";
    }
}

} // namespace relay_intake_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace relay_intake_fuzz;
    static Setup setup;
    if (size == 0)
        return 0;
    const auto kind = static_cast<Kind>(data[0] % kKinds);
    ipc_fuzz::RawSegmentWriter segment(NameOf(kind));
    if (!segment.Fill(data + 1, size - 1))
        return 0;
    CWorkerThread& worker = *setup.worker;
    CServerState& state = *setup.state;
    switch (kind) {
    case kSettings:
        worker.GetChildChannel()->ReadCommand();
        worker.Start();
        for (sUpdateGroup* group : {&state.resultGroup, &state.generalGroup, &state.rawGroup}) {
            std::lock_guard lock(group->mutex);
            worker.PackBuffers(group->wrappers, {});
        }
        break;
    case kGrid:
        worker.ReadGridUpdateArea();
        break;
    case kTide:
        if (state.tideSettingsBuffer.GetState() != CSettingsIpcBuffer::STATE_READER)
            state.tideSettingsBuffer.OpenReader();
        worker.ReadTideSettings();
        break;
    case kMonitor:
        if (state.monitorSettingsBuffer.GetState() != CSettingsIpcBuffer::STATE_READER)
            state.monitorSettingsBuffer.OpenReader();
        worker.ReadMonitorSettings();
        break;
    case kSharedFiles:
        if (!state.sharedDisplayFilesBuffer.IsOpen())
            state.sharedDisplayFilesBuffer.OpenReader();
        worker.ReadSharedDisplayFiles();
        break;
    case kSession:
        // Every other round of the kinds reads it as with UNC Paths on: the
        // session is then decoded to rewrite its line files' paths.
        state.uncPaths = (data[0] / kKinds) % 2;
        if (state.sessionBuffer == nullptr)
            state.sessionBuffer = std::make_unique<SessionBuffer>();
        worker.ReadSessionSettings();
        break;
    case kHistory:
        if (state.sessionHistoryBuffer == nullptr)
            state.sessionHistoryBuffer = std::make_unique<SessionHistoryBuffer>();
        worker.ReadSessionHistory();
        break;
    case kEvents:
        worker.ReadEventSettings();
        break;
    default: {
        std::vector<std::unique_ptr<sBufferWrapper>> wrappers;
        wrappers.push_back(CWorkerThread::CreateBufferWrapper(CString(NameOf(kind).c_str())));
        worker.PackBuffers(wrappers, {});
        break;
    }
    }
    ClearServerMessages();
    return 0;
}
