/*
 * A small, forgiving XML reader that builds a tree of XmlNode, with iterative teardown and
 * iterative traversal so that depth does not use up the call stack. parseXml scans the input once,
 * keeps the open elements on a stack and adds text and children to the innermost one. Helpers
 * signal malformed input by throwing XmlFailure, which parseXml turns into a Format error. A node
 * owns its children, while its content list records the order of text and children through plain
 * pointers to those same nodes.
 */
#include "onenote/xml_lite.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/utf.h"

namespace vellumor::onenote {

namespace {

// Holds a bare pointer, so throw it only with string literals or other text that lives as long as
// the program.
struct XmlFailure {
  const char* message;
};

// Up to this many attributes a tag is searched in place; past it an index by name takes over.
constexpr std::size_t kFewAttributes = 16;

// A name given twice keeps its first place and takes the later value. A long list is sorted by
// name instead of searched once per attribute.
void mergeRepeated(std::vector<std::pair<std::string, std::string>>& list) {
  const std::size_t n = list.size();
  if (n < 2) return;
  // Marks entries to drop. Nothing is erased until the end, so indexes stay valid while values
  // move.
  std::vector<bool> gone(n, false);
  bool any = false;
  if (n < kFewAttributes) {
    for (std::size_t a = 0; a < n; ++a)
      for (std::size_t b = a + 1; b < n && !gone[a]; ++b)
        if (!gone[b] && list[a].first == list[b].first) {
          // Later matches overwrite earlier ones: with p=1, p=2, p=3 the first entry takes 2 and
          // then 3.
          list[a].second = std::move(list[b].second);
          gone[b] = any = true;
        }
  } else {
    std::vector<std::size_t> order(n);
    for (std::size_t k = 0; k < n; ++k) order[k] = k;
    // Sorts indexes, not entries, and must be stable: equal names then stay in document order, so
    // the first index of a group is the place to keep and the last holds the value to keep.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return list[a].first < list[b].first; });
    for (std::size_t g = 0; g < n;) {
      std::size_t e = g + 1;
      while (e < n && list[order[e]].first == list[order[g]].first) ++e;
      if (e - g > 1) {
        list[order[g]].second = std::move(list[order[e - 1]].second);
        for (std::size_t k = g + 1; k < e; ++k) gone[order[k]] = true;
        any = true;
      }
      g = e;
    }
  }
  if (!any) return;
  std::size_t w = 0;
  for (std::size_t r = 0; r < n; ++r)
    if (!gone[r]) {
      // The check avoids moving an entry onto itself, which could leave its strings empty.
      if (w != r) list[w] = std::move(list[r]);
      ++w;
    }
  list.resize(w);
}

bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::size_t after(std::string_view text, std::string_view marker, std::size_t from,
                  const char* message) {
  std::size_t at = text.find(marker, from);
  if (at == std::string_view::npos) throw XmlFailure{message};
  // Gives the position just past the marker, where scanning goes on.
  return at + marker.size();
}

bool isHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool isDec(char c) { return c >= '0' && c <= '9'; }

// Matches one reference at `at` (which holds '&'); gives its length and code point, or 0.
// `bad` is set for a well-formed numeric reference that names no code point.
std::size_t matchRef(std::string_view s, std::size_t at, char32_t& cp, bool& bad) {
  std::size_t i = at + 1;
  if (i < s.size() && s[i] == '#') {
    ++i;
    bool hex = i < s.size() && s[i] == 'x';
    if (hex) ++i;
    std::size_t digits = i;
    while (i < s.size() && (hex ? isHex(s[i]) : isDec(s[i]))) ++i;
    // Without digits or a closing semicolon this is not a reference, and the caller keeps the & as
    // ordinary text.
    if (i == digits || i >= s.size() || s[i] != ';') return 0;
    std::uint64_t v = 0;
    for (std::size_t k = digits; k < i; ++k) {
      // Setting bit 0x20 turns a capital letter into a small one, so both F and f give 15.
      int d = isDec(s[k]) ? s[k] - '0' : (s[k] | 0x20) - 'a' + 10;
      v = v * (hex ? 16 : 10) + static_cast<unsigned>(d);
      // Checking after each digit keeps v small enough that a very long number cannot overflow and
      // wrap round to a valid value.
      if (v > 0x10FFFF) { bad = true; return i + 1 - at; }
    }
    cp = static_cast<char32_t>(v);
    // Counts from the & through the semicolon: for &#66; at position 0, i is 4 and the length is
    // 5.
    return i + 1 - at;
  }
  // The names include the semicolon, so &ampx is not taken for a reference.
  static constexpr std::pair<std::string_view, char32_t> kNamed[] = {
      {"amp;", U'&'}, {"lt;", U'<'}, {"gt;", U'>'}, {"quot;", U'"'}, {"apos;", U'\''}, {"nbsp;", 0xA0}};
  for (const auto& [n, c] : kNamed) {
    if (s.substr(i, n.size()) == n) { cp = c; return 1 + n.size(); }
  }
  return 0;
}

std::string decodeOrThrow(std::string_view s) {
  if (s.find('&') == std::string_view::npos) return std::string(s);
  // An empty result means a number beyond the last code point; unknown names do not end up here.
  auto d = decodeEntities(s);
  if (!d) throw XmlFailure{"bad character reference"};
  return std::move(*d);
}

}  // namespace

XmlNode& XmlNode::operator=(XmlNode&& other) noexcept {
  if (this != &other) {
    // Moving the old contents aside first also keeps other alive if it is a node inside this tree.
    // It is then destroyed only when old goes out of scope, after its fields have been taken.
    XmlNode old(std::move(*this));  // torn down iteratively by its destructor
    name = std::move(other.name);
    attributes = std::move(other.attributes);
    children = std::move(other.children);
    text = std::move(other.text);
    content = std::move(other.content);
  }
  return *this;
}

XmlNode::~XmlNode() {
  // Children are moved to a flat list before their parent dies, so a nested destructor finds
  // nothing to descend into.
  std::vector<std::unique_ptr<XmlNode>> pending = std::move(children);
  while (!pending.empty()) {
    std::unique_ptr<XmlNode> n = std::move(pending.back());
    pending.pop_back();
    for (auto& c : n->children) pending.push_back(std::move(c));
    // The loop above leaves null pointers in the vector. If they stayed, the destructor of n would
    // collect them and dereference one.
    n->children.clear();
  }
}

std::optional<std::string_view> XmlNode::operator[](std::string_view attr) const {
  // Returns a view into this node, valid only while the node and its attribute stay unchanged.
  for (const auto& [k, v] : attributes)
    if (k == attr) return std::string_view(v);
  return std::nullopt;
}

std::string_view XmlNode::local() const {
  std::string_view n = name;
  // Cuts at the first colon: one:Page gives Page, and a name without a prefix is returned whole.
  std::size_t colon = n.find(':');
  return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

const XmlNode* XmlNode::first(std::string_view want) const {
  for (const auto& c : children)
    if (c->local() == want) return c.get();
  return nullptr;
}

// The result refers back to this node, which has to outlive it; this holds for descendants() as
// well.
XmlNode::Named XmlNode::all(std::string want) const { return {this, std::move(want)}; }

XmlNode::Descendants XmlNode::descendants(std::string want) const { return {this, std::move(want)}; }

XmlNode::Descendants::iterator::iterator(const XmlNode* root, const std::string* want) : want_(want) {
  // Pairs a node with the index of its next child to visit. The root goes in without being
  // compared, so it is not returned itself.
  stack_.emplace_back(root, 0);
  advance();
}

void XmlNode::Descendants::iterator::advance() {
  // Stays null when the stack runs out, which marks the end of the walk.
  current_ = nullptr;
  while (!stack_.empty()) {
    auto& [node, next] = stack_.back();
    if (next >= node->children.size()) {
      stack_.pop_back();
      continue;
    }
    // The index must advance before the push below: growing the stack may reallocate it and leave
    // node and next dangling.
    const XmlNode* child = node->children[next++].get();
    // Pushed before the comparison, so after a match the walk resumes inside the matched node.
    stack_.emplace_back(child, 0);
    if (child->local() == *want_) {
      current_ = child;
      return;
    }
  }
}

void XmlNode::addText(std::string_view t) {
  // Text is stored twice, once joined for the node and once in its place among the children. A
  // comment adds nothing between two runs, so 1<!-- c -->2 becomes the single item 12.
  text += t;
  if (!content.empty() && content.back().node == nullptr)
    content.back().text += t;
  else
    content.push_back(XmlItem{std::string(t), nullptr});
}

XmlNode& XmlNode::addChild(std::unique_ptr<XmlNode> child) {
  // The node lives on the heap, so this reference and the pointer in content survive growth of the
  // vector. The parser's stack of open elements relies on that.
  XmlNode& c = *child;
  children.push_back(std::move(child));
  content.push_back(XmlItem{{}, &c});
  return c;
}

std::optional<std::string> decodeEntities(std::string_view s) {
  if (s.find('&') == std::string_view::npos) return std::string(s);
  std::string out;
  out.reserve(s.size());
  std::size_t pos = 0;
  while (true) {
    std::size_t amp = s.find('&', pos);
    if (amp == std::string_view::npos) break;
    char32_t cp = 0;
    bool bad = false;
    std::size_t len = matchRef(s, amp, cp, bad);
    if (bad) return std::nullopt;
    out.append(s.substr(pos, amp - pos));
    if (len == 0) {
      // Keeps the & and resumes one character later, so a reference right behind it is still
      // found: &&lt; gives &<.
      out += '&';
      pos = amp + 1;
      continue;
    }
    base::appendUtf8(out, cp);
    pos = amp + len;
  }
  out.append(s.substr(pos));
  return out;
}

base::Result<XmlNode> parseXml(std::string_view s) {
  try {
    std::unique_ptr<XmlNode> root;
    // Open elements, innermost last. These pointers own nothing; the nodes belong to the root's
    // tree or to orphans.
    std::vector<XmlNode*> stack;
    std::vector<std::unique_ptr<XmlNode>> orphans;
    std::size_t pos = 0;
    const std::size_t n = s.size();
    while (true) {
      std::size_t lt = s.find('<', pos);
      std::size_t runEnd = lt == std::string_view::npos ? n : lt;
      // Text outside an element is skipped before decoding, so a bad reference there is not an
      // error.
      if (runEnd > pos && !stack.empty()) stack.back()->addText(decodeOrThrow(s.substr(pos, runEnd - pos)));
      if (lt == std::string_view::npos) break;
      std::string_view rest = s.substr(lt);
      // The order of these tests matters: comments and CDATA also begin with <! and must be
      // recognised before the general case.
      if (rest.starts_with("<?")) {
        pos = after(s, "?>", lt + 2, "missing ?>");
      } else if (rest.starts_with("<!--")) {
        // Searching starts behind the opening dashes, so they cannot serve as part of the closing
        // marker.
        pos = after(s, "-->", lt + 4, "missing -->");
      } else if (rest.starts_with("<![CDATA[")) {
        std::size_t end = s.find("]]>", lt + 9);
        if (end == std::string_view::npos) throw XmlFailure{"unclosed CDATA"};
        // CDATA is added as it stands, without decoding references.
        if (!stack.empty()) stack.back()->addText(s.substr(lt + 9, end - lt - 9));
        pos = end + 3;
      } else if (rest.starts_with("<!")) {
        pos = after(s, ">", lt + 2, "missing >");
      } else if (rest.starts_with("</")) {
        std::size_t gt = s.find('>', lt + 2);
        if (gt == std::string_view::npos || stack.empty()) throw XmlFailure{"stray closing tag"};
        stack.pop_back();
        pos = gt + 1;
      } else {
        std::size_t i = lt + 1;
        while (i < n && !space(s[i]) && s[i] != '>' && s[i] != '/') ++i;
        auto el = std::make_unique<XmlNode>(std::string(s.substr(lt + 1, i - lt - 1)));
        // A repeated name takes the later value; finding it must not walk a long list once per
        // attribute.
        bool empty = false;
        while (true) {
          while (i < n && space(s[i])) ++i;
          if (i >= n) throw XmlFailure{"unclosed tag"};
          if (s[i] == '>') { ++i; break; }
          if (s[i] == '/' && i + 1 < n && s[i + 1] == '>') { i += 2; empty = true; break; }
          // A name cannot hold '<' or '>': meeting one first means there is no '=' for it.
          std::size_t eq = i;
          while (eq < n && s[eq] != '=' && s[eq] != '>' && s[eq] != '<') ++eq;
          if (eq >= n || s[eq] != '=') throw XmlFailure{"attribute without a value"};
          std::string_view an = s.substr(i, eq - i);
          while (!an.empty() && space(an.front())) an.remove_prefix(1);
          while (!an.empty() && space(an.back())) an.remove_suffix(1);
          std::size_t q = eq + 1;
          while (q < n && space(s[q])) ++q;
          if (q >= n || (s[q] != '"' && s[q] != '\'')) throw XmlFailure{"bad attribute"};
          // The value ends at the same kind of quote that opened it, so it may contain the other
          // kind as well as < and >.
          std::size_t close = s.find(s[q], q + 1);
          if (close == std::string_view::npos) throw XmlFailure{"bad attribute"};
          std::string value = decodeOrThrow(s.substr(q + 1, close - q - 1));
          el->attributes.emplace_back(std::string(an), std::move(value));
          i = close + 1;
        }
        // Runs once after the whole tag is read, not once for each attribute.
        mergeRepeated(el->attributes);
        XmlNode* placed = nullptr;
        if (!stack.empty()) {
          placed = &stack.back()->addChild(std::move(el));
        } else if (!root) {
          root = std::move(el);
          placed = root.get();
        } else {
          // A second top-level element is read into a node that is thrown away with the parse.
          placed = el.get();
          orphans.push_back(std::move(el));
        }
        // A self-closing element is never opened, so the text that follows goes to its parent.
        if (!empty) stack.push_back(placed);
        pos = i;
      }
    }
    // Elements still open at the end of the input are accepted; only a missing root is an error.
    if (!root) throw XmlFailure{"no element"};
    // Moves the top node out of its heap slot. Its children keep their addresses, so the pointers
    // in content remain valid.
    return std::move(*root);
  } catch (const XmlFailure& f) {
    return base::fail(base::ErrorKind::Format, f.message);
  }
}

}  // namespace vellumor::onenote
