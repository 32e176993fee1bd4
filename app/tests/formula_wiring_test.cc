// The composition root's formula wiring: typeset formulas reach packed note PDFs (read back by
// poppler), and every layout measures a formula the same way.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "formula_wiring.h"
#include "notes/free_text.h"
#include "notes/note_pdf.h"
#include "notes/stamps.h"
#include "pack_support.h"
#include "rich/display.h"
#include "rich/markdown.h"
#include "rich/page_text.h"
#include "toolkit/render.h"
#include "toolkit/views.h"

namespace vellumor::app {
namespace {

namespace fs = std::filesystem;
using namespace notes;
using namespace notes::testing;

// Dark pixels of page 1 rendered by poppler in grey.
long darkPixels(const fs::path& pdf, const fs::path& dir) {
  // pdftoppm appends the page number and ".pgm" to this stem.
  const fs::path stem = dir / "page";
  // At 72 dpi one pixel covers one point, so a 612 x 792 page gives about 485,000 pixels to count.
  ToolRun r = runTool("pdftoppm -gray -r 72 -f 1 -l 1 " + q(pdf) + " " + q(stem));
  EXPECT_EQ(r.status, 0) << r.out;
  fs::path pgm;
  // The digits in the page suffix depend on the page count, so the file is found by its extension.
  // This needs `dir` to hold no other .pgm.
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".pgm") pgm = e.path();
  std::ifstream in(pgm, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  // Exactly one whitespace byte separates the header from the pixels. Left in, the newline (10)
  // would count as a dark pixel.
  in.get();
  // Stream buffer iterators keep each byte; formatted reading would skip pixels whose value
  // happens to be a whitespace character.
  std::vector<char> px((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Removed so that the next call in the same folder finds only its own rendering.
  fs::remove(pgm);
  long dark = 0;
  // Where char is signed, white (255) would read as -1 and count as dark without the cast.
  for (char c : px) dark += static_cast<unsigned char>(c) < 128;
  return dark;
}

// Packs one note twice, with and without the formula painter, and compares the ink on the rendered
// pages.
TEST(FormulaWiring, FormulasAreTypesetIntoPackedPdfs) {
  useBundleFonts();
  installFormulas();
  TempDir dir;
  pdf::Worker worker;
  const fs::path note = dir / "note";
  writeBytes(note / "source/doc.pdf", makePdf(worker, {{612, 792}}));
  Manifest m;
  PageEntry p = PageEntry::pdfPage("source/doc.pdf", 0);
  m.pages = {p};
  ASSERT_TRUE(m.write(note));
  // The page text is empty, so the formula in the text box is the only one on the page.
  savePage(note, p, "", docWith({}, {TextBox({100, 100}, "area $\\frac{a+b}{\\sqrt{2}}$ here", 20, 1.55)}));

  const PackServices services = formulaPackServices();
  ASSERT_TRUE(writeNotePdf(worker, note, dir / "with.pdf", services));
  // A copy that differs only in the painter, so a difference in ink comes from the formula alone.
  PackServices noPainter = services;
  noPainter.formulaPng = {};
  ASSERT_TRUE(writeNotePdf(worker, note, dir / "without.pdf", noPainter));
  // Set the variable to a path to keep the PDF for viewing. The next test copies to the same path,
  // so after a full run its file is the one left.
  if (const char* keep = std::getenv("FORMULA_WIRING_KEEP")) fs::copy_file(dir / "with.pdf", keep, fs::copy_options::overwrite_existing);
  const long with = darkPixels(dir / "with.pdf", dir.path());
  const long without = darkPixels(dir / "without.pdf", dir.path());
  // The words around the formula leave ink in both files, so only the surplus counts.
  EXPECT_GT(with, without + 40) << with << " vs " << without;
}

// Formulas of very different heights in page text, a text box and a text box on a PDF page:
// every picture in the packed PDF keeps its own proportions (x and y resolution alike) and all
// come at one resolution, so each formula has the size of its text (none stretched to its line).
TEST(FormulaWiring, PackedFormulasKeepTheirProportionsAndTextSize) {
  useBundleFonts();
  installFormulas();
  TempDir dir;
  pdf::Worker worker;
  const fs::path note = dir / "note";
  writeBytes(note / "source/doc.pdf", makePdf(worker, {{612, 792}}));
  Manifest m;
  PageEntry flow = PageEntry::flow();
  PageEntry pdfPage = PageEntry::pdfPage("source/doc.pdf", 0);
  m.pages = {flow, pdfPage};
  ASSERT_TRUE(m.write(note));
  // Nine formulas in this text (three, one, three and two by paragraph) and one in the box make
  // ten pictures on this page.
  savePage(note, flow,
           "Plain $x+1$ and $e^{-x}$ and $a_1$.\n\n"
           "A matrix $\\begin{pmatrix}1&2&3\\\\4&5&6\\\\7&8&9\\end{pmatrix}$ in a line.\n\n"
           "Roots $\\sqrt{x^2+1}$, sums $\\sum_{i=1}^{n} i$ and $\\frac{\\frac{1}{2}}{3}$.\n\n"
           "A reaction $\\ce{2H2 + O2 -> 2H2O}$ beside $x$.",
           docWith({}, {TextBox({100, 600}, "box $\\int_0^1 x\\,dx$ here", 17, 1.55)}));
  savePage(note, pdfPage, "", docWith({}, {TextBox({100, 100}, "on paper $\\frac{a+b}{\\sqrt{2}}$", 20, 1.55)}));
  ASSERT_TRUE(writeNotePdf(worker, note, dir / "note.pdf", formulaPackServices()));
  if (const char* keep = std::getenv("FORMULA_WIRING_KEEP")) fs::copy_file(dir / "note.pdf", keep, fs::copy_options::overwrite_existing);

  // Prints one row per embedded picture: column 0 is the page, 2 the type, 12 and 13 the x and y
  // resolution. Hence at least 14 columns below.
  const ToolRun r = runTool("pdfimages -list " + q(dir / "note.pdf"));
  ASSERT_EQ(r.status, 0) << r.out;
  std::istringstream lines(r.out);
  std::string line;
  std::getline(lines, line);  // the heading
  std::getline(lines, line);  // its rule
  std::map<int, std::vector<double>> ppiByPage;
  int pictures = 0;
  while (std::getline(lines, line)) {
    std::istringstream cols(line);
    std::vector<std::string> c{std::istream_iterator<std::string>(cols), std::istream_iterator<std::string>()};
    ASSERT_GE(c.size(), 14u) << line;
    // Transparency masks have rows of their own (smask); skipping them counts each picture once.
    if (c[2] != "image") continue;
    const double x = std::stod(c[12]), y = std::stod(c[13]);
    // A picture stretched in one direction has unequal resolutions: at twice its width, x is
    // halved and y / x becomes 2.
    EXPECT_NEAR(y / x, 1.0, 0.01) << line;
    ppiByPage[std::stoi(c[0])].push_back(x);
    ++pictures;
  }
  EXPECT_EQ(pictures, 11) << r.out;  // ten on the note's page, one on the PDF page
  // Each page is compared with its own first picture, so the two pages may differ in resolution.
  for (const auto& [page, ppis] : ppiByPage)
    for (double ppi : ppis) EXPECT_NEAR(ppi / ppis.front(), 1.0, 0.01) << "page " << page << "\n" << r.out;
}

TEST(FormulaWiring, OneMeasureForEveryLayout) {
  installFormulas();
  const auto views = rich::formulaViews().dimensions(u"\\frac{a}{b}", 20);
  const auto direct = rich::structuredFormulaDimensions(u"\\frac{a}{b}", 20);
  EXPECT_EQ(views, direct);
  // A stacked fraction is taller than the size it is set at; this rules out two measures that
  // agree on nothing.
  EXPECT_GT(direct.height, 20);
  // Page texts given the structured editors turn "$a/b$" into a fraction.
  const rich::FormulaEditors editors = rich::structuredFormulaEditing();
  rich::PageText text(editors.make, editors.latexFromTyped);
  // Typed letter by letter, as a user would. Each round starts from the text's present value, so
  // what the previous setValue changed is kept.
  for (char16_t c : std::u16string(u"$a/b$")) {
    toolkit::TextEditingValue v = text.value();
    v.text += c;
    v.selection = toolkit::TextSelection::collapsed(static_cast<int>(v.text.size()));
    text.setValue(v);
  }
  bool found = false;
  // Marks hold values of several types; only one holding exactly this LaTeX string counts.
  for (const auto& mark : text.marks())
    if (const auto* latex = std::get_if<std::u16string>(&mark.value); latex && *latex == u"\\frac{a}{b}") found = true;
  EXPECT_TRUE(found);
}

TEST(FormulaWiring, OpenFormulasTakeTheirKeys) {
  installFormulas();
  auto editing = rich::structuredFormulaEditing().make(u"\\frac{a}{b}");
  ASSERT_TRUE(dynamic_cast<rich::StructuredFormulaEditor*>(editing.get()));
  // -1 means the callback has not run; 0 or 1 is the flag it received. Comparing with 1 checks
  // both the call and its argument.
  int closed = -1, left = -1;
  // Sends one key and returns whether the editor took it. Printing keys carry their text as well
  // as the key value.
  auto press = [&](uint32_t keyval, std::string text = {}) {
    toolkit::KeyEvent e;
    e.keyval = keyval;
    e.text = std::move(text);
    return editing->key(e, [&](bool f) { closed = f; }, [&](bool f) { left = f; });
  };
  // The caret starts behind the fraction, so the first Backspace only steps inside and the second
  // deletes b. Then c takes its place.
  EXPECT_TRUE(press(toolkit::keys::kBackSpace));  // into the denominator
  EXPECT_TRUE(press(toolkit::keys::kBackSpace));
  EXPECT_TRUE(press('c', "c"));
  EXPECT_EQ(editing->latex(), u"\\frac{a}{c}");
  // The caret stands behind c in the denominator, so it takes two steps to get out of the formula;
  // leaving is reported through the second callback.
  EXPECT_TRUE(press(toolkit::keys::kRight));
  EXPECT_TRUE(press(toolkit::keys::kRight));
  EXPECT_EQ(left, 1);
  EXPECT_TRUE(press(toolkit::keys::kEscape));
  EXPECT_EQ(closed, 1);
}

TEST(FormulaWiring, RichTextShowsTypesetFormulas) {
  useBundleFonts();
  installFormulas();
  toolkit::TextStyle base;
  base.family = "Nunito";
  base.size = 17;
  base.color = toolkit::Color(0xFF111111);
  const rich::Styled page = rich::parseMarkdown(u"Water splits: $H_2O$ gives oxygen, and $\\frac{a}{b}$ halves.");
  auto text = std::make_unique<rich::RichTextView>(page, base);
  // The padding takes ownership below; this pointer stays good as long as `root` lives.
  auto* view = text.get();
  toolkit::Padding root(toolkit::Insets::all(16), std::move(text));
  const double kScale = 2;
  const toolkit::Image img = toolkit::renderToImage(root, {520, 120}, kScale, toolkit::colors::kWhite);
  ASSERT_FALSE(img.isNull());
  if (const char* keep = std::getenv("FORMULA_WIRING_KEEP_PNG")) (void)img.writePng(keep);
  // One rectangle per formula, in the view's own coordinates, in text order: [0] is the formula
  // for water, [1] the fraction.
  const auto rects = view->layoutObject().placeholderRects();
  ASSERT_EQ(rects.size(), 2u);
  // Formulas in running text are set at 1.12 times the text size, here 19.04 for 17.
  const auto frac = rich::structuredFormulaDimensions(u"\\frac{a}{b}", 17 * 1.12);
  EXPECT_NEAR(rects[1].width, frac.width, 0.01);
  EXPECT_NEAR(rects[1].height, frac.height, 0.01);
  for (const auto& r : rects) {
    int dark = 0;
    // Adds the 16 of padding, then scales to pixels: a rectangle at y = 0 starts at pixel row 32.
    for (int y = int((r.y + 16) * kScale); y < int((r.y + 16 + r.height) * kScale); ++y)
      for (int x = int((r.x + 16) * kScale); x < int((r.x + 16 + r.width) * kScale); ++x)
        dark += img.pixel(x, y).red() < 100;
    // Text colour 0x11 counts as dark and the white ground does not, so a placeholder left
    // unpainted would give 0.
    EXPECT_GT(dark, 30);
  }
}

}  // namespace
}  // namespace vellumor::app
