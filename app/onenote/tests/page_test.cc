/*
 * Reads page XML given as literals and checks the title, text, marks, pictures, attachments, ink
 * and problem counts that come out. One large page covers the usual elements together with damaged
 * ones, and small pages cover single cases. The helpers for short names, plain text and font sizes
 * are checked on their own at the end.
 */
#include "onenote/onenote_page.h"

#include <gtest/gtest.h>

#include <string>

#include "base/utf.h"

namespace vellumor::onenote {
namespace {

using rich::Kind;
using rich::Mark;

// Sound and damaged elements are mixed on purpose, and the expected text, mark offsets and problem
// counts below all depend on this literal. A new element usually means new numbers there.
const char* kPage = R"(<?xml version="1.0"?>
<one:Page xmlns:one="x" name="ignored">
  <one:TagDef index="0" type="0" name="To Do"/>
  <one:TagDef index="1" type="3" name="Important"/>
  <one:QuickStyleDef index="0" name="p" fontSize="14.0"/>
  <one:Title><one:OE><one:T><![CDATA[<span lang=en>Cells</span> &amp; tissues]]></one:T></one:OE></one:Title>
  <one:Outline>
    <one:Position x="10" y="20"/><one:Size width="10" height="30"/>
    <one:OEChildren>
      <one:OE quickStyleIndex="0"><one:T><![CDATA[<span style='font-weight:bold;font-style:italic'>x</span> <a href="u"><b>y</b></a>]]></one:T></one:OE>
      <one:OE><one:Table><one:Row><one:Cell><one:OEChildren><one:OE><one:T>A</one:T></one:OE></one:OEChildren></one:Cell><one:Cell><one:OEChildren><one:OE><one:T>B</one:T></one:OE></one:OEChildren></one:Cell></one:Row></one:Table></one:OE>
      <one:OE><one:OEChildren><one:OE><one:Tag index="0" completed="false"/><one:T>todo</one:T></one:OE></one:OEChildren></one:OE>
      <one:OE><one:List><one:Number/></one:List><one:T>n</one:T></one:OE>
      <one:OE><one:InkWord/></one:OE>
      <one:OE><one:T><![CDATA[bad <span style=x>broken</span>]]></one:T></one:OE>
      <one:OE><one:Image><one:Size width="50" height="20"/><one:Data></one:Data></one:Image></one:OE>
      <one:OE><one:InsertedFile pathCache="C:\cache\a.pdf" preferredName="a.pdf"/></one:OE>
    </one:OEChildren>
  </one:Outline>
  <one:Image format="JPEG" isPrintOut="true"><one:Position x="0" y="0"/><one:Size width="100" height="50"/><one:Data>AQ
    ID</one:Data></one:Image>
  <one:Image format="../../evil"><one:Position x="5" y="5"/><one:Size width="0" height="50"/><one:Data>AQID</one:Data></one:Image>
  <one:InkDrawing><one:Data>!!!!</one:Data></one:InkDrawing>
  <one:InkDrawing><one:Data>AAA=</one:Data></one:InkDrawing>
  <one:InkDrawing/>
  <one:MediaFile/>
  <one:InsertedFile preferredName="b.docx"/>
</one:Page><!--vellumor-missing:2-->)";

TEST(OneNotePageReader, ReadsAFullPage) {
  auto page = readOneNotePage(kPage);
  ASSERT_TRUE(page) << page.error().message;
  // The title text is HTML inside CDATA, so its tags are dropped and &amp; is resolved. The name
  // attribute of the page does not replace it.
  EXPECT_EQ(page->title, "Cells & tissues");
  EXPECT_TRUE(page->titled);

  ASSERT_EQ(page->texts.size(), 1u);
  const OneNoteText& t = page->texts[0];
  // The size comes from the quick style with index 0, which the first line refers to.
  EXPECT_EQ(t.fontPt, 14);
  // The sides are left, top, right and bottom. The bottom is 20 + 30 = 50; the right is 50 because
  // the box comes out 40 wide although the outline says 10.
  EXPECT_EQ(t.rect, (OneNoteRect{10, 20, 50, 50}));
  // Cells are joined with " | ", a nested line is indented by two spaces, the tag becomes a symbol
  // before its text, and a numbered line gets "1. ". The ink word and the picture leave no empty
  // lines behind.
  EXPECT_EQ(base::toUtf8(t.text.text), "x y\nA | B \n  \uE45E todo\n1. n\nbad broken");
  // Offsets count from the start of the whole text and the end is exclusive: "x" is 0 to 1 and "y"
  // is 2 to 3.
  EXPECT_EQ(t.text.marks, (std::vector<Mark>{{Kind::bold, 0, 1, {}},
                                             {Kind::italic, 0, 1, {}},
                                             {Kind::bold, 2, 3, {}},
                                             {Kind::link, 2, 3, std::u16string(u"u")}}));

  ASSERT_EQ(page->pictures.size(), 1u);
  // The base64 text is broken by a newline and spaces, which have to be ignored for the three
  // bytes to come out.
  EXPECT_EQ(page->pictures[0].bytes, (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(page->pictures[0].ext, "jpg");
  EXPECT_TRUE(page->pictures[0].printout);
  EXPECT_EQ(page->pictures[0].rect, (OneNoteRect{0, 0, 100, 50}));

  ASSERT_EQ(page->attachments.size(), 2u);
  EXPECT_EQ(page->attachments[0].cache, "C:\\cache\\a.pdf");
  // A file without pathCache is still listed by its name, but has no cache path.
  EXPECT_EQ(page->attachments[1].cache, std::nullopt);
  EXPECT_EQ(page->attachments[1].name, "b.docx");

  EXPECT_TRUE(page->strokes.empty());  // "AAA=" is a valid, empty ink stream
  // The 3 pictures are one from the page itself plus the 2 announced by the vellumor-missing
  // comment at its end. Both attachments are counted here although they are also listed above.
  EXPECT_EQ(page->problems, (std::vector<std::pair<std::string, int>>{
                                {std::string(kProblemPicture), 3},
                                {std::string(kProblemHandwriting), 1},
                                {std::string(kProblemDrawing), 1},
                                {std::string(kProblemMedia), 1},
                                {std::string(kProblemAttachment), 2}}));
}

TEST(OneNotePageReader, PicturesInsideAnOutlineSitBelowItsLines) {
  auto page = readOneNotePage(R"(<Page>
    <Outline><Position x="3" y="100"/><Size width="80" height="10"/><OEChildren>
      <OE><T></T><Image format="PNG"><Data>AQID</Data></Image></OE>
      <OE><Image format="g!f"><Size width="30" height="40"/><Data>AQID</Data></Image></OE>
    </OEChildren></Outline></Page>)");
  ASSERT_TRUE(page);
  // Without a title the fallback name is used, and titled tells the two cases apart.
  EXPECT_EQ(page->title, "OneNote page");
  EXPECT_FALSE(page->titled);
  EXPECT_TRUE(page->texts.empty());
  // The first picture has no height: it comes over only with a size, but still moves y by 6.
  ASSERT_EQ(page->pictures.size(), 1u);
  // The text line takes 11 * 1.25 = 13.75 and the picture without a height adds 6, so the top is
  // 119.75 and the bottom, 40 lower, is 159.75. The right side is 3 + 30.
  EXPECT_EQ(page->pictures[0].rect, (OneNoteRect{3, 100 + 11 * 1.25 + 6, 33, 100 + 11 * 1.25 + 6 + 40}));
  // "g!f" is not usable as a file extension, so png takes its place.
  EXPECT_EQ(page->pictures[0].ext, "png");
  EXPECT_TRUE(page->problems.empty());
}

TEST(OneNotePageReader, InkIsDecoded) {
  // One stroke of two points, 8-bit packed: x 1,2 and y 3,4.
  auto page = readOneNotePage("<Page><InkDrawing><Data>AAkKBwIIAQIIAwQ=</Data></InkDrawing></Page>");
  ASSERT_TRUE(page);
  ASSERT_EQ(page->strokes.size(), 1u);
  EXPECT_EQ(page->strokes[0].ys, (std::vector<double>{3, 4}));
}

TEST(OneNotePageReader, BrokenXmlFails) {
  auto page = readOneNotePage("<Page><Outline");
  ASSERT_FALSE(page);
  EXPECT_EQ(page.error().message, "unclosed tag");
}

TEST(OneNotePageReader, ShortNames) {
  // A long enough first sentence becomes the name: a full stop or colon is dropped, a question
  // mark stays. "Hi." is too short to cut at, and the dot in 1.5 has no space after it. Longer
  // names are cut at 60 characters, or before the word that would cross that limit, as after
  // "sed".
  struct Case {
    std::string name, want;
  } cases[] = {
      {"Photosynthesis notes. Chapter two and more", "Photosynthesis notes"},
      {"Hi. This is a long name", "Hi. This is a long name"},
      {"  Is this the question? Yes it is", "Is this the question?"},
      {"Homework for Monday: pages 4 to 7", "Homework for Monday"},
      {"Version 1.5 of the plan", "Version 1.5 of the plan"},
      {"", "OneNote page"},
      {"   ", "OneNote page"},
      {std::string(70, 'x'), std::string(60, 'x') + "\u2026"},
      {"Lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor incidid",
       "Lorem ipsum dolor sit amet consectetur adipiscing elit sed\u2026"},
      {"Short\nlines here and more text. Then something", "Short\nlines here and more text. Then something"},
  };
  for (const auto& c : cases) EXPECT_EQ(shortName(c.name), c.want) << c.name;
}

TEST(OneNotePageReader, PlainTextAndStyleSizes) {
  // Entities are resolved once, so &amp;lt; becomes &lt; and not a bracket. A tag that never
  // closes stays as text.
  EXPECT_EQ(plainText(" <b>a</b>\nb &amp;lt; <i "), "a b &lt; <i");
  EXPECT_EQ(styleSize("color:red;font-size:  12.5pt"), 12.5);
  EXPECT_EQ(styleSize("font-size:1.2.3pt"), std::nullopt);
  // A size in px is passed over and the search goes on to the next font-size.
  EXPECT_EQ(styleSize("font-size:12px;font-size:9pt"), 9);
  EXPECT_EQ(styleSize("FONT-SIZE:9pt"), std::nullopt);
}

}  // namespace
}  // namespace vellumor::onenote
