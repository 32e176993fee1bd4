/*
 * Turns a note folder into a PDF that carries the note's own files, and answers questions about
 * PDFs before they are taken in. pack reads the manifest, builds page parts and the embedded file
 * list from one snapshot, packs attached notes by recursion, and hands the result to exportNote.
 * Writers finish the bytes in memory before the target is replaced. PDF documents are opened in
 * steps queued on the worker, and the caller blocks until its step is done.
 */
#include "note_pdf.h"

#include <limits>
#include <string_view>

#include "detail/file_io.h"
#include "base/swap_file.h"
#include "base/utf.h"
#include "note_container.h"
#include "take_over.h"
#include "unpack.h"

namespace vellumor::notes {
namespace fs = std::filesystem;

namespace {

// Attached notes can carry attached notes; a folder tree this deep is not a note any more.
constexpr int kMaxAttachDepth = 16;

Result<ExportPart> flowPart(const NoteSnapshot& note, const PageEntry& entry) {
  ExportPart part;
  auto text = note.text(entry);
  if (!text) return propagate(text);
  auto doc = note.doc(entry);
  if (!doc) return propagate(doc);
  part.text = std::move(*text);
  part.doc = **doc;
  return part;
}

// Parts follow manifest order, with a side page directly after its page: three pages where the
// second has a side give four parts. Only a page's direct side becomes a part, not a side of that
// side.
Result<std::vector<ExportPart>> partsOf(const NoteSnapshot& note) {
  const fs::path& folder = note.folder();
  std::vector<ExportPart> parts;
  for (const PageEntry& e : note.manifest().pages) {
    if (e.kind == PageKind::canvas) {
      auto text = note.canvasText(e);
      if (!text) return propagate(text);
      // A canvas contributes its text only; the part's doc stays at its default.
      ExportPart part;
      part.text = std::move(*text);
      parts.push_back(std::move(part));
    } else if (e.kind == PageKind::pdf) {
      if (!e.src || !e.index)
        return fail(ErrorKind::Format, "The PDF page " + e.id + " does not say which PDF page it shows");
      // The index is 64 bits wide in the manifest and is narrowed to int below, so the range check
      // must come before the cast.
      if (*e.index < 0 || *e.index > std::numeric_limits<int>::max())
        return fail(ErrorKind::Format, "The PDF page " + e.id + " names page " + std::to_string(*e.index));
      ExportPart part;
      // Ink is optional here: a PDF page without it exports with a default doc.
      if (e.ink) {
        auto doc = note.doc(e);
        if (!doc) return propagate(doc);
        part.doc = **doc;
      }
      part.source = *e.src;
      part.index = static_cast<int>(*e.index);
      // Needs part.doc, so it has to come after the ink has been loaded.
      part.layer = layerForExport(folder, e, part.doc);
      parts.push_back(std::move(part));
    } else {
      auto part = flowPart(note, e);
      if (!part) return propagate(part);
      parts.push_back(std::move(*part));
    }
    if (e.side) {
      auto part = flowPart(note, *e.side);
      if (!part) return propagate(part);
      parts.push_back(std::move(*part));
    }
  }
  return parts;
}

// Declared ahead because pack and attached call each other.
Result<Bytes> pack(pdf::Worker& worker, const fs::path& folder, int depth, const PackServices& services);

Result<std::vector<AttachedNote>> attached(pdf::Worker& worker, const fs::path& folder, int depth,
                                           const PackServices& services) {
  std::vector<AttachedNote> out;
  // The limit gives an empty list, not an error: a note at depth 16 is still packed, just without
  // its own attachments.
  if (depth >= kMaxAttachDepth) return out;
  for (const PdfAttachment& a : readPdfAttachments(folder)) {
    auto pdf = pack(worker, a.dir, depth + 1, services);
    // One attached note that cannot be packed fails the whole outer note instead of being left out
    // silently.
    if (!pdf) return propagate(pdf);
    std::string name = a.dir.filename().string();
    // filename() may keep a backslash where it is not a path separator, so the name is cut once
    // more: "a\b" becomes "b".
    if (auto cut = name.find_last_of("/\\"); cut != std::string::npos) name = name.substr(cut + 1);
    out.push_back({std::move(name), a.title, std::move(*pdf)});
  }
  return out;
}

// Everything one packing keeps lives in this call and in its worker steps' arguments; nothing
// is shared with another packing, so packings of different notes may run at once.
Result<Bytes> pack(pdf::Worker& worker, const fs::path& folder, int depth, const PackServices& services) {
  crumb("pack " + folder.filename().string());
  auto manifest = Manifest::read(folder);
  if (!manifest) return propagate(manifest);
  // Each page file is read and parsed once for the pages, the archive's list and the summary.
  const NoteSnapshot note(folder, *manifest, services.canvasOutline, services.sheet && services.sheet());
  auto parts = partsOf(note);
  if (!parts) return propagate(parts);
  auto listed = filesOf(note);
  if (!listed) return propagate(listed);
  // Two readers: this one is made from the folder and goes to exportNote, while readOnce comes
  // from the snapshot and fills the file list.
  const ReadNoteFile read = noteFileReader(folder);
  const ReadNoteFile readOnce = note.reader();
  FileMap files;
  for (const std::string& path : *listed) {
    auto bytes = readOnce(path);
    if (!bytes) return propagate(bytes);
    files.emplace_back(path, std::move(*bytes));
  }
  // Runs once the list is full and before buildEmbeds gets it, so the embeds are built from files
  // as this step leaves them.
  if (auto r = bakeCuts(folder, *manifest, files); !r) return propagate(r);
  auto summary = wordsOf(note);
  if (!summary) return propagate(summary);
  // Attached notes are packed completely, one after another, before the export of this note
  // starts.
  auto notes = attached(worker, folder, depth, services);
  if (!notes) return propagate(notes);
  ExportInfo info;
  const Manifest& m = *manifest;
  // Captures this call's locals by reference, so the callback is valid only until pack returns and
  // must not be stored beyond that. It is a callback because the embeds depend on targetNames,
  // which exportNote's side supplies.
  BuildEmbeds build = [&](const std::set<std::string>& targetNames) {
    return buildEmbeds(m, files, *summary, *notes, info, targetNames);
  };
  return exportNote(worker, *parts, read, build, info, services);
}

}  // namespace

Result<std::vector<ExportPart>> exportPartsOf(const fs::path& folder, const Manifest& manifest,
                                              const PackServices& services) {
  // Uses the caller's manifest instead of reading the one on disk. An unset sheet callback counts
  // as false.
  return partsOf(NoteSnapshot(folder, manifest, services.canvasOutline, services.sheet && services.sheet()));
}

Result<std::vector<AttachedNote>> attachedNotes(pdf::Worker& worker, const fs::path& folder,
                                                const PackServices& services) {
  // Starts at depth 0, so the notes directly attached to this folder are packed at depth 1.
  return attached(worker, folder, 0, services);
}

Result<Bytes> packNote(pdf::Worker& worker, const fs::path& folder, const PackServices& services) {
  return pack(worker, folder, 0, services);
}

Result<void> writeNotePdf(pdf::Worker& worker, const fs::path& folder, const fs::path& target,
                          const PackServices& services) {
  auto bytes = packNote(worker, folder, services);
  // Returning here leaves the target untouched when packing fails.
  if (!bytes) return propagate(bytes);
  // The size is passed explicitly because PDF data can contain zero bytes, which would end a C
  // string early.
  return base::SwapFile::write(target, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

// unpack and adopt can be replaced by the caller; an empty one gets the namespace's own function,
// so the methods below call them without a check.
PdfNotePacker::PdfNotePacker(pdf::Worker& worker, PackServices services, Unpack unpack, Adopt adopt)
    : worker_(worker), services_(std::move(services)), unpack_(std::move(unpack)), adopt_(std::move(adopt)) {
  if (!unpack_) unpack_ = [](pdf::Worker& w, const fs::path& pdf, const fs::path& folder) {
    return notes::unpackNote(w, pdf, folder);
  };
  if (!adopt_) adopt_ = [](pdf::Worker& w, const fs::path& folder, const Manifest& manifest) {
    return notes::adoptNoteAnnotations(w, folder, manifest);
  };
}

Result<bool> PdfNotePacker::unpackNote(const fs::path& pdf, const fs::path& folder) {
  return unpack_(worker_, pdf, folder);
}

Result<void> PdfNotePacker::writeNotePdf(const fs::path& folder, const fs::path& target) {
  return notes::writeNotePdf(worker_, folder, target, services_);
}

// beforeSwap sees the finished bytes while the target still has its old content. Its error is
// returned unchanged and cancels the write.
Result<void> PdfNotePacker::writeNotePdf(const fs::path& folder, const fs::path& target, const BeforeSwap& beforeSwap) {
  auto bytes = packNote(worker_, folder, services_);
  if (!bytes) return propagate(bytes);
  if (beforeSwap) {
    if (auto r = beforeSwap(*bytes); !r) return r;
  }
  return base::SwapFile::write(target, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

Result<bool> PdfNotePacker::holdsNote(const fs::path& pdf) {
  auto r = onPdfWorker(worker_, "holdsNote",
                    [](pdf::Session& s, std::string& path) -> pdf::Result<bool> {
                      auto h = s.open(path);
                      if (!h) return pdf::propagate(h);
                      const auto names = attachmentNames(s, *h);
                      // The names are already held in a local, so the document can be closed
                      // before they are searched.
                      s.close(*h);
                      return names.count("vellumor.zip") > 0;
                    },
                    pdf.string())
               .get();
  if (!r) {
    // A locked or unreadable file must not pass for a PDF without a note, so these two kinds reach
    // the caller as errors.
    if (r.error().kind == pdf::ErrorKind::Password || r.error().kind == pdf::ErrorKind::Io) return propagate(r);
    return false;  // not readable as a PDF: adopting fails on its own
  }
  return *r;
}

Result<int> PdfNotePacker::pageCount(const fs::path& pdf) {
  auto r = onPdfWorker(worker_, "pageCount",
                    [](pdf::Session& s, std::string& path) -> pdf::Result<int> {
                      auto h = s.open(path);
                      if (!h) return pdf::propagate(h);
                      pdf::WorkerDocument& doc = documentOf(s, *h);
                      const int n = doc.pageCount();
                      // A trial save now, so a PDF that could never keep a note says so before
                      // anyone writes into it.
                      auto writable = doc.checkWritable();
                      // Closed before the trial save's result is looked at, so the document is
                      // closed on both outcomes.
                      s.close(*h);
                      if (!writable)
                        return pdf::fail(pdf::ErrorKind::Unsupported,
                                         "This PDF is damaged in a way that no notes can be saved into it.");
                      return n;
                    },
                    pdf.string())
               .get();
  if (!r) {
    const auto kind = r.error().kind;
    // These three kinds keep their meaning for the caller, the failed trial save among them as
    // Unsupported; other kinds become Format with the message unchanged.
    const bool keep = kind == ErrorKind::Io || kind == ErrorKind::Unsupported || kind == ErrorKind::Password;
    return fail(keep ? kind : ErrorKind::Format, r.error().message);
  }
  return *r;
}

Result<void> PdfNotePacker::adoptNoteAnnotations(const fs::path& folder, const Manifest& manifest) {
  return adopt_(worker_, folder, manifest);
}

// Gives the page count and the text of the first page. The path is captured by value as a string,
// so the queued step does not depend on the caller's file argument.
Result<std::pair<int, std::string>> pdfFacts(pdf::Worker& worker, const fs::path& file) {
  return worker
      .submit(pdf::Priority::Visible,
              [path = file.string()](pdf::Session& s) -> Result<std::pair<int, std::string>> {
                auto h = s.open(path);
                if (!h) {
                  const auto kind = h.error().kind;
                  // Narrower than in pageCount: an Unsupported error from opening becomes Format
                  // here, and only the trial save below reports Unsupported.
                  const bool keep = kind == ErrorKind::Io || kind == ErrorKind::Password;
                  return fail(keep ? kind : ErrorKind::Format, h.error().message);
                }
                pdf::WorkerDocument* d = s.document(*h);
                const int pages = d ? d->pageCount() : 0;
                std::string text;
                if (pages > 0) {
                  // The text is optional: if the first page does not load or yields no text, it
                  // stays empty and the call still succeeds. The page object goes out of scope
                  // here, before the document is closed.
                  if (auto page = d->loadPage(0)) {
                    if (auto t = (*page)->text()) text = base::toUtf8(t->text);
                  }
                }
                // The same trial save as for adopting: a PDF that could never keep a note says
                // so before it is filed.
                const bool writable = !d || bool(d->checkWritable());
                s.close(*h);
                if (!writable)
                  return fail(ErrorKind::Unsupported,
                              "This PDF is damaged in a way that no notes can be saved into it.");
                return std::make_pair(pages, text);
              })
      .get();
}

}  // namespace vellumor::notes
