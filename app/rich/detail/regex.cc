/*
 * Compiles rewritten patterns with ICU and runs searches that time can stop. A Regex translates
 * and compiles once; each Matcher binds the compiled pattern to the caller's buffer and sets two
 * brakes, ICU's own time limit and a callback that reads a deadline kept per thread. ScopedBudget
 * sets that deadline and puts the earlier one back at its end, so budgets must end in reverse
 * order of their start. A stopped search goes through check, which reports it as no match and sets
 * a flag.
 */
#include "detail/regex.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace vellumor::rich::detail {

namespace {

// The ECMAScript white-space class, spelled out (ICU's \s differs at U+0085, U+FEFF and \v).
constexpr std::u16string_view kSpaceClass =
    u"\\t\\n\\u000B\\f\\r\\u0020\\u00A0\\u1680\\u2000-\\u200A\\u2028\\u2029\\u202F\\u205F\\u3000\\uFEFF";
constexpr std::u16string_view kWord = u"[A-Za-z0-9_]";

// In ICU's steps of the match engine (about a millisecond each): far beyond any honest line.
constexpr int32_t kTimeLimit = 1500;

// Deadline of the innermost ScopedBudget on this thread, in steady-clock nanoseconds; 0 = none.
thread_local int64_t tDeadline = 0;

int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// ICU asks this during a match; a false answer ends the search with U_REGEX_STOPPED_BY_CALLER.
UBool U_CALLCONV keepGoing(const void*, int32_t) { return tDeadline == 0 || nowNs() < tDeadline; }

}  // namespace

ScopedBudget::ScopedBudget(int milliseconds) : previous_(tDeadline) {
  const int64_t mine = nowNs() + int64_t{milliseconds} * 1000000;
  // An inner budget can shorten the outer one but not extend it: with 20 ms left outside, an inner
  // 50 ms still ends after 20.
  tDeadline = previous_ ? std::min(previous_, mine) : mine;
}
ScopedBudget::~ScopedBudget() { tDeadline = previous_; }
bool ScopedBudget::spent() { return tDeadline != 0 && nowNs() >= tDeadline; }

std::u16string translate(std::u16string_view p) {
  std::u16string out;
  bool inClass = false;
  for (size_t i = 0; i < p.size(); ++i) {
    const char16_t c = p[i];
    // Takes both units of an escape at once, so an escaped bracket neither opens nor closes a
    // class.
    if (c == u'\\' && i + 1 < p.size()) {
      const char16_t e = p[++i];
      if (e == u's') {
        // Within a class the set is spliced in bare, so "[\s*]" stays one class; outside it needs
        // brackets of its own.
        if (inClass) out += kSpaceClass;
        else out += u"[" + std::u16string(kSpaceClass) + u"]";
      } else if (e == u'd') {
        out += inClass ? u"0-9" : u"[0-9]";
      } else if (e == u'b' && !inClass) {
        // A boundary has two cases: a word begins here, or a word ends here.
        out += u"(?:(?<!" + std::u16string(kWord) + u")(?=" + std::u16string(kWord) + u")|(?<=" +
               std::u16string(kWord) + u")(?!" + std::u16string(kWord) + u"))";
      } else {
        out += c;
        out += e;
      }
      continue;
    }
    if (inClass) {
      switch (c) {
        case u']': inClass = false; out += c; break;
        // ICU reads a bare "[" in a class as a nested set and "&&" as an intersection, where
        // ECMAScript means the plain characters.
        case u'[': out += u"\\["; break;
        case u'$': out += u"\\$"; break;
        case u'&': out += u"\\&"; break;
        case u' ': out += u"\\u0020"; break;
        default: out += c;
      }
      continue;
    }
    switch (c) {
      case u'[':
        inClass = true;
        out += c;
        // The caret is copied together with its bracket, as it negates the class only in this
        // place.
        if (i + 1 < p.size() && p[i + 1] == u'^') out += p[++i];
        break;
      case u'.': out += u"[^\\n\\r\\u2028\\u2029]"; break;
      case u'$': out += u"\\z"; break;
      default: out += c;
    }
  }
  return out;
}

Regex::Regex(std::u16string_view ecmaPattern) {
  const std::u16string t = translate(ecmaPattern);
  UErrorCode status = U_ZERO_ERROR;
  UParseError pe{};
  pattern_.reset(icu::RegexPattern::compile(icu::UnicodeString(t.data(), static_cast<int32_t>(t.size())), 0, pe, status));
  if (U_FAILURE(status) || !pattern_) {
    std::fprintf(stderr, "rich: pattern does not compile (%s) at offset %d\n", u_errorName(status), pe.offset);
    std::abort();
  }
}

Matcher::Matcher(const icu::RegexPattern& pattern, std::u16string_view subject) {
  UErrorCode status = U_ZERO_ERROR;
  m_.reset(pattern.matcher(status));
  if (U_FAILURE(status) || !m_) std::abort();
  // The matcher keeps a shallow clone of this UText: it reads the caller's buffer directly.
  static const char16_t empty = 0;
  // An empty view may carry a null pointer, so it gets the address of a real character instead.
  UText* ut = utext_openUChars(nullptr, subject.empty() ? &empty : subject.data(),
                               static_cast<int64_t>(subject.size()), &status);
  m_->reset(ut);
  utext_close(ut);
  m_->setTimeLimit(kTimeLimit, status);
  m_->setMatchCallback(keepGoing, nullptr, status);
  if (U_FAILURE(status)) std::abort();
}

bool Matcher::check(bool found, UErrorCode status) {
  // Running out of time or stack is remembered, unlike an ordinary miss, so a caller can tell the
  // two apart by timedOut().
  if (status == U_REGEX_TIME_OUT || status == U_REGEX_STACK_OVERFLOW || status == U_REGEX_STOPPED_BY_CALLER) {
    timedOut_ = true;
    return false;
  }
  return U_SUCCESS(status) && found;
}

bool Matcher::find() {
  // After one stopped search the matcher finds nothing more, which ends a caller's loop; with the
  // budget already spent the engine is not even started.
  if (timedOut_ || ScopedBudget::spent()) return timedOut_ = true, false;
  UErrorCode status = U_ZERO_ERROR;
  const bool f = m_->find(status);
  return check(f, status);
}

bool Matcher::find(int from) {
  if (timedOut_ || ScopedBudget::spent()) return timedOut_ = true, false;
  UErrorCode status = U_ZERO_ERROR;
  const bool f = m_->find(from, status);
  return check(f, status);
}

bool Matcher::matches() {
  UErrorCode status = U_ZERO_ERROR;
  const bool f = m_->matches(status);
  return check(f, status);
}

bool Matcher::lookingAt() {
  UErrorCode status = U_ZERO_ERROR;
  const bool f = m_->lookingAt(status);
  return check(f, status);
}

// Gives -1 for a group that took no part in the match and also when there is no match to ask
// about; matched() rests on this.
int Matcher::start(int group) const {
  UErrorCode status = U_ZERO_ERROR;
  const int32_t s = m_->start(group, status);
  return U_SUCCESS(status) ? s : -1;
}

int Matcher::end(int group) const {
  UErrorCode status = U_ZERO_ERROR;
  const int32_t e = m_->end(group, status);
  return U_SUCCESS(status) ? e : -1;
}

}  // namespace vellumor::rich::detail
