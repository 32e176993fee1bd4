/*
 * Measures the library's disk work: listing a large folder, an inbox search that finds nothing,
 * hashing a big file and the steps of a start. Each benchmark builds its tree in a temporary
 * directory before the timed loop, mostly through fillFolder, and then runs the real library
 * classes on it. Card facts reach a scan through the library's lookup, which has to be set before
 * the scan. The temporary directory is declared first in each benchmark, so it is removed after
 * the objects that work on paths inside it.
 */
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "library/device_state.h"
#include "library/inbox.h"
#include "library/library.h"
#include "library/note_cards.h"
#include "library/spaces.h"

namespace {

namespace fs = std::filesystem;
using namespace vellumor::library;

// Owns a new directory and deletes the whole tree when it goes out of scope. Do not copy it: the
// copy's destructor would delete the same tree.
struct TempDir {
  fs::path path;
  TempDir() {
    // mkdtemp replaces the six X characters in place, so the template must be a writable string
    // and not a literal.
    std::string tmpl = (fs::temp_directory_path() / "library-bench-XXXXXX").string();
    path = ::mkdtemp(tmpl.data());
  }
  ~TempDir() { fs::remove_all(path); }
};

// Creates missing parent folders first, because opening an ofstream does not. The stream is a
// temporary that closes at the end of its statement, so the file is complete on return.
void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// The page names note.md and note.ink.json, the files fillFolder puts beside the manifest; keep
// the names in step.
const char* kManifest =
    R"({"v":2,"title":"Note","pages":[{"id":"p1","kind":"flow","md":"note.md","ink":"note.ink.json"}]})";

// Numbering starts at 0 in each call, so a second call on the same folder would overwrite files
// instead of adding notes. Callers that need more notes pass a separate folder each time.
void fillFolder(const fs::path& dir, int pdfs, int folderNotes) {
  // The PDFs are not PDFs at all: a scan that opened one would fail loudly.
  for (int i = 0; i < pdfs; ++i) write(dir / ("Paper " + std::to_string(i) + ".pdf"), "not a pdf");
  for (int i = 0; i < folderNotes; ++i) {
    const fs::path n = dir / ("Note " + std::to_string(i));
    write(n / "vellumor.json", kManifest);
    write(n / "note.md", "# Heading\n<!-- ink: note.ink.json -->\nSome text of the note\n");
    write(n / "note.ink.json", R"({"strokes":[],"texts":[]})");
  }
}

// One folder of 500 PDF notes (with card facts from the cache) and 200 folder notes.
void BM_Scan500Pdf200Folders(benchmark::State& state) {
  TempDir dir;
  fillFolder(dir.path, 500, 200);
  // These empty folders sit beside the notes but are not notes, so the expected count below stays
  // 500 + 200 = 700.
  for (int i = 0; i < 20; ++i) fs::create_directories(dir.path / ("Subject " + std::to_string(i)));
  // Declared before the library and so destroyed after it, which keeps the cards alive for as long
  // as the library holds a lookup made from them.
  NoteCards cards(dir.path / ".state/cards.json");
  Library lib(dir.path);
  // The step of 2 gives facts to 250 of the 500 PDFs, so the scan meets both known and unknown
  // cards.
  for (int i = 0; i < 500; i += 2)
    cards.note(dir.path / ("Paper " + std::to_string(i) + ".pdf"), CardFacts{3, "Snippet"});
  cards.flush();
  lib.lookup = cards.asLookup();
  for (auto _ : state) {
    auto listing = lib.scan(dir.path);
    if (!listing || listing->notes.size() != 700) state.SkipWithError("scan failed");
    benchmark::DoNotOptimize(listing);
  }
}
BENCHMARK(BM_Scan500Pdf200Folders)->Unit(benchmark::kMillisecond);

// 10,000 entries in the library, 2,000 of them inbox notes with records, and no match:
// the walk reads every opened.json.
void BM_InboxFind10k(benchmark::State& state) {
  TempDir dir;
  Library lib(dir.path);
  Inbox inbox(lib);
  for (int i = 0; i < 2000; ++i) {
    const fs::path n = dir.path / "Unsorted" / ("Opened " + std::to_string(i));
    write(n / "vellumor.json", kManifest);
    // 63 letters and one digit make a 64-character hash, as long as the one searched for. None of
    // the records can equal 64 times 'f', so no early match shortens the walk.
    write(n / "opened.json", R"({"hash":")" + std::string(63, 'a') + std::to_string(i % 10) +
                                 R"(","name":"x.pdf","text":"","stamp":"s"})");
  }
  // Adds 20 * 200 = 4,000 PDFs and 20 * 50 = 1,000 folder notes that have no opened.json.
  for (int s = 0; s < 20; ++s) fillFolder(dir.path / ("Subject " + std::to_string(s)), 200, 50);
  for (auto _ : state) {
    auto found = inbox.find(std::string(64, 'f'));
    // An error and a match both count as failure: the outer result must hold a value and the inner
    // one must be empty.
    if (!found || *found) state.SkipWithError("find failed");
  }
}
BENCHMARK(BM_InboxFind10k)->Unit(benchmark::kMillisecond);

// On Linux ru_maxrss is the peak of the whole process in kilobytes and does not fall again. A
// difference of two readings therefore shows only growth beyond the earlier peak, and a bigger
// benchmark run before in the same process can hide it.
long maxRssKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// A 200 MB file (sparse, so the disk is not the limit); memory growth stays at the buffer.
void BM_HashOf200MB(benchmark::State& state) {
  TempDir dir;
  const fs::path big = dir.path / "big.pdf";
  {
    const int fd = ::open(big.c_str(), O_CREAT | O_WRONLY, 0644);
    // ftruncate sets the length to 200 * 1,048,576 = 209,715,200 bytes without writing data, and
    // the gap reads back as zeros.
    if (fd < 0 || ::ftruncate(fd, 200LL << 20) != 0) state.SkipWithError("cannot make the file");
    if (fd >= 0) ::close(fd);
  }
  const long before = maxRssKb();
  for (auto _ : state) {
    auto hash = Inbox::hashOf(big);
    if (!hash) state.SkipWithError("hash failed");
    benchmark::DoNotOptimize(hash);
  }
  state.counters["rss_growth_kb"] = static_cast<double>(maxRssKb() - before);
  state.SetBytesProcessed(state.iterations() * (200LL << 20));
}
BENCHMARK(BM_HashOf200MB)->Unit(benchmark::kMillisecond);

// What boot does on disk before the first listing, over a library of 1,000 notes.
void BM_BootDiskSide1000Notes(benchmark::State& state) {
  TempDir dir;
  // The notes sit one level down, so the state folder used below lies beside the library and not
  // inside it.
  const fs::path root = dir.path / "notes";
  // 5 * (150 + 50) = 1,000 notes.
  for (int s = 0; s < 5; ++s) fillFolder(root / ("Subject " + std::to_string(s)), 150, 50);
  for (int i = 0; i < 10; ++i) write(root / ".trash" / (std::to_string(i) + "-Old.pdf"), "x");
  for (auto _ : state) {
    // The objects are built anew in each pass, so a pass cannot profit from what an earlier one
    // held in memory. The tree is built once, though: whatever the first pass changes on disk,
    // later passes find already done.
    Library lib(root);
    (void)lib.migrate();
    (void)lib.emptyOldTrash();
    auto device = DeviceState::load(dir.path / "state");
    auto spaces = Spaces(root).read();
    NoteCards cards(dir.path / "state/cards.json");
    lib.lookup = cards.asLookup();
    Inbox inbox(lib);
    (void)inbox.settleAll();
    auto listing = lib.scan(root / "Subject 0");
    auto latest = lib.latest();
    auto unfiled = inbox.unfiled();
    if (!listing || !latest || !unfiled || !spaces) state.SkipWithError("boot step failed");
  }
}
BENCHMARK(BM_BootDiskSide1000Notes)->Unit(benchmark::kMillisecond);

}  // namespace
