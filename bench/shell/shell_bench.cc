/*
 * Times an updater download over HTTPS from a server running in the same process, and reports how
 * far the process's peak memory rises meanwhile. The body is built and hashed before the server
 * takes it over, and the digest travels to the updater in the UpdateInfo.
 */
#include <benchmark/benchmark.h>
#include <sodium.h>
#include <sys/resource.h>

#include "https_server.h"
#include "shell/updater.h"
#include "test_support.h"

namespace {

using vellumor::shell::UpdateInfo;
using vellumor::shell::Updater;
using vellumor::shell::UpdaterSettings;
using vellumor::shell::testing::HttpsServer;
using vellumor::shell::testing::TempDir;

// This is a high-water mark that never falls, in KiB on Linux, so two readings differ only if
// memory passed its earlier peak.
long peakRssKiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

void BM_StreamedDownload(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0)) << 20;
  TempDir certs, updates;
  HttpsServer server(certs.path(), 1000, std::chrono::seconds(600));
  if (!server.ok() || sodium_init() < 0) {
    state.SkipWithError("no test server");
    return;
  }
  std::string body(size, 'v');
  // Writes the block number's low byte at the start of each 4,096-byte block: offset 8192 gets 2.
  for (size_t i = 0; i < size; i += 4096) body[i] = static_cast<char>(i >> 12);
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(body.data()), body.size());
  char hex[2 * sizeof digest + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  // The body is moved away here, so hashing has to come first.
  server.set("/Vellumor-0.5.0.AppImage", {200, std::move(body)});

  UpdaterSettings s;
  s.version = "0.4.1";
  s.manifestUrl = server.url("/latest.json");
  s.updatesDir = updates.path();
  s.caFile = server.caFile();
  Updater updater(s);
  UpdateInfo info{"0.5.0", server.url("/Vellumor-0.5.0.AppImage"), hex, {}};
  // Read once the body exists, so its own memory is not counted as growth.
  const long before = peakRssKiB();
  for (auto _ : state) {
    if (!updater.download(info, updates.path())) state.SkipWithError("download failed");
  }
  state.counters["peak_rss_growth_MiB"] = static_cast<double>(peakRssKiB() - before) / 1024.0;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_StreamedDownload)->Arg(64)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
