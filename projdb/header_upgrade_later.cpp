// The later steps of the header-record upgrade (sensors, raw data, dredging,
// observations, datum pairs, projection) and the repairs the pass does not
// run.
#include "projdb/datum_tests.h"
#include "projdb/definition_texts.h"
#include "projdb/header_list.h"
#include "projdb/header_upgrade_support.h"
#include "projdb/height_model_ref.h"
#include "projdb/record_catalogue.h"
#include "projdb/system_defs.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace header_upgrade_later_detail {

using namespace header_upgrade_support; // NOLINT: file-local detail namespace only

using Copies = std::vector<std::vector<std::uint8_t>>;

rb::ConstBytes View(const std::vector<std::uint8_t>& copy)
{
    return {copy.data(), copy.size()};
}

int NodeIdAt(const CHdrList& list, rb::ConstBytes old, int objectOffset, int xOffset)
{
    const std::uint8_t* node = list.FindNodeAt(rb::ReadInt32(old, objectOffset), rb::ReadFloat(old, xOffset),
                                               rb::ReadFloat(old, xOffset + 4), rb::ReadFloat(old, xOffset + 8));
    return node == nullptr ? 0 : rb::ReadInt32(rb::ConstBytes{node, 56}, 4);
}

// Raw data and eventing: the old 4-byte identifier records become 88-byte
// records of the new id unless one with that identifier exists.
void UpgradeIdentifierRecords(CHdrList& list, int oldId, int newId)
{
    std::set<int> present;
    for (const sHdrEntry* entry : EntriesOf(list, newId)) {
        const rb::Bytes bytes = BytesOf(*entry);
        present.insert(rb::ReadInt32(bytes, 4));
        if (entry->EventOffset == -1 && rb::ReadInt32(bytes, 0) == 0)
            rb::WriteInt32(bytes, 0, 1);
    }
    for (const sHdrEntry* entry : EntriesOf(list, oldId)) {
        const int id = rb::ReadInt32(BytesOf(*entry), 0);
        if (present.count(id) != 0)
            continue;
        const rb::Bytes rec = AddNew(list, newId, 88, entry->EventOffset);
        rb::WriteInt32(rec, 0, entry->EventOffset == -1 ? 1 : 0);
        rb::WriteInt32(rec, 4, id);
    }
    RemoveAllOf(list, oldId);
}

// An angle of the Lambert record: degrees, minutes, seconds, hemisphere.
double LambertAngle(rb::ConstBytes lambert, int offset)
{
    double angle = rb::ReadInt32(lambert, offset) + rb::ReadInt32(lambert, offset + 4) / 60.0 +
                   rb::ReadFloat(lambert, offset + 8) / 3600.0;
    const auto hemisphere = static_cast<char>(rb::ReadUInt8(lambert, offset + 12));
    if (hemisphere == 's' || hemisphere == 'S')
        angle = -angle;
    return angle;
}

bool HoldsPair(rb::ConstBytes record, int a, int b)
{
    const int x = rb::ReadInt32(record, 0);
    const int y = rb::ReadInt32(record, 4);
    return (x == a && y == b) || (x == b && y == a);
}

// The largest identifier of the GNSS systems, at least 3, plus 1.
int NextGnssSystemId(const CHdrList& list)
{
    int largest = 3;
    for (const sHdrEntry* entry : EntriesOf(list, kRecIdGnssSystem))
        largest = std::max(largest, rb::ReadInt32(BytesOf(*entry), 0));
    return largest == std::numeric_limits<int>::max() ? largest : largest + 1;
}

} // namespace header_upgrade_later_detail

void CHdrList::UpgradeSinglebeams()
{
    using namespace header_upgrade_later_detail; // NOLINT
    bool hadEvents = false;
    for (const int oldId : {34, 183}) {
        const auto entries = EntriesOf(*this, oldId);
        hadEvents = hadEvents || AnyHasEvents(entries);
        for (const sHdrEntry* entry : entries) {
            const rb::ConstBytes old = BytesOf(*entry);
            const rb::Bytes rec = AddNew(*this, 219, 352, entry->EventOffset);
            CopyBytes(rec, 4, old, 0, 8);
            rb::WriteInt32(rec, 12, NodeIdAt(*this, old, 0, 8));
            CopyBytes(rec, 16, old, 20, 16);
            CopyText(rec, 32, 32, old, 40, 31);
            CopyInt32(rec, 92, old, 36);
            if (oldId == 183) {
                CopyText(rec, 64, 11, old, 72, 10);
                CopyBytes(rec, 76, old, 88, 16);
                CopyFloat(rec, 96, old, 84);
                CopyInt32(rec, 100, old, 104);
            }
        }
        RemoveAllOf(*this, oldId);
    }
    const auto entries190 = EntriesOf(*this, 190);
    hadEvents = hadEvents || AnyHasEvents(entries190);
    for (const sHdrEntry* entry : entries190) {
        const rb::ConstBytes old = BytesOf(*entry);
        const rb::Bytes rec = AddNew(*this, 219, 352, entry->EventOffset);
        CopyBytes(rec, 4, old, 0, 12);
        CopyBytes(rec, 16, old, 12, 16);
        CopyText(rec, 32, 32, old, 28, 31);
        CopyText(rec, 64, 11, old, 60, 10);
        CopyBytes(rec, 76, old, 72, 16);
        CopyInt32(rec, 92, old, 88);
        CopyFloat(rec, 96, old, 92);
        CopyBytes(rec, 100, old, 96, 8);
        CopyBytes(rec, 108, old, 104, 80);
    }
    RemoveAllOf(*this, 190);
    MarkEventless(*this, 219, hadEvents, 1);
}

void CHdrList::UpgradePrhSensors()
{
    using namespace header_upgrade_later_detail; // NOLINT
    const Copies names = CopiesOf(*this, 41);
    const Copies values = CopiesOf(*this, 154);
    const auto applyPair = [&](rb::Bytes rec, bool keepValue) {
        const int a = rb::ReadInt32(rec, 4);
        const int b = rb::ReadInt32(rec, 8);
        for (const auto& name : names) {
            if (rb::ReadInt32(View(name), 0) == a && rb::ReadInt32(View(name), 4) == b)
                CopyText(rec, 105, 73, View(name), 8, 72);
        }
        const auto value = std::find_if(values.begin(), values.end(), [&](const std::vector<std::uint8_t>& v) {
            return rb::ReadInt32(View(v), 0) == a && rb::ReadInt32(View(v), 4) == b;
        });
        if (value != values.end())
            rb::WriteInt32(rec, 12, rb::ReadInt32(View(*value), 8));
        else if (!keepValue)
            rb::WriteInt32(rec, 12, 0);
    };
    const auto common = [&](const sHdrEntry& entry) {
        const rb::Bytes rec = AddNew(*this, 226, 312, entry.EventOffset);
        rb::WriteFloat(rec, 56, 20.0f);
        return rec;
    };
    bool hadEvents = false;
    const auto entries40 = EntriesOf(*this, 40);
    hadEvents = hadEvents || AnyHasEvents(entries40);
    for (const sHdrEntry* entry : entries40) {
        const rb::ConstBytes old = BytesOf(*entry);
        const rb::Bytes rec = common(*entry);
        CopyBytes(rec, 4, old, 0, 8);
        CopyBytes(rec, 16, old, 8, 8);
        CopyBytes(rec, 32, old, 20, 8);
        CopyBytes(rec, 40, old, 32, 16);
        CopyBytes(rec, 64, old, 48, 8);
        CopyText(rec, 72, 22, old, 68, 21);
        CopyBytes(rec, 196, old, 56, 12);
        applyPair(rec, false);
    }
    const auto entries196 = EntriesOf(*this, 196);
    hadEvents = hadEvents || AnyHasEvents(entries196);
    for (const sHdrEntry* entry : entries196) {
        const rb::ConstBytes old = BytesOf(*entry);
        const rb::Bytes rec = common(*entry);
        CopyBytes(rec, 4, old, 0, 12);
        CopyBytes(rec, 16, old, 12, 8);
        CopyBytes(rec, 32, old, 24, 8);
        CopyBytes(rec, 40, old, 32, 16);
        CopyBytes(rec, 64, old, 48, 8);
        CopyText(rec, 72, 22, old, 96, 21);
        CopyBytes(rec, 180, old, 56, 36);
        applyPair(rec, true);
    }
    for (const int id : {154, 41, 196, 40})
        RemoveAllOf(*this, id);
    const auto entries218 = EntriesOf(*this, 218);
    hadEvents = hadEvents || AnyHasEvents(entries218);
    for (const sHdrEntry* entry : entries218) {
        const rb::ConstBytes old = BytesOf(*entry);
        const rb::Bytes rec = common(*entry);
        CopyBytes(rec, 4, old, 0, 12);
        CopyBytes(rec, 16, old, 12, 8);
        CopyBytes(rec, 32, old, 24, 8);
        CopyBytes(rec, 40, old, 32, 16);
        CopyBytes(rec, 64, old, 56, 8);
        CopyText(rec, 72, 22, old, 152, 21);
        CopyText(rec, 105, 73, old, 174, 72);
        CopyBytes(rec, 180, old, 64, 40);
    }
    RemoveAllOf(*this, 218);
    MarkEventless(*this, 226, hadEvents, 1);
}

void CHdrList::UpgradeMultibeams()
{
    using namespace header_upgrade_later_detail; // NOLINT
    bool hadEvents = false;
    for (const int oldId : {144, 191}) {
        const auto entries = EntriesOf(*this, oldId);
        hadEvents = hadEvents || AnyHasEvents(entries);
        for (const sHdrEntry* entry : entries) {
            const rb::ConstBytes old = BytesOf(*entry);
            const rb::Bytes rec = AddNew(*this, 220, 360, entry->EventOffset);
            CopyInt32(rec, 4, old, 0);
            rb::WriteInt16(rec, 8, rb::ReadInt16(old, 4));
            CopyBytes(rec, 28, old, 8, 12);
            CopyBytes(rec, 40, old, 20, 16);
            CopyBytes(rec, 56, old, 36, 8);
            CopyBytes(rec, 64, old, 44, 16);
            if (oldId == 144) {
                CopyFloat(rec, 80, old, 60);
                rb::WriteFloat(rec, 92, 180.0f);
                CopyBytes(rec, 100, old, 80, 16);
            } else {
                CopyBytes(rec, 80, old, 60, 16);
                CopyBytes(rec, 96, old, 76, 24);
                CopyBytes(rec, 120, old, 100, 80);
            }
        }
        RemoveAllOf(*this, oldId);
    }
    MarkEventless(*this, 220, hadEvents, 2);
}

void CHdrList::UpgradeMultitransducers()
{
    using namespace header_upgrade_later_detail; // NOLINT
    bool hadEvents = false;
    for (const int oldId : {170, 192}) {
        const auto entries = EntriesOf(*this, oldId);
        hadEvents = hadEvents || AnyHasEvents(entries);
        for (const sHdrEntry* entry : entries) {
            const rb::ConstBytes old = BytesOf(*entry);
            const rb::Bytes rec = AddNew(*this, 221, 336, entry->EventOffset);
            CopyBytes(rec, 4, old, 0, 12);
            CopyBytes(rec, 32, old, 16, 16);
            CopyDouble(rec, 48, old, 32);
            CopyBytes(rec, 56, old, 40, 16);
            CopyDouble(rec, 72, old, 56);
            CopyInt32(rec, 80, old, 64);
            if (oldId == 192) {
                CopyFloat(rec, 84, old, 68);
                CopyBytes(rec, 88, old, 72, 8);
                CopyBytes(rec, 96, old, 80, 80);
            }
        }
        RemoveAllOf(*this, oldId);
    }
    MarkEventless(*this, 221, hadEvents, 2);
}

void CHdrList::UpgradeRawDataRecords()
{
    header_upgrade_later_detail::UpgradeIdentifierRecords(*this, 157, 238);
}

void CHdrList::UpgradeEventingRecords()
{
    header_upgrade_later_detail::UpgradeIdentifierRecords(*this, 177, 254);
}

void CHdrList::UpgradeSubBottomRecords()
{
    using namespace header_upgrade_later_detail; // NOLINT
    std::set<int> present;
    for (const sHdrEntry* entry : EntriesOf(*this, 265))
        present.insert(rb::ReadInt32(BytesOf(*entry), 4));
    for (const sHdrEntry* entry : EntriesOf(*this, 257)) {
        const rb::ConstBytes old = BytesOf(*entry);
        const int id = rb::ReadInt32(old, 4);
        if (present.count(id) != 0)
            continue;
        const rb::Bytes rec = AddNew(*this, 265, 96, entry->EventOffset);
        rb::WriteInt32(rec, 0, 1);
        rb::WriteInt32(rec, 4, id);
        CopyInt32(rec, 8, old, 8);
        rb::WriteInt32(rec, 12, 1);
        const rb::Bytes second = AddNew(*this, 266, 24, -1);
        CopyInt32(second, 0, old, 12);
        rb::WriteInt32(second, 4, id);
    }
    RemoveAllOf(*this, 257);
}

void CHdrList::TogglePpsTimetags()
{
    using namespace header_upgrade_later_detail; // NOLINT
    for (const sHdrEntry* entry : EntriesOf(*this, kRecIdPpsTimetag)) {
        const rb::Bytes rec = BytesOf(*entry);
        if (rb::ReadInt32(rec, 0) != 0)
            continue;
        rb::WriteInt32(rec, 0, 1);
        rb::WriteInt32(rec, 16, rb::ReadInt32(rec, 16) == 0 ? 1 : 0);
    }
}

void CHdrList::UpgradeDredgingSystems()
{
    using namespace header_upgrade_later_detail; // NOLINT
    const auto referenceOf = [this](const std::uint8_t* node) -> std::uint8_t* {
        if (node == nullptr)
            return nullptr;
        const int object = rb::ReadInt32(rb::ConstBytes{node, 56}, 0);
        for (const sHdrEntry* entry : EntriesOf(*this, 197)) {
            if (rb::ReadInt32(BytesOf(*entry), 0) == object)
                return entry->pData;
        }
        return nullptr;
    };
    for (const sHdrEntry* dredging : EntriesOf(*this, 207)) {
        const rb::Bytes d = BytesOf(*dredging);
        if (rb::ReadInt32(d, 4) != 0)
            continue;
        rb::WriteInt32(d, 4, 1);
        const std::uint8_t* a = FindNodeById(rb::ReadInt32(d, 8));
        if (a == nullptr)
            continue;
        std::uint8_t* r1 = referenceOf(a);
        if (r1 != nullptr)
            rb::WriteInt32(rb::Bytes{r1, 104}, 4, 12);
        std::uint8_t* r2 = referenceOf(FindNodeById(rb::ReadInt32(d, 12)));
        if (r2 != nullptr)
            rb::WriteInt32(rb::Bytes{r2, 104}, 4, 12);
        const int system = rb::ReadInt32(d, 0);
        char name[40] = {};
        std::snprintf(name, sizeof(name), "Upgraded System %d", system);
        if (r1 == nullptr)
            continue;
        const int first = rb::ReadInt32(rb::ConstBytes{r1, 104}, 0);
        std::vector<sHdrEntry*> remembered;
        POSITION position = nullptr;
        for (sHdrEntry* entry = GetFirstEntry(position); entry != nullptr; entry = GetNextEntry(position)) {
            if ((entry->RecId != 208 && entry->RecId != 210) || entry->pData == nullptr)
                continue;
            const rb::Bytes rec = BytesOf(*entry);
            if (rb::ReadInt32(rec, 4) != system)
                continue;
            rb::WriteInt32(rec, 4, first);
            if (entry->RecId == 208)
                rb::WriteText(rec, 28, 32, std::string(name).substr(0, 31));
            if (r2 != nullptr)
                remembered.push_back(entry);
        }
        if (r2 == nullptr)
            continue;
        const int second = rb::ReadInt32(rb::ConstBytes{r2, 104}, 0);
        for (const sHdrEntry* entry : remembered) {
            const int size = entry->RecId == 208 ? 112 : 64;
            const rb::Bytes copy = AddNew(*this, entry->RecId, size, -1);
            CopyBytes(copy, 0, BytesOf(*entry), 0, size);
            rb::WriteInt32(copy, 4, second);
            if (entry->RecId == 208)
                rb::WriteText(copy, 28, 32, (std::string(name) + "(2)").substr(0, 31));
        }
    }
}

void CHdrList::UpgradeGnssHeights()
{
    using namespace header_upgrade_later_detail; // NOLINT
    const auto observations = EntriesOf(*this, 65);
    for (const sHdrEntry* entry : AllEntriesOf(*this, 65)) {
        if (entry->EventOffset != -1 && rb::ReadInt32(BytesOf(*entry), 0) == 60)
            return;
    }
    for (const sHdrEntry* observation : observations) {
        const rb::Bytes o = BytesOf(*observation);
        if (rb::ReadInt32(o, 0) != 60)
            continue;
        if (const std::uint8_t* node = FindNodeById(rb::ReadInt32(o, 32)); node != nullptr) {
            const rb::ConstBytes n{node, 56};
            const rb::Bytes rec = AddNew(*this, 78, 104, -1);
            CopyInt32(rec, 4, n, 0);
            CopyInt32(rec, 8, n, 4);
            CopyInt32(rec, 12, o, 44);
            CopyText(rec, 24, 58, n, 8, 16);
        }
        rb::WriteInt32(o, 0, 97);
        if (std::uint8_t* partner = FindRecord68(rb::ReadInt32(o, 4)); partner != nullptr)
            rb::WriteInt32(rb::Bytes{partner, 4}, 0, 97);
    }
}

void CHdrList::PropagateObservationKinds()
{
    using namespace header_upgrade_later_detail; // NOLINT
    for (const sHdrEntry* observation : EntriesOf(*this, 65)) {
        const rb::ConstBytes o = BytesOf(*observation);
        sHdrEntry* partner = nullptr;
        for (sHdrEntry* entry : EntriesOf(*this, 68)) {
            if (rb::ReadInt32(BytesOf(*entry), 4) == rb::ReadInt32(o, 4)) {
                partner = entry;
                break;
            }
        }
        if (partner == nullptr)
            continue;
        const rb::Bytes p = BytesOf(*partner);
        const int kind = rb::ReadInt32(o, 0);
        rb::WriteInt32(p, 0, kind);
        if (rb::ReadInt32(p, 24) == -1)
            rb::WriteInt32(p, 24, 25);
        if (rb::ReadUInt8(p, 62) == 255)
            rb::WriteUInt8(p, 62, 0);
        if (kind == 51 && rb::ReadUInt8(p, 62) == 0)
            rb::WriteUInt8(p, 62, 1);
    }
}

bool CHdrList::SetDatumPairDefaults()
{
    using namespace header_upgrade_later_detail; // NOLINT
    const auto pairs = EntriesOf(*this, kRecIdDatumShift);
    const int allPairs = CountRecords(kRecIdDatumShift);
    if (allPairs == 1 && pairs.size() == 1 && rb::ReadInt32(BytesOf(*pairs[0]), 20) == 0) {
        const rb::Bytes p = BytesOf(*pairs[0]);
        std::uint8_t* a = FindDatumPair246(rb::ReadInt32(p, 0), rb::ReadInt32(p, 4));
        std::uint8_t* b = FindDatumPair247(rb::ReadInt32(p, 0), rb::ReadInt32(p, 4));
        if (a == nullptr || b == nullptr)
            return false;
        const rb::ConstBytes bb{b, 40};
        const int kind = rb::ReadInt32(bb, 8);
        if ((kind != 1 && kind != 2) || !(rb::ReadDouble(bb, 16) >= 1900.0) ||
            !(rb::ReadDouble(bb, 24) >= 1900.0 || rb::ReadDouble(bb, 32) >= 1900.0))
            return false;
        const rb::Bytes ab{a, 88};
        rb::WriteInt32(p, 16, 60);
        rb::WriteInt32(p, 20, 20);
        rb::WriteInt32(ab, 20, 20);
        rb::WriteInt32(ab, 16, 60);
        return true;
    }
    if (allPairs == 0) {
        const auto datums = EntriesOf(*this, kRecIdDatumEllipsoid);
        if (datums.size() < 2)
            return false;
        const int d1 = rb::ReadInt32(BytesOf(*datums[0]), 0);
        const int d2 = rb::ReadInt32(BytesOf(*datums[1]), 0);
        for (const auto& [recId, size] : {std::pair{kRecIdDatumShift, 88}, std::pair{kRecIdDatumShiftTotals, 40},
                                          std::pair{kRecIdDatumEpoch, 88}, std::pair{kRecIdDatumEpochPair, 40}}) {
            const rb::Bytes rec = AddNew(*this, recId, size, -1);
            rb::WriteInt32(rec, 0, d1);
            rb::WriteInt32(rec, 4, d2);
        }
    }
    return false;
}

void CHdrList::CompleteDatumPairs()
{
    using namespace header_upgrade_later_detail; // NOLINT
    if (!HasRecords(kRecIdDatumShift)) {
        RemoveAllOf(*this, kRecIdDatumShiftTotals);
        RemoveAllOf(*this, kRecIdDatumEpoch);
        RemoveAllOf(*this, kRecIdDatumEpochPair);
        return;
    }
    CHdrSubList pairs(kRecIdDatumShift, *this, 88);
    CHdrSubList totals(kRecIdDatumShiftTotals, *this, 40);
    CHdrSubList epochs(kRecIdDatumEpoch, *this, 88);
    CHdrSubList epochPairs(kRecIdDatumEpochPair, *this, 40);
    const auto initialTotals = totals.GetCount();
    const auto initialEpochs = epochs.GetCount();
    const auto initialEpochPairs = epochPairs.GetCount();
    const auto appendCopy = [](CHdrSubList& list, const std::uint8_t* p, int size, int prefix) {
        auto* copy = new std::uint8_t[static_cast<std::size_t>(size)]();
        std::copy(p, p + prefix, copy);
        list.AddTail(copy);
    };
    for (int i = 0; i < static_cast<int>(pairs.GetCount()); ++i) {
        const std::uint8_t* p = pairs.GetCopy(i);
        const rb::ConstBytes pb{p, 88};
        const int a = rb::ReadInt32(pb, 0);
        const int b = rb::ReadInt32(pb, 4);
        bool hasTotals = false;
        for (const sHdrEntry* entry : EntriesOf(*this, kRecIdDatumShiftTotals))
            hasTotals = hasTotals || HoldsPair(BytesOf(*entry), a, b);
        if (!hasTotals)
            appendCopy(totals, p, 40, 8);
        if (FindDatumPair246(a, b) == nullptr)
            appendCopy(epochs, p, 88, 32);
        if (FindDatumPair247(a, b) == nullptr)
            appendCopy(epochPairs, p, 40, 8);
    }
    const auto replace = [this](const CHdrSubList& list, INT_PTR initial, int recId, int size) {
        if (list.GetCount() == initial)
            return;
        ReplaceRecords(list, recId, size);
    };
    replace(totals, initialTotals, kRecIdDatumShiftTotals, 40);
    replace(epochs, initialEpochs, kRecIdDatumEpoch, 88);
    replace(epochPairs, initialEpochPairs, kRecIdDatumEpochPair, 40);
}

void CHdrList::UpgradeProjectionRecords()
{
    using namespace header_upgrade_later_detail; // NOLINT
    const sHdrEntry* projection = GetEntry(kRecIdProjection, 1);
    if (projection == nullptr || projection->pData == nullptr)
        return;
    const int kind = rb::ReadInt32(BytesOf(*projection), 0);
    const auto convert = [this](int newId, int newSize, bool tangent) {
        const sHdrEntry* lambertEntry = GetEntry(kRecIdLambert, 1);
        if (lambertEntry == nullptr)
            return;
        const std::vector<std::uint8_t> lambert =
            lambertEntry->pData == nullptr ? std::vector<std::uint8_t>(88)
                                           : std::vector<std::uint8_t>(lambertEntry->pData,
                                                                       lambertEntry->pData + lambertEntry->Size);
        const rb::ConstBytes l = View(lambert);
        RemoveRecord(kRecIdLambert, 1);
        const rb::Bytes rec = AddNew(*this, newId, newSize, -1);
        CopyBytes(rec, 0, l, 32, 32);
        if (tangent) {
            rb::WriteDouble(rec, 32, LambertAngle(l, 0) * 1000.0);
            rb::WriteDouble(rec, 40, LambertAngle(l, 16));
            CopyBytes(rec, 48, l, 64, 16);
            CopyDouble(rec, 64, l, 80);
        } else {
            rb::WriteDouble(rec, 64, LambertAngle(l, 0));
            rb::WriteDouble(rec, 72, LambertAngle(l, 16));
            CopyBytes(rec, 80, l, 64, 16);
            CopyDouble(rec, 96, l, 80);
        }
    };
    if (kind == 13)
        convert(20, 104, false);
    if (kind == 12)
        convert(21, 72, true);
}

void CHdrList::UpgradeRecords129()
{
    using namespace header_upgrade_later_detail; // NOLINT
    CHdrSubList records(129, *this, 8);
    for (POSITION position = records.GetHeadPosition(); position != nullptr;) {
        const POSITION current = position;
        auto* copy = static_cast<std::uint8_t*>(records.GetNext(position));
        const rb::Bytes bytes{copy, 8};
        if (rb::ReadInt32(bytes, 4) != 33)
            continue;
        records.RemoveAt(current);
        rb::WriteInt32(bytes, 4, 1);
        records.AddTail(copy);
        ReplaceRecords(records, 129, 8);
        return;
    }
}

bool CHdrList::RepairGnssSystems()
{
    using namespace header_upgrade_later_detail; // NOLINT
    bool changed = false;
    const auto datums = EntriesOf(*this, kRecIdDatumEllipsoid);
    std::vector<sHdrEntry*> orphans;
    for (sHdrEntry* system : EntriesOf(*this, kRecIdGnssSystem)) {
        const rb::Bytes g = BytesOf(*system);
        const sHdrEntry* taken = nullptr;
        for (const sHdrEntry* datum : datums) {
            if (DatumMatchesReference(BytesOf(*datum), g)) {
                taken = datum;
                break;
            }
        }
        if (taken == nullptr) {
            for (const sHdrEntry* datum : datums) {
                if (NameWordsMatch(BytesOf(*datum), g))
                    taken = datum;
            }
        }
        if (taken == nullptr) {
            orphans.push_back(system);
            continue;
        }
        const int id = rb::ReadInt32(BytesOf(*taken), 0);
        if (rb::ReadInt32(g, 16) != id) {
            rb::WriteInt32(g, 16, id);
            changed = true;
        }
    }
    for (sHdrEntry* orphan : orphans) {
        for (POSITION position = GetHeadPosition(); position != nullptr;) {
            const POSITION current = position;
            if (GetNext(position) == orphan) {
                RemoveAt(current);
                delete[] orphan->pData;
                delete orphan;
                changed = true;
                break;
            }
        }
    }
    for (const sHdrEntry* datum : EntriesOf(*this, kRecIdDatumEllipsoid)) {
        const rb::ConstBytes d = BytesOf(*datum);
        const int id = rb::ReadInt32(d, 0);
        bool referred = false;
        for (const sHdrEntry* system : EntriesOf(*this, kRecIdGnssSystem))
            referred = referred || rb::ReadInt32(BytesOf(*system), 16) == id;
        if (referred)
            continue;
        const int next = NextGnssSystemId(*this);
        const rb::Bytes rec = AddNew(*this, kRecIdGnssSystem, 84, -1);
        rb::WriteInt32(rec, 0, next);
        CopyText(rec, 4, 9, d, 4, 8);
        rb::WriteInt32(rec, 16, id);
        changed = true;
    }
    return changed;
}

bool CHdrList::RepairGnssPositions(CSysDefList& systems)
{
    using namespace header_upgrade_later_detail; // NOLINT
    const int e = CountRecords(kRecIdDatumEllipsoid) - 1;
    if (e < 0)
        return false;
    bool changed = false;
    const auto setIfDiffers = [&changed](rb::Bytes rec, int offset, int value) {
        if (rb::ReadInt32(rec, offset) != value) {
            rb::WriteInt32(rec, offset, value);
            changed = true;
        }
    };
    for (const sHdrEntry* entry : EntriesOf(*this, kRecIdGnssPosition)) {
        const rb::Bytes q = BytesOf(*entry);
        const int systemId = systems.FindPositionSystemAt8(q);
        std::uint8_t* y = systemId >= 1 ? systems.FindSystem(systemId) : nullptr;
        if (y != nullptr && rb::ReadText(q, 632, 36).empty()) {
            const std::string name(static_cast<const char*>(GetSystemDefName(y)));
            if (!name.empty()) {
                rb::WriteText(q, 632, 36, name);
                changed = true;
            }
        }
        const sHdrEntry* g = nullptr;
        for (const sHdrEntry* system : EntriesOf(*this, kRecIdGnssSystem)) {
            if (rb::ReadInt32(BytesOf(*system), 0) == rb::ReadInt32(q, 8)) {
                g = system;
                break;
            }
        }
        if (g == nullptr) {
            for (const sHdrEntry* system : EntriesOf(*this, kRecIdGnssSystem)) {
                if (rb::ReadInt32(BytesOf(*system), 16) == 1)
                    g = system;
            }
        }
        if (rb::ReadInt32(q, 32) > e) {
            setIfDiffers(q, 32, 0);
            setIfDiffers(q, 8, g != nullptr ? rb::ReadInt32(BytesOf(*g), 0) : NextGnssSystemId(*this));
        } else if (g != nullptr) {
            setIfDiffers(q, 8, rb::ReadInt32(BytesOf(*g), 0));
        }
        if (y != nullptr)
            rb::WriteInt32(rb::Bytes{y, systems.GetRecordSize()}, 68, rb::ReadInt32(q, 8));
        if (rb::ReadInt32(q, 36) > e)
            setIfDiffers(q, 36, 0);
        if (rb::ReadInt32(q, 308) > e)
            setIfDiffers(q, 308, 0);
    }
    return changed;
}

bool CHdrList::RepairFixedNodeDatums()
{
    using namespace header_upgrade_later_detail; // NOLINT
    const int e = CountRecords(kRecIdDatumEllipsoid) - 1;
    if (e < 0)
        return false;
    bool changed = false;
    const sHdrEntry* chart = GetEntry(kRecIdChartDatum, 1);
    const bool hasChart = chart != nullptr && chart->pData != nullptr && chart->Size >= 592;
    for (const sHdrEntry* entry : EntriesOf(*this, kRecIdFixedNode)) {
        const rb::Bytes f = BytesOf(*entry);
        if (rb::ReadUInt8(f, 683) == 1) {
            // Without a chart datum record these blocks stay as they are.
            if (!hasChart || f.size() < 608)
                continue;
            const rb::ConstBytes source = BytesOf(*chart).subspan(16, 576);
            changed = changed || !HeightModelRefsEqual(f.subspan(32, 576), source);
            std::copy(source.begin(), source.end(), f.begin() + 32);
            continue;
        }
        for (const int offset : {32, 36, 308}) {
            if (rb::ReadInt32(f, offset) > e) {
                rb::WriteInt32(f, offset, 0);
                changed = true;
            }
        }
        if (rb::ReadInt32(f, 32) != 0 && (rb::ReadInt32(f, 24) == 1 || rb::ReadInt32(f, 24) == 9)) {
            rb::WriteInt32(f, 24, 0);
            rb::FillBytes(f, 640, 0, 16);
            changed = true;
        }
    }
    return changed;
}
