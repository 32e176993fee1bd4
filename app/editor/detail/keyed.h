// A control of the editor's bars wrapped with the key that lookups and tests find it by, and the
// action a tap on it runs.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "toolkit/view.h"

namespace vellumor::editor::detail {

class Keyed final : public toolkit::View {
 public:
  Keyed(std::string key, std::unique_ptr<toolkit::View> child, std::function<void()> tap = {})
      : key_(std::move(key)), tap_(std::move(tap)) {
    setHitTestMode(toolkit::HitTestMode::ChildrenOnly);
    addChild(std::move(child));
  }
  const std::string& key() const { return key_; }
  const std::function<void()>& tap() const { return tap_; }

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override { return layoutAsProxy(c); }

 private:
  std::string key_;
  std::function<void()> tap_;
};

inline std::unique_ptr<toolkit::View> keyed(std::string key, std::unique_ptr<toolkit::View> child,
                                            std::function<void()> tap = {}) {
  return std::make_unique<Keyed>(std::move(key), std::move(child), std::move(tap));
}

}  // namespace vellumor::editor::detail
