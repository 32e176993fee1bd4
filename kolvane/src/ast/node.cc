/*
 * Turns a formula tree into parenthesised text, using only the props and slots that each node
 * class reports about itself. The default dump writes the head and then recurses into the filled
 * slots; a class with further data overrides dump but can still start with dumpHead. Slot order
 * therefore fixes both the text and the order of children().
 */
#include "kolvane/ast/node.h"

namespace kolvane {

std::vector<const MathNode*> MathNode::children() const {
  std::vector<const MathNode*> out;
  for (const Slot& s : slots())
    if (s.node) out.push_back(s.node);
  return out;
}

// Escapes only the backslash and the double quote; other characters, line breaks included, pass
// through unchanged.
void dumpQuoted(std::u16string_view s, std::u16string& out) {
  out.push_back(u'"');
  for (char16_t c : s) {
    if (c == u'\\') out += u"\\\\";
    else if (c == u'"') out += u"\\\"";
    else out.push_back(c);
  }
  out.push_back(u'"');
}

void dumpValue(const PropValue& v, std::u16string& out) {
  struct Visitor {
    std::u16string& out;
    void operator()(std::monostate) const {}
    void operator()(bool b) const { out += b ? u"true" : u"false"; }
    void operator()(int i) const {
      std::string s = std::to_string(i);
      out.append(s.begin(), s.end());
    }
    void operator()(double d) const { out += formatDouble(d); }
    void operator()(const std::u16string& s) const { dumpQuoted(s, out); }
    void operator()(const Dimension& d) const { out += d.toString(); }
    void operator()(const LatexColor& c) const { out += c.toString(); }
  };
  std::visit(Visitor{out}, v);
}

// Leaves the parenthesis open for the caller to close. Empty values and false flags are dropped,
// and a true flag is its bare key, as in "(array incomplete".
void MathNode::dumpHead(std::u16string& out) const {
  out.push_back(u'(');
  out += kind();
  for (const auto& [key, value] : props()) {
    if (std::holds_alternative<std::monostate>(value)) continue;
    if (const bool* b = std::get_if<bool>(&value)) {
      if (!*b) continue;
      out.push_back(u' ');
      out += key;
      continue;
    }
    out.push_back(u' ');
    out += key;
    out.push_back(u'=');
    dumpValue(value, out);
  }
}

void MathNode::dump(std::u16string& out) const {
  dumpHead(out);
  for (const Slot& s : slots()) {
    if (!s.node) continue;
    out.push_back(u' ');
    if (!s.name.empty()) {
      out += s.name;
      out.push_back(u':');
    }
    s.node->dump(out);
  }
  out.push_back(u')');
}

}  // namespace kolvane
