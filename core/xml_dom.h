#pragma once
// An in-memory XML tree built in one pass from an xml::reader: a directed
// graph whose vertices hold elements, processing instructions, comments and
// texts, with an edge from each parent to its children in document order.
#include "core/xml_reader.h"

#include <boost/variant.hpp>

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Vyk::xml {

struct element {
    std::string name;  // the local name
    std::string namespace_uri;
    std::map<std::string, std::string> attributes;
};

struct processing_instruction {
    std::string data;
};

struct comment {
    std::string text;
};

struct text {
    std::string text;
};

using node = boost::variant<element, processing_instruction, comment, text>;

// The graph itself (a Boost adjacency list) stays in xml_dom.cpp, so that
// Boost.Graph is not read by every user of a dom.
class dom_graph;

class dom {
public:
    using vertex = std::size_t;

    // Reads the document to its end. Throws reader::parse_error, and
    // std::runtime_error when more elements close than opened.
    explicit dom(reader& input);
    ~dom();
    dom(dom&&) noexcept;
    dom& operator=(dom&&) noexcept;

    // The first child element of parent with exactly that local name.
    std::optional<vertex> find_child(vertex parent, const std::string& name) const;

    // How many nodes the document holds; vertices are 0 to size() - 1 in
    // document order. Never fails.
    std::size_t size() const;
    // The node of a vertex. Throws std::out_of_range for a vertex not below size().
    const node& at(vertex v) const;
    // The children of a vertex in document order; none for a vertex not below
    // size(). Never fails beyond std::bad_alloc.
    std::vector<vertex> children(vertex parent) const;

private:
    std::unique_ptr<dom_graph> m_graph;
};

}  // namespace Vyk::xml
