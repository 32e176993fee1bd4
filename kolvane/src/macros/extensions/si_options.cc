/*
 * Keeps the number and unit settings as values that are changed by copying. Setting text is split
 * by keyValues, brought to one spelling by normaliseKey and stored by apply. A lookup tries the
 * stored values first and siDefaults second. The apply and declare methods copy just the maps they
 * alter, and the SiOptions they return shares the rest with the old one. forUnit adds the options
 * tied to one unit beneath those already set.
 */
#include "kolvane/macros/extensions/si_options.h"

#include "kolvane/macros/extensions/si_text.h"
#include "kolvane/macros/extensions/si_units.h"

namespace kolvane {

using namespace sitext;

// The pointer refers into items_, so an erase can leave it pointing at another entry or at none.
const std::u16string* TextMap::find(std::u16string_view key) const {
  auto it = index_.find(std::u16string(key));
  return it == index_.end() ? nullptr : &items_[it->second].second;
}

// Overwriting keeps the key's place in items_, so iteration follows the order in which keys were
// first set.
void TextMap::set(const std::u16string& key, std::u16string value) {
  auto it = index_.find(key);
  if (it != index_.end()) {
    items_[it->second].second = std::move(value);
    return;
  }
  // The size is taken before the append, so it equals the position the new entry is about to get.
  index_.emplace(key, items_.size());
  items_.emplace_back(key, std::move(value));
}

void TextMap::erase(const std::u16string& key) {
  auto it = index_.find(key);
  if (it == index_.end()) return;
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(it->second));
  // Removing an entry moves the later ones down by one, which makes their stored positions stale.
  // With three entries, erasing position 1 moves the one at 2 to 1, so the index is rebuilt in
  // full.
  index_.clear();
  for (size_t i = 0; i < items_.size(); ++i) index_.emplace(items_[i].first, i);
}

std::u16string toString(PerMode m) {
  switch (m) {
    case PerMode::fraction: return u"PerMode.fraction";
    case PerMode::symbol: return u"PerMode.symbol";
    default: return u"PerMode.power";
  }
}

namespace {

// One shared empty map stands in for null, so the methods can dereference their map pointers
// unchecked. Writers go through copyOf first.
const TextMapPtr& emptyMap() {
  static const TextMapPtr m = std::make_shared<const TextMap>();
  return m;
}

std::u16string_view memberName(PerMode m) {
  switch (m) {
    case PerMode::fraction: return u"fraction";
    case PerMode::symbol: return u"symbol";
    default: return u"power";
  }
}

// Unknown values and variants such as power-positive-first count as power. The full text survives
// in values_, where perModeText finds it.
PerMode classify(std::u16string_view v) {
  if (v == u"symbol" || v == u"repeated-symbol" || v == u"symbol-or-fraction") return PerMode::symbol;
  if (v == u"fraction") return PerMode::fraction;
  return PerMode::power;
}

std::shared_ptr<TextMap> copyOf(const TextMap& m) { return std::make_shared<TextMap>(m); }

}  // namespace

SiOptions::SiOptions()
    : values_(emptyMap()),
      units_(emptyMap()),
      unitOptions_(emptyMap()),
      prefixes_(emptyMap()),
      qualifiers_(emptyMap()),
      powers_(emptyMap()) {}

// An empty value that was set explicitly still wins over the default, because find tests for
// presence. The reference points into a map or a static, so it must not outlive the SiOptions
// objects that hold that map.
const std::u16string& SiOptions::operator[](std::u16string_view key) const {
  if (const auto* v = values_->find(key)) return *v;
  if (const auto* d = siDefaults().find(key)) return *d;
  static const std::u16string empty;
  return empty;
}

bool SiOptions::flag(std::u16string_view key) const { return (*this)[key] == u"true"; }

// The fallback applies when the looked-up text is no integer. A key with a numeric row in
// siDefaults therefore yields that row's number, not the fallback.
long long SiOptions::intValue(std::u16string_view key, long long fallback) const {
  auto v = parseInt((*this)[key]);
  return v ? *v : fallback;
}

// The defaults have no per-mode row, so the enum supplies the text when nothing was set.
std::u16string SiOptions::perModeText() const {
  if (const auto* v = values_->find(u"per-mode")) return *v;
  return std::u16string(memberName(perMode_));
}

// Commas and equals signs inside braces belong to the value. "a={1,2}, b" gives a with "1,2" and b
// with no value, which apply reads as "true".
std::vector<KeyValue> keyValues(std::u16string_view text) {
  std::vector<std::u16string_view> pieces;
  int depth = 0;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c == u'{') ++depth;
    else if (c == u'}') --depth;
    else if (c == u',' && depth == 0) {
      pieces.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  pieces.push_back(text.substr(start));
  std::vector<KeyValue> out;
  for (auto piece : pieces) {
    if (isBlank(piece)) continue;
    // The first equals sign outside braces ends the key, and any later ones stay in the value.
    int d = 0;
    size_t eq = std::u16string_view::npos;
    for (size_t i = 0; i < piece.size(); ++i) {
      char16_t c = piece[i];
      if (c == u'{') ++d;
      else if (c == u'}') --d;
      else if (c == u'=' && d == 0) {
        eq = i;
        break;
      }
    }
    if (eq == std::u16string_view::npos) out.push_back({trim(piece), std::nullopt});
    else out.push_back({trim(piece.substr(0, eq)), unbrace(piece.substr(eq + 1))});
  }
  return out;
}

// Strips one outer pair, and only if those two braces match each other: "{{a}}" becomes "{a}".
// Spaces inside the braces survive, which lets a value begin or end with a space.
std::u16string unbrace(std::u16string_view raw) {
  std::u16string_view t = trimView(raw);
  // The size test must come first, since front and back need a non-empty view.
  if (t.size() <= 1 || t.front() != u'{' || t.back() != u'}') return std::u16string(t);
  int depth = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == u'{') ++depth;
    else if (t[i] == u'}') --depth;
    // Depth back at zero before the end means the first brace closes early, as in "{a}{b}", so the
    // text is kept whole.
    if (depth == 0 && i + 1 < t.size()) return std::u16string(t);
  }
  return std::u16string(t.substr(1, t.size() - 2));
}

// Maps alternative keys and values to the spelling that lookups use. The result is a list because
// one setting may write two entries, as qualifier-mode=space does.
std::vector<std::pair<std::u16string, std::u16string>> normaliseKey(const std::u16string& key,
                                                                    const std::u16string& value) {
  using P = std::pair<std::u16string, std::u16string>;
  std::u16string_view trimmed = trimView(value);
  if (key == u"separate-uncertainty")
    return {P(u"uncertainty-mode", trimmed == u"false" ? u"compact" : u"separate")};
  if (key == u"number-unit-product" || key == u"number-unit-separator") return {P(u"quantity-product", value)};
  if (key == u"bracket-numbers") return {P(u"bracket-ambiguous-numbers", value)};
  if (key == u"retain-unity-mantissa") return {P(u"print-unity-mantissa", value)};
  if (key == u"retain-zero-exponent") return {P(u"print-zero-exponent", value)};
  if (key == u"add-integer-zero") return {P(u"print-zero-integer", value)};
  if (key == u"zero-decimal-to-integer") return {P(u"drop-zero-decimal", value)};
  if (key == u"omit-uncertainty") return {P(u"drop-uncertainty", value)};
  // A minimum of 4 lets four-digit numbers be grouped, and 5 leaves them whole.
  if (key == u"group-four-digits") return {P(u"group-minimum-digits", trimmed == u"false" ? u"5" : u"4")};
  if (key == u"arc-separator") return {P(u"angle-separator", value)};
  if (key == u"multi-part-units")
    return {P(u"separate-uncertainty-units", value == u"brackets" ? std::u16string(u"bracket") : value)};
  if (key == u"explicit-sign") return {P(u"retain-explicit-plus", value.empty() ? u"false" : u"true")};
  if (key == u"scientific-notation") {
    if (value == u"true") return {P(u"exponent-mode", u"scientific")};
    if (value == u"false") return {P(u"exponent-mode", u"input")};
    return {P(u"exponent-mode", value)};
  }
  // The three keys share one entry, so the last one in the text wins.
  if (key == u"per-mode" || key == u"inline-per-mode" || key == u"display-per-mode") {
    if (value == u"reciprocal") return {P(u"per-mode", u"power")};
    if (value == u"reciprocal-positive-first") return {P(u"per-mode", u"power-positive-first")};
    return {P(u"per-mode", value)};
  }
  if (key == u"qualifier-mode") {
    if (value == u"brackets") return {P(u"qualifier-mode", u"bracket")};
    if (value == u"text") return {P(u"qualifier-mode", u"combine")};
    if (value == u"space") return {P(u"qualifier-mode", u"phrase"), P(u"qualifier-phrase", u"\\ ")};
    return {P(u"qualifier-mode", value)};
  }
  // withUnits compares against the plural, so the singular is rewritten here.
  if (key == u"list-units" || key == u"range-units" || key == u"product-units")
    return {P(key, value == u"bracket" ? std::u16string(u"brackets") : value)};
  if (key == u"group-digits") {
    if (value == u"true") return {P(key, u"all")};
    if (value == u"false") return {P(key, u"none")};
    return {P(key, value)};
  }
  return {P(key, value)};
}

SiOptions SiOptions::apply(std::optional<std::u16string_view> text) const {
  if (!text || isBlank(*text)) return *this;
  auto values = copyOf(*values_);
  PerMode mode = perMode_;
  for (const auto& kv : keyValues(*text)) {
    std::u16string value = kv.value ? *kv.value : std::u16string(u"true");
    for (auto& [k, v] : normaliseKey(kv.key, value)) {
      // The mode has to be read before the next line moves v away.
      if (k == u"per-mode") mode = classify(v);
      values->set(k, std::move(v));
    }
  }
  SiOptions r = *this;
  r.perMode_ = mode;
  r.values_ = std::move(values);
  return r;
}

SiOptions SiOptions::declareUnit(std::u16string_view name, std::u16string_view definition,
                                 std::optional<std::u16string_view> options) const {
  auto units = copyOf(*units_);
  auto unitOptions = copyOf(*unitOptions_);
  std::u16string n = trim(name);
  units->set(n, trim(definition));
  // Old options go first, so redeclaring a unit without options does not keep those of its earlier
  // declaration.
  unitOptions->erase(n);
  if (options) unitOptions->set(n, std::u16string(*options));
  SiOptions r = *this;
  r.units_ = std::move(units);
  r.unitOptions_ = std::move(unitOptions);
  return r;
}

SiOptions SiOptions::declarePrefix(std::u16string_view name, std::u16string_view symbol) const {
  auto m = copyOf(*prefixes_);
  m->set(trim(name), trim(symbol));
  SiOptions r = *this;
  r.prefixes_ = std::move(m);
  return r;
}

SiOptions SiOptions::declareQualifier(std::u16string_view name, std::u16string_view symbol) const {
  auto m = copyOf(*qualifiers_);
  m->set(trim(name), trim(symbol));
  SiOptions r = *this;
  r.qualifiers_ = std::move(m);
  return r;
}

// Both names share one map, and the prefix on the value tells them apart: power 4 is stored as
// "pre:4" and "post:4".
SiOptions SiOptions::declarePower(std::u16string_view pre, std::u16string_view post,
                                  std::u16string_view power) const {
  auto m = copyOf(*powers_);
  std::u16string p = trim(power);
  m->set(trim(pre), u"pre:" + p);
  m->set(trim(post), u"post:" + p);
  SiOptions r = *this;
  r.powers_ = std::move(m);
  return r;
}

// Options declared with the unit take precedence over unitOverride. The lookup uses the whole
// trimmed text.
SiOptions SiOptions::forUnit(std::u16string_view unitText) const {
  std::u16string_view t = trimView(unitText);
  const std::u16string* entry = unitOptions_->find(t);
  if (!entry) entry = unitOverride(t);
  if (!entry) return *this;
  SiOptions applied = apply(*entry);
  auto merged = copyOf(*applied.values_);
  // Values already set are written last and win over the unit's own. The unit's options thus act
  // as defaults for keys that are not set yet.
  for (const auto& [k, v] : values_->items()) merged->set(k, v);
  SiOptions r = *this;
  r.values_ = std::move(merged);
  return r;
}

}  // namespace kolvane
