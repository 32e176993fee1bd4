// Bullets and task boxes: file markers versus editor markers, line by line, fences untouched.
#include "markdown.h"

namespace vellumor::rich {

namespace {

// Counts blanks and tabs as one unit each; a line of nothing else gives its full length, so the
// rest after it is empty.
size_t indentOf(std::u16string_view line) {
  size_t i = 0;
  while (i < line.size() && (line[i] == u' ' || line[i] == u'\t')) ++i;
  return i;
}

// Puts back each line break it splits at, so the number of lines stays the same. Text that ends in
// a break gives lineFn one last empty line. lineFn appends its own result to out.
template <typename F>
std::u16string convertLines(std::u16string_view text, F&& lineFn) {
  std::u16string out;
  out.reserve(text.size() + 16);
  bool inFence = false;
  size_t c = 0;
  while (true) {
    size_t nl = text.find(u'\n', c);
    const std::u16string_view line = text.substr(c, nl == std::u16string_view::npos ? std::u16string_view::npos : nl - c);
    // The fence lines themselves are copied too, and an unclosed fence leaves the rest of the text
    // untouched.
    if (isFenceLine(line)) {
      inFence = !inFence;
      out += line;
    } else if (inFence) {
      out += line;
    } else {
      lineFn(line, out);
    }
    if (nl == std::u16string_view::npos) break;
    out += u'\n';
    c = nl + 1;
  }
  return out;
}

void lineForEditor(std::u16string_view line, std::u16string& out) {
  const size_t i = indentOf(line);
  const std::u16string_view rest = line.substr(i);
  const bool dash = !rest.empty() && (rest[0] == u'-' || rest[0] == u'*' || rest[0] == u'+');
  // Has to be tested before the plain bullet, as "- [ ] a" also begins with a dash and a blank.
  // The six units are the marker, blank, bracket, state, bracket and blank; "- [x]" without the
  // last blank becomes a plain bullet.
  if ((dash || (!rest.empty() && rest[0] == kBulletChar)) && rest.size() >= 6 && rest[1] == u' ' &&
      rest[2] == u'[' && (rest[3] == u' ' || rest[3] == u'x' || rest[3] == u'X') && rest[4] == u']' &&
      rest[5] == u' ') {
    out += line.substr(0, i);
    out += rest[3] == u' ' ? kTaskOpen : kTaskDone;
    out += u' ';
    out += rest.substr(6);
    return;
  }
  if (dash && rest.size() >= 2 && rest[1] == u' ') {
    out += line.substr(0, i);
    out += kBullet;
    out += rest.substr(2);
    return;
  }
  out += line;
}

// Writes dashes and a small x only, so a star, plus or capital X that the file once had does not
// come back.
void lineForFile(std::u16string_view line, std::u16string& out) {
  const size_t i = indentOf(line);
  const std::u16string_view rest = line.substr(i);
  if (rest.size() >= 2 && rest[1] == u' ' && (rest[0] == kTaskOpen || rest[0] == kTaskDone)) {
    out += line.substr(0, i);
    out += rest[0] == kTaskOpen ? u"- [ ] " : u"- [x] ";
    out += rest.substr(2);
    return;
  }
  if (rest.size() >= 2 && rest[0] == kBulletChar && rest[1] == u' ') {
    out += line.substr(0, i);
    out += u"- ";
    out += rest.substr(2);
    return;
  }
  out += line;
}

}  // namespace

std::u16string bulletsForEditor(std::u16string_view text) { return convertLines(text, lineForEditor); }
std::u16string bulletsForFile(std::u16string_view text) { return convertLines(text, lineForFile); }

namespace detail {

// The position counts from the start of the line, not of the text; without a box followed by a
// blank the result is a default TaskMatch.
TaskMatch matchTaskBox(std::u16string_view line) {
  const size_t i = indentOf(line);
  if (i + 1 < line.size() && (line[i] == kTaskOpen || line[i] == kTaskDone) && line[i + 1] == u' ')
    return {static_cast<int>(i), line[i]};
  return {};
}

}  // namespace detail

}  // namespace vellumor::rich
