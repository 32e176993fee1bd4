/*
 * Interprets Type 2 charstring bytecode from CFF and CFF2 fonts and turns it into absolute move,
 * line, cubic and close commands. The main loop in run pushes operands and dispatches operators;
 * subroutine calls recurse into it and two-byte operators go to escape. Every level shares one
 * operand stack, current point, stem count and operation counter, so a subroutine can leave
 * operands for its caller. Path operators read the stack from the bottom and then clear it, while
 * arithmetic works at the top. The final contour stays open until finish is called after the
 * outermost run. Damaged input is reported as FontFormatException.
 */
#include <algorithm>
#include <cmath>

#include "detail/cff.h"
#include "detail/type2.h"
#include "kolvane/font/variations.h"

namespace kolvane::font::detail {

namespace {
// Depth 10 still runs and depth 11 throws, which keeps a subroutine that calls itself from
// exhausting the native stack.
constexpr int kMaxDepth = 10;
// Counts operands as well as operators, across nested calls. The depth limit alone would not bound
// the work, because subroutines that each call the next several times multiply at every level.
constexpr int64_t kMaxOperations = 65536;

// Subroutine numbers are stored with this offset subtracted, so that short operand encodings reach
// more entries. With 1000 subroutines the bias is 107: operand -107 selects item 0 and operand 0
// selects item 107.
int64_t bias(int64_t count) { return count < 1240 ? 107 : count < 33900 ? 1131 : 32768; }
}  // namespace

// CFF2 charstrings carry no advance width, so widthDone_ starts out true for them and takeWidth
// and moveWidth leave the stack alone. localSubrs and variations may be null.
Type2::Type2(const FontReader& reader, const CffIndex& globalSubrs, const CffIndex* localSubrs, bool cff2,
             const ItemVariationStore* variations, int vsindex)
    : reader_(reader),
      globalSubrs_(globalSubrs),
      localSubrs_(localSubrs),
      cff2_(cff2),
      variations_(variations),
      vsindex_(vsindex),
      widthDone_(cff2) {}

// An empty stack yields 0, so arithmetic operators tolerate missing operands, whereas the move
// operators call need and throw.
double Type2::pop() {
  if (stack_.empty()) return 0;
  const double v = stack_.back();
  stack_.pop_back();
  return v;
}

// Operators that index their operands check the count first: an underflow is damage, reported
// like any other, never a read past the stack.
void Type2::need(size_t n) const {
  if (stack_.size() < n) throw FontFormatException("CFF charstring operand missing");
}

void Type2::finish() {
  if (open_) commands_.push_back(ClosePath{});
  open_ = false;
}

// Starting a contour implicitly closes the one before it, since charstrings have no close
// operator. ClosePath has to be pushed before the new MoveTo to belong to the old contour.
void Type2::moveTo(double x, double y) {
  if (open_) commands_.push_back(ClosePath{});
  x_ = x, y_ = y;
  commands_.push_back(MoveTo{x, y});
  open_ = true;
}

// Takes absolute coordinates. Callers add their deltas to x_ and y_ before the call, so successive
// calls chain from the updated point.
void Type2::lineTo(double x, double y) {
  x_ = x, y_ = y;
  commands_.push_back(LineTo{x, y});
}

void Type2::curveTo(double x1, double y1, double x2, double y2, double x, double y) {
  commands_.push_back(CubicTo{x1, y1, x2, y2, x, y});
  x_ = x, y_ = y;
}

// The first stem, mask, move or endchar operator may have the glyph width as an extra bottom
// operand. Here parity reveals it: a stem operator with 5 operands drops the first and keeps 4,
// which are 2 stems. The flag is set even when no width is found, so later operators cannot lose
// an operand.
void Type2::takeWidth(bool odd) {
  if (widthDone_) return;
  widthDone_ = true;
  if (odd && !stack_.empty()) stack_.erase(stack_.begin());
}

// Move operators take a fixed number of operands, so a surplus rather than parity signals the
// width: three operands on an rmoveto mean the first is the width.
void Type2::moveWidth(size_t used) {
  if (widthDone_) return;
  widthDone_ = true;
  if (stack_.size() > used) stack_.erase(stack_.begin());
}

// Stem positions are discarded, but the count must be exact because it sets the length of the mask
// bytes that run skips. The caller clears the stack afterwards.
void Type2::stems() {
  takeWidth(stack_.size() % 2 == 1);
  stemCount_ += static_cast<int>(stack_.size() / 2);
}

// False tells run to leave the current level. A missing index or an out-of-range number drops the
// call and execution goes on with the next operator.
bool Type2::callSubr(const CffIndex* index, int depth) {
  if (stack_.empty()) return false;  // ends this level, as return does
  const int64_t number = truncInt(pop());
  if (!index) return true;
  const int64_t n = number + bias(index->count());
  if (n >= 0 && n < index->count()) {
    const auto [s, e] = index->item(n);
    run(s, e, depth + 1);
  }
  return true;
}

// Expects n default values, then k deltas for each of them, then n itself on top. The defaults are
// adjusted in place and the deltas cut off. With n = 2 and k = 3 there are 8 values: the default
// at 0 uses deltas 2 to 4, the one at 1 uses 5 to 7, and 2 values remain.
void Type2::blend() {
  if (stack_.empty()) return;
  const int64_t n = truncInt(pop());
  const int64_t k = variations_ ? variations_->regionCount(vsindex_) : 0;
  const int64_t left = static_cast<int64_t>(stack_.size());
  // Testing n against left first keeps a huge n from overflowing the product that follows.
  if (n >= 0 && n <= left && left - (k + 1) * n >= 0) {
    const int64_t base = left - (k + 1) * n;
    if (k > 0) {
      const std::vector<double> scalars = variations_->regionScalars(vsindex_);
      for (int64_t i = 0; i < n; ++i) {
        double sum = 0;
        for (int64_t j = 0; j < k && j < static_cast<int64_t>(scalars.size()); ++j) {
          if (scalars[j] != 0) sum += scalars[j] * stack_[base + n + k * i + j];
        }
        stack_[base + i] += sum;
      }
    }
    // Operands below base belong to the pending path operator and survive, as several blends may
    // build up one operand list.
    stack_.resize(static_cast<size_t>(base + n));
  } else {
    stack_.clear();
  }
}

// Executes the bytes from start up to end. A level stops at the end of its range, at a return or
// when ended_ is set; as every loop tests ended_, an endchar inside a subroutine stops the callers
// too.
void Type2::run(int64_t start, int64_t end, int depth) {
  if (depth > kMaxDepth) throw FontFormatException("CFF subroutines too deep");
  int64_t pos = start;
  auto& a = stack_;
  while (pos < end && !ended_) {
    if (++operations_ > kMaxOperations) throw FontFormatException("CFF charstring too long");
    const uint32_t b = reader_.u8(pos);
    // Operands.
    if (b == 28) {
      a.push_back(reader_.i16(pos + 1));
      pos += 3;
      continue;
    }
    if (b >= 32 && b <= 246) {
      // One byte covers -107 to 107.
      a.push_back(static_cast<double>(b) - 139);
      pos += 1;
      continue;
    }
    if (b >= 247 && b <= 250) {
      // Two bytes cover 108 to 1131: 247 followed by 0 gives 108, and 250 followed by 255 gives
      // 768 + 255 + 108 = 1131. The next range mirrors this for negative values.
      a.push_back((static_cast<double>(b) - 247) * 256 + reader_.u8(pos + 1) + 108);
      pos += 2;
      continue;
    }
    if (b >= 251 && b <= 254) {
      a.push_back(-(static_cast<double>(b) - 251) * 256 - reader_.u8(pos + 1) - 108);
      pos += 2;
      continue;
    }
    if (b == 255) {
      // A 16.16 fixed-point number: the raw value 98304 becomes 1.5.
      a.push_back(reader_.i32(pos + 1) / 65536.0);
      pos += 5;
      continue;
    }
    // Step past the operator first, so that pos is at the mask bytes or at the second byte of an
    // escape.
    pos += 1;
    switch (b) {
      case 1: case 3: case 18: case 23:  // stems
        stems();
        a.clear();
        break;
      case 19: case 20: {  // hintmask, cntrmask
        // Operands still on the stack here are vertical stems whose operator was omitted. They
        // must be counted before the mask length is computed.
        stems();
        a.clear();
        // The mask has one bit per stem, rounded up to whole bytes: 9 stems take 2 bytes. Skipping
        // the wrong number would execute mask data as operators.
        pos += (stemCount_ + 7) / 8;
        break;
      }
      case 4:  // vmoveto
        // The width has to go before a[0] is read, and the operand check must come after that
        // removal.
        moveWidth(1);
        need(1);
        moveTo(x_, y_ + a[0]);
        a.clear();
        break;
      case 21:  // rmoveto
        moveWidth(2);
        need(2);
        moveTo(x_ + a[0], y_ + a[1]);
        a.clear();
        break;
      case 22:  // hmoveto
        moveWidth(1);
        need(1);
        moveTo(x_ + a[0], y_);
        a.clear();
        break;
      case 5:  // rlineto
        for (size_t i = 0; i + 1 < a.size(); i += 2) lineTo(x_ + a[i], y_ + a[i + 1]);
        a.clear();
        break;
      case 6: case 7: {  // hlineto, vlineto
        bool horizontal = b == 6;
        for (double d : a) {
          if (horizontal) lineTo(x_ + d, y_);
          else lineTo(x_, y_ + d);
          horizontal = !horizontal;
        }
        a.clear();
        break;
      }
      case 8:  // rrcurveto
        for (size_t i = 0; i + 5 < a.size(); i += 6) {
          const double x1 = x_ + a[i], y1 = y_ + a[i + 1], x2 = x1 + a[i + 2], y2 = y1 + a[i + 3];
          curveTo(x1, y1, x2, y2, x2 + a[i + 4], y2 + a[i + 5]);
        }
        a.clear();
        break;
      case 24: {  // rcurveline
        const int64_t n = static_cast<int64_t>(a.size());
        int64_t i = 0;
        // Holds back the last two operands for the line. With 14 operands, curves start at 0 and 6
        // and the line uses 12 and 13. The signed n lets n - 2 go negative on a short stack
        // instead of wrapping.
        for (; i + 5 < n - 2; i += 6) {
          const double x1 = x_ + a[i], y1 = y_ + a[i + 1], x2 = x1 + a[i + 2], y2 = y1 + a[i + 3];
          curveTo(x1, y1, x2, y2, x2 + a[i + 4], y2 + a[i + 5]);
        }
        if (n - i >= 2) lineTo(x_ + a[i], y_ + a[i + 1]);
        a.clear();
        break;
      }
      case 25: {  // rlinecurve
        const int64_t n = static_cast<int64_t>(a.size());
        int64_t i = 0;
        // The mirror case, holding back six operands: with 10 there are two lines, then a curve
        // from a[4].
        for (; i + 1 < n - 6; i += 2) lineTo(x_ + a[i], y_ + a[i + 1]);
        if (n - i >= 6) {
          const double x1 = x_ + a[i], y1 = y_ + a[i + 1], x2 = x1 + a[i + 2], y2 = y1 + a[i + 3];
          curveTo(x1, y1, x2, y2, x2 + a[i + 4], y2 + a[i + 5]);
        }
        a.clear();
        break;
      }
      case 26: {  // vvcurveto
        size_t i = 0;
        double dx1 = 0;
        // An odd count means a leading sideways delta, which applies to the first curve alone and
        // is reset to 0 after it.
        if (a.size() % 2 == 1) dx1 = a[i++];
        for (; i + 3 < a.size(); i += 4) {
          const double x1 = x_ + dx1, y1 = y_ + a[i], x2 = x1 + a[i + 1], y2 = y1 + a[i + 2];
          curveTo(x1, y1, x2, y2, x2, y2 + a[i + 3]);
          dx1 = 0;
        }
        a.clear();
        break;
      }
      case 27: {  // hhcurveto
        size_t i = 0;
        double dy1 = 0;
        if (a.size() % 2 == 1) dy1 = a[i++];
        for (; i + 3 < a.size(); i += 4) {
          const double x1 = x_ + a[i], y1 = y_ + dy1, x2 = x1 + a[i + 1], y2 = y1 + a[i + 2];
          curveTo(x1, y1, x2, y2, x2 + a[i + 3], y2);
          dy1 = 0;
        }
        a.clear();
        break;
      }
      case 30: case 31: {  // vhcurveto, hvcurveto
        bool horizontal = b == 31;
        for (size_t i = 0; i + 3 < a.size(); i += 4) {
          // The last curve may have a fifth operand for the coordinate that is otherwise
          // unchanged. With 9 operands, the second curve starts at i = 4, finds 5 left and uses
          // a[8].
          const double f = a.size() - i == 5 ? a[i + 4] : 0;
          if (horizontal) {
            const double x1 = x_ + a[i], y1 = y_, x2 = x1 + a[i + 1], y2 = y1 + a[i + 2];
            curveTo(x1, y1, x2, y2, x2 + f, y2 + a[i + 3]);
          } else {
            const double x1 = x_, y1 = y_ + a[i], x2 = x1 + a[i + 1], y2 = y1 + a[i + 2];
            curveTo(x1, y1, x2, y2, x2 + a[i + 3], y2 + f);
          }
          horizontal = !horizontal;
        }
        a.clear();
        break;
      }
      case 10:
        if (!callSubr(localSubrs_, depth)) return;
        break;
      case 29:
        if (!callSubr(&globalSubrs_, depth)) return;
        break;
      case 11:
        return;
      case 14:  // endchar
        takeWidth(a.size() % 2 == 1);
        a.clear();
        ended_ = true;
        break;
      case 15:
        // Selects the region list for later blend operators, so it has to come before them.
        // Clamping precedes the cast to int, and regionCount answers 0 for -1.
        if (cff2_ && !a.empty()) vsindex_ = static_cast<int>(std::clamp<int64_t>(truncInt(pop()), -1, 65535));
        a.clear();
        break;
      case 16:
        // The stack is kept, since the blended values are operands for a later operator.
        if (cff2_) blend();
        else a.clear();
        break;
      case 12:
        escape(reader_.u8(pos));
        pos += 1;
        break;
      default:
        a.clear();
        break;
    }
  }
}

// Arithmetic and storage operators leave their results on the stack, while the flex family draws
// two curves and clears it. Operands pop in reverse, so q is the top one and p the one below.
void Type2::escape(uint32_t op) {
  auto& a = stack_;
  auto push = [&](double v) { a.push_back(v); };
  switch (op) {
    case 3: { const double q = pop(), p = pop(); push(p != 0 && q != 0 ? 1 : 0); break; }
    case 4: { const double q = pop(), p = pop(); push(p != 0 || q != 0 ? 1 : 0); break; }
    case 5: push(pop() == 0 ? 1 : 0); break;
    case 9: push(std::fabs(pop())); break;
    case 10: { const double q = pop(), p = pop(); push(p + q); break; }
    case 11: { const double q = pop(), p = pop(); push(p - q); break; }
    case 12: { const double q = pop(), p = pop(); push(q == 0 ? 0 : p / q); break; }
    case 14: push(-pop()); break;
    case 15: { const double q = pop(), p = pop(); push(p == q ? 1 : 0); break; }
    case 18: if (!a.empty()) a.pop_back(); break;
    case 20: {
      const int64_t i = truncInt(pop());
      const double v = pop();
      // Indexes outside the 32 slots are ignored here and read back as 0 by the matching get.
      if (i >= 0 && i < 32) transient_[i] = v;
      break;
    }
    case 21: {
      const int64_t i = truncInt(pop());
      push(i >= 0 && i < 32 ? transient_[i] : 0);
      break;
    }
    case 22: {
      const double w2 = pop(), w1 = pop(), s2 = pop(), s1 = pop();
      push(w1 <= w2 ? s1 : s2);
      break;
    }
    // The random operator yields a constant, so a glyph has the same outline every time.
    case 23: push(0.5); break;
    case 24: { const double q = pop(), p = pop(); push(p * q); break; }
    case 26: {
      const double v = pop();
      if (v <= 0) {
        push(0);
      } else {
        double r = v;
        // Newton's iteration for the square root: for v = 4 it goes 4, 2.5, 2.05 and on towards 2.
        for (int k = 0; k < 30; ++k) r = (r + v / r) * 0.5;
        push(r);
      }
      break;
    }
    case 27: { const double v = pop(); push(v); push(v); break; }
    case 28: { const double q = pop(), p = pop(); push(q); push(p); break; }
    case 29: {
      int64_t i = truncInt(pop());
      if (i < 0) i = 0;
      const int64_t m = static_cast<int64_t>(a.size());
      push(i < m ? a[m - 1 - i] : 0);
      break;
    }
    case 30: {
      const int64_t J = truncInt(pop()), N = truncInt(pop());
      if (N < 1 || N > static_cast<int64_t>(a.size())) break;
      // Brings the shift into 0 to N - 1 even for negative J; the check above rules out N = 0.
      // With N = 3 and J = -1, j is 2 and a b c becomes b c a.
      const int64_t j = ((J % N) + N) % N;
      std::rotate(a.end() - N, a.end() - j, a.end());
      break;
    }
    case 34: {  // hflex
      if (a.size() >= 7) {
        // Saved because curveTo moves y_, and the second curve has to return to the starting
        // height.
        const double y = y_;
        const double x1 = x_ + a[0], x2 = x1 + a[1], y2 = y + a[2], x3 = x2 + a[3];
        curveTo(x1, y, x2, y2, x3, y2);
        const double x4 = x3 + a[4], x5 = x4 + a[5], x6 = x5 + a[6];
        curveTo(x4, y2, x5, y, x6, y);
      }
      a.clear();
      break;
    }
    case 35: {  // flex
      if (a.size() >= 12) {
        for (int c = 0; c < 2; ++c) {
          const size_t i = 6 * c;
          const double x1 = x_ + a[i], y1 = y_ + a[i + 1], x2 = x1 + a[i + 2], y2 = y1 + a[i + 3];
          curveTo(x1, y1, x2, y2, x2 + a[i + 4], y2 + a[i + 5]);
        }
      }
      a.clear();
      break;
    }
    case 36: {  // hflex1
      if (a.size() >= 9) {
        const double y0 = y_;
        const double x1 = x_ + a[0], y1 = y_ + a[1], x2 = x1 + a[2], y2 = y1 + a[3], x3 = x2 + a[4];
        curveTo(x1, y1, x2, y2, x3, y2);
        const double x4 = x3 + a[5], x5 = x4 + a[6], y5 = y2 + a[7], x6 = x5 + a[8];
        curveTo(x4, y2, x5, y5, x6, y0);
      }
      a.clear();
      break;
    }
    case 37: {  // flex1
      if (a.size() >= 11) {
        const double x0 = x_, y0 = y_;
        const double x1 = x_ + a[0], y1 = y_ + a[1], x2 = x1 + a[2], y2 = y1 + a[3], x3 = x2 + a[4], y3 = y2 + a[5];
        curveTo(x1, y1, x2, y2, x3, y3);
        const double x4 = x3 + a[6], y4 = y3 + a[7], x5 = x4 + a[8], y5 = y4 + a[9];
        // The last operand runs along the axis with the larger travel, and the other coordinate
        // returns to its start. If x has moved 50 and y 3, the curve ends at x5 + a[10] and y0.
        if (std::fabs(x5 - x0) > std::fabs(y5 - y0)) curveTo(x4, y4, x5, y5, x5 + a[10], y0);
        else curveTo(x4, y4, x5, y5, x0, y5 + a[10]);
      }
      a.clear();
      break;
    }
    default:
      a.clear();
      break;
  }
}

}  // namespace kolvane::font::detail
