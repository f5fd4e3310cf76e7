/*
 * Keeps a list of coordinate managers and runs their builds so that one failing network does not
 * stop the others. Copies come in through add, which append and the copy constructor also use, and
 * the three list-wide builds all go through build_manager_safely. Wherever a build throws, the
 * reason is logged first, then the operations, routes and conversions are cleared together, and
 * the manager keeps its place and index. Running out of memory is the exception: it is passed on
 * to the caller.
 */
#include "geo2/manager/transform_manager.h"

#include "core/vlog.h"

#include <exception>
#include <new>
#include <string>

namespace Vyk::geo2 {

namespace transform_manager_detail {

// Routes hold the same operation pointers as the lists, so lists and routes have to be emptied
// together.
void empty_network(coordinate_manager& manager)
{
    manager.clear_operation_lists();
    manager.clear_route_cache();
    manager.clear_crs_operations();
}

void log_build_failure(const coordinate_manager& manager, const std::exception& error)
{
    VLog::Write(0, VLog::Warning,
                "Coordinate manager \"" + manager.geographic_crs_name() +
                    "\": operations not built, points cannot be transformed: " + error.what());
}

} // namespace transform_manager_detail

bool build_manager_safely(coordinate_manager& manager, manager_build_step step)
{
    try {
        switch (step) {
        case manager_build_step::build:
            manager.build_operations();
            break;
        case manager_build_step::rebuild:
            manager.rebuild_operations();
            break;
        case manager_build_step::ensure:
            manager.ensure_operations();
            break;
        }
        return true;
    } catch (const std::bad_alloc&) {
        // bad_alloc derives from std::exception, so this handler must come first or the general
        // one would swallow it.
        throw;
    } catch (const std::exception& error) {
        transform_manager_detail::log_build_failure(manager, error);
        transform_manager_detail::empty_network(manager);
        return false;
    }
}

transform_manager::transform_manager(const transform_manager& other)
{
    append(other);
}

void transform_manager::append(const transform_manager& other)
{
    // Appending a list to itself would grow the deque while the loop below walks it, which
    // invalidates the loop's iterators.
    if (&other == this)
        return;
    for (const auto& manager : other.managers)
        add(manager);
}

// The copy is made by assignment into a manager already in the list: when
// the copy's build throws, the components are all copied by then and the
// manager stays, without operations, instead of being lost.
std::int32_t transform_manager::add(const coordinate_manager& manager)
{
    managers.emplace_back();
    // The reference stays valid however many managers follow, because growing a deque at its end
    // does not move its elements.
    coordinate_manager& copy = managers.back();
    try {
        copy = manager;
    } catch (const std::bad_alloc&) {
        // The half-filled entry is taken out again, so the count and the indexes are as they were
        // before the call.
        managers.pop_back();
        throw;
    } catch (const std::exception& error) {
        transform_manager_detail::log_build_failure(copy, error);
        transform_manager_detail::empty_network(copy);
    }
    return count() - 1;
}

coordinate_manager* transform_manager::at(std::int32_t index)
{
    if (index < 0 || index >= count())
        return nullptr;
    return &managers[static_cast<std::size_t>(index)];
}

const coordinate_manager* transform_manager::at_const(std::int32_t index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    return &managers[static_cast<std::size_t>(index)];
}

bool transform_manager::build_all()
{
    bool all = true;
    // The build is called on the left of && so that it runs for every manager; with "all" first,
    // one failure would skip the rest. An empty list gives true.
    for (auto& manager : managers)
        all = build_manager_safely(manager, manager_build_step::build) && all;
    return all;
}

bool transform_manager::rebuild_all()
{
    bool all = true;
    for (auto& manager : managers)
        all = build_manager_safely(manager, manager_build_step::rebuild) && all;
    return all;
}

bool transform_manager::ensure_all_built()
{
    bool all = true;
    for (auto& manager : managers)
        all = build_manager_safely(manager, manager_build_step::ensure) && all;
    return all;
}

bool transform_manager::all_resolved() const
{
    // Without this test the loop would run zero times and report an empty list as resolved.
    if (managers.empty())
        return false;
    for (const auto& manager : managers)
        if (!manager.references_resolved)
            return false;
    return true;
}

} // namespace Vyk::geo2
