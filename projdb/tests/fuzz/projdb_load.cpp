// A project database's bytes from anywhere: loaded as a block file (header
// list, history, dump) and as the header list's entry image, whose entry
// count stands in the first two bytes. What is loaded is then queried and
// written again, so every reader of record fields meets the damaged records.
#include "core/vlog.h"
#include "platform/mfc/carray.h"
#include "platform/mfc/cexception.h"
#include "platform/mfc/cmemfile.h"
#include "projdb/anchor_defs.h"
#include "projdb/blob_records.h"
#include "projdb/blockfile/block_events.h"
#include "projdb/blockfile/block_file.h"
#include "projdb/computation/adj_def_list.h"
#include "projdb/definition_upkeep.h"
#include "projdb/echosounder_defs.h"
#include "projdb/filter_defs.h"
#include "projdb/header_datum_records.h"
#include "projdb/header_list.h"
#include "projdb/height_defs.h"
#include "projdb/history_list.h"
#include "projdb/node_defs.h"
#include "projdb/object_defs.h"
#include "projdb/observation_defs.h"
#include "projdb/output_defs.h"
#include "projdb/record_bytes.h"
#include "projdb/system_defs.h"

#include <cstdint>
#include <string>
#include <vector>

namespace projdb_load_fuzz {

// Serves the list loaded from a block file, the two upgraded lists and the list from the entry
// image. Results are dropped on purpose: an input passes when no call crashes or trips a
// sanitizer, so a lookup that finds nothing is as good as one that succeeds.
void Exercise(CHdrList& list)
{
    list.GetVersionText();
    list.GetSurveyUnitName();
    list.FindWgs84DatumId(true);
    int id = 0;
    list.FindGrs80Datum(id, true);
    list.FindItrfDatum(id, "ITRF2014");
    list.GetDatumName(1);
    list.HasDatumPair(1, 2);
    // The caller provides the three buffers of 80, 176 and 64 bytes.
    std::uint8_t projection[80];
    std::uint8_t grid[176];
    std::uint8_t parameters[64];
    list.GetProjectionSetup(projection, grid, parameters);
    list.GetNextGnssSystemNumber();
    // A zeroed system definition of 776 bytes stands in for one from the file; only the int32 at
    // offset 28 is set, so the datum lookup depends on the loaded header records.
    std::vector<std::uint8_t> sysDef(776);
    Vyk::RecordBytes::WriteInt32(sysDef, 28, 12);
    list.GetGnssDatum(sysDef);
    list.GetWkt();
    for (int blob = 1; blob <= 3; ++blob) {
        std::string key;
        std::vector<std::uint8_t> payload;
        // The result is ignored, so the shape decoder also runs on the payload of a blob that
        // could not be read. Key and payload are declared inside the loop, so nothing carries over
        // from the blob before.
        list.ReadBlob(blob, key, payload);
        ShapePoints points;
        DecodeShapePayload(payload, points);
    }
    // These two calls may change the list, so they come after the lookups and before the writers,
    // which then write the changed records.
    list.SetDatumEpochs(2020.0, 1);
    list.ReplaceDatumId(1, 2);

    // The buffer has exactly the size the list asks for, so a writer that goes one byte further is
    // caught.
    std::vector<std::uint8_t> image(list.GetEntryImageSize());
    list.WriteEntryImage(image.data(), image.size());
    CHdrList again;
    // The image holds no entry count of its own, so the count is passed beside it.
    again.LoadEntryImage(image.data(), image.size(), static_cast<std::uint32_t>(list.GetCount()));
    CMemFile out;
    // Mode 0 writes the event offsets as they are; mode 1 would set them to -1.
    list.Save(out, 0);
}

// The definition lists from their blocks (and from the first block, whatever
// its number), the object settings stream from the start of the file; then
// their lookups, upkeep and writers.
struct DefinitionLists
{
    CObsDefList observations;
    CNodeDefList nodes;
    CSysDefList systems;
    CObjDefList objects;
    // The records are released here and not at the end of the functions, because a CException
    // thrown by a file read leaves those functions early and still runs this destructor.
    ~DefinitionLists()
    {
        observations.DeleteAll();
        nodes.DeleteAll();
        systems.DeleteAll();
        objects.DeleteAll();
    }
};

void ExerciseDefinitionLists(CFile& file, const CHdrList& header)
{
    DefinitionLists lists;
    CObsDefList& observations = lists.observations;
    CNodeDefList& nodes = lists.nodes;
    CSysDefList& systems = lists.systems;
    CObjDefList& objects = lists.objects;
    // A project may hold the list under any of these block numbers. Each one found is read into
    // the same list, and an absent one is skipped without moving on to a read.
    for (const int block : {40, 37, 4}) {
        if (FindBlock(file, block))
            observations.LoadRecords(file);
    }
    for (const int block : {38, 6}) {
        if (FindBlock(file, block))
            nodes.LoadRecords(file);
    }
    if (FindBlock(file, 5)) {
        // The first read moves the file position, so the start of the block is kept and the same
        // bytes are read again with the other flag.
        const ULONGLONG start = file.GetPosition();
        objects.LoadRecords(file, true);
        file.Seek(static_cast<LONGLONG>(start), CFile::begin);
        objects.LoadRecords(file, false);
    }
    // Position 4 lies just past the int32 block count that opens a block file, so these reads
    // start at the first block. Each read needs its own seek because the one before has moved the
    // position.
    file.Seek(4, CFile::begin);
    observations.LoadRecords(file);
    file.Seek(4, CFile::begin);
    nodes.LoadRecords(file);
    systems.Load(file);

    // The converter is given pointers to these containers and lists, so they are declared before
    // it and outlive it. Strategies, sources and computations stay empty here; the nodes and
    // observations are those loaded above.
    TideStrategyContainer strategies;
    TideSourceContainer sources;
    const CAdjDefList computations;
    CHeightDefConverter converter(&nodes, &observations, &computations, &strategies, &sources);
    file.SeekToBegin();
    objects.ReadSettings(file, &converter, true);
    file.SeekToBegin();
    objects.ReadSettings(file, &converter, false);

    // GetFirstEntry sets the position and GetNextEntry moves it on. Each entry is passed whatever
    // its RecId, so the system lookup also meets records that have nothing to do with systems.
    POSITION position = nullptr;
    for (const sHdrEntry* entry = header.GetFirstEntry(position); entry != nullptr;
         entry = header.GetNextEntry(position))
        systems.GetSystemIdOfRecord(entry);
    objects.UpdateFromHeader(header);
    objects.CheckNumbers();
    objects.GetMainVessel();
    objects.CountLinkedObjects(1, &nodes, header);
    objects.FindNodeObservingObject(1, 2, &nodes, &observations);
    nodes.GetLinkedNodeId(1, header);
    // The copied nodes go to a second set of lists, whose destructor releases them separately from
    // the source nodes.
    DefinitionLists dredging;
    nodes.CopyDredgingNodes(dredging.nodes, -1, header);
    nodes.SortByObjects(&objects, 0, true);
    // When no observation was loaded, the lookup gets what GetRecordAt gives for an empty list.
    observations.FindDepthPartner(observations.GetRecordAt(0));
    observations.CountLabelUses(1, "A", 0, 0, 0);

    // The writers append to one memory file that nobody reads back; they run so that each of them
    // meets the loaded records.
    CMemFile out;
    observations.Save(out);
    nodes.Save(out);
    systems.Save(out);
    objects.Save(out);
    objects.WriteSettings(out);
}

// The event chains and the version of the file; the echosounder, height
// and anchor lists from their blocks (old ones too) and an output list from
// the start of the file, then their upkeep and writers.
void ExerciseEventsAndLists(CFile& file, const CHdrList& header)
{
    // The same variables go through the calls one after another, and no value in them is compared.
    int firstNumber = 0;
    int lastNumber = 0;
    SYSTEMTIME first{};
    SYSTEMTIME last{};
    GetFixEventRange(file, firstNumber, first, lastNumber, last);
    GetNodeEventTimes(file, first, last);
    GetObservationEventRange(file, header, firstNumber, first, lastNumber, last);
    GetHeartbeatEventTimes(file, header, first, last);
    // The chain is walked with both record sizes, whichever of them the file was written with.
    for (const int recordSize : {56, 64})
        ReadObservationEventChain(file, recordSize, 0, firstNumber, first, lastNumber, last);
    ReadTimeEventChain(file, 0, first, last);
    ReadVersionBlock(file);
    GetMetaDataDuration(header);

    // The old height blocks further down are read against these objects, observations and nodes,
    // so these must be loaded first.
    DefinitionLists lists;
    if (FindBlock(file, 40))
        lists.observations.LoadRecords(file);
    if (FindBlock(file, 38))
        lists.nodes.LoadRecords(file);
    if (FindBlock(file, 5))
        lists.objects.LoadRecords(file, true);
    struct OwnedLists
    {
        CEsDtmDefList echosounders;
        CHeightDefList heights;
        CAnchorDefList anchors;
        // As in DefinitionLists, the destructor also releases the records when a read throws.
        ~OwnedLists()
        {
            echosounders.DeleteAll();
            heights.DeleteAll();
            anchors.DeleteAll();
        }
    } owned;
    CEsDtmDefList& echosounders = owned.echosounders;
    CHeightDefList& heights = owned.heights;
    CAnchorDefList& anchors = owned.anchors;
    // FindBlock runs again for each version and so brings the file back to the same block, which
    // is then read under three versions in turn.
    for (const int version : {14, 15, 22}) {
        if (FindBlock(file, 23))
            echosounders.LoadRecords(file, version);
    }
    echosounders.CheckRanges(&header);
    ResetEsDtmSlots(echosounders.GetRecordAt(0), false);
    TideStrategyContainer strategies;
    TideSourceContainer sources;
    const CAdjDefList timeOuts;
    for (const int block : {24, 25, 28, 30, 31}) {
        if (FindBlock(file, block))
            heights.LoadOldBlock(file, block, &lists.objects, &lists.observations, &lists.nodes, &timeOuts,
                                 &strategies, &sources);
    }
    for (const int block : {39, 29}) {
        if (FindBlock(file, block))
            anchors.LoadRecords(file);
    }
    AnchorDefHasEntries(anchors.GetRecordAt(0));
    // The echosounder list is written once for each version, whatever version its records were
    // read with.
    CMemFile out;
    for (const int version : {14, 15, 22})
        echosounders.Save(out, version);
    heights.Save(out);
    anchors.Save(out);

    // Each pass starts with a new list, so what the first reading left behind cannot affect the
    // second.
    for (const bool hasVersion : {true, false}) {
        COutputDefList outputs;
        try {
            file.SeekToBegin();
            outputs.Read(file, hasVersion);
        } catch (CException* error) {
            // A refused count or a short stream ends this list.
            error->Delete();
        }
        // Runs after a refused read too, so the list is written with whatever it held when the
        // read stopped.
        outputs.Write(out);
    }
}

// The filter lists from their blocks and the computation definitions from
// their blocks and from the start of the file, then searches and writers.
void ExerciseComputationDefinitions(CFile& file)
{
    // The computation definitions are read against these observations and nodes, which is why both
    // lists are loaded first.
    DefinitionLists lists;
    if (FindBlock(file, 40))
        lists.observations.LoadRecords(file);
    if (FindBlock(file, 38))
        lists.nodes.LoadRecords(file);
    struct OwnedFilters
    {
        CFiltDefList positions;
        CObsFiltDefList observations;
        ~OwnedFilters()
        {
            positions.DeleteAll();
            observations.DeleteAll();
        }
    } filters;
    for (const bool versioned : {true, false}) {
        if (FindBlock(file, 32))
            filters.positions.LoadRecords(file, versioned);
    }
    if (FindBlock(file, 19))
        filters.observations.LoadRecords(file);
    CAdjDefList definitions;
    for (const int block : {10, 34}) {
        if (FindBlock(file, block)) {
            // Reading starts 8 bytes further on than FindBlock leaves the file, which is the
            // length of a block header.
            file.Seek(8, CFile::current);
            definitions.LoadRecords(file, &lists.nodes, &lists.observations, true);
        }
    }
    for (const bool withVersion : {true, false}) {
        file.SeekToBegin();
        // The list is destroyed at the end of each pass while definitions lives on, so Copy must
        // not leave definitions pointing into it.
        CAdjDefList fromStart;
        fromStart.LoadRecords(file, &lists.nodes, &lists.observations, withVersion);
        definitions.Copy(fromStart);
    }
    std::vector<CAdjustDef*> sorted;
    definitions.SortByPriority(sorted);
    definitions.NormalisePriorities();
    definitions.GetMaxTypeTimeOutAll(59, true, false);
    definitions.GetMinTypeTimeOutAll(32, false, true);
    definitions.PropagateAllDefinitions();
    double latitude = 0.0;
    double longitude = 0.0;
    definitions.GetReferenceLatLon(latitude, longitude, true);
    // The list is compared with itself, so both sides hold the same damaged records.
    filters.positions.Compare(filters.positions);
    CMemFile out;
    definitions.SaveRecords(out);
    filters.positions.Save(out);
    filters.observations.Save(out);
}

} // namespace projdb_load_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The static makes the call run once per process, at the first input. The comma expression is
    // there only to give the initialiser a value.
    static const bool quiet = (VLog::SetLevel(0), true);
    (void)quiet;
    // The input is const, while the memory file takes a writable buffer. The copy is declared
    // outside the try block, so it outlives the file that points into it.
    std::vector<std::uint8_t> bytes(data, data + size);
    try {
        // A growth step of 0 keeps the file at the length of the input.
        CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()), 0);
        CHdrList list;
        // The result is ignored: a load that stops at a bad record keeps the records before it,
        // and these are worth querying.
        list.Load(file, 0, 0);
        projdb_load_fuzz::Exercise(list);
        projdb_load_fuzz::ExerciseDefinitionLists(file, list);
        projdb_load_fuzz::ExerciseEventsAndLists(file, list);
        projdb_load_fuzz::ExerciseComputationDefinitions(file);
        CHisList history;
        history.Load(file);
        CStringArray lines;
        DumpProjectFile(file, lines);
        // The upgrade pass over whatever old records the file holds.
        for (const int upgrade : {1, 2}) {
            // The earlier readers left the position anywhere, so each pass rewinds and fills a new
            // list. The writers above went to memory files of their own.
            file.SeekToBegin();
            CHdrList upgraded;
            upgraded.Load(file, 0, upgrade);
            upgraded.UpdateSummary();
            upgraded.UpdateObjectCounters();
            upgraded.GetMetaDataVersion();
            ShapePoints shape;
            upgraded.GetObjectShape(1, shape);
            projdb_load_fuzz::Exercise(upgraded);
        }
    } catch (CException* error) {
        // A file error of the memory file ends this input like a short file.
        error->Delete();
    }

    // This part also runs when the block file part ended in an exception. The count is
    // little-endian, so the bytes 3 and 1 give 3 + 256 = 259 entries, often far more than the
    // image holds. An input of exactly two bytes gives an empty image.
    if (size >= 2) {
        const auto count = static_cast<std::uint32_t>(data[0] | (data[1] << 8));
        CHdrList list;
        list.LoadEntryImage(data + 2, size - 2, count);
        projdb_load_fuzz::Exercise(list);
    }
    return 0;
}
