/*
 * Sets up, normalises, copies and compares height model references directly in the caller's bytes,
 * without any state of its own. The functions for chart datum records check the length of the
 * whole record once and then apply the single-reference functions to its two 576-byte views.
 * Copying ends in normalising, so a copy can differ from its source in ids, codes and file names.
 * Comparing goes by model id first and looks at file names only for the two ids that stand for a
 * model file, while adopting names requires nothing but equal ids.
 */
#include "projdb/height_model_ref.h"

#include "core/string_utils.h"
#include "projdb/datum_tests.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace height_model_ref_detail {

namespace rb = Vyk::RecordBytes;

// A difference of exactly this size still counts as equal. Equality is therefore not transitive: 0
// equals 0.0008 and 0.0008 equals 0.0016, but 0 does not equal 0.0016.
constexpr double kOffsetTolerance = 0.001;
constexpr int kDualHmrUnsetValueOffset = 8;
constexpr int kUnsetDualValue = -999;

// A longer span passes too; the functions then work on its first 576 bytes and leave the rest
// alone.
bool HoldsRef(rb::ConstBytes ref)
{
    return ref.data() != nullptr && ref.size() >= static_cast<std::size_t>(kHeightModelRefSize);
}

bool HoldsDualRecord(rb::ConstBytes record)
{
    return record.data() != nullptr && record.size() >= static_cast<std::size_t>(kDualHeightModelRecordSize);
}

// Does no bounds check, so callers must have passed HoldsDualRecord first. The second reference
// ends at 592 + 576 = 1168, within the 1192 bytes.
rb::Bytes RefAt(rb::Bytes record, int offset)
{
    return record.subspan(static_cast<std::size_t>(offset), kHeightModelRefSize);
}

rb::ConstBytes RefAt(rb::ConstBytes record, int offset)
{
    return record.subspan(static_cast<std::size_t>(offset), kHeightModelRefSize);
}

std::string ReadFileName(rb::ConstBytes ref, int offset)
{
    return rb::ReadText(ref, offset, kHmrFileNameWidth);
}

// Stores the name (at most 260 characters and a terminator) only when it
// differs from the stored one, so an unchanged field keeps its bytes.
bool StoreFileNameIfChanged(rb::Bytes ref, int offset, const std::string& name)
{
    // Cut before the comparison: an overlong name would otherwise differ from its own stored,
    // shortened form and be rewritten on each call. Without a zero byte, find gives npos and the
    // limit of 260 applies.
    std::string kept = name.substr(0, std::min(name.find('\0'), std::size_t{kHmrFileNameWidth - 1}));
    if (kept == ReadFileName(ref, offset))
        return false;
    rb::WriteText(ref, offset, kHmrFileNameWidth, kept);
    return true;
}

void ClearFileName(rb::Bytes ref, int offset)
{
    // The whole field is zeroed, not just its first byte, so no rest of the old name stays behind
    // the terminator.
    rb::FillBytes(ref, offset, 0, kHmrFileNameWidth);
}

// Serves the geoid and the level part alike, told apart by the offsets. The id is only read here,
// so the caller must have settled it before.
void NormaliseModelPart(rb::Bytes ref, int codeOffset, int idOffset, int fileOffset, bool fileNameOnly)
{
    const int code = rb::ReadInt32(ref, codeOffset);
    rb::WriteInt32(ref, codeOffset, AdjustModelCode(code, rb::ReadInt32(ref, idOffset)));
    StoreFileNameIfChanged(ref, fileOffset, NormaliseModelFileName(ReadFileName(ref, fileOffset), fileNameOnly));
}

bool InRange(int value, int low, int high)
{
    return value >= low && value <= high;
}

// A takes B's file name where the ids at idOffset agree and the names differ.
bool AdoptFileName(rb::Bytes a, rb::ConstBytes b, int idOffset, int fileOffset)
{
    // Any pair of equal ids qualifies, not only those of models that come from a file.
    if (rb::ReadInt32(a, idOffset) != rb::ReadInt32(b, idOffset))
        return false;
    // B's name is normalised but A's is compared as stored, byte for byte. If A holds a folder
    // path and B just the same file name, they differ and A loses its folder; a difference in case
    // counts as well.
    const auto name = NormaliseModelFileName(ReadFileName(b, fileOffset), true);
    if (name == ReadFileName(a, fileOffset))
        return false;
    rb::WriteText(a, fileOffset, kHmrFileNameWidth, name);
    return true;
}

bool RefWouldAdopt(rb::ConstBytes a, rb::ConstBytes b)
{
    // Runs the real adoption on a scratch copy, so the answer cannot drift from what
    // AdoptModelFileNames does and the caller's bytes stay as they were.
    std::vector<std::uint8_t> copy(a.begin(), a.end());
    return AdoptModelFileNames(copy, b);
}

} // namespace height_model_ref_detail

bool InitHeightModelRef(Vyk::RecordBytes::Bytes ref, int sourceCode)
{
    namespace rb = Vyk::RecordBytes;
    if (!height_model_ref_detail::HoldsRef(ref))
        return false;
    // Only the model codes are raised to 0; the source code field keeps a negative value. For -5
    // the reference holds -5, 0 and 0.
    const int modelCode = sourceCode < 0 ? 0 : sourceCode;
    rb::FillBytes(ref, 0, 0, kHeightModelRefSize);
    rb::WriteInt32(ref, kHmrSourceCodeOffset, sourceCode);
    rb::WriteInt32(ref, kHmrGeoidCodeOffset, modelCode);
    rb::WriteInt32(ref, kHmrLevelCodeOffset, modelCode);
    rb::WriteInt32(ref, kHmrLevelIdOffset, kNoLevelModelId);
    return true;
}

int InitDualHeightModelRecord(Vyk::RecordBytes::Bytes record, int sourceCode)
{
    namespace rb = Vyk::RecordBytes;
    namespace d = height_model_ref_detail;
    if (d::HoldsDualRecord(record)) {
        rb::FillBytes(record, 0, 0, kDualHeightModelRecordSize);
        rb::WriteInt32(record, d::kDualHmrUnsetValueOffset, d::kUnsetDualValue);
        InitHeightModelRef(d::RefAt(record, kDualHmrFirstRefOffset), sourceCode);
        InitHeightModelRef(d::RefAt(record, kDualHmrSecondRefOffset), sourceCode);
    }
    // The result depends on the source code alone, so a caller cannot tell from it whether the
    // record was long enough to be initialised.
    return sourceCode < 0 ? 0 : sourceCode;
}

bool NormaliseHeightModelRef(Vyk::RecordBytes::Bytes ref, bool fileNameOnly)
{
    namespace rb = Vyk::RecordBytes;
    namespace d = height_model_ref_detail;
    if (!d::HoldsRef(ref))
        return false;

    // Without a geoid model only the name is cleared; the geoid code stays as it is, even when it
    // is -2.
    if (IsGeoidModelId(rb::ReadInt32(ref, kHmrGeoidIdOffset)))
        d::NormaliseModelPart(ref, kHmrGeoidCodeOffset, kHmrGeoidIdOffset, kHmrGeoidFileOffset, fileNameOnly);
    else
        d::ClearFileName(ref, kHmrGeoidFileOffset);

    int level = rb::ReadInt32(ref, kHmrLevelIdOffset);
    // Returns before the level code is looked at, so only the id and the file name change in this
    // case.
    if (level == 0) {
        rb::WriteInt32(ref, kHmrLevelIdOffset, kNoLevelModelId);
        d::ClearFileName(ref, kHmrLevelFileOffset);
        return true;
    }
    // 900 also names a level model known by its file.
    if (level == GEOID_LINES) {
        // The local value and the stored id change together, because the test below uses the one
        // and NormaliseModelPart reads the other.
        level = LEVEL_LINES;
        rb::WriteInt32(ref, kHmrLevelIdOffset, level);
    }
    if (!IsLevelModelId(level)) {
        d::ClearFileName(ref, kHmrLevelFileOffset);
        return true;
    }
    d::NormaliseModelPart(ref, kHmrLevelCodeOffset, kHmrLevelIdOffset, kHmrLevelFileOffset, fileNameOnly);
    return true;
}

bool NormaliseDualHeightModelRecord(Vyk::RecordBytes::Bytes record)
{
    namespace d = height_model_ref_detail;
    if (!d::HoldsDualRecord(record))
        return false;
    // The length check above covers both views, so the results of these two calls need no test.
    NormaliseHeightModelRef(d::RefAt(record, kDualHmrFirstRefOffset), true);
    NormaliseHeightModelRef(d::RefAt(record, kDualHmrSecondRefOffset), true);
    return true;
}

Vyk::RecordBytes::Bytes CopyHeightModelRef(Vyk::RecordBytes::Bytes destination, Vyk::RecordBytes::ConstBytes source,
                                           bool fileNameOnly)
{
    namespace d = height_model_ref_detail;
    if (!d::HoldsRef(destination) || !d::HoldsRef(source))
        return destination;
    // The spans may overlap or be the same record, which memmove allows and memcpy would not.
    // Normalising comes after, on the destination.
    std::memmove(destination.data(), source.data(), kHeightModelRefSize);
    NormaliseHeightModelRef(destination, fileNameOnly);
    return destination;
}

Vyk::RecordBytes::Bytes CopyDualHeightModelRecord(Vyk::RecordBytes::Bytes destination,
                                                  Vyk::RecordBytes::ConstBytes source)
{
    namespace d = height_model_ref_detail;
    if (!d::HoldsDualRecord(destination) || !d::HoldsDualRecord(source))
        return destination;
    std::memmove(destination.data(), source.data(), kDualHeightModelRecordSize);
    NormaliseDualHeightModelRecord(destination);
    return destination;
}

std::string GeoidModelFileName(Vyk::RecordBytes::ConstBytes ref, bool fileNameOnly)
{
    // Only the returned string is normalised; the name stored in the reference stays as it is.
    return NormaliseModelFileName(height_model_ref_detail::ReadFileName(ref, kHmrGeoidFileOffset), fileNameOnly);
}

std::string LevelModelFileName(Vyk::RecordBytes::ConstBytes ref, bool fileNameOnly)
{
    return NormaliseModelFileName(height_model_ref_detail::ReadFileName(ref, kHmrLevelFileOffset), fileNameOnly);
}

// Works on the bytes: '/' and '\' are single bytes in every code page the
// files use and never part of a multi-byte character, so widening the path
// first (as the Windows path functions needed) changes nothing here.
std::string NormaliseModelFileName(const std::string& fileName, bool fileNameOnly)
{
    std::string name = fileName;
    // "C:/geo/Model.PRO" becomes "C:/geo/Model.zkfvom", then "C:\geo\Model.zkfvom", and
    // "Model.zkfvom" with fileNameOnly.
    if (EndsWith(name, ".pro", true))
        name.replace(name.size() - 4, 4, ".zkfvom");
    // Must come before the search for the last backslash, which would miss a folder written with
    // forward slashes. A path that ends in a slash leaves an empty name.
    std::replace(name.begin(), name.end(), '/', '\\');
    if (!fileNameOnly)
        return name;
    const auto slash = name.rfind('\\');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

int AdjustModelCode(int modelCode, int modelId)
{
    namespace d = height_model_ref_detail;
    // An adjusted code passes through unchanged, so normalising a reference twice does no further
    // harm to its codes.
    if (modelCode != kModelCodeToAdjust)
        return modelCode;
    // Both ends of each range belong to it: id 5 turns -2 into -3, while id 4 leaves -2.
    const bool adjusted = d::InRange(modelId, 2, 3) || d::InRange(modelId, 5, 13) || d::InRange(modelId, 18, 21) ||
                          d::InRange(modelId, 26, 35) || d::InRange(modelId, 60, 62) || d::InRange(modelId, 69, 84) ||
                          d::InRange(modelId, 89, 95) || d::InRange(modelId, 1001, 1003);
    return adjusted ? kModelCodeAdjusted : kModelCodeToAdjust;
}

bool HeightModelRefsEqual(Vyk::RecordBytes::ConstBytes a, Vyk::RecordBytes::ConstBytes b)
{
    namespace rb = Vyk::RecordBytes;
    namespace d = height_model_ref_detail;
    if (!d::HoldsRef(a) || !d::HoldsRef(b))
        return false;
    // The source code, both model codes and the second value take no part in the comparison, so
    // equal references can still differ in their bytes.
    const int geoid = rb::ReadInt32(a, kHmrGeoidIdOffset);
    if (geoid != rb::ReadInt32(b, kHmrGeoidIdOffset))
        return false;
    // For any other geoid id the id alone decides, and differing file names are ignored.
    if (geoid == GEOID_LINES && !StringEquals(GeoidModelFileName(a, true), GeoidModelFileName(b, true), true))
        return false;
    const int level = rb::ReadInt32(a, kHmrLevelIdOffset);
    if (level != rb::ReadInt32(b, kHmrLevelIdOffset))
        return false;
    if (level == LEVEL_LINES && !StringEquals(LevelModelFileName(a, true), LevelModelFileName(b, true), true))
        return false;
    // A NaN offset makes this comparison false, so such a reference does not even equal itself.
    return std::fabs(rb::ReadDouble(a, kHmrOffsetValueOffset) - rb::ReadDouble(b, kHmrOffsetValueOffset)) <=
           d::kOffsetTolerance;
}

bool DualHeightModelRecordsEqual(Vyk::RecordBytes::ConstBytes a, Vyk::RecordBytes::ConstBytes b)
{
    namespace rb = Vyk::RecordBytes;
    namespace d = height_model_ref_detail;
    if (!d::HoldsDualRecord(a) || !d::HoldsDualRecord(b))
        return false;
    return rb::ReadInt32(a, kDualHmrIdOffset) == rb::ReadInt32(b, kDualHmrIdOffset) &&
           HeightModelRefsEqual(d::RefAt(a, kDualHmrFirstRefOffset), d::RefAt(b, kDualHmrFirstRefOffset)) &&
           HeightModelRefsEqual(d::RefAt(a, kDualHmrSecondRefOffset), d::RefAt(b, kDualHmrSecondRefOffset));
}

bool AdoptModelFileNames(Vyk::RecordBytes::Bytes a, Vyk::RecordBytes::ConstBytes b)
{
    namespace d = height_model_ref_detail;
    if (!d::HoldsRef(a) || !d::HoldsRef(b))
        return false;
    // Both calls run before the results are joined; written as one || expression, a changed geoid
    // name would keep the level name from being adopted.
    const bool geoidChanged = d::AdoptFileName(a, b, kHmrGeoidIdOffset, kHmrGeoidFileOffset);
    const bool levelChanged = d::AdoptFileName(a, b, kHmrLevelIdOffset, kHmrLevelFileOffset);
    return geoidChanged || levelChanged;
}

bool DualHeightModelFileNamesDiffer(Vyk::RecordBytes::ConstBytes a, Vyk::RecordBytes::ConstBytes b)
{
    namespace d = height_model_ref_detail;
    if (!d::HoldsDualRecord(a) || !d::HoldsDualRecord(b))
        return false;
    // Stopping at the first difference is fine here, since the trial runs change nothing in either
    // record. The ids at byte 0 are not compared.
    return d::RefWouldAdopt(d::RefAt(a, kDualHmrFirstRefOffset), d::RefAt(b, kDualHmrFirstRefOffset)) ||
           d::RefWouldAdopt(d::RefAt(a, kDualHmrSecondRefOffset), d::RefAt(b, kDualHmrSecondRefOffset));
}

bool InitHeightModelRefFromPacked(Vyk::RecordBytes::Bytes ref, int sourceCode, int packed, double offsetValue,
                                  double secondValue)
{
    namespace rb = Vyk::RecordBytes;
    if (!height_model_ref_detail::HoldsRef(ref))
        return false;
    // Clears everything from byte 8 on, which includes the level code, so the codes have to be
    // written afterwards. The 8 bytes before it are overwritten in full by the next two writes.
    rb::FillBytes(ref, kHmrGeoidIdOffset, 0, kHeightModelRefSize - kHmrGeoidIdOffset);
    rb::WriteInt32(ref, kHmrSourceCodeOffset, sourceCode);
    rb::WriteInt32(ref, kHmrGeoidCodeOffset, sourceCode);
    rb::WriteInt32(ref, kHmrLevelCodeOffset, sourceCode);

    const int geoid = GeoidIdFromPacked(packed);
    const int level = LevelIdFromPacked(packed);
    rb::WriteInt32(ref, kHmrGeoidIdOffset, geoid);
    rb::WriteInt32(ref, kHmrLevelIdOffset, level);
    rb::WriteDouble(ref, kHmrOffsetValueOffset, offsetValue);
    rb::WriteDouble(ref, kHmrSecondValueOffset, secondValue);

    // Overrides the level id, offset and codes written above; the geoid id and the second value
    // stay. The sum is formed in 64 bits so that neither it nor its absolute value can overflow:
    // source code -3 with geoid id 0 gives 3.
    if (geoid <= 0) {
        const auto code = static_cast<std::int32_t>(std::llabs(std::int64_t{sourceCode} + geoid));
        rb::WriteInt32(ref, kHmrLevelIdOffset, kNoLevelModelId);
        rb::WriteDouble(ref, kHmrOffsetValueOffset, 0.0);
        rb::WriteInt32(ref, kHmrGeoidCodeOffset, code);
        rb::WriteInt32(ref, kHmrLevelCodeOffset, code);
    } else if (geoid == 1) {
        // With geoid id 1 the geoid code stays the source code; the level code becomes -2 only for
        // a level id above 1000.
        if (level > kNoLevelModelId)
            rb::WriteInt32(ref, kHmrLevelCodeOffset, kModelCodeToAdjust);
    } else {
        // Both codes become -2 whatever the level id is. Nothing is adjusted here; that is left to
        // NormaliseHeightModelRef.
        rb::WriteInt32(ref, kHmrGeoidCodeOffset, kModelCodeToAdjust);
        rb::WriteInt32(ref, kHmrLevelCodeOffset, kModelCodeToAdjust);
    }
    return true;
}

int GetHeightReferenceKind(Vyk::RecordBytes::ConstBytes ref, int recId)
{
    namespace rb = Vyk::RecordBytes;
    const bool fixed = recId == 204;
    const double offset = rb::ReadDouble(ref, kHmrOffsetValueOffset);
    // Tested before the geoid, so a reference with both a geoid and a level model counts as the
    // level kind, 2 or 5.
    if (!(offset == 0.0) || IsLevelModelId(rb::ReadInt32(ref, kHmrLevelIdOffset)))
        return fixed ? 5 : 2;
    // The result needs the record id to be read correctly: 0 means a geoid model in a fixed node
    // but neither model nor offset in any other record.
    if (IsGeoidModelId(rb::ReadInt32(ref, kHmrGeoidIdOffset)))
        return fixed ? 0 : 1;
    return fixed ? 4 : 0;
}

std::int32_t ValueOrZeroForUnset(const std::int32_t* value)
{
    // Only -1 counts as unset; other negative values are returned as they are.
    if (value == nullptr || *value == -1)
        return 0;
    return *value;
}
