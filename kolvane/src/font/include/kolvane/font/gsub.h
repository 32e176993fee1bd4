// The part of GSUB the layout needs: for a feature tag, each glyph's alternates.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "kolvane/font/reader.h"

namespace kolvane::font {

class GsubTable {
 public:
  using FeatureMap = std::unordered_map<int, std::vector<int>>;

  // `substitutions`: feature index -> alternate feature table offset (feature variations).
  static std::shared_ptr<GsubTable> parse(FontReader reader, int64_t offset, std::map<int, int64_t> substitutions);
  GsubTable(FontReader reader, int64_t offset, std::map<int, int64_t> substitutions);

  // Glyph -> alternates for a feature, read on first request and kept. Damaged data ends the
  // reading quietly; the partial map is kept like a complete one.
  const FeatureMap& feature(const std::string& tag) const;
  const std::map<int, int64_t>& substitutions() const { return substitutions_; }

 private:
  FeatureMap read(const std::string& tag) const;
  void subtable(uint32_t type, int64_t S, FeatureMap& map, int extensionDepth, int64_t& work) const;
  std::vector<int> coverage(int64_t C, int64_t& work) const;

  FontReader reader_;
  int64_t offset_;
  std::map<int, int64_t> substitutions_;
  mutable std::mutex mutex_;
  mutable std::unordered_map<std::string, std::unique_ptr<FeatureMap>> cache_;
};

}  // namespace kolvane::font
