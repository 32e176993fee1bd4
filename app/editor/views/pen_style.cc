/*
 * Moves the pen style between its stored JSON text, the PenStyle value and the page's live
 * PenInput. While a page has a PenInput, that object holds the current style; without one, reads
 * fall back to the stored text. adoptStoredPenStyle copies the stored style into the pen, so it
 * has to run once the pen exists, and setPenStyle carries later edits to both the pen and the
 * store callback.
 */
#include "editor/pen_style.h"

#include <nlohmann/json.hpp>

#include "editor/ink_page.h"
#include "editor/pen_input.h"
#include "editor/pen_panel.h"

namespace vellumor::editor {

namespace {

using Json = nlohmann::ordered_json;

// A number outside lo to hi is replaced by the fallback, not clamped: a size of 25 gives the
// default, not 20.
double numberIn(const Json& obj, const char* key, double lo, double hi, double fallback) {
  auto it = obj.find(key);
  if (it == obj.end() || !it->is_number()) return fallback;
  const double v = it->get<double>();
  return v >= lo && v <= hi ? v : fallback;
}

bool truthOr(const Json& obj, const char* key, bool fallback) {
  auto it = obj.find(key);
  return it != obj.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

// The result borrows the text in the page's args, so use it before those change.
std::optional<std::string_view> storedOf(InkPage& page) {
  const auto& stored = page.state().args().penStyle;
  if (!stored) return std::nullopt;
  return std::string_view(*stored);
}

void applyTo(PenInput* pen, const PenStyle& style) {
  if (!pen) return;
  pen->pen.size = style.size;
  pen->pen.pressure = style.pressure;
  pen->pen.snap = style.snap;
  pen->pen.marker = style.marker;
}

}  // namespace

// Each field falls back on its own, so one bad value does not discard the rest.
PenStyle PenStyle::fromJson(std::optional<std::string_view> stored) {
  PenStyle style;
  if (!stored) return style;
  // The last argument turns exceptions off; malformed text comes back as a discarded value, tested
  // below.
  Json obj = Json::parse(stored->begin(), stored->end(), nullptr, false);
  if (obj.is_discarded() || !obj.is_object()) return style;
  style.size = numberIn(obj, "size", 0.5, 20, style.size);
  style.pressure = truthOr(obj, "pressure", style.pressure);
  style.snap = truthOr(obj, "snap", style.snap);
  style.marker = numberIn(obj, "marker", 4, 40, style.marker);
  return style;
}

std::string PenStyle::toJson() const {
  Json obj = Json::object();
  obj["size"] = size;
  obj["pressure"] = pressure;
  obj["snap"] = snap;
  obj["marker"] = marker;
  return obj.dump();
}

// An empty argument keeps the current value, so false can still be set explicitly.
PenStyle PenStyle::copyWith(std::optional<double> newSize, std::optional<bool> newPressure,
                            std::optional<bool> newSnap, std::optional<double> newMarker) const {
  PenStyle s = *this;
  if (newSize) s.size = *newSize;
  if (newPressure) s.pressure = *newPressure;
  if (newSnap) s.snap = *newSnap;
  if (newMarker) s.marker = *newMarker;
  return s;
}

PenStyle penStyleOf(const InkPage& page) {
  const PenInput* pen = page.pen();
  // The cast only satisfies storedOf's signature; storedOf just reads.
  if (!pen) return PenStyle::fromJson(storedOf(const_cast<InkPage&>(page)));
  return {pen->pen.size, pen->pen.pressure, pen->pen.snap, pen->pen.marker};
}

void setPenStyle(InkPage& page, const PenStyle& style) {
  applyTo(page.pen(), style);
  page.markNeedsPaint();
  if (const auto& store = page.state().args().onPenStyle) store(style.toJson());
}

// Does not call onPenStyle, so loading writes nothing back.
void adoptStoredPenStyle(InkPage& page) {
  applyTo(page.pen(), PenStyle::fromJson(storedOf(page)));
  if (PenInput* pen = page.pen())
    pen->openPenPanel = [&page](const toolkit::Rect& anchor) { togglePenPanel(page, anchor); };
}

}  // namespace vellumor::editor
