#pragma once
// WKT as a flat list of tokens: the scanner and tokenizer that cut a text into
// views (nothing is copied), and the printers that turn a token list back into
// text, compact or laid out. No byte is ever rejected: bracket errors are
// reported in the tokenizer's status and the callers decide. Characters are
// classified as in the classic locale (bytes above 0x7F are neither letters,
// digits nor white space).
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace Vyk::geo2 {

class wkt_object;

namespace wkt {

enum class token_type : std::int32_t {
    whitespace = 0,
    keyword = 1, // a word directly followed by an opening bracket
    open_bracket = 2,
    close_bracket = 3,
    comma = 4,
    open_quote = 5,
    close_quote = 6,
    quoted_text = 7, // raw text between the quotes; a doubled quote stays doubled
    integer = 8,
    decimal = 9,
    exponent = 10,
    word = 11,
    date_time = 12,
    unclassified = 13,
};

// The lexer's fixed characters. Printer tokens point into these texts, which
// exist before any code runs and never move.
inline constexpr std::string_view lexer_brackets = "()[]";
inline constexpr std::string_view lexer_comma_quote = ",\"";
inline constexpr std::string_view lexer_blank = " ";
inline constexpr std::string_view lexer_line_feed = "\n";

// One token: a view of its characters and of the whole text it was cut from.
struct token
{
    const char* text = nullptr;
    std::size_t text_length = 0;
    const char* begin = nullptr;
    std::size_t length = 0;
    token_type type = token_type::unclassified;

    std::string_view view() const { return {begin, length}; }
    std::string_view whole() const { return {text, text_length}; }
    // The offset of the token in its whole text.
    std::size_t offset() const { return static_cast<std::size_t>(begin - text); }
    // The same offset and length in `other` (the length cut to what `other`
    // holds). Throws std::out_of_range when the offset lies beyond `other`.
    token moved_to(std::string_view other) const;
};

// A token viewing all of `text`. Never fails.
token make_token(std::string_view text, token_type type);
// A token of `length` characters at `offset` of `text` (within it). Never fails.
token make_token(std::string_view text, std::size_t offset, std::size_t length, token_type type);

class tokenizer
{
public:
    enum status : std::int32_t {
        ok = 0,
        unclosed_bracket = 1,
        unmatched_close = 2,
        bracket_without_word = 3,
    };

    // Drops nothing.
    tokenizer() = default;
    // Drops the listed types (13 and above ignored; unclassified is always kept).
    explicit tokenizer(std::initializer_list<token_type> dropped);

    void set_dropped(std::initializer_list<token_type> dropped);
    bool is_dropped(token_type type) const;

    // Scans the whole text and returns the kept tokens in text order; resets
    // and sets status, keyword count and maximum depth. Allocates only the
    // returned vector, once (a counting pass sizes it). Never fails but for
    // a failed allocation.
    std::vector<token> tokenize(const char* text, std::size_t length);
    std::vector<token> tokenize(std::string_view text) { return tokenize(text.data(), text.size()); }
    std::vector<token> tokenize(std::string_view text, unsigned& maximum_depth);

    status result() const { return status_; }
    unsigned keyword_count() const { return keyword_count_; }
    unsigned maximum_depth() const { return maximum_depth_; }

private:
    template <typename Sink>
    void run(const char* text, std::size_t length, Sink&& sink);

    std::array<bool, 13> dropped_{};
    status status_ = ok;
    unsigned keyword_count_ = 0;
    unsigned maximum_depth_ = 0;
};

// Layout settings of the printer. The defaults are the layout of an indented
// tree print plus the single-line keywords below.
class formatter
{
public:
    // Sets single_line_keywords to authority, primem, parameter,
    // projection_name, projection, spheroid, unit, vert_datum.
    formatter();

    // Replaces the list by lower-case copies.
    void set_single_line_keywords(const std::vector<std::string>& keywords);

    // The tokens printed with these settings; whitespace tokens are dropped.
    std::string print(const std::vector<token>& tokens) const;
    std::string print_tree(const wkt_object& node) const;

    bool multi_line = true;
    char indent_char = ' ';
    std::int32_t indent_width = 4;
    bool space_before_comma = false;
    bool space_after_comma = false;
    bool break_before_open = false;
    bool break_before_close = false;
    bool line_per_node = true;
    // 0 as in the tokens, 1 square brackets, 2 parentheses; others as 0.
    std::int32_t bracket_style = 0;
    std::vector<std::string> single_line_keywords; // lower case
};

// The token texts joined with nothing between them.
std::string print_compact(const token* first, const token* end);
inline std::string print_compact(const std::vector<token>& tokens)
{
    return print_compact(tokens.data(), tokens.data() + tokens.size());
}

// The text laid out anew; any nesting depth, the bracket status is ignored.
std::string reformat(const formatter& layout, const std::string& text);
// The text without its layout white space (blanks inside quotes stay); any
// nesting depth, the bracket status is ignored.
std::string compact(const std::string& text);

} // namespace wkt
} // namespace Vyk::geo2
