/*
 * Common ground for the design tests: one process-wide host, time set by the test, and helpers for
 * input and rendered pixels. A test mounts a view, sends events, advances time with frame or
 * runTo, then inspects the view or the picture from shot.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "shell/design.h"
#include "toolkit/canvas.h"
#include "toolkit/host.h"
#include "toolkit/render.h"
#include "toolkit/views.h"

namespace vellumor::shell::testing {

// Compares each channel on its own, alpha included. With the default tolerance 0x4F matches 0x52
// but not 0x53.
inline ::testing::AssertionResult near(toolkit::Color got, toolkit::Color want, int tol = 3) {
  auto d = [](int a, int b) { return std::abs(a - b); };
  if (d(got.alpha(), want.alpha()) <= tol && d(got.red(), want.red()) <= tol &&
      d(got.green(), want.green()) <= tol && d(got.blue(), want.blue()) <= tol)
    return ::testing::AssertionSuccess();
  char buf[64];
  std::snprintf(buf, sizeof buf, "got #%08x want #%08x", got.argb, want.argb);
  return ::testing::AssertionFailure() << buf;
}

// A clean engine per test, animations on, frames driven by hand.
class DsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    toolkit::Host::instance().reset();
    Ds::setAnimationsOff(false);
  }
  // Also resets afterwards, so a test that turns animations off does not affect the next one.
  void TearDown() override {
    toolkit::Host::instance().reset();
    Ds::setAnimationsOff(false);
  }
  toolkit::Host& host() { return toolkit::Host::instance(); }
  // The host takes ownership; the returned pointer is valid until the root is replaced or reset.
  // The frame at 0 restarts the test's clock and lets sizes be read straight away.
  template <class T>
  T* mount(std::unique_ptr<T> root, toolkit::Size viewport = {400, 300}) {
    T* raw = root.get();
    host().setViewport(viewport.width, viewport.height, 1);
    host().setRoot(std::move(root));
    frame(0);
    return raw;
  }
  void frame(double t) {
    now = t;
    host().frame(t);
  }
  // Frames every 1/60 s until t.
  void runTo(double t) {
    while (now + 1.0 / 60 <= t + 1e-9) frame(now + 1.0 / 60);
    // A last, shorter step lands exactly on t: from 1.0 to 1.04 the frames fall at about 1.0167,
    // 1.0333 and 1.04.
    if (now < t) frame(t);
  }
  toolkit::Image shot(toolkit::Color bg = toolkit::colors::kWhite) { return toolkit::renderHost(host(), bg); }
  static toolkit::PointerEvent ptr(toolkit::PointerPhase phase, toolkit::Point p, uint32_t buttons = toolkit::kPrimaryButton,
                                   int id = 0) {
    toolkit::PointerEvent e;
    e.phase = phase;
    e.position = p;
    // A release reports no held buttons, whatever the caller passed.
    e.buttons = phase == toolkit::PointerPhase::Up ? 0 : buttons;
    e.button = 1;
    e.pointerId = id;
    return e;
  }
  // The pointer is left hovering at p afterwards, which later hover checks have to allow for.
  void click(toolkit::Point p) {
    host().pointer(ptr(toolkit::PointerPhase::Hover, p, 0));
    host().pointer(ptr(toolkit::PointerPhase::Down, p));
    host().pointer(ptr(toolkit::PointerPhase::Up, p));
  }
  bool key(uint32_t keyval, toolkit::KeyPhase phase = toolkit::KeyPhase::Down, bool repeat = false) {
    toolkit::KeyEvent e;
    e.keyval = keyval;
    e.phase = phase;
    e.repeat = repeat;
    return host().key(e);
  }
  void press(uint32_t keyval) {
    key(keyval);
    key(keyval, toolkit::KeyPhase::Up);
  }
  double now = 0;
};

}  // namespace vellumor::shell::testing
