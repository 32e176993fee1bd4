/*
 * Lets the user drag a rectangle over the pages and puts what lies under it on the clipboard as
 * one picture, or saves it as a file when the copy fails. toggleSnip adds a SnipLayer over the
 * page and records it in the page's features, where snipping and the next toggle find it. During a
 * drag the layer keeps the start corner in document units and the pointer in page-area units, so
 * the region can grow while the view scrolls. A release that ends a large enough drag plans the
 * picture, closes the layer, then paints and encodes. The region is also given to the column, and
 * has to be cleared there when the drag or the painting is over.
 */
#include "editor/snip_ui.h"
#include "editor/pen_panel.h"
#include "editor/screen_bars.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>

#include "detail/features.h"
#include "editor/ink_page.h"
#include "editor/snip_plan.h"
#include "shell/design.h"
#include "shell/loop.h"
#include "shell/os_adapters.h"
#include "toolkit/canvas.h"
#include "toolkit/host.h"
#include "toolkit/text.h"

namespace vellumor::editor {

namespace {

const toolkit::Color kShade = toolkit::Color{0xFF171A1Fu}.withOpacity(0.28);
constexpr toolkit::Color kOutline{0xFF4F7CF7};

}  // namespace

class detail::SnipLayer final : public toolkit::View {
 public:
  explicit SnipLayer(InkPage& page) : page_(page) {
    setFocusable(true);
    setCursor(toolkit::Cursor::Crosshair);
  }
  // The pending timer calls back into this object, and the flag it checks belongs to the page's
  // state, not to this layer, so the timer must be cancelled before the layer goes.
  ~SnipLayer() override { stopEdge(); }

  // `release`: the pages under the region may leave the near set again (a snip being taken
  // releases them itself once it has painted them).
  void close(bool release = true) {
    stopEdge();
    if (release) hold(std::nullopt);
    View* owner = parent();
    if (!owner) return;
    // Cleared before the layer is retired, so that snipping() is false at once and the next toggle
    // opens a new layer.
    page_.features().snip.set(nullptr);
    owner->requestFocus();
    if (auto mine = owner->removeChild(this)) toolkit::Host::instance().retire(std::move(mine));
    owner->markNeedsPaint();
  }

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override { return c.biggest(); }

  void onPaint(toolkit::Canvas& canvas) override {
    const toolkit::Rect area = page_.pageArea();
    canvas.save();
    canvas.clipRect(area);
    if (!rect_) {
      canvas.drawRect(area, toolkit::Paint::fill(kShade));
    } else {
      const InkPageState& s = page_.state();
      // Document to view: scale, then add the scroll offset and the area's origin. With left 100,
      // scale 1.5, offset -30 and the area at 0, the edge is drawn at 120.
      const double l = area.x + rect_->left * s.column().scale() + s.column().offset().x, t = area.y + rect_->top * s.column().scale() + s.column().offset().y;
      const double r = area.x + rect_->right * s.column().scale() + s.column().offset().x, b = area.y + rect_->bottom * s.column().scale() + s.column().offset().y;
      const toolkit::Paint shade = toolkit::Paint::fill(kShade);
      // Four bands around the region: the top and bottom ones span the full width, the side ones
      // only the region's height. They must not overlap, since the shade is translucent and would
      // be darker where two met.
      canvas.drawRect(toolkit::Rect::fromLTRB(area.x, area.y, area.right(), std::max(area.y, t)), shade);
      canvas.drawRect(toolkit::Rect::fromLTRB(area.x, std::min(b, area.bottom()), area.right(), area.bottom()), shade);
      canvas.drawRect(toolkit::Rect::fromLTRB(area.x, t, l, b), shade);
      canvas.drawRect(toolkit::Rect::fromLTRB(r, t, area.right(), b), shade);
      canvas.drawRect(toolkit::Rect::fromLTRB(l, t, r, b), toolkit::Paint::stroke(kOutline, 2));
    }
    toolkit::ParagraphStyle para;
    para.maxWidth = std::max(1.0, area.width - 64);
    auto hint = toolkit::TextLayout::fromUtf8(
        "Drag over what to copy, over as many pages as you like. Scroll while dragging. Esc cancels.",
        shell::Ds::inter(600, shell::Ds::ink, 13), para);
    const toolkit::Rect card{area.x + (area.width - hint.width()) / 2 - 14, area.y + 16, hint.width() + 28, hint.height() + 16};
    canvas.drawRoundedRect(card, toolkit::Radii(12), toolkit::Paint::fill(shell::Ds::white));
    canvas.drawText(hint, {card.x + 14, card.y + 8});
    canvas.restore();
  }

  bool onPointer(const toolkit::PointerEvent& e) override {
    using toolkit::PointerPhase;
    const toolkit::Rect area = page_.pageArea();
    const toolkit::Point local{e.position.x - area.x, e.position.y - area.y};
    switch (e.phase) {
      case PointerPhase::Down:
        if (!area.contains(e.position)) return false;  // the bar stays usable
        requestFocus();
        pointer_ = local;
        // The start corner is fixed to the document while pointer_ stays relative to the page
        // area, so scrolling under a resting pointer moves only the far corner of the region.
        anchor_ = page_.state().column().toDoc(local);
        rect_ = notes::Rect{anchor_->x, anchor_->y, anchor_->x, anchor_->y};
        hold(rect_);
        startEdge();
        markNeedsPaint();
        return true;
      case PointerPhase::Move:
        if (!anchor_) return area.contains(e.position);
        pointer_ = local;
        sync();
        return true;
      case PointerPhase::Up: {
        if (!anchor_) return false;
        pointer_ = local;
        sync();
        // sync() needs the anchor, so it is dropped only after the last update; without it later
        // moves no longer change the region.
        anchor_.reset();
        stopEdge();
        const double scale = page_.state().column().scale();
        // The limit applies to the size on screen, not on the page: a region 10 units wide at
        // scale 0.5 counts as 5. A smaller drag is treated as a click and leaves the layer open
        // for another try.
        if (rect_ && rect_->width() * scale >= kSnipMinDrag && rect_->height() * scale >= kSnipMinDrag) {
          take(*rect_);
        } else {
          rect_.reset();
          hold(std::nullopt);
          markNeedsPaint();
        }
        return true;
      }
      case PointerPhase::Cancel:
        anchor_.reset();
        rect_.reset();
        hold(std::nullopt);
        stopEdge();
        markNeedsPaint();
        return true;
      default: return area.contains(e.position);
    }
  }

  bool onKey(const toolkit::KeyEvent& e) override {
    if (e.phase == toolkit::KeyPhase::Down && e.keyval == toolkit::keys::kEscape) {
      close();
      return true;
    }
    return false;
  }

 private:
  void sync() {
    if (!anchor_ || !pointer_) return;
    const toolkit::Point p = page_.state().column().toDoc(*pointer_);
    // Sorts the corners so that a drag in any direction gives a proper rectangle: from (300, 200)
    // to (100, 500) becomes left 100, top 200, right 300, bottom 500.
    rect_ = notes::Rect{std::min(anchor_->x, p.x), std::min(anchor_->y, p.y), std::max(anchor_->x, p.x),
                        std::max(anchor_->y, p.y)};
    hold(rect_);
    markNeedsPaint();
  }

  // The pages under the region stay near while it is dragged; the near set follows each change.
  void hold(const std::optional<notes::Rect>& region) {
    InkPageState& s = page_.state();
    if (!*alive_) return;
    s.column().setSnipRegion(region);
    s.pictures().updateNear();
  }

  // Near the top or bottom edge the view scrolls by itself while the drag goes on.
  void startEdge() {
    if (timer_) return;
    shell::Loop* loop = page_.state().services().loop;
    if (!loop) return;
    timer_ = loop->after(std::chrono::milliseconds(16), [this, alive = page_.state().alive()] {
      if (!*alive) return;
      timer_ = 0;
      if (!anchor_ || !pointer_) return;
      InkPageState& s = page_.state();
      const double y = pointer_->y, h = s.column().viewport().height;
      double a = 0;
      // The speed grows with the depth into the 64-unit edge zone and past it. At y 32 the factor
      // is 0.5 and the offset moves by 9 per tick; far outside the area it is held at 1.5, which
      // is 27. The bottom edge gives the same with a minus sign.
      if (y < 64) a = (64 - y) / 64;
      else if (y > h - 64) a = -(y - (h - 64)) / 64;
      if (a != 0) {
        s.column().setOffsetY(s.column().offset().y + std::clamp(a, -1.5, 1.5) * 18);
        s.column().viewChanged();
        // The pointer has not moved, but the document point under it has, so the region is worked
        // out again.
        sync();
      }
      startEdge();
    });
  }
  void stopEdge() {
    if (!timer_) return;
    if (shell::Loop* loop = page_.state().services().loop) loop->cancel(timer_);
    timer_ = 0;
  }

  // The region refers to this layer's own rect_, so the plan is made from it before close(), and
  // the page and its state are taken as local references for everything after.
  void take(const notes::Rect& region) {
    InkPageState& s = page_.state();
    std::vector<SnipSlot> slots;
    std::vector<PgRef> refs;
    for (const PgRef& pg : s.column().pages()) {
      // slots and refs are filled in step, so the slot index in a planned part leads back to its
      // page. A slot is 720 wide plus the margin shown.
      slots.push_back({pg->x, pg->top, 720 + pg->marginShown, pg->height});
      refs.push_back(pg);
    }
    InkPage& page = page_;
    const auto plan = planSnip(region, slots);
    close(false);  // this layer is gone from here on: only locals below
    // The pages under the region were kept near for this painting; then they may go.
    auto release = [&s] {
      s.column().setSnipRegion(std::nullopt);
      s.pictures().updateNear();
    };
    if (!plan) {
      release();
      return page.showMessage("Drag over a page to copy it");
    }
    toolkit::Image img = toolkit::Image::create(plan->pixelWidth, plan->pixelHeight);
    auto canvas = toolkit::Canvas::forImage(img);
    canvas->drawRect({0, 0, double(plan->pixelWidth), double(plan->pixelHeight)}, toolkit::Paint::fill(shell::Ds::white));
    for (const SnipPart& part : plan->parts) {
      const toolkit::Rect area{part.area.left, part.area.top, part.area.width(), part.area.height()};
      canvas->save();
      // Moves the part to its place in the picture, scales, then shifts the part's corner to the
      // origin. With plan left 100, part left 150, part.y 40 and scale 2, that corner lands on
      // pixel (100, 80).
      canvas->translate((part.area.left - plan->left) * plan->scale, part.y * plan->scale);
      canvas->scale(plan->scale, plan->scale);
      canvas->translate(-part.area.left, -part.area.top);
      canvas->clipRect(area);
      page.paintSlot(*canvas, *refs[static_cast<std::size_t>(part.slot)], area);
      canvas->restore();
    }
    canvas.reset();
    release();
    auto png = img.encodePng();
    if (!png) return page.showMessage("Drag over a page to copy it");
    auto alive = s.alive();
    auto bytes = std::move(*png);
    // The answer may come after the page is gone, so the flag is checked before the page is used.
    // The callback keeps its own copy of the bytes for saving a file when the copy did not work;
    // if saving fails too, no message is shown.
    shell::copyPictureToClipboard(bytes, [&page, alive, bytes](bool copied) {
      if (!*alive) return;
      if (copied) return page.showMessage("Copied. Paste it into your chat.");
      shell::savePictureAsFile(bytes, [&page, alive](bool saved) {
        if (*alive && saved) page.showMessage("Saved the picture");
      });
    });
  }

  InkPage& page_;
  std::shared_ptr<bool> alive_ = page_.state().alive();
  std::optional<toolkit::Point> anchor_, pointer_;
  std::optional<notes::Rect> rect_;
  shell::Loop::TimerId timer_ = 0;
};

namespace {

using detail::SnipLayer;

SnipLayer* layerOf(const InkPage& page) { return page.features().snip.get(page); }

}  // namespace

void toggleSnip(InkPage& page) {
  // Switching the snip either way closes the open popup and leaves the text-box tool.
  closeEditorPopup(page);
  setTextTool(page, false);
  // With a layer already open the toggle only closes it, and close() also drops the region it
  // held.
  if (SnipLayer* l = layerOf(page)) return l->close();
  auto* layer = page.add(std::make_unique<SnipLayer>(page));
  page.features().snip.set(layer);
  layer->requestFocus();
  page.markNeedsLayout();
}

bool snipping(const InkPage& page) { return layerOf(page) != nullptr; }

}  // namespace vellumor::editor
