/*
 * Turns canvas file text into a CanvasDoc and back. CanvasDoc::parse checks the nesting depth,
 * hands the text to the JSON library and builds nodes first, then edges, because an edge is kept
 * only when both of its nodes were. Keys the code has no field for travel in KeptKeys, and encode
 * writes them back ahead of the document's own keys. Text that cannot be read becomes an empty
 * document rather than an error; readableCanvasText lets a caller tell that from a blank file. The
 * rest derives things from a document, such as bounds and a text outline, or makes colours and
 * ids.
 */
#include "canvas/canvas.h"
#include "canvas/canvas_file.h"

#include <sodium.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace vellumor::canvas {

using Json = nlohmann::ordered_json;

// The ordered JSON type keeps keys in insertion order, so kept keys return to the file in the
// order they came.
struct KeptKeys::Impl {
  Json object = Json::object();
};

KeptKeys::KeptKeys() : impl_(std::make_unique<Impl>()) {}
KeptKeys::KeptKeys(const KeptKeys& other) : impl_(std::make_unique<Impl>(*other.impl_)) {}
KeptKeys& KeptKeys::operator=(const KeptKeys& other) {
  if (this != &other) *impl_ = *other.impl_;
  return *this;
}
// The source gets a fresh Impl because the other methods dereference impl_ without a null check; a
// moved-from object is simply empty.
KeptKeys::KeptKeys(KeptKeys&& other) noexcept : impl_(std::move(other.impl_)) {
  other.impl_ = std::make_unique<Impl>();
}
// Swapping keeps impl_ set on both sides. The source ends up with this object's former keys, not
// with none.
KeptKeys& KeptKeys::operator=(KeptKeys&& other) noexcept {
  std::swap(impl_, other.impl_);
  return *this;
}
KeptKeys::~KeptKeys() = default;

bool KeptKeys::empty() const { return impl_->object.empty(); }
std::size_t KeptKeys::size() const { return impl_->object.size(); }
std::vector<std::string> KeptKeys::keys() const {
  std::vector<std::string> out;
  for (auto it = impl_->object.begin(); it != impl_->object.end(); ++it) out.push_back(it.key());
  return out;
}
// A key holding JSON null gives the text "null", while a missing key gives no value. Invalid UTF-8
// is replaced, since the default dump would throw on it.
std::optional<std::string> KeptKeys::json(const std::string& key) const {
  auto it = impl_->object.find(key);
  if (it == impl_->object.end()) return std::nullopt;
  return it->dump(-1, ' ', false, Json::error_handler_t::replace);
}

const char* sideName(CSide side) {
  switch (side) {
    case CSide::top: return "top";
    case CSide::right: return "right";
    case CSide::bottom: return "bottom";
    case CSide::left: return "left";
  }
  return "top";
}

std::optional<CSide> sideFromName(const std::string& name) {
  if (name == "top") return CSide::top;
  if (name == "right") return CSide::right;
  if (name == "bottom") return CSide::bottom;
  if (name == "left") return CSide::left;
  return std::nullopt;
}

namespace {

// Deeper files are no canvas anyone wrote; refusing them keeps every later walk of the kept
// values (copy, write, destroy) far from the stack's limit.
constexpr int kMaxDepth = 256;

// Counts open brackets outside strings without parsing, so it can run before the JSON library sees
// the text. 256 nested "[" pass and the 257th returns true. Brackets are not matched by kind;
// malformed text is left for the parser to reject.
bool tooDeep(const std::string& text) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      // Skips the escaped character, so that \" does not end the string and brackets after it are
      // not counted.
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') inString = true;
    else if (c == '[' || c == '{') {
      if (++depth > kMaxDepth) return true;
    } else if (c == ']' || c == '}') --depth;
  }
  return false;
}

// A value of another type counts as missing, here and in numberOf, so callers need only one
// fallback.
std::optional<std::string> textOf(const Json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<double> numberOf(const Json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

Json without(const Json& obj, std::initializer_list<const char*> drop) {
  Json out = Json::object();
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    bool dropped = std::any_of(drop.begin(), drop.end(), [&](const char* k) { return it.key() == k; });
    if (!dropped) out[it.key()] = it.value();
  }
  return out;
}

// A node needs a string id and a string type; anything less is dropped. Other fields fall back to
// defaults.
std::optional<CNode> nodeFromJson(const Json& v) {
  if (!v.is_object()) return std::nullopt;
  auto id = textOf(v, "id");
  auto type = textOf(v, "type");
  if (!id || !type) return std::nullopt;
  CNode n;
  n.id = *id;
  n.type = *type;
  // All keys with a field of their own are left out first, then label and text are put back where
  // this type does not use them. A "file" node with a text key thus still has it after a round
  // trip.
  Json extra = without(v, {"id", "type", "x", "y", "width", "height", "color", "text", "label"});
  if (n.type != "group") {
    auto it = v.find("label");
    if (it != v.end() && !it->is_null()) extra["label"] = *it;
  }
  if (n.type != "text") {
    auto it = v.find("text");
    if (it != v.end() && !it->is_null()) extra["text"] = *it;
  }
  n.extra.impl().object = std::move(extra);
  double x = numberOf(v, "x").value_or(0), y = numberOf(v, "y").value_or(0);
  // Sizes are held to at least 1, so a rect never starts out empty or inverted: x 10 with width 0
  // gives right 11.
  double w = std::max(numberOf(v, "width").value_or(250), 1.0);
  double h = std::max(numberOf(v, "height").value_or(60), 1.0);
  n.rect = {x, y, x + w, y + h};
  n.color = textOf(v, "color");
  if (n.type == "text") n.text = textOf(v, "text").value_or("");
  if (n.type == "group") n.label = textOf(v, "label");
  return n;
}

std::optional<CEdge> edgeFromJson(const Json& v) {
  if (!v.is_object()) return std::nullopt;
  auto id = textOf(v, "id");
  auto from = textOf(v, "fromNode");
  auto to = textOf(v, "toNode");
  if (!id || !from || !to) return std::nullopt;
  CEdge e;
  e.id = *id;
  e.fromNode = *from;
  e.toNode = *to;
  // A side name that is not one of the four leaves the side unset.
  if (auto s = textOf(v, "fromSide")) e.fromSide = sideFromName(*s);
  if (auto s = textOf(v, "toSide")) e.toSide = sideFromName(*s);
  // The two ends have different defaults: the from end has an arrow only if it says "arrow", the
  // to end has one unless it says "none". An edge with neither key points from fromNode to toNode,
  // and writeEdge relies on the same defaults when it omits them.
  e.fromArrow = textOf(v, "fromEnd") == std::optional<std::string>("arrow");
  e.toArrow = textOf(v, "toEnd") != std::optional<std::string>("none");
  e.color = textOf(v, "color");
  e.label = textOf(v, "label").value_or("");
  e.extra.impl().object = without(
      v, {"id", "fromNode", "toNode", "fromSide", "toSide", "fromEnd", "toEnd", "color", "label"});
  return e;
}

// Nodes must be read before edges, which are checked against nodeIds. Of several items with the
// same id the first is kept.
CanvasDoc fromJson(const Json& obj) {
  CanvasDoc doc;
  std::set<std::string> nodeIds, edgeIds;
  auto nodes = obj.find("nodes");
  if (nodes != obj.end() && nodes->is_array()) {
    for (const Json& v : *nodes) {
      auto n = nodeFromJson(v);
      if (n && nodeIds.insert(n->id).second) doc.nodes.push_back(std::move(*n));
    }
  }
  auto edges = obj.find("edges");
  if (edges != obj.end() && edges->is_array()) {
    for (const Json& v : *edges) {
      auto e = edgeFromJson(v);
      if (!e || !nodeIds.count(e->fromNode) || !nodeIds.count(e->toNode)) continue;
      // The id is recorded only after the end checks, so a dropped edge does not block a later
      // valid one with the same id.
      if (edgeIds.insert(e->id).second) doc.edges.push_back(std::move(*e));
    }
  }
  doc.extra.impl().object = without(obj, {"nodes", "edges"});
  return doc;
}

// Whole units, halves away from zero; values past what a double holds exactly are clamped so
// that an infinite coordinate still writes as a number.
long long rounded(double v) {
  // NaN has to be caught first: clamp would pass it through, and casting it to an integer is
  // undefined.
  if (std::isnan(v)) return 0;
  constexpr double kLimit = 9007199254740992.0;  // 2^53
  return static_cast<long long>(std::round(std::clamp(v, -kLimit, kLimit)));
}

// The file's own writer: one member or element a line, tab indentation, "[]"/"{}" inline.
class Writer {
 public:
  std::string out;

  // Here depth is the indentation of the line the value starts on. Members go one tab deeper and
  // the closing bracket returns to depth, so the caller writes the first indentation itself.
  void value(const Json& v, int depth) {
    if (v.is_object()) {
      if (v.empty()) { out += "{}"; return; }
      out += "{\n";
      bool first = true;
      for (auto it = v.begin(); it != v.end(); ++it) {
        if (!first) out += ",\n";
        first = false;
        indent(depth + 1);
        // Wrapping the key as a JSON string gives it quotes and escapes.
        scalar(Json(it.key()));
        out += ": ";
        value(it.value(), depth + 1);
      }
      out += "\n";
      indent(depth);
      out += "}";
    } else if (v.is_array()) {
      if (v.empty()) { out += "[]"; return; }
      out += "[\n";
      bool first = true;
      for (const Json& e : v) {
        if (!first) out += ",\n";
        first = false;
        indent(depth + 1);
        value(e, depth + 1);
      }
      out += "\n";
      indent(depth);
      out += "]";
    } else {
      scalar(v);
    }
  }

 private:
  void indent(int depth) { out.append(static_cast<std::size_t>(depth), '\t'); }
  void scalar(const Json& v) { out += v.dump(-1, ' ', false, Json::error_handler_t::replace); }
};

// The file text of our own items is written directly; only kept values go through the JSON
// library. Every change of the editor encodes the whole document, so this is a hot path.
void quoted(std::string& out, const std::string& s) {
  bool plain = true;
  for (unsigned char c : s)
    if (c < 0x20 || c == '"' || c == '\\' || c >= 0x80) {
      plain = false;
      break;
    }
  if (plain) {
    out += '"';
    out += s;
    out += '"';
  } else {
    out += Json(s).dump(-1, ' ', false, Json::error_handler_t::replace);
  }
}

// Writes the separator, indentation and key; the caller appends the value. The key is not escaped,
// so it must be a plain literal. The shared first flag keeps commas right whether or not kept
// members came before.
void member(std::string& out, const char* indent, const char* key, bool& first) {
  if (!first) out += ",\n";
  first = false;
  out += indent;
  out += '"';
  out += key;
  out += "\": ";
}

void keptMembers(std::string& out, const Json& extra, int depth, bool& first) {
  for (auto it = extra.begin(); it != extra.end(); ++it) {
    if (!first) out += ",\n";
    first = false;
    out.append(static_cast<std::size_t>(depth), '\t');
    quoted(out, it.key());
    out += ": ";
    // The value starts on the key's line, so it gets the key's own depth.
    Writer w;
    w.value(it.value(), depth);
    out += w.out;
  }
}

void writeNode(std::string& out, const CNode& n) {
  const char* in = "\t\t\t";
  out += "\t\t{\n";
  bool first = true;
  keptMembers(out, n.extra.impl().object, 3, first);
  member(out, in, "id", first);
  quoted(out, n.id);
  member(out, in, "type", first);
  quoted(out, n.type);
  member(out, in, "x", first);
  out += std::to_string(rounded(n.rect.left));
  member(out, in, "y", first);
  out += std::to_string(rounded(n.rect.top));
  member(out, in, "width", first);
  // The size is rounded by itself, not taken from rounded edges: left 0.4 and right 10.6 write x 0
  // and width 10, since 10.2 rounds to 10.
  out += std::to_string(rounded(n.rect.right - n.rect.left));
  member(out, in, "height", first);
  out += std::to_string(rounded(n.rect.bottom - n.rect.top));
  if (n.color) {
    member(out, in, "color", first);
    quoted(out, *n.color);
  }
  if (n.type == "text") {
    member(out, in, "text", first);
    quoted(out, n.text);
  }
  // An empty label is not written and so reads back as no label, whereas a text card's text is
  // written even when empty.
  if (n.type == "group" && n.label && !n.label->empty()) {
    member(out, in, "label", first);
    quoted(out, *n.label);
  }
  out += "\n\t\t}";
}

// Sides, colour and label appear only when set, and arrows only where they differ from what
// edgeFromJson assumes for a missing key.
void writeEdge(std::string& out, const CEdge& e) {
  const char* in = "\t\t\t";
  out += "\t\t{\n";
  bool first = true;
  keptMembers(out, e.extra.impl().object, 3, first);
  member(out, in, "id", first);
  quoted(out, e.id);
  member(out, in, "fromNode", first);
  quoted(out, e.fromNode);
  if (e.fromSide) {
    member(out, in, "fromSide", first);
    quoted(out, sideName(*e.fromSide));
  }
  if (e.fromArrow) {
    member(out, in, "fromEnd", first);
    out += "\"arrow\"";
  }
  member(out, in, "toNode", first);
  quoted(out, e.toNode);
  if (e.toSide) {
    member(out, in, "toSide", first);
    quoted(out, sideName(*e.toSide));
  }
  if (!e.toArrow) {
    member(out, in, "toEnd", first);
    out += "\"none\"";
  }
  if (e.color) {
    member(out, in, "color", first);
    quoted(out, *e.color);
  }
  if (!e.label.empty()) {
    member(out, in, "label", first);
    quoted(out, e.label);
  }
  out += "\n\t\t}";
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string trimmed(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && isBlank(s[b])) ++b;
  while (e > b && isBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

}  // namespace

// Blank text counts as readable although parse gives the same empty document for it as for broken
// text.
bool readableCanvasText(const std::string& text) {
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return true;
  if (tooDeep(text)) return false;
  return Json::parse(text, nullptr, /*allow_exceptions=*/false).is_object();
}

CanvasDoc CanvasDoc::parse(const std::string& text) {
  // The depth check comes before the parser, so no deeply nested value is ever built and then
  // destroyed.
  if (tooDeep(text)) return empty();
  Json v = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!v.is_object()) return empty();
  try {
    return fromJson(v);
  } catch (const std::exception&) {
    return empty();
  }
}

// Output order is fixed: kept keys, then nodes, then edges, so equal documents give equal text.
std::string CanvasDoc::encode() const {
  std::string out = "{\n";
  bool first = true;
  Json top = extra.impl().object;
  // A kept key with either name would appear twice in the object, next to the real list written
  // below.
  top.erase("nodes");
  top.erase("edges");
  keptMembers(out, top, 1, first);
  member(out, "\t", "nodes", first);
  if (nodes.empty()) {
    out += "[]";
  } else {
    out += "[\n";
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      if (i) out += ",\n";
      writeNode(out, nodes[i]);
    }
    out += "\n\t]";
  }
  member(out, "\t", "edges", first);
  if (edges.empty()) {
    out += "[]";
  } else {
    out += "[\n";
    for (std::size_t i = 0; i < edges.size(); ++i) {
      if (i) out += ",\n";
      writeEdge(out, edges[i]);
    }
    out += "\n\t]";
  }
  out += "\n}";
  return out;
}

// Copies by way of the file text, so the copy holds what a saved file would: a left of 0.4 becomes
// 0.
CanvasDoc CanvasDoc::clone() const { return parse(encode()); }

// The pointer goes into the nodes vector, so adding or removing nodes makes it invalid.
CNode* CanvasDoc::node(const std::string& id) {
  for (CNode& n : nodes)
    if (n.id == id) return &n;
  return nullptr;
}
const CNode* CanvasDoc::node(const std::string& id) const {
  // The search changes nothing, so casting const away only lets both overloads share it.
  return const_cast<CanvasDoc*>(this)->node(id);
}
CEdge* CanvasDoc::edge(const std::string& id) {
  for (CEdge& e : edges)
    if (e.id == id) return &e;
  return nullptr;
}
const CEdge* CanvasDoc::edge(const std::string& id) const {
  return const_cast<CanvasDoc*>(this)->edge(id);
}

// The set may mix node and edge ids. Edges touching a removed node go too, so none is left
// pointing at it.
void CanvasDoc::remove(const std::set<std::string>& ids) {
  std::erase_if(nodes, [&](const CNode& n) { return ids.count(n.id) > 0; });
  std::erase_if(edges, [&](const CEdge& e) {
    return ids.count(e.id) || ids.count(e.fromNode) || ids.count(e.toNode);
  });
}

// Groups count 30 units extra above their rect: one with top 100 gives a top of 70. Without nodes
// there are no bounds.
std::optional<CRect> CanvasDoc::bounds() const {
  std::optional<CRect> out;
  for (const CNode& n : nodes) {
    CRect r = n.rect;
    if (n.isGroup()) r.top -= 30;
    if (!out) {
      out = r;
    } else {
      out->left = std::min(out->left, r.left);
      out->top = std::min(out->top, r.top);
      out->right = std::max(out->right, r.right);
      out->bottom = std::max(out->bottom, r.bottom);
    }
  }
  return out;
}

// Lists cards and named groups from top to bottom, then left to right, followed by one line for
// each edge, such as "A -> B: label". Blank cards and unnamed groups are left out of the first
// part.
std::string CanvasDoc::outline() const {
  std::vector<const CNode*> entries;
  for (const CNode& n : nodes) {
    if (n.isText() ? !trimmed(n.text).empty() : (n.isGroup() && n.label && !n.label->empty()))
      entries.push_back(&n);
  }
  std::stable_sort(entries.begin(), entries.end(), [](const CNode* a, const CNode* b) {
    if (a->rect.top != b->rect.top) return a->rect.top < b->rect.top;
    return a->rect.left < b->rect.left;
  });
  std::string out;
  for (const CNode* n : entries) {
    out += n->isGroup() ? "## " + *n->label : trimmed(n->text);
    out += "\n\n";
  }
  auto nameOf = [&](const std::string& id) -> std::string {
    const CNode* n = node(id);
    if (!n) return "";
    if (n->isGroup()) return n->label.value_or("");
    std::string t = trimmed(n->text);
    // With no newline, find returns npos and substr takes the whole text.
    return t.substr(0, t.find('\n'));
  };
  for (const CEdge& e : edges) {
    const char* arrow = e.fromArrow ? (e.toArrow ? "<->" : "<-") : (e.toArrow ? "->" : "--");
    out += nameOf(e.fromNode) + " " + arrow + " " + nameOf(e.toNode);
    if (!e.label.empty()) out += ": " + e.label;
    out += "\n";
  }
  return trimmed(out);
}

// Accepts one digit from 1 to 6 as a preset, or six hex digits with or without "#". The result is
// always opaque: "#38C793" gives 0xFF38C793. Anything else gives no colour.
std::optional<uint32_t> canvasColour(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  const std::string& t = *text;
  if (t.size() == 1 && t[0] >= '0' && t[0] <= '9') {
    static constexpr uint32_t kPresets[] = {0xFFFF6B6B, 0xFFFF9F43, 0xFFF4C95D,
                                            0xFF38C793, 0xFF22B8CF, 0xFF8B6FF7};
    int i = t[0] - '0';
    if (i >= 1 && i <= 6) return kPresets[i - 1];
    return std::nullopt;
  }
  std::string hex = t[0] == '#' ? t.substr(1) : t;
  if (hex.size() != 6) return std::nullopt;
  uint32_t v = 0;
  for (char c : hex) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return std::nullopt;
    v = v * 16 + static_cast<uint32_t>(d);
  }
  return 0xFF000000u | v;
}

std::string canvasHex(uint32_t colour) {
  // Room for "#", six digits and the closing zero; the mask below keeps the number to six digits.
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%06X", static_cast<unsigned>(colour & 0xFFFFFFu));
  return buf;
}

std::string newId() {
  // A static local runs the initialisation once, before the first random bytes are drawn.
  static const bool ready = sodium_init() >= 0;
  (void)ready;
  unsigned char bytes[8];
  randombytes_buf(bytes, sizeof bytes);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  for (unsigned char b : bytes) {
    // High half first, so a byte 0xA7 becomes "a7" and eight bytes give 16 characters.
    id += kHex[b >> 4];
    id += kHex[b & 15];
  }
  return id;
}

}  // namespace vellumor::canvas
