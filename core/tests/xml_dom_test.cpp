/*
 * Checks the tree built from a reader's nodes. Build turns a document text into a dom, and the
 * tests then reach its vertices by number and compare their contents and children.
 */
#include "core/xml_dom.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

namespace {

using namespace Vyk::xml;

dom Build(const std::string& doc)
{
    std::istringstream in(doc);
    reader r(in);
    return dom(r);
}

std::vector<std::string> ChildTexts(const dom& d, dom::vertex parent)
{
    std::vector<std::string> texts;
    // The pointer form of boost::get gives null for another kind of node, so elements and comments
    // are passed over without an exception.
    for (const dom::vertex child : d.children(parent))
        if (const auto* t = boost::get<text>(&d.at(child))) texts.push_back(t->text);
    return texts;
}

TEST(XmlDom, ChildrenInDocumentOrder)
{
    const dom d = Build("<r><c>1</c><c>2</c><d/></r>");
    EXPECT_EQ(boost::get<element>(d.at(0)).name, "r");
    EXPECT_EQ(d.children(0).size(), 3u);
    const auto c = d.find_child(0, "c");
    ASSERT_TRUE(c);
    EXPECT_EQ(ChildTexts(d, *c), std::vector<std::string>{"1"});
    EXPECT_FALSE(d.find_child(0, "e"));
    EXPECT_TRUE(d.find_child(0, "d"));
    // There is no vertex 99: the searches answer with nothing found, while at throws.
    EXPECT_FALSE(d.find_child(99, "c"));
    EXPECT_TRUE(d.children(99).empty());
    EXPECT_THROW(d.at(99), std::out_of_range);
}

TEST(XmlDom, AttributesNamespacesAndOtherNodes)
{
    // Vertices are numbered in document order: 0 the leading comment, 1 the root, 2 the
    // instruction, 3 the inner comment.
    const dom d = Build("<!--lead--><r xmlns='urn:d' a='1' b='2'><?pi x?><!--in--> t </r>");
    EXPECT_EQ(boost::get<comment>(d.at(0)).text, "lead");
    EXPECT_EQ(d.children(0).size(), 0u);
    const auto& root = boost::get<element>(d.at(1));
    EXPECT_EQ(root.namespace_uri, "urn:d");
    // The xmlns declaration shows up as the namespace, not among the attributes.
    EXPECT_EQ(root.attributes, (std::map<std::string, std::string>{{"a", "1"}, {"b", "2"}}));
    EXPECT_EQ(boost::get<processing_instruction>(d.at(2)).data, "x");
    EXPECT_EQ(boost::get<comment>(d.at(3)).text, "in");
    EXPECT_EQ(ChildTexts(d, 1), std::vector<std::string>{" t "});
    EXPECT_THROW(boost::get<element>(d.at(0)), boost::bad_get);
}

TEST(XmlDom, TextPiecesJoinUntilWhitespace)
{
    // Entities split the text into pieces that join; a line end ends the joining.
    const dom d = Build("<a>x&amp;y\nz</a>");
    EXPECT_EQ(ChildTexts(d, 0), (std::vector<std::string>{"x&y", "z"}));
}

TEST(XmlDom, ParseErrorsPass)
{
    EXPECT_THROW(Build("<a><b></a>"), reader::parse_error);
}

TEST(XmlDom, TooManyTagsClosed)
{
    std::istringstream in("<r><a/></r>");
    reader r(in);
    r.read();  // already inside the root
    // The tree never sees the start of r, so the end tag of r closes more than was opened.
    EXPECT_THROW(dom{r}, std::runtime_error);
}

}  // namespace
