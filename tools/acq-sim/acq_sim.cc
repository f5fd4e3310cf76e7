// acq-sim: a stand-in for the acquisition program that starts the relay
// server as its child. It lays out the settings buffer of the handshake,
// publishes the data and settings buffers the server reads, sends child
// commands and reports the remote commands the server hands back.
//
// Usage: acq-sim [--init] [--setup KIND] [--respawn] [--respawn-delay S] [--raw-size BYTES]
//                [--raw-rate HZ] [--raw-records N] [--raw-touch] [--raw-log]
//                [--server-arg ARG]... <server program> [data interval in seconds, default 0.5]
//        acq-sim --dump NAME     one line per block of a buffer in this namespace
// --init sends CMD_INIT once the server runs; --respawn starts a new server
// (next start index) when it ended without CMD_EXIT, after --respawn-delay
// seconds (default 2), and sends CMD_INIT again. SIM_RAW is a ring of
// --raw-records (default 100, at most 256 MiB in all) records of --raw-size
// bytes (default 64; at least 16) written at --raw-rate per second (default
// 10) while the data interval is not 0. --raw-touch rewrites only each
// record's stamps, so the cost of this program stays apart from a load test.
// --raw-log reports every SIM_RAW write as "raw <sequence> <stamp>", so a
// load test knows each record it should have seen and when it was written.
// Each --server-arg ARG is appended to the server's argument vector.
// --setup KIND picks the geodetic set-up of the settings (block 12, id 28),
// built by the setup builder from the project's records (tools/geodetic_project.h):
// ed50-utm31 (the default), unknown-ellipsoid and missing-grid, which the
// controller must refuse, or nad27-nadcon, whose NADCON grid the controller
// finds only with its shift model definition and grid files installed.
// Lines on standard input:
//   init | settings | split | monitor | record | pause | stop | exit
//                  ("settings" first writes a new path text; "exit" also
//                  waits for the server and releases every buffer)
//   freeze | thaw  stop and resume the timed data writes (the grid update
//                  rectangle added every second included)
//   setup <kind>   a new geodetic set-up of that kind, then CMD_SETTINGS
//                  (reported "ack setup <1|0>")
//   position       the WGS 84 position of the vessel's last fix
//   damage <name> [last] | mend <name>
//                  any buffer this program writes ("settings": the settings
//                  buffer): its header claims 255 blocks, or with last its
//                  last block reaches past the segment (a damaged layout;
//                  this program's writes to it stop), or it is put back (its
//                  writes go on)
//   cmd <n>        any child command number
//   state <n>      the recording state of settings block 14 (id 96)
//   write          publish the data buffers once
//   interval <s>   the data interval (0: only on "write")
//   sdf            publish the shared display files (one drawing)
//   bad-session    publish a session whose survey line has an archive
//                  version no reader takes (reported "ack bad-session <1|0>")
//   wait-exit [ms] wait for the server to end and report its exit code
//   quit           end this program (the server is not ended)
// Reports on standard output, one line each:
//   ready <prefix> <server pid> | ack <command> <1|0> | written <n> <ns since 1970>
//   position <longitude> <latitude> <height> | setup refused <kind>
//   remote command <command> <payload checksum> value <value> | exited <code> | running
//   server ended <code> (an end without CMD_EXIT)
// Remote commands 3, 4, 5 and 6 are answered with CMD_RECORD, CMD_PAUSE,
// CMD_STOP and CMD_SPLIT.
#include "core/vyk_time.h"
#include "geodesy_legacy/geodetic_setup.h"
#include "geodesy_legacy/setup_builder.h"
#include "ipc/child_process.h"
#include "ipc/suite/remote_cmd.h"
#include "ipc/suite/session_buffer.h"
#include "ipc/suite/session_buffer_io.h"
#include "ipc/suite/settings_buffers.h"
#include "platform/kernel/kernel_objects.h"
#include "platform/kernel/process.h"
#include "projdb/computation/adj_def_list.h"
#include "projdb/computation/adjust_def.h"
#include "projdb/header_list.h"
#include "projdb/record_catalogue.h"
#include "projdb/node_defs.h"
#include "projdb/object_defs.h"
#include "projdb/observation_defs.h"
#include "projdb/record_bytes.h"
#include "projdb/system_defs.h"
#include "server_results/monitor_settings.h"
#include "server_results/shared_display_files.h"
#include "server_results/tide_settings.h"
#include "ipc/suite/event_settings_buffer.h"
#include "ipc/suite/grid_update_buffer.h"
#include "survey/event_settings.h"
#include "platform/mfc/carchive.h"
#include "platform/mfc/cmemfile.h"
#include "survey/session.h"
#include "tools/geodetic_project.h"
#include "tools/stand_in_checksum.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace acq_sim {

constexpr std::uint32_t kNameRecordSize = 40;
constexpr int kNameRecords = 16;
constexpr int kRecordingBlock = 14;
constexpr int kPathTextBlock = 9;
constexpr std::uint32_t kPathTextSize = 260;
constexpr int kGeodeticSetupBlock = 12;
// Far above a sanitized server's start on a loaded machine; an answer ends the wait.
constexpr DWORD kCommandTimeoutMs = 60000;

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

// --- The project's geodesy -------------------------------------------------

namespace project_rb = Vyk::RecordBytes;

project_rb::Bytes AddProjectRecord(CHdrList& headers, int recId, int size)
{
    return {headers.AddRecord(recId, size, nullptr, -1), static_cast<std::size_t>(size)};
}

void AddDatumRecord(CHdrList& headers, int id, const char* name, const char* ellipsoid, double a, double invFlattening)
{
    const project_rb::Bytes r = AddProjectRecord(headers, 13, 72);
    project_rb::WriteInt32(r, 0, id);
    std::strncpy(reinterpret_cast<char*>(r.data() + 4), name, 18);
    std::strncpy(reinterpret_cast<char*>(r.data() + 23), ellipsoid, 20);
    project_rb::WriteDouble(r, 48, a);
    project_rb::WriteDouble(r, 56, 1.0);
    project_rb::WriteDouble(r, 64, invFlattening);
}

// A 16-byte angle record: degrees, minutes, seconds, hemisphere letter.
void WriteAngle(project_rb::Bytes r, int offset, int degrees, char letter)
{
    project_rb::WriteInt32(r, offset, degrees);
    project_rb::WriteUInt8(r, offset + 12, static_cast<std::uint8_t>(letter));
}

// The header records of the project's geodesy: ED50 (datum 1) and WGS 84
// (datum 2) linked by the seven parameters from ED50 to WGS 84, UTM zone 31N
// and a chart datum at a fixed offset. "missing-grid" asks for the OSTN15
// grid shift (model 55) over the same parameters; "nad27-nadcon" links NAD27
// to NAD83 by a NADCON grid, on UTM zone 14N.
void AddGeodeticRecords(CHdrList& headers, const std::string& kind)
{
    const bool nadcon = kind == geodetic_project::kNadconSetup;
    const project_rb::Bytes shift = AddProjectRecord(headers, 206, 88);
    project_rb::WriteInt32(shift, 0, 1);
    project_rb::WriteInt32(shift, 4, 2);
    if (nadcon) {
        AddDatumRecord(headers, 1, "NAD27", "Clarke 1866", 6378206.4, 294.9786982138982);
        AddDatumRecord(headers, 2, "NAD83", "GRS 1980", 6378137.0, 298.257222101);
        project_rb::WriteInt32(shift, 16, geodetic_project::kNadconModel);
        project_rb::WriteInt32(shift, 20, 2);
    } else {
        AddDatumRecord(headers, 1, "ED50", "International 1924", 6378388.0, 297.0);
        AddDatumRecord(headers, 2, "WGS 84", "WGS 84", 6378137.0, 298.257223563);
        if (kind == "missing-grid") {
            project_rb::WriteInt32(shift, 16, 55);
            project_rb::WriteInt32(shift, 20, 16);
        }
        const geodetic_project::sHelmert& h = geodetic_project::kEd50ToWgs84;
        const double parameters[] = {h.dX, h.dY, h.dZ, h.rX, h.rY, h.rZ, h.ppm};
        for (int i = 0; i < 7; ++i)
            project_rb::WriteDouble(shift, 32 + 8 * i, parameters[i]);
    }

    const project_rb::Bytes projection = AddProjectRecord(headers, 16, 80);
    project_rb::WriteInt32(projection, 0, 1);
    std::strcpy(reinterpret_cast<char*>(projection.data() + 16), nadcon ? "UTM zone 14N" : "UTM zone 31N");
    const project_rb::Bytes utm = AddProjectRecord(headers, 17, 64);
    WriteAngle(utm, 4, 0, 'N');
    if (nadcon)
        WriteAngle(utm, 20, 99, 'W');
    else
        WriteAngle(utm, 20, 3, 'E');
    project_rb::WriteDouble(utm, 40, 0.0);
    project_rb::WriteDouble(utm, 48, 500000.0);
    project_rb::WriteDouble(utm, 56, 0.9996);

    // Record 228: the chart datum block at 16 (geoid model 1, the manual
    // offset), the water level block at 592 (no level correction).
    const project_rb::Bytes heights = AddProjectRecord(headers, 228, 1192);
    project_rb::WriteInt32(heights, 16 + 8, 1);
    project_rb::WriteInt32(heights, 16 + 280, 1000);
    project_rb::WriteDouble(heights, 16 + 552, geodetic_project::kChartDatumOffset);
    project_rb::WriteInt32(heights, 592 + 280, 1000);
}

bool IsSetupKind(const std::string& kind)
{
    return std::find(std::begin(geodetic_project::kSetupKinds), std::end(geodetic_project::kSetupKinds), kind) !=
           std::end(geodetic_project::kSetupKinds);
}

// The set-up of that kind, built by the setup builder from the project's
// records (added to headers). "unknown-ellipsoid" then names an ellipsoid
// without axes for the survey datum, as a project whose spheroid the
// acquisition side could not resolve. False when the builder refused.
bool BuildSetup(CHdrList& headers, const CSysDefList& systems, const std::string& kind, GeodeticSetup& setup)
{
    AddGeodeticRecords(headers, kind);
    if (BuildGeodeticSetup(&setup, &headers, &systems, 0) == 0)
        return false;
    if (kind == "unknown-ellipsoid") {
        DatumRecord survey = setup.GetDatum(0);
        survey.SetEllipsoidName("Spheroid 999");
        survey.SetAxis(0.0);
        survey.SetInvFlattening(0.0);
        setup.SetDatum(0, survey);
    }
    return true;
}

// The settings blocks by number, as the server expects them.
void FillSettings(CNamedIpcBuffer& settings, const std::string& setupKind)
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
    // One used system (id 1), one object "Sim Vessel" (id 1) with its node
    // "Sim CRP", one observation of the system (type 50) read from "SIM_RAW".
    std::uint8_t* system = systems.AppendNewRecord();
    PutInt32(system + 32, 1);
    PutInt32(system + 64, 1);
    std::uint8_t* object = objects.AppendNewRecord();
    PutInt32(object + ObjDefLayout::kId, 1);
    std::strcpy(reinterpret_cast<char*>(object + ObjDefLayout::kName), "Sim Vessel");
    PutInt32(object + ObjDefLayout::kNumber, 0);
    PutInt32(object + 252, 1);
    std::uint8_t* node = nodes.AppendNewRecord();
    PutInt32(node + NodeDefLayout::kId, 1);
    std::strcpy(reinterpret_cast<char*>(node + NodeDefLayout::kName), "Sim CRP");
    PutInt32(node + NodeDefLayout::kObjectId, 1);
    std::uint8_t* observation = observations.AppendNewRecord();
    PutInt32(observation + ObsDefLayout::kId, 1);
    PutInt32(observation + ObsDefLayout::kSystemId, 1);
    PutInt32(observation + ObsDefLayout::kType, 50);
    std::strcpy(reinterpret_cast<char*>(observation + ObsDefLayout::kLabel3), "SIM_RAW");
    // Header entries: the classification (text at 0) and the survey unit,
    // the metre (metres per unit at 40).
    CHdrList headers;
    std::vector<std::uint8_t> classification(static_cast<std::size_t>(std::max(GetRecordSize(3), 16)), 0);
    std::strcpy(reinterpret_cast<char*>(classification.data()), "Unclassified");
    headers.AddRecord(3, static_cast<int>(classification.size()), classification.data(), 0);
    std::vector<std::uint8_t> metre(static_cast<std::size_t>(std::max(GetRecordSize(153), 48)), 0);
    const double metresPerUnit = 1.0;
    std::memcpy(metre.data() + 40, &metresPerUnit, sizeof metresPerUnit);
    std::strcpy(reinterpret_cast<char*>(metre.data()), "m");
    headers.AddRecord(153, static_cast<int>(metre.size()), metre.data(), 0);
    GeodeticSetup setup;
    if (!BuildSetup(headers, systems, setupKind, setup))
        Report("setup refused " + setupKind);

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
        } else if (number >= kPathTextBlock && number <= 11) {
            const std::uint32_t index = multi.AddBlock(3, kPathTextSize, kPathTextSize);
            const std::string text = "/tmp/sim/path-" + std::to_string(number);
            std::memcpy(multi.GetBlockData(index), text.c_str(), text.size() + 1);
            multi.SetRecordCount(index, 1);
        } else if (number == kGeodeticSetupBlock) {
            const std::uint32_t index = multi.AddBlock(28, 3080, 3080);
            std::memcpy(multi.GetBlockData(index), setup.bytes.data(), setup.bytes.size());
            multi.SetRecordCount(index, 1);
        } else if (number == 13) {
            multi.AddBlock(kRawBlockId, 4, 0);
            headers.SaveToIpcBuffer(settings, number);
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

// A second handle on a buffer that writes a word of its data segment
// directly, past every check of the owner's calls.
class SegmentPatcher : public Vyk::MultiIPCBuffer
{
public:
    explicit SegmentPatcher(const std::string& name) : Vyk::MultiIPCBuffer(name) {}

    // The 32-bit word at the offset becomes the value; old gets what it held.
    // lastBlockSize: the offset becomes that of the last block's size first.
    bool Patch(std::size_t& offset, bool lastBlockSize, std::uint32_t value, std::uint32_t& old)
    {
        if (!ResizableIPCBuffer::LockExclusive(INFINITE))
            return false;
        auto* base = m_data != nullptr ? static_cast<std::uint8_t*>(m_data->Data()) : nullptr;
        const std::size_t size = m_data != nullptr ? m_data->Size() : 0;
        if (lastBlockSize && size >= sizeof(Vyk::IpcBufferHeader)) {
            std::uint32_t count = 0;
            std::memcpy(&count, base, sizeof count);
            offset = count == 0 ? size : sizeof(Vyk::IpcBufferHeader) +
                                             (count - 1) * std::size_t{sizeof(Vyk::IpcBlockDescriptor)} +
                                             offsetof(Vyk::IpcBlockDescriptor, size);
        }
        const bool inside = base != nullptr && offset + sizeof value <= size;
        if (inside) {
            std::memcpy(&old, base + offset, sizeof old);
            std::memcpy(base + offset, &value, sizeof value);
        }
        ResizableIPCBuffer::Unlock();
        return inside;
    }
};

// The damaged buffers by name: where the damage lies and the word it replaced.
struct sDamage
{
    std::size_t offset = 0;
    std::uint32_t old = 0;
};
std::map<std::string, sDamage> g_damaged;

bool IsDamaged(const std::string& name)
{
    return g_damaged.count(name) != 0;
}

// A damaged layout, as a damaged writer could leave it: the header claims
// 255 blocks or (lastBlock) the last block reaches far past the segment. Mend
// puts the word back. False when the buffer already is so.
bool Damage(const std::string& name, bool mend, bool lastBlock)
{
    if (IsDamaged(name) != mend)
        return false;
    SegmentPatcher segment(name);
    if (mend) {
        sDamage damage = g_damaged[name];
        std::uint32_t ignored = 0;
        g_damaged.erase(name);
        return segment.Patch(damage.offset, false, damage.old, ignored);
    }
    sDamage damage;
    if (!segment.Patch(damage.offset, lastBlock, lastBlock ? 0x7FFFFFF0u : 255u, damage.old))
        return false;
    g_damaged[name] = damage;
    return true;
}

void SetRecordingState(CNamedIpcBuffer& settings, std::int32_t value)
{
    if (IsDamaged(settings.GetName().Str()) || !settings.Lock())
        return;
    settings.WriteBlock(kRecordingBlock, &value, sizeof value);
    settings.StampBlock(kRecordingBlock);
    settings.Unlock();
}

// The data buffers and their blocks. SIM_RAW is a ring of stamped records:
// int64 sequence number, int64 monotonic nanoseconds, then a pattern of the
// sequence number, and from 24 bytes up the sequence number again in the
// last 8 bytes. With touch only the stamps are rewritten: the pattern stays
// that of the record's first write.
struct DataBuffers
{
    DataBuffers(std::uint32_t rawRecordSize, std::uint32_t rawRecordCount, bool touchOnly)
        : rawSize(std::clamp<std::uint32_t>(rawRecordSize, 16, 256u << 20)), touch(touchOnly)
    {
        // No more than 256 MiB in all.
        rawRecords = std::clamp<std::uint32_t>(rawRecordCount, 1, std::max<std::uint32_t>((256u << 20) / rawSize, 1));
        result.Lock();
        result.Buffer().AddBlock(37, 552, 552);
        result.Unlock();
        general.Lock();
        general.Buffer().AddBlock(23, 72, 72);
        general.Buffer().AddBlock(34, 464, 464);
        general.Unlock();
        raw.Lock();
        raw.Buffer().AddRingBlock(11, rawSize * rawRecords, rawSize);
        raw.Unlock();
    }

    void Write()
    {
        WriteResultAndGeneral();
        WriteRaw();
    }

    void WriteResultAndGeneral()
    {
        ++counter;
        const CVYKTime now = NowUtc();
        std::uint8_t record[552] = {};
        // The current computation: node 1 with adjustment definition 1, so a
        // controller knows what is computed (and offers its display manager).
        PutInt32(record + 0, 1);
        PutInt32(record + 4, 1);
        PutInt32(record + 8, 1);
        PutInt32(record + 100, counter);
        if (!IsDamaged("SIM_RESULT"))
            WriteResult(record, now);
        if (!IsDamaged("SIM_GENERAL"))
            WriteGeneral(now);
    }

    void WriteResult(const std::uint8_t (&record)[552], const CVYKTime& now)
    {
        result.Lock();
        result.Buffer().SetRecordCount(0, 1);
        std::memcpy(result.Buffer().GetBlockData(0), record, sizeof record);
        result.Buffer().SetBlockTime(0, now);
        result.Unlock();
    }

    void WriteGeneral(const CVYKTime& now)
    {
        general.Lock();
        std::uint8_t fix[72] = {};
        PutInt32(fix, counter);
        std::memcpy(general.Buffer().GetBlockData(0), fix, sizeof fix);
        general.Buffer().SetRecordCount(0, 1);
        general.Buffer().SetBlockTime(0, now);
        // The session identity: the active line's name at 260, its kind at 348.
        std::uint8_t identity[464] = {};
        std::strcpy(reinterpret_cast<char*>(identity), "SIM SESSION");
        std::strcpy(reinterpret_cast<char*>(identity + 260), "Line 1");
        PutInt32(identity + 348, 1);
        std::memcpy(general.Buffer().GetBlockData(1), identity, sizeof identity);
        general.Buffer().SetRecordCount(1, 1);
        general.Buffer().SetBlockTime(1, now);
        general.Unlock();
    }

    void WriteRaw()
    {
        if (IsDamaged("SIM_RAW"))
            return;
        ++rawSequence;
        raw.Lock();
        Vyk::MultiIPCBuffer& multi = raw.Buffer();
        std::int64_t stamp = 0;
        const std::uint32_t perBlock = multi.GetRecordsPerBlock(0);
        if (touch && multi.GetRecordCount(0) >= perBlock) {
            // The record the ring would overwrite next gets new stamps only.
            Vyk::IpcBlockDescriptor& descriptor = multi.GetDescriptor(0);
            stamp = Stamp(multi.GetRecord(0, descriptor.nextWrite));
            descriptor.nextWrite = descriptor.nextWrite + 1 >= perBlock ? 0 : descriptor.nextWrite + 1;
        } else {
            std::vector<std::uint8_t> sample(rawSize, static_cast<std::uint8_t>(rawSequence));
            stamp = Stamp(sample.data());
            multi.AddRingRecord(0, sample.data(), rawSize);
        }
        multi.SetBlockTime(0, NowUtc());
        raw.Unlock();
        if (logRaw)
            Report("raw " + std::to_string(rawSequence) + " " + std::to_string(stamp));
    }

    // Returns the stamp: monotonic nanoseconds, as the benchmarks' readers take their time.
    std::int64_t Stamp(std::uint8_t* record) const
    {
        const std::int64_t nanoseconds =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count();
        std::memcpy(record, &rawSequence, sizeof rawSequence);
        std::memcpy(record + 8, &nanoseconds, sizeof nanoseconds);
        if (rawSize >= 24)
            std::memcpy(record + rawSize - 8, &rawSequence, sizeof rawSequence);
        return nanoseconds;
    }

    std::uint32_t rawSize;
    bool touch = false;
    bool logRaw = false;
    std::uint32_t rawRecords = 100;
    CNamedIpcBuffer result{"SIM_RESULT", 1};
    CNamedIpcBuffer general{"SIM_GENERAL", 1};
    CNamedIpcBuffer raw{"SIM_RAW", 1};
    std::int32_t counter = 0;
    std::int64_t rawSequence = 0;
};

// The settings-like buffers, through their writers.
struct SettingsWriters
{
    // A session whose one survey line carries archive version 7, which no
    // reader takes (4 to 6): what a writer of a later version, or a damaged
    // one, could leave. False when it could not be made or published.
    bool PublishDamagedSession()
    {
        const std::string path = "/tmp/sim/damaged-line.zkf";
        CSession session;
        CSurveyLine line(path.c_str(), "Damaged", 1, 1, Vyk::color{});
        line.SetSingleSection(470000.0, 6450000.0, 0.0, 471000.0, 6451000.0, 0.0, 0.0, 1414.214, 0.0, 0.0, 0.0, 0.0,
                              0.0);
        session.AddLine(line, 0);
        session.m_nContents = CSession::CONTENTS_ALL;
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            session.Serialize(ar);
            ar.Close();
        }
        const auto length = static_cast<std::size_t>(file.GetLength());
        const std::unique_ptr<BYTE, decltype(&std::free)> stored(file.Detach(), &std::free);
        std::vector<std::uint8_t> bytes(stored.get(), stored.get() + length);
        // The line's version lies before its path and the path's one-byte length.
        const auto at = std::search(bytes.begin(), bytes.end(), path.begin(), path.end());
        const std::size_t offset = static_cast<std::size_t>(at - bytes.begin());
        if (at == bytes.end() || offset < 5)
            return false;
        std::int32_t version = 0;
        std::memcpy(&version, bytes.data() + offset - 5, sizeof version);
        if (version != 6)
            return false;
        version = 7;
        std::memcpy(bytes.data() + offset - 5, &version, sizeof version);
        return (sessionBuffer.IsOpen() || sessionBuffer.Open(0)) && sessionBuffer.WriteBytes(bytes.data(), bytes.size());
    }

    void Publish()
    {
        CSession session;
        // The active line runs north east on the project grid (UTM 31N), as
        // the vessel does.
        CSurveyLine line("/tmp/sim/lines.zkf", "Line 1", 1, 1, Vyk::color{});
        line.SetSingleSection(470000.0, 6450000.0, 0.0, 471000.0, 6451000.0, 0.0, 0.0, 1414.214, 0.0, 0.0, 0.0, 0.0,
                              0.0);
        session.AddLine(line, 0);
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
        CEventingWrapperVector events;
        events.m_entries.emplace_back();
        events.m_entries.back().name = "Sim Events";
        if (eventSettings.Open(events))
            eventSettings.Write(events);
        gridUpdates.OpenWriter();
        PublishSharedFiles();
    }

    void PublishSharedFiles()
    {
        if (IsDamaged("SDF_BUFFER") || (!sharedFiles.IsOpen() && !sharedFiles.OpenWriter()))
            return;
        Vyk::SharedDisplayFiles::SharedFilesCollection files;
        files.files.push_back(std::make_unique<Vyk::SharedDisplayFiles::SharedCadFile>(u"/tmp/sim/drawing.zkf"));
        sharedFiles.Write(files, NowUtc());
    }

    // One small rectangle a second, moving along.
    void AddGridRectangle()
    {
        if (IsDamaged(gridUpdates.GetName().Str()))
            return;
        ++rectangles;
        const double x = 1000.0 + 10.0 * rectangles;
        gridUpdates.AddRectangle(NowUtc(), CRealRectPosUp(x, 2010.0, x + 10.0, 2000.0));
    }

    SessionBuffer sessionBuffer;
    SessionHistoryBuffer historyBuffer;
    CMonitorSettingsBuffer monitor;
    CTideSettingsBuffer tide;
    CSharedDisplayFilesBuffer sharedFiles{true};
    EventSettingsBuffer eventSettings;
    CGridUpdateRectangleBuffer gridUpdates;
    int rectangles = 0;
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

const char* WordOfCommand(int command)
{
    switch (command) {
    case CMD_RECORD: return "record";
    case CMD_PAUSE: return "pause";
    case CMD_STOP: return "stop";
    case CMD_SPLIT: return "split";
    default: return "cmd";
    }
}

// The child command that answers a remote command, or 0 for none.
int AnswerOfRemoteCommand(int remote)
{
    switch (remote) {
    case 3: return CMD_RECORD;
    case 4: return CMD_PAUSE;
    case 5: return CMD_STOP;
    case 6: return CMD_SPLIT;
    default: return 0;
    }
}

// --dump NAME: one line per block. Returns 1 when the buffer is absent or
// holds no block.
int DumpBuffer(const std::string& name)
{
    if (!IsIpcBufferPresent(CString(name.c_str()))) {
        Report("absent " + name);
        return 1;
    }
    CNamedIpcBuffer buffer(CString(name.c_str()), 0);
    if (!buffer.Lock()) {
        Report("absent " + name);
        return 1;
    }
    const Vyk::MultiIPCBuffer& multi = buffer.Buffer();
    const auto count = static_cast<int>(multi.GetBlockCount());
    for (int b = 1; b <= count; ++b) {
        const auto index = static_cast<std::uint32_t>(b - 1);
        const UINT length = buffer.GetBlockDataSize(b);
        const int newest = multi.IsRingBlock(index) ? buffer.GetLastRecord(b) : 0;
        std::ostringstream line;
        line << "block " << b << " id " << multi.GetBlockId(index) << " record " << multi.GetRecordSize(index)
             << " size " << multi.GetBlockSize(index) << " filled " << multi.GetRecordCount(index) << " newest "
             << newest << " checksum " << stand_in::Checksum(multi.ReadBlockData(index), length);
        Report(line.str());
    }
    buffer.Unlock();
    return 0;
}

struct Options
{
    bool init = false;
    bool respawn = false;
    double respawnDelay = 2.0;
    std::uint32_t rawSize = 64;
    std::uint32_t rawRecords = 100;
    double rawRate = 10.0;
    bool rawTouch = false;
    bool rawLog = false;
    std::string server;
    std::vector<std::string> serverArgs;
    double interval = 0.5;
    std::string dump;
    std::string setup = geodetic_project::kValidSetup;
};

// False with a message on standard error for a bad command line.
bool ParseOptions(int argc, char** argv, Options& options)
{
    int i = 1;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "--init") {
            options.init = true;
        } else if (option == "--respawn") {
            options.respawn = true;
        } else if (option == "--respawn-delay" && hasValue) {
            options.respawnDelay = std::atof(argv[++i]);
        } else if (option == "--raw-size" && hasValue) {
            options.rawSize = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        } else if (option == "--raw-records" && hasValue) {
            options.rawRecords = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        } else if (option == "--raw-touch") {
            options.rawTouch = true;
        } else if (option == "--raw-log") {
            options.rawLog = true;
        } else if (option == "--raw-rate" && hasValue) {
            options.rawRate = std::atof(argv[++i]);
        } else if (option == "--server-arg" && hasValue) {
            options.serverArgs.push_back(argv[++i]);
        } else if (option == "--setup" && hasValue) {
            options.setup = argv[++i];
            if (!IsSetupKind(options.setup)) {
                std::fprintf(stderr,
                             "acq-sim: unknown set-up %s (ed50-utm31, unknown-ellipsoid, missing-grid, nad27-nadcon)\n",
                             options.setup.c_str());
                return false;
            }
        } else if (option == "--dump" && hasValue) {
            options.dump = argv[++i];
            return true;
        } else {
            std::fprintf(stderr, "acq-sim: unknown option %s\n", option.c_str());
            return false;
        }
    }
    if (i >= argc) {
        std::fprintf(stderr,
                     "usage: acq-sim [options] [--server-arg ARG]... <server program> [data interval in seconds]\n"
                     "       acq-sim --dump NAME\n");
        return false;
    }
    options.server = argv[i];
    if (i + 1 < argc)
        options.interval = std::atof(argv[i + 1]);
    return true;
}

// The server child and what this program sends it.
class ServerLink
{
public:
    explicit ServerLink(const Options& options) : m_options(options) {}

    // False when the server could not be started.
    bool Start()
    {
        if (m_options.serverArgs.empty()) {
            m_child =
                std::make_unique<CChildProcess>(CString(m_options.server.c_str()), vyk::kernel::GetCurrentProcessId(),
                                                ++m_startIndex, 0, vyk::kernel::NORMAL_PRIORITY_CLASS, 0, nullptr);
        } else {
            std::vector<CString> arguments{CString(m_options.server.c_str())};
            for (const std::string& argument : m_options.serverArgs)
                arguments.emplace_back(argument.c_str());
            m_child = std::make_unique<CChildProcess>(arguments, vyk::kernel::GetCurrentProcessId(), ++m_startIndex, 0,
                                                      vyk::kernel::NORMAL_PRIORITY_CLASS, 0, nullptr);
        }
        if (!m_child->IsStarted()) {
            m_child.reset();
            Report("failed to start");
            return false;
        }
        FillSettings(*m_child->GetSettingsBuffer(), m_setupKind);
        Report("ready " + m_child->GetPrefix().Str() + " " + std::to_string(m_child->GetProcessId()));
        if (m_options.init)
            Send(CMD_INIT, "init");
        return true;
    }

    // Logs "ack <word> <1|0>"; true when acknowledged.
    bool Send(int command, const std::string& word)
    {
        if (!m_child)
            return false;
        m_child->WriteCommand(static_cast<eChildCommands>(command));
        const bool ok = m_child->NotifyNewSettings(kCommandTimeoutMs);
        acknowledged = acknowledged || ok;
        Report("ack " + word + " " + (ok ? "1" : "0"));
        return ok;
    }

    // A new path text in block 9, then CMD_SETTINGS.
    void SendNewSettings()
    {
        if (!m_child)
            return;
        CNamedIpcBuffer& settings = *m_child->GetSettingsBuffer();
        if (!IsDamaged(settings.GetName().Str()) && settings.Lock()) {
            ++m_settingsChanges;
            char text[kPathTextSize] = {};
            std::snprintf(text, sizeof text, "/tmp/sim/path-%d-changed-%d", kPathTextBlock, m_settingsChanges);
            settings.WriteBlock(kPathTextBlock, text, sizeof text);
            settings.StampBlock(kPathTextBlock);
            settings.Unlock();
        }
        Send(CMD_SETTINGS, "settings");
    }

    // The geodetic set-up of that kind in its block, then CMD_SETTINGS; a
    // server started later gets it too.
    void SendNewSetup(const std::string& kind)
    {
        m_setupKind = kind;
        if (!m_child)
            return;
        CHdrList headers;
        CSysDefList systems;
        GeodeticSetup setup;
        if (!BuildSetup(headers, systems, kind, setup)) {
            Report("setup refused " + kind);
            return;
        }
        CNamedIpcBuffer& settings = *m_child->GetSettingsBuffer();
        if (!IsDamaged(settings.GetName().Str()) && settings.Lock()) {
            settings.WriteBlock(kGeodeticSetupBlock, setup.bytes.data(), static_cast<UINT>(setup.bytes.size()));
            settings.StampBlock(kGeodeticSetupBlock);
            settings.Unlock();
        }
        Send(CMD_SETTINGS, "setup");
    }

    // CMD_EXIT, then the server's end (up to 60 s) and its exit code.
    void Exit()
    {
        if (!m_child)
            return;
        m_exitRequested = true;
        Send(CMD_EXIT, "exit");
        WaitExit(60000);
        m_child.reset();
    }

    // Reports "exited <code>" or "running".
    void WaitExit(DWORD milliseconds)
    {
        if (!m_child) {
            Report(m_exitCode >= 0 ? "exited " + std::to_string(m_exitCode) : "running");
            return;
        }
        const HANDLE process = m_child->GetProcessHandle();
        if (vyk::kernel::WaitForSingleObject(process, milliseconds) == WAIT_OBJECT_0) {
            DWORD code = 0;
            vyk::kernel::GetExitCodeProcess(process, &code);
            m_exitCode = static_cast<int>(code);
            Report("exited " + std::to_string(code));
        } else {
            Report("running");
        }
    }

    // With --respawn: a server that ended without CMD_EXIT is started again
    // after the pause. Called on every turn of the loop.
    void Watch()
    {
        if (!m_options.respawn || m_exitRequested)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (m_child) {
            const HANDLE process = m_child->GetProcessHandle();
            if (vyk::kernel::WaitForSingleObject(process, 0) != WAIT_OBJECT_0)
                return;
            DWORD code = 0;
            vyk::kernel::GetExitCodeProcess(process, &code);
            Report("server ended " + std::to_string(code));
            m_child.reset();
            m_restartAt = now + std::chrono::microseconds(static_cast<long long>(m_options.respawnDelay * 1e6));
            return;
        }
        if (now >= m_restartAt)
            Start();
    }

    CNamedIpcBuffer* Settings() const { return m_child ? m_child->GetSettingsBuffer() : nullptr; }
    bool acknowledged = false;

private:
    const Options& m_options;
    std::string m_setupKind = m_options.setup;
    std::unique_ptr<CChildProcess> m_child;
    int m_startIndex = 0;
    int m_settingsChanges = 0;
    int m_exitCode = -1;
    bool m_exitRequested = false;
    std::chrono::steady_clock::time_point m_restartAt;
};

int Run(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options))
        return 2;
    if (!options.dump.empty())
        return DumpBuffer(options.dump);
    double interval = options.interval;
    auto data = std::make_unique<DataBuffers>(options.rawSize, options.rawRecords, options.rawTouch);
    data->logRaw = options.rawLog;
    auto writers = std::make_unique<SettingsWriters>();
    writers->Publish();

    ServerLink server(options);
    if (!server.Start())
        return 1;
    auto remote = std::make_unique<CRemoteCmd>();

    using Clock = std::chrono::steady_clock;
    const auto rawPeriod = std::chrono::microseconds(
        static_cast<long long>(1e6 / (options.rawRate > 0 ? options.rawRate : 10.0)));
    auto nextWrite = Clock::now();
    auto nextRaw = nextWrite;
    auto nextRectangle = nextWrite;
    auto nextRemoteOpen = nextWrite;
    bool frozen = false;
    std::string pending;
    for (;;) {
        const auto now = Clock::now();
        if (data && interval > 0 && !frozen) {
            if (now >= nextWrite) {
                data->WriteResultAndGeneral();
                nextWrite += std::chrono::microseconds(static_cast<long long>(interval * 1e6));
                if (nextWrite < now)
                    nextWrite = now;
            }
            if (now >= nextRaw) {
                data->WriteRaw();
                nextRaw += rawPeriod;
                if (nextRaw < now)
                    nextRaw = now;
            }
        }
        if (writers && !frozen && now >= nextRectangle) {
            writers->AddGridRectangle();
            nextRectangle = now + std::chrono::seconds(1);
        }
        server.Watch();
        // The server makes the remote-command buffer at its CMD_INIT; looking
        // for it is costly, so only after an acknowledged command and then
        // once a second.
        if (remote && remote->GetRole() != CRemoteCmd::ROLE_RECEIVER && server.acknowledged &&
            now >= nextRemoteOpen) {
            remote->Open();
            nextRemoteOpen = Clock::now() + std::chrono::seconds(1);
        }
        CRemoteCmd::sCmdData record{};
        if (remote && remote->GetRole() == CRemoteCmd::ROLE_RECEIVER && remote->Receive(&record) == 1) {
            std::ostringstream line;
            line << "remote command " << record.command << " "
                 << stand_in::Checksum(record.payload, sizeof record.payload) << " value " << record.value;
            Report(line.str());
            const int answer = AnswerOfRemoteCommand(record.command);
            if (answer != 0)
                server.Send(answer, WordOfCommand(answer));
        }

        // At most 5 ms, and no later than the next timed write, so a high
        // --raw-rate is kept to the microsecond rather than to the wait.
        auto wait = std::chrono::nanoseconds(std::chrono::milliseconds(5));
        if (data && interval > 0 && !frozen)
            wait = std::clamp<std::chrono::nanoseconds>(std::min(nextWrite, nextRaw) - Clock::now(),
                                                        std::chrono::nanoseconds(0), wait);
        const timespec timeout{0, static_cast<long>(wait.count())};
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (::ppoll(&input, 1, &timeout, nullptr) <= 0)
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
            if (word == "settings") {
                server.SendNewSettings();
            } else if (word == "setup") {
                std::string kind;
                words >> kind;
                if (IsSetupKind(kind))
                    server.SendNewSetup(kind);
                else
                    Report("unknown setup " + kind);
            } else if (word == "position") {
                const geodetic_project::sPosition p = geodetic_project::VesselPosition(data ? data->counter : 0);
                char line[128];
                std::snprintf(line, sizeof line, "position %.9f %.9f %.3f", p.longitude, p.latitude, p.height);
                Report(line);
            } else if (word == "exit") {
                // The server first, then every buffer of this program.
                server.Exit();
                remote.reset();
                data.reset();
                writers.reset();
            } else if (command > 0 || word == "cmd") {
                int number = command;
                if (word == "cmd")
                    words >> number;
                server.Send(number, word);
            } else if (word == "state") {
                std::int32_t value = 0;
                words >> value;
                if (CNamedIpcBuffer* settings = server.Settings())
                    SetRecordingState(*settings, value);
                Report("ack state 1");
            } else if (word == "write") {
                if (data)
                    data->Write();
                const auto written = std::chrono::system_clock::now().time_since_epoch();
                Report("written " + std::to_string(data ? data->counter : 0) + " " +
                       std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(written).count()));
            } else if (word == "interval") {
                words >> interval;
                nextWrite = Clock::now();
                Report("ack interval 1");
            } else if (word == "freeze" || word == "thaw") {
                frozen = word == "freeze";
                Report("ack " + word + " 1");
            } else if (word == "damage" || word == "mend") {
                std::string name;
                std::string where;
                words >> name >> where;
                if (name == "settings" && server.Settings() != nullptr)
                    name = server.Settings()->GetName().Str();
                Report("ack " + word + " " + (Damage(name, word == "mend", where == "last") ? "1" : "0"));
            } else if (word == "bad-session") {
                Report(std::string("ack bad-session ") + (writers && writers->PublishDamagedSession() ? "1" : "0"));
            } else if (word == "sdf") {
                if (writers)
                    writers->PublishSharedFiles();
                Report("ack sdf 1");
            } else if (word == "wait-exit") {
                int milliseconds = 10000;
                words >> milliseconds;
                server.WaitExit(static_cast<DWORD>(milliseconds));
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
