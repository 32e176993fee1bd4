// The page stack: the positioned parts of the open note's column (page parts, their corner
// menu buttons, side frames, add-page segments and the sheet's seam handles), in document units.
//
// The stack is rebuilt only when its signature changes: moving or zooming the view leaves it as
// it is. Painting reads the pages' live content; the stack says which pages are built and
// where the controls sit, so the editor paints and hit-tests its controls from one list.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "editor/editor_state.h"
#include "toolkit/geometry.h"

namespace vellumor::editor {

struct AddSegment;

struct StackPart {
  enum class Kind { page, sideFrame, pageMenu, sideMenu, addSegment, seam };
  Kind kind = Kind::page;
  // Fixed keys other code finds the controls by: "page-menu:N", "side-menu", "<label> after N",
  // "seam:N" below page N and "seam-top" above the first page.
  std::string key;
  std::string label;  // what the control is announced as
  PgRef page;         // the page; for a side frame or menu, the side page
  int index = -1;     // the page's index in the column; the seam's number for a seam handle
  toolkit::Rect rect;  // document units
  const AddSegment* segment = nullptr;  // for an add segment, which one
};

// The add-page bar's segments, in order: label, icon (regular icon font), colour, text.
struct AddSegment {
  enum class Kind { notePage, pdf, canvas };
  Kind kind;
  const char* label;
  char32_t icon;
  std::uint32_t colour;  // 0: the editor's accent colour
  const char* text;
};
inline constexpr AddSegment kAddSegments[] = {
    {AddSegment::Kind::notePage, "Add a note page", 0xE236, 0, ""},
    {AddSegment::Kind::pdf, "Add a PDF", 0xE702, 0xFFFF9F43u, "PDF"},
    {AddSegment::Kind::canvas, "Add a canvas", 0xE6CE, 0xFF8B6FF7u, ""},
};
// Width of a segment in the add-page bar's pill (document units).
double addSegmentWidth(const AddSegment& seg);
inline constexpr double kAddBarHeight = 28;

struct PageStack {
  std::vector<StackPart> parts;
  const StackPart* find(std::string_view key) const;
  // The topmost control under a document point (pages themselves are not controls).
  const StackPart* controlAt(toolkit::Point doc) const;
};

// What decides the stack besides the page slots.
struct StackInputs {
  std::optional<std::string> editedBox;  // id of the text box being edited
  bool lasso = false;                     // the lasso is the tool
  std::size_t lassoHidden = 0;            // ids lifted by a lasso move
  bool designBar = false;                 // the design bar holds the page menus instead
};

class PageStackCache {
 public:
  // The stack for the state as it is now: the previous stack object while nothing in the
  // signature changed.
  std::shared_ptr<const PageStack> build(InkPageState& s, const StackInputs& in);

  // Signature values: numbers and flags by value, slots and lists by identity (held, so a
  // freed list's address cannot come back as a false match).
  using Value = std::variant<std::monostate, std::int64_t, double, std::string, std::shared_ptr<const void>>;

 private:
  std::vector<Value> kids_;
  std::shared_ptr<const PageStack> stack_;
};

}  // namespace vellumor::editor
