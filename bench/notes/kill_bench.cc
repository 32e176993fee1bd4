// Saves killed at random moments: a child process edits a note and saves it through the note
// store and the real packer; the parent kills it with SIGKILL after a random delay, then
// checks that the note PDF is the old or the new one (a whole note PDF every time), that no
// "Kept both versions" copy appeared, and that nothing of ours is left in /tmp. A last save
// without a kill must report "saved". Usage: notes_kill_bench [rounds, default 300].
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "notes/note_pdf.h"
#include "notes/note_store.h"
#include "pdf_bridge.h"
#include "pdf/document.h"
#include "toolkit/text.h"

namespace {

namespace fs = std::filesystem;
using namespace vellumor::notes;
namespace pdf = vellumor::pdf;

int tmpLeftovers() {
  int n = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(fs::temp_directory_path(), ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("vellumor-update-", 0) == 0) ++n;
  }
  return n;
}

// Whether the file is a whole note PDF: it opens and carries the note's archive.
bool wholeNotePdf(const fs::path& file) {
  auto ctx = pdf::Context::create();
  if (!ctx) return false;
  auto doc = pdf::WorkerDocument::open(**ctx, file.string());
  if (!doc || (*doc)->wasRepaired()) return false;
  for (int i = 0; i < (*doc)->attachmentCount(); ++i)
    if (auto name = (*doc)->attachmentName(i); name && *name == u"vellumor.zip") return true;
  return false;
}

// The child: one edit and one save, then a line with the outcome.
[[noreturn]] void child(const fs::path& root, const fs::path& folder, const fs::path& result, int round) {
  pdf::Worker worker;
  PdfNotePacker packer(worker);
  NoteStore store(root, packer);
  auto manifest = Manifest::read(folder);
  if (!manifest) _exit(3);
  auto files = NoteFiles::of(folder, manifest->pages[0]);
  if (!files || !files->saveText("round " + std::to_string(round) + " " + std::string(200, 'x'))) _exit(4);
  auto saved = store.save(folder);
  std::ofstream(result) << (!saved ? "error" : *saved == StoreSave::saved ? "saved" : *saved == StoreSave::keptBoth ? "keptBoth" : "locked");
  _exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("VELLUMOR_FONT_DIR", NOTES_BENCH_FONT_DIR, 0);
  (void)toolkit::loadFontFolder(NOTES_BENCH_FONT_DIR);
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 300;
  char tmpl[] = "/tmp/kill-bench-XXXXXX";
  const fs::path dir = ::mkdtemp(tmpl);
  const fs::path lib = dir / "library", root = dir / "open", note = dir / "note", result = dir / "result";
  fs::create_directories(lib);
  const int tmpBefore = tmpLeftovers();

  fs::path folder;
  {
    // Set up in a scope of its own: no worker thread may live while children are forked.
    pdf::Worker worker;
    Manifest m;
    PageEntry flow = PageEntry::flow();
    m.pages = {flow};
    if (!m.write(note)) return 2;
    (void)NoteFiles::of(note, flow)->saveText("first words");
    if (auto w = writeNotePdf(worker, note, lib / "note.pdf"); !w) {
      std::fprintf(stderr, "could not write the note PDF: %s\n", w.error().message.c_str());
      return 2;
    }
    PdfNotePacker packer(worker);
    NoteStore store(root, packer);
    auto opened = store.open(lib / "note.pdf");
    if (!opened || !*opened) {
      std::fprintf(stderr, "could not open the note PDF: %s\n", opened ? "not a note" : opened.error().message.c_str());
      return 2;
    }
    folder = **opened;
  }

  // How long one save takes, so the kills fall anywhere inside one.
  auto start = std::chrono::steady_clock::now();
  if (pid_t pid = fork(); pid == 0) child(root, folder, result, 0);
  else waitpid(pid, nullptr, 0);
  const auto saveMicros = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();

  std::mt19937 rng(20261231);
  int torn = 0, keptBoth = 0, completed = 0, killed = 0;
  for (int r = 1; r <= rounds; ++r) {
    fs::remove(result);
    const pid_t pid = fork();
    if (pid == 0) child(root, folder, result, r);
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<long>(0, saveMicros * 11 / 10)(rng)));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) ++killed;
    std::ifstream in(result);
    std::string outcome;
    in >> outcome;
    if (!outcome.empty()) ++completed;
    if (outcome == "keptBoth") ++keptBoth;
    if (!wholeNotePdf(lib / "note.pdf")) ++torn;
  }
  // A save that runs to its end after all of that.
  fs::remove(result);
  if (pid_t pid = fork(); pid == 0) child(root, folder, result, rounds + 1);
  else waitpid(pid, nullptr, 0);
  std::string last;
  std::ifstream(result) >> last;
  {
    // The start-up sweep clears twins a kill left beside the PDF.
    pdf::Worker worker;
    PdfNotePacker packer(worker);
    NoteStore(root, packer).sweep();
  }
  int copies = 0, twins = 0;
  for (const auto& e : fs::directory_iterator(lib)) {
    const std::string name = e.path().filename().string();
    if (name != "note.pdf" && name.find(".pdf") != std::string::npos && name.find(".tmp") == std::string::npos) ++copies;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) ++twins;
  }
  const int tmpAfter = tmpLeftovers();
  std::printf("rounds %d (killed %d, finished before the kill %d), one save %lld us\n", rounds, killed, completed,
              static_cast<long long>(saveMicros));
  std::printf("torn or unreadable note PDFs: %d\nfalse \"Kept both versions\": %d (copies beside the note: %d)\n", torn,
              keptBoth, copies);
  std::printf("twins left after the sweep: %d\nour files left in /tmp: %d\nlast save: %s\n", twins, tmpAfter - tmpBefore,
              last.c_str());
  const bool ok = torn == 0 && keptBoth == 0 && copies == 0 && twins == 0 && tmpAfter == tmpBefore && last == "saved";
  std::printf("%s\n", ok ? "PASS" : "FAIL");
  fs::remove_all(dir);
  return ok ? 0 : 1;
}
