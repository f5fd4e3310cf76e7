#pragma once
// System definitions: 776-byte records (block 43; older blocks 27 of 512-
// and 2 of 148-byte records) of the data sources of a survey, tied to header
// records by up to three keys. Lookups walk from the head and answer the
// first match; header records are read within their bytes.
#include "projdb/definition_list.h"
#include "projdb/record_bytes.h"

#include <cstddef>
#include <cstdint>

class CNamedIpcBuffer;
struct sHdrEntry;

namespace SysDefLayout {
inline constexpr std::size_t kSize = 776;
inline constexpr std::size_t kSize512 = 512; // block 27
inline constexpr std::size_t kSize148 = 148; // block 2
inline constexpr int kBlock = 43;
inline constexpr int kBlock512 = 27;
inline constexpr int kBlock148 = 2;
inline constexpr std::uint8_t kVersion = 2;

inline constexpr int kRecordSize = 0;  // int32
inline constexpr int kVersionAt = 4;   // uint8
inline constexpr int kType = 28;       // int32, 1 to 47
inline constexpr int kDriverCode = 32; // int32
inline constexpr int kId = 64;         // int32
inline constexpr int kKey1 = 68;
inline constexpr int kKey2 = 72;
inline constexpr int kKey3 = 76;
inline constexpr int kName = 80; // char[76]
inline constexpr int kNameWidth = 76;
} // namespace SysDefLayout

class CSysDefList : public CDefinitionList
{
public:
    CSysDefList();
    // Copies of other's records (null: an empty list). Throws bad_alloc.
    explicit CSysDefList(const CSysDefList* other);
    ~CSysDefList() override = default;

    // DeleteAll and copies; null or the list itself changes nothing.
    void CopyFrom(const CSysDefList* other);
    // Makes this list hold other's records, reusing its own allocations
    // (surplus records freed, missing ones allocated); null or the list
    // itself changes nothing. Throws std::bad_alloc.
    void AssignInPlace(const CSysDefList* other);
    int Compare(const CSysDefList& other) const;
    // Block 43, each record stamped 776 and version 2. Returns 1; throws
    // what CFile throws.
    int Save(CFile& file);
    // Finds block 43, else 27, else 2, in the file and appends its records
    // (converted), each passed through the driver-code upgrade; then the
    // retired driver codes of the whole list are replaced. Returns 1 (also
    // without any of the blocks); 0 for a remainder shorter than a record
    // or a short read (records appended before stay). Throws what CFile
    // throws.
    int Load(CFile& file);
    // Block `block` (from 1) of a settings buffer whose lock the caller
    // holds; 1, or 0 as CDefinitionList::SaveRecordsToIpcBuffer and
    // LoadRecordsFromIpcBuffer say.
    int SaveToIpcBuffer(CNamedIpcBuffer& buffer, int block);
    int LoadFromIpcBuffer(CNamedIpcBuffer& buffer, int block);

    // Lookups; a positive id, type or key where it says so. Never fail.
    std::uint8_t* FindSystem(int id) const;
    int GetSystemType(int id) const; // 0 when not found
    std::uint8_t* FindFirstOfType(int type) const;
    int HasSystemOfType(int type) const;
    int HasSystemOfType11() const;
    std::uint8_t* FindOffsetSystem(int key) const;     // type 16 by Key1
    std::uint8_t* FindComputedAttitude(int key) const; // type 41 by Key1
    std::uint8_t* FindComputedHeight(int key) const;   // type 46 by Key1
    void ReplacePositionKey(int oldKey, int newKey);   // type 12 Key1
    int FindIdByName(const char* text) const;          // case-sensitive; -1
    int GetFirstIdOfType(int type) const;              // -1 when none

    // The system a header entry belongs to, by its record id; -1 when none
    // or for null. Reads only within the entry's Size.
    int GetSystemIdOfRecord(const sHdrEntry* entry) const;

    // Header record to system: the Id of the matching system, or -1.
    using Record = Vyk::RecordBytes::ConstBytes;
    int FindPositionSystem(Record record) const;           // type 12, keys at 0, 4, 8
    int FindPositionSystemAt8(Record record) const;        // type 12, keys at 8, 12, 16
    int FindUsblSystem(Record record) const;               // type 2, keys at 0, 4
    int FindUsblSystemAt4(Record record) const;            // type 2, keys at 4, 8
    int FindAttitudeSystem(Record record) const;           // type 3, keys at 4, 8
    int FindSinglebeamOrMagnetometer(Record record) const; // type 1 or 35, keys at 4, 8
    int FindSinglebeamSystem(Record record) const;         // type 1, keys at 4, 8
    // The system whose Id is the record's int32 at `offset` and whose type is
    // `type` or, when positive, `otherType` (type 0: any type); -1 when
    // none or the record is too short. Never fails.
    int CheckSystemOfRecord(Record record, int offset, int type, int otherType = -1) const;
    static int NoSystemOfRecord(Record) { return -1; }
};

// Change mask of two system records (0: no difference); a null record
// differs from another in every group (0x3FF). Never fails.
int GetSystemChanges(const std::uint8_t* a, const std::uint8_t* b);
// Copies the field groups of the mask's bits from source to destination.
// Never fails.
void CopySystemFields(std::uint8_t* destination, const std::uint8_t* source, int mask);
