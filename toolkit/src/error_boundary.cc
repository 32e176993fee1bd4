/*
 * Contains exceptions thrown while a view subtree is built, laid out or painted, and puts an error
 * view in its place. The first failure goes through fail, which records the message, retires the
 * children and asks the host for a replacement. If that replacement throws too, the area is left
 * empty.
 */
#include "toolkit/error_boundary.h"

#include <cstdio>

#include "toolkit/canvas.h"
#include "toolkit/host.h"
#include "toolkit/views.h"

namespace toolkit {

ErrorDetails describeException(std::exception_ptr e) {
  ErrorDetails d;
  try {
    // Rethrowing recovers the type behind the pointer; a null one falls through to the generic
    // message.
    if (e) std::rethrow_exception(e);
    d.message = "Unknown error";
  } catch (const std::exception& ex) {
    d.message = ex.what();
  } catch (const std::string& s) {
    d.message = s;
  } catch (const char* s) {
    d.message = s ? s : "Unknown error";
  } catch (...) {
    d.message = "Unknown error";
  }
  return d;
}

ErrorBoundary::ErrorBoundary(const std::function<std::unique_ptr<View>()>& build) {
  setHitTestMode(HitTestMode::ChildrenOnly);
  try {
    std::unique_ptr<View> content = build ? build() : nullptr;
    if (content) addChild(std::move(content));
  } catch (...) {
    fail(std::current_exception());
  }
}

ErrorBoundary::ErrorBoundary(std::unique_ptr<View> content) {
  setHitTestMode(HitTestMode::ChildrenOnly);
  if (content) addChild(std::move(content));
}

void ErrorBoundary::fail(std::exception_ptr e) {
  error_ = describeException(e);
  std::fprintf(stderr, "vellumor: a screen failed: %s\n", error_->message.c_str());
  // The failed subtree may be mid-call (a handler, a paint); keep it alive until the next frame.
  while (childCount()) Host::instance().retire(removeChild(childAt(childCount() - 1)));
  std::unique_ptr<View> view;
  try {
    view = Host::instance().buildErrorView(*error_);
  } catch (...) {
    view = nullptr;  // a failing error view leaves the area empty rather than looping
  }
  if (view) addChild(std::move(view));
  markNeedsLayout();
  markNeedsPaint();
}

Size ErrorBoundary::onLayout(const Constraints& c) {
  if (!failed()) {
    try {
      return layoutAsProxy(c);
    } catch (...) {
      fail(std::current_exception());
    }
  }
  // Reached with the error view in place, after an earlier failure or the catch just above, so the
  // same pass still yields a size.
  try {
    return layoutAsProxy(c);
  } catch (...) {
    while (childCount()) Host::instance().retire(removeChild(childAt(0)));
    return c.smallest();
  }
}

void ErrorBoundary::paintChildren(Canvas& canvas) {
  // A throw skips the subtree's own restore calls; the depth noted here lets the catch unwind its
  // leftover saves before painting goes on.
  const int depth = canvas.saveCount();
  try {
    View::paintChildren(canvas);
  } catch (...) {
    while (canvas.saveCount() > depth) canvas.restore();
    if (!failed()) {
      fail(std::current_exception());
    } else {
      while (childCount()) Host::instance().retire(removeChild(childAt(0)));
    }
  }
}

}  // namespace toolkit
