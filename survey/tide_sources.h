/*
 * Declares the sources, the two records an observation source carries, and the searches over a
 * list of owned sources. Callers work through the base class, which holds the id and leaves type,
 * comparison and cloning to the concrete classes. IsEqual compares a source together with its id,
 * whereas IsSameInput only asks whether both draw on the same data. The searches borrow from the
 * list, so a result must not be deleted or used after its entry is gone.
 */
#pragma once
// Tide sources: the inputs a tide strategy takes its values from, either a
// tide file of a node or an observation with its clipping and filtering.
// Strategies refer to them by id. Archives start with the base part
// (version 1, id) followed by the class's own version and fields.
#include "core/serializable.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace Vyk::Tides {

// This number is not part of a source's archive, so whoever reads one must already know which
// class to create.
enum eTideSourceType : std::int32_t
{
    TIDE_SOURCE_OBSERVATION = 1,
    TIDE_SOURCE_FILE = 2,
};

class CTideSourceBase : public ISerializable
{
public:
    ~CTideSourceBase() override = default;

    void serialize_to(IArchive& archive, unsigned version) const override;
    void serialize_from(IArchive& archive) override;
    virtual eTideSourceType GetType() const = 0;
    virtual bool IsEqual(const CTideSourceBase& other) const = 0;
    // Follows the derived IsEqual, so a new source class has to override only that one.
    virtual bool IsNotEqual(const CTideSourceBase& other) const { return !IsEqual(other); }
    virtual bool IsSameInput(const CTideSourceBase& other) const = 0;
    virtual std::unique_ptr<CTideSourceBase> Clone() const = 0;
    virtual void Print(std::ostream& out) const;

    std::uint32_t GetId() const { return _id; }
    void SetId(std::uint32_t id) { _id = id; }
    // Resets the id alone; the fields of a derived source stay as they are.
    void Clear() { _id = 0; }

protected:
    // Copying is protected so that outside code cannot assign through base references and copy
    // just the id; Clone copies a source of unknown kind in full.
    CTideSourceBase() = default;
    CTideSourceBase(const CTideSourceBase&) = default;
    CTideSourceBase& operator=(const CTideSourceBase&) = default;

private:
    std::uint32_t _id = 0;
};

class CTideSourceClipping : public ISerializable
{
public:
    void serialize_to(IArchive& archive, unsigned version) const override;
    void serialize_from(IArchive& archive) override;
    bool IsDifferent(const CTideSourceClipping& other) const;

    bool _enabled = false;
    // The limits are kept and archived even while _enabled is false, so switching clipping off
    // does not lose them.
    double _min = -10.0;
    double _max = 10.0;
};

class CTideSourceFiltering : public ISerializable
{
public:
    void serialize_to(IArchive& archive, unsigned version) const override;
    void serialize_from(IArchive& archive) override;
    bool IsDifferent(const CTideSourceFiltering& other) const;

    bool _enabled = false;
    // These defaults also fill in for version 1 observation archives, which carry no filtering, so
    // changing them changes how old data is read.
    std::int32_t _filter_type = 2;
    double _filter_value = 0.2;
};

class CTideSourceFile : public CTideSourceBase
{
public:
    // Counts the layout of this class's own fields and is separate from the version of the base
    // part.
    static constexpr std::int32_t kVersion = 1;

    void serialize_to(IArchive& archive, unsigned version) const override;
    void serialize_from(IArchive& archive) override;
    eTideSourceType GetType() const override { return TIDE_SOURCE_FILE; }
    bool IsEqual(const CTideSourceBase& other) const override;
    bool IsSameInput(const CTideSourceBase& other) const override;
    std::unique_ptr<CTideSourceBase> Clone() const override;
    void Print(std::ostream& out) const override;

    void SetNodeId(std::uint32_t id) { _node_id = id; }
    std::uint32_t GetNodeId() const { return _node_id; }
    void SetFilePath(const std::string& path) { _file_path = path; }
    const std::string& GetFilePath() const { return _file_path; }

private:
    std::uint32_t _node_id = 0;
    std::string _file_path;
};

class CTideSourceObservation : public CTideSourceBase
{
public:
    // The reader accepts 1 and this value, and treats anything lower as lacking clipping and
    // filtering. Raising it to 3 without changing the reader would make it refuse version 2
    // archives.
    static constexpr std::int32_t kVersion = 2;

    void serialize_to(IArchive& archive, unsigned version) const override;
    void serialize_from(IArchive& archive) override;
    eTideSourceType GetType() const override { return TIDE_SOURCE_OBSERVATION; }
    bool IsEqual(const CTideSourceBase& other) const override;
    bool IsSameInput(const CTideSourceBase& other) const override;
    std::unique_ptr<CTideSourceBase> Clone() const override;
    void Print(std::ostream& out) const override;

    void SetObservationId(std::uint32_t id) { _observation_id = id; }
    std::uint32_t GetObservationId() const { return _observation_id; }
    // Refers to the record inside this source, so changes take effect at once and the reference
    // ends with the source.
    CTideSourceClipping& Clipping() { return _clipping; }
    const CTideSourceClipping& Clipping() const { return _clipping; }
    CTideSourceFiltering& Filtering() { return _filtering; }
    const CTideSourceFiltering& Filtering() const { return _filtering; }

private:
    std::uint32_t _observation_id = 0;
    CTideSourceClipping _clipping;
    CTideSourceFiltering _filtering;
};

using TideSourcePredicate = std::function<bool(const std::unique_ptr<CTideSourceBase>&)>;

// Holds for a file source of that node.
TideSourcePredicate uses_node(std::uint32_t nodeId);
// Holds for an observation source of that observation.
TideSourcePredicate uses_observation(std::uint32_t observationId);

// The first matching source, still owned by the list; null when none.
CTideSourceBase* FindTideSourceByNode(const std::vector<std::unique_ptr<CTideSourceBase>>& sources,
                                      std::uint32_t nodeId);
CTideSourceBase* FindTideSourceByObservation(
    const std::vector<std::unique_ptr<CTideSourceBase>>& sources, std::uint32_t observationId);

} // namespace Vyk::Tides
