#pragma once
// A list of coordinate managers, one per coordinate reference system read,
// each a full copy. Managers live in a deque so that they never move: their
// operations point back at them.
//
// A manager whose network cannot be built (build_operations throws
// invalid_sequence) is logged and kept without operations; nothing here
// throws except std::bad_alloc.
#include "geo2/manager/coordinate_manager.h"

#include <cstdint>
#include <deque>

namespace Vyk::geo2 {

class transform_manager
{
public:
    transform_manager() = default;
    // Copies every manager.
    transform_manager(const transform_manager& other);
    transform_manager& operator=(const transform_manager&) = delete;
    virtual ~transform_manager() = default;

    // Appends copies of all of the other's managers; nothing when the other
    // is this list.
    void append(const transform_manager& other);
    // Appends a copy; its index.
    std::int32_t add(const coordinate_manager& manager);
    // Null for a negative index or one at or beyond the count.
    coordinate_manager* at(std::int32_t index);
    const coordinate_manager* at_const(std::int32_t index) const;
    std::int32_t count() const { return static_cast<std::int32_t>(managers.size()); }
    void clear() { managers.clear(); }

    // build_operations, rebuild_operations or ensure_operations on every
    // manager in order; false when any build failed (that manager is kept
    // without operations).
    bool build_all();
    bool rebuild_all();
    bool ensure_all_built();
    // False for an empty list; else whether every manager resolved its references.
    bool all_resolved() const;

    std::deque<coordinate_manager> managers;
};

// Which of the manager's builds build_manager_safely runs.
enum class manager_build_step { build, rebuild, ensure };

// Runs the build step on the manager; when the build throws, logs the reason
// and empties the manager's network (operation lists, routes, conversions),
// so that it counts as having no operations. Returns whether the step
// succeeded. Throws only std::bad_alloc.
bool build_manager_safely(coordinate_manager& manager, manager_build_step step);

} // namespace Vyk::geo2
