/*
 * Fills a GeodeticSetup from the header records of a project and edits those records in place on
 * the way. BuildSystemDefinition works in fixed steps: it resolves shift models, moves options
 * between records, copies datums and transformations into numbered slots, reads the projection and
 * local grid values, and tests the result by building a projection. Later steps read what earlier
 * ones wrote, through spans that point into the list's own memory, so their order matters. A build
 * can also install the library's default ellipsoid and projection. CDatumTrafo runs it under its
 * lock and sets itself up from the result.
 */
#include "geodesy_legacy/setup_builder.h"

#include "core/angle_text.h"
#include "core/vlog.h"
#include "geodesy_legacy/datum_trafo.h"
#include "geodesy_legacy/geo_points.h"
#include "geodesy_legacy/geodetic_messages.h"
#include "geodesy_legacy/geodetic_setup.h"
#include "geodesy_legacy/height_model_checks.h"
#include "geodesy_legacy/projection.h"
#include "geodesy_legacy/setup_factories.h"
#include "geodesy_legacy/shift_list.h"
#include "geodesy_legacy/spheroid_list.h"
#include "projdb/datum_shift_reversal.h"
#include "projdb/datum_tests.h"
#include "projdb/header_list.h"
#include "projdb/record_catalogue.h"
#include "projdb/system_defs.h"

#include <cstring>
#include <memory>
#include <string>

namespace setup_builder_detail {

namespace rb = Vyk::RecordBytes;

constexpr double kBuilderRadPerDeg = 0.017453292519943295;
constexpr int kRecIdTransverseMercator = 17;
constexpr int kRecIdLocalGrid = 236;
constexpr int kTransformationModelOffset = 16;
constexpr int kTransformationTypeOffset = 20;
constexpr int kProjectionOptionIdOffset = 76;
constexpr int kProjectionOptionTypeOffset = 78;
constexpr int kDatumOptionIdOffset = 44;
constexpr int kDatumOptionTypeOffset = 46;
constexpr int kHeightBlockOffsets[2] = {16, 592};

// The span is a view of the entry's memory, not a copy: writing through it changes the header
// list. A missing entry, missing data or a size of 0 or less all give an empty span, from which
// fields read as 0.
rb::Bytes BytesOf(const sHdrEntry* entry)
{
    if (entry == nullptr || entry->pData == nullptr || entry->Size <= 0)
        return {};
    return {entry->pData, static_cast<std::size_t>(entry->Size)};
}

// The entries of one id in list order, as byte spans of their own size.
template <typename Visit>
void ForEachRecord(const CHdrList& list, int recId, Visit visit)
{
    POSITION position = nullptr;
    for (sHdrEntry* entry = list.GetFirstEntry(position); entry != nullptr; entry = list.GetNextEntry(position))
        if (entry->RecId == recId)
            visit(BytesOf(entry));
}

rb::Bytes FirstRecord(const CHdrList& list, int recId)
{
    return BytesOf(list.GetEntry(recId, 1));
}

// With duplicate ids the first record in list order wins. Callers test the result with empty() to
// learn whether the datum exists.
rb::Bytes FindDatumRecord(const CHdrList& list, int id)
{
    POSITION position = nullptr;
    for (sHdrEntry* entry = list.GetFirstEntry(position); entry != nullptr; entry = list.GetNextEntry(position))
        if (entry->RecId == kRecIdDatumEllipsoid && rb::ReadInt32(BytesOf(entry), 0) == id)
            return BytesOf(entry);
    return {};
}

// The record of a datum pair in either order.
rb::Bytes FindPairRecord(const CHdrList& list, int recId, int a, int b)
{
    // Matching both orders lets a companion record stored as (2, 1) be found for a transformation
    // stored as (1, 2). The first match in list order is taken.
    POSITION position = nullptr;
    for (sHdrEntry* entry = list.GetFirstEntry(position); entry != nullptr; entry = list.GetNextEntry(position)) {
        if (entry->RecId != recId)
            continue;
        const rb::Bytes bytes = BytesOf(entry);
        const int first = rb::ReadInt32(bytes, 0);
        const int second = rb::ReadInt32(bytes, 4);
        if ((first == a && second == b) || (first == b && second == a))
            return bytes;
    }
    return {};
}

// A whole fixed-size sub-record into a setup slot; a short record leaves the
// rest zero.
template <typename Record>
Record RecordFrom(rb::ConstBytes bytes)
{
    Record record{};
    std::memcpy(&record, bytes.data(), std::min(bytes.size(), sizeof(Record)));
    return record;
}

double AngleAt(rb::ConstBytes record, int offset)
{
    // An angle takes 16 bytes: whole degrees, whole minutes, float seconds and a hemisphere
    // character. The test covers the block as a whole, so a record that ends inside it gives 0 and
    // not an angle made of its first parts. For example, an angle at offset 16 needs a record of
    // at least 32 bytes.
    if (!rb::FieldFits(record.size(), offset, 16))
        return 0.0;
    DmsAngle angle{};
    angle.degrees = rb::ReadInt32(record, offset);
    angle.minutes = rb::ReadInt32(record, offset + 4);
    angle.seconds = rb::ReadFloat(record, offset + 8);
    angle.hemisphere = static_cast<char>(rb::ReadUInt8(record, offset + 12));
    return DmsToRadians(angle);
}

// One parameter source of the projection table: kind 0 none, 1 angle at n,
// 2 value at n, 3 degrees at n.
struct ParameterPlace
{
    int kind;
    int offset;
};

// Where the seven parameters p1 to p7 of a projection type are stored: the id of the header
// record, and one place for each parameter in the order CreateProjection expects.
struct ProjectionParameterRow
{
    int recId;
    ParameterPlace p[7];
};

constexpr ParameterPlace A(int n)
{
    return {1, n};
}
constexpr ParameterPlace V(int n)
{
    return {2, n};
}
constexpr ParameterPlace D(int n)
{
    return {3, n};
}
constexpr ParameterPlace None{0, 0};

// Several types share a record layout but use different parts of it: types 8, 5 and 6 all read
// record 19, with none, one and two standard parallels. The records keep the false northing before
// the false easting, so in each row the third place lies 8 bytes after the fourth. An unknown type
// returns false and leaves `row` as it was.
bool ParameterRowOf(int type, ProjectionParameterRow& row)
{
    switch (type) {
    case 1: case 2: case 3: case 4: case 23:
        row = {kRecIdTransverseMercator, {A(4), A(20), V(48), V(40), V(56), None, None}};
        return true;
    case 7: case 11: case 17: row = {18, {A(0), A(16), V(40), V(32), V(48), None, None}}; return true;
    case 8: row = {19, {A(32), A(48), V(72), V(64), V(80), None, None}}; return true;
    case 5: case 20: row = {19, {A(32), A(48), V(72), V(64), V(80), A(0), None}}; return true;
    case 6: case 19: case 21: case 22: row = {19, {A(32), A(48), V(72), V(64), V(80), A(0), A(16)}}; return true;
    case 9: case 13: row = {20, {A(0), A(16), V(88), V(80), V(96), D(64), D(72)}}; return true;
    case 12: row = {21, {A(0), A(16), V(56), V(48), V(64), V(32), D(40)}}; return true;
    case 10: case 14: case 18: row = {22, {A(0), A(16), V(40), V(32), V(48), A(56), None}}; return true;
    case 15: case 16: row = {237, {A(0), A(16), V(40), V(32), V(48), A(56), V(88)}}; return true;
    default: return false;
    }
}

double ParameterValue(rb::ConstBytes record, const ParameterPlace& place)
{
    switch (place.kind) {
    case 1: return AngleAt(record, place.offset);
    case 2: return rb::ReadDouble(record, place.offset);
    case 3: return rb::ReadDouble(record, place.offset) * kBuilderRadPerDeg;
    default: return 0.0;
    }
}

// A text field of a record up to its first zero byte, at most `width` bytes.
std::string TextAt(rb::ConstBytes record, int offset, int width)
{
    const std::string text = rb::ReadText(record, offset, width);
    // Without a zero byte find returns npos, and substr then keeps the whole text.
    return text.substr(0, text.find('\0'));
}

void RefuseSetup(int id, int verbosity)
{
    // At verbosity 0 a refusal is silent, and the caller learns of it from the return value alone.
    if (verbosity >= 1)
        VLog::PrintEx(VLog::AllowMessageBox, VLog::Warning, "%s", GetGeodeticMessage(id).GetString());
}

// The WGS 84 datum exists and, unless it is the survey datum, is linked to it.
bool HasWgs84Link(const CHdrList& headers, int wgs84Index)
{
    if (wgs84Index < 0)
        return false;
    // The index counts from 0 while datum ids count from 1. Index 0 is datum 1, the survey datum
    // itself, and needs no link; index 2 is datum 3 and needs a pair with datum 1.
    return wgs84Index == 0 || headers.HasDatumPair(wgs84Index + 1, 1);
}

// The spheroid code of a datum record: by its spheroid name, else by its
// axes; -1 when the list has neither.
int DatumSpheroidCode(const CSpheroidList& spheroids, rb::ConstBytes datum)
{
    if (datum.empty())
        return -1;
    const std::string name = TextAt(datum, kDatumEllipsoidNameOffset, 20);
    const CSpheroidInfo* info = name.empty() ? nullptr : spheroids.FindByName(name.c_str());
    // A name that is empty or not in the list falls back to the figures. The stored axis is
    // multiplied by the record's own unit factor before the search.
    if (info == nullptr)
        info = spheroids.FindByAxes(rb::ReadDouble(datum, kDatumAxisOffset) *
                                        rb::ReadDouble(datum, kDatumAxisFactorOffset),
                                    rb::ReadDouble(datum, kDatumInvFlatteningOffset));
    return info != nullptr ? info->m_nCode : -1;
}

// Checks the files of a shift model id and keeps the bits.
void CheckModelFiles(int modelId, std::uint32_t& bits)
{
    // An id of 0 or less means no model and adds no bits. Results are combined with OR, so one set
    // of bits collects the findings of several models.
    if (modelId > 0)
        bits |= static_cast<std::uint32_t>(CheckShiftAndGeoidFiles(modelId, nullptr, 1));
}

} // namespace setup_builder_detail

bool ResolveShiftModel(Vyk::RecordBytes::Bytes transformation)
{
    namespace rb = Vyk::RecordBytes;
    using namespace setup_builder_detail;
    const int id = rb::ReadInt32(transformation, kTransformationModelOffset);
    // A record whose type is already set is left alone, so a second build over the same list does
    // not look it up again. The size test asks for both words together: in a record of 20 to 23
    // bytes the type would read as 0, and the id could be written without its type.
    if (id <= 0 || rb::ReadInt32(transformation, kTransformationTypeOffset) != 0 ||
        !rb::FieldFits(transformation.size(), kTransformationModelOffset, 8))
        return true;
    CShiftList list;
    list.Load();
    const CShiftInfo* entry = list.Find(id);
    if (entry == nullptr)
        return false;
    rb::WriteInt32(transformation, kTransformationModelOffset, entry->m_nId);
    rb::WriteInt32(transformation, kTransformationTypeOffset, entry->m_nType);
    return true;
}

bool ResolveShiftModelAndCopy(Vyk::RecordBytes::Bytes transformation, Vyk::RecordBytes::Bytes other)
{
    namespace rb = Vyk::RecordBytes;
    if (!ResolveShiftModel(transformation))
        return false;
    // The copy is made even when no lookup was needed, so `other` ends up with the same model
    // words as the transformation. Each word is tested against the source first; otherwise a short
    // transformation would overwrite good words in `other` with 0.
    if (other.data() != nullptr)
        for (int offset = 16; offset <= 28; offset += 4)
            if (rb::FieldFits(transformation.size(), offset, 4))
                rb::WriteInt32(other, offset, rb::ReadInt32(transformation, offset));
    return true;
}

bool MoveDatumOptionShift(Vyk::RecordBytes::Bytes transformation, Vyk::RecordBytes::Bytes datumA,
                          Vyk::RecordBytes::Bytes datumB)
{
    namespace rb = Vyk::RecordBytes;
    using namespace setup_builder_detail;
    // The type must already be resolved: a record still holding type 0 is turned away here, which
    // is why the build calls ResolveShiftModelAndCopy first.
    const int type = rb::ReadInt32(transformation, kTransformationTypeOffset);
    if (type != 3 && type != 8900)
        return false;
    CShiftList shifts;
    shifts.Load();
    const CShiftInfo* entry = shifts.Find(rb::ReadInt32(transformation, kTransformationModelOffset));
    if (entry == nullptr)
        return false;
    CSpheroidList spheroids;
    spheroids.Load();
    const int codeA = DatumSpheroidCode(spheroids, datumA);
    // Without a second datum its code is taken from the first, so that the test below depends on
    // datum A alone.
    const int codeB = datumB.data() != nullptr ? DatumSpheroidCode(spheroids, datumB) : codeA;
    if (codeA < 0 || codeB < 0)
        return false;
    rb::Bytes target;
    // Datum A is tried first and wins when both datums have the model's source spheroid. If A has
    // code 5, B has code 12 and the model starts from 12, the option goes to B.
    if (entry->m_nFromSpheroid == codeA)
        target = datumA;
    else if (datumB.data() != nullptr && entry->m_nFromSpheroid == codeB)
        target = datumB;
    else
        return false;
    rb::WriteInt16(target, kDatumOptionIdOffset, static_cast<std::int16_t>(entry->m_nId));
    rb::WriteInt16(target, kDatumOptionTypeOffset, static_cast<std::int16_t>(entry->m_nType));
    // Clearing id and type leaves the model in one place, the datum, so it is not also taken from
    // the transformation.
    rb::WriteInt32(transformation, kTransformationModelOffset, 0);
    rb::WriteInt32(transformation, kTransformationTypeOffset, 0);
    return true;
}

bool MoveDatumOptionShiftOne(Vyk::RecordBytes::Bytes transformation, Vyk::RecordBytes::Bytes datum)
{
    return MoveDatumOptionShift(transformation, datum, {});
}

bool SetRdnaptransHeightOptions(Vyk::RecordBytes::ConstBytes transformation, Vyk::RecordBytes::Bytes projection)
{
    namespace rb = Vyk::RecordBytes;
    using namespace setup_builder_detail;
    // Both words must still be 0, so options that are already set are kept, and during a build the
    // first transformation with a known model decides. The size test is needed because words
    // missing from a short record also read as 0.
    if (rb::ReadInt32(projection, 0) != 14 || rb::ReadInt16(projection, kProjectionOptionIdOffset) != 0 ||
        rb::ReadInt16(projection, kProjectionOptionTypeOffset) != 0 ||
        !rb::FieldFits(projection.size(), kProjectionOptionIdOffset, 4))
        return false;
    CShiftList shifts;
    shifts.Load();
    const int modelId = rb::ReadInt32(transformation, kTransformationModelOffset);
    const CShiftInfo* entry = shifts.Find(modelId);
    if (entry == nullptr)
        return false;
    const int type = entry->m_nType;
    // For shift types 4, 5, 8 and 9 the option id is the model id plus 100, so model 20 gives 120;
    // for any other type it is 158. The option type is then looked up under that new id, and is 0
    // when the list does not have it.
    const auto first = static_cast<std::int16_t>(type == 4 || type == 5 || type == 8 || type == 9
                                                     ? static_cast<std::int16_t>(modelId + 100)
                                                     : 158);
    const CShiftInfo* height = shifts.Find(first);
    rb::WriteInt16(projection, kProjectionOptionIdOffset, first);
    rb::WriteInt16(projection, kProjectionOptionTypeOffset,
                   static_cast<std::int16_t>(height != nullptr ? height->m_nType : 0));
    return true;
}

int BuildGeodeticSetup(GeodeticSetup* setup, CHdrList* headers, const CSysDefList* systems, int verbosity)
{
    return CDatumTrafo::BuildSystemDefinition(2, setup, headers, systems, verbosity);
}

// Returns 1 on success and 0 when the setup is refused. After a refusal `setup` may be partly
// filled and the header records may already be changed, so a caller has to discard the setup, as
// BuildAndInitialize does.
int CDatumTrafo::BuildSystemDefinition(int options, GeodeticSetup* setup, CHdrList* headers,
                                       const CSysDefList* systems, int verbosity)
{
    namespace rb = Vyk::RecordBytes;
    using namespace setup_builder_detail;
    if (setup == nullptr || headers == nullptr)
        return 0;
    // 1. The library and an empty record.
    StartGeodesyLibrary(options);
    // Slots and values for which no record turns up keep this zero.
    setup->bytes.fill(0);

    // 2. Leap seconds and the survey unit.
    const rb::Bytes utc = FirstRecord(*headers, kRecIdUtcToGps);
    // The size test tells a missing field from a stored 0: a plain read would give 0 in both cases
    // and the default would not be used.
    setup->SetRecord139Value(rb::FieldFits(utc.size(), 0, 4) ? rb::ReadFloat(utc, 0) : 18.0f);
    const rb::Bytes unit = FirstRecord(*headers, kRecIdSurveyUnit);
    // Set before step 6, which reads the factor back when it creates the survey ellipsoid.
    setup->SetSurveyUnitFactor(rb::FieldFits(unit.size(), 40, 8) ? rb::ReadDouble(unit, 40) : 1.0);

    // 3. The survey datum.
    if (FindDatumRecord(*headers, 1).empty()) {
        RefuseSetup(43020, verbosity);
        return 0;
    }

    // 4. WGS 84 and a GNSS system.
    const int wgs84Index = headers->FindWgs84DatumId(true);
    setup->SetWgs84Index(wgs84Index);
    std::uint32_t flags = 0;
    // The WGS 84 link is demanded here only when a system of type 11 exists. Otherwise a negative
    // index is simply stored and the build goes on.
    if (systems != nullptr && systems->HasSystemOfType11()) {
        if (!HasWgs84Link(*headers, wgs84Index)) {
            RefuseSetup(43028, verbosity);
            return 0;
        }
        flags |= GeodeticSetup::kGnssFlag;
    }
    setup->SetFlags(flags);

    // 5. Shift models, datum options and the RD option words.
    const rb::Bytes projectionRecord = FirstRecord(*headers, kRecIdProjection);
    // The order within a record matters. Resolving comes first because it fills in the type that
    // MoveDatumOptionShift tests. The datums are changed here so that step 6 copies them with
    // their new options, and the projection's option words are written into the same bytes that
    // `projectionRecord` shows to step 9.
    ForEachRecord(*headers, kRecIdDatumShift, [&](rb::Bytes t) {
        const int from = rb::ReadInt32(t, 0);
        const int to = rb::ReadInt32(t, 4);
        ResolveShiftModelAndCopy(t, FindPairRecord(*headers, kRecIdDatumEpoch, from, to));
        const rb::Bytes fromDatum = FindDatumRecord(*headers, from);
        const rb::Bytes toDatum = FindDatumRecord(*headers, to);
        if (!fromDatum.empty() && !toDatum.empty())
            MoveDatumOptionShift(t, fromDatum, toDatum);
        SetRdnaptransHeightOptions(t, projectionRecord);
    });

    // 6. Datums into their slots; the survey ellipsoid.
    bool anyDatum = false;
    std::unique_ptr<CEllipsoid> ellipsoid;
    ForEachRecord(*headers, kRecIdDatumEllipsoid, [&](rb::Bytes d) {
        // Runs on the record itself before the copy below, so the slot receives any change it
        // makes.
        CheckEllipsoidAxis(d);
        const int id = rb::ReadInt32(d, 0);
        // Datum id n goes to slot n - 1. An id outside the range is logged and skipped without
        // refusing the setup.
        if (id < 1 || id > GeodeticSetup::kDatumSlots) {
            VLog::Print(VLog::Debug, "Geodetic setup: datum record %d (datums 1 to 5) has no slot, skipped", id);
            return;
        }
        anyDatum = true;
        setup->SetDatum(id - 1, RecordFrom<DatumRecord>(d));
        const DatumRecord datum = setup->GetDatum(id - 1);
        // Only datum 1 supplies the survey ellipsoid. With an axis of 1 or less, or an inverse
        // flattening of 0, none is made, and unless another record of datum 1 supplies it the
        // setup is refused with message 43021.
        if (id == 1 && !ellipsoid && datum.GetAxis() > 1.0 && datum.GetInvFlattening() > 0.0)
            ellipsoid = std::make_unique<CEllipsoid>(datum.GetEllipsoidName().TrimRight().GetString(), datum.GetAxis(),
                                                     0.0, datum.GetInvFlattening(), datum.GetAxisUnit(),
                                                     setup->GetSurveyUnitFactor());
    });
    if (!anyDatum || !ellipsoid) {
        RefuseSetup(43021, verbosity);
        return 0;
    }

    // 7. The survey ellipsoid as the library's default when there is none.
    const bool owner = InitDefaultEllipsoid(ellipsoid.get());
    // From here on the library holds the ellipsoid, and keeping it in the unique_ptr would delete
    // it on return. The pointer is null afterwards, so step 11 takes g_DefaultEllipsoid when
    // `owner` is true.
    if (owner)
        (void)ellipsoid.release(); // the default now

    // 8. Transformations towards datum 1, with their companions.
    int index = 0;
    ForEachRecord(*headers, kRecIdDatumShift, [&](rb::Bytes t) {
        // Each record uses up a number, even one between two other datums whose transformation is
        // not stored. The slot is thus the record's place in the list, and its companions go under
        // the same number.
        const int slot = index++;
        int from = rb::ReadInt32(t, 0);
        int to = rb::ReadInt32(t, 4);
        if (slot >= GeodeticSetup::kTransformationSlots) {
            VLog::Print(VLog::Debug,
                        "Geodetic setup: datum transformation %d (datums %d to %d) beyond the fourth, skipped",
                        slot + 1, from, to);
            return;
        }
        // The companions are looked up under the pair as stored, before a reversal changes it.
        rb::Bytes centre = FindPairRecord(*headers, kRecIdDatumShiftTotals, from, to);
        rb::Bytes rates = FindPairRecord(*headers, kRecIdDatumEpoch, from, to);
        rb::Bytes epochs = FindPairRecord(*headers, kRecIdDatumEpochPair, from, to);
        // Setups hold transformations towards datum 1, so one that starts there is turned round:
        // (1, 3) becomes (3, 1). The epoch record is not passed to the reversal, so its two datum
        // ids are written here from the pair it returns. Then from and to are read again, because
        // the test below needs the new direction.
        if (from == 1) {
            std::int32_t pair[2] = {0, 0};
            if (ReverseDatumTransformation(t, centre, rates, pair) && rb::FieldFits(epochs.size(), 0, 8)) {
                rb::WriteInt32(epochs, 0, pair[0]);
                rb::WriteInt32(epochs, 4, pair[1]);
            }
            from = rb::ReadInt32(t, 0);
            to = rb::ReadInt32(t, 4);
        }
        if (to == 1)
            setup->SetTransformation(slot, RecordFrom<DatumTransformationRecord>(t));
        if (!centre.empty())
            setup->SetCentre(slot, RecordFrom<RotationCentreRecord>(centre));
        if (!rates.empty())
            setup->SetRates(slot, RecordFrom<DatumTransformationRecord>(rates));
        if (!epochs.empty())
            setup->SetEpochs(slot, RecordFrom<TransformationEpochRecord>(epochs));
    });

    // 9. The projection and its parameters.
    setup->SetProjectionType(rb::ReadInt32(projectionRecord, 0));
    setup->SetOptionId(rb::ReadInt16(projectionRecord, kProjectionOptionIdOffset));
    setup->SetOptionType(rb::ReadInt16(projectionRecord, kProjectionOptionTypeOffset));
    setup->SetName(TextAt(projectionRecord, 16, 59).c_str());
    ProjectionParameterRow row{};
    if (ParameterRowOf(setup->GetProjectionType(), row)) {
        const rb::Bytes parameters = FirstRecord(*headers, row.recId);
        // If the parameter record is missing, all seven parameters stay 0 and the build still goes
        // on.
        if (!parameters.empty())
            for (int i = 0; i < 7; ++i)
                setup->SetProjectionParameter(i, ParameterValue(parameters, row.p[i]));
    }

    // 10. The local grid.
    const rb::Bytes localGrid = FirstRecord(*headers, kRecIdLocalGrid);
    if (!localGrid.empty()) {
        const int type = rb::ReadInt32(localGrid, 0);
        setup->SetLocalGridType(type);
        // The local grid's name replaces the projection name set in step 9.
        setup->SetName(TextAt(localGrid, 16, 59).c_str());
        // The twelve values are doubles in a row from offset 80, the last one at 168.
        if (type >= 1001 && type <= 1003)
            for (int i = 0; i < 12; ++i)
                setup->SetLocalGridParameter(i, rb::ReadDouble(localGrid, 80 + 8 * i));
        if (type == 1001)
            for (int group = 0; group < 2; ++group) {
                // The two groups are the local point (values 0 to 5) and the global point (6 to
                // 11). In each, value 3 changes from degrees to radians, a zero in value 4 becomes
                // 1, and a zero in value 5 takes value 4. So 0 and 0 become 1 and 1, while 0.9996
                // and 0 become 0.9996 twice. Value 4 must be settled first, or value 5 could copy
                // its zero.
                const int base = 6 * group;
                setup->SetLocalGridParameter(base + 3, setup->GetLocalGridParameter(base + 3) * kBuilderRadPerDeg);
                if (setup->GetLocalGridParameter(base + 4) == 0.0)
                    setup->SetLocalGridParameter(base + 4, 1.0);
                if (setup->GetLocalGridParameter(base + 5) == 0.0)
                    setup->SetLocalGridParameter(base + 5, setup->GetLocalGridParameter(base + 4));
            }
        const rb::Bytes chart = FirstRecord(*headers, kRecIdChartDatum);
        HeightModelBlock chartBlock;
        rb::ReadBytes(chart, kHeightBlockOffsets[0], chartBlock.bytes.data(), HeightModelBlock::kSize);
        // With a chart datum model in use, the third value of each point is set to 0. This has to
        // happen before step 11, which passes the values on to the local grid.
        if (!chart.empty() && IsHeightModelInUse(chartBlock)) {
            if (type == 1001)
                for (int i : {2, 8})
                    setup->SetLocalGridParameter(i, 0.0);
            else if (type == 1002)
                for (int i : {2, 5, 8, 11})
                    setup->SetLocalGridParameter(i, 0.0);
        }
    }

    // 11. The projection must build; an owner installs it as the default.
    CProjection* projection =
        setup->GetProjectionType() != 0 ? CreateProjectionFromSystem(*setup, owner ? g_DefaultEllipsoid : ellipsoid.get())
                                        : nullptr;
    // An owner takes back the default ellipsoid installed in step 7, so that a refused projection
    // does not leave it behind. Otherwise the unique_ptr frees the ellipsoid on return.
    if (projection == nullptr) {
        if (owner)
            ReleaseGeodeticDefaults();
        RefuseSetup(43022, verbosity);
        return 0;
    }
    if (owner) {
        if (!InitDefaultProjection(projection)) {
            // Someone else's projection is installed: give up the defaults.
            ReleaseGeodeticDefaults();
            delete projection;
        }
    } else {
        // Without ownership of the defaults the projection was built as a test only.
        delete projection;
    }
    // Comes after the delete above because the projection was built with a pointer to this
    // ellipsoid. For an owner the pointer is already null and nothing happens.
    ellipsoid.reset();

    // 12. Shift and geoid files.
    std::uint32_t bits = 0;
    if (verbosity >= 1) {
        // CreateProjection loads no correction grid for type 14, so its option is not checked as a
        // grid model either.
        if (setup->GetProjectionType() != 14)
            CheckModelFiles(setup->GetOptionId(), bits);
        const int datums = CountDatums(*setup);
        for (int slot = 0; slot < datums; ++slot)
            CheckModelFiles(setup->GetDatum(slot).GetOptionId(), bits);
        const int transformations = CountTransformations(*setup);
        for (int slot = 0; slot < transformations; ++slot)
            CheckModelFiles(setup->GetTransformation(slot).shiftModelId, bits);
        // The low four bits are dropped so that the test for bit value 4 in step 13 sees the
        // result of the height model check alone. For example, 0x45 becomes 0x40.
        bits &= ~0xFu;
    }
    setup->SetFileCheckBits(bits);

    // 13. The chart datum model needs the WGS 84 link.
    const rb::Bytes chart = FirstRecord(*headers, kRecIdChartDatum);
    if (!chart.empty()) {
        HeightModelBlock blocks[2];
        for (int i = 0; i < 2; ++i)
            rb::ReadBytes(chart, kHeightBlockOffsets[i], blocks[i].bytes.data(), HeightModelBlock::kSize);
        setup->SetChartDatumModel(blocks[0]);
        setup->SetWaterLevelModel(blocks[1]);
    }
    // Read back from the setup, so without a chart record the check gets the zeroed block. It runs
    // at verbosity 0 too, because its result can refuse the setup.
    const HeightModelBlock chartModel = setup->GetChartDatumModel();
    bits |= static_cast<std::uint32_t>(CheckHeightModelBlock(chartModel.bytes.data(), nullptr, verbosity >= 1 ? 1 : 0));
    if ((bits & 4u) != 0 && !HasWgs84Link(*headers, wgs84Index)) {
        setup->SetFileCheckBits(bits & ~0xFu);
        RefuseSetup(43026, verbosity);
        return 0;
    }
    // Cleared again, so that step 14 tests its own result and the low bits do not reach the stored
    // value.
    bits &= ~0xFu;
    setup->SetFileCheckBits(bits);

    // 14. The water level model: logged only.
    if (verbosity >= 2) {
        const HeightModelBlock waterModel = setup->GetWaterLevelModel();
        // The check is asked to report only when none of the bits in 0xCCC0 is set by the earlier
        // checks.
        const int report = (bits & 0xCCC0u) == 0 ? 1 : 0;
        bits |= static_cast<std::uint32_t>(CheckHeightModelBlock(waterModel.bytes.data(), nullptr, report));
        // Unlike in step 13, a missing link only brings a message here; the setup is still
        // accepted.
        if ((bits & 4u) != 0 && !HasWgs84Link(*headers, wgs84Index))
            RefuseSetup(43027, verbosity);
        bits &= ~0xFu;
        setup->SetFileCheckBits(bits);
    }
    return 1;
}

void CDatumTrafo::BuildAndInitialize(CHdrList* headers, const CSysDefList* systems, int indexA, int indexB,
                                     int verbosity)
{
    std::lock_guard lock(m_mutex);
    // An ellipsoid in m_a marks an object that was set up before, and what it holds is released
    // before the records are cleared.
    if (m_a.ellipsoid) {
        ReleaseLocked();
        ResetLocked();
    }
    m_working.bytes.fill(0);
    m_reference.bytes.fill(0);
    ResetLocked();
    if (BuildSystemDefinition(2, &m_working, headers, systems, verbosity) == 0) {
        // A partly filled record must not be used.
        m_working.bytes.fill(0);
        return;
    }
    // The reference record is an unchanged copy of the fresh build. The systems are selected
    // before SetUp runs, and the points are bound last.
    m_reference = m_working;
    SelectSystems(indexA, indexB);
    SetUp(false);
    BindPoints();
}

// Delegating to the default constructor completes the members, the mutex among them, before the
// build locks it. A failed build does not show here; the object is left with empty records.
CDatumTrafo::CDatumTrafo(CHdrList* headers, const CSysDefList* systems, int indexA, int indexB, int verbosity)
    : CDatumTrafo()
{
    BuildAndInitialize(headers, systems, indexA, indexB, verbosity);
}
