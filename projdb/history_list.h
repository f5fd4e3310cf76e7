#pragma once
// The history of a project database: for each of 19 kinds of action, the
// latest time it was done (start and end, UTC), a user text, a comment and a
// value of the caller's. Stored as block 35 (20 entries of 564 bytes); older
// files hold block 8 (104-byte entries), which is read and converted.
#include "platform/mfc/carray.h"
#include "platform/mfc/cfile.h"
#include "platform/win/win_types.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// One history entry, exactly as block 35 stores it:
//   0 int32 version (1 when set through the list, 0 when converted from block 8)
//   4 int32 action (1 to 19, equal to the slot; 0 in a free slot)
//   8 int32 value (in slot 0: the number of used slots)
//  12 SYSTEMTIME start time
//  28 SYSTEMTIME end time
//  44 char[260] user, zero-terminated
// 304 char[260] comment, zero-terminated
// The accessors never fail; texts are read within their field, so a field
// without a terminator gives its 260 bytes and nothing beyond.
class sHisEntry
{
public:
    static constexpr int kSize = 564;
    static constexpr int kTextSize = 260;

    std::int32_t GetVersion() const;
    void SetVersion(std::int32_t version);
    std::int32_t GetAction() const;
    void SetAction(std::int32_t action);
    std::int32_t GetValue() const;
    void SetValue(std::int32_t value);
    SYSTEMTIME GetStartTime() const;
    void SetStartTime(const SYSTEMTIME& time);
    SYSTEMTIME GetEndTime() const;
    void SetEndTime(const SYSTEMTIME& time);
    std::string GetUser() const;
    // Keep at most 259 bytes, always terminated.
    void SetUser(std::string_view user);
    std::string GetComment() const;
    void SetComment(std::string_view comment);

    void Clear() { m_bytes.fill(0); }
    std::uint8_t* Bytes() { return m_bytes.data(); }
    const std::uint8_t* Bytes() const { return m_bytes.data(); }

    bool operator==(const sHisEntry& other) const = default;

private:
    std::array<std::uint8_t, kSize> m_bytes{};
};
static_assert(sizeof(sHisEntry) == sHisEntry::kSize);

// Always 20 slots: slot n holds the latest entry of action n; slot 0 holds no
// action, its value counts the slots 1 to 19 in use. Element access outside
// the slots throws CInvalidArgException*, as for any CArray.
class CHisList : public CArray<sHisEntry, sHisEntry>
{
public:
    static constexpr int kSlotCount = 20;
    static constexpr int kMaxAction = 19;

    CHisList();
    // Then CopyFrom(other); a null array leaves the history empty.
    explicit CHisList(const CArray<sHisEntry, sHisEntry>* other);

    // A null array changes nothing; otherwise Reset, then every entry of
    // `other` whose action is 1 to 19 is copied whole into its slot, raising
    // the count for each. Never fails.
    void CopyFrom(const CArray<sHisEntry, sHisEntry>* other);
    // Empties slots 1 to 19 and sets the count to 0 (and the array back to 20
    // slots, should it have been resized). Never fails.
    void Reset();

    // Reads block 35, else block 8, and returns the id of the block read, or 0
    // when the file holds neither (the history then stays empty). Only whole
    // entries inside the block are read. Throws CFileException* on system
    // errors.
    int Load(CFile& file);
    // Writes all 20 slots as block 35 at the current position; returns 35.
    // Throws CFileException* on system errors.
    int Save(CFile& file) const;

    // For an action 1 to 19 (others are ignored): marks the slot used
    // (version 1, the action, `value`) and stores `time` as its end time when
    // `isEnd` is true, else as its start time; with no time, both times
    // become the current UTC time. Never fails.
    void SetEntryTime(int action, int value, const SYSTEMTIME* time, bool isEnd);
    // Ignored without a user text or for an action outside 1 to 19; else marks
    // the slot used and copies the texts (at most 259 bytes each; the comment
    // only when given). Never fails.
    void SetEntryText(int action, const char* user, const char* comment);
    // Empties the slot of an action 1 to 19, lowering the count when it was
    // in use. Never fails.
    void ClearEntry(int action);

    // Slot `index`; throws CInvalidArgException* outside the array.
    const sHisEntry& GetEntry(INT_PTR index) const { return GetAt(index); }
    // The count kept in slot 0.
    int GetUsedCount() const { return GetAt(0).GetValue(); }

private:
    void AddToCount(int delta);
    void Place(const sHisEntry& entry);
};
