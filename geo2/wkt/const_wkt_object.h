#pragma once
// The read-only WKT tree: one owned copy of the text, the token list cut from
// it and fixed-size nodes that refer to tokens, so that a definition is held
// in three buffers (text, tokens, nodes) without an allocation per value.
// Keywords and names compare by exact equality. The text lives in heap
// storage that moving or swapping the object hands over without moving a
// character, so the tokens and the links between nodes stay valid.
//
// Differences from wkt_object: a stray closing bracket ends the root (objects
// after it are not built); values written after a child are not the node's;
// date_time and unclassified tokens are values. A text with an unclosed
// bracket or nested deeper than wkt::max_nesting_depth gives a root without
// values and children.
#include "geo2/wkt/wkt_object.h"
#include "geo2/wkt/wkt_syntax.h"

#include <boost/intrusive/slist.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace Vyk::geo2 {

class const_wkt_object_node : public const_wkt_object_interface
{
    using sibling_hook =
        boost::intrusive::slist_member_hook<boost::intrusive::link_mode<boost::intrusive::normal_link>>;

public:
    sibling_hook sibling;

private:
    using child_list = boost::intrusive::slist<
        const_wkt_object_node,
        boost::intrusive::member_hook<const_wkt_object_node, sibling_hook, &const_wkt_object_node::sibling>,
        boost::intrusive::constant_time_size<true>, boost::intrusive::cache_last<true>>;

public:
    const_wkt_object_node() = default;
    // Takes the keyword, values and child list; the hook stays unlinked.
    const_wkt_object_node(const_wkt_object_node&& other) noexcept;
    const_wkt_object_node(const const_wkt_object_node&) = delete;
    const_wkt_object_node& operator=(const const_wkt_object_node&) = delete;
    ~const_wkt_object_node() override = default;

    // The interface; a node owns nothing, so none of these allocate beyond
    // the texts they return.
    std::string name() const override;
    // Exact equality of the keyword with `keyword`.
    bool has_keyword(const std::string& keyword) const override;
    bool is_list() const override { return false; }
    unsigned value_count() const override { return static_cast<unsigned>(values_end - values_begin); }
    bool has_value(const std::string& text) const override;
    int value_as_int(unsigned index) const override;
    double value_as_double(unsigned index) const override;
    std::string value(unsigned index) const override;
    unsigned child_count() const override { return static_cast<unsigned>(children_.size()); }
    const const_wkt_object_node* children() const override;
    const const_wkt_object_node* find(const std::string& keyword) const override;
    const const_wkt_object_node* find_named(const std::string& keyword, const std::string& name) const override;
    const const_wkt_object_node* child(const std::string& keyword) const override;
    const const_wkt_object_node* child_with_value(const std::string& keyword, const std::string& value) const override;

    const wkt::token& keyword_token() const { return keyword_; }
    std::string_view keyword() const { return keyword_.view(); }
    const wkt::token* value_tokens_begin() const { return values_begin; }
    const wkt::token* value_tokens_end() const { return values_end; }
    const child_list& child_nodes() const { return children_; }

    // Exact: keyword texts and types, value texts and types, children in order.
    bool operator==(const const_wkt_object_node& other) const;
    bool operator!=(const const_wkt_object_node& other) const { return !(*this == other); }

    // The token list the printers print (the root gives its children's lists
    // separated by commas).
    std::vector<wkt::token> tokens() const;

protected:
    friend class const_wkt_object;

    void append_tokens(std::vector<wkt::token>& out) const;
    void swap_node(const_wkt_object_node& other) noexcept;

    wkt::token keyword_;
    const wkt::token* values_begin = nullptr;
    const wkt::token* values_end = nullptr;
    child_list children_;
};

// The root node and owner of text, tokens and nodes.
class const_wkt_object : public const_wkt_object_node
{
public:
    const_wkt_object();
    explicit const_wkt_object(const char* text);
    const_wkt_object(const char* text, std::size_t length);
    // Takes over the string's buffer (after moving it to heap storage).
    explicit const_wkt_object(std::string text);
    // Copies the text and builds anew on the copy.
    const_wkt_object(const const_wkt_object& other);
    const_wkt_object(const_wkt_object&& other) noexcept;
    const_wkt_object& operator=(const const_wkt_object& other);
    const_wkt_object& operator=(const_wkt_object&& other) noexcept;
    ~const_wkt_object() override = default;

    void swap(const_wkt_object& other) noexcept;

    // Always true for the root, whatever it holds.
    bool is_list() const override { return true; }

    const std::string& text() const { return text_; }
    const wkt::tokenizer& settings() const { return tokenizer_; }
    const std::vector<wkt::token>& token_list() const { return tokens_; }

    // A mutable copy of a node and its subtree; the root converts into a
    // keyword-less node.
    static wkt_object to_wkt_object(const const_wkt_object_node& node);
    // wkt::equal on read-only nodes, except: keyword token types must agree;
    // names are skipped by exact keyword (a PROJECTION's name is compared);
    // value types must agree, quoted and word values are equal texts, numbers
    // within 1e-7 inclusive, dates and unclassified values not compared;
    // AUTHORITY, UNIT and PROJECTION_NAME are taken by exact keyword; every
    // root compares its first children in place. Not symmetric.
    static bool equal(const const_wkt_object_node& first, const const_wkt_object_node& second, bool compare_names);

private:
    static wkt::tokenizer make_tokenizer();
    // Moves the text to heap storage and takes it over.
    void take_text(std::string&& text);
    void build();
    std::size_t fill(const_wkt_object_node& node, std::size_t i);

    wkt::tokenizer tokenizer_;
    std::string text_;
    std::vector<wkt::token> tokens_;
    std::vector<const_wkt_object_node> nodes_;
};

namespace wkt {

// The node's tokens printed compact, or laid out as wkt_object::to_string does.
std::string const_to_string(const const_wkt_object_node& node, bool indented);

} // namespace wkt
} // namespace Vyk::geo2
