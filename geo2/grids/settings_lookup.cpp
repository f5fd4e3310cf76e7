/*
 * Steps a pull reader forward to a named element and then reads single attributes from the node it
 * stands on, so move_to_element should have returned true before attribute_text is called.
 */
#include "geo2/grids/settings_lookup.h"

#include "core/vlog.h"
#include "core/xml_reader.h"

#include <exception>

namespace Vyk::geo2 {

bool move_to_element(Vyk::xml::reader& reader, const std::string& element_name)
{
    try {
        // The search starts with the node after the current one, so a repeated call looks for the
        // next element of that name.
        while (reader.read()) {
            if (reader.node_type() == Vyk::xml::element_node && reader.name() == element_name)
                return true;
        }
    } catch (const std::exception& error) {
        VLog::Write(0, VLog::Warning, std::string("Settings file element lookup failed: ") + error.what());
    }
    return false;
}

bool attribute_text(Vyk::xml::reader& reader, const std::string& attribute_name, std::string& text)
{
    text.clear();
    try {
        if (reader.has_attributes())
            text = reader.get_attribute(attribute_name);
    } catch (const Vyk::xml::reader::attribute_out_of_range&) {
        // A missing attribute is an ordinary outcome, not worth a log line.
        text.clear();
    } catch (const std::exception& error) {
        VLog::Write(0, VLog::Warning, std::string("Settings file attribute lookup failed: ") + error.what());
        text.clear();
    }
    return !text.empty();
}

} // namespace Vyk::geo2
