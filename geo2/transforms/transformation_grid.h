#pragma once
// The datum transformation whose correction comes from grid files (NADCON,
// NTv2, OSTN, the Dutch RD grid). It holds the shift model, the projections
// of a shift in projected coordinates and an optional Helmert part; it makes
// no point transform while a shift is held and acts through the operation it
// builds. The grid files are only named here: the loaders find and open them
// when the operation is built. Nothing here fails except std::bad_alloc and
// what building the shift's operation throws.
#include "geo2/grids/shift_model.h"
#include "geo2/operations/geodetic_datum.h"
#include "geo2/transforms/transformation.h"
#include "geo2/transforms/transformation_matrix.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Vyk::geo2 {

namespace grid_variant {
inline constexpr std::int32_t nadcon = 1;
inline constexpr std::int32_t nadcon_hpgn = 2;
inline constexpr std::int32_t ntv2 = 3;
inline constexpr std::int32_t ostn02 = 7952;
inline constexpr std::int32_t ostn15 = 7953;
inline constexpr std::int32_t rdnaptrans = 9282;
} // namespace grid_variant

class transformation_grid : public transformation
{
public:
    // Kind 2, coordinate kind 0, nothing held.
    explicit transformation_grid(std::int32_t variant);
    // Coordinate kind of the shift (530 without one); clones of the shift and
    // of the Helmert part when it is a non-identity matrix transformation.
    transformation_grid(std::int32_t variant, std::unique_ptr<shift_grid> shift,
                        std::unique_ptr<transformation> helmert);
    // All four taken over as they are.
    transformation_grid(std::int32_t variant, std::unique_ptr<transform> source_projection,
                        std::unique_ptr<shift_grid> shift, std::unique_ptr<transform> target_projection,
                        std::unique_ptr<transformation_matrix> helmert);
    // Deep copies of every part.
    transformation_grid(const transformation_grid& other);
    transformation_grid& operator=(const transformation_grid&) = delete;
    ~transformation_grid() override = default;

    // Null without a shift, or for a projected shift without both projections;
    // a projected shift runs between the source-side projection forward and
    // the target-side projection backwards. Throws what the shift's
    // operation throws (unknown format, missing files) and what cloning or
    // inverting the projections throws.
    std::unique_ptr<operation> create_operation() override;
    // 6 with a shift, else 0.
    std::int32_t operation_kind() const override;
    std::unique_ptr<transformation> clone() const override;
    // identity without a shift; null with one.
    std::unique_ptr<transform> make_transform() const override;
    bool is_identity() const override { return !shift_; }
    std::int32_t epsg_method_code() const override;
    std::string transformation_method_name() const override;
    void parameters_changed() override {}

    // The shift triple of the parameter block stays reachable.
    using transformation_item::set_shift;
    // Keeps a clone; null deletes the held shift, coordinate kind unchanged.
    void set_shift(const shift_grid* shift);
    void set_shift(std::unique_ptr<shift_grid> shift);
    void set_source_projection(const transform* t);
    void set_target_projection(const transform* t);
    // Clears on null or an identity; keeps a matrix transformation only.
    void set_helmert(const transformation* helmert);
    void set_helmert(std::unique_ptr<transformation> helmert);

    const shift_grid* held_shift() const { return shift_.get(); }
    const transform* source_projection() const { return source_projection_.get(); }
    const transform* target_projection() const { return target_projection_.get(); }
    const transformation_matrix* helmert() const { return helmert_.get(); }

private:
    std::unique_ptr<shift_grid> shift_;
    std::unique_ptr<transform> source_projection_;
    std::unique_ptr<transform> target_projection_;
    std::unique_ptr<transformation_matrix> helmert_;
};

// A grid transformation holding nothing. Throws std::bad_alloc.
std::unique_ptr<transformation_grid> make_grid_transformation(std::int32_t variant);
// A deep copy. Throws std::bad_alloc.
std::unique_ptr<transformation_grid> copy_transformation_grid(const transformation_grid& value);
// name.los and name.las; variant 2 when the name holds "hpgn" (any case).
// Empty for an empty name.
std::unique_ptr<transformation_grid> make_nadcon_transformation(const std::string& grid_name);
// The name with ".gsb" appended unless it holds it (any case). Empty for an empty name.
std::unique_ptr<transformation_grid> make_ntv2_transformation(const std::string& grid_file);
// OSTN02 and OSTN15 ("OSTN02E.BIN"/"OSTN02N.BIN", "OSTN15E.BIN"/"OSTN15N.BIN")
// around the national grid's projection: a clone on GRS 1980 before the
// shift, a clone on Airy 1830 after it (a transform without a parameter
// block is cloned unchanged). Empty for no projection. Throws std::bad_alloc.
std::unique_ptr<transformation_grid> make_ostn02_transformation(const transform* projection);
std::unique_ptr<transformation_grid> make_ostn15_transformation(const transform* projection);
// The NTv2 grid ("rdtrans2018" for an empty name) with the Helmert part
// make_affine_transform gives for the two datums, unless that is an identity.
std::unique_ptr<transformation_grid> make_rdnaptrans_transformation(const std::string& grid_model,
                                                                    const transformation_matrix* helmert,
                                                                    const geodetic_datum* source,
                                                                    const geodetic_datum* target);

} // namespace Vyk::geo2
