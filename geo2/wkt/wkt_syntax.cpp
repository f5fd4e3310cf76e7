/*
 * Cuts WKT text into typed tokens that point into the text, and prints token lists back, compact
 * or laid out. The scanner yields one token per call; the tokenizer's run() drives it, tracks
 * bracket depth, filters dropped types and turns a word before an opening bracket into a keyword.
 * Tokenizing runs twice, once to count and once to fill the vector. The formatter feeds the tokens
 * to a printer that derives line breaks and indentation from keywords and brackets. The source
 * text has to outlive its tokens.
 */
#include "geo2/wkt/wkt_syntax.h"

#include "core/string_utils.h"

#include <algorithm>
#include <stdexcept>

namespace Vyk::geo2::wkt {

namespace {

// Classic-locale classes over bytes; bytes above 0x7F belong to none.
bool syntax_is_space(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool syntax_is_digit(char c)
{
    return c >= '0' && c <= '9';
}
bool syntax_is_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool syntax_is_word_char(char c)
{
    return syntax_is_letter(c) || syntax_is_digit(c) || c == '_';
}

// Cuts one token at a time; the pending kind carries a delimiter that ended
// the previous token over to the next one.
class syntax_scanner
{
public:
    syntax_scanner(const char* text, std::size_t length) : text_(text), length_(length) {}

    // The next token; an empty unclassified token marks the end of the text.
    token next()
    {
        // For A["x"] the calls give the word A, the open bracket, the open quote, the quoted text
        // x, the close quote, the close bracket and then the empty end token.
        token t;
        t.text = text_;
        t.text_length = length_;
        t.begin = text_ + pos_;
        t.length = 0;
        if (pending_ != none) {
            const token_type kind = static_cast<token_type>(pending_);
            pending_ = none;
            t.type = kind;
            // Quoted text is handled before the position moves, because its first character may
            // already be the closing quote; an empty pair of quotes gives a quoted token of length
            // 0.
            if (kind == token_type::quoted_text)
                return scan_quoted(t);
            // The character that ended the previous token was left unread, so it is taken here as
            // the first of this one.
            if (pos_ < length_) {
                ++pos_;
                t.length = 1;
            }
            switch (kind) {
            case token_type::open_bracket:
            case token_type::close_bracket:
            case token_type::comma:
            case token_type::close_quote: return t;
            case token_type::open_quote: pending_ = static_cast<int>(token_type::quoted_text); return t;
            default: return scan(t, kind);
            }
        }
        return scan(t, start);
    }

private:
    static constexpr int none = -1;
    // The start state collects unclassified characters.
    static constexpr token_type start = token_type::unclassified;

    // Stops on the closing quote without taking it and leaves it pending. If there is none, the
    // token runs to the end of the text with nothing pending.
    token scan_quoted(token& t)
    {
        while (pos_ < length_) {
            if (text_[pos_] != '"') {
                ++pos_;
                continue;
            }
            // A doubled quote is content: "a""b" yields the one text a""b.
            if (pos_ + 1 < length_ && text_[pos_ + 1] == '"') {
                pos_ += 2;
                continue;
            }
            pending_ = static_cast<int>(token_type::close_quote);
            break;
        }
        t.length = static_cast<std::size_t>(text_ + pos_ - t.begin);
        return t;
    }

    // Ends the token before the current character, leaving `next` pending.
    token end_before(token& t, token_type kind, int next)
    {
        t.type = kind;
        t.length = static_cast<std::size_t>(text_ + pos_ - t.begin);
        pending_ = next;
        return t;
    }

    token single(token& t, token_type kind)
    {
        ++pos_;
        t.type = kind;
        t.length = 1;
        return t;
    }

    token scan(token& t, token_type kind)
    {
        while (pos_ < length_) {
            const char c = text_[pos_];
            // Measured from t.begin, since next() may already have taken one character of the
            // token.
            const bool empty = text_ + pos_ == t.begin;
            if (syntax_is_space(c)) {
                if (kind == start || kind == token_type::whitespace) {
                    kind = token_type::whitespace;
                    ++pos_;
                    continue;
                }
                return end_before(t, kind, static_cast<int>(token_type::whitespace));
            }
            token_type delimiter = start;
            if (c == '"')
                delimiter = token_type::open_quote;
            else if (c == '[' || c == '(')
                delimiter = token_type::open_bracket;
            else if (c == ']' || c == ')')
                delimiter = token_type::close_bracket;
            else if (c == ',')
                delimiter = token_type::comma;
            if (delimiter != start) {
                // Collected characters go out first; the delimiter follows from the pending kind
                // on the next call.
                if (!empty)
                    return end_before(t, kind, static_cast<int>(delimiter));
                // What follows an opening quote is raw text, so brackets and commas inside it must
                // not reach this loop.
                if (delimiter == token_type::open_quote)
                    pending_ = static_cast<int>(token_type::quoted_text);
                return single(t, delimiter);
            }
            if (!continues(kind, c, t)) {
                // continues() leaves the kind of the next token here; it is cleared so that it
                // cannot leak into a later one.
                const int after = pending_after_;
                pending_after_ = none;
                return end_before(t, kind, after);
            }
            ++pos_;
        }
        t.type = kind;
        t.length = static_cast<std::size_t>(text_ + pos_ - t.begin);
        return t;
    }

    // Whether `c` belongs to a token of `kind`; may change the kind. In the
    // start state a number or word start after collected characters ends the
    // unclassified token (returns false with the new kind pending).
    bool continues(token_type& kind, char c, const token& t)
    {
        const std::size_t length = static_cast<std::size_t>(text_ + pos_ - t.begin);
        switch (kind) {
        case token_type::whitespace: return false;
        case start: {
            token_type begins = start;
            if (syntax_is_digit(c) || c == '-' || c == '+')
                begins = token_type::integer;
            else if (c == '.' && pos_ + 1 < length_ && syntax_is_digit(text_[pos_ + 1]))
                begins = token_type::decimal; // .5 is a number of the grammar
            else if (syntax_is_letter(c) || c == '_')
                begins = token_type::word;
            if (begins == start)
                return true;
            // In #12 the # is collected first, so the 1 ends it and leaves an integer pending;
            // next() then takes the 1 and reads on.
            if (length > 0) {
                pending_after_ = static_cast<int>(begins);
                return false;
            }
            kind = begins;
            return true;
        }
        // The kind widens as characters arrive: 1.5e-3 passes from integer to decimal to exponent.
        // A hyphen after exactly four characters makes a date, so 2010-11-02 is one token while
        // 12-3 splits into 12 and -3.
        case token_type::integer:
            if (syntax_is_digit(c))
                return true;
            if (c == '.')
                kind = token_type::decimal;
            else if (c == 'e' || c == 'E')
                kind = token_type::exponent;
            else if (c == '-' && length == 4)
                kind = token_type::date_time;
            else
                return false;
            return true;
        case token_type::decimal:
            if (syntax_is_digit(c))
                return true;
            if (c == 'e' || c == 'E') {
                kind = token_type::exponent;
                return true;
            }
            return false;
        // Digits and signs are accepted in any order, so the kind tells the shape of a number, not
        // that it is valid.
        case token_type::exponent: return syntax_is_digit(c) || c == '-' || c == '+';
        case token_type::word: return syntax_is_word_char(c);
        case token_type::date_time:
            return syntax_is_digit(c) || c == '-' || c == '+' || c == '.' || c == ':' || c == 'T' || c == 'Z';
        default: return false;
        }
    }

private:
    const char* text_;
    std::size_t length_;
    std::size_t pos_ = 0;
    // Kind of the token that begins at pos_, or none when it has yet to be classified.
    int pending_ = none;
    int pending_after_ = none;
};

} // namespace

token token::moved_to(std::string_view other) const
{
    const std::size_t at = offset();
    // An offset equal to the size is allowed and gives an empty token. Offset 5 and length 4 in a
    // text of 7 characters give length 2.
    if (at > other.size())
        throw std::out_of_range("invalid string_view position");
    token moved = *this;
    moved.text = other.data();
    moved.text_length = other.size();
    moved.begin = other.data() + at;
    moved.length = std::min(length, other.size() - at);
    return moved;
}

token make_token(std::string_view text, token_type type)
{
    return token{text.data(), text.size(), text.data(), text.size(), type};
}

token make_token(std::string_view text, std::size_t offset, std::size_t length, token_type type)
{
    return token{text.data(), text.size(), text.data() + offset, length, type};
}

tokenizer::tokenizer(std::initializer_list<token_type> dropped)
{
    set_dropped(dropped);
}

void tokenizer::set_dropped(std::initializer_list<token_type> dropped)
{
    dropped_.fill(false);
    for (const token_type type : dropped) {
        const auto index = static_cast<std::int32_t>(type);
        if (index >= 0 && index < static_cast<std::int32_t>(dropped_.size()))
            dropped_[static_cast<std::size_t>(index)] = true;
    }
}

bool tokenizer::is_dropped(token_type type) const
{
    const auto index = static_cast<std::int32_t>(type);
    return index >= 0 && index < static_cast<std::int32_t>(dropped_.size()) &&
           dropped_[static_cast<std::size_t>(index)];
}

template <typename Sink>
void tokenizer::run(const char* text, std::size_t length, Sink&& sink)
{
    status_ = ok;
    keyword_count_ = 0;
    maximum_depth_ = 0;
    unsigned depth = 0;
    syntax_scanner scanner(text, length);
    for (;;) {
        token t = scanner.next();
        // Both parts count: an empty quoted text also has length 0 and must not end the loop.
        if (t.type == token_type::unclassified && t.length == 0)
            break;
        if (t.type == token_type::open_bracket) {
            ++depth;
            maximum_depth_ = std::max(maximum_depth_, depth);
        } else if (t.type == token_type::close_bracket) {
            if (depth > 0)
                --depth;
            else
                status_ = unmatched_close;
        }
        const bool kept = !is_dropped(t.type);
        if (kept)
            sink.push(t);
        // The push has to come before this call, because `kept` tells the sink whether to step
        // over the bracket to find the word. With whitespace kept, the blank in UNIT [ hides the
        // word and the status becomes bracket_without_word.
        if (t.type == token_type::open_bracket) {
            if (sink.retype_before_bracket(kept))
                ++keyword_count_;
            else
                status_ = bracket_without_word;
        }
    }
    // Written last, so it replaces an earlier status; among the others the latest error stands. A
    // stray closing bracket does not lower the depth, so ]A[ ends as unclosed_bracket.
    if (depth > 0)
        status_ = unclosed_bracket;
}

namespace {

// Remembers only what the driver needs to count the kept tokens.
struct syntax_counting_sink
{
    std::size_t count = 0;
    token_type last = token_type::unclassified;
    token_type before_last = token_type::unclassified;
    bool has_last = false;
    bool has_before_last = false;

    void push(const token& t)
    {
        ++count;
        before_last = last;
        has_before_last = has_last;
        last = t.type;
        has_last = true;
    }
    bool retype_before_bracket(bool bracket_kept)
    {
        token_type* target = bracket_kept ? &before_last : &last;
        const bool present = bracket_kept ? has_before_last : has_last;
        if (!present || *target != token_type::word)
            return false;
        *target = token_type::keyword;
        return true;
    }
};

struct syntax_vector_sink
{
    std::vector<token>& tokens;

    void push(const token& t) { tokens.push_back(t); }
    bool retype_before_bracket(bool bracket_kept)
    {
        // A kept bracket is the last element and the word sits one before it; a dropped one leaves
        // the word last.
        const std::size_t skip = bracket_kept ? 1 : 0;
        if (tokens.size() <= skip)
            return false;
        token& before = tokens[tokens.size() - 1 - skip];
        if (before.type != token_type::word)
            return false;
        before.type = token_type::keyword;
        return true;
    }
};

} // namespace

std::vector<token> tokenizer::tokenize(const char* text, std::size_t length)
{
    // One pass counts, so that the list is allocated once.
    syntax_counting_sink counter;
    run(text, length, counter);
    std::vector<token> tokens;
    tokens.reserve(counter.count);
    // This run resets the status and counters, so nothing is counted twice, and it keeps the same
    // tokens as the first, so the reserved size is enough.
    run(text, length, syntax_vector_sink{tokens});
    return tokens;
}

std::vector<token> tokenizer::tokenize(std::string_view text, unsigned& maximum_depth)
{
    auto tokens = tokenize(text.data(), text.size());
    maximum_depth = maximum_depth_;
    return tokens;
}

std::string print_compact(const token* first, const token* end)
{
    std::size_t total = 0;
    for (const token* t = first; t != end; ++t)
        total += t->length;
    std::string text;
    text.reserve(total);
    for (const token* t = first; t != end; ++t)
        text.append(t->begin, t->length);
    return text;
}

formatter::formatter()
{
    set_single_line_keywords(
        {"AUTHORITY", "PRIMEM", "PARAMETER", "PROJECTION_NAME", "PROJECTION", "SPHEROID", "UNIT", "VERT_DATUM"});
}

// Lower case is needed because the printer lowers only the token's side of the comparison; an
// upper-case entry put straight into the list would never match.
void formatter::set_single_line_keywords(const std::vector<std::string>& keywords)
{
    single_line_keywords.clear();
    single_line_keywords.reserve(keywords.size());
    for (const auto& keyword : keywords)
        single_line_keywords.push_back(ToLower(keyword));
}

namespace {

// Writes straight into the output text; the position after the last output
// that is not white space is kept for the one look back the layout needs.
struct syntax_printer
{
    const formatter& layout;
    std::string out;
    std::string indentation;
    int depth = 0;
    int single = -1; // nesting inside a single-line node; -1 outside
    std::size_t solid_end = 0;
    bool solid_is_close = false;

    void add(std::string_view text, bool solid, bool is_close = false)
    {
        out.append(text);
        if (solid) {
            solid_end = out.size();
            solid_is_close = is_close;
        }
    }
    void add(const token& t) { add(t.view(), true, t.type == token_type::close_bracket); }
    void line_break() { add(lexer_line_feed, false); }
    void emit(const token& t)
    {
        // A `single` of 0 means the keyword of a single-line node is about to be printed, which
        // can still begin a line and needs indenting; inside its brackets `single` is above 0.
        if (layout.multi_line && single <= 0 && depth > 0) {
            const auto width = static_cast<std::size_t>(depth) * static_cast<std::size_t>(layout.indent_width);
            add(std::string_view(indentation).substr(0, std::min(width, indentation.size())), false);
        }
        add(t);
    }

    token bracket(const token& t, bool open) const
    {
        // Both styles point into the constant text ()[], round at 0 and 1, square at 2 and 3, so
        // the token stays valid after this call.
        if (layout.bracket_style == 1)
            return make_token(lexer_brackets, open ? 2 : 3, 1, t.type);
        if (layout.bracket_style == 2)
            return make_token(lexer_brackets, open ? 0 : 1, 1, t.type);
        return t;
    }

    // ASCII lower-casing, as ToLower does, without a copy per keyword.
    static bool lower_equal(std::string_view keyword, const std::string& lower)
    {
        if (keyword.size() != lower.size())
            return false;
        for (std::size_t i = 0; i < keyword.size(); ++i) {
            const char c = keyword[i];
            const char l = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
            if (l != lower[i])
                return false;
        }
        return true;
    }

    bool is_listed(const token& keyword) const
    {
        return std::any_of(layout.single_line_keywords.begin(), layout.single_line_keywords.end(),
                           [&](const std::string& lower) { return lower_equal(keyword.view(), lower); });
    }

    void keyword(const token& t)
    {
        if (layout.multi_line && layout.line_per_node && single == -1 && !out.empty())
            line_break();
        if (single == -1 && !layout.single_line_keywords.empty() && is_listed(t))
            single = 0;
        emit(t);
    }

    void open(const token& t)
    {
        const token b = bracket(t, true);
        // The bracket is printed before the depth grows, so on its own line it is indented like
        // its keyword.
        if (layout.break_before_open && single == -1) {
            line_break();
            emit(b);
        } else
            add(b);
        // Brackets nested in a single-line node raise `single` instead of the depth: for
        // PARAMETER["a",1,UNIT["m",1]] it goes 1, 2, 1, 0 and the UNIT stays on the line.
        if (single >= 0)
            ++single;
        else
            ++depth;
        if (layout.multi_line && single == -1 && !layout.line_per_node)
            line_break();
    }

    void close(const token& t)
    {
        // Lowered before printing, so that the bracket gets the indentation of its opening
        // partner.
        if (single > 0)
            --single;
        else if (depth > 0)
            --depth;
        const token b = bracket(t, false);
        if (layout.break_before_close && single == -1) {
            line_break();
            emit(b);
        } else {
            // White space after a closing bracket goes before the next one.
            if (solid_is_close && out.size() > solid_end)
                out.resize(solid_end);
            add(b);
        }
        // Left until the bracket is out: resetting earlier would let break_before_close split the
        // single-line node.
        if (single == 0)
            single = -1;
    }

    void comma()
    {
        if (layout.space_before_comma)
            add(lexer_blank, false);
        add(lexer_comma_quote.substr(0, 1), true);
        // With line_per_node the break is left to keyword(), so that plain values stay on the line
        // of their node. A break here replaces the blank after the comma.
        if (layout.multi_line && single <= 0 && !layout.line_per_node)
            line_break();
        else if (layout.space_after_comma)
            add(lexer_blank, false);
    }
};

} // namespace

// With the defaults, GEOGCS["a",UNIT["m",1]] becomes GEOGCS["a", then a line feed, four blanks and
// UNIT["m",1]].
std::string formatter::print(const std::vector<token>& tokens) const
{
    syntax_printer printer{*this, {}, {}};
    std::size_t opens = 0;
    std::size_t total = 0;
    for (const auto& t : tokens) {
        opens += t.type == token_type::open_bracket ? 1 : 0;
        total += t.length;
    }
    // The depth cannot exceed the number of opening brackets, so this one string is long enough
    // for the deepest line.
    if (multi_line && indent_width > 0)
        printer.indentation.assign(opens * static_cast<std::size_t>(indent_width), indent_char);
    printer.out.reserve(total);
    for (const auto& t : tokens) {
        switch (t.type) {
        case token_type::keyword: printer.keyword(t); break;
        case token_type::open_bracket: printer.open(t); break;
        case token_type::close_bracket: printer.close(t); break;
        case token_type::comma: printer.comma(); break;
        case token_type::open_quote:
        case token_type::integer:
        case token_type::decimal:
        case token_type::exponent:
        case token_type::word:
        case token_type::date_time:
            if (line_per_node)
                printer.add(t);
            else
                printer.emit(t);
            break;
        // Appended as they are, so that no indentation gets between the quotes.
        case token_type::close_quote:
        case token_type::quoted_text:
        case token_type::unclassified: printer.add(t); break;
        case token_type::whitespace: break;
        }
    }
    // A member is not moved implicitly on return, so without std::move the text would be copied.
    return std::move(printer.out);
}

std::string reformat(const formatter& layout, const std::string& text)
{
    // Dropping whitespace also lets a word with a blank before its bracket become a keyword, which
    // the layout depends on.
    tokenizer cutter{token_type::whitespace};
    return layout.print(cutter.tokenize(text));
}

std::string compact(const std::string& text)
{
    // UNIT [ "US foot", 1 ] becomes UNIT["US foot",1].
    tokenizer cutter{token_type::whitespace};
    return print_compact(cutter.tokenize(text));
}

} // namespace Vyk::geo2::wkt
