/*
 * Runs points through a TIN height model, with the mesh read while the concrete operation is
 * constructed. Forward and inverse take the same path: copy the input to work_a, check its kind,
 * see whether a calculation is needed, then shift the height and fill the opposite endpoint. Both
 * return references to the endpoints held in the object, so a later call can overwrite an earlier
 * result.
 */
#include "geo2/grids/tin_operation.h"

#include "core/vlog.h"
#include "geo2/grids/loader_registry.h"

#include <cmath>
#include <exception>

namespace Vyk::geo2 {

namespace tin_operation_detail {

std::uint16_t radian_kind(std::uint16_t kind)
{
    // The degree flag is exchanged for the radian flag and the other bits stay; a kind without the
    // degree flag passes unchanged.
    if (kind & coordinate_kind::degrees)
        return static_cast<std::uint16_t>((kind & ~coordinate_kind::degrees) | coordinate_kind::radians);
    return kind;
}

} // namespace tin_operation_detail

tin_shift_operation::tin_shift_operation(std::uint16_t kind_word, std::int32_t op_kind, const std::string& format_name,
                                         const scale3& unit_scale, double null_value)
    : operation(kind_word, kind_word, {}, {}, op_kind), format_name(format_name), file_unit_scale(unit_scale),
      null_value(null_value)
{
    set_kind(kind_word);
}

tin_shift_operation::tin_shift_operation(const tin_shift_operation& other)
    : operation(other), format_name(other.format_name), file_unit_scale(other.file_unit_scale),
      null_value(other.null_value)
{
}

tin_shift_operation::~tin_shift_operation() = default;

void tin_shift_operation::set_kind(std::uint16_t kind_word)
{
    // Both endpoints get the same kind, since the shift changes the height and not the plan
    // position.
    const auto kind = tin_operation_detail::radian_kind(kind_word);
    source.set_kind(kind);
    target.set_kind(kind);
}

void tin_shift_operation::reset_loader()
{
    loader = loader_registry::instance().create_tin_loader(format_name);
}

void tin_shift_operation::load_tin(const std::string& file_path)
{
    reset_loader();
    if (!loader)
        return;
    loader->set_file_name(file_path);
    if (loader->loaded)
        return;
    tin_mesh data;
    std::vector<area> areas;
    if (!loader->read_tin(data, areas))
        return;
    // tin_shift takes an empty list as no restriction, but asks the areas as soon as there is one.
    // Areas without content are therefore dropped before the list is handed over.
    std::erase_if(areas, [](const area& a) { return a.empty(); });
    tin.set_data(data, areas);
    // A file may give points without triangles. They are triangulated here, with the filter for
    // long edges and wide angles on; build also clears the areas.
    if (!tin.has_triangles())
        tin.build(true);
}

bool tin_shift_operation::shift_height(const point3& p, double sign, point3& out)
{
    // locate has to run before apply: it selects the triangle whose plane apply reads.
    if (!tin.locate(vertex<double>{p.x, p.y}))
        return false;
    try {
        const point3 r = tin.apply(p);
        // A triangle that is a line in the plan gives no plane value.
        if (!std::isfinite(r.z) || !std::isfinite(r.x) || !std::isfinite(r.y))
            return false;
        out = r;
        // apply has subtracted the TIN value N, so p.z - r.z is N, and adding it to p.z raises the
        // height instead. With p.z = 70 and N = 30, r.z is 40 and the result 70 + 30 = 100.
        if (sign > 0)
            out.z = p.z + (p.z - r.z);
        return true;
    } catch (const std::exception& error) {
        // An exception derived from std::exception ends as a warning and a false result, so the
        // caller treats it like a point outside the TIN.
        VLog::Write(0, VLog::Warning, std::string("TIN shift failed: ") + error.what());
    }
    return false;
}

const position_item& tin_shift_operation::forward(const position_item& position)
{
    work_a = position;
    if (!convertible(work_a, source)) {
        reject_forward(position);
        target.value_flags |= 0x000F;
        target.value_flags |= 0x0200;
        return target;
    }
    const point3 p = work_a.point();
    // When no calculation is needed, target goes back as the earlier call left it.
    if (!needs_forward(p))
        return target;
    source.set_point(p);
    // Taking over the input's flags first clears a 0x0200 that an earlier failed point left on
    // target.
    target.value_flags = work_a.value_flags;
    point3 r{};
    if (shift_height(p, -1, r)) {
        target.x = r.x;
        target.y = r.y;
        target.z = r.z;
        target.value_flags |= 0x000F;
    } else {
        // Set before the error is reported, because the policy may throw there; the endpoint is
        // then marked already.
        target.value_flags |= 0x0200;
        const point3 value = report_grid_error(p, true);
        target.x = value.x;
        target.y = value.y;
        target.z = value.z;
        target.value_flags |= 0x000F;
    }
    return target;
}

const position_item& tin_shift_operation::inverse(const position_item& position)
{
    work_a = position;
    // The roles are swapped: the input must fit target, the result goes into source, and sign 1
    // makes shift_height add the TIN value.
    if (!convertible(work_a, target)) {
        reject_inverse(position);
        source.value_flags |= 0x000F;
        source.value_flags |= 0x0200;
        return source;
    }
    const point3 p = work_a.point();
    if (!needs_inverse(p))
        return source;
    target.set_point(p);
    source.value_flags = work_a.value_flags;
    point3 r{};
    if (shift_height(p, 1, r)) {
        source.x = r.x;
        source.y = r.y;
        source.z = r.z;
        source.value_flags |= 0x000F;
    } else {
        source.value_flags |= 0x0200;
        const point3 value = report_grid_error(p, true);
        source.x = value.x;
        source.y = value.y;
        source.z = value.z;
        source.value_flags |= 0x000F;
    }
    return source;
}

tin_height_operation::tin_height_operation(std::uint16_t kind_word, const std::string& format_name,
                                           const scale3& unit_scale, double null_value, const std::string& file_path)
    : tin_shift_operation(kind_word, operation_kind_code::tin_height, format_name, unit_scale, null_value)
{
    load_tin(file_path);
}

tin_height_operation::tin_height_operation(const tin_height_operation& other) : tin_shift_operation(other)
{
    // The mesh is not copied but read again from the same path, so a clone costs a full load and
    // sees the file as it is at that time.
    if (other.loader)
        load_tin(other.loader->file_name());
}

} // namespace Vyk::geo2
