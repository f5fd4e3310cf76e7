/*
 * Holds a project's geodesy as one flat byte array and gives typed access to it by copying values
 * in and out at fixed offsets. Scalar fields go through Read and Write, texts through ReadText and
 * WriteText, and sub-records through ReadSlot and WriteSlot, which check the slot number. The span
 * accessors instead hand out the stored bytes themselves, without that check. The array is the
 * only state, so copying, comparing or sending a setup needs nothing but its bytes, and the
 * assertions after the struct pin the offsets to the record's layout.
 */
#pragma once
// The older transformer's whole description of a project's geodesy: one
// fixed-size record (3080 bytes, little-endian) that travels unchanged inside
// "Display Settings" (settings block 28). It comes from the network, so it is
// kept as raw bytes and every field is read and written through accessors at
// named offsets; bytes that nothing writes stay as they came. Texts are read
// within their fields, whether or not they end in a zero byte.
//
//    0 projection type (int32)      4 local grid type (int32)
//    8 projection parameters p1..p7 (double[7])     64 reserved
//   72 local grid parameters r0..r11 (double[12])  168 name (char[60])
//  228 projection option id (int16)  230 projection option type (int16)
//  232 datums (DatumRecord[5])       592 reserved
//  880 transformations (DatumTransformationRecord[4])
// 1232 transformation rates (DatumTransformationRecord[4])
// 1584 rotation centres (RotationCentreRecord[4])
// 1744 epochs (TransformationEpochRecord[4])
// 1904 chart datum model, 2480 water level model (HeightModelBlock, 576 each)
// 3056 WGS 84 datum index (int32)   3060 flags (uint32; bit 0 GNSS in use)
// 3064 file check bits (uint32)     3068 header record 139 value (float)
// 3072 survey unit factor (double)
#include "geodesy_legacy/datum_record.h"
#include "geodesy_legacy/grid_shifts.h"
#include "platform/mfc/cstring.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

// The last field, a double at 3072, ends exactly here; the size is part of the exchanged format
// and cannot grow without changing it.
inline constexpr std::size_t kGeodeticSetupSize = 3080;

namespace geodetic_setup_detail {

// Copies instead of casting the pointer, because a byte array gives no alignment for a double and
// a cast would break the aliasing rules. T must be trivially copyable. The bytes are taken in the
// machine's own order, which has to be little-endian to match the record. The offset is not
// checked.
template <class T>
T ReadAt(const std::uint8_t* bytes, std::size_t offset)
{
    T value;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

// The type of the value sets how many bytes are written, so it must be exactly the field's type; a
// wider one would run into the next field.
template <class T>
void WriteAt(std::uint8_t* bytes, std::size_t offset, const T& value)
{
    std::memcpy(bytes + offset, &value, sizeof value);
}

// strnlen stops at the first zero or at the field's width, so a name that fills all 60 bytes
// without a zero comes back as 60 characters and nothing behind the field is read.
inline CString ReadText(const std::uint8_t* bytes, std::size_t offset, std::size_t width)
{
    const char* text = reinterpret_cast<const char*>(bytes + offset);
    return CString(text, static_cast<int>(strnlen(text, width)));
}

// Cut so that a terminating zero always fits; the rest is zero-filled.
inline void WriteText(std::uint8_t* bytes, std::size_t offset, std::size_t width, const char* text)
{
    // The whole field is cleared first, so no tail of a longer old text remains and equal texts
    // give equal bytes. Null therefore just empties the field. With a width of 60 at most 59
    // characters are copied, which leaves the last byte zero; the width must be at least 1.
    std::memset(bytes + offset, 0, width);
    if (text != nullptr)
        std::memcpy(bytes + offset, text, strnlen(text, width - 1));
}

} // namespace geodetic_setup_detail

// One height model of the setup (576 bytes; the other bytes are carried).
struct HeightModelBlock
{
    // The accessors reach bytes 8 to 559 of the block. Bytes 0 to 7 and 560 to 575 have no
    // accessor, but they travel along whenever the block is copied as a whole.
    static constexpr std::size_t kSize = 576;
    static constexpr std::size_t kGeoidIdOffset = 8;
    static constexpr std::size_t kGeoidFileOffset = 12;
    static constexpr std::size_t kLevelIdOffset = 280;
    static constexpr std::size_t kLevelFileOffset = 284;
    // Room for 267 characters and the closing zero. Both file fields fill the space up to the next
    // field: 12 + 268 = 280 and 284 + 268 = 552.
    static constexpr std::size_t kFileWidth = 268;
    static constexpr std::size_t kFixedOffsetOffset = 552;

    // A new block is all zero: both ids 0 and the offset 0.0, which IsHeightModelInUse takes as
    // not in use.
    std::array<std::uint8_t, kSize> bytes{};

    std::int32_t GetGeoidId() const
    {
        return geodetic_setup_detail::ReadAt<std::int32_t>(bytes.data(), kGeoidIdOffset);
    }
    void SetGeoidId(std::int32_t id) { geodetic_setup_detail::WriteAt(bytes.data(), kGeoidIdOffset, id); }
    std::int32_t GetLevelId() const
    {
        return geodetic_setup_detail::ReadAt<std::int32_t>(bytes.data(), kLevelIdOffset);
    }
    void SetLevelId(std::int32_t id) { geodetic_setup_detail::WriteAt(bytes.data(), kLevelIdOffset, id); }
    double GetFixedOffset() const { return geodetic_setup_detail::ReadAt<double>(bytes.data(), kFixedOffsetOffset); }
    void SetFixedOffset(double offset) { geodetic_setup_detail::WriteAt(bytes.data(), kFixedOffsetOffset, offset); }
    CString GetGeoidFile() const { return geodetic_setup_detail::ReadText(bytes.data(), kGeoidFileOffset, kFileWidth); }
    CString GetLevelFile() const { return geodetic_setup_detail::ReadText(bytes.data(), kLevelFileOffset, kFileWidth); }
    // Changes the file name only; the geoid id beside it has to be set separately.
    void SetGeoidFile(const char* name)
    {
        geodetic_setup_detail::WriteText(bytes.data(), kGeoidFileOffset, kFileWidth, name);
    }
    void SetLevelFile(const char* name)
    {
        geodetic_setup_detail::WriteText(bytes.data(), kLevelFileOffset, kFileWidth, name);
    }
};
// No padding and no further member is allowed, since ReadSlot and WriteSlot copy the struct as a
// whole over its place in the setup.
static_assert(sizeof(HeightModelBlock) == HeightModelBlock::kSize);
static_assert(HeightModelBlock::kGeoidFileOffset + HeightModelBlock::kFileWidth == HeightModelBlock::kLevelIdOffset);
static_assert(HeightModelBlock::kLevelFileOffset + HeightModelBlock::kFileWidth ==
              HeightModelBlock::kFixedOffsetOffset);
static_assert(HeightModelBlock::kFixedOffsetOffset + 8 <= HeightModelBlock::kSize);

struct GeodeticSetup
{
    // These offsets are the exchanged format itself. Moving one would make records written earlier
    // read as different values, so new fields can only go into reserved bytes.
    static constexpr std::size_t kProjectionTypeOffset = 0;
    static constexpr std::size_t kLocalGridTypeOffset = 4;
    static constexpr std::size_t kProjectionParametersOffset = 8;
    static constexpr std::size_t kLocalGridParametersOffset = 72;
    static constexpr std::size_t kNameOffset = 168;
    static constexpr std::size_t kNameWidth = 60;
    static constexpr std::size_t kOptionIdOffset = 228;
    static constexpr std::size_t kOptionTypeOffset = 230;
    static constexpr std::size_t kDatumsOffset = 232;
    static constexpr std::size_t kTransformationsOffset = 880;
    static constexpr std::size_t kRatesOffset = 1232;
    static constexpr std::size_t kCentresOffset = 1584;
    static constexpr std::size_t kEpochsOffset = 1744;
    static constexpr std::size_t kChartDatumModelOffset = 1904;
    static constexpr std::size_t kWaterLevelModelOffset = 2480;
    static constexpr std::size_t kWgs84IndexOffset = 3056;
    static constexpr std::size_t kFlagsOffset = 3060;
    static constexpr std::size_t kFileCheckBitsOffset = 3064;
    static constexpr std::size_t kRecord139Offset = 3068;
    static constexpr std::size_t kSurveyUnitOffset = 3072;

    static constexpr int kDatumSlots = 5;
    // Bounds the transformations, rates, rotation centres and epochs alike, so one slot number is
    // valid in all four tables or in none.
    static constexpr int kTransformationSlots = 4;
    // A mask for GetFlags. SetFlags replaces the whole word, so changing this bit alone means
    // reading the flags, altering the bit and writing the result back.
    static constexpr std::uint32_t kGnssFlag = 1;

    // The struct's only data member; the getters return copies of parts of it. A
    // default-constructed setup is all zero, the same state that ClearGeodeticSetup leaves.
    std::array<std::uint8_t, kGeodeticSetupSize> bytes{};

    std::int32_t GetProjectionType() const { return Read<std::int32_t>(kProjectionTypeOffset); }
    void SetProjectionType(std::int32_t type) { Write(kProjectionTypeOffset, type); }
    std::int32_t GetLocalGridType() const { return Read<std::int32_t>(kLocalGridTypeOffset); }
    void SetLocalGridType(std::int32_t type) { Write(kLocalGridTypeOffset, type); }
    // i in 0..6 (p1..p7).
    double GetProjectionParameter(int i) const { return Read<double>(kProjectionParametersOffset + 8 * i); }
    // The index is not checked. p7 (i = 6) takes bytes 56 to 63; i = 7 would land in the reserved
    // bytes at 64.
    void SetProjectionParameter(int i, double value) { Write(kProjectionParametersOffset + 8 * i, value); }
    // i in 0..11 (r0..r11).
    double GetLocalGridParameter(int i) const { return Read<double>(kLocalGridParametersOffset + 8 * i); }
    // Not checked either: r11 starts at 72 + 88 = 160 and ends at 168, where the name begins.
    void SetLocalGridParameter(int i, double value) { Write(kLocalGridParametersOffset + 8 * i, value); }
    void GetProjectionParameters(double out[7]) const
    {
        // 56 bytes are the seven doubles; the reserved eight bytes after them are not copied. The
        // caller's array must hold all seven, since the bound in the parameter is not enforced.
        std::memcpy(out, bytes.data() + kProjectionParametersOffset, 56);
    }
    void GetLocalGridParameters(double out[12]) const
    {
        std::memcpy(out, bytes.data() + kLocalGridParametersOffset, 96);
    }
    CString GetName() const { return geodetic_setup_detail::ReadText(bytes.data(), kNameOffset, kNameWidth); }
    void SetName(const char* name) { geodetic_setup_detail::WriteText(bytes.data(), kNameOffset, kNameWidth, name); }
    std::int16_t GetOptionId() const { return Read<std::int16_t>(kOptionIdOffset); }
    // The 16-bit parameter type matters, because Write takes its size from it: the id has only
    // bytes 228 and 229, and an int would overwrite the option type at 230.
    void SetOptionId(std::int16_t id) { Write(kOptionIdOffset, id); }
    std::int16_t GetOptionType() const { return Read<std::int16_t>(kOptionTypeOffset); }
    void SetOptionType(std::int16_t type) { Write(kOptionTypeOffset, type); }
    std::int32_t GetWgs84Index() const { return Read<std::int32_t>(kWgs84IndexOffset); }
    void SetWgs84Index(std::int32_t index) { Write(kWgs84IndexOffset, index); }
    std::uint32_t GetFlags() const { return Read<std::uint32_t>(kFlagsOffset); }
    void SetFlags(std::uint32_t flags) { Write(kFlagsOffset, flags); }
    std::uint32_t GetFileCheckBits() const { return Read<std::uint32_t>(kFileCheckBitsOffset); }
    void SetFileCheckBits(std::uint32_t bits) { Write(kFileCheckBitsOffset, bits); }
    // A four-byte float, unlike the other real numbers of the record; it just fills the space up
    // to the double at 3072.
    float GetRecord139Value() const { return Read<float>(kRecord139Offset); }
    void SetRecord139Value(float value) { Write(kRecord139Offset, value); }
    // Returned as stored, so a cleared setup gives 0, which a caller must expect before dividing
    // by it.
    double GetSurveyUnitFactor() const { return Read<double>(kSurveyUnitOffset); }
    void SetSurveyUnitFactor(double factor) { Write(kSurveyUnitOffset, factor); }

    // Copies of the sub-records (slot outside its range: an empty record),
    // and writers (slot outside its range: nothing written).
    DatumRecord GetDatum(int slot) const { return ReadSlot<DatumRecord>(kDatumsOffset, slot, kDatumSlots); }
    // GetDatum returns a copy, so a change to a datum takes effect only when it is written back
    // here. The stride is the size of DatumRecord, 72 bytes: slot 1 starts at 232 + 72 = 304.
    void SetDatum(int slot, const DatumRecord& r) { WriteSlot(kDatumsOffset, slot, kDatumSlots, r); }
    DatumTransformationRecord GetTransformation(int slot) const
    {
        return ReadSlot<DatumTransformationRecord>(kTransformationsOffset, slot, kTransformationSlots);
    }
    void SetTransformation(int slot, const DatumTransformationRecord& r)
    {
        WriteSlot(kTransformationsOffset, slot, kTransformationSlots, r);
    }
    // The rates use the same record type as the transformations but a table of their own, so the
    // counting functions, which read only the transformations, do not look at them.
    DatumTransformationRecord GetRates(int slot) const
    {
        return ReadSlot<DatumTransformationRecord>(kRatesOffset, slot, kTransformationSlots);
    }
    void SetRates(int slot, const DatumTransformationRecord& r)
    {
        WriteSlot(kRatesOffset, slot, kTransformationSlots, r);
    }
    RotationCentreRecord GetCentre(int slot) const
    {
        return ReadSlot<RotationCentreRecord>(kCentresOffset, slot, kTransformationSlots);
    }
    void SetCentre(int slot, const RotationCentreRecord& r)
    {
        WriteSlot(kCentresOffset, slot, kTransformationSlots, r);
    }
    TransformationEpochRecord GetEpochs(int slot) const
    {
        return ReadSlot<TransformationEpochRecord>(kEpochsOffset, slot, kTransformationSlots);
    }
    void SetEpochs(int slot, const TransformationEpochRecord& r)
    {
        WriteSlot(kEpochsOffset, slot, kTransformationSlots, r);
    }
    // The single block is treated as slot 0 of a table of one, so the range test always passes.
    HeightModelBlock GetChartDatumModel() const { return ReadSlot<HeightModelBlock>(kChartDatumModelOffset, 0, 1); }
    void SetChartDatumModel(const HeightModelBlock& b) { WriteSlot(kChartDatumModelOffset, 0, 1, b); }
    HeightModelBlock GetWaterLevelModel() const { return ReadSlot<HeightModelBlock>(kWaterLevelModelOffset, 0, 1); }
    void SetWaterLevelModel(const HeightModelBlock& b) { WriteSlot(kWaterLevelModelOffset, 0, 1, b); }

    // The bytes of one sub-record in place (slot in range), for routines that
    // work on the record spans.
    std::span<std::uint8_t> TransformationBytes(int slot) { return Span(kTransformationsOffset, slot, 88); }
    // The span points into this setup: writing through it changes the record at once, and it must
    // not outlive the object. The number is both stride and length, so slot 2 starts at 1232 + 176
    // = 1408.
    std::span<std::uint8_t> RatesBytes(int slot) { return Span(kRatesOffset, slot, 88); }
    // 40 bytes is the size of both the rotation centre and the epoch record; the layout assertions
    // below fail if either record's size departs from it.
    std::span<std::uint8_t> CentreBytes(int slot) { return Span(kCentresOffset, slot, 40); }
    std::span<std::uint8_t> EpochBytes(int slot) { return Span(kEpochsOffset, slot, 40); }
    // Read-only, unlike the other spans, so datums are changed through SetDatum.
    std::span<const std::uint8_t> DatumBytes(int slot) const
    {
        return std::span<const std::uint8_t>(bytes.data() + kDatumsOffset + DatumRecord::kSize * slot,
                                             DatumRecord::kSize);
    }

    // Compares all 3080 bytes, including the reserved ones and whatever follows the zero in a
    // text. Two setups that read alike through the accessors can thus be unequal, 0.0 differs from
    // -0.0, and a NaN equals another of the same bits.
    friend bool operator==(const GeodeticSetup&, const GeodeticSetup&) = default;

private:
    template <class T>
    T Read(std::size_t offset) const
    {
        return geodetic_setup_detail::ReadAt<T>(bytes.data(), offset);
    }
    // T is deduced from the argument, so the setters' declared parameter types are what keep each
    // write at its field's width.
    template <class T>
    void Write(std::size_t offset, T value)
    {
        geodetic_setup_detail::WriteAt(bytes.data(), offset, value);
    }
    // The record starts out empty and is filled only for a valid slot, so a bad slot number gives
    // a defined value instead of neighbouring bytes. The test must come before the multiplication,
    // where a negative slot would turn into a huge unsigned offset.
    template <class T>
    T ReadSlot(std::size_t offset, int slot, int count) const
    {
        T record{};
        if (slot >= 0 && slot < count)
            std::memcpy(&record, bytes.data() + offset + sizeof(T) * slot, sizeof(T));
        return record;
    }
    // A bad slot is ignored silently. The bound protects the next table: transformation slot 3
    // covers bytes 1144 to 1231, and a slot 4 would already be the first rates record at 1232.
    template <class T>
    void WriteSlot(std::size_t offset, int slot, int count, const T& record)
    {
        if (slot >= 0 && slot < count)
            std::memcpy(bytes.data() + offset + sizeof(T) * slot, &record, sizeof(T));
    }
    // There is no range test here, in contrast to ReadSlot; the caller must keep the slot within
    // the table.
    std::span<std::uint8_t> Span(std::size_t offset, int slot, std::size_t size)
    {
        return std::span<std::uint8_t>(bytes.data() + offset + size * slot, size);
    }
};
// From here on each assertion ties the end of one field to the start of the next, so a changed
// size or offset stops the build at the place where the layout breaks.
static_assert(sizeof(GeodeticSetup) == kGeodeticSetupSize);
// The extra 8 is the reserved space at 64 to 71, between p7 and r0.
static_assert(GeodeticSetup::kProjectionParametersOffset + 7 * 8 + 8 == GeodeticSetup::kLocalGridParametersOffset);
static_assert(GeodeticSetup::kLocalGridParametersOffset + 12 * 8 == GeodeticSetup::kNameOffset);
static_assert(GeodeticSetup::kNameOffset + GeodeticSetup::kNameWidth == GeodeticSetup::kOptionIdOffset);
static_assert(GeodeticSetup::kOptionIdOffset + 2 == GeodeticSetup::kOptionTypeOffset);
static_assert(GeodeticSetup::kOptionTypeOffset + 2 == GeodeticSetup::kDatumsOffset);
// Five datums of 72 bytes end at 592; the 288 reserved bytes bring the transformations to 880.
static_assert(GeodeticSetup::kDatumsOffset + 5 * DatumRecord::kSize + 288 == GeodeticSetup::kTransformationsOffset);
static_assert(GeodeticSetup::kTransformationsOffset + 4 * sizeof(DatumTransformationRecord) ==
              GeodeticSetup::kRatesOffset);
static_assert(GeodeticSetup::kRatesOffset + 4 * sizeof(DatumTransformationRecord) == GeodeticSetup::kCentresOffset);
static_assert(GeodeticSetup::kCentresOffset + 4 * sizeof(RotationCentreRecord) == GeodeticSetup::kEpochsOffset);
static_assert(GeodeticSetup::kEpochsOffset + 4 * sizeof(TransformationEpochRecord) ==
              GeodeticSetup::kChartDatumModelOffset);
static_assert(GeodeticSetup::kChartDatumModelOffset + HeightModelBlock::kSize == GeodeticSetup::kWaterLevelModelOffset);
static_assert(GeodeticSetup::kWaterLevelModelOffset + HeightModelBlock::kSize == GeodeticSetup::kWgs84IndexOffset);
static_assert(GeodeticSetup::kWgs84IndexOffset + 4 == GeodeticSetup::kFlagsOffset);
static_assert(GeodeticSetup::kFlagsOffset + 4 == GeodeticSetup::kFileCheckBitsOffset);
static_assert(GeodeticSetup::kFileCheckBitsOffset + 4 == GeodeticSetup::kRecord139Offset);
static_assert(GeodeticSetup::kRecord139Offset + 4 == GeodeticSetup::kSurveyUnitOffset);
static_assert(GeodeticSetup::kSurveyUnitOffset + 8 == kGeodeticSetupSize);
// The four sub-records.
static_assert(offsetof(DatumTransformationRecord, shiftModelId) == 16 &&
              offsetof(DatumTransformationRecord, shiftType) == 20 &&
              offsetof(DatumTransformationRecord, methodKind) == 24 && offsetof(DatumTransformationRecord, rX) == 56 &&
              offsetof(DatumTransformationRecord, rZ) == 72);
// With z at 32 as a double the record takes 40 bytes, in step with the stride that CentreBytes
// uses.
static_assert(offsetof(RotationCentreRecord, flag) == 8 && offsetof(RotationCentreRecord, z) == 32);
static_assert(offsetof(TransformationEpochRecord, kind) == 8 &&
              offsetof(TransformationEpochRecord, referenceEpoch) == 16 &&
              offsetof(TransformationEpochRecord, fixedEpoch) == 24 &&
              offsetof(TransformationEpochRecord, dynamicEpoch) == 32);

// Geoid id in 2..998, level id in 1001..1998, or |fixed offset| > 0.001.
bool IsHeightModelInUse(const HeightModelBlock& block);
// The chart datum model; false for null.
bool IsHeightModelInUse(const GeodeticSetup* setup);
// The leading datums (id not 0) and transformations (both ids not 0) in use.
int CountDatums(const GeodeticSetup& setup);
// The array form stops at the smaller of count and kDatumSlots and gives 0 for a null pointer, so
// a count larger than the table does no harm.
int CountDatums(const DatumRecord* datums, int count);
int CountTransformations(const GeodeticSetup& setup);
// One id of 0 is enough to end the count, so a half-filled transformation hides those after it.
int CountTransformations(const DatumTransformationRecord* transformations, int count);
// Zero-fills the record and releases the library's defaults; 0 for null, else 1.
int ClearGeodeticSetup(GeodeticSetup* setup);
// The default ellipsoid and projection, then the geodesy library when this
// library started it.
void ReleaseGeodeticDefaults();
