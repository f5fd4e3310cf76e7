#pragma once
// TIN loaders: the model points, triangles and boundary areas of a TIN
// height model. zkf_loader reads them from the layers of a ZKF drawing.
#include "geo2/grids/areas.h"
#include "geo2/grids/loader.h"
#include "geo2/grids/spatial_grid.h"

#include <memory>
#include <vector>

namespace Vyk::geo2 {

using tin_data = Vyk::tin_mesh;

class zkf_loader : public tin_loader
{
public:
    zkf_loader() = default;
    zkf_loader(const zkf_loader&) = default;
    zkf_loader& operator=(const zkf_loader&) = default;

    // Stores a prototype under "zkf" unless the TIN table already has one.
    // Throws std::bad_alloc.
    void register_prototype() override;
    // Throws std::bad_alloc.
    std::unique_ptr<tin_loader> clone() const override { return std::make_unique<zkf_loader>(*this); }
    // The layer named by "geoid_layer_name" gives the TIN, the one named by
    // "area_layer_name" the areas. False (and loaded false) when the file
    // cannot be read, has no TIN layer, a triangle index out of its mesh or a
    // coordinate that is not finite. Never throws; read errors are logged.
    bool read_tin(tin_data& data, std::vector<area>& areas) override;

    // register_prototype on a fresh loader. Throws std::bad_alloc.
    static void register_zkf_loader();
};

} // namespace Vyk::geo2
