/*
 * Builds the exported PDF from a list of parts, each being new content or a page of a source PDF.
 * exportNote takes roadA when no part has a source and renders everything as one document.
 * Otherwise roadB prepares each distinct source once, lists the output pages as pairs of document
 * handle and page index, and has assemble gather them in one target document. Both roads end in
 * finish, which attaches the embedded files and saves. Document operations run as jobs on the PDF
 * worker, and handles stay valid until the road's OpenDocs is destroyed.
 */
#include "page_assembly.h"

#include <algorithm>
#include <exception>

#include "export_pages.h"
#include "free_text.h"
#include "ink_annots.h"
#include "pdf/save_compact.h"

namespace vellumor::notes {

namespace {


// Every document the export opens; all are closed when it ends, whatever the road.
class OpenDocs {
 public:
  explicit OpenDocs(pdf::Worker& worker) : worker_(worker) {}
  ~OpenDocs() {
    if (handles_.empty()) return;
    // A destructor must not let an exception out, least of all while another one is unwinding the
    // export.
    try {
      worker_
          .submit(pdf::Priority::Export,
                  [h = handles_](pdf::Session& s) {
                    for (int x : h) s.close(x);
                  })
          .wait();
    } catch (...) {
    }
  }
  // A copy would hold the same handles and close them a second time.
  OpenDocs(const OpenDocs&) = delete;
  OpenDocs& operator=(const OpenDocs&) = delete;

  // Takes over the bytes and notes the handle for closing. The text in what names the document in
  // the error message.
  Result<int> open(Bytes bytes, const std::string& what) {
    auto r = onPdfWorker(worker_, "open " + what,
                      [](pdf::Session& s, Bytes& b) { return s.openBytes(std::move(b)); }, std::move(bytes))
                 .get();
    if (!r) return propagate(r, what + " could not be opened: ");
    handles_.push_back(*r);
    return *r;
  }

 private:
  pdf::Worker& worker_;
  std::vector<int> handles_;
};

int pageCountOf(pdf::Worker& worker, int handle) {
  return onPdfWorker(worker, "pageCount", [](pdf::Session& s, int& h) { return documentOf(s, h).pageCount(); }, handle)
      .get();
}

// Gives the prepared source as bytes because giveFreeTextFonts works on bytes, not on an open
// document. The compact save is left to finish.
Result<Bytes> saveFull(pdf::Worker& worker, int handle) {
  auto r = onPdfWorker(worker, "save", [](pdf::Session& s, int& h) { return documentOf(s, h).saveToBytes(); }, handle)
               .get();
  if (!r) return propagate(r);
  return std::move(*r);
}

// Attaches the set and saves the whole document, leaving out objects nothing refers to any
// more (replaced appearances, an earlier archive), so the note's PDF does not grow with every save.
Result<Bytes> finish(pdf::Worker& worker, int target, const BuildEmbeds& buildEmbeds) {
  // The names already in the document are read first, so buildEmbeds can choose its set knowing
  // what is there. Attaching must come before the save, or the set would be missing from the
  // bytes.
  auto names = onPdfWorker(worker, "attachmentNames", attachmentNames, target).get();
  auto set = buildEmbeds(names);
  if (!set) return propagate(set);
  if (auto r = attachOn(worker, target, std::move(*set)).get(); !r) return propagate(r);
  auto r = onPdfWorker(worker, "save", [](pdf::Session& s, int& h) { return pdf::saveCompactToBytes(documentOf(s, h)); },
                    target)
               .get();
  if (!r) return propagate(r);
  return std::move(*r);
}

// The two maps use different keys, which part ways once a page is used twice. If page 2 of a
// 5-page source is used again, the second use is written to page 5: its count is found under 2,
// its earlier box under 5.
struct SourceState {
  int handle = 0;                    // the final document
  int pages = 0;                     // its page count
  std::map<int, int> counts;         // by the page index in the source as it was
  std::map<int, EarlierBox> earlier; // by the page index written to
};

struct Use {
  int original = 0;   // the part's index in the source
  int written = 0;    // the page that carries this part's content
};

// Copies a page for every later use of it, so each output page carries only its own part's
// content. Returns the index each use writes to.
std::vector<int> separateRepeats(pdf::Worker& worker, int handle, const std::vector<int>& indices) {
  // With 3 pages and the uses 1, 1, 0, 1 the result is 1, 3, 0, 4: the first use keeps its page
  // and later ones get appended copies. This has to run before anything is drawn, or the copies
  // would carry the first use's marks.
  return onPdfWorker(worker, "separateRepeats",
                  [](pdf::Session& s, std::pair<int, std::vector<int>>& req) {
                    pdf::WorkerDocument& doc = documentOf(s, req.first);
                    std::set<int> seen;
                    std::vector<int> out;
                    const int count = doc.pageCount();
                    for (int index : req.second) {
                      // The insert into seen succeeds just for a first use. An index outside the
                      // document passes through unchanged, and roadB reports it with the name of
                      // the source.
                      if (index < 0 || index >= count || seen.insert(index).second) {
                        out.push_back(index);
                        continue;
                      }
                      const int one[] = {index};
                      if (!doc.importPages(doc, one, -1))
                        throw std::runtime_error("Page " + std::to_string(index + 1) +
                                                 " could not be copied into the export");
                      out.push_back(doc.pageCount() - 1);
                    }
                    return out;
                  },
                  std::make_pair(handle, indices))
      .get();
}

// Opens one source and puts the content of every part that uses it onto its pages. written
// receives one page index per use, in the order of uses.
Result<SourceState> prepareSource(pdf::Worker& worker, OpenDocs& docs, const std::string& source,
                                  const std::vector<const ExportPart*>& uses, std::vector<int>& written,
                                  const ReadNoteFile& read, const PackServices& services) {
  auto bytes = read(source);
  if (!bytes) return propagate(bytes);
  auto handle = docs.open(std::move(*bytes), "The source PDF " + source);
  if (!handle) return propagate(handle);
  SourceState state;
  std::vector<int> indices;
  for (const ExportPart* p : uses) indices.push_back(p->index);
  // Counted before layers, ink and boxes are added, so the numbers describe the source's own
  // annotations.
  state.counts = onPdfWorker(worker, "_annotCountsOn", annotCounts, CountRequest{*handle, indices}).get();
  written = separateRepeats(worker, *handle, indices);

  LayerRequest layers{*handle, {}};
  for (std::size_t i = 0; i < uses.size(); ++i) {
    const ExportPart& p = *uses[i];
    if (p.layer) layers.items.emplace_back(written[i], *p.layer);
    for (const Picture& pic : p.doc.pictures())
      if (auto l = pictureLayer(read, pic)) layers.items.emplace_back(written[i], std::move(*l));
    for (const TextBox& box : p.doc.texts())
      for (ExportLayer& l : formulaLayers(box, services)) layers.items.emplace_back(written[i], std::move(l));
  }
  // The request is moved away here, so the layers must not be used afterwards.
  if (!layers.items.empty()) insertLayersOn(worker, std::move(layers)).get();

  std::vector<SourcePageMarks> ink;
  for (std::size_t i = 0; i < uses.size(); ++i) {
    const Doc& d = uses[i]->doc;
    if (d.strokes().empty() && d.highlights().empty()) continue;
    ink.push_back(SourcePageMarks{written[i], d.strokes().toVector(), d.highlights()});
  }
  if (!ink.empty()) inkAndHighlightsOn(worker, *handle, std::move(ink)).get();

  std::vector<std::pair<int, Doc>> boxPages;
  // Every use is passed on, even one without text boxes, and the call also fills state.earlier.
  for (std::size_t i = 0; i < uses.size(); ++i) boxPages.emplace_back(written[i], uses[i]->doc);
  std::vector<FreeTextAppearance> pending =
      boxesAndMargins(worker, *handle, boxPages, state.earlier, services.formulaDimensions);

  state.handle = *handle;
  // The fonts are added to saved bytes, so the result is opened as a new document and state.handle
  // moves to it. The page indices in written are then applied to that document; the first one
  // stays open until docs closes it.
  if (!pending.empty()) {
    auto saved = saveFull(worker, *handle);
    if (!saved) return propagate(saved);
    auto withFonts = giveFreeTextFonts(worker, std::move(*saved), std::move(pending));
    if (!withFonts) return propagate(withFonts);
    auto reopened = docs.open(std::move(*withFonts), "The source PDF " + source + " with its fonts");
    if (!reopened) return propagate(reopened);
    state.handle = *reopened;
  }
  // Counted after the copies were appended, so their indices pass the range check in roadB.
  state.pages = pageCountOf(worker, state.handle);
  return state;
}

Result<Bytes> roadA(pdf::Worker& worker, const std::vector<ExportPart>& parts, const ReadNoteFile& read,
                    const BuildEmbeds& buildEmbeds, ExportInfo& info, const PackServices& services) {
  // No part stands on a source page, so each maps to -1.
  info.pageMap.assign(parts.size(), -1);
  std::vector<FlowPage> pages;
  pages.reserve(parts.size());
  for (const ExportPart& p : parts) pages.push_back({p.text, p.doc});
  auto bytes = exportPdfPages(pages, read, services);
  if (!bytes) return propagate(bytes);
  OpenDocs docs(worker);
  auto handle = docs.open(std::move(*bytes), "The new pages");
  if (!handle) return propagate(handle);
  return finish(worker, *handle, buildEmbeds);
}

// Works in two passes: the sources are prepared first, so that the walk over the parts can refer
// to finished pages by handle and index.
Result<Bytes> roadB(pdf::Worker& worker, const std::vector<ExportPart>& parts, const ReadNoteFile& read,
                    const BuildEmbeds& buildEmbeds, ExportInfo& info, const PackServices& services) {
  OpenDocs docs(worker);
  // The source step, once per distinct source in order of first appearance.
  std::vector<std::string> order;
  std::map<std::string, std::vector<std::size_t>> partsOf;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (!parts[i].source) continue;
    auto& list = partsOf[*parts[i].source];
    // An empty list marks the first appearance. For the parts A, new, B, A the order is A, B and
    // partsOf[A] holds 0 and 3.
    if (list.empty()) order.push_back(*parts[i].source);
    list.push_back(i);
  }
  std::map<std::string, SourceState> sources;
  std::vector<int> writtenOf(parts.size(), 0);
  for (const std::string& src : order) {
    std::vector<const ExportPart*> uses;
    for (std::size_t i : partsOf[src]) uses.push_back(&parts[i]);
    std::vector<int> written;
    auto state = prepareSource(worker, docs, src, uses, written, read, services);
    if (!state) return propagate(state);
    // The k-th written index belongs to the k-th use, because uses was filled from the same list
    // in the same order.
    for (std::size_t k = 0; k < written.size(); ++k) writtenOf[partsOf[src][k]] = written[k];
    sources.emplace(src, std::move(*state));
  }

  // The walk.
  std::vector<std::pair<int, int>> output;
  std::optional<int> target;
  info.pageMap.clear();
  std::size_t i = 0;
  while (i < parts.size()) {
    if (!parts[i].source) {
      // Neighbouring new parts are rendered in one call. The number of pages this gives may differ
      // from the number of parts, so it is asked for below.
      std::size_t j = i;
      while (j < parts.size() && !parts[j].source) ++j;
      std::vector<FlowPage> run;
      for (std::size_t k = i; k < j; ++k) {
        info.pageMap.push_back(-1);
        run.push_back({parts[k].text, parts[k].doc});
      }
      auto bytes = exportPdfPages(run, read, services);
      if (!bytes) return propagate(bytes);
      auto handle = docs.open(std::move(*bytes), "The new pages");
      if (!handle) return propagate(handle);
      const int n = pageCountOf(worker, *handle);
      for (int p = 0; p < n; ++p) output.emplace_back(*handle, p);
      // The document of the first output page becomes the target; assemble edits it in place and
      // copies the other documents' pages into it.
      if (!target) target = *handle;
      i = j;
      continue;
    }
    const ExportPart& part = parts[i];
    const SourceState& st = sources.at(*part.source);
    if (!target) target = st.handle;
    // The position in the output, counting rendered pages as well: two new parts that fill 3
    // pages, followed by a source page, give the page map -1, -1, 3.
    const int k = static_cast<int>(output.size());
    info.pageMap.push_back(k);
    const int written = writtenOf[i];
    if (auto it = st.earlier.find(written); it != st.earlier.end())
      info.boxes[k] = SavedBoxes{it->second.crop, it->second.media};
    // Looked up by the original index, unlike the box above, since the counts were taken before
    // repeats were copied. Pages without annotations get no entry.
    if (auto it = st.counts.find(part.index); it != st.counts.end() && it->second > 0) info.before[k] = it->second;
    if (part.index < 0 || written < 0 || written >= st.pages)
      return fail(ErrorKind::Format, "The page " + std::to_string(part.index + 1) + " is not in " + *part.source);
    output.emplace_back(st.handle, written);
    ++i;
  }
  auto assembled = onPdfWorker(worker, "_assembleOn", assemble, AssembleRequest{*target, output}).get();
  if (!assembled) return propagate(assembled);
  return finish(worker, *target, buildEmbeds);
}

}  // namespace

// Pages without annotations are stored with a count of 0; roadB is what filters them out.
std::map<int, int> annotCounts(pdf::Session& session, const CountRequest& request) {
  std::map<int, int> out;
  forEachPage(documentOf(session, request.handle), request.indices,
              [&](pdf::Page& page, int index) { out[index] = page.annotCount(); });
  return out;
}

// Turns the target into the requested sequence: unused pages are deleted, first uses are put in
// order, then the rest are copied in. Example: T has 5 pages and the request is T4, T1, X0, T4.
// Deleting leaves 1, 4; the move gives 4, 1; X0 is inserted at place 2 and a copy of T4 at place
// 3.
Result<void> assemble(pdf::Session& session, const AssembleRequest& request) {
  pdf::WorkerDocument& T = documentOf(session, request.target);
  std::vector<int> own;
  for (const auto& [d, s] : request.pages)
    if (d == request.target) own.push_back(s);
  const std::set<int> S(own.begin(), own.end());
  // Goes from the back, so that a deletion does not shift the indices still to be visited.
  for (int index = T.pageCount() - 1; index >= 0; --index)
    if (!S.count(index))
      if (auto r = T.deletePage(index); !r) return propagate(r, "The pages could not be put in order: ");
  // Sorted, this lists the old index of the page now at each place, which is what the binary
  // search below needs to turn old indices into present ones.
  const std::vector<int> kept(S.begin(), S.end());
  std::vector<int> firstUses;
  std::set<int> seen;
  for (int s : own)
    if (seen.insert(s).second) firstUses.push_back(s);
  std::vector<int> positions;
  for (int s : firstUses)
    positions.push_back(static_cast<int>(std::lower_bound(kept.begin(), kept.end(), s) - kept.begin()));
  // Positions 1, 0 as in the example need the move; positions already rising mean the pages stand
  // in order.
  if (!std::is_sorted(positions.begin(), positions.end())) {
    if (!T.movePages(positions, 0)) return fail(ErrorKind::Internal, "The pages could not be put in order");
  }
  // What stands at each place of T: a first-use page of T, or -1 for a copied page.
  std::vector<int> layout = firstUses;
  std::set<int> used;
  for (std::size_t k = 0; k < request.pages.size(); ++k) {
    const auto& [d, s] = request.pages[k];
    // Before step k the places below k are finished and the unused first uses follow in order, so
    // a first use already stands at place k and needs no copy.
    if (d == request.target && !used.count(s)) {
      used.insert(s);
      continue;
    }
    pdf::WorkerDocument* from = d == request.target ? &T : session.document(d);
    int index = s;
    // Earlier insertions may have shifted the page, so its present place is looked up. It is
    // found, because its first use came earlier in the request. The -1 of copied pages keeps them
    // from being taken for it.
    if (d == request.target) index = static_cast<int>(std::find(layout.begin(), layout.end(), s) - layout.begin());
    const int one[] = {index};
    if (!from || !T.importPages(*from, one, static_cast<int>(k)))
      return fail(ErrorKind::Internal, "Page " + std::to_string(s + 1) + " could not be copied into the export");
    // Keeps layout in step with T; without this, later repeats would copy the wrong page.
    layout.insert(layout.begin() + static_cast<std::ptrdiff_t>(k), -1);
  }
  return {};
}

Result<Bytes> exportNote(pdf::Worker& worker, const std::vector<ExportPart>& parts, const ReadNoteFile& read,
                         const BuildEmbeds& buildEmbeds, ExportInfo& info, const PackServices& services) {
  // Exceptions thrown along either road, such as the one for a page that could not be copied,
  // become an Internal error here, so callers deal with a Result alone.
  try {
    // One part with a source is enough for roadB; an empty list goes to roadA.
    const bool anySource = std::any_of(parts.begin(), parts.end(), [](const ExportPart& p) { return p.source; });
    return anySource ? roadB(worker, parts, read, buildEmbeds, info, services)
                     : roadA(worker, parts, read, buildEmbeds, info, services);
  } catch (const std::exception& e) {
    return fail(ErrorKind::Internal, e.what());
  }
}

}  // namespace vellumor::notes
