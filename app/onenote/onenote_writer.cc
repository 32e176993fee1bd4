/*
 * Turns one OneNote page into a note folder on a shelf. The cached PDF attachments are filtered
 * first and stored beside the note, then the page is tried as a PDF note, and it becomes a single
 * flow page only when its printouts do not match those PDFs. Both routes share the same layout
 * step, which scales and shifts OneNote coordinates into note units and writes picture files as it
 * goes. A manifest lists the pages, and each page's ink and text are saved after it. The page
 * passed in is changed along the way: its count of attachment problems falls with each PDF stored.
 */
#include "onenote/onenote_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <optional>
#include <system_error>

#include "base/swap_file.h"
#include "base/utf.h"
#include "notes/note_files.h"
#include "rich/markdown.h"

namespace vellumor::onenote {

namespace fs = std::filesystem;
using notes::Doc;
using notes::PageEntry;
using notes::Point;

namespace {

// The casts matter because std::isspace is undefined for negative char values, which UTF-8 bytes
// can be. A string of blanks comes back empty.
std::string trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return std::string(s);
}

bool startsAsPdf(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  // The buffer has no terminating zero, so the comparison below passes the length itself. A file
  // shorter than five bytes, or one that cannot be opened, counts as no PDF.
  char head[5] = {};
  if (!in.read(head, 5)) return false;
  return std::string_view(head, 5) == "%PDF-";
}

base::Result<void> copyFile(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  // An existing folder is no error here, so several files can go into the same one. The copy runs
  // only if this step left ec clear.
  fs::create_directories(to.parent_path(), ec);
  if (!ec) fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  if (ec) return base::fail(base::ErrorKind::Io, "A PDF from OneNote could not be copied: " + ec.message());
  return {};
}

base::Result<void> writeManifest(const fs::path& note, const std::vector<PageEntry>& pages, const std::string& title) {
  notes::Manifest m;
  m.pages = pages;
  m.title = title;
  return m.write(note);
}

// Takes one off the count under the key, dropping the entry when the count would reach zero. A key
// that is not listed is ignored.
void lowerProblem(OneNotePage& page, std::string_view key) {
  for (auto it = page.problems.begin(); it != page.problems.end(); ++it) {
    if (it->first != key) continue;
    if (it->second <= 1)
      page.problems.erase(it);
    else
      --it->second;
    // Returning here also keeps the loop from using an iterator that erase has invalidated.
    return;
  }
}

// Zero padding makes names sort in numeric order: 12 gives 00000012, which sorts after 00000009.
std::string padded8(std::size_t i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%08zu", i);
  return buf;
}

// Stores each PDF as a small note of its own under .attachments, whether or not the page later
// becomes a PDF note. A PDF that fails to copy, or whose manifest fails, is skipped without
// stopping the rest, and its problem stays counted on the page.
void saveAttachments(const fs::path& note, OneNotePage& page, const std::vector<CachedPdf>& pdfs) {
  for (std::size_t i = 0; i < pdfs.size(); ++i) {
    const CachedPdf& pdf = pdfs[i];
    fs::path dir = note / ".attachments" / (padded8(i) + "-" + notes::newId());
    if (!copyFile(pdf.path, dir / "source" / "attachment.pdf")) continue;
    std::vector<PageEntry> entries;
    for (std::size_t n = 0; n < pdf.shapes.size(); ++n)
      entries.push_back(PageEntry::pdfPage("source/attachment.pdf", static_cast<std::int64_t>(n)));
    std::string title = pdf.name.empty() ? "PDF attachment " + std::to_string(i + 1) : pdf.name;
    if (!writeManifest(dir, entries, title)) continue;
    lowerProblem(page, kProblemAttachment);
  }
}

// A page laid out in memory, held until the whole list is known and the manifest can be written.
// The order of these in the vector is the page order of the note.
struct Built {
  PageEntry entry;
  Doc doc;
  std::optional<std::string> text;  // flow pages only
};

bool emptyPart(const OneNotePage& p) { return p.texts.empty() && p.pictures.empty() && p.strokes.empty(); }

// Appends a flow page for a part of the OneNote page, or nothing if that part holds no content,
// even when text was given.
base::Result<void> notePage(std::vector<Built>& out, const fs::path& note, const OneNotePage& part,
                            const std::string& text = {}) {
  if (emptyPart(part)) return {};
  Point offset{0, 0};
  // Without text the content is shifted so that its top left corner sits 36 points in from both
  // edges. With text, OneNote's own origin is kept. The empty check above guarantees at least one
  // rectangle, so l and t do not stay infinite.
  if (text.empty()) {
    double l = std::numeric_limits<double>::infinity(), t = l;
    auto take = [&](const OneNoteRect& r) {
      l = std::min(l, r.left);
      t = std::min(t, r.top);
    };
    for (const auto& x : part.texts) take(x.rect);
    for (const auto& x : part.pictures) take(x.rect);
    for (const auto& x : part.strokes) take(inkBounds(x));
    offset = {l - 36, t - 36};
  }
  auto doc = layOut(note, part, offset, fitScale(part, offset));
  if (!doc) return base::propagate(doc);
  out.push_back({PageEntry::flow(), std::move(*doc), text});
  return {};
}

double centreY(const OneNoteRect& r) { return (r.top + r.bottom) / 2; }
double centreX(const OneNoteRect& r) { return (r.left + r.right) / 2; }

// Writes the note as a PDF note; false when the page is not one (nothing written then).
base::Result<bool> pdfNote(const fs::path& note, const OneNotePage& page, const std::vector<CachedPdf>& pdfs) {
  std::vector<const OneNotePicture*> prints;
  for (const auto& p : page.pictures)
    if (p.printout) prints.push_back(&p);
  if (prints.empty()) return false;
  // Page order is taken from height on the page. The stable sort keeps printouts with equal tops
  // in their original order.
  std::stable_sort(prints.begin(), prints.end(),
                   [](const OneNotePicture* a, const OneNotePicture* b) { return a->rect.top < b->rect.top; });
  // Height over width, compared below with the shapes of the PDF pages. A printout of zero width
  // gives infinity or NaN, which fails the comparison and so matches no page.
  std::vector<double> ratio;
  for (const auto* p : prints) ratio.push_back((p->rect.bottom - p->rect.top) / (p->rect.right - p->rect.left));

  // Looks for one run of neighbouring PDFs whose pages fit all printouts in order. With PDFs of 2,
  // 3 and 1 pages and 4 printouts, the run from the first fails as 3 exceeds the 2 left, while the
  // second and third add up to 4 and match if their ratios agree.
  int successes = 0;
  std::size_t from = 0, to = 0;
  for (std::size_t k = 0; k < pdfs.size(); ++k) {
    std::size_t j = 0;
    for (std::size_t m = k; m < pdfs.size(); ++m) {
      const auto& shapes = pdfs[m].shapes;
      // This check also keeps the subtraction from wrapping, as j never passes the number of
      // printouts.
      if (shapes.size() > prints.size() - j) break;
      bool all = true;
      // The tolerance is 3 percent of the PDF page's ratio: a shape of 1.40 accepts printouts from
      // 1.358 to 1.442.
      for (std::size_t n = 0; n < shapes.size() && all; ++n)
        all = std::abs(ratio[j + n] - shapes[n]) <= 0.03 * shapes[n];
      if (!all) break;
      j += shapes.size();
      if (j == prints.size()) {
        if (++successes > 1) return false;  // ambiguous
        from = k;
        to = m;
        break;
      }
    }
  }
  if (successes == 0) return false;

  const std::size_t np = prints.size();
  OneNotePage before, after;
  std::vector<OneNotePage> over(np), side(np);
  // Assigns an item by the height of its centre: more than 8 points above the first printout goes
  // before, more than 72 below the last goes after, and the rest goes to the nearest printout.
  // Inside a printout the gap is 0, and on a tie the earlier one wins.
  auto partFor = [&](const OneNoteRect& box) -> OneNotePage& {
    double cy = centreY(box);
    if (cy < prints.front()->rect.top - 8) return before;
    if (cy > prints.back()->rect.bottom + 72) return after;
    std::size_t best = 0;
    double bestGap = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < np; ++i) {
      const auto& r = prints[i]->rect;
      double gap = cy < r.top ? r.top - cy : cy > r.bottom ? cy - r.bottom : 0;
      if (gap < bestGap) {
        bestGap = gap;
        best = i;
      }
    }
    return over[best];
  };
  for (const auto& t : page.texts) partFor(t.rect).texts.push_back(t);
  for (const auto& p : page.pictures)
    if (!p.printout) partFor(p.rect).pictures.push_back(p);
  for (const auto& s : page.strokes) partFor(inkBounds(s)).strokes.push_back(s);

  for (std::size_t i = 0; i < np; ++i) {
    const auto& r = prints[i]->rect;
    // The printout will be scaled to 720 wide, so this is the point that lands 1184 units from its
    // left edge. For a left of 36 and a width of 540 the limit is 36 + 888 = 924.
    double limit = r.left + (r.right - r.left) * 1184.0 / 720.0;
    auto out = [&](const OneNoteRect& b) { return centreX(b) > r.right; };
    bool reaches = false;
    for (const auto& t : over[i].texts) reaches |= out(t.rect) && t.rect.right > limit;
    for (const auto& p : over[i].pictures) reaches |= out(p.rect) && p.rect.right > limit;
    for (const auto& s : over[i].strokes) reaches |= out(inkBounds(s)) && inkBounds(s).right > limit;
    // Notes in the margin stay on the PDF page as long as none passes the limit. Once one does,
    // everything centred right of the printout moves to a side page together, so margin notes are
    // not split up.
    if (!reaches) continue;
    auto move = [&](auto& from, auto& into, auto box) {
      std::erase_if(from, [&](const auto& item) {
        if (!out(box(item))) return false;
        into.push_back(item);
        return true;
      });
    };
    move(over[i].texts, side[i].texts, [](const OneNoteText& t) { return t.rect; });
    move(over[i].pictures, side[i].pictures, [](const OneNotePicture& p) { return p.rect; });
    move(over[i].strokes, side[i].strokes, [](const IsfStroke& s) { return inkBounds(s); });
  }

  std::vector<Built> built;
  if (auto r = notePage(built, note, before, page.titled ? "# " + page.title : ""); !r) return base::propagate(r);
  // Counts printouts across all PDFs of the run, so page n of a later PDF still finds its own
  // printout and notes.
  std::size_t w = 0;
  for (std::size_t m = from; m <= to; ++m) {
    std::string src = "source/" + notes::newId() + ".pdf";
    if (auto r = copyFile(pdfs[m].path, note / src); !r) return base::propagate(r);
    for (std::size_t n = 0; n < pdfs[m].shapes.size(); ++n, ++w) {
      const auto& r = prints[w]->rect;
      // Taking the printout's corner as origin and its width as 720 keeps notes over the same spot
      // of the PDF page. With a left of 36 and a width of 540, the scale is 1.333 and x = 306
      // lands at 360, the middle.
      auto doc = layOut(note, over[w], {r.left, r.top}, 720.0 / (r.right - r.left));
      if (!doc) return base::propagate(doc);
      built.push_back({PageEntry::pdfPage(src, static_cast<std::int64_t>(n)), std::move(*doc), std::nullopt});
      // A side page follows directly after the PDF page its notes came from.
      if (auto s = notePage(built, note, side[w]); !s) return base::propagate(s);
    }
  }
  if (auto r = notePage(built, note, after); !r) return base::propagate(r);

  std::vector<PageEntry> entries;
  for (const auto& b : built) entries.push_back(b.entry);
  if (auto r = writeManifest(note, entries, page.title); !r) return base::propagate(r);
  for (const auto& b : built) {
    auto files = notes::NoteFiles::of(note, b.entry);
    if (!files) return base::propagate(files);
    if (auto r = files->save(b.doc); !r) return base::propagate(r);
    if (b.text)
      if (auto r = files->saveText(*b.text); !r) return base::propagate(r);
  }
  return true;
}

}  // namespace

// Ink is stored in HIMETRIC and converted to points here, to compare with the other rectangles. A
// stroke without xs gives a default rectangle; otherwise ys must not be empty either.
OneNoteRect inkBounds(const IsfStroke& s) {
  if (s.xs.empty()) return {};
  auto [xl, xh] = std::minmax_element(s.xs.begin(), s.xs.end());
  auto [yl, yh] = std::minmax_element(s.ys.begin(), s.ys.end());
  return {*xl * kHimetricToPt, *yl * kHimetricToPt, *xh * kHimetricToPt, *yh * kHimetricToPt};
}

double rightOf(const OneNotePage& page) {
  double r = 0;
  for (const auto& t : page.texts) r = std::max(r, t.rect.right);
  for (const auto& p : page.pictures) r = std::max(r, p.rect.right);
  for (const auto& s : page.strokes)
    for (double x : s.xs) r = std::max(r, x * kHimetricToPt);
  return r;
}

// Content far wider than a page (a stroke scaled out of all proportion) shrinks the page no further
// than a fifth, so its text and pictures stay readable.
double fitScale(const OneNotePage& page, Point offset) {
  // Content narrower than 595.28 is not enlarged beyond 720 / 595.28, about 1.21. With offset 0
  // and a right edge of 864, the width is 900 and the scale 0.8.
  const double s = 720.0 / std::max(595.28, rightOf(page) - offset.x + 36);
  return std::isfinite(s) ? std::max(s, 0.2) : 0.2;
}

base::Result<Doc> layOut(const fs::path& note, const OneNotePage& page, Point offset, double s) {
  auto place = [&](double x, double y) { return Point{(x - offset.x) * s, (y - offset.y) * s}; };
  std::vector<notes::TextBox> boxes;
  for (const auto& t : page.texts) {
    Point p = place(t.rect.left, t.rect.top);
    // Rounded to a tenth: 12 points at scale 1.2 gives 13.248, stored as 13.2.
    double size = std::round(t.fontPt * s * 0.92 * 10) / 10;
    boxes.emplace_back(Point{p.x - 4, p.y - 4}, base::toUtf8(rich::toMarkdown(t.text)), size, 1.25, std::nullopt,
                       std::max(48.0, (t.rect.right - t.rect.left) * s), false);
  }
  std::vector<notes::Picture> pictures;
  for (const auto& pic : page.pictures) {
    std::string rel = "assets/" + notes::newId() + "." + pic.ext;
    std::string_view bytes(reinterpret_cast<const char*>(pic.bytes.data()), pic.bytes.size());
    // The image file is written before the document that refers to it, and a failed write abandons
    // the layout.
    if (auto r = base::SwapFile::write(note / rel, bytes); !r) return base::propagate(r);
    Point a = place(pic.rect.left, pic.rect.top), b = place(pic.rect.right, pic.rect.bottom);
    pictures.push_back({notes::newId(), rel,
                        {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)}});
  }
  std::vector<notes::Stroke> strokes;
  for (const auto& st : page.strokes) {
    // The mask keeps stray high bits of the colour out of the alpha byte, which is half for
    // highlighters and full for pens.
    notes::Argb argb = (st.highlighter ? 0x80000000u : 0xFF000000u) | (st.colour & 0xFFFFFFu);
    notes::Stroke out(argb);
    for (std::size_t i = 0; i < st.xs.size(); ++i) {
      out.points.push_back(place(st.xs[i] * kHimetricToPt, st.ys[i] * kHimetricToPt));
      // Pressure 0 gives 0.6 of the width, 0.5 the full width and 1 gives 1.4. Highlighters ignore
      // it. When present, pressures needs a value for each point.
      double f = st.highlighter || !st.pressures ? 1.0 : (*st.pressures)[i] * 0.8 + 0.6;
      out.widths.push_back(std::max(0.3, st.width * kHimetricToPt * s * f));
    }
    strokes.push_back(std::move(out));
  }
  auto list = [](auto v) { return Doc::listOf(std::move(v)); };
  return Doc(list(std::move(strokes)), list(std::move(boxes)), list(std::vector<notes::PdfHighlight>{}),
             list(std::vector<notes::Stroke>{}), list(std::move(pictures)));
}

// Keeps the order of the attachments, which the matching of printouts relies on. Entries without a
// cached file, a PDF header or readable pages are left out, so their problems stay counted.
std::vector<CachedPdf> cachedPdfs(const OneNotePage& page, const PdfShapes& shapes) {
  std::vector<CachedPdf> out;
  for (const auto& a : page.attachments) {
    if (!a.cache) continue;
    fs::path p(*a.cache);
    if (!startsAsPdf(p) || !shapes) continue;
    auto s = shapes(p);
    if (!s || s->empty()) continue;
    out.push_back({trimmed(a.name), p, std::move(*s)});
  }
  return out;
}

base::Result<fs::path> writeOneNotePage(const NoteShelf& shelf, const fs::path& folder,
                                        OneNotePage& page, const PdfShapes& shapes) {
  auto note = shelf.createNote(page.title, folder);
  if (!note) return base::propagate(note);
  auto pdfs = cachedPdfs(page, shapes);
  saveAttachments(*note, page, pdfs);
  auto asPdf = pdfNote(*note, page, pdfs);
  if (!asPdf) return base::propagate(asPdf);
  // True means the PDF route has written everything. False means it wrote nothing, so the flow
  // page below starts clean; an error ends the call rather than falling back.
  if (*asPdf) return *note;

  PageEntry entry;
  entry.id = "p1";
  entry.kind = notes::PageKind::flow;
  entry.md = "note.md";
  entry.ink = "note.ink.json";
  if (auto r = writeManifest(*note, {entry}, page.title); !r) return base::propagate(r);
  auto doc = layOut(*note, page, {0, 0}, fitScale(page, {0, 0}));
  if (!doc) return base::propagate(doc);
  auto files = notes::NoteFiles::of(*note, entry);
  if (!files) return base::propagate(files);
  if (auto r = files->save(*doc); !r) return base::propagate(r);
  if (auto r = files->saveText(page.titled ? "# " + page.title : ""); !r) return base::propagate(r);
  return *note;
}

}  // namespace vellumor::onenote
