// The canvas page document: cards, groups and the edges between them, kept in one JSON file per
// canvas page. Reading never fails; keys the app does not interpret survive a rewrite.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "toolkit/geometry.h"

namespace vellumor::canvas {

// Insertion-ordered JSON values that the app keeps without reading them. Opaque here so that
// callers never see the JSON library's types.
class KeptKeys {
 public:
  KeptKeys();
  KeptKeys(const KeptKeys& other);
  KeptKeys& operator=(const KeptKeys& other);
  KeptKeys(KeptKeys&&) noexcept;
  KeptKeys& operator=(KeptKeys&&) noexcept;
  ~KeptKeys();

  bool empty() const;
  std::size_t size() const;
  std::vector<std::string> keys() const;
  // The kept value as JSON text, or none when the key is not kept.
  std::optional<std::string> json(const std::string& key) const;

  struct Impl;
  Impl& impl() { return *impl_; }
  const Impl& impl() const { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// Left, top, right, bottom in canvas units (y downwards); may be fractional in memory.
struct CRect {
  double left = 0, top = 0, right = 0, bottom = 0;
  double width() const { return right - left; }
  double height() const { return bottom - top; }
  toolkit::Point center() const { return {(left + right) / 2, (top + bottom) / 2}; }
  toolkit::Rect toRect() const { return toolkit::Rect::fromLTRB(left, top, right, bottom); }
  friend bool operator==(const CRect&, const CRect&) = default;
};

enum class CSide { top, right, bottom, left };
const char* sideName(CSide side);
std::optional<CSide> sideFromName(const std::string& name);

struct CNode {
  std::string id;
  std::string type;
  CRect rect;
  std::optional<std::string> color;  // exactly as the file gives it
  std::string text;                  // meaningful for type "text"
  std::optional<std::string> label;  // meaningful for type "group"
  KeptKeys extra;

  bool isText() const { return type == "text"; }
  bool isGroup() const { return type == "group"; }
};

struct CEdge {
  std::string id;
  std::string fromNode;
  std::string toNode;
  std::optional<CSide> fromSide;
  std::optional<CSide> toSide;
  bool fromArrow = false;
  bool toArrow = true;
  std::optional<std::string> color;
  std::string label;
  KeptKeys extra;
};

class CanvasDoc {
 public:
  std::vector<CNode> nodes;
  std::vector<CEdge> edges;
  KeptKeys extra;

  static CanvasDoc empty() { return {}; }
  // Never fails: undecodable text or a JSON value that is no object gives an empty document.
  static CanvasDoc parse(const std::string& text);

  // The file text: tab-indented, fixed key order, kept keys first, no final line break.
  std::string encode() const;
  // An independent, normalised copy (whole-number coordinates), made through the file form.
  CanvasDoc clone() const;

  // Borrowed pointers into the lists; invalid after the lists change.
  CNode* node(const std::string& id);
  const CNode* node(const std::string& id) const;
  CEdge* edge(const std::string& id);
  const CEdge* edge(const std::string& id) const;

  // Removes the nodes and edges named in ids, and every edge that touches a removed id.
  void remove(const std::set<std::string>& ids);
  // Union of all node rectangles, groups reaching 30 units higher for their name; none when empty.
  std::optional<CRect> bounds() const;
  // Plain text of the page: entries in reading order, then one line per edge.
  std::string outline() const;
};

// "1".."6" presets and "#RRGGBB"/"RRGGBB" in either case; anything else is none.
std::optional<uint32_t> canvasColour(const std::optional<std::string>& text);
// "#RRGGBB", upper case, alpha dropped.
std::string canvasHex(uint32_t colour);
// 16 lower-case hexadecimal digits from a cryptographically secure source.
std::string newId();

}  // namespace vellumor::canvas
