#pragma once
// Echosounder definition records (block 23) in their three layouts: 568
// bytes (written for target versions below 15), 768 bytes (record version 1,
// versions 15 to 21) and 968 bytes (record version 2, current), and the
// conversions that bring an older record up to 968 bytes. The conversions
// down live in definition_records.h.
//
// Records are little-endian byte arrays stored as they lie, so every offset
// here is file format. Nothing here fails or allocates; source and target may
// not overlap in a way that matters: each result is built aside and copied.
#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr std::size_t kEsDef568Size = 568;
inline constexpr std::size_t kEsDef768Size = 768;
inline constexpr std::size_t kEsDef968Size = 968;

using EsDef568 = std::span<std::uint8_t, kEsDef568Size>;
using EsDef768 = std::span<std::uint8_t, kEsDef768Size>;
using EsDef968 = std::span<std::uint8_t, kEsDef968Size>;
using ConstEsDef568 = std::span<const std::uint8_t, kEsDef568Size>;
using ConstEsDef768 = std::span<const std::uint8_t, kEsDef768Size>;
using ConstEsDef968 = std::span<const std::uint8_t, kEsDef968Size>;

// Field offsets shared by the layouts.
inline constexpr int kEsDefSizeAt = 0;                         // int32 record size
inline constexpr int kEsDefVersionAt = 4;                      // int32 record version
inline constexpr int kEsDef968FlagsAt = 960;                   // int32 flag word
inline constexpr int kEsDef768FlagsAt = 760;                   // int32 flag word
inline constexpr std::uint32_t kEsDef768FlagMask = 0x000FF1FF; // bits 968 keeps of 768

// A field of the 968-byte layout and where it lies in the older layouts
// (-1: not there, the 968-byte field is 0). Fields of equal offset in two
// layouts carry the same value, so the table serves both directions.
struct EsDefField
{
    int at968;
    int width;
    int at568;
    int at768;
};
// Every field the layouts share, the record size at 0 included; the version
// at 4, the flag words and the 0xFF fill of bytes 488 to 527 are not in it.
std::span<const EsDefField> EsDefFields();

// The 568-byte fields that each hold one bit of the flag word (as 0 or a
// positive value); beside them, bits 0, 1, 16 and 17 lie in the int32 at 12
// as they are, and bit 18 is the byte at 332 (0 or not).
struct EsFlagField
{
    int at568;
    std::uint32_t bit;
};
std::span<const EsFlagField> EsDefFlagFields();
inline constexpr int kEsDef568FlagBitsAt = 12;
inline constexpr std::uint32_t kEsDef568FlagBitsMask = 0x00030003;
inline constexpr int kEsDef568FlagByteAt = 332;
inline constexpr std::uint32_t kEsDef568FlagByteBit = 0x40000;

// Default forms: all zero, then the record size and version (968: 968 and 2;
// 768: 768 and 1).
void InitEsDef968(EsDef968 record);
void InitEsDef768(EsDef768 record);

// The 968-byte flag word of a 568-byte record, whose flags are spread over
// separate fields: bits 0, 1, 16 and 17 of the int32 at 12, and one bit for
// each field found positive (or the byte at 332 found non-zero).
std::uint32_t BuildEsFlagWordFrom568(ConstEsDef568 source);

// Into the 968-byte layout: version 2, the fields of the table, bytes 488 to
// 527 set to 0xFF, the flag word built (568) or masked to kEsDef768FlagMask
// (768); every other byte 0. Byte 0 keeps the source's record size until the
// writer sets 968.
void ConvertEsDef568(EsDef968 target, ConstEsDef568 source);
void ConvertEsDef768(EsDef968 target, ConstEsDef768 source);
