/*
 * Turns expat's callbacks into nodes that a caller fetches one at a time. A callback that yields a
 * node writes it into the shared reader::state and suspends the parser; read() then resumes it, or
 * feeds it the next block of the stream once the current one gives no more nodes. The accessors
 * answer from that state without parsing, and the attribute moves shift a cursor over expat's own
 * array while switching the node kind. What a start tag brought with it must be read before the
 * next read(), which drops that array.
 */
#include "core/xml_reader.h"

#include <expat.h>

#include <array>

namespace Vyk::xml {

namespace {
// Expat joins a namespace name and a local name with this character. The parser's creation,
// split_qualified_name() and the attribute lookups have to agree on it.
constexpr char kNamespaceSeparator = '|';
// Also the test for the last block: read() takes a block shorter than this as the end of the
// document.
constexpr std::size_t kBufferSize = 1024;
}  // namespace

// Expat holds the address of this object as its user data, so it must stay at one place for as
// long as the parser lives.
struct reader::state {
    XML_Parser parser = nullptr;
    std::array<char, kBufferSize> buffer{};
    std::string local_name;
    std::string namespace_uri;
    // Expat's memory, not a copy: names and values alternate up to a null pointer. Null when the
    // current node brought no such array.
    const XML_Char** attributes = nullptr;
    int cursor = 0;  // index of the current attribute's name slot
    std::string value;
    std::int32_t depth = 0;
    std::int32_t kind = none_node;
    std::string declared_prefix;
    std::string declared_namespace;
    std::string version;
    std::string encoding;
    std::int32_t standalone = -1;
    // Together with end_seen this marks an empty-element tag whose end is still owed to the
    // caller.
    bool start_delivered = false;
    bool end_seen = false;
    std::map<std::string, std::string> namespaces{
        {"xml", "http://www.w3.org/XML/1998/namespace"},
        {"xmlns", "http://www.w3.org/2000/xmlns/"},
    };

    // Counts the name slots: for a, 1, b, 2, null the slots 0 and 2 are filled and slot 4 is null,
    // which gives 2.
    int attribute_count() const
    {
        int n = 0;
        if (attributes)
            while (attributes[2 * n]) ++n;
        return n;
    }
    // False as well when the cursor stands on the closing null, which is where a failed or
    // finished move leaves it.
    bool on_attribute() const { return kind == attribute_node && attributes && attributes[cursor]; }

    // Splits "urn:x|item" into "urn:x" and "item". A name without separator clears the namespace,
    // or that of the element before would stay.
    void split_qualified_name(const XML_Char* name)
    {
        const std::string full = name ? name : "";
        const auto pos = full.find(kNamespaceSeparator);
        if (pos == std::string::npos) {
            namespace_uri.clear();
            local_name = full;
        } else {
            namespace_uri = full.substr(0, pos);
            local_name = full.substr(pos + 1);
        }
    }
    // XML_TRUE makes the stop resumable; read() finds the parser in the state XML_SUSPENDED and
    // carries on from there.
    void stop() { XML_StopParser(parser, XML_TRUE); }
    // The depth falls before the end is delivered, so the end of the root element reports 0 where
    // its start reported 1.
    void leave_element()
    {
        --depth;
        kind = end_element_node;
        attributes = nullptr;
        cursor = 0;
        value.clear();
    }
    void other_node(std::int32_t node_kind, std::string text)
    {
        kind = node_kind;
        attributes = nullptr;
        cursor = 0;
        local_name.clear();
        value = std::move(text);
    }

    static state& of(void* data) { return *static_cast<state*>(data); }

    // Keeping the bare pointer to the attributes works because the parser is suspended here and
    // the array is left alone until it resumes.
    static void on_start(void* data, const XML_Char* name, const XML_Char** atts)
    {
        auto& s = of(data);
        s.split_qualified_name(name);
        s.attributes = atts;
        s.cursor = 0;
        s.kind = element_node;
        s.value.clear();
        ++s.depth;
        s.stop();
        s.start_delivered = true;
    }
    static void on_end(void* data, const XML_Char* name)
    {
        auto& s = of(data);
        s.end_seen = true;
        // The end of an empty-element tag comes in the same step as its start;
        // read() delivers it next time.
        if (s.start_delivered) return;
        s.split_qualified_name(name);
        s.leave_element();
        s.stop();
    }
    // Expat may hand over one run of text in pieces, and a piece becomes a node of its own. Blank
    // is therefore judged for the piece, not for the whole text.
    static void on_characters(void* data, const XML_Char* text, int length)
    {
        auto& s = of(data);
        std::string piece(text, static_cast<std::size_t>(length));
        const bool blank = piece.find_first_not_of(" \t\n\r") == std::string::npos;
        s.other_node(blank ? whitespace_node : text_node, std::move(piece));
        s.stop();
    }
    static void on_comment(void* data, const XML_Char* text)
    {
        auto& s = of(data);
        s.other_node(comment_node, text ? text : "");
        s.stop();
    }
    static void on_processing_instruction(void* data, const XML_Char* target, const XML_Char* text)
    {
        auto& s = of(data);
        // Expat reuses the memory of the last start tag's attributes.
        s.attributes = nullptr;
        s.cursor = 0;
        s.kind = processing_instruction_node;
        s.local_name = target ? target : "";
        s.value = text ? text : "";
        s.stop();
    }
    // Does not stop the parser: expat reports declarations ahead of their start tag, so the table
    // is filled by the time the element is delivered.
    static void on_namespace_start(void* data, const XML_Char* prefix, const XML_Char* uri)
    {
        auto& s = of(data);
        s.declared_prefix = prefix ? prefix : "";
        s.declared_namespace = uri ? uri : "";
        s.namespaces[s.declared_prefix] = s.declared_namespace;
    }
    // The table keeps the binding, so lookup_namespace() still answers for the prefix after its
    // element has ended.
    static void on_namespace_end(void* data, const XML_Char*)
    {
        auto& s = of(data);
        s.declared_prefix.clear();
        s.declared_namespace.clear();
    }
    static void on_declaration(void* data, const XML_Char* version, const XML_Char* encoding, int standalone)
    {
        auto& s = of(data);
        s.attributes = nullptr;
        s.cursor = 0;
        s.kind = xml_declaration_node;
        if (version) s.version = version;
        if (encoding) s.encoding = encoding;
        s.standalone = standalone;
        s.stop();
    }
};

reader::reader(std::istream& input) : m_input(input), m_state(std::make_unique<state>())
{
    auto& s = *m_state;
    s.parser = XML_ParserCreateNS(nullptr, kNamespaceSeparator);
    if (!s.parser) throw std::bad_alloc();
    XML_SetUserData(s.parser, &s);
    XML_SetElementHandler(s.parser, &state::on_start, &state::on_end);
    XML_SetCharacterDataHandler(s.parser, &state::on_characters);
    XML_SetCommentHandler(s.parser, &state::on_comment);
    XML_SetProcessingInstructionHandler(s.parser, &state::on_processing_instruction);
    XML_SetNamespaceDeclHandler(s.parser, &state::on_namespace_start, &state::on_namespace_end);
    XML_SetXmlDeclHandler(s.parser, &state::on_declaration);
}

reader::~reader()
{
    XML_ParserFree(m_state->parser);
}

bool reader::read()
{
    auto& s = *m_state;
    // For <a/> expat reported start and end in one step. The end is delivered now without parsing;
    // the names that on_start() split are still those of this element.
    if (s.start_delivered && s.end_seen) {
        s.start_delivered = false;
        s.leave_element();
        return true;
    }
    s.start_delivered = false;
    s.end_seen = false;
    XML_ParsingStatus status;
    XML_GetParsingStatus(s.parser, &status);
    auto fail = [&] {
        throw parse_error(static_cast<std::int32_t>(XML_GetCurrentLineNumber(s.parser)),
                          static_cast<std::int32_t>(XML_GetCurrentColumnNumber(s.parser)));
    };
    switch (status.parsing) {
    case XML_FINISHED:
        return false;
    // The rest of the last block still waits inside the parser and has to be used up before a new
    // one is passed in. The kind is reset first, so that a kind other than none shows that a
    // callback delivered a node.
    case XML_SUSPENDED:
        s.kind = none_node;
        // Parsing on reuses the memory of the last start tag's attributes.
        s.attributes = nullptr;
        if (XML_ResumeParser(s.parser) == XML_STATUS_ERROR) fail();
        if (s.kind != none_node) return true;
        break;
    case XML_INITIALIZED:
    case XML_PARSING:
        break;
    default:
        return false;
    }
    // The short read that ends the stream was already passed on as the final block, so nothing is
    // left to feed.
    if (m_input.eof()) return false;
    m_input.read(s.buffer.data(), static_cast<std::streamsize>(s.buffer.size()));
    const auto n = static_cast<int>(m_input.gcount());
    s.kind = none_node;
    s.attributes = nullptr;
    // A document of 1500 bytes goes in as 1024 and then 476, the second marked final. One of
    // exactly 2048 needs a third, empty block to be closed.
    if (XML_Parse(s.parser, s.buffer.data(), n, n < static_cast<int>(kBufferSize)) == XML_STATUS_ERROR) fail();
    return true;
}

std::int32_t reader::node_type() const { return m_state->kind; }

std::int32_t reader::depth() const { return m_state->depth; }

// An attribute's name comes back as expat joined it, such as "urn:x|id", since only element names
// are split.
std::string reader::local_name() const
{
    const auto& s = *m_state;
    switch (s.kind) {
    case attribute_node:
        return s.on_attribute() ? s.attributes[s.cursor] : "";
    case element_node:
    case end_element_node:
    case processing_instruction_node:
        return s.local_name;
    case xml_declaration_node:
        return "xml";
    default:
        return {};
    }
}

std::string reader::name() const
{
    const auto& s = *m_state;
    switch (s.kind) {
    case element_node:
    case end_element_node:
        return s.namespace_uri.empty() ? s.local_name : s.namespace_uri + ":" + s.local_name;
    default:
        return local_name();
    }
}

std::string reader::namespace_uri() const { return m_state->namespace_uri; }

std::string reader::value() const
{
    const auto& s = *m_state;
    switch (s.kind) {
    case attribute_node:
        return s.on_attribute() ? s.attributes[s.cursor + 1] : "";
    case comment_node:
    case processing_instruction_node:
    case reserved_text_node:
    case text_node:
    case whitespace_node:
        return s.value;
    // Rebuilt from its parts: version 1.0 and encoding UTF-8 give version="1.0" encoding="UTF-8".
    case xml_declaration_node: {
        std::string text;
        if (!s.version.empty()) text = "version=\"" + s.version + "\"";
        if (!s.encoding.empty()) text += (text.empty() ? "" : " ") + std::string("encoding=\"") + s.encoding + "\"";
        return text;
    }
    default:
        return {};
    }
}

bool reader::has_value() const
{
    const auto& s = *m_state;
    switch (s.kind) {
    case attribute_node:
        return !value().empty();
    case comment_node:
    case reserved_comment_node:
    case processing_instruction_node:
    case text_node:
    case xml_declaration_node:
        return !s.value.empty();
    default:
        return false;
    }
}

bool reader::has_attributes() const { return m_state->attributes != nullptr; }

int reader::attribute_count() const { return m_state->attribute_count(); }

// An index out of range, including the -1 of a failed find_attribute(), puts the cursor on the
// closing null and leaves the kind as it was. With 3 attributes that is slot 6.
bool reader::move_to_attribute(int index)
{
    auto& s = *m_state;
    const int count = s.attribute_count();
    if (index < 0 || index >= count) {
        s.cursor = 2 * count;
        return false;
    }
    s.cursor = 2 * index;
    s.kind = attribute_node;
    return true;
}

int reader::find_attribute(const std::string& expat_name) const
{
    const auto& s = *m_state;
    const int count = s.attribute_count();
    for (int i = 0; i < count; ++i)
        if (expat_name == s.attributes[2 * i]) return i;
    return -1;
}

bool reader::move_to_attribute(const std::string& name) { return move_to_attribute(find_attribute(name)); }

bool reader::move_to_attribute(const std::string& local_name, const std::string& namespace_uri)
{
    return move_to_attribute(find_attribute(namespace_uri + kNamespaceSeparator + local_name));
}

bool reader::move_to_first_attribute()
{
    auto& s = *m_state;
    if (s.kind != element_node || s.attribute_count() == 0) return false;
    s.cursor = 0;
    s.kind = attribute_node;
    return true;
}

// Past the last attribute the kind stays attribute_node while the cursor rests on the null: with
// two attributes it goes from 0 to 2 and then to 4, which returns false. Use move_to_element() to
// get back.
bool reader::move_to_next_attribute()
{
    auto& s = *m_state;
    if (!s.on_attribute()) return false;
    s.cursor += 2;
    return s.attributes[s.cursor] != nullptr;
}

// Switching the kind is enough, because the attribute moves leave the element's names and array
// untouched.
bool reader::move_to_element()
{
    auto& s = *m_state;
    if (s.kind != attribute_node) return false;
    s.kind = element_node;
    return true;
}

// Stays put when already on a text; otherwise elements, comments and blank texts are skipped
// alike.
std::int32_t reader::move_to_content()
{
    while (node_type() != text_node)
        if (!read()) return none_node;
    return text_node;
}

// A node without attributes has a count of 0, so any index throws before the null array is
// touched. So does the -1 of a name that was not found.
std::string reader::get_attribute(int index) const
{
    if (index < 0 || index >= attribute_count()) throw attribute_out_of_range();
    return m_state->attributes[2 * index + 1];
}

std::string reader::get_attribute(const std::string& name) const { return get_attribute(find_attribute(name)); }

std::string reader::get_attribute(const std::string& local_name, const std::string& namespace_uri) const
{
    return get_attribute(find_attribute(namespace_uri + kNamespaceSeparator + local_name));
}

std::string reader::attribute_value_at(int index)
{
    std::string text = get_attribute(index);
    m_state->kind = attribute_node;
    return text;
}

std::string reader::lookup_namespace(const std::string& prefix) const
{
    const auto& table = m_state->namespaces;
    const auto it = table.find(prefix);
    return it == table.end() ? std::string() : it->second;
}

// Tells about the stream, not the document: nodes of the last block may still be waiting when this
// turns true.
bool reader::eof() const { return m_input.eof(); }

}  // namespace Vyk::xml
