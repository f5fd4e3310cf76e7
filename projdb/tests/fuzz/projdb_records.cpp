// One record from anywhere: the first four bytes are its RecId, the rest its
// bytes. Every catalogue, datum, height-model and reversal function reads it,
// so a damaged or short record must never be read past its end.
#include "projdb/datum_shift_reversal.h"
#include "projdb/datum_tests.h"
#include "projdb/height_model_ref.h"
#include "projdb/record_bytes.h"
#include "projdb/record_catalogue.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace projdb_records_fuzz {

namespace rb = Vyk::RecordBytes;

// A copy of exactly `size` bytes from `offset` (fewer when the input ends),
// so sanitizers see the end of each record.
std::vector<std::uint8_t> Slice(const std::vector<std::uint8_t>& bytes, std::size_t offset, std::size_t size)
{
    // This test must come first: with an offset past the end, the subtraction below would wrap to
    // a huge length. For 10 bytes, offset 8 and size 4, min(4, 2) gives 2, so the end is 10 and
    // two bytes are copied.
    if (offset >= bytes.size())
        return {};
    const auto end = offset + std::min(size, bytes.size() - offset);
    return std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                                     bytes.begin() + static_cast<std::ptrdiff_t>(end));
}

void Catalogue(int recId, const std::vector<std::uint8_t>& record)
{
    GetRecordIdName(recId, false, record);
    GetRecordIdName(recId, true, record);
    GetRecordLabel(recId, record);
    int keys[3];
    GetRecordKeys(recId, record, &keys[0], &keys[1], &keys[2]);
    // The variant is whatever the record starts with, and the record may hold fewer than four
    // bytes.
    const int variant = rb::ReadInt32(record, 0);
    GetRecordVariantText(recId, variant, 1);
    GetRecordVariantText(recId, variant, -1);
    // The size is asked for the id derived from the variant and for the plain id, because the two
    // can differ.
    GetDataRecordSize(GetDataRecordId(recId, variant), record);
    GetDataRecordSize(recId, record);
}

// Takes its own copy, so a check that writes to the record leaves the caller's bytes as they were
// for the functions after it.
void Datums(std::vector<std::uint8_t> record)
{
    IsWgs84Datum(record, 2);
    IsGrs80Datum(record, 1);
    IsGrs80NotItrfDatum(record, true);
    IsItrfDatum(record, "ITRF2014");
    DatumRecordsMatch(record, record);
    DatumMatchesReference(record, record);
    IsEarthSizedAxis(record, true);
    CheckEllipsoidAxis(record);
    const int packed = rb::ReadInt32(record, 0);
    PackHeightModelIds(GeoidIdFromPacked(packed), LevelIdFromPacked(packed));
}

void HeightModels(const std::vector<std::uint8_t>& bytes)
{
    // The slice is shorter than a full reference when the input is, and the functions below get it
    // at that length.
    auto ref = Slice(bytes, 0, kHeightModelRefSize);
    GetHeightReferenceKind(ref, 204);
    // Copied before the normalising, so the comparison sees the raw reference against the
    // normalised one.
    auto copy = ref;
    NormaliseHeightModelRef(ref, false);
    HeightModelRefsEqual(ref, copy);
    AdoptModelFileNames(copy, ref);
    // The target has full size and is zeroed, so a short source meets a whole destination.
    std::vector<std::uint8_t> target(kHeightModelRefSize);
    CopyHeightModelRef(target, copy, true);

    auto dual = Slice(bytes, 0, kDualHeightModelRecordSize);
    DualHeightModelFileNamesDiffer(dual, dual);
    std::vector<std::uint8_t> dualTarget(kDualHeightModelRecordSize);
    CopyDualHeightModelRecord(dualTarget, dual);
    DualHeightModelRecordsEqual(dualTarget, dual);
    InitHeightModelRefFromPacked(target, rb::ReadInt32(bytes, 0), rb::ReadInt32(bytes, 4), 0.0, 0.0);
}

void Reversal(const std::vector<std::uint8_t>& bytes)
{
    // The three records lie one after the other in the input. A short input cuts the last one it
    // reaches and leaves those after it empty.
    auto a = Slice(bytes, 0, kShiftRecordSize);
    auto k = Slice(bytes, kShiftRecordSize, kShiftCompanionSize);
    auto b = Slice(bytes, kShiftRecordSize + kShiftCompanionSize, kShiftRecordSize);
    std::int32_t pair[2];
    // The order matters: b and pair go from this call into the next.
    ReverseDatumTransformation(a, k, b, pair);
    ReverseTransformationRecord(b, pair);
}

} // namespace projdb_records_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace f = projdb_records_fuzz;
    const std::vector<std::uint8_t> input(data, data + size);
    const int recId = Vyk::RecordBytes::ReadInt32(input, 0);
    // The requested size exceeds what is left, and Slice cuts it to the rest. An input of four
    // bytes or fewer gives an empty record.
    const auto record = f::Slice(input, 4, input.size());
    f::Catalogue(recId, record);
    f::Datums(record);
    f::HeightModels(record);
    f::Reversal(record);
    return 0;
}
