#include "geo2/grids/spatial_grid.h"

namespace Vyk {

// The one form the TIN shift uses, compiled once here.
template class spatial_grid<std::vector<unsigned int>, vertex<double>>;

} // namespace Vyk
