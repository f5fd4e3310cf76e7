// The expat pull reader and the DOM built from it over any bytes: nodes, or
// parse_error / the DOM's runtime_error and nothing else.
#include "core/xml_dom.h"
#include "core/xml_reader.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

namespace xml_reader_fuzz {
// Asks for everything a caller could ask at each node, by attribute index and again by moving the
// cursor.
void Walk(const std::string& bytes)
{
    std::istringstream input(bytes);
    Vyk::xml::reader reader(input);
    while (reader.read()) {
        reader.node_type();
        reader.depth();
        reader.name();
        reader.local_name();
        reader.namespace_uri();
        reader.value();
        const int count = reader.attribute_count();
        for (int i = 0; i < count; ++i)
            reader.get_attribute(i);
        if (reader.move_to_first_attribute()) {
            do {
                reader.name();
                reader.value();
            } while (reader.move_to_next_attribute());
            // The cursor stands on an attribute after the loop; this brings it back to the element
            // before the namespace lookup and the next read.
            reader.move_to_element();
        }
        reader.lookup_namespace("a");
    }
}

void Build(const std::string& bytes)
{
    // Needs a stream and reader of its own, because Walk has used up its input.
    std::istringstream input(bytes);
    Vyk::xml::reader reader(input);
    const Vyk::xml::dom dom(reader);
    // Node 0 exists only in a DOM that isn't empty.
    if (dom.size() > 0)
        dom.find_child(0, "a");
}
} // namespace xml_reader_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        xml_reader_fuzz::Walk(bytes);
    } catch (const Vyk::xml::reader::parse_error&) {
    }
    // A separate try, so that bytes which fail in Walk still reach Build. Only Build may also end
    // in a runtime_error.
    try {
        xml_reader_fuzz::Build(bytes);
    } catch (const Vyk::xml::reader::parse_error&) {
    } catch (const std::runtime_error&) {
    }
    return 0;
}
