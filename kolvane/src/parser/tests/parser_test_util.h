/*
 * Reduces a parse to plain strings, so that tests can compare trees and diagnostics by simple
 * equality. The overloads that take source text parse it first and hand the result to their
 * ParseResult twin, so each such call is a fresh parse.
 */
#pragma once

#include <string>
#include <vector>

#include "kolvane/parser/parser.h"
#include "kolvane/source/utf.h"

namespace kolvane::testing {

inline std::string dumpOf(const ParseResult& r) { return toUtf8(r.root().toString()); }
inline std::string dumpOf(const std::u16string& src) { return dumpOf(parseLatex(src)); }

inline std::vector<std::string> diagnosticsOf(const ParseResult& r) {
  std::vector<std::string> out;
  for (const auto& d : r.diagnostics()) out.push_back(toUtf8(d.toString()));
  return out;
}
inline std::vector<std::string> diagnosticsOf(const std::u16string& src) { return diagnosticsOf(parseLatex(src)); }

inline std::vector<std::string> codesOf(const ParseResult& r) {
  std::vector<std::string> out;
  for (const auto& d : r.diagnostics()) out.push_back(toUtf8(d.code));
  return out;
}
inline std::vector<std::string> codesOf(const std::u16string& src) { return codesOf(parseLatex(src)); }

// Every node of the tree, the formula tag included, in walk order.
inline void collect(const MathNode& n, std::vector<const MathNode*>& out) {
  // A parent comes before its children. The pointers refer to nodes of the tree and must not
  // outlive it.
  out.push_back(&n);
  for (const MathNode* c : n.children()) collect(*c, out);
}

}  // namespace kolvane::testing
