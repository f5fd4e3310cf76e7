/*
 * Checks the pull reader on documents held in strings. Each read is one step, which may produce no
 * node. Walk gathers the nodes of a whole document for comparison with an expected list, while the
 * other tests drive the reader by hand. Those cover attributes, where a move changes the current
 * node until the reader returns to the element or reads on, and also namespaces, error positions
 * and long input.
 */
#include "core/xml_reader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using Vyk::xml::reader;

// One node as Walk records it. The defaulted comparison lets whole sequences be compared in a
// single check.
struct Step {
    std::int32_t kind;
    std::int32_t depth;
    std::string name;
    std::string value;
    bool operator==(const Step&) const = default;
};

// gtest finds this operator by argument-dependent lookup and prints differing steps with it
// instead of as raw bytes.
std::ostream& operator<<(std::ostream& os, const Step& s)
{
    return os << "{" << s.kind << "," << s.depth << "," << s.name << "," << s.value << "}";
}

// The nodes of a document, passing over steps that produced none.
std::vector<Step> Walk(const std::string& doc)
{
    std::istringstream in(doc);
    reader r(in);
    std::vector<Step> steps;
    // A parse error leaves this loop as an exception, which the test of line and column relies on.
    while (r.read())
        if (r.node_type() != Vyk::xml::none_node) steps.push_back({r.node_type(), r.depth(), r.name(), r.value()});
    return steps;
}

TEST(XmlReader, NodeSequences)
{
    using namespace Vyk::xml;
    // Depth is the one after the step, so the root's start gives 1 and its end 0. An empty element
    // gives the same two nodes as a start and end tag. An entity splits text, so "t&amp;u" arrives
    // as "t", "&" and "u". The declaration's value is rebuilt with double quotes, even where the
    // document has single ones.
    struct Case {
        const char* doc;
        std::vector<Step> steps;
    } cases[] = {
        {"<a x='1'/>", {{element_node, 1, "a", ""}, {end_element_node, 0, "a", ""}}},
        {"<a></a>", {{element_node, 1, "a", ""}, {end_element_node, 0, "a", ""}}},
        {"<a> </a>", {{element_node, 1, "a", ""}, {whitespace_node, 1, "", " "}, {end_element_node, 0, "a", ""}}},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><!--c--><?pi data?>t&amp;u</r>",
         {{xml_declaration_node, 0, "xml", "version=\"1.0\" encoding=\"UTF-8\""},
          {element_node, 1, "r", ""},
          {comment_node, 1, "", "c"},
          {processing_instruction_node, 1, "pi", "data"},
          {text_node, 1, "", "t"},
          {text_node, 1, "", "&"},
          {text_node, 1, "", "u"},
          {end_element_node, 0, "r", ""}}},
        {"<?xml version='1.0'?><r/>",
         {{xml_declaration_node, 0, "xml", "version=\"1.0\""}, {element_node, 1, "r", ""}, {end_element_node, 0, "r", ""}}},
        {"<p:b xmlns:p='urn:x'><p:c/></p:b>",
         {{element_node, 1, "urn:x:b", ""},
          {element_node, 2, "urn:x:c", ""},
          {end_element_node, 1, "urn:x:c", ""},
          {end_element_node, 0, "urn:x:b", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.doc);
        EXPECT_EQ(Walk(c.doc), c.steps);
    }
}

TEST(XmlReader, EmptyElementGivesTwoStepsThenFalse)
{
    std::istringstream in("<a x='1'/>");
    reader r(in);
    ASSERT_TRUE(r.read());
    EXPECT_EQ(r.node_type(), Vyk::xml::element_node);
    EXPECT_EQ(r.depth(), 1);
    EXPECT_EQ(r.attribute_count(), 1);
    ASSERT_TRUE(r.read());
    EXPECT_EQ(r.node_type(), Vyk::xml::end_element_node);
    EXPECT_EQ(r.local_name(), "a");
    EXPECT_EQ(r.depth(), 0);
    // Asked twice, because the end has to be lasting: a further read after false gives false
    // again.
    EXPECT_FALSE(r.read());
    EXPECT_FALSE(r.read());
}

TEST(XmlReader, NamespacedElement)
{
    std::istringstream in("<p:b xmlns:p='urn:x'/>");
    reader r(in);
    ASSERT_TRUE(r.read());
    EXPECT_EQ(r.local_name(), "b");
    EXPECT_EQ(r.namespace_uri(), "urn:x");
    // The name carries the namespace URI and not the prefix, so documents that choose different
    // prefixes give equal names.
    EXPECT_EQ(r.name(), "urn:x:b");
    EXPECT_EQ(r.lookup_namespace("p"), "urn:x");
    // The prefix "xml" is bound without a declaration, as the XML namespaces standard has it; an
    // undeclared prefix gives an empty text and no exception.
    EXPECT_EQ(r.lookup_namespace("xml"), "http://www.w3.org/XML/1998/namespace");
    EXPECT_EQ(r.lookup_namespace("q"), "");
}

TEST(XmlReader, Attributes)
{
    std::istringstream in("<e a='1' b='' xmlns:n='urn:n' n:c='3'><f/><!--x--></e>");
    reader r(in);
    ASSERT_TRUE(r.read());
    EXPECT_TRUE(r.has_attributes());
    ASSERT_EQ(r.attribute_count(), 3);  // the declaration is no attribute
    // False means there was nothing to leave, as the reader is already on the element; after the
    // attribute loop the same call gives true.
    EXPECT_FALSE(r.move_to_element());
    EXPECT_EQ(r.get_attribute(0), "1");
    EXPECT_EQ(r.get_attribute("b"), "");
    EXPECT_EQ(r.get_attribute("c", "urn:n"), "3");
    EXPECT_EQ(r.node_type(), Vyk::xml::element_node);  // lookups leave the node
    EXPECT_THROW(r.get_attribute(3), reader::attribute_out_of_range);
    EXPECT_THROW(r.get_attribute("z"), reader::attribute_out_of_range);

    std::vector<std::string> names;
    for (bool on = r.move_to_first_attribute(); on; on = r.move_to_next_attribute()) {
        EXPECT_EQ(r.node_type(), Vyk::xml::attribute_node);
        EXPECT_EQ(r.depth(), 1);
        names.push_back(r.name() + "=" + r.value());
    }
    // An attribute's name joins namespace and local name with "|", whereas an element's uses ":".
    EXPECT_EQ(names, (std::vector<std::string>{"a=1", "b=", "urn:n|c=3"}));
    EXPECT_FALSE(r.move_to_first_attribute());  // only from an element
    EXPECT_TRUE(r.move_to_element());
    EXPECT_TRUE(r.move_to_attribute("b"));
    // The value of b is empty, and an empty value counts as none.
    EXPECT_FALSE(r.has_value());
    EXPECT_TRUE(r.move_to_attribute(0));
    EXPECT_TRUE(r.has_value());
    // A move to an index out of range reports false, where get_attribute throws.
    EXPECT_FALSE(r.move_to_attribute(7));
    // Neither the failed move before this nor reading a value by index takes the reader off the
    // attribute node.
    EXPECT_EQ(r.attribute_value_at(2), "3");
    EXPECT_EQ(r.node_type(), Vyk::xml::attribute_node);

    ASSERT_TRUE(r.read());  // <f/>: an element without attributes still has a list
    EXPECT_TRUE(r.has_attributes());
    EXPECT_EQ(r.attribute_count(), 0);
    EXPECT_FALSE(r.move_to_first_attribute());
    // Two reads are needed: the first gives the end of f, the second the comment.
    ASSERT_TRUE(r.read());
    ASSERT_TRUE(r.read());
    EXPECT_EQ(r.node_type(), Vyk::xml::comment_node);
    EXPECT_FALSE(r.has_attributes());
    EXPECT_THROW(r.get_attribute("a"), reader::attribute_out_of_range);
}

TEST(XmlReader, NoAttributesLeftOnAProcessingInstruction)
{
    // The element before the instruction has an attribute, so a list kept over from it would show
    // up in the checks below.
    std::istringstream in("<e a='1'><?pi " + std::string(100, 'd') + "?></e>");
    reader r(in);
    ASSERT_TRUE(r.read());
    ASSERT_TRUE(r.read());
    EXPECT_EQ(r.node_type(), Vyk::xml::processing_instruction_node);
    EXPECT_FALSE(r.has_attributes());
    EXPECT_THROW(r.get_attribute("a"), reader::attribute_out_of_range);
}

TEST(XmlReader, ParseErrorsCarryLineAndColumn)
{
    // Line and column as expat reports them (column from 0).
    struct Case {
        // In the first row column 7 is the "c" of the wrong end tag; in the second, column 9 is
        // the repeated "y". An unclosed element is reported at the end of the input, and an empty
        // document at its start.
        const char* doc;
        std::int32_t line, column;
    } cases[] = {
        {"<a>\n  <b></c>\n</a>", 2, 7},
        {"<r>\n<x y='1' y='2'/></r>", 2, 9},
        {"<a>", 1, 3},
        {"", 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.doc);
        try {
            Walk(c.doc);
            ADD_FAILURE() << "no parse error";
        } catch (const reader::parse_error& e) {
            EXPECT_STREQ(e.what(), "xml parse error");
            EXPECT_EQ(e.line, c.line);
            EXPECT_EQ(e.column, c.column);
        }
    }
}

TEST(XmlReader, LongTagsAndPieceBoundaries)
{
    // A start tag longer than one piece: some steps produce no node.
    const std::string value(3000, 'v');
    std::istringstream in("<r a='" + value + "'>x</r>");
    reader r(in);
    // Expat reports a start tag only once all of it has arrived, so the steps before that give no
    // node. Their exact number is left open.
    int empty_steps = 0;
    while (r.read() && r.node_type() != Vyk::xml::element_node) ++empty_steps;
    EXPECT_GT(empty_steps, 0);
    EXPECT_EQ(r.get_attribute("a"), value);
    EXPECT_EQ(r.move_to_content(), Vyk::xml::text_node);
    EXPECT_EQ(r.value(), "x");
    EXPECT_EQ(r.move_to_content(), Vyk::xml::text_node);  // stays on a text node

    // A document of exactly 1024 bytes ends through a final empty piece.
    std::string doc = "<r>" + std::string(1024 - 7, 'y') + "</r>";
    // "<r>" and "</r>" take 3 + 4 = 7 bytes, which leaves 1017 for the text.
    ASSERT_EQ(doc.size(), 1024u);
    const auto steps = Walk(doc);
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back().kind, Vyk::xml::end_element_node);
    // The text may arrive in several nodes, so they are joined before the comparison.
    std::string joined;
    for (const auto& s : steps)
        if (s.kind == Vyk::xml::text_node) joined += s.value;
    EXPECT_EQ(joined, std::string(1017, 'y'));
}

TEST(XmlReader, MoveToContentEndsWithNone)
{
    std::istringstream in("<r><s/></r>");
    reader r(in);
    // Elements do not stop this call: it runs past r and s to the end of the document.
    EXPECT_EQ(r.move_to_content(), Vyk::xml::none_node);
    EXPECT_TRUE(r.eof());
    EXPECT_EQ(r.quote_char(), '"');
}

}  // namespace
