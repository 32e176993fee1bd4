// A screen's one popup: panels and menus that stand over the screen's own view (not on a route
// of their own), so the screen's bars stay live while one is open. The editor holds its own host;
// showDsPopup and showDsMenu open theirs in the nearest navigator's popup layer.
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
    // Called once as it closes: with the chosen entry's value or the value handed to
    // close(result) / closeDsPopup, empty when it was dismissed or another took its place.
    std::function<void(std::any)> closed;
    // The largest box the popup may take and where it goes for a box, in an owner of a size.
    std::function<toolkit::Size(toolkit::Size owner)> room;
    std::function<toolkit::Point(toolkit::Size owner, toolkit::Size box)> place;
    toolkit::Alignment corner{-1, -1};  // the corner it grows out of
    toolkit::Rect anchorRoot;           // the control that opened it, in root pixels
    // The screen below gives up its focus while it stands; a menu's first entry takes it.
    bool takesFocus = false;
    // When set, the popup tells the accessibility layer of its barrier by this name.
    std::string barrierLabel;
  };
  // The popup host of the screen context stands in: the nearest navigator's popup layer
  // (made on first use); null without a navigator.
  static DsPopupHost* of(toolkit::View* context);
  // Opens the popup; when one of the same kind is open it only closes that one (its button
  // toggles it). False when it closed one instead of opening.
  bool toggle(Request request);
  // Opens the popup, closing the open one first.
  void show(Request request);
  // Closes the open popup, handing result to its `closed`; false when none was open.
  bool close(std::any result = {});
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
  // The open popup itself (its surface and barrier), in the owner's tree.
  toolkit::View* popup() const;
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

// Closes the hosted popup that holds `inside`, handing it result (content closes itself so);
// false when `inside` stands in no hosted popup.
bool closeDsPopup(toolkit::View* inside, std::any result = {});

}  // namespace vellumor::shell
