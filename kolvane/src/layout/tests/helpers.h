/*
 * Turns LaTeX source or hand-built nodes into layouts and picks typed items out of them for tests
 * to check. Source goes through the parser in lay, while sym, braced and resultOf build a tree
 * that bypasses it.
 */
#pragma once

#include <memory>
#include <vector>

#include "fake_shaper.h"
#include "kolvane/layout/hit_test.h"
#include "kolvane/layout/layout.h"
#include "kolvane/parser/parser.h"

namespace kolvane::layout::testing {

inline const MathFont& lm() { return MathFont::latinModern(); }
inline double constant(const char* name) { return lm().constant(name); }

inline MathLayout lay(const std::u16string& src, const LayoutOptions& o = {}) {
  FakeShaper shaper;
  // The shaper is a local that dies on return, while the parse result is handed over in shared
  // ownership.
  return layoutFormula(std::make_shared<const ParseResult>(parseLatex(src)), o, shaper);
}

// A parse result around a hand-built root row (for constructs the parser does not offer yet).
inline ParseResult resultOf(std::vector<NodePtr> children) {
  auto root = std::make_unique<RowNode>(std::move(children), SourceSpan(0, 0));
  return ParseResult(SourceText(u""), std::move(root), nullptr, nullptr, {}, false);
}

inline std::vector<GlyphItem> glyphs(const MathLayout& l) {
  std::vector<GlyphItem> out;
  for (const auto& it : l.items())
    if (const auto* g = std::get_if<GlyphItem>(&it)) out.push_back(*g);
  return out;
}

template <typename T>
std::vector<T> itemsOf(const MathLayout& l) {
  std::vector<T> out;
  for (const auto& it : l.items())
    if (const auto* g = std::get_if<T>(&it)) out.push_back(*g);
  return out;
}

inline NodePtr sym(const char16_t* t, AtomType a = AtomType::ord) {
  return std::make_unique<SymbolNode>(t, a, SourceSpan(0, 1));
}

inline NodePtr braced(NodePtr child) {
  // The child is moved into the vector, since an initializer list would copy its elements.
  std::vector<NodePtr> c;
  c.push_back(std::move(child));
  return std::make_unique<RowNode>(std::move(c), SourceSpan(0, 1), true);
}

}  // namespace kolvane::layout::testing
