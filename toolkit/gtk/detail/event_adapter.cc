/*
 * Translates GDK input events into the toolkit's own event structs. The pointer, key, scroll and
 * gesture methods each copy position, modifiers and time as far as the event has them, using the
 * small mapping functions above them. The adapter itself remembers the last press, the keys held
 * down and the live touch sequences, so events must reach it in the order GDK delivers them.
 * Events that have no counterpart yield nullopt.
 */
#include "detail/event_adapter.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace toolkit::gtk {
namespace {

// GDK stamps events in milliseconds; 1500 becomes 1.5.
double seconds(guint32 ms) { return ms / 1000.0; }

uint32_t buttonsFrom(guint state) {
  uint32_t b = 0;
  if (state & GDK_BUTTON1_MASK) b |= kPrimaryButton;
  if (state & GDK_BUTTON2_MASK) b |= kMiddleButton;
  if (state & GDK_BUTTON3_MASK) b |= kSecondaryButton;
  if (state & GDK_BUTTON4_MASK) b |= kBackButton;
  if (state & GDK_BUTTON5_MASK) b |= kForwardButton;
  return b;
}

uint32_t buttonBit(guint button) {
  switch (button) {
    case 1: return kPrimaryButton;
    case 2: return kMiddleButton;
    case 3: return kSecondaryButton;
    case 8: return kBackButton;
    case 9: return kForwardButton;
    // Other buttons have no bit, so combining the result with a mask leaves the mask as it was.
    default: return 0;
  }
}

// Pressure 0..1 and tilt in degrees, where the device gives them. GDK normalises tilt to -1..1.
void readAxes(const GdkEvent* event, PointerEvent* out) {
  GdkEvent* e = const_cast<GdkEvent*>(event);
  double v = 0;
  // The finite check is needed because clamp would let a NaN through.
  if (gdk_event_get_axis(e, GDK_AXIS_PRESSURE, &v) && std::isfinite(v)) {
    out->pressure = std::clamp(v, 0.0, 1.0);
    // Only a device with a pressure axis gives one; the rest draw with speed widths.
    out->hasPressure = true;
  }
  // Scales the normalised tilt to degrees: 0.5 gives 45, and a reading of 1.2 is first cut to 1
  // and gives 90.
  if (gdk_event_get_axis(e, GDK_AXIS_XTILT, &v) && std::isfinite(v)) out->tiltX = std::clamp(v, -1.0, 1.0) * 90;
  if (gdk_event_get_axis(e, GDK_AXIS_YTILT, &v) && std::isfinite(v)) out->tiltY = std::clamp(v, -1.0, 1.0) * 90;
}

GesturePhase gesturePhase(GdkTouchpadGesturePhase phase) {
  switch (phase) {
    case GDK_TOUCHPAD_GESTURE_PHASE_BEGIN: return GesturePhase::Begin;
    case GDK_TOUCHPAD_GESTURE_PHASE_UPDATE: return GesturePhase::Update;
    case GDK_TOUCHPAD_GESTURE_PHASE_END: return GesturePhase::End;
    // Covers GDK's own cancel phase as well as any value not listed.
    default: return GesturePhase::Cancel;
  }
}

}  // namespace

uint32_t modifiersFrom(guint state) {
  uint32_t m = 0;
  if (state & GDK_SHIFT_MASK) m |= kShift;
  if (state & GDK_CONTROL_MASK) m |= kControl;
  if (state & GDK_MOD1_MASK) m |= kAlt;
  // The Super key may be reported as the virtual modifier or as the plain Mod4 bit; either one, or
  // both, sets the single flag.
  if (state & (GDK_SUPER_MASK | GDK_MOD4_MASK)) m |= kSuper;
  if (state & GDK_LOCK_MASK) m |= kCapsLock;
  return m;
}

Host::AppState appStateOf(bool active, GdkWindowState state, bool closing) {
  // Closing is tested first, so a window that is both closing and minimised is paused, not hidden.
  if (closing) return Host::AppState::paused;
  if (state & (GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_WITHDRAWN)) return Host::AppState::hidden;
  return active ? Host::AppState::resumed : Host::AppState::inactive;
}

PointerKind pointerKindOf(const GdkEvent* event) {
  GdkEvent* e = const_cast<GdkEvent*>(event);
  // The tool decides before the device does: one tablet device can report both a pen tip and an
  // eraser. Tool types not listed here fall through to the device's source.
  if (GdkDeviceTool* tool = gdk_event_get_device_tool(e)) {
    switch (gdk_device_tool_get_tool_type(tool)) {
      case GDK_DEVICE_TOOL_TYPE_ERASER: return PointerKind::Eraser;
      case GDK_DEVICE_TOOL_TYPE_PEN:
      case GDK_DEVICE_TOOL_TYPE_BRUSH:
      case GDK_DEVICE_TOOL_TYPE_PENCIL:
      case GDK_DEVICE_TOOL_TYPE_AIRBRUSH: return PointerKind::Stylus;
      default: break;
    }
  }
  // The source device is the physical one; the event's ordinary device may be the shared master
  // pointer, which would hide a pen or a touch screen.
  GdkDevice* device = gdk_event_get_source_device(e);
  if (!device) return PointerKind::Mouse;
  switch (gdk_device_get_source(device)) {
    case GDK_SOURCE_PEN: return PointerKind::Stylus;
    case GDK_SOURCE_ERASER: return PointerKind::Eraser;
    case GDK_SOURCE_TOUCHSCREEN: return PointerKind::Touch;
    default: return PointerKind::Mouse;
  }
}

// Compares a press with the one before it: same button, within the time limit and within the
// distance on each axis, limits included. Each press becomes the new reference, so a triple click
// is measured from the second press, not the first.
int EventAdapter::clickCountFor(const GdkEventButton* b) {
  bool again = clickCount_ > 0 && b->button == lastPressButton_ &&
               b->time - lastPressTime_ <= static_cast<guint32>(doubleClickMs_) &&
               std::abs(b->x - lastPressX_) <= doubleClickDistance_ &&
               std::abs(b->y - lastPressY_) <= doubleClickDistance_;
  // Counts run 1, 2, 3 and start over: after 3, 3 % 3 + 1 is 1.
  clickCount_ = again ? clickCount_ % 3 + 1 : 1;
  lastPressButton_ = b->button;
  lastPressTime_ = b->time;
  lastPressX_ = b->x;
  lastPressY_ = b->y;
  return clickCount_;
}

std::optional<PointerEvent> EventAdapter::pointer(const GdkEvent* event) {
  GdkEvent* e = const_cast<GdkEvent*>(event);
  PointerEvent out;
  switch (event->type) {
    case GDK_BUTTON_PRESS:
    case GDK_BUTTON_RELEASE: {
      const GdkEventButton* b = &event->button;
      // Returning here, before clickCountFor, keeps presses emulated from touches out of the click
      // count.
      if (gdk_event_get_pointer_emulated(e)) return std::nullopt;
      bool down = event->type == GDK_BUTTON_PRESS;
      out.kind = pointerKindOf(event);
      out.phase = down ? PointerPhase::Down : PointerPhase::Up;
      out.position = {b->x, b->y};
      out.button = static_cast<int>(b->button);
      uint32_t held = buttonsFrom(b->state);
      // GDK's state describes the buttons just before the event, so the changed one is added or
      // removed by hand. Pressing button 1 with an empty state gives the primary bit; releasing it
      // with that bit set gives 0.
      out.buttons = down ? held | buttonBit(b->button) : held & ~buttonBit(b->button);
      // A release repeats the count of the latest press, and reports 1 if there was no press
      // before it.
      out.clickCount = down ? clickCountFor(b) : std::max(clickCount_, 1);
      out.modifiers = modifiersFrom(b->state);
      out.timeSeconds = seconds(b->time);
      readAxes(event, &out);
      // Must follow readAxes, which may have stored the last pressure the device reported; a
      // lifted pen or finger presses with none.
      if (!down && out.kind != PointerKind::Mouse) out.pressure = 0;
      return out;
    }
    case GDK_MOTION_NOTIFY: {
      const GdkEventMotion* m = &event->motion;
      if (gdk_event_get_pointer_emulated(e)) return std::nullopt;
      out.kind = pointerKindOf(event);
      out.buttons = buttonsFrom(m->state);
      // Motion with any mapped button held is a drag; without one it is a hover.
      out.phase = out.buttons ? PointerPhase::Move : PointerPhase::Hover;
      out.position = {m->x, m->y};
      out.modifiers = modifiersFrom(m->state);
      out.timeSeconds = seconds(m->time);
      readAxes(event, &out);
      return out;
    }
    case GDK_LEAVE_NOTIFY: {
      const GdkEventCrossing* c = &event->crossing;
      // Grabs (a menu of the desktop, our own press) move the pointer's focus, not the pointer.
      if (c->mode != GDK_CROSSING_NORMAL || buttonsFrom(c->state)) return std::nullopt;
      out.phase = PointerPhase::Leave;
      out.position = {c->x, c->y};
      out.modifiers = modifiersFrom(c->state);
      out.timeSeconds = seconds(c->time);
      return out;
    }
    case GDK_TOUCH_BEGIN:
    case GDK_TOUCH_UPDATE:
    case GDK_TOUCH_END:
    case GDK_TOUCH_CANCEL: {
      const GdkEventTouch* t = &event->touch;
      out.kind = PointerKind::Touch;
      out.phase = event->type == GDK_TOUCH_BEGIN    ? PointerPhase::Down
                  : event->type == GDK_TOUCH_UPDATE ? PointerPhase::Move
                  : event->type == GDK_TOUCH_END    ? PointerPhase::Up
                                                    : PointerPhase::Cancel;
      // Sequences are opaque pointers, unique only while their touch lasts: number them.
      auto [it, fresh] = touchIds_.try_emplace(t->sequence, nextTouchId_);
      // Wraps to 1, not 0, because 0 stands for the mouse.
      if (fresh) nextTouchId_ = nextTouchId_ == INT32_MAX ? 1 : nextTouchId_ + 1;
      out.pointerId = it->second;
      // The number is read before the entry is erased, since erasing invalidates the iterator.
      // Forgetting the sequence lets GDK reuse the same pointer for a later touch, which then gets
      // a new number.
      if (event->type == GDK_TOUCH_END || event->type == GDK_TOUCH_CANCEL) touchIds_.erase(it);
      out.position = {t->x, t->y};
      out.button = 1;
      // A touch counts as the primary button held until it ends or is cancelled.
      out.buttons = out.phase == PointerPhase::Down || out.phase == PointerPhase::Move ? uint32_t(kPrimaryButton) : 0u;
      out.modifiers = modifiersFrom(t->state);
      out.timeSeconds = seconds(t->time);
      readAxes(event, &out);
      return out;
    }
    default:
      return std::nullopt;
  }
}

std::optional<KeyEvent> EventAdapter::key(const GdkEventKey* event) {
  KeyEvent out;
  bool down = event->type == GDK_KEY_PRESS;
  out.phase = down ? KeyPhase::Down : KeyPhase::Up;
  out.keyval = event->keyval;
  out.keycode = event->hardware_keycode;
  out.modifiers = modifiersFrom(event->state);
  out.timeSeconds = seconds(event->time);
  // X11 with detectable auto-repeat and Wayland both send repeated presses without releases.
  if (down) {
    // insert() reports false when the code is already in the set, meaning a press with no release
    // since. Hardware codes are used because the keyval can change in between: Shift pressed
    // midway turns `a` into `A`, yet the release still matches.
    out.repeat = !keysDown_.insert(event->hardware_keycode).second;
  } else {
    keysDown_.erase(event->hardware_keycode);
  }
  gunichar c = gdk_keyval_to_unicode(event->keyval);
  bool command = out.modifiers & (kControl | kAlt | kSuper);
  // Only presses carry text. Control characters such as Return or Backspace and Delete are left
  // out, as are shortcuts: Ctrl+C has a keyval but no text. Shift and Caps Lock do not block text.
  if (down && c >= 0x20 && c != 0x7f && !command) {
    char buf[8];
    int n = g_unichar_to_utf8(c, buf);
    // g_unichar_to_utf8 writes at most six bytes and no terminator, so the length has to be passed
    // along.
    out.text.assign(buf, n);
  }
  return out;
}

std::optional<ScrollEvent> EventAdapter::scroll(const GdkEventScroll* event) {
  ScrollEvent out;
  out.position = {event->x, event->y};
  out.modifiers = modifiersFrom(event->state);
  out.timeSeconds = seconds(event->time);
  switch (event->direction) {
    // Each discrete step counts as one unit, negative for up and left.
    case GDK_SCROLL_UP: out.deltaY = -1; break;
    case GDK_SCROLL_DOWN: out.deltaY = 1; break;
    case GDK_SCROLL_LEFT: out.deltaX = -1; break;
    case GDK_SCROLL_RIGHT: out.deltaX = 1; break;
    case GDK_SCROLL_SMOOTH: {
      GdkEvent* e = reinterpret_cast<GdkEvent*>(const_cast<GdkEventScroll*>(event));
      gdk_event_get_scroll_deltas(e, &out.deltaX, &out.deltaY);
      // A stop event marks the end of a scroll sequence, for instance when the fingers leave the
      // pad.
      out.isStop = gdk_event_is_scroll_stop_event(e);
      // A wheel reports whole notches through the smooth path too; only touch pads and touch
      // screens scroll by motion.
      GdkDevice* device = gdk_event_get_source_device(e);
      // Without a known device the scroll is treated as a wheel's, so it is not marked smooth.
      GdkInputSource source = device ? gdk_device_get_source(device) : GDK_SOURCE_MOUSE;
      out.smooth = source == GDK_SOURCE_TOUCHPAD || source == GDK_SOURCE_TOUCHSCREEN;
      break;
    }
  }
  return out;
}

std::optional<GestureEvent> EventAdapter::gesture(const GdkEvent* event) {
  GestureEvent out;
  if (event->type == GDK_TOUCHPAD_PINCH) {
    const GdkEventTouchpadPinch* p = &event->touchpad_pinch;
    out.kind = GestureKind::Pinch;
    out.phase = gesturePhase(static_cast<GdkTouchpadGesturePhase>(p->phase));
    out.position = {p->x, p->y};
    // Scale is relative to the start of the pinch, while angle and movement are changes carried by
    // this event.
    out.scale = p->scale;
    out.angleDelta = p->angle_delta;
    out.delta = {p->dx, p->dy};
    out.fingers = static_cast<int>(p->n_fingers);
    out.timeSeconds = seconds(p->time);
    return out;
  }
  if (event->type == GDK_TOUCHPAD_SWIPE) {
    const GdkEventTouchpadSwipe* s = &event->touchpad_swipe;
    out.kind = GestureKind::Swipe;
    out.phase = gesturePhase(static_cast<GdkTouchpadGesturePhase>(s->phase));
    out.position = {s->x, s->y};
    out.delta = {s->dx, s->dy};
    out.fingers = static_cast<int>(s->n_fingers);
    out.timeSeconds = seconds(s->time);
    return out;
  }
  return std::nullopt;
}

}  // namespace toolkit::gtk
