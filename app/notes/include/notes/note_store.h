// The store of working folders for notes kept as PDF files.
//
// Each note PDF gets one working folder under the root, named by a hash of the PDF's
// absolute path, with a record (.store.json) of the PDF's size and modification time at the
// last synchronisation. The record alone decides whether the folder can be reused, whether
// it holds unsaved work, and when it may be swept away.
//
// Operations block on file I/O and on the PDF side; saves of one working folder are
// serialised by the store, everything else is the caller's to order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "note_files.h"
#include "result.h"

namespace vellumor::notes {

enum class StoreSave { saved, keptBoth, locked };

// What the store needs of the PDF side. The real implementation lives with the PDF bridge;
// tests pass a fake.
class NotePacker {
 public:
  virtual ~NotePacker() = default;
  // true: the PDF held a packed note and `folder` (which does not exist yet) was written.
  // false: the PDF holds no note.
  virtual Result<bool> unpackNote(const std::filesystem::path& pdf,
                                  const std::filesystem::path& folder) = 0;
  // Packs `folder` into `target` through the target's .tmp twin. ErrorKind::Io means the
  // target could not be written (the store reports it as locked).
  virtual Result<void> writeNotePdf(const std::filesystem::path& folder,
                                    const std::filesystem::path& target) = 0;
  // As above, calling `beforeSwap` with the finished bytes before they replace the target (an
  // error from it cancels the write). The default packs without telling.
  using BeforeSwap = std::function<Result<void>(std::span<const std::uint8_t> bytes)>;
  virtual Result<void> writeNotePdf(const std::filesystem::path& folder, const std::filesystem::path& target,
                                    const BeforeSwap& beforeSwap) {
    (void)beforeSwap;
    return writeNotePdf(folder, target);
  }
  // Whether the PDF carries a packed note (readable or not): such a PDF is never adopted as a
  // plain one, whose first save would overwrite the note.
  virtual Result<bool> holdsNote(const std::filesystem::path& pdf) {
    (void)pdf;
    return false;
  }
  // Opens the PDF, counts its pages and closes it.
  virtual Result<int> pageCount(const std::filesystem::path& pdf) = 0;
  // Moves other programs' annotations of the manifest's PDF pages into the note.
  virtual Result<void> adoptNoteAnnotations(const std::filesystem::path& folder,
                                            const Manifest& manifest) = 0;
};

struct StoreRecord {
  std::string pdf;
  std::int64_t size = 0;
  // Microseconds since 1970-01-01 UTC.
  std::int64_t modified = 0;
  std::int64_t saved = 0;
  // A write under way: the file about to replace `pendingPdf` (SHA-256, hex) and the stamp it
  // will be saved under. A crash after the swap leaves a PDF whose hash matches: it is ours.
  std::string pendingPdf;
  std::string pendingHash;
  std::int64_t pendingSaved = 0;
  friend bool operator==(const StoreRecord&, const StoreRecord&) = default;
};

class NoteStore {
 public:
  // Microseconds since 1970-01-01 UTC.
  using Clock = std::function<std::int64_t()>;
  using HostName = std::function<std::string()>;

  static constexpr std::int64_t kIdleMicros = 120LL * 1000000;
  static constexpr std::int64_t kSweepAgeMicros = 14LL * 24 * 3600 * 1000000;
  // File times come from the kernel's coarse clock, which can lag the clock the record's
  // stamps are read from by a few milliseconds: an edit made just after a stamp may carry an
  // earlier time. Times within this slack before a stamp count as changes (a needless save at
  // worst, never a skipped one); the stamp written after unpacking is set this far ahead.
  static constexpr std::int64_t kClockSlackMicros = 20000;

  // `packer` must outlive the store. Empty clock / host name: the system's.
  NoteStore(std::filesystem::path root, NotePacker& packer, Clock clock = {},
            HostName hostName = {});

  const std::filesystem::path& root() const { return root_; }

  // root + "/" + the first 16 hex digits of SHA-256 of the PDF's absolute path.
  std::filesystem::path folderFor(const std::filesystem::path& pdf) const;

  // The working folder, reused when the record matches the PDF, else unpacked afresh (unsaved
  // work of the old folder goes to a keep-both copy first). None: the PDF holds no note.
  Result<std::optional<std::filesystem::path>> open(const std::filesystem::path& pdf);
  // A new note made from a plain PDF. None when the PDF cannot be made a note; an error
  // (Format) for a note PDF whose note could not be unpacked: its file is left untouched.
  Result<std::optional<std::filesystem::path>> adopt(const std::filesystem::path& pdf);
  Result<StoreSave> save(const std::filesystem::path& folder);
  // None when nothing changed since the last save or the newest change is under 120 s old.
  Result<std::optional<StoreSave>> saveIfIdle(const std::filesystem::path& folder);
  // Follows a rename or move of a note PDF (two different paths).
  Result<void> moved(const std::filesystem::path& oldPdf, const std::filesystem::path& newPdf);
  std::optional<std::filesystem::path> pdfOf(const std::filesystem::path& folder) const;
  // Removes stale twins and folders synchronised over 14 days ago without unsaved work. A
  // folder that fails is skipped.
  void sweep();

  // The folder's .store.json; none when missing or malformed.
  static std::optional<StoreRecord> recordOf(const std::filesystem::path& folder);

 private:
  Result<std::filesystem::path> keepBoth(const std::filesystem::path& folder,
                                         const std::filesystem::path& pdf);
  Result<void> writeRecord(const std::filesystem::path& folder, const std::filesystem::path& pdf,
                           std::int64_t time);
  // Packs the folder into `target`, recording the bytes' hash in the record before they go in.
  Result<void> writeTracked(const std::filesystem::path& folder, const StoreRecord& rec,
                            const std::filesystem::path& target, std::int64_t stamp);
  std::shared_ptr<std::mutex> saveLock(const std::filesystem::path& folder);

  std::filesystem::path root_;
  NotePacker& packer_;
  Clock clock_;
  HostName hostName_;
  std::mutex locksGuard_;
  std::map<std::string, std::shared_ptr<std::mutex>> saveLocks_;
};

}  // namespace vellumor::notes
