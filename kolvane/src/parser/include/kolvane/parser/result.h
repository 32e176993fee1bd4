#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "kolvane/ast/diagnostic.h"
#include "kolvane/ast/nodes.h"
#include "kolvane/source/source_text.h"

namespace kolvane {

// The outcome of one parse. Node ids are assigned on the first idOf, for the whole tree.
class ParseResult {
 public:
  ParseResult(SourceText source, RowPtr root, std::unique_ptr<TagNode> tag, std::shared_ptr<const TagForm> tagForm,
              std::vector<Diagnostic> diagnostics, bool incomplete);
  ParseResult(ParseResult&&) = default;
  ParseResult& operator=(ParseResult&&) = default;

  const SourceText& source() const { return source_; }
  const RowNode& root() const { return *root_; }
  const TagNode* tag() const { return tag_.get(); }
  const TagForm* tagForm() const { return tagForm_.get(); }
  // Every diagnostic of the parse, in the order raised.
  const std::vector<Diagnostic>& diagnostics() const { return diagnostics_; }
  bool incomplete() const { return incomplete_; }

  // "sym@4:2", "sym@4:2#2". Throws std::invalid_argument("node is not part of this tree") for a
  // node of another tree.
  const std::u16string& idOf(const MathNode& node) const;
  // The id of `node`, or null when it is not part of this tree.
  const std::u16string* findId(const MathNode& node) const;

 private:
  void assignIds() const;

  SourceText source_;
  RowPtr root_;
  std::unique_ptr<TagNode> tag_;
  std::shared_ptr<const TagForm> tagForm_;
  std::vector<Diagnostic> diagnostics_;
  bool incomplete_ = false;
  mutable std::unique_ptr<std::unordered_map<const MathNode*, std::u16string>> ids_;
};

}  // namespace kolvane
