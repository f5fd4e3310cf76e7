/*
 * Reads a whole document from a pull reader into a graph of nodes and answers lookups on it. The
 * constructor does all the building, and the lookups then only read the graph by vertex index.
 * Vertices are numbered in the order they are added, so a parent has a lower number than its
 * children. An index past the end makes at throw, while children and find_child answer it with
 * nothing.
 */
#include "core/xml_dom.h"

#include <boost/graph/adjacency_list.hpp>

#include <stdexcept>
#include <type_traits>
#include <vector>

namespace Vyk::xml {

// Vertices hold the nodes, with an edge from each parent to its children in
// document order.
class dom_graph : public boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, node> {};

// Indices pass between the public type and the graph without conversion, so the two must be the
// same type.
static_assert(std::is_same_v<boost::graph_traits<dom_graph>::vertex_descriptor, dom::vertex>);

// Defaulted here because destroying the graph needs the full dom_graph type, which is defined
// above.
dom::~dom() = default;
dom::dom(dom&&) noexcept = default;
dom& dom::operator=(dom&&) noexcept = default;

dom::dom(reader& input) : m_graph(std::make_unique<dom_graph>())
{
    // Elements not yet closed, innermost last; that one is the parent of the next node. Nodes
    // outside the root element find it empty and get no incoming edge.
    std::vector<vertex> open;
    std::int32_t previous = none_node;
    // An index, not a reference, since adding a vertex can move the stored nodes.
    vertex last_text = 0;
    auto add_child = [&](node content) {
        const vertex v = boost::add_vertex(*m_graph);
        (*m_graph)[v] = std::move(content);
        if (!open.empty()) boost::add_edge(open.back(), v, *m_graph);
        return v;
    };
    while (input.read()) {
        const std::int32_t kind = input.node_type();
        switch (kind) {
        case element_node: {
            element e{input.local_name(), input.namespace_uri(), {}};
            for (int i = 0; i < input.attribute_count(); ++i) {
                input.move_to_attribute(i);
                e.attributes[input.name()] = input.value();
            }
            // Each element is pushed, so the reader must report an end for empty ones too, or
            // their later siblings would become their children.
            open.push_back(add_child(std::move(e)));
            break;
        }
        case end_element_node:
            if (open.empty()) throw std::runtime_error("xml::dom: too many tags closed");
            open.pop_back();
            break;
        case comment_node:
            add_child(comment{input.value()});
            break;
        case processing_instruction_node:
            add_child(processing_instruction{input.value()});
            break;
        case text_node:
            if (open.empty()) break;
            // Expat may split one text into pieces; consecutive pieces join.
            if (previous == text_node)
                boost::get<text>((*m_graph)[last_text]).text += input.value();
            else
                last_text = add_child(text{input.value()});
            break;
        default:
            break;
        }
        // Another kind in between ends a run of text: "a<b/>c" gives two text nodes.
        previous = input.node_type();
    }
}

std::size_t dom::size() const
{
    return boost::num_vertices(*m_graph);
}

const node& dom::at(vertex v) const
{
    if (v >= size()) throw std::out_of_range("xml::dom: no such node");
    return (*m_graph)[v];
}

std::vector<dom::vertex> dom::children(vertex parent) const
{
    std::vector<vertex> found;
    if (parent >= size()) return found;
    for (const auto& edge : boost::make_iterator_range(boost::out_edges(parent, *m_graph)))
        found.push_back(boost::target(edge, *m_graph));
    return found;
}

std::optional<dom::vertex> dom::find_child(vertex parent, const std::string& name) const
{
    if (parent >= boost::num_vertices(*m_graph)) return std::nullopt;
    for (const auto& edge : boost::make_iterator_range(boost::out_edges(parent, *m_graph))) {
        const vertex child = boost::target(edge, *m_graph);
        // The pointer form of get gives null for texts and comments, which are passed over; the
        // namespace is not compared.
        const auto* e = boost::get<element>(&(*m_graph)[child]);
        if (e && e->name == name) return child;
    }
    return std::nullopt;
}

}  // namespace Vyk::xml
