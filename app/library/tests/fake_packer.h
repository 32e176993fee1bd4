// Stands in for the PDF side: "packing" writes PACKED + the note's folder name through the
// target's .tmp twin; a failure can be injected after the .tmp file was written.
#pragma once

#include <functional>

#include "notes/note_store.h"
#include "base/swap_file.h"
#include "test_support.h"

namespace vellumor::library::testing {

class FakePacker : public notes::NotePacker {
 public:
  bool failAfterTmp = false;
  int packs = 0;
  // Runs inside each packing, as if the user acted on the UI thread meanwhile.
  std::function<void()> during;

  notes::Result<bool> unpackNote(const fs::path&, const fs::path&) override { return false; }
  notes::Result<void> writeNotePdf(const fs::path& folder, const fs::path& target) override {
    ++packs;
    if (during) during();
    if (failAfterTmp) {
      writeText(fs::path(target.string() + ".tmp"), "half");
      return notes::fail(notes::ErrorKind::Io, "disk full");
    }
    return base::SwapFile::write(target, "PACKED " + folder.filename().string());
  }
  notes::Result<int> pageCount(const fs::path&) override { return 1; }
  notes::Result<void> adoptNoteAnnotations(const fs::path&, const notes::Manifest&) override {
    return {};
  }
};

}  // namespace vellumor::library::testing
