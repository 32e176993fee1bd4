/*
 * Keeps a stack of pages as child views and runs their entry and exit. push() wraps the content in
 * a RouteView, inserts it just under the overlay layer and starts its animation. Popping calls
 * close() on the route, which delivers the result and then either removes the view at once or
 * plays the animation backwards and removes it when that ends. A closing route therefore stays a
 * child for a while, and liveRoutes() filters it out wherever the stack is counted or its top is
 * looked up.
 */
#include "toolkit/navigator.h"

#include <algorithm>

#include "toolkit/animation.h"
#include "toolkit/error_boundary.h"
#include "toolkit/host.h"

namespace toolkit {

// Blocks input to the routes below; a tap on it may close its route.
class Barrier final : public View {
 public:
  Barrier(Color color, std::function<void()> onTap) : color_(color), onTap_(std::move(onTap)) {}

 protected:
  void onPaint(Canvas& canvas) override {
    if (!color_.isTransparent()) canvas.drawRect(bounds(), Paint::fill(color_));
  }
  bool onPointer(const PointerEvent& e) override {
    if (e.phase == PointerPhase::Down) pressed_ = true;
    // A tap needs both its press and its release here. An Up whose Down went elsewhere is ignored,
    // as is a release outside the bounds.
    if (e.phase == PointerPhase::Up && pressed_) {
      pressed_ = false;
      if (onTap_ && bounds().contains(e.position)) onTap_();
    }
    if (e.phase == PointerPhase::Cancel) pressed_ = false;
    // Reports the event as handled even when no tap results, so it goes no further.
    return true;
  }
  bool onScroll(const ScrollEvent&) override { return true; }
  bool onGesture(const GestureEvent&) override { return true; }

 private:
  Color color_;
  std::function<void()> onTap_;
  bool pressed_ = false;
};

// One entry of the stack. The optional barrier is added first and the body second, so the page
// lies above its barrier. The body is the content inside an error guard, inside whatever
// transition views the options ask for, all driven by animation_.
class RouteView final : public View {
 public:
  RouteView(Navigator& nav, Navigator::RouteId id, std::unique_ptr<View> content,
            RouteOptions options, Navigator::ResultCallback onResult)
      : nav_(nav), id_(id), options_(options), onResult_(std::move(onResult)),
        animation_(options.durationSeconds, Curve::fastOutSlowIn()) {
    setFocusScope(true);
    // A route that is not opaque is hit only through its children, so without a barrier, input
    // beside the body can reach the routes below.
    setHitTestMode(options_.opaque ? HitTestMode::Self : HitTestMode::ChildrenOnly);
    if (options_.modal)
      barrier_ = add(std::make_unique<Barrier>(options_.barrierColor, [this] {
        if (options_.barrierDismissible) nav_.popRoute(id_);
      }));
    // The raw pointer is taken before ownership moves into the guard. Once the guard has failed,
    // content() stops using it.
    content_ = content.get();
    // A page that fails to lay out or paint shows the error view; the other routes go on.
    auto guard = std::make_unique<ErrorBoundary>(std::move(content));
    guard_ = guard.get();
    std::unique_ptr<View> wrapped = std::move(guard);
    switch (options_.transition) {
      case RouteTransition::None: break;
      case RouteTransition::Fade:
        wrapped = std::make_unique<FadeTransition>(animation_, std::move(wrapped));
        break;
      case RouteTransition::SlideFromRight:
        wrapped = std::make_unique<SlideTransition>(animation_, Point{1, 0}, std::move(wrapped));
        break;
      case RouteTransition::SlideUp:
        // Two wrappers share one animation, so the page slides and fades in step.
        wrapped = std::make_unique<SlideTransition>(animation_, Point{0, 0.15}, std::move(wrapped));
        wrapped = std::make_unique<FadeTransition>(animation_, std::move(wrapped));
        break;
      case RouteTransition::Custom:
        if (options_.customTransition) wrapped = options_.customTransition(animation_, std::move(wrapped));
        break;
    }
    body_ = addChild(std::move(wrapped));
    if (barrier_) {
      // The barrier starts invisible and follows the animation, so it fades in and out with the
      // page.
      barrier_->setOpacity(0);
      animation_.addListener([this] { barrier_->setOpacity(animation_.value()); });
    }
    animation_.addStatusListener([this](AnimationStatus s) {
      // The removing_ test ties removal to close(); reaching Dismissed for another reason keeps
      // the route.
      if (s == AnimationStatus::Dismissed && removing_) nav_.finishRemoval(this);
      if (s == AnimationStatus::Completed) nav_.markNeedsPaint();  // routes below may hide now
    });
  }
  // Transitions listen to animation_: they must go before it does.
  ~RouteView() override { clearChildren(); }

  void show() {
    if (options_.transition == RouteTransition::None || options_.durationSeconds <= 0)
      animation_.setValue(1);
    else
      animation_.forward();
  }

  // Closes the route once. removing_ is set before the callback runs, so a callback that asks the
  // navigator for its routes no longer sees this one, and a nested close() returns at once. The
  // callback runs while the view is still in the tree.
  void close(std::any result) {
    if (removing_) return;
    removing_ = true;
    setHitTestMode(HitTestMode::None);  // a closing route takes no more input
    // Focus inside the page is dropped here, since the view may stay on screen for the whole exit
    // animation.
    if (View* c = content(); c && c->isAncestorOf(Host::instance().focusedView())) Host::instance().setFocus(nullptr);
    if (auto cb = std::move(onResult_)) cb(std::move(result));
    double back = options_.reverseDurationSeconds.value_or(options_.durationSeconds);
    // At raw value 0 there is nothing to play backwards, so the route goes immediately, as it does
    // with no transition or no duration.
    if (options_.transition == RouteTransition::None || back <= 0 || animation_.rawValue() == 0) {
      nav_.finishRemoval(this);
    } else {
      animation_.setDuration(back);
      animation_.reverse();
    }
  }

  Navigator::RouteId id() const { return id_; }
  bool removing() const { return removing_; }
  // During entry or exit the routes below can still be seen, so being opaque is not enough.
  bool coversBelow() const {
    return options_.opaque && animation_.status() == AnimationStatus::Completed && !removing_;
  }
  View* content() const { return guard_->failed() ? guard_->content() : content_; }
  const RouteOptions& options() const { return options_; }

 protected:
  Size onLayout(const Constraints& c) override {
    Size s = c.biggest();
    if (barrier_) {
      barrier_->layout(Constraints::tight(s));
      barrier_->setPosition({});
    }
    if (options_.fill) {
      body_->layout(Constraints::tight(s));
      body_->setPosition({});
    } else {
      Size cs = body_->layout(Constraints::loose(s));
      Point p = options_.alignment.place(s, cs);
      if (options_.anchor) {
        // Below the anchor when it fits, else above; kept inside the navigator.
        const Rect& a = *options_.anchor;
        // In a navigator 600 high, content 100 high with an anchor from 540 to 570 would end at
        // 670, so it goes above, at y 440.
        p = {a.left(), a.bottom() + cs.height <= s.height ? a.bottom() : a.top() - cs.height};
        // The inner max keeps the upper bound from falling below 0 when the content is wider than
        // the navigator; std::clamp requires ordered bounds.
        p.x = std::clamp(p.x, 0.0, std::max(0.0, s.width - cs.width));
        p.y = std::clamp(p.y, 0.0, std::max(0.0, s.height - cs.height));
      }
      body_->setPosition(p);
    }
    return s;
  }
  bool onKey(const KeyEvent& e) override {
    if (e.phase == KeyPhase::Down && e.keyval == keys::kEscape && options_.modal &&
        options_.barrierDismissible) {
      // popRoute() refuses to close the last live route, but Escape still counts as handled.
      nav_.popRoute(id_);
      return true;
    }
    return false;
  }

 private:
  Navigator& nav_;
  Navigator::RouteId id_;
  RouteOptions options_;
  Navigator::ResultCallback onResult_;
  AnimationController animation_;
  // These pointers do not own anything; the views belong to the child tree.
  View* barrier_ = nullptr;
  View* content_ = nullptr;
  ErrorBoundary* guard_ = nullptr;
  View* body_ = nullptr;
  bool removing_ = false;
};

Navigator::Navigator() {
  setHitTestMode(HitTestMode::ChildrenOnly);
  auto overlay = std::make_unique<Stack>();
  overlay->setHitTestMode(HitTestMode::ChildrenOnly);
  overlay_ = addChild(std::move(overlay));
}

Navigator::~Navigator() { clearChildren(); }

// The result runs from bottom to top in child order, so back() is the top route. The cast leaves
// out the overlay.
std::vector<RouteView*> Navigator::liveRoutes() const {
  std::vector<RouteView*> out;
  for (auto& c : children())
    if (auto* r = dynamic_cast<RouteView*>(c.get()); r && !r->removing()) out.push_back(r);
  return out;
}

// Unlike liveRoutes(), this also finds routes that are closing; replace() depends on that.
RouteView* Navigator::find(RouteId id) const {
  for (auto& c : children())
    if (auto* r = dynamic_cast<RouteView*>(c.get()); r && r->id() == id) return r;
  return nullptr;
}

Navigator::RouteId Navigator::push(std::unique_ptr<View> content, RouteOptions options,
                                   ResultCallback onResult) {
  RouteId id = nextId_++;
  // The first route needs no entrance.
  if (liveRoutes().empty()) options.transition = RouteTransition::None;
  auto route = std::make_unique<RouteView>(*this, id, std::move(content), options, std::move(onResult));
  RouteView* raw = route.get();
  // The overlay is the last child, so this index puts the route above the other routes and below
  // the overlay. With two routes present, childCount() is 3 and the index is 2.
  size_t overlayIndex = childCount() - 1;
  insertChild(overlayIndex, std::move(route));
  raw->show();
  // Focus below the new route goes; Tab then starts in the new route (the topmost scope).
  Host& host = Host::instance();
  if (host.focusedView() && isAncestorOf(host.focusedView())) host.setFocus(nullptr);
  return id;
}

Navigator::RouteId Navigator::replace(std::unique_ptr<View> content, RouteOptions options,
                                      ResultCallback onResult) {
  // Taken before the push, so that back() is the route to be replaced and not the new one.
  auto live = liveRoutes();
  options.transition = RouteTransition::None;
  RouteId id = push(std::move(content), options, std::move(onResult));
  if (!live.empty()) {
    RouteView* old = live.back();
    old->close({});
    // close() may only have started an exit animation. If the route is still a child it is removed
    // now; if close() already removed it, find() returns null and prevents a second removal.
    if (find(old->id())) finishRemoval(old);
  }
  return id;
}

bool Navigator::pop(std::any result) {
  auto live = liveRoutes();
  // The last live route cannot be popped.
  if (live.size() <= 1) return false;
  live.back()->close(std::move(result));
  return true;
}

// Closes a route at any depth, not just the top one. Returns false for an unknown id, for a route
// already closing, or when only one live route is left.
bool Navigator::popRoute(RouteId id, std::any result) {
  auto live = liveRoutes();
  if (live.size() <= 1) return false;
  auto it = std::find_if(live.begin(), live.end(), [&](RouteView* r) { return r->id() == id; });
  if (it == live.end()) return false;
  (*it)->close(std::move(result));
  return true;
}

bool Navigator::canPop() const { return liveRoutes().size() > 1; }
size_t Navigator::routeCount() const { return liveRoutes().size(); }

Navigator::RouteId Navigator::topRoute() const {
  auto live = liveRoutes();
  return live.empty() ? 0 : live.back()->id();
}

Navigator::RouteId Navigator::pushBuilt(const std::function<std::unique_ptr<View>()>& build,
                                        RouteOptions options, ResultCallback onResult) {
  // The builder is handed to the boundary and not called here. That boundary becomes the route's
  // content, inside the guard RouteView adds.
  return push(std::make_unique<ErrorBoundary>(build), std::move(options), std::move(onResult));
}

View* Navigator::routeContent(RouteId id) const {
  RouteView* r = find(id);
  return r && !r->removing() ? r->content() : nullptr;
}

void Navigator::finishRemoval(RouteView* route) {
  // Removal may come from inside the route's own handlers or animation: the view lives on
  // until the next frame.
  Host::instance().retire(removeChild(route));
  markNeedsPaint();
}

// The overlay owns the entry; the returned pointer is what removeOverlay() takes.
View* Navigator::insertOverlay(std::unique_ptr<View> entry) { return overlay_->addChild(std::move(entry)); }

void Navigator::removeOverlay(View* entry) { Host::instance().retire(overlay_->removeChild(entry)); }

// The search starts at the parent, so passing a Navigator finds the one around it, not itself.
Navigator* Navigator::of(View* v) {
  for (View* p = v ? v->parent() : nullptr; p; p = p->parent())
    if (auto* n = dynamic_cast<Navigator*>(p)) return n;
  return nullptr;
}

Size Navigator::onLayout(const Constraints& c) {
  Size s = c.biggest();
  // One unbounded axis is enough to fall back to the minimum on both, since children get a tight
  // size and it must be finite.
  if (!c.hasBoundedWidth() || !c.hasBoundedHeight()) s = c.smallest();
  for (auto& ch : children()) {
    ch->layout(Constraints::tight(s));
    ch->setPosition({});
  }
  return s;
}

void Navigator::paintChildren(Canvas& canvas) {
  // Routes under a settled opaque route cannot show.
  size_t first = 0;
  // Scans from the top down. For a page, a settled opaque page, a dialog and the overlay, first
  // becomes 1 and only the bottom page is skipped. With no covering route it stays 0.
  for (size_t i = childCount(); i-- > 0;)
    if (auto* r = dynamic_cast<RouteView*>(childAt(i)); r && r->coversBelow()) {
      first = i;
      break;
    }
  for (size_t i = first; i < childCount(); ++i) childAt(i)->paint(canvas);
}

bool Navigator::onKey(const KeyEvent& e) {
  // Nothing focused: Escape still closes a dismissible top route.
  auto live = liveRoutes();
  if (e.phase == KeyPhase::Down && e.keyval == keys::kEscape && !live.empty()) {
    const RouteOptions& o = live.back()->options();
    // Only the top route is considered, and the size test keeps the last one open.
    if (o.modal && o.barrierDismissible && live.size() > 1) {
      live.back()->close({});
      return true;
    }
  }
  return false;
}

}  // namespace toolkit
