// The note sessions of the home screen: opening notes (PDF notes through the note store),
// the editor routes, their close-out and write-back, the idle save, PDFs handed over from
// outside, filing inbox notes and converting folder notes into PDF notes.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "home_core.h"

namespace vellumor::library {

class HomeNavigation;
class HomeTabs;

class NoteSessions {
 public:
  static constexpr std::chrono::milliseconds kCloseWait{5000};
  static constexpr std::chrono::milliseconds kIdleSaveEvery{30000};
  static constexpr std::chrono::milliseconds kOpenPoll{60};
  static constexpr int kOpenPolls = 100;

  NoteSessions(HomeCore& core, HomeNavigation& nav, HomeTabs& tabs) : core_(core), nav_(nav), tabs_(tabs) {}

  bool noteOpen() const { return noteOpen_; }
  const std::optional<std::string>& openNote() const { return openNote_; }
  int openCount() const { return openCount_; }
  const std::vector<int>& noteRoutes() const { return routes_; }
  // A PDF handed over before the library was read; taken once.
  std::optional<fs::path> takeExternal();

  void openExternal(const fs::path& pdf);
  Result<std::pair<fs::path, std::string>> pdfNote(const fs::path& pdf, const fs::path& folder);
  // Any thread: a note made from a copy of `pdf` in `folder`, and the first page's text.
  static Result<std::pair<fs::path, std::string>> makePdfNote(const Library& library, const PdfFacts& pdfFacts,
                                                              notes::NotePacker* packer, const fs::path& pdf,
                                                              const fs::path& folder);
  bool open(const fs::path& target, const OpenNoteOptions& options = {});
  void routeClosed(int openId);
  void lastSaved(int openId);
  void settle(int openId);
  void toHome();
  std::optional<std::string> chooseFiling(const fs::path& inboxNote);
  // Converts every folder note outside the inbox on the file queue; the answers are taken in
  // on the UI thread. Opening a note while it is being converted waits for the conversion.
  void convertAll();
  // How a note stands with the editors: an editor has it open, or its editor closed and its last
  // save or close-out (which may rename it) is still to come.
  enum class Held { no, open, closing };
  Held held(const fs::path& target) const;
  // Whether the item (a note, or a folder holding one) has a closing note or a conversion still
  // to come: deleting or moving it now would move it away under that note's last writes.
  bool settling(const fs::path& item) const;
  // What a note whose close-out ended became (renamed after its title, then converted); else
  // the note itself.
  fs::path afterClose(const fs::path& target) const;
  // Whether the folder note is being converted now (any thread may ask).
  bool converting(const fs::path& folderNote) const;
  // What a converted folder note became: its PDF; else the note itself.
  fs::path afterConversion(const fs::path& note) const;

 private:
  struct Open {
    int id = 0;
    fs::path target;  // the PDF or the note folder
    fs::path folder;  // the working folder of a PDF note, else the note folder
    bool isPdf = false;
    bool routeGone = false;
    bool lastSaveSeen = false;
    bool closedOut = false;
  };

  void scheduleIdleSave(int openId);
  void closeOut(int openId, bool lastSaveSeen);
  void pdfCloseOut(const Open& open);
  bool openFolder(const fs::path& target, const fs::path& folder, bool isPdf, const OpenNoteOptions& o);
  // What writing a PDF note back did on the file queue, told to the user on the UI thread.
  struct WriteBack {
    notes::StoreSave saved{};
    fs::path before;  // the PDF as it was named
    fs::path pdf;     // the PDF after it followed the note's title
    std::optional<CardFacts> facts;
  };
  // Any thread: saves the working folder into its PDF, then renames the PDF after the title.
  static Result<WriteBack> writeBackFiles(const Library& library, notes::NoteStore& store, const fs::path& folder,
                                          const fs::path& pdf);
  void tellWriteBack(WriteBack w);
  // A save of a PDF note while it is open (idle, the editor's own, at exit) and the note's card
  // facts after it: made on the file queue, handed to `noteCard` on the UI thread.
  struct PdfSaved {
    Result<notes::StoreSave> saved = notes::StoreSave::saved;
    std::optional<fs::path> pdf;
    std::optional<CardFacts> facts;
  };
  static PdfSaved withCardFacts(const Library& library, const notes::NoteStore& store, const fs::path& folder,
                                Result<notes::StoreSave> saved);
  // The card entry follows the PDF written, so the next start does not take the PDF's new size
  // and time for a stale entry (and show a page picture instead of the card text). The entry's
  // queued write, or none when there is nothing to note.
  std::optional<Saved> noteCard(const PdfSaved& s);
  void folderCloseOut(const Open& open, bool lastSaveSeen);
  void waitThenOpen(fs::path note, int polls);

  // What the UI thread and a conversion on the file queue share: the folder note the editor
  // has (never converted) and the one being converted (not opened until it is done).
  struct ConvertGuard {
    std::mutex mutex;
    std::optional<fs::path> open;
    std::optional<fs::path> busy;
    std::map<fs::path, fs::path> became;  // folder note -> its PDF
  };
  struct Converted {
    fs::path folder;
    std::string rel;
    Result<CardFacts> facts = fail(ErrorKind::Internal, "not read");
    Result<std::optional<fs::path>> pdf = std::optional<fs::path>();
  };
  // Any thread: converts the notes that are folder notes still and not open.
  static std::vector<Converted> convertNotes(const Library& library, notes::NotePacker& packer,
                                             ConvertGuard& guard, const std::vector<fs::path>& notes);
  // Converts the notes on the file queue (all folder notes outside the inbox without `notes`);
  // `then` runs on the UI thread once the answer is taken in. False when nothing was queued.
  bool convertLater(std::optional<std::vector<fs::path>> notes, std::function<void()> then = {});
  void setOpenFolder(std::optional<fs::path> folder);

  HomeCore& core_;
  HomeNavigation& nav_;
  HomeTabs& tabs_;
  bool noteOpen_ = false;
  std::optional<std::string> openNote_;
  int openCount_ = 0;
  std::optional<fs::path> openFolderNote_;
  std::shared_ptr<ConvertGuard> guard_ = std::make_shared<ConvertGuard>();
  std::optional<fs::path> pendingExternal_;
  std::vector<int> routes_;
  std::map<int, std::unique_ptr<Open>> opens_;
  // Notes whose close-out (and the conversion it starts) runs on the file queue, and what the
  // ended ones were renamed to.
  std::set<fs::path> closingOut_;
  std::map<fs::path, fs::path> closedAs_;
};

}  // namespace vellumor::library
