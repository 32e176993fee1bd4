/*
 * Decodes ISF ink data into strokes with points, optional pressures, width, colour and a
 * highlighter flag. `readIsf` builds one `Isf` over the bytes, and its loop walks the tagged
 * blocks with a single shared cursor. Attribute sets, descriptors and transforms fill tables,
 * index tags choose entries from them, and a stroke block is decoded with whatever is chosen at
 * that moment, so tables and indexes must come before the strokes that use them. Errors are thrown
 * as `IsfError` and leave `readIsf` as a Format error, so a damaged drawing yields no strokes
 * rather than some of them.
 */
#include "onenote/isf.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

namespace vellumor::onenote {

namespace {

// Carries a bare pointer, so the message must be a string literal or otherwise outlive the throw.
struct IsfError {
  const char* message;
};

[[noreturn]] void fail(const char* m) { throw IsfError{m}; }

// One attribute set. The defaults serve both strokes without a set and sets that leave a field
// out.
struct Da {
  std::uint32_t colour = 0;
  std::uint64_t width = 53;
  std::uint64_t height = 53;
  bool highlighter = false;
};

// The channel layout of a stroke: x and y come first unless switched off, then the channels of
// `tags` in stored order.
struct Desc {
  bool noX = false;
  bool noY = false;
  std::vector<std::uint64_t> tags;
};

using Transform = std::array<double, 6>;

// Real drawings hold a handful of attribute sets, descriptors and transforms; each costs a byte of
// input at the least, and an entry far more in memory, so a block of zeros must not become millions.
constexpr std::size_t kMaxTable = 4096;

// Sizes of the predefined properties 50..87; 0: the size is stored in the data.
constexpr std::uint8_t kPropertySize[38] = {
    4, 4, 4, 4, 8, 4, 2, 2, 2, 4, 4, 4, 4, 4, 2, 2, 2, 2, 4, 4,
    4, 1, 4, 4, 0, 0, 20, 12, 16, 2, 1, 4, 0, 4, 4, 4, 4, 4};

// One code table: `bits[m]` is the number of payload bits after a prefix of m ones, and a prefix
// of exactly `count` ones is the escape for large values.
struct Table {
  std::uint8_t count;
  std::uint8_t bits[10];
};
constexpr Table kHuffman[8] = {
    {10, {0, 1, 2, 4, 6, 8, 12, 16, 24, 32}}, {10, {0, 1, 1, 2, 4, 8, 12, 16, 24, 32}},
    {10, {0, 1, 1, 1, 2, 4, 8, 14, 22, 32}},  {10, {0, 2, 2, 3, 5, 8, 12, 16, 24, 32}},
    {9, {0, 3, 4, 5, 8, 12, 16, 24, 32}},     {8, {0, 4, 6, 8, 12, 16, 24, 32}},
    {7, {0, 6, 8, 12, 16, 24, 32}},           {7, {0, 7, 8, 12, 16, 24, 32}}};

// Most-significant-bit-first reader over the same bytes, stopping at the stroke block's end.
class Bits {
 public:
  Bits(std::span<const std::uint8_t> b, std::size_t startByte, std::size_t limitByte)
      : b_(b), bit_(std::uint64_t{startByte} * 8), limit_(std::uint64_t{limitByte} * 8) {}
  unsigned bit() {
    // The limit is the end of the stroke block, not of the file, so a short packet cannot borrow
    // bits from the next block.
    if (bit_ >= limit_) fail("packet data runs past its stroke");
    unsigned v = (b_[bit_ >> 3] >> (7 - (bit_ & 7))) & 1u;
    ++bit_;
    return v;
  }
  std::uint64_t read(unsigned n) {
    std::uint64_t v = 0;
    for (unsigned i = 0; i < n; ++i) v = (v << 1) | bit();
    return v;
  }
  // Rounds up to a whole byte, because each channel starts on a byte boundary: after 17 bits the
  // next channel begins at byte 3.
  std::size_t nextByte() const { return static_cast<std::size_t>((bit_ + 7) / 8); }
  std::uint64_t left() const { return limit_ > bit_ ? limit_ - bit_ : 0; }

 private:
  std::span<const std::uint8_t> b_;
  std::uint64_t bit_;
  std::uint64_t limit_;
};

// Wrapping arithmetic: hostile data may overflow, which must not be undefined.
struct DeltaDelta {
  // The last two results. Input is the change of the change: 100, -95, 0 decodes to 100, 105, 110.
  std::uint64_t prev = 0, before = 0;
  std::int64_t operator()(std::int64_t d) {
    std::uint64_t r = static_cast<std::uint64_t>(d) + 2 * prev - before;
    before = prev;
    prev = r;
    return static_cast<std::int64_t>(r);
  }
};

class Isf {
 public:
  explicit Isf(std::span<const std::uint8_t> b) : b_(b) {}

  std::vector<IsfStroke> read() {
    if (mb() != 0) fail("not ISF 1.0");
    std::uint64_t size = mb();
    // Compared with the bytes that remain instead of added to `pos_`, so a huge size cannot wrap
    // around and pass.
    if (size > b_.size() - pos_) fail("shorter than it says");
    const std::size_t end = pos_ + static_cast<std::size_t>(size);
    std::uint64_t daIndex = 0, descIndex = 0, tfIndex = 0;
    std::vector<IsfStroke> strokes;
    while (pos_ < end) {
      std::uint64_t tag = mb();
      // Reads a block's length and returns the offset just past it. The cases set `pos_` to that
      // offset when done, so unread or misread contents cannot shift the blocks that follow.
      auto block = [&] {
        std::uint64_t n = mb();
        if (pos_ > end || n > end - pos_) fail("a block runs past the end");
        return pos_ + static_cast<std::size_t>(n);
      };
      switch (tag) {
        case 0:
          for (int i = 0; i < 4; ++i) mb();
          break;
        case 1: case 28: case 29: case 30: case 31:
          pos_ = block();
          break;
        // Tables of length-prefixed entries, appended to what is already there; the single forms
        // (3 and 5) replace the table with one entry instead.
        case 2: case 4: case 24: {
          std::size_t bend = block();
          while (pos_ < bend) {
            std::uint64_t n = mb();
            if (n > b_.size() - std::min(pos_, b_.size())) fail("a block runs past the end");
            std::size_t e = pos_ + static_cast<std::size_t>(n);
            if (tag == 2) das_.push_back(drawAttrs(e));
            else if (tag == 4) descs_.push_back(desc(e));
            else metrics(e);
            if (das_.size() > kMaxTable || descs_.size() > kMaxTable) fail("too many drawing attributes");
          }
          pos_ = bend;
          break;
        }
        case 3: {
          std::size_t bend = block();
          das_.clear();
          das_.push_back(drawAttrs(bend));
          pos_ = bend;
          break;
        }
        case 5: {
          std::size_t bend = block();
          descs_.clear();
          descs_.push_back(desc(bend));
          pos_ = bend;
          break;
        }
        // The chosen indexes stay in force for all later strokes until another index tag changes
        // them.
        case 9: daIndex = mb(); break;
        case 13: descIndex = mb(); break;
        case 23: tfIndex = mb(); break;
        case 26: mb(); break;
        case 10: {
          std::size_t bend = block();
          static const Da kDa;
          static const Desc kDesc;
          // An index past the table falls back to the last entry: index 5 with three sets uses set
          // 2. An empty table gives the defaults, and without transforms the points stay as
          // stored.
          const Da& da = das_.empty() ? kDa : das_[std::min<std::uint64_t>(daIndex, das_.size() - 1)];
          const Desc& ds = descs_.empty() ? kDesc : descs_[std::min<std::uint64_t>(descIndex, descs_.size() - 1)];
          const Transform* tf = tfs_.empty() ? nullptr : &tfs_[std::min<std::uint64_t>(tfIndex, tfs_.size() - 1)];
          if (auto s = stroke(bend, ds, da, tf)) strokes.push_back(std::move(*s));
          pos_ = bend;
          break;
        }
        case 14:
          block();
          fail("custom compression tables are not supported");
        case 15: {
          std::size_t bend = block();
          while (pos_ < bend) {
            // Each entry starts with its own tag, which tells `transform` how many numbers follow.
            tfs_.push_back(transform(mb()));
            if (tfs_.size() > kMaxTable) fail("too many transforms");
          }
          pos_ = bend;
          break;
        }
        case 16: case 17: case 18: case 19: case 20: case 21: case 22:
          tfs_.clear();
          tfs_.push_back(transform(tag));
          break;
        case 25: {
          std::size_t bend = block();
          metrics(bend);
          pos_ = bend;
          break;
        }
        default:
          // Properties carry their own size rule; other unknown tags are taken as a length and
          // that many bytes, so the reader can step over them.
          if ((tag >= 50 && tag <= 87) || tag >= 100) {
            property(tag);
          } else {
            std::uint64_t n = mb();
            if (n > b_.size() - pos_) fail("a block runs past the end");
            pos_ += static_cast<std::size_t>(n);
          }
      }
    }
    return strokes;
  }

 private:
  // A number in groups of seven bits, lowest first, with the top bit of a byte set while more
  // follow: E8 07 is 0x68 + (7 << 7) = 1000. Ten bytes are the longest that can fill 64 bits.
  std::uint64_t mb() {
    std::uint64_t v = 0;
    for (int i = 0;; ++i) {
      if (i == 10) fail("number too long");
      if (pos_ >= b_.size()) fail("ends in the middle of a number");
      std::uint8_t c = b_[pos_++];
      if (7 * i < 64) v |= std::uint64_t{c & 0x7Fu} << (7 * i);
      if (c < 128) return v;
    }
  }
  std::uint64_t peekMb() {
    std::size_t keep = pos_;
    std::uint64_t v = mb();
    pos_ = keep;
    return v;
  }
  // The sign sits in the lowest bit and the magnitude above it: 6 is 3, 7 is -3.
  std::int64_t signedMb() {
    std::uint64_t v = mb();
    std::int64_t m = static_cast<std::int64_t>(v >> 1);
    return (v & 1) ? -m : m;
  }
  double f32() {
    if (b_.size() - pos_ < 4) fail("ends in the middle of a number");
    std::uint32_t u = std::uint32_t{b_[pos_]} | std::uint32_t{b_[pos_ + 1]} << 8 |
                      std::uint32_t{b_[pos_ + 2]} << 16 | std::uint32_t{b_[pos_ + 3]} << 24;
    pos_ += 4;
    float f;
    std::memcpy(&f, &u, 4);
    return f;
  }
  void skip(std::uint64_t n) {
    if (n > b_.size() - pos_) fail("a block runs past the end");
    pos_ += static_cast<std::size_t>(n);
  }

  // Steps over a property without reading its value. A size stored in the data is one less than
  // the real size, so the largest number is refused before the addition wraps to zero.
  void property(std::uint64_t tag) {
    std::uint64_t size = tag >= 50 && tag <= 87 ? kPropertySize[tag - 50] : 0;
    if (size == 0) {
      std::uint64_t n = mb();
      if (n == UINT64_MAX) fail("a block runs past the end");
      size = n + 1;
    }
    skip(size);
  }

  void metrics(std::size_t end) {
    while (pos_ < end) {
      std::uint64_t tag = mb();
      std::uint64_t size = mb();
      if (size > b_.size() - pos_) fail("a block runs past the end");
      std::size_t p = pos_;
      // Of the pressure entry the first number is passed over and the second is the maximum. It is
      // kept at 1 or more because `stroke` divides by it, and it applies to the strokes read
      // afterwards.
      if (tag == 56 && size > 0) {
        mb();
        if (pos_ < p + size) pressureMax_ = std::max<double>(static_cast<double>(signedMb()), 1.0);
      }
      pos_ = p + static_cast<std::size_t>(size);
    }
    pos_ = end;
  }

  // Gives {a, b, c, d, dx, dy}, used by `stroke` as x' = a*x + c*y + dx and y' = b*x + d*y + dy.
  // Tags without a case of their own are read as all six numbers.
  Transform transform(std::uint64_t tag) {
    switch (tag) {
      case 17: { double s = f32(); return finite({s, 0, 0, s, 0, 0}); }
      case 18: { double sx = f32(), sy = f32(); return finite({sx, 0, 0, sy, 0, 0}); }
      case 19: {
        // The angle is stored in hundredths of a degree: 9000 is a quarter turn, which takes (1,
        // 0) to (0, 1).
        double r = static_cast<double>(mb()) / 100 * std::numbers::pi / 180;
        return {std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0};
      }
      case 20: { double dx = f32(), dy = f32(); return finite({1, 0, 0, 1, dx, dy}); }
      case 21: {
        double sx = f32(), sy = f32(), dx = f32(), dy = f32();
        return finite({sx, 0, 0, sy, dx, dy});
      }
      default: {
        Transform t;
        for (double& v : t) v = f32();
        return finite(t);
      }
    }
  }

  static Transform finite(const Transform& t) {
    for (double v : t)
      if (!std::isfinite(v)) fail("a transform holds a value that is no number");
    return t;
  }

  Desc desc(std::size_t end) {
    Desc d;
    // Peeked, because any other number here is already the first channel tag and must stay for the
    // loop. The two switches count only at the front and in this order.
    if (pos_ < end && peekMb() == 7) { mb(); d.noX = true; }
    if (pos_ < end && peekMb() == 8) { mb(); d.noY = true; }
    while (pos_ < end) {
      std::uint64_t tag = mb();
      if (tag == 6) {
        std::uint64_t n = mb();
        // Each skipped number is at least one byte: the loop ends with the bytes.
        for (std::uint64_t i = 0; i < n; ++i) mb();
      } else if (tag == 11) {
        break;
      } else {
        d.tags.push_back(tag);
      }
    }
    pos_ = end;
    return d;
  }

  Da drawAttrs(std::size_t end) {
    Da da;
    std::uint64_t transparency = 0;
    while (pos_ < end) {
      std::uint64_t tag = mb();
      switch (tag) {
        // Within an attribute set these values are variable-length numbers, so they must not reach
        // `property`, which would skip a fixed size.
        case 67: case 71: case 72: case 81: mb(); break;
        case 68: {
          std::uint64_t c = mb();
          // Swaps the first and third bytes and drops anything above: 0x332211 becomes 0x112233.
          da.colour = static_cast<std::uint32_t>(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
          break;
        }
        case 69: case 70: {
          std::uint64_t v = mb();
          // The size may be followed by an extra piece under tag 27, skipped here so that its
          // bytes are not taken for the next attribute. Its stored length is also one less than
          // the real one.
          if (pos_ < end && peekMb() == 27) {
            mb();
            std::uint64_t n = mb();
            if (n == UINT64_MAX) fail("a block runs past the end");
            skip(n + 1);
          }
          (tag == 69 ? da.width : da.height) = v;
          break;
        }
        case 80: transparency = mb(); break;
        case 87:
          if (b_.size() - pos_ < 4) fail("a block runs past the end");
          if (b_[pos_] == 9) da.highlighter = true;
          pos_ += 4;
          break;
        default: property(tag);
      }
    }
    if (transparency > 0) da.highlighter = true;
    pos_ = end;
    return da;
  }

  // Decodes one channel of `count` values and leaves `pos_` at the start of the next channel. The
  // first byte picks the method: below 64 fixed-width bits, 128 to 191 Huffman codes, anything
  // else fails.
  std::vector<std::int64_t> packets(std::uint64_t count, std::size_t end) {
    if (pos_ >= b_.size()) fail("packet data runs past its stroke");
    std::uint8_t c = b_[pos_++];
    std::vector<std::int64_t> out;
    DeltaDelta dd;
    Bits bits(b_, pos_, std::max(end, pos_));
    // Every value takes at least one bit (or byte), so a count beyond the block cannot be met:
    // fail before any size is taken from it.
    if (count > bits.left() + 2) fail("packet data runs past its stroke");
    if (c < 64) {
      unsigned n = c & 0x1F;
      if (n == 0) n = 32;
      bool delta = c & 0x20;
      if (delta) {
        for (std::uint64_t i = 0; i < std::min<std::uint64_t>(count, 2); ++i) out.push_back(dd(signedMb()));
        // The first two values were whole-byte numbers that moved `pos_`, so the bit reader has to
        // start again behind them.
        bits = Bits(b_, pos_, std::max(end, pos_));
      }
      while (out.size() < count) {
        std::uint64_t v = bits.read(n);
        // Extends the sign of an n-bit value: with n = 4, 14 has its top bit set and becomes 14 -
        // 16 = -2.
        std::int64_t s = (v >> (n - 1)) & 1 ? static_cast<std::int64_t>(v - (std::uint64_t{1} << n))
                                            : static_cast<std::int64_t>(v);
        out.push_back(delta ? dd(s) : s);
      }
      if (count > (delta ? 2 : 0)) pos_ = bits.nextByte();
    } else if (c < 192 && c >= 128) {
      unsigned index = c & 0x1F;
      if (index > 7) fail("custom Huffman table");
      const Table& t = kHuffman[index];
      std::uint64_t offset[10] = {0, 1};
      // The smallest magnitude of each prefix length, following on from the range before it. One
      // payload bit is the sign, so table 0 starts at 1, 2, 4, 12.
      for (unsigned i = 2; i < t.count; ++i) offset[i] = offset[i - 1] + (std::uint64_t{1} << (t.bits[i - 1] - 1));
      // Escapes nest only as deep as the data allows; a cap keeps hostile data off the stack.
      auto one = [&](auto& self, int depth) -> std::int64_t {
        if (depth > 64) fail("bad Huffman code");
        unsigned m = 0;
        while (bits.bit() == 1) {
          ++m;
          if (m > t.count) fail("bad Huffman code");
        }
        if (m == 0) return 0;
        if (m < t.count) {
          // In table 0 the bits 110 11 mean m = 2 and v = 3: magnitude 1 + 2 = 3 with the sign bit
          // set, so -3.
          std::uint64_t v = bits.read(t.bits[m]);
          std::uint64_t mag = (v >> 1) + offset[m];
          return static_cast<std::int64_t>((v & 1) ? 0 - mag : mag);
        }
        // The escape holds two further codes: the first gives the sign and the upper part, the
        // second the low 32 bits. They must be read in this order.
        std::int64_t q = self(self, depth + 1);
        std::int64_t r = self(self, depth + 1);
        std::uint64_t mag = (static_cast<std::uint64_t>(q >> 1) << 32) | (static_cast<std::uint64_t>(r) & 0xFFFFFFFFu);
        return static_cast<std::int64_t>((q & 1) ? 0 - mag : mag);
      };
      while (out.size() < count) out.push_back(dd(one(one, 0)));
      pos_ = bits.nextByte();
    } else {
      fail("unknown packet compression");
    }
    return out;
  }

  // Decodes the stroke block up to `end`. Gives nothing for zero points or when x or y is absent;
  // damaged data throws instead.
  std::optional<IsfStroke> stroke(std::size_t end, const Desc& ds, const Da& da, const Transform* tf) {
    std::uint64_t count = mb();
    if (count == 0) return std::nullopt;
    // The stroke's channels: x and y unless the descriptor leaves them out, then the descriptor's
    // own. A long descriptor is walked in place, never copied per stroke.
    const std::size_t lead = (ds.noX ? 0 : 1) + (ds.noY ? 0 : 1);
    auto tagAt = [&](std::size_t i) -> std::uint64_t {
      if (i < lead) return i == 0 && !ds.noX ? 50 : 51;
      return ds.tags[i - lead];
    };
    std::vector<std::int64_t> xs, ys, ps;
    bool haveX = false, haveY = false, haveP = false;
    for (std::size_t i = 0; i < lead + ds.tags.size(); ++i) {
      if (pos_ >= end) break;
      const std::uint64_t tag = tagAt(i);
      // Decoded even when the channel is not wanted, since only decoding shows where the next one
      // starts. `packets` returns exactly `count` values or throws, so `xs`, `ys` and `ps` can
      // share an index.
      auto v = packets(count, end);
      if (tag == 50 && !haveX) { xs = std::move(v); haveX = true; }
      else if (tag == 51 && !haveY) { ys = std::move(v); haveY = true; }
      else if (tag == 56 && !haveP) { ps = std::move(v); haveP = true; }
    }
    if (!haveX || !haveY) return std::nullopt;
    IsfStroke s;
    s.xs.reserve(xs.size());
    s.ys.reserve(ys.size());
    for (std::size_t i = 0; i < xs.size(); ++i) {
      double x = static_cast<double>(xs[i]), y = static_cast<double>(ys[i]);
      if (tf) {
        const Transform& t = *tf;
        x = t[0] * x + t[2] * y + t[4];
        // Uses `xs[i]` again because `x` already holds the transformed value.
        y = t[1] * static_cast<double>(xs[i]) + t[3] * y + t[5];
      }
      // A point no file can hold (a transform that overflows) spoils the whole drawing.
      if (!std::isfinite(x) || !std::isfinite(y)) fail("a point lies out of range");
      s.xs.push_back(x);
      s.ys.push_back(y);
    }
    if (haveP) {
      std::vector<double> p;
      p.reserve(ps.size());
      for (std::int64_t v : ps) p.push_back(std::clamp(static_cast<double>(v) / pressureMax_, 0.0, 1.0));
      s.pressures = std::move(p);
    }
    // A highlighter takes the larger side of its tip, so 100 by 400 draws 400 wide; a pen uses the
    // width alone.
    double w = static_cast<double>(da.highlighter ? std::max(da.width, da.height) : da.width);
    // Scales by the square root of the area change, one factor for both directions: scales of 2
    // and 8 widen the stroke 4 times, and a pure rotation leaves it alone.
    if (tf) w *= std::sqrt(std::abs((*tf)[0] * (*tf)[3] - (*tf)[1] * (*tf)[2]));
    if (!std::isfinite(w)) fail("a stroke width lies out of range");
    s.width = w;
    s.colour = da.colour;
    s.highlighter = da.highlighter;
    return s;
  }

  std::span<const std::uint8_t> b_;
  // Never past the end of `b_`; the size checks subtract it from `b_.size()` and rely on that.
  std::size_t pos_ = 0;
  std::vector<Da> das_;
  std::vector<Desc> descs_;
  std::vector<Transform> tfs_;
  double pressureMax_ = 1023;
};

}  // namespace

base::Result<std::vector<IsfStroke>> readIsf(std::span<const std::uint8_t> bytes) {
  try {
    return Isf(bytes).read();
  } catch (const IsfError& e) {
    return base::fail(base::ErrorKind::Format, std::string("ISF: ") + e.message);
  }
}

}  // namespace vellumor::onenote
