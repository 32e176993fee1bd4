// Unpacking a note PDF back into its note folder: the embedded "vellumor.zip" is checked and
// extracted, the program's own annotations and embedded files are stripped so the clean source
// PDF remains, the page boxes that packing widened are restored, and attached notes are
// unpacked into ".attachments/".
//
// Every check that can make the result false comes before the first write, so a false result
// leaves the target untouched. Call from the UI side (not the PDF worker): the PDF steps are sent
// to the worker and awaited.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pdf/worker.h"
#include "pdf_bridge.h"
#include "notes/result.h"

namespace vellumor::notes {

// At most this many bytes of content per note, declared and actually inflated alike.
inline constexpr std::uint64_t kArchiveCap = 1073741824;

// A path that is not empty, does not begin with "/", has no "\" or ":", and whose segments are
// all non-empty and neither "." nor "..".
bool safeRelative(std::string_view path);

// File entries of a ZIP archive in archive order (a later entry of a name already seen replaces
// its bytes and keeps its place). Errors (Format): not an archive, an unsafe name, declared
// sizes above `cap`, content that inflates to other than its declared size, damaged data.
// Nothing is inflated before every name and the declared total have passed.
Result<std::vector<std::pair<std::string, std::string>>> readArchive(std::span<const std::uint8_t> zip,
                                                                     std::uint64_t cap = kArchiveCap);

// What "pdf.json" tells unpacking. Errors (Format) for malformed members.
struct PackInfo {
  struct Boxes {
    pdf::Rect media;
    std::optional<pdf::Rect> crop;
  };
  std::map<int, Boxes> boxes;
  std::map<int, int> before;
  struct Attachment {
    std::optional<std::string> folder, file;  // none when not a text
  };
  std::vector<Attachment> attachments;
};
Result<PackInfo> readPackInfo(std::string_view text);

// The worker steps.
struct StripRequest {
  int handle = 0;
  std::map<int, PackInfo::Boxes> boxes;
  std::map<int, int> before;
};
// An embedded note archive's bytes are read up to the content cap plus room for its entries'
// headers; an attached note's PDF up to twice the cap (its own archive and its pages).
inline constexpr std::uint64_t kArchiveBytesCap = kArchiveCap + (64u << 20);
inline constexpr std::uint64_t kAttachedPdfCap = 2 * kArchiveCap;
struct AttachmentRequest {
  int handle = 0;
  std::string name;  // UTF-8
  std::uint64_t limit = kArchiveBytesCap;
};
// `_readOn`: the bytes of the first embedded file of that name; none when there is no such file,
// its data cannot be read or it is larger than the limit (found while reading it).
std::optional<std::vector<std::uint8_t>> readAttachment(pdf::Session& session, const AttachmentRequest& request);
// `_stripOurs`: removes own annotations at indexes >= the page's before-count, restores the
// boxes; true when an annotation of another program is left there.
bool stripOurs(pdf::Session& session, const StripRequest& request);
struct DeleteRequest {
  int handle = 0;
  std::vector<std::string> names;
};
// `_deleteOn`: removes every embedded file with one of the names, from the last index down.
void deleteAttachments(pdf::Session& session, const DeleteRequest& request);

// `unpackNote`: true when the PDF held a note and `target` was written; false when it holds no
// note (including a PDF the library cannot open). Errors: file-system failures while writing
// (Io) and PDF-library failures while stripping or saving; the target may then be partly
// written and is for the caller to discard.
Result<bool> unpackNote(pdf::Worker& worker, const std::filesystem::path& pdf, const std::filesystem::path& target);
// `_unpack`: the same for a document open on the worker. `depth` counts nested attached notes.
Result<bool> unpack(pdf::Worker& worker, int handle, const std::filesystem::path& target, int depth = 0);

}  // namespace vellumor::notes
