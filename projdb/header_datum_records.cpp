/*
 * Answers questions about datum, projection and GNSS system records that a CHdrList holds as raw
 * bytes, and renumbers the ids by which those records refer to each other. The lookups by id or
 * content go through Walk, whose callback either stops at a match or collects values over the
 * whole list, while the projection getters fetch single entries with GetEntry. Fields are read and
 * written by byte offset through size-limited views. Two numberings run side by side: datum ids
 * count from 1, and datum indexes are the id minus 1. Pointers handed out lead into the list's own
 * record data, so they end with the entry.
 */
#include "projdb/header_datum_records.h"

#include "core/time_conversions.h"
#include "projdb/datum_tests.h"
#include "projdb/record_bytes.h"
#include "projdb/record_catalogue.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>

namespace header_datum_detail {

namespace rb = Vyk::RecordBytes;

constexpr int kGnssPositionRecId = 258;
constexpr int kGnssQualityRecId = 130;
// Numbers below this get datum 1 without a lookup, and newly assigned numbers start here.
constexpr int kFirstOwnGnssSystem = 4;
constexpr int kSatelliteSystemType = 12;
// Fields of the 776-byte system definition.
constexpr int kSysDefTypeOffset = 28;
// Compared in this order with the int32 fields at 8, 12 and 16 of a position record.
constexpr int kSysDefKeyOffsets[3] = {68, 72, 76};
// Fields of RecIds 204 and 258 that hold a datum id minus 1.
constexpr int kDatumIndexOffsets[3] = {32, 36, 308};

rb::ConstBytes BytesOf(const sHdrEntry& entry)
{
    // A null pointer or negative Size gives an empty view, so the cast to size_t cannot turn -1
    // into a huge length.
    return {entry.pData, entry.pData == nullptr ? 0u : static_cast<std::size_t>(std::max(entry.Size, 0))};
}

rb::Bytes WritableBytesOf(const sHdrEntry& entry)
{
    // A const entry still gives writable bytes, because only the pointer is const and not the data
    // behind it.
    return {entry.pData, entry.pData == nullptr ? 0u : static_cast<std::size_t>(std::max(entry.Size, 0))};
}

std::int32_t IdOf(const sHdrEntry& entry, int offset = 0)
{
    return rb::ReadInt32(BytesOf(entry), offset);
}

// Calls `visit` with each entry of recId, in list order; stops when it
// answers true and returns that entry.
template <typename Visit>
sHdrEntry* Walk(const CHdrList& list, int recId, Visit visit)
{
    // The position is advanced after each visit, so a visitor must not remove entries. A visitor
    // that answers false throughout sees every entry of the kind, and its result is then in its
    // captures, not in the null returned here.
    POSITION position = nullptr;
    for (sHdrEntry* entry = list.GetFirstEntry(position); entry != nullptr; entry = list.GetNextEntry(position)) {
        if (entry->RecId == recId && visit(*entry))
            return entry;
    }
    return nullptr;
}

std::uint8_t* DataOf(const sHdrEntry* entry)
{
    return entry == nullptr ? nullptr : entry->pData;
}

sHdrEntry* FindPair(const CHdrList& list, int recId, int a, int b)
{
    // The order of a and b does not matter: asking for 3 and 1 finds a record holding 1 and 3. A
    // caller that needs the direction must read the fields at 0 and 4 of the record itself.
    return Walk(list, recId, [a, b](const sHdrEntry& entry) {
        const int first = IdOf(entry, 0);
        const int second = IdOf(entry, 4);
        return (first == a && second == b) || (first == b && second == a);
    });
}

void ReplaceField(const sHdrEntry& entry, int offset, int oldValue, int newValue)
{
    // A record too short for the field is left alone, which lets callers try offsets that shorter
    // records do not reach.
    if (rb::FieldFits(BytesOf(entry).size(), offset, 4) && IdOf(entry, offset) == oldValue)
        rb::WriteInt32(WritableBytesOf(entry), offset, newValue);
}

// The lowest of the ids met, or INT_MAX.
struct Lowest
{
    // INT_MAX doubles as "nothing met", so a record whose id is INT_MAX counts as not found.
    int id = INT_MAX;
    void Add(int candidate) { id = std::min(id, candidate); }
    bool Found() const { return id != INT_MAX; }
};

// Places of a projection kind's parameters: two 16-byte angles, three doubles.
struct ProjectionPlaces
{
    int recId;
    int angles[2];
    int doubles[3];
};

// The order is also the priority: GetProjectionSetup uses the first kind that has an entry. For
// kind 19 it takes the angles from 32 and 48 and the doubles from 64, 72 and 80.
constexpr ProjectionPlaces kProjectionKinds[] = {
    {18, {0, 16}, {32, 40, 48}}, {19, {32, 48}, {64, 72, 80}}, {20, {0, 16}, {80, 88, 96}},
    {21, {0, 16}, {48, 56, 64}}, {22, {0, 16}, {32, 40, 48}},  {237, {0, 16}, {32, 40, 48}},
};

// The key of a system definition's position records: its Key1 to Key3.
bool MatchesSystem(const sHdrEntry& position, rb::ConstBytes sysDef)
{
    for (int i = 0; i < 3; ++i) {
        if (IdOf(position, 8 + 4 * i) != rb::ReadInt32(sysDef, kSysDefKeyOffsets[i]))
            return false;
    }
    return true;
}

} // namespace header_datum_detail

const char* GetCoordinateTypeName(int type)
{
    // Types without a name, such as 3 or -1, give "Undefined", so the result is never null and can
    // go straight into a std::string.
    switch (type) {
    case 0: return "Geographic";
    case 1: return "Local Grid";
    case 2: return "ECEF X,Y,Z";
    case 9: return "Projection";
    default: return "Undefined";
    }
}

std::string CHdrList::GetCoordinateTypeText(int type, bool withSuffix)
{
    std::string text = GetCoordinateTypeName(type);
    if (withSuffix)
        text += " Coordinates";
    return text;
}

// ---------------------------------------------------------------------------
// Datums

std::uint8_t* CHdrList::FindDatum(int id) const
{
    using namespace header_datum_detail;
    // Ids count from 1. Without this test an id of 0 could match a record whose id field is 0.
    if (id <= 0)
        return nullptr;
    return DataOf(Walk(*this, kRecIdDatumEllipsoid, [id](const sHdrEntry& entry) { return IdOf(entry) == id; }));
}

bool CHdrList::HasDatumWithId1() const
{
    return FindDatum(1) != nullptr;
}

int CHdrList::GetSurveyDatumIndex() const
{
    // An index is the id minus 1, so datum 1 has index 0.
    return HasDatumWithId1() ? 0 : -1;
}

int CHdrList::GetNextDatumId() const
{
    using namespace header_datum_detail;
    // Starting from 0 gives a list without datums the id 1 and ignores negative ids. Gaps are not
    // filled: ids 1, 2 and 7 give 8.
    int largest = 0;
    Walk(*this, kRecIdDatumEllipsoid, [&largest](const sHdrEntry& entry) {
        largest = std::max(largest, IdOf(entry));
        return false;
    });
    // No id follows the largest int32.
    return largest == INT_MAX ? -1 : largest + 1;
}

std::string CHdrList::GetDatumName(int id) const
{
    using namespace header_datum_detail;
    // Walks for the entry instead of calling FindDatum, because the name reader needs the record
    // size as well as its data.
    const sHdrEntry* datum =
        id < 1 ? nullptr
               : Walk(*this, kRecIdDatumEllipsoid, [id](const sHdrEntry& entry) { return IdOf(entry) == id; });
    if (datum == nullptr)
        return "Survey Datum";
    // The leading :: is needed, as the member function of the same name hides the free one.
    std::string name = ::GetDatumName(BytesOf(*datum));
    // For a name of blanks alone the search gives npos, and npos + 1 wraps to 0, so the whole text
    // is erased and the result is empty.
    name.erase(name.find_last_not_of(' ') + 1);
    return name;
}

std::string CHdrList::GetDatumNameByIndex(int index) const
{
    // INT_MAX has no successor, so it is turned into id 0, which gives "Survey Datum". Index -1
    // reaches the same text through -1 + 1.
    return GetDatumName(index < INT_MAX ? index + 1 : 0);
}

int CHdrList::FindWgs84DatumId(bool fallback) const
{
    int id = 0;
    FindWgs84Datum(id, fallback);
    // Turns the id into an index: datum 3 gives 2. No datum leaves the id at 0 and gives -1.
    return id >= 1 ? id - 1 : -1;
}

bool CHdrList::FindWgs84Datum(int& id, bool fallback) const
{
    using namespace header_datum_detail;
    // Three grades are collected in one pass, and the choice is made only after the list has been
    // seen in full, so a better grade late in the list still wins.
    Lowest wgs84;
    Lowest grs80;
    Lowest namesDiffer;
    Walk(*this, kRecIdDatumEllipsoid, [&](const sHdrEntry& entry) {
        const rb::ConstBytes datum = BytesOf(entry);
        if (IsWgs84Datum(datum, 2) >= 4)
            wgs84.Add(IdOf(entry));
        else if (!wgs84.Found() && fallback) {
            // Reached only while no WGS84 datum has been met, since the lower grades are not used
            // once there is one. A result of exactly 3 goes into the weakest grade.
            const int grs = IsGrs80Datum(datum, 1);
            if (grs >= 4)
                grs80.Add(IdOf(entry));
            else if (grs == 3)
                namesDiffer.Add(IdOf(entry));
        }
        return false;
    });
    // Within a grade the lowest id wins, not the first in the list: WGS84 datums 5 and 2 give 2.
    // The id is written on failure too.
    id = wgs84.Found() ? wgs84.id : grs80.Found() ? grs80.id : namesDiffer.Found() ? namesDiffer.id : 0;
    return id > 0;
}

bool CHdrList::FindGrs80Datum(int& id, bool fallback) const
{
    using namespace header_datum_detail;
    Lowest strict;
    Lowest loose;
    Walk(*this, kRecIdDatumEllipsoid, [&](const sHdrEntry& entry) {
        // One record can count in both grades. The loose one decides only when no strict one was
        // met and the caller allows the fallback.
        if (IsGrs80NotItrfDatum(BytesOf(entry), true) >= 4)
            strict.Add(IdOf(entry));
        if (IsGrs80Datum(BytesOf(entry), 1) >= 4)
            loose.Add(IdOf(entry));
        return false;
    });
    id = strict.Found() ? strict.id : (fallback && loose.Found()) ? loose.id : 0;
    return id > 0;
}

bool CHdrList::FindItrfDatum(int& id, const char* name) const
{
    using namespace header_datum_detail;
    // Building a std::string from a null pointer is undefined, so a null name becomes an empty
    // one.
    const std::string realisation = name == nullptr ? std::string() : std::string(name);
    Lowest itrf;
    Walk(*this, kRecIdDatumEllipsoid, [&](const sHdrEntry& entry) {
        if (IsItrfDatum(BytesOf(entry), realisation) >= 4)
            itrf.Add(IdOf(entry));
        return false;
    });
    id = itrf.Found() ? itrf.id : 0;
    return id > 0;
}

std::uint8_t* CHdrList::FindMatchingDatum(Vyk::RecordBytes::ConstBytes datum) const
{
    using namespace header_datum_detail;
    if (datum.empty())
        return nullptr;
    // A full match ends the walk at once. Otherwise the last record with the same ellipsoid is
    // taken: if the second and fourth datums share it and none matches fully, the fourth is
    // returned.
    const sHdrEntry* lastSameEllipsoid = nullptr;
    const sHdrEntry* match = Walk(*this, kRecIdDatumEllipsoid, [&](const sHdrEntry& entry) {
        if (DatumRecordsMatch(BytesOf(entry), datum))
            return true;
        if (DatumEllipsoidsMatch(BytesOf(entry), datum))
            lastSameEllipsoid = &entry;
        return false;
    });
    return DataOf(match != nullptr ? match : lastSameEllipsoid);
}

std::uint8_t* CHdrList::FindDatumForGnssSystem(Vyk::RecordBytes::ConstBytes record) const
{
    using namespace header_datum_detail;
    if (record.empty())
        return nullptr;
    // Works as in FindMatchingDatum, with equal name words as the weaker test: the last such
    // record is used only when no datum matches the reference.
    const sHdrEntry* lastSameName = nullptr;
    const sHdrEntry* match = Walk(*this, kRecIdDatumEllipsoid, [&](const sHdrEntry& entry) {
        if (DatumMatchesReference(BytesOf(entry), record))
            return true;
        if (NameWordsMatch(BytesOf(entry), record))
            lastSameName = &entry;
        return false;
    });
    return DataOf(match != nullptr ? match : lastSameName);
}

// ---------------------------------------------------------------------------
// Datum pairs

bool CHdrList::HasDatumPair(int a, int b) const
{
    // Looks only at kRecIdDatumShift records. A pair held only as kRecIdDatumShiftTotals is
    // reported by HasDatumPair188 instead.
    return FindDatumPair206(a, b) != nullptr;
}

bool CHdrList::HasDatumPair188(int a, int b) const
{
    return FindDatumPair188(a, b) != nullptr;
}

std::uint8_t* CHdrList::FindDatumPair206(int a, int b) const
{
    return header_datum_detail::DataOf(header_datum_detail::FindPair(*this, kRecIdDatumShift, a, b));
}

std::uint8_t* CHdrList::FindDatumPair188(int a, int b) const
{
    return header_datum_detail::DataOf(header_datum_detail::FindPair(*this, kRecIdDatumShiftTotals, a, b));
}

std::uint8_t* CHdrList::FindDatumPair246(int a, int b) const
{
    return header_datum_detail::DataOf(header_datum_detail::FindPair(*this, kRecIdDatumEpoch, a, b));
}

std::uint8_t* CHdrList::FindDatumPair247(int a, int b) const
{
    return header_datum_detail::DataOf(header_datum_detail::FindPair(*this, kRecIdDatumEpochPair, a, b));
}

// ---------------------------------------------------------------------------
// Renumbering

void CHdrList::ReplaceDatumId(int oldId, int newId)
{
    using namespace header_datum_detail;
    // The datum record and the fields that refer to it change in the same pass, so they stay in
    // step. newId should not be in use yet, because the two datums could not be told apart
    // afterwards; swapping 2 and 3 therefore takes three calls with a spare id.
    POSITION position = nullptr;
    for (const sHdrEntry* entry = GetFirstEntry(position); entry != nullptr; entry = GetNextEntry(position)) {
        switch (entry->RecId) {
        case kRecIdDatumEllipsoid: ReplaceField(*entry, 0, oldId, newId); break;
        case kRecIdGnssSystem: ReplaceField(*entry, 16, oldId, newId); break;
        case kRecIdDatumShiftTotals:
        case kRecIdDatumShift:
        case kRecIdDatumEpoch:
        case kRecIdDatumEpochPair:
            ReplaceField(*entry, 0, oldId, newId);
            ReplaceField(*entry, 4, oldId, newId);
            break;
        case kRecIdDgpsSource: ReplaceField(*entry, 20, oldId, newId); break;
        case kRecIdFixedNode:
        case kRecIdGnssPosition:
            // Index fields hold id - 1; ids without an index are not there.
            if (oldId == INT_MIN || newId == INT_MIN)
                break;
            // Renumbering datum 3 to 5 changes an index of 2 to 4. Each offset is checked against
            // the record size on its own.
            for (const int offset : kDatumIndexOffsets)
                ReplaceField(*entry, offset, oldId - 1, newId - 1);
            break;
        default: break;
        }
    }
}

bool CHdrList::RemapDatumIds(const std::vector<Vyk::RecordBytes::ConstBytes>& datums)
{
    using namespace header_datum_detail;
    // Maps ids as used by the given datums to ids of this list, with -1 for a datum that has no
    // match. Ids that stay the same are left out. The map is complete before any record changes,
    // so each field is translated once and chains such as 2 to 3 and 3 to 4 do not run together.
    std::map<int, int> mapping;
    for (const rb::ConstBytes datum : datums) {
        const int given = rb::ReadInt32(datum, 0);
        const std::uint8_t* match = FindMatchingDatum(datum);
        if (match == nullptr)
            mapping[given] = -1;
        else if (const int matched = rb::ReadInt32({match, 4}, 0); matched != given)
            mapping[given] = matched;
    }
    // Nothing to translate leaves the list untouched. A true result means that some id differed or
    // had no match, even if no record used it.
    if (mapping.empty())
        return false;

    const auto mapped = [&mapping](int id, int& to) {
        const auto it = mapping.find(id);
        if (it == mapping.end())
            return false;
        to = it->second;
        return true;
    };
    for (POSITION position = GetHeadPosition(); position != nullptr;) {
        const POSITION current = position;
        // GetNext moves the position on before the entry is handled, so removing the current node
        // does not disturb the loop.
        auto* entry = static_cast<sHdrEntry*>(GetNext(position));
        const rb::Bytes bytes = WritableBytesOf(*entry);
        int to = 0;
        if (entry->RecId == kRecIdGnssSystem && mapped(IdOf(*entry, 16), to)) {
            if (to == -1) {
                // A GNSS system whose datum has no match is dropped. RemoveAt only unlinks the
                // node, so the data and the entry are freed here, and neither the entry nor its
                // byte view may be used after that.
                RemoveAt(current);
                delete[] entry->pData;
                delete entry;
            } else if (to > 0)
                rb::WriteInt32(bytes, 16, to);
        } else if (entry->RecId == kRecIdDgpsSource && mapped(IdOf(*entry, 20), to))
            rb::WriteInt32(bytes, 20, to > 0 ? to : 1);
        else if (entry->RecId == kRecIdFixedNode || entry->RecId == kRecIdGnssPosition) {
            for (const int offset : kDatumIndexOffsets) {
                const int index = IdOf(*entry, offset);
                // The index becomes an id for the lookup and an index again for the write: with 3
                // mapped to 5, index 2 becomes 4. INT_MAX is skipped because adding 1 would
                // overflow. An id without a match gives index 0, which is datum 1.
                if (rb::FieldFits(bytes.size(), offset, 4) && index != INT_MAX && mapped(index + 1, to))
                    rb::WriteInt32(bytes, offset, to > 0 ? to - 1 : 0);
            }
        }
    }
    return true;
}

bool CHdrList::SetDatumEpochs(double epoch, int force)
{
    namespace rb = Vyk::RecordBytes;
    // Epochs are decimal years, and values below 1900 count as not set, both here and in the
    // stored field tested below.
    if (epoch < 1900.0)
        return false;
    // The changes are made in copies, so the list itself is not altered until ReplaceRecords is
    // called.
    CHdrSubList copies(kRecIdDatumEpochPair, *this, kDatumEpochRecordSize);
    bool changed = false;
    for (int i = 0; i < copies.GetCount(); ++i) {
        const rb::Bytes copy{copies.GetCopy(i), kDatumEpochRecordSize};
        // Only records with 2 at offset 8 take part. With force 0 a stored 0.0 is replaced, while
        // a stored 2010.0 is kept; any other force replaces both.
        if (rb::ReadInt32(copy, 8) == 2 && (force != 0 || rb::ReadDouble(copy, 32) < 1900.0)) {
            rb::WriteDouble(copy, 32, epoch);
            changed = true;
        }
    }
    if (changed)
        ReplaceRecords(copies, kRecIdDatumEpochPair, kDatumEpochRecordSize);
    return changed;
}

bool CHdrList::SetDatumEpochsToToday(int force)
{
    return SetDatumEpochs(CurrentDecimalYearAtNoon(), force);
}

// ---------------------------------------------------------------------------
// Projection

int CHdrList::GetProjectionType() const
{
    const sHdrEntry* entry = GetEntry(kRecIdProjection, 1);
    // -1 also covers a record too short for its int32, so a type of 0 can only come from a record
    // that holds it.
    if (entry == nullptr || entry->pData == nullptr || entry->Size < 4)
        return -1;
    return header_datum_detail::IdOf(*entry);
}

int CHdrList::GetLocalGridType() const
{
    const sHdrEntry* entry = GetEntry(kLocalGridRecId, 1);
    if (entry == nullptr || entry->pData == nullptr || entry->Size < 4)
        return -1;
    return header_datum_detail::IdOf(*entry);
}

bool CHdrList::GetProjectionSetup(std::uint8_t* projection, std::uint8_t* localGrid, std::uint8_t* parameters) const
{
    using namespace header_datum_detail;
    // The three buffers must have room for their full record sizes. Clearing them first means that
    // parts with no source record read as zero, also when the result is false.
    std::memset(projection, 0, kProjectionRecordSize);
    std::memset(localGrid, 0, kLocalGridRecordSize);
    std::memset(parameters, 0, kProjectionParameterSize);
    const rb::Bytes output{parameters, kProjectionParameterSize};
    // The local grid is optional and does not affect the result. The size limit keeps a longer
    // stored record from overrunning the caller's buffer.
    if (const sHdrEntry* grid = GetEntry(kLocalGridRecId, 1); grid != nullptr)
        rb::ReadBytes(BytesOf(*grid), 0, localGrid, std::min(grid->Size, kLocalGridRecordSize));
    const sHdrEntry* record = GetEntry(kRecIdProjection, 1);
    if (record == nullptr || record->pData == nullptr || record->Size <= 0)
        return false;
    rb::ReadBytes(BytesOf(*record), 0, projection, std::min(record->Size, kProjectionRecordSize));

    // This record already has the layout of the output, so it is copied as it stands, and it takes
    // precedence over the kinds in the table.
    if (const sHdrEntry* whole = GetEntry(kTransverseMercatorRecId, 1); whole != nullptr) {
        rb::ReadBytes(BytesOf(*whole), 0, parameters, std::min(whole->Size, kProjectionParameterSize));
        return true;
    }
    for (const ProjectionPlaces& kind : kProjectionKinds) {
        const sHdrEntry* entry = GetEntry(kind.recId, 1);
        if (entry == nullptr)
            continue;
        const rb::ConstBytes bytes = BytesOf(*entry);
        // The other kinds are rearranged into the common layout: angles at 4 and 20, doubles at
        // 40, 48 and 56. The bytes at 0 to 3 and 36 to 39 stay zero.
        rb::ReadBytes(bytes, kind.angles[0], output.data() + 4, 16);
        rb::ReadBytes(bytes, kind.angles[1], output.data() + 20, 16);
        for (int i = 0; i < 3; ++i)
            rb::WriteDouble(output, 40 + 8 * i, rb::ReadDouble(bytes, kind.doubles[i]));
        return true;
    }
    // The projection record exists but has no parameters: the projection and local grid buffers
    // are still filled.
    return false;
}

// ---------------------------------------------------------------------------
// GNSS systems

int CHdrList::GetDatumForGnssSystem(int number) const
{
    using namespace header_datum_detail;
    // Numbers below 4 belong to datum 1 by rule, whether or not the list has such a system or
    // datum.
    if (number < kFirstOwnGnssSystem)
        return 1;
    const sHdrEntry* system =
        Walk(*this, kRecIdGnssSystem, [number](const sHdrEntry& entry) { return IdOf(entry) == number; });
    return system == nullptr ? -1 : IdOf(*system, 16);
}

int CHdrList::GetGnssSystemForDatum(int datumId) const
{
    using namespace header_datum_detail;
    // A datum id below 1 gives 4 without a lookup. Datum 1 is searched for like the others and
    // gives -1 when no system record refers to it.
    if (datumId < 1)
        return kFirstOwnGnssSystem;
    const sHdrEntry* system =
        Walk(*this, kRecIdGnssSystem, [datumId](const sHdrEntry& entry) { return IdOf(entry, 16) == datumId; });
    return system == nullptr ? -1 : IdOf(*system);
}

int CHdrList::GetNextGnssSystemNumber() const
{
    using namespace header_datum_detail;
    int largest = INT_MIN;
    Walk(*this, kRecIdGnssSystem, [&largest](const sHdrEntry& entry) {
        largest = std::max(largest, IdOf(entry));
        return false;
    });
    if (largest == INT_MAX)
        return -1; // no number follows the largest int32
    // No systems, or only number 2, give 4; numbers 4 and 6 give 7.
    return largest < kFirstOwnGnssSystem ? kFirstOwnGnssSystem : largest + 1;
}

std::uint8_t* CHdrList::FindGnssSystemByDatum(int datumId) const
{
    using namespace header_datum_detail;
    return DataOf(
        Walk(*this, kRecIdGnssSystem, [datumId](const sHdrEntry& entry) { return IdOf(entry, 16) == datumId; }));
}

void CHdrList::FindGnssSystem(int number, int datumId, std::uint8_t*& byNumber, std::uint8_t*& byDatum) const
{
    using namespace header_datum_detail;
    // The walk ends at the record with the wanted number, so this holds the last record of the
    // datum met before that one. Without a record of that number the whole list is seen, and both
    // results are this record, or null.
    const sHdrEntry* lastOfDatum = nullptr;
    const sHdrEntry* found = Walk(*this, kRecIdGnssSystem, [&](const sHdrEntry& entry) {
        if (IdOf(entry) == number)
            return true;
        if (IdOf(entry, 16) == datumId)
            lastOfDatum = &entry;
        return false;
    });
    byNumber = DataOf(found != nullptr ? found : lastOfDatum);
    byDatum = DataOf(lastOfDatum);
}

void CHdrList::ReplaceGnssSystemId(int oldId, int newId)
{
    using namespace header_datum_detail;
    POSITION position = nullptr;
    for (const sHdrEntry* entry = GetFirstEntry(position); entry != nullptr; entry = GetNextEntry(position)) {
        // These three kinds hold the system number at 0, position records at 8. As with datum ids,
        // newId should be unused, or two systems merge under one number.
        if (entry->RecId == kRecIdGnssSystem || entry->RecId == kRecIdDgpsStation || entry->RecId == kGnssQualityRecId)
            ReplaceField(*entry, 0, oldId, newId);
        else if (entry->RecId == kGnssPositionRecId)
            ReplaceField(*entry, 8, oldId, newId);
    }
}

int CHdrList::GetGnssSystemNumber(Vyk::RecordBytes::ConstBytes sysDef) const
{
    using namespace header_datum_detail;
    if (sysDef.empty() || rb::ReadInt32(sysDef, kSysDefTypeOffset) != kSatelliteSystemType)
        return -1;
    // All three keys must agree. The number returned from offset 8 is the first of them, so the
    // walk in effect confirms that a position record exists for the system.
    const sHdrEntry* position =
        Walk(*this, kGnssPositionRecId, [sysDef](const sHdrEntry& entry) { return MatchesSystem(entry, sysDef); });
    return position == nullptr ? -1 : IdOf(*position, 8);
}

int CHdrList::GetGnssDatumId(Vyk::RecordBytes::ConstBytes sysDef) const
{
    using namespace header_datum_detail;
    const int number = GetGnssSystemNumber(sysDef);
    if (number < 0)
        return -1;
    // Unlike GetDatumForGnssSystem, numbers below 4 get no default datum here: without a system
    // record the answer is -1.
    const sHdrEntry* system =
        Walk(*this, kRecIdGnssSystem, [number](const sHdrEntry& entry) { return IdOf(entry) == number; });
    return system == nullptr ? -1 : IdOf(*system, 16);
}

std::uint8_t* CHdrList::GetGnssDatum(Vyk::RecordBytes::ConstBytes sysDef) const
{
    // The -1 for "not found" needs no test of its own, since FindDatum gives null for ids of 0 or
    // less.
    return FindDatum(GetGnssDatumId(sysDef));
}

int CHdrList::GetGnssDatumIndex(Vyk::RecordBytes::ConstBytes sysDef) const
{
    const int id = GetGnssDatumId(sysDef);
    // 0 stands both for datum 1 and for no datum found. Callers that must tell them apart need
    // GetGnssDatumId.
    return id > 0 ? id - 1 : 0;
}
