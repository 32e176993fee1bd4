/*
 * Holds the outcome of a parse and gives the nodes of its tree textual ids. The ids are worked out
 * for the tag and the whole tree at the first lookup and then kept, so both lookup functions share
 * one map keyed by node address.
 */
#include "kolvane/parser/result.h"

#include <stdexcept>

namespace kolvane {

ParseResult::ParseResult(SourceText source, RowPtr root, std::unique_ptr<TagNode> tag,
                         std::shared_ptr<const TagForm> tagForm, std::vector<Diagnostic> diagnostics, bool incomplete)
    : source_(std::move(source)),
      root_(std::move(root)),
      tag_(std::move(tag)),
      tagForm_(std::move(tagForm)),
      diagnostics_(std::move(diagnostics)),
      incomplete_(incomplete) {}

// A key is kind@start:depth, and repeats get a counter: two nodes of kind K starting at 4 on depth
// 2 become K@4:2 and K@4:2#2.
void ParseResult::assignIds() const {
  auto ids = std::make_unique<std::unordered_map<const MathNode*, std::u16string>>();
  std::unordered_map<std::u16string, int> counts;
  // Iterative walk in the same pre-order as the recursive definition.
  std::vector<std::pair<const MathNode*, int>> stack;
  // Pushed first and so popped last: the tag is numbered after the whole root tree.
  if (tag_) stack.push_back({tag_.get(), 0});
  stack.push_back({root_.get(), 0});
  while (!stack.empty()) {
    auto [node, depth] = stack.back();
    stack.pop_back();
    std::string tail = "@" + std::to_string(node->span.start) + ":" + std::to_string(depth);
    std::u16string key(node->kind());
    key.append(tail.begin(), tail.end());
    int n = ++counts[key];
    if (n >= 2) {
      std::string suffix = "#" + std::to_string(n);
      key.append(suffix.begin(), suffix.end());
    }
    ids->emplace(node, std::move(key));
    auto kids = node->children();
    // Reversed so that the first child is popped first; the #n suffixes depend on this order.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back({*it, depth + 1});
  }
  ids_ = std::move(ids);
}

const std::u16string* ParseResult::findId(const MathNode& node) const {
  if (!ids_) assignIds();
  auto it = ids_->find(&node);
  return it == ids_->end() ? nullptr : &it->second;
}

// Unlike findId, which returns null, this throws for a node outside the tree.
const std::u16string& ParseResult::idOf(const MathNode& node) const {
  if (!ids_) assignIds();
  auto it = ids_->find(&node);
  if (it == ids_->end()) throw std::invalid_argument("node is not part of this tree");
  return it->second;
}

}  // namespace kolvane
