/*
 * Typesets LaTeX formulas and shows them as static views, directly on a canvas, in an editable
 * field, or as PNG pictures. Text becomes a tree through parseLatex, emit writes the tree back as
 * LaTeX, and FormulaGeometry typesets the result for measuring, hit testing and painting. The
 * field takes its geometry from an editor it does not own, whose change listener drops the cached
 * geometry and asks for layout and paint. Pictures wait a limited time for their fonts, blocking
 * or on the main loop, and are then painted with whatever has loaded.
 */
#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <thread>

#include "kolvane_paint/engine_font.h"
#include "toolkit/canvas.h"
#include "vellumor_formula/views.h"

namespace vellumor::formula {

namespace {

// A static formula; repaints when font copies arrive so outlines give way to text glyphs.
class FormulaView : public toolkit::View {
 public:
  FormulaView(FormulaGeometry geometry, toolkit::Color color, std::optional<toolkit::Color> background,
              std::function<void(toolkit::Point)> onTap)
      : geometry_(std::move(geometry)), color_(color), background_(background), onTap_(std::move(onTap)) {
    // The callback captures this, so the id is kept for the destructor to take the listener off
    // again.
    fontsListener_ = kolvane::paint::EngineFont::loadedFonts().listen([this] { markNeedsPaint(); });
    if (onTap_) setCursor(toolkit::Cursor::Pointer);
  }
  ~FormulaView() override { kolvane::paint::EngineFont::loadedFonts().unlisten(fontsListener_); }
  std::optional<double> baseline() const override { return geometry_.origin().y; }
  const FormulaGeometry& geometry() const { return geometry_; }

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override { return c.constrain(geometry_.size()); }
  void onPaint(toolkit::Canvas& canvas) override {
    if (background_) canvas.drawRect(bounds(), toolkit::Paint::fill(*background_));
    geometry_.paint(canvas, color_, 1);
  }
  bool onPointer(const toolkit::PointerEvent& e) override {
    if (!onTap_) return false;
    // A mouse press counts only with button 1; other kinds of pointer are accepted whatever their
    // button.
    if (e.phase == toolkit::PointerPhase::Down) return e.button == 1 || e.kind != toolkit::PointerKind::Mouse;
    if (e.phase == toolkit::PointerPhase::Up) {
      // A release outside the view drops the tap, but the event is still consumed.
      if (bounds().contains(e.position)) {
        auto tap = onTap_;  // the tap may rebuild the text and retire this view
        tap(e.position);
      }
      return true;
    }
    return false;
  }

 private:
  FormulaGeometry geometry_;
  toolkit::Color color_;
  std::optional<toolkit::Color> background_;
  std::function<void(toolkit::Point)> onTap_;
  int fontsListener_ = 0;
};

// The field inside a background box and a tap area, keeping the field's baseline.
class FieldFrame : public toolkit::View {
 public:
  FieldFrame(std::unique_ptr<FormulaField> field, std::optional<toolkit::Color> background,
             std::function<void(toolkit::Point)> onTap)
      : background_(background), onTap_(std::move(onTap)) {
    // The raw pointer has to be read before the move empties the unique_ptr; the child list then
    // owns the field.
    field_ = field.get();
    addChild(std::move(field));
  }
  std::optional<double> baseline() const override { return field_->baseline(); }

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override { return layoutAsProxy(c); }
  void onPaint(toolkit::Canvas& canvas) override {
    if (background_) canvas.drawRect(bounds(), toolkit::Paint::fill(*background_));
  }
  bool onPointer(const toolkit::PointerEvent& e) override {
    if (onTap_ && e.phase == toolkit::PointerPhase::Up) {
      // Called through a copy, because the handler may destroy this frame and its onTap_ with it.
      auto tap = onTap_;
      tap(e.position);
    }
    return onTap_ != nullptr;
  }

 private:
  FormulaField* field_ = nullptr;
  std::optional<toolkit::Color> background_;
  std::function<void(toolkit::Point)> onTap_;
};

}  // namespace

std::unique_ptr<toolkit::View> InlineFormula::build() const {
  // An editor takes precedence over the stored latex. The field goes out bare unless a background
  // or tap handler calls for the frame around it.
  if (editor) {
    auto field = std::make_unique<FormulaField>(*editor, fontSize, color);
    if (!background && !onTap) return field;
    return std::make_unique<FieldFrame>(std::move(field), background, onTap);
  }
  // Emitting in editing mode gives empty slots a visible placeholder. dimensions() and paint()
  // emit the same way, so the measured size matches what is shown.
  FormulaGeometry g(emit(*parseLatex(latex), true), fontSize);
  return std::make_unique<FormulaView>(std::move(g), color, background, onTap);
}

FormulaDimensions InlineFormula::dimensions(const std::u16string& latex, double fontSize) {
  // Every layout of a text measures each of its formulas again; most are met before.
  static std::mutex lock;
  static std::map<std::pair<std::u16string, double>, FormulaDimensions> cache;
  if (!std::isfinite(fontSize)) fontSize = 17;  // a NaN key would break the map's order
  const auto key = std::make_pair(latex, fontSize);
  {
    std::lock_guard<std::mutex> hold(lock);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
  }
  // Typesetting runs with the lock released, so slow formulas do not hold up other callers. Two
  // threads may both miss and typeset the same key; emplace then keeps the first entry, and each
  // returns its own equal result.
  const FormulaGeometry g(emit(*parseLatex(latex), true), fontSize);
  const FormulaDimensions d{g.size().width, g.size().height, g.origin().y};
  std::lock_guard<std::mutex> hold(lock);
  // The whole cache is dropped at the limit instead of single entries. Results are returned by
  // value, so no caller is left with a reference into it.
  if (cache.size() >= 2048) cache.clear();
  cache.emplace(key, d);
  return d;
}

void InlineFormula::paint(toolkit::Canvas& canvas, toolkit::Point topLeft) const {
  // Texts without views repaint every frame: each formula is typeset once, not per frame.
  static std::map<std::pair<std::u16string, double>, std::shared_ptr<const FormulaGeometry>> cache;
  const double size = std::isfinite(fontSize) ? fontSize : 17;
  // Colour and background are not part of the key: they are applied while painting, so differently
  // coloured copies share one geometry.
  const auto key = std::make_pair(latex, size);
  auto it = cache.find(key);
  if (it == cache.end()) {
    // Clearing comes before the insertion, so the new entry and the iterator to it survive.
    if (cache.size() >= 512) cache.clear();
    it = cache.emplace(key, std::make_shared<const FormulaGeometry>(emit(*parseLatex(latex), true), size)).first;
  }
  const FormulaGeometry& g = *it->second;
  canvas.save();
  canvas.translate(topLeft.x, topLeft.y);
  if (background) canvas.drawRect({0, 0, g.size().width, g.size().height}, toolkit::Paint::fill(*background));
  g.paint(canvas, color, 1);
  canvas.restore();
}

// ---- the field

FormulaField::FormulaField(FormulaEditor& editor, double fontSize, toolkit::Color color)
    : editor_(editor), alive_(editor.lifetime()), fontSize_(fontSize), color_(color) {
  setFocusable(true);
  setCursor(toolkit::Cursor::Text);
  // Each edit reaches the field through this listener. A font arrival, below, only repaints and
  // leaves the layout as it is.
  listener_ = editor_.addListener([this] { changed(); });
  fontsListener_ = kolvane::paint::EngineFont::loadedFonts().listen([this] { markNeedsPaint(); });
  restartBlink();
}

FormulaField::~FormulaField() {
  // The editor may be destroyed before the field, so its listener is removed only while live()
  // still finds it.
  if (FormulaEditor* e = live()) e->removeListener(listener_);
  kolvane::paint::EngineFont::loadedFonts().unlisten(fontsListener_);
  blink_.cancel();
}

void FormulaField::setCallbacks(std::function<void(bool)> close, std::function<void(bool)> leave) {
  close_ = std::move(close);
  leave_ = std::move(leave);
}

const FormulaGeometry& FormulaField::geometry() const {
  // Built on first use after a reset. With the editor gone and nothing cached, an empty formula is
  // typeset so that callers still get a valid reference.
  if (!geometry_) {
    if (FormulaEditor* e = live()) geometry_.emplace(e->display(), fontSize_);
    else geometry_.emplace(Emitted{}, fontSize_);
  }
  return *geometry_;
}

void FormulaField::changed() {
  // Dropped, not rebuilt: several edits before the next layout cost one typesetting, done by the
  // next geometry() call.
  geometry_.reset();
  restartBlink();
  markNeedsLayout();
  markNeedsPaint();
}

void FormulaField::restartBlink() {
  // Switched on before the timer starts, so the caret shows right after an edit or a focus change
  // instead of possibly being in its dark half.
  caretVisible_ = true;
  blink_.start(
      kBlinkMs,
      [this] {
        caretVisible_ = !caretVisible_;
        markNeedsPaint();
      },
      true);
}

toolkit::Size FormulaField::onLayout(const toolkit::Constraints& c) {
  // Typeset afresh while the editor lives. Once it is gone the last geometry is kept, since a
  // rebuild would replace the formula with an empty one.
  if (live()) geometry_.reset();
  return c.constrain(geometry().size());
}

void FormulaField::onPaint(toolkit::Canvas& canvas) {
  const FormulaGeometry& g = geometry();
  if (!live()) {
    // The geometry's atom keys belong to a tree that is gone: paint only the typeset items.
    g.paint(canvas, color_, 1);
    return;
  }
  const bool selecting = editor_.hasSelection();
  if (selecting) {
    const auto [s, e] = editor_.selection();
    // Both ends of a selection are indices into the caret's row. The box is drawn before the
    // formula so that the glyphs lie on top of it.
    if (auto r = g.selectionRect(editor_.caret().row, s, e))
      canvas.drawRoundedRect({r->left, r->top, r->right - r->left, r->bottom - r->top}, 3,
                             toolkit::Paint::fill(kSelectionColor));
  }
  g.paint(canvas, color_, 1);
  if (caretVisible_ && !selecting) {
    const Piece* open = editor_.openPiece();
    // An open piece is handed over only when it is a label; for other kinds the caret is placed
    // from the Caret alone.
    const Edges r = g.caretRect(editor_.caret(), open && open->kind == PieceKind::label ? open : nullptr);
    // The bar is 1.5 wide and starts 0.75 to the left, which centres it on the caret position.
    canvas.drawRect({r.left - 0.75, r.top, 1.5, r.bottom - r.top}, toolkit::Paint::fill(kCaretColor));
  }
}

bool FormulaField::onPointer(const toolkit::PointerEvent& e) {
  using toolkit::PointerPhase;
  if (!live()) return false;
  if (e.phase == PointerPhase::Down) {
    if (e.kind == toolkit::PointerKind::Mouse && e.button != 1) return false;
    // Hit testing typesets the editor's current display instead of using geometry_, so the
    // positions and the geometry they are looked up in describe the same tree.
    const FormulaGeometry g(editor_.display(), fontSize_);
    editor_.setCaret(g.nearest(editor_.positions(), e.position), false);
    return true;
  }
  if (e.phase == PointerPhase::Move && e.buttons != 0) {
    const FormulaGeometry g(editor_.display(), fontSize_);
    // Dragging passes true, which extends the selection from where the press put the caret; the
    // press passes false and starts anew.
    editor_.setCaret(g.nearest(editor_.positions(), e.position), true);
    return true;
  }
  return e.phase == PointerPhase::Up;
}

bool FormulaField::onKey(const toolkit::KeyEvent& e) {
  if (!live()) return false;
  // Geometry is passed as a function so that it is typeset only if the key needs it, and anew if
  // the key has already changed the formula. The callbacks are tested when called, so setCallbacks
  // may come later or not at all.
  return formulaKey(
      editor_, e, [this]() -> const FormulaGeometry& { return geometry(); },
      [this](bool f) {
        if (close_) close_(f);
      },
      [this](bool f) {
        if (leave_) leave_(f);
      });
}

void FormulaField::onFocusChanged(bool) {
  restartBlink();
  markNeedsPaint();
}

// ---- pictures

namespace {
constexpr double kMaxPictureSide = 8000;
}

namespace {

// Shared by both ways of making a picture: the longest block in formulaPng and the deadline in
// formulaPngWhenReady.
constexpr auto kFontWait = std::chrono::seconds(2);

std::optional<FormulaPicture> paintPicture(const FormulaGeometry& g, toolkit::Color color) {
  // Four pixels per logical pixel, less for huge formulas so no picture passes 8000 pixels a side.
  const double scale = std::min({4.0, kMaxPictureSide / g.size().width, kMaxPictureSide / g.size().height});
  // Rounded up so that no edge is cut off, and at least one pixel so that an empty formula still
  // has an image.
  const int w = std::max(1, static_cast<int>(std::ceil(scale * g.size().width)));
  const int h = std::max(1, static_cast<int>(std::ceil(scale * g.size().height)));
  auto image = toolkit::Image::create(w, h);
  {
    auto canvas = toolkit::Canvas::forImage(image);
    canvas->clear(toolkit::Color(0x00000000));
    canvas->scale(scale, scale);
    formulaPainter().paint(*canvas, g.origin(), g.layout().items(), color, scale, g.fontSize());
  }
  auto png = image.encodePng();
  if (!png) return std::nullopt;
  // The size is the rounded pixel size in logical units: a width of 10.1 at scale 4 makes 41
  // pixels and is reported as 10.25, which keeps the picture's proportions exact.
  return FormulaPicture{std::move(*png), w / scale, h / scale, g.origin().y};
}

// One picture waiting for its fonts on the main loop; it keeps itself until it has painted.
struct PendingPicture {
  PendingPicture(FormulaGeometry g, toolkit::Color c, kolvane::paint::FontsPreload p,
                 std::chrono::steady_clock::time_point u, std::function<void(std::optional<FormulaPicture>)> d)
      : geometry(std::move(g)), color(c), preload(std::move(p)), until(u), done(std::move(d)) {}
  FormulaGeometry geometry;
  toolkit::Color color;
  kolvane::paint::FontsPreload preload;
  std::chrono::steady_clock::time_point until;
  std::function<void(std::optional<FormulaPicture>)> done;
  toolkit::Timer poll;
  // Negative while no listener is registered; finishPicture checks this before unlistening.
  int listener = -1;
};

// The pictures waiting now (UI thread); each leaves when it has painted.
std::vector<std::shared_ptr<PendingPicture>>& pendingPictures() {
  // Never freed, so waiting pictures are not destroyed along with the other statics at exit.
  static auto* all = new std::vector<std::shared_ptr<PendingPicture>>();
  return *all;
}

// Takes the pointer by value: erasing the list entry may drop the only other owner, and the
// picture must outlive the rest of this function.
void finishPicture(std::shared_ptr<PendingPicture> p) {
  // An empty done marks a finished picture, so a listener and a poll that both fire deliver only
  // one result.
  if (!p->done) return;
  std::erase(pendingPictures(), p);
  auto done = std::move(p->done);
  // A moved-from std::function has an unspecified value, so it is emptied explicitly for the check
  // above.
  p->done = nullptr;
  if (p->listener >= 0) kolvane::paint::EngineFont::loadedFonts().unlisten(p->listener);
  p->listener = -1;
  p->poll.cancel();
  // Called last, when the picture is off the list and has no listener or timer, so the callback
  // may start another picture.
  done(paintPicture(p->geometry, p->color));
}

}  // namespace

// Blocks the caller until the fonts are in or the wait is over, and paints either way. Empty slots
// get no placeholder here, as emit runs outside editing mode.
std::optional<FormulaPicture> formulaPng(const std::u16string& latex, double fontSize, toolkit::Color color) {
  const FormulaGeometry g(emit(*parseLatex(latex)), fontSize);
  formulaPainter().preloadFontsOf(g.layout().items()).waitUntil(std::chrono::steady_clock::now() + kFontWait);
  return paintPicture(g, color);
}

void formulaPngWhenReady(const std::u16string& latex, double fontSize, toolkit::Color color,
                         std::function<void(std::optional<FormulaPicture>)> done) {
  FormulaGeometry g(emit(*parseLatex(latex)), fontSize);
  auto preload = formulaPainter().preloadFontsOf(g.layout().items());
  // With the fonts already there, done runs before this function returns; otherwise it runs later
  // from the main loop. Callers have to cope with both.
  if (preload.done()) {
    done(paintPicture(g, color));
    return;
  }
  auto p = std::make_shared<PendingPicture>(std::move(g), color, std::move(preload),
                                            std::chrono::steady_clock::now() + kFontWait, std::move(done));
  // Painted as soon as the copies are registered (a copy that fails registers nothing, hence
  // the poll), or with outlines for what is late once the wait is over.
  pendingPictures().push_back(p);
  // The callbacks hold weak pointers, so the list is the owner. A strong one in the timer, itself
  // a member of the picture, would keep the picture alive through itself.
  std::weak_ptr<PendingPicture> weak = p;
  p->listener = kolvane::paint::EngineFont::loadedFonts().listen([weak] {
    if (auto q = weak.lock(); q && q->preload.done()) finishPicture(std::move(q));
  });
  p->poll.start(
      10,
      [weak] {
        auto q = weak.lock();
        // The deadline is tested only here; the font listener acts only once the preload is
        // complete.
        if (q && (q->preload.done() || std::chrono::steady_clock::now() >= q->until)) finishPicture(std::move(q));
      },
      true);
}

}  // namespace vellumor::formula
