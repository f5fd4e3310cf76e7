#pragma once
// A pull parser over expat: every read() steps to the next node of a document
// that arrives on a byte stream in pieces of at most 1024 bytes. Texts are
// UTF-8 as expat delivers them.
#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace Vyk::xml {

enum node_kind : std::int32_t {
    attribute_node = 0,
    comment_node = 2,
    reserved_comment_node = 4,  // never produced
    element_node = 5,
    end_element_node = 6,
    none_node = 10,
    processing_instruction_node = 12,
    reserved_text_node = 13,  // never produced
    text_node = 14,
    whitespace_node = 15,
    xml_declaration_node = 16,
};

class reader {
public:
    class parse_error : public std::runtime_error {
    public:
        parse_error(std::int32_t line, std::int32_t column)
            : std::runtime_error("xml parse error"), line(line), column(column)
        {
        }
        std::int32_t line;
        std::int32_t column;
    };

    class attribute_out_of_range : public std::invalid_argument {
    public:
        attribute_out_of_range() : std::invalid_argument("xml::reader::get_attribute: index out of range") {}
    };

    // The stream must outlive the reader; nothing is read before the first read().
    explicit reader(std::istream& input);
    ~reader();
    reader(const reader&) = delete;
    reader& operator=(const reader&) = delete;

    // True when a step was made (possibly onto no node, kind none, while a long
    // tag is still arriving); false at the end of input. Throws parse_error.
    bool read();

    std::int32_t node_type() const;
    std::int32_t depth() const;
    std::string local_name() const;
    std::string name() const;
    std::string namespace_uri() const;
    std::string value() const;
    bool has_value() const;

    bool has_attributes() const;
    int attribute_count() const;
    bool move_to_attribute(int index);
    bool move_to_attribute(const std::string& name);
    // An attribute in a namespace, by its local name and namespace name.
    bool move_to_attribute(const std::string& local_name, const std::string& namespace_uri);
    bool move_to_first_attribute();
    bool move_to_next_attribute();
    bool move_to_element();
    std::int32_t move_to_content();
    std::string get_attribute(int index) const;
    std::string get_attribute(const std::string& name) const;
    std::string get_attribute(const std::string& local_name, const std::string& namespace_uri) const;
    std::string attribute_value_at(int index);

    // The namespace name bound to a prefix by a declaration seen so far
    // ("xml" and "xmlns" are bound from the start); empty when unbound.
    std::string lookup_namespace(const std::string& prefix) const;

    bool eof() const;
    char quote_char() const { return '"'; }

private:
    struct state;

    int find_attribute(const std::string& expat_name) const;

    std::istream& m_input;
    std::unique_ptr<state> m_state;
};

}  // namespace Vyk::xml
