/*
 * Builds a word as timed pen strokes and draws as much of it as the pen has reached. pathPieces()
 * turns path text into polylines; IntroWord::build() strings them together by recipe, smooths and
 * resamples them, and gives each point a width and a time. WordPainter::paint() asks for the pen
 * time and fills the strokes up to it, using strokeOutline() to turn centre lines into closed
 * shapes. A stroke's points, widths and times run in parallel and must keep equal lengths. The
 * painter caches outlines, so the word must not change while it is in use.
 */
#include "shell/word_mark.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <regex>

#include "toolkit/animation.h"

namespace vellumor::shell {

using namespace toolkit;

namespace {

Point lerp(Point a, Point b, double t) { return a + (b - a) * t; }

}  // namespace

// Reads M, L and C with absolute coordinates; the pattern passes over other characters. Each M
// opens a new piece. Numbers are used up as soon as there are enough for the command, so one
// letter may serve several groups.
std::vector<std::vector<Point>> pathPieces(const std::string& path) {
  // A minus sign starts a new number, so "10-5" reads as 10 and -5.
  static const std::regex token(R"(([MLC])|(-?[\d.]+))");
  std::vector<std::vector<Point>> pieces;
  char cmd = 0;
  std::vector<double> nums;
  auto flush = [&]() {
    size_t need = cmd == 'C' ? 6 : 2;
    while (cmd && nums.size() >= need) {
      if (cmd == 'M') {
        pieces.push_back({{nums[0], nums[1]}});
        cmd = 'L';  // numbers after M repeat as L
      } else if (cmd == 'L') {
        if (pieces.empty()) pieces.push_back({});
        pieces.back().push_back({nums[0], nums[1]});
      } else if (cmd == 'C') {
        // A curve needs a start point; without one it begins at the origin.
        if (pieces.empty() || pieces.back().empty()) pieces.push_back({{0, 0}});
        Point p0 = pieces.back().back(), c1{nums[0], nums[1]}, c2{nums[2], nums[3]}, p3{nums[4], nums[5]};
        // Step 0 is left out because p0 is already the last point of the piece; step 6 gives t = 1
        // and lands on p3.
        for (int i = 1; i <= 6; ++i) {
          double t = i / 6.0, u = 1 - t;
          pieces.back().push_back(p0 * (u * u * u) + c1 * (3 * u * u * t) + c2 * (3 * u * t * t) + p3 * (t * t * t));
        }
      }
      nums.erase(nums.begin(), nums.begin() + long(need));
      need = cmd == 'C' ? 6 : 2;
    }
  };
  for (auto it = std::sregex_iterator(path.begin(), path.end(), token); it != std::sregex_iterator(); ++it) {
    if ((*it)[1].matched) {
      // Numbers left over from an incomplete group are dropped when a new command begins.
      nums.clear();
      cmd = (*it)[1].str()[0];
    } else {
      nums.push_back(std::stod((*it)[2].str()));
      flush();
    }
  }
  return pieces;
}

// Draws a curve through all input points. Knots are spaced by the square root of the distance (the
// centripetal form), which avoids loops where points are unevenly spaced. Fewer than three points
// come back unchanged.
std::vector<Point> catmullRom(const std::vector<Point>& p) {
  if (p.size() < 3) return p;
  std::vector<Point> ext;
  // Each end point is mirrored to give the outer segments a neighbour: points at 0 and 10 add one
  // at -10.
  ext.push_back(p[0] * 2 - p[1]);
  ext.insert(ext.end(), p.begin(), p.end());
  ext.push_back(p[p.size() - 1] * 2 - p[p.size() - 2]);
  std::vector<Point> out{p[0]};
  for (size_t i = 1; i + 2 < ext.size(); ++i) {
    Point P0 = ext[i - 1], P1 = ext[i], P2 = ext[i + 1], P3 = ext[i + 2];
    // The floor of 0.001 keeps knots apart when points coincide; the blends below divide by their
    // differences.
    double t0 = 0, t1 = t0 + std::max(std::sqrt((P1 - P0).length()), 0.001);
    double t2 = t1 + std::max(std::sqrt((P2 - P1).length()), 0.001);
    double t3 = t2 + std::max(std::sqrt((P3 - P2).length()), 0.001);
    // About one point per 4 units, but at least two: a segment of length 10 gets 3. Counting
    // starts at 1 because the segment's first point is already in out.
    int c = std::max(int(std::ceil((P2 - P1).length() / 4)), 2);
    for (int j = 1; j <= c; ++j) {
      double t = t1 + (t2 - t1) * j / c;
      // Three blends are reduced to two and then one; at t = t2 they all meet in P2, so the curve
      // hits the input point.
      Point A1 = lerp(P0, P1, (t - t0) / (t1 - t0)), A2 = lerp(P1, P2, (t - t1) / (t2 - t1)),
            A3 = lerp(P2, P3, (t - t2) / (t3 - t2));
      Point B1 = lerp(A1, A2, (t - t0) / (t2 - t0)), B2 = lerp(A2, A3, (t - t1) / (t3 - t1));
      out.push_back(lerp(B1, B2, (t - t1) / (t2 - t1)));
    }
  }
  return out;
}

// Emits a point after each step of length walked along the line, across corners. step must be
// above zero, or the inner loop would not end.
std::vector<Point> resample(const std::vector<Point>& p, double step) {
  if (p.empty()) return {};
  std::vector<Point> out{p[0]};
  double carry = 0;  // distance walked since the last emitted point
  for (size_t i = 1; i < p.size(); ++i) {
    Point a = p[i - 1], b = p[i];
    // With step 5 and segments of 7 and 6, the first emits at 5 and carries 2, so the second emits
    // at 3 and carries 3. carry stays below step, so at is positive and a zero-length segment is
    // never divided by.
    double len = (b - a).length(), at = step - carry;
    while (at <= len) {
      out.push_back(lerp(a, b, at / len));
      at += step;
    }
    carry = len - (at - step);
  }
  // The true end is added unless the last point is within a third of a step, which avoids a tiny
  // final segment.
  if ((p.back() - out.back()).length() > step / 3) out.push_back(p.back());
  return out;
}

// Goes along the left side, round the end, back along the right side and round the start. Surplus
// entries in the longer vector are ignored.
Path strokeOutline(const std::vector<Point>& pts, const std::vector<double>& widths) {
  Path path;
  size_t n = std::min(pts.size(), widths.size());
  if (n == 0) return path;
  bool single = true;
  for (size_t i = 1; i < n; ++i)
    if ((pts[i] - pts[0]).length() > 1e-9) single = false;
  // Coinciding points have no direction to build sides from, so they become a dot.
  if (single) return path.addCircle(pts[0], widths[0] / 2);
  std::vector<Point> left(n), right(n);
  for (size_t i = 0; i < n; ++i) {
    // The direction runs from the previous point to the next, or uses the one neighbour at an end,
    // so the sides turn gradually at a bend.
    Point d = pts[std::min(i + 1, n - 1)] - pts[i > 0 ? i - 1 : 0];
    double len = d.length();
    Point normal = len > 0 ? Point{-d.y / len, d.x / len} : Point{0, 0};
    left[i] = pts[i] + normal * (widths[i] / 2);
    right[i] = pts[i] - normal * (widths[i] / 2);
  }
  auto angle = [](Point v) { return std::atan2(v.y, v.x); };
  path.moveTo(left[0]);
  for (size_t i = 1; i < n; ++i) path.lineTo(left[i]);
  // Round ends: half circles around the outside (the left side lies clockwise of the direction).
  path.arc(pts[n - 1], widths[n - 1] / 2, angle(left[n - 1] - pts[n - 1]), -std::numbers::pi);
  for (size_t i = n; i-- > 0;) path.lineTo(right[i]);
  path.arc(pts[0], widths[0] / 2, angle(right[0] - pts[0]), -std::numbers::pi);
  path.close();
  return path;
}

IntroWord IntroWord::build() { return build(wordLetters(), wordRecipe()); }

// Letters are placed side by side by their advance, and each recipe entry becomes one stroke that
// may span several letters. An unknown letter or piece adds no points; an entry left without
// points is skipped and takes no time.
IntroWord IntroWord::build(const std::vector<Letter>& letters, const std::vector<std::vector<RecipeItem>>& recipe) {
  std::vector<double> origin;
  std::vector<std::vector<std::vector<Point>>> pieces;
  double x = 0;
  for (const Letter& l : letters) {
    origin.push_back(x);
    x += l.advance;
    pieces.push_back(pathPieces(l.path));
  }
  IntroWord w;
  double T = 0;
  for (const auto& items : recipe) {
    std::vector<Point> raw;
    for (const RecipeItem& it : items) {
      if (it.letter < 0 || size_t(it.letter) >= letters.size()) continue;
      double ox = origin[size_t(it.letter)];
      std::vector<Point> src;
      // A negative piece means the item brings its own points, placed from the letter's origin
      // like the others.
      if (it.piece < 0)
        src = it.joins;
      else if (size_t(it.piece) < pieces[size_t(it.letter)].size())
        src = pieces[size_t(it.letter)][size_t(it.piece)];
      if (it.reversed) std::reverse(src.begin(), src.end());
      // Flipping y makes downward motion positive, which the width rule below relies on.
      for (Point p : src) raw.push_back({p.x + ox, -p.y});
    }
    if (raw.empty()) continue;
    PenStroke s;
    s.points = resample(catmullRom(raw));
    size_t n = s.points.size();
    std::vector<double> base(n);
    for (size_t k = 0; k < n; ++k) {
      Point d = s.points[std::min(k + 1, n - 1)] - s.points[k > 0 ? k - 1 : 0];
      double len = d.length();
      // Only downward motion thickens the line: the base width is 0.66 * 34 = 22.44 for level or
      // rising parts and 1.28 * 34 = 43.52 straight down.
      double f = len > 0 ? std::clamp(d.y / len, 0.0, 1.0) : 0;
      base[k] = (0.66 + 0.62 * f) * 34;
    }
    s.widths.resize(n);
    for (size_t k = 0; k < n; ++k) {
      // Averages up to nine neighbours to soften width changes. The window shrinks near the ends,
      // so the sum is divided by its real size.
      size_t a = k >= 4 ? k - 4 : 0, b = std::min(k + 4, n - 1);
      double sum = 0;
      for (size_t i = a; i <= b; ++i) sum += base[i];
      // Counts 5 units per point to the nearer end. Width starts at 45% at the tip and is full
      // from 70 units, 14 points in.
      double d = 5.0 * double(std::min(k, n - 1 - k));
      s.widths[k] = sum / double(b - a + 1) * (0.45 + 0.55 * std::min(d / 70, 1.0));
    }
    s.times.push_back(T);
    for (size_t m = 1; m < n; ++m) {
      Point u = s.points[m] - s.points[m - 1], v = s.points[std::min(m + 1, n - 1)] - s.points[m];
      double h = 0;
      if (u.length() > 0 && v.length() > 0) {
        // The turn is folded into 0 to pi, so a raw difference of 350 degrees counts as 10.
        h = std::fmod(std::abs(std::atan2(v.y, v.x) - std::atan2(u.y, u.x)), 2 * std::numbers::pi);
        if (h > std::numbers::pi) h = 2 * std::numbers::pi - h;
      }
      // Speed is 4400 on a straight and falls to 45% of it, 1980, for turns of 0.5 radians or
      // more.
      T += 5 / ((1 - 0.55 * std::min(h / 0.5, 1.0)) * 4400);
      s.times.push_back(T);
    }
    // The margin of 34 exceeds the largest half width, 21.76, so the ink stays inside the bounds.
    for (Point p : s.points) w.bounds = w.bounds.united({p.x - 34, p.y - 34, 68, 68});
    w.strokes.push_back(std::move(s));
    T += 0.16;
  }
  // Takes off the pause added after the last stroke.
  w.total = w.strokes.empty() ? 0 : T - 0.16;
  return w;
}

const IntroWord& sharedWord() {
  static const IntroWord word = IntroWord::build();
  return word;
}

// ---- WordPainter

WordPainter::WordPainter(const IntroWord& word, std::function<double()> penTime, std::function<double()> penFade)
    : word_(word), penTime_(std::move(penTime)), penFade_(std::move(penFade)) {}

// While a stroke is being written the pen is on it; between strokes it glides, lifted, along an
// eased straight line; after the last it rests on the final point. Before the first stroke there
// is no pen.
std::optional<WordPainter::Pen> WordPainter::penAt(double v) const {
  const auto& ss = word_.strokes;
  for (size_t i = 0; i < ss.size(); ++i) {
    const PenStroke& s = ss[i];
    if (v > s.start() && v >= s.end()) continue;
    if (v > s.start()) {
      size_t j = size_t(std::upper_bound(s.times.begin(), s.times.end(), v) - s.times.begin());
      double f = std::clamp((v - s.times[j - 1]) / (s.times[j] - s.times[j - 1] + 1e-9), 0.0, 1.0);
      return Pen{lerp(s.points[j - 1], s.points[j], f), false};
    }
    if (i == 0) return std::nullopt;
    const PenStroke& prev = ss[i - 1];
    double f = Curve::easeInOut().transform(std::clamp((v - prev.end()) / (s.start() - prev.end()), 0.0, 1.0));
    return Pen{lerp(prev.points.back(), s.points.front(), f), true};
  }
  if (ss.empty()) return std::nullopt;
  return Pen{ss.back().points.back(), false};
}

namespace {
// Each verb takes its own number of points, and Close takes none, so k must advance exactly by
// that number.
void append(Path& dst, const Path& src) {
  const auto& pts = src.points();
  size_t k = 0;
  for (Path::Verb v : src.verbs()) {
    switch (v) {
      case Path::Verb::Move: dst.moveTo(pts[k++]); break;
      case Path::Verb::Line: dst.lineTo(pts[k++]); break;
      case Path::Verb::Quad: dst.quadTo(pts[k], pts[k + 1]); k += 2; break;
      case Path::Verb::Cubic: dst.cubicTo(pts[k], pts[k + 1], pts[k + 2]); k += 3; break;
      case Path::Verb::Close: dst.close(); break;
    }
  }
}
}  // namespace

// Handles the whole chunks up to point upTo; the caller draws the rest. joined_ remembers how many
// chunks it holds, so a later call adds only the new ones. With into set, the result is appended
// there instead of drawn.
void WordPainter::drawChunks(Canvas& canvas, const Paint& ink, int stroke, int upTo, Path* into) {
  const PenStroke& s = word_.strokes[size_t(stroke)];
  int count = upTo / kChunk;
  // Filled as one path: one gradient fill per stroke instead of one per chunk.
  auto& [joined, have] = joined_[stroke];
  // When time has gone back, chunks cannot be taken out of a path, so it is rebuilt from the
  // cached outlines.
  if (have > count) {
    joined = Path();
    have = 0;
  }
  for (int c = have; c < count; ++c) {
    auto key = std::make_pair(stroke, c);
    auto it = chunks_.find(key);
    if (it == chunks_.end()) {
      // The extra point is the first one of the next chunk; without it a gap would show between
      // them.
      size_t a = size_t(c * kChunk), b = std::min(a + kChunk + 1, s.points.size());
      std::vector<Point> pts(s.points.begin() + long(a), s.points.begin() + long(b));
      std::vector<double> ws(s.widths.begin() + long(a), s.widths.begin() + long(b));
      it = chunks_.emplace(key, strokeOutline(pts, ws)).first;
    }
    append(joined, it->second);
  }
  have = count;
  if (into)
    append(*into, joined);
  else if (count > 0)
    canvas.drawPath(joined, ink);
}

void WordPainter::paint(Canvas& canvas, Size size) {
  const Rect& b = word_.bounds;
  if (b.isEmpty()) return;
  double v = penTime_ ? penTime_() : 0;
  double k = size.width / b.width;
  if (k != scale_) {
    chunks_.clear();
    tails_.clear();
    joined_.clear();
    finished_.clear();
    scale_ = k;
  }
  canvas.save();
  canvas.scale(k, k);
  // Coming after the scale, this shift is in word units and brings the corner of the bounds to the
  // origin.
  canvas.translate(-b.x, -b.y);
  Paint ink = Paint::fill(colors::kBlack);
  ink.withGradient(Gradient::linear({b.left(), b.center().y}, {b.right(), b.center().y},
                                    {{0, Color(0xFF22B8CF)}, {0.25, Color(0xFF4F7CF7)}, {0.5, Color(0xFF8B6FF7)},
                                     {0.75, Color(0xFFF46AC2)}, {1, Color(0xFFFF9F43)}}));
  for (size_t i = 0; i < word_.strokes.size(); ++i) {
    const PenStroke& s = word_.strokes[i];
    int n = int(s.points.size());
    if (v > s.start() && v >= s.end()) {
      auto it = tails_.find(int(i));
      if (it == tails_.end()) {
        // The tail starts where the whole chunks stop: if kChunk were 8, 21 points would give 20 /
        // 8 * 8 = 16.
        size_t a = size_t((n - 1) / kChunk * kChunk);
        std::vector<Point> pts(s.points.begin() + long(a), s.points.end());
        std::vector<double> ws(s.widths.begin() + long(a), s.widths.end());
        it = tails_.emplace(int(i), strokeOutline(pts, ws)).first;
      }
      // A finished stroke is one fill: its chunks and its tail together, cached.
      auto done = finished_.find(int(i));
      if (done == finished_.end()) {
        Path whole;
        drawChunks(canvas, ink, int(i), n - 1, &whole);
        append(whole, it->second);
        done = finished_.emplace(int(i), std::move(whole)).first;
      }
      canvas.drawPath(done->second, ink);
      continue;
    }
    if (v > s.start()) {
      int j = int(std::upper_bound(s.times.begin(), s.times.end(), v) - s.times.begin());
      drawChunks(canvas, ink, int(i), j - 1);
      size_t a = size_t((j - 1) / kChunk * kChunk);
      std::vector<Point> pts(s.points.begin() + long(a), s.points.begin() + j);
      std::vector<double> ws(s.widths.begin() + long(a), s.widths.begin() + j);
      double f = std::clamp((v - s.times[size_t(j - 1)]) / (s.times[size_t(j)] - s.times[size_t(j - 1)] + 1e-9), 0.0, 1.0);
      // Ending at the interpolated pen position lets the ink grow smoothly between two points.
      pts.push_back(lerp(s.points[size_t(j - 1)], s.points[size_t(j)], f));
      ws.push_back(s.widths[size_t(j - 1)]);
      canvas.drawPath(strokeOutline(pts, ws), ink);
    }
    // Strokes are in time order, so once one is unfinished the later ones have not begun.
    break;
  }
  double fade = penFade_ ? penFade_() : 1;
  // The pen is lifted at the end of a stroke another one follows.
  std::optional<Pen> pen = v > 0 || (!word_.strokes.empty() && word_.strokes[0].start() < v) ? penAt(v) : std::nullopt;
  if (pen && v >= word_.total) pen->lifted = false;
  if (pen && fade > 0) {
    double r = pen->lifted ? 13.75 : 11;
    canvas.drawCircle(pen->at + Point{4, 7}, 2.4 * r, Paint::fill(Color(0xFF171A1F).withOpacity(0.05 * fade)));
    canvas.drawCircle(pen->at, r, Paint::fill(Color(0xFF171A1F).withOpacity((pen->lifted ? 0.45 : 0.8) * fade)));
  }
  canvas.restore();
}

}  // namespace vellumor::shell
