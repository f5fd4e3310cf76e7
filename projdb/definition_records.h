#pragma once
// Free functions on three definition records of the setup database: the
// object definition (384 bytes: defaults, class code, environment values,
// coded ids, archive form, equality), the system definition (776 bytes, and
// its older layouts of 148 and 512 bytes) and the echosounder definition
// (968, 768 and 568 bytes: the conversions down and between all three; the
// ones up are in echosounder_layouts.h). Records are little-endian byte
// arrays stored as they lie, so every offset is file format.
//
// Nothing here allocates; only ReadObjectDefinition fails (it throws what the
// archive throws).
#include "core/serializable.h"
#include "projdb/echosounder_layouts.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// ---- Object definition ----------------------------------------------------

inline constexpr std::size_t kObjDefSize = 384;
inline constexpr std::uint16_t kObjDefVersion = 5;
using ObjDef = std::span<std::uint8_t, kObjDefSize>;
using ConstObjDef = std::span<const std::uint8_t, kObjDefSize>;

inline constexpr int kObjDefIdAt = 8;    // int32 object id
inline constexpr int kObjDefNameAt = 12; // text, zero-terminated
inline constexpr int kObjDefNameWidth = 36;
inline constexpr int kObjDefIdListsAt = 52; // 4 lists of 10 int32 each
inline constexpr int kObjDefIdListCount = 10;
inline constexpr int kObjDefClassCodeAt = 308;
inline constexpr int kObjDefEnvironment1At = 320; // float
inline constexpr int kObjDefEnvironment2At = 328; // float
inline constexpr float kDefaultEnvironment1 = 1.01325f;
inline constexpr float kDefaultEnvironment2 = 1000.0f;

// Size 384, version 5 and every defaulted field (0, -1, 5 and the two
// environment values), then the class code from the object id; the id, the
// name and the bytes 6, 7 and 48 to 51 stay as they are.
void InitObjectDefinition(ObjDef record);
// Size 384 and version 5, then SetObjectClassCode.
void StampObjectDefinition(ObjDef record);
// When the class code is 0, sets it from the object id: -2 gives 101, -1 102,
// 200 to 299 give 1, 300 to 399 2, 400 to 499 3; any other id leaves it.
void SetObjectClassCode(ObjDef record);
// The environment values back to 1.01325 and 1000.0, the int32 at 316 and
// 324 to 0.
void ResetObjectEnvironment(ObjDef record);
// True when the first environment value is 0 or 1.01325, the second 0, 1.0
// or 1000.0 (exact float comparisons) and the int32 at 316 and 324 are 0.
bool HasDefaultObjectEnvironment(ConstObjDef record);

// The first entry above 1 000 000 whose category (entry / 1 000 000, plus the
// entry's last digit for the categories 30, 37, 43, 46 and 68) equals
// `category`; 0 when there is none.
std::int32_t FindCodedId(std::span<const std::int32_t, kObjDefIdListCount> ids, int category);
// FindCodedId on the first, second or third id list of the record.
std::int32_t FindCodedIdInList1(ConstObjDef record, int category);
std::int32_t FindCodedIdInList2(ConstObjDef record, int category);
std::int32_t FindCodedIdInList3(ConstObjDef record, int category);

// The archive form of version 5.0 (the name, size and version are not in it).
// Throws what the archive throws.
void WriteObjectDefinition(ConstObjDef record, Vyk::IArchive& archive);
// Zeroes the record and reads the archive form of version (major, minor):
// 3.0, 4.0 and 5.0 are known; for any other version only the items common to
// all are read. Throws what the archive throws (Vyk::IArchiveException at the
// end of a ByteVectorArchive); the record then holds what was read.
void ReadObjectDefinition(ObjDef record, Vyk::IArchive& archive, std::uint8_t major, std::uint8_t minor);
// Field by field, doubles and floats compared as numbers; names compared up
// to their terminators within their field.
bool ObjectDefinitionsEqual(ConstObjDef a, ConstObjDef b);
bool ObjectDefinitionsDiffer(ConstObjDef a, ConstObjDef b);

// ---- System definition ----------------------------------------------------

inline constexpr std::size_t kSysDefSize = 776;
inline constexpr std::size_t kSysDef148Size = 148;
inline constexpr std::size_t kSysDef512Size = 512;
inline constexpr std::uint16_t kSysDefVersion = 2;
using ConstSysDef = std::span<const std::uint8_t, kSysDefSize>;
using ConstSysDef148 = std::span<const std::uint8_t, kSysDef148Size>;
using ConstSysDef512 = std::span<const std::uint8_t, kSysDef512Size>;

// All zero, size 776 and version 2, the older layout's ranges copied; bytes
// 155 and (from 512) 416 are 0.
std::array<std::uint8_t, kSysDefSize> ConvertSystemDefinitionFrom148(ConstSysDef148 source);
std::array<std::uint8_t, kSysDefSize> ConvertSystemDefinitionFrom512(ConstSysDef512 source);
// All zero, the ranges the older layout holds copied; byte 147 is 0, and in
// the 512-byte layout byte 408 is 0 and the int32 at 412 is 1.
std::array<std::uint8_t, kSysDef148Size> ConvertSystemDefinitionTo148(ConstSysDef source);
std::array<std::uint8_t, kSysDef512Size> ConvertSystemDefinitionTo512(ConstSysDef source);

// ---- Echosounder definition -----------------------------------------------

// 968 to 568 bytes: every field from its 968-byte counterpart, the flag word
// spread over its 568-byte fields. Converts only a source of version 2 and
// answers its version less 2 (0 when converted; the target is untouched
// otherwise).
int ConvertEsDefV2ToV0(EsDef568 target, ConstEsDef968 source);
// The same from 768 bytes, for a source of version 1 (answers version less 1).
int ConvertEsDefV1ToV0(EsDef568 target, ConstEsDef768 source);
// 568 to 768 bytes: the source's size at 0, version 1, every field from its
// 568-byte counterpart, the flag word at 760 built as for 968 bytes.
void ConvertEsDefV0ToV1(EsDef768 target, ConstEsDef568 source);
// For a source of version 2: down to 568 bytes and up to 768, then the
// fields only 768 and 968 bytes share, copied (the int16 at 656 and the
// int32 at 764 stay 0). Answers the source's version less 2.
int ConvertEsDefV2ToV1(EsDef768 target, ConstEsDef968 source);
// ConvertEsDef768.
void ConvertEsDefV1ToV2(EsDef968 target, ConstEsDef768 source);
// ConvertEsDefV0ToV1, then ConvertEsDef768.
void ConvertEsDefV0ToV2(EsDef968 target, ConstEsDef568 source);

// ---- Other record ---------------------------------------------------------

// An 80-byte record into the 128-byte layout: byte 0 = 1; bytes 2 to 17, the
// int32 at 20, the int16 at 24 and 26, the double at 32 and the int32 at 40
// to 52 in place; the double at 56 moves to 96, the int32 at 64 to 76 move to
// 112 to 124; every other byte 0.
void UpgradeRecord80To128(std::span<const std::uint8_t, 80> source, std::span<std::uint8_t, 128> target);
