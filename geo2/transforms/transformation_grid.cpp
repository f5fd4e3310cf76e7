/*
 * Moves coordinates between datums with a shift grid, optionally followed through projections and
 * a Helmert matrix transformation. The object owns these parts, and create_operation assembles an
 * operation from them; a grid on projected coordinates needs a projection for both sides. The
 * coordinate kind is taken from the grid when one is set. The functions at the end build ready
 * configured objects for the NADCON, NTv2, OSTN and RDNAPTRANS grids.
 */
#include "geo2/transforms/transformation_grid.h"

#include "core/string_utils.h"
#include "geo2/operations/identity.h"
#include "geo2/transforms/projections/projection_item.h"
#include "geo2/transforms/projections/projection_operation.h"
#include "geo2/transforms/transformation_grid_operation.h"
#include "geo2/transforms/transformation_matrix_operation.h"

#include <utility>

namespace Vyk::geo2 {

transformation_grid::transformation_grid(std::int32_t variant)
    : transformation(transformation_kind_code::grid, 0, 0.0, 0.0, 0.0, 1.0)
{
    // The coordinate kind starts at 0 here because no grid is known yet; set_shift later replaces
    // it with the grid's kind.
    set_variant(variant, false);
}

transformation_grid::transformation_grid(std::int32_t variant, std::unique_ptr<shift_grid> shift,
                                         std::unique_ptr<transformation> helmert)
    : transformation(transformation_kind_code::grid, 530, 0.0, 0.0, 0.0, 1.0)
{
    set_variant(variant, false);
    // Passing get() selects the overloads that clone. The members hold copies, and the arguments
    // are destroyed when the constructor returns.
    set_shift(shift.get());
    set_helmert(helmert.get());
}

// Takes over all four parts without cloning. A Helmert part is kept here even when it is an
// identity, whereas set_helmert would drop it.
transformation_grid::transformation_grid(std::int32_t variant, std::unique_ptr<transform> source_projection,
                                         std::unique_ptr<shift_grid> shift,
                                         std::unique_ptr<transform> target_projection,
                                         std::unique_ptr<transformation_matrix> helmert)
    : transformation(transformation_kind_code::grid, 530, 0.0, 0.0, 0.0, 1.0), shift_(std::move(shift)),
      source_projection_(std::move(source_projection)), target_projection_(std::move(target_projection)),
      helmert_(std::move(helmert))
{
    set_variant(variant, false);
    // Given no shift the geographic kind stays and no operation is made.
    if (shift_)
        set_coordinate_kind(shift_->kind_flags, true);
}

transformation_grid::transformation_grid(const transformation_grid& other)
    : transformation(other), source_projection_(other.source_projection_ ? other.source_projection_->clone() : nullptr),
      target_projection_(other.target_projection_ ? other.target_projection_->clone() : nullptr)
{
    // The setters clone, so the two objects share no part; set_shift also takes the coordinate
    // kind from the cloned grid again.
    set_shift(other.shift_.get());
    set_helmert(other.helmert_.get());
}

std::unique_ptr<operation> transformation_grid::create_operation()
{
    // Null agrees with operation_kind, which reports null_operation without a grid. Callers must
    // be ready for a null result.
    if (!shift_)
        return nullptr;
    std::unique_ptr<transformation_grid_operation> op;
    if (shift_->kind_flags & coordinate_kind::projected) {
        // The shift works on grid coordinates: projected forward on the
        // source side, projected back on the target side.
        if (!source_projection_ || !target_projection_)
            return nullptr;
        auto pre = std::make_unique<projection_operation>(source_projection_.get());
        auto post = std::make_unique<projection_operation>(target_projection_.get());
        std::unique_ptr<operation> grid = shift_->create_operation();
        // The Helmert operation stays owned by this block and is destroyed at its end, so the grid
        // operation cannot rely on the pointer after its construction. The cast gives null both
        // when there is no Helmert part and when its operation is of another type.
        std::unique_ptr<operation> helmert = helmert_ ? helmert_->make_operation() : nullptr;
        op = std::make_unique<transformation_grid_operation>(
            std::move(pre), std::move(grid), std::move(post),
            dynamic_cast<const transformation_matrix_operation*>(helmert.get()));
    } else {
        // A grid that is not projected works on the coordinates directly, so the projections are
        // not consulted even when they are set.
        std::unique_ptr<operation> grid = shift_->create_operation();
        std::unique_ptr<operation> helmert = helmert_ ? helmert_->make_operation() : nullptr;
        op = std::make_unique<transformation_grid_operation>(
            std::move(grid), dynamic_cast<const transformation_matrix_operation*>(helmert.get()));
    }
    // Done once for both branches, so the endpoints carry the datum indices whichever way the
    // operation was assembled.
    op->set_endpoint_ids(source_datum.index(), target_datum.index(), false);
    return op;
}

std::int32_t transformation_grid::operation_kind() const
{
    return shift_ ? operation_kind_code::transformation_grid : operation_kind_code::null_operation;
}

std::unique_ptr<transformation> transformation_grid::clone() const
{
    return std::make_unique<transformation_grid>(*this);
}

std::unique_ptr<transform> transformation_grid::make_transform() const
{
    // With a grid there is no point transform to hand out, and the work is reached through
    // create_operation. Without one no point changes, hence the identity.
    if (shift_)
        return nullptr;
    return std::make_unique<identity>();
}

std::int32_t transformation_grid::epsg_method_code() const
{
    // Variants share codes in pairs, so a code does not lead back to a single variant.
    switch (variant()) {
    case grid_variant::nadcon:
    case grid_variant::nadcon_hpgn: return 9613;
    case grid_variant::ntv2:
    case grid_variant::rdnaptrans: return 9615;
    case grid_variant::ostn02:
    case grid_variant::ostn15: return 9633;
    default: return -1;
    }
}

std::string transformation_grid::transformation_method_name() const
{
    switch (variant()) {
    case grid_variant::nadcon:
    case grid_variant::nadcon_hpgn: return "NADCON";
    case grid_variant::ntv2:
    case grid_variant::rdnaptrans: return "NTv2";
    case grid_variant::ostn02:
    case grid_variant::ostn15: return "OSTN";
    default: return "unknown transformation";
    }
}

void transformation_grid::set_shift(const shift_grid* given)
{
    // Handing back the held grid costs no clone; null while none is held also ends here.
    if (given == shift_.get())
        return;
    if (!given) {
        shift_.reset();
        return;
    }
    // The qualified name is needed because the plain name shift finds the inherited member
    // function inside this class.
    std::unique_ptr<geo2::shift> copy = given->clone();
    auto* grid = dynamic_cast<shift_grid*>(copy.get());
    // A clone of another type is freed here and the previous grid stays.
    if (!grid)
        return;
    // Ownership must leave copy before the new pointer takes it, or both would delete the grid.
    copy.release();
    set_shift(std::unique_ptr<shift_grid>(grid));
}

void transformation_grid::set_shift(std::unique_ptr<shift_grid> shift)
{
    if (!shift) {
        // Clearing the grid leaves the coordinate kind as it was.
        shift_.reset();
        return;
    }
    shift_ = std::move(shift);
    // Reads the member because the parameter is empty after the move.
    set_coordinate_kind(shift_->kind_flags, true);
}

void transformation_grid::set_source_projection(const transform* t)
{
    // The clone exists before the old projection is freed, so passing the held projection itself
    // works. Null clears it.
    source_projection_ = t ? t->clone() : nullptr;
}

void transformation_grid::set_target_projection(const transform* t)
{
    target_projection_ = t ? t->clone() : nullptr;
}

void transformation_grid::set_helmert(const transformation* helmert)
{
    // An identity is stored as no Helmert part, which spares create_operation a step that would
    // change nothing.
    if (!helmert || helmert->is_identity()) {
        helmert_.reset();
        return;
    }
    // Any other type of transformation is ignored and the previous Helmert part stays.
    if (const auto* matrix = dynamic_cast<const transformation_matrix*>(helmert))
        helmert_ = copy_transformation_matrix(*matrix);
}

void transformation_grid::set_helmert(std::unique_ptr<transformation> helmert)
{
    if (!helmert || helmert->is_identity()) {
        helmert_.reset();
        return;
    }
    // Ownership moves only after the cast succeeds. Otherwise the argument is destroyed on return
    // and the previous part stays.
    if (auto* matrix = dynamic_cast<transformation_matrix*>(helmert.get())) {
        helmert.release();
        helmert_.reset(matrix);
    }
}

std::unique_ptr<transformation_grid> make_grid_transformation(std::int32_t variant)
{
    return std::make_unique<transformation_grid>(variant);
}

std::unique_ptr<transformation_grid> copy_transformation_grid(const transformation_grid& value)
{
    return std::make_unique<transformation_grid>(value);
}

std::unique_ptr<transformation_grid> make_nadcon_transformation(const std::string& grid_name)
{
    if (grid_name.empty())
        return nullptr;
    // The grid name alone selects the variant; both variants report the same EPSG code and method
    // name.
    auto result =
        make_grid_transformation(Contains(grid_name, "hpgn", true) ? grid_variant::nadcon_hpgn : grid_variant::nadcon);
    result->set_shift(std::make_unique<shift_nadcon>(grid_name));
    return result;
}

std::unique_ptr<transformation_grid> make_ntv2_transformation(const std::string& grid_file)
{
    if (grid_file.empty())
        return nullptr;
    auto result = make_grid_transformation(grid_variant::ntv2);
    auto grid = std::make_unique<shift_ntv2>();
    // The extension is added only when the name does not contain it: "rdtrans2018" becomes
    // "rdtrans2018.gsb", and "rdtrans2018.gsb" stays as it is.
    grid->grid_file = Contains(grid_file, ".gsb", true) ? grid_file : grid_file + ".gsb";
    result->set_shift(std::move(grid));
    return result;
}

namespace transformation_grid_ostn_detail {

// A clone of the national grid's projection on the given ellipsoid; a
// transform without a parameter block is cloned as it is.
std::unique_ptr<transform> projection_on(const transform& projection, const datum_ellipsoid& shape)
{
    // Working on a clone keeps the caller's projection on its own ellipsoid, so make_ostn can
    // derive both sides from one projection.
    std::unique_ptr<transform> copy = projection.clone();
    if (auto* block = dynamic_cast<projection_item*>(copy.get()))
        block->set_ellipsoid(shape, true);
    return copy;
}

// The grid holds shifts between the national grid's projection of the GRS
// 1980 coordinates and the same projection on the Airy ellipsoid.
std::unique_ptr<transformation_grid> make_ostn(std::int32_t variant, const transform* projection,
                                               std::unique_ptr<shift_grid> shift)
{
    if (!projection)
        return nullptr;
    auto result = make_grid_transformation(variant);
    // The source side is on GRS 1980 and the target side on Airy, which fixes the forward
    // direction. The setters clone again, so these locals may end with the function.
    const std::unique_ptr<transform> source_side = projection_on(*projection, datum_ellipsoid::grs_1980());
    result->set_source_projection(source_side.get());
    const std::unique_ptr<transform> target_side = projection_on(*projection, datum_ellipsoid::airy_1830());
    result->set_target_projection(target_side.get());
    // Sets the coordinate kind from the grid, which decides whether create_operation uses the two
    // projections.
    result->set_shift(std::move(shift));
    return result;
}

} // namespace transformation_grid_ostn_detail

std::unique_ptr<transformation_grid> make_ostn02_transformation(const transform* projection)
{
    return transformation_grid_ostn_detail::make_ostn(grid_variant::ostn02, projection,
                                                      std::make_unique<shift_ostn02>());
}

// Differs from the OSTN02 version only in the variant and the grid.
std::unique_ptr<transformation_grid> make_ostn15_transformation(const transform* projection)
{
    return transformation_grid_ostn_detail::make_ostn(grid_variant::ostn15, projection,
                                                      std::make_unique<shift_ostn15>());
}

std::unique_ptr<transformation_grid> make_rdnaptrans_transformation(const std::string& grid_model,
                                                                    const transformation_matrix* helmert,
                                                                    const geodetic_datum* source,
                                                                    const geodetic_datum* target)
{
    // An empty model name falls back to a default, so make_ntv2_transformation does not see an
    // empty name.
    auto ntv2 = make_ntv2_transformation(grid_model.empty() ? std::string("rdtrans2018") : grid_model);
    if (!ntv2)
        return nullptr;
    // Only the variant changes; the EPSG code and method name stay those of NTv2.
    ntv2->set_variant(grid_variant::rdnaptrans, false);
    auto result = copy_transformation_grid(*ntv2);
    std::unique_ptr<transformation_matrix> part = make_affine_transform(helmert, source, target);
    // Both arms are owning pointers, so the overload that takes ownership is called. A null or
    // identity part leaves the result without a Helmert step.
    result->set_helmert(part && !part->is_identity() ? std::unique_ptr<transformation>(std::move(part)) : nullptr);
    return result;
}

} // namespace Vyk::geo2
