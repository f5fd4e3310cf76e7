/*
 * Builds a read-only tree over WKT text and lets callers search, compare, print and convert it.
 * Nodes hold pointers into the token list, and tokens refer to characters of the one owned string,
 * so the order is fixed: the text is settled in its buffer, then the token list is completed, then
 * build links the nodes. The searches, the printers and the comparison follow those pointers
 * without changing them. Text, tokens, nodes and the root's own links therefore have to be
 * exchanged together, which is what swap does and what moving and assigning rely on.
 */
#include "geo2/wkt/const_wkt_object.h"
#include "geo2/wkt/subtree_comparison.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace Vyk::geo2 {

namespace {

// A string's inline buffer holds fewer characters than this on every
// standard library we build with.
constexpr std::size_t const_heap_capacity = 24;

// Decides where a node's values stop: the first nested keyword or the closing bracket ends the run
// that fill collects.
bool const_is_value(wkt::token_type type)
{
    return type != wkt::token_type::keyword && type != wkt::token_type::close_bracket;
}

bool const_equals(std::string_view a, const std::string& b)
{
    return a == std::string_view(b);
}

} // namespace

// The other node keeps its keyword and value pointers but ends with an empty child list. The list
// is swapped, not copied, because the intrusive chain runs through the list's own header and has
// to be relinked to the new one.
const_wkt_object_node::const_wkt_object_node(const_wkt_object_node&& other) noexcept
    : keyword_(other.keyword_), values_begin(other.values_begin), values_end(other.values_end)
{
    children_.swap(other.children_);
}

// The sibling hook is left alone, so a node's place in a parent's list is not exchanged. That
// suits roots, which no list links.
void const_wkt_object_node::swap_node(const_wkt_object_node& other) noexcept
{
    std::swap(keyword_, other.keyword_);
    std::swap(values_begin, other.values_begin);
    std::swap(values_end, other.values_end);
    children_.swap(other.children_);
}

// The name is simply the first value, whatever its token type: AUTHORITY["EPSG","4326"] is named
// EPSG. A node without values has an empty name.
std::string const_wkt_object_node::name() const
{
    return values_begin == values_end ? std::string() : std::string(values_begin->view());
}

bool const_wkt_object_node::has_keyword(const std::string& k) const
{
    return const_equals(keyword_.view(), k);
}

// Looks at every value position, not just the name, and compares text: a value written 1.0 does
// not match "1".
bool const_wkt_object_node::has_value(const std::string& text) const
{
    return std::any_of(values_begin, values_end, [&](const wkt::token& t) { return const_equals(t.view(), text); });
}

// An index past the last value gives 0, which a caller cannot tell from a written 0 without
// checking value_count.
int const_wkt_object_node::value_as_int(unsigned index) const
{
    return index < value_count() ? wkt::to_int(value(index)) : 0;
}

double const_wkt_object_node::value_as_double(unsigned index) const
{
    if (index >= value_count())
        return 0.0;
    double number = 0.0;
    return wkt::read_number(value(index), number) ? number : 0.0;
}

std::string const_wkt_object_node::value(unsigned index) const
{
    return index < value_count() ? std::string(values_begin[index].view()) : std::string();
}

// Gives the first child only. Siblings are not neighbours in memory, because a node is stored
// after its own descendants, so go on through child_nodes and never by incrementing this pointer.
const const_wkt_object_node* const_wkt_object_node::children() const
{
    return children_.empty() ? nullptr : &children_.front();
}

// Searches depth first in text order and starts with this node itself, so the result can be the
// node it was called on or one many levels down. Use child to stay on the level directly below.
const const_wkt_object_node* const_wkt_object_node::find(const std::string& k) const
{
    if (const_equals(keyword_.view(), k))
        return this;
    for (const auto& c : children_)
        if (const auto* found = c.find(k))
            return found;
    return nullptr;
}

const const_wkt_object_node* const_wkt_object_node::find_named(const std::string& k, const std::string& n) const
{
    // A node without values has no first token to read, so it matches only when an empty name is
    // asked for.
    if (const_equals(keyword_.view(), k) &&
        (values_begin == values_end ? n.empty() : const_equals(values_begin->view(), n)))
        return this;
    for (const auto& c : children_)
        if (const auto* found = c.find_named(k, n))
            return found;
    return nullptr;
}

const const_wkt_object_node* const_wkt_object_node::child(const std::string& k) const
{
    for (const auto& c : children_)
        if (const_equals(c.keyword_.view(), k))
            return &c;
    return nullptr;
}

// The value may stand at any position: asking for AUTHORITY with "VYK" accepts
// AUTHORITY["VYK","12"], and would equally accept the text as the second value.
const const_wkt_object_node* const_wkt_object_node::child_with_value(const std::string& k, const std::string& v) const
{
    for (const auto& c : children_)
        if (const_equals(c.keyword_.view(), k) && c.has_value(v))
            return &c;
    return nullptr;
}

bool const_wkt_object_node::operator==(const const_wkt_object_node& other) const
{
    if (keyword_.view() != other.keyword_.view() || keyword_.type != other.keyword_.type)
        return false;
    // Both ends of both ranges are passed, so nodes with different numbers of values compare
    // unequal instead of reading past the shorter one. Numbers are compared as written: 1 and 1.0
    // differ here, unlike in const_wkt_object::equal.
    if (!std::equal(values_begin, values_end, other.values_begin, other.values_end,
                    [](const wkt::token& a, const wkt::token& b) { return a.type == b.type && a.view() == b.view(); }))
        return false;
    return std::equal(children_.begin(), children_.end(), other.children_.begin(), other.children_.end());
}

// The returned tokens still refer to the tree's text, so the list must not outlive the tree.
std::vector<wkt::token> const_wkt_object_node::tokens() const
{
    std::vector<wkt::token> out;
    append_tokens(out);
    return out;
}

void const_wkt_object_node::append_tokens(std::vector<wkt::token>& out) const
{
    using wkt::make_token;
    using wkt::token_type;
    const wkt::token comma = make_token(wkt::lexer_comma_quote, 0, 1, token_type::comma);
    // An empty keyword marks the root, which has no brackets of its own. Its children are written
    // side by side, and values standing directly in the root are not written.
    if (keyword_.length == 0) {
        bool first = true;
        for (const auto& c : children_) {
            if (!first)
                out.push_back(comma);
            first = false;
            c.append_tokens(out);
        }
        return;
    }
    const wkt::token quote_open = make_token(wkt::lexer_comma_quote, 1, 1, token_type::open_quote);
    const wkt::token quote_close = make_token(wkt::lexer_comma_quote, 1, 1, token_type::close_quote);
    out.push_back(keyword_);
    out.push_back(make_token(wkt::lexer_brackets, 2, 1, token_type::open_bracket));
    // Value tokens carry no quotes, so quoted text gets them back here. The token type alone
    // decides this, which keeps "1" and 1 apart in the output.
    for (const wkt::token* v = values_begin; v != values_end; ++v) {
        if (v->type == token_type::quoted_text) {
            out.push_back(quote_open);
            out.push_back(*v);
            out.push_back(quote_close);
        } else
            out.push_back(*v);
        out.push_back(comma);
    }
    for (const auto& c : children_) {
        c.append_tokens(out);
        out.push_back(comma);
    }
    // Each value and child above left a comma behind it, so the last one is surplus:
    // UNIT["metre",1] has reached UNIT["metre",1, at this point. A node with neither ends in its
    // opening bracket, which stays.
    if (out.back().type == token_type::comma)
        out.pop_back();
    out.push_back(make_token(wkt::lexer_brackets, 3, 1, token_type::close_bracket));
}

// Names the punctuation the tree does not keep. fill depends on these types being absent from the
// token list, since it would take a comma or a quote for a value; append_tokens writes them back.
wkt::tokenizer const_wkt_object::make_tokenizer()
{
    using wkt::token_type;
    return wkt::tokenizer{token_type::whitespace, token_type::open_bracket, token_type::comma, token_type::open_quote,
                          token_type::close_quote};
}

// The other constructors delegate here first, so the root has its empty, unclassified keyword
// before any text arrives. append_tokens recognises the root by that zero length.
const_wkt_object::const_wkt_object() : tokenizer_(make_tokenizer())
{
    keyword_ = wkt::make_token({}, wkt::token_type::unclassified);
}

// A null pointer is treated as empty text, and strlen is not called on it.
const_wkt_object::const_wkt_object(const char* text) : const_wkt_object(text, text == nullptr ? 0 : std::strlen(text))
{
}

const_wkt_object::const_wkt_object(const char* text, std::size_t length) : const_wkt_object()
{
    std::string copy;
    // Reserving before the characters arrive puts even a short text on the heap at once, so
    // take_text has no need to reallocate.
    copy.reserve(std::max(length, const_heap_capacity));
    if (length > 0)
        copy.assign(text, length);
    take_text(std::move(copy));
    tokens_ = tokenizer_.tokenize(text_);
    build();
}

const_wkt_object::const_wkt_object(std::string text) : const_wkt_object()
{
    take_text(std::move(text));
    tokens_ = tokenizer_.tokenize(text_);
    build();
}

const_wkt_object::const_wkt_object(const const_wkt_object& other) : const_wkt_object()
{
    // The tokenizer's outcome is copied along with its settings, because build reads the result,
    // depth and keyword count from it and the text is not tokenized again.
    tokenizer_ = other.tokenizer_;
    std::string copy;
    copy.reserve(std::max(other.text_.size(), const_heap_capacity));
    copy = other.text_;
    take_text(std::move(copy));
    tokens_.reserve(other.tokens_.size());
    // Each token is rebased onto the new text, as the copied ones would still refer to the other
    // object's characters. The list must be complete before build, because nodes keep pointers to
    // its elements.
    for (const auto& t : other.tokens_)
        tokens_.push_back(t.moved_to(text_));
    build();
}

// Leaves the other object as an empty root, the state the delegated constructor gave this one.
const_wkt_object::const_wkt_object(const_wkt_object&& other) noexcept : const_wkt_object()
{
    swap(other);
}

const_wkt_object& const_wkt_object::operator=(const const_wkt_object& other)
{
    if (this != &other) {
        // The copy is finished before anything here changes, so if an allocation throws, this
        // object keeps its old content.
        const_wkt_object copy(other);
        swap(copy);
    }
    return *this;
}

const_wkt_object& const_wkt_object::operator=(const_wkt_object&& other) noexcept
{
    // Moving through a temporary also covers self-assignment: the content goes into the temporary
    // and the swap brings it back.
    const_wkt_object taken(std::move(other));
    swap(taken);
    return *this;
}

void const_wkt_object::swap(const_wkt_object& other) noexcept
{
    // The root's value pointers and child links lead into the token and node buffers, so they have
    // to change hands together with the vectors below. Swapping vectors leaves their elements at
    // the same addresses.
    swap_node(other);
    std::swap(tokenizer_, other.tokenizer_);
    // Both buffers are in heap storage or empty: the characters stay put.
    text_.swap(other.text_);
    tokens_.swap(other.tokens_);
    nodes_.swap(other.nodes_);
}

void const_wkt_object::take_text(std::string&& text)
{
    // A small capacity can mean the characters sit inside the string object, where a move would
    // copy them to a new address and strand the tokens. A nine-character text with capacity 15 is
    // raised to at least 24 first, and the move then hands over the heap pointer.
    if (text.capacity() < const_heap_capacity)
        text.reserve(const_heap_capacity);
    text_ = std::move(text);
}

void const_wkt_object::build()
{
    if (tokenizer_.result() == wkt::tokenizer::unclosed_bracket || tokenizer_.maximum_depth() > wkt::max_nesting_depth)
        return;
    // The keyword count is an upper bound on the nodes. Reserving it up front fixes their
    // addresses, which the child lists store.
    nodes_.reserve(tokenizer_.keyword_count());
    fill(*this, 0);
}

// Reads one node's content from token i and returns the index of its closing bracket, or the token
// count at the end. DATUM["D",SPHEROID["S",1,2]] leaves the tokens DATUM D SPHEROID S 1 2 ] ],
// numbered 0 to 7. The root finds the keyword at 0; DATUM takes value 1 and meets the keyword at
// 2; SPHEROID takes 3 to 5 and returns 6; DATUM continues at 7 and returns it.
std::size_t const_wkt_object::fill(const_wkt_object_node& node, std::size_t i)
{
    using wkt::token_type;
    const std::size_t count = tokens_.size();
    // Only the unbroken run before the first child counts as values, which is why two pointers are
    // enough to describe them.
    std::size_t end = i;
    while (end < count && const_is_value(tokens_[end].type))
        ++end;
    node.values_begin = tokens_.data() + i;
    node.values_end = tokens_.data() + end;
    i = end;
    while (i < count) {
        const wkt::token& t = tokens_[i];
        if (t.type == token_type::close_bracket)
            return i;
        if (t.type != token_type::keyword) {
            ++i;
            continue;
        }
        // Every node comes from its own keyword token, so the reserve holds
        // them all and no node ever moves once linked.
        if (nodes_.size() == nodes_.capacity())
            return count;
        const_wkt_object_node child;
        child.keyword_ = t;
        // The child is filled as a local, moved into the array after its descendants, and only
        // then linked. The list stores the node's address, so linking the local itself would leave
        // a dangling entry.
        i = fill(child, i + 1);
        nodes_.push_back(std::move(child));
        node.children_.push_back(nodes_.back());
        if (i < count)
            ++i; // past the child's closing bracket
    }
    return i;
}

wkt_object const_wkt_object::to_wkt_object(const const_wkt_object_node& node)
{
    wkt_object out;
    out.keyword.assign(node.keyword());
    // Quoted and unquoted values go in by different calls, so that the mutable tree keeps the
    // distinction.
    for (const wkt::token* v = node.value_tokens_begin(); v != node.value_tokens_end(); ++v) {
        if (v->type == wkt::token_type::quoted_text)
            out.add_value(std::string(v->view()));
        else
            out.add_unquoted_value(std::string(v->view()));
    }
    out.reserve_children(node.child_count());
    for (const auto& c : node.child_nodes())
        out.add_child(to_wkt_object(c));
    return out;
}

namespace {

bool const_is_number(wkt::token_type type)
{
    return type == wkt::token_type::integer || type == wkt::token_type::decimal || type == wkt::token_type::exponent;
}

// Values from the first compared one: same types, texts for quoted and word
// values, numbers within 1e-7, date and unclassified values not compared.
bool const_equal_values(const const_wkt_object_node& first, const const_wkt_object_node& second, bool compare_names)
{
    std::size_t start = 0;
    // An axis name is skipped even when names are to be compared; the other keywords skip their
    // first value only when they are not.
    if (first.keyword() == "AXIS") {
        start = 1;
    } else if (!compare_names) {
        for (const char* k : {"COMPD_CS", "FITTED_CS", "GEOCCS", "GEOGCS", "PROJCS", "VERT_CS", "LOCAL_CS", "DATUM",
                              "SPHEROID", "TRANSFORM", "PROJECTION_NAME"}) {
            if (first.keyword() == k)
                start = 1;
        }
    }
    const std::size_t count = first.value_count();
    // The second node is indexed without a check of its own, so callers must have found the value
    // counts equal, as equal_heads does.
    for (std::size_t i = start; i < count; ++i) {
        const wkt::token& a = first.value_tokens_begin()[i];
        const wkt::token& b = second.value_tokens_begin()[i];
        if (a.type != b.type)
            return false;
        if (a.type == wkt::token_type::quoted_text || a.type == wkt::token_type::word) {
            if (a.view() != b.view())
                return false;
        } else if (const_is_number(a.type)) {
            // strtod needs a terminated string, and a view into the text has no terminator, hence
            // the temporaries.
            const double x = std::strtod(std::string(a.view()).c_str(), nullptr);
            const double y = std::strtod(std::string(b.view()).c_str(), nullptr);
            // The tolerance is absolute: 0.0174532925 and 0.01745329 differ by 2.5e-9 and pass.
            // The negated form makes a NaN difference count as unequal.
            if (!(std::fabs(x - y) <= 1e-7))
                return false;
        }
    }
    return true;
}

// What the shared comparison reads of a read-only node: tokens with their
// types, keywords matched exactly.
struct const_nodes
{
    using node = const_wkt_object_node;

    // Covers just what same_head compares, so equal heads always hash alike. Numbers enter as
    // text: 1 and 1.0 normally hash differently though equal_heads accepts the pair.
    static std::size_t head_hash(const const_wkt_object_node& n)
    {
        std::size_t hash = std::hash<std::string_view>{}(n.keyword());
        wkt::detail::mix_hash(hash, static_cast<std::size_t>(n.keyword_token().type));
        for (const wkt::token* v = n.value_tokens_begin(); v != n.value_tokens_end(); ++v) {
            wkt::detail::mix_hash(hash, static_cast<std::size_t>(v->type));
            wkt::detail::mix_hash(hash, std::hash<std::string_view>{}(v->view()));
        }
        return hash;
    }

    // Same tokens, types included.
    static bool same_head(const const_wkt_object_node& a, const const_wkt_object_node& b)
    {
        if (a.keyword() != b.keyword() || a.keyword_token().type != b.keyword_token().type ||
            a.value_count() != b.value_count())
            return false;
        return std::equal(
            a.value_tokens_begin(), a.value_tokens_end(), b.value_tokens_begin(),
            [](const wkt::token& x, const wkt::token& y) { return x.type == y.type && x.view() == y.view(); });
    }

    static bool equal_heads(const const_wkt_object_node& first, const const_wkt_object_node& second, bool compare_names)
    {
        // The order matters: the value counts are compared before const_equal_values indexes both
        // nodes.
        return first.keyword() == second.keyword() && first.keyword_token().type == second.keyword_token().type &&
               first.value_count() == second.value_count() && const_equal_values(first, second, compare_names);
    }

    static bool matched_by_keyword(const const_wkt_object_node& n)
    {
        return n.keyword() == "AUTHORITY" || n.keyword() == "UNIT" || n.keyword() == "PROJECTION_NAME";
    }
};

} // namespace

bool const_wkt_object::equal(const const_wkt_object_node& first, const const_wkt_object_node& second,
                             bool compare_names)
{
    return wkt::detail::subtree_comparison<const_nodes>(compare_names).equal(first, second);
}

namespace wkt {

std::string const_to_string(const const_wkt_object_node& node, bool indented)
{
    // Both styles start from the same flat list, in which append_tokens has already restored
    // brackets, commas and quotes.
    const auto list = node.tokens();
    if (!indented)
        return print_compact(list);
    formatter layout;
    layout.single_line_keywords.clear();
    return layout.print(list);
}

} // namespace wkt
} // namespace Vyk::geo2
