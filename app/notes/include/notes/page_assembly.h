// The output document of a packing: source PDF pages with the note's content written onto them
// and new pages for flow, side and canvas pages, put together in note order.
//
// exportNote runs on the calling thread and waits for each PDF worker step; every document it
// opens is closed before it returns, also on failure.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "document.h"
#include "note_container.h"
#include "page_frame.h"
#include "pdf_handles.h"
#include "result.h"
#include "stamps.h"

namespace vellumor::notes {

// One page of the output, in note order.
struct ExportPart {
  std::string text;                   // flow and side pages: page text; canvas: outline
  Doc doc;
  std::optional<std::string> source;  // PDF pages: the source PDF relative to the folder
  int index = 0;                      // PDF pages: 0-based page in the source
  std::optional<ExportLayer> layer;   // PDF pages: the raster layer to stamp
};

// Gives the embedded-file set once every output page is in place; it receives the names of
// the embedded files the output document already holds.
using BuildEmbeds = std::function<Result<EmbedSet>(const std::set<std::string>& targetNames)>;

// `exportNote`: road A (no part has a source) or road B. Fills `info`. Everything the export
// keeps between its steps lives in this call, so exports of different notes may run at once.
Result<Bytes> exportNote(pdf::Worker& worker, const std::vector<ExportPart>& parts, const ReadNoteFile& read,
                         const BuildEmbeds& buildEmbeds, ExportInfo& info, const PackServices& services = {});

// `_annotCountsOn`: annotation counts of the pages that load (worker step).
struct CountRequest {
  int handle = 0;
  std::vector<int> indices;
};
std::map<int, int> annotCounts(pdf::Session& session, const CountRequest& request);

// `_assembleOn`: makes the target hold exactly the listed pages, in order. Entries are
// (document handle, 0-based page index). Errors: "The pages could not be put in order",
// "Page N could not be copied into the export".
struct AssembleRequest {
  int target = 0;
  std::vector<std::pair<int, int>> pages;
};
Result<void> assemble(pdf::Session& session, const AssembleRequest& request);

}  // namespace vellumor::notes
