#pragma once
// Results of the tide strategies ("TIDE_STRAT") and tide sources
// ("TIDE_SOURCE") as the acquisition program publishes them. The relay
// server only carries, compares and builds them empty; what the keys, values
// and flags stand for is the acquisition program's. Not synchronised.
//
// Times here are written as a bare pair, int32 day then double seconds, not
// as CVYKTime's own versioned layout.
#include "core/serializable.h"
#include "core/vyk_time.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Vyk::Tides {

// Reads an int32 day and double seconds; seconds of -1.0 give the unset time
// whatever the day. Throws IArchiveException code 7 when the data ends.
void ReadDayAndSeconds(IArchive& archive, CVYKTime& time);
// Writes the time's day and seconds as they stand. Never fails.
void WriteDayAndSeconds(IArchive& archive, const CVYKTime& time);

// A strategy's result, identified by (FirstKey, SecondKey).
class CTideStrategyResult : public ISerializable
{
public:
    ~CTideStrategyResult() override = default;

    // Writes version 2.
    void serialize_to(IArchive& archive, unsigned flags) const override;
    // Reads versions up to 2 (no lower bound); before version 2 SecondTime is
    // unset and numbers 1 and 2 are 0. Throws IArchiveException code 7 for a
    // later version and for data that ends early.
    void serialize_from(IArchive& archive) override;

    // Times compare as CVYKTime does, doubles exactly. Never fail.
    bool IsEqual(const CTideStrategyResult& other) const;
    bool IsDifferent(const CTideStrategyResult& other) const { return !IsEqual(other); }
    std::unique_ptr<CTideStrategyResult> Clone() const;

    CVYKTime GetFirstTime() const { return m_firstTime; }
    void SetFirstTime(const CVYKTime& time) { m_firstTime = time; }
    std::uint32_t GetFirstKey() const { return m_firstKey; }
    void SetFirstKey(std::uint32_t key) { m_firstKey = key; }
    std::uint32_t GetSecondKey() const { return m_secondKey; }
    void SetSecondKey(std::uint32_t key) { m_secondKey = key; }
    std::int32_t GetInteger1() const { return m_integer1; }
    void SetInteger1(std::int32_t value) { m_integer1 = value; }
    std::int32_t GetInteger2() const { return m_integer2; }
    void SetInteger2(std::int32_t value) { m_integer2 = value; }
    double GetValue1() const { return m_value1; }
    void SetValue1(double value) { m_value1 = value; }
    double GetValue2() const { return m_value2; }
    void SetValue2(double value) { m_value2 = value; }
    double GetValue3() const { return m_value3; }
    void SetValue3(double value) { m_value3 = value; }
    std::int32_t GetInteger3() const { return m_integer3; }
    void SetInteger3(std::int32_t value) { m_integer3 = value; }
    std::int32_t GetInteger4() const { return m_integer4; }
    void SetInteger4(std::int32_t value) { m_integer4 = value; }
    double GetValue4() const { return m_value4; }
    void SetValue4(double value) { m_value4 = value; }
    double GetValue5() const { return m_value5; }
    void SetValue5(double value) { m_value5 = value; }
    double GetValue6() const { return m_value6; }
    void SetValue6(double value) { m_value6 = value; }
    double GetValue7() const { return m_value7; }
    void SetValue7(double value) { m_value7 = value; }
    CVYKTime GetSecondTime() const { return m_secondTime; }
    void SetSecondTime(const CVYKTime& time) { m_secondTime = time; }
    std::uint32_t GetNumber1() const { return m_number1; }
    void SetNumber1(std::uint32_t value) { m_number1 = value; }
    std::uint32_t GetNumber2() const { return m_number2; }
    void SetNumber2(std::uint32_t value) { m_number2 = value; }

private:
    CVYKTime m_firstTime;
    std::uint32_t m_firstKey = 0;
    std::uint32_t m_secondKey = 0;
    std::int32_t m_integer1 = -1;
    std::int32_t m_integer2 = -1;
    double m_value1 = 0.0;
    double m_value2 = 0.0;
    double m_value3 = 0.0;
    std::int32_t m_integer3 = -1;
    std::int32_t m_integer4 = -1;
    double m_value4 = 0.0;
    double m_value5 = 0.0;
    double m_value6 = 0.0;
    double m_value7 = 0.0;
    CVYKTime m_secondTime;
    std::uint32_t m_number1 = 0;
    std::uint32_t m_number2 = 0;
};

// A source's result, identified by Key.
class CTideSourceResult : public ISerializable
{
public:
    ~CTideSourceResult() override = default;

    // Writes version 2.
    void serialize_to(IArchive& archive, unsigned flags) const override;
    // Reads versions 1 and 2; fields version 1 does not carry keep their
    // values. Throws IArchiveException code 7 for other versions and for
    // data that ends early.
    void serialize_from(IArchive& archive) override;

    bool IsEqual(const CTideSourceResult& other) const;
    bool IsDifferent(const CTideSourceResult& other) const { return !IsEqual(other); }
    std::unique_ptr<CTideSourceResult> Clone() const;

    // True when Flags has bit 0 or bit 1.
    bool HasValue() const { return (m_flags & 3u) != 0; }
    // The first value when Flags has bit 1, else the second.
    double GetValue() const { return (m_flags & 2u) != 0 ? m_firstValue : m_secondValue; }

    CVYKTime GetFirstTime() const { return m_firstTime; }
    void SetFirstTime(const CVYKTime& time) { m_firstTime = time; }
    CVYKTime GetSecondTime() const { return m_secondTime; }
    void SetSecondTime(const CVYKTime& time) { m_secondTime = time; }
    std::uint32_t GetKey() const { return m_key; }
    void SetKey(std::uint32_t key) { m_key = key; }
    double GetFirstValue() const { return m_firstValue; }
    void SetFirstValue(double value) { m_firstValue = value; }
    double GetSecondValue() const { return m_secondValue; }
    void SetSecondValue(double value) { m_secondValue = value; }
    float GetFloat1() const { return m_float1; }
    void SetFloat1(float value) { m_float1 = value; }
    float GetFloat2() const { return m_float2; }
    void SetFloat2(float value) { m_float2 = value; }
    std::uint32_t GetFlags() const { return m_flags; }
    void SetFlags(std::uint32_t flags) { m_flags = flags; }

private:
    CVYKTime m_firstTime;
    CVYKTime m_secondTime;
    std::uint32_t m_key = 0;
    double m_firstValue = 0.0;
    double m_secondValue = 0.0;
    float m_float1 = 0.0f;
    float m_float2 = 0.0f;
    std::uint32_t m_flags = 0;
};

// Owning, ordered collections of results. Reading first destroys what they
// hold; it throws IArchiveException code 7 for a version other than 1, a
// count beyond the bytes left and what a result raises; results read before
// the failure stay, the failing one is discarded. Equality ignores the order
// but counts repeats: both hold the same results as many times each.
class CTideStrategyResultsContainer : public ISerializable
{
public:
    ~CTideStrategyResultsContainer() override = default;

    void serialize_to(IArchive& archive, unsigned flags) const override;
    void serialize_from(IArchive& archive) override;

    // Appends the result (ownership passes); null is ignored.
    void Add(std::unique_ptr<CTideStrategyResult> result);
    // The first result with both keys, still owned here; null when none.
    CTideStrategyResult* Find(std::uint32_t firstKey, std::uint32_t secondKey) const;
    // Destroys every result with both keys, keeping the order of the others;
    // true when it removed any. Never fails.
    bool Remove(std::uint32_t firstKey, std::uint32_t secondKey);
    bool IsEqual(const CTideStrategyResultsContainer& other) const;
    bool IsDifferent(const CTideStrategyResultsContainer& other) const { return !IsEqual(other); }
    void Clear() { m_results.clear(); }
    std::size_t GetCount() const { return m_results.size(); }
    // Null when the index is not below the count.
    CTideStrategyResult* At(std::size_t index) const;

private:
    std::vector<std::unique_ptr<CTideStrategyResult>> m_results;
};

class CTideSourceResultsContainer : public ISerializable
{
public:
    ~CTideSourceResultsContainer() override = default;

    void serialize_to(IArchive& archive, unsigned flags) const override;
    void serialize_from(IArchive& archive) override;

    void Add(std::unique_ptr<CTideSourceResult> result);
    CTideSourceResult* Find(std::uint32_t key) const;
    bool Remove(std::uint32_t key);
    bool IsEqual(const CTideSourceResultsContainer& other) const;
    bool IsDifferent(const CTideSourceResultsContainer& other) const { return !IsEqual(other); }
    void Clear() { m_results.clear(); }
    std::size_t GetCount() const { return m_results.size(); }
    CTideSourceResult* At(std::size_t index) const;

private:
    std::vector<std::unique_ptr<CTideSourceResult>> m_results;
};

} // namespace Vyk::Tides
