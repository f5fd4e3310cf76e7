#pragma once
// One list of grid models (the geoid models or the shift models) as the
// catalogue and the older geodesy library see it. The model lists themselves
// come with the WKT layer, which installs adapters over them; until then a
// list is an empty_model_source, the "library holds no models" case.
// in_memory_model_source serves tests and callers that hold models in memory.
#include "geo2/grids/grid_model_parameters.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <shared_mutex>
#include <utility>
#include <vector>

namespace Vyk::geo2 {

// (first identifier part, parameters) of each model, in list order.
using model_snapshot = std::vector<std::pair<std::int32_t, grid_model_parameters>>;

class model_source
{
public:
    virtual ~model_source() = default;

    // True when the list holds no model. Reads under the list's shared lock; never fails.
    virtual bool empty() const = 0;
    // The model whose identifier is {id, the sign extension of id, 0, 0}, or
    // nullopt. Throws std::bad_alloc only.
    virtual std::optional<grid_model_parameters> from_id(std::int32_t id) const = 0;
    // Every model in list order. Throws std::bad_alloc only.
    virtual model_snapshot snapshot() const = 0;
    // Fills the list through its loader; false when nothing could be read.
    // Never throws: a failed read is logged and reported as false.
    virtual bool load() = 0;
    // Empties the list. Never fails.
    virtual void clear() = 0;
};

// Holds nothing and loads nothing.
class empty_model_source final : public model_source
{
public:
    bool empty() const override { return true; }
    std::optional<grid_model_parameters> from_id(std::int32_t) const override { return std::nullopt; }
    model_snapshot snapshot() const override { return {}; }
    bool load() override { return false; }
    void clear() override {}
};

// A list whose "file" is a vector given at construction: load copies it into
// the list, clear empties the list. An observer (optional) hears "load" and
// "clear" with the source's name, so tests can follow the order of calls.
class in_memory_model_source final : public model_source
{
public:
    using observer = std::function<void(const std::string& name, const std::string& call)>;

    // With loaded set the list starts filled. Throws std::bad_alloc only.
    explicit in_memory_model_source(model_snapshot models, bool loaded = true, std::string name = {},
                                    observer listener = {});

    bool empty() const override;
    std::optional<grid_model_parameters> from_id(std::int32_t id) const override;
    model_snapshot snapshot() const override;
    bool load() override;
    void clear() override;

    int load_count() const;
    int clear_count() const;

private:
    mutable std::shared_mutex lock_;
    model_snapshot stored_;
    model_snapshot listed_;
    std::string name_;
    observer listener_;
    int loads_ = 0;
    int clears_ = 0;
};

} // namespace Vyk::geo2
