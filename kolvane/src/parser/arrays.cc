// The array reader: rows of cells up to the end of an environment.
#include "parser/detail/arrays.h"
#include "parser/detail/registry.h"
#include "parser/detail/tables.h"
#include "parser/parser.h"

namespace kolvane {

namespace {

std::u16string trimmed(std::u16string_view s) {
  while (!s.empty() && s.front() <= u' ') s.remove_prefix(1);
  while (!s.empty() && s.back() <= u' ') s.remove_suffix(1);
  return std::u16string(s);
}

}  // namespace

void addArrayHandlers(HandlerRegistry&) {}

RowPtr trimText(RowPtr row) { return row; }

std::optional<std::u16string> positionOption(LatexParser&) { return std::nullopt; }

std::unique_ptr<ArrayNode> arrayNode(LatexParser& p, const Token& open, const std::u16string& name, ArrayKind kind,
                                     const ArrayOptions& options) {
  const bool untilEnd = options.untilEnd;
  auto arr = std::make_unique<ArrayNode>(open.span);
  arr->env = name;
  arr->arrayKind = kind;
  if (name == u"pmatrix") arr->left = u"(", arr->right = u")";
  if (name == u"bmatrix") arr->left = u"[", arr->right = u"]";
  if (name == u"cases") arr->left = u"{";
  if (options.spec) arr->left = options.spec->left, arr->right = options.spec->right;
  arr->style = options.style;
  p.macros.beginGroup();
  ArrayRow row;
  int end = p.length();
  for (;;) {
    Stops s;
    s.cells = true;
    RowResult r = p.parseRow(s);
    row.cells.push_back(std::move(r.row));
    const Token& stop = r.stop;
    if (stop.isChar(u'&')) {
      p.pop();
      continue;
    }
    if (stop.isCommand(u"\\\\") || stop.isCommand(u"\\cr") || stop.isCommand(u"\\tabularnewline")) {
      Token br = p.pop();
      if (br.text == u"\\\\") row.gap = p.optionalGap();
      arr->rows.push_back(std::move(row));
      row = ArrayRow();
      continue;
    }
    if (stop.isCommand(u"\\end")) {
      Token e = p.pop();
      std::u16string endName = trimmed(p.rawStringArg());
      if (untilEnd) {
        p.error(u"unexpectedEnd", u"\\end{" + endName + u"} without a matching \\begin", e.span);
        continue;
      }
      if (endName != name && !p.rawCut)
        p.error(u"mismatchedEnd", u"\\begin{" + name + u"} ended by \\end{" + endName + u"}", e.span);
      if (p.rawCut) arr->incomplete = true;
      end = p.rawCut ? p.length() : p.expander().lastOffset();
      if (!p.rawCut) {
        // The name's closing brace is the last token read.
        end = std::min(end, p.length());
      }
      break;
    }
    if (!untilEnd) {
      arr->incomplete = true;
      p.incomplete();
    }
    break;
  }
  p.macros.endGroup();
  bool lastEmpty = row.cells.size() == 1 && row.cells[0]->as<RowNode>() &&
                   row.cells[0]->as<RowNode>()->items.empty() && !arr->rows.empty();
  if (!lastEmpty) arr->rows.push_back(std::move(row));
  arr->span = SourceSpan(open.span.start, std::max(open.span.end, end));
  return arr;
}

}  // namespace kolvane
