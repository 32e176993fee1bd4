// Lasso selection on a page's content: picking by a drawn loop or a tap, the selection's
// bounds, and applying a drag (move or scale about the top-left corner) as a new Doc.
//
// A selection holds ids, not items, so it follows the items through commits and undo and
// forgets those that are gone. Pure functions; UI thread.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "notes/document.h"

namespace vellumor::editor {

struct LassoIds {
  std::set<std::string> strokes, boxes, pictures;
  bool isEmpty() const { return strokes.empty() && boxes.empty() && pictures.empty(); }
};

// Scale about the selection's top-left corner, then move.
struct LassoXf {
  notes::Point offset;
  double scale = 1;
  bool isIdentity() const { return offset.x == 0 && offset.y == 0 && scale == 1; }
};

bool inPolygon(const std::vector<notes::Point>& polygon, notes::Point q);
LassoIds lassoPick(const notes::Doc& doc, const std::vector<notes::Point>& polygon);
LassoIds lassoTapPick(const notes::Doc& doc, notes::Point q, double scale);
std::optional<notes::Rect> boundsOf(const notes::Doc& doc, const LassoIds& ids);
notes::Rect frameAfter(const notes::Rect& r, const std::optional<LassoXf>& xf);

// Where the page lets a moved selection go.
enum class LassoPaper { Note, Pdf, Sheet };
struct LassoDrag {
  notes::Rect bounds;  // at the press
  bool handle = false;
  notes::Point start;
};
LassoXf lassoDragXf(const LassoDrag& drag, notes::Point p, LassoPaper paper);

notes::Doc lassoApply(const notes::Doc& doc, const LassoIds& ids, notes::Point topLeft,
                      const LassoXf& xf);
notes::Doc lassoDelete(const notes::Doc& doc, const LassoIds& ids);

}  // namespace vellumor::editor
