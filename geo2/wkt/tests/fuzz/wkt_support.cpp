// WKT text from anywhere through the small readers: every node of the tree
// goes through the unit, authority and area readers, its children become a
// parameter list and every record goes through the four PARAM_MT list
// readers; every PROJECTION goes to the projection factory with its parent's
// parameters. Nothing may crash or hang; the only exceptions allowed are the
// scale-factor conversion errors of a list and geo_error of a projection.
#include "geo2/items/datum_ellipsoid.h"
#include "geo2/operations/geo_error.h"
#include "geo2/wkt/const_wkt_object.h"
#include "geo2/wkt/projection_factory.h"
#include "geo2/wkt/wkt_object.h"
#include "geo2/wkt/wkt_reader.h"
#include "geo2/wkt/wkt_support.h"
#include "geo2/wkt/wkt_units.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace wkt_support_fuzz {

using namespace Vyk::geo2;

std::optional<wkt_parameter_list> parameters_of(const const_wkt_object_interface& node)
{
    try {
        return wkt_parameter_list(node);
    } catch (const std::invalid_argument&) {
    } catch (const std::out_of_range&) {
    }
    return std::nullopt;
}

void read_records(const wkt_parameter_list& list)
{
    for (const auto& record : list) {
        wkt_reader reader;
        matrix_values values;
        matrix_rates rates;
        poly_values poly;
        double reference_epoch = 0.0;
        double transformation_epoch = 0.0;
        reader.read_matrix_values(record, values);
        reader.read_matrix_rates(record, rates);
        reader.read_matrix_epochs(record, reference_epoch, transformation_epoch);
        reader.read_poly_values(record, poly);
    }
}

void project(const const_wkt_object_interface& projection, const const_wkt_object_interface& parent)
{
    const auto list = parameters_of(parent);
    if (!list)
        return;
    try {
        projection_factory factory;
        factory.create(datum_ellipsoid::wgs_84(), projection.name(), *list, unit_of_measure::degree(),
                       unit_of_measure::meter(), unit_of_measure::unity());
    } catch (const geo_error&) {
    }
}

void visit(const const_wkt_object_interface& node)
{
    unit_of_measure unit;
    wkt::read_unit(node, unit);
    authority citation;
    wkt::read_authority(node, citation);
    degree_area_of_use area;
    wkt::read_area(node, area);
    if (const auto list = parameters_of(node))
        read_records(*list);
    const auto children = wkt::child_list(node);
    for (const auto* child : children) {
        // A PROJECTION_NAME node never passes this test on either tree.
        if (child->has_keyword("PROJECTION"))
            project(*child, node);
        visit(*child);
    }
    wkt::read_first_authority(children, citation);
}

void Run(const std::string& text)
{
    const wkt_object tree(text);
    visit(tree);
    const const_wkt_object read_only(text);
    visit(read_only);
}

} // namespace wkt_support_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    wkt_support_fuzz::Run(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
