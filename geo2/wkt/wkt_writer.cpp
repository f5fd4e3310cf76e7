// The writer object, the build of a whole coordinate manager, METADATA, AREA,
// AUTHORITY and the PARAMETER helpers every builder uses.
#include "geo2/wkt/wkt_writer.h"

#include "core/string_utils.h"
#include "geo2/manager/coordinate_manager.h"
#include "geo2/manager/transform_manager.h"
#include "geo2/operations/geodetic_datum.h"
#include "geo2/transforms/projections/map_projection.h"
#include "geo2/transforms/transformation.h"
#include "geo2/transforms/transformation_matrix.h"
#include "geo2/wkt/wkt_number.h"

#include <cmath>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace Vyk::geo2 {

namespace wkt_writer_detail {

constexpr double epsilon = 2.220446049250313e-16;

// The current time as local time, "YYYYMMDDThhmmss".
std::string local_time_stamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr)
        throw std::runtime_error("could not convert calendar time to local time");
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y%m%dT%H%M%S", &local);
    return std::string(text, length);
}

const char* metadata_type_text(std::int32_t type)
{
    switch (type) {
    case 1: return "Positioning System";
    case 2: return "Fixed Node";
    default: return "Project";
    }
}

// A WGS 84 shift that a DATUM can carry whole as TOWGS84: a plain matrix
// (not the time-dependent class) without pivot and without fixed heights.
bool fits_towgs84(const transformation_matrix& matrix)
{
    if (typeid(matrix) != typeid(transformation_matrix))
        return false;
    const point3& c = matrix.pivot;
    if (c.x * c.x + c.y * c.y + c.z * c.z > epsilon)
        return false;
    return !matrix.has_fixed_heights;
}

} // namespace wkt_writer_detail

// ------------------------------------------------------------ whole manager

bool wkt_writer::build(coordinate_manager& manager, wkt_object& node, bool single)
{
    namespace detail = wkt_writer_detail;
    if (!manager.references_resolved) {
        manager.resolve_references();
        if (!manager.references_resolved)
            return false;
    }
    const geodetic_datum* current = manager.current_geodetic_datum();
    if (current == nullptr)
        return false;

    wkt_object part;
    std::unique_ptr<transformation_matrix> wgs84_shift;
    if (single)
        wgs84_shift = manager.wgs84_matrix_transformation();
    if (wgs84_shift && detail::fits_towgs84(*wgs84_shift)) {
        // One CRS whose DATUM carries the shift; METADATA still follows.
        if (build_crs(manager, *current, wgs84_shift.get(), part, false))
            node.add_child(std::move(part));
        part.clear();
    } else {
        build_full(manager, node);
    }

    if (!metadata_.name.empty()) {
        if (metadata_.type == wkt_metadata_type::project) {
            const std::string& own = manager.name();
            metadata_.name = !own.empty() ? own : current->name();
        }
        if (build_metadata(metadata_, part))
            node.add_child(std::move(part));
    }
    return true;
}

void wkt_writer::build_full(coordinate_manager& manager, wkt_object& node)
{
    const auto count = static_cast<std::int32_t>(manager.geodetic_datums.size());
    const std::int32_t current_index = manager.current_datum_index();
    wkt_object part;
    auto add_crs = [&](std::int32_t index) {
        const geodetic_datum* datum = manager.geodetic_datum_at(index);
        if (datum == nullptr)
            return;
        if (build_crs(manager, *datum, nullptr, part, index != current_index))
            node.add_child(std::move(part));
        part.clear();
    };
    if (current_index >= 0 && current_index < count)
        add_crs(current_index);
    for (std::int32_t i = 0; i < count; ++i)
        if (i != current_index)
            add_crs(i);

    for (const auto& definition : manager.transformation_definitions) {
        if (build_transform(manager, definition, part))
            node.add_child(std::move(part));
        part.clear();
    }

    if (const vertical_datum* vertical = manager.find_vertical_datum(current_index)) {
        if (build_vertical_transform(*vertical, manager, part))
            node.add_child(std::move(part));
    }
}

std::string wkt_writer::write(coordinate_manager& manager, bool single)
{
    wkt_object node;
    const bool built = build(manager, node, single);
    return text_of(node, built);
}

bool wkt_writer::build_transform_manager(transform_manager& managers, wkt_object& node)
{
    coordinate_manager* first = managers.at(0);
    return first != nullptr && build(*first, node, false);
}

std::string wkt_writer::write_transform_manager(transform_manager& managers)
{
    wkt_object node;
    const bool built = build_transform_manager(managers, node);
    return text_of(node, built);
}

bool wkt_writer::build_crs(coordinate_manager& manager, const geodetic_datum& datum,
                           const transformation* wgs84_shift, wkt_object& node, bool not_current)
{
    node.clear();
    geodetic_datum copy(datum);
    copy.set_unit(unit_of_measure::combine(manager.angular_unit, unit_kind_angle));

    const projection* crs_projection = manager.projection_for_crs_name(datum.name());
    const bool projected = crs_projection != nullptr &&
                           dynamic_cast<const map_projection*>(crs_projection->held_map_projection()) != nullptr;
    const vertical_datum* vertical = manager.find_vertical_datum_by_name(datum.name());

    wkt_object built;
    bool result = false;
    if (projected && vertical != nullptr)
        result = build_compound_cs(manager, *vertical, *crs_projection, copy, wgs84_shift, built);
    else if (projected)
        result = build_projcs(manager, *crs_projection, copy, wgs84_shift, built, true);
    else if (vertical != nullptr)
        result = build_geographic_compound_cs(manager, *vertical, copy, wgs84_shift, built);
    else
        result = build_geogcs(copy, wgs84_shift, built, true);
    if (!result)
        return false;

    const engineering_datum& engineering = manager.engineering_datum_item();
    if (engineering.has_local_grid() && !not_current)
        return build_fitted_cs(manager, engineering, built, node);
    node = std::move(built);
    return true;
}

std::string wkt_writer::write_crs(coordinate_manager& manager, const geodetic_datum& datum,
                                  const transformation* wgs84_shift, bool not_current)
{
    wkt_object node;
    const bool built = build_crs(manager, datum, wgs84_shift, node, not_current);
    return text_of(node, built);
}

bool wkt_writer::build_crs_by_name(coordinate_manager& manager, const std::string& crs_name, wkt_object& node,
                                   std::uint16_t kind_flags)
{
    node.clear();
    if (crs_name == manager.geographic_crs_name()) {
        const geodetic_datum* datum = manager.find_geodetic_datum(crs_name);
        if (kind_flags == manager.coordinate_kind(true))
            return datum != nullptr && build_crs(manager, *datum, nullptr, node, false);
        if (kind_flags & 0x4) {
            const projection* crs_projection = manager.projection_for_crs_name(crs_name);
            if (datum == nullptr || crs_projection == nullptr ||
                dynamic_cast<const map_projection*>(crs_projection->held_map_projection()) == nullptr)
                return false;
            geodetic_datum copy(*datum);
            copy.set_unit(unit_of_measure::combine(manager.angular_unit, unit_kind_angle));
            return build_projcs(manager, *crs_projection, copy, nullptr, node, true);
        }
        if ((kind_flags & 0x2) && datum != nullptr) {
            geodetic_datum copy(*datum);
            copy.set_unit(unit_of_measure::combine(manager.angular_unit, unit_kind_angle));
            return build_geogcs(copy, nullptr, node, true);
        }
        return false;
    }
    if (kind_flags & 0x2) {
        const geodetic_datum* datum = manager.find_geodetic_datum(crs_name);
        return datum != nullptr && build_crs(manager, *datum, nullptr, node, true);
    }
    return false;
}

std::string wkt_writer::write_crs_by_name(coordinate_manager& manager, const std::string& crs_name,
                                          std::uint16_t kind_flags)
{
    wkt_object node;
    const bool built = build_crs_by_name(manager, crs_name, node, kind_flags);
    return text_of(node, built);
}

// ------------------------------------------------- METADATA, AREA, AUTHORITY

bool wkt_writer::build_metadata(const wkt_metadata& record, wkt_object& node) const
{
    node.clear();
    node.keyword = "METADATA";
    node.add_value(record.name);
    if (record.version == 0.0)
        return false;
    add_number_parameter("version", record.version, node);
    if (!record.source.empty()) {
        add_text_parameter("source", record.source, node);
        wkt_object code;
        code.keyword = "PARAMETER";
        code.add_value("code");
        code.add_unquoted_value(std::to_string(static_cast<std::uint32_t>(record.code)));
        node.add_child(std::move(code));
    }
    add_text_parameter("timestamp",
                       record.timestamp.empty() ? wkt_writer_detail::local_time_stamp() : record.timestamp, node);
    if (record.epoch != 0.0)
        add_unit_parameter("t", record.epoch, unit_of_measure::year(), node);
    if (record.area.east() >= record.area.west() && record.area.north() >= record.area.south() &&
        !record.area.name().empty()) {
        wkt_object area;
        if (build_area(record.area, area))
            node.add_child(std::move(area));
    }
    if (!record.comment.empty())
        add_text_parameter("comment", record.comment, node);
    const auto type = static_cast<std::int32_t>(record.type);
    if (type >= 0)
        add_text_parameter("type", wkt_writer_detail::metadata_type_text(type), node);
    return true;
}

std::string wkt_writer::write_metadata(const wkt_metadata& record) const
{
    wkt_object node;
    const bool built = build_metadata(record, node);
    return text_of(node, built);
}

namespace wkt_writer_detail {

template <class Area>
bool build_area_node(const wkt_writer& writer, const Area& area, wkt_object& node)
{
    const double west = area_of_use_detail::value_of(area.west());
    const double east = area_of_use_detail::value_of(area.east());
    const double south = area_of_use_detail::value_of(area.south());
    const double north = area_of_use_detail::value_of(area.north());
    if (!(east >= west) || !(north >= south))
        return false;
    node.keyword = "AREA";
    node.add_value(area.name().empty() ? std::string("Area") : area.name());
    wkt_object box;
    box.keyword = "BBOX";
    const balanced_precision policy(writer.get_precision());
    for (const double bound : {west, east, south, north})
        box.add_unquoted_value(wkt::format_number(bound, policy));
    node.add_child(std::move(box));
    writer.add_authority(area.authority(), node);
    return true;
}

} // namespace wkt_writer_detail

bool wkt_writer::build_area(const degree_area_of_use& area, wkt_object& node) const
{
    return wkt_writer_detail::build_area_node(*this, area, node);
}

bool wkt_writer::build_area(const area_of_use<double>& area, wkt_object& node) const
{
    return wkt_writer_detail::build_area_node(*this, area, node);
}

std::string wkt_writer::write_area(const degree_area_of_use& area) const
{
    wkt_object node;
    const bool built = build_area(area, node);
    return text_of(node, built);
}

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

std::string wkt_writer::write_authority(const authority& citation) const
{
    wkt_object node;
    const bool built = build_authority(citation, node);
    return text_of(node, built);
}

// ----------------------------------------------------- numbers, PARAMETERs

std::string wkt_writer::text_of(const wkt_object& node, bool built) const
{
    return built ? node.to_string(indented_) : std::string();
}

std::string wkt_writer::format_number(double number, std::int32_t fixed_digits) const
{
    return wkt::format_number(number, fixed_digits, precision_);
}

std::string wkt_writer::format_number_text(const std::string& text) const
{
    return wkt::format_number(StringToDouble(text, 0.0), -1, precision_);
}

void wkt_writer::add_text_parameter(const std::string& name, const std::string& text, wkt_object& parent) const
{
    wkt_object parameter;
    parameter.keyword = "PARAMETER";
    parameter.add_value(name);
    parameter.add_value(text);
    parent.add_child(std::move(parameter));
}

void wkt_writer::add_number_parameter(const std::string& name, double value, wkt_object& parent) const
{
    parent.add_child(wkt::make_parameter(name, value, balanced_precision(precision_)));
}

void wkt_writer::add_unit_parameter(const std::string& name, double value, const unit_of_measure& unit,
                                    wkt_object& parent) const
{
    wkt_object parameter = wkt::make_parameter(name, value, unit_based_precision(unit, precision_));
    add_unit(unit, parameter);
    parent.add_child(std::move(parameter));
}

void wkt_writer::add_rate_parameter(const std::string& name, double value, const unit_of_measure& unit,
                                    wkt_object& parent) const
{
    wkt_object parameter = wkt::make_parameter(name, value, unit_based_precision(unit, precision_ + 3));
    add_unit(unit, parameter);
    parent.add_child(std::move(parameter));
}

void wkt_writer::add_accuracy(double value, const unit_of_measure& unit, wkt_object& parent) const
{
    if (!(value >= 0.0))
        return;
    wkt_object parameter = wkt::make_parameter("transformation_accuracy", value, balanced_precision(precision_));
    add_unit(unit, parameter);
    parent.add_child(std::move(parameter));
}

void wkt_writer::add_transformation_accuracy(const transformation& shift, const unit_of_measure& unit,
                                             wkt_object& parent) const
{
    add_accuracy(shift.accuracy() / unit.factor(), unit, parent);
}

void wkt_writer::add_unit(const unit_of_measure& unit, wkt_object& parent) const
{
    wkt_object node;
    if (build_unit(unit, node))
        parent.add_child(std::move(node));
}

void wkt_writer::add_authority(const authority& citation, wkt_object& parent) const
{
    wkt_object node;
    if (build_authority(citation, node))
        parent.add_child(std::move(node));
}

namespace wkt {

wkt_object make_parameter(const std::string& name, double value, const precision& policy)
{
    wkt_object node;
    node.keyword = "PARAMETER";
    node.add_value(name);
    node.add_unquoted_value(format_number(value, policy));
    return node;
}

unit_of_measure unit_or_default(const unit_of_measure& unit, const unit_of_measure& fallback)
{
    if (unit.factor() > 1.5696105811844188e-11 && !unit.name().empty())
        return unit;
    return fallback;
}

unit_of_measure combine_unit(const unit_of_measure& unit, std::int32_t kind)
{
    return unit_of_measure::combine(unit, kind);
}

unit_of_measure manager_linear_unit(const coordinate_manager& manager)
{
    return unit_of_measure::combine(manager.linear_unit, unit_kind_length);
}

} // namespace wkt
} // namespace Vyk::geo2
