// A screen's one popup: panels and menus that stand over the screen's own view (not on a route
// of their own), so the screen's bars stay live while one is open.
#pragma once

#include <any>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/ds_menu.h"
#include "toolkit/geometry.h"

namespace toolkit {
class View;
struct KeyEvent;
}  // namespace toolkit

namespace vellumor::shell {

class DsHostedPopup;

// At most one popup is open at a time: opening another closes the open one first. Presses inside
// the barrier that miss the popup close it and go no further; outside the barrier they reach the
// owner's other children. A popup opened with the pointer leaves the focus where it was (a text
// keeps its caret and selection); one opened from a focused anchor with the keyboard takes the
// focus in, and gives it back when it closes. Escape closes it when the focus is in it or
// nowhere; the owner's own key handlers hand Escape on through escape(). It fades in growing from
// 0.96 over 120 ms and fades out over 90 ms, taking nothing while it goes.
class DsPopupHost {
 public:
  // The area whose presses a popup takes (owner coordinates).
  DsPopupHost(toolkit::View& owner, std::function<toolkit::Rect()> barrier);
  ~DsPopupHost();
  DsPopupHost(const DsPopupHost&) = delete;
  DsPopupHost& operator=(const DsPopupHost&) = delete;

  struct Request {
    int kind = 0;  // the owner's own name for the popup
    // The content, or else a menu of entries drawn by the design system's menu panel. Choosing
    // an entry closes the menu, then calls `chosen` with the entry's value.
    ContentBuilder build;
    std::vector<DsMenuEntry> menu;
    std::function<void(std::any)> chosen;
    // The largest box the popup may take and where it goes for a box, in an owner of a size.
    std::function<toolkit::Size(toolkit::Size owner)> room;
    std::function<toolkit::Point(toolkit::Size owner, toolkit::Size box)> place;
    toolkit::Alignment corner{-1, -1};  // the corner it grows out of
    toolkit::Rect anchorRoot;           // the control that opened it, in root pixels
  };
  // Opens the popup; when one of the same kind is open it only closes that one (its button
  // toggles it). False when it closed one instead of opening.
  bool toggle(Request request);
  // Closes the open popup; false when none was open.
  bool close();
  // Makes the open popup's content anew (after a change it shows).
  void rebuild();
  // The open popup's kind; none while none is open (one fading out no longer counts).
  std::optional<int> open() const;
  // The open menu's entries, empty when the open popup is no menu; choosing an enabled one.
  const std::vector<DsMenuEntry>& menu() const;
  bool choose(std::size_t entry);
  // The open menu's rows and the open popup's surface, in the owner's tree.
  const std::vector<DsMenuRow*>& menuRows() const;
  const toolkit::View* surface() const;
  // Escape (no modifiers) closes the open popup; true when it closed one.
  bool escape(const toolkit::KeyEvent& e);

 private:
  friend class DsHostedPopup;
  DsHostedPopup* live() const;
  toolkit::View& owner_;
  std::function<toolkit::Rect()> barrier_;
  DsHostedPopup* open_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vellumor::shell
