// Unpacking a note PDF whose archive holds `MB` megabytes of incompressible content. Reports the
// resident-memory peak of the run divided by the archive's size.
#include <cstdlib>
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <zip.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "notes/note_files.h"
#include "unpack.h"

namespace {

namespace fs = std::filesystem;
namespace pdf = vellumor::pdf;
using namespace vellumor::notes;

// Reads the kernel's high-water mark of resident memory in kB. substr(6) drops the label, and stol
// skips the padding and stops at the unit. The result is 0 if no such line is found.
long peakKb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

// Writing 5 to clear_refs makes Linux lower the recorded peak to the current resident size, so a
// peakKb() call right after it gives a baseline.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

std::vector<std::uint8_t> archiveOf(std::size_t bytes) {
  std::string big(bytes, '\0');
  // The fixed seed gives the same bytes on every run, so results can be compared.
  std::mt19937_64 rng(7);
  for (std::size_t i = 0; i + 8 <= big.size(); i += 8) {
    const auto v = rng();
    std::memcpy(&big[i], &v, 8);
  }
  Manifest m;
  PageEntry e = PageEntry::flow();
  m.pages = {e};
  const std::string manifest = m.toJsonText(), info = R"({"v":1,"boxes":{},"before":{},"attachments":[]})";
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, nullptr);
  // zip_close drops the archive's own reference to the source. This extra one keeps the finished
  // bytes readable, and zip_source_free below gives it back.
  zip_source_keep(src);
  zip_t* z = zip_open_from_source(src, ZIP_TRUNCATE, nullptr);
  // libzip does not copy these buffers and reads them only in zip_close, so the strings passed in
  // must live until then.
  auto add = [&](const char* name, const std::string& data) {
    const auto i = zip_file_add(z, name, zip_source_buffer(z, data.data(), data.size(), 0), 0);
    zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0);
  };
  add("vellumor.json", manifest);
  add("pdf.json", info);
  add("assets/big.bin", big);
  zip_close(z);
  zip_source_open(src);
  zip_source_seek(src, 0, SEEK_END);
  const auto size = zip_source_tell(src);
  zip_source_seek(src, 0, SEEK_SET);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(size));
  zip_source_read(src, out.data(), out.size());
  zip_source_close(src);
  zip_source_free(src);
  return out;
}

void BM_UnpackNote(benchmark::State& state) {
  const std::size_t mb = static_cast<std::size_t>(state.range(0));
  std::string tmpl = (fs::temp_directory_path() / "unpack-bench-XXXXXX").string();
  const fs::path dir = ::mkdtemp(tmpl.data());
  const fs::path file = dir / "note.pdf";
  std::size_t archiveSize = 0;
  {
    pdf::Worker worker;
    auto zip = archiveOf(mb << 20);
    archiveSize = zip.size();
    // The job captures zip and file by reference; get() blocks until it has run, so both outlive
    // it.
    worker.submit(pdf::Priority::Export, [&](pdf::Session& s) {
      auto h = s.create();
      pdf::WorkerDocument& d = *s.document(*h);
      if (!d.insertBlankPage(0, 612, 792)) std::abort();
      auto i = d.addAttachment(u"vellumor.zip");
      if (!d.setAttachmentBytes(*i, zip)) std::abort();
      (void)d.saveCopy(file.string());
      s.close(*h);
    }).get();
  }
  pdf::Worker worker;
  long base = 0, peak = 0;
  int n = 0;
  for (auto _ : state) {
    const fs::path target = dir / ("out" + std::to_string(n++));
    // The reset must come before the baseline, or base would still hold the peak of building the
    // archive.
    resetPeak();
    base = peakKb();
    auto r = unpackNote(worker, file, target);
    peak = peakKb();
    if (!r || !*r) state.SkipWithError("unpacking failed");
    state.PauseTiming();
    fs::remove_all(target);
    state.ResumeTiming();
  }
  // Both readings are from the last iteration. A rise of 102,400 kB on a 200 MiB archive gives
  // about 0.5.
  state.counters["peak_per_archive"] = static_cast<double>(peak - base) * 1024 / static_cast<double>(archiveSize);
  fs::remove_all(dir);
}
BENCHMARK(BM_UnpackNote)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
