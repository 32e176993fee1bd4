/*
 * Reads the arguments a package macro asks for, runs its body and turns the result into tokens. A
 * specification is split once when the macro is made; each use then fills Args item by item, calls
 * the body and passes its parts to out, which lexes text through a per-thread cache. The text
 * helpers cut lists and settings at commas and equals signs outside braces. At the end, the
 * definitions of the enabled packages are merged into one map, kept under a key made from the
 * options and guarded by a lock.
 */
#include "kolvane/macros/extensions/core.h"

#include <cassert>
#include <mutex>
#include <unordered_map>

#include "kolvane/lexer/lexer.h"
#include "kolvane/symbols/colors.h"

namespace kolvane::extensions {

namespace {

bool isSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }
bool isAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

void skipSpaceTokens(MacroExpander& x) {
  while (x.peekRaw().kind == TokenKind::space) x.popRaw();
}

}  // namespace

// ---- Args

const MacroArgument* Args::get(size_t i) const {
  // Null stands both for an optional argument that was not given and for a slot that holds a flag
  // from s or t.
  if (i >= values.size() || !values[i]) return nullptr;
  return std::get_if<MacroArgument>(&*values[i]);
}

const MacroArgument& Args::operator[](size_t i) const {
  const MacroArgument* a = get(i);
  assert(a && "package body read an absent argument");
  static const MacroArgument empty;
  return a ? *a : empty;
}

bool Args::flag(size_t i) const {
  if (i >= values.size() || !values[i]) return false;
  const bool* b = std::get_if<bool>(&*values[i]);
  return b && *b;
}

// ---- specifications

std::vector<std::u16string> signature(std::u16string_view spec) {
  // An item keeps its letter first and its details behind it: s O{1} d() m becomes s, O{1}, d()
  // and m. Spaces between items are skipped.
  std::vector<std::u16string> items;
  size_t i = 0;
  while (i < spec.size()) {
    char16_t c = spec[i];
    if (c == u' ') {
      ++i;
      continue;
    }
    if (c == u't') {
      size_t j = i + 1;
      assert(j < spec.size() && spec[j] == u'\\');
      ++j;
      while (j < spec.size() && isAsciiLetter(spec[j])) ++j;
      assert(j > i + 2);
      items.emplace_back(spec.substr(i, j - i));
      i = j;
    } else if (c == u'd') {
      assert(i + 2 < spec.size());
      items.emplace_back(spec.substr(i, 3));
      i += 3;
    } else if (c == u'O') {
      // The first closing brace ends the default, so a default cannot hold a group of its own.
      size_t close = spec.find(u'}', i);
      assert(close != std::u16string_view::npos);
      items.emplace_back(spec.substr(i, close + 1 - i));
      i = close + 1;
    } else {
      items.emplace_back(1, c);
      ++i;
    }
  }
  return items;
}

// One slot is filled for every known item, so body indices match the positions in the
// specification. Once an argument runs into the end of input, nothing more is read: later m items
// become empty cut-off arguments and the other kinds stay absent.
Tokens runXparse(const std::vector<std::u16string>& items, const FullBody& body, MacroExpander& x, const Token& t) {
  Args args;
  int end = t.span.end;
  bool cut = false;
  auto took = [&](MacroArgument a) {
    end = a.end;
    cut = a.cutOff;
    args.values.emplace_back(std::move(a));
  };
  for (const std::u16string& item : items) {
    const char16_t kind = item[0];
    if (cut) {
      if (kind == u'm') args.values.emplace_back(MacroArgument{{}, end, true});
      else if (kind == u's' || kind == u't' || kind == u'g' || kind == u'o' || kind == u'O' || kind == u'd')
        args.values.emplace_back(std::nullopt);
      continue;
    }
    switch (kind) {
      case u's': {
        skipSpaceTokens(x);
        bool s = x.peekRaw().isChar(u'*');
        if (s) x.popRaw();
        args.values.emplace_back(s);
        break;
      }
      case u't': {
        skipSpaceTokens(x);
        const Token& next = x.peekRaw();
        bool hit = next.isControl() && next.text == std::u16string_view(item).substr(1);
        if (hit) end = x.popRaw().span.end;
        args.values.emplace_back(hit);
        break;
      }
      case u'm': took(x.readArgument()); break;
      case u'g':
        skipSpaceTokens(x);
        if (x.peekRaw().isChar(u'{')) took(x.readArgument());
        else args.values.emplace_back(std::nullopt);
        break;
      case u'o':
        if (auto a = x.readOptionalArgument()) took(std::move(*a));
        else args.values.emplace_back(std::nullopt);
        break;
      case u'O':
        if (auto a = x.readOptionalArgument()) {
          took(std::move(*a));
        } else {
          std::u16string def = item.substr(2, item.size() - 3);
          // Drops O{ in front and } behind: O{12} has five characters, so two are taken from index
          // 2, giving 12.
          args.values.emplace_back(MacroArgument{Lexer(def).tokenize(), end, false});
        }
        break;
      case u'd':
        skipSpaceTokens(x);
        if (x.peekRaw().isChar(item[1])) {
          // until expects the opening character to be gone already; left in place, it would count
          // as nested or, with equal delimiters, end the argument at once.
          x.popRaw();
          took(until(x, item[1], item[2]));
        } else {
          args.values.emplace_back(std::nullopt);
        }
        break;
      default: break;
    }
  }
  return out(t, end, body(x, t, args));
}

std::shared_ptr<FunctionMacro> xparse(std::u16string_view spec, FullBody body) {
  auto items = signature(spec);
  return std::make_shared<FunctionMacro>(
      [items = std::move(items), body = std::move(body)](MacroExpander& x, const Token& t) {
        return runXparse(items, body, x, t);
      });
}

std::shared_ptr<FunctionMacro> xparse(std::u16string_view spec, Body body) {
  return xparse(spec, FullBody([body = std::move(body)](MacroExpander&, const Token&, const Args& a) {
                  return body(a);
                }));
}

std::shared_ptr<FunctionMacro> ignore(std::u16string_view spec) {
  return xparse(spec, Body([](const Args&) { return Parts{}; }));
}

MacroPtr tex(std::u16string body, int numArgs) {
  if (numArgs < 0) return TokenMacro::parse(std::move(body));
  return TokenMacro::parse(std::move(body), numArgs);
}

// ---- output

namespace {
using LexCache = std::unordered_map<std::u16string, std::shared_ptr<const Tokens>>;
// One cache per parsing thread: parses on different threads never share it.
LexCache& lexCache() {
  thread_local LexCache cache;
  return cache;
}
}  // namespace

std::shared_ptr<const Tokens> lexed(const std::u16string& source) {
  LexCache& cache = lexCache();
  if (auto it = cache.find(source); it != cache.end()) return it->second;
  // A full cache is emptied whole. Callers that hold the returned pointer keep their tokens, as
  // ownership is shared.
  if (cache.size() >= kLexCacheLimit) cache.clear();
  auto tokens = std::make_shared<const Tokens>(Lexer(source, false, false).tokenize());
  cache.emplace(source, tokens);
  return tokens;
}

size_t lexCacheSize() { return lexCache().size(); }

// Text parts are lexed and their tokens get the span of the whole call, from the macro to the last
// argument read, while argument tokens keep their own. Output stops after a cut-off argument, so a
// closing brace that the body put behind it is not written.
Tokens out(const Token& macro, int end, const Parts& parts) {
  const SourceSpan span(macro.span.start, std::max(end, macro.span.end));
  Tokens result;
  for (const Part& p : parts) {
    if (const auto* s = std::get_if<std::u16string>(&p)) {
      // The cache entry keeps these tokens alive while the loop runs, so nothing in the loop may
      // lex other text and empty the cache.
      for (const Token& t : *lexed(*s)) result.emplace_back(t.kind, t.text, span, t.noexpand, t.incomplete);
    } else if (const auto* a = std::get_if<MacroArgument>(&p)) {
      result.insert(result.end(), a->tokens.begin(), a->tokens.end());
      if (a->cutOff) break;
    } else {
      const auto& ts = std::get<Tokens>(p);
      result.insert(result.end(), ts.begin(), ts.end());
    }
  }
  return result;
}

// ---- text helpers

std::u16string text(const Tokens& tokens) {
  std::u16string s;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    s += t.text;
    // A blank keeps a control word apart from a following letter: \alpha and x give \alpha x,
    // which would otherwise read as one name.
    if (t.kind == TokenKind::controlWord && i + 1 < tokens.size()) {
      const Token& n = tokens[i + 1];
      if (n.kind == TokenKind::character && !n.text.empty() && isAsciiLetter(n.text[0])) s += u' ';
    }
  }
  return s;
}

std::u16string trim(std::u16string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && isSpace(s[b])) ++b;
  while (e > b && isSpace(s[e - 1])) --e;
  return std::u16string(s.substr(b, e - b));
}

// Reads up to the closing character, with the opening one already taken. Braces hide a closer, and
// inner pairs are counted: after the first (, the input a(b)c) gives a(b)c. At the end of input
// the tokens so far come back with cutOff set.
MacroArgument until(MacroExpander& x, char16_t open, char16_t close) {
  MacroArgument a;
  int depth = 0, nesting = 0;
  for (;;) {
    Token t = x.popRaw();
    if (t.isEof()) {
      a.end = t.span.end;
      a.cutOff = true;
      return a;
    }
    if (t.kind == TokenKind::character) {
      if (t.isChar(u'{')) ++depth;
      else if (t.isChar(u'}')) --depth;
      if (depth == 0) {
        if (t.isChar(close) && nesting == 0) {
          a.end = t.span.end;
          return a;
        }
        if (open != close) {
          if (t.isChar(open)) ++nesting;
          else if (t.isChar(close)) --nesting;
        }
      }
    }
    a.tokens.push_back(std::move(t));
  }
}

// Leading spaces are consumed even when the answer is no.
bool nextIs(MacroExpander& x, char16_t c) {
  skipSpaceTokens(x);
  return x.peekRaw().isChar(c);
}

// Spaces are not skipped here, unlike in nextIs, so the star has to follow directly.
bool star(MacroExpander& x) {
  if (!x.peekRaw().isChar(u'*')) return false;
  x.popRaw();
  return true;
}

Parts grp(const MacroArgument* a, std::u16string open, std::u16string close) {
  if (!a) return {};
  return Parts{std::move(open), *a, std::move(close)};
}

// Empty pieces are kept: a,,b gives three and an empty string gives one.
std::vector<std::u16string> splitCommas(std::u16string_view s) {
  std::vector<std::u16string> out;
  int depth = 0;
  size_t start = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == u'{') ++depth;
    else if (s[i] == u'}') --depth;
    else if (s[i] == u',' && depth == 0) {
      out.push_back(trim(s.substr(start, i - start)));
      start = i + 1;
    }
  }
  out.push_back(trim(s.substr(start)));
  return out;
}

// Unlike splitCommas, this drops empty pieces and takes one pair of braces off a piece: {a,b}, ,c
// gives a,b and c. The braces come off after trimming, so blanks inside them stay.
std::vector<std::u16string> clist(std::u16string_view s) {
  std::vector<std::u16string> out;
  int depth = 0;
  size_t start = 0;
  auto piece = [&](size_t e) {
    std::u16string p = unbrace(trim(s.substr(start, e - start)));
    if (!p.empty()) out.push_back(std::move(p));
  };
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == u'{') ++depth;
    else if (s[i] == u'}') --depth;
    else if (s[i] == u',' && depth <= 0) {
      piece(i);
      start = i + 1;
    }
  }
  // A last piece with an unclosed brace is dropped.
  if (depth <= 0) piece(s.size());
  return out;
}

// The braces go just when the first one is closed by the last character: {a} becomes a, but {a}{b}
// stays as it is.
std::u16string unbrace(std::u16string_view s) {
  if (s.size() < 2 || s.front() != u'{' || s.back() != u'}') return std::u16string(s);
  int depth = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == u'{') ++depth;
    else if (s[i] == u'}' && --depth == 0) {
      if (i + 1 == s.size()) return std::u16string(s.substr(1, s.size() - 2));
      break;
    }
  }
  return std::u16string(s);
}

int topLevelEquals(std::u16string_view s) {
  int depth = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == u'{') ++depth;
    else if (s[i] == u'}') --depth;
    else if (s[i] == u'=' && depth == 0) return static_cast<int>(i);
  }
  return -1;
}

std::vector<std::pair<std::u16string, std::optional<std::u16string>>> keyvals(std::u16string_view s) {
  std::vector<std::pair<std::u16string, std::optional<std::u16string>>> out;
  for (const std::u16string& p : clist(s)) {
    int n = topLevelEquals(p);
    // No equals sign, or one with no key before it, makes the whole piece a key without a value.
    // That differs from an empty value: a= gives an empty string.
    if (n < 1) out.emplace_back(p, std::nullopt);
    else out.emplace_back(trim(std::u16string_view(p).substr(0, n)), unbrace(trim(std::u16string_view(p).substr(n + 1))));
  }
  return out;
}

std::optional<long long> parseInteger(std::u16string_view s) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
  if (i == s.size()) return std::nullopt;
  long long v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < u'0' || s[i] > u'9') return std::nullopt;
    int d = s[i] - u'0';
    // Digits are added with their sign, so the smallest long long can be read although its
    // positive counterpart does not exist. Overflow gives nothing, like a stray character.
    if (__builtin_mul_overflow(v, 10LL, &v) || __builtin_add_overflow(v, negative ? -d : d, &v)) return std::nullopt;
  }
  return v;
}

// ---- maps

void Definitions::set(const std::u16string& name, MacroPtr def) {
  auto [it, fresh] = map_.insert_or_assign(name, std::move(def));
  (void)it;
  // A redefined name keeps its first place in names_, which stays free of duplicates.
  if (fresh) names_.push_back(name);
}

MacroPtr Definitions::find(const std::u16string& name) const {
  auto it = map_.find(name);
  return it == map_.end() ? nullptr : it->second;
}

void Definitions::addAll(const Definitions& other) {
  for (const auto& n : other.names()) set(n, other.map().at(n));
}

// The extensions are added in a fixed order, so equal settings give equal keys, such as
// mhchem,physics;true,false,false. The flags are part of the key even with physics off.
std::u16string extensionKey(const std::set<LatexExtension>& enabled, const PhysicsOptions& physics) {
  std::u16string key;
  auto add = [&](LatexExtension e, const char16_t* name) {
    if (!enabled.contains(e)) return;
    if (!key.empty()) key += u',';
    key += name;
  };
  add(LatexExtension::mhchem, u"mhchem");
  add(LatexExtension::siunitx, u"siunitx");
  add(LatexExtension::physics, u"physics");
  auto b = [](bool v) { return v ? u"true" : u"false"; };
  key += u';';
  key += b(physics.first);
  key += u',';
  key += b(physics.second);
  key += u',';
  key += b(physics.third);
  return key;
}

namespace {

Definitions physicsCommandsFor(const PhysicsOptions&);

const Definitions& physicsFor(const PhysicsOptions& o) {
  // Guarded by extensionMacros' lock.
  static std::vector<std::pair<PhysicsOptions, std::unique_ptr<Definitions>>> cache;
  for (const auto& [k, v] : cache)
    if (k == o) return *v;
  // The definitions sit behind unique_ptr so that references handed out earlier survive when the
  // vector grows.
  cache.emplace_back(o, std::make_unique<Definitions>(physicsCommandsFor(o)));
  return *cache.back().second;
}

// The flags only tell the caches apart: every option set gets the default definitions.
Definitions physicsCommandsFor(const PhysicsOptions&) { return physicsDefinitions(); }

}  // namespace

const MacroMap& extensionMacros(const std::set<LatexExtension>& enabled, const PhysicsOptions& physics) {
  static std::mutex lock;
  static std::unordered_map<std::u16string, const MacroMap*> cache;
  std::u16string key = extensionKey(enabled, physics);
  std::lock_guard guard(lock);
  if (auto it = cache.find(key); it != cache.end()) return *it->second;
  // Order matters: a later package replaces same-named macros of an earlier one.
  Definitions d;
  if (enabled.contains(LatexExtension::mhchem)) d.addAll(mhchemDefinitions());
  if (enabled.contains(LatexExtension::siunitx)) d.addAll(siunitxDefinitions());
  if (enabled.contains(LatexExtension::physics)) d.addAll(physicsFor(physics));
  // The units \qty hands physics calls on to the physics \qty, so it stays in charge when both are on.
  if (enabled.contains(LatexExtension::siunitx) && enabled.contains(LatexExtension::physics))
    d.set(u"\\qty", siunitxDefinitions().find(u"\\qty"));
  // The cache holds just the address, so the map that fixedMacros returns has to live as long as
  // the cache.
  const MacroMap& m = MacroTable::fixedMacros(std::make_shared<const MacroMap>(d.map()));
  cache.emplace(key, &m);
  return m;
}

std::vector<std::u16string> allExtensionCommands() {
  std::vector<std::u16string> v;
  for (const Definitions* d : {&mhchemDefinitions(), &siunitxDefinitions(), &physicsDefinitions()})
    v.insert(v.end(), d->names().begin(), d->names().end());
  return v;
}

std::optional<LatexColor> definedColor(const MacroTable& table, std::u16string_view name) {
  // The cast yields null for a null lookup as well as for a macro of another type; both give no
  // colour.
  const auto* tm = dynamic_cast<const TokenMacro*>(table.lookup(u"\\color@" + trim(name)));
  if (!tm) return std::nullopt;
  std::u16string s;
  for (const Token& t : tm->body()) s += t.text;
  return symbols::parseColor(s);
}

}  // namespace kolvane::extensions
