// Choosing, moving, resizing and deleting pictures on the editor's pages. The pen input's
// routing hands presses here: a mouse press that does not ink picks a picture up; a pen press
// on a picture that is not chosen draws ink as usual; any press on the chosen picture moves
// it, or resizes it from the handle at its bottom right corner.
#include <cmath>
#include <optional>
#include <string>

#include "detail/features.h"
#include "editor/ink_page.h"
#include "editor/picture_place.h"
#include "editor/pictures_ui.h"
#include "editor/pen_input.h"
#include "toolkit/canvas.h"

namespace vellumor::editor {

namespace {

}  // namespace

class detail::PictureEditor final : public toolkit::View {
 public:
  explicit PictureEditor(InkPage& page) : page_(page) { setHitTestMode(toolkit::HitTestMode::None); }

  std::optional<notes::Rect> liveRect(const Pg& pg, const std::string& id) const {
    if (drag_ && drag_->slot.lock().get() == &pg && drag_->id == id) return drag_->live;
    return std::nullopt;
  }
  bool chosen(const Pg& pg, const std::string& id) const { return chosen_ && chosenSlot_.lock().get() == &pg && *chosen_ == id; }

  bool dragging(int pointer) const { return drag_ && drag_->pointer == pointer; }

  // The moves and the lift of the pointer that drags; the lift answers whether the picture
  // changed (it is then one undo step of its page).
  bool follow(const toolkit::PointerEvent& e) {
    using toolkit::PointerPhase;
    InkPageState& s = page_.state();
    if (!drag_ || e.pointerId != drag_->pointer || e.phase == PointerPhase::Down) return false;
    const PgRef pg = drag_->slot.lock();
    if (!pg) {
      drag_.reset();
      return false;
    }
    if (e.phase == PointerPhase::Move) {
      if (!std::isfinite(e.position.x) || !std::isfinite(e.position.y)) return false;
      const toolkit::Point at = pagePoint(e.position, *pg);
      const double dx = at.x - drag_->from.x, dy = at.y - drag_->from.y;
      if (drag_->resizing) {
        drag_->live = resizePicture(drag_->start, dx, dy);
      } else {
        const bool sheet = s.column().inSheet(*pg);
        const double left = sheet ? -26350 : 0;
        const double right = 720 + (sheet ? 26350 : pg->isPdf() ? 480 : 0);
        drag_->live = movePicture(drag_->start, dx, dy, left, right);
      }
      page_.markNeedsPaint();
      return false;
    }
    if (e.phase != PointerPhase::Up && e.phase != PointerPhase::Cancel) return false;
    auto d = std::move(*drag_);
    drag_.reset();
    page_.markNeedsPaint();
    if (e.phase != PointerPhase::Up || d.live == d.start) return false;
    std::vector<notes::Picture> pictures = pg->doc().pictures();
    for (notes::Picture& p : pictures)
      if (p.id == d.id) p.rect = d.live;
    s.column().enter(pg);
    s.journal().commit(pg->doc().withPictures(std::move(pictures)));
    s.column().work(pg);
    return true;
  }

  // A press on the chosen picture or its handle drags it; a mouse that does not ink picks up
  // another picture; any other press leaves pictures to the pen and clears the choice.
  bool down(const toolkit::PointerEvent& e, bool inks) {
    PgRef pg;
    const auto at = slotPoint(e.position, pg);
    const notes::Picture* hit = pg ? topmostAt(*pg, *at) : nullptr;
    const notes::Picture* handle = pg ? handleAt(*pg, *at) : nullptr;
    const notes::Picture* picked = handle ? handle : hit;
    const bool picks = e.kind == toolkit::PointerKind::Mouse && !inks;
    if (!picked || (!picks && !chosen(*pg, picked->id))) {
      if (chosen_) {
        chosen_.reset();
        page_.markNeedsPaint();
      }
      return false;
    }
    chosen_ = picked->id;
    chosenSlot_ = pg;
    drag_ = Drag{pg, picked->id, e.pointerId, handle != nullptr, *at, picked->rect, picked->rect};
    page_.markNeedsPaint();
    return true;
  }

  // Chooses a picture of a slot by its id; the keys (Delete, Escape) then reach it.
  void choose(const PgRef& pg, const std::string& id) {
    chosen_ = id;
    chosenSlot_ = pg;
    page_.requestFocus();
    page_.markNeedsPaint();
  }

  // Chooses the topmost picture under a point (a tap); false when there is none.
  bool tap(toolkit::Point local) {
    PgRef pg;
    const auto at = slotPoint(local, pg);
    const notes::Picture* hit = pg ? topmostAt(*pg, *at) : nullptr;
    if (!hit) return false;
    chosen_ = hit->id;
    chosenSlot_ = pg;
    page_.markNeedsPaint();
    return true;
  }

  // 0: not on a picture, 1: on one, 2: inside the chosen one, 3: on the chosen one's handle.
  int spot(toolkit::Point local) const {
    PgRef pg;
    const auto at = slotPoint(local, pg);
    if (!pg) return 0;
    if (handleAt(*pg, *at)) return 3;
    const notes::Picture* hit = topmostAt(*pg, *at);
    if (!hit) return 0;
    for (const notes::Picture& p : pg->doc().pictures())
      if (chosen(*pg, p.id) && contains(p.rect, *at)) return 2;
    return 1;
  }

  bool hasChosen() const { return chosen_.has_value() && !chosenSlot_.expired(); }

  bool key(const toolkit::KeyEvent& e) {
    if (e.phase != toolkit::KeyPhase::Down || !chosen_) return false;
    const PgRef pg = chosenSlot_.lock();
    if (!pg) {
      chosen_.reset();
      return false;
    }
    if (e.keyval == toolkit::keys::kDelete || e.keyval == toolkit::keys::kBackSpace) {
      InkPageState& s = page_.state();
      std::vector<notes::Picture> pictures = pg->doc().pictures();
      std::erase_if(pictures, [&](const notes::Picture& p) { return p.id == *chosen_; });
      chosen_.reset();
      drag_.reset();
      // The file stays in the assets, so undo brings the picture back whole.
      s.column().enter(pg);
      s.journal().commit(pg->doc().withPictures(std::move(pictures)));
      s.column().work(pg);
      page_.markNeedsPaint();
      return true;
    }
    if (e.keyval == toolkit::keys::kEscape) {
      chosen_.reset();
      page_.markNeedsPaint();
      return true;
    }
    return false;
  }

 protected:
  toolkit::Size onLayout(const toolkit::Constraints&) override { return {0, 0}; }

 private:
  struct Drag {
    std::weak_ptr<Pg> slot;
    std::string id;
    int pointer = 0;
    bool resizing = false;
    toolkit::Point from;
    notes::Rect start, live;
  };

  static bool contains(const notes::Rect& r, toolkit::Point at) {
    return at.x >= r.left && at.x < r.right && at.y >= r.top && at.y < r.bottom;
  }
  static const notes::Picture* topmostAt(const Pg& pg, toolkit::Point at) {
    const notes::Picture* hit = nullptr;
    for (const notes::Picture& p : pg.doc().pictures())
      if (contains(p.rect, at)) hit = &p;
    return hit;
  }
  // The handle reaches 22 screen pixels out from the chosen picture's corner.
  const notes::Picture* handleAt(const Pg& pg, toolkit::Point at) const {
    if (!chosen_ || chosenSlot_.lock().get() != &pg) return nullptr;
    const double reach = 22 / page_.state().column().scale();
    for (const notes::Picture& p : pg.doc().pictures())
      if (p.id == *chosen_ && std::hypot(at.x - p.rect.right, at.y - p.rect.bottom) < reach) return &p;
    return nullptr;
  }

  toolkit::Point pagePoint(toolkit::Point local, const Pg& pg) const {
    const InkPageState& s = page_.state();
    const toolkit::Point doc = s.column().toDoc(local);
    return {doc.x - pg.x, doc.y - pg.top + (pg.isSide() ? pg.sideScroll : 0)};
  }
  std::optional<toolkit::Point> slotPoint(toolkit::Point local, PgRef& pg) const {
    const InkPageState& s = page_.state();
    pg = s.column().pageAtDoc(s.column().toDoc(local));
    if (!pg) return std::nullopt;
    return pagePoint(local, *pg);
  }

  InkPage& page_;
  std::optional<std::string> chosen_;
  std::weak_ptr<Pg> chosenSlot_;
  std::optional<Drag> drag_;
};

namespace {

using detail::PictureEditor;

PictureEditor* editorOf(const InkPage& page) { return page.features().pictureEditor.get(page); }

}  // namespace

void attachPictureEditing(InkPage& page) {
  if (editorOf(page)) return;
  auto editor = std::make_unique<PictureEditor>(page);
  page.features().pictureEditor.set(editor.get());
  page.insertChild(0, std::move(editor));
}

bool pictureDown(InkPage& page, const toolkit::PointerEvent& local, bool inks) {
  PictureEditor* e = editorOf(page);
  return e && e->down(local, inks);
}

bool pictureFollow(InkPage& page, const toolkit::PointerEvent& local) {
  PictureEditor* e = editorOf(page);
  return e && e->follow(local);
}

bool pictureDragging(const InkPage& page, int pointer) {
  const PictureEditor* e = editorOf(page);
  return e && e->dragging(pointer);
}

bool pictureTap(InkPage& page, toolkit::Point local) {
  PictureEditor* e = editorOf(page);
  return e && e->tap(local);
}

int pictureSpot(const InkPage& page, toolkit::Point local) {
  const PictureEditor* e = editorOf(page);
  return e ? e->spot(local) : 0;
}

bool pictureKey(InkPage& page, const toolkit::KeyEvent& key) {
  PictureEditor* e = editorOf(page);
  return e && e->key(key);
}

void choosePictureById(InkPage& page, const PgRef& pg, const std::string& id) {
  if (PictureEditor* e = editorOf(page)) e->choose(pg, id);
}

bool pictureChosen(const InkPage& page) {
  const PictureEditor* e = editorOf(page);
  return e && e->hasChosen();
}

bool deleteChosenPicture(InkPage& page) {
  toolkit::KeyEvent del;
  del.keyval = toolkit::keys::kDelete;
  return pictureChosen(page) && pictureKey(page, del);
}

PictureLook pictureLook(const InkPage& page, const Pg& pg, const notes::Picture& picture) {
  PictureLook look;
  look.rect = picture.rect;
  if (const PictureEditor* e = editorOf(page)) {
    if (auto live = e->liveRect(pg, picture.id)) look.rect = *live;
    look.chosen = e->chosen(pg, picture.id);
  }
  return look;
}

}  // namespace vellumor::editor
