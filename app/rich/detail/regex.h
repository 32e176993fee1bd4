// Patterns written in ECMAScript syntax, run by ICU on UTF-16 text.
// `translate` rewrites the constructs whose meaning differs between the two engines: `\s` (the
// ECMAScript set has U+FEFF and lacks U+0085), `\d` (ASCII only), `\b` (ASCII word characters),
// `.` and a final `$` (ICU's `$` also matches before a last line break).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

namespace vellumor::rich::detail {

std::u16string translate(std::u16string_view ecmaPattern);

class Regex;

// Bounds all pattern work on this thread while it lives: once the budget is spent, every search
// stops as if nothing matched. Reading a file uses one, so hostile text costs at most the budget.
class ScopedBudget {
 public:
  explicit ScopedBudget(int milliseconds);
  ~ScopedBudget();
  ScopedBudget(const ScopedBudget&) = delete;
  ScopedBudget& operator=(const ScopedBudget&) = delete;
  static bool spent();

 private:
  int64_t previous_;
};

// One search over a subject that must outlive the matcher. A search that runs past the time
// limit reports no match and sets timedOut(): callers treat the rest as plain text.
class Matcher {
 public:
  bool find();                 // next match after the previous one
  bool find(int from);         // first match at or after `from`
  bool matches();              // the whole subject
  bool lookingAt();            // a match at the start
  int start(int group = 0) const;
  int end(int group = 0) const;
  bool matched(int group) const { return start(group) >= 0; }
  bool timedOut() const { return timedOut_; }

 private:
  friend class Regex;
  Matcher(const icu::RegexPattern& pattern, std::u16string_view subject);
  bool check(bool found, UErrorCode status);
  std::unique_ptr<icu::RegexMatcher> m_;
  bool timedOut_ = false;
};

class Regex {
 public:
  // Compiles the translated pattern; a pattern that does not compile is a bug and aborts.
  explicit Regex(std::u16string_view ecmaPattern);
  Matcher matcher(std::u16string_view subject) const { return Matcher(*pattern_, subject); }
  bool matches(std::u16string_view subject) const { return matcher(subject).matches(); }

 private:
  std::unique_ptr<icu::RegexPattern> pattern_;
};

}  // namespace vellumor::rich::detail
