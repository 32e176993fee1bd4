// Cancel token for PDF jobs. Copies share one flag; cancel() may be called from any thread.
#pragma once

#include <memory>

namespace vellumor::pdf {

namespace detail { struct CancelState; }

class CancelToken {
 public:
  CancelToken();
  void cancel() const;
  bool cancelled() const;
  detail::CancelState* state() const { return state_.get(); }

 private:
  std::shared_ptr<detail::CancelState> state_;
};

}  // namespace vellumor::pdf
