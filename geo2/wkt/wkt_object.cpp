/*
 * Parses WKT text into a tree of keyword nodes, searches and edits that tree, compares trees and
 * writes them back as text. Parsing goes from the tokenizer through object_fill, which recurses
 * for each keyword, to object_add_slot, which turns what stands between two edges into a value.
 * The parsed root has no keyword: the top-level objects are its children, and add_child dissolves
 * such a container into its parent. Children are held by value in vectors, so adding or erasing
 * one can invalidate pointers to its siblings.
 */
#include "geo2/wkt/wkt_object.h"

#include "core/string_utils.h"
#include "geo2/wkt/subtree_comparison.h"
#include "geo2/wkt/wkt_number.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <vector>

namespace Vyk::geo2 {

// Growing a child vector must move subtrees, never copy them.
static_assert(std::is_nothrow_move_constructible_v<wkt_object>);

namespace {

// The range from '\t' to '\r' takes in line feed, vertical tab and form feed. Unlike isspace this
// depends on no locale and accepts negative char values.
bool object_is_space(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Text that is no number gives 0, so a caller that must tell "abc" from "0" has to use read_number
// instead.
double object_to_double(const std::string& text)
{
    double value = 0.0;
    return wkt::read_number(text, value) ? value : 0.0;
}

// PROJECTION_NAME, or the PROJECTION that names the projection where no
// PROJECTION_NAME stands before it.
bool object_names_projection(const wkt_object& node)
{
    return node.has_keyword("PROJECTION_NAME") || node.has_keyword("PROJECTION");
}

// Where a value slot of a node ends or begins.
enum class object_edge { open, comma, child, stray_bracket, close, end };

// The value of the slot between two edges: the one token that stands there
// as written, or, when anything else stands beside it ("3x", "3 x", "#3",
// "1.2.3", "0x1p-1"), the whole slot as one bare value that is no number and
// no word, so that no part of it passes for the value. An empty slot between
// commas (or a comma and a bracket) is an empty bare value: leaving it out
// would move the values after it.
void object_add_slot(wkt_object& node, const wkt::token* first, const wkt::token* last, const char* from,
                     const char* to, object_edge left, object_edge right)
{
    // Trimmed first, so that blanks around a lone token do not make the slot look larger than the
    // token.
    while (from < to && object_is_space(*from))
        ++from;
    while (to > from && object_is_space(to[-1]))
        --to;
    if (from == to) {
        // `A[1,,2]` gets three values with an empty one in the middle, and `A[1,]` gets two. `A[]`
        // gets none, and neither does the gap beside a child, as between the comma and B in
        // `A[1,B[2]]`.
        const bool between = (left == object_edge::open || left == object_edge::comma) &&
                             (right == object_edge::comma || right == object_edge::close) &&
                             !(left == object_edge::open && right == object_edge::close);
        // Placed into the vector directly, because add_unquoted_value drops an empty text.
        if (between)
            node.values.emplace_back(std::string(), wkt_value::unquoted);
        return;
    }
    // The caller passes null for both unless exactly one token stands in the slot.
    if (first != nullptr && first == last) {
        const bool quoted = first->type == wkt::token_type::quoted_text;
        // A quoted token's range leaves out its quotes, so it is widened by one on each side
        // before it is compared with the slot: for "abc" the token has 3 characters and the slot
        // 5.
        const char* begin = first->begin - (quoted ? 1 : 0);
        const char* end = first->begin + first->length + (quoted ? 1 : 0);
        if (begin == from && end == to) {
            if (quoted)
                node.add_value(std::string(first->view()));
            else
                node.add_unquoted_value(std::string(first->view()));
            return;
        }
    }
    node.values.emplace_back(std::string(from, to), wkt_value::unquoted);
}

// Fills `node` from the token after its keyword up to its closing bracket;
// returns the index after that bracket (or the end). Commas are in the list;
// white space and quote characters are not and are found between tokens.
std::size_t object_fill(wkt_object& node, const std::vector<wkt::token>& tokens, std::size_t i)
{
    using wkt::token_type;
    const char* text_end = tokens.empty() ? nullptr : tokens.front().text + tokens.front().text_length;
    // The node's own opening bracket.
    if (i < tokens.size() && tokens[i].type == token_type::open_bracket)
        ++i;
    object_edge left = object_edge::open;
    const char* slot = i < tokens.size() ? tokens[i].begin : text_end;
    // The slot starts right behind the previous token, not at the next one, so that characters
    // without a token of their own still fall inside it.
    if (i > 0 && i <= tokens.size())
        slot = tokens[i - 1].begin + tokens[i - 1].length;
    const wkt::token* first = nullptr;
    const wkt::token* last = nullptr;
    unsigned count = 0;
    // Has to run before `left` and `slot` are moved on, since it uses both to describe the slot
    // that ends at `at`. Resetting the token count prepares the next slot.
    auto close_slot = [&](const char* at, object_edge right) {
        object_add_slot(node, count == 1 ? first : nullptr, count == 1 ? last : nullptr, slot, at, left, right);
        first = last = nullptr;
        count = 0;
    };
    while (i < tokens.size()) {
        const wkt::token& t = tokens[i];
        switch (t.type) {
        case token_type::comma:
            close_slot(t.begin, object_edge::comma);
            left = object_edge::comma;
            slot = t.begin + t.length;
            ++i;
            break;
        case token_type::keyword: {
            close_slot(t.begin, object_edge::child);
            // An empty node is not a list, so add_child appends it as it is. The pointer stays
            // valid during the recursion, which adds nodes only below this child.
            wkt_object* child = node.add_child(wkt_object());
            child->keyword.assign(t.begin, t.length);
            i = object_fill(*child, tokens, i + 1);
            left = object_edge::child;
            // The next slot begins behind the last token the child consumed, normally its closing
            // bracket.
            slot = i > 0 ? tokens[i - 1].begin + tokens[i - 1].length : t.begin;
            break;
        }
        case token_type::open_bracket:
            // A bracket after no word: its values belong to this node.
            close_slot(t.begin, object_edge::stray_bracket);
            left = object_edge::stray_bracket;
            slot = t.begin + t.length;
            ++i;
            break;
        case token_type::close_bracket:
            close_slot(t.begin, object_edge::close);
            return i + 1;
        default:
            if (count == 0)
                first = &t;
            last = &t;
            ++count;
            ++i;
            break;
        }
    }
    // Reached when the tokens run out before a closing bracket, as after a bare keyword. With
    // `end` as its right edge an empty rest adds no value.
    close_slot(text_end, object_edge::end);
    return i;
}

} // namespace

// Quoted texts must match exactly, while bare values are compared as numbers with an absolute
// tolerance: 0.1 and 0.10000001 differ by 1e-8 and are equal. A quoted "1" never equals a bare 1.
bool wkt_value::equals_tolerantly(const wkt_value& other) const
{
    if (kind != other.kind)
        return false;
    if (kind == quoted)
        return text == other.text;
    return std::fabs(object_to_double(text) - object_to_double(other.text)) < 1e-7;
}

// Two quoted values count as equal whatever they say, so only their being quoted matters; bare
// values keep the numeric tolerance.
bool wkt_value::equals_ignoring_quoted(const wkt_value& other) const
{
    if (kind != other.kind)
        return false;
    return kind == quoted || std::fabs(object_to_double(text) - object_to_double(other.text)) < 1e-7;
}

std::string wkt_value::to_string() const
{
    if (kind == quoted)
        return "\"" + text + "\"";
    return text;
}

// The result of parse is not reported here: a rejected text simply leaves a node without children.
// Call parse directly where the failure must be known.
wkt_object::wkt_object(const char* text, std::size_t length)
{
    parse(text, length);
}

wkt_object& wkt_object::operator=(const wkt_object& other)
{
    if (this != &other) {
        // Copied first: `other` may lie inside this subtree.
        wkt_object copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// Both rejections come before the first child is made, so false leaves the node as it was. On
// success the parsed objects are appended; children already present stay.
bool wkt_object::parse(const char* text, std::size_t length)
{
    wkt::tokenizer cutter{wkt::token_type::whitespace, wkt::token_type::open_quote, wkt::token_type::close_quote};
    const auto tokens = cutter.tokenize(text, length);
    if (cutter.result() == wkt::tokenizer::unclosed_bracket || cutter.maximum_depth() > wkt::max_nesting_depth)
        return false;
    std::size_t i = 0;
    while (i < tokens.size()) {
        // Between top-level objects anything but a keyword is skipped: `A[1],B[2]` gives two
        // children and the comma is dropped.
        if (tokens[i].type != wkt::token_type::keyword) {
            ++i;
            continue;
        }
        children_.emplace_back();
        children_.back().keyword.assign(tokens[i].begin, tokens[i].length);
        i = object_fill(children_.back(), tokens, i + 1);
    }
    return true;
}

// Takes the first value whether quoted or bare, so the name of `X[5,"a"]` is 5.
std::string wkt_object::name() const
{
    return values.empty() ? std::string() : values.front().text;
}

// Blanks in front of the wanted keyword are ignored, those behind it are not: " AXIS" matches AXIS
// but "AXIS " does not. A node without a keyword matches an empty or blank text.
bool wkt_object::has_keyword(const std::string& k) const
{
    std::size_t start = 0;
    while (start < k.size() && object_is_space(k[start]))
        ++start;
    if (keyword.empty())
        return start == k.size();
    return k.size() - start == keyword.size() && k.compare(start, keyword.size(), keyword) == 0;
}

// This is the shape of a parsed root. A node with nothing in it is not a list, which lets
// add_child append a fresh empty node.
bool wkt_object::is_list() const
{
    return keyword.empty() && values.empty() && !children_.empty();
}

// Position and kind do not matter: `AUTHORITY["EPSG","4326"]` has the value EPSG as well as 4326.
// The text must match exactly, also for numbers.
bool wkt_object::has_value(const std::string& text) const
{
    return std::any_of(values.begin(), values.end(), [&](const wkt_value& v) { return v.text == text; });
}

// An index past the end gives 0, just as a value that holds no number does; check values.size()
// where the difference matters.
int wkt_object::value_as_int(unsigned index) const
{
    return index < values.size() ? wkt::to_int(values[index].text) : 0;
}

double wkt_object::value_as_double(unsigned index) const
{
    return index < values.size() ? object_to_double(values[index].text) : 0.0;
}

std::string wkt_object::value(unsigned index) const
{
    return index < values.size() ? values[index].text : std::string();
}

// Searches in text order, starting with this node itself: an outer match comes before one nested
// in it, and an earlier sibling's whole subtree before a later sibling.
const wkt_object* wkt_object::find(const std::string& k) const
{
    if (keyword == k)
        return this;
    for (const auto& c : children_)
        if (const wkt_object* found = c.find(k))
            return found;
    return nullptr;
}

const wkt_object* wkt_object::find_named(const std::string& k, const std::string& n) const
{
    if (keyword == k && name() == n)
        return this;
    for (const auto& c : children_)
        if (const wkt_object* found = c.find_named(k, n))
            return found;
    return nullptr;
}

// Looks at direct children only and not at the node itself, unlike find.
const wkt_object* wkt_object::child(const std::string& k) const
{
    for (const auto& c : children_)
        if (c.keyword == k)
            return &c;
    return nullptr;
}

// Keyword and value must match on the same child, so an AUTHORITY of another organisation standing
// earlier is passed over.
const wkt_object* wkt_object::child_with_value(const std::string& k, const std::string& v) const
{
    for (const auto& c : children_)
        if (c.keyword == k && c.has_value(v))
            return &c;
    return nullptr;
}

wkt_object* wkt_object::find(const std::string& k)
{
    // Casting the const away is sound because the result lies in this tree, which the caller holds
    // as mutable. The other two overloads below rest on the same reason.
    return const_cast<wkt_object*>(static_cast<const wkt_object*>(this)->find(k));
}

wkt_object* wkt_object::find_named(const std::string& k, const std::string& n)
{
    return const_cast<wkt_object*>(static_cast<const wkt_object*>(this)->find_named(k, n));
}

wkt_object* wkt_object::child(const std::string& k)
{
    return const_cast<wkt_object*>(static_cast<const wkt_object*>(this)->child(k));
}

void wkt_object::add_value(std::string text)
{
    wkt_value& value = values.emplace_back();
    value.kind = wkt_value::quoted;
    value.text = std::move(text);
}

// An empty bare value is dropped, whereas add_value keeps an empty quoted one, which prints as "".
void wkt_object::add_unquoted_value(std::string text)
{
    if (text.empty())
        return;
    wkt_value& value = values.emplace_back();
    value.kind = wkt_value::unquoted;
    value.text = std::move(text);
}

void wkt_object::add_number(double number)
{
    add_unquoted_value(ToString(number, 15));
}

void wkt_object::add_point(double x, double y, double z)
{
    add_number(x);
    add_number(y);
    add_number(z);
}

// Changes quoted values only and never appends. On false nothing has changed, so the kind of a
// value and the count of values stay as they were.
bool wkt_object::set_value(unsigned index, const std::string& text)
{
    if (index >= values.size() || values[index].kind != wkt_value::quoted)
        return false;
    values[index].text = text;
    return true;
}

bool wkt_object::set_number(unsigned index, double number)
{
    if (index >= values.size() || values[index].kind != wkt_value::unquoted)
        return false;
    // The balanced policy rounds by magnitude: 1234567.891234 lies above 100000, keeps 4 decimals
    // and becomes 1234567.8912.
    values[index].text = wkt::format_number(number, balanced_precision(0));
    return true;
}

std::int32_t wkt_object::value_kind(unsigned index) const
{
    return index < values.size() ? values[index].kind : -1;
}

const std::string& wkt_object::first_value() const
{
    // The static string gives the returned reference something to refer to when there are no
    // values. Otherwise the reference points into this node and ends with the value it names.
    static const std::string empty;
    return values.empty() ? empty : values.front().text;
}

wkt_object* wkt_object::add_child(const wkt_object& node)
{
    // Copied first: `node` may lie inside this subtree.
    return add_child(wkt_object(node));
}

wkt_object* wkt_object::add_child(wkt_object&& node)
{
    // An ordinary node is appended whole. A list is replaced by its children in their order,
    // nested lists being dissolved by the recursion, and the result points to the last node added.
    if (!node.is_list()) {
        children_.push_back(std::move(node));
        return &children_.back();
    }
    // Taken out first: `node` may be one of the children that move.
    wkt_object container(std::move(node));
    wkt_object* last = nullptr;
    for (auto& c : container.children_)
        last = add_child(std::move(c));
    return last;
}

wkt_object& wkt_object::append_child()
{
    return children_.emplace_back();
}

// Finishes a node that append_child handed out to be filled in place. It is dropped when not
// wanted and dissolved into its children when it turned out to be a list; otherwise it stays where
// it is.
void wkt_object::settle_last_child(bool keep)
{
    if (children_.empty())
        return;
    if (!keep) {
        children_.pop_back();
        return;
    }
    if (!children_.back().is_list())
        return;
    // Moved out before pop_back, which destroys the slot, and before add_child, which may
    // reallocate the vector.
    wkt_object container(std::move(children_.back()));
    children_.pop_back();
    for (auto& c : container.children_)
        add_child(std::move(c));
}

// With a keyword the parsed objects are wrapped in one node of that name. With an empty one the
// root stays a list, so add_child makes its objects direct children of this node.
wkt_object* wkt_object::add_parsed_child(const std::string& k, const std::string& text)
{
    const std::string stripped = wkt::strip_layout_blanks(text);
    if (stripped.empty())
        return nullptr;
    wkt_object root(stripped);
    root.keyword = k;
    return add_child(std::move(root));
}

// Later children move down by one, so a loop that erases must look at the same index again. An
// index past the end does nothing.
void wkt_object::erase_child(unsigned index)
{
    if (index < children_.size())
        children_.erase(children_.begin() + index);
}

void wkt_object::clear()
{
    keyword.clear();
    values.clear();
    children_.clear();
}

// Finds the node by its address, not by its content, so an equal node elsewhere stays. After a
// removal the passed pointer must not be used for that node any more.
bool wkt_object::remove(const wkt_object* node)
{
    if (node == nullptr)
        return false;
    for (std::size_t i = 0; i < children_.size(); ++i) {
        if (&children_[i] == node) {
            children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
        if (children_[i].remove(node))
            return true;
    }
    return false;
}

// Removes matching descendants at any depth, but never this node, even when its own keyword
// matches.
bool wkt_object::remove_all(const std::string& k)
{
    auto test = [&k](const wkt_object& n) { return n.keyword == k; };
    bool removed = false;
    // The index moves on only when nothing was erased, since after an erase the next child stands
    // at the same place.
    for (std::size_t i = 0; i < children_.size();) {
        if (test(children_[i])) {
            children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(i));
            removed = true;
            continue;
        }
        // The recursive call stands left of the `||`; the other way round it would be skipped once
        // something had been removed.
        removed = children_[i].remove_all(k) || removed;
        ++i;
    }
    return removed;
}

bool wkt_object::remove_all_with_value(const std::string& k, const std::string& v)
{
    bool removed = false;
    for (std::size_t i = 0; i < children_.size();) {
        // A match goes with its whole subtree, so nothing below it is visited. Children that do
        // not match are searched further down.
        if (children_[i].keyword == k && children_[i].has_value(v)) {
            children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(i));
            removed = true;
            continue;
        }
        removed = children_[i].remove_all_with_value(k, v) || removed;
        ++i;
    }
    return removed;
}

bool wkt_object::remove_text_leaves(const std::string& k)
{
    bool removed = false;
    for (std::size_t i = 0; i < children_.size();) {
        const wkt_object& c = children_[i];
        // Only a node made of exactly one quoted value goes: with k = "NAME", `NAME["x"]` is
        // removed while `NAME["x",1]` and `NAME["x",A[1]]` stay.
        if (c.keyword == k && c.children_.empty() && c.values.size() == 1 && c.values[0].kind == wkt_value::quoted) {
            children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(i));
            removed = true;
            continue;
        }
        removed = children_[i].remove_text_leaves(k) || removed;
        ++i;
    }
    return removed;
}

const wkt_object* wkt_object::child_at(unsigned index) const
{
    return index < children_.size() ? &children_[index] : nullptr;
}

wkt_object* wkt_object::child_at(unsigned index)
{
    return index < children_.size() ? &children_[index] : nullptr;
}

const wkt_object* wkt_object::find_containing(const std::string& k, const std::string& inner_keyword,
                                              const std::string& inner_name) const
{
    // The inner node may lie at any depth and is matched by its first value. As the outer node is
    // tested before its children, the outermost one wins.
    if (keyword == k && find_named(inner_keyword, inner_name) != nullptr)
        return this;
    for (const auto& c : children_)
        if (const wkt_object* found = c.find_containing(k, inner_keyword, inner_name))
            return found;
    return nullptr;
}

unsigned wkt_object::count_keyword(const std::string& k) const
{
    // Counts this node too, whereas collect begins with the children.
    unsigned count = keyword == k ? 1 : 0;
    for (const auto& c : children_)
        count += c.count_keyword(k);
    return count;
}

void wkt_object::collect(const std::string& k, std::vector<wkt_object>& found) const
{
    // `found` is added to, not cleared. Matches are copied with their subtrees, so a match nested
    // in another one appears both inside the outer copy and as an entry of its own.
    for (const auto& c : children_) {
        if (c.keyword == k)
            found.push_back(c);
        c.collect(k, found);
    }
}

void wkt_object::collect_with_value(const std::string& k, const std::string& v, std::vector<wkt_object>& found) const
{
    for (const auto& c : children_) {
        if (c.keyword == k && c.has_value(v))
            found.push_back(c);
        c.collect_with_value(k, v, found);
    }
}

bool wkt_object::replace_named_value(const std::string& k, const std::string& old_name, const std::string& new_name)
{
    bool replaced = false;
    // Only a quoted first value counts as the name here, so a bare value with the same text is
    // left alone. The walk continues below a match and renames further ones.
    if (keyword == k && !values.empty() && values[0].kind == wkt_value::quoted && values[0].text == old_name) {
        values[0].text = new_name;
        replaced = true;
    }
    for (auto& c : children_)
        replaced = c.replace_named_value(k, old_name, new_name) || replaced;
    return replaced;
}

// The name is emptied but its slot stays, because removing the value would shift the index of the
// values behind it.
void wkt_object::clear_names()
{
    if (!values.empty() && values[0].kind == wkt_value::quoted &&
        (child("AUTHORITY") != nullptr || wkt::is_crs(*this) || has_keyword("TRANSFORM")))
        values[0].text.clear();
    for (auto& c : children_)
        c.clear_names();
}

// The three excluded keywords keep their own names as they are, but their children are still
// visited.
void wkt_object::underscores_to_blanks()
{
    if (!values.empty() && values[0].kind == wkt_value::quoted && keyword != "PARAMETER" && keyword != "PARAM_MT" &&
        keyword != "TRANSFORM")
        std::replace(values[0].text.begin(), values[0].text.end(), '_', ' ');
    for (auto& c : children_)
        c.underscores_to_blanks();
}

// Has no excluded keywords and is no inverse of underscores_to_blanks: "a b_c" becomes "a_b_c",
// and back again "a b c".
void wkt_object::blanks_to_underscores()
{
    if (!values.empty() && values[0].kind == wkt_value::quoted)
        std::replace(values[0].text.begin(), values[0].text.end(), ' ', '_');
    for (auto& c : children_)
        c.blanks_to_underscores();
}

// The order of values and children counts here. wkt::equal is the comparison that tolerates small
// numeric differences and can pass over names.
bool wkt_object::operator==(const wkt_object& other) const
{
    return keyword == other.keyword && values == other.values && children_ == other.children_;
}

namespace wkt_object_print {

// The compact text is the token list's texts joined: the keyword, "[", the
// values and children with a comma between two, "]"; a keyword-less node
// gives its children joined by commas when it is a container, else nothing.
// Written here straight into one string instead of through the tokens.
std::size_t compact_length(const wkt_object& node)
{
    const auto& children = node.child_nodes();
    std::size_t length = 0;
    if (node.keyword.empty()) {
        if (!node.values.empty() || children.empty())
            return 0;
        // Each child is counted with a comma, and the one too many is taken off at the end. The
        // list is not empty here, so the subtraction cannot wrap.
        for (const auto& c : children)
            length += compact_length(c) + 1;
        return length - 1;
    }
    // The 2 stands for the brackets; a value adds 1 for its comma and 2 more for quotes.
    // `A["x",1]` gives 1 + 2 + 4 + 2 = 9, less the surplus comma 8.
    length = node.keyword.size() + 2;
    for (const auto& v : node.values)
        length += v.text.size() + (v.kind == wkt_value::quoted ? 3 : 1);
    for (const auto& c : children)
        length += compact_length(c) + 1;
    if (!node.values.empty() || !children.empty())
        --length;
    return length;
}

// Writes exactly compact_length(node) characters from `out` on.
char* write_compact(const wkt_object& node, char* out)
{
    const auto put = [&out](const std::string& text) {
        std::memcpy(out, text.data(), text.size());
        out += text.size();
    };
    const auto& children = node.child_nodes();
    if (node.keyword.empty()) {
        if (!node.values.empty() || children.empty())
            return out;
        for (std::size_t i = 0; i < children.size(); ++i) {
            if (i > 0)
                *out++ = ',';
            out = write_compact(children[i], out);
        }
        return out;
    }
    put(node.keyword);
    *out++ = '[';
    // Shared by both loops, so that a comma also separates the last value from the first child.
    bool first = true;
    for (const auto& v : node.values) {
        if (!first)
            *out++ = ',';
        first = false;
        if (v.kind == wkt_value::quoted) {
            *out++ = '"';
            put(v.text);
            *out++ = '"';
        } else
            put(v.text);
    }
    for (const auto& c : children) {
        if (!first)
            *out++ = ',';
        first = false;
        out = write_compact(c, out);
    }
    *out++ = ']';
    return out;
}

} // namespace wkt_object_print

std::string wkt_object::to_string(bool indented) const
{
    if (!indented) {
        // write_compact does not check bounds, so the length has to match exactly. Whatever
        // changes the output of one function must change the count in the other.
        std::string text(wkt_object_print::compact_length(*this), '\0');
        wkt_object_print::write_compact(*this, text.data());
        return text;
    }
    const auto list = tokens();
    wkt::formatter layout;
    layout.single_line_keywords.clear();
    return layout.print(list);
}

std::vector<wkt::token> wkt_object::tokens() const
{
    std::vector<wkt::token> out;
    append_tokens(out);
    return out;
}

void wkt_object::append_tokens(std::vector<wkt::token>& out) const
{
    using wkt::make_token;
    using wkt::token_type;
    const wkt::token comma = make_token(wkt::lexer_comma_quote, 0, 1, token_type::comma);
    // A node without a keyword that has values of its own, or no children, gives no tokens,
    // matching the compact text.
    if (keyword.empty()) {
        if (!values.empty() || children_.empty())
            return;
        for (std::size_t i = 0; i < children_.size(); ++i) {
            if (i > 0)
                out.push_back(comma);
            children_[i].append_tokens(out);
        }
        return;
    }
    const wkt::token quote_open = make_token(wkt::lexer_comma_quote, 1, 1, token_type::open_quote);
    const wkt::token quote_close = make_token(wkt::lexer_comma_quote, 1, 1, token_type::close_quote);
    out.push_back(make_token(keyword, token_type::keyword));
    out.push_back(make_token(wkt::lexer_brackets, 2, 1, token_type::open_bracket));
    // Bare values go out as integer tokens whatever they hold, a word or 1.5 included.
    for (const auto& v : values) {
        if (v.kind == wkt_value::quoted) {
            out.push_back(quote_open);
            out.push_back(make_token(v.text, token_type::quoted_text));
            out.push_back(quote_close);
        } else
            out.push_back(make_token(v.text, token_type::integer));
        out.push_back(comma);
    }
    for (const auto& c : children_) {
        c.append_tokens(out);
        out.push_back(comma);
    }
    // Each value and child left a comma behind it, and the last one is taken back here. For an
    // empty node the last token is the opening bracket, so nothing is removed.
    if (out.back().type == token_type::comma)
        out.pop_back();
    out.push_back(make_token(wkt::lexer_brackets, 3, 1, token_type::close_bracket));
}

std::string wkt::formatter::print_tree(const wkt_object& node) const
{
    return print(node.tokens());
}

namespace wkt {

bool is_crs(const const_wkt_object_interface& node)
{
    static const char* const kinds[] = {"COMPD_CS", "FITTED_CS", "GEOCCS", "GEOGCS", "PROJCS", "VERT_CS", "LOCAL_CS"};
    return std::any_of(std::begin(kinds), std::end(kinds), [&](const char* k) { return node.has_keyword(k); });
}

bool is_trivial_transform(const const_wkt_object_interface& node)
{
    // Only direct children are examined: `TRANSFORM["a",PARAM_MT["b"]]` is trivial, and one
    // PARAMETER inside that PARAM_MT or a CONCAT_MT beside it makes it non-trivial.
    if (!node.has_keyword("TRANSFORM") || node.child("CONCAT_MT") != nullptr)
        return false;
    const const_wkt_object_interface* param_mt = node.child("PARAM_MT");
    return param_mt == nullptr || param_mt->child("PARAMETER") == nullptr;
}

unsigned count_trivial_transforms(const std::vector<wkt_object>& children)
{
    return static_cast<unsigned>(
        std::count_if(children.begin(), children.end(), [](const wkt_object& c) { return is_trivial_transform(c); }));
}

namespace {

// What the shared comparison reads of a mutable node.
struct tree_nodes
{
    using node = wkt_object;

    // Covers the keyword and the values but not the children. It hashes the exact texts and kinds
    // that same_head compares, so nodes with the same head get the same hash; a change to one
    // needs the other.
    static std::size_t head_hash(const wkt_object& n)
    {
        std::size_t hash = std::hash<std::string>{}(n.keyword);
        for (const wkt_value& v : n.values) {
            detail::mix_hash(hash, static_cast<std::size_t>(v.kind));
            detail::mix_hash(hash, std::hash<std::string>{}(v.text));
        }
        return hash;
    }

    static bool same_head(const wkt_object& a, const wkt_object& b)
    {
        return a.keyword == b.keyword && a.values == b.values;
    }

    static bool equal_heads(const wkt_object& first, const wkt_object& second, bool compare_names)
    {
        // The sizes must be compared before equal_values, which indexes the second node's values
        // by the first node's count.
        return first.keyword == second.keyword && first.values.size() == second.values.size() &&
               equal_values(first, second, compare_names);
    }

    static bool matched_by_keyword(const wkt_object& n)
    {
        return n.has_keyword("AUTHORITY") || n.has_keyword("UNIT") || object_names_projection(n);
    }

    static bool same_number(const std::string& a, const std::string& b)
    {
        // Texts that are the same need no conversion. Otherwise "1.0" and "1" match by their
        // numbers.
        return a == b || std::fabs(object_to_double(a) - object_to_double(b)) < 1e-7;
    }

    // The name (a quoted value 0) is skipped where the node is named; a
    // number is always compared, as a number.
    static bool equal_values(const wkt_object& first, const wkt_object& second, bool compare_names)
    {
        std::size_t start = 0;
        // The name of an AXIS is passed over even when names are to be compared.
        if (first.has_keyword("AXIS"))
            start = 1;
        else if (!compare_names && (is_crs(first) || first.has_keyword("DATUM") || first.has_keyword("SPHEROID") ||
                                    first.has_keyword("TRANSFORM") || object_names_projection(first)))
            start = 1;
        for (std::size_t i = 0; i < first.values.size(); ++i) {
            const wkt_value& a = first.values[i];
            const wkt_value& b = second.values[i];
            // One quoted side is enough, so a skipped name does not count as a difference even if
            // the other node has a bare value there.
            const bool quoted = a.kind == wkt_value::quoted || b.kind == wkt_value::quoted;
            if (i < start && quoted)
                continue;
            if (a.kind != b.kind)
                return false;
            if (quoted ? a.text != b.text : !same_number(a.text, b.text))
                return false;
        }
        return true;
    }
};

} // namespace

bool equal(const wkt_object& first, const wkt_object& second, bool compare_names)
{
    return detail::subtree_comparison<tree_nodes>(compare_names).equal(first, second);
}

// Removes white space outside quotes and keeps it inside them, so `A[ "b c" , 1 ]` becomes `A["b
// c",1]`.
std::string strip_layout_blanks(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    bool in_double = false;
    bool in_single = false;
    for (const char c : text) {
        // Bytes outside ASCII are dropped even inside quotes, so a UTF-8 letter in a name
        // disappears with all its bytes.
        if (static_cast<unsigned char>(c) >= 0x80)
            continue;
        // A quote character inside the other kind of quotes is ordinary text: the apostrophe in
        // "it's a" does not start a quoted part.
        if (c == '"' && !in_single)
            in_double = !in_double;
        else if (c == '\'' && !in_double)
            in_single = !in_single;
        else if (!in_double && !in_single && object_is_space(c))
            continue;
        out.push_back(c);
    }
    return out;
}

namespace {

// Decimal digits with an optional sign, point and exponent, nothing else.
bool object_number_shaped(std::string_view text)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < n && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i - from;
    };
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;
    // Digits on both sides of the point are counted together, so "5." and ".5" pass while "." and
    // "e5" fail.
    std::size_t mantissa = digits();
    if (i < n && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            ++i;
        // An exponent mark needs digits behind it: "1e+5" passes, "1e" and "1e+" do not.
        if (digits() == 0)
            return false;
    }
    // Anything left over rejects the text: in "3x" the scan stops at index 1 of 2.
    return i == n;
}

// A number-shaped text as a double; false beyond the doubles. from_chars
// takes no "+" and reads in the classic locale whatever the global one is.
bool object_convert_shaped(std::string_view text, double& number)
{
    // front() needs a text that is not empty, which the shape check made by the callers beforehand
    // guarantees.
    const char* begin = text.data() + (text.front() == '+' ? 1 : 0);
    double value = 0.0;
    const auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
    // "1e999" has the right shape but fails here as out of range; `number` is then left untouched.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return false;
    number = value;
    return true;
}

} // namespace

bool read_number(std::string_view text, double& number)
{
    // The shape check has to come first: it keeps out an empty text and also the "inf" and "nan"
    // that from_chars would accept.
    return object_number_shaped(text) && object_convert_shaped(text, number);
}

bool is_number(std::string_view text)
{
    double ignored = 0.0;
    return read_number(text, ignored);
}

// Differs from read_number in allowing blanks around the number and in throwing: invalid_argument
// for a wrong shape, out_of_range for a well-formed number that does not fit a double. " 1.5 "
// gives 1.5 here, while read_number refuses it.
double strict_number(std::string_view text)
{
    constexpr std::string_view blanks = " \t\r\n\f\v";
    const auto first = text.find_first_not_of(blanks);
    // A text of blanks alone becomes an empty view, which the shape check then rejects.
    const std::string_view view = first == std::string_view::npos
                                      ? std::string_view()
                                      : text.substr(first, text.find_last_not_of(blanks) - first + 1);
    if (!object_number_shaped(view))
        throw std::invalid_argument("not a number: " + std::string(text));
    double value = 0.0;
    if (!object_convert_shaped(view, value))
        throw std::out_of_range("out of range: " + std::string(text));
    return value;
}

int to_int(const std::string& text)
{
    return StringToInt(text, 0);
}

} // namespace wkt
} // namespace Vyk::geo2
