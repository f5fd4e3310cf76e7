#include "geo2/wkt/wkt_writer.h"

#include "geo2/items/datum_ellipsoid.h"
#include "geo2/items/datum_meridian.h"
#include "geo2/items/unit_of_measure.h"
#include "geo2/operations/position_item.h"
#include "geo2/wkt/wkt_number.h"

#include <string>

namespace Vyk::geo2 {

bool wkt_writer::build_authority(const authority& citation, wkt_object& node) const
{
    node.clear();
    if (citation.code() <= 0 || citation.name().empty())
        return false;
    node.keyword = "AUTHORITY";
    node.add_value(citation.name());
    node.add_value(std::to_string(citation.code()));
    return true;
}

bool wkt_writer::build_ellipsoid(const datum_ellipsoid& ellipsoid, wkt_object& node) const
{
    node.clear();
    node.keyword = "SPHEROID";
    node.add_value(ellipsoid.name());
    const unit_of_measure unit = ellipsoid.unit();
    if (option_ == 1)
        node.add_unquoted_value(wkt::format_number(ellipsoid.a() / unit.factor(), fixed_precision(6)));
    else
        node.add_unquoted_value(wkt::format_number(ellipsoid.a(), fixed_precision(4)));
    const double inverse_flattening = ellipsoid.f() == 0.0 ? 0.0 : ellipsoid.inverse_flattening();
    node.add_unquoted_value(wkt::format_number(inverse_flattening, fixed_precision(10)));
    wkt_object part;
    if (option_ == 1 && build_unit(unit, part))
        node.add_child(std::move(part));
    if (build_authority(ellipsoid.authority(), part))
        node.add_child(std::move(part));
    return true;
}

bool wkt_writer::build_prime_meridian(const datum_meridian& meridian, wkt_object& node) const
{
    node.clear();
    node.keyword = "PRIMEM";
    node.add_value(meridian.name());
    const unit_of_measure unit = meridian.unit();
    if (option_ == 1)
        node.add_unquoted_value(wkt::format_number(meridian.longitude() / unit.factor(), fixed_precision(8)));
    else
        node.add_unquoted_value(
            wkt::format_number(meridian.longitude() * degrees_per_radian, balanced_precision(precision_)));
    wkt_object part;
    if (option_ == 1 && build_unit(unit, part))
        node.add_child(std::move(part));
    if (build_authority(meridian.authority(), part))
        node.add_child(std::move(part));
    return true;
}

bool wkt_writer::build_unit(const unit_of_measure& unit, wkt_object& node) const
{
    node.clear();
    if (unit.name().empty() && unit.factor() == 1.0)
        return false;
    node.keyword = "UNIT";
    if (unit.name() == "metre")
        node.add_value("meter");
    else if (unit.name().empty())
        node.add_value("***UNKNOWN NAME***");
    else
        node.add_value(unit.name());
    node.add_unquoted_value(wkt::format_number(unit.factor(), fixed_precision(16)));
    wkt_object citation;
    if (build_authority(unit.authority(), citation))
        node.add_child(std::move(citation));
    return true;
}

std::string wkt_writer::text_of(const wkt_object& node, bool built) const
{
    return built ? node.to_string(indented_) : std::string();
}

std::string wkt_writer::write_ellipsoid(const datum_ellipsoid& ellipsoid) const
{
    wkt_object node;
    const bool built = build_ellipsoid(ellipsoid, node);
    return text_of(node, built);
}

std::string wkt_writer::write_prime_meridian(const datum_meridian& meridian) const
{
    wkt_object node;
    const bool built = build_prime_meridian(meridian, node);
    return text_of(node, built);
}

std::string wkt_writer::write_unit(const unit_of_measure& unit) const
{
    wkt_object node;
    const bool built = build_unit(unit, node);
    return text_of(node, built);
}

std::string wkt_writer::format_number(double number, std::int32_t fixed_digits) const
{
    return wkt::format_number(number, fixed_digits, precision_);
}

} // namespace Vyk::geo2
