// Packing a note folder into its PDF: the note's pages (source PDF pages carrying the note's
// content as annotations, new pages for the rest) plus embedded files that restore the folder.
//
// Blocking: runs on the calling thread (the app's file queue) and waits for the PDF worker and
// the archive thread. The toolkit lays text out on any thread (one font map per thread). What
// a packing needs from outside comes in as PackServices; a packing shares no state with
// another, so two notes may be packed at once from two threads.
#pragma once

#include <filesystem>
#include <functional>
#include <vector>

#include "note_container.h"
#include "note_files.h"
#include "note_store.h"
#include "pack_services.h"
#include "page_assembly.h"
#include "result.h"

namespace vellumor::notes {

// One part per page, plus one for each side page right after its page.
Result<std::vector<ExportPart>> exportPartsOf(const std::filesystem::path& folder, const Manifest& manifest,
                                              const PackServices& services = {});

// `_attachedNotes`: each attached note packed by these same rules, in folder order.
Result<std::vector<AttachedNote>> attachedNotes(pdf::Worker& worker, const std::filesystem::path& folder,
                                                const PackServices& services = {});

// The bytes of the note's PDF.
Result<Bytes> packNote(pdf::Worker& worker, const std::filesystem::path& folder, const PackServices& services = {});

// Packs `folder` and replaces `target` through target + ".tmp" (flushed, then renamed); the
// target is untouched when anything fails. Errors writing or renaming are ErrorKind::Io.
Result<void> writeNotePdf(pdf::Worker& worker, const std::filesystem::path& folder,
                          const std::filesystem::path& target, const PackServices& services = {});

// The note store's PDF side on the real PDF layer, packing with `services`. Unpacking and taking
// over annotations may be replaced (tests); by default they are the package's own.
class PdfNotePacker : public NotePacker {
 public:
  using Unpack = std::function<Result<bool>(pdf::Worker&, const std::filesystem::path& pdf,
                                            const std::filesystem::path& folder)>;
  using Adopt = std::function<Result<void>(pdf::Worker&, const std::filesystem::path& folder,
                                           const Manifest& manifest)>;

  // `worker` must outlive the packer.
  PdfNotePacker(pdf::Worker& worker, PackServices services = {}, Unpack unpack = {}, Adopt adopt = {});

  Result<bool> unpackNote(const std::filesystem::path& pdf, const std::filesystem::path& folder) override;
  Result<void> writeNotePdf(const std::filesystem::path& folder, const std::filesystem::path& target) override;
  Result<void> writeNotePdf(const std::filesystem::path& folder, const std::filesystem::path& target,
                            const BeforeSwap& beforeSwap) override;
  Result<bool> holdsNote(const std::filesystem::path& pdf) override;
  Result<int> pageCount(const std::filesystem::path& pdf) override;
  Result<void> adoptNoteAnnotations(const std::filesystem::path& folder, const Manifest& manifest) override;

 private:
  pdf::Worker& worker_;
  PackServices services_;
  Unpack unpack_;
  Adopt adopt_;
};

// Page count and first-page text of a PDF (text empty when it has none), read on the worker.
// Blocking: waits for the worker.
Result<std::pair<int, std::string>> pdfFacts(pdf::Worker& worker, const std::filesystem::path& pdf);

}  // namespace vellumor::notes
