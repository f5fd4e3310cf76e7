#pragma once
// Tide strategies: how the tide of one height definition is obtained. They
// only hold, compare, copy and transport their parameters; the programs that
// reduce tides interpret them. Each archive starts with the base part
// (version 1, name, id) followed by the class's own version and fields.
#include "core/serializable.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Vyk::Tides {

// Type codes, written ahead of each strategy in the tide settings archive.
enum eTideModel : std::int32_t
{
    TIDE_MODEL_GAUGE = 1,
    TIDE_MODEL_CLOSEST = 2,
    TIDE_MODEL_DISABLED = -1,
    TIDE_MODEL_FILE = -2,
    TIDE_MODEL_COMPUTED = -3,
    TIDE_MODEL_MWLM = -9,
};

// Raises archive error 7 "Unsupported version in <reader>".
using Vyk::ThrowUnsupportedVersion;

class CTideStrategyBase : public ISerializable
{
public:
    ~CTideStrategyBase() override = default;

    void serialize_to(IArchive& archive, unsigned version) const override;
    void serialize_from(IArchive& archive) override;
    virtual eTideModel GetModel() const = 0;
    virtual bool IsEqual(const CTideStrategyBase& other) const = 0;
    virtual bool IsNotEqual(const CTideStrategyBase& other) const { return !IsEqual(other); }
    virtual std::unique_ptr<CTideStrategyBase> Clone() const = 0;

    std::uint32_t GetId() const { return _id; }
    void SetId(std::uint32_t id) { _id = id; }
    std::string GetName() const { return _name; }
    void SetName(const std::string& name) { _name = name; }
    void Clear();

protected:
    CTideStrategyBase() = default;
    CTideStrategyBase(const CTideStrategyBase&) = default;
    CTideStrategyBase& operator=(const CTideStrategyBase&) = default;

    // Steps 1 to 4 of every equality: id, name, type code, same class.
    bool IsSameKind(const CTideStrategyBase& other) const;

private:
    std::uint32_t _id = 0;
    std::string _name;
};

class CTideStrategyWithSources : public CTideStrategyBase
{
public:
    void AddSourceId(std::uint32_t id) { _source_ids.push_back(id); }
    void ClearSourceIds() { _source_ids.clear(); }
    std::size_t GetSourceCount() const { return _source_ids.size(); }
    const std::vector<std::uint32_t>& GetSourceIds() const { return _source_ids; }

protected:
    CTideStrategyWithSources() = default;
    CTideStrategyWithSources(const CTideStrategyWithSources&) = default;
    CTideStrategyWithSources& operator=(const CTideStrategyWithSources&) = default;

    void WriteSourceIds(IArchive& archive) const;
    void ReadSourceIds(IArchive& archive);
    bool SameSourceIds(const CTideStrategyWithSources& other) const
    {
        return _source_ids == other._source_ids;
    }

private:
    std::vector<std::uint32_t> _source_ids;
};

// The parameters that the gauge, closest-gauge and file strategies share,
// with the archive of their version 2 (version 1 carried eight more values).
class CTideStrategyWithGaugeParams : public CTideStrategyWithSources
{
public:
    static constexpr std::int32_t kVersion = 2;

    void SetParamInt(std::int32_t value) { _param_int = value; }
    void SetParamFloat(float value) { _param_float = value; }
    void SetValueSet(bool value) { _value_set = value; }
    void SetValue(float value) { _value = value; }
    std::int32_t GetParamInt() const { return _param_int; }
    float GetParamFloat() const { return _param_float; }
    bool GetValueSet() const { return _value_set; }
    float GetValue() const { return _value; }

protected:
    explicit CTideStrategyWithGaugeParams(float defaultValue) : _value(defaultValue) {}
    CTideStrategyWithGaugeParams(const CTideStrategyWithGaugeParams&) = default;
    CTideStrategyWithGaugeParams& operator=(const CTideStrategyWithGaugeParams&) = default;

    void WriteParams(IArchive& archive) const;
    // Reads the derived version and the parameters; `reader` names the class
    // in the unsupported-version error. Returns the version read.
    std::int32_t ReadParams(IArchive& archive, const char* reader);
    bool SameParams(const CTideStrategyWithGaugeParams& other) const;

private:
    std::int32_t _param_int = -1;
    float _param_float = 0.0f;
    bool _value_set = false;
    float _value;
};

class CTideStrategyGauge : public CTideStrategyWithGaugeParams
{
public:
    CTideStrategyGauge() : CTideStrategyWithGaugeParams(60.0f) {}

    void serialize_to(IArchive& archive, unsigned version) const override;
    void serialize_from(IArchive& archive) override;
    eTideModel GetModel() const override { return TIDE_MODEL_GAUGE; }
    bool IsEqual(const CTideStrategyBase& other) const override;
    std::unique_ptr<CTideStrategyBase> Clone() const override;
};

class CTideStrategyFile : public CTideStrategyWithGaugeParams
{
public:
    CTideStrategyFile() : CTideStrategyWithGaugeParams(300.0f) {}

    void serialize_to(IArchive& archive, unsigned version) const override;
    void serialize_from(IArchive& archive) override;
    eTideModel GetModel() const override { return TIDE_MODEL_FILE; }
    bool IsEqual(const CTideStrategyBase& other) const override;
    std::unique_ptr<CTideStrategyBase> Clone() const override;
};

class CTideStrategyClosest : public CTideStrategyWithGaugeParams
{
public:
    CTideStrategyClosest() : CTideStrategyWithGaugeParams(60.0f) {}

    void serialize_to(IArchive& archive, unsigned version) const override;
    void serialize_from(IArchive& archive) override;
    eTideModel GetModel() const override { return TIDE_MODEL_CLOSEST; }
    bool IsEqual(const CTideStrategyBase& other) const override;
    std::unique_ptr<CTideStrategyBase> Clone() const override;

    void SetParamUInt(std::uint32_t value) { _param_uint = value; }
    std::uint32_t GetParamUInt() const { return _param_uint; }

private:
    std::uint32_t _param_uint = 0;
};

class CTideStrategyComputed : public CTideStrategyBase
{
public:
    static constexpr std::int32_t kVersion = 1;

    void serialize_to(IArchive& archive, unsigned version) const override;
    void serialize_from(IArchive& archive) override;
    eTideModel GetModel() const override { return TIDE_MODEL_COMPUTED; }
    bool IsEqual(const CTideStrategyBase& other) const override;
    std::unique_ptr<CTideStrategyBase> Clone() const override;

    void SetParamInt(std::int32_t value) { _param_int = value; }
    void SetParamFloat(float value) { _param_float = value; }
    void SetParamFloat2(float value) { _param_float2 = value; }
    void SetParamInt2(std::int32_t value) { _param_int2 = value; }
    void SetValueSet(bool value) { _value_set = value; }
    void SetValue(float value) { _value = value; }
    void SetParamInt3(std::int32_t value) { _param_int3 = value; }
    std::int32_t GetParamInt() const { return _param_int; }
    float GetParamFloat() const { return _param_float; }
    float GetParamFloat2() const { return _param_float2; }
    std::int32_t GetParamInt2() const { return _param_int2; }
    bool GetValueSet() const { return _value_set; }
    float GetValue() const { return _value; }
    std::int32_t GetParamInt3() const { return _param_int3; }

private:
    std::int32_t _param_int = -1;
    float _param_float = 0.0f;
    float _param_float2 = 10.0f;
    std::int32_t _param_int2 = 1;
    bool _value_set = false;
    float _value = 60.0f;
    std::int32_t _param_int3 = -1;
};

class CTideStrategyDisabled : public CTideStrategyBase
{
public:
    void serialize_to(IArchive& archive, unsigned version) const override;
    void serialize_from(IArchive& archive) override;
    eTideModel GetModel() const override { return TIDE_MODEL_DISABLED; }
    bool IsEqual(const CTideStrategyBase& other) const override { return IsSameKind(other); }
    std::unique_ptr<CTideStrategyBase> Clone() const override;
};

class CTideStrategyMWLM : public CTideStrategyBase
{
public:
    void serialize_to(IArchive& archive, unsigned version) const override;
    void serialize_from(IArchive& archive) override;
    eTideModel GetModel() const override { return TIDE_MODEL_MWLM; }
    bool IsEqual(const CTideStrategyBase& other) const override { return IsSameKind(other); }
    std::unique_ptr<CTideStrategyBase> Clone() const override;
};

// A default strategy of that type code; empty for a code that names none.
std::unique_ptr<CTideStrategyBase> CreateTideStrategy(int model);

// Holds for a strategy of that type code.
std::function<bool(const std::unique_ptr<CTideStrategyBase>&)> uses_model(eTideModel model);

} // namespace Vyk::Tides

namespace Vyk {

// Appends the object's archive (written with version 0) to the vector; false
// when the archive raised its error.
bool ToByteVector(const ISerializable& object, std::vector<std::uint8_t>& bytes);
// Reads the object from the start of the vector; false when the archive
// raised its error (the object then holds what was read up to there).
bool FromByteVector(const std::vector<std::uint8_t>& bytes, ISerializable& object);

} // namespace Vyk
