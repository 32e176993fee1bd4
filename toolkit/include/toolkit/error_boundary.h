// Keeps a failing screen from taking the program down: when building, laying out or painting a
// guarded subtree throws, the subtree is replaced by the host's error view.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/view.h"

namespace toolkit {

struct ErrorDetails {
  std::string message;  // the exception's text
  // Frames of the throw, at most kMaxStack. C++ gives no portable stack of a caught exception,
  // so this stays empty for now; builders must cope with that.
  std::vector<std::string> stack;
  static constexpr size_t kMaxStack = 8;
};

// The text of any exception: what() for std::exception, the text of a thrown string, else a
// fixed phrase.
ErrorDetails describeException(std::exception_ptr e);

using ErrorViewBuilder = std::function<std::unique_ptr<View>(const ErrorDetails&)>;

class ErrorBoundary : public View {
 public:
  // Builds the content under the guard: a throwing build shows the error view at once.
  explicit ErrorBoundary(const std::function<std::unique_ptr<View>()>& build);
  explicit ErrorBoundary(std::unique_ptr<View> content);
  bool failed() const { return error_.has_value(); }
  const std::optional<ErrorDetails>& error() const { return error_; }
  // The guarded content, or the error view after a failure.
  View* content() const { return childCount() ? childAt(0) : nullptr; }

 protected:
  Size onLayout(const Constraints& c) override;
  void paintChildren(Canvas& canvas) override;

 private:
  void fail(std::exception_ptr e);
  std::optional<ErrorDetails> error_;
};

}  // namespace toolkit
