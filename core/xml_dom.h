#pragma once
// An in-memory XML tree built in one pass from an xml::reader: a directed
// graph whose vertices hold elements, processing instructions, comments and
// texts, with an edge from each parent to its children in document order.
#include "core/xml_reader.h"

#include <boost/graph/adjacency_list.hpp>
#include <boost/variant.hpp>

#include <map>
#include <optional>
#include <string>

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

class dom {
public:
    using graph_type = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, node>;
    using vertex = graph_type::vertex_descriptor;

    // Reads the document to its end. Throws reader::parse_error, and
    // std::runtime_error when more elements close than opened.
    explicit dom(reader& input);

    // The first child element of parent with exactly that local name.
    std::optional<vertex> find_child(vertex parent, const std::string& name) const;

    const graph_type& graph() const { return m_graph; }

private:
    graph_type m_graph;
};

}  // namespace Vyk::xml
