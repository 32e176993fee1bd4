// Routes (pages, dialogs, popups) stacked with transitions, and overlays above them.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <optional>

#include "toolkit/animation.h"
#include "toolkit/views.h"

namespace toolkit {

enum class RouteTransition { None, Fade, SlideFromRight, SlideUp, Custom };

// Wraps a route's content in its own transition, driven by the route's animation (0 hidden,
// 1 shown; it runs forwards on push and in reverse on pop).
using TransitionBuilder =
    std::function<std::unique_ptr<View>(AnimationController& animation, std::unique_ptr<View> content)>;

struct RouteOptions {
  bool opaque = true;               // routes below stop painting once this one is in place
  bool fill = true;                 // content gets the navigator's whole size
  bool modal = false;               // a barrier blocks input to the routes below
  Color barrierColor = colors::kTransparent;
  bool barrierDismissible = false;  // a tap on the barrier (or Escape) pops the route
  Alignment alignment = Alignment::center();  // content that does not fill
  std::optional<Rect> anchor;       // popups: placed below this rect (navigator coordinates)
  RouteTransition transition = RouteTransition::Fade;
  double durationSeconds = 0.22;
  // The way back when it differs from the way in.
  std::optional<double> reverseDurationSeconds;
  TransitionBuilder customTransition;  // with RouteTransition::Custom

  static RouteOptions page(RouteTransition t = RouteTransition::SlideFromRight) {
    RouteOptions o;
    o.transition = t;
    return o;
  }
  static RouteOptions dialog(bool dismissible = true) {
    RouteOptions o;
    o.opaque = false;
    o.fill = false;
    o.modal = true;
    o.barrierColor = Color(0x8a000000);
    o.barrierDismissible = dismissible;
    return o;
  }
  static RouteOptions popup(Rect anchor, bool dismissible = true) {
    RouteOptions o = dialog(dismissible);
    o.barrierColor = colors::kTransparent;
    o.anchor = anchor;
    o.transition = RouteTransition::Fade;
    o.durationSeconds = 0.12;
    return o;
  }
};

class RouteView;

class Navigator : public View {
 public:
  using ResultCallback = std::function<void(std::any)>;
  using RouteId = int;

  Navigator();
  ~Navigator() override;

  RouteId push(std::unique_ptr<View> content, RouteOptions options = RouteOptions::page(),
               ResultCallback onResult = {});
  // Builds the page under a guard: a build that throws pushes the host's error view instead.
  RouteId pushBuilt(const std::function<std::unique_ptr<View>()>& build,
                    RouteOptions options = RouteOptions::page(), ResultCallback onResult = {});
  // Swaps the top route for a new one without a transition back; the old route's callback
  // gets an empty result.
  RouteId replace(std::unique_ptr<View> content, RouteOptions options = RouteOptions::page(),
                  ResultCallback onResult = {});
  // Pops the top route; the first route stays. The result reaches the route's callback now,
  // the view goes when its transition ends.
  bool pop(std::any result = {});
  bool popRoute(RouteId id, std::any result = {});
  bool canPop() const;
  size_t routeCount() const;
  RouteId topRoute() const;
  View* routeContent(RouteId id) const;

  View* insertOverlay(std::unique_ptr<View> entry);
  void removeOverlay(View* entry);

  // Nearest navigator above v.
  static Navigator* of(View* v);

 protected:
  Size onLayout(const Constraints& c) override;
  void paintChildren(Canvas& canvas) override;
  bool onKey(const KeyEvent& e) override;

 private:
  friend class RouteView;
  std::vector<RouteView*> liveRoutes() const;
  void finishRemoval(RouteView* route);
  RouteView* find(RouteId id) const;

  RouteId nextId_ = 1;
  View* overlay_;
};

}  // namespace toolkit
