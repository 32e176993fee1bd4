#include "editor/ink_painter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstddef>
#include <memory>
#include <new>
#include <set>
#include <string>

#include "editor/page_tools.h"
#include "rich/display.h"
#include "rich/markdown.h"
#include "rich/spans.h"

namespace vellumor::editor {
namespace {

TEST(CharRects, MergeRunsOnALine) {
  using R = notes::Rect;
  // Two characters at the end of one line, two at the start of the next.
  const std::vector<R> lines{{100, 10, 108, 20}, {108, 10, 116, 20}, {10, 30, 18, 40}, {18, 30, 26, 40}};
  EXPECT_EQ(charRects(lines, 0, 4), (std::vector<R>{{100, 10, 116, 20}, {10, 30, 26, 40}}));
  // A zero-width character inside a word is skipped without breaking the run.
  const std::vector<R> zero{{10, 10, 18, 20}, {18, 10, 18, 20}, {18, 10, 26, 20}};
  EXPECT_EQ(charRects(zero, 0, 3), (std::vector<R>{{10, 10, 26, 20}}));
  // Starting 3 units left of the run starts a new one on the same line.
  const std::vector<R> back{{10, 10, 18, 20}, {7, 10, 9, 20}};
  EXPECT_EQ(charRects(back, 0, 2).size(), 2u);
  EXPECT_EQ(charRects(back, 0, 99).size(), 2u);  // an end past the last character is cut
  EXPECT_TRUE(charRects({}, 0, 5).empty());
}

TEST(InkCache, AStrokeListIsRecordedOnceAndDrawn) {
  notes::Stroke s(0xFF0000FFu);
  s.points = {{10, 10}, {40, 10}};
  s.widths = {6, 6};
  const auto strokes = notes::Doc::listOf(std::vector<notes::Stroke>{s});
  toolkit::Image img = toolkit::Image::create(60, 30);
  InkCache cache;
  {
    auto c = toolkit::Canvas::forImage(img);
    cache.paint(*c, strokes);
    cache.paint(*c, strokes);
  }
  EXPECT_EQ(img.pixel(25, 10).argb, 0xFF0000FFu);
  EXPECT_EQ(img.pixel(25, 25).alpha(), 0);
}

// A stroke list freed after painting and a new one built in the very same storage: the cache
// must draw the new list, not replay the picture of the old one.
TEST(InkCache, ANewListAtAFreedListsAddressIsDrawnAfresh) {
  alignas(notes::StrokeList) std::byte storage[sizeof(notes::StrokeList)];
  auto at = [&storage](notes::Stroke s) {
    const auto* list = new (storage) notes::StrokeList{std::move(s)};
    return std::shared_ptr<const notes::StrokeList>(list, [](const notes::StrokeList* l) { l->~StrokeList(); });
  };
  auto line = [](std::uint32_t argb, double y) {
    notes::Stroke s(argb);
    s.points = {{10, y}, {40, y}};
    s.widths = {6, 6};
    return s;
  };
  InkCache cache;
  auto paint = [&cache](const std::shared_ptr<const notes::StrokeList>& list) {
    toolkit::Image img = toolkit::Image::create(60, 40);
    auto c = toolkit::Canvas::forImage(img);
    cache.paint(*c, list);
    return img;
  };
  auto blue = at(line(0xFF0000FFu, 10));
  toolkit::Image first = paint(blue);
  EXPECT_EQ(first.pixel(25, 10).argb, 0xFF0000FFu);
  blue.reset();
  auto red = at(line(0xFFFF0000u, 30));
  ASSERT_EQ(static_cast<const void*>(red.get()), static_cast<const void*>(storage));
  toolkit::Image second = paint(red);
  EXPECT_EQ(second.pixel(25, 30).argb, 0xFFFF0000u);
  EXPECT_EQ(second.pixel(25, 10).alpha(), 0);
}

// The same stroke (same id and points) with other widths, as when widths are snapped to their
// mean: each version must be outlined from its own widths, also after the other was drawn.
TEST(InkCache, AStrokeWhoseWidthsChangeIsOutlinedAnew) {
  notes::Stroke thin(0xFF00AA00u);
  thin.points = {{10, 20}, {25, 20}, {40, 20}};
  thin.widths = {2, 2, 2};
  notes::Stroke wide = thin;
  wide.widths = std::vector<double>(3, 14.0);
  ASSERT_EQ(wide.id, thin.id);
  auto inkAt = [](const notes::Stroke& s, int y) {
    toolkit::Image img = toolkit::Image::create(60, 40);
    InkCache cache;  // a fresh picture each time, so only the outline cache is shared
    {
      auto c = toolkit::Canvas::forImage(img);
      cache.paint(*c, notes::Doc::listOf(std::vector<notes::Stroke>{s}));
    }
    return img.pixel(25, y).alpha();
  };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(inkAt(thin, 20), 255);
    EXPECT_EQ(inkAt(thin, 25), 0);
    EXPECT_EQ(inkAt(wide, 25), 255);
  }
}

// Runs of stored strokes: a stroke added at the end records one picture more at most, a stroke
// replaced inside a run or taken out shows as it now is, and strokes the lasso lifts are left
// out; each time the picture equals a fresh cache's.
TEST(InkCache, ChangedListsRedrawOnlyTheirRunsAndMatchAFreshPicture) {
  auto word = [](int k, std::uint32_t argb) {
    notes::Stroke s(argb);
    s.points = {{5.0 + (k % 20) * 10, 5.0 + (k / 20) * 8}, {12.0 + (k % 20) * 10, 8.0 + (k / 20) * 8}};
    s.widths = {3, 3};
    return s;
  };
  notes::StrokeList list;
  for (int k = 0; k < 300; ++k) list.push_back(word(k, 0xFF111111u));
  auto draw = [](InkCache& cache, const std::shared_ptr<const notes::StrokeList>& l,
                 const std::set<std::string>* hidden = nullptr) {
    toolkit::Image img = toolkit::Image::create(210, 130);
    auto c = toolkit::Canvas::forImage(img);
    cache.paint(*c, l, hidden);
    return img;
  };
  auto same = [](const toolkit::Image& a, const toolkit::Image& b) {
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x)
        if (a.pixel(x, y).argb != b.pixel(x, y).argb) return false;
    return true;
  };
  InkCache cache;
  auto first = std::make_shared<const notes::StrokeList>(list);
  draw(cache, first);
  const int recorded = cache.recordings();
  EXPECT_EQ(cache.runs(), (300 + InkCache::kRun - 1) / InkCache::kRun);

  notes::StrokeList more = list;
  more.push_back(word(301, 0xFFFF0000u));
  auto added = std::make_shared<const notes::StrokeList>(more);
  const toolkit::Image withAdded = draw(cache, added);
  EXPECT_LE(cache.recordings(), recorded + 1);
  InkCache fresh;
  EXPECT_TRUE(same(withAdded, draw(fresh, added)));

  notes::StrokeList changed = more;
  changed.set(150, word(150, 0xFF00AA00u));
  changed.erase(changed.begin() + 40);
  auto edited = std::make_shared<const notes::StrokeList>(changed);
  const toolkit::Image withEdits = draw(cache, edited);
  InkCache fresh2;
  EXPECT_TRUE(same(withEdits, draw(fresh2, edited)));
  EXPECT_FALSE(same(withEdits, withAdded));

  const std::set<std::string> lifted{changed[10].id, changed[200].id};
  notes::StrokeList without = changed;
  without.erase(without.begin() + 200);
  without.erase(without.begin() + 10);
  InkCache fresh3;
  EXPECT_TRUE(same(draw(cache, edited, &lifted), draw(fresh3, std::make_shared<const notes::StrokeList>(without))));
}

// A page drawn twice at the same place keeps its ink as an image: what it shows then, after a
// stroke is added and after one is taken out, is what the strokes drawn one by one show (at a
// sub-pixel offset and at 2x too); a view that moves draws from the strokes again.
TEST(InkCache, APageImageShowsWhatItsStrokesShow) {
  auto word = [](int k, std::uint32_t argb) {
    notes::Stroke s(argb);
    s.points = {{5.0 + (k % 12) * 15, 6.0 + (k / 12) * 9}, {10.0 + (k % 12) * 15, 9.0 + (k / 12) * 9},
                {16.0 + (k % 12) * 15, 5.0 + (k / 12) * 9}};
    s.widths = {2.5, 3, 2};
    return s;
  };
  notes::StrokeList list;
  for (int k = 0; k < 120; ++k) list.push_back(word(k, k % 5 ? 0xFF111111u : 0x882E6BE6u));
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    const toolkit::Rect page{0, 0, 200, 100};
    auto draw = [scale, page](InkCache& cache, const std::shared_ptr<const notes::StrokeList>& l, bool asPage,
                              double dx = 0.3) {
      toolkit::Image img = toolkit::Image::create(int(230 * scale), int(130 * scale));
      auto c = toolkit::Canvas::forImage(img, scale);
      c->translate(10 + dx, 10.6);
      cache.paint(*c, l, nullptr, asPage ? page : toolkit::Rect{});
      return img;
    };
    // Pixels apart by more than eight levels, in premultiplied terms: ink replayed from a
    // recorded picture and ink filled directly round their edges a few levels apart.
    auto apart = [](const toolkit::Image& a, const toolkit::Image& b) {
      int n = 0;
      for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
          const toolkit::Color p = a.pixel(x, y), q = b.pixel(x, y);
          auto pre = [](int c, int alpha) { return c * alpha / 255.0; };
          bool d = std::abs(p.alpha() - q.alpha()) > 8 || std::abs(pre(p.red(), p.alpha()) - pre(q.red(), q.alpha())) > 8 ||
               std::abs(pre(p.blue(), p.alpha()) - pre(q.blue(), q.alpha())) > 8;
          n += d;
        }
      return n;
    };
    InkCache cache;
    auto first = std::make_shared<const notes::StrokeList>(list);
    draw(cache, first, true);
    EXPECT_FALSE(cache.rastered()) << "one paint at a place is no resting view yet";
    const toolkit::Image pictured = draw(cache, first, true);
    ASSERT_TRUE(cache.rastered());
    InkCache plain;
    EXPECT_EQ(apart(pictured, draw(plain, first, false)), 0);

    notes::StrokeList more = list;
    more.push_back(word(130, 0xFFFF0000u));
    auto added = std::make_shared<const notes::StrokeList>(more);
    EXPECT_EQ(apart(draw(cache, added, true), draw(plain, added, false)), 0) << "a stroke added";
    more.erase(more.begin() + 3);
    auto taken = std::make_shared<const notes::StrokeList>(more);
    EXPECT_EQ(apart(draw(cache, taken, true), draw(plain, taken, false)), 0) << "a stroke taken out";
    EXPECT_EQ(apart(draw(cache, taken, true, 0.8), draw(plain, taken, false, 0.8)), 0) << "the view moved";
  }
}

// A list grown at its end is drawn by adding its new strokes, to the runs and to the page image;
// every other change draws from the strokes. Each change, after the cache painted the list it
// came from, must show what a fresh cache shows; the changes that are no append (an undo of
// the last stroke, a stroke drawn after an undo, an erase in the middle followed by new ink, a
// recolour) would show stale or missing ink if taken for one.
TEST(InkCache, AppendsAddTheirStrokesAndOtherChangesAreNotTakenForOne) {
  auto word = [](int k, std::uint32_t argb) {
    notes::Stroke s(argb);
    s.points = {{5.0 + (k % 20) * 10, 5.0 + (k / 20 % 15) * 8}, {12.0 + (k % 20) * 10, 8.0 + (k / 20 % 15) * 8}};
    s.widths = {3, 3};
    return s;
  };
  // 302 strokes end inside a chunk of the list and inside a run of the cache.
  notes::StrokeList base;
  for (int k = 0; k < 300; ++k) base.push_back(word(k, 0xFF111111u));
  // Long strokes across many words, so an erase has ink under and over what it takes out.
  auto across = [](int k, std::uint32_t argb) {
    notes::Stroke s(argb);
    for (int i = 0; i < 12; ++i) s.points.push_back({8.0 + i * 16, 10.0 + k * 25 + (i % 3) * 6});
    s.widths.assign(12, 4.5);
    return s;
  };
  base.insert(base.begin() + 100, across(0, 0xCC2E6BE6u));
  base.insert(base.begin() + 200, across(2, 0xFFAA2222u));
  // Strokes taken out by their place in the list (ascending), as the eraser removes them.
  auto takeOut = [](std::vector<std::size_t> at) {
    return [at](notes::StrokeList& l) {
      for (std::size_t i = at.size(); i-- > 0;) l.erase(l.begin() + std::ptrdiff_t(at[i]));
    };
  };
  using Change = InkCache::Change;
  struct Case {
    const char* name;
    std::function<void(notes::StrokeList&)> change;
    Change how;
    int recorded = -1;  // pictures recorded again when drawn from the runs (-1: not looked at)
  };
  // Runs of 96 over 302 strokes: 0-95, 96-191, 192-287, 288-301.
  const std::vector<Case> cases{
      {"one stroke added", [&](notes::StrokeList& l) { l.push_back(word(301, 0xFFFF0000u)); }, Change::append},
      {"strokes added past a chunk and a run",
       [&](notes::StrokeList& l) {
         for (int k = 0; k < 110; ++k) l.push_back(word(305 + k, 0xFF0000FFu));
       },
       Change::append},
      {"the last stroke undone", [](notes::StrokeList& l) { l.pop_back(); }, Change::erase, 1},
      {"a stroke drawn after an undo",
       [&](notes::StrokeList& l) {
         l.pop_back();
         l.push_back(word(290, 0xFFFF0000u));
       },
       Change::rebuild},
      {"an erase in the middle, then new ink",
       [&](notes::StrokeList& l) {
         l.erase(l.begin() + 150);
         l.push_back(word(301, 0xFF00AA00u));
         l.push_back(word(302, 0xFF00AA00u));
       },
       Change::rebuild},
      {"the last stroke recoloured",
       [](notes::StrokeList& l) {
         notes::Stroke s = l.back();
         s.color = 0xFFFF0000u;
         l.set(l.size() - 1, s);
       },
       Change::rebuild},
      {"a stroke moved to the top",
       [](notes::StrokeList& l) {
         notes::Stroke s = l[40];
         l.erase(l.begin() + 40);
         l.push_back(s);
       },
       Change::rebuild},
      {"a stroke replaced by an equal copy",
       [](notes::StrokeList& l) {
         notes::Stroke s = l[40];
         s.points = notes::SharedVector<notes::Point>(std::vector<notes::Point>(s.points));
         l.set(40, s);
       },
       Change::rebuild},
      {"one stroke erased", takeOut({150}), Change::erase, 1},
      {"a stroke over others erased", takeOut({200}), Change::erase, 1},
      {"strokes under another erased", takeOut({98, 99, 101, 102}), Change::erase, 1},
      {"several strokes erased", takeOut({10, 40, 200, 250}), Change::erase, 2},
      {"the first stroke of a run erased", takeOut({96}), Change::erase, 1},
      {"the last stroke of a run erased", takeOut({95}), Change::erase, 1},
      {"strokes across runs erased", takeOut({90, 91, 92, 93, 94, 95, 96, 97, 98}), Change::erase, 2},
      {"a whole chunk and run erased",
       [](notes::StrokeList& l) { l.erase(l.begin() + 64, l.begin() + 192); },
       Change::erase, 1},
      {"the first and the last erased", takeOut({0, 301}), Change::erase, 2},
  };
  const toolkit::Rect page{0, 0, 210, 130};
  auto draw = [page](InkCache& cache, const std::shared_ptr<const notes::StrokeList>& l, bool asPage) {
    toolkit::Image img = toolkit::Image::create(230, 150);
    auto c = toolkit::Canvas::forImage(img);
    c->translate(10.25, 10.5);
    cache.paint(*c, l, nullptr, asPage ? page : toolkit::Rect{});
    return img;
  };
  // Pixels apart by more than eight levels (a picture replayed and ink filled directly differ
  // by a few at their edges).
  auto apart = [](const toolkit::Image& a, const toolkit::Image& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x) {
        const toolkit::Color p = a.pixel(x, y), q = b.pixel(x, y);
        n += std::abs(p.alpha() - q.alpha()) > 8 || std::abs(p.red() - q.red()) > 8 || std::abs(p.blue() - q.blue()) > 8 ||
             std::abs(p.green() - q.green()) > 8;
      }
    return n;
  };
  for (const Case& c : cases) {
    for (bool asPage : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (asPage ? ", as a page image" : ", from the runs"));
      notes::StrokeList changed = base;
      c.change(changed);
      const auto before = std::make_shared<const notes::StrokeList>(base);
      const auto after = std::make_shared<const notes::StrokeList>(changed);
      InkCache cache;
      draw(cache, before, asPage);
      draw(cache, before, asPage);
      EXPECT_EQ(cache.rastered(), asPage);
      const int recorded = cache.recordings();
      const toolkit::Image shown = draw(cache, after, asPage);
      EXPECT_EQ(cache.lastChange(), c.how);
      if (!asPage && c.recorded >= 0) EXPECT_EQ(cache.recordings() - recorded, c.recorded) << "runs recorded again";
      EXPECT_EQ(cache.rastered(), asPage) << "the page image is kept";
      InkCache fresh;
      const toolkit::Image truth = draw(fresh, after, false);
      EXPECT_EQ(apart(shown, truth), 0);
      if (asPage) {
        // Against a fresh page image of the new list, pixel for pixel.
        InkCache freshPage;
        draw(freshPage, after, true);
        const toolkit::Image page2 = draw(freshPage, after, true);
        int differ = 0;
        for (int y = 0; y < shown.height(); ++y)
          for (int x = 0; x < shown.width(); ++x) differ += shown.pixel(x, y).argb != page2.pixel(x, y).argb;
        EXPECT_EQ(differ, 0) << "pixels apart from a fresh page image";
      }
      // The cache goes on from there as a fresh one would: the change and a stroke after it.
      notes::StrokeList next = changed;
      next.push_back(word(299, 0xFF00AAAAu));
      const auto later = std::make_shared<const notes::StrokeList>(next);
      InkCache fresh2;
      EXPECT_EQ(apart(draw(cache, later, asPage), draw(fresh2, later, false)), 0);
    }
  }
}

// Highlight marks over a PDF page: translucent marker rectangles before the page picture is
// rendered; afterwards the picture inside each mark is multiplied by the colour (paper takes
// the colour, text stays dark) and nothing outside the grown rectangle changes.
TEST(PaintMarks, MarkerBeforeThePictureMultipliedRedrawAfter) {
  const std::uint32_t colour = 0xFFFEEAB7u;
  const std::vector<notes::Rect> rects{{10, 10, 50, 30}};
  auto white = [](int w, int h) {
    toolkit::Image img = toolkit::Image::create(w, h);
    auto c = toolkit::Canvas::forImage(img);
    c->drawRect({0, 0, double(w), double(h)}, toolkit::Paint::fill(toolkit::Color{0xFFFFFFFFu}));
    return img;
  };
  // The page picture: white paper with a black glyph at (20..24, 15..25).
  toolkit::Image picture = white(720, 100);
  {
    auto c = toolkit::Canvas::forImage(picture);
    c->drawRect({20, 15, 4, 10}, toolkit::Paint::fill(toolkit::Color{0xFF000000u}));
  }
  struct Case {
    const char* name;
    bool pictured;
    std::uint32_t paper, glyph;
  };
  const MarkerColour m = markerPaint(colour);
  auto over = [](double c) { return std::uint32_t(std::lround((0.5 * c + 0.5) * 255)); };
  const std::uint32_t marker = 0xFF000000u | over(m.r) << 16 | over(m.g) << 8 | over(m.b);
  for (const Case& c : {Case{"no picture", false, marker, marker}, Case{"picture", true, 0xFFFEEAB7u, 0xFF000000u}}) {
    SCOPED_TRACE(c.name);
    toolkit::Image out = white(720, 100);
    {
      auto canvas = toolkit::Canvas::forImage(out);
      if (c.pictured) canvas->drawImage(picture, {0, 0, 720, 100});
      paintMarks(*canvas, MarkedPage{c.pictured ? &picture : nullptr, nullptr, {}}, rects, colour, 100);
    }
    auto near = [](std::uint32_t a, std::uint32_t b) {
      for (int shift : {0, 8, 16, 24})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 2) return false;
      return true;
    };
    EXPECT_PRED2(near, out.pixel(40, 20).argb, c.paper);
    EXPECT_PRED2(near, out.pixel(9, 9).argb, c.paper) << "the mark is grown by 1";
    if (c.pictured) EXPECT_PRED2(near, out.pixel(22, 20).argb, c.glyph);
    EXPECT_EQ(out.pixel(60, 20).argb, 0xFFFFFFFFu);
    EXPECT_EQ(out.pixel(40, 40).argb, 0xFFFFFFFFu);
  }
}

// Quote bars: a quote over one character has none; a quote wrapped over several lines gets one
// bar from its first line's top to its last line's bottom; plain lines get none.
TEST(QuoteBars, OneBarPerQuoteSpanningItsWrappedLines) {
  toolkit::TextStyle style;
  style.size = 17;
  const std::string markdown =
      "> a\nplain line\n> a quoted sentence long enough to wrap over several lines of a narrow column";
  const rich::Styled styled = rich::parseMarkdown(toolkit::toUtf16(markdown));
  toolkit::ParagraphStyle para;
  para.maxWidth = 200;
  const toolkit::TextLayout layout(rich::toolkitSpans(rich::styledSpans(styled, rich::richStyle(style), rich::MdTheme{}), style), para);
  const std::vector<toolkit::Rect> bars = quoteBars(styled, layout);
  ASSERT_EQ(bars.size(), 1u);
  EXPECT_DOUBLE_EQ(bars[0].x, -15);
  EXPECT_DOUBLE_EQ(bars[0].width, 3);
  // The quote's own lines, found from where its text starts and ends.
  const auto quote = std::find_if(styled.marks.begin(), styled.marks.end(), [](const rich::Mark& m) {
    return m.kind == rich::Kind::quote && m.end > m.start + 1;
  });
  ASSERT_NE(quote, styled.marks.end());
  const auto lines = layout.lines();
  const toolkit::LineMetrics& first = lines[std::size_t(layout.lineForOffset(quote->start + 1))];
  const toolkit::LineMetrics& last = lines[std::size_t(layout.lineForOffset(quote->end - 1))];
  EXPECT_GT(layout.lineForOffset(quote->end - 1), layout.lineForOffset(quote->start + 1) + 1) << "wraps over 3+ lines";
  EXPECT_NEAR(bars[0].y, first.top, 1);
  EXPECT_NEAR(bars[0].bottom(), last.top + last.height, 1);
}

}  // namespace
}  // namespace vellumor::editor
