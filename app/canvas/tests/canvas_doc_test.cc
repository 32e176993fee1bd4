/*
 * Feeds JSON text to the canvas document and checks what comes back: parsed fields, the text
 * encode() writes, colours, bounds, removal, the plain outline and new ids. Parsing drops or
 * repairs bad entries, while rounding shows up only once the document is written, so the round
 * trip looks at both stages. Expected texts are compared whole, so a changed key order or indent
 * fails here.
 */
#include <gtest/gtest.h>

#include <string>

#include "canvas/canvas.h"

using namespace vellumor::canvas;

namespace {

const char* kEmpty = "{\n\t\"nodes\": [],\n\t\"edges\": []\n}";

// Text that is not a JSON object, and an object whose lists have the wrong type, end as the same
// empty document instead of an error.
TEST(CanvasDoc, UnreadableTextGivesTheEmptyForm) {
  for (const char* text : {"", "[]", "null", "{bad", "\"x\"", "{\"nodes\": 5, \"edges\": {}}"}) {
    CanvasDoc d = CanvasDoc::parse(text);
    EXPECT_TRUE(d.nodes.empty()) << text;
    EXPECT_EQ(d.encode(), kEmpty) << text;
  }
  EXPECT_EQ(CanvasDoc::empty().encode(), kEmpty);
}

// Of six node entries three survive: the second "a", the numeric id and the bare string go, as do
// the repeated edge "e" and the edge to a missing card. A known key that does not fit the card's
// type, such as a label on a text card, is kept like a foreign one and written ahead of the card's
// own keys.
TEST(CanvasDoc, RoundTripKeepsForeignKeysAndNormalisesNumbers) {
  const std::string in = R"({
  "version": {"a": [1, 2.5, "x\n"], "b": {}},
  "nodes": [
    {"zz": true, "id": "a", "type": "text", "x": 10.5, "y": -10.5, "width": 100.4, "height": 0,
     "text": "Hi", "label": "kept", "color": "#abcdef"},
    {"id": "g", "type": "group", "x": 0, "y": 0, "width": -5, "text": {"t": 1}, "label": "G"},
    {"id": "f", "type": "file", "file": "a.png", "text": "t", "label": "l", "color": 7},
    {"id": "a", "type": "text", "text": "duplicate"},
    {"id": 3, "type": "text"},
    "junk"
  ],
  "edges": [
    {"id": "e", "fromNode": "a", "toNode": "g", "fromSide": "up", "toSide": "left",
     "fromEnd": "none", "toEnd": "arrow", "label": "next", "w": 1},
    {"id": "e", "fromNode": "g", "toNode": "a"},
    {"id": "x", "fromNode": "a", "toNode": "missing"},
    {"id": "n", "fromNode": "g", "toNode": "f", "fromEnd": "arrow", "toEnd": "none"}
  ],
  "tail": null
})";
  CanvasDoc d = CanvasDoc::parse(in);
  ASSERT_EQ(d.nodes.size(), 3u);
  ASSERT_EQ(d.edges.size(), 2u);
  EXPECT_EQ(d.nodes[0].rect.left, 10.5);
  EXPECT_EQ(d.nodes[0].rect.width(), 100.4);
  // A height of 0 and a width of -5 are both raised to 1, while an absent size takes the default
  // of 250 by 60.
  EXPECT_EQ(d.nodes[0].rect.height(), 1);
  EXPECT_EQ(d.nodes[1].rect.width(), 1);
  EXPECT_EQ(d.nodes[1].rect.height(), 60);
  // The number 7 is no colour text and "up" is no side, so both read as none and neither is
  // written back.
  EXPECT_FALSE(d.nodes[2].color.has_value());
  EXPECT_FALSE(d.edges[0].fromSide.has_value());
  EXPECT_TRUE(d.edges[0].toArrow);
  EXPECT_FALSE(d.edges[0].fromArrow);

  const std::string expected = R"({
	"version": {
		"a": [
			1,
			2.5,
			"x\n"
		],
		"b": {}
	},
	"tail": null,
	"nodes": [
		{
			"zz": true,
			"label": "kept",
			"id": "a",
			"type": "text",
			"x": 11,
			"y": -11,
			"width": 100,
			"height": 1,
			"color": "#abcdef",
			"text": "Hi"
		},
		{
			"text": {
				"t": 1
			},
			"id": "g",
			"type": "group",
			"x": 0,
			"y": 0,
			"width": 1,
			"height": 60,
			"label": "G"
		},
		{
			"file": "a.png",
			"label": "l",
			"text": "t",
			"id": "f",
			"type": "file",
			"x": 0,
			"y": 0,
			"width": 250,
			"height": 60
		}
	],
	"edges": [
		{
			"w": 1,
			"id": "e",
			"fromNode": "a",
			"toNode": "g",
			"toSide": "left",
			"label": "next"
		},
		{
			"id": "n",
			"fromNode": "g",
			"fromEnd": "arrow",
			"toNode": "f",
			"toEnd": "none"
		}
	]
})";
  // Halves round away from zero: 10.5 gives 11 and -10.5 gives -11. Ends that hold their default,
  // none at the start and an arrow at the finish, are left out.
  EXPECT_EQ(d.encode(), expected);
  EXPECT_EQ(CanvasDoc::parse(d.encode()).encode(), expected);
  // The clone holds the rounded 11 although d was parsed with 10.5.
  CanvasDoc c = d.clone();
  EXPECT_EQ(c.nodes[0].rect.left, 11);
  EXPECT_EQ(c.nodes[0].rect.top, -11);
}

// A colour is one of the digits 1 to 6 or six hex digits with at most one leading #.
TEST(CanvasDoc, ColourTexts) {
  struct Case {
    const char* text;
    std::optional<uint32_t> colour;
  } cases[] = {{"1", 0xFFFF6B6B}, {"6", 0xFF8B6FF7}, {"0", {}},          {"7", {}},
               {"#abcdef", 0xFFABCDEF}, {"ABCDEF", 0xFFABCDEF}, {"#12345", {}}, {"", {}},
               {"##abcdef", {}}, {"#abcdeg", {}}};
  for (const Case& c : cases) EXPECT_EQ(canvasColour(std::string(c.text)), c.colour) << c.text;
  EXPECT_EQ(canvasColour(std::nullopt), std::nullopt);
  EXPECT_EQ(canvasHex(0x80abcdef), "#ABCDEF");
  EXPECT_EQ(canvasHex(0xFF000001), "#000001");
  // An unreadable colour stays as it was written.
  CanvasDoc d = CanvasDoc::parse(R"({"nodes":[{"id":"a","type":"text","color":"#12345"}]})");
  EXPECT_NE(d.encode().find("\"color\": \"#12345\""), std::string::npos);
}

TEST(CanvasDoc, RemoveTakesTouchingEdgesAndBoundsLiftGroups) {
  CanvasDoc d = CanvasDoc::parse(R"({"nodes":[
    {"id":"a","type":"text","x":0,"y":0,"width":10,"height":10},
    {"id":"g","type":"group","x":100,"y":100,"width":50,"height":50},
    {"id":"b","type":"text","x":20,"y":20,"width":10,"height":10}],
    "edges":[{"id":"e1","fromNode":"a","toNode":"b"},{"id":"e2","fromNode":"g","toNode":"b"},
             {"id":"e3","fromNode":"g","toNode":"g"}]})");
  auto b = d.bounds();
  ASSERT_TRUE(b);
  EXPECT_EQ(*b, (CRect{0, 0, 150, 150}));
  // One list takes card and edge ids alike. Removing b pulls out e1 and e2, which touch it, and e3
  // is named directly, so g stays without edges.
  d.remove({"b", "e3"});
  ASSERT_EQ(d.nodes.size(), 2u);
  EXPECT_TRUE(d.edges.empty());
  d.remove({"a"});
  // With only the group left, its top of 100 is lifted by 30 to 70. The first bounds hid this,
  // because card a already reached up to 0.
  EXPECT_EQ(*d.bounds(), (CRect{100, 70, 150, 150}));
  EXPECT_FALSE(CanvasDoc::empty().bounds());
}

TEST(CanvasDoc, OutlineInReadingOrder) {
  CanvasDoc d = CanvasDoc::parse(R"({"nodes":[
    {"id":"c","type":"text","x":0,"y":100,"text":"Idea"},
    {"id":"g","type":"group","x":0,"y":0,"label":"Plan"}],
    "edges":[{"id":"e","fromNode":"c","toNode":"g","label":"next"}]})");
  EXPECT_EQ(d.outline(), "## Plan\n\nIdea\n\nIdea -> Plan: next");

  CanvasDoc e = CanvasDoc::parse(R"({"nodes":[
    {"id":"r","type":"text","x":50,"y":10,"text":"right"},
    {"id":"l","type":"text","x":0,"y":10,"text":"\n\n  first word\nsecond "},
    {"id":"u","type":"group","x":-100,"y":-100},
    {"id":"x","type":"text","x":0,"y":0,"text":"  "}],
    "edges":[{"id":"1","fromNode":"l","toNode":"r","fromEnd":"arrow"},
             {"id":"2","fromNode":"x","toNode":"u","toEnd":"none"},
             {"id":"3","fromNode":"r","toNode":"l","fromEnd":"arrow","label":" as is "}]})");
  // Cards run by y, then x. The blank card and the unlabelled group give no paragraph, yet their
  // edge still prints, with empty names around the dashes. An edge names a card by the first line
  // of its trimmed text.
  EXPECT_EQ(e.outline(),
            "first word\nsecond\n\nright\n\nfirst word <-> right\n -- \nright <-> first word:  as is");
  EXPECT_EQ(CanvasDoc::empty().outline(), "");
}

TEST(CanvasDoc, HostileFilesStayHarmless) {
  std::string deep(100000, '[');
  EXPECT_EQ(CanvasDoc::parse("{\"k\":" + deep).encode(), kEmpty);
  // Properly closed nesting is refused as well, so it is the depth of 5000 and not the missing
  // brackets that empties the document.
  std::string closedDeep = "{\"k\":" + std::string(5000, '[') + std::string(5000, ']') + "}";
  EXPECT_EQ(CanvasDoc::parse(closedDeep).encode(), kEmpty);
  // Numbers past the range of exact integers still write as numbers; the JSON reader refuses
  // numbers past a double's range, so such a file reads as empty like any other broken one.
  EXPECT_EQ(CanvasDoc::parse(R"({"nodes":[{"id":"a","type":"text","x":1e400}]})").encode(), kEmpty);
  CanvasDoc d = CanvasDoc::parse(R"({"nodes":[{"id":"a","type":"text","x":1e300,"width":-1e300}]})");
  ASSERT_EQ(d.nodes.size(), 1u);
  std::string out = d.encode();
  // 1e300 is clamped to 2^53, the end of the range in which a double holds each integer exactly.
  EXPECT_NE(out.find("\"x\": 9007199254740992"), std::string::npos);
  EXPECT_EQ(CanvasDoc::parse(out).nodes.size(), 1u);
}

TEST(CanvasDoc, NewIdsAreSixteenHexDigits) {
  std::string a = newId(), b = newId();
  EXPECT_EQ(a.size(), 16u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, b);
}

}  // namespace
