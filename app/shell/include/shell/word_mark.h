// The product's word written by hand: lettering data turned into timed pen strokes, and the
// painter that draws what the pen has written by a given pen time.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/canvas.h"

namespace vellumor::shell {

struct Letter {
  double advance;
  const char* path;
};

// One item of a stroke recipe: a letter's piece, or joining points.
struct RecipeItem {
  int letter = 0;
  int piece = -1;  // -1: joining points
  bool reversed = false;
  std::vector<toolkit::Point> joins;  // (x offset from the letter's origin, glyph y)
};

const std::vector<Letter>& wordLetters();
const std::vector<std::vector<RecipeItem>>& wordRecipe();

// Pieces of a path text ("M x y L x y C x1 y1 x2 y2 x y"), each a list of points.
std::vector<std::vector<toolkit::Point>> pathPieces(const std::string& path);
std::vector<toolkit::Point> catmullRom(const std::vector<toolkit::Point>& points);
std::vector<toolkit::Point> resample(const std::vector<toolkit::Point>& points, double step = 5);
// Closed outline of a variable-width stroke with round ends; one point gives a circle.
toolkit::Path strokeOutline(const std::vector<toolkit::Point>& points, const std::vector<double>& widths);

struct PenStroke {
  std::vector<toolkit::Point> points;
  std::vector<double> widths, times;
  double start() const { return times.front(); }
  double end() const { return times.back(); }
};

struct IntroWord {
  std::vector<PenStroke> strokes;
  toolkit::Rect bounds;
  double total = 0;
  static IntroWord build();
  // Building from other lettering (tests).
  static IntroWord build(const std::vector<Letter>& letters, const std::vector<std::vector<RecipeItem>>& recipe);
};

// The word shared by the whole program, built once.
const IntroWord& sharedWord();

class WordPainter {
 public:
  static constexpr int kChunk = 40;
  WordPainter(const IntroWord& word, std::function<double()> penTime, std::function<double()> penFade);
  void paint(toolkit::Canvas& canvas, toolkit::Size size);

  struct Pen {
    toolkit::Point at;
    bool lifted = false;
  };
  // Where the pen is at pen time v (none before the first stroke starts).
  std::optional<Pen> penAt(double v) const;
  size_t chunkCacheSize() const { return chunks_.size(); }
  size_t tailCacheSize() const { return tails_.size(); }

 private:
  // Fills the stroke's full chunks, or adds them to into.
  void drawChunks(toolkit::Canvas& canvas, const toolkit::Paint& ink, int stroke, int upTo,
                  toolkit::Path* into = nullptr);
  const IntroWord& word_;
  std::function<double()> penTime_, penFade_;
  std::map<int, toolkit::Path> tails_;
  std::map<std::pair<int, int>, toolkit::Path> chunks_;
  std::map<int, std::pair<toolkit::Path, int>> joined_;
  std::map<int, toolkit::Path> finished_;  // stroke -> its first chunks as one path
  double scale_ = 0;
};

}  // namespace vellumor::shell
