/*
 * Finds header records and times through fixed byte offsets that depend on record ids and
 * observation types. The observation lookup turns a type into a record id and a test, then walks
 * the header list for the first entry that passes. The time functions share one table of offsets,
 * so reading and writing agree on the place. The functions that add last-used id records scan the
 * definition lists and header records for the highest ids, and append a record only when its id is
 * absent. Returned entries still belong to the header list.
 */
#include "projdb/header_lookups.h"

#include "core/time_conversions.h"
#include "projdb/header_upgrade_support.h"
#include "projdb/node_defs.h"
#include "projdb/object_defs.h"
#include "projdb/observation_defs.h"
#include "projdb/system_defs.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace header_lookups_detail {

using namespace header_upgrade_support; // NOLINT: file-local detail namespace only

// The definition lists hand out bare pointers, so these lengths are what the spans below assume. A
// caller's observation or system pointer must cover the whole size, because nothing here can check
// it.
constexpr std::size_t kObsSize = 240;
constexpr std::size_t kNodeSize = 128;
constexpr std::size_t kSysSize = 776;
constexpr std::size_t kTimeSize = 16;

bool InRange(int value, int low, int high)
{
    return value >= low && value <= high;
}

// The node must not be null; callers test the lookup result first.
int NodeField(const std::uint8_t* node, int offset)
{
    return rb::ReadInt32(rb::ConstBytes{node, kNodeSize}, offset);
}

// Offset of the stored time of a data record; -1 for none.
int TimePlace(int recId)
{
    // Callers take -1 as "no time" and leave the record alone. An id listed here becomes both
    // readable and writable, so its offset must leave room for 16 bytes.
    switch (recId) {
    case 83: case 85: case 104: case 148: case 150: case 156: case 158: case 175: case 186: case 211: case 222:
    case 223: case 224: case 227: case 232: case 235: case 239: case 255: case 259: case 261: case 263: case 274:
    case 275:
        return 8;
    case 94: case 117: case 145: case 172: case 252:
        return 24;
    case 152: case 216:
        return 32;
    case 250:
        return 40;
    case 86: case 87: case 96: case 242:
        return 48;
    case 102:
        return 56;
    case 98:
        return 72;
    case 116:
        return 104;
    case 165:
        return 128;
    case 146:
        return 200;
    case 115:
        return 240;
    case 178:
        return 296;
    default:
        return -1;
    }
}

// Offset of a second copy of the time, held as SYSTEMTIME; -1 for none. Each id here has its main
// time at 8 in TimePlace, so that copy ends at 24 and the two do not overlap. Some offsets, such
// as 34, are not multiples of four, hence the field-by-field access.
int SystemTimePlace(int recId)
{
    switch (recId) {
    case 148:
        return 24;
    case 227: case 259: case 261:
        return 32;
    case 211: case 222: case 223: case 224: case 263: case 274: case 275:
        return 34;
    case 235:
        return 42;
    default:
        return -1;
    }
}

// Takes 16 bytes: day at +0, the reserved word at +4, seconds at +8. The reserved word is carried
// along so that WriteTime can put the same record back.
TimeRecord ReadTime(rb::ConstBytes record, int offset)
{
    TimeRecord time;
    time.day = rb::ReadInt32(record, offset);
    time.reserved = rb::ReadUInt32(record, offset + 4);
    time.seconds = rb::ReadDouble(record, offset + 8);
    return time;
}

void WriteTime(rb::Bytes record, int offset, const TimeRecord& time)
{
    rb::WriteInt32(record, offset, time.day);
    rb::WriteUInt32(record, offset + 4, time.reserved);
    rb::WriteDouble(record, offset + 8, time.seconds);
}

// SYSTEMTIME: eight uint16 in the Windows order.
SYSTEMTIME ReadSystemTime(rb::ConstBytes record, int offset)
{
    SYSTEMTIME time{};
    time.wYear = rb::ReadUInt16(record, offset);
    time.wMonth = rb::ReadUInt16(record, offset + 2);
    time.wDayOfWeek = rb::ReadUInt16(record, offset + 4);
    time.wDay = rb::ReadUInt16(record, offset + 6);
    time.wHour = rb::ReadUInt16(record, offset + 8);
    time.wMinute = rb::ReadUInt16(record, offset + 10);
    time.wSecond = rb::ReadUInt16(record, offset + 12);
    time.wMilliseconds = rb::ReadUInt16(record, offset + 14);
    return time;
}

void WriteSystemTime(rb::Bytes record, int offset, const SYSTEMTIME& time)
{
    // The order must mirror ReadSystemTime: the day of the week stands between month and day. Word
    // i goes to offset + 2 * i, so the milliseconds (i = 7) land at +14.
    const std::uint16_t words[8] = {time.wYear, time.wMonth,  time.wDayOfWeek, time.wDay,
                                    time.wHour, time.wMinute, time.wSecond,    time.wMilliseconds};
    for (int i = 0; i < 8; ++i)
        rb::WriteUInt16(record, offset + 2 * i, words[i]);
}

} // namespace header_lookups_detail

// Works in two steps: the type chain sets recId and match, then the loop at the end applies them.
// Types 43 to 45 do their own walk. The result points at the list's own entry and is valid only
// while that entry stays in the list.
sHdrEntry* FindObservationHeaderRecord(const std::uint8_t* observation, const CHdrList& header,
                                       const CSysDefList* systems, const CNodeDefList* nodes)
{
    namespace rb = Vyk::RecordBytes;
    using namespace header_lookups_detail; // NOLINT
    if (observation == nullptr)
        return nullptr;
    const rb::ConstBytes obs{observation, kObsSize};
    const int link = rb::ReadInt32(obs, 4);
    const int system = rb::ReadInt32(obs, 8);
    const int type = rb::ReadInt32(obs, 84);
    if (type == 0 || link < 0)
        return nullptr;
    // A missing node list is allowed: from and to become null, and only the types that need them
    // give up. The satellite number is then -1.
    const std::uint8_t* from = nodes != nullptr ? nodes->FindNodeById(rb::ReadInt32(obs, 76)) : nullptr;
    const std::uint8_t* to = nodes != nullptr ? nodes->FindNodeById(rb::ReadInt32(obs, 80)) : nullptr;
    const auto satelliteOfTo = [&] { return nodes != nullptr ? nodes->GetSatelliteNumber(rb::ReadInt32(obs, 80)) : -1; };
    // A lookup answers -1 when it finds no system. Without the first test, an observation whose
    // own system is -1 would match every record that belongs to no system.
    const auto systemIs = [&](int found) { return found != -1 && found == system; };

    int recId = 0;
    std::function<bool(const sHdrEntry&)> match;
    const auto at = [](const sHdrEntry& e, int offset) { return rb::ReadInt32(BytesOf(e), offset); };
    // The test is stored and run after this helper has returned, so its id, offset and value are
    // captured by copy.
    const auto equalsAt = [&](int id, int offset, int value) {
        recId = id;
        match = [=](const sHdrEntry& e) { return at(e, offset) == value; };
    };
    // Like equalsAt with the observation's system, except that a stored -1 never matches, even
    // when the system is -1 too.
    const auto systemNotMinusOneAt = [&](int id, int offset) {
        recId = id;
        match = [=](const sHdrEntry& e) { return at(e, offset) != -1 && at(e, offset) == system; };
    };
    if (InRange(type, 1, 12) || type == 49 || type == 51 || type == 52 || type == 56 || type == 59 || type == 60 ||
        type == 61 || type == 70 || type == 77 || InRange(type, 81, 88) || InRange(type, 91, 95) || type == 97 ||
        InRange(type, 99, 109)) {
        equalsAt(65, 4, link);
    } else if (InRange(type, 20, 23)) {
        // Two keys must agree: the link at 0 and the satellite number of the "to" node at 4.
        recId = 129;
        const int satellite = satelliteOfTo();
        match = [=](const sHdrEntry& e) { return at(e, 0) == link && at(e, 4) == satellite; };
    } else if (InRange(type, 30, 32) || type == 68 || type == 69) {
        if (from == nullptr || systems == nullptr)
            return nullptr;
        // The system is not compared directly: the system list resolves it from the record, and
        // the "from" node's int32 at 4 must equal the record's int32 at 12.
        recId = 258;
        const int nodeKey = NodeField(from, 4);
        match = [=](const sHdrEntry& e) {
            return systemIs(systems->FindPositionSystemAt8(BytesOf(e))) && at(e, 12) == nodeKey;
        };
    } else if (type == 33) {
        if (from == nullptr)
            return nullptr;
        recId = 134;
        const int nodeKey = NodeField(from, 4);
        const int satellite = satelliteOfTo();
        match = [=](const sHdrEntry& e) { return at(e, 0) == nodeKey && at(e, 8) == satellite; };
    } else if (InRange(type, 43, 45)) {
        if (to == nullptr || systems == nullptr)
            return nullptr;
        // Either of two record ids can answer here, so one recId and test would not do. The first
        // hit in list order wins, whichever id it has. The layouts differ: the node key is at 12
        // in record 260 and at 8 in record 128, and each needs its own system lookup.
        const int nodeKey = NodeField(to, 4);
        POSITION position = nullptr;
        for (sHdrEntry* e = header.GetFirstEntry(position); e != nullptr; e = header.GetNextEntry(position)) {
            if (e->pData == nullptr)
                continue;
            if (e->RecId == 260 && systemIs(systems->FindUsblSystemAt4(BytesOf(*e))) && at(*e, 12) == nodeKey)
                return e;
            if (e->RecId == 128 && systemIs(systems->FindUsblSystem(BytesOf(*e))) && at(*e, 8) == nodeKey)
                return e;
        }
        return nullptr;
    } else if (InRange(type, 46, 48) || type == 50 || type == 90) {
        if (systems == nullptr)
            return nullptr;
        // Types 46 to 48 use record 226. The test below repeats this choice by type, so the record
        // id and the system lookup must be changed together.
        recId = type == 50 ? 219 : type == 90 ? 234 : 226;
        match = [=](const sHdrEntry& e) {
            const rb::ConstBytes r = BytesOf(e);
            const int found = type == 50   ? systems->FindSinglebeamOrMagnetometer(r)
                              : type == 90 ? systems->FindSinglebeamSystem(r)
                                           : systems->FindAttitudeSystem(r);
            return systemIs(found);
        };
    } else if (type == 53) {
        systemNotMinusOneAt(143, 0);
    } else if (type == 54) {
        systemNotMinusOneAt(220, 4);
    } else if (type == 73) {
        systemNotMinusOneAt(221, 4);
    } else if (type == 74) {
        // For this type the link must equal the record id 173 itself; the record is then chosen by
        // its system.
        if (link != 173)
            return nullptr;
        equalsAt(173, 0, system);
    } else {
        // Observation type, then record id and the offset of the system in it. Type 63, for
        // example, looks for a record 238 whose int32 at 4 equals the observation's system. Types
        // 78 and 79 share record 185. A type absent from the table has no header record.
        static constexpr std::pair<int, std::pair<int, int>> kBySystem[] = {
            {55, {147, 0}},  {62, {155, 0}},  {76, {207, 0}},  {78, {185, 0}},  {79, {185, 0}},
            {63, {238, 4}},  {75, {254, 4}},  {96, {240, 4}},  {98, {243, 4}},  {110, {249, 4}},
            {111, {251, 4}}, {112, {257, 4}}, {113, {262, 4}}, {114, {273, 4}},
        };
        const auto* rule = std::find_if(std::begin(kBySystem), std::end(kBySystem),
                                        [type](const auto& r) { return r.first == type; });
        if (rule == std::end(kBySystem))
            return nullptr;
        equalsAt(rule->second.first, rule->second.second, system);
    }
    POSITION position = nullptr;
    for (sHdrEntry* e = header.GetFirstEntry(position); e != nullptr; e = header.GetNextEntry(position)) {
        // The id is compared before the test runs, because the test reads offsets that hold only
        // for that record's layout.
        if (e->RecId == recId && e->pData != nullptr && match(*e))
            return e;
    }
    return nullptr;
}

// Each pair holds the record's int32 at 20 and the system found for it, in list order. Duplicates
// are kept, and records without a system are left out.
std::vector<std::pair<std::int32_t, std::int32_t>> CollectGnssPositionSystems(const CHdrList& header,
                                                                              const CSysDefList& systems)
{
    namespace rb = Vyk::RecordBytes;
    std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
    for (const sHdrEntry* entry : header_upgrade_support::EntriesOf(header, kRecIdGnssPosition)) {
        const rb::ConstBytes r = header_upgrade_support::BytesOf(*entry);
        // Only records with 0 at 680 take part.
        if (rb::ReadInt32(r, 680) != 0)
            continue;
        const int system = systems.FindPositionSystemAt8(r);
        if (system != -1)
            pairs.emplace_back(rb::ReadInt32(r, 20), system);
    }
    return pairs;
}

// Answers -1 when an argument is null and 0 when no observation of the system leads to a known
// node, so callers can tell the two apart.
int GetSystemObjectId(const std::uint8_t* system, const CObsDefList* observations, const CNodeDefList* nodes)
{
    namespace rb = Vyk::RecordBytes;
    using namespace header_lookups_detail; // NOLINT
    if (system == nullptr || observations == nullptr || nodes == nullptr)
        return -1;
    const int id = rb::ReadInt32(rb::ConstBytes{system, kSysSize}, 64);
    for (POSITION position = observations->GetHeadPosition(); position != nullptr;) {
        // GetNextRecord also advances the position, so it must run once per round, before any
        // continue.
        const rb::ConstBytes obs{observations->GetNextRecord(position), kObsSize};
        if (rb::ReadInt32(obs, 8) != id)
            continue;
        // An observation whose node is not in the list does not end the search; the first one with
        // a known node decides.
        if (const std::uint8_t* node = nodes->FindNodeById(rb::ReadInt32(obs, 76)); node != nullptr)
            return NodeField(node, 80);
    }
    return 0;
}

// Gives a default CVYKTime for a null record, an id without a time, or a record too short for it.
// Id 116, with its time at 104, needs at least 120 bytes.
CVYKTime GetDataRecordTime(int recId, const std::uint8_t* record, std::size_t size)
{
    namespace rb = Vyk::RecordBytes;
    using namespace header_lookups_detail; // NOLINT
    const int place = TimePlace(recId);
    if (record == nullptr || place < 0 || !rb::FieldFits(size, place, kTimeSize))
        return CVYKTime{};
    const rb::ConstBytes r{record, size};
    // Record 242 has two forms: with 0 at 4, the 16 bytes at 48 are a SYSTEMTIME instead of day
    // and seconds. Both have the same length, so the size check above covers either.
    if (recId == 242 && rb::ReadInt32(r, 4) == 0)
        return CVYKTime{TimeFromSystemTime(ReadSystemTime(r, place))};
    return CVYKTime{ReadTime(r, place)};
}

void SetDataRecordTime(int recId, std::uint8_t* record, std::size_t size, const CVYKTime& time)
{
    namespace rb = Vyk::RecordBytes;
    using namespace header_lookups_detail; // NOLINT
    const int place = TimePlace(recId);
    if (record == nullptr || place < 0 || !rb::FieldFits(size, place, kTimeSize))
        return;
    const rb::Bytes r{record, size};
    TimeRecord stored;
    time.GetRecord(stored);
    WriteTime(r, place, stored);
    // The second copy is written from the same time to keep both in step. For id 227 the main time
    // fills bytes 8 to 23 and the SYSTEMTIME 32 to 47. A record too short for the copy still gets
    // its main time.
    if (const int second = SystemTimePlace(recId); second >= 0 && rb::FieldFits(size, second, kTimeSize))
        WriteSystemTime(r, second, TimeToSystemTime(time));
}

// Zeroes 16 bytes, which sets the day to 0, the mark of an unset time. This is a different field
// from the SYSTEMTIME copy: for id 148 it starts at 120, not at 24. Ids not listed give false and
// stay unchanged.
bool ClearDataRecordSecondTime(int recId, std::uint8_t* record, std::size_t size)
{
    namespace rb = Vyk::RecordBytes;
    int place = -1;
    switch (recId) {
    case 98: place = 88; break;
    case 148: place = 120; break;
    case 165: place = 144; break;
    case 227: place = 136; break;
    case 259: place = 48; break;
    case 261: place = 112; break;
    default: return false;
    }
    return record != nullptr && rb::FillBytes(rb::Bytes{record, size}, place, 0, 16);
}

bool IsTimeInWindow(const std::uint8_t* record, std::size_t size)
{
    namespace rb = Vyk::RecordBytes;
    using namespace header_lookups_detail; // NOLINT
    // The last time read starts at 56 and takes 16 bytes, hence 72.
    if (record == nullptr || size < 72)
        return false;
    const rb::ConstBytes r{record, size};
    const TimeRecord first = ReadTime(r, 16), last = ReadTime(r, 32), middle = ReadTime(r, 56);
    // A stored time is unset when its day is 0.
    if (first.day == 0 || last.day == 0 || middle.day == 0)
        return false;
    const CVYKTime a{first}, b{last}, m{middle};
    // Both ends are excluded: a middle time equal to the first or last gives false.
    return a < m && m < b;
}

// An existing record 159 is left as it is, even if higher ids have come into use since. Otherwise
// five maxima are gathered and stored as consecutive int32 values.
void AddLastUsedIdRecord(CHdrList& header, const CObjDefList& objects, const CSysDefList& systems)
{
    namespace rb = Vyk::RecordBytes;
    using namespace header_lookups_detail; // NOLINT
    if (header.HasRecords(159))
        return;
    // Starting from 0 means that a group without ids stores 0 and that negative ids have no
    // effect.
    std::int32_t values[5] = {};
    for (POSITION position = objects.GetHeadPosition(); position != nullptr;) {
        const int id = rb::ReadInt32(rb::ConstBytes{objects.GetNextRecord(position), 384}, 8);
        // Ids from 200 to 499 belong to record 161, and others outside 1 to 99 are ignored. With
        // objects 7, 42 and 250 this slot becomes 42.
        if (InRange(id, 1, 99))
            values[0] = std::max(values[0], id);
    }
    // Reads from copies of a fixed size, in which a shorter record is padded with zeros, so a
    // field past its end counts as 0.
    const auto highest = [&](int recId, int size, int offset, std::int32_t& value) {
        CHdrSubList list(recId, header, size);
        for (int i = 0; i < static_cast<int>(list.GetCount()); ++i)
            value = std::max(value, rb::ReadInt32(rb::ConstBytes{list.GetCopy(i), static_cast<std::size_t>(size)}, offset));
    };
    // Records 204 and 201 share one slot, so it holds the larger of both: highest ids 12 and 15
    // give 15.
    highest(204, 688, 0, values[1]);
    highest(201, 56, 4, values[1]);
    highest(65, 104, 4, values[2]);
    for (POSITION position = systems.GetHeadPosition(); position != nullptr;)
        values[3] = std::max(values[3], rb::ReadInt32(rb::ConstBytes{systems.GetNextRecord(position), kSysSize}, 64));
    highest(200, 112, 4, values[4]);
    std::uint8_t record[20] = {};
    for (int i = 0; i < 5; ++i)
        rb::WriteInt32(rb::Bytes{record, 20}, 4 * i, values[i]);
    header.AddRecord(159, 20, record, -1);
}

// Same scheme as record 159, for object ids from 200 to 499. An existing record 161 is kept.
void AddLastUsedIdExtensionRecord(CHdrList& header, const CObjDefList& objects)
{
    namespace rb = Vyk::RecordBytes;
    using namespace header_lookups_detail; // NOLINT
    if (header.HasRecords(161))
        return;
    std::int32_t values[5] = {};
    for (POSITION position = objects.GetHeadPosition(); position != nullptr;) {
        const int id = rb::ReadInt32(rb::ConstBytes{objects.GetNextRecord(position), 384}, 8);
        for (int range = 0; range < 3; ++range) {
            // One slot per hundred: range 0 covers 200 to 299, range 1 300 to 399, range 2 400 to
            // 499. Id 345 therefore counts in slot 1. The last two of the five slots stay 0.
            if (InRange(id, 200 + 100 * range, 299 + 100 * range))
                values[range] = std::max(values[range], id);
        }
    }
    std::uint8_t record[20] = {};
    for (int i = 0; i < 5; ++i)
        rb::WriteInt32(rb::Bytes{record, 20}, 4 * i, values[i]);
    header.AddRecord(161, 20, record, -1);
}

// Starts with 32 zero bytes and gathers no ids. A record already present keeps its values, so
// repeated calls change nothing.
void AddLastUsedIdExtension2Record(CHdrList& header)
{
    if (!header.HasRecords(271))
        header.AddRecord(271, 32, nullptr, -1);
}
