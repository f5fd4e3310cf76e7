// acq-sim: a stand-in for the acquisition program that starts the relay
// server as its child. It lays out the settings buffer of the handshake,
// publishes the data and settings buffers the server reads, sends child
// commands and reports the remote commands the server hands back.
//
// Usage: acq-sim <server program> [data interval in seconds, default 0.5]
// Lines on standard input:
//   init | settings | split | monitor | record | pause | stop | exit
//   cmd <n>        any child command number
//   state <n>      the recording state of settings block 14 (id 96)
//   write          publish the data buffers once
//   interval <s>   the data interval (0: only on "write")
//   sdf            publish the shared display files (one drawing)
//   wait-exit [ms] wait for the server to end and report its exit code
//   quit           end this program (the server is not ended)
// Reports on standard output, one line each:
//   ready <prefix> <server pid> | ack <command> <1|0> | written <n> <ns since 1970>
//   remote <command> <value> <first payload byte> | exited <code> | running
#include "core/vyk_time.h"
#include "ipc/child_process.h"
#include "ipc/suite/remote_cmd.h"
#include "ipc/suite/session_buffer.h"
#include "ipc/suite/session_buffer_io.h"
#include "ipc/suite/settings_buffers.h"
#include "platform/kernel/kernel_objects.h"
#include "platform/kernel/process.h"
#include "projdb/computation/adj_def_list.h"
#include "projdb/computation/adjust_def.h"
#include "projdb/node_defs.h"
#include "projdb/object_defs.h"
#include "projdb/observation_defs.h"
#include "projdb/system_defs.h"
#include "server_results/monitor_settings.h"
#include "server_results/shared_display_files.h"
#include "server_results/tide_settings.h"
#include "survey/session.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

namespace acq_sim {

constexpr std::uint32_t kNameRecordSize = 40;
constexpr int kNameRecords = 16;
constexpr int kRecordingBlock = 14;
constexpr DWORD kCommandTimeoutMs = 10000;

CVYKTime NowUtc()
{
    CVYKTime now;
    now.SetNowUtc();
    return now;
}

void Report(const std::string& line)
{
    std::cout << line << std::endl;
}

void PutInt32(std::uint8_t* at, std::int32_t value)
{
    std::memcpy(at, &value, sizeof value);
}

// The settings blocks by number, as the server expects them.
void FillSettings(CNamedIpcBuffer& settings)
{
    settings.Lock();
    Vyk::MultiIPCBuffer& multi = settings.Buffer();
    // 1: the command slot and the buffer names of positions 1 to 8.
    const std::uint32_t names = multi.AddBlock(1, kNameRecordSize * kNameRecords, kNameRecordSize);
    const char* positions[] = {"SIM_RESULT", "", "", "SIM_GENERAL", "", "", "", "SIM_RAW"};
    for (int p = 0; p < 8; ++p)
        std::strncpy(reinterpret_cast<char*>(multi.GetBlockData(names) + (p + 1) * kNameRecordSize), positions[p], 13);
    multi.SetRecordCount(names, 9);

    CSysDefList systems;
    CObjDefList objects;
    CNodeDefList nodes;
    CObsDefList observations;
    std::uint8_t* system = systems.AppendNewRecord();
    PutInt32(system + 32, 1);
    PutInt32(system + 64, 5);
    std::uint8_t* object = objects.AppendNewRecord();
    PutInt32(object + ObjDefLayout::kId, 10);
    PutInt32(object + ObjDefLayout::kNumber, 0);
    PutInt32(object + 252, 1);
    std::uint8_t* node = nodes.AppendNewRecord();
    PutInt32(node + NodeDefLayout::kId, 1);
    PutInt32(node + NodeDefLayout::kObjectId, 10);
    std::uint8_t* observation = observations.AppendNewRecord();
    PutInt32(observation + ObsDefLayout::kId, 1);
    PutInt32(observation + ObsDefLayout::kSystemId, 5);
    PutInt32(observation + ObsDefLayout::kType, 1);
    std::strcpy(reinterpret_cast<char*>(observation + ObsDefLayout::kLabel3), "SIM_RAW");

    struct Definitions
    {
        int number;
        int id;
        CDefinitionList* list;
        std::function<int(CNamedIpcBuffer&, int)> save;
    };
    // Blocks 2 to 21; the definition blocks by their ids, the rest spare.
    const Definitions blocks[] = {
        {4, 12, &systems, [&](CNamedIpcBuffer& b, int n) { return systems.SaveToIpcBuffer(b, n); }},
        {5, 13, &objects, [&](CNamedIpcBuffer& b, int n) { return objects.SaveToIpcBuffer(b, n); }},
        {6, 14, &nodes, [&](CNamedIpcBuffer& b, int n) { return nodes.SaveToIpcBuffer(b, n); }},
        {7, 15, &observations, [&](CNamedIpcBuffer& b, int n) { return observations.SaveToIpcBuffer(b, n); }}};
    for (int number = 2; number <= 21; ++number) {
        const Definitions* definitions = nullptr;
        int id = 200 + number;
        for (const Definitions& b : blocks) {
            if (b.number == number) {
                definitions = &b;
                id = b.id;
            }
        }
        if (number == kRecordingBlock) {
            const std::uint32_t index = multi.AddBlock(96, 4, 4);
            multi.SetRecordCount(index, 1);
        } else if (definitions != nullptr) {
            const auto size = static_cast<std::uint32_t>(definitions->list->GetRecordSize());
            multi.AddBlock(id, size * 8, size);
            definitions->save(settings, number);
        } else {
            multi.AddBlock(id, 4, 4);
        }
    }
    // 22 and 23: one computation definition.
    CAdjDefList computations;
    computations.Append(new CAdjustDef(1, "SIM_COMPUTATION"));
    computations.SaveToIpcBuffer(settings);
    settings.Unlock();
    systems.DeleteAll();
    objects.DeleteAll();
    nodes.DeleteAll();
    observations.DeleteAll();
}

void SetRecordingState(CNamedIpcBuffer& settings, std::int32_t value)
{
    if (!settings.Lock())
        return;
    settings.WriteBlock(kRecordingBlock, &value, sizeof value);
    settings.StampBlock(kRecordingBlock);
    settings.Unlock();
}

// The data buffers and their blocks.
struct DataBuffers
{
    DataBuffers()
    {
        result.Lock();
        result.Buffer().AddBlock(27, 496 * 4, 496);
        result.Unlock();
        general.Lock();
        general.Buffer().AddBlock(1, 8, 8);
        general.Buffer().AddBlock(34, 464, 464);
        general.Unlock();
        raw.Lock();
        raw.Buffer().AddBlock(26, 16, 16);
        raw.Buffer().AddRingBlock(11, 16 * 32, 16);
        raw.Unlock();
    }

    void Write()
    {
        ++counter;
        const CVYKTime now = NowUtc();
        std::uint8_t record[496] = {};
        PutInt32(record + 8, 1);
        PutInt32(record + 100, counter);
        result.Lock();
        result.Buffer().SetRecordCount(0, 1);
        std::memcpy(result.Buffer().GetBlockData(0), record, sizeof record);
        result.Buffer().SetBlockTime(0, now);
        result.Unlock();

        general.Lock();
        std::int64_t value = counter;
        std::memcpy(general.Buffer().GetBlockData(0), &value, sizeof value);
        general.Buffer().SetRecordCount(0, 1);
        general.Buffer().SetBlockTime(0, now);
        std::uint8_t identity[464] = {};
        std::strcpy(reinterpret_cast<char*>(identity), "SIM SESSION");
        std::memcpy(general.Buffer().GetBlockData(1), identity, sizeof identity);
        general.Buffer().SetRecordCount(1, 1);
        general.Buffer().SetBlockTime(1, now);
        general.Unlock();

        raw.Lock();
        std::uint8_t sample[16] = {};
        PutInt32(sample, counter);
        std::memcpy(raw.Buffer().GetBlockData(0), sample, sizeof sample);
        raw.Buffer().SetRecordCount(0, 1);
        raw.Buffer().SetBlockTime(0, now);
        raw.Buffer().AddRingRecord(1, sample, sizeof sample);
        raw.Buffer().SetBlockTime(1, now);
        raw.Unlock();
    }

    CNamedIpcBuffer result{"SIM_RESULT", 1};
    CNamedIpcBuffer general{"SIM_GENERAL", 1};
    CNamedIpcBuffer raw{"SIM_RAW", 1};
    std::int32_t counter = 0;
};

// The settings-like buffers, through their writers.
struct SettingsWriters
{
    void Publish()
    {
        CSession session;
        WriteSession(sessionBuffer, session);
        SessionHistory::CHistory history;
        historyBuffer.WriteHistory(history);
        const CVYKTime now = NowUtc();
        if (monitor.OpenWriter()) {
            Vyk::Monitor::CMonitorSettingsCollection monitors;
            monitor.Write(monitors, now);
        }
        if (tide.OpenWriter()) {
            Vyk::Tides::CTideSettingsContainer tides;
            tide.Write(tides, now);
        }
    }

    void PublishSharedFiles()
    {
        if (!sharedFiles.IsOpen() && !sharedFiles.OpenWriter())
            return;
        Vyk::SharedDisplayFiles::SharedFilesCollection files;
        files.files.push_back(std::make_unique<Vyk::SharedDisplayFiles::SharedCadFile>(u"/tmp/sim/drawing.zkf"));
        sharedFiles.Write(files, NowUtc());
    }

    SessionBuffer sessionBuffer;
    SessionHistoryBuffer historyBuffer;
    CMonitorSettingsBuffer monitor;
    CTideSettingsBuffer tide;
    CSharedDisplayFilesBuffer sharedFiles{true};
};

int CommandOfWord(const std::string& word)
{
    struct Name
    {
        const char* word;
        int command;
    };
    static const Name names[] = {{"init", CMD_INIT},         {"settings", CMD_SETTINGS}, {"split", CMD_SPLIT},
                                 {"monitor", CMD_MONITOR_SETTINGS}, {"record", CMD_RECORD}, {"pause", CMD_PAUSE},
                                 {"stop", CMD_STOP},         {"exit", CMD_EXIT}};
    for (const Name& name : names)
        if (word == name.word)
            return name.command;
    return -1;
}

int Run(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: acq-sim <server program> [data interval in seconds]\n");
        return 2;
    }
    double interval = argc > 2 ? std::atof(argv[2]) : 0.5;
    DataBuffers data;
    SettingsWriters writers;
    writers.Publish();

    CChildProcess child(argv[1], vyk::kernel::GetCurrentProcessId(), 1, 0, vyk::kernel::NORMAL_PRIORITY_CLASS, 0,
                        nullptr);
    if (!child.IsStarted()) {
        Report("failed to start");
        return 1;
    }
    FillSettings(*child.GetSettingsBuffer());
    CRemoteCmd remote;
    Report("ready " + child.GetPrefix().Str() + " " + std::to_string(child.GetProcessId()));

    auto nextWrite = std::chrono::steady_clock::now();
    auto nextRemoteOpen = nextWrite;
    bool commandsAcknowledged = false;
    std::string pending;
    for (;;) {
        if (interval > 0 && std::chrono::steady_clock::now() >= nextWrite) {
            data.Write();
            nextWrite += std::chrono::microseconds(static_cast<long long>(interval * 1e6));
        }
        // The server makes the remote-command buffer at its CMD_INIT; looking
        // for it is costly, so only after an acknowledged command and then
        // once a second.
        if (remote.GetRole() != CRemoteCmd::ROLE_RECEIVER && commandsAcknowledged &&
            std::chrono::steady_clock::now() >= nextRemoteOpen) {
            remote.Open();
            nextRemoteOpen = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        }
        CRemoteCmd::sCmdData record{};
        if (remote.GetRole() == CRemoteCmd::ROLE_RECEIVER && remote.Receive(&record) == 1) {
            std::ostringstream line;
            line << "remote " << record.command << " " << record.value << " " << int(record.payload[0]);
            Report(line.str());
        }

        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (::poll(&input, 1, 5) <= 0)
            continue;
        char chunk[256];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0)
            return 0;
        pending.append(chunk, static_cast<std::size_t>(n));
        std::size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            std::istringstream words(pending.substr(0, end));
            pending.erase(0, end + 1);
            std::string word;
            words >> word;
            const int command = CommandOfWord(word);
            if (command > 0 || word == "cmd") {
                int number = command;
                if (word == "cmd")
                    words >> number;
                child.WriteCommand(static_cast<eChildCommands>(number));
                const bool ok = child.NotifyNewSettings(kCommandTimeoutMs);
                commandsAcknowledged = commandsAcknowledged || ok;
                Report("ack " + word + " " + (ok ? "1" : "0"));
            } else if (word == "state") {
                std::int32_t value = 0;
                words >> value;
                SetRecordingState(*child.GetSettingsBuffer(), value);
                Report("ack state 1");
            } else if (word == "write") {
                data.Write();
                const auto written = std::chrono::system_clock::now().time_since_epoch();
                Report("written " + std::to_string(data.counter) + " " +
                       std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(written).count()));
            } else if (word == "interval") {
                words >> interval;
                nextWrite = std::chrono::steady_clock::now();
                Report("ack interval 1");
            } else if (word == "sdf") {
                writers.PublishSharedFiles();
                Report("ack sdf 1");
            } else if (word == "wait-exit") {
                int milliseconds = 10000;
                words >> milliseconds;
                const HANDLE process = child.GetProcessHandle();
                if (vyk::kernel::WaitForSingleObject(process, static_cast<DWORD>(milliseconds)) == WAIT_OBJECT_0) {
                    DWORD code = 0;
                    vyk::kernel::GetExitCodeProcess(process, &code);
                    Report("exited " + std::to_string(code));
                } else {
                    Report("running");
                }
            } else if (word == "quit") {
                return 0;
            } else if (!word.empty()) {
                Report("unknown " + word);
            }
        }
    }
}

} // namespace acq_sim

int main(int argc, char** argv)
{
    return acq_sim::Run(argc, argv);
}
