// Joins the notebook import to the home screen: its view of the library, the shapes of
// attached PDFs read on the PDF worker, and its card, menu entry and "Imported" place. Called
// by the composition root on the UI thread once the home route exists.
#pragma once

#include <filesystem>
#include <functional>

#include "library/home_c.h"
#include "library/home_list.h"
#include "onenote/note_shelf.h"
#include "onenote/onenote_writer.h"

namespace vellumor::pdf {
class Worker;
}  // namespace vellumor::pdf

namespace vellumor::app {

// The library at `root` as the import writes into it.
onenote::NoteShelf noteShelf(const std::filesystem::path& root);

// The height/width ratio of every page of a PDF, read on `worker` (which must outlive the
// function). Blocking: call from the file queue, never the UI thread.
onenote::PdfShapes pdfShapes(pdf::Worker& worker);

// What the home view needs to offer the import on `route` (which must outlive what it gives);
// `background` is the file queue, `post` the way back to the UI thread, `importer` the import
// run's own worker.
library::HomeOneNote wireOneNote(library::HomeList& route, onenote::PdfShapes shapes,
                                 std::function<void(std::function<void()>)> background,
                                 std::function<void(std::function<void()>)> post,
                                 std::function<void(std::function<void()>)> importer);

}  // namespace vellumor::app
