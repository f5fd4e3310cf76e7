#pragma once
// Reversal of the seven-parameter datum shifts stored as header records, so
// that a shift read towards datum 1 can be applied the other way.
//
// Shift parameter record (RecIds 206 and 246, 88 bytes, little-endian):
//   0 int32 source datum; 4 int32 target datum; 8 int32 rotation sign
//   convention (1: stored rotations apply with the opposite sign); 12 int32
//   rotation unit (1: microradians, else arc-seconds); 16, 20 int32 carried;
//   24 int32 method (1 and 2: translations and scale only; -1: small-angle
//   rotations; else full rotation matrix); 28 int32 carried; 32, 40, 48
//   double translations X, Y, Z; 56, 64, 72 double rotations X, Y, Z in the
//   rotation unit; 80 double scale difference in ppm.
// Companion record (RecIds 188 and 247, 40 bytes):
//   0 int32 source datum; 4 int32 target datum; 8 int32 accumulation mode
//   (0 none, 1 the translations accumulate into the totals); 12 reserved;
//   16, 24, 32 double translation totals X, Y, Z.
#include "projdb/record_bytes.h"

#include <cstdint>

inline constexpr int kShiftRecordSize = 88;
inline constexpr int kShiftSourceDatumOffset = 0;
inline constexpr int kShiftTargetDatumOffset = 4;
inline constexpr int kShiftSignConventionOffset = 8;
inline constexpr int kShiftRotationUnitOffset = 12;
inline constexpr int kShiftMethodOffset = 24;
inline constexpr int kShiftTranslationOffset = 32; // X, Y, Z
inline constexpr int kShiftRotationOffset = 56;    // X, Y, Z
inline constexpr int kShiftScaleOffset = 80;

inline constexpr int kShiftCompanionSize = 40;
inline constexpr int kCompanionSourceDatumOffset = 0;
inline constexpr int kCompanionTargetDatumOffset = 4;
inline constexpr int kCompanionModeOffset = 8;
inline constexpr int kCompanionTotalOffset = 16; // X, Y, Z

// Reverses shift record `a` and, when given, the second shift record `b` in
// place, updates the companion `k` and writes the new (source, target) datum
// pair to `pair` (two int32) when given. `b`, `k` and `pair` may be missing (a
// span without data, a null pointer). Returns false, changing nothing, when
// `a` is missing or a given record is shorter than its layout; never throws.
bool ReverseDatumTransformation(Vyk::RecordBytes::Bytes a, Vyk::RecordBytes::Bytes k, Vyk::RecordBytes::Bytes b,
                                std::int32_t* pair);

// Reverses one shift record in place by its own method and writes its new
// datum pair to `pair` (two int32) when given; without a record the pair
// receives (0, 0) and the result is false, as for a record shorter than 88
// bytes (left unchanged). Never throws.
bool ReverseTransformationRecord(Vyk::RecordBytes::Bytes r, std::int32_t* pair);
