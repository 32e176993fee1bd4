// Files whose structure lies (page trees with loops and wrong counts, xref chains that loop,
// xref streams) and pages copied between documents with their annotations.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "fixtures.h"
#include "pdf/document.h"

namespace vellumor::pdf {
namespace {

using test::TempDir;

// The 200 by 200 box matches the default width and height of TreeCase, so a case that uses this
// page need not give a size. Its parent is fixed as object 2, so the cases keep their page tree
// root there.
const std::string kPage = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>";

// One malformed page tree and what opening it must yield. The string at index n becomes object n +
// 1, so references inside the strings depend on their order. The page count is the number of
// distinct page objects that can be reached, whatever /Count claims.
struct TreeCase {
  const char* name;
  std::vector<std::string> objects;  // 1 is the catalog
  int pages;
  float width = 200, height = 200;
};

class PdfPageTreeTest : public ::testing::TestWithParam<TreeCase> {};

// Every page that is really there opens, takes an annotation and survives a full save.
TEST_P(PdfPageTreeTest, CountsThePagesReallyThere) {
  const TreeCase& c = GetParam();
  auto ctx = std::move(*Context::create());
  // /Size is one more than the highest object number because object 0 counts too: three objects
  // give /Size 4.
  auto bytes = test::assemblePdf(c.objects, "<< /Size " + std::to_string(c.objects.size() + 1) + " /Root 1 0 R >>");
  auto d = WorkerDocument::openBytes(*ctx, bytes);
  ASSERT_TRUE(d) << d.error().message;
  WorkerDocument& doc = **d;
  // This has to stop the test on a mismatch, since the loop below uses the expected count as its
  // range of page indexes.
  ASSERT_EQ(doc.pageCount(), c.pages);
  ASSERT_EQ(doc.pageSizes().size(), static_cast<std::size_t>(c.pages));
  for (int i = 0; i < c.pages; ++i) {
    auto size = doc.pageSize(i);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, c.width);
    EXPECT_EQ(size->height, c.height);
    auto page = doc.loadPage(i);
    ASSERT_TRUE(page) << page.error().message;
    auto a = (*page)->createAnnot(AnnotSubtype::Square);
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->setRect(Rect{10, 10, 50, 50}));
  }
  // The full save writes the tree out again after it was read in its damaged form, so the reopened
  // file shows whether the pages and their new annotations were written consistently.
  auto saved = doc.saveToBytes();
  ASSERT_TRUE(saved) << saved.error().message;
  auto again = WorkerDocument::openBytes(*ctx, std::move(*saved));
  ASSERT_TRUE(again);
  ASSERT_EQ((*again)->pageCount(), c.pages);
  // Exactly one annotation per page also proves that each index leads to its own page object. Two
  // indexes sharing one page would have put two squares on it.
  for (int i = 0; i < c.pages; ++i) EXPECT_EQ((*(*again)->loadPage(i))->annotCount(), 1) << i;
}

// In NestedLoopKeepsInheritance, node 2 leads to node 5, which lists page 3, itself and page 4.
// Skipping the self reference leaves two pages, although the counts say 2 and 7. Neither page has
// a box, so 300 by 400 must come from node 2, two levels up.
INSTANTIATE_TEST_SUITE_P(
    Shapes, PdfPageTreeTest,
    ::testing::Values(
        TreeCase{"KidsLoop", {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 2 0 R] /Count 2 >>", kPage}, 1},
        TreeCase{"HugeCount",
                 {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 2147483647 >>", kPage}, 1},
        TreeCase{"NegativeCount", {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count -3 >>", kPage}, 1},
        TreeCase{"PageListedTwice",
                 {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 2 >>", kPage}, 1},
        // The inner node lists itself and lies about its count; its pages inherit the box.
        TreeCase{"NestedLoopKeepsInheritance",
                 {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [5 0 R] /Count 2 /MediaBox [0 0 300 400] >>",
                  "<< /Type /Page /Parent 5 0 R >>", "<< /Type /Page /Parent 5 0 R /Rotate 0 >>",
                  "<< /Type /Pages /Parent 2 0 R /Kids [3 0 R 5 0 R 4 0 R] /Count 7 >>"},
                 2, 300, 400},
        TreeCase{"CatalogPointsAtAPage", {"<< /Type /Catalog /Pages 3 0 R >>", "", kPage}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// An update section whose /Prev leads back into the chain.
TEST(PdfXrefChainTest, PrevLoopsOpenWithTheirPages) {
  auto ctx = std::move(*Context::create());
  const std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                            kPage};
  // In the first pass the new section names itself as its predecessor. In the second it names the
  // base section, whose own /Prev is patched to name the new one, which makes a loop of two.
  for (const bool mutual : {false, true}) {
    SCOPED_TRACE(mutual ? "two sections pointing at each other" : "a section pointing at itself");
    std::size_t baseXref = 0;
    // The ten zeros reserve room for an offset that is not known until the file is assembled.
    // Patching in the same width keeps each object where the base xref says it is.
    auto bytes = test::assemblePdf(objects, "<< /Size 4 /Root 1 0 R /Prev 0000000000 >>", &baseXref);
    std::string s = test::text(bytes);
    // The new section is appended at the current end, so the present length is its offset. It has
    // to be taken before anything is added to the string.
    const std::size_t update = s.size();
    char num[16];
    // Padding to ten digits makes the number fill the reserved slot exactly; an offset of 412
    // becomes 0000000412.
    std::snprintf(num, sizeof num, "%010zu", update);
    const std::size_t slot = s.find("/Prev 0000000000");
    // "/Prev " is six characters long, so slot + 6 is the first of the ten digits. Without the
    // mutual loop the base section must end the chain, so its whole sixteen character entry is
    // blanked with spaces instead of being removed, which would shift the bytes after it.
    if (mutual)
      s.replace(slot + 6, 10, num);
    else
      s.replace(slot, 16, "                ");
    // The appended section describes object 0 alone, so the catalog and the page have to be found
    // elsewhere. In the self-pointing case no /Prev leads to the base section at all, and the file
    // must open even so.
    s += "xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 4 /Root 1 0 R /Prev " +
         std::to_string(mutual ? baseXref : update) + " >>\nstartxref\n" + std::to_string(update) + "\n%%EOF\n";
    auto d = WorkerDocument::openBytes(*ctx, std::vector<std::uint8_t>(s.begin(), s.end()));
    ASSERT_TRUE(d) << d.error().message;
    EXPECT_EQ((*d)->pageCount(), 1);
    auto page = (*d)->loadPage(0);
    ASSERT_TRUE(page);
    // The width comes from the page's own /MediaBox, so a match shows that the page object was
    // really read and not just counted.
    EXPECT_EQ((*page)->width(), 200);
  }
}

// The catalog and the tree root are well formed here and /Count is truthful. An empty tree must
// make opening itself fail, so callers never receive a document from this file.
TEST(PdfXrefChainTest, NoPagesAtAllIsAFormatError) {
  auto ctx = std::move(*Context::create());
  auto bytes = test::assemblePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"},
                                 "<< /Size 3 /Root 1 0 R >>");
  auto d = WorkerDocument::openBytes(*ctx, bytes);
  ASSERT_FALSE(d);
  EXPECT_EQ(d.error().kind, ErrorKind::Format);
}

// Updates are appended, so the last "trailer" keyword belongs to the newest section. The result
// runs from that keyword up to "startxref", and is empty when the text has no such keyword.
std::string lastTrailer(const std::string& s) {
  const std::size_t t = s.rfind("trailer");
  return t == std::string::npos ? std::string() : s.substr(t, s.find("startxref", t) - t);
}

// Adds a red square with sides of 40 to the first page. A failed ASSERT leaves this helper only
// and the calling test goes on, so callers still check the result through the annotation count or
// kinds.
void addSquare(WorkerDocument& d, float at) {
  auto loaded = d.loadPage(0);
  ASSERT_TRUE(loaded) << loaded.error().message;
  // The page is declared before the annotation, so the annotation is destroyed first when the
  // function returns.
  auto page = std::move(*loaded);
  auto created = page->createAnnot(AnnotSubtype::Square);
  ASSERT_TRUE(created) << created.error().message;
  auto a = std::move(*created);
  a.setRect(Rect{at, at, at + 40, at + 40});
  a.setColor(ColorType::Color, Color{255, 0, 0, 255});
}

// A file whose xref is a stream takes two updates in a row; each trailer carries trailer keys
// only and no reader sees damage.
TEST(PdfXrefStreamTest, TakesTwoIncrementalUpdates) {
  if (!test::haveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  TempDir dir;
  test::writeFile(dir.file("in.pdf"), test::makeTextPdf({{612, 792}}));
  // Objects packed into object streams can be located only through an xref stream, so this option
  // makes qpdf write one.
  ASSERT_EQ(test::run("qpdf --object-streams=generate " + dir.file("in.pdf") + " " + dir.file("xs.pdf")), 0);
  auto original = test::readFile(dir.file("xs.pdf"));
  // Guards the premise of the test: without an xref stream in the input, the rounds below would
  // pass without testing it.
  ASSERT_NE(test::text(original).find("/XRef"), std::string::npos);
  auto ctx = std::move(*Context::create());
  std::vector<std::uint8_t> bytes = original;
  // The output of round 0 is the input of round 1, so the second update is stacked on a file whose
  // newest section was written by the first.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    auto d = WorkerDocument::openBytes(*ctx, bytes);
    ASSERT_TRUE(d) << d.error().message;
    EXPECT_FALSE((*d)->wasRepaired());
    // The squares start at 100 and 160 and are 40 wide, so they do not overlap.
    addSquare(**d, 100.f + 60 * round);
    auto saved = (*d)->saveIncrementalToBytes();
    ASSERT_TRUE(saved) << saved.error().message;
    ASSERT_GT(saved->size(), bytes.size());
    // An incremental save may only append, so the old file must be an exact prefix of the new one.
    // The size check above keeps this comparison within the saved bytes.
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), saved->begin()));
    const std::string trailer = lastTrailer(test::text(*saved));
    // These keys describe the xref stream itself, its layout, its coding and its length, and mean
    // nothing in a plain trailer. /W is searched with a space and with a bracket because a writer
    // may use either form.
    for (const char* key : {"/W ", "/W[", "/Index", "/Filter", "/XRef", "/Length"})
      EXPECT_EQ(trailer.find(key), std::string::npos) << key << " in " << trailer;
    bytes = std::move(*saved);
  }
  test::writeFile(dir.file("out.pdf"), bytes);
  std::string out;
  // qpdf exits with 0 only when it has neither errors nor warnings to report, so this serves as a
  // second reader's opinion.
  EXPECT_EQ(test::run("qpdf --check " + dir.file("out.pdf"), &out), 0) << out;
  auto d = WorkerDocument::openBytes(*ctx, bytes);
  ASSERT_TRUE(d);
  EXPECT_FALSE((*d)->wasRepaired());
  // One square from each round: the second update must not hide the first.
  EXPECT_EQ((*(*d)->loadPage(0))->annotCount(), 2);
}

// A repaired source: what it had and what is added both survive the save.
TEST(PdfRepairTest, AnnotationsOnARepairedFileSurviveAFullSave) {
  auto ctx = std::move(*Context::create());
  auto base = test::readFile(test::fixtureDir() + "/annotated.pdf");
  ASSERT_FALSE(base.empty());
  auto first = WorkerDocument::openBytes(*ctx, base);
  ASSERT_TRUE(first);
  auto firstPage = (*first)->loadPage(0);
  ASSERT_TRUE(firstPage);
  // The fixture also lists free objects as annotations; those are not annotations.
  auto kinds = [](Page& p) {
    std::vector<AnnotSubtype> out;
    // An entry counts only if it loads and has a rectangle. Kinds are collected in page order,
    // which the prefix comparison at the end of the test relies on.
    for (int i = 0; i < p.annotCount(); ++i)
      if (auto a = p.annot(i); a && a->rect()) out.push_back(a->subtype());
    return out;
  };
  const auto had = kinds(**firstPage);
  ASSERT_FALSE(had.empty());
  // Point startxref at nothing, so the xref has to be rebuilt.
  std::string s = test::text(base);
  // Readers start from the last startxref in a file, so that is the one to replace; everything
  // before it stays as it was.
  const std::size_t at = s.rfind("startxref");
  ASSERT_NE(at, std::string::npos);
  s = s.substr(0, at) + "startxref\n999999\n%%EOF\n";
  auto d = WorkerDocument::openBytes(*ctx, std::vector<std::uint8_t>(s.begin(), s.end()));
  ASSERT_TRUE(d) << d.error().message;
  // Confirms that the changed offset did force a repair. Otherwise the rest would only test an
  // ordinary save.
  EXPECT_TRUE((*d)->wasRepaired());
  EXPECT_TRUE((*d)->checkWritable());
  addSquare(**d, 300);
  auto saved = (*d)->saveToBytes();
  ASSERT_TRUE(saved) << saved.error().message;
  auto again = WorkerDocument::openBytes(*ctx, std::move(*saved));
  ASSERT_TRUE(again) << again.error().message;
  auto page = (*again)->loadPage(0);
  ASSERT_TRUE(page) << page.error().message;
  auto now = kinds(**page);
  // Besides comparing the counts, this makes sure that the index had.size() used below exists.
  ASSERT_GE(now.size(), had.size() + 1);
  // The old kinds must come first and in their old order, with the new square directly after them.
  EXPECT_TRUE(std::equal(had.begin(), had.end(), now.begin()));
  EXPECT_EQ(now[had.size()], AnnotSubtype::Square);
}

// Objects of a file rewritten by qpdf in its plain form, by number.
std::map<int, std::string> objectsOf(const std::string& qdf) {
  std::map<int, std::string> out;
  std::size_t pos = 0;
  // Matches the header of objects with generation 0, such as "12 0 obj".
  while ((pos = qdf.find(" 0 obj", pos)) != std::string::npos) {
    // The object number stands at the start of the header's line, so the search goes back to the
    // preceding line break, or to the start of the text if there is none.
    std::size_t start = qdf.rfind('\n', pos);
    start = start == std::string::npos ? 0 : start + 1;
    const int num = std::atoi(qdf.c_str() + start);
    const std::size_t end = qdf.find("endobj", pos);
    out[num] = qdf.substr(pos, end - pos);
    // Going on from endobj skips any text inside the body that looks like a header. If endobj is
    // absent, the body takes the rest of the text and the next search ends the loop.
    pos = end;
  }
  return out;
}

// The number after `key` ("/Popup 12 0 R" gives 12), or 0.
int refAfter(const std::string& obj, const std::string& key) {
  // The space added to the key keeps "/P" from matching "/Popup" or "/Parent". In "/P 3 0 R" the
  // number starts at k + 3, past the key and the space. Zero can stand for nothing found because
  // object 0 is never a usable object.
  const std::size_t k = obj.find(key + " ");
  return k == std::string::npos ? 0 : std::atoi(obj.c_str() + k + key.size() + 1);
}

// Page 1 carries a note with its popup, a highlight with a reply, links to pages 2 and 3 and a
// widget whose field sits above it; pages 1 and 2 are copied into another document.
TEST(PdfImportTest, CopiedPagesKeepTheirAnnotationsAndTheirLinks) {
  if (!test::haveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  // Objects 3 to 5 are the pages, 6 to 12 the annotations in the order of /Annots, and 13 the form
  // field. Note 6 and popup 7 name each other, 9 replies to 8, link 10 goes straight to page
  // object 4, and link 11 reaches page object 5 through an action.
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [13 0 R] /DA (/Helv 0 Tf 0 g) >> >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [6 0 R 7 0 R 8 0 R 9 0 R 10 0 R 11 0 R 12 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] >>",
      "<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /Contents (note) /P 3 0 R /Popup 7 0 R >>",
      "<< /Type /Annot /Subtype /Popup /Rect [40 10 140 60] /P 3 0 R /Parent 6 0 R >>",
      "<< /Type /Annot /Subtype /Highlight /Rect [10 100 90 120] /QuadPoints [10 120 90 120 10 100 90 100] /P 3 0 R >>",
      "<< /Type /Annot /Subtype /Text /Rect [95 100 110 115] /Contents (reply) /IRT 8 0 R /P 3 0 R >>",
      "<< /Type /Annot /Subtype /Link /Rect [10 200 60 220] /Dest [4 0 R /Fit] >>",
      "<< /Type /Annot /Subtype /Link /Rect [70 200 120 220] /A << /S /GoTo /D [5 0 R /Fit] >> >>",
      "<< /Type /Annot /Subtype /Widget /Rect [10 250 110 270] /P 3 0 R /Parent 13 0 R >>",
      "<< /FT /Tx /T (name) /V (Ada) /Kids [12 0 R] >>"};
  auto ctx = std::move(*Context::create());
  auto src = std::move(*WorkerDocument::openBytes(*ctx, test::assemblePdf(objects, "<< /Size 14 /Root 1 0 R >>")));
  auto dst = std::move(*WorkerDocument::create(*ctx));
  // Page indexes count from zero, so this takes the first two pages and leaves out the third, the
  // target of the second link.
  const int pages[] = {0, 1};
  ASSERT_TRUE(dst->importPages(*src, pages, -1));
  ASSERT_EQ(dst->pageCount(), 2);
  {
    auto page = std::move(*dst->loadPage(0));
    ASSERT_EQ(page->annotCount(), 7);
    const AnnotSubtype want[] = {AnnotSubtype::Text, AnnotSubtype::Popup, AnnotSubtype::Highlight, AnnotSubtype::Text,
                                 AnnotSubtype::Link, AnnotSubtype::Link,  AnnotSubtype::Widget};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(page->annot(i)->subtype(), want[i]) << i;
    // In the source the name and value stand on field 13 and not on the widget, so reading them
    // here shows that the copy still gets its field's data.
    EXPECT_EQ(page->annot(6)->stringValue("T"), u"name");
    EXPECT_EQ(page->annot(6)->stringValue("V"), u"Ada");
    auto links = page->links();
    ASSERT_TRUE(links);
    std::vector<int> targets;
    // A link's page number counts from one, unlike the index given to loadPage. A link whose
    // target has not been copied has no number and is left out of the list.
    for (const Link& l : *links)
      if (l.pageNumber) targets.push_back(*l.pageNumber);
    EXPECT_EQ(targets, std::vector<int>{2});  // the link to page 3 waits for its page
  }
  // Page 3 comes in a later call: the waiting link now leads to it.
  const int third[] = {2};
  // The link was copied by the earlier call, so resolving it now requires that the target
  // remembers, between calls, which source page it was meant for.
  ASSERT_TRUE(dst->importPages(*src, third, -1));
  {
    auto page = std::move(*dst->loadPage(0));
    auto links = page->links();
    ASSERT_TRUE(links);
    ASSERT_EQ(links->size(), 2u);
    EXPECT_EQ((*links)[0].pageNumber, 2);
    // Position -1 put the third page at the end, so it became page 3 of the target.
    EXPECT_EQ((*links)[1].pageNumber, 3);
  }
  TempDir dir;
  auto saved = dst->saveToBytes();
  ASSERT_TRUE(saved);
  test::writeFile(dir.file("copy.pdf"), *saved);
  std::string out;
  ASSERT_EQ(test::run("qpdf --check " + dir.file("copy.pdf"), &out), 0) << out;
  // Without object streams, each object is written under its own "N 0 obj" header, the form
  // objectsOf can read. qpdf renumbers objects, so the checks below find them by content and not
  // by their source numbers.
  ASSERT_EQ(test::run("qpdf --qdf --object-streams=disable " + dir.file("copy.pdf") + " " + dir.file("qdf.pdf")), 0);
  auto objs = objectsOf(test::text(test::readFile(dir.file("qdf.pdf"))));
  int pagesSeen = 0, page1 = 0, page2 = 0;
  for (const auto& [num, body] : objs) {
    // The character after /Page is part of the search because "/Type /Page" alone would also match
    // the /Pages nodes.
    if (body.find("/Type /Page\n") == std::string::npos && body.find("/Type /Page ") == std::string::npos) continue;
    ++pagesSeen;
    // Only the first page has annotations. The map runs in ascending object number, so page2
    // becomes the lowest numbered page without any.
    if (body.find("/Annots") != std::string::npos)
      page1 = num;
    else if (!page2)
      page2 = num;
  }
  EXPECT_EQ(pagesSeen, 3);  // nothing dragged the source's page tree along
  int note = 0, popup = 0, highlight = 0, reply = 0, link = 0, widget = 0;
  // The first link (by object number) is the one with /Dest to page 2.
  for (const auto& [num, body] : objs) {
    // The note and the reply are both text annotations; only the reply has /IRT.
    if (body.find("/Subtype /Text") != std::string::npos) (body.find("/IRT") != std::string::npos ? reply : note) = num;
    if (body.find("/Subtype /Popup") != std::string::npos) popup = num;
    if (body.find("/Subtype /Highlight") != std::string::npos) highlight = num;
    if (body.find("/Subtype /Link") != std::string::npos && body.find("/Dest") != std::string::npos) link = num;
    if (body.find("/Subtype /Widget") != std::string::npos) widget = num;
  }
  // Zero means that no object of that kind was found, and the lookups below need real numbers.
  ASSERT_TRUE(note && popup && highlight && reply && link && widget);
  // The links are left out because their source objects have no /P entry.
  for (int a : {note, popup, highlight, reply, widget}) EXPECT_EQ(refAfter(objs[a], "/P"), page1) << a;
  // These references must name the copies. A number carried over from the source would point at
  // some other object or at none.
  EXPECT_EQ(refAfter(objs[note], "/Popup"), popup);
  EXPECT_EQ(refAfter(objs[popup], "/Parent"), note);
  EXPECT_EQ(refAfter(objs[reply], "/IRT"), highlight);
  EXPECT_NE(objs[link].find(std::to_string(page2) + " 0 R"), std::string::npos) << objs[link];
  // The copied widget stands as a field by itself, with no parent, which is why the form's /Fields
  // must list it directly, as checked next.
  EXPECT_EQ(objs[widget].find("/Parent"), std::string::npos);
  bool listed = false;
  for (const auto& [num, body] : objs)
    if (body.find("/Fields") != std::string::npos && body.find(std::to_string(widget) + " 0 R") != std::string::npos) listed = true;
  EXPECT_TRUE(listed) << "the widget is a field of the target's form";
}

// A page copied within its own document: popups and replies point at the new copies.
TEST(PdfImportTest, PageCopiedWithinItsDocumentLinksItsOwnCopies) {
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [4 0 R 5 0 R] >>",
      "<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /P 3 0 R /Popup 5 0 R >>",
      "<< /Type /Annot /Subtype /Popup /Rect [40 10 140 60] /P 3 0 R /Parent 4 0 R >>"};
  if (!test::haveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  auto ctx = std::move(*Context::create());
  auto doc = std::move(*WorkerDocument::openBytes(*ctx, test::assemblePdf(objects, "<< /Size 6 /Root 1 0 R >>")));
  const int one[] = {0};
  // Source and target are the same document here, so the original annotations and their copies
  // live side by side and a reference left unchanged would still lead to a real object.
  ASSERT_TRUE(doc->importPages(*doc, one, -1));
  TempDir dir;
  test::writeFile(dir.file("dup.pdf"), *doc->saveToBytes());
  ASSERT_EQ(test::run("qpdf --qdf --object-streams=disable " + dir.file("dup.pdf") + " " + dir.file("qdf.pdf")), 0);
  auto objs = objectsOf(test::text(test::readFile(dir.file("qdf.pdf"))));
  std::vector<int> notes, popups;
  for (const auto& [num, body] : objs) {
    if (body.find("/Subtype /Text") != std::string::npos) notes.push_back(num);
    if (body.find("/Subtype /Popup") != std::string::npos) popups.push_back(num);
  }
  // One original and one copy of each kind.
  ASSERT_EQ(notes.size(), 2u);
  ASSERT_EQ(popups.size(), 2u);
  for (int n : notes) {
    const int p = refAfter(objs[n], "/Popup");
    // Ensures that the popup was found before it is used as a key, since indexing the map with an
    // unknown number would add an empty entry.
    ASSERT_TRUE(p == popups[0] || p == popups[1]);
    // If the copied note still named the original popup, that popup's /Parent would be the
    // original note and this would fail for the copy.
    EXPECT_EQ(refAfter(objs[p], "/Parent"), n);
    EXPECT_EQ(refAfter(objs[p], "/P"), refAfter(objs[n], "/P"));
  }
  // The two notes must lie on different pages, so the copy's /P was moved to the new page.
  EXPECT_NE(refAfter(objs[notes[0]], "/P"), refAfter(objs[notes[1]], "/P"));
}

}  // namespace
}  // namespace vellumor::pdf
