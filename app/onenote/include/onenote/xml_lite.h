// A small, lenient reader for the XML that the notes bridge hands over and for the HTML-like
// runs inside page text. Not validating: declarations, comments and document types are skipped,
// unclosed elements are accepted, any closing tag closes the innermost open element, and a
// second top-level element is dropped. Works on UTF-8 text already in memory.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"

namespace vellumor::onenote {

class XmlNode;

// One item of mixed content: a text run (node == nullptr) or a child element (borrowed from
// the parent's children).
struct XmlItem {
  std::string text;
  const XmlNode* node = nullptr;
};

class XmlNode {
 public:
  XmlNode() = default;
  XmlNode(std::string name, std::vector<std::pair<std::string, std::string>> attributes = {})
      : name(std::move(name)), attributes(std::move(attributes)) {}
  XmlNode(XmlNode&&) noexcept = default;
  XmlNode& operator=(XmlNode&&) noexcept;
  XmlNode(const XmlNode&) = delete;
  XmlNode& operator=(const XmlNode&) = delete;
  // Tears the tree down without recursion, so hostile nesting cannot exhaust the stack.
  ~XmlNode();

  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;  // in the order first seen
  std::vector<std::unique_ptr<XmlNode>> children;
  std::string text;
  std::vector<XmlItem> content;

  // The value of the attribute with exactly this name.
  std::optional<std::string_view> operator[](std::string_view attr) const;
  // The name without its prefix (after the first ':').
  std::string_view local() const;

  class Named;
  // Direct children whose local name is `want`, in document order (lazy).
  Named all(std::string want) const;
  const XmlNode* first(std::string_view want) const;

  class Descendants;
  // All descendants whose local name is `want`, depth-first in document order (lazy).
  Descendants descendants(std::string want) const;

  void addText(std::string_view t);
  XmlNode& addChild(std::unique_ptr<XmlNode> child);
};

class XmlNode::Named {
 public:
  class iterator {
   public:
    using value_type = XmlNode;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    const XmlNode& operator*() const { return *(*at_); }
    const XmlNode* operator->() const { return at_->get(); }
    iterator& operator++() { ++at_; skip(); return *this; }
    void operator++(int) { ++*this; }
    bool operator==(std::default_sentinel_t) const { return at_ == end_; }

   private:
    friend class Named;
    using It = std::vector<std::unique_ptr<XmlNode>>::const_iterator;
    iterator(It at, It end, const std::string* want) : at_(at), end_(end), want_(want) { skip(); }
    void skip() {
      while (at_ != end_ && (*at_)->local() != *want_) ++at_;
    }
    It at_, end_;
    const std::string* want_ = nullptr;
  };
  Named(const XmlNode* node, std::string want) : node_(node), want_(std::move(want)) {}
  iterator begin() const { return iterator(node_->children.begin(), node_->children.end(), &want_); }
  std::default_sentinel_t end() const { return {}; }

 private:
  const XmlNode* node_;
  std::string want_;
};

class XmlNode::Descendants {
 public:
  class iterator {
   public:
    using value_type = XmlNode;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    const XmlNode& operator*() const { return *current_; }
    const XmlNode* operator->() const { return current_; }
    iterator& operator++() { advance(); return *this; }
    void operator++(int) { advance(); }
    bool operator==(std::default_sentinel_t) const { return current_ == nullptr; }

   private:
    friend class Descendants;
    iterator(const XmlNode* root, const std::string* want);
    void advance();
    const std::string* want_ = nullptr;
    std::vector<std::pair<const XmlNode*, std::size_t>> stack_;  // node, next child index
    const XmlNode* current_ = nullptr;
  };
  Descendants(const XmlNode* root, std::string want) : root_(root), want_(std::move(want)) {}
  iterator begin() const { return iterator(root_, &want_); }
  std::default_sentinel_t end() const { return {}; }

 private:
  const XmlNode* root_;
  std::string want_;
};

// The root element of `text`, or a Format error whose message is one of: "missing ?>",
// "missing -->", "missing >", "unclosed CDATA", "stray closing tag", "unclosed tag",
// "attribute without a value", "bad attribute", "no element", or "bad character reference".
base::Result<XmlNode> parseXml(std::string_view text);

// `text` with its character references replaced in one pass (hex with a lower-case x, decimal,
// amp, lt, gt, quot, apos, nbsp); anything else stays as written. Nothing on a reference past
// U+10FFFF or with too many digits. A reference to a surrogate gives U+FFFD: UTF-8 cannot hold it.
std::optional<std::string> decodeEntities(std::string_view text);

}  // namespace vellumor::onenote
