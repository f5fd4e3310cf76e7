// WKT text from anywhere: tokenized with the three drop sets of the system,
// built into both trees, printed compact and laid out, laid out anew and
// compacted as flat tokens. Nothing may crash or hang, and two properties
// hold: the mutable tree parsed from its own compact print prints the same
// text, and a copy of either tree prints as the original.
#include "geo2/wkt/const_wkt_object.h"
#include "geo2/wkt/wkt_object.h"
#include "geo2/wkt/wkt_syntax.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace wkt_text_fuzz {

using namespace Vyk::geo2;
using wkt::token_type;

void Require(bool holds, const char* what, const std::string& a, const std::string& b)
{
    if (holds)
        return;
    std::fprintf(stderr, "wkt_text: %s\n  first:  %s\n  second: %s\n", what, a.c_str(), b.c_str());
    std::abort();
}

void Run(const std::string& text)
{
    wkt::tokenizer tree_cut{token_type::whitespace, token_type::comma, token_type::open_quote,
                            token_type::close_quote};
    wkt::tokenizer read_only_cut{token_type::whitespace, token_type::open_bracket, token_type::comma,
                                 token_type::open_quote, token_type::close_quote};
    wkt::tokenizer layout_cut{token_type::whitespace};
    tree_cut.tokenize(text);
    read_only_cut.tokenize(text);
    wkt::print_compact(layout_cut.tokenize(text));

    const wkt_object tree(text);
    const std::string compact = tree.to_string(false);
    tree.to_string(true);
    const wkt_object again(compact);
    Require(again.to_string(false) == compact, "reparsed tree prints differently", compact, again.to_string(false));
    const wkt_object copy = tree;
    Require(copy.to_string(false) == compact, "copied tree prints differently", compact, copy.to_string(false));

    const const_wkt_object read_only(text);
    const std::string read_only_compact = wkt::const_to_string(read_only, false);
    wkt::const_to_string(read_only, true);
    const const_wkt_object read_only_copy(read_only);
    Require(wkt::const_to_string(read_only_copy, false) == read_only_compact, "copied read-only tree prints differently",
            read_only_compact, wkt::const_to_string(read_only_copy, false));
    const_wkt_object::to_wkt_object(read_only).to_string(false);

    wkt::reformat(wkt::formatter(), text);
    wkt::compact(text);
}

} // namespace wkt_text_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    wkt_text_fuzz::Run(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
