/*
 * Turns the text and links that a PDF page carries into something a pointer can pick, select and
 * copy. The constructor fills the text and its boxes together or leaves them all empty, so the
 * same index reads a character and its rectangle. A press goes through charAt to an index,
 * wordAround widens that to a word or line, and select stores it; growWord needs the anchor that
 * selectWord leaves. Word ends are inclusive, while stored ranges stop one past the last
 * character.
 */
#include "editor/pdf_text.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "editor/editor_state.h"
#include "editor/pdf_highlight.h"

namespace vellumor::editor {

// PDF heights count up from the bottom edge, page units count down from the top, so y is flipped
// as well as scaled. With a PDF height of 800 shown as 1600 units, top 720 and bottom 700 become
// 160 and 200. Swapped corners are sorted first.
toolkit::Rect pdfRectToPage(double left, double bottom, double right, double top, double pdfPageHeight,
                            double pageHeightUnits) {
  // Written as a negated test so that NaN is turned away along with zero and negative heights,
  // before the division.
  if (!(pdfPageHeight > 0)) return {};
  const double s = pageHeightUnits / pdfPageHeight;
  const double l = std::min(left, right), r = std::max(left, right);
  const double t = std::max(top, bottom), b = std::min(top, bottom);
  return toolkit::Rect::fromLTRB(l * s, (pdfPageHeight - t) * s, r * s, (pdfPageHeight - b) * s);
}

PdfTextLayer::PdfTextLayer(std::u16string text, std::vector<toolkit::Rect> chars, std::vector<PdfLinkEntry> links,
                           double pageHeight, std::vector<toolkit::Rect> glyphs)
    : links_(std::move(links)) {
  // One rectangle per character: extra ones are cut, missing ones have no area.
  chars.resize(text.size());
  if (glyphs.empty()) glyphs = chars;
  glyphs.resize(text.size());
  // The line boxes of a script with tall ascents and descents can be taller than the test
  // allows for; the glyphs' own boxes are what it measures.
  if (pdfTextUsable(text, glyphs, pageHeight)) {
    // If the test fails, text and boxes stay empty and no character can be hit, but the links
    // still work.
    text_ = std::move(text);
    chars_ = std::move(chars);
    glyphs_ = std::move(glyphs);
  }
}

namespace {
bool holds(const toolkit::Rect& r, toolkit::Point p) {
  // Right and bottom edges are excluded, so a point on the border of two touching boxes belongs to
  // just one.
  return r.left() <= p.x && p.x < r.right() && r.top() <= p.y && p.y < r.bottom();
}
}  // namespace

std::optional<std::int64_t> PdfTextLayer::charAt(toolkit::Point p, double slop) const {
  std::optional<std::int64_t> best;
  double bestScore = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < chars_.size(); ++i) {
    const toolkit::Rect& r = chars_[i];
    if (!(r.width > 0) || !(r.height > 0)) continue;
    // A direct hit wins at once, even over a near miss found earlier; the score only ranks boxes
    // reached through the slop.
    if (holds(r, p)) return static_cast<std::int64_t>(i);
    const toolkit::Rect grown{r.x - slop, r.y - slop, r.width + 2 * slop, r.height + 2 * slop};
    if (!holds(grown, p)) continue;
    const double score = std::hypot(p.x - (r.x + r.width / 2), p.y - (r.y + r.height / 2));
    if (score < bestScore) {
      bestScore = score;
      best = static_cast<std::int64_t>(i);
    }
  }
  return best;
}

// Returns inclusive ends. In "ab cd" index 3 gives {3, 4}; with three taps only line breaks stop
// it, giving {0, 4}. Empty text gives {0, -1}.
std::pair<std::int64_t, std::int64_t> PdfTextLayer::wordAround(std::int64_t i, int taps) const {
  const auto n = static_cast<std::int64_t>(text_.size());
  if (n == 0) return {0, -1};
  i = std::clamp<std::int64_t>(i, 0, n - 1);
  auto belongs = [&](std::int64_t k) { return taps < 3 ? !isTrimSpace(text_[k]) : text_[k] != u'\n'; };
  std::int64_t s = i, e = i;
  while (s > 0 && belongs(s - 1)) --s;
  while (e < n - 1 && belongs(e + 1)) ++e;
  return {s, e};
}

const PdfLinkEntry* PdfTextLayer::linkAt(toolkit::Point p) const {
  for (const PdfLinkEntry& l : links_)
    if (holds(l.rect, p)) return &l;
  return nullptr;
}

std::u16string PdfTextLayer::copyText(const PdfTextRange& r) const {
  const auto n = static_cast<std::int64_t>(text_.size());
  // The end is clamped to no less than the start, so a reversed range copies nothing.
  std::int64_t s = std::clamp<std::int64_t>(r.start, 0, n), e = std::clamp<std::int64_t>(r.end, s, n);
  while (s < e && isTrimSpace(text_[s])) ++s;
  while (e > s && isTrimSpace(text_[e - 1])) --e;
  return text_.substr(s, e - s);
}

std::vector<toolkit::Rect> PdfTextLayer::rangeRects(std::int64_t from, std::int64_t to) const {
  std::vector<toolkit::Rect> out;
  const auto n = static_cast<std::int64_t>(chars_.size());
  for (std::int64_t i = std::max<std::int64_t>(from, 0); i < std::min(to, n); ++i) {
    const toolkit::Rect& r = chars_[i];
    if (!(r.width > 0) || !(r.height > 0)) continue;
    if (!out.empty()) {
      toolkit::Rect& last = out.back();
      // Same line: the vertical extents overlap by half the smaller height and it moves right.
      const double overlap = std::min(last.bottom(), r.bottom()) - std::max(last.top(), r.top());
      // Boxes 10 and 12 high must share at least 5 to be joined; a jump back left of the run's
      // start begins a new rectangle.
      if (overlap >= 0.5 * std::min(last.height, r.height) && r.x >= last.x - 1) {
        last = toolkit::Rect::fromLTRB(std::min(last.left(), r.left()), std::min(last.top(), r.top()),
                                       std::max(last.right(), r.right()), std::max(last.bottom(), r.bottom()));
        continue;
      }
    }
    out.push_back(r);
  }
  return out;
}

void PdfTextLayer::select(std::int64_t a, std::int64_t b) {
  // Takes inclusive ends in either order: 7 and 3 are stored as 3 to 8.
  selection_ = PdfTextRange{std::min(a, b), std::max(a, b) + 1};
}

bool PdfTextLayer::selectWord(toolkit::Point p, int taps) {
  const auto c = charAt(p, 10);
  if (!c) return false;
  const auto [s, e] = wordAround(*c, taps);
  anchor_ = Anchor{s, e, taps};
  select(s, e);
  return true;
}

bool PdfTextLayer::growWord(toolkit::Point p) {
  if (!anchor_) return false;
  const auto c = charAt(p, 40);
  if (!c) return false;
  const auto [s, e] = wordAround(*c, anchor_->taps);
  // The union starts from the anchor, not the current selection, so dragging back shrinks it again
  // while the first word stays selected.
  select(std::min(anchor_->start, s), std::max(anchor_->end, e));
  return true;
}

void PdfTextLayer::clearSelection() {
  selection_.reset();
  anchor_.reset();
}

bool openableLink(std::string_view uri) {
  const auto colon = uri.find(':');
  if (colon == std::string_view::npos) return false;
  std::string scheme(uri.substr(0, colon));
  for (char& c : scheme) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (scheme != "http" && scheme != "https" && scheme != "mailto") return false;
  // Nothing that a desktop program could read as an option or a second argument.
  for (char c : uri)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
  if (scheme == "mailto") return uri.size() > colon + 1;
  return uri.substr(colon + 1, 2) == "//" && uri.size() > colon + 3;
}

}  // namespace vellumor::editor
