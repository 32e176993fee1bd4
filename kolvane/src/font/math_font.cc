/*
 * Answers math layout queries about one font in em-based numbers, converting from the font units
 * that MathTable and OpenTypeFont deal in. create() makes a root object, and instance() makes one
 * per variation of it. The root owns those instances in instances_, and callers get pointers that
 * keep the root alive. Glyph metrics, x-height and connector overlap are computed on first use and
 * kept under mutex_, while constants, kerns and stretch data are looked up or converted again on
 * each call.
 */
#include "kolvane/font/math_font.h"

#include <algorithm>

#include "kolvane/font/gsub.h"

namespace kolvane::font {

namespace {
const MathTable* requireMath(const OpenTypeFont& font) {
  const MathTable* t = font.math();
  if (!t) {
    const auto family = font.familyName();
    throw FontFormatException("'" + (family ? *family : std::string("null")) +
                              "' has no MATH table; it cannot be used as a math font");
  }
  return t;
}

bool endsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}
}  // namespace

// Both math_ and em_ are initialised from font_, so font_ has to be declared before them in the
// class. A font without a MATH table throws here, which is why the other methods use math_ without
// a null check.
MathFont::MathFont(Private, std::shared_ptr<const OpenTypeFont> font)
    : font_(std::move(font)), math_(requireMath(*font_)), em_(font_->unitsPerEm()) {}

MathFont::MathFont(Private, std::shared_ptr<const OpenTypeFont> font, const MathTable* table, const MathFont* base)
    : base_(base), font_(std::move(font)), math_(table), em_(font_->unitsPerEm()) {}

std::shared_ptr<const MathFont> MathFont::create(std::shared_ptr<const OpenTypeFont> font, const Location& location) {
  auto root = std::make_shared<const MathFont>(Private{}, std::move(font));
  if (location.empty()) return root;
  return root->instance(location);
}

std::shared_ptr<const MathFont> MathFont::fromBytes(std::vector<uint8_t> bytes, const Location& location) {
  return create(OpenTypeFont::parse(std::move(bytes)), location);
}

std::shared_ptr<const MathFont> MathFont::fromFont(std::shared_ptr<const OpenTypeFont> font, const Location& location) {
  return create(std::move(font), location);
}

// Only FontFormatException becomes an error Result; other exceptions still reach the caller.
Result<std::shared_ptr<const MathFont>> MathFont::tryFromBytes(std::vector<uint8_t> bytes, const Location& location) {
  try {
    return fromBytes(std::move(bytes), location);
  } catch (const FontFormatException& e) {
    return Unexpected<Error>{Error{ErrorKind::Format, e.message()}};
  }
}

const MathFont& MathFont::latinModern() {
  static const std::shared_ptr<const MathFont> font = create(OpenTypeFont::parseStatic(latinModernMathBytes()), {});
  return *font;
}

const MathFont& MathFont::stixTwo() {
  static const std::shared_ptr<const MathFont> font = create(OpenTypeFont::parseStatic(stixTwoMathBytes()), {});
  return *font;
}

std::shared_ptr<const MathFont> MathFont::instance(const Location& location) const {
  const MathFont& root = base_ ? *base_ : *this;
  // Taken from the root because instances live in unique_ptrs and cannot produce a shared handle
  // themselves. This needs the root to be owned by a shared_ptr, as create() arranges.
  std::shared_ptr<const MathFont> rootHandle = root.shared_from_this();
  std::shared_ptr<const OpenTypeFont> inst = root.font_->instance(location);
  if (inst.get() == root.font_.get()) return rootHandle;
  std::lock_guard lock(root.mutex_);
  // The font's address can serve as the key because the root font owns its instances, and the
  // MathFont stored here holds a handle to that font too.
  auto it = root.instances_.find(inst.get());
  if (it == root.instances_.end()) {
    const MathTable* table = inst->math();
    auto made = std::make_unique<MathFont>(Private{}, inst, table ? table : root.math_, &root);
    it = root.instances_.emplace(inst.get(), std::move(made)).first;
  }
  // Aliasing pointer: it points at the instance but counts as a reference to the root, so base_
  // stays valid while a caller holds it.
  return std::shared_ptr<const MathFont>(rootHandle, it->second.get());
}

double MathFont::constant(const std::string& name) const {
  const int v = math_->constants()[name];
  // Percentages are not lengths, so they bypass the em: a stored 80 becomes 0.8.
  if (endsWith(name, "Percent") || endsWith(name, "PercentScaleDown")) return v / 100.0;
  return v / em_;
}

GlyphMetrics MathFont::measure(int64_t glyph) const {
  const GlyphBounds& b = outline(glyph).bounds();
  GlyphMetrics m;
  m.advance = em(font_->advance(glyph));
  const auto italic = math_->italicsCorrection(glyph);
  m.italic = italic ? em(*italic) : 0;
  if (const auto accent = math_->topAccentAttachment(glyph)) m.topAccent = em(*accent);
  else if (b.xMin < b.xMax) m.topAccent = (b.xMin + b.xMax) / em_ / 2;
  else m.topAccent = m.advance / 2;
  m.height = b.yMax / em_;
  m.depth = -b.yMin / em_;
  m.inkLeft = b.xMin / em_;
  m.inkRight = b.xMax / em_;
  return m;
}

// The reference points into metrics_, so entries must not be erased while callers may still hold
// it.
const GlyphMetrics& MathFont::metrics(int64_t glyph) const {
  std::lock_guard lock(mutex_);
  if (auto it = metrics_.find(glyph); it != metrics_.end()) return it->second;
  GlyphMetrics m = measure(glyph);
  return metrics_.emplace(glyph, m).first->second;
}

std::optional<StretchInfo> MathFont::stretch(const GlyphConstruction* c) const {
  if (!c) return std::nullopt;
  StretchInfo s;
  for (const GlyphVariant& v : c->variants) s.variants.emplace_back(v.glyph, em(v.advance));
  for (const GlyphPart& p : c->parts) {
    s.parts.push_back({p.glyph, em(p.startConnector), em(p.endConnector), em(p.fullAdvance), p.extender});
  }
  s.italicsCorrection = em(c->italicsCorrection);
  return s;
}

std::optional<StretchInfo> MathFont::verticalStretch(int64_t glyph) const {
  return stretch(math_->verticalConstruction(glyph));
}

std::optional<StretchInfo> MathFont::horizontalStretch(int64_t glyph) const {
  return stretch(math_->horizontalConstruction(glyph));
}

double MathFont::kernAt(int64_t glyph, MathKernCorner corner, double height) const {
  const MathKernInfo* info = math_->kernInfo(glyph);
  if (!info) return 0;
  const auto& kern = (*info)[corner];
  if (!kern) return 0;
  // The kern steps are in font units, so the height is scaled up for the lookup and the result
  // scaled back down.
  return kern->at(height * em_) / em_;
}

int MathFont::scriptVariant(int64_t glyph, int level) const {
  const GsubTable* gsub = font_->gsub();
  if (!gsub) return static_cast<int>(glyph);
  const auto& map = gsub->feature("ssty");
  // The range check comes before the narrowing cast, which could otherwise turn a huge id into a
  // valid one.
  auto it = glyph >= 0 && glyph <= 0xFFFF ? map.find(static_cast<int>(glyph)) : map.end();
  if (it == map.end() || it->second.empty() || level <= 0) return static_cast<int>(glyph);
  const int64_t n = static_cast<int64_t>(it->second.size());
  // Level 1 takes the first alternate and levels past the end take the last: with two alternates,
  // level 5 gives index 1.
  return it->second[std::clamp<int64_t>(int64_t{level} - 1, 0, n - 1)];
}

double MathFont::xHeight() const {
  std::lock_guard lock(mutex_);
  if (!xHeight_) xHeight_ = font_->xHeight() / em_;
  return *xHeight_;
}

double MathFont::minConnectorOverlap() const {
  std::lock_guard lock(mutex_);
  if (!minConnectorOverlap_) minConnectorOverlap_ = math_->minConnectorOverlap() / em_;
  return *minConnectorOverlap_;
}

}  // namespace kolvane::font
