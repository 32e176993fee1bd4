/*
 * Opens a font from bytes and serves its metrics, names, outlines and layout tables. Parsing reads
 * only the table directory; the other tables are decoded on first use into optional members
 * guarded by mutex_, where an engaged null records that a table is absent. A variable font's
 * instances are owned by the root, share its bytes and directory, and differ in coordinates_,
 * which is empty on the root. Data that does not vary is fetched through base_. Methods call each
 * other with the lock held, so the mutex has to be recursive, and locks are taken from instance to
 * base.
 */
#include "kolvane/font/opentype.h"

#include <cstdio>

#include "detail/cff.h"
#include "detail/cmap.h"
#include "detail/glyf.h"
#include "kolvane/font/gsub.h"
#include "kolvane/font/math_table.h"

namespace kolvane::font {

namespace {

std::string hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%x", v);
  return buf;
}

// Returns the table records in file order. A collection is reduced to its first font, whose offset
// is the first entry in the list after the count.
std::vector<std::pair<std::string, OpenTypeFont::TableRecord>> readDirectory(const FontReader& r) {
  int64_t start = 0;
  if (r.u32(0) == 0x74746366) {
    const uint32_t count = r.u32(8);
    if (count < 1) throw FontFormatException("The collection has " + std::to_string(count) + " fonts; there is no font 0");
    start = r.u32(12);
  }
  const uint32_t version = r.u32(start);
  if (version != 0x00010000 && version != 0x4F54544F && version != 0x74727565) {
    throw FontFormatException("Not an OpenType font (0x" + hex(version) + ")");
  }
  const int64_t numTables = r.u16(start + 4);
  std::vector<std::pair<std::string, OpenTypeFont::TableRecord>> dir;
  std::unordered_map<std::string, size_t> seen;  // a damaged count can name 65,535 tables
  for (int64_t i = 0; i < numTables; ++i) {
    const int64_t rec = start + 12 + 16 * i;
    std::string tag = r.tag(rec);
    OpenTypeFont::TableRecord value{r.u32(rec + 8), r.u32(rec + 12)};
    auto [it, fresh] = seen.try_emplace(tag, dir.size());
    if (fresh) dir.emplace_back(std::move(tag), value);
    else dir[it->second].second = value;
  }
  return dir;
}

// Built from normalized coordinates, so that locations which normalize to the same point share one
// instance.
std::string instanceKey(const std::vector<double>& n) {
  std::string key;
  for (size_t i = 0; i < n.size(); ++i) {
    if (i) key += ",";
    key += formatNumber(n[i]);
  }
  return key;
}

}  // namespace

std::shared_ptr<OpenTypeFont> OpenTypeFont::parse(std::vector<uint8_t> bytes) {
  auto storage = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
  // The view points into the vector's heap buffer. Handing the shared_ptr on moves only the
  // handle, so the view remains valid.
  std::span<const uint8_t> view(*storage);
  auto dir = readDirectory(FontReader(view));
  return std::make_shared<OpenTypeFont>(Private{}, std::move(storage), view, std::move(dir), nullptr,
                                        std::vector<double>{}, Location{});
}

// No bytes are copied and no storage is held, so the data must outlive the font and its instances.
std::shared_ptr<OpenTypeFont> OpenTypeFont::parseStatic(std::span<const uint8_t> bytes) {
  auto dir = readDirectory(FontReader(bytes));
  return std::make_shared<OpenTypeFont>(Private{}, nullptr, bytes, std::move(dir), nullptr, std::vector<double>{},
                                        Location{});
}

OpenTypeFont::OpenTypeFont(Private, std::shared_ptr<const std::vector<uint8_t>> storage,
                           std::span<const uint8_t> bytes, std::vector<std::pair<std::string, TableRecord>> directory,
                           const OpenTypeFont* base, std::vector<double> coordinates, Location userLocation)
    : storage_(std::move(storage)),
      reader_(bytes),
      directory_(std::move(directory)),
      base_(base),
      coordinates_(std::move(coordinates)),
      userLocation_(std::move(userLocation)) {
  for (size_t i = 0; i < directory_.size(); ++i) directoryIndex_[directory_[i].first] = i;
}

OpenTypeFont::~OpenTypeFont() = default;

// ---- directory ----

std::optional<OpenTypeFont::TableRecord> OpenTypeFont::tableRecord(const std::string& tag) const {
  auto it = directoryIndex_.find(tag);
  if (it == directoryIndex_.end()) return std::nullopt;
  return directory_[it->second].second;
}

// Gives nullopt for a missing table, for callers that have a fallback; table() throws instead, for
// tables the font cannot do without.
std::optional<int64_t> OpenTypeFont::tableOffset(const std::string& tag) const {
  auto rec = tableRecord(tag);
  if (!rec) return std::nullopt;
  return rec->offset;
}

int64_t OpenTypeFont::table(const std::string& tag) const {
  auto off = tableOffset(tag);
  if (!off) throw FontFormatException("Missing '" + tag + "' table");
  return *off;
}

bool OpenTypeFont::has(const std::string& tag) const { return directoryIndex_.count(tag) != 0; }

std::vector<std::string> OpenTypeFont::tableTags() const {
  std::vector<std::string> tags;
  for (const auto& e : directory_) tags.push_back(e.first);
  return tags;
}

// ---- metrics ----

int OpenTypeFont::unitsPerEm() const {
  std::lock_guard lock(mutex_);
  if (!unitsPerEm_) unitsPerEm_ = static_cast<int>(reader_.u16(table("head") + 18));
  return *unitsPerEm_;
}

int OpenTypeFont::indexToLocFormat() const {
  std::lock_guard lock(mutex_);
  if (!indexToLocFormat_) indexToLocFormat_ = reader_.i16(table("head") + 50);
  return *indexToLocFormat_;
}

int OpenTypeFont::glyphCount() const {
  std::lock_guard lock(mutex_);
  if (!glyphCount_) glyphCount_ = static_cast<int>(reader_.u16(table("maxp") + 4));
  return *glyphCount_;
}

int OpenTypeFont::numberOfHMetrics() const {
  std::lock_guard lock(mutex_);
  if (!numberOfHMetrics_) numberOfHMetrics_ = static_cast<int>(reader_.u16(table("hhea") + 34));
  return *numberOfHMetrics_;
}

const detail::Cmap& OpenTypeFont::cmap() const {
  // The character map does not change with variation, so the root's copy serves all instances.
  if (base_) return base_->cmap();
  std::lock_guard lock(mutex_);
  if (!cmap_) cmap_ = std::make_shared<const detail::Cmap>(detail::parseCmap(reader_, table("cmap")));
  return *cmap_;
}

// Glyph 0 stands for code points that are unmapped or out of range.
int OpenTypeFont::glyphForCodePoint(int64_t cp) const {
  const detail::Cmap& m = cmap();
  if (cp < 0 || cp > 0xFFFFFFFF) return 0;
  auto it = m.glyphs.find(static_cast<uint32_t>(cp));
  return it == m.glyphs.end() ? 0 : it->second;
}

std::vector<uint32_t> OpenTypeFont::codePoints() const { return cmap().order; }

int OpenTypeFont::hmtxAdvance(int64_t g) const {
  // A font with no long metrics has no usable advances: it reads as 0.
  const int64_t n = numberOfHMetrics();
  if (n == 0) return 0;
  // Glyphs past the last long metric share its advance: with n = 3, glyph 10 reads record 2 at
  // hmtx + 8. Negative ids read record 0.
  return static_cast<int>(reader_.u16(table("hmtx") + 4 * std::min<int64_t>(std::max<int64_t>(g, 0), n - 1)));
}

int OpenTypeFont::leftSideBearing(int64_t g) const {
  const int64_t n = numberOfHMetrics();
  const int64_t hmtx = table("hmtx");
  if (g < n) return reader_.i16(hmtx + 4 * std::max<int64_t>(g, 0) + 2);
  // After the n four-byte records come bare two-byte bearings for the remaining glyphs: with n =
  // 3, glyph 5 is at hmtx + 12 + 4.
  return reader_.i16(hmtx + 4 * n + 2 * (g - n));
}

// The root returns the stored advance directly. An instance adjusts it by HVAR if the font has
// that table, or else takes the advance from the varied glyf outlines, and caches the result. Ids
// outside the font give 0.
int OpenTypeFont::advance(int64_t g) const {
  if (g < 0 || g >= glyphCount()) return 0;
  const int base = hmtxAdvance(g);
  if (coordinates_.empty()) return base;
  std::lock_guard lock(mutex_);
  if (auto it = advanceCache_.find(g); it != advanceCache_.end()) return it->second;
  int result = base;
  if (const ItemVariationStore* h = hvar()) {
    const int64_t H = table("HVAR");
    const uint32_t mapOffset = reader_.u32(H + 8);
    // Without a mapping table the glyph id itself is the index, which means outer index 0 and
    // inner index g.
    const uint32_t index = mapOffset != 0 ? deltaSetIndex(reader_, H + mapOffset, g) : static_cast<uint32_t>(g);
    // A delta can pull a narrow glyph below zero, so the sum is held at 0 or above.
    result = static_cast<int>(std::max<int64_t>(0, base + roundHalfAway(h->delta(index))));
  } else if (const detail::GlyfOutlines* gl = glyf()) {
    if (auto v = gl->advance(g)) result = static_cast<int>(std::max<int64_t>(0, roundHalfAway(*v)));
  }
  advanceCache_[g] = result;
  return result;
}

// Returns the first record for this id on platform 0 or 3, whatever its language. A platform 1
// record is used only if no such record exists.
std::optional<std::string> OpenTypeFont::name(int id) const {
  auto N = tableOffset("name");
  if (!N) return std::nullopt;
  const int64_t count = reader_.u16(*N + 2), storage = reader_.u16(*N + 4);
  // The last platform-1 record wins; only it is decoded (records may repeat one long string).
  std::optional<std::pair<int64_t, int64_t>> mac;
  for (int64_t i = 0; i < count; ++i) {
    const int64_t rec = *N + 6 + 12 * i;
    if (reader_.u16(rec + 6) != static_cast<uint32_t>(id)) continue;
    const uint32_t platform = reader_.u16(rec);
    const int64_t length = reader_.u16(rec + 8);
    const int64_t s = *N + storage + reader_.u16(rec + 10);
    if (platform == 0 || platform == 3) {
      // UTF-16BE code units, written out as UTF-8 (a lone surrogate becomes U+FFFD).
      std::u32string units;
      // Stops before an odd last byte, which cannot form a whole code unit.
      for (int64_t k = 0; k + 1 < length; k += 2) units.push_back(reader_.u16(s + k));
      std::string out;
      auto put = [&](char32_t c) {
        if (c < 0x80) out += static_cast<char>(c);
        else if (c < 0x800) out += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
        else if (c < 0x10000)
          out += {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                  static_cast<char>(0x80 | (c & 0x3F))};
        else
          out += {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
                  static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
      };
      for (size_t k = 0; k < units.size(); ++k) {
        char32_t c = units[k];
        if (c >= 0xD800 && c < 0xDC00 && k + 1 < units.size() && units[k + 1] >= 0xDC00 && units[k + 1] < 0xE000) {
          // Joins a surrogate pair into one code point: D835 and DC65 give 0x10000 + 0xD400 + 0x65
          // = 0x1D465. The extra step of k skips the second half.
          c = 0x10000 + ((c - 0xD800) << 10) + (units[k + 1] - 0xDC00);
          ++k;
        } else if (c >= 0xD800 && c < 0xE000) {
          c = 0xFFFD;
        }
        put(c);
      }
      return out;
    }
    if (platform == 1) mac = std::pair(s, length);
  }
  if (!mac) return std::nullopt;
  std::string text;
  for (int64_t k = 0; k < mac->second; ++k) {
    const uint32_t b = reader_.u8(mac->first + k);
    if (b < 0x80) text += static_cast<char>(b);
    else text += {static_cast<char>(0xC0 | (b >> 6)), static_cast<char>(0x80 | (b & 0x3F))};
  }
  return text;
}

// familyName_ is an optional inside an optional: the outer one tells whether the lookup was done,
// the inner one whether a name was found.
std::optional<std::string> OpenTypeFont::familyName() const {
  std::lock_guard lock(mutex_);
  if (!familyName_) familyName_ = name(1);
  return *familyName_;
}

std::optional<int> OpenTypeFont::os2XHeight() const {
  auto O = tableOffset("OS/2");
  if (!O) return std::nullopt;
  // The x-height field exists only from table version 2 on, so older tables must not be read at
  // that offset. A stored 0 also counts as not given.
  if (reader_.u16(*O) <= 1) return std::nullopt;
  const int v = reader_.i16(*O + 86);
  if (v == 0) return std::nullopt;
  return v;
}

// Measures the top of the letter x, for fonts that state no x-height. A font without that letter
// gives 0.
int OpenTypeFont::inkTop() const {
  const int g = glyphForCodePoint(0x78);
  if (g == 0) return 0;
  return static_cast<int>(roundHalfAway(outline(g).bounds().yMax));
}

int OpenTypeFont::metricDelta() const {
  const auto& m = mvar();
  auto it = m.find("xhgt");
  return it == m.end() ? 0 : it->second;
}

int OpenTypeFont::xHeight() const {
  std::lock_guard lock(mutex_);
  if (!xHeight_) {
    auto os2 = os2XHeight();
    // The variation delta is added only to the stored OS/2 value. The measured value comes from
    // this instance's own outline, which already reflects the coordinates.
    xHeight_ = os2 ? *os2 + metricDelta() : inkTop();
  }
  return *xHeight_;
}

// ---- variations ----

const FontVariationAxes* OpenTypeFont::variationAxes() const {
  if (base_) return base_->variationAxes();
  std::lock_guard lock(mutex_);
  if (!axes_) {
    auto fvar = tableOffset("fvar");
    if (!fvar) {
      // Engages the optional with a null pointer, so the missing table is remembered and not
      // looked up again.
      axes_ = nullptr;
    } else {
      axes_ = std::make_shared<const FontVariationAxes>(FontVariationAxes::parse(
          reader_, *fvar, tableOffset("avar"), [this](int id) { return name(id); }));
    }
  }
  return axes_->get();
}

std::vector<FontAxis> OpenTypeFont::axes() const {
  const FontVariationAxes* a = variationAxes();
  return a ? a->axes() : std::vector<FontAxis>{};
}

// Lists every axis with the value in effect: the clamped one that was asked for, or the axis
// default.
std::vector<std::pair<std::string, double>> OpenTypeFont::variations() const {
  std::vector<std::pair<std::string, double>> out;
  for (const FontAxis& axis : axes()) {
    auto it = userLocation_.find(axis.tag);
    out.emplace_back(axis.tag, it != userLocation_.end() ? it->second : axis.defaultValue);
  }
  return out;
}

// Resolves the location against the root, so calling this on an instance does not add to that
// instance's own settings. A font without axes, or a location that normalizes to all zeros, yields
// the root itself.
std::shared_ptr<const OpenTypeFont> OpenTypeFont::instance(const Location& location) const {
  const OpenTypeFont& r = root();
  std::shared_ptr<const OpenTypeFont> rootHandle = r.shared_from_this();
  const FontVariationAxes* axes = r.variationAxes();
  if (!axes) return rootHandle;
  std::vector<double> n = axes->normalize(location);
  if (std::all_of(n.begin(), n.end(), [](double v) { return v == 0; })) return rootHandle;
  const std::string key = instanceKey(n);
  std::lock_guard lock(r.mutex_);
  auto it = r.instances_.find(key);
  if (it == r.instances_.end()) {
    Location user;
    for (const FontAxis& axis : axes->axes()) {
      auto l = location.find(axis.tag);
      // Only axes the font has are kept, limited to their range: 1000 on an axis ending at 900 is
      // stored as 900.
      if (l != location.end()) user[axis.tag] = std::clamp(l->second, axis.minimum, axis.maximum);
    }
    // The instance gets a plain pointer to its root and, for parsed fonts, a share of the byte
    // storage. Its constructor takes no lock, so it can be built while the root's mutex is held.
    auto inst = std::make_unique<OpenTypeFont>(Private{}, r.storage_, r.reader_.bytes(), r.directory_, &r, n, user);
    it = r.instances_.emplace(key, std::move(inst)).first;
  }
  // Shares ownership with the root, which owns its instances.
  return std::shared_ptr<const OpenTypeFont>(rootHandle, it->second.get());
}

std::shared_ptr<ItemVariationStore> OpenTypeFont::store(int64_t offset) const {
  return std::make_shared<ItemVariationStore>(reader_, offset, coordinates_);
}

const ItemVariationStore* OpenTypeFont::hvar() const {
  std::lock_guard lock(mutex_);
  if (!hvar_) {
    auto H = tableOffset("HVAR");
    hvar_ = H ? store(*H + reader_.u32(*H + 4)) : nullptr;
  }
  return hvar_->get();
}

// Maps metric tags to rounded deltas for this instance's coordinates. The map is empty on the
// root, which needs no adjustment.
const std::map<std::string, int>& OpenTypeFont::mvar() const {
  std::lock_guard lock(mutex_);
  if (mvar_) return *mvar_;
  std::map<std::string, int> out;
  auto M = tableOffset("MVAR");
  if (M && !coordinates_.empty() && reader_.u16(*M + 10) != 0) {
    auto s = store(*M + reader_.u16(*M + 10));
    const int64_t size = reader_.u16(*M + 6), count = reader_.u16(*M + 8);
    for (int64_t i = 0; i < count; ++i) {
      // Steps by the record size given in the table, so records longer than the fields read here
      // still line up.
      const int64_t rec = *M + 12 + i * size;
      const uint32_t index = (reader_.u16(rec + 4) << 16) | reader_.u16(rec + 6);
      out[reader_.tag(rec)] = static_cast<int>(roundHalfAway(s->delta(index)));
    }
  }
  mvar_ = std::move(out);
  return *mvar_;
}

const ItemVariationStore* OpenTypeFont::gdefStore() const {
  std::lock_guard lock(mutex_);
  if (!gdefStore_) {
    std::shared_ptr<ItemVariationStore> s;
    auto G = tableOffset("GDEF");
    // The store offset exists only from minor version 3 on. The root has no coordinates and gets
    // null, which makes math() and gsub() work with default values.
    if (G && !coordinates_.empty() && reader_.u16(*G + 2) > 2) {
      const uint32_t rel = reader_.u32(*G + 14);
      if (rel != 0) s = store(*G + rel);
    }
    gdefStore_ = s;
  }
  return gdefStore_->get();
}

// ---- layout tables ----

const GsubTable* OpenTypeFont::gsub() const {
  std::lock_guard lock(mutex_);
  if (!gsub_) {
    auto G = tableOffset("GSUB");
    if (!G) {
      gsub_ = nullptr;
    } else {
      auto subs = featureVariationSubstitutions(reader_, G, coordinates_, gdefStore());
      // With no substitutions in force at these coordinates, the table would equal the base's, so
      // the parsed one is reused.
      if (base_ && subs.empty()) return base_->gsub();
      gsub_ = GsubTable::parse(reader_, *G, std::move(subs));
    }
  }
  return gsub_->get();
}

const MathTable* OpenTypeFont::math() const {
  std::lock_guard lock(mutex_);
  if (!math_) {
    auto M = tableOffset("MATH");
    if (!M) {
      math_ = nullptr;
    } else {
      const ItemVariationStore* s = gdefStore();
      // Without a variation store the MATH values cannot differ from the base's, so its table is
      // shared.
      if (base_ && !s) return base_->math();
      // The gdefStore() call above has filled gdefStore_, so it can be dereferenced. The MATH
      // table takes a share of the store because it reads deltas later, when glyph data is first
      // requested.
      std::shared_ptr<const ItemVariationStore> held = s ? *gdefStore_ : nullptr;
      math_ = MathTable::parse(reader_, *M, held);
    }
  }
  return math_->get();
}

// ---- outlines ----

const detail::CffFont* OpenTypeFont::cff() const {
  // These outlines have no variation data, so one parsed copy on the root is enough.
  if (base_) return base_->cff();
  std::lock_guard lock(mutex_);
  if (!cff_) {
    auto T = tableOffset("CFF ");
    cff_ = T ? std::make_shared<const detail::CffFont>(reader_, *T) : nullptr;
  }
  return cff_->get();
}

const detail::Cff2Font* OpenTypeFont::cff2() const {
  if (base_) return base_->cff2();
  std::lock_guard lock(mutex_);
  if (!cff2_) {
    auto T = tableOffset("CFF2");
    cff2_ = T ? std::make_shared<const detail::Cff2Font>(reader_, *T) : nullptr;
  }
  return cff2_->get();
}

// The CFF2 data is shared through the root, but its store depends on coordinates and is therefore
// kept per instance. On the root it is null.
const ItemVariationStore* OpenTypeFont::cff2Store() const {
  std::lock_guard lock(mutex_);
  if (!cff2Store_) {
    std::shared_ptr<ItemVariationStore> s;
    if (!coordinates_.empty() && has("CFF2")) s = cff2()->variationStore(coordinates_);
    cff2Store_ = s;
  }
  return cff2Store_->get();
}

const detail::GlyfOutlines* OpenTypeFont::glyf() const {
  std::lock_guard lock(mutex_);
  if (!glyf_) {
    auto G = tableOffset("glyf"), L = tableOffset("loca");
    // Glyph data can be found only through loca, so a font missing either table counts as having
    // no glyf outlines.
    if (!G || !L) {
      glyf_ = nullptr;
    } else {
      std::unique_ptr<detail::GlyphVariations> vars;
      auto V = tableOffset("gvar");
      if (V && !coordinates_.empty()) vars = std::make_unique<detail::GlyphVariations>(reader_, *V, coordinates_);
      glyf_ = std::make_shared<detail::GlyfOutlines>(
          reader_, *G, *L, glyphCount(), indexToLocFormat() == 1, std::move(vars),
          [this](int g) { return std::pair<int, int>(hmtxAdvance(g), leftSideBearing(g)); });
    }
  }
  return glyf_->get();
}

// Tries CFF, then CFF2, then glyf, and gives an empty path if the font has none of them. The CFF
// kinds also have their font matrix applied against unitsPerEm(), so all outlines come out in the
// same units.
GlyphPath OpenTypeFont::loadOutline(int64_t glyph) const {
  if (has("CFF ")) {
    const detail::CffFont* c = cff();
    return detail::applyFontMatrix(c->outline(glyph), c->fontMatrix(glyph), unitsPerEm());
  }
  if (has("CFF2")) {
    const detail::Cff2Font* c = cff2();
    return detail::applyFontMatrix(c->outline(glyph, cff2Store()), c->topMatrix(), unitsPerEm());
  }
  if (const detail::GlyfOutlines* g = glyf()) return g->outline(glyph);
  return GlyphPath();
}

// The reference points into outlines_, so cached paths must stay in place for as long as the font
// lives.
const GlyphPath& OpenTypeFont::outline(int64_t glyph) const {
  std::lock_guard lock(mutex_);
  if (auto it = outlines_.find(glyph); it != outlines_.end()) return it->second;
  GlyphPath path = loadOutline(glyph);
  path.bounds();  // computed before the path is shared
  return outlines_.emplace(glyph, std::move(path)).first->second;
}

}  // namespace kolvane::font
