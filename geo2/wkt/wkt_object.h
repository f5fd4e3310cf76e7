#pragma once
// The mutable WKT tree: one node per bracketed element with its keyword, its
// values and its child elements, held by value (a copy copies the subtree,
// no parent pointers). Text enters through the tokenizer and leaves through
// the printers of wkt_syntax.h. Keywords compare exactly and case-sensitively,
// except in has_keyword (see there).
//
// A text whose brackets nest deeper than max_nesting_depth is refused like
// one with an unclosed bracket: the walks here recurse along the nesting.
#include "geo2/wkt/wkt_syntax.h"

#include <boost/container/small_vector.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Vyk::geo2 {

namespace wkt {
// Real WKT nests about a dozen levels; far deeper text is refused.
inline constexpr unsigned max_nesting_depth = 100;
} // namespace wkt

// One value of a node: quoted text (kind 0, written between double quotes,
// the characters between the quotes kept raw) or an unquoted token (kind 2:
// numbers and words such as EAST). A default value has kind -1.
class wkt_value
{
public:
    static constexpr std::int32_t quoted = 0;
    static constexpr std::int32_t unquoted = 2;

    wkt_value() = default;
    wkt_value(std::string value_text, std::int32_t value_kind) : kind(value_kind), text(std::move(value_text)) {}

    bool operator==(const wkt_value& other) const { return kind == other.kind && text == other.text; }
    bool operator!=(const wkt_value& other) const { return !(*this == other); }

    // Tolerant comparisons: equal kinds, unquoted values as numbers within
    // 1e-7 (words read as 0); quoted values as equal texts, or, in the
    // second, any two quoted values as equal.
    bool equals_tolerantly(const wkt_value& other) const;
    bool equals_ignoring_quoted(const wkt_value& other) const;

    // The text, between double quotes when quoted.
    std::string to_string() const;

    std::int32_t kind = -1;
    std::string text;
};

// What readers ask of a node of either tree (wkt_object or the read-only
// const_wkt_object_node). Out-of-range indexes give 0, 0.0, an empty text.
class const_wkt_object_interface
{
public:
    virtual ~const_wkt_object_interface() = default;
    // The text of value 0, or empty.
    virtual std::string name() const = 0;
    virtual bool has_keyword(const std::string& keyword) const = 0;
    virtual bool is_list() const = 0;
    virtual unsigned value_count() const = 0;
    // Some value's text equals `text`, whatever its kind.
    virtual bool has_value(const std::string& text) const = 0;
    // Read as atoi reads, 0 for a number beyond the int range (wkt::to_int).
    virtual int value_as_int(unsigned index) const = 0;
    // The value as a number of the grammar (wkt::read_number); 0.0 when it is
    // none (a cut number such as 3x is none, not 3).
    virtual double value_as_double(unsigned index) const = 0;
    virtual std::string value(unsigned index) const = 0;
    virtual unsigned child_count() const = 0;
    // The first child, or null.
    virtual const const_wkt_object_interface* children() const = 0;
    // Depth first, the node before its children: the first node whose keyword
    // equals `keyword` (and whose name equals `name`), or null.
    virtual const const_wkt_object_interface* find(const std::string& keyword) const = 0;
    virtual const const_wkt_object_interface* find_named(const std::string& keyword, const std::string& name) const = 0;
    // The first direct child with that keyword (and that value), or null.
    virtual const const_wkt_object_interface* child(const std::string& keyword) const = 0;
    virtual const const_wkt_object_interface* child_with_value(const std::string& keyword,
                                                               const std::string& value) const = 0;
};

class wkt_object : public const_wkt_object_interface
{
public:
    using value_list = boost::container::small_vector<wkt_value, 2>;

    // Not defaulted: an appended child is then not zeroed before it is built.
    wkt_object() noexcept {}
    // Parses the text into a keyword-less root whose children are the text's
    // top-level objects. Leaves the node empty when a bracket is never closed
    // or the nesting is deeper than wkt::max_nesting_depth.
    wkt_object(const char* text, std::size_t length);
    explicit wkt_object(const std::string& text) : wkt_object(text.data(), text.size()) {}
    wkt_object(const wkt_object&) = default;
    wkt_object(wkt_object&&) noexcept = default;
    wkt_object& operator=(const wkt_object& other);
    wkt_object& operator=(wkt_object&&) noexcept = default;
    ~wkt_object() override = default;

    void assign(const wkt_object& other) { *this = other; }

    // The interface. has_keyword trims leading white space from `keyword` and
    // tests whether the rest is this node's keyword, whole and in the same
    // letter case (GEOGC is no GEOGCS); a keyword-less node answers true only
    // for blank text.
    std::string name() const override;
    bool has_keyword(const std::string& keyword) const override;
    // A container: no keyword, no values, at least one child.
    bool is_list() const override;
    unsigned value_count() const override { return static_cast<unsigned>(values.size()); }
    bool has_value(const std::string& text) const override;
    int value_as_int(unsigned index) const override;
    double value_as_double(unsigned index) const override;
    std::string value(unsigned index) const override;
    unsigned child_count() const override { return static_cast<unsigned>(children_.size()); }
    const wkt_object* children() const override { return children_.empty() ? nullptr : children_.data(); }
    const wkt_object* find(const std::string& keyword) const override;
    const wkt_object* find_named(const std::string& keyword, const std::string& name) const override;
    const wkt_object* child(const std::string& keyword) const override;
    const wkt_object* child_with_value(const std::string& keyword, const std::string& value) const override;

    wkt_object* find(const std::string& keyword);
    wkt_object* find_named(const std::string& keyword, const std::string& name);
    wkt_object* child(const std::string& keyword);

    // Values.
    void add_value(std::string text);          // quoted, also when empty
    void add_unquoted_value(std::string text); // nothing for an empty text
    // Fixed notation with 15 decimals (0.1 gives 0.100000000000000).
    void add_number(double number);
    void add_point(double x, double y, double z);
    // False, changing nothing, when the value is missing or unquoted.
    bool set_value(unsigned index, const std::string& text);
    // Balanced precision without extra decimals; false, changing nothing,
    // when the value is missing or quoted.
    bool set_number(unsigned index, double number);
    // The kind, or -1 when out of range.
    std::int32_t value_kind(unsigned index) const;
    // The text of value 0, or a shared empty text.
    const std::string& first_value() const;

    // Children. add_child appends `node` (a copy, or moved), or, when `node`
    // is a container, its children in turn; returns the last node appended.
    wkt_object* add_child(const wkt_object& node);
    wkt_object* add_child(wkt_object&& node);
    // Building in place: append_child appends an empty node and returns it
    // (the reference holds until the children change); once it is filled,
    // settle_last_child(true) leaves the last child as add_child would have
    // added it (a container replaced by its children), false removes it.
    wkt_object& append_child();
    void settle_last_child(bool keep);
    // Appends the text stripped of its layout blanks, parsed, under `keyword`
    // (one node holding the text's objects); nothing for a blank text.
    wkt_object* add_parsed_child(const std::string& keyword, const std::string& text);
    // Appends the text's top-level objects; false, appending nothing, when a
    // bracket is never closed or the nesting is too deep.
    bool parse(const char* text, std::size_t length);
    bool parse(const std::string& text) { return parse(text.data(), text.size()); }
    void reserve_children(std::size_t count) { children_.reserve(count); }
    void erase_child(unsigned index);
    void clear();
    // Removes the node at that address from this subtree; false when absent.
    bool remove(const wkt_object* node);
    // Remove every descendant with that keyword (and that value / that is a
    // leaf with exactly one quoted value); true when any was removed.
    bool remove_all(const std::string& keyword);
    bool remove_all_with_value(const std::string& keyword, const std::string& value);
    bool remove_text_leaves(const std::string& keyword);

    // Searching.
    const wkt_object* child_at(unsigned index) const;
    wkt_object* child_at(unsigned index);
    const std::vector<wkt_object>& child_nodes() const { return children_; }
    // Depth first: the first node with `keyword` whose subtree (itself
    // included) holds a node found by find_named(inner_keyword, inner_name).
    const wkt_object* find_containing(const std::string& keyword, const std::string& inner_keyword,
                                      const std::string& inner_name) const;
    // Nodes of the subtree, this one included, with that keyword.
    unsigned count_keyword(const std::string& keyword) const;
    // Appends copies of the descendants with that keyword (and value), in
    // pre-order.
    void collect(const std::string& keyword, std::vector<wkt_object>& found) const;
    void collect_with_value(const std::string& keyword, const std::string& value, std::vector<wkt_object>& found) const;

    // Names (value 0, changed only when quoted), over the whole subtree.
    bool replace_named_value(const std::string& keyword, const std::string& old_name, const std::string& new_name);
    // Empties the names of CRS nodes, TRANSFORM nodes and nodes with an
    // AUTHORITY child.
    void clear_names();
    // "_" to " " except in PARAMETER, PARAM_MT and TRANSFORM nodes.
    void underscores_to_blanks();
    void blanks_to_underscores();

    // Exact: keywords, values (kind and text) and children in order.
    bool operator==(const wkt_object& other) const;
    bool operator!=(const wkt_object& other) const { return !(*this == other); }

    // Compact, or laid out with four blanks per level and one node per line.
    std::string to_string(bool indented) const;
    // The token list the printers print; its tokens view this tree's texts.
    std::vector<wkt::token> tokens() const;

    std::string keyword;
    value_list values;

private:
    void append_tokens(std::vector<wkt::token>& out) const;

    std::vector<wkt_object> children_;
};

namespace wkt {

using Vyk::geo2::wkt_object;

// has_keyword for one of COMPD_CS, FITTED_CS, GEOCCS, GEOGCS, PROJCS,
// VERT_CS, LOCAL_CS.
bool is_crs(const const_wkt_object_interface& node);
// A TRANSFORM without CONCAT_MT whose PARAM_MT, if any, has no PARAMETER.
bool is_trivial_transform(const const_wkt_object_interface& node);
unsigned count_trivial_transforms(const std::vector<wkt_object>& children);

// The tolerant comparison of two CRSs or operations: names of CRS, DATUM,
// SPHEROID, TRANSFORM and PROJECTION nodes skipped unless `compare_names`,
// numbers within an absolute 1e-7 (anything else reads as 0), AUTHORITY, UNIT
// and PROJECTION_NAME children matched by keyword, trivial transforms
// ignored, the other children of `first` matched anywhere among those of
// `second` (not symmetric).
bool equal(const wkt_object& first, const wkt_object& second, bool compare_names);

// The text without white space outside quotes (double or single) and without
// any byte above 0x7F, inside quotes too. Never fails.
std::string strip_layout_blanks(const std::string& text);
// Whether the text is a number of the WKT grammar: decimal digits with an
// optional sign, point (leading or trailing) and exponent, nothing else, and
// finite as a double. Read without regard to the C locale.
bool read_number(std::string_view text, double& number);
bool is_number(std::string_view text);
// The number of the text (blanks around it aside); std::out_of_range for a
// number beyond the doubles, std::invalid_argument for anything else.
double strict_number(std::string_view text);
// The leading decimal integer as atoi reads it; 0 without one or when it does
// not fit in an int. Never fails.
int to_int(const std::string& text);

} // namespace wkt
} // namespace Vyk::geo2
