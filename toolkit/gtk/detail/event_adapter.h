// Turns GDK events into toolkit events. The one place where GDK's input types meet ours; it keeps
// the little state GDK 3 leaves to the receiver (click counts, key repeat).
#pragma once

#include <gdk/gdk.h>

#include <optional>
#include <map>
#include <set>

#include "toolkit/events.h"
#include "toolkit/host.h"

namespace toolkit::gtk {

uint32_t modifiersFrom(guint state);
PointerKind pointerKindOf(const GdkEvent* event);
// The lifecycle state of a toplevel window: minimised, withdrawn or closing wins over focus.
Host::AppState appStateOf(bool active, GdkWindowState state, bool closing);

class EventAdapter {
 public:
  // The double-click limits come from GtkSettings; passed in so the adapter stays testable.
  EventAdapter(int doubleClickMs = 400, int doubleClickDistance = 5)
      : doubleClickMs_(doubleClickMs), doubleClickDistance_(doubleClickDistance) {}

  // Button, motion, crossing and touch events; none for events we leave alone (pointer events
  // that GDK emulates from touches, second and third presses that GDK adds on top of presses).
  std::optional<PointerEvent> pointer(const GdkEvent* event);
  std::optional<KeyEvent> key(const GdkEventKey* event);
  std::optional<ScrollEvent> scroll(const GdkEventScroll* event);
  std::optional<GestureEvent> gesture(const GdkEvent* event);

 private:
  int clickCountFor(const GdkEventButton* b);

  int doubleClickMs_;
  int doubleClickDistance_;
  guint32 lastPressTime_ = 0;
  guint lastPressButton_ = 0;
  double lastPressX_ = 0, lastPressY_ = 0;
  int clickCount_ = 0;
  std::set<guint16> keysDown_;
  std::map<const void*, int> touchIds_;
  int nextTouchId_ = 1;  // 0 is the mouse
};

}  // namespace toolkit::gtk
