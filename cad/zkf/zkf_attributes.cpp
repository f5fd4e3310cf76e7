/*
 * Turns one attribute block into an entry of a primitive. A table built at compile time and sorted
 * by tag gives the value type to read and the key to store it under; read_attributes looks the tag
 * up, puts the stream at the payload and reads the value. The identifier and the custom text pairs
 * are in the table only so that the lookup accepts them, and are handled before the switch. Custom
 * pairs are parsed from a copy of the payload in memory, so their lengths are tested against that
 * copy.
 */
#include "cad/zkf/zkf_attributes.h"

#include <algorithm>
#include <array>

namespace Vyk::zkf {

namespace zkf_attributes_detail {

enum class attribute_kind { none, integer, real, colour, text };

struct attribute_entry
{
    std::uint32_t tag;
    attribute_kind kind;
    std::uint32_t key;
};

// A key of 0 stands for the tag itself: int_entry(1400) is stored under 1400, while the ipre entry
// names icid and is stored there.
constexpr attribute_entry int_entry(std::uint32_t value, std::uint32_t key = 0)
{
    return {value, attribute_kind::integer, key == 0 ? value : key};
}
constexpr attribute_entry double_entry(std::uint32_t value)
{
    return {value, attribute_kind::real, value};
}
constexpr attribute_entry colour_entry(std::uint32_t value)
{
    return {value, attribute_kind::colour, value};
}
constexpr attribute_entry text_entry(std::uint32_t value, std::uint32_t key = 0)
{
    return {value, attribute_kind::text, key == 0 ? value : key};
}

// The tags read_attributes knows, sorted by tag for bisection.
constexpr auto make_attribute_table()
{
    // clang-format off
    std::array<attribute_entry, 57> table = {{
        int_entry(1400), int_entry(1401), int_entry(1402),
        int_entry(tag("ffam")), int_entry(tag("fsla")), int_entry(tag("fwgt")), int_entry(tag("gtyp")),
        int_entry(tag("hide")), int_entry(tag("icpl")), int_entry(tag("idnr")), int_entry(tag("ital")),
        int_entry(tag("klsi")), int_entry(tag("lbal")), int_entry(tag("lbhd")), int_entry(tag("lbpl")),
        int_entry(tag("lecp")), int_entry(tag("lscp")), int_entry(tag("lstx")), int_entry(tag("styl")),
        int_entry(tag("ipre"), tag("icid")),
        double_entry(tag("blka")), double_entry(tag("blks")), double_entry(tag("cmsc")), double_entry(tag("comd")),
        double_entry(tag("fsiz")), double_entry(tag("gbrn")), double_entry(tag("htsd")), double_entry(tag("icag")),
        double_entry(tag("icar")), double_entry(tag("ipox")), double_entry(tag("ipoy")), double_entry(tag("lbag")),
        double_entry(tag("lbar")), double_entry(tag("lbas")), double_entry(tag("lpox")), double_entry(tag("lpoy")),
        double_entry(tag("pdia")), double_entry(tag("scam")), double_entry(tag("tbrn")), double_entry(tag("time")),
        double_entry(tag("zka1")), double_entry(tag("zka2")),
        colour_entry(tag("fcol")), colour_entry(tag("fncl")), colour_entry(tag("lcol")),
        text_entry(tag("blkn")), text_entry(tag("fprp")), text_entry(tag("ftyp")), text_entry(tag("hlnk")),
        text_entry(tag("icnn")), text_entry(tag("info")), text_entry(tag("klst")), text_entry(tag("name")),
        text_entry(tag("text")), text_entry(tag("clsc"), tag("cscl")),
        // Handled apart from the table.
        attribute_entry{tag("Idnr"), attribute_kind::none, 0}, attribute_entry{tag("cstm"), attribute_kind::none, 0},
    }};
    // clang-format on
    std::sort(table.begin(), table.end(),
              [](const attribute_entry& a, const attribute_entry& b) { return a.tag < b.tag; });
    // The array size must follow the list: a larger one would leave zero-filled entries, which
    // sort to the front as tag 0 of kind none.
    return table;
}

constexpr auto attribute_table = make_attribute_table();

const attribute_entry* find_attribute(std::uint32_t value)
{
    const auto found = std::lower_bound(attribute_table.begin(), attribute_table.end(), value,
                                        [](const attribute_entry& e, std::uint32_t v) { return e.tag < v; });
    // The bisection stops at the first entry not below value, which may be a larger neighbour or
    // the end, so the tag is compared before the entry is returned.
    return found != attribute_table.end() && found->tag == value ? &*found : nullptr;
}

// Refuses a length that reaches past the payload: the format gives no other
// bound, and nothing beyond the payload may be read or allocated.
std::uint32_t read_custom_length(buffer_cursor& cursor)
{
    // Tested here so that a missing length ends in structure_error and not in the buffer error of
    // read_checked.
    if (cursor.remaining() < sizeof(std::uint32_t))
        throw structure_error();
    return cursor.read_checked<std::uint32_t>();
}

std::string read_custom_text(buffer_cursor& cursor)
{
    const std::uint32_t length = read_custom_length(cursor);
    // Compared with the bytes left, not added to the position first, so a huge length cannot wrap
    // the sum.
    if (length > cursor.remaining())
        throw structure_error();
    // Built from pointer and length, so zero bytes inside the text are kept.
    std::string text(reinterpret_cast<const char*>(cursor.buffer.data() + cursor.position), length);
    cursor.position += length;
    return text;
}

} // namespace zkf_attributes_detail

cad::color read_rgba_color(file_iterator& it)
{
    std::uint8_t rgba[4];
    it.read(rgba, sizeof rgba);
    // The stream must already stand at the payload. Bytes FF 80 00 FF (red, green, blue, alpha)
    // become 0xFFFF8000; the widening to 32 bits keeps the alpha shift out of signed int.
    return cad::color_from_argb(std::uint32_t{rgba[3]} << 24 | std::uint32_t{rgba[0]} << 16 |
                                std::uint32_t{rgba[1]} << 8 | rgba[2]);
}

std::map<std::string, std::string> read_custom_attributes(file_iterator it)
{
    std::map<std::string, std::string> pairs;
    // Without this test an empty payload would fail at the missing count instead of giving an
    // empty map.
    if (it.length() == 0)
        return pairs;
    buffer_cursor cursor = read_payload(it);
    // Each pair takes at least 8 bytes, so a huge count soon runs out of payload.
    const std::uint32_t count = zkf_attributes_detail::read_custom_length(cursor);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string key = zkf_attributes_detail::read_custom_text(cursor);
        // The key is read in a statement of its own because an assignment evaluates its right side
        // first; a single expression would take the value's bytes for the key.
        pairs[std::move(key)] = zkf_attributes_detail::read_custom_text(cursor);
    }
    return pairs;
}

void read_attributes(std::uint32_t block_tag, file_iterator it, cad::primitive& p)
{
    using zkf_attributes_detail::attribute_kind;
    const auto* entry = zkf_attributes_detail::find_attribute(block_tag);
    if (!entry)
        return;
    // Puts the shared stream at the payload, where the plain reads below start. Unknown tags have
    // returned by now without touching the stream.
    it.header();
    if (block_tag == tag("Idnr")) {
        p.id = it.read<std::uint32_t>();
        return;
    }
    if (block_tag == tag("cstm")) {
        p.set_custom_attributes(read_custom_attributes(it));
        return;
    }
    switch (entry->kind) {
    case attribute_kind::integer: p.int_attributes[entry->key] = it.read<std::int32_t>(); break;
    case attribute_kind::real: p.double_attributes[entry->key] = it.read<double>(); break;
    case attribute_kind::colour: p.color_attributes[entry->key] = cad::color_from_argb(it.read<std::uint32_t>()); break;
    // An empty payload creates the text when it is new and leaves it otherwise.
    case attribute_kind::text: it.read_string(p.text_attributes[entry->key]); break;
    case attribute_kind::none: break;
    }
}

} // namespace Vyk::zkf
