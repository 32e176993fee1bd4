/*
 * Lays out rich text as positioned pieces and writes text boxes into a PDF as free text
 * annotations. layoutRuns does the placing and also serves the page export; boxSpec turns its
 * result into an annotation's strings and drawing operators. boxesAndMargins is the entry for
 * saving: it picks the pages that need work, asks the PDF worker for their geometry, builds the
 * specs and waits while writeBoxes applies them on the worker. Layout is in page units with y
 * growing downward, and a PageFrame converts to PDF coordinates when a spec is built.
 */
#include "free_text.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <stdexcept>

#include "pdf_bridge.h"
#include "rich/edit.h"
#include "rich/markdown.h"
#include "text_box_layout.h"
#include "toolkit/text.h"

namespace vellumor::notes {

namespace {

std::string utf8Of(std::u16string_view s) { return toolkit::toUtf8(s); }

// Latin-1 text (one byte per character, as the content streams hold it) as UTF-16.
std::u16string widenLatin1(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  // The unsigned type matters: where char is signed, byte 0xE9 would otherwise become 0xFFE9 and
  // not U+00E9.
  for (unsigned char c : s) out.push_back(c);
  return out;
}

std::string rgbText(Argb c) {
  // Gives the three operands of the rg and RG operators, scaled from 0-255 to 0-1. Alpha is
  // dropped, so 0xFFFF0000 and 0x80FF0000 give the same red.
  return n(((c >> 16) & 0xFF) / 255.0) + " " + n(((c >> 8) & 0xFF) / 255.0) + " " + n((c & 0xFF) / 255.0);
}

// Unset fields of `over` take the values of `base`.
rich::TextStyle merged(const rich::TextStyle& base, const rich::TextStyle& over) {
  rich::TextStyle s = base;
  if (over.fontFamily) s.fontFamily = over.fontFamily;
  if (!over.fontFamilyFallback.empty()) s.fontFamilyFallback = over.fontFamilyFallback;
  if (over.fontSize) s.fontSize = over.fontSize;
  if (over.height) s.height = over.height;
  if (over.leadingDistribution) s.leadingDistribution = over.leadingDistribution;
  if (over.fontWeight) s.fontWeight = over.fontWeight;
  if (over.fontVariations) s.fontVariations = over.fontVariations;
  // Tests whether the field is set, not its value, so an explicit false turns off the base's
  // italic.
  if (over.italic) s.italic = over.italic;
  if (over.color) s.color = over.color;
  if (over.background) s.background = over.background;
  // A decoration replaces the base's flags and is not combined with them: a run with just a
  // line-through loses an underline set in the base.
  if (over.decoration) s.decoration = over.decoration;
  if (over.decorationColor) s.decorationColor = over.decorationColor;
  return s;
}

// The fallbacks for size and colour equal the body text's values in bodyStyle.
double sizeOf(const rich::TextStyle& s) { return s.fontSize.value_or(17); }
Argb colorOf(const rich::TextStyle& s) { return s.color ? s.color->argb : 0xFF111111u; }

int weightOf(const rich::TextStyle& s) {
  // The wght axis wins over fontWeight when both are set, and 400 is used when neither is.
  if (s.fontVariations)
    for (const auto& v : *s.fontVariations)
      if (v.axis == "wght") return static_cast<int>(std::lround(v.value));
  return s.fontWeight.value_or(400);
}

toolkit::TextStyle toolkitStyle(const rich::TextStyle& s) {
  toolkit::TextStyle t;
  if (s.fontFamily) t.family = utf8Of(*s.fontFamily);
  t.size = sizeOf(s);
  t.lineHeight = s.height.value_or(0);
  t.weight = weightOf(s);
  t.italic = s.italic.value_or(false);
  t.color = toolkit::Color(colorOf(s));
  t.underline = (s.decoration & rich::kUnderline) != 0;
  t.strike = (s.decoration & rich::kLineThrough) != 0;
  if (s.background) t.background = toolkit::Color(s.background->argb);
  return t;
}

rich::PlaceholderDimensions dimensionsOf(const rich::FormulaPlaceholder& f, const rich::FormulaDimensions& d) {
  // Asked twice per formula, once to reserve its room and once to find its baseline, so the
  // function has to answer both calls alike.
  if (d) return d(f.latex, f.fontSize);
  // Without a measuring function a formula is a square of its font size with the baseline at 0.8
  // of the height: size 20 gives 20 x 20 and a baseline 16 from the top.
  return {f.fontSize, f.fontSize, f.fontSize * 0.8};
}

Rect shifted(const toolkit::Rect& r, Point o) {
  return {r.left() + o.x, r.top() + o.y, r.right() + o.x, r.bottom() + o.y};
}

bool isBlank(char16_t c) {
  // No-break spaces count as blank too. This test splits text already laid out into words, so it
  // has no effect on where lines wrap.
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v' || c == 0xA0 ||
         c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// Same rounding as sideRoomFor, so saved and exported pages widen alike: an overflow of 30 gives
// 58 / 40, rounded up to 2, and so 80.
double ceilMargin(double overflow) { return overflow > 0 ? std::ceil((overflow + 28) / 40) * 40 : 0; }

}  // namespace

// Doc::left() is 0 or negative, so its negation is the overflow past the left edge.
double leftMargin(double docLeft) { return ceilMargin(-docLeft); }
double rightMargin(double docRight) { return ceilMargin(docRight - 720); }

std::string winAnsi(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    // Brackets and backslashes have a meaning inside a PDF string, so they are escaped; a bare
    // closing bracket would end the string early.
    if (c == u'(' || c == u')' || c == u'\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c >= 32 && c <= 255) {
      // One byte per character and not UTF-8, which is why the finished operators go through
      // widenLatin1 later. Characters outside 32 to 255 become a question mark.
      out.push_back(static_cast<char>(static_cast<unsigned char>(c)));
    } else {
      out.push_back('?');
    }
  }
  return out;
}

std::string two(int value) {
  std::string s = std::to_string(value);
  // Pads to two digits, 5 to 05, and leaves longer numbers as they are.
  return s.size() < 2 ? std::string(2 - s.size(), '0') + s : s;
}

std::string pdfDate(std::chrono::system_clock::time_point time) {
  const std::time_t t = std::chrono::system_clock::to_time_t(time);
  std::tm tm{};
  // Converts to UTC, which the fixed +00'00' offset in the text depends on. The result goes into a
  // local tm and not the static one that gmtime shares between callers.
  gmtime_r(&t, &tm);
  return pdfDate(tm);
}

std::string pdfDate(const std::tm& tm) {
  // tm_year counts from 1900 and tm_mon from 0, so tm_year 100 with tm_mon 0 begins the text with
  // D:200001.
  std::string year = std::to_string(tm.tm_year + 1900);
  if (year.size() < 4) year = std::string(4 - year.size(), '0') + year;
  return "D:" + year + two(tm.tm_mon + 1) + two(tm.tm_mday) + two(tm.tm_hour) + two(tm.tm_min) +
         two(tm.tm_sec) + "+00'00'";
}

// The base style for a box's text in both the page export and the annotations, so the two are laid
// out with the same size and line height.
rich::TextStyle richBoxStyle(const TextBox& box) {
  rich::TextStyle s;
  s.fontFamily = u"Nunito";
  s.fontSize = box.size();
  s.height = box.lineHeight();
  s.fontWeight = 400;
  s.fontVariations = std::vector<rich::FontVariation>{{"wght", 400}};
  s.italic = false;
  s.color = rich::Color{TextBox::kColor};
  return s;
}

// Lays all spans out as one text, then walks them again and asks the layout where each landed.
// Results are appended to layout, shifted by origin, so several texts can share one layout.
void layoutRuns(ExportLayout& layout, const rich::TextStyle& base, const std::vector<rich::Span>& spans,
                Point origin, double width, bool body, const rich::FormulaDimensions& dimensions) {
  // Each span's full style, and the toolkit spans laid out as one text.
  std::vector<rich::TextStyle> styles;
  std::vector<toolkit::TextSpan> laid;
  styles.reserve(spans.size());
  laid.reserve(spans.size());
  for (const rich::Span& span : spans) {
    if (const auto* run = std::get_if<rich::TextRun>(&span)) {
      styles.push_back(merged(base, run->style));
      laid.emplace_back(run->text, toolkitStyle(styles.back()));
    } else {
      const auto& f = std::get<rich::FormulaPlaceholder>(span);
      // A formula gets an entry as well, so that styles[i] keeps belonging to spans[i].
      styles.push_back(base);
      const rich::PlaceholderDimensions d = dimensionsOf(f, dimensions);
      // The formula's line as on screen: the placeholder carries the formula's own size.
      toolkit::TextStyle st = toolkitStyle(base);
      st.size = f.fontSize;
      laid.push_back(toolkit::TextSpan::inlineBox({d.width, d.height}, d.baselineOffset, st));
    }
  }
  toolkit::ParagraphStyle para;
  para.maxWidth = width;
  const toolkit::TextLayout text(std::move(laid), para);
  const std::vector<toolkit::LineMetrics> lines = text.lines();

  if (body) {
    layout.bodyHeight = text.height();
    for (const auto& line : lines) {
      // Baseline plus descent is the line's bottom, so each break lies 2 units below a line. For
      // top 0, height 26, baseline 19 and origin.y 40 the break is at 68.
      const double descent = line.top + line.height - line.baseline;
      layout.breaks.push_back(line.baseline + origin.y + descent + 2);
    }
  }
  // Finds the line whose baseline lies within the rectangle, with half a unit of tolerance for
  // rounding, and falls back to the rectangle's bottom. The result is still relative to the text,
  // so callers add origin.y.
  auto baselineOf = [&](const toolkit::Rect& r) {
    for (const auto& line : lines)
      if (line.baseline > r.top() - 0.5 && line.baseline <= r.bottom() + 0.5) return line.baseline;
    return r.bottom();
  };

  // Each formula keeps its measured box on its baseline, never its line's height.
  const std::vector<toolkit::Rect> places = text.placeholderRects();
  std::size_t place = 0;
  int j = 0;
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const rich::TextStyle& style = styles[i];
    if (const auto* f = std::get_if<rich::FormulaPlaceholder>(&spans[i])) {
      if (place < places.size()) {
        const toolkit::Rect& box = places[place];
        const rich::PlaceholderDimensions d = dimensionsOf(*f, dimensions);
        layout.formulas.push_back(
            {shifted(box, origin), box.y + d.baselineOffset + origin.y, f->latex, f->fontSize, f->color.argb});
      }
      // Counted even when no rectangle came back, so that later formulas keep matching their own.
      ++place;
      // An inline box takes up one character position in the laid-out text, and the offsets of the
      // runs after it depend on this.
      j += 1;
      continue;
    }
    const auto& run = std::get<rich::TextRun>(spans[i]);
    const int length = static_cast<int>(run.text.size());
    const int start = j;
    j += length;
    const double size = sizeOf(style);
    const Argb color = colorOf(style);
    // Tested after j has moved on, since a run that is not drawn still takes up its characters in
    // the layout.
    if (length == 0 || size < 1 || (color >> 24) == 0) continue;
    const auto boxes = text.selectionRects(start, start + length);
    if (boxes.empty()) continue;
    const std::string family = style.fontFamily ? utf8Of(*style.fontFamily) : std::string();
    // The task box glyphs are recognised by their font family and recorded as squares, not words.
    // The square is centred on the glyph's rectangle with 0.78 of the font size as its side: size
    // 20 gives 15.6, or 7.8 either way from the centre.
    if (family.rfind("Phosphor", 0) == 0) {
      const Rect b = shifted(boxes[0], origin);
      const double side = size * 0.78, cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
      layout.taskBoxes.push_back({{cx - side / 2, cy - side / 2, cx + side / 2, cy + side / 2},
                                  family == "PhosphorFill", color});
      continue;
    }
    // A run that wraps has one rectangle per line, and each gets its own fill.
    if (style.background && (style.background->argb >> 24) > 0)
      for (const auto& b : boxes) layout.fills.push_back({shifted(b, origin), style.background->argb});
    if (style.decoration & (rich::kUnderline | rich::kLineThrough)) {
      // The floor of 0.7 keeps lines visible under small text: size 10 would give 0.6 and gets
      // 0.7, size 20 gives 1.2.
      const double thickness = std::max(size * 0.06, 0.7);
      const Argb dc = style.decorationColor ? style.decorationColor->argb : color;
      for (const auto& b : boxes) {
        const double base = baselineOf(b);
        const double l = b.left() + origin.x, r = b.right() + origin.x;
        // y grows downward, so the underline is added to the baseline and the line-through
        // subtracted. At size 20 they lie 2.4 below and 6 above it. A run can have both.
        if (style.decoration & rich::kUnderline) {
          const double y = base + origin.y + size * 0.12;
          layout.decorations.push_back({{l, y}, {r, y}, dc, thickness});
        }
        if (style.decoration & rich::kLineThrough) {
          const double y = base + origin.y - size * 0.3;
          layout.decorations.push_back({{l, y}, {r, y}, dc, thickness});
        }
      }
    }
    const bool bold = weightOf(style) > 699;
    const bool italic = style.italic.value_or(false);
    const bool mono = family == "Consolas";
    // Words are recorded one by one with their own x, so a difference in glyph widths between
    // layout and PDF font cannot add up along a line. k and w0 count within the run, a and e
    // within the whole text: with start = 5, "ab  cd" gives the ranges 5 to 7 and 9 to 11.
    std::size_t k = 0;
    while (k < run.text.size()) {
      while (k < run.text.size() && isBlank(run.text[k])) ++k;
      const std::size_t w0 = k;
      while (k < run.text.size() && !isBlank(run.text[k])) ++k;
      // Nothing but blanks was left in the run.
      if (k == w0) break;
      const int a = start + static_cast<int>(w0), e = start + static_cast<int>(k);
      const auto wordBoxes = text.selectionRects(a, e);
      if (wordBoxes.size() == 1) {
        layout.words.push_back({run.text.substr(w0, k - w0), wordBoxes[0].left() + origin.x,
                                baselineOf(wordBoxes[0]) + origin.y, size, color, bold, italic, mono});
        continue;
      }
      // A word broken across lines has several rectangles, so its characters are placed
      // separately, each on its own line. Characters without a rectangle are left out.
      for (int c = a; c < e; ++c) {
        const auto one = text.selectionRects(c, c + 1);
        if (one.empty()) continue;
        layout.words.push_back({std::u16string(1, run.text[static_cast<std::size_t>(c - start)]),
                                one[0].left() + origin.x, baselineOf(one[0]) + origin.y, size, color, bold,
                                italic, mono});
      }
    }
  }
}

BoxSpec boxSpec(const TextBox& box, const PageFrame& f, std::chrono::system_clock::time_point now,
                const rich::FormulaDimensions& dimensions) {
  const double scale = f.scale();
  const Rect r = box.rect();
  const Rect inner{r.left + TextBox::kInset, r.top + TextBox::kInset, r.right - TextBox::kInset,
                   r.bottom - TextBox::kInset};
  BoxSpec spec;
  // The order is left, bottom, right, top as PDF wants it. The inset is taken off first, so the
  // annotation encloses the text area and not the whole box.
  spec.rect = {f.x(inner.left), f.y(inner.bottom), f.x(inner.right), f.y(inner.top)};

  const std::u16string stored = toolkit::toUtf16(box.text());
  const std::string date = pdfDate(now);
  const std::string size = n(box.size() * scale);
  spec.strings = {
      {"Contents", utf8Of(rich::plainText(rich::parseMarkdown(stored)))},
      {"VellumorText", box.text()},
      {"DA", "0 0 0 rg /Helv " + size + " Tf"},
      {"Subj", "Typewriter"},
      {"DS", "font-family:Helvetica;font-size:" + size + "pt;color:#000000;"},
      {"T", std::string(kOwnAuthor)},
      {"NM", box.id()},
      {"CreationDate", date},
      {"M", date},
  };

  const rich::TextStyle base = richBoxStyle(box);
  const auto spans = rich::markdownSpans(stored, base, rich::MdTheme{});
  ExportLayout layout;
  // Uses the same origin and width as layoutForPdf does for boxes, and false so that no page
  // breaks are recorded.
  layoutRuns(layout, base, spans, {box.position().x + TextBox::kInset, box.position().y + TextBox::kInset},
             box.fixedWidth() ? *box.fixedWidth() : box.autoWidth(), false, dimensions);

  // The operators are enclosed in q and Q so that colours and line widths do not leak out. Later
  // operators paint over earlier ones: backgrounds first, then words, then lines.
  std::string ops = "q ";
  for (const ExportFill& fill : layout.fills)
    ops += rgbText(fill.color) + " rg " + n(f.x(fill.rect.left)) + " " + n(f.y(fill.rect.bottom)) + " " +
           n(fill.rect.width() * scale) + " " + n(fill.rect.height() * scale) + " re f ";
  for (const ExportWord& w : layout.words) {
    // Mono is tested first, so monospaced text uses F5 even when it is bold or italic.
    const char* font = w.mono ? "F5" : w.bold && w.italic ? "F4" : w.bold ? "F2" : w.italic ? "F3" : "F1";
    // The matrix 1 0 0 1 x y places each word absolutely, independent of the one before it.
    ops += std::string("BT /") + font + " " + n(w.size * scale) + " Tf " + rgbText(w.color) + " rg 1 0 0 1 " +
           n(f.x(w.x)) + " " + n(f.y(w.baseline)) + " Tm (" + winAnsi(w.text) + ") Tj ET ";
  }
  for (const ExportDecoration& d : layout.decorations)
    ops += rgbText(d.color) + " RG " + n(d.thickness * scale) + " w " + n(f.x(d.from.x)) + " " + n(f.y(d.from.y)) +
           " m " + n(f.x(d.to.x)) + " " + n(f.y(d.to.y)) + " l S ";
  ops += "Q";
  spec.ops = ops;
  return spec;
}

// Runs on the PDF worker, which owns the session. Pages are handled one at a time, and the first
// refused step throws and ends the job.
void writeBoxes(pdf::Session& session, const BoxesRequest& request) {
  pdf::WorkerDocument& doc = documentOf(session, request.handle);
  for (const BoxPage& entry : request.pages) {
    forEachPageToWrite(doc, {entry.index}, [&](pdf::Page& page, int) {
      // A text box the PDF did not take must fail the save, never pass for saved.
      auto need = [](bool ok) {
        if (!ok) throw std::runtime_error("The PDF did not take a text box, so the note was not saved.");
      };
      const auto turn = upright(page);
      if (entry.newBox) {
        const auto& b = *entry.newBox;
        const pdf::Rect r{static_cast<float>(b[0]), static_cast<float>(b[1]), static_cast<float>(b[2]),
                          static_cast<float>(b[3])};
        // Both boxes are set because a page is shown through its crop box, which is limited to the
        // media box; widening just one would not reveal the margin.
        need(page.setMediaBox(r).has_value() && page.setCropBox(r).has_value());
      }
      for (const BoxSpec& spec : entry.specs) {
        auto created = page.createAnnot(pdf::AnnotSubtype::FreeText);
        need(created.has_value());
        pdf::Annotation& annot = *created;
        need(annot.setRect({static_cast<float>(spec.rect[0]), static_cast<float>(spec.rect[1]),
                            static_cast<float>(spec.rect[2]), static_cast<float>(spec.rect[3])}));
        for (const auto& [key, value] : spec.strings) need(annot.setStringValue(key, wide(value)));
        need(annot.setFlags(4));
        // The operators hold raw bytes, which need not be valid UTF-8, so they are widened byte by
        // byte and do not go through the conversion used for the strings above.
        need(annot.setAppearance(widenLatin1(spec.ops)));
        // Applied last, once the rectangle and the appearance it has to turn are in place.
        if (turn) need(annot.transform(*turn));
      }
    });
  }
}

std::future<void> writeBoxesOn(pdf::Worker& worker, int handle, std::vector<BoxPage> pages) {
  // The pages are moved into the request, so the job owns its data and does not refer back to the
  // caller's.
  return onPdfWorker(worker, "_writeBoxesOn", &writeBoxes, BoxesRequest{handle, std::move(pages)});
}

// Returns the rectangle and operators of each box written, and records in earlier the page boxes
// from before a widening. Blocks on the worker twice, so it must not run on the worker's own
// thread.
std::vector<FreeTextAppearance> boxesAndMargins(pdf::Worker& worker, int handle,
                                                const std::vector<std::pair<int, Doc>>& pages,
                                                std::map<int, EarlierBox>& earlier,
                                                const rich::FormulaDimensions& dimensions) {
  std::vector<FreeTextAppearance> pending;
  // Pointers into pages, which is not changed here, so they stay valid and no Doc is copied.
  std::vector<const std::pair<int, Doc>*> selected;
  std::vector<int> indices;
  for (const auto& page : pages) {
    const Doc& d = page.second;
    // A page without text boxes is still needed when ink or pictures reach outside 0 to 720,
    // because it has to be widened.
    if (!d.texts().empty() || d.right() > 720 || d.left() < 0) {
      selected.push_back(&page);
      indices.push_back(page.first);
    }
  }
  if (selected.empty()) return pending;
  const auto geometry = pageGeometryOn(worker, handle, indices).get();
  std::vector<BoxPage> entries;
  for (const auto* page : selected) {
    auto g = geometry.find(page->first);
    // A page the worker reported no geometry for is skipped, as its boxes could not be placed.
    if (g == geometry.end()) continue;
    const PageGeometry& geo = g->second;
    const PageFrame frame{geo.box[0], geo.box[1], geo.box[2], geo.box[3]};
    const Doc& d = page->second;
    const double lm = leftMargin(d.left()), rm = rightMargin(d.right());
    BoxPage entry;
    entry.index = page->first;
    if (lm + rm > 0 && !geo.rotated) {
      const double scale = frame.scale();
      // Only the outer edges move, so the existing content keeps its coordinates. With a scale of
      // 0.8, a left margin of 40 moves the left edge out by 32. The frame above still describes
      // the original box, which is what the text boxes are placed against.
      entry.newBox = Box{geo.box[0] - lm * scale, geo.box[1], geo.box[2] + rm * scale, geo.box[3]};
      if (geo.media) earlier[page->first] = EarlierBox{geo.crop, *geo.media};
    }
    for (const TextBox& box : d.texts()) {
      BoxSpec spec = boxSpec(box, frame, std::chrono::system_clock::now(), dimensions);
      // Has to come before the move on the next line, which empties spec.
      pending.push_back({spec.rect, spec.ops});
      entry.specs.push_back(std::move(spec));
    }
    entries.push_back(std::move(entry));
  }
  // Waits for the write to end, so the appearances are returned only after the worker has finished
  // with the pages.
  writeBoxesOn(worker, handle, std::move(entries)).get();
  return pending;
}

}  // namespace vellumor::notes
