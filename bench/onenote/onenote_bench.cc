/*
 * Times the OneNote readers and the importer on inputs generated in memory. XML pages go to
 * parseXml and readOneNotePage, ink bytes to readIsf, and a book of a hundred pages to
 * importOneNote. The inputs are built ahead of the timing loops, so only the reading is measured.
 * Both ink benchmarks write their numbers with mb and nest blocks the same way: contents are
 * assembled first, because their byte length has to stand in front of them. The import benchmark
 * sets oneNotePages to a function that hands out a fixed page, so the pages come from memory.
 */
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fake_shelf.h"
#include "onenote/isf.h"
#include "onenote/onenote_import.h"
#include "onenote/onenote_page.h"
#include "onenote/xml_lite.h"

using namespace vellumor::onenote;
namespace fs = std::filesystem;

namespace {

// A page of 200 formatted lines followed by one image whose data makes up nearly all of the size.
// The CDATA wrapper makes the span markup plain text to an XML parser. The filling loop tests the
// size before it appends, so the page ends slightly above ten million bytes.
std::string bigPage() {
  std::string xml = "<one:Page name='Big'><one:Outline><one:OEChildren>";
  for (int i = 0; i < 200; ++i) xml += "<one:OE><one:T><![CDATA[<span style='font-weight:bold'>line</span>]]></one:T></one:OE>";
  xml += "</one:OEChildren></one:Outline><one:Image><one:Size width='10' height='10'/><one:Data>";
  while (xml.size() < 10'000'000) xml += "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaGlqa2xtbm9wcXJzdHV2\n";
  return xml + "</one:Data></one:Image></one:Page>";
}

// Appends v in groups of seven bits, lowest first, with the high bit set on each byte except the
// last. 10,000 becomes 0x90 0x4E. The test comes after the push, so 0 still writes one byte.
void mb(std::vector<std::uint8_t>& b, std::uint64_t v) {
  do {
    std::uint8_t c = v & 0x7F;
    v >>= 7;
    b.push_back(v ? c | 0x80 : c);
  } while (v);
}

// Builds ink with a single stroke: the point count, then one packed run of values for x and one
// for y. Each layer goes into its own vector first, since its size is written before it.
std::vector<std::uint8_t> inkOf(int points) {
  std::vector<std::uint8_t> stroke;
  mb(stroke, static_cast<std::uint64_t>(points));
  for (int axis = 0; axis < 2; ++axis) {
    stroke.push_back(0x80);  // Huffman table 0 (delta-delta): small steps are short codes
    // "100" per value (+1 on table 0), three values to every nine bits: 0x92 0x49 0x24 repeats.
    std::vector<std::uint8_t> bits;
    const std::uint8_t pattern[3] = {0x92, 0x49, 0x24};
    // Three bits per value, rounded up to whole bytes: 10,000 points need 30,000 bits, which is
    // 3,750 bytes for each axis.
    for (std::size_t i = 0; i < (static_cast<std::size_t>(points) * 3 + 7) / 8; ++i) bits.push_back(pattern[i % 3]);
    stroke.insert(stroke.end(), bits.begin(), bits.end());
  }
  std::vector<std::uint8_t> body;
  mb(body, 10);
  mb(body, stroke.size());
  body.insert(body.end(), stroke.begin(), stroke.end());
  std::vector<std::uint8_t> out;
  mb(out, 0);
  mb(out, body.size());
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

void BM_ParseBigPage(benchmark::State& state) {
  std::string xml = bigPage();
  for (auto _ : state) {
    auto root = parseXml(xml);
    benchmark::DoNotOptimize(root);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
}
BENCHMARK(BM_ParseBigPage)->Unit(benchmark::kMillisecond);

void BM_DecodeInk(benchmark::State& state) {
  auto ink = inkOf(10'000);
  // One untimed read proves that the ink decodes to a single stroke with all its points. Without
  // it, a reader that gave up early would show as a very fast one. After SkipWithError the loop
  // below does not run.
  auto check = readIsf(ink);
  if (!check || check->size() != 1 || check->front().xs.size() != 10'000) state.SkipWithError("the ink does not decode");
  for (auto _ : state) {
    auto strokes = readIsf(ink);
    benchmark::DoNotOptimize(strokes);
  }
}
BENCHMARK(BM_DecodeInk)->Unit(benchmark::kMicrosecond);

// Hostile inputs of 10 MB: one tag with hundreds of thousands of attributes, and ink whose one
// descriptor lists a million channels ahead of a hundred thousand strokes. Both read in linear time.
void BM_ParseManyAttributes(benchmark::State& state) {
  // The running number makes every attribute name different, so the parser meets no duplicates.
  std::string xml = "<one:Page";
  for (int i = 0; xml.size() < 10'000'000; ++i) xml += " a" + std::to_string(i) + "='v'";
  xml += "/>";
  for (auto _ : state) benchmark::DoNotOptimize(parseXml(xml));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
}
BENCHMARK(BM_ParseManyAttributes)->Unit(benchmark::kMillisecond);

void BM_DecodeManyDescriptorTags(benchmark::State& state) {
  std::vector<std::uint8_t> desc;
  for (int i = 0; i < 4'000'000; ++i) mb(desc, 100);  // unknown channels, one byte each
  std::vector<std::uint8_t> body;
  mb(body, 5);  // one descriptor for every stroke
  mb(body, desc.size());
  body.insert(body.end(), desc.begin(), desc.end());
  const std::uint8_t stroke[] = {1, 0x08, 1, 0x08, 1};  // one point of 8-bit x and y
  // With its tag and length each stroke takes 7 bytes, so growing the body from about 4 MB to 10
  // MB adds some 857,000 strokes.
  while (body.size() < 10'000'000) {
    mb(body, 10);
    mb(body, sizeof stroke);
    body.insert(body.end(), std::begin(stroke), std::end(stroke));
  }
  std::vector<std::uint8_t> ink;
  mb(ink, 0);
  mb(ink, body.size());
  ink.insert(ink.end(), body.begin(), body.end());
  for (auto _ : state) benchmark::DoNotOptimize(readIsf(ink));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * ink.size()));
}
BENCHMARK(BM_DecodeManyDescriptorTags)->Unit(benchmark::kMillisecond);

// A hostile page of 2 MB: outlines nested as deep as the bytes allow. Its memory and the note it
// writes stay within a small multiple of the page (run under /usr/bin/time -v for the peak).
void BM_ReadNestedOutlinePage(benchmark::State& state) {
  std::string xml = "<one:Page><one:Outline><one:OEChildren>";
  int depth = 0;
  // Each level opens with 40 bytes, so the loop stops at 50,000 levels. The closing tags then add
  // 26 bytes a level, about 1.3 MB more.
  while (xml.size() < 2'000'000) {
    xml += "<one:OE><one:T>x</one:T><one:OEChildren>";
    ++depth;
  }
  // Closes exactly as many levels as were opened, which keeps the page well formed.
  for (int i = 0; i < depth; ++i) xml += "</one:OEChildren></one:OE>";
  xml += "</one:OEChildren></one:Outline></one:Page>";
  std::size_t written = 0;
  for (auto _ : state) {
    auto page = readOneNotePage(xml);
    if (!page) state.SkipWithError("the page does not read");
    for (const auto& t : page->texts) written += t.text.text.size();
    benchmark::DoNotOptimize(page);
  }
  // written adds up over all iterations, so it is divided by their number before it is set against
  // the input size. A value near 1 means as much text out as XML in.
  state.counters["text_per_input_byte"] = static_cast<double>(written) / static_cast<double>(state.iterations()) /
                                          static_cast<double>(xml.size());
}
BENCHMARK(BM_ReadNestedOutlinePage)->Unit(benchmark::kMillisecond);

void BM_ImportHundredPages(benchmark::State& state) {
  OneNoteBook book;
  book.id = "{bench}";
  book.name = "Bench";
  OneNoteSection s;
  s.name = "All";
  for (int i = 0; i < 100; ++i) s.pages.push_back({"p" + std::to_string(i), "", "Page " + std::to_string(i)});
  book.sections.push_back(s);
  // Calls the sink once for each id, with the position in ids and the same small page. The lambda
  // captures nothing, so it can be called after this function has returned.
  oneNotePages = [](const std::vector<std::string>& ids, const OneNotePageSink& sink) -> vellumor::base::Result<void> {
    for (std::size_t i = 0; i < ids.size(); ++i)
      sink({i, "<one:Page><one:Title><one:OE><one:T>Page</one:T></one:OE></one:Title><one:Outline><one:OEChildren>"
               "<one:OE><one:T>Some text</one:T></one:OE></one:OEChildren></one:Outline></one:Page>"});
    return {};
  };
  for (auto _ : state) {
    // Making and removing the scratch folder stays off the clock. Each iteration gets a new
    // folder, so no import meets the notes of the one before.
    state.PauseTiming();
    std::string tmpl = (fs::temp_directory_path() / "onenote-bench-XXXXXX").string();
    // mkdtemp replaces the X's in place, so from here on tmpl holds the real folder name.
    if (!::mkdtemp(tmpl.data())) state.SkipWithError("no scratch folder");
    NoteShelf shelf = fakeShelf(tmpl);
    state.ResumeTiming();
    auto r = importOneNote(shelf, {book}, {}, {});
    benchmark::DoNotOptimize(r);
    state.PauseTiming();
    fs::remove_all(tmpl);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ImportHundredPages)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
