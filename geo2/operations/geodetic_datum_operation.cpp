/*
 * Converts points between a datum's geographic coordinates and geocentric ones. Forward first adds
 * the prime meridian's longitude, so that it counts from Greenwich, then applies the ellipsoid
 * conversion; inverse converts back by iteration and subtracts the longitude last. Both store the
 * input in one endpoint and the result in the other and return a reference to that endpoint, so a
 * later call can overwrite what an earlier one returned.
 */
#include "geo2/operations/geodetic_datum_operation.h"

#include "geo2/operations/geodetic_datum.h"

namespace Vyk::geo2 {

// A meridian at 0.04 rad gives from_prime_meridian_ +0.04 and to_prime_meridian_ -0.04; at exactly
// 0 rotate_ is false and both directions skip the rotation.
geodetic_datum_operation::geodetic_datum_operation(const std::string& name, const ellipsoid& shape,
                                                   double meridian_longitude)
    : operation(coordinate_kind::geographic_3d, coordinate_kind::geocentric_metres, name, name,
                operation_kind_code::geodetic_datum),
      to_geocentric_(shape), to_geographic_(shape), to_prime_meridian_(-meridian_longitude),
      from_prime_meridian_(meridian_longitude), rotate_(meridian_longitude != 0.0)
{
}

geodetic_datum_operation::geodetic_datum_operation(const geodetic_datum& datum)
    : geodetic_datum_operation(datum.name(), datum.reference_ellipsoid, datum.meridian.longitude())
{
}

geodetic_datum_operation::geodetic_datum_operation(const datum_ellipsoid& shape, const prime_meridian& meridian)
    : geodetic_datum_operation(shape.name(), shape, meridian.longitude())
{
}

geodetic_datum_operation::geodetic_datum_operation(const geodetic_datum_operation& other)
    : operation(other), to_geocentric_(other.to_geocentric_), to_geographic_(other.to_geographic_),
      to_prime_meridian_(other.to_prime_meridian_), from_prime_meridian_(other.from_prime_meridian_),
      rotate_(other.from_prime_meridian_.longitude_offset != 0.0 || other.from_prime_meridian_.latitude_offset != 0.0 ||
              other.from_prime_meridian_.height_offset != 0.0)
{
}

std::unique_ptr<operation> geodetic_datum_operation::clone() const
{
    return std::unique_ptr<operation>(new geodetic_datum_operation(*this));
}

const position_item& geodetic_datum_operation::forward(const position_item& position)
{
    if (!accepts_source(position))
        return reject_forward(position);
    const point3 in = position.point();
    // When nothing has to be computed, target is returned with the result it already holds.
    if (!needs_forward(in))
        return target;
    source.set_point(in);
    point3 p = in;
    if (rotate_)
        p = from_prime_meridian_.apply(p);
    target.set_point(to_geocentric_.apply(p));
    return target;
}

const position_item& geodetic_datum_operation::inverse(const position_item& position)
{
    if (!accepts_target(position))
        return reject_inverse(position);
    const point3 in = position.point();
    if (!needs_inverse(in))
        return source;
    target.set_point(in);
    // The rotation has to follow the conversion: it shifts a longitude, and the input is still
    // geocentric x, y, z.
    point3 p = to_geographic_.to_geographic_iterative(in);
    if (rotate_)
        p = to_prime_meridian_.apply(p);
    source.set_point(p);
    return source;
}

} // namespace Vyk::geo2
