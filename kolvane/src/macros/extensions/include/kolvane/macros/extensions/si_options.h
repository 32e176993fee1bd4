#pragma once

// The settings record of the unit commands: keys set by the user, declared units, prefixes,
// qualifiers and powers, and the defaults that answer for every key not set. Records are
// immutable; a change makes a new record that shares every map it did not touch.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kolvane {

// An insertion-ordered text map; a key set again keeps its place.
class TextMap {
 public:
  const std::u16string* find(std::u16string_view key) const;
  bool contains(std::u16string_view key) const { return find(key) != nullptr; }
  void set(const std::u16string& key, std::u16string value);
  void erase(const std::u16string& key);
  const std::vector<std::pair<std::u16string, std::u16string>>& items() const { return items_; }
  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }

 private:
  std::vector<std::pair<std::u16string, std::u16string>> items_;
  std::unordered_map<std::u16string, size_t> index_;
};
using TextMapPtr = std::shared_ptr<const TextMap>;

enum class PerMode { power, fraction, symbol };
// "PerMode.power"
std::u16string toString(PerMode m);

struct KeyValue {
  std::u16string key;
  std::optional<std::u16string> value;
};

class SiOptions {
 public:
  SiOptions();

  PerMode perMode() const { return perMode_; }
  const TextMap& values() const { return *values_; }
  const TextMap& units() const { return *units_; }
  const TextMap& unitOptions() const { return *unitOptions_; }
  const TextMap& prefixes() const { return *prefixes_; }
  const TextMap& qualifiers() const { return *qualifiers_; }
  const TextMap& powers() const { return *powers_; }

  // The value set, else the default, else the empty text. A value set empty stays empty.
  const std::u16string& operator[](std::u16string_view key) const;
  bool flag(std::u16string_view key) const;
  long long intValue(std::u16string_view key, long long fallback) const;
  // The per-mode text: the value set, else the member name of perMode.
  std::u16string perModeText() const;

  SiOptions apply(std::optional<std::u16string_view> text) const;
  SiOptions declareUnit(std::u16string_view name, std::u16string_view definition,
                        std::optional<std::u16string_view> options) const;
  SiOptions declarePrefix(std::u16string_view name, std::u16string_view symbol) const;
  SiOptions declareQualifier(std::u16string_view name, std::u16string_view symbol) const;
  SiOptions declarePower(std::u16string_view pre, std::u16string_view post, std::u16string_view power) const;
  // The settings for a quantity with this unit argument: per-unit settings fill keys not set here.
  SiOptions forUnit(std::u16string_view unitText) const;

  // Which maps two records share (for tests and the copy-on-change benchmark).
  bool sharesValuesWith(const SiOptions& o) const { return values_ == o.values_; }
  bool sharesUnitsWith(const SiOptions& o) const { return units_ == o.units_; }

 private:
  PerMode perMode_ = PerMode::power;
  TextMapPtr values_, units_, unitOptions_, prefixes_, qualifiers_, powers_;
};

// The constant defaults (90 keys).
const TextMap& siDefaults();

std::vector<KeyValue> keyValues(std::u16string_view text);
std::u16string unbrace(std::u16string_view text);
std::vector<std::pair<std::u16string, std::u16string>> normaliseKey(const std::u16string& key,
                                                                    const std::u16string& value);

}  // namespace kolvane
