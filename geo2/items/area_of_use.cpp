/*
 * Builds the default area by labelling the default-constructed, world-wide radian box.
 */
#include "geo2/items/area_of_use.h"

namespace Vyk::geo2 {

radian_area_of_use default_area_of_use()
{
    radian_area_of_use world;
    world.set_name("World");
    world.set_authority("EPSG", 1262);
    return world;
}

} // namespace Vyk::geo2
