#include "parser/detail/tables.h"

#include <cctype>
#include <cstdlib>
#include <string>

#include "lexer/token.h"

namespace kolvane {

const std::unordered_map<std::u16string, SymbolInfo>& mathSymbols() {
  static const std::unordered_map<std::u16string, SymbolInfo> m = [] {
    std::unordered_map<std::u16string, SymbolInfo> t;
    struct E { const char16_t* name; const char16_t* text; AtomType atom; };
    const E entries[] = {
        {u"\\alpha", u"α", AtomType::ord}, {u"\\beta", u"β", AtomType::ord}, {u"\\gamma", u"γ", AtomType::ord},
        {u"\\delta", u"δ", AtomType::ord}, {u"\\epsilon", u"ϵ", AtomType::ord}, {u"\\varepsilon", u"ε", AtomType::ord},
        {u"\\zeta", u"ζ", AtomType::ord}, {u"\\eta", u"η", AtomType::ord}, {u"\\theta", u"θ", AtomType::ord},
        {u"\\vartheta", u"ϑ", AtomType::ord}, {u"\\iota", u"ι", AtomType::ord}, {u"\\kappa", u"κ", AtomType::ord},
        {u"\\lambda", u"λ", AtomType::ord}, {u"\\mu", u"μ", AtomType::ord}, {u"\\nu", u"ν", AtomType::ord},
        {u"\\xi", u"ξ", AtomType::ord}, {u"\\pi", u"π", AtomType::ord}, {u"\\varpi", u"ϖ", AtomType::ord},
        {u"\\rho", u"ρ", AtomType::ord}, {u"\\varrho", u"ϱ", AtomType::ord}, {u"\\sigma", u"σ", AtomType::ord},
        {u"\\varsigma", u"ς", AtomType::ord}, {u"\\tau", u"τ", AtomType::ord}, {u"\\upsilon", u"υ", AtomType::ord},
        {u"\\phi", u"ϕ", AtomType::ord}, {u"\\varphi", u"φ", AtomType::ord}, {u"\\chi", u"χ", AtomType::ord},
        {u"\\psi", u"ψ", AtomType::ord}, {u"\\omega", u"ω", AtomType::ord}, {u"\\Gamma", u"Γ", AtomType::ord},
        {u"\\Delta", u"Δ", AtomType::ord}, {u"\\Theta", u"Θ", AtomType::ord}, {u"\\Lambda", u"Λ", AtomType::ord},
        {u"\\Xi", u"Ξ", AtomType::ord}, {u"\\Pi", u"Π", AtomType::ord}, {u"\\Sigma", u"Σ", AtomType::ord},
        {u"\\Upsilon", u"Υ", AtomType::ord}, {u"\\Phi", u"Φ", AtomType::ord}, {u"\\Psi", u"Ψ", AtomType::ord},
        {u"\\Omega", u"Ω", AtomType::ord}, {u"\\infty", u"∞", AtomType::ord}, {u"\\partial", u"∂", AtomType::ord},
        {u"\\nabla", u"∇", AtomType::ord}, {u"\\emptyset", u"∅", AtomType::ord}, {u"\\ell", u"ℓ", AtomType::ord},
        {u"\\hbar", u"ℏ", AtomType::ord}, {u"\\forall", u"∀", AtomType::ord}, {u"\\exists", u"∃", AtomType::ord},
        {u"\\neg", u"¬", AtomType::ord}, {u"\\prime", u"′", AtomType::ord}, {u"\\ldots", u"…", AtomType::inner},
        {u"\\cdots", u"⋯", AtomType::inner}, {u"\\vert", u"|", AtomType::ord}, {u"\\Vert", u"‖", AtomType::ord},
        {u"\\{", u"{", AtomType::open}, {u"\\}", u"}", AtomType::close}, {u"\\langle", u"⟨", AtomType::open},
        {u"\\rangle", u"⟩", AtomType::close}, {u"\\lfloor", u"⌊", AtomType::open}, {u"\\rfloor", u"⌋", AtomType::close},
        {u"\\lceil", u"⌈", AtomType::open}, {u"\\rceil", u"⌉", AtomType::close}, {u"\\lbrace", u"{", AtomType::open},
        {u"\\rbrace", u"}", AtomType::close}, {u"\\pm", u"±", AtomType::bin}, {u"\\mp", u"∓", AtomType::bin},
        {u"\\times", u"×", AtomType::bin}, {u"\\div", u"÷", AtomType::bin}, {u"\\cdot", u"⋅", AtomType::bin},
        {u"\\ast", u"∗", AtomType::bin}, {u"\\circ", u"∘", AtomType::bin}, {u"\\cup", u"∪", AtomType::bin},
        {u"\\cap", u"∩", AtomType::bin}, {u"\\wedge", u"∧", AtomType::bin}, {u"\\vee", u"∨", AtomType::bin},
        {u"\\oplus", u"⊕", AtomType::bin}, {u"\\otimes", u"⊗", AtomType::bin}, {u"\\setminus", u"∖", AtomType::bin},
        {u"\\leq", u"≤", AtomType::rel}, {u"\\le", u"≤", AtomType::rel}, {u"\\geq", u"≥", AtomType::rel},
        {u"\\ge", u"≥", AtomType::rel}, {u"\\neq", u"≠", AtomType::rel}, {u"\\ne", u"≠", AtomType::rel},
        {u"\\approx", u"≈", AtomType::rel}, {u"\\equiv", u"≡", AtomType::rel}, {u"\\sim", u"∼", AtomType::rel},
        {u"\\simeq", u"≃", AtomType::rel}, {u"\\cong", u"≅", AtomType::rel}, {u"\\propto", u"∝", AtomType::rel},
        {u"\\in", u"∈", AtomType::rel}, {u"\\notin", u"∉", AtomType::rel}, {u"\\ni", u"∋", AtomType::rel},
        {u"\\subset", u"⊂", AtomType::rel}, {u"\\supset", u"⊃", AtomType::rel}, {u"\\subseteq", u"⊆", AtomType::rel},
        {u"\\supseteq", u"⊇", AtomType::rel}, {u"\\mid", u"∣", AtomType::rel}, {u"\\parallel", u"∥", AtomType::rel},
        {u"\\perp", u"⊥", AtomType::rel}, {u"\\to", u"→", AtomType::rel}, {u"\\rightarrow", u"→", AtomType::rel},
        {u"\\leftarrow", u"←", AtomType::rel}, {u"\\gets", u"←", AtomType::rel}, {u"\\Rightarrow", u"⇒", AtomType::rel},
        {u"\\Leftarrow", u"⇐", AtomType::rel}, {u"\\leftrightarrow", u"↔", AtomType::rel},
        {u"\\Leftrightarrow", u"⇔", AtomType::rel}, {u"\\iff", u"⟺", AtomType::rel}, {u"\\implies", u"⟹", AtomType::rel},
        {u"\\mapsto", u"↦", AtomType::rel}, {u"\\uparrow", u"↑", AtomType::rel}, {u"\\downarrow", u"↓", AtomType::rel},
        {u"\\ll", u"≪", AtomType::rel}, {u"\\gg", u"≫", AtomType::rel}, {u"\\colon", u":", AtomType::punct},
        {u"\\sum", u"∑", AtomType::op}, {u"\\prod", u"∏", AtomType::op}, {u"\\coprod", u"∐", AtomType::op},
        {u"\\int", u"∫", AtomType::op}, {u"\\iint", u"∬", AtomType::op}, {u"\\iiint", u"∭", AtomType::op},
        {u"\\oint", u"∮", AtomType::op}, {u"\\intop", u"∫", AtomType::op}, {u"\\bigcup", u"⋃", AtomType::op},
        {u"\\bigcap", u"⋂", AtomType::op}, {u"\\bigvee", u"⋁", AtomType::op}, {u"\\bigwedge", u"⋀", AtomType::op},
        {u"\\bigoplus", u"⨁", AtomType::op}, {u"\\bigotimes", u"⨂", AtomType::op}, {u"\\bigodot", u"⨀", AtomType::op},
        {u"\\biguplus", u"⨄", AtomType::op}, {u"\\bigsqcup", u"⨆", AtomType::op}, {u"\\bigsqcap", u"⨅", AtomType::op},
    };
    for (const E& e : entries) t.emplace(e.name, SymbolInfo{e.text, e.atom, false});
    return t;
  }();
  return m;
}

const std::unordered_map<std::u16string, std::u16string>& textSymbols() {
  static const std::unordered_map<std::u16string, std::u16string> m = {
      {u"\\textdollar", u"$"}, {u"\\$", u"$"}, {u"\\%", u"%"}, {u"\\&", u"&"}, {u"\\#", u"#"}, {u"\\_", u"_"},
      {u"\\ss", u"ß"}, {u"\\textquotesingle", u"'"}, {u"\\textasciitilde", u"~"}, {u"\\textbackslash", u"\\"},
      {u"\\textendash", u"–"}, {u"\\textemdash", u"—"}, {u"\\S", u"§"}, {u"\\P", u"¶"}, {u"\\dag", u"†"},
      {u"\\ddag", u"‡"}, {u"\\copyright", u"©"}, {u"\\textbullet", u"•"}, {u"\\ae", u"æ"}, {u"\\o", u"ø"},
  };
  return m;
}

const std::unordered_map<std::u16string, AccentInfo>& accents() {
  static const std::unordered_map<std::u16string, AccentInfo> m = {
      {u"\\hat", {u"^", false, false, false, true}},        {u"\\widehat", {u"^", true, false, false, true}},
      {u"\\tilde", {u"~", false, false, false, true}},      {u"\\widetilde", {u"~", true, false, false, true}},
      {u"\\bar", {u"ˉ", false, false, false, true}},        {u"\\vec", {u"⃗", false, false, false, true}},
      {u"\\dot", {u"˙", false, false, false, true}},        {u"\\ddot", {u"¨", false, false, false, true}},
      {u"\\acute", {u"´", false, false, false, true}},      {u"\\grave", {u"`", false, false, false, true}},
      {u"\\check", {u"ˇ", false, false, false, true}},      {u"\\breve", {u"˘", false, false, false, true}},
      {u"\\'", {u"´", false, false, true, false}},          {u"\\`", {u"`", false, false, true, false}},
      {u"\\^", {u"^", false, false, true, false}},          {u"\\~", {u"~", false, false, true, false}},
      {u"\\\"", {u"¨", false, false, true, false}},         {u"\\=", {u"ˉ", false, false, true, false}},
      {u"\\.", {u"˙", false, false, true, false}},          {u"\\u", {u"˘", false, false, true, false}},
      {u"\\v", {u"ˇ", false, false, true, false}},          {u"\\H", {u"˝", false, false, true, false}},
      {u"\\r", {u"˚", false, false, true, false}},          {u"\\c", {u"¸", false, false, true, false}},
  };
  return m;
}

AtomType atomForCharacter(std::u16string_view c) {
  if (c.size() == 1) {
    switch (c[0]) {
      case u'+': case u'-': case u'*': return AtomType::bin;
      case u'=': case u'<': case u'>': case u':': return AtomType::rel;
      case u'(': case u'[': return AtomType::open;
      case u')': case u']': case u'!': case u'?': return AtomType::close;
      case u',': case u';': return AtomType::punct;
      case 0x060C: case 0x061B: return AtomType::punct;
      case 0x061F: return AtomType::close;
      case 0x2212: case 0x22C5: case 0x00B7: case 0x2020: case 0x2021: case 0x25B7: case 0x25C1: return AtomType::bin;
      case 0x2223: case 0x2225: case 0x27C2: case 0x22A7: case 0x22B2: case 0x22B3: case 0x22B4: case 0x22B5:
        return AtomType::rel;
      case 0x2A1D: return AtomType::op;
      default: break;
    }
  }
  static const std::unordered_map<std::u16string, AtomType> byChar = [] {
    std::unordered_map<std::u16string, AtomType> m;
    for (const auto& [name, info] : mathSymbols()) m.emplace(info.text, info.atom);
    return m;
  }();
  auto it = byChar.find(std::u16string(c));
  return it == byChar.end() ? AtomType::ord : it->second;
}

std::optional<std::u16string> delimiterText(std::u16string_view t) {
  static const std::unordered_map<std::u16string, std::u16string> m = {
      {u"(", u"("}, {u")", u")"}, {u"[", u"["}, {u"]", u"]"}, {u"/", u"/"}, {u".", u"."}, {u"{", u"{"},
      {u"}", u"}"}, {u"<", u"⟨"}, {u">", u"⟩"}, {u"|", u"∣"}, {u"⟨", u"⟨"}, {u"⟩", u"⟩"}, {u"‖", u"‖"},
      {u"⌊", u"⌊"}, {u"⌋", u"⌋"}, {u"⌈", u"⌈"}, {u"⌉", u"⌉"}, {u"\\backslash", u"\\"}, {u"\\vert", u"∣"},
      {u"\\Vert", u"‖"}, {u"\\|", u"‖"}, {u"\\uparrow", u"↑"}, {u"\\downarrow", u"↓"}, {u"\\lt", u"⟨"},
      {u"\\gt", u"⟩"},
  };
  auto it = m.find(std::u16string(t));
  if (it != m.end()) return it->second;
  auto s = mathSymbols().find(std::u16string(t));
  if (s != mathSymbols().end() && (s->second.atom == AtomType::open || s->second.atom == AtomType::close))
    return s->second.text;
  return std::nullopt;
}

namespace {

std::u16string_view trimmed(std::u16string_view s) {
  while (!s.empty() && s.front() <= u' ') s.remove_prefix(1);
  while (!s.empty() && s.back() <= u' ') s.remove_suffix(1);
  return s;
}

int hexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

std::optional<uint32_t> hexColor(std::u16string_view s) {
  if (!s.empty() && s[0] == u'#') s.remove_prefix(1);
  if (s.size() != 3 && s.size() != 6) return std::nullopt;
  uint32_t v = 0;
  for (char16_t c : s) {
    int d = hexDigit(c);
    if (d < 0) return std::nullopt;
    v = v * 16 + d;
    if (s.size() == 3) v = v * 16 + d;
  }
  return 0xFF000000u | v;
}

}  // namespace

std::optional<LatexColor> parseColor(std::u16string_view text) {
  static const std::unordered_map<std::u16string, uint32_t> names = {
      {u"black", 0xFF000000}, {u"white", 0xFFFFFFFF}, {u"red", 0xFFFF0000},    {u"green", 0xFF00FF00},
      {u"blue", 0xFF0000FF},  {u"cyan", 0xFF00FFFF},  {u"magenta", 0xFFFF00FF}, {u"yellow", 0xFFFFFF00},
      {u"gray", 0xFF808080},  {u"grey", 0xFF808080},  {u"orange", 0xFFFF8000}, {u"purple", 0xFFBF0040},
  };
  std::u16string_view t = trimmed(text);
  std::u16string lower;
  for (char16_t c : t) lower.push_back(c < 128 ? static_cast<char16_t>(std::tolower(c)) : c);
  auto it = names.find(lower);
  if (it != names.end()) return LatexColor{it->second};
  if (auto h = hexColor(t)) return LatexColor{*h};
  return std::nullopt;
}

std::optional<LatexColor> parseModelColor(std::u16string_view model, std::u16string_view value) {
  // Only the first model of a list such as rgb/cmyk, and the first value list.
  std::u16string_view m = trimmed(model.substr(0, model.find(u'/')));
  std::u16string_view v = trimmed(value.substr(0, value.find(u'/')));
  if (m == u"named") return parseColor(v);
  if (m == u"HTML") {
    if (v.size() != 6) return std::nullopt;
    if (auto h = hexColor(v)) return LatexColor{*h};
    return std::nullopt;
  }
  std::vector<double> nums;
  std::string cur;
  auto flush = [&]() -> bool {
    if (cur.empty()) return true;
    char* end = nullptr;
    double d = std::strtod(cur.c_str(), &end);
    if (!end || *end != 0) return false;
    nums.push_back(d);
    cur.clear();
    return true;
  };
  for (char16_t c : v) {
    if (c == u',' || c == u' ') {
      if (!flush()) return std::nullopt;
    } else if (c < 128) {
      cur.push_back(static_cast<char>(c));
    } else {
      return std::nullopt;
    }
  }
  if (!flush()) return std::nullopt;
  auto unit = [](double d) { return d >= 0 && d <= 1; };
  auto byte = [](double d) { return static_cast<uint32_t>(d * 255 + 0.5); };
  auto rgb = [&](double r, double g, double b) {
    return LatexColor{0xFF000000u | (byte(r) << 16) | (byte(g) << 8) | byte(b)};
  };
  if (m == u"rgb" && nums.size() == 3 && unit(nums[0]) && unit(nums[1]) && unit(nums[2]))
    return rgb(nums[0], nums[1], nums[2]);
  if (m == u"RGB" && nums.size() == 3) {
    for (double d : nums)
      if (d < 0 || d > 255 || d != static_cast<int>(d)) return std::nullopt;
    return rgb(nums[0] / 255, nums[1] / 255, nums[2] / 255);
  }
  if (m == u"gray" && nums.size() == 1 && unit(nums[0])) return rgb(nums[0], nums[0], nums[0]);
  if (m == u"cmyk" && nums.size() == 4) {
    for (double d : nums)
      if (!unit(d)) return std::nullopt;
    double k = nums[3];
    return rgb((1 - nums[0]) * (1 - k), (1 - nums[1]) * (1 - k), (1 - nums[2]) * (1 - k));
  }
  return std::nullopt;
}

}  // namespace kolvane
