/*
 * Fills, searches, serializes, compares and converts fixed-size setup database records by reading
 * and writing fields at byte offsets. The object functions share one offset map: the tables for
 * defaults, comparison runs and archive items must be kept in step when a field is added or moved.
 * System conversions copy ranges between a zeroed new record and an older layout, then overwrite
 * the few bytes that must not be carried over. Echosounder conversions pass through one another:
 * 968 to 768 bytes goes by way of 568, and 568 to 968 by way of 768. No state is kept between
 * calls.
 */
#include "projdb/definition_records.h"

#include "projdb/record_bytes.h"

#include <algorithm>
#include <vector>

namespace defrec_detail {

namespace rb = Vyk::RecordBytes;

// ---- Object definition

constexpr int kSizeAt = 0;
constexpr int kVersionAt = 4;
constexpr int kIdListBytes = 4 * kObjDefIdListCount;

// These int32 fields default to -1 and so lie outside the zeroed ranges below. Bytes 228 to 231
// are in neither table; they are also left out of the archive form and of the comparison.
constexpr int kMinusOneFields[] = {212, 216, 220, 224, 248, 252};
// Half-open pairs, first byte and end. The first, 52 to 212, is exactly the four id lists: 4 lists
// of 10 int32 are 160 bytes.
constexpr int kZeroRanges[][2] = {{52, 212}, {232, 248}, {264, 320}, {332, 384}};
constexpr int kZeroAt = 256; // the one defaulted int32 outside the zeroed ranges
constexpr int kFiveAt = 260;
constexpr int kEnvironmentIntAt1 = 316;
constexpr int kEnvironmentIntAt2 = 324;

constexpr std::int32_t kCodedIdBase = 1000000;
constexpr int kDigitCategories[] = {30, 37, 43, 46, 68};

// The digit is added at most once, and the test is on the category before adding. So 30000007
// gives 30 + 7 = 37, while 37000002 gives 39 and 51000123 stays 51. Different ranges can therefore
// meet in one category: 43000008 and 51000000 both give 51.
int CodedCategory(std::int32_t entry)
{
    int category = entry / kCodedIdBase;
    if (std::find(std::begin(kDigitCategories), std::end(kDigitCategories), category) != std::end(kDigitCategories))
        category += entry % 10;
    return category;
}

// `list` counts from 0, so list 2 starts at 52 + 2 * 40 = 132. The entries are decoded into a
// local array because the record is raw bytes, whereas FindCodedId works on int32 values.
std::int32_t FindCodedIdInList(ConstObjDef record, int list, int category)
{
    std::array<std::int32_t, kObjDefIdListCount> ids{};
    const int at = kObjDefIdListsAt + list * kIdListBytes;
    for (int i = 0; i < kObjDefIdListCount; ++i)
        ids[static_cast<std::size_t>(i)] = rb::ReadInt32(record, at + 4 * i);
    return FindCodedId(ids, category);
}

// Archive items of the form; each is a field of the record.
void PutInt32(ConstObjDef record, Vyk::IArchive& archive, int at)
{
    archive.WriteInt32(rb::ReadInt32(record, at));
}
void PutDouble(ConstObjDef record, Vyk::IArchive& archive, int at)
{
    archive.WriteDouble(rb::ReadDouble(record, at));
}
void PutFloat(ConstObjDef record, Vyk::IArchive& archive, int at)
{
    archive.WriteFloat(rb::ReadFloat(record, at));
}
void PutBytes(ConstObjDef record, Vyk::IArchive& archive, int at, int count)
{
    archive.WriteBytes(record.data() + at, count);
}

// The archive reads into a typed local, and the record is written only after that succeeds. If the
// archive throws, the field keeps the 0 that ReadObjectDefinition gave it at the start.
void GetInt32(ObjDef record, Vyk::IArchive& archive, int at)
{
    std::int32_t value = 0;
    archive.ReadInt32(value);
    rb::WriteInt32(record, at, value);
}
void GetDouble(ObjDef record, Vyk::IArchive& archive, int at)
{
    double value = 0;
    archive.ReadDouble(value);
    rb::WriteDouble(record, at, value);
}
void GetFloat(ObjDef record, Vyk::IArchive& archive, int at)
{
    float value = 0;
    archive.ReadFloat(value);
    rb::WriteFloat(record, at, value);
}
void GetBytes(ObjDef record, Vyk::IArchive& archive, int at, int count)
{
    archive.ReadBytes(record.data() + at, count);
}
// Consumes items of older forms that have no place in the record, so that the next read starts at
// the right item. `count` must not exceed the sink's 1044 bytes, the largest block skipped here.
void SkipBytes(Vyk::IArchive& archive, int count)
{
    std::array<std::uint8_t, 1044> sink{};
    archive.ReadBytes(sink.data(), count);
}

// Fields compared by ObjectDefinitionsEqual, in order (the name between the
// bytes at 7 and the int32 at 48 is compared apart).
enum class FieldKind { Int32, Byte, Float, Double };
// `count` consecutive elements of one kind starting at byte `at`. The step follows from the kind:
// 1 byte for Byte, 4 for Int32 and Float, 8 for Double.
struct CompareRun
{
    int at;
    FieldKind kind;
    int count;
};
constexpr CompareRun kBeforeName[] = {{0, FieldKind::Int32, 1}, {4, FieldKind::Byte, 4}, {8, FieldKind::Int32, 1}};
// Together the runs cover 48 to 383 except 228 to 231. For example, 40 int32 from 52 end at 212,
// where the next run begins. A changed field kind must be changed here too, since it decides
// between integer and floating comparison.
constexpr CompareRun kAfterName[] = {
    {48, FieldKind::Int32, 1},  {52, FieldKind::Int32, 40},  {212, FieldKind::Int32, 4}, {232, FieldKind::Double, 2},
    {248, FieldKind::Int32, 5}, {268, FieldKind::Int32, 10}, {308, FieldKind::Int32, 3}, {320, FieldKind::Float, 1},
    {324, FieldKind::Int32, 1}, {328, FieldKind::Float, 1},  {332, FieldKind::Int32, 5}, {352, FieldKind::Double, 4},
};

// Stops at the first difference. Floating fields follow numeric rules: 0.0 equals -0.0, and a NaN
// differs from itself, so a record holding one is not even equal to its own copy.
bool RunsEqual(ConstObjDef a, ConstObjDef b, std::span<const CompareRun> runs)
{
    for (const CompareRun& run : runs)
        for (int i = 0; i < run.count; ++i) {
            switch (run.kind) {
            case FieldKind::Int32:
                if (rb::ReadInt32(a, run.at + 4 * i) != rb::ReadInt32(b, run.at + 4 * i))
                    return false;
                break;
            case FieldKind::Byte:
                if (rb::ReadUInt8(a, run.at + i) != rb::ReadUInt8(b, run.at + i))
                    return false;
                break;
            case FieldKind::Float:
                if (rb::ReadFloat(a, run.at + 4 * i) != rb::ReadFloat(b, run.at + 4 * i))
                    return false;
                break;
            case FieldKind::Double:
                if (rb::ReadDouble(a, run.at + 8 * i) != rb::ReadDouble(b, run.at + 8 * i))
                    return false;
                break;
            }
        }
    return true;
}

// ---- System definition: (offset in 776 bytes, offset in the old layout,
// width).

struct SysRange
{
    int at776;
    int atOld;
    int width;
};
// Both older layouts begin with the same 148 bytes.
constexpr SysRange kSysCommon = {8, 0, 148};
// The first range continues the common block on both sides: 8 + 148 = 156 and 0 + 148 = 148. It
// ends just before byte 416 of the current layout and byte 408 of the old one, which the
// conversions set to 0.
constexpr SysRange kSys512Only[] = {{156, 148, 260}, {680, 416, 16}, {696, 432, 1}};
// The same byte in both layouts, the last of the common block: 8 + 147 = 155. It is inside the
// copied range, so it has to be cleared after the copy.
constexpr int kSysClearedAt776 = 155;
constexpr int kSysClearedAt148 = 147;
constexpr int kSysTextEndAt776 = 416;
constexpr int kSysTextEndAt512 = 408;
constexpr int kSysWrittenFlagAt512 = 412;

// The size and version go into the first 8 bytes, which the older layouts lack; that is why their
// data lands 8 bytes further on.
std::array<std::uint8_t, kSysDefSize> NewSystemDefinition()
{
    std::array<std::uint8_t, kSysDefSize> record{};
    rb::WriteInt32(record, 0, static_cast<std::int32_t>(kSysDefSize));
    rb::WriteUInt16(record, 4, kSysDefVersion);
    return record;
}

// Target and its offset come first, then source and its offset. The caller must keep both ranges
// inside their records.
void CopyRange(rb::Bytes target, int to, rb::ConstBytes source, int from, int width)
{
    rb::WriteBytes(target, to, source.data() + from, width);
}

// ---- Echosounder definition

// Fields of 768 and 968 bytes that 568 bytes lacks: (at 968, at 768, width).
constexpr SysRange kEsLateFields[] = {
    {564, 524, 20}, {624, 544, 20}, {684, 564, 20}, {744, 584, 20}, {804, 604, 16}, {824, 624, 32},
    {858, 658, 2},  {860, 660, 4},  {864, 664, 4},  {868, 668, 4},  {872, 672, 4},  {876, 676, 1},
};

// 568 bytes from the fields of a newer record and its flag word.
std::array<std::uint8_t, kEsDef568Size> EsDef568From(rb::ConstBytes source, bool from968, std::uint32_t flags)
{
    // A negative offset in the field table means the layout has no such field, so only fields
    // present on both sides are copied and the others stay 0.
    std::array<std::uint8_t, kEsDef568Size> out{};
    for (const EsDefField& f : EsDefFields()) {
        const int from = from968 ? f.at968 : f.at768;
        if (f.at568 >= 0 && from >= 0)
            CopyRange(out, f.at568, source, from, f.width);
    }
    // Written after the field loop, so that the 568-byte size stands whatever the loop copied
    // there.
    rb::WriteInt32(out, kEsDefSizeAt, static_cast<std::int32_t>(kEsDef568Size));
    // The flag word is spread over three forms: the masked bits stay together in one word, each
    // table flag becomes an int32 of 1 or 0, and one more bit becomes a byte.
    // BuildEsFlagWordFrom568 supplies the word for the way back up.
    rb::WriteUInt32(out, kEsDef568FlagBitsAt, flags & kEsDef568FlagBitsMask);
    for (const EsFlagField& f : EsDefFlagFields())
        rb::WriteInt32(out, f.at568, (flags & f.bit) != 0 ? 1 : 0);
    rb::WriteUInt8(out, kEsDef568FlagByteAt, (flags & kEsDef568FlagByteBit) != 0 ? 1 : 0);
    return out;
}

} // namespace defrec_detail

// The object id must be in place before the call, because the class code is derived from it at the
// end.
void InitObjectDefinition(ObjDef record)
{
    namespace d = defrec_detail;
    d::rb::WriteInt32(record, d::kSizeAt, static_cast<std::int32_t>(kObjDefSize));
    d::rb::WriteUInt16(record, d::kVersionAt, kObjDefVersion);
    // Zeroing comes first: it also clears the class code at 308, and SetObjectClassCode fills that
    // field only when it is 0. The int32 at 316 is covered here too, while the one at 324 lies
    // between the ranges and needs its own write.
    for (const auto& range : d::kZeroRanges)
        d::rb::FillBytes(record, range[0], 0, range[1] - range[0]);
    for (const int at : d::kMinusOneFields)
        d::rb::WriteInt32(record, at, -1);
    d::rb::WriteInt32(record, d::kZeroAt, 0);
    d::rb::WriteInt32(record, d::kEnvironmentIntAt2, 0);
    d::rb::WriteInt32(record, d::kFiveAt, 5);
    d::rb::WriteFloat(record, kObjDefEnvironment1At, kDefaultEnvironment1);
    d::rb::WriteFloat(record, kObjDefEnvironment2At, kDefaultEnvironment2);
    SetObjectClassCode(record);
}

// Unlike InitObjectDefinition this leaves the other fields alone, and a class code that is already
// set survives.
void StampObjectDefinition(ObjDef record)
{
    namespace d = defrec_detail;
    d::rb::WriteInt32(record, d::kSizeAt, static_cast<std::int32_t>(kObjDefSize));
    d::rb::WriteUInt16(record, d::kVersionAt, kObjDefVersion);
    SetObjectClassCode(record);
}

void SetObjectClassCode(ObjDef record)
{
    namespace rb = Vyk::RecordBytes;
    // An existing code wins even if the id has changed since; to derive it afresh, the field must
    // be set to 0 first.
    if (rb::ReadInt32(record, kObjDefClassCodeAt) != 0)
        return;
    const std::int32_t id = rb::ReadInt32(record, kObjDefIdAt);
    int code = 0;
    if (id == -2)
        code = 101;
    else if (id == -1)
        code = 102;
    else if (id >= 200 && id <= 499)
        code = id / 100 - 1;
    // For id 350 the integer division gives 3, less 1 is code 2. An id outside the known ranges
    // leaves the field at 0, so a later call can still fill it.
    if (code != 0)
        rb::WriteInt32(record, kObjDefClassCodeAt, code);
}

void ResetObjectEnvironment(ObjDef record)
{
    namespace d = defrec_detail;
    d::rb::WriteInt32(record, d::kEnvironmentIntAt1, 0);
    d::rb::WriteInt32(record, d::kEnvironmentIntAt2, 0);
    d::rb::WriteFloat(record, kObjDefEnvironment1At, kDefaultEnvironment1);
    d::rb::WriteFloat(record, kObjDefEnvironment2At, kDefaultEnvironment2);
}

// Accepts what ResetObjectEnvironment writes and also an all-zero environment. The exact
// comparison works because the defaults are float constants stored and read back as floats.
bool HasDefaultObjectEnvironment(ConstObjDef record)
{
    namespace d = defrec_detail;
    const float first = d::rb::ReadFloat(record, kObjDefEnvironment1At);
    const float second = d::rb::ReadFloat(record, kObjDefEnvironment2At);
    return (first == 0.0f || first == kDefaultEnvironment1) &&
           (second == 0.0f || second == 1.0f || second == kDefaultEnvironment2) &&
           d::rb::ReadInt32(record, d::kEnvironmentIntAt2) == 0 && d::rb::ReadInt32(record, d::kEnvironmentIntAt1) == 0;
}

std::int32_t FindCodedId(std::span<const std::int32_t, kObjDefIdListCount> ids, int category)
{
    // List order decides between several matches. An entry of exactly 1000000, zero or a negative
    // one is passed over, so a result of 0 cannot be mistaken for a match.
    for (const std::int32_t entry : ids)
        if (entry > defrec_detail::kCodedIdBase && defrec_detail::CodedCategory(entry) == category)
            return entry;
    return 0;
}

std::int32_t FindCodedIdInList1(ConstObjDef record, int category)
{
    return defrec_detail::FindCodedIdInList(record, 0, category);
}

std::int32_t FindCodedIdInList2(ConstObjDef record, int category)
{
    return defrec_detail::FindCodedIdInList(record, 1, category);
}

std::int32_t FindCodedIdInList3(ConstObjDef record, int category)
{
    return defrec_detail::FindCodedIdInList(record, 2, category);
}

// The order of the items is the file format, and the version 5 path of ReadObjectDefinition must
// mirror it step by step. Id lists and the blocks at 268 and 352 go out as raw record bytes.
void WriteObjectDefinition(ConstObjDef record, Vyk::IArchive& archive)
{
    namespace d = defrec_detail;
    d::PutInt32(record, archive, kObjDefIdAt);
    for (int list = 0; list < 4; ++list)
        d::PutBytes(record, archive, kObjDefIdListsAt + list * d::kIdListBytes, d::kIdListBytes);
    for (const int at : {212, 216, 220, 224})
        d::PutInt32(record, archive, at);
    d::PutDouble(record, archive, 232);
    d::PutDouble(record, archive, 240);
    for (const int at : {248, 252, 256, 260, 264})
        d::PutInt32(record, archive, at);
    d::PutBytes(record, archive, 268, 40);
    for (const int at : {308, 312, 316})
        d::PutInt32(record, archive, at);
    d::PutFloat(record, archive, kObjDefEnvironment1At);
    d::PutInt32(record, archive, d::kEnvironmentIntAt2);
    d::PutFloat(record, archive, kObjDefEnvironment2At);
    for (const int at : {332, 336, 340, 344, 348})
        d::PutInt32(record, archive, at);
    d::PutBytes(record, archive, 352, 32);
}

void ReadObjectDefinition(ObjDef record, Vyk::IArchive& archive, std::uint8_t major, std::uint8_t minor)
{
    namespace d = defrec_detail;
    // Clears the size, version, name and int32 at 48 as well, none of which the archive supplies.
    // The caller has to put them back; StampObjectDefinition restores the size and version.
    std::fill(record.begin(), record.end(), 0);
    // A nonzero minor number makes the version unknown: 5.1 becomes 0, takes neither the version 5
    // nor the older branches, and leaves the fourth list, the int32 at 324 and the bytes from 352
    // at 0.
    const int version = minor == 0 ? major : 0; // 3.0, 4.0 and 5.0 are known
    const bool older = version == 3 || version == 4;
    d::GetInt32(record, archive, kObjDefIdAt);
    for (int list = 0; list < 3; ++list)
        d::GetBytes(record, archive, kObjDefIdListsAt + list * d::kIdListBytes, d::kIdListBytes);
    constexpr int kFourthListAt = kObjDefIdListsAt + 3 * d::kIdListBytes;
    if (version == 5)
        d::GetBytes(record, archive, kFourthListAt, d::kIdListBytes);
    else if (older) {
        // The first value of the old items becomes the fourth list's first entry.
        d::GetInt32(record, archive, kFourthListAt);
        // These items are read only to move the archive forward. Leaving one out would shift each
        // later field.
        std::int32_t dropInt = 0;
        float dropFloat = 0;
        archive.ReadInt32(dropInt);
        archive.ReadFloat(dropFloat);
        archive.ReadInt32(dropInt);
        d::SkipBytes(archive, 16);
        d::SkipBytes(archive, 1044);
    }
    for (const int at : {212, 216, 220, 224})
        d::GetInt32(record, archive, at);
    d::GetDouble(record, archive, 232);
    d::GetDouble(record, archive, 240);
    for (const int at : {248, 252, 256, 260, 264})
        d::GetInt32(record, archive, at);
    d::GetBytes(record, archive, 268, 40);
    for (const int at : {308, 312, 316})
        d::GetInt32(record, archive, at);
    d::GetFloat(record, archive, kObjDefEnvironment1At);
    if (version == 5)
        d::GetInt32(record, archive, d::kEnvironmentIntAt2);
    else if (older) {
        // The older forms hold this value as a single byte, so it is widened to the int32 of the
        // record and lies between 0 and 255.
        std::uint8_t value = 0;
        archive.ReadUInt8(value);
        d::rb::WriteInt32(record, d::kEnvironmentIntAt2, value);
    }
    d::GetFloat(record, archive, kObjDefEnvironment2At);
    for (const int at : {332, 336, 340, 344, 348})
        d::GetInt32(record, archive, at);
    if (version == 5)
        d::GetBytes(record, archive, 352, 32);
    else if (version == 3) {
        // The tails of 3.0 and 4.0 differ in their items and have no fields in the record; they
        // are consumed so that the archive stands after this definition for whatever is read next.
        d::SkipBytes(archive, 3);
        d::SkipBytes(archive, 36);
    } else if (version == 4) {
        float dropFloat = 0;
        std::int32_t dropInt = 0;
        archive.ReadFloat(dropFloat);
        archive.ReadInt32(dropInt);
        archive.ReadInt32(dropInt);
        d::SkipBytes(archive, 3);
        d::SkipBytes(archive, 24);
    }
}

// The name is compared as text so that leftover bytes behind its terminator do not count. Size and
// version do count, so a record just read from an archive differs from its stamped copy.
bool ObjectDefinitionsEqual(ConstObjDef a, ConstObjDef b)
{
    namespace d = defrec_detail;
    return d::RunsEqual(a, b, d::kBeforeName) &&
           d::rb::ReadText(a, kObjDefNameAt, kObjDefNameWidth) == d::rb::ReadText(b, kObjDefNameAt, kObjDefNameWidth) &&
           d::RunsEqual(a, b, d::kAfterName);
}

bool ObjectDefinitionsDiffer(ConstObjDef a, ConstObjDef b)
{
    return !ObjectDefinitionsEqual(a, b);
}

std::array<std::uint8_t, kSysDefSize> ConvertSystemDefinitionFrom148(ConstSysDef148 source)
{
    namespace d = defrec_detail;
    auto record = d::NewSystemDefinition();
    d::CopyRange(record, d::kSysCommon.at776, source, d::kSysCommon.atOld, d::kSysCommon.width);
    d::rb::WriteUInt8(record, d::kSysClearedAt776, 0);
    return record;
}

// The source's int32 at 412 lies between the copied ranges and is not carried over. Bytes 417 to
// 679 and 697 to 775 have no source and stay 0.
std::array<std::uint8_t, kSysDefSize> ConvertSystemDefinitionFrom512(ConstSysDef512 source)
{
    namespace d = defrec_detail;
    auto record = d::NewSystemDefinition();
    d::CopyRange(record, d::kSysCommon.at776, source, d::kSysCommon.atOld, d::kSysCommon.width);
    for (const d::SysRange& range : d::kSys512Only)
        d::CopyRange(record, range.at776, source, range.atOld, range.width);
    d::rb::WriteUInt8(record, d::kSysClearedAt776, 0);
    d::rb::WriteUInt8(record, d::kSysTextEndAt776, 0);
    return record;
}

// Lossy: the size and version and everything from byte 156 on are dropped, so converting back
// gives zeros there.
std::array<std::uint8_t, kSysDef148Size> ConvertSystemDefinitionTo148(ConstSysDef source)
{
    namespace d = defrec_detail;
    std::array<std::uint8_t, kSysDef148Size> record{};
    d::CopyRange(record, d::kSysCommon.atOld, source, d::kSysCommon.at776, d::kSysCommon.width);
    d::rb::WriteUInt8(record, d::kSysClearedAt148, 0);
    return record;
}

std::array<std::uint8_t, kSysDef512Size> ConvertSystemDefinitionTo512(ConstSysDef source)
{
    namespace d = defrec_detail;
    std::array<std::uint8_t, kSysDef512Size> record{};
    d::CopyRange(record, d::kSysCommon.atOld, source, d::kSysCommon.at776, d::kSysCommon.width);
    for (const d::SysRange& range : d::kSys512Only)
        d::CopyRange(record, range.atOld, source, range.at776, range.width);
    d::rb::WriteUInt8(record, d::kSysClearedAt148, 0);
    d::rb::WriteUInt8(record, d::kSysTextEndAt512, 0);
    // Marks a record written from the current layout.
    d::rb::WriteInt32(record, d::kSysWrittenFlagAt512, 1);
    return record;
}

int ConvertEsDefV2ToV0(EsDef568 target, ConstEsDef968 source)
{
    namespace d = defrec_detail;
    const int version = d::rb::ReadInt32(source, kEsDefVersionAt);
    // The sign tells the caller the direction of the mismatch: a version 1 source answers -1, a
    // version 3 source answers 1.
    if (version != 2)
        return version - 2;
    const auto out = d::EsDef568From(source, true, d::rb::ReadUInt32(source, kEsDef968FlagsAt));
    // The result is built in a local array and copied last, so source and target may share memory.
    std::copy(out.begin(), out.end(), target.begin());
    return 0;
}

int ConvertEsDefV1ToV0(EsDef568 target, ConstEsDef768 source)
{
    namespace d = defrec_detail;
    const int version = d::rb::ReadInt32(source, kEsDefVersionAt);
    if (version != 1)
        return version - 1;
    const auto out = d::EsDef568From(source, false, d::rb::ReadUInt32(source, kEsDef768FlagsAt));
    std::copy(out.begin(), out.end(), target.begin());
    return 0;
}

void ConvertEsDefV0ToV1(EsDef768 target, ConstEsDef568 source)
{
    namespace d = defrec_detail;
    std::array<std::uint8_t, kEsDef768Size> out{};
    // A field that has a 568-byte offset must have a 768-byte offset as well, since at768 is used
    // directly.
    for (const EsDefField& f : EsDefFields())
        if (f.at568 >= 0)
            d::CopyRange(out, f.at768, source, f.at568, f.width);
    // Version and flag word follow the loop so that copied fields cannot overwrite them.
    d::rb::WriteInt32(out, kEsDefVersionAt, 1);
    d::rb::WriteUInt32(out, kEsDef768FlagsAt, BuildEsFlagWordFrom568(source));
    std::copy(out.begin(), out.end(), target.begin());
}

int ConvertEsDefV2ToV1(EsDef768 target, ConstEsDef968 source)
{
    namespace d = defrec_detail;
    std::array<std::uint8_t, kEsDef568Size> old{};
    // The version check is left to this first step; on a mismatch its answer is passed on before
    // the target is touched.
    const int result = ConvertEsDefV2ToV0(old, source);
    if (result != 0)
        return result;
    std::array<std::uint8_t, kEsDef768Size> out{};
    ConvertEsDefV0ToV1(out, old);
    // The detour through 568 bytes loses these fields, so they are taken straight from the source.
    // In this table at776 holds the 968-byte offset and atOld the 768-byte one: 32 bytes at 824 go
    // to 624, for instance.
    for (const d::SysRange& field : d::kEsLateFields)
        d::CopyRange(out, field.atOld, source, field.at776, field.width);
    std::copy(out.begin(), out.end(), target.begin());
    return 0;
}

void ConvertEsDefV1ToV2(EsDef968 target, ConstEsDef768 source)
{
    ConvertEsDef768(target, source);
}

void ConvertEsDefV0ToV2(EsDef968 target, ConstEsDef568 source)
{
    std::array<std::uint8_t, kEsDef768Size> middle{};
    ConvertEsDefV0ToV1(middle, source);
    ConvertEsDef768(target, middle);
}

// Source bytes 0, 1, 18, 19 and 28 to 31 are not carried over. The fields from 56 on move up,
// leaving 56 to 95 and 104 to 111 of the new layout at 0.
void UpgradeRecord80To128(std::span<const std::uint8_t, 80> source, std::span<std::uint8_t, 128> target)
{
    namespace d = defrec_detail;
    std::array<std::uint8_t, 128> out{};
    out[0] = 1;
    d::CopyRange(out, 2, source, 2, 16);
    d::CopyRange(out, 20, source, 20, 4);
    d::CopyRange(out, 24, source, 24, 4); // two int16
    d::CopyRange(out, 32, source, 32, 8);
    d::CopyRange(out, 40, source, 40, 16); // four int32
    d::CopyRange(out, 96, source, 56, 8);
    d::CopyRange(out, 112, source, 64, 16); // four int32
    std::copy(out.begin(), out.end(), target.begin());
}
