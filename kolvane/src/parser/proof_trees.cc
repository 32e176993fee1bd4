// bussproofs proof trees: axioms push a step on a premise stack, inferences pop their premises
// and push the inferred step; what is left on the stack when the environment ends are the roots.
#include <algorithm>
#include <memory>

#include "detail/diagrams.h"
#include "detail/environments.h"
#include "detail/tables.h"
#include "kolvane/parser/parser.h"

namespace kolvane {

namespace {

// Ties a command name to the number of finished steps it takes off the premise stack; 0 marks an
// axiom, which takes none.
struct Inference {
  const char16_t* name;
  int premises;
};

// The final C of a name is significant: proofTreeNode tests for it to choose how the conclusion is
// read. \BinaryInfC and \BinaryInf both pop 2 premises, but the first reads a text argument and
// the second goes through centredFormula, so a new entry has to fit that rule.
constexpr Inference kInferences[] = {
    {u"\\AxiomC", 0},        {u"\\AXC", 0},         {u"\\UnaryInfC", 1},  {u"\\UIC", 1},     {u"\\BinaryInfC", 2},
    {u"\\BIC", 2},           {u"\\TrinaryInfC", 3}, {u"\\TIC", 3},        {u"\\QuaternaryInfC", 4},
    {u"\\QuinaryInfC", 5},   {u"\\Axiom", 0},       {u"\\AX", 0},         {u"\\UnaryInf", 1},  {u"\\UI", 1},
    {u"\\BinaryInf", 2},     {u"\\BI", 2},          {u"\\TrinaryInf", 3}, {u"\\TI", 3},      {u"\\QuaternaryInf", 4},
    {u"\\QuinaryInf", 5},
};

// Used here only to recognise a half-typed name. proofTreeNode compares the full names itself, so
// a new label command must be added in both places.
constexpr const char16_t* kLabelCommands[] = {u"\\LeftLabel", u"\\LL", u"\\RightLabel", u"\\RL"};

constexpr const char16_t* kLineCommands[] = {
    u"\\singleLine",       u"\\doubleLine",       u"\\noLine",           u"\\solidLine",
    u"\\dashedLine",       u"\\dottedLine",       u"\\alwaysSingleLine", u"\\alwaysDoubleLine",
    u"\\alwaysNoLine",     u"\\alwaysSolidLine",  u"\\alwaysDashedLine", u"\\alwaysDottedLine",
    u"\\rootAtTop",        u"\\alwaysRootAtTop",  u"\\rootAtBottom",     u"\\alwaysRootAtBottom",
};

// These do not change the tree. The last two also carry an argument, which proofTreeNode has to
// read and drop.
constexpr const char16_t* kIgnored[] = {u"\\DisplayProof",     u"\\DP",
                                        u"\\EnableBpAbbreviations", u"\\centerAlignProof",
                                        u"\\normalAlignProof", u"\\bottomAlignProof",
                                        u"\\kernHyps",         u"\\insertBetweenHyps"};

// The result points into the static table, so it stays valid after the token is popped; null means
// the token is no inference.
const Inference* inferenceOf(const Token& t) {
  if (t.kind != TokenKind::controlWord) return nullptr;
  for (const Inference& i : kInferences)
    if (t.text == i.name) return &i;
  return nullptr;
}

// A proper prefix of a proof command, being typed at the end of the input.
bool prefixOfProofCommand(const std::u16string& name) {
  // Strictly longer names only, so a finished \BinaryInfC does not match itself. \BinaryInf does
  // match, because \BinaryInfC could still follow.
  auto longer = [&](std::u16string_view n) { return n.size() > name.size() && n.starts_with(name); };
  for (const Inference& i : kInferences)
    if (longer(i.name)) return true;
  for (const char16_t* n : kLabelCommands)
    if (longer(n)) return true;
  for (const char16_t* n : kLineCommands)
    if (longer(n)) return true;
  for (const char16_t* n : kIgnored)
    if (longer(n)) return true;
  return false;
}

std::unique_ptr<TextGroupNode> textGroupOf(NodePtr arg) {
  // The span is copied from arg before arg is moved away on the next line, so arg must not be
  // null.
  auto g = std::make_unique<TextGroupNode>(arg->span);
  g->body = asRow(std::move(arg));
  return g;
}

std::u16string number(size_t n) {
  // Decimal digits are ASCII, so widening each char to one UTF-16 unit is enough.
  std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

}  // namespace

namespace diagrams {

// Splits $before \fCenter conclusion$ into its two rows. The first part of the pair is null when
// the formula has no \fCenter, or when there is no opening dollar and a plain math argument is
// read instead.
std::pair<RowPtr, NodePtr> centredFormula(LatexParser& p, const Token& cmd) {
  MacroExpander& x = p.expander();
  if (!p.aborted) x.skipRawSpaces();
  if (p.aborted || !x.peekRaw().isChar(u'$')) return {nullptr, p.mathArgument(cmd)};
  x.popRaw();
  // Opened before \fCenter is redefined, so that the new meaning belongs to this formula's group.
  GroupGuard group(p.macros);
  const bool userCentre = p.macros.hasUserDefinition(u"\\fCenter");
  // Saved under another name first, since the next statement replaces \fCenter. Expanding to
  // \fCenter itself would call the replacement again without end.
  if (userCentre) p.macros.set(u"\\bp@fCenter", p.macros.lookupPtr(u"\\fCenter"));
  // \fCenter turns into the private-use character U+E000, which parseRow can stop at like any
  // other character. A user's own definition still contributes its symbol through the saved name.
  p.macros.set(u"\\fCenter", std::make_shared<FunctionMacro>([userCentre](MacroExpander&, const Token& t) {
                 std::vector<Token> out;
                 if (userCentre) out.emplace_back(TokenKind::controlWord, u"\\bp@fCenter", t.span);
                 out.emplace_back(TokenKind::character, u"\uE000", t.span);
                 return out;
               }));
  // Both ends are watched at once: the closing dollar through closer and the \fCenter marker
  // through stop. The stop token that parseRow returns tells which came first.
  Stops s;
  s.closer = u"$";
  s.stop = u"\uE000";
  RowResult first = p.parseRow(s);
  if (first.stop.isChar(u'\uE000')) {
    // parseRow leaves its stop token unread, so the marker must be popped or the second row would
    // end at once, empty.
    p.pop();
    RowResult second = p.parseRow(s);
    if (second.stop.isChar(u'$')) p.pop();
    else p.incomplete();
    return {std::move(first.row), std::move(second.row)};
  }
  // Without a marker the whole formula is the conclusion. A stop other than the dollar means the
  // formula was not closed.
  if (first.stop.isChar(u'$')) p.pop();
  else p.incomplete();
  return {nullptr, std::move(first.row)};
}

}  // namespace diagrams

// Reads commands until \end, the end of the input or a half-typed proof command. Labels and line
// styles are held back until an inference uses them, and stray content is parsed and reported but
// kept out of the tree.
NodePtr proofTreeNode(LatexParser& p, const Token& begin) {
  auto node = std::make_unique<ProofTreeNode>(begin.span);
  std::vector<ProofStep> stack;
  // The height of each stacked step. Steps nest as deep as inferences chain; that is bounded like
  // any other nesting, so that walking or freeing the tree cannot exhaust the stack.
  std::vector<int> heights;
  // Settings written before the inference they apply to. The next command that declares at least
  // one premise takes them and clears them; the defaults below last until another \always command
  // changes them.
  std::unique_ptr<TextGroupNode> nextLeft, nextRight;
  std::optional<ProofRule> nextRule;
  std::optional<DiagramLine> nextLine;
  ProofRule defaultRule = ProofRule::single;
  DiagramLine defaultLine = DiagramLine::solid;
  int end = p.length();

  diagrams::ModeSwitch math(p, Mode::math);
  diagrams::GroupGuard group(p.macros);

  for (;;) {
    // A proof command still being typed may spell a package macro (\Tr, \norm): look before it
    // expands.
    p.expander().skipRawSpaces();
    // Only a command at the very end of the input counts as half-typed; the same letters earlier
    // in the proof go on to be expanded as usual.
    if (const Token& raw = p.expander().peekRaw();
        raw.kind == TokenKind::controlWord && p.typedAtEnd(raw) && prefixOfProofCommand(raw.text)) {
      p.expander().popRaw();
      p.incomplete();
      node->incomplete = true;
      end = p.length();
      break;
    }
    p.skipSpaces();
    // A copy, because c below refers to its text after the token is popped, and the stray check
    // compares it with whatever token comes next.
    const Token t = p.peek();
    if (t.isEof()) {
      p.incomplete();
      node->incomplete = true;
      end = p.length();
      break;
    }
    if (t.isCommand(u"\\end")) {
      const EnvironmentEnd close = closeEnvironment(p, u"prooftree");
      end = close.end;
      node->incomplete = close.incomplete;
      break;
    }
    if (const Inference* inf = inferenceOf(t)) {
      Token cmd = p.pop();
      ProofStep step;
      step.cmd = cmd.text;
      if (cmd.text.ends_with(u'C')) {
        step.conclusion = textGroupOf(p.argumentIn(Mode::text, cmd));
      } else {
        auto [before, conclusion] = diagrams::centredFormula(p, cmd);
        step.before = std::move(before);
        step.conclusion = std::move(conclusion);
      }
      const size_t n = static_cast<size_t>(inf->premises), k = stack.size();
      // Too few premises are reported but do not stop the proof: \BinaryInfC with one step on the
      // stack has n = 2 and k = 1, so it takes that one.
      if (k < n) {
        p.nonstrict(u"proofStackUnderflow",
                    cmd.text + u" needs " + number(n) + u" premises; " +
                        (k >= 1 ? u"only " + number(k) : std::u16string(u"none are")) + u" available",
                    cmd.span);
      }
      const size_t take = std::min(n, k);
      int height = 1;
      // Walks upwards from the lowest premise taken, so premises keep source order: with A, B, C
      // stacked, a binary inference takes B then C and leaves A. Its height is one more than its
      // tallest premise, so heights 1 and 3 give 4, while an axiom has 1.
      for (size_t i = k - take; i < k; ++i) {
        step.premises.push_back(std::move(stack[i]));
        height = std::max(height, heights[i] + 1);
      }
      // The entries cut off here were moved from above. Both vectors must shrink and grow
      // together, since heights[i] describes stack[i].
      stack.resize(k - take);
      heights.resize(k - take);
      step.span = spanFrom(cmd, step.conclusion->span.end);
      // Tests the declared count, not the number taken: an axiom leaves pending labels for the
      // inference after it, while an inference that found the stack empty still uses them up.
      if (n >= 1) {
        step.left = std::move(nextLeft);
        step.right = std::move(nextRight);
        step.rule = nextRule.value_or(defaultRule);
        step.line = nextLine.value_or(defaultLine);
        nextLeft.reset();
        nextRight.reset();
        nextRule.reset();
        nextLine.reset();
      }
      // Checked before the push. With maxNesting 2, an axiom and one unary inference pass, and a
      // second unary inference on top has height 3 and throws.
      if (height > p.options.maxNesting) {
        std::string lim = std::to_string(p.options.maxNesting);
        throw LimitExceeded{u"maxNesting", u"Nesting deeper than " + std::u16string(lim.begin(), lim.end()) + u" levels",
                            cmd.span};
      }
      stack.push_back(std::move(step));
      heights.push_back(height);
      continue;
    }
    if (t.kind == TokenKind::controlWord) {
      const std::u16string& c = t.text;
      if (c == u"\\LeftLabel" || c == u"\\LL" || c == u"\\RightLabel" || c == u"\\RL") {
        Token cmd = p.pop();
        auto label = textGroupOf(p.argumentIn(Mode::text, cmd));
        (c == u"\\LeftLabel" || c == u"\\LL" ? nextLeft : nextRight) = std::move(label);
        continue;
      }
      // The branches below only record a setting; the shared exit pops the command. Those with
      // empty bodies accept a command that has no effect here.
      bool known = true;
      if (c == u"\\singleLine") nextRule = ProofRule::single;
      else if (c == u"\\doubleLine") nextRule = ProofRule::doubleLine;
      else if (c == u"\\noLine") nextRule = ProofRule::none;
      else if (c == u"\\solidLine") nextLine = DiagramLine::solid;
      else if (c == u"\\dashedLine") nextLine = DiagramLine::dashed;
      else if (c == u"\\dottedLine") nextLine = DiagramLine::dotted;
      else if (c == u"\\alwaysSingleLine") defaultRule = ProofRule::single;
      else if (c == u"\\alwaysDoubleLine") defaultRule = ProofRule::doubleLine;
      else if (c == u"\\alwaysNoLine") defaultRule = ProofRule::none;
      else if (c == u"\\alwaysSolidLine") defaultLine = DiagramLine::solid;
      else if (c == u"\\alwaysDashedLine") defaultLine = DiagramLine::dashed;
      else if (c == u"\\alwaysDottedLine") defaultLine = DiagramLine::dotted;
      else if (c == u"\\rootAtTop" || c == u"\\alwaysRootAtTop") node->rootAtTop = true;
      else if (c == u"\\rootAtBottom" || c == u"\\alwaysRootAtBottom") node->rootAtTop = false;
      else if (c == u"\\DisplayProof" || c == u"\\DP" || c == u"\\EnableBpAbbreviations" ||
               c == u"\\centerAlignProof" || c == u"\\normalAlignProof" || c == u"\\bottomAlignProof") {
      } else if (c == u"\\kernHyps" || c == u"\\insertBetweenHyps") {
        // The argument is read raw and dropped; left in place, it would be parsed as stray content
        // and reported.
        p.pop();
        p.rawStringArg();
        continue;
      } else if (c == u"\\par") {
      } else {
        known = false;
      }
      if (known) {
        p.pop();
        continue;
      }
      // Repeats the half-typed test on the token as it stands after expansion, before it can be
      // handled as stray content.
      if (p.typedAtEnd(t) && prefixOfProofCommand(c)) {
        p.pop();
        p.incomplete();
        node->incomplete = true;
        end = p.length();
        break;
      }
    }
    // Row and cell separators are skipped silently instead of reaching the stray check.
    if (t.isCommand(u"\\\\") || t.isCommand(u"\\cr") || t.isChar(u'&')) {
      p.pop();
      continue;
    }
    // Parsing the stray item moves past it as a whole. Error and incomplete nodes get no second
    // message.
    NodePtr stray = p.parseAtom();
    if (!stray) {
      const Token& next = p.peek();
      // When nothing was produced and the same token is still in front, it must be dropped or the
      // loop would not advance. The end of input is left for the test at the top.
      if (next == t && next.span == t.span && !next.isEof()) p.pop();
    } else if (!stray->as<ErrorNode>() && !stray->as<IncompleteNode>()) {
      p.nonstrict(u"unexpectedInProof", u"Only bussproofs commands belong in a prooftree", stray->span);
    }
  }

  node->roots = std::move(stack);
  node->span = spanFrom(begin, end);
  return node;
}

}  // namespace kolvane
