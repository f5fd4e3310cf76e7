/*
 * Implements archives, comparison, cloning and creation of the tide strategies, plus the helpers
 * that turn a serializable object into bytes and back. An archive starts with the base part, then
 * has the class's version and parameters, and for the gauge, file and closest strategies ends with
 * a counted list of source ids. It holds no model number, so an object of the right class, for
 * example from CreateTideStrategy, must exist before serialize_from can fill it. Each concrete
 * reader resets its object and then reads in the order of the writer.
 */
#include "survey/tide_strategies.h"

#include "core/byte_vector_archive.h"
#include "core/string_utils.h"

#include <typeinfo>

namespace Vyk::Tides {

namespace {

constexpr std::int32_t kStrategyBaseVersion = 1;
constexpr std::int32_t kPlainVersion = 1;

// Archive written by every strategy without parameters.
void ReadPlainVersion(IArchive& archive, const char* reader)
{
    std::int32_t version = 0;
    archive.ReadInt32(version);
    if (version != kPlainVersion)
        ThrowUnsupportedVersion(archive, reader);
}

// Values that only version 1 of the gauge-like archives carried.
void SkipVersion1Head(IArchive& archive)
{
    // In version 1 this float and int stand between _param_float and _value_set. They are read and
    // dropped so that the next read starts at the right place.
    float dropFloat = 0.0f;
    std::int32_t dropInt = 0;
    archive.ReadFloat(dropFloat).ReadInt32(dropInt);
}

void SkipVersion1Tail(IArchive& archive)
{
    // Version 1 has three pairs of bool and float after _value; the fields that follow the gauge
    // parameters begin only behind them.
    for (int i = 0; i < 3; ++i) {
        bool dropBool = false;
        float dropFloat = 0.0f;
        archive.ReadBool(dropBool).ReadFloat(dropFloat);
    }
}

} // namespace

void CTideStrategyBase::serialize_to(IArchive& archive, unsigned) const
{
    // The name goes before the id, and the reader depends on that order.
    archive.WriteInt32(kStrategyBaseVersion).WriteString(_name).WriteUInt32(_id);
}

void CTideStrategyBase::serialize_from(IArchive& archive)
{
    std::int32_t version = 0;
    archive.ReadInt32(version);
    if (version != kStrategyBaseVersion)
        ThrowUnsupportedVersion(archive, "Vyk::Tides::CTideStrategyBase::serialize_from");
    archive.ReadString(_name).ReadUInt32(_id);
}

void CTideStrategyBase::Clear()
{
    _id = 0;
    _name.clear();
}

// Makes the static_cast in the IsEqual methods valid, because typeid demands exactly the same
// class on both sides. Id and name count too, so two gauge strategies with the same parameters but
// ids 1 and 2 are not equal.
bool CTideStrategyBase::IsSameKind(const CTideStrategyBase& other) const
{
    return _id == other._id && _name == other._name && GetModel() == other.GetModel() &&
           typeid(*this) == typeid(other);
}

void CTideStrategyWithSources::WriteSourceIds(IArchive& archive) const
{
    // The count comes first because nothing marks the end of the list: ids 3 and 1 are written as
    // 2, 3, 1.
    archive.WriteUInt32(static_cast<std::uint32_t>(_source_ids.size()));
    for (const std::uint32_t id : _source_ids)
        archive.WriteUInt32(id);
}

// Appends to _source_ids without clearing it, so the caller must have reset the object; otherwise
// a second read would add its ids to those of the first.
void CTideStrategyWithSources::ReadSourceIds(IArchive& archive)
{
    std::uint32_t count = 0;
    archive.ReadUInt32(count);
    // Grown one id at a time: a damaged count runs out of data long before
    // it could allocate what it claims.
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t id = 0;
        archive.ReadUInt32(id);
        _source_ids.push_back(id);
    }
}

// Writes the kVersion layout whatever version the object was read from; the values skipped in a
// version 1 archive are not kept and so cannot be written back.
void CTideStrategyWithGaugeParams::WriteParams(IArchive& archive) const
{
    archive.WriteInt32(kVersion)
        .WriteInt32(_param_int)
        .WriteFloat(_param_float)
        .WriteBool(_value_set)
        .WriteFloat(_value);
}

// Both layouts share the int, float, bool and float read here. Version 1 has an extra float and
// int in the middle and three extra pairs at the end, so each skip must stay in its place. Returns
// the version found, for a caller whose further fields depend on it; the readers below do not use
// it.
std::int32_t CTideStrategyWithGaugeParams::ReadParams(IArchive& archive, const char* reader)
{
    std::int32_t version = 0;
    archive.ReadInt32(version);
    if (version != 1 && version != kVersion)
        ThrowUnsupportedVersion(archive, reader);
    archive.ReadInt32(_param_int).ReadFloat(_param_float);
    if (version == 1)
        SkipVersion1Head(archive);
    archive.ReadBool(_value_set).ReadFloat(_value);
    if (version == 1)
        SkipVersion1Tail(archive);
    return version;
}

// _value is compared even when _value_set is false, so two strategies without a set value can
// still differ.
bool CTideStrategyWithGaugeParams::SameParams(const CTideStrategyWithGaugeParams& other) const
{
    return _param_int == other._param_int && _param_float == other._param_float &&
           _value_set == other._value_set && _value == other._value;
}

void CTideStrategyGauge::serialize_to(IArchive& archive, unsigned version) const
{
    CTideStrategyBase::serialize_to(archive, version);
    WriteParams(archive);
    WriteSourceIds(archive);
}

void CTideStrategyGauge::serialize_from(IArchive& archive)
{
    *this = CTideStrategyGauge();
    // If this or a later step throws, the object keeps what was read so far on top of the
    // defaults; its former contents are already gone.
    CTideStrategyBase::serialize_from(archive);
    ReadParams(archive, "Vyk::Tides::CTideStrategyGauge::serialize_from");
    ReadSourceIds(archive);
}

bool CTideStrategyGauge::IsEqual(const CTideStrategyBase& other) const
{
    if (!IsSameKind(other))
        return false;
    const auto& gauge = static_cast<const CTideStrategyGauge&>(other);
    return SameParams(gauge) && SameSourceIds(gauge);
}

std::unique_ptr<CTideStrategyBase> CTideStrategyGauge::Clone() const
{
    return std::make_unique<CTideStrategyGauge>(*this);
}

// Lays out its fields exactly as the gauge strategy does, so the bytes alone do not tell the two
// apart.
void CTideStrategyFile::serialize_to(IArchive& archive, unsigned version) const
{
    CTideStrategyBase::serialize_to(archive, version);
    WriteParams(archive);
    WriteSourceIds(archive);
}

void CTideStrategyFile::serialize_from(IArchive& archive)
{
    *this = CTideStrategyFile();
    CTideStrategyBase::serialize_from(archive);
    ReadParams(archive, "Vyk::Tides::CTideStrategyFile::serialize_from");
    ReadSourceIds(archive);
}

bool CTideStrategyFile::IsEqual(const CTideStrategyBase& other) const
{
    if (!IsSameKind(other))
        return false;
    const auto& file = static_cast<const CTideStrategyFile&>(other);
    return SameParams(file) && SameSourceIds(file);
}

std::unique_ptr<CTideStrategyBase> CTideStrategyFile::Clone() const
{
    return std::make_unique<CTideStrategyFile>(*this);
}

void CTideStrategyClosest::serialize_to(IArchive& archive, unsigned version) const
{
    CTideStrategyBase::serialize_to(archive, version);
    WriteParams(archive);
    // Sits between the gauge parameters and the source ids. Moving it means changing
    // serialize_from as well, or it would be taken for the id count.
    archive.WriteUInt32(_param_uint);
    WriteSourceIds(archive);
}

void CTideStrategyClosest::serialize_from(IArchive& archive)
{
    *this = CTideStrategyClosest();
    CTideStrategyBase::serialize_from(archive);
    ReadParams(archive, "Vyk::Tides::CTideStrategyClosest::serialize_from");
    archive.ReadUInt32(_param_uint);
    ReadSourceIds(archive);
}

bool CTideStrategyClosest::IsEqual(const CTideStrategyBase& other) const
{
    if (!IsSameKind(other))
        return false;
    const auto& closest = static_cast<const CTideStrategyClosest&>(other);
    return SameParams(closest) && _param_uint == closest._param_uint && SameSourceIds(closest);
}

std::unique_ptr<CTideStrategyBase> CTideStrategyClosest::Clone() const
{
    return std::make_unique<CTideStrategyClosest>(*this);
}

void CTideStrategyComputed::serialize_to(IArchive& archive, unsigned version) const
{
    CTideStrategyBase::serialize_to(archive, version);
    // Does not use WriteParams, since a second float and int stand between _param_float and
    // _value_set and a third int ends the record.
    archive.WriteInt32(kVersion)
        .WriteInt32(_param_int)
        .WriteFloat(_param_float)
        .WriteFloat(_param_float2)
        .WriteInt32(_param_int2)
        .WriteBool(_value_set)
        .WriteFloat(_value)
        .WriteInt32(_param_int3);
}

void CTideStrategyComputed::serialize_from(IArchive& archive)
{
    *this = CTideStrategyComputed();
    CTideStrategyBase::serialize_from(archive);
    // The writer uses kVersion of this class, but the check here is against kPlainVersion, so the
    // two constants have to agree.
    ReadPlainVersion(archive, "Vyk::Tides::CTideStrategyComputed::serialize_from");
    // The archive holds no field names, so swapping the two floats here would raise no error and
    // just exchange their values.
    archive.ReadInt32(_param_int)
        .ReadFloat(_param_float)
        .ReadFloat(_param_float2)
        .ReadInt32(_param_int2)
        .ReadBool(_value_set)
        .ReadFloat(_value)
        .ReadInt32(_param_int3);
    // -2 is not a valid setting; older writers left it behind.
    if (_param_int3 == -2)
        _param_int3 = -1;
}

bool CTideStrategyComputed::IsEqual(const CTideStrategyBase& other) const
{
    if (!IsSameKind(other))
        return false;
    const auto& computed = static_cast<const CTideStrategyComputed&>(other);
    return _param_int == computed._param_int && _param_float == computed._param_float &&
           _param_float2 == computed._param_float2 && _param_int2 == computed._param_int2 &&
           _value_set == computed._value_set && _value == computed._value &&
           _param_int3 == computed._param_int3;
}

std::unique_ptr<CTideStrategyBase> CTideStrategyComputed::Clone() const
{
    return std::make_unique<CTideStrategyComputed>(*this);
}

void CTideStrategyDisabled::serialize_to(IArchive& archive, unsigned version) const
{
    CTideStrategyBase::serialize_to(archive, version);
    // No fields follow, yet the version word belongs to the layout: the reader asks for it and
    // refuses any other value.
    archive.WriteInt32(kPlainVersion);
}

void CTideStrategyDisabled::serialize_from(IArchive& archive)
{
    *this = CTideStrategyDisabled();
    CTideStrategyBase::serialize_from(archive);
    ReadPlainVersion(archive, "Vyk::Tides::CTideStrategyDisabled::serialize_from");
}

std::unique_ptr<CTideStrategyBase> CTideStrategyDisabled::Clone() const
{
    return std::make_unique<CTideStrategyDisabled>(*this);
}

void CTideStrategyMWLM::serialize_to(IArchive& archive, unsigned version) const
{
    CTideStrategyBase::serialize_to(archive, version);
    archive.WriteInt32(kPlainVersion);
}

// A disabled strategy with the same name and id has the same bytes, so the class of the object
// being filled decides what the archive becomes.
void CTideStrategyMWLM::serialize_from(IArchive& archive)
{
    *this = CTideStrategyMWLM();
    CTideStrategyBase::serialize_from(archive);
    ReadPlainVersion(archive, "Vyk::Tides::CTideStrategyMWLM::serialize_from");
}

std::unique_ptr<CTideStrategyBase> CTideStrategyMWLM::Clone() const
{
    return std::make_unique<CTideStrategyMWLM>(*this);
}

// Takes a plain int, so a number outside the known models can be passed in and gives null. Callers
// must check the result unless they pass one of the models listed here. A new model needs a case
// here, or it cannot be created by number.
std::unique_ptr<CTideStrategyBase> CreateTideStrategy(int model)
{
    switch (model) {
    case TIDE_MODEL_GAUGE:
        return std::make_unique<CTideStrategyGauge>();
    case TIDE_MODEL_CLOSEST:
        return std::make_unique<CTideStrategyClosest>();
    case TIDE_MODEL_DISABLED:
        return std::make_unique<CTideStrategyDisabled>();
    case TIDE_MODEL_FILE:
        return std::make_unique<CTideStrategyFile>();
    case TIDE_MODEL_COMPUTED:
        return std::make_unique<CTideStrategyComputed>();
    case TIDE_MODEL_MWLM:
        return std::make_unique<CTideStrategyMWLM>();
    default:
        return nullptr;
    }
}

std::function<bool(const std::unique_ptr<CTideStrategyBase>&)> uses_model(eTideModel model)
{
    // Keeps its own copy of the model, so it can be stored and used later. Empty entries are
    // tested first and do not match.
    return [model](const std::unique_ptr<CTideStrategyBase>& strategy) {
        return strategy && strategy->GetModel() == model;
    };
}

} // namespace Vyk::Tides

namespace Vyk {

// Turns archive errors into a false result; other exceptions, such as std::bad_alloc, still reach
// the caller.
bool ToByteVector(const ISerializable& object, std::vector<std::uint8_t>& bytes)
{
    try {
        ByteVectorArchive archive(bytes);
        // The 0 matters only to objects that use the argument, such as a filtering record, which
        // writes it as its version. The tide sources and strategies write their own constants
        // instead.
        object.serialize_to(archive, 0);
        return true;
    } catch (const IArchiveException&) {
        return false;
    }
}

// After a false result the object may already be reset and partly filled, so it must not be taken
// as unchanged. A true result means that the object found everything it asked for; bytes left over
// at the end are not checked here.
bool FromByteVector(const std::vector<std::uint8_t>& bytes, ISerializable& object)
{
    try {
        // Reading never changes the vector.
        ByteVectorArchive archive(const_cast<std::vector<std::uint8_t>&>(bytes));
        object.serialize_from(archive);
        return true;
    } catch (const IArchiveException&) {
        return false;
    }
}

} // namespace Vyk
