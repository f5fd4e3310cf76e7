#pragma once
// The graph of a dom: vertices hold the nodes, with an edge from each parent
// to its children in document order. Include it only to walk the graph.
#include "core/xml_dom.h"

#include <boost/graph/adjacency_list.hpp>

#include <type_traits>

namespace Vyk::xml {

class dom_graph : public boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, node> {};

static_assert(std::is_same_v<boost::graph_traits<dom_graph>::vertex_descriptor, dom::vertex>);

}  // namespace Vyk::xml
