// Helpers for the packing tests: note folders, small PDFs made with our own layer, and the
// outside tools (poppler, qpdf, zipinfo) that read what packing writes.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "note_container.h"
#include "note_files.h"
#include "pdf/worker.h"
#include "test_support.h"
#include "toolkit/canvas.h"
#include "toolkit/text.h"

namespace vellumor::notes::testing {

struct ToolRun {
  int status = -1;
  std::string out;
};

inline ToolRun runTool(const std::string& command) {
  ToolRun r;
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf;
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  r.status = ::pclose(p);
  return r;
}

inline std::string q(const std::filesystem::path& p) {
  std::string out(1, '\'');
  out.append(p.string()).push_back('\'');
  return out;
}

inline void writeBytes(const std::filesystem::path& p, const Bytes& b) {
  writeText(p, std::string(b.begin(), b.end()));
}

// Sets up the fonts of the export once per test binary.
inline void useBundleFonts() {
  ::setenv("VELLUMOR_FONT_DIR", NOTES_TEST_FONT_DIR, 1);
  static bool loaded = [] {
    (void)toolkit::loadFontFolder(NOTES_TEST_FONT_DIR);
    return true;
  }();
  (void)loaded;
}

// A PDF with one blank page per size; `square` adds a foreign Square annotation to page 1.
inline Bytes makePdf(pdf::Worker& w, const std::vector<std::pair<float, float>>& sizes, bool squareOnSecond = false,
                     const std::vector<std::string>& embedded = {}) {
  auto r = w.submit(pdf::Priority::Visible, [&](pdf::Session& s) -> Bytes {
              auto h = s.create();
              if (!h) return {};
              pdf::WorkerDocument* d = s.document(*h);
              for (std::size_t i = 0; i < sizes.size(); ++i)
                (void)d->insertBlankPage(static_cast<int>(i), sizes[i].first, sizes[i].second);
              if (squareOnSecond && sizes.size() > 1) {
                auto page = d->loadPage(1);
                if (page) {
                  auto a = (*page)->createAnnot(pdf::AnnotSubtype::Square);
                  if (a) {
                    a->setRect({10, 10, 50, 50});
                    a->setStringValue("T", u"Someone");
                  }
                }
              }
              for (const std::string& name : embedded) {
                auto i = d->addAttachment(toolkit::toUtf16(name));
                const std::uint8_t one[] = {'x'};
                if (i) (void)d->setAttachmentBytes(*i, one);
              }
              auto bytes = d->saveToBytes();
              s.close(*h);
              return bytes ? Bytes(bytes->begin(), bytes->end()) : Bytes{};
            }).get();
  return r;
}

// A PNG of the given size in one colour.
inline Bytes makePng(int width, int height, std::uint32_t argb = 0xFF3366CC) {
  toolkit::Image img = toolkit::Image::create(width, height);
  auto c = toolkit::Canvas::forImage(img);
  c->clear(toolkit::Color(argb));
  c.reset();
  auto png = img.encodePng();
  return png ? *png : Bytes{};
}

inline Stroke strokeOf(std::vector<Point> points, double width = 3, Argb color = 0xFF2040A0) {
  Stroke s(color);
  s.points = std::move(points);
  s.widths.assign(s.points.size(), width);
  return s;
}

// Writes a page's text and content through the note's own files.
inline void savePage(const std::filesystem::path& folder, const PageEntry& e, const std::string& text, const Doc& doc) {
  auto files = NoteFiles::of(folder, e);
  ASSERT_TRUE(files);
  if (e.md) {
    ASSERT_TRUE(files->saveText(text));
  }
  ASSERT_TRUE(files->save(doc));
}

inline Doc docWith(std::vector<Stroke> strokes, std::vector<TextBox> boxes = {}, std::vector<Picture> pictures = {}) {
  return Doc().withStrokes(std::move(strokes)).withBoxes(std::move(boxes)).withPictures(std::move(pictures));
}

}  // namespace vellumor::notes::testing
