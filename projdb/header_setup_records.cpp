// Set-up header records: lookups by key and from system definitions, derived
// counters and summaries, node links, driver settings and meta data.
#include "projdb/blob_records.h"
#include "projdb/datum_tests.h"
#include "projdb/definition_records.h"
#include "projdb/header_list.h"
#include "projdb/header_setup_records.h"
#include "projdb/header_upgrade_support.h"
#include "projdb/record_catalogue.h"
#include "projdb/unit_types.h"

#include "platform/units/units.h"

#include <charconv>
#include <cstring>
#include <functional>

namespace header_setup_detail {

using namespace header_upgrade_support; // NOLINT: file-local detail namespace only

using Match = std::function<bool(rb::ConstBytes)>;

// Walks the header once in list order and returns the first hit, so with duplicate keys the
// earlier record wins. Entries without data are skipped before `match` runs, so a rule may read
// its record without testing for that. The result points at the entry in the list, not at a copy:
// writing through it changes the header.
sHdrEntry* FindWhere(const CHdrList& list, int recId, const Match& match)
{
    POSITION position = nullptr;
    for (sHdrEntry* entry = list.GetFirstEntry(position); entry != nullptr; entry = list.GetNextEntry(position)) {
        if (entry->RecId == recId && entry->pData != nullptr && match(BytesOf(*entry)))
            return entry;
    }
    return nullptr;
}

// Lets a failed search pass straight through as null, so the lookups below need no test of their
// own.
std::uint8_t* DataOf(const sHdrEntry* entry)
{
    return entry == nullptr ? nullptr : entry->pData;
}

std::uint8_t* FindAt(const CHdrList& list, int recId, int offset, int key)
{
    return DataOf(FindWhere(list, recId, [=](rb::ConstBytes r) { return rb::ReadInt32(r, offset) == key; }));
}

// Any negative id switches the comparison off, and the first record of that RecId with data is
// returned.
std::uint8_t* FindAtOrFirst(const CHdrList& list, int recId, int offset, int id)
{
    return DataOf(FindWhere(list, recId, [=](rb::ConstBytes r) { return id < 0 || rb::ReadInt32(r, offset) == id; }));
}

// 10000 becomes 0 and 20015 becomes 15, while 9999, 0 and negative numbers come back unchanged.
int Mod10000(int id)
{
    return id > 9999 ? id % 10000 : id;
}

// A system definition's fields (776 bytes).
constexpr std::size_t kSysDefSize = 776;
// The definition must be non-null and have 776 readable bytes; nothing is tested here, so callers
// test the pointer first.
int SysField(const std::uint8_t* sysDef, int offset)
{
    return rb::ReadInt32(rb::ConstBytes{sysDef, kSysDefSize}, offset);
}

// Needs a found entry. Either output may be null, and since callers come here only after a hit, a
// failed lookup leaves the caller's variables as they were.
void Report(const sHdrEntry* entry, int* eventOffset, int* eventId, int id)
{
    if (eventOffset != nullptr)
        *eventOffset = entry->EventOffset;
    if (eventId != nullptr)
        *eventId = id;
}

// The selector is the integer at 0; zero and negative values both give `otherwise`.
int SelectorEvent(const sHdrEntry* entry, int positive, int otherwise)
{
    return rb::ReadInt32(BytesOf(*entry), 0) > 0 ? positive : otherwise;
}

// Shared path of the lookups by system definition: the type at 28 must be one of `types`, then the
// first record of `recId` accepted by `match` is taken, and `event` works out the event id from
// that record. On a null result neither output is written.
std::uint8_t* SystemRecord(const CHdrList& list, const std::uint8_t* sysDef, std::initializer_list<int> types,
                           int recId, const Match& match, int* eventOffset, int* eventId,
                           const std::function<int(const sHdrEntry*)>& event)
{
    if (sysDef == nullptr)
        return nullptr;
    const int type = SysField(sysDef, 28);
    if (std::find(types.begin(), types.end(), type) == types.end())
        return nullptr;
    const sHdrEntry* entry = FindWhere(list, recId, match);
    if (entry == nullptr)
        return nullptr;
    // `event` reads the entry, so it may run only once the entry is known to exist.
    Report(entry, eventOffset, eventId, event(entry));
    return entry->pData;
}

// The event id of a USBL pair: 261 when a RecId 260 record of the pair (and
// third key, unless -1) has a positive selector.
int UsblPairEvent(const CHdrList& list, rb::ConstBytes record202, bool* found260)
{
    const int a = rb::ReadInt32(record202, 0);
    const int b = rb::ReadInt32(record202, 4);
    // The first RecId 260 record of the pair decides. If its selector is 0 the event is 86, even
    // when a later record of the same pair has a positive one.
    const sHdrEntry* usbl = FindWhere(list, 260, [=](rb::ConstBytes r) {
        return rb::ReadInt32(r, 4) == a && rb::ReadInt32(r, 8) == b;
    });
    // Tells whether a RecId 260 record exists whatever its selector, because the event id 86 alone
    // cannot tell "no such record" from "selector not positive".
    if (found260 != nullptr)
        *found260 = usbl != nullptr;
    return usbl != nullptr && rb::ReadInt32(BytesOf(*usbl), 0) > 0 ? 261 : 86;
}

} // namespace header_setup_detail

// A negative id asks for the first RecId 167 record. The next three lookups work the same way, but
// the pipe bundle has its id at 0 instead of 40.
std::uint8_t* CHdrList::FindStreamerRecord(int id) const
{
    return header_setup_detail::FindAtOrFirst(*this, 167, 40, id);
}
std::uint8_t* CHdrList::FindGunArrayRecord(int id) const
{
    return header_setup_detail::FindAtOrFirst(*this, 168, 40, id);
}
std::uint8_t* CHdrList::FindTowedBuoyRecord(int id) const
{
    return header_setup_detail::FindAtOrFirst(*this, 169, 40, id);
}
std::uint8_t* CHdrList::FindPipeBundle(int id) const
{
    return header_setup_detail::FindAtOrFirst(*this, 229, 0, id);
}
// Only the id asked for is reduced: 20015 looks for a record that holds 15 at 4, and a record that
// itself holds 20015 is not found.
std::uint8_t* CHdrList::FindNodeById(int id) const
{
    return header_setup_detail::FindAt(*this, 201, 4, header_setup_detail::Mod10000(id));
}

// Coordinates are compared as exact floats, so they must be the very values stored. One that was
// rounded or computed another way misses, and NaN matches nothing.
std::uint8_t* CHdrList::FindNodeAt(int objectId, float x, float y, float z) const
{
    namespace rb = Vyk::RecordBytes;
    return header_setup_detail::DataOf(header_setup_detail::FindWhere(*this, 201, [=](rb::ConstBytes r) {
        return rb::ReadInt32(r, 28) == objectId && rb::ReadFloat(r, 32) == x && rb::ReadFloat(r, 36) == y &&
               rb::ReadFloat(r, 40) == z;
    }));
}

std::uint8_t* CHdrList::FindObservationRecord(int key) const
{
    return header_setup_detail::FindAt(*this, 65, 4, key);
}
std::uint8_t* CHdrList::FindRecord68(int key) const
{
    return header_setup_detail::FindAt(*this, 68, 4, key);
}
// `objectDef` must have 384 readable bytes; the object id at 8 is the key.
std::uint8_t* CHdrList::FindObjectReference(const std::uint8_t* objectDef) const
{
    return objectDef == nullptr ? nullptr
                                : FindObjectReferenceById(Vyk::RecordBytes::ReadInt32({objectDef, 384}, 8));
}
std::uint8_t* CHdrList::FindObjectReferenceById(int id) const
{
    return header_setup_detail::FindAt(*this, 197, 0, id);
}
// Takes the same id at 8 of the 384-byte definition as the object reference lookup, but searches
// the RecId 213 records.
std::uint8_t* CHdrList::FindObjectRecord213(const std::uint8_t* objectDef) const
{
    return objectDef == nullptr ? nullptr
                                : header_setup_detail::FindAt(*this, 213, 0,
                                                              Vyk::RecordBytes::ReadInt32({objectDef, 384}, 8));
}
std::uint8_t* CHdrList::FindRecord241(int key) const
{
    return header_setup_detail::FindAt(*this, 241, 4, key);
}
std::uint8_t* CHdrList::FindPpsTimetag(int key) const
{
    return header_setup_detail::FindAt(*this, kRecIdPpsTimetag, 4, key);
}

// `key` is compared with the integer at 12 and `key2` with the one at 8. A `key2` of -1 accepts
// whatever is there, so the first record with `key` is returned.
std::uint8_t* CHdrList::FindAttRecord(int key, int key2) const
{
    namespace rb = Vyk::RecordBytes;
    return header_setup_detail::DataOf(header_setup_detail::FindWhere(*this, 244, [=](rb::ConstBytes r) {
        return rb::ReadInt32(r, 12) == key && (key2 == -1 || rb::ReadInt32(r, 8) == key2);
    }));
}
// Same key places and same meaning of -1 as for RecId 244, applied to RecId 245.
std::uint8_t* CHdrList::FindHarmonicsAttRecord(int key, int key2) const
{
    namespace rb = Vyk::RecordBytes;
    return header_setup_detail::DataOf(header_setup_detail::FindWhere(*this, 245, [=](rb::ConstBytes r) {
        return rb::ReadInt32(r, 12) == key && (key2 == -1 || rb::ReadInt32(r, 8) == key2);
    }));
}
// The id is reduced before the comparison, so 10003 finds a record with 3 at 12. A `key` of -1
// leaves the integer at 16 out of the test.
std::uint8_t* CHdrList::FindGnssRecord(int id, int key) const
{
    namespace rb = Vyk::RecordBytes;
    const int reduced = header_setup_detail::Mod10000(id);
    return header_setup_detail::DataOf(
        header_setup_detail::FindWhere(*this, kRecIdGnssPosition, [=](rb::ConstBytes r) {
            return rb::ReadInt32(r, 12) == reduced && (key == -1 || rb::ReadInt32(r, 16) == key);
        }));
}
// Just -1 means "the first one" here; other negative keys are compared as ordinary values, unlike
// in the lookups that go through FindAtOrFirst.
std::uint8_t* CHdrList::FindDredging(int key) const
{
    namespace rb = Vyk::RecordBytes;
    return header_setup_detail::DataOf(header_setup_detail::FindWhere(
        *this, 207, [=](rb::ConstBytes r) { return key == -1 || rb::ReadInt32(r, 0) == key; }));
}
std::uint8_t* CHdrList::GetFirstDredging() const
{
    return header_setup_detail::FindAtOrFirst(*this, 207, 0, -1);
}
// Picks the record with the largest integer at 44. On a tie the earlier record stays, because a
// later one must be strictly greater.
std::uint8_t* CHdrList::GetTopDredging() const
{
    namespace rb = Vyk::RecordBytes;
    std::uint8_t* top = nullptr;
    int best = 0;
    for (const sHdrEntry* entry : header_upgrade_support::EntriesOf(*this, 207)) {
        const int value = rb::ReadInt32(header_upgrade_support::BytesOf(*entry), 44);
        // The null test admits the first record whatever its value. Without it `best`, starting at
        // 0, would shut out records with negative values: for -5 and -2 the result is the one with
        // -2.
        if (top == nullptr || value > best) {
            top = entry->pData;
            best = value;
        }
    }
    return top;
}
// Both keys must match and there is no wildcard: -1 is compared like other numbers. Note the
// order, `key` at 8 and `key2` at 4.
std::uint8_t* CHdrList::FindDredgingRecord(int key, int key2) const
{
    namespace rb = Vyk::RecordBytes;
    return header_setup_detail::DataOf(header_setup_detail::FindWhere(*this, 217, [=](rb::ConstBytes r) {
        return rb::ReadInt32(r, 8) == key && rb::ReadInt32(r, 4) == key2;
    }));
}

// Serves just the five RecIds tested below, which are looked up by the integer at 4. Another RecId
// gives null even if the header has such records, and `eventOffset` is written on a hit only.
std::uint8_t* CHdrList::FindRecordWithEvent(int recId, int key, int* eventOffset) const
{
    namespace rb = Vyk::RecordBytes;
    if (recId != 240 && recId != 243 && recId != 220 && recId != 262 && recId != 273)
        return nullptr;
    const sHdrEntry* entry =
        header_setup_detail::FindWhere(*this, recId, [=](rb::ConstBytes r) { return rb::ReadInt32(r, 4) == key; });
    if (entry != nullptr && eventOffset != nullptr)
        *eventOffset = entry->EventOffset;
    return header_setup_detail::DataOf(entry);
}

// As above, a fixed set of RecIds with the key at 4; a new RecId has to be added to the test
// before it can be found here.
std::uint8_t* CHdrList::FindKeyedRecord(int recId, int key) const
{
    if (recId != 208 && recId != 209 && recId != 225 && recId != 264 && recId != 231)
        return nullptr;
    return header_setup_detail::FindAt(*this, recId, 4, key);
}

// The old contents of `list` are dropped first, so it ends up empty when no RecId 210 record has
// `key` at 4.
void CHdrList::GetRecords210(int key, CHdrSubList& list) const
{
    namespace rb = Vyk::RecordBytes;
    list.Clear();
    CHdrSubList all(210, *this, 64);
    while (!all.IsEmpty()) {
        // Taking a copy off the list makes this loop its owner: it must either go on to `list` or
        // be deleted, or it would leak.
        auto* copy = static_cast<std::uint8_t*>(all.RemoveHead());
        if (rb::ReadInt32(rb::ConstBytes{copy, 64}, 4) == key)
            list.AddTail(copy);
        else
            delete[] copy;
    }
    // The list now holds 64-byte copies.
    if (list.GetCopySize() != 64 && !list.IsEmpty()) {
        CHdrSubList resized(list, 64);
        list.Clear();
        while (!resized.IsEmpty())
            list.AddTail(resized.RemoveHead());
    }
}

// The pair at 68 and 72 of the system definition is matched with the pair at 4 and 8 of the RecId
// 234 records.
std::uint8_t* CHdrList::FindRawDataRecord(const std::uint8_t* sysDef) const
{
    namespace rb = Vyk::RecordBytes;
    if (sysDef == nullptr)
        return nullptr;
    const int a = header_setup_detail::SysField(sysDef, 68);
    const int b = header_setup_detail::SysField(sysDef, 72);
    return header_setup_detail::DataOf(header_setup_detail::FindWhere(
        *this, 234, [=](rb::ConstBytes r) { return rb::ReadInt32(r, 4) == a && rb::ReadInt32(r, 8) == b; }));
}

// Takes the pair from another record instead of a system definition. That record needs at least 12
// bytes, with the pair at 4 and 8, the same places as in RecId 234.
std::uint8_t* CHdrList::FindRawDataRecordOf(const std::uint8_t* record) const
{
    namespace rb = Vyk::RecordBytes;
    if (record == nullptr)
        return nullptr;
    const int a = rb::ReadInt32({record, 12}, 4);
    const int b = rb::ReadInt32({record, 12}, 8);
    return header_setup_detail::DataOf(header_setup_detail::FindWhere(
        *this, 234, [=](rb::ConstBytes r) { return rb::ReadInt32(r, 4) == a && rb::ReadInt32(r, 8) == b; }));
}

// Same 12-byte precondition and key places as the raw data lookup, but it searches RecId 219.
std::uint8_t* CHdrList::FindRecord219Of(const std::uint8_t* record) const
{
    namespace rb = Vyk::RecordBytes;
    if (record == nullptr)
        return nullptr;
    const int a = rb::ReadInt32({record, 12}, 4);
    const int b = rb::ReadInt32({record, 12}, 8);
    return header_setup_detail::DataOf(header_setup_detail::FindWhere(
        *this, 219, [=](rb::ConstBytes r) { return rb::ReadInt32(r, 4) == a && rb::ReadInt32(r, 8) == b; }));
}

// Overwrites the first 36 bytes of a record that is already there. Nothing is added when the three
// keys at 0, 4 and 8 are not found; the result is then false. `record` must have 36 readable
// bytes.
bool CHdrList::UpdateUsblRecord128(const std::uint8_t* record)
{
    namespace rb = Vyk::RecordBytes;
    if (record == nullptr)
        return false;
    const rb::ConstBytes given{record, 36};
    sHdrEntry* entry = header_setup_detail::FindWhere(*this, 128, [&](rb::ConstBytes r) {
        // The size test belongs to the match, so a shorter record with the same keys is passed
        // over and the copy below cannot run past the end of the stored data.
        return r.size() >= 36 && rb::ReadInt32(r, 0) == rb::ReadInt32(given, 0) &&
               rb::ReadInt32(r, 4) == rb::ReadInt32(given, 4) && rb::ReadInt32(r, 8) == rb::ReadInt32(given, 8);
    });
    if (entry == nullptr)
        return false;
    std::memcpy(entry->pData, record, 36);
    return true;
}

// Works like the RecId 128 update, with 72 bytes and the keys at 4, 8 and 12. The selector at 0 is
// not a key and is overwritten, so an update can change the event id the USBL lookups report, for
// instance from 86 to 261 when it goes from 0 to 1.
bool CHdrList::UpdateUsblRecord260(const std::uint8_t* record)
{
    namespace rb = Vyk::RecordBytes;
    if (record == nullptr)
        return false;
    const rb::ConstBytes given{record, 72};
    sHdrEntry* entry = header_setup_detail::FindWhere(*this, 260, [&](rb::ConstBytes r) {
        return r.size() >= 72 && rb::ReadInt32(r, 4) == rb::ReadInt32(given, 4) &&
               rb::ReadInt32(r, 8) == rb::ReadInt32(given, 8) && rb::ReadInt32(r, 12) == rb::ReadInt32(given, 12);
    });
    if (entry == nullptr)
        return false;
    std::memcpy(entry->pData, record, 72);
    return true;
}

// ---------------------------------------------------------------------------
// From a system definition

std::uint8_t* CHdrList::GetPositionRecord(const std::uint8_t* sysDef, int* eventOffset, int* eventId) const
{
    namespace rb = Vyk::RecordBytes;
    using namespace header_setup_detail; // NOLINT
    // SystemRecord makes the same test, but the three keys are read from the definition before it
    // is called.
    if (sysDef == nullptr)
        return nullptr;
    const int k1 = SysField(sysDef, 68), k2 = SysField(sysDef, 72), k3 = SysField(sysDef, 76);
    std::uint8_t* record = SystemRecord(
        *this, sysDef, {12}, kRecIdGnssPosition,
        [=](rb::ConstBytes r) {
            return rb::ReadInt32(r, 8) == k1 && rb::ReadInt32(r, 12) == k2 && rb::ReadInt32(r, 16) == k3;
        },
        eventOffset, eventId,
        [](const sHdrEntry* e) {
            // The sign selects the event: 2 gives 259, 0 gives 165 and -1 gives 98.
            const int selector = rb::ReadInt32(BytesOf(*e), 0);
            return selector > 0 ? 259 : selector < 0 ? 98 : 165;
        });
    // The lookup also writes: the system id at 64 of the definition is stored at 4 of the found
    // record. This works in a const method because the data hangs off the entry by pointer, but
    // callers should know that the header changes.
    if (record != nullptr)
        rb::WriteInt32(rb::Bytes{record, 8}, 4, SysField(sysDef, 64));
    return record;
}

// Returns the RecId on a hit and 0 on a miss, when `record` and the event outputs are left
// untouched. The system id is written into the record here too, since the search is
// GetPositionRecord's.
int CHdrList::FindPositionRecord(const std::uint8_t* sysDef, std::uint8_t** record, int* eventOffset,
                                 int* eventId) const
{
    std::uint8_t* found = GetPositionRecord(sysDef, eventOffset, eventId);
    if (found == nullptr)
        return 0;
    if (record != nullptr)
        *record = found;
    return kRecIdGnssPosition;
}

// Handles systems of type 2, whose set-up may be in a RecId 260 or a RecId 128 record. One walk
// tests both kinds, so whichever comes first in the header wins; RecId 260 has no priority. The
// result is the RecId found, or 0 with no output written.
int CHdrList::FindUsblRecord(const std::uint8_t* sysDef, std::uint8_t** record260, std::uint8_t** record128,
                             int* eventOffset, int* eventId) const
{
    namespace rb = Vyk::RecordBytes;
    using namespace header_setup_detail; // NOLINT
    if (sysDef == nullptr || SysField(sysDef, 28) != 2)
        return 0;
    const int k1 = SysField(sysDef, 68), k2 = SysField(sysDef, 72);
    POSITION position = nullptr;
    for (const sHdrEntry* entry = GetFirstEntry(position); entry != nullptr; entry = GetNextEntry(position)) {
        if (entry->pData == nullptr)
            continue;
        const rb::ConstBytes r = BytesOf(*entry);
        // The pair is at 4 and 8 here because the selector takes up offset 0; RecId 128 has no
        // selector in front, so its pair is at 0 and 4.
        if (entry->RecId == 260 && rb::ReadInt32(r, 4) == k1 && rb::ReadInt32(r, 8) == k2) {
            if (record260 != nullptr)
                *record260 = entry->pData;
            // The output of the other kind is set to null, so a caller can tell from the pointers
            // which record it got.
            if (record128 != nullptr)
                *record128 = nullptr;
            Report(entry, eventOffset, eventId, SelectorEvent(entry, 261, 86));
            return 260;
        }
        if (entry->RecId == 128 && rb::ReadInt32(r, 0) == k1 && rb::ReadInt32(r, 4) == k2) {
            if (record260 != nullptr)
                *record260 = nullptr;
            if (record128 != nullptr)
                *record128 = entry->pData;
            // Without a selector the event is fixed at 86, the same id a RecId 260 record gives
            // when its selector is not positive.
            Report(entry, eventOffset, eventId, 86);
            return 128;
        }
    }
    return 0;
}

// Passing null for the third record makes the search neither look for nor require a RecId 39
// record.
int CHdrList::FindUsblPair(const std::uint8_t* sysDef, std::uint8_t** record202, std::uint8_t** record195,
                           int* eventOffset, int* eventId) const
{
    return FindUsblTriple(sysDef, record202, record195, nullptr, eventOffset, eventId);
}

// Succeeds only if each wanted record of the pair exists; otherwise it returns 0 and writes no
// output. RecId 202 and 195 are needed even when their output pointers are null.
int CHdrList::FindUsblTriple(const std::uint8_t* sysDef, std::uint8_t** record202, std::uint8_t** record195,
                             std::uint8_t** record39, int* eventOffset, int* eventId) const
{
    namespace rb = Vyk::RecordBytes;
    using namespace header_setup_detail; // NOLINT
    if (sysDef == nullptr || SysField(sysDef, 28) != 2)
        return 0;
    const int k1 = SysField(sysDef, 68), k2 = SysField(sysDef, 72);
    const Match byKeys = [=](rb::ConstBytes r) { return rb::ReadInt32(r, 0) == k1 && rb::ReadInt32(r, 4) == k2; };
    const sHdrEntry* a = FindWhere(*this, 202, byKeys);
    const sHdrEntry* b = FindWhere(*this, 195, byKeys);
    // A null `record39` means "not wanted" and drops the third record from the condition below, so
    // a header without RecId 39 can still succeed.
    const sHdrEntry* c = record39 != nullptr ? FindWhere(*this, 39, byKeys) : nullptr;
    if (a == nullptr || b == nullptr || (record39 != nullptr && c == nullptr))
        return 0;
    // The later of the two in list order.
    const sHdrEntry* later = b;
    // Whichever of the two is met first makes the other one the later. With RecId 202 third and
    // RecId 195 seventh in the list, the event offset reported is that of RecId 195. The RecId 39
    // record plays no part in this.
    POSITION position = nullptr;
    for (const sHdrEntry* entry = GetFirstEntry(position); entry != nullptr; entry = GetNextEntry(position)) {
        if (entry == a) {
            later = b;
            break;
        }
        if (entry == b) {
            later = a;
            break;
        }
    }
    bool found260 = false;
    const int event = UsblPairEvent(*this, BytesOf(*a), &found260);
    if (record202 != nullptr)
        *record202 = a->pData;
    if (record195 != nullptr)
        *record195 = b->pData;
    if (record39 != nullptr)
        *record39 = c->pData;
    Report(later, eventOffset, eventId, event);
    // Depends on whether a RecId 260 record of the pair exists, not on the event: with a selector
    // of 0 the result is 260 while the event id is 86.
    return found260 ? 260 : 128;
}

// For systems of type 2. The event id does not come from the found record itself but from the
// RecId 260 record with the same pair, if there is one.
std::uint8_t* CHdrList::GetUsblRecord202(const std::uint8_t* sysDef, int* eventOffset, int* eventId) const
{
    namespace rb = Vyk::RecordBytes;
    using namespace header_setup_detail; // NOLINT
    if (sysDef == nullptr)
        return nullptr;
    const int k1 = SysField(sysDef, 68), k2 = SysField(sysDef, 72);
    return SystemRecord(
        *this, sysDef, {2}, 202, [=](rb::ConstBytes r) { return rb::ReadInt32(r, 0) == k1 && rb::ReadInt32(r, 4) == k2; },
        eventOffset, eventId, [this](const sHdrEntry* e) { return UsblPairEvent(*this, BytesOf(*e), nullptr); });
}

// Can share UsblPairEvent with the RecId 202 lookup because both kinds hold the pair at 0 and 4.
std::uint8_t* CHdrList::GetUsblRecord195(const std::uint8_t* sysDef, int* eventOffset, int* eventId) const
{
    namespace rb = Vyk::RecordBytes;
    using namespace header_setup_detail; // NOLINT
    if (sysDef == nullptr)
        return nullptr;
    const int k1 = SysField(sysDef, 68), k2 = SysField(sysDef, 72);
    return SystemRecord(
        *this, sysDef, {2}, 195, [=](rb::ConstBytes r) { return rb::ReadInt32(r, 0) == k1 && rb::ReadInt32(r, 4) == k2; },
        eventOffset, eventId, [this](const sHdrEntry* e) { return UsblPairEvent(*this, BytesOf(*e), nullptr); });
}

// For systems of type 3. The pair from 68 and 72 is matched at 4 and 8, and the selector at 0
// gives event 227 when positive, else 87.
std::uint8_t* CHdrList::GetAttitudeRecord(const std::uint8_t* sysDef, int* eventOffset, int* eventId) const
{
    namespace rb = Vyk::RecordBytes;
    using namespace header_setup_detail; // NOLINT
    if (sysDef == nullptr)
        return nullptr;
    const int k1 = SysField(sysDef, 68), k2 = SysField(sysDef, 72);
    return SystemRecord(
        *this, sysDef, {3}, 226, [=](rb::ConstBytes r) { return rb::ReadInt32(r, 4) == k1 && rb::ReadInt32(r, 8) == k2; },
        eventOffset, eventId, [](const sHdrEntry* e) { return SelectorEvent(e, 227, 87); });
}

// Accepts the two system types 1 and 35; the event is 222 for a positive selector, else 85.
std::uint8_t* CHdrList::GetEchosounderRecord(const std::uint8_t* sysDef, int* eventOffset, int* eventId) const
{
    namespace rb = Vyk::RecordBytes;
    using namespace header_setup_detail; // NOLINT
    if (sysDef == nullptr)
        return nullptr;
    const int k1 = SysField(sysDef, 68), k2 = SysField(sysDef, 72);
    return SystemRecord(
        *this, sysDef, {1, 35}, 219,
        [=](rb::ConstBytes r) { return rb::ReadInt32(r, 4) == k1 && rb::ReadInt32(r, 8) == k2; }, eventOffset, eventId,
        [](const sHdrEntry* e) { return SelectorEvent(e, 222, 85); });
}

// For systems of type 20, found by the system id at 64 rather than by the pair at 68 and 72. The
// selector at 0 is passed to GetDataRecordId, which chooses the event id.
std::uint8_t* CHdrList::GetMultibeamRecord(const std::uint8_t* sysDef, int* eventOffset, int* eventId) const
{
    namespace rb = Vyk::RecordBytes;
    using namespace header_setup_detail; // NOLINT
    if (sysDef == nullptr)
        return nullptr;
    const int id = SysField(sysDef, 64);
    return SystemRecord(
        *this, sysDef, {20}, 220, [=](rb::ConstBytes r) { return rb::ReadInt32(r, 4) == id; }, eventOffset, eventId,
        [](const sHdrEntry* e) { return GetDataRecordId(220, rb::ReadInt32(BytesOf(*e), 0)); });
}

// Same route as the multibeam lookup, for system type 26 and RecId 221.
std::uint8_t* CHdrList::GetMultitransducerRecord(const std::uint8_t* sysDef, int* eventOffset, int* eventId) const
{
    namespace rb = Vyk::RecordBytes;
    using namespace header_setup_detail; // NOLINT
    if (sysDef == nullptr)
        return nullptr;
    const int id = SysField(sysDef, 64);
    return SystemRecord(
        *this, sysDef, {26}, 221, [=](rb::ConstBytes r) { return rb::ReadInt32(r, 4) == id; }, eventOffset, eventId,
        [](const sHdrEntry* e) { return GetDataRecordId(221, rb::ReadInt32(BytesOf(*e), 0)); });
}

// For systems of type 27. The system id is at 0 of the RecId 173 record, where the other kinds
// have a selector, so the event id is the constant 175.
std::uint8_t* CHdrList::GetSideScanRecord(const std::uint8_t* sysDef, int* eventOffset, int* eventId) const
{
    namespace rb = Vyk::RecordBytes;
    using namespace header_setup_detail; // NOLINT
    if (sysDef == nullptr)
        return nullptr;
    const int id = SysField(sysDef, 64);
    return SystemRecord(
        *this, sysDef, {27}, 173, [=](rb::ConstBytes r) { return rb::ReadInt32(r, 0) == id; }, eventOffset, eventId,
        [](const sHdrEntry*) { return 175; });
}

// ---------------------------------------------------------------------------
// Geodetic blocks, PPS, sonar values

bool CHdrList::GetGnssGeodeticBlock(std::uint8_t* target, int id, int key) const
{
    namespace rb = Vyk::RecordBytes;
    using namespace header_setup_detail; // NOLINT
    if (target == nullptr)
        return false;
    // Cleared before the search, so after a failed lookup the caller has zeros and not an old
    // block. `target` must have room for 576 bytes.
    std::memset(target, 0, 576);
    const sHdrEntry* entry = nullptr;
    int offset = 32;
    // RecId 205 is consulted only when the header has no GNSS position record at all. If there are
    // some but none matches, the result is false without a second search.
    if (HasRecords(kRecIdGnssPosition)) {
        // The reduction applies to this branch alone: for id 10003 the GNSS position records are
        // searched for 3, the RecId 205 records for 10003.
        const int reduced = Mod10000(id);
        entry = FindWhere(*this, kRecIdGnssPosition, [=](rb::ConstBytes r) {
            return rb::ReadInt32(r, 12) == reduced && (key == -1 || rb::ReadInt32(r, 16) == key);
        });
    } else {
        // The block starts at 16 in RecId 205 and at 32 in the GNSS position record, so the offset
        // must change together with the RecId.
        offset = 16;
        entry = FindWhere(*this, 205, [=](rb::ConstBytes r) {
            return rb::ReadInt32(r, 4) == id && (key == -1 || rb::ReadInt32(r, 8) == key);
        });
    }
    return entry != nullptr && rb::ReadBytes(BytesOf(*entry), offset, target, 576);
}

// Needs a system of type 12 and a match of all three keys. Unlike GetGnssGeodeticBlock it does not
// turn to RecId 205, and unlike GetPositionRecord it leaves the record unchanged. A false result
// leaves zeros in a non-null `target`.
bool CHdrList::GetSystemGeodeticBlock(std::uint8_t* target, const std::uint8_t* sysDef) const
{
    namespace rb = Vyk::RecordBytes;
    if (target == nullptr)
        return false;
    std::memset(target, 0, 576);
    if (sysDef != nullptr && header_setup_detail::SysField(sysDef, 28) == 12) {
        const int k1 = header_setup_detail::SysField(sysDef, 68);
        const int k2 = header_setup_detail::SysField(sysDef, 72);
        const int k3 = header_setup_detail::SysField(sysDef, 76);
        const sHdrEntry* entry = header_setup_detail::FindWhere(*this, kRecIdGnssPosition, [=](rb::ConstBytes r) {
            return rb::ReadInt32(r, 8) == k1 && rb::ReadInt32(r, 12) == k2 && rb::ReadInt32(r, 16) == k3;
        });
        if (entry != nullptr)
            return rb::ReadBytes(header_upgrade_support::BytesOf(*entry), 32, target, 576);
    }
    return false;
}

// The two blocks lie back to back in the chart datum record: the first takes bytes 16 to 591, and
// 16 + 576 = 592 is where the second starts.
bool CHdrList::GetProjectGeodeticBlock(std::uint8_t* target, bool second) const
{
    if (target == nullptr)
        return false;
    std::memset(target, 0, 576);
    const sHdrEntry* entry = GetEntry(kRecIdChartDatum, 1);
    return entry != nullptr &&
           Vyk::RecordBytes::ReadBytes(header_upgrade_support::BytesOf(*entry), second ? 592 : 16, target, 576);
}

// Fills up to three buffers of 72, 80 and 80 bytes in one walk; a null buffer or flag is skipped.
// The flags are only ever set to true, so the caller must set them to false beforehand to
// recognise a miss.
void CHdrList::GetPpsRecords(int key, std::uint8_t* record241, std::uint8_t* timetag, std::uint8_t* pulse,
                             bool* found241, bool* foundTimetag, bool* foundPulse) const
{
    namespace rb = Vyk::RecordBytes;
    using header_upgrade_support::BytesOf;
    if (record241 != nullptr)
        std::memset(record241, 0, 72);
    if (timetag != nullptr)
        std::memset(timetag, 0, 80);
    if (pulse != nullptr)
        std::memset(pulse, 0, 80);
    const auto take = [](const sHdrEntry& entry, std::uint8_t* target, int size, bool* found) {
        if (target != nullptr)
            rb::ReadBytes(BytesOf(entry), 0, target, size);
        if (found != nullptr)
            *found = true;
    };
    POSITION position = nullptr;
    // The walk does not stop at a hit, so of several records with the same key the last one ends
    // up in the buffer, whereas the Find methods return the first.
    for (const sHdrEntry* entry = GetFirstEntry(position); entry != nullptr; entry = GetNextEntry(position)) {
        if (entry->pData == nullptr)
            continue;
        const rb::ConstBytes r = BytesOf(*entry);
        if (entry->RecId == 241 && rb::ReadInt32(r, 4) == key)
            take(*entry, record241, 72, found241);
        else if (entry->RecId == kRecIdPpsTimetag && rb::ReadInt32(r, 4) == key)
            take(*entry, timetag, 80, foundTimetag);
        else if (entry->RecId == kRecIdPpsPulse && rb::ReadInt32(r, 8) == key)
            take(*entry, pulse, 80, foundPulse);
    }
}

// Tries RecId 220, 221 and 173 in that order, and the first record of the system ends the search.
// If its flag is 0 the fallback is returned at once, even when a later kind has a value for the
// same system.
float CHdrList::GetSonarValue(int systemId, float fallback) const
{
    namespace rb = Vyk::RecordBytes;
    using header_setup_detail::FindWhere;
    using header_upgrade_support::BytesOf;
    if (const sHdrEntry* e = FindWhere(*this, 220, [=](rb::ConstBytes r) { return rb::ReadInt32(r, 4) == systemId; }))
        return rb::ReadInt32(BytesOf(*e), 76) != 0 ? rb::ReadFloat(BytesOf(*e), 80) : fallback;
    // The value is a double in this kind and is narrowed to float; the other two hold floats.
    if (const sHdrEntry* e = FindWhere(*this, 221, [=](rb::ConstBytes r) { return rb::ReadInt32(r, 4) == systemId; }))
        return rb::ReadInt32(BytesOf(*e), 68) != 0 ? static_cast<float>(rb::ReadDouble(BytesOf(*e), 72)) : fallback;
    if (const sHdrEntry* e = FindWhere(*this, 173, [=](rb::ConstBytes r) { return rb::ReadInt32(r, 0) == systemId; }))
        return rb::ReadInt32(BytesOf(*e), 8) != 0 ? rb::ReadFloat(BytesOf(*e), 12) : fallback;
    return fallback;
}

// ---------------------------------------------------------------------------
// Node links, driver settings, line name, meta data

bool CHdrList::IsNodeLinked(int node, int mode, const CHdrSubList* links) const
{
    namespace rb = Vyk::RecordBytes;
    // Link records are compared with the reduced number, so 10005 is looked up as 5.
    node = header_setup_detail::Mod10000(node);
    const auto linked = [=](rb::ConstBytes r) {
        // `mode` is a bit mask: 1 tests the node at 0, 2 the node at 4, 3 accepts either end, and
        // with neither bit set nothing matches.
        return ((mode & 1) != 0 && rb::ReadInt32(r, 0) == node) || ((mode & 2) != 0 && rb::ReadInt32(r, 4) == node);
    };
    // A given list replaces the header's RecId 230 records instead of adding to them; an empty one
    // therefore gives false.
    if (links != nullptr) {
        for (int i = 0; i < static_cast<int>(links->GetCount()); ++i) {
            if (linked(rb::ConstBytes{links->GetCopy(i), static_cast<std::size_t>(links->GetCopySize())}))
                return true;
        }
        return false;
    }
    return header_setup_detail::FindWhere(*this, 230, linked) != nullptr;
}

// `n` counts from 1 among the links that have the node at either end, and -1 asks for the first.
// With `n` 0 nothing is found, as the count is already 1 at the first hit. The node number is not
// reduced here, in contrast to IsNodeLinked.
std::uint8_t* CHdrList::FindNodeLink(int node, int n) const
{
    namespace rb = Vyk::RecordBytes;
    int seen = 0;
    for (const sHdrEntry* entry : header_upgrade_support::EntriesOf(*this, 230)) {
        const rb::ConstBytes r = header_upgrade_support::BytesOf(*entry);
        if (rb::ReadInt32(r, 0) != node && rb::ReadInt32(r, 4) != node)
            continue;
        if (n == -1 || ++seen == n)
            return entry->pData;
    }
    return nullptr;
}

// Returns the opposite end of the link FindNodeLink picks: for a link 5 to 8, node 5 gives 8 and
// node 8 gives 5. A link from a node to itself gives that node, and -1 means there is no such
// link.
int CHdrList::GetLinkedNode(int node, int n) const
{
    namespace rb = Vyk::RecordBytes;
    const std::uint8_t* link = FindNodeLink(node, n);
    if (link == nullptr)
        return -1;
    const int first = rb::ReadInt32({link, 8}, 0);
    return first == node ? rb::ReadInt32({link, 8}, 4) : first;
}

// The name takes the 60 bytes from 8 and the value runs from 68 to the end of the record. When a
// name occurs twice for a system, the later record overwrites the earlier one in the map.
std::map<std::string, std::string> CHdrList::GetDriverSettings(int systemId) const
{
    namespace rb = Vyk::RecordBytes;
    std::map<std::string, std::string> settings;
    for (const sHdrEntry* entry : header_upgrade_support::EntriesOf(*this, 256)) {
        const rb::ConstBytes r = header_upgrade_support::BytesOf(*entry);
        if (rb::ReadInt32(r, 0) == systemId)
            settings[rb::ReadText(r, 8, 60)] = rb::ReadText(r, 68, rb::kToRecordEnd);
    }
    return settings;
}

// Stops at the first record of that name, so for duplicates it can differ from GetDriverSettings:
// with values 1 and then 2 it returns 1, the map holds 2. An empty result may mean an empty value
// or no setting.
std::string CHdrList::GetDriverSetting(int systemId, const std::string& name) const
{
    namespace rb = Vyk::RecordBytes;
    for (const sHdrEntry* entry : header_upgrade_support::EntriesOf(*this, 256)) {
        const rb::ConstBytes r = header_upgrade_support::BytesOf(*entry);
        if (rb::ReadInt32(r, 0) == systemId && rb::ReadText(r, 8, 60) == name)
            return rb::ReadText(r, 68, rb::kToRecordEnd);
    }
    return {};
}

std::string CHdrList::GetLineName() const
{
    const sHdrEntry* entry = GetEntry(176, 1);
    return entry == nullptr ? std::string{}
                            : Vyk::RecordBytes::ReadText(header_upgrade_support::BytesOf(*entry), 0, 81);
}

// -1 stands for a missing record or one without data.
int CHdrList::GetLineNameNumber() const
{
    const sHdrEntry* entry = GetEntry(176, 1);
    return entry == nullptr || entry->pData == nullptr
               ? -1
               : Vyk::RecordBytes::ReadInt32(header_upgrade_support::BytesOf(*entry), 84);
}

// A header without a RecId 233 record reads as 0, the same as a flag that is not set.
int CHdrList::GetMetaDataFlag() const
{
    const sHdrEntry* entry = GetEntry(233, 1);
    return entry == nullptr ? 0 : Vyk::RecordBytes::ReadUInt8(header_upgrade_support::BytesOf(*entry), 1045);
}

// Does nothing when there is no RecId 233 record; none is created, so the flag then still reads 0.
void CHdrList::SetMetaDataFlag()
{
    if (const sHdrEntry* entry = GetEntry(233, 1); entry != nullptr)
        Vyk::RecordBytes::WriteUInt8(header_upgrade_support::BytesOf(*entry), 1045, 1);
}

// Reduces a dotted version text to its first two parts as a number: "7.2.13" gives 7.2. The parts
// are not compared separately, so "8.10.1" becomes 8.1. Text without a dot, or not starting with a
// number, gives 0.0.
double CHdrList::GetMetaDataVersion() const
{
    const sHdrEntry* entry = GetEntry(233, 1);
    if (entry == nullptr)
        return 0.0;
    // The length, 1045 - 608 = 437 bytes, ends the text just before the flag byte at 1045.
    const std::string text =
        Vyk::RecordBytes::ReadText(header_upgrade_support::BytesOf(*entry), 608, 1045 - 608);
    const auto dot = text.find('.');
    if (dot == std::string::npos)
        return 0.0;
    const auto second = text.find('.', dot + 1);
    // With one dot `second` is npos, and substr then takes the whole text.
    const std::string joined = text.substr(0, second);
    // from_chars reads the C locale's form whatever the process locale is.
    double value = 0.0;
    const char* begin = joined.data();
    const char* end = begin + joined.size();
    // from_chars accepts neither leading blanks nor a plus sign, so both are stepped over by hand.
    while (begin != end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    if (begin != end && *begin == '+')
        ++begin;
    // Parsing stops at the first character that does not belong to the number, so trailing text
    // such as in "7.2 beta" does no harm.
    const auto [next, error] = std::from_chars(begin, end, value);
    if (error != std::errc{} || next == begin)
        return 0.0;
    return value;
}

// ---------------------------------------------------------------------------
// Objects

void CHdrList::FillObjectDefinition(std::uint8_t* objectDef) const
{
    namespace rb = Vyk::RecordBytes;
    // The caller must supply 384 bytes with the object id already at 8, since the reference record
    // is looked up by it.
    if (objectDef == nullptr)
        return;
    const rb::Bytes def{objectDef, 384};
    // Must come first: the steps below replace some of the defaults it sets. It also has to leave
    // the id at 8 alone, because that is read afterwards.
    InitObjectDefinition(ObjDef{objectDef, kObjDefSize});
    if (const sHdrEntry* chart = GetEntry(kRecIdChartDatum, 1); chart != nullptr && chart->pData != nullptr) {
        const rb::ConstBytes c = header_upgrade_support::BytesOf(*chart);
        // Both numbers come from the second geodetic block of the chart datum record, which starts
        // at 592: they are at 8 and 280 within it.
        rb::WriteInt32(def, 224, PackHeightModelIds(rb::ReadInt32(c, 600), rb::ReadInt32(c, 872)));
    }
    // Without a reference record for the object, the defaults at 232, 240, 256 and 308 stay. The
    // value at 12 is a float and is widened to the double at 232.
    if (const std::uint8_t* reference = FindObjectReferenceById(rb::ReadInt32(def, 8)); reference != nullptr) {
        const rb::ConstBytes r{reference, 16};
        rb::WriteDouble(def, 232, rb::ReadFloat(r, 12));
        rb::WriteDouble(def, 240, 0.0);
        rb::WriteInt32(def, 256, 0);
        rb::WriteInt32(def, 308, rb::ReadInt32(r, 4));
    }
}

// Rebuilds the list with one new 384-byte definition per object record. The caller owns the arrays
// and must free them with delete[], or pass the list in again.
void CHdrList::ListObjects(CPtrList& list) const
{
    namespace rb = Vyk::RecordBytes;
    // Whatever is in the list on entry is freed as a byte array, so it must hold nothing but
    // arrays made with new[].
    while (!list.IsEmpty())
        delete[] static_cast<std::uint8_t*>(list.RemoveHead());
    const auto add = [&](const sHdrEntry& entry, int idOffset) {
        const rb::ConstBytes r = header_upgrade_support::BytesOf(entry);
        auto* def = new std::uint8_t[384]();
        const rb::Bytes d{def, 384};
        // Id and name go in before FillObjectDefinition, which needs the id to find the object's
        // reference record.
        rb::WriteInt32(d, 8, rb::ReadInt32(r, idOffset));
        header_upgrade_support::CopyText(d, 12, 36, r, 4, 35);
        FillObjectDefinition(def);
        list.AddTail(def);
    };
    // The list is grouped by RecId in this order, not in header order. These kinds have the object
    // id at 40; the RecId 229 records added afterwards have it at 0.
    for (const int recId : {166, 267, 167, 168, 169}) {
        for (const sHdrEntry* entry : header_upgrade_support::EntriesOf(*this, recId))
            add(*entry, 40);
    }
    for (const sHdrEntry* entry : header_upgrade_support::EntriesOf(*this, 229))
        add(*entry, 0);
}

// Looks first for points inside the object record and turns to a shape record with a blob only if
// there is no object record for the id. `points` is emptied at the start, so old points do not
// survive a false result.
bool CHdrList::GetObjectShape(int objectId, ShapePoints& points) const
{
    namespace rb = Vyk::RecordBytes;
    points.clear();
    if (const sHdrEntry* object = header_setup_detail::FindWhere(
            *this, kRecIdObject, [=](rb::ConstBytes r) { return rb::ReadInt32(r, 40) == objectId; });
        object != nullptr) {
        const rb::ConstBytes r = header_upgrade_support::BytesOf(*object);
        // The stored count is limited before it sizes the vector and drives the loop, so a damaged
        // value cannot ask for more than 1000 points.
        const int count = header_upgrade_support::ClampCount(rb::ReadInt32(r, 76), 1000);
        points.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            rb::ReadBytes(r, 80 + std::int64_t{i} * kShapePointSize, points[static_cast<std::size_t>(i)].data(),
                          kShapePointSize);
        // True even for a count of 0: an existing object record settles the matter, and the shape
        // record is not tried.
        return true;
    }
    const std::uint8_t* shape = FindShape(objectId, 1);
    if (shape == nullptr)
        return false;
    std::string key;
    std::vector<std::uint8_t> payload;
    ReadBlob(rb::ReadInt32({shape, kShapeRecordSize}, 8), key, payload);
    // The blob must carry the vessel shape key; a payload of another kind would be decoded as if
    // it were points.
    if (key != kVesselShapeBlobKey)
        return false;
    DecodeShapePayload(payload, points);
    return !points.empty();
}

// ---------------------------------------------------------------------------
// Derived records

namespace header_setup_detail {

// True when `nodeId` (positive) is the first RecId 201 node of that id and
// its owner is `objectId`.
bool NodeOwnedBy(const CHdrList& list, int nodeId, int objectId)
{
    // Turns away 0 and negative ids, which could otherwise match a node record that holds the same
    // number at 4.
    if (nodeId <= 0)
        return false;
    // FindNodeById reduces ids above 9999, so 10007 is checked against the owner of node 7.
    const std::uint8_t* node = list.FindNodeById(nodeId);
    return node != nullptr && rb::ReadInt32(rb::ConstBytes{node, 56}, 28) == objectId;
}

// Each call goes through the records of `recId` again, so the counter updates below make one such
// pass per term and per record updated.
int CountWhere(const CHdrList& list, int recId, const Match& match)
{
    int count = 0;
    for (const sHdrEntry* entry : EntriesOf(list, recId))
        count += match(BytesOf(*entry)) ? 1 : 0;
    return count;
}

} // namespace header_setup_detail

// Builds the 28-byte RecId 24 summary in a local buffer and then replaces the stored one. The
// integers at 0, 4, 8, 12 and 20 are worked out anew; those at 16 and 24 are carried over from an
// existing record.
void CHdrList::UpdateSummary()
{
    namespace rb = Vyk::RecordBytes;
    using namespace header_setup_detail; // NOLINT
    std::uint8_t summary[28] = {};
    const rb::Bytes s{summary, 28};
    // A record shorter than 28 bytes fills just the front and the rest stays 0. Without a record
    // the integer at 16 starts as 1.
    if (const sHdrEntry* entry = GetEntry(24, 1); entry != nullptr && entry->pData != nullptr)
        rb::ReadBytes(BytesOf(*entry), 0, summary, std::min(entry->Size, 28));
    else
        rb::WriteInt32(s, 16, 1);
    // Stays 0 when there is no survey unit record or its factor equals that of library unit 1. The
    // factor of unit 2 gives 1 and anything else 25. The doubles are compared exactly, so a
    // slightly different factor also ends up as 25.
    int unit = 0;
    if (const sHdrEntry* units = GetEntry(kRecIdSurveyUnit, 1); units != nullptr && units->pData != nullptr) {
        const double factor = rb::ReadDouble(BytesOf(*units), 40);
        if (factor != GetConvToMeters(1))
            unit = factor == GetConvToMeters(2) ? 1 : 25;
    }
    rb::WriteInt32(s, 20, unit);
    // Splits objects by the number at 40: 9 counts in the integer at 0, 10 in the one at 4. Every
    // object record falls into exactly one of the two groups.
    const auto small = [](rb::ConstBytes r) { return rb::ReadInt32(r, 40) <= 9; };
    const auto large = [](rb::ConstBytes r) { return rb::ReadInt32(r, 40) > 9; };
    rb::WriteInt32(s, 0, CountWhere(*this, kRecIdObject, small) + CountWhere(*this, kRecIdObjectHeader, small));
    rb::WriteInt32(s, 4, CountWhere(*this, kRecIdObject, large) + CountWhere(*this, kRecIdObjectHeader, large));
    rb::WriteInt32(s, 8, CountWhere(*this, 201, [](rb::ConstBytes r) {
                             // Nodes count when their owner is from 10 to 99, so owners 9 and 100
                             // are both left out. Fixed nodes are added without regard to an
                             // owner.
                             const int owner = rb::ReadInt32(r, 28);
                             return owner >= 10 && owner <= 99;
                         }) + CountRecords(kRecIdFixedNode));
    rb::WriteInt32(s, 12, CountRecords(kRecIdDatumEllipsoid));
    CHdrSubList empty;
    CHdrSubList one(empty, 28);
    // The list holds arrays made with new[], so the local buffer cannot be handed over and is
    // copied first.
    auto* copy = new std::uint8_t[28];
    std::memcpy(copy, summary, 28);
    one.AddTail(copy);
    ReplaceRecords(one, 24, 28);
}

// Recounts the integers at 44 to 72 of each object record from the other header records. Old
// counts are not used, so it can be repeated, but it has to run again after records are added,
// removed or given another owner.
void CHdrList::UpdateObjectCounters()
{
    namespace rb = Vyk::RecordBytes;
    using namespace header_setup_detail; // NOLINT
    const auto update = [this](rb::Bytes r) {
        const int n = rb::ReadInt32(r, 40);
        const auto owner44 = [n](rb::ConstBytes x) { return rb::ReadInt32(x, 44) == n; };
        const auto at4 = [n](rb::ConstBytes x) { return rb::ReadInt32(x, 4) == n; };
        rb::WriteInt32(r, 44, CountWhere(*this, 167, owner44));
        rb::WriteInt32(r, 48, CountWhere(*this, 168, owner44));
        rb::WriteInt32(r, 52, CountWhere(*this, 169, owner44));
        // Adds three kinds that name their owner differently: RecId 219 holds the object number at
        // 4, RecId 221 at 8, while RecId 220 holds a node number at 32 whose owner must be looked
        // up.
        rb::WriteInt32(r, 56,
                       CountWhere(*this, 219, at4) +
                           CountWhere(*this, 220,
                                      [&](rb::ConstBytes x) { return NodeOwnedBy(*this, rb::ReadInt32(x, 32), n); }) +
                           CountWhere(*this, 221, [n](rb::ConstBytes x) { return rb::ReadInt32(x, 8) == n; }));
        rb::WriteInt32(r, 60, CountWhere(*this, 226, at4));
        rb::WriteInt32(r, 64, CountWhere(*this, 202, [n](rb::ConstBytes x) { return rb::ReadInt32(x, 0) == n; }));
        // Adds the GNSS position records with this owner at 20 and the observations with 20 at 0
        // whose node at 28 belongs to the object.
        rb::WriteInt32(r, 68,
                       CountWhere(*this, kRecIdGnssPosition, [n](rb::ConstBytes x) { return rb::ReadInt32(x, 20) == n; }) +
                           CountWhere(*this, 65, [&](rb::ConstBytes x) {
                               return rb::ReadInt32(x, 0) == 20 && NodeOwnedBy(*this, rb::ReadInt32(x, 28), n);
                           }));
        rb::WriteInt32(r, 72, CountWhere(*this, 201, [n](rb::ConstBytes x) { return rb::ReadInt32(x, 28) == n; }));
    };
    // Updating while walking is possible because just bytes inside the records change; no entry is
    // added or removed.
    for (const int recId : {kRecIdObject, kRecIdObjectHeader}) {
        for (const sHdrEntry* entry : EntriesOf(*this, recId))
            update(BytesOf(*entry));
    }
}

// Does for RecId 168 records what UpdateObjectCounters does for objects, but the layout differs:
// the integer at 48 counts RecId 169 records here and RecId 168 records there, so offsets must not
// be carried over from one to the other.
void CHdrList::UpdateGunArrayCounters()
{
    namespace rb = Vyk::RecordBytes;
    using namespace header_setup_detail; // NOLINT
    for (const sHdrEntry* entry : EntriesOf(*this, 168)) {
        const rb::Bytes r = BytesOf(*entry);
        const int n = rb::ReadInt32(r, 40);
        rb::WriteInt32(r, 48, CountWhere(*this, 169, [n](rb::ConstBytes x) { return rb::ReadInt32(x, 44) == n; }));
        // The same sum as at 68 of an object record, with the number at 40 of this record as the
        // owner.
        rb::WriteInt32(r, 52,
                       CountWhere(*this, kRecIdGnssPosition, [n](rb::ConstBytes x) { return rb::ReadInt32(x, 20) == n; }) +
                           CountWhere(*this, 65, [&](rb::ConstBytes x) {
                               return rb::ReadInt32(x, 0) == 20 && NodeOwnedBy(*this, rb::ReadInt32(x, 28), n);
                           }));
        rb::WriteInt32(r, 56, CountWhere(*this, 201, [n](rb::ConstBytes x) { return rb::ReadInt32(x, 28) == n; }));
        rb::WriteInt32(r, 60, CountWhere(*this, 57, [n](rb::ConstBytes x) { return rb::ReadInt32(x, 4) == n; }));
    }
}

void CHdrList::UpdateRecords140()
{
    namespace rb = Vyk::RecordBytes;
    using namespace header_setup_detail; // NOLINT
    // With neither kind present there is nothing to fetch, so the records are just reset and the
    // search for observations is skipped.
    const bool sources = HasRecords(141) || HasRecords(kRecIdFixedNode);
    for (const sHdrEntry* entry : EntriesOf(*this, 140)) {
        const rb::Bytes r = BytesOf(*entry);
        const int n = rb::ReadInt32(r, 0);
        // The three fields are cleared before the lookups, so a record whose observation or source
        // has disappeared does not keep its former values.
        rb::WriteFloat(r, 16, 0.0f);
        rb::WriteInt32(r, 32, 0);
        rb::WriteInt32(r, 36, 0);
        if (!sources)
            continue;
        // The observation is the link to both sources: it must have 1 at 0 and this record's
        // number at 44. Its integer at 28 then leads to the fixed node and the one at 32 to the
        // RecId 141 record.
        const sHdrEntry* observation = FindWhere(
            *this, 65, [n](rb::ConstBytes x) { return rb::ReadInt32(x, 0) == 1 && rb::ReadInt32(x, 44) == n; });
        if (observation == nullptr)
            continue;
        const rb::ConstBytes o = BytesOf(*observation);
        if (const sHdrEntry* fixed = FindWhere(*this, kRecIdFixedNode,
                                               [&](rb::ConstBytes x) { return rb::ReadInt32(x, 0) == rb::ReadInt32(o, 28); }))
            rb::WriteFloat(r, 16, static_cast<float>(rb::ReadDouble(BytesOf(*fixed), 672)));
        // Independent of the fixed node lookup: either one may fail and leave its fields at 0.
        // Records with 0 or less at 0 are passed over.
        if (const sHdrEntry* correction = FindWhere(*this, 141, [&](rb::ConstBytes x) {
                return rb::ReadInt32(x, 4) == rb::ReadInt32(o, 32) && rb::ReadInt32(x, 0) > 0;
            })) {
            CopyInt32(r, 32, BytesOf(*correction), 8);
            CopyInt32(r, 36, BytesOf(*correction), 12);
        }
    }
}

// The unit type must be converted first, because the name functions expect the library's own unit
// numbers.
std::string GetUnitText(int unitType, bool longForm)
{
    const int unit = LibraryUnitFromUnitType(unitType);
    return longForm ? GetUnitName(unit) : GetUnitShort(unit);
}

// Converts a 36-byte RecId 128 layout into the 72-byte RecId 260 layout. If either pointer is null
// nothing is written. The two buffers must not overlap, as the target is cleared before the old
// record is read.
void MakeUsblRecord(std::uint8_t* target, const std::uint8_t* oldRecord)
{
    namespace rb = Vyk::RecordBytes;
    using namespace header_upgrade_support; // NOLINT
    if (target == nullptr || oldRecord == nullptr)
        return;
    const rb::Bytes rec{target, 72};
    const rb::ConstBytes old{oldRecord, 36};
    // Leaves the selector at 0 as 0, for which the USBL lookups report event 86, the same as for a
    // RecId 128 record.
    rb::FillBytes(rec, 0, 0, 72);
    // Moves the three keys from 0, 4 and 8 to 4, 8 and 12, the places where UpdateUsblRecord260
    // compares them.
    CopyBytes(rec, 4, old, 0, 12);
    // Two texts of up to 10 characters, each in an 11-byte place: 12 + 11 = 23 in the old record
    // and 16 + 11 = 27 in the new one are where the second begins.
    CopyText(rec, 16, 11, old, 12, 10);
    CopyText(rec, 27, 11, old, 23, 10);
}
