#pragma once

// TeX registers and counters: shared with the parser, which reads and sets them while it
// typesets (equation numbers, array column separation, box dimensions).

#include <optional>
#include <string>

#include "kolvane/macros/expander.h"
#include "kolvane/macros/tex.h"

namespace kolvane::detail {

enum class RegisterKind { count, dimen, skip, muskip, toks };
constexpr int kindBit(RegisterKind k) { return 1 << static_cast<int>(k); }
constexpr int kAnyKind = 31;

struct RegisterRef {
  std::u16string name;  // the state key after "v": "\count0", "c@equation", "arraycolsep"
  RegisterKind kind = RegisterKind::count;
  // \chardef ('c') and \mathchardef ('m') constants: count registers that typeset when used alone.
  char constant = 0;
};

// A builtin register or a name bound with \newcount, \newlength, \newcounter.
std::optional<RegisterRef> registerOf(const MacroTable& t, const std::u16string& cs);
void bindRegister(MacroTable& t, const std::u16string& cs, const RegisterRef& r);
// Whether a builtin register's name is `prefix` followed by more.
bool builtinRegisterExtends(std::u16string_view prefix);
// When the next (expanded) token names a register, takes it with its number.
std::optional<RegisterRef> peekRegister(MacroExpander& x, int kinds = kAnyKind);
void setCount(MacroTable& t, const std::u16string& name, long long v, bool global);
void setDimen(MacroTable& t, const std::u16string& name, const TexLength& v, bool global);
void setGlue(MacroTable& t, const std::u16string& name, const TexGlue& v, bool global);
// \the: the value's text as plain character tokens.
std::vector<Token> theTokens(MacroExpander& x, const Token& cmd);
std::vector<Token> stringTokens(const std::u16string& text, SourceSpan span);

bool isRegisterCommand(const MacroTable& t, const std::u16string& cs);
// Runs an assignment or arithmetic command whose token has been taken.
void registerCommand(MacroExpander& x, const Token& cmd, bool global);

// Scans the tokens in isolation (up to an end marker) with a silent scanner; tokens left over
// are reported as "Invalid value '<text>'" at the span.
void scanTokens(MacroExpander& x, const std::vector<Token>& tokens, SourceSpan span,
                const std::function<void(TexScanner&)>& scan);

void addRegisters(MacroMap& m);
void addCounters(MacroMap& m);

}  // namespace kolvane::detail
