/*
 * Brings older records to the current form, either by patching them in place or by appending
 * replacements and removing the sources. System records are patched through fixed byte offsets.
 * Height definitions pass through a converter that remembers the first one and creates strategies
 * and sources in the caller's containers. GNSS records are read into one neutral struct, whatever
 * their layout, and written as RecId 205 or 258. Order matters there: the step to 258 takes only
 * RecIds 73 and 205, so RecIds 164, 181 and 199 must have gone through the step to 205 first.
 */
#include "projdb/definition_upkeep.h"

#include "core/unicode.h"
#include "platform/units/units.h"
#include "projdb/definition_predicates.h"
#include "projdb/definition_texts.h"
#include "projdb/header_list.h"
#include "projdb/height_model_ref.h"
#include "projdb/node_defs.h"
#include "projdb/observation_defs.h"
#include "projdb/observation_type_defaults.h"
#include "projdb/record_bytes.h"
#include "projdb/system_defs.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace upkeep_detail {

namespace rb = Vyk::RecordBytes;

constexpr std::size_t kSysSize = 776;
constexpr int kSysVersion = 4;
constexpr int kSysClass = 28;
constexpr int kSysDriver = 32;
constexpr int kSysScale = 40;
constexpr int kSysNumber = 64;
constexpr int kSysName = 80;
constexpr int kSysNameWidth = 76;
constexpr int kSysFlag = 692;

constexpr int kLoggerDriver = 150133;
constexpr int kLoggerClass = 15;
constexpr const char* kLoggerName = "ASCII Logger";

// Old driver codes of version-0 records: new code and class (0 keeps the
// class).
struct DriverReplacement
{
    int oldCode;
    int newCode;
    int newClass;
};
// Several old codes can share a new one: 1070, 100070 and 100083 all give 310006. Each new code
// has six digits, so a replaced code is not renumbered afterwards.
constexpr DriverReplacement kOldDrivers[] = {
    {1010, 310001, 31},   {100010, 310001, 31}, {1054, 310002, 31},   {100054, 310002, 31}, {1055, 300001, 30},
    {100055, 300001, 30}, {1056, 300002, 30},   {100056, 300002, 30}, {1057, 300003, 30},   {100057, 300003, 30},
    {1058, 300004, 30},   {100058, 300004, 30}, {1064, 310003, 31},   {100064, 310003, 31}, {1066, 310004, 31},
    {100066, 310004, 31}, {1069, 310005, 31},   {100069, 310005, 31}, {1070, 310006, 31},   {100070, 310006, 31},
    {100083, 310006, 31}, {1071, 310007, 31},   {100071, 310007, 31}, {1073, 310008, 31},   {100073, 310008, 31},
    {1081, 310009, 31},   {100081, 310009, 31}, {1082, 310010, 31},   {100082, 310010, 31}, {1084, 310011, 31},
    {100084, 310011, 31}, {1085, 310012, 31},   {100085, 310012, 31}, {1086, 310013, 31},   {100086, 310013, 31},
    {1087, 310014, 31},   {100087, 310014, 31}, {1088, 310015, 31},   {100088, 310015, 31}, {1089, 300005, 30},
    {100089, 300005, 30}, {1090, 310016, 31},   {100090, 310016, 31}, {1091, 310017, 31},   {100091, 310017, 31},
    {1092, 310018, 31},   {100092, 310018, 31}, {1093, 310019, 31},   {100093, 310019, 31}, {1094, 310020, 31},
    {100094, 310020, 31}, {1096, 300007, 30},   {100096, 300007, 30}, {1097, 310022, 31},   {100097, 310022, 31},
    {100072, 312001, 0},
};

struct RetiredDriver
{
    int oldCode;
    int newCode;
};
// No new code here is also an old code, so one pass settles a record and a second pass finds
// nothing to replace.
constexpr RetiredDriver kRetiredDrivers[] = {
    {200188, 200057}, {180083, 180076}, {120245, 120231}, {50203, 50185}, {30181, 30169}};

// Puts the full record length on a bare pointer without a check, so the pointer must not be null
// and must lead to 776 bytes.
rb::Bytes SysBytes(std::uint8_t* record)
{
    return rb::Bytes(record, kSysSize);
}

// Height definition fields (1088-byte records).
constexpr int kHeightKind = 0;
constexpr int kHeightInt1 = 4;
constexpr int kHeightFloat1 = 8;
constexpr int kHeightInt2 = 12;
constexpr int kHeightIds = 16;
// Four paths of 261 bytes lie end to end from here: 32 + 4 * 261 = 1076, which is where the
// computed fields begin.
constexpr int kHeightPaths = 32;
constexpr int kHeightPathWidth = 261;
constexpr int kHeightComputedFloat = 1076;
constexpr int kHeightComputedInt1 = 1080;
constexpr int kHeightComputedInt2 = 1084;
constexpr int kHeightIdCount = 4;

constexpr int kTideObservationType = 59;

// GNSS position records.
constexpr int kRecId73 = 73;
constexpr int kRecId164 = 164;
constexpr int kRecId181 = 181;
constexpr int kRecId199 = 199;
constexpr int kRecId205 = 205;
constexpr int kRecId258 = 258;
constexpr int kNameChars = 36;
// One byte wider than the 36 characters read from a source, so a name of full length still leaves
// a byte over in the written field.
constexpr int kNameWidth = 37;

// The reference has the same room in both layouts, 576 bytes (16 to 592 here, 32 to 608 in RecId
// 258), which lets the step to 258 copy it as one block.
constexpr int k205Ref = 16;
constexpr int k205Values = 592;
constexpr int k205StdDevs = 604;
constexpr int k205Name = 616;

constexpr int k258State = 0;
constexpr int k258Values4 = 8;
constexpr int k258Ref = 32;
constexpr int k258Values = 608;
constexpr int k258StdDevs = 620;
constexpr int k258Name = 632;

// Latitude, longitude and height: the observation types whose default
// standard deviations stand in for records that carry none.
constexpr int kPositionTypes[3] = {30, 31, 32};

// What a GNSS source record gives, whatever its layout.
struct GnssSource
{
    std::int32_t values4[4] = {};
    int sourceCode = 0;
    int packed = 0;
    double offsetValue = 0.0;
    float values[3] = {};
    float stdDevs[3] = {};
    // Set for RecId 199 only; when false, Build205 fills in default standard deviations.
    bool ownStdDevs = false;
    std::string name;
};

// RecIds 73 and 164 (the source code from the first value), 181 and 199.
GnssSource ReadGnssSource(int recId, rb::ConstBytes data)
{
    GnssSource source;
    for (int i = 0; i < 4; ++i)
        source.values4[i] = rb::ReadInt32(data, 4 * i);
    if (recId == kRecId73 || recId == kRecId164) {
        // The first value less 4 when positive; compared first, as a damaged
        // value near INT32_MIN must not overflow.
        source.sourceCode = source.values4[0] > 4 ? source.values4[0] - 4 : 0;
        // This short layout has no packed value or offset, so those two keep their zero defaults.
        // The three floats end at byte 28, where the name starts.
        for (int i = 0; i < 3; ++i)
            source.values[i] = rb::ReadFloat(data, 16 + 4 * i);
        source.name = rb::ReadText(data, 28, kNameChars);
        return source;
    }
    source.sourceCode = rb::ReadInt32(data, 16);
    source.packed = rb::ReadInt32(data, 20);
    source.offsetValue = rb::ReadDouble(data, 24);
    for (int i = 0; i < 3; ++i)
        source.values[i] = rb::ReadFloat(data, 32 + 4 * i);
    // RecId 199 is RecId 181 with three standard deviations put in at 44, which moves the name
    // from 44 to 56.
    if (recId == kRecId199) {
        for (int i = 0; i < 3; ++i)
            source.stdDevs[i] = rb::ReadFloat(data, 44 + 4 * i);
        source.ownStdDevs = true;
        source.name = rb::ReadText(data, 56, kNameChars);
    } else {
        source.name = rb::ReadText(data, 44, kNameChars);
    }
    return source;
}

// A null pointer or a size of 0 or less gives an empty span, so a negative size never reaches the
// unsigned cast. The span only borrows the entry's data and must not outlive it.
rb::ConstBytes EntryBytes(const sHdrEntry& entry)
{
    if (entry.pData == nullptr || entry.Size <= 0)
        return {};
    return rb::ConstBytes(entry.pData, static_cast<std::size_t>(entry.Size));
}

// A RecId 205 record: standard deviations in survey units.
std::array<std::uint8_t, kGnssRecord205Size> Build205(const GnssSource& source)
{
    // Zeroed first, so bytes that none of the writes below reach have a fixed value in the file.
    std::array<std::uint8_t, kGnssRecord205Size> record{};
    const rb::Bytes bytes(record);
    for (int i = 0; i < 4; ++i)
        rb::WriteInt32(bytes, 4 * i, source.values4[i]);
    InitHeightModelRefFromPacked(bytes.subspan(k205Ref, kHeightModelRefSize), source.sourceCode, source.packed,
                                 source.offsetValue, 0.0);
    for (int i = 0; i < 3; ++i) {
        rb::WriteFloat(bytes, k205Values + 4 * i, source.values[i]);
        // The choice is made for the record and not for each value: a standard deviation of 0 from
        // a RecId 199 record is kept and does not fall back to the default.
        const float stdDev = source.ownStdDevs ? source.stdDevs[i] : GetDefaultStdDevInUnit(kPositionTypes[i], 25, 0.0);
        rb::WriteFloat(bytes, k205StdDevs + 4 * i, stdDev);
    }
    rb::WriteText(bytes, k205Name, kNameWidth, source.name);
    return record;
}

// Converts every record of recId present now into RecId 205 records
// appended with their links, then removes the recId entries.
void ConvertTo205(CHdrList& header, int recId)
{
    // The count is taken once, before anything is appended. The new records have RecId 205, so
    // they do not disturb the numbering of recId; for the same reason recId must not be 205
    // itself, or the removal at the end would take the new records too.
    const int count = header.CountRecords(recId);
    for (int n = 1; n <= count; ++n) {
        const sHdrEntry* entry = header.GetEntry(recId, n);
        if (entry == nullptr)
            break;
        // The entry is fetched anew on each turn and not used after the append, so the loop does
        // not rely on the pointer surviving a change to the list.
        const auto record = Build205(ReadGnssSource(recId, EntryBytes(*entry)));
        header.AddRecord(kRecId205, kGnssRecord205Size, record.data(), entry->EventOffset);
    }
    // Removal waits until the loop is done because the loop addresses the sources by their numbers
    // 1 to count.
    header.RemoveRecords(recId, -1);
}

} // namespace upkeep_detail

// ---- System definitions ---------------------------------------------------------

bool UpgradeSystemDefinition(std::uint8_t* system)
{
    namespace d = upkeep_detail;
    namespace rb = Vyk::RecordBytes;
    if (system == nullptr)
        return false;
    const auto bytes = d::SysBytes(system);
    // Only one byte of the version is tested. The version 2 that EnsureAsciiLoggerSystem writes
    // passes, so its record is never renumbered here.
    if (rb::ReadUInt8(bytes, d::kSysVersion) >= 1)
        return true;
    int code = rb::ReadInt32(bytes, d::kSysDriver);
    for (const d::DriverReplacement& row : d::kOldDrivers) {
        if (row.oldCode != code)
            continue;
        code = row.newCode;
        if (row.newClass != 0)
            rb::WriteInt32(bytes, d::kSysClass, row.newClass);
        break;
    }
    // Four-digit codes: the hundreds move up two places (1234 gives 120034).
    // A damaged negative code wraps as the stored int32 does.
    if (code < 10000)
        code = static_cast<std::int32_t>(std::int64_t{code} / 100 * 10000 + code % 100);
    // A code below 100 comes through the renumbering unchanged (57 gives 57). Because the version
    // stays 0, call this once per record: 1072 becomes 100072 here, and a further call would find
    // that code in the table and make it 312001.
    rb::WriteInt32(bytes, d::kSysDriver, code);
    return false;
}

bool ReplaceRetiredDriverCodes(CSysDefList& systems)
{
    namespace d = upkeep_detail;
    namespace rb = Vyk::RecordBytes;
    bool replaced = false;
    for (POSITION at = systems.GetHeadPosition(); at != nullptr;) {
        // GetNextRecord also moves the position on, so it has to be called exactly once per turn
        // for the loop to end.
        const auto bytes = d::SysBytes(systems.GetNextRecord(at));
        const int code = rb::ReadInt32(bytes, d::kSysDriver);
        for (const d::RetiredDriver& row : d::kRetiredDrivers) {
            if (row.oldCode != code)
                continue;
            rb::WriteInt32(bytes, d::kSysDriver, row.newCode);
            replaced = true;
            break;
        }
    }
    return replaced;
}

void EnsureAsciiLoggerSystem(CSysDefList& systems, int& systemNumber)
{
    namespace d = upkeep_detail;
    namespace rb = Vyk::RecordBytes;
    // Starting from 0 makes the new number 1 for an empty list or one that holds no positive
    // number; with numbers 3 and 7 it becomes 8.
    int largest = 0;
    for (POSITION at = systems.GetHeadPosition(); at != nullptr;) {
        const auto bytes = d::SysBytes(systems.GetNextRecord(at));
        // The logger may be the last record, so nothing can be appended until the whole list has
        // been searched.
        if (rb::ReadInt32(bytes, d::kSysDriver) == d::kLoggerDriver)
            return;
        largest = std::max(largest, rb::ReadInt32(bytes, d::kSysNumber));
    }
    // A list whose largest number is INT32_MAX wraps as the stored int32 would.
    const int number = static_cast<int>(static_cast<unsigned>(largest) + 1u);
    const auto bytes = d::SysBytes(systems.AppendNewRecord());
    // The record starts with its own size.
    rb::WriteInt32(bytes, 0, static_cast<std::int32_t>(d::kSysSize));
    rb::WriteInt16(bytes, d::kSysVersion, 2);
    rb::WriteInt32(bytes, d::kSysClass, d::kLoggerClass);
    rb::WriteInt32(bytes, d::kSysDriver, d::kLoggerDriver);
    rb::WriteFloat(bytes, d::kSysScale, 1.0f);
    rb::WriteInt32(bytes, d::kSysNumber, number);
    rb::WriteText(bytes, d::kSysName, d::kSysNameWidth, d::kLoggerName);
    rb::WriteInt32(bytes, d::kSysFlag, 1);
    systemNumber = number;
}

// ---- Tide settings --------------------------------------------------------------

namespace upkeep_detail {

// Callers must keep the returned id and not the one they set: an item numbered 5 that meets
// another 5 in the container comes back with a different number. The container owns the item from
// then on.
template <class Container, class Item>
std::uint32_t AddWithFreeId(Container& container, std::unique_ptr<Item> item)
{
    if (!item)
        return 0;
    if (item->GetId() == 0 || container.FindById(item->GetId()) != nullptr)
        item->SetId(container.NextFreeId());
    return container.Add(std::move(item))->GetId();
}

} // namespace upkeep_detail

std::uint32_t AddTideSource(TideSourceContainer& sources, std::unique_ptr<Vyk::Tides::CTideSourceBase> source)
{
    return upkeep_detail::AddWithFreeId(sources, std::move(source));
}

std::uint32_t AddTideStrategy(TideStrategyContainer& strategies,
                              std::unique_ptr<Vyk::Tides::CTideStrategyBase> strategy)
{
    return upkeep_detail::AddWithFreeId(strategies, std::move(strategy));
}

// The first match in container order wins, and null entries are passed over. The pointer is
// borrowed: the container keeps ownership, so it is good only while the strategy stays there.
Vyk::Tides::CTideStrategyBase* FindTideStrategyByKind(const TideStrategyContainer& strategies, int kind)
{
    const auto matches = Vyk::Tides::uses_model(static_cast<Vyk::Tides::eTideModel>(kind));
    for (const auto& strategy : strategies)
        if (strategy && matches(strategy))
            return strategy.get();
    return nullptr;
}

bool HeightDefinitionsEqual(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b)
{
    namespace d = upkeep_detail;
    namespace rb = Vyk::RecordBytes;
    if (a.size() < CHeightDefConverter::kRecordSize || b.size() < CHeightDefConverter::kRecordSize)
        return false;
    // The three loops together cover all 1088 bytes. A field added to the layout must be added
    // here too, or definitions that differ in it would share a strategy.
    for (int offset : {d::kHeightKind, d::kHeightInt1, d::kHeightInt2, d::kHeightComputedInt1, d::kHeightComputedInt2})
        if (rb::ReadInt32(a, offset) != rb::ReadInt32(b, offset))
            return false;
    // These are float comparisons, not byte comparisons: 0.0 equals -0.0, and a NaN makes a
    // definition unequal even to itself.
    for (int offset : {d::kHeightFloat1, d::kHeightComputedFloat})
        if (rb::ReadFloat(a, offset) != rb::ReadFloat(b, offset))
            return false;
    for (int i = 0; i < d::kHeightIdCount; ++i) {
        if (rb::ReadInt32(a, d::kHeightIds + 4 * i) != rb::ReadInt32(b, d::kHeightIds + 4 * i))
            return false;
        const int path = d::kHeightPaths + d::kHeightPathWidth * i;
        if (rb::ReadText(a, path, d::kHeightPathWidth) != rb::ReadText(b, path, d::kHeightPathWidth))
            return false;
    }
    return true;
}

CHeightDefConverter::CHeightDefConverter(const CNodeDefList* nodes, const CObsDefList* observations,
                                         const IComputationTimeOuts* computations, TideStrategyContainer* strategies,
                                         TideSourceContainer* sources)
    : m_nodes(nodes), m_observations(observations), m_computations(computations), m_strategies(strategies),
      m_sources(sources)
{
}

// The answer depends on the calls before it. m_allEqual turns false at the first definition that
// differs and never turns back: with definitions A, A, B, A the second may reuse a strategy of its
// kind, but the third and fourth no longer look for one, unless their kind is disabled or MWLM.
int CHeightDefConverter::ConvertHeightDefinition(std::span<const std::uint8_t> record)
{
    namespace rb = Vyk::RecordBytes;
    if (m_nodes == nullptr || m_observations == nullptr || m_computations == nullptr || m_strategies == nullptr ||
        m_sources == nullptr || record.size() < kRecordSize)
        return 0;
    // Bytes behind the record in a longer span take no part in the comparison or the conversion.
    record = record.first(kRecordSize);
    if (m_firstCall) {
        // The first record is copied, not pointed to, so the caller may reuse its buffer between
        // calls.
        std::memcpy(m_first, record.data(), kRecordSize);
        m_firstCall = false;
    } else if (!HeightDefinitionsEqual(record, m_first)) {
        m_allEqual = false;
    }

    // Kind 0 counts as disabled, and this is settled before the lookup so that lookup and creation
    // use the same kind.
    int kind = rb::ReadInt32(record, upkeep_detail::kHeightKind);
    if (kind == 0)
        kind = Vyk::Tides::TIDE_MODEL_DISABLED;
    // FillStrategy reads nothing from the record for the disabled and MWLM kinds, so one strategy
    // can serve all definitions of such a kind even when their other fields differ.
    if (m_allEqual || kind == Vyk::Tides::TIDE_MODEL_DISABLED || kind == Vyk::Tides::TIDE_MODEL_MWLM) {
        // This may also find a strategy that was in the container before the first call.
        if (auto* existing = FindTideStrategyByKind(*m_strategies, kind))
            return static_cast<int>(existing->GetId());
    }

    auto strategy = Vyk::Tides::CreateTideStrategy(kind);
    if (!strategy)
        return 0;
    strategy->SetName(AnsiToUtf8(GetHeightSourceResourceText(kind)));
    // The strategy is filled before it joins the container. When filling fails, the unique_ptr
    // drops it here and the strategy container is left as it was.
    if (!FillStrategy(*strategy, kind, record))
        return 0;
    return static_cast<int>(AddTideStrategy(*m_strategies, std::move(strategy)));
}

// False means that the observation was passed over, not that the conversion failed. FillStrategy
// ignores the answer and judges by the number of sources at the end.
bool CHeightDefConverter::AddObservationSource(Vyk::Tides::CTideStrategyWithSources& strategy, const std::uint8_t* obs)
{
    namespace rb = Vyk::RecordBytes;
    if (obs == nullptr || !IsTideObservation(obs))
        return false;
    const rb::ConstBytes bytes(obs, ObsDefLayout::kSize);
    // A negative link rules the observation out; 0 is accepted.
    if (rb::ReadInt32(bytes, ObsDefLayout::kLink) < 0)
        return false;
    const auto id = static_cast<std::uint32_t>(rb::ReadInt32(bytes, ObsDefLayout::kId));
    // An observation gets at most one source through here, so an id that a gauge record lists
    // twice yields a single source.
    if (Vyk::Tides::FindTideSourceByObservation(m_sources->Items(), id) != nullptr)
        return false;
    auto source = std::make_unique<Vyk::Tides::CTideSourceObservation>();
    source->SetId(id);
    source->SetObservationId(id);
    // The returned id has to be linked, because AddTideSource renumbers the source when its id is
    // 0 or taken, for example by a file source with the same node number. The observation id set
    // above keeps its value, so the lookup by observation still works.
    strategy.AddSourceId(AddTideSource(*m_sources, std::move(source)));
    return true;
}

// The casts below are unchecked, so the strategy must be the object that CreateTideStrategy made
// for this same kind. False comes back only for a kind that needs sources and has none at the end.
bool CHeightDefConverter::FillStrategy(Vyk::Tides::CTideStrategyBase& strategy, int kind,
                                       std::span<const std::uint8_t> record)
{
    namespace d = upkeep_detail;
    namespace rb = Vyk::RecordBytes;
    using namespace Vyk::Tides;
    const int timeOut = m_computations->GetMaxTypeTimeOutAll(d::kTideObservationType, true, false);

    if (kind == TIDE_MODEL_COMPUTED) {
        auto& computed = static_cast<CTideStrategyComputed&>(strategy);
        computed.SetParamInt(rb::ReadInt32(record, d::kHeightInt1));
        computed.SetParamFloat(rb::ReadFloat(record, d::kHeightFloat1));
        computed.SetParamInt2(rb::ReadInt32(record, d::kHeightComputedInt1));
        computed.SetParamFloat2(rb::ReadFloat(record, d::kHeightComputedFloat));
        // Without a positive time-out the strategy keeps its own value, and nothing marks it as
        // set.
        if (timeOut > 0) {
            computed.SetValue(static_cast<float>(timeOut));
            computed.SetValueSet(true);
        }
        computed.SetParamInt3(rb::ReadInt32(record, d::kHeightComputedInt2));
        return true;
    }
    // The remaining kinds take nothing from the record and count as filled.
    if (kind != TIDE_MODEL_GAUGE && kind != TIDE_MODEL_CLOSEST && kind != TIDE_MODEL_FILE)
        return true;

    auto& withSources = static_cast<CTideStrategyWithGaugeParams&>(strategy);
    withSources.SetParamInt(rb::ReadInt32(record, d::kHeightInt1));
    withSources.SetParamFloat(rb::ReadFloat(record, d::kHeightFloat1));
    if (timeOut > 0) {
        withSources.SetValue(static_cast<float>(timeOut));
        withSources.SetValueSet(true);
    }

    if (kind == TIDE_MODEL_GAUGE) {
        // A lookup that gives null needs no test here, since AddObservationSource passes over
        // null.
        for (int i = 0; i < d::kHeightIdCount; ++i)
            AddObservationSource(withSources,
                                 m_observations->FindObservationById(rb::ReadInt32(record, d::kHeightIds + 4 * i)));
    } else if (kind == TIDE_MODEL_CLOSEST) {
        // The ids in the record are not used for this kind: each observation in the list is
        // offered, and AddObservationSource picks out those that qualify.
        for (POSITION at = m_observations->GetHeadPosition(); at != nullptr;)
            AddObservationSource(withSources, m_observations->GetNextRecord(at));
        // Without a source the strategy is about to be dropped, so the parameter is set only when
        // there is one.
        if (withSources.GetSourceCount() != 0)
            static_cast<CTideStrategyClosest&>(strategy).SetParamUInt(
                static_cast<std::uint32_t>(rb::ReadInt32(record, d::kHeightInt2)));
    } else {
        for (int i = 0; i < d::kHeightIdCount; ++i) {
            // Id and path belong together by slot: slot 2 has its id at 16 + 8 = 24 and its path
            // at 32 + 522 = 554.
            const int nodeId = rb::ReadInt32(record, d::kHeightIds + 4 * i);
            // A slot whose node is not in the list is skipped together with its path.
            if (m_nodes->FindNodeById(nodeId) == nullptr)
                continue;
            const auto id = static_cast<std::uint32_t>(nodeId);
            // A node that already has a source gets no second one, even if a later slot names
            // another path for it.
            if (FindTideSourceByNode(m_sources->Items(), id) != nullptr)
                continue;
            auto source = std::make_unique<CTideSourceFile>();
            source->SetId(id);
            source->SetNodeId(id);
            source->SetFilePath(
                AnsiToUtf8(rb::ReadText(record, d::kHeightPaths + d::kHeightPathWidth * i, d::kHeightPathWidth)));
            withSources.AddSourceId(AddTideSource(*m_sources, std::move(source)));
        }
    }
    return withSources.GetSourceCount() != 0;
}

// ---- GNSS position header records ----------------------------------------------------

void UpgradeGnssRecords73(CHdrList& header)
{
    namespace d = upkeep_detail;
    const int count = header.CountRecords(d::kRecId73);
    if (count == 0)
        return;
    // This scan ends before the first change. One linked entry leaves all RecId 73 records as they
    // are, and UpgradeGnssRecordsTo258 can still take them directly.
    for (int n = 1; n <= count; ++n) {
        const sHdrEntry* entry = header.GetEntry(d::kRecId73, n);
        if (entry != nullptr && entry->EventOffset != -1)
            return;
    }
    d::ConvertTo205(header, d::kRecId73);
}

void UpgradeGnssRecordsTo205(CHdrList& header)
{
    namespace d = upkeep_detail;
    // The order of the list decides the order in which the RecId 205 records are appended: first
    // those from 164, then 181, then 199.
    for (int recId : {d::kRecId164, d::kRecId181, d::kRecId199})
        if (header.CountRecords(recId) != 0)
            d::ConvertTo205(header, recId);
}

int UpgradeGnssRecordsTo258(CHdrList& header)
{
    namespace d = upkeep_detail;
    namespace rb = Vyk::RecordBytes;
    int made = 0;
    bool anyLink = false;

    const int count73 = header.CountRecords(d::kRecId73);
    for (int n = 1; n <= count73; ++n) {
        const sHdrEntry* entry = header.GetEntry(d::kRecId73, n);
        if (entry == nullptr)
            break;
        const d::GnssSource source = d::ReadGnssSource(d::kRecId73, d::EntryBytes(*entry));
        std::array<std::uint8_t, kGnssRecord258Size> record{};
        const rb::Bytes bytes(record);
        // The state starts at -1 for records from RecId 73 and at 0 for those from RecId 205. The
        // last loop can turn either into 1.
        rb::WriteInt32(bytes, d::k258State, -1);
        for (int i = 0; i < 4; ++i)
            rb::WriteInt32(bytes, d::k258Values4 + 4 * i, source.values4[i]);
        // RecId 73 holds no packed value or offset, so zeros are passed for them.
        InitHeightModelRefFromPacked(bytes.subspan(d::k258Ref, kHeightModelRefSize), source.sourceCode, 0, 0.0, 0.0);
        for (int i = 0; i < 3; ++i) {
            rb::WriteFloat(bytes, d::k258Values + 4 * i, source.values[i]);
            rb::WriteFloat(bytes, d::k258StdDevs + 4 * i, GetDefaultStdDevInUnit(d::kPositionTypes[i], 0, 0.0));
        }
        rb::WriteText(bytes, d::k258Name, d::kNameWidth, source.name);
        anyLink = anyLink || entry->EventOffset != -1;
        header.AddRecord(d::kRecId258, kGnssRecord258Size, record.data(), entry->EventOffset);
        ++made;
    }
    // Also removes RecId 73 entries that have a link, unlike UpgradeGnssRecords73, which leaves
    // the whole set alone in that case.
    header.RemoveRecords(d::kRecId73, -1);

    const int count205 = header.CountRecords(d::kRecId205);
    for (int n = 1; n <= count205; ++n) {
        const sHdrEntry* entry = header.GetEntry(d::kRecId205, n);
        if (entry == nullptr)
            break;
        const rb::ConstBytes source = d::EntryBytes(*entry);
        std::array<std::uint8_t, kGnssRecord258Size> record{};
        const rb::Bytes bytes(record);
        rb::WriteInt32(bytes, d::k258State, 0);
        for (int i = 0; i < 4; ++i)
            rb::WriteInt32(bytes, d::k258Values4 + 4 * i, rb::ReadInt32(source, 4 * i));
        // The reference was built when the RecId 205 record was made, so it is carried over byte
        // for byte, from offset 16 to 32, and not built again.
        std::uint8_t reference[kHeightModelRefSize];
        rb::ReadBytes(source, d::k205Ref, reference, kHeightModelRefSize);
        rb::WriteBytes(bytes, d::k258Ref, reference, kHeightModelRefSize);
        for (int i = 0; i < 3; ++i) {
            rb::WriteFloat(bytes, d::k258Values + 4 * i, rb::ReadFloat(source, d::k205Values + 4 * i));
            // RecId 205 keeps standard deviations in survey units and RecId 258 in metres. The
            // three position values are copied without conversion.
            const double metres = UnitsToMeters(rb::ReadFloat(source, d::k205StdDevs + 4 * i));
            rb::WriteFloat(bytes, d::k258StdDevs + 4 * i, static_cast<float>(metres));
        }
        rb::WriteText(bytes, d::k258Name, d::kNameWidth, rb::ReadText(source, d::k205Name, d::kNameChars));
        anyLink = anyLink || entry->EventOffset != -1;
        header.AddRecord(d::kRecId258, kGnssRecord258Size, record.data(), entry->EventOffset);
        ++made;
    }
    header.RemoveRecords(d::kRecId205, -1);

    // One link among the sources of either kind is enough: the records without a link then keep
    // the state -1 or 0 they were given above.
    if (anyLink)
        return made;
    // Without observation events the positions are taken as used as they are.
    const int n = made != 0 ? made : header.CountRecords(d::kRecId258);
    // When nothing was converted, n counts the RecId 258 records already present, so a header that
    // came with only those has its unlinked records marked as well.
    for (int i = 1; i <= n; ++i) {
        sHdrEntry* entry = header.GetEntry(d::kRecId258, i);
        if (entry == nullptr)
            break;
        // The state is patched in the list's own data. A negative size is raised to 0 before the
        // cast, since it would otherwise become a huge span length.
        if (entry->EventOffset == -1 && entry->pData != nullptr)
            rb::WriteInt32(rb::Bytes(entry->pData, static_cast<std::size_t>(std::max(entry->Size, 0))), d::k258State,
                           1);
    }
    return n;
}

// ---- Overriding values ----------------------------------------------------------------

bool ApplyValueOverride(double& value, sOverrideTarget* target, const double* overriding)
{
    bool changed = false;
    // The comparison is exact, so even the smallest difference counts as a change.
    if (overriding != nullptr && *overriding != value) {
        value = *overriding;
        changed = true;
    }
    // The reference follows the value even when nothing changed, which keeps the two in step after
    // each call with a target.
    if (target != nullptr)
        target->reference = value;
    return changed;
}

// With version 3 and stamps 5, 2, 4 the stamps become 0, 2, 0: the first is above the version, so
// the value is taken anew, the second is not above it and stays, and the third is cleared without
// touching the value.
bool ApplyValueOverrideWithStamps(sStampedValue& definition, sOverrideTarget* target, const double* overriding,
                                  int version, double fallback)
{
    bool changed = false;
    if (version < definition.stamps[0]) {
        definition.stamps[0] = 0;
        definition.value = overriding != nullptr ? *overriding : fallback;
        // Clearing the stamp is itself a change, so this is reported even when the value comes out
        // the same.
        changed = true;
    } else if (overriding != nullptr && *overriding != definition.value) {
        definition.value = *overriding;
        changed = true;
    }
    // Copied after both branches, so the target sees the value that was finally chosen.
    if (target != nullptr)
        target->reference = definition.value;
    for (int i = 1; i < 3; ++i) {
        if (version < definition.stamps[i]) {
            definition.stamps[i] = 0;
            changed = true;
        }
    }
    return changed;
}
