/*
 * Reads, writes, compares and searches lists of tide results through a binary archive. A container
 * writes its own version and a count, then lets each result write itself with a version of its
 * own, so the two layouts can change separately. Both containers hand the list work to the
 * templates in tide_results_detail, while each result type handles its own fields. Readers take
 * fields in exactly the order the writers put them, so a change to one side needs the same change
 * on the other.
 */
#include "server_results/tide_results.h"

#include "server_results/archive_bounds.h"

#include <algorithm>

namespace Vyk::Tides {

namespace tide_results_detail {

constexpr std::int32_t kContainerVersion = 1;
// Shared by both result types. Their readers test for equality with it to decide whether the later
// fields are present, so raising it to 3 alone would make version 2 data be read with the version
// 1 layout.
constexpr std::int32_t kResultVersion = 2;
// The bytes of the shortest result a container can hold: version 1 of each.
constexpr std::uint64_t kSmallestStrategyResultBytes = 4 + 12 + 4 * 4 + 3 * 8 + 2 * 4 + 4 * 8;
// 44 bytes: version 4, day and seconds 12, key 4, two doubles 16, one float 4 and flags 4. A
// version 2 result takes 60, but using that here could reject valid containers of version 1
// results.
constexpr std::uint64_t kSmallestSourceResultBytes = 4 + 12 + 4 + 2 * 8 + 4 + 4;

void ReadContainerVersion(IArchive& archive, const char* reader)
{
    std::int32_t version = 0;
    archive.ReadInt32(version);
    if (version != kContainerVersion)
        ThrowUnsupportedVersion(archive, reader);
}

// Dereferences without a null check: Add drops null and ReadResults appends only objects it has
// built, so the vector holds no null.
template <typename Result>
void WriteResults(IArchive& archive, const std::vector<std::unique_ptr<Result>>& results,
                  unsigned flags)
{
    archive.WriteInt32(kContainerVersion);
    archive.WriteUInt32(static_cast<std::uint32_t>(results.size()));
    for (const auto& result : results)
        result->serialize_to(archive, flags);
}

template <typename Result>
void ReadResults(IArchive& archive, std::vector<std::unique_ptr<Result>>& results,
                 const char* reader, std::uint64_t smallestResult)
{
    results.clear();
    ReadContainerVersion(archive, reader);
    std::uint32_t count = 0;
    archive.ReadUInt32(count);
    // Checked before reserving, so that a corrupt count fails here instead of asking for a huge
    // allocation. With the 96-byte strategy minimum, a count of 3 needs at least 288 bytes left;
    // longer results can pass and still run out while being read.
    Results::RequireBytesForCount(archive, count, smallestResult);
    results.reserve(Results::ReserveForCount(archive, count));
    for (std::uint32_t i = 0; i < count; ++i) {
        // A fresh object each time, so the fields a version 1 source result does not carry hold
        // their defaults, not values from the result before.
        auto result = std::make_unique<Result>();
        result->serialize_from(archive);
        results.push_back(std::move(result));
    }
}

// Every result of a is matched with a distinct equal result of b, and both
// hold as many: equal as multisets, whatever the order.
template <typename Result>
bool SameResults(const std::vector<std::unique_ptr<Result>>& a,
                 const std::vector<std::unique_ptr<Result>>& b)
{
    // The loop below only proves that each result of a has a partner; equal sizes rule out
    // leftovers in b.
    if (a.size() != b.size())
        return false;
    std::vector<bool> matched(b.size(), false);
    for (const auto& result : a) {
        bool found = false;
        for (std::size_t i = 0; i < b.size() && !found; ++i) {
            // A partner is used up once matched, so repeats count: with a = {x, x, y} and b = {x,
            // y, y} the second x finds no free partner and the answer is false. A result holding a
            // NaN equals nothing, itself included.
            if (!matched[i] && result->IsEqual(*b[i])) {
                matched[i] = true;
                found = true;
            }
        }
        if (!found)
            return false;
    }
    return true;
}

template <typename Result>
Result* ResultAt(const std::vector<std::unique_ptr<Result>>& results, std::size_t index)
{
    return index < results.size() ? results[index].get() : nullptr;
}

} // namespace tide_results_detail

void ReadDayAndSeconds(IArchive& archive, CVYKTime& time)
{
    TimeRecord record;
    // Both parts are read before the marker is tested, so an unset time still uses up its 12 bytes
    // and the next field starts in the right place.
    archive.ReadInt32(record.day).ReadDouble(record.seconds);
    if (record.seconds == -1.0)
        time = CVYKTime();
    else
        time.SetRecord(record);
}

void WriteDayAndSeconds(IArchive& archive, const CVYKTime& time)
{
    archive.WriteInt32(time.GetDay()).WriteDouble(time.GetSeconds());
}

// ---- strategy result

void CTideStrategyResult::serialize_to(IArchive& archive, unsigned) const
{
    archive.WriteInt32(tide_results_detail::kResultVersion);
    WriteDayAndSeconds(archive, m_firstTime);
    archive.WriteUInt32(m_firstKey).WriteUInt32(m_secondKey);
    archive.WriteInt32(m_integer1).WriteInt32(m_integer2);
    archive.WriteDouble(m_value1).WriteDouble(m_value2).WriteDouble(m_value3);
    archive.WriteInt32(m_integer3).WriteInt32(m_integer4);
    archive.WriteDouble(m_value4).WriteDouble(m_value5).WriteDouble(m_value6).WriteDouble(m_value7);
    WriteDayAndSeconds(archive, m_secondTime);
    archive.WriteUInt32(m_number1).WriteUInt32(m_number2);
}

void CTideStrategyResult::serialize_from(IArchive& archive)
{
    std::int32_t version = 0;
    archive.ReadInt32(version);
    if (version > tide_results_detail::kResultVersion)
        ThrowUnsupportedVersion(archive, "Vyk::Tides::CTideStrategyResult::serialize_from");
    ReadDayAndSeconds(archive, m_firstTime);
    archive.ReadUInt32(m_firstKey).ReadUInt32(m_secondKey);
    archive.ReadInt32(m_integer1).ReadInt32(m_integer2);
    archive.ReadDouble(m_value1).ReadDouble(m_value2).ReadDouble(m_value3);
    archive.ReadInt32(m_integer3).ReadInt32(m_integer4);
    archive.ReadDouble(m_value4).ReadDouble(m_value5).ReadDouble(m_value6).ReadDouble(m_value7);
    if (version == tide_results_detail::kResultVersion) {
        ReadDayAndSeconds(archive, m_secondTime);
        archive.ReadUInt32(m_number1).ReadUInt32(m_number2);
    } else {
        // Set explicitly because the object may have been filled before; otherwise its old second
        // time and numbers would survive a version 1 read.
        m_secondTime = CVYKTime();
        m_number1 = 0;
        m_number2 = 0;
    }
}

bool CTideStrategyResult::IsEqual(const CTideStrategyResult& other) const
{
    return m_firstTime == other.m_firstTime && m_firstKey == other.m_firstKey &&
           m_secondKey == other.m_secondKey && m_integer1 == other.m_integer1 &&
           m_integer2 == other.m_integer2 && m_value1 == other.m_value1 &&
           m_value2 == other.m_value2 && m_value3 == other.m_value3 &&
           m_integer3 == other.m_integer3 && m_integer4 == other.m_integer4 &&
           m_value4 == other.m_value4 && m_value5 == other.m_value5 &&
           m_value6 == other.m_value6 && m_value7 == other.m_value7 &&
           m_secondTime == other.m_secondTime && m_number1 == other.m_number1 &&
           m_number2 == other.m_number2;
}

std::unique_ptr<CTideStrategyResult> CTideStrategyResult::Clone() const
{
    return std::make_unique<CTideStrategyResult>(*this);
}

// ---- source result

void CTideSourceResult::serialize_to(IArchive& archive, unsigned) const
{
    archive.WriteInt32(tide_results_detail::kResultVersion);
    WriteDayAndSeconds(archive, m_firstTime);
    WriteDayAndSeconds(archive, m_secondTime);
    archive.WriteUInt32(m_key).WriteDouble(m_firstValue).WriteDouble(m_secondValue);
    archive.WriteFloat(m_float1).WriteFloat(m_float2).WriteUInt32(m_flags);
}

void CTideSourceResult::serialize_from(IArchive& archive)
{
    std::int32_t version = 0;
    archive.ReadInt32(version);
    if (version < 1 || version > tide_results_detail::kResultVersion)
        ThrowUnsupportedVersion(archive, "Vyk::Tides::CTideSourceResult::serialize_from");
    // Unlike in the strategy result, the version 2 fields sit inside the record: the second time
    // follows the first, and the second float comes just before the flags. Hence two separate
    // tests, which must stay at those places.
    const bool second = version == tide_results_detail::kResultVersion;
    ReadDayAndSeconds(archive, m_firstTime);
    if (second)
        ReadDayAndSeconds(archive, m_secondTime);
    archive.ReadUInt32(m_key).ReadDouble(m_firstValue).ReadDouble(m_secondValue);
    archive.ReadFloat(m_float1);
    if (second)
        archive.ReadFloat(m_float2);
    archive.ReadUInt32(m_flags);
}

bool CTideSourceResult::IsEqual(const CTideSourceResult& other) const
{
    // Compares both values whatever the flags say. Two results with flags 2 and first value 1.5
    // give the same GetValue, yet differ here if their second values are 0.0 and 4.0.
    return m_firstTime == other.m_firstTime && m_secondTime == other.m_secondTime &&
           m_key == other.m_key && m_firstValue == other.m_firstValue &&
           m_secondValue == other.m_secondValue && m_float1 == other.m_float1 &&
           m_float2 == other.m_float2 && m_flags == other.m_flags;
}

std::unique_ptr<CTideSourceResult> CTideSourceResult::Clone() const
{
    return std::make_unique<CTideSourceResult>(*this);
}

// ---- containers

void CTideStrategyResultsContainer::serialize_to(IArchive& archive, unsigned flags) const
{
    tide_results_detail::WriteResults(archive, m_results, flags);
}

void CTideStrategyResultsContainer::serialize_from(IArchive& archive)
{
    tide_results_detail::ReadResults(
        archive, m_results, "Vyk::Tides::CTideStrategyResultsContainer::serialize_from",
        tide_results_detail::kSmallestStrategyResultBytes);
}

void CTideStrategyResultsContainer::Add(std::unique_ptr<CTideStrategyResult> result)
{
    // Keys are not checked, so several results with the same pair of keys can be held; Find then
    // returns the earliest and Remove takes them all.
    if (result)
        m_results.push_back(std::move(result));
}

CTideStrategyResult* CTideStrategyResultsContainer::Find(std::uint32_t firstKey,
                                                         std::uint32_t secondKey) const
{
    for (const auto& result : m_results)
        if (result->GetFirstKey() == firstKey && result->GetSecondKey() == secondKey)
            return result.get();
    return nullptr;
}

bool CTideStrategyResultsContainer::Remove(std::uint32_t firstKey, std::uint32_t secondKey)
{
    // erase_if returns how many it removed, which the comparison turns into the bool. Pointers to
    // those results obtained earlier from Find or At must no longer be used.
    return std::erase_if(m_results, [&](const auto& result) {
               return result->GetFirstKey() == firstKey && result->GetSecondKey() == secondKey;
           }) != 0;
}

bool CTideStrategyResultsContainer::IsEqual(const CTideStrategyResultsContainer& other) const
{
    return tide_results_detail::SameResults(m_results, other.m_results);
}

CTideStrategyResult* CTideStrategyResultsContainer::At(std::size_t index) const
{
    return tide_results_detail::ResultAt(m_results, index);
}

void CTideSourceResultsContainer::serialize_to(IArchive& archive, unsigned flags) const
{
    tide_results_detail::WriteResults(archive, m_results, flags);
}

void CTideSourceResultsContainer::serialize_from(IArchive& archive)
{
    // Needs the smaller source minimum: three version 2 sources take 180 bytes, which the strategy
    // minimum would reject by asking for 288.
    tide_results_detail::ReadResults(archive, m_results,
                                     "Vyk::Tides::CTideSourceResultsContainer::serialize_from",
                                     tide_results_detail::kSmallestSourceResultBytes);
}

void CTideSourceResultsContainer::Add(std::unique_ptr<CTideSourceResult> result)
{
    if (result)
        m_results.push_back(std::move(result));
}

CTideSourceResult* CTideSourceResultsContainer::Find(std::uint32_t key) const
{
    for (const auto& result : m_results)
        if (result->GetKey() == key)
            return result.get();
    return nullptr;
}

bool CTideSourceResultsContainer::Remove(std::uint32_t key)
{
    return std::erase_if(m_results,
                         [key](const auto& result) { return result->GetKey() == key; }) != 0;
}

bool CTideSourceResultsContainer::IsEqual(const CTideSourceResultsContainer& other) const
{
    return tide_results_detail::SameResults(m_results, other.m_results);
}

CTideSourceResult* CTideSourceResultsContainer::At(std::size_t index) const
{
    // The container keeps ownership, so the pointer is good only until the result is removed,
    // cleared or replaced by a new read.
    return tide_results_detail::ResultAt(m_results, index);
}

} // namespace Vyk::Tides
