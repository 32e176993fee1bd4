// The door from the note documents to the PDF worker, and what every PDF step shares: page
// units to PDF coordinates, the page geometry step and the marks of the program's own
// annotations.
//
// Page units: a page is 720 units wide, origin at the top left of the page's frame, y down. The
// frame is the page's bounding box, or (0, 0, width, height) when that is unavailable or the
// page is rotated.
#pragma once

#include <array>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "notes/page_frame.h"
#include "pdf/document.h"
#include "pdf/worker.h"

namespace vellumor::notes {

// A diagnostic breadcrumb; does nothing unless a sink is set. May be called from any thread.
void crumb(std::string_view text);
// Tests watch the crumbs through this; an empty function turns them off again.
void setCrumbSink(std::function<void(std::string_view)> sink);

// Runs `step(session, arg)` on the PDF worker and gives its result. The crumb "> label" is left
// before the step is sent and "< label" after it returned; a step that throws skips the second
// crumb and its exception reaches the future. `step` and `arg` are copied to the worker; the
// caller awaits the future before sending the next step for the same document.
template <class Step, class Arg>
auto onPdfWorker(pdf::Worker& worker, std::string label, Step step, Arg arg,
              pdf::Priority priority = pdf::Priority::Export)
    -> std::future<std::invoke_result_t<Step&, pdf::Session&, Arg&>> {
  using R = std::invoke_result_t<Step&, pdf::Session&, Arg&>;
  crumb("> " + label);
  return worker.submit(priority, [label = std::move(label), step = std::move(step),
                                  arg = std::move(arg)](pdf::Session& s) mutable -> R {
    if constexpr (std::is_void_v<R>) {
      step(s, arg);
      crumb("< " + label);
    } else {
      R result = step(s, arg);
      crumb("< " + label);
      return result;
    }
  });
}

// The document behind a handle, for use inside a step; throws when it is not open.
pdf::WorkerDocument& documentOf(pdf::Session& session, int handle);

PageFrame pageFrame(pdf::Page& page);
// For a rotated page, the map from its frame (the visible face, origin at its lower left, as
// pageFrame gives it) to the page's own PDF space; none for a page that is not rotated. What
// is placed by the frame is mapped through it, so it lands upright on the visible face.
std::optional<pdf::Matrix> upright(pdf::Page& page);
// `r` (left, bottom, right, top) mapped through `m`, as the box around its corners.
std::array<double, 4> mapped(const pdf::Matrix& m, const std::array<double, 4>& r);

// Loads each page of `indices` in order and runs `work(page, index)` on it; a page that fails
// to load is skipped without a report. The page is closed when its work ends, also when the
// work throws (the exception then leaves).
template <class Work>
void forEachPage(pdf::WorkerDocument& doc, const std::vector<int>& indices, Work&& work) {
  for (int index : indices) {
    auto page = doc.loadPage(index);
    if (!page) continue;
    std::unique_ptr<pdf::Page> held = std::move(*page);
    work(*held, index);
  }
}

// As forEachPage, for steps that write into the pages: a page of the document that fails to
// load throws, so what was meant for it is reported as not written instead of silently
// dropped. An index past the document's pages is skipped.
template <class Work>
void forEachPageToWrite(pdf::WorkerDocument& doc, const std::vector<int>& indices, Work&& work) {
  const int count = doc.pageCount();
  for (int index : indices) {
    if (index < 0 || index >= count) continue;
    auto page = doc.loadPage(index);
    if (!page)
      throw std::runtime_error("Page " + std::to_string(index + 1) +
                               " of the PDF is damaged and cannot take the note's marks, so the note was not saved.");
    std::unique_ptr<pdf::Page> held = std::move(*page);
    work(*held, index);
  }
}

struct PageGeometry {
  Box box{};                 // the frame for placing content
  std::optional<Box> crop;   // none when the page states no crop box
  std::optional<Box> media;  // likewise
  bool rotated = false;
  bool operator==(const PageGeometry&) const = default;
};

struct GeometryRequest {
  int handle = 0;
  std::vector<int> indices;
};

// The step itself, for use on the worker; an index the document lacks gets no record.
std::map<int, PageGeometry> pageGeometry(pdf::Session& session, const GeometryRequest& request);
// `_pageGeometryOn`: the step through onPdfWorker.
std::future<std::map<int, PageGeometry>> pageGeometryOn(pdf::Worker& worker, int handle, std::vector<int> indices);
std::optional<Box> boxOf(const std::optional<pdf::Rect>& r);

// The text of an annotation's key as UTF-8; "" when the key is absent or its value is empty.
std::string annotString(pdf::Annotation& annot, std::string_view key);
// Marks an annotation as the program's own: `T` "Vellumor" and flags 4 (print).
void tag(pdf::Annotation& annot);
// As tag; false when the PDF did not take either value.
bool tagged(pdf::Annotation& annot);
// The author value of the program's own annotations, compared exactly.
inline constexpr std::string_view kOwnAuthor = "Vellumor";
// Text as UTF-16, the form in which every text value goes to the PDF layer.
std::u16string wide(std::string_view utf8);
// A number for a content stream: exactly two decimals, rounded; -0.001 gives "-0.00". Values
// that are not finite give "0.00" (they would make the stream unreadable).
std::string n(double value);

}  // namespace vellumor::notes
