/*
 * Turns the XML of one OneNote page into a OneNotePage with its title, text boxes, pictures, pen
 * strokes and attachments. readOneNotePage first collects the font sizes and the task tags,
 * because the outlines look both up, and then goes through the top-level elements in order. An
 * outline is read by OutlineText, which builds one UTF-16 text and marks that refer to it by
 * offset. Parts that cannot be carried over are counted on the page as problems; only XML that
 * does not parse makes the whole read fail.
 */
#include "onenote/onenote_page.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <set>

#include "base/utf.h"
#include "detail/base64.h"
#include "onenote/onenote_desktop.h"
#include "onenote/xml_lite.h"

namespace vellumor::onenote {

namespace {

// Also takes in the no-break space and U+FEFF, so a name made only of such characters trims to
// nothing.
bool isSpace16(char16_t c) {
  return c == 9 || c == 10 || c == 11 || c == 12 || c == 13 || c == 32 || c == 0x85 || c == 0xA0 ||
         c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000 || c == 0xFEFF;
}
bool isLineBreak16(char16_t c) { return c == 10 || c == 13 || c == 0x2028 || c == 0x2029; }

// Returns a view into the caller's text, which has to outlive it.
std::u16string_view trim16(std::u16string_view s) {
  while (!s.empty() && isSpace16(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace16(s.back())) s.remove_suffix(1);
  return s;
}
std::string trim(std::string_view s) { return base::toUtf8(trim16(base::toUtf16(s))); }

// Changes only the ASCII letters; the bytes of other UTF-8 characters pass through whole.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The whole text must be a finite number: "12.5" and "+3" pass, "12pt", "inf" and an empty text do
// not. from_chars ignores the locale but refuses a leading plus, which is why that is removed
// first.
std::optional<double> parseNumber(std::string_view s) {
  std::string t = trim(s);
  if (!t.empty() && t.front() == '+') t.erase(0, 1);
  double v = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || p != t.data() + t.size() || t.empty() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// A missing element, a missing attribute and an unreadable value all count as 0.
double numAttr(const XmlNode* n, std::string_view name) {
  if (!n) return 0;
  auto v = (*n)[name];
  if (!v) return 0;
  return parseNumber(*v).value_or(0);
}

bool safeExt(std::string_view e) {
  if (e.empty() || e.size() > 5) return false;
  return std::all_of(e.begin(), e.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

// A picture without an area is left out silently, while one whose data is missing or cannot be
// decoded is counted as a problem.
std::optional<OneNotePicture> picture(const XmlNode& el, OneNoteRect r, OneNotePage& page) {
  if (!(r.left < r.right) || !(r.top < r.bottom)) return std::nullopt;
  const XmlNode* data = el.first("Data");
  auto bytes = detail::decodeBase64(detail::withoutSpace(data ? std::string_view(data->text) : ""));
  if (!bytes || bytes->empty()) {
    page.addProblem(kProblemPicture);
    return std::nullopt;
  }
  std::string ext = lower(el["format"].value_or("png"));
  if (ext == "jpeg") ext = "jpg";
  // The extension ends up in a file name: only a plain short word may pass.
  if (!safeExt(ext)) ext = "png";
  return OneNotePicture{std::move(*bytes), ext, el["isPrintOut"] == "true", r};
}

// Deeper nesting is written at this depth: a page of nothing but nested outlines must not turn
// each level into ever longer runs of blanks.
constexpr int kMaxIndent = 32;

// Collects one outline. The sizes, the tags and the page are held by reference and must outlive
// it. Marks are offsets into buffer in UTF-16 units, so text may only be added at the end;
// removing or inserting earlier text would shift them.
struct OutlineText {
  const std::map<std::string, double>& styleSizes;
  const std::set<std::string>& taskTags;
  OneNotePage& page;
  std::u16string buffer;
  std::vector<rich::Mark> marks;
  std::vector<const XmlNode*> pictures;
  // The first size found in the outline is used for all of its text.
  std::optional<double> fontPt;
  // Counts the lines begun, from which readOutline works out where the pictures go.
  int lines = 0;

  // The break is put in front of a line, so the text does not end with one. Empty lines before the
  // first text raise the count but add no break.
  void line(std::u16string_view prefix) {
    if (!buffer.empty()) buffer += u'\n';
    ++lines;
    buffer += prefix;
  }

  // Paragraphs in document order, each before its nested ones; iterative so deep nesting in a
  // hostile page cannot exhaust the stack.
  void paragraphs(const XmlNode& oeChildren) {
    std::vector<std::pair<const XmlNode*, int>> todo;
    auto pushAll = [&](const XmlNode& parent, int depth) {
      std::vector<const XmlNode*> oes;
      for (const XmlNode& oe : parent.all("OE")) oes.push_back(&oe);
      // Pushed in reverse, so the first paragraph is on top. For A with A1 and A2, followed by B,
      // the order is A, A1, A2, B.
      for (auto it = oes.rbegin(); it != oes.rend(); ++it) todo.emplace_back(*it, depth);
    };
    pushAll(oeChildren, 0);
    while (!todo.empty()) {
      // Copied out before the pop; the pushes below may also move the stack's storage.
      auto [oe, depth] = todo.back();
      todo.pop_back();
      paragraph(*oe, depth);
      if (const XmlNode* kids = oe->first("OEChildren")) pushAll(*kids, depth + 1);
    }
  }

  void paragraph(const XmlNode& oe, int depth) {
    // The paragraph's quick style is asked first and its own style attribute second; sizes inside
    // the text come later, in walk.
    if (!fontPt) {
      auto found = styleSizes.find(std::string(oe["quickStyleIndex"].value_or("")));
      if (found != styleSizes.end())
        fontPt = found->second;
      else if (auto st = oe["style"])
        fontPt = styleSize(*st);
    }
    const XmlNode* list = oe.first("List");
    const XmlNode* tag = oe.first("Tag");
    const XmlNode* t = oe.first("T");
    const XmlNode* table = oe.first("Table");
    // Two blanks a level: depth 3 gives 6, and depth 50 is held at 64.
    std::u16string prefix(static_cast<std::size_t>(std::min(depth, kMaxIndent)) * 2, u' ');
    // A paragraph gets one sign at most: a task box goes before a list number, and a number before
    // a bullet.
    if (tag && taskTags.count(std::string((*tag)["index"].value_or(""))) > 0) {
      prefix += (*tag)["completed"] == "true" ? rich::kTaskDone : rich::kTaskOpen;
      prefix += u' ';
    } else if (const XmlNode* num = list ? list->first("Number") : nullptr) {
      prefix += base::toUtf16((*num)["text"].value_or("1."));
      prefix += u' ';
    } else if (list && list->first("Bullet")) {
      prefix += rich::kBullet;
    }
    // Text goes before a table, and a paragraph with neither, such as one with only a picture,
    // makes no line.
    if (t) {
      line(prefix);
      html(t->text);
    } else if (table) {
      // Each row becomes a line. The cells "a" and "b" give "a ", then "| ", then "b ", which
      // together read "a | b ".
      for (const XmlNode& row : table->all("Row")) {
        line(prefix);
        bool firstCell = true;
        for (const XmlNode& cell : row.all("Cell")) {
          // Each cell's text already ends with a blank, so the bar follows it directly.
          if (!firstCell) buffer += buffer.ends_with(u' ') ? u"| " : u" | ";
          firstCell = false;
          for (const XmlNode& ct : cell.descendants("T")) {
            html(ct.text);
            buffer += u' ';
          }
        }
      }
    }
    // Set aside until the outline is finished, because their position depends on the final number
    // of lines.
    for (const XmlNode& img : oe.all("Image")) pictures.push_back(&img);
    if (oe.first("InkParagraph") || oe.first("InkWord")) page.addProblem(kProblemHandwriting);
  }

  void html(std::string_view text) {
    // The text is a fragment that may have several elements side by side, so it gets one root to
    // parse. If it still does not parse, the bare text is kept and the formatting is lost.
    std::string wrapped = "<r>" + std::string(text) + "</r>";
    auto root = parseXml(wrapped);
    if (!root) {
      buffer += base::toUtf16(plainText(text));
      return;
    }
    walk(*root);
  }

  // A level of the walk: the element, the item to visit next, and the formatting and link passed
  // down from its parents.
  struct Frame {
    const XmlNode* node;
    std::size_t next;
    std::vector<rich::Kind> kinds;
    std::optional<std::u16string> link;
  };

  void walk(const XmlNode& root) {
    std::vector<Frame> stack;
    stack.push_back({&root, 0, {}, std::nullopt});
    while (!stack.empty()) {
      // This reference ends when the stack grows, so kinds and link are copied from it and the
      // push is the last step of the loop.
      Frame& f = stack.back();
      if (f.next >= f.node->content.size()) {
        stack.pop_back();
        continue;
      }
      // Moved on before the child is pushed, so the walk continues after the child when it comes
      // back to this level.
      const XmlItem& item = f.node->content[f.next++];
      if (!item.node) {
        std::u16string run = base::toUtf16(item.text);
        // Only line() may break lines; a newline in the source is mere layout and becomes a blank.
        std::replace(run.begin(), run.end(), u'\n', u' ');
        int start = static_cast<int>(buffer.size());
        buffer += run;
        int end = static_cast<int>(buffer.size());
        // Each run gets its own mark for each kind: "ab" in bold after three units of text gives a
        // mark from 3 to 5.
        for (rich::Kind k : f.kinds) marks.push_back(rich::Mark{k, start, end, {}});
        if (f.link) marks.push_back(rich::Mark{rich::Kind::link, start, end, *f.link});
        continue;
      }
      const XmlNode& el = *item.node;
      std::string style = lower(el["style"].value_or(""));
      std::vector<rich::Kind> kinds = f.kinds;
      // Keeps nested tags such as b inside strong from marking the same run twice.
      auto add = [&](rich::Kind k) {
        if (std::find(kinds.begin(), kinds.end(), k) == kinds.end()) kinds.push_back(k);
      };
      std::string_view local = el.local();
      if (local == "b" || local == "strong" || style.find("font-weight:bold") != std::string::npos) add(rich::Kind::bold);
      if (local == "i" || local == "em" || style.find("font-style:italic") != std::string::npos) add(rich::Kind::italic);
      if (style.find("line-through") != std::string::npos) add(rich::Kind::strike);
      // A blank and not a newline, so a paragraph stays on one line and the line count holds.
      if (local == "br") buffer += u' ';
      if (!fontPt) fontPt = styleSize(style);
      std::optional<std::u16string> link = f.link;
      if (local == "a" && el["href"]) link = base::toUtf16(*el["href"]);
      stack.push_back({&el, 0, std::move(kinds), std::move(link)});
    }
  }

  rich::Styled done() const {
    rich::Styled s{buffer, {}};
    // Empty runs leave marks without length, which are dropped here.
    for (const auto& m : marks)
      if (m.start < m.end) s.marks.push_back(m);
    return s;
  }
};

void readOutline(const XmlNode& outline, double x, double y, double w, double h,
                 const std::map<std::string, double>& sizes, const std::set<std::string>& tasks,
                 OneNotePage& page) {
  OutlineText ot{sizes, tasks, page, {}, {}, {}, std::nullopt, 0};
  if (const XmlNode* kids = outline.first("OEChildren")) ot.paragraphs(*kids);
  rich::Styled styled = ot.done();
  double pt = ot.fontPt.value_or(11);
  // An outline with nothing but blanks gets no text box, but its pictures are still read.
  if (!trim16(styled.text).empty())
    page.texts.push_back(OneNoteText{pt, {x, y, x + std::max(w, 40.0), y + h}, std::move(styled)});
  // Estimates where the text ends, at 1.25 times the font size for a line. With y at 100 and 4
  // lines of 12 points, the first picture starts at 160; if it is 50 high, the next one starts at
  // 216.
  double yy = y + ot.lines * pt * 1.25;
  for (const XmlNode* img : ot.pictures) {
    const XmlNode* size = img->first("Size");
    // A picture without a width takes that of the outline. Without a height it has no area, and
    // picture() leaves it out.
    double pw = size && (*size)["width"] ? numAttr(size, "width") : w;
    double ph = numAttr(size, "height");
    if (auto p = picture(*img, {x, yy, x + pw, yy + ph}, page)) page.pictures.push_back(std::move(*p));
    yy += ph + 6;
  }
}

// Returns the number written after the first marker that has digits and a closing "-->", or 0 if
// there is none.
int missingMarker(std::string_view xml) {
  std::size_t at = 0;
  while ((at = xml.find(kMissingMarker, at)) != std::string_view::npos) {
    std::size_t i = at + kMissingMarker.size(), d = i;
    while (i < xml.size() && xml[i] >= '0' && xml[i] <= '9') ++i;
    if (i > d && xml.substr(i, 3) == "-->") {
      long long n = 0;
      // Held at one billion in each step, so a long row of digits overflows neither the sum nor
      // the int returned.
      for (std::size_t k = d; k < i; ++k) n = std::min<long long>(n * 10 + (xml[k] - '0'), 1'000'000'000);
      return static_cast<int>(n);
    }
    at = i;
  }
  return 0;
}

}  // namespace

int OneNotePage::problem(std::string_view key) const {
  for (const auto& [k, n] : problems)
    if (k == key) return n;
  return 0;
}

// Keeps one entry for each key, in the order in which the problems were first met.
void OneNotePage::addProblem(std::string_view key, int n) {
  for (auto& [k, v] : problems)
    if (k == key) { v += n; return; }
  problems.emplace_back(std::string(key), n);
}

// Only sizes in points count. In "font-size:14px;font-size: 12.5pt" the first is passed over and
// 12.5 is returned.
std::optional<double> styleSize(std::string_view style) {
  std::size_t at = 0;
  while ((at = style.find("font-size:", at)) != std::string_view::npos) {
    std::size_t i = at + 10;
    while (i < style.size() && (style[i] == ' ' || style[i] == '\t' || style[i] == '\n' || style[i] == '\r' ||
                                style[i] == '\f' || style[i] == '\v'))
      ++i;
    std::size_t d = i;
    while (i < style.size() && ((style[i] >= '0' && style[i] <= '9') || style[i] == '.')) ++i;
    if (i > d && style.substr(i, 2) == "pt") return parseNumber(style.substr(d, i - d));
    at += 10;
  }
  return std::nullopt;
}

// Tags are removed before entities are decoded, so "&lt;b&gt;" comes out as the text "<b>" and is
// not taken for a tag.
std::string plainText(std::string_view html) {
  std::string out;
  std::size_t pos = 0;
  while (pos < html.size()) {
    std::size_t lt = html.find('<', pos);
    std::size_t gt = lt == std::string_view::npos ? lt : html.find('>', lt);
    // An opening bracket that is not closed is ordinary text, and the rest is kept as it stands.
    if (gt == std::string_view::npos) {
      out.append(html.substr(pos));
      break;
    }
    out.append(html.substr(pos, lt - pos));
    pos = gt + 1;
  }
  std::string decoded = decodeEntities(out).value_or(out);
  std::replace(decoded.begin(), decoded.end(), '\n', ' ');
  return trim(decoded);
}

// Makes a title from the page's name: its first sentence if that ends early enough, else the name
// cut to about 60 units. "Shopping for Sunday: milk, eggs" gives "Shopping for Sunday".
std::string shortName(std::string_view rawName) {
  std::u16string whole = base::toUtf16(rawName);
  std::u16string_view name = trim16(whole);
  if (name.empty()) return "OneNote page";
  for (std::size_t k = 0; k < name.size() && k <= 60; ++k) {
    if (isLineBreak16(name[k])) break;
    // An end within the first 12 units is passed over, so a short start such as "Dr. " does not
    // become the title.
    if (k < 12) continue;
    char16_t c = name[k];
    // The sign must be followed by a blank or the end, so the point in "3.5" does not count. A
    // point or colon is dropped, while "!" and "?" stay.
    if ((c == u'.' || c == u'!' || c == u'?' || c == u':') && (k + 1 == name.size() || isSpace16(name[k + 1]))) {
      std::u16string_view s = name.substr(0, (c == u'.' || c == u':') ? k : k + 1);
      return base::toUtf8(s);
    }
  }
  if (name.size() <= 60) return base::toUtf8(name);
  std::u16string_view cut = name.substr(0, 60);
  std::size_t space = cut.rfind(u' ');
  // Cuts at the last blank to keep words whole, unless that would leave 20 units or fewer; then
  // the word is cut.
  if (space != std::u16string_view::npos && space > 20) cut = cut.substr(0, space);
  return base::toUtf8(cut) + "\u2026";
}

base::Result<OneNotePage> readOneNotePage(std::string_view xml) {
  auto parsed = parseXml(xml);
  if (!parsed) return base::propagate(parsed);
  const XmlNode& root = *parsed;
  std::map<std::string, double> sizes;
  for (const XmlNode& q : root.all("QuickStyleDef"))
    sizes[std::string(q["index"].value_or(""))] = parseNumber(q["fontSize"].value_or("")).value_or(11);
  std::set<std::string> tasks;
  for (const XmlNode& t : root.all("TagDef")) {
    std::string name = lower(t["name"].value_or(""));
    // The name is in lower case by now, so "To Do" matches too; "aufgabe" is the German word for
    // task.
    if (t["type"] == "0" || name.find("to do") != std::string::npos || name.find("aufgabe") != std::string::npos)
      tasks.insert(std::string(t["index"].value_or("")));
  }
  std::string title;
  if (const XmlNode* tn = root.first("Title")) {
    bool firstT = true;
    for (const XmlNode& t : tn->descendants("T")) {
      if (!firstT) title += ' ';
      firstT = false;
      title += plainText(t.text);
    }
    title = trim(title);
  }
  OneNotePage page;
  if (!title.empty()) {
    page.title = title;
  } else {
    page.title = shortName(root["name"].value_or(""));
    // Tells that the title was made from the name and is not written on the page.
    page.titled = false;
  }
  // Looked for in the raw text, since the marker ends like an XML comment and is not an element to
  // walk to.
  if (int n = missingMarker(xml); n > 0) page.addProblem(kProblemPicture, n);
  for (const auto& child : root.children) {
    const XmlNode& c = *child;
    const XmlNode* pos = c.first("Position");
    const XmlNode* size = c.first("Size");
    // A missing Position or Size reads as 0. Such a picture has no area and is left out, while an
    // outline still gets its minimum width of 40.
    double x = numAttr(pos, "x"), y = numAttr(pos, "y"), w = numAttr(size, "width"), h = numAttr(size, "height");
    std::string_view local = c.local();
    if (local == "Outline") {
      readOutline(c, x, y, w, h, sizes, tasks, page);
    } else if (local == "Image") {
      if (auto p = picture(c, {x, y, x + w, y + h}, page)) page.pictures.push_back(std::move(*p));
    } else if (local == "InkDrawing") {
      const XmlNode* data = c.first("Data");
      // A drawing without data is passed over without a count; one whose data cannot be decoded or
      // read is counted as a problem.
      if (!data) continue;
      auto bytes = detail::decodeBase64(detail::withoutSpace(data->text));
      auto strokes = bytes ? readIsf(*bytes) : base::Result<std::vector<IsfStroke>>(base::fail(base::ErrorKind::Format, ""));
      if (!strokes) {
        page.addProblem(kProblemDrawing);
        continue;
      }
      for (auto& s : *strokes) page.strokes.push_back(std::move(s));
    } else if (local == "MediaFile") {
      page.addProblem(kProblemMedia);
    }
  }
  // Searched at all depths, because a file can sit inside a paragraph. Each is listed with its
  // path, if known, and its name, and is counted as a problem as well.
  for (const XmlNode& f : root.descendants("InsertedFile")) {
    auto cache = f["pathCache"];
    page.attachments.push_back({cache ? std::optional<std::string>(std::string(*cache)) : std::nullopt,
                                std::string(f["preferredName"].value_or(""))});
    page.addProblem(kProblemAttachment);
  }
  return page;
}

}  // namespace vellumor::onenote
