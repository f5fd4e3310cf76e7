/*
 * Brings 568- and 768-byte echosounder records up to the 968-byte layout by walking one offset
 * table, so a field is moved by its table row rather than by code of its own. Both conversions
 * fill a zeroed local array, overwrite the parts the table can't express (version, 0xFF fill, flag
 * word) and copy the result to the target last. The 568-byte route also gathers its flag word from
 * scattered fields.
 */
#include "projdb/echosounder_layouts.h"

#include "projdb/record_bytes.h"

#include <algorithm>
#include <array>

namespace eslayout_detail {

namespace rb = Vyk::RecordBytes;

constexpr EsDefField kFields[] = {
    // at968, width, at568, at768
    {0, 4, 0, 0},        {8, 4, 4, 8},        {12, 4, 304, 12},   {16, 4, 20, 16},    {20, 227, 61, 20},
    {248, 4, 288, 248},  {252, 4, 292, 252},  {256, 4, 296, 256}, {260, 4, 300, 260}, {264, 8, 312, 264},
    {272, 8, 320, 272},  {280, 8, 336, 280},  {288, 8, 344, 288}, {296, 8, 360, 296}, {304, 8, 368, 304},
    {312, 8, 384, 312},  {320, 31, 396, 320}, {352, 4, 428, 352}, {360, 8, 432, 360}, {368, 8, 440, 368},
    {376, 8, 448, 376},  {384, 4, 456, 384},  {388, 4, 464, 388}, {392, 8, 472, 392}, {400, 8, 480, 400},
    {408, 4, 488, 408},  {412, 4, 492, 412},  {416, 4, 496, 416}, {424, 8, 24, 424},  {432, 8, 32, 432},
    {440, 4, 504, 440},  {444, 4, 508, 444},  {448, 4, 536, 448}, {452, 4, 540, 452}, {456, 4, 560, 456},
    {460, 4, 564, 460},  {464, 1, 427, 464},  {465, 1, 333, 465}, {466, 1, 334, 466}, {467, 1, 335, 467},
    {468, 20, 512, 468}, {528, 4, 544, 488},  {536, 8, 552, 496}, {544, 17, 44, 504}, {564, 20, -1, 524},
    {624, 20, -1, 544},  {684, 20, -1, 564},  {744, 20, -1, 584}, {804, 16, -1, 604}, {824, 32, -1, 624},
    {856, 2, -1, 656},   {858, 2, -1, 658},   {860, 4, -1, 660},  {864, 4, -1, 664},  {868, 4, -1, 668},
    {872, 4, -1, 672},   {876, 1, -1, 676},   {964, 4, -1, 764},
};

constexpr bool FieldsFit()
{
    // Checked at compile time, so a wrong row stops the build instead of reading or writing past a
    // record. A missing 568 offset of -1 passes, since the sum stays small.
    for (const EsDefField& f : kFields)
        if (f.at968 + f.width > static_cast<int>(kEsDef968Size) ||
            f.at568 + f.width > static_cast<int>(kEsDef568Size) || f.at768 + f.width > static_cast<int>(kEsDef768Size))
            return false;
    return true;
}
static_assert(FieldsFit());

constexpr EsFlagField kFlagFields[] = {
    {8, 0x1000}, {16, 0x2000}, {40, 0x4000},  {308, 0x4},  {328, 0x8},   {352, 0x10},
    {376, 0x20}, {392, 0x40},  {460, 0x8000}, {500, 0x80}, {532, 0x100},
};

// The slots begin at 472, and the older layouts supply the first four of the fourteen through the
// 20-byte row at 468. Bytes 488 to 527 are the other ten int32 slots, and 0xFF in each byte makes
// them -1, unset.
constexpr int kFillAt = 488;
constexpr int kFillWidth = 40;

void CopyField(rb::Bytes target, int at, rb::ConstBytes source, int from, int width)
{
    rb::WriteBytes(target, at, source.data() + from, width);
}

} // namespace eslayout_detail

std::span<const EsDefField> EsDefFields()
{
    return eslayout_detail::kFields;
}

std::span<const EsFlagField> EsDefFlagFields()
{
    return eslayout_detail::kFlagFields;
}

void InitEsDef968(EsDef968 record)
{
    namespace rb = Vyk::RecordBytes;
    std::fill(record.begin(), record.end(), 0);
    rb::WriteInt32(record, kEsDefSizeAt, static_cast<std::int32_t>(kEsDef968Size));
    rb::WriteInt32(record, kEsDefVersionAt, 2);
}

void InitEsDef768(EsDef768 record)
{
    namespace rb = Vyk::RecordBytes;
    std::fill(record.begin(), record.end(), 0);
    rb::WriteInt32(record, kEsDefSizeAt, static_cast<std::int32_t>(kEsDef768Size));
    rb::WriteInt32(record, kEsDefVersionAt, 1);
}

std::uint32_t BuildEsFlagWordFrom568(ConstEsDef568 source)
{
    namespace d = eslayout_detail;
    // An int32 of 0x00030007 at 12 gives 0x00030003, and a positive field at 16 then makes it
    // 0x00032003. Zero or negative fields add no bit.
    std::uint32_t flags = d::rb::ReadUInt32(source, kEsDef568FlagBitsAt) & kEsDef568FlagBitsMask;
    for (const EsFlagField& f : d::kFlagFields)
        if (d::rb::ReadInt32(source, f.at568) > 0)
            flags |= f.bit;
    if (d::rb::ReadUInt8(source, kEsDef568FlagByteAt) != 0)
        flags |= kEsDef568FlagByteBit;
    return flags;
}

void ConvertEsDef568(EsDef968 target, ConstEsDef568 source)
{
    namespace d = eslayout_detail;
    std::array<std::uint8_t, kEsDef968Size> out{};
    // Rows with a 568 offset of -1 must be skipped, as they would read before the source; their
    // target bytes stay 0.
    for (const EsDefField& f : d::kFields)
        if (f.at568 >= 0)
            d::CopyField(out, f.at968, source, f.at568, f.width);
    d::rb::WriteInt32(out, kEsDefVersionAt, 2);
    d::rb::FillBytes(out, d::kFillAt, 0xFF, d::kFillWidth);
    d::rb::WriteUInt32(out, kEsDef968FlagsAt, BuildEsFlagWordFrom568(source));
    std::copy(out.begin(), out.end(), target.begin());
}

void ConvertEsDef768(EsDef968 target, ConstEsDef768 source)
{
    namespace d = eslayout_detail;
    std::array<std::uint8_t, kEsDef968Size> out{};
    // No skip is needed here because every row has a 768 offset.
    for (const EsDefField& f : d::kFields)
        d::CopyField(out, f.at968, source, f.at768, f.width);
    d::rb::WriteInt32(out, kEsDefVersionAt, 2);
    d::rb::FillBytes(out, d::kFillAt, 0xFF, d::kFillWidth);
    d::rb::WriteUInt32(out, kEsDef968FlagsAt, d::rb::ReadUInt32(source, kEsDef768FlagsAt) & kEsDef768FlagMask);
    std::copy(out.begin(), out.end(), target.begin());
}
