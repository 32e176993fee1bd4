/*
 * Builds the text and child lists for arrays, diagrams and proof trees, and maps environment and
 * font names to enum values. Each of these three node classes offers its contents twice: slots()
 * gives a flat list with generated names, which children() uses, and dump writes a nested form
 * with rules, gaps, arrows or inference data. The dumps here do not go through slots(), so a new
 * child has to be added in both places. Indices in slot names count from zero.
 */
#include "kolvane/ast/nodes.h"

namespace kolvane {

namespace {

// std::to_string yields only ASCII digits and a minus sign, so widening char by char is exact.
std::u16string num(int i) {
  std::string s = std::to_string(i);
  return std::u16string(s.begin(), s.end());
}

std::u16string_view trim(std::u16string_view s) {
  while (!s.empty() && (s.front() == u' ' || s.front() == u'\t' || s.front() == u'\n')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == u' ' || s.back() == u'\t' || s.back() == u'\n')) s.remove_suffix(1);
  return s;
}

// The separator goes between entries only, and by index, so empty entries still get theirs: "a",
// "" and "b" with "," give "a,,b".
std::u16string joined(const std::vector<std::u16string>& v, std::u16string_view sep) {
  std::u16string out;
  for (size_t i = 0; i < v.size(); ++i) {
    if (i) out += sep;
    out += v[i];
  }
  return out;
}

// The node must not be null; callers test the pointer first, which also avoids a stray space for
// an empty cell.
void dumpChild(const MathNode* n, std::u16string& out) {
  out.push_back(u' ');
  n->dump(out);
}

}  // namespace

bool AlignColumn::isMathColumn() const {
  return before && after && trim(*before) == u"$" && trim(*after) == u"$";
}

std::u16string AlignColumn::lineAlign() const {
  // A missing before is treated as empty text and so ends up as "j". The searches below look for
  // substrings, so "\small\centering" still gives "c".
  const std::u16string b = before.value_or(u"");
  if (b.find(u"\\centering") != std::u16string::npos) return u"c";
  if (b.find(u"\\raggedleft") != std::u16string::npos) return u"r";
  if (b.find(u"\\raggedright") != std::u16string::npos) return u"l";
  return u"j";
}

AlignColumn AlignColumn::withCode(std::optional<std::u16string> newBefore,
                                  std::optional<std::u16string> newAfter) const {
  // Starts from a default column and copies field by field, so a field added to AlignColumn must
  // be copied here too. Passing an empty string does not remove the code: it is stored as given
  // and prints as ">{}".
  AlignColumn c;
  c.align = align;
  c.width = width;
  c.before = newBefore ? newBefore : before;
  c.after = newAfter ? newAfter : after;
  return c;
}

// Rebuilds the column in the order it is written. With before "$", align "c" and after "$" the
// result is ">{$}c<{$}"; with align "p" and a width of 2cm it starts with "p{" and the width.
std::u16string AlignColumn::toString() const {
  std::u16string out;
  if (before) out += u">{" + *before + u"}";
  out += align;
  if (width) out += u"{" + width->toString() + u"}";
  if (after) out += u"<{" + *after + u"}";
  return out;
}

std::u16string SpacerColumn::toString() const {
  std::u16string out = u"@{";
  // Without a body the text is just "@{}"; otherwise the braces hold the dump of the body, not its
  // source.
  if (body) body->dump(out);
  out += u"}";
  return out;
}

// A command name wins over the style. For example, cmd "\cmidrule" from 2 to 4 gives
// "cmidrule2-4", the same range without a command gives "cline2-4", and a solid rule with neither
// gives "hline".
std::u16string HLine::toString() const {
  std::u16string range = from && to ? num(*from) + u"-" + num(*to) : u"";
  if (cmd) {
    std::u16string c = *cmd;
    if (!c.empty() && c[0] == u'\\') c.erase(0, 1);
    return c + range;
  }
  if (from && to) return u"cline" + range;
  return style == LineStyle::solid ? u"hline" : u"hdashline";
}

std::u16string columnsText(const std::vector<ColumnPtr>& cols) {
  std::u16string out;
  for (const auto& c : cols) out += c->toString();
  return out;
}

// Expects the name without its backslash and compares it exactly, case included; a name that is
// not in the table gives FontCommand::other. FontNode::setFont relies on this to derive its
// command.
FontCommand fontCommandOf(std::u16string_view name) {
  static const std::pair<std::u16string_view, FontCommand> table[] = {
      {u"textrm", FontCommand::textrm},
      {u"textsf", FontCommand::textsf},
      {u"texttt", FontCommand::texttt},
      {u"textbf", FontCommand::textbf},
      {u"textmd", FontCommand::textmd},
      {u"textit", FontCommand::textit},
      {u"textsl", FontCommand::textsl},
      {u"textup", FontCommand::textup},
      {u"textsc", FontCommand::textsc},
      {u"textnormal", FontCommand::textnormal},
      {u"emph", FontCommand::emph},
      {u"mathrm", FontCommand::mathrm},
      {u"mathup", FontCommand::mathup},
      {u"symup", FontCommand::symup},
      {u"symrm", FontCommand::symrm},
      {u"symliteral", FontCommand::symliteral},
      {u"mathit", FontCommand::mathit},
      {u"symit", FontCommand::symit},
      {u"mathbf", FontCommand::mathbf},
      {u"mathbfup", FontCommand::mathbfup},
      {u"symbf", FontCommand::symbf},
      {u"symbfup", FontCommand::symbfup},
      {u"mathbfit", FontCommand::mathbfit},
      {u"symbfit", FontCommand::symbfit},
      {u"boldsymbol", FontCommand::boldsymbol},
      {u"bm", FontCommand::bm},
      {u"pmb", FontCommand::pmb},
      {u"mathcal", FontCommand::mathcal},
      {u"mathscr", FontCommand::mathscr},
      {u"symcal", FontCommand::symcal},
      {u"symscr", FontCommand::symscr},
      {u"mathbfcal", FontCommand::mathbfcal},
      {u"mathbfscr", FontCommand::mathbfscr},
      {u"symbfcal", FontCommand::symbfcal},
      {u"symbfscr", FontCommand::symbfscr},
      {u"mathfrak", FontCommand::mathfrak},
      {u"symfrak", FontCommand::symfrak},
      {u"mathbffrak", FontCommand::mathbffrak},
      {u"symbffrak", FontCommand::symbffrak},
      {u"mathbb", FontCommand::mathbb},
      {u"symbb", FontCommand::symbb},
      {u"mathbbit", FontCommand::mathbbit},
      {u"symbbit", FontCommand::symbbit},
      {u"mathsf", FontCommand::mathsf},
      {u"mathsfup", FontCommand::mathsfup},
      {u"symsf", FontCommand::symsf},
      {u"symsfup", FontCommand::symsfup},
      {u"mathsfit", FontCommand::mathsfit},
      {u"symsfit", FontCommand::symsfit},
      {u"mathbfsf", FontCommand::mathbfsf},
      {u"mathbfsfup", FontCommand::mathbfsfup},
      {u"symbfsf", FontCommand::symbfsf},
      {u"symbfsfup", FontCommand::symbfsfup},
      {u"mathbfsfit", FontCommand::mathbfsfit},
      {u"symbfsfit", FontCommand::symbfsfit},
      {u"mathtt", FontCommand::mathtt},
      {u"symtt", FontCommand::symtt},
  };
  for (const auto& [n, f] : table)
    if (n == name) return f;
  return FontCommand::other;
}

ArrayEnv arrayEnvOf(std::u16string_view env) {
  // Compares a prefix, so starred forms such as "eqnarray*" match as well. Taking substr from
  // position 0 is valid even for shorter names.
  if (env.substr(0, 8) == u"eqnarray") return ArrayEnv::eqnarray;
  if (env == u"smallmatrix") return ArrayEnv::smallMatrix;
  if (env == u"subarray") return ArrayEnv::subarray;
  if (env == u"mmatrix") return ArrayEnv::mediumMatrix;
  // This name carries its backslash, unlike the environment names around it, so env must be stored
  // in the same form to match.
  if (env == u"\\bordermatrix") return ArrayEnv::borderMatrix;
  if (env == u"itemize" || env == u"enumerate" || env == u"description") return ArrayEnv::list;
  return ArrayEnv::plain;
}

void ArrayNode::setEnv(std::u16string name) {
  // Classify first, then move: the order matters because name is given away on the next line.
  envKind = arrayEnvOf(name);
  env = std::move(name);
}

void ArrayNode::setContainer(std::optional<std::u16string> name) {
  // An empty optional never equals the text, so clearing the container also resets mediumSize.
  mediumSize = name == u"medsize";
  container = std::move(name);
}

Props ArrayNode::props() const {
  return {{u"env", env},
          {u"kind", PropValue(std::u16string(name(arrayKind)))},
          {u"cols", columnsGiven.empty() ? PropValue() : PropValue(columnsText(columnsGiven))},
          {u"left", opt(left)},
          {u"right", opt(right)},
          {u"style", style ? PropValue(std::u16string(name(*style))) : PropValue()},
          {u"stretch", opt(stretch)},
          {u"incomplete", incomplete},
          {u"container", opt(container)},
          {u"pos", opt(pos)},
          {u"colsep", opt(colsep)},
          {u"jot", opt(jot)}};
}

// Names a cell by row and column and a tag by row, so the second cell of the first row is "r0c1"
// and that row's tag "r0tag". Null cells are listed too, which keeps the names tied to positions.
std::vector<Slot> ArrayNode::slots() const {
  std::vector<Slot> out;
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t c = 0; c < rows[r].cells.size(); ++c)
      out.push_back({u"r" + num(static_cast<int>(r)) + u"c" + num(static_cast<int>(c)), rows[r].cells[c].get()});
    if (rows[r].tag) out.push_back({u"r" + num(static_cast<int>(r)) + u"tag", rows[r].tag.get()});
  }
  return out;
}

// Wraps each row in "(tr ...)" with its rules and settings ahead of the cells. Null cells are
// skipped, so the position of a cell in the text need not be its column.
void ArrayNode::dump(std::u16string& out) const {
  dumpHead(out);
  for (const ArrayRow& row : rows) {
    out += u" (tr";
    for (const HLine& h : row.rules) out += u" " + h.toString();
    if (row.gap) out += u" gap=" + row.gap->toString();
    if (row.numbered) out += u" numbered";
    if (row.label) out += u" label=\"" + *row.label + u"\"";
    for (const auto& cell : row.cells)
      if (cell) dumpChild(cell.get(), out);
    if (row.tag) {
      out += u" tag:";
      row.tag->dump(out);
    }
    out += u")";
  }
  // These rules follow the last row, outside its parentheses, which tells them apart from rules
  // that belong to a row.
  for (const HLine& h : trailingRules) out += u" " + h.toString();
  out += u")";
}

Props MultiColumnNode::props() const { return {{u"count", count}, {u"cols", columnsText(cols)}}; }
std::vector<Slot> MultiColumnNode::slots() const { return {{u"", body.get()}}; }

Props MultiRowNode::props() const {
  return {{u"count", count}, {u"pos", opt(pos)}, {u"width", opt(width)}, {u"move", opt(move)}};
}
std::vector<Slot> MultiRowNode::slots() const { return {{u"", body.get()}}; }

// Rows may differ in length, so the widest one counts: rows of 2 and 3 cells give 3, and no rows
// give 0.
int DiagramNode::columnCount() const {
  size_t n = 0;
  for (const auto& r : rows) n = std::max(n, r.size());
  return static_cast<int>(n);
}

Props DiagramNode::props() const {
  return {{u"options", options.empty() ? PropValue() : PropValue(joined(options, u", "))},
          {u"incomplete", incomplete}};
}

std::vector<Slot> DiagramNode::slots() const {
  std::vector<Slot> out;
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c)
      out.push_back({u"r" + num(static_cast<int>(r)) + u"c" + num(static_cast<int>(c)), rows[r][c].get()});
  // Arrows are not nodes, so only their label bodies are listed, after all the cells. The first
  // label of the second arrow is "a1l0".
  for (size_t a = 0; a < arrows.size(); ++a)
    for (size_t l = 0; l < arrows[a].labels.size(); ++l)
      out.push_back({u"a" + num(static_cast<int>(a)) + u"l" + num(static_cast<int>(l)), arrows[a].labels[l].body.get()});
  return out;
}

void DiagramNode::dump(std::u16string& out) const {
  dumpHead(out);
  for (const auto& row : rows) {
    out += u" (tr";
    for (const auto& cell : row)
      if (cell) dumpChild(cell.get(), out);
    out += u")";
  }
  for (const DiagramArrow& a : arrows) {
    // Row comes before column in both pairs: an arrow from the first cell to its right neighbour
    // reads "from=0,0 to=0,1".
    out += u" (arrow from=" + num(a.fromRow) + u"," + num(a.fromCol) + u" to=" + num(a.toRow) + u"," + num(a.toCol);
    if (!a.options.empty()) {
      out += u" opts=";
      dumpQuoted(joined(a.options, u", "), out);
    }
    for (const DiagramLabel& l : a.labels) {
      out += u" label";
      if (!l.options.empty()) out += u"[" + joined(l.options, u", ") + u"]";
      out += u":";
      if (l.body) l.body->dump(out);
    }
    out += u")";
  }
  out += u")";
}

namespace {

// Recurses into the premises before adding the step itself, which gives the post-order that
// steps() promises. The recursion is as deep as the proof.
void collectSteps(const ProofStep& s, std::vector<const ProofStep*>& out) {
  for (const ProofStep& p : s.premises) collectSteps(p, out);
  out.push_back(&s);
}

// Nests premises inside their conclusion's "(infer ...)" group and writes them before the step's
// own labels and conclusion. A single rule and a solid line are the defaults and are not written.
void dumpStep(const ProofStep& s, std::u16string& out) {
  out += u" (infer cmd=";
  dumpQuoted(s.cmd, out);
  if (s.rule != ProofRule::single) out += u" rule=" + std::u16string(name(s.rule));
  if (s.line != DiagramLine::solid) out += u" style=" + std::u16string(name(s.line));
  for (const ProofStep& p : s.premises) dumpStep(p, out);
  if (s.left) {
    out += u" left:";
    s.left->dump(out);
  }
  if (s.before) {
    out += u" before:";
    s.before->dump(out);
  }
  if (s.conclusion) dumpChild(s.conclusion.get(), out);
  if (s.right) {
    out += u" right:";
    s.right->dump(out);
  }
  out += u")";
}

}  // namespace

// The pointers refer into roots and its nested premises, so changing any of those vectors can
// leave them dangling.
std::vector<const ProofStep*> ProofTreeNode::steps() const {
  std::vector<const ProofStep*> out;
  for (const ProofStep& r : roots) collectSteps(r, out);
  return out;
}

Props ProofTreeNode::props() const { return {{u"rootAtTop", rootAtTop}, {u"incomplete", incomplete}}; }

std::vector<Slot> ProofTreeNode::slots() const {
  std::vector<Slot> out;
  auto all = steps();
  // The number is the post-order position: with two leaf premises under one root, the premises are
  // s0 and s1 and the root is s2. Each step takes four slots, null ones included, and the
  // conclusion has the bare name.
  for (size_t i = 0; i < all.size(); ++i) {
    std::u16string k = u"s" + num(static_cast<int>(i));
    out.push_back({k + u"left", all[i]->left.get()});
    out.push_back({k + u"before", all[i]->before.get()});
    out.push_back({k, all[i]->conclusion.get()});
    out.push_back({k + u"right", all[i]->right.get()});
  }
  return out;
}

void ProofTreeNode::dump(std::u16string& out) const {
  dumpHead(out);
  for (const ProofStep& r : roots) dumpStep(r, out);
  out += u")";
}

}  // namespace kolvane
