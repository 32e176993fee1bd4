// Type 2 (CFF) and CFF2 charstring interpreter: draws only; hints are counted to skip masks.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "kolvane/font/path.h"
#include "kolvane/font/reader.h"

namespace kolvane::font {
// Declared in the outer namespace, where the class lives; naming it first inside detail would
// introduce a different type.
class ItemVariationStore;
}

namespace kolvane::font::detail {

class CffIndex;

class Type2 {
 public:
  Type2(const FontReader& reader, const CffIndex& globalSubrs, const CffIndex* localSubrs, bool cff2 = false,
        const ItemVariationStore* variations = nullptr, int vsindex = 0);
  void run(int64_t start, int64_t end, int depth);
  void finish();
  // Moves the path out and leaves commands_ empty, so take it once, when drawing is complete.
  std::vector<PathCommand> takeCommands() { return std::move(commands_); }

  int stemCount() const { return stemCount_; }
  // A live view rather than a copy: running more of a charstring can change what it shows.
  const std::vector<double>& stack() const { return stack_; }

 private:
  bool callSubr(const CffIndex* index, int depth);
  void moveTo(double x, double y);
  void lineTo(double x, double y);
  void curveTo(double x1, double y1, double x2, double y2, double x, double y);
  void takeWidth(bool odd);
  void moveWidth(size_t used);
  void stems();
  double pop();
  void need(size_t n) const;
  void blend();
  void escape(uint32_t op);

  // Kept by reference, like globalSubrs_; with the two pointers below, these objects must outlive
  // the interpreter.
  const FontReader& reader_;
  const CffIndex& globalSubrs_;
  const CffIndex* localSubrs_;
  bool cff2_;
  const ItemVariationStore* variations_;
  int vsindex_;
  std::vector<PathCommand> commands_;
  std::vector<double> stack_;
  // Starts as zeros, so an entry read before it is written yields 0; valid indexes are 0 to 31.
  std::array<double, 32> transient_{};
  double x_ = 0, y_ = 0;
  int stemCount_ = 0;
  bool open_ = false, widthDone_ = false, ended_ = false;
  int64_t operations_ = 0;
};

}  // namespace kolvane::font::detail
