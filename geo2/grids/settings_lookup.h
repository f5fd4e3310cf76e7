#pragma once
// The two checks the geodetic settings make with the pull reader before they
// build the element tree: find the settings element, read its attributes.
// Both turn every failure of the reader (a malformed file above all) into false.
#include <string>

namespace Vyk::xml {
class reader;
}

namespace Vyk::geo2 {

// Reads on until the reader stands on the start of an element named exactly
// element_name (case matters) and returns true. Returns false at the end of the
// input and when the reader throws; never throws.
bool move_to_element(Vyk::xml::reader& reader, const std::string& element_name);

// Empties text, then copies the value of the current node's attribute
// attribute_name into it. Returns true when the text is then non-empty; false
// for a missing or empty attribute and when the reader throws (text stays
// empty). Never throws.
bool attribute_text(Vyk::xml::reader& reader, const std::string& attribute_name, std::string& text);

} // namespace Vyk::geo2
