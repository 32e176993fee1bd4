/*
 * Tests for the lenient XML reader, its entity decoder and the lookups on XmlNode. Trees are
 * compared as short strings built by shape(), so a table row holds just the input and the expected
 * picture. Further cases fix the error messages, the order in which descendants are visited, the
 * handling of very deep nesting and the rule for repeated attributes.
 */
#include "onenote/xml_lite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vellumor::onenote {
namespace {

// A compact picture of a tree: name[attr=value,...](content...) with texts in quotes.
std::string shape(const XmlNode& n) {
  // Walks content rather than children, so the order of text and elements shows in the result. It
  // calls itself for nested elements and is meant for shallow trees only.
  std::string s = n.name;
  if (!n.attributes.empty()) {
    s += '[';
    for (std::size_t i = 0; i < n.attributes.size(); ++i)
      s += (i ? "," : "") + n.attributes[i].first + "=" + n.attributes[i].second;
    s += ']';
  }
  s += '(';
  for (std::size_t i = 0; i < n.content.size(); ++i) {
    if (i) s += ' ';
    s += n.content[i].node ? shape(*n.content[i].node) : "'" + n.content[i].text + "'";
  }
  return s + ')';
}

struct TreeCase {
  const char* xml;
  const char* tree;
};

class XmlTree : public ::testing::TestWithParam<TreeCase> {};

TEST_P(XmlTree, ReadsTheTree) {
  auto root = parseXml(GetParam().xml);
  ASSERT_TRUE(root) << root.error().message;
  EXPECT_EQ(shape(*root), GetParam().tree);
}

// Text outside the root is dropped, as in x<a>y</a>z. Unknown references stay as typed, and so
// does &#X41;, because only a lower-case x marks a hexadecimal number.
INSTANTIATE_TEST_SUITE_P(
    Lenient, XmlTree,
    ::testing::Values(
        // Any closing tag closes the innermost element; a stays open to the end.
        TreeCase{"<a><b></a>tail", "a(b() 'tail')"},
        TreeCase{"<?xml version=\"1.0\"?><one:Page name=\"x\"/>", "one:Page[name=x]()"},
        TreeCase{"x<a>y</a>z", "a('y')"},
        TreeCase{"<a>1<!-- c -->2</a>", "a('12')"},
        TreeCase{"<a>1<b/>2</a>", "a('1' b() '2')"},
        TreeCase{"<a><![CDATA[<p>&amp;</p>]]></a>", "a('<p>&amp;</p>')"},
        TreeCase{"<a>&#x41;&#66;&amp;lt;&bogus;&#X41;</a>", "a('AB&lt;&bogus;&#X41;')"},
        TreeCase{"<a p = 'one' q=\"&quot;two&quot;\"/>", "a[p=one,q=\"two\"]()"},
        TreeCase{"<a p='1' p='2'/>", "a[p=2]()"},
        TreeCase{"<a/><b>lost</b>", "a()"},
        TreeCase{"<!DOCTYPE html><a>&#x1F600;&nbsp;</a>", "a('\xF0\x9F\x98\x80\xC2\xA0')"},
        TreeCase{"<a>   </a>", "a('   ')"},
        TreeCase{"<>x</>", "('x')"}));

TEST(XmlLite, TextAndContentAgree) {
  auto root = parseXml("<a>1<b>inner</b>2<![CDATA[3]]>4</a>");
  ASSERT_TRUE(root);
  // The node's text joins its own pieces around the child and leaves out the child's text.
  EXPECT_EQ(root->text, "1234");
  // Text, CDATA and text with no element between them merge into one item, so the items are 1, the
  // element b, and 234.
  ASSERT_EQ(root->content.size(), 3u);
  EXPECT_EQ(root->content[2].text, "234");
  // The content item points at the very node that children owns, not at a copy.
  EXPECT_EQ(root->content[1].node, root->children[0].get());
}

TEST(XmlLite, Failures) {
  struct Case {
    const char* xml;
    const char* message;
  } cases[] = {
      {"<?xml version", "missing ?>"},
      {"<!-- never closed <a/>", "missing -->"},
      {"<!DOCTYPE a", "missing >"},
      {"<a><![CDATA[x</a>", "unclosed CDATA"},
      {"</a>", "stray closing tag"},
      {"<a></a></a>", "stray closing tag"},
      {"<a></b", "stray closing tag"},
      {"<a p='1'", "unclosed tag"},
      {"<a ", "unclosed tag"},
      {"<a flag>", "attribute without a value"},
      {"<a p=1>", "bad attribute"},
      {"<a p='1>", "bad attribute"},
      {"<a p=", "bad attribute"},
      {"", "no element"},
      {"only text", "no element"},
      {"<!-- c --><?pi?>", "no element"},
      {"<a>&#x110000;</a>", "bad character reference"},
      {"<a p='&#99999999999999999999;'/>", "bad character reference"},
  };
  for (const auto& c : cases) {
    auto r = parseXml(c.xml);
    // Stops here on an unexpected success, since the checks below need an error to read.
    ASSERT_FALSE(r) << c.xml;
    EXPECT_EQ(r.error().kind, base::ErrorKind::Format);
    EXPECT_EQ(r.error().message, c.message) << c.xml;
  }
}

TEST(XmlLite, DecodeEntitiesIsOnePass) {
  // The result of one replacement is not decoded again, otherwise this would end as a bare <.
  EXPECT_EQ(decodeEntities("&amp;lt;").value(), "&lt;");
  EXPECT_EQ(decodeEntities("a & b &;").value(), "a & b &;");
  EXPECT_EQ(decodeEntities("&#xd800;").value(), "\xEF\xBF\xBD");  // a lone surrogate
  EXPECT_EQ(decodeEntities("&#x10FFFF;").value(), "\xF4\x8F\xBF\xBF");
  // 1114112 is 0x110000, one past the last code point.
  EXPECT_FALSE(decodeEntities("&#1114112;"));
}

TEST(XmlLite, LocalAllFirstAndDescendants) {
  auto root = parseXml(
      "<one:OE><one:T>1</one:T><x:T>2<one:T>3</one:T></x:T><one:List><one:T>4</one:T></one:List>"
      "<T>5</T></one:OE>");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->local(), "OE");
  std::string seen;
  for (const XmlNode& t : root->descendants("T")) seen += t.text;
  // Descendants come in document order, a node before what it contains: the outer 2 precedes the 3
  // nested inside it, and the 4 is found through List.
  EXPECT_EQ(seen, "12345");
  std::string direct;
  for (const XmlNode& t : root->all("T")) direct += t.text;
  // Only direct children count here, so the nested 3 and the 4 under List are missing. The prefix
  // is ignored, which lets x:T and T match.
  EXPECT_EQ(direct, "125");
  ASSERT_NE(root->first("List"), nullptr);
  EXPECT_EQ(root->first("Missing"), nullptr);
  EXPECT_EQ((*root)["nope"], std::nullopt);
}

TEST(XmlLite, DeepNestingNeitherRecursesNorLeaks) {
  std::string deep;
  // None of these elements is closed, so they form a single chain. Destroying it by recursion, one
  // call per level, could exhaust the call stack at the end of the test.
  for (int i = 0; i < 200000; ++i) deep += "<a>";
  auto root = parseXml(deep);
  ASSERT_TRUE(root);
  std::size_t n = 0;
  for (const XmlNode& d : root->descendants("a")) { (void)d; ++n; }
  // The root is not one of its own descendants, hence one fewer than the elements written.
  EXPECT_EQ(n, 199999u);
}

// A long attribute list keeps the same rule as a short one: first place, later value.
TEST(XmlLite, ManyAttributesWithRepeatsKeepFirstPlaceAndLaterValue) {
  std::string xml = "<a";
  std::string tree = "a[";
  // Twenty names and three repeats make 23 attributes, enough to take the sorting branch of the
  // merge.
  for (int k = 0; k < 20; ++k) {
    xml += " n" + std::to_string(k) + "='" + std::to_string(k) + "'";
    tree += (k ? ",n" : "n") + std::to_string(k) + "=" + (k == 3 ? "late" : k == 7 ? "later" : std::to_string(k));
  }
  // n7 appears three times in total, so the middle value x must lose to the last one while n7
  // stays between n6 and n8.
  xml += " n3='late' n7='x' n7='later'/>";
  tree += "]()";
  auto root = parseXml(xml);
  ASSERT_TRUE(root);
  EXPECT_EQ(shape(*root), tree);
}

}  // namespace
}  // namespace vellumor::onenote
