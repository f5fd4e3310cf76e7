// The header-record upgrade pass and its first steps: older record ids and
// layouts replaced by the current ones after a load with upgrade.
#include "projdb/datum_tests.h"
#include "projdb/definition_upkeep.h"
#include "projdb/header_list.h"
#include "projdb/header_setup_records.h"
#include "projdb/header_upgrade_support.h"
#include "projdb/height_model_ref.h"
#include "projdb/observation_type_defaults.h"
#include "projdb/record_catalogue.h"
#include "projdb/unit_types.h"

#include <cstring>
#include <map>

namespace header_upgrade_detail {

using namespace header_upgrade_support; // NOLINT: file-local detail namespace only

// Upper limit passed to ClampCount for the point count of the old outline records, so that a bad
// count in a loaded record does not set the copy length by itself.
constexpr int kOldObjectPoints = 100;
// Byte length of one height-model block. A chart datum record holds two of them back to back: 16 +
// 576 = 592 starts the second, and 592 + 576 = 1168 is where the next integer field follows.
constexpr int kGeodeticBlockSize = 576;

// Old object-like records (a header, a point count, up to 100 points) into
// their 1000-point successors.
void UpgradeOutlines(CHdrList& list, int oldId, int newId, int newSize, int countOffset, int pointsOffset)
{
    // The old records are removed only after the loop, because old is a view into the entry's own
    // data and must stay valid while the copy is made.
    for (const sHdrEntry* entry : EntriesOf(list, oldId)) {
        const rb::ConstBytes old = BytesOf(*entry);
        const rb::Bytes rec = AddNew(list, newId, newSize, -1);
        CopyInt32(rec, 0, old, 0);
        CopyText(rec, 4, 36, old, 4, 35);
        // The bytes between 40 and the count keep their offsets. Their number depends on the
        // record kind: 36 bytes when the count is at 76, 20 bytes when it is at 60.
        CopyBytes(rec, 40, old, 40, countOffset - 40);
        const int count = ClampCount(rb::ReadInt32(old, countOffset), kOldObjectPoints);
        rb::WriteInt32(rec, countOffset, count);
        // Only the points in use are copied, to the same offset as before. The larger record
        // merely has room for more points behind them. The product is widened to 64 bits before it
        // is passed on.
        CopyBytes(rec, pointsOffset, old, pointsOffset, std::int64_t{count} * kShapePointSize);
    }
    RemoveAllOf(list, oldId);
}

// View of one block inside a record. It checks no length itself, so the caller must make sure that
// offset + 576 lies within the record: new records are created large enough, and
// NormaliseGeodeticBlocks tests the size first.
rb::Bytes BlockAt(rb::Bytes record, std::size_t offset)
{
    return record.subspan(offset, kGeodeticBlockSize);
}

} // namespace header_upgrade_detail

// Runs the steps in a fixed order, since later steps work on records that earlier ones create.
// NormaliseGeodeticBlocks, for example, has to see the fixed nodes and chart datums built further
// up. With runEventlessSteps false, the object split, the RecId 128 conversion and the GNSS system
// conversion are left out.
bool CHdrList::UpgradeRecords(bool runEventlessSteps)
{
    UpgradeLineNames();
    UpgradeObjects();
    if (runEventlessSteps)
        SplitObjectShapes();
    UpgradeStreamers();
    UpgradeGunArrays();
    UpgradeTowedBuoys();
    UpgradeDatumShifts();
    UpgradeChartDatums();
    UpgradeRecord125();
    UpgradeReferencePoints();
    UpgradeSquatModels();
    UpgradeSoundVelocity();
    UpgradeFixedNodes();
    UpgradeVariableNodes();
    UpgradeDgpsSources();
    UpgradeUsblSystems();
    if (runEventlessSteps)
        UpgradeUsblRecords();
    UpgradeGnssRecords73(*this);
    UpgradeGnssRecordsTo205(*this);
    if (runEventlessSteps)
        RunGnssSystemConversion();
    // Tested after the GNSS conversions, so that only what they left behind counts. On false the
    // list stays partly upgraded: the steps above have already replaced records and nothing here
    // undoes them.
    if (HasUnsupportedGnssRecords())
        return false;
    UpgradeSinglebeams();
    UpgradePrhSensors();
    UpgradeMultibeams();
    UpgradeMultitransducers();
    UpgradeRawDataRecords();
    UpgradeEventingRecords();
    UpgradeSubBottomRecords();
    TogglePpsTimetags();
    UpgradeDredgingSystems();
    UpgradeGnssHeights();
    PropagateObservationKinds();
    FixDatumScales();
    SetDatumPairDefaults();
    CompleteDatumPairs();
    UpgradeProjectionRecords();
    NormaliseGeodeticBlocks();
    UpgradeRecords129();
    return true;
}

// The map keys are the record ids to look for. A non-zero count makes UpgradeRecords return false.
bool CHdrList::HasUnsupportedGnssRecords() const
{
    // Records whose conversion is not available stop the load.
    std::map<int, int> unconverted{{73, 0}, {205, 0}, {164, 0}, {181, 0}, {199, 0}};
    return CountListedRecords(unconverted) != 0;
}

int CHdrList::RunGnssSystemConversion()
{
    return UpgradeGnssRecordsTo258(*this);
}

// Sets the offset to -1 throughout the list. Other steps test for that value: UpgradeRecord125
// replaces its record only then, and UpgradeUsblRecords marks only such records.
void CHdrList::ClearEventOffsets()
{
    POSITION position = nullptr;
    for (sHdrEntry* entry = GetFirstEntry(position); entry != nullptr; entry = GetNextEntry(position))
        entry->EventOffset = -1;
}

void CHdrList::UpgradeLineNames()
{
    using namespace header_upgrade_detail; // NOLINT
    // The first text field grows to 81 bytes, which pushes the integer from 20 to 84 and the
    // second text from 24 to 88. That text is 32 bytes wide and ends the record at 120.
    for (const sHdrEntry* entry : EntriesOf(*this, 1)) {
        const rb::ConstBytes old = BytesOf(*entry);
        const rb::Bytes rec = AddNew(*this, 176, 120, -1);
        CopyText(rec, 0, 81, old, 0, 16);
        CopyInt32(rec, 84, old, 20);
        CopyText(rec, 88, 32, old, 24, 31);
    }
    RemoveAllOf(*this, 1);
}

void CHdrList::UpgradeObjects()
{
    // The record size is the points offset plus room for 1000 points of 28 bytes: 80 + 28000 =
    // 28080. The three methods below follow the same sum with their own offsets, and in all four
    // the count sits four bytes before the points.
    header_upgrade_detail::UpgradeOutlines(*this, 25, 166, 28080, 76, 80);
}

void CHdrList::UpgradeStreamers()
{
    header_upgrade_detail::UpgradeOutlines(*this, 26, 167, 28072, 68, 72);
}

void CHdrList::UpgradeGunArrays()
{
    header_upgrade_detail::UpgradeOutlines(*this, 27, 168, 28068, 64, 68);
}

void CHdrList::UpgradeTowedBuoys()
{
    header_upgrade_detail::UpgradeOutlines(*this, 28, 169, 28064, 60, 64);
}

void CHdrList::SplitObjectShapes()
{
    using namespace header_upgrade_detail; // NOLINT
    // Owned copies are needed here, because the records are removed before their contents are
    // read.
    const auto copies = CopiesOf(*this, kRecIdObject);
    RemoveAllOf(*this, kRecIdObject);
    for (const auto& copy : copies) {
        const rb::ConstBytes old{copy.data(), copy.size()};
        const rb::Bytes rec = AddNew(*this, kRecIdObjectHeader, 76, -1);
        CopyInt32(rec, 0, old, 0);
        CopyText(rec, 4, 36, old, 4, 35);
        CopyBytes(rec, 40, old, 40, 36);
        // The shape is keyed by the object's identifier (byte 40), the key
        // by which the object list and GetObjectShape look it up.
        const int count = ClampCount(rb::ReadInt32(old, 76), 1000);
        ShapePoints points(static_cast<std::size_t>(count));
        // Points lie one after another from byte 80, so with 28-byte points the one at index 2 is
        // read from 80 + 2 * 28 = 136.
        for (int i = 0; i < count; ++i)
            rb::ReadBytes(old, 80 + std::int64_t{i} * kShapePointSize, points[static_cast<std::size_t>(i)].data(),
                          kShapePointSize);
        StoreObjectShape(rb::ReadInt32(old, 40), points);
    }
}

void CHdrList::UpgradeDatumShifts()
{
    using namespace header_upgrade_detail; // NOLINT
    for (const sHdrEntry* entry : EntriesOf(*this, 14)) {
        const rb::ConstBytes old = BytesOf(*entry);
        const rb::Bytes rec = AddNew(*this, kRecIdDatumShift, 88, -1);
        CopyBytes(rec, 0, old, 0, 8);
        // One old word holds three values: bit 0, bits 1 to 7 and bits 8 to 15. A word of 0x0305
        // gives 1 at byte 8, 2 at byte 16 and 3 at byte 20. It is read unsigned so that the shifts
        // bring in zeros.
        const auto packed = rb::ReadUInt32(old, 8);
        rb::WriteInt32(rec, 8, static_cast<std::int32_t>(packed & 1u));
        rb::WriteInt32(rec, 16, static_cast<std::int32_t>((packed >> 1) & 0x7Fu));
        rb::WriteInt32(rec, 20, static_cast<std::int32_t>((packed >> 8) & 0xFFu));
        // The remaining 56 bytes move up by 16 to make room for the unpacked integers, and end
        // exactly at the record size of 88.
        CopyBytes(rec, 32, old, 16, 56);
    }
    RemoveAllOf(*this, 14);
}

// Brings five older layouts into one 1192-byte record with two height-model blocks, at 16 and 592.
// RecId 160 has a single code and value, three ids are described by a table, and RecId 203 already
// contains finished blocks.
void CHdrList::UpgradeChartDatums()
{
    using namespace header_upgrade_detail; // NOLINT
    struct Layout
    {
        int recId, type4, type8, offset1168, code1, value1, code2, value2, second2;
    };
    // Offsets in the old record; -1: the value is 0 (second values) or as
    // the RecId 160 rule says.
    static constexpr Layout kLayouts[] = {
        {179, 0, 4, 28, 8, 16, 24, 16, -1},
        {184, 0, 4, 40, 8, 16, 24, 32, -1},
        {198, 0, 4, 48, 8, 16, 28, 32, 40},
    };
    for (const sHdrEntry* entry : EntriesOf(*this, 160)) {
        const rb::ConstBytes old = BytesOf(*entry);
        const rb::Bytes rec = AddNew(*this, kRecIdChartDatum, 1192, -1);
        // RecId 160 supplies no value for this field, so it gets the fixed -999; the other layouts
        // copy theirs.
        rb::WriteInt32(rec, 8, -999);
        const int code = rb::ReadInt32(old, 0);
        const double value = rb::ReadDouble(old, 8);
        // Both blocks are built from the same code and value, as the old record has just one pair.
        InitHeightModelRefFromPacked(BlockAt(rec, 16), 0, code, value, 0.0);
        InitHeightModelRefFromPacked(BlockAt(rec, 592), 0, code, value, 0.0);
    }
    RemoveAllOf(*this, 160);
    // Reading the row for RecId 184: bytes 0 and 4 go to 4 and 8, byte 40 goes to 1168, the first
    // block uses code 8 and value 16, the second code 24 and value 32. In RecId 179 both blocks
    // share the value at 16 but have their own codes.
    for (const Layout& layout : kLayouts) {
        for (const sHdrEntry* entry : EntriesOf(*this, layout.recId)) {
            const rb::ConstBytes old = BytesOf(*entry);
            const rb::Bytes rec = AddNew(*this, kRecIdChartDatum, 1192, -1);
            CopyInt32(rec, 4, old, layout.type4);
            CopyInt32(rec, 8, old, layout.type8);
            CopyInt32(rec, 1168, old, layout.offset1168);
            InitHeightModelRefFromPacked(BlockAt(rec, 16), 0, rb::ReadInt32(old, layout.code1),
                                         rb::ReadDouble(old, layout.value1), 0.0);
            // Only RecId 198 has a second value, at byte 40. The -1 in the other rows must not be
            // used as an offset, hence the test that passes 0.0 instead.
            InitHeightModelRefFromPacked(BlockAt(rec, 592), 0, rb::ReadInt32(old, layout.code2),
                                         rb::ReadDouble(old, layout.value2),
                                         layout.second2 < 0 ? 0.0 : rb::ReadDouble(old, layout.second2));
        }
        RemoveAllOf(*this, layout.recId);
    }
    for (const sHdrEntry* entry : EntriesOf(*this, 203)) {
        const rb::ConstBytes old = BytesOf(*entry);
        const rb::Bytes rec = AddNew(*this, kRecIdChartDatum, 1192, -1);
        CopyInt32(rec, 4, old, 0);
        CopyInt32(rec, 8, old, 4);
        CopyInt32(rec, 1168, old, 1160);
        // The blocks are taken over as they are, 8 bytes further on: the first from 8 to 16, the
        // second from 584 to 592. NormaliseGeodeticBlocks processes them at the end of the pass.
        CopyBytes(rec, 16, old, 8, kGeodeticBlockSize);
        CopyBytes(rec, 592, old, 584, kGeodeticBlockSize);
    }
    RemoveAllOf(*this, 203);
}

// Only the first RecId 125 record decides. If it is absent, has no data or has an event offset
// other than -1, nothing changes. Otherwise a single 4-byte RecId 215 record replaces all of them,
// however many there were.
void CHdrList::UpgradeRecord125()
{
    const sHdrEntry* first = GetEntry(125, 1);
    if (first == nullptr || first->pData == nullptr || first->EventOffset != -1)
        return;
    AddRecord(215, 4, nullptr, -1);
    header_upgrade_support::RemoveAllOf(*this, 125);
}

void CHdrList::UpgradeReferencePoints()
{
    using namespace header_upgrade_detail; // NOLINT
    for (const sHdrEntry* entry : EntriesOf(*this, 29)) {
        const rb::ConstBytes old = BytesOf(*entry);
        const rb::Bytes rec = AddNew(*this, 197, 104, -1);
        CopyInt32(rec, 0, old, 0);
        CopyFloat(rec, 12, old, 4);
        CopyText(rec, 32, 70, old, 8, 69);
    }
    RemoveAllOf(*this, 29);
    // RecId 182 has an additional integer at byte 4, so its float and text are read further on
    // than in RecId 29. Both kinds end up in RecId 197, with the float at 12 and the text at 32.
    for (const sHdrEntry* entry : EntriesOf(*this, 182)) {
        const rb::ConstBytes old = BytesOf(*entry);
        const rb::Bytes rec = AddNew(*this, 197, 104, -1);
        CopyInt32(rec, 0, old, 0);
        CopyInt32(rec, 4, old, 4);
        CopyFloat(rec, 12, old, 12);
        CopyText(rec, 32, 70, old, 16, 69);
    }
    RemoveAllOf(*this, 182);
}

void CHdrList::UpgradeSquatModels()
{
    using namespace header_upgrade_detail; // NOLINT
    for (const sHdrEntry* entry : EntriesOf(*this, 162)) {
        const rb::ConstBytes old = BytesOf(*entry);
        const rb::Bytes rec = AddNew(*this, 213, 32, -1);
        CopyBytes(rec, 0, old, 0, 28);
        static constexpr int kModels[] = {1, 101, 2, 102, 3};
        const int model = rb::ReadInt32(old, 28);
        // The old number is an index into the table: 1 becomes 101 and 3 becomes 102. A number
        // outside 0 to 4 gives 0, and the range test keeps it from reading past the table.
        rb::WriteInt32(rec, 28, model >= 0 && model < 5 ? kModels[model] : 0);
    }
    RemoveAllOf(*this, 162);
    for (const sHdrEntry* entry : EntriesOf(*this, 163)) {
        const rb::ConstBytes old = BytesOf(*entry);
        const rb::Bytes rec = AddNew(*this, 214, 48, -1);
        CopyInt32(rec, 0, old, 0);
        CopyBytes(rec, 8, old, 8, 16);
        rb::WriteInt32(rec, 40, 1);
    }
    RemoveAllOf(*this, 163);
}

void CHdrList::UpgradeSoundVelocity()
{
    using namespace header_upgrade_detail; // NOLINT
    for (const sHdrEntry* entry : EntriesOf(*this, 35)) {
        const rb::ConstBytes old = BytesOf(*entry);
        const rb::Bytes rec = AddNew(*this, 193, 136, -1);
        CopyBytes(rec, 0, old, 0, 76);
        // One old integer is split over two fields by its sign, with -1 in the field that does not
        // apply. A value of 3 gives -1 at 76 and 3 at 80; a value of 0 gives 0 at 76 and -1 at 80.
        const int value = rb::ReadInt32(old, 76);
        rb::WriteInt32(rec, 76, value <= 0 ? value : -1);
        rb::WriteInt32(rec, 80, value >= 1 ? value : -1);
        rb::WriteInt32(rec, 84, -1);
        rb::WriteInt32(rec, 88, -1);
        CopyText(rec, 100, 29, old, 80, 28);
    }
    RemoveAllOf(*this, 35);
    for (const sHdrEntry* entry : EntriesOf(*this, 36)) {
        const rb::ConstBytes old = BytesOf(*entry);
        const rb::Bytes rec = AddNew(*this, 194, 32, -1);
        CopyBytes(rec, 0, old, 0, 20);
        // The float at old byte 16 is already part of the 20 bytes copied above, so the new record
        // holds it twice, at 16 and at 20.
        CopyFloat(rec, 20, old, 16);
    }
    RemoveAllOf(*this, 36);
}

void CHdrList::UpgradeFixedNodes()
{
    using namespace header_upgrade_detail; // NOLINT
    // RecId 142 holds a separate float for a node, matched by the identifier at byte 0. It is
    // collected beforehand for use with the RecId 63 nodes; the first match wins.
    const auto heights = CopiesOf(*this, 142);
    for (const sHdrEntry* entry : EntriesOf(*this, 63)) {
        const rb::ConstBytes old = BytesOf(*entry);
        const rb::Bytes rec = AddNew(*this, kRecIdFixedNode, 688, -1);
        CopyInt32(rec, 0, old, 0);
        CopyText(rec, 4, 17, old, 4, 16);
        CopyInt32(rec, 24, old, 24);
        // RecId 63 has no height-model code to convert, so the block is initialised with zeros
        // instead of being left unset.
        InitHeightModelRefFromPacked(BlockAt(rec, 32), 0, 0, 0.0, 0.0);
        CopyBytes(rec, 608, old, 28, 32);
        CopyDouble(rec, 640, old, 64);
        CopyDouble(rec, 648, old, 72);
        const double height = rb::ReadFloat(old, 80);
        rb::WriteDouble(rec, 656, height);
        const int id = rb::ReadInt32(old, 0);
        const auto match = std::find_if(heights.begin(), heights.end(), [id](const std::vector<std::uint8_t>& h) {
            return rb::ReadInt32(rb::ConstBytes{h.data(), h.size()}, 0) == id;
        });
        if (match != heights.end()) {
            const double v = rb::ReadFloat(rb::ConstBytes{match->data(), match->size()}, 4);
            // The old height is kept at 656 and split into two parts that add up to it. With a
            // height of 12.5 and a RecId 142 value of 2.0, 664 gets 10.5 and 672 gets 2.0. Without
            // a match the whole height goes to 664.
            rb::WriteDouble(rec, 664, height - v);
            rb::WriteDouble(rec, 672, v);
        } else {
            rb::WriteDouble(rec, 664, height);
        }
    }
    RemoveAllOf(*this, 63);
    // Removed only now, after the nodes have taken their values from it; entries that matched no
    // node go as well.
    RemoveAllOf(*this, 142);
    for (const sHdrEntry* entry : EntriesOf(*this, 180)) {
        const rb::ConstBytes old = BytesOf(*entry);
        const rb::Bytes rec = AddNew(*this, kRecIdFixedNode, 688, -1);
        CopyInt32(rec, 0, old, 0);
        CopyText(rec, 4, 17, old, 4, 16);
        CopyInt32(rec, 24, old, 24);
        // RecId 180 does carry the model data, at bytes 28, 88 and 112. Because the code occupies
        // 88, the doubles after it are copied one by one from 96 and 104 instead of in one run
        // with those at 64.
        InitHeightModelRefFromPacked(BlockAt(rec, 32), rb::ReadInt32(old, 28), rb::ReadInt32(old, 88),
                                     rb::ReadDouble(old, 112), 0.0);
        CopyBytes(rec, 608, old, 32, 32);
        CopyBytes(rec, 640, old, 64, 24);
        CopyDouble(rec, 664, old, 96);
        CopyDouble(rec, 672, old, 104);
    }
    RemoveAllOf(*this, 180);
}

void CHdrList::UpgradeVariableNodes()
{
    using namespace header_upgrade_detail; // NOLINT
    const sHdrEntry* summary = GetEntry(24, 1);
    // True only if a RecId 24 record exists with data and has 0 at byte 16. A missing record
    // counts as false, which selects the (38, 25) default for byte 48 below.
    const bool flag = summary != nullptr && summary->pData != nullptr && rb::ReadInt32(BytesOf(*summary), 16) == 0;
    for (const sHdrEntry* entry : EntriesOf(*this, 64)) {
        const rb::ConstBytes old = BytesOf(*entry);
        const rb::Bytes rec = AddNew(*this, 201, 56, -1);
        CopyInt32(rec, 0, old, 0);
        CopyInt32(rec, 4, old, 4);
        CopyText(rec, 8, 17, old, 8, 16);
        CopyInt32(rec, 28, old, 28);
        CopyBytes(rec, 32, old, 32, 12);
        // The three floats at 44, 48 and 52 are not taken from the old record; they are filled
        // from the default standard deviations.
        rb::WriteFloat(rec, 44, GetDefaultStdDevInUnit(37, 25, 0.0));
        rb::WriteFloat(rec, 48, flag ? GetDefaultStdDevInUnit(8, 3, 0.0) : GetDefaultStdDevInUnit(38, 25, 0.0));
        rb::WriteFloat(rec, 52, GetDefaultStdDevInUnit(39, 25, 0.0));
    }
    RemoveAllOf(*this, 64);
}

void CHdrList::UpgradeDgpsSources()
{
    using namespace header_upgrade_detail; // NOLINT
    for (const sHdrEntry* entry : EntriesOf(*this, 76)) {
        const rb::ConstBytes old = BytesOf(*entry);
        // The event offset is carried over here, whereas steps such as UpgradeFixedNodes create
        // their records with -1.
        const rb::Bytes rec = AddNew(*this, kRecIdDgpsSource, 112, entry->EventOffset);
        CopyBytes(rec, 0, old, 0, 8);
        CopyText(rec, 8, 9, old, 8, 8);
        CopyInt32(rec, 20, old, 20);
        CopyBytes(rec, 24, old, 24, 32);
        CopyBytes(rec, 56, old, 56, 8);
        CopyText(rec, 64, 18, old, 64, 17);
        // This new float takes bytes 84 to 87, so the two texts behind it move from 82 to 88 and
        // from 93 to 99.
        rb::WriteFloat(rec, 84, GetDefaultStdDevInUnit(33, 0, 0.0));
        CopyText(rec, 88, 11, old, 82, 10);
        CopyText(rec, 99, 11, old, 93, 10);
    }
    RemoveAllOf(*this, 76);
}

void CHdrList::UpgradeUsblSystems()
{
    using namespace header_upgrade_detail; // NOLINT
    for (const sHdrEntry* entry : EntriesOf(*this, 37)) {
        const rb::ConstBytes old = BytesOf(*entry);
        const rb::Bytes rec = AddNew(*this, 202, 52, entry->EventOffset);
        CopyBytes(rec, 0, old, 0, 16);
        rb::WriteInt32(rec, 16, 1);
        CopyBytes(rec, 28, old, 16, 20);
        // Stays 0 when the old flag at byte 36 is not 1 or when no node is found at offset zero of
        // the object.
        int node = 0;
        if (rb::ReadInt32(old, 36) == 1) {
            // The result is read as a 56-byte record with the node's identifier at byte 4. That is
            // the size UpgradeVariableNodes gives its RecId 201 records, and UpgradeRecords runs
            // that step earlier.
            if (const std::uint8_t* found = FindNodeAt(rb::ReadInt32(old, 0), 0.0f, 0.0f, 0.0f); found != nullptr)
                node = rb::ReadInt32(rb::ConstBytes{found, 56}, 4);
        }
        rb::WriteInt32(rec, 48, node);
    }
    RemoveAllOf(*this, 37);
    for (const sHdrEntry* entry : EntriesOf(*this, 38)) {
        const rb::ConstBytes old = BytesOf(*entry);
        const rb::Bytes rec = AddNew(*this, 195, 72, entry->EventOffset);
        CopyBytes(rec, 0, old, 0, 8);
        // The old record gives the position as three floats; the new one refers to a node instead.
        // 0 is stored when the lookup finds none.
        const std::uint8_t* found = FindNodeAt(rb::ReadInt32(old, 0), rb::ReadFloat(old, 12), rb::ReadFloat(old, 16),
                                               rb::ReadFloat(old, 20));
        rb::WriteInt32(rec, 8, found == nullptr ? 0 : rb::ReadInt32(rb::ConstBytes{found, 56}, 4));
        CopyBytes(rec, 28, old, 24, 12);
        const int unit = rb::ReadInt32(old, 44);
        // A factor of 0 stands for no conversion, so unit 0 leaves both values as they were rather
        // than multiplying them to zero. With a factor of 2, an old value of 1.5 is stored as 3.0.
        const float f =
            unit != 0 ? static_cast<float>(GetFactorRatio(GetUnitTypeFactor(unit), GetUnitTypeFactor(0))) : 0.0f;
        const float a = rb::ReadFloat(old, 36);
        const float b = rb::ReadFloat(old, 40);
        rb::WriteFloat(rec, 52, f != 0.0f ? a * f : a);
        rb::WriteFloat(rec, 56, f != 0.0f ? b * f : b);
        rb::WriteFloat(rec, 64, static_cast<float>(rb::ReadDouble(old, 48)));
    }
    RemoveAllOf(*this, 38);
}

// Converts RecId 128 to RecId 260 and then, if none of the old records had events, writes 1 at
// byte 0 of records without an event offset.
void CHdrList::UpgradeUsblRecords()
{
    using namespace header_upgrade_detail; // NOLINT
    const auto entries = EntriesOf(*this, 128);
    // An old record shorter than 36 bytes is passed as null, for which MakeUsblRecord does
    // nothing. The new record then stays as AddNew made it.
    for (const sHdrEntry* entry : entries)
        MakeUsblRecord(AddNew(*this, 260, 72, entry->EventOffset).data(), entry->Size >= 36 ? entry->pData : nullptr);
    // This and the count must be taken before RemoveAllOf, since the entries pointed to are gone
    // afterwards.
    const bool hadEvents = AnyHasEvents(entries);
    const int converted = static_cast<int>(entries.size());
    RemoveAllOf(*this, 128);
    if (hadEvents)
        return;
    // After a conversion only as many records as were converted are considered, from the front of
    // the list. If there was nothing to convert, the existing RecId 260 records are considered:
    // with none converted and five present, n is 5.
    const int n = converted > 0 ? converted : CountRecords(260);
    const auto all = AllEntriesOf(*this, 260);
    for (int i = 0; i < n && i < static_cast<int>(all.size()); ++i) {
        if (all[static_cast<std::size_t>(i)]->pData != nullptr && all[static_cast<std::size_t>(i)]->EventOffset == -1)
            rb::WriteInt32(BytesOf(*all[static_cast<std::size_t>(i)]), 0, 1);
    }
}

void CHdrList::FixDatumScales()
{
    // Works on the records in place; this step itself adds and removes none.
    for (const sHdrEntry* entry : header_upgrade_support::EntriesOf(*this, kRecIdDatumEllipsoid))
        CheckEllipsoidAxis(header_upgrade_support::BytesOf(*entry));
}

// Goes through the whole list, so records loaded in the current layout are processed as well as
// those the upgrade created.
void CHdrList::NormaliseGeodeticBlocks()
{
    using namespace header_upgrade_detail; // NOLINT
    POSITION position = nullptr;
    for (sHdrEntry* entry = GetFirstEntry(position); entry != nullptr; entry = GetNextEntry(position)) {
        const rb::Bytes bytes = BytesOf(*entry);
        if (entry->RecId == kRecIdFixedNode || entry->RecId == kRecIdGnssPosition) {
            // Fixed nodes and GNSS positions both keep their block at 32, so 608 bytes are needed.
            // Shorter records are skipped, as BlockAt would otherwise reach past their end.
            if (bytes.size() >= 32 + kGeodeticBlockSize)
                NormaliseHeightModelRef(BlockAt(bytes, 32), false);
        } else if (entry->RecId == kRecIdChartDatum) {
            // Testing the end of the second block, 1168, covers the first one too, which ends at
            // 592.
            if (bytes.size() >= 592 + kGeodeticBlockSize) {
                NormaliseHeightModelRef(BlockAt(bytes, 16), false);
                NormaliseHeightModelRef(BlockAt(bytes, 592), false);
            }
        }
    }
}

// The list keeps the pointer itself, and RemoveEntryAt later frees it with delete, so the entry
// must come from new and its data from new[]. A null entry is ignored.
void CHdrList::AppendEntry(sHdrEntry* entry)
{
    if (entry == nullptr)
        return;
    AddTail(entry);
    RefreshCache(*entry);
}

// Overwrites the data where it lies. The caller must guarantee that target has room for size bytes
// and does not overlap source; neither is checked.
void CHdrList::SetEntryData(int recId, std::uint8_t* target, const void* source, int size)
{
    if (target == nullptr || source == nullptr || size <= 0)
        return;
    std::memcpy(target, source, static_cast<std::size_t>(size));
    // For these two ids the list refreshes cached values after a change, so the new bytes must be
    // in place first.
    if (recId != kRecIdUtcToGps && recId != kRecIdSurveyUnit)
        return;
    POSITION position = nullptr;
    for (const sHdrEntry* entry = GetFirstEntry(position); entry != nullptr; entry = GetNextEntry(position)) {
        // The entry is found by its data pointer. A target that points into the middle of a record
        // matches nothing, and the cache is then not refreshed.
        if (entry->pData == target)
            RefreshCache(*entry);
    }
}

// The position must belong to the given entry, which is not checked. Pointers to the entry or
// views of its data are invalid after the call.
void CHdrList::RemoveEntryAt(POSITION position, sHdrEntry* entry)
{
    if (position == nullptr || entry == nullptr)
        return;
    // RemoveAt takes only the pointer out of the list, so the data and the entry have to be freed
    // separately, the data first because it is reached through the entry.
    RemoveAt(position);
    delete[] entry->pData;
    delete entry;
}
