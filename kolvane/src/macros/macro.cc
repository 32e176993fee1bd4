/*
 * Answers which definition a macro name has, for one parse, by searching layers: the user's own
 * definitions first, then the extension, base and fallback maps. Below the user layer a search
 * tries a merged map shared between tables, and walks the three maps when none can be built. Every
 * change to a name or a state value first notes the old value in the innermost open group, and
 * ending that group plays the notes back. A small cache of the last name looked up must be dropped
 * whenever the user layer changes.
 */
#include "kolvane/macros/macro.h"

#include <algorithm>
#include <array>

#include "kolvane/lexer/lexer.h"
#include "kolvane/macros/registers.h"

namespace kolvane {

TokenMacro::TokenMacro(std::vector<Token> tokens, int numArgs, std::optional<std::vector<Token>> optionalDefault,
                       std::optional<Delimiters> delimiters)
    : tokens_(std::move(tokens)),
      numArgs_(numArgs),
      optionalDefault_(std::move(optionalDefault)),
      delimiters_(std::move(delimiters)) {}

// Only stores the text; the lexer runs when body() is first asked for, so a large set of text
// macros costs little until used. An explicit argument count wins over the one counted from the
// text.
std::shared_ptr<TokenMacro> TokenMacro::parse(std::u16string text, std::optional<int> numArgs,
                                              std::optional<std::vector<Token>> optionalDefault) {
  // Uses plain new because make_shared cannot reach the private default constructor.
  std::shared_ptr<TokenMacro> m(new TokenMacro());
  m->numArgs_ = numArgs ? *numArgs : highestParameter(text);
  m->bodyText_ = std::move(text);
  m->optionalDefault_ = std::move(optionalDefault);
  return m;
}

// The macro's body is the character itself and it takes no arguments, so expanding it gives the
// token back; letChar_ tells it apart from an ordinary one-token macro.
std::shared_ptr<const TokenMacro> letCharacter(const Token& token) {
  auto m = std::make_shared<TokenMacro>(std::vector<Token>{token}, 0);
  m->letChar_ = true;
  return m;
}

// Takes the largest digit, not the number of parameters: "#3 #1" gives 3 and text without
// parameters gives 0. The bound i + 1 keeps a trailing # from reading past the end.
int TokenMacro::highestParameter(std::u16string_view text) {
  int best = 0;
  for (size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == u'#' && text[i + 1] >= u'1' && text[i + 1] <= u'9') best = std::max(best, text[i + 1] - u'0');
  return best;
}

const std::vector<Token>& TokenMacro::body() const {
  if (!tokens_) tokens_ = Lexer(bodyText_.value_or(u"")).tokenize();
  return *tokens_;
}

const MacroMap& MacroTable::emptyMap() {
  static const MacroMap empty;
  return empty;
}

const MacroMap& builtinMacros();

namespace {

// Keeps registered maps alive for the whole run. The ids are raw addresses, so a map that could be
// freed might leave its address to a different map.
struct FixedRegistry {
  std::vector<std::shared_ptr<const MacroMap>> keep;
  std::unordered_map<const MacroMap*, bool> ids;
};
FixedRegistry& fixedRegistry() {
  static FixedRegistry r;
  return r;
}

// Multiplying before each xor makes the hash depend on position, so the same maps in other roles
// tend to land in other buckets.
struct TripleHash {
  size_t operator()(const std::array<const MacroMap*, 3>& k) const noexcept {
    size_t h = 0;
    for (auto* p : k) h = h * 1000003u ^ std::hash<const void*>()(p);
    return h;
  }
};
using MergedCache = std::unordered_map<std::array<const MacroMap*, 3>, std::shared_ptr<const MacroMap>, TripleHash>;
MergedCache& mergedCache() {
  static MergedCache c;
  return c;
}

}  // namespace

// Registers a map for good, which lets mergedBase() copy it into a shared map. Its entries must
// not change afterwards, since merged copies would not follow. Registering the same map again does
// nothing.
const MacroMap& MacroTable::fixedMacros(std::shared_ptr<const MacroMap> map) {
  FixedRegistry& r = fixedRegistry();
  const MacroMap& out = *map;
  if (!r.ids.count(map.get())) {
    r.ids[map.get()] = true;
    r.keep.push_back(std::move(map));
  }
  return out;
}

size_t MacroTable::mergedCacheSize() { return mergedCache().size(); }

// Gives one map holding all three lower layers, or null when they cannot be shared, in which case
// the caller walks them. mergedDone_ remembers a null answer too, so the checks run once.
const MacroMap* MacroTable::mergedBase() const {
  if (mergedDone_) return merged_.get();
  mergedDone_ = true;
  merged_.reset();
  if (base_ != &builtinMacros()) return nullptr;
  const auto& fixed = fixedRegistry().ids;
  for (const MacroMap* m : {extensions_, fallbacks_})
    if (!m->empty() && !fixed.count(m)) return nullptr;
  MergedCache& cache = mergedCache();
  std::array<const MacroMap*, 3> key{extensions_, base_, fallbacks_};
  auto it = cache.find(key);
  if (it != cache.end()) {
    merged_ = it->second;
    return merged_.get();
  }
  // Dropping the whole cache is harmless to tables already using an entry, as merged_ shares
  // ownership of its map.
  if (cache.size() >= 16) cache.clear();
  // Filled from weakest to strongest: each later copy overwrites, so an extension beats a builtin
  // and a builtin beats a fallback.
  auto map = std::make_shared<MacroMap>(*fallbacks_);
  for (const auto& [k, v] : *base_) (*map)[k] = v;
  for (const auto& [k, v] : *extensions_) (*map)[k] = v;
  merged_ = map;
  cache[key] = merged_;
  return merged_.get();
}

MacroTable::MacroTable(const MacroMap* base)
    : base_(base ? base : &emptyMap()), extensions_(&emptyMap()), fallbacks_(&emptyMap()) {}

MacroPtr MacroTable::inheritedPtr(const std::u16string& name) const {
  if (const MacroMap* merged = mergedBase()) {
    auto it = merged->find(name);
    return it == merged->end() ? nullptr : it->second;
  }
  for (const MacroMap* m : {extensions_, base_, fallbacks_}) {
    if (m->empty()) continue;
    auto it = m->find(name);
    if (it != m->end() && it->second) return it->second;
  }
  return nullptr;
}

const MacroDefinition* MacroTable::inherited(const std::u16string& name) const { return inheritedPtr(name).get(); }

const MacroDefinition* MacroTable::lookup(const std::u16string& name) const {
  if (cacheValid_ && lastName_ == name) return lastDefinition_;
  const MacroDefinition* d = nullptr;
  // Kept apart from d because a null user entry is an answer in itself: it hides the layers below,
  // and the search must not go on to them.
  bool found = false;
  if (!user_.empty()) {
    auto it = user_.find(name);
    if (it != user_.end()) {
      d = it->second.get();
      found = true;
    }
  }
  if (!found) d = inherited(name);
  // A miss is cached as well, as a null definition.
  lastName_ = name;
  lastDefinition_ = d;
  cacheValid_ = true;
  return d;
}

// Same search order as lookup(), but the caller shares ownership, so the definition survives a
// later redefinition of the name.
MacroPtr MacroTable::lookupPtr(const std::u16string& name) const {
  if (!user_.empty()) {
    auto it = user_.find(name);
    if (it != user_.end()) return it->second;
  }
  return inheritedPtr(name);
}

void MacroTable::set(const std::u16string& name, MacroPtr def, bool global) {
  if (global) {
    // A global definition is also written into what the open groups have saved; otherwise the end
    // of a group would bring the old definition back.
    for (auto& save : saveStack_)
      for (auto& [key, saved] : save)
        if (key == name) saved.def = def, saved.absent = false;
  } else if (!saveStack_.empty()) {
    auto& save = saveStack_.back();
    // Only the first change in a group is saved. If a name goes from A to B to C inside one group,
    // the end of the group must restore A, not B.
    bool has = std::any_of(save.begin(), save.end(), [&](auto& e) { return e.first == name; });
    if (!has) {
      // A name the user layer did not hold goes back to the layers below at the group's end.
      auto it = user_.find(name);
      const bool absent = it == user_.end();
      save.push_back({name, Saved{absent, absent ? nullptr : it->second, {}}});
    }
  }
  if (user_.find(name) == user_.end()) userOrder_.push_back(name);
  user_[name] = std::move(def);
  cacheValid_ = false;
}

void MacroTable::beginGroup() { saveStack_.emplace_back(); }

void MacroTable::endGroup() {
  if (saveStack_.empty()) return;
  auto save = std::move(saveStack_.back());
  saveStack_.pop_back();
  if (save.empty()) return;
  cacheValid_ = false;
  for (auto& [key, saved] : save) {
    // State keys share the save list with macro names and are told apart by a leading NUL, which
    // setState() adds and this strips.
    if (!key.empty() && key[0] == u'\0') {
      std::u16string k = key.substr(1);
      if (saved.absent) state_.erase(k);
      else state_[k] = std::move(saved.value);
    } else if (saved.absent) {
      if (user_.erase(key)) userOrder_.erase(std::remove(userOrder_.begin(), userOrder_.end(), key), userOrder_.end());
    } else {
      if (user_.find(key) == user_.end()) userOrder_.push_back(key);
      user_[key] = std::move(saved.def);
    }
  }
}

const std::any* MacroTable::state(const std::u16string& key) const {
  auto it = state_.find(key);
  return it == state_.end() ? nullptr : &it->second;
}

// Follows the same save rules as set(), with the key marked by a NUL so that a state value and a
// macro of the same name are saved separately.
void MacroTable::setState(const std::u16string& key, std::any value, bool global) {
  std::u16string saved = std::u16string(1, u'\0') + key;
  if (global) {
    for (auto& save : saveStack_)
      for (auto& [k, s] : save)
        if (k == saved) {
          s.absent = false;
          s.value = value;
        }
  } else if (!saveStack_.empty()) {
    auto& save = saveStack_.back();
    bool has = std::any_of(save.begin(), save.end(), [&](auto& e) { return e.first == saved; });
    if (!has) {
      auto it = state_.find(key);
      save.push_back({saved, it == state_.end() ? Saved{true, nullptr, {}} : Saved{false, nullptr, it->second}});
    }
  }
  state_[key] = std::move(value);
}

// Fallbacks do not count as own definitions, and a null user entry answers false without looking
// deeper.
bool MacroTable::hasOwn(const std::u16string& name) const {
  auto it = user_.find(name);
  if (it != user_.end()) return it->second != nullptr;
  for (const MacroMap* m : {extensions_, base_}) {
    auto jt = m->find(name);
    if (jt != m->end() && jt->second) return true;
  }
  return false;
}

bool MacroTable::hasUserDefinition(const std::u16string& name) const {
  auto it = user_.find(name);
  return it != user_.end() && it->second != nullptr;
}

// The name must be strictly longer: with "\alpha" defined, "\al" gives true, but "\alpha" does not
// count for itself.
bool MacroTable::hasLongerName(std::u16string_view prefix) const {
  auto longer = [&](const std::u16string& n) { return n.size() > prefix.size() && n.starts_with(prefix); };
  for (const auto& [n, def] : user_)
    if (def && longer(n)) return true;
  for (const MacroMap* m : {base_, extensions_, fallbacks_})
    if (m)
      for (const auto& [n, def] : *m)
        if (def && longer(n)) return true;
  return detail::builtinRegisterExtends(prefix);
}

// Names come in the order they entered the user layer; redefining one keeps its place, and names
// set to null are left out.
std::vector<std::u16string> MacroTable::definedNames() const {
  std::vector<std::u16string> out;
  for (const auto& n : userOrder_)
    if (hasUserDefinition(n)) out.push_back(n);
  return out;
}

}  // namespace kolvane
