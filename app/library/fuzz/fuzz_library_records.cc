// The library's readers of outside text: the name rules on arbitrary text, and the JSON
// records (manifest facts, opened.json, state.json, cards.json, space and semester files)
// read from a scratch folder.
#include <cstdlib>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "device_state.h"
#include "inbox.h"
#include "library.h"
#include "note_cards.h"
#include "spaces.h"

namespace fs = std::filesystem;
using namespace vellumor::library;

namespace {

// The folder is made on the first call and shared by later inputs, so files stay until put
// overwrites them or the process exits.
const fs::path& scratch() {
  static const fs::path dir = [] {
    std::string tmpl = (fs::temp_directory_path() / "library-fuzz-XXXXXX").string();
    // Without a scratch folder the fuzzer must stop, never write relative to "".
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    // Static, so the exit handler can use it without a capture. The handler is registered after
    // this string is built and therefore runs before it is destroyed.
    static std::string made = tmpl;
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(made, ec);
    });
    return fs::path(made);
  }();
  return dir;
}

// Truncation removes the previous input's text. The temporary stream closes at the end of the
// statement, before a reader opens the file.
void put(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

}  // namespace

// The first byte picks the group of readers and the rest is their text: 6 % 4 is 2, the device
// state. An empty input has no byte to pick with.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const fs::path root = scratch() / "root";
  switch (data[0] % 4) {
    case 0: {
      (void)Library::cleanName(text);
      (void)Library::cleanTitle(text);
      (void)Library::nameFromText(text);
      (void)Library::prettyName(text);
      (void)Library::firstLine(text);
      (void)Spaces::parseStarted(text);
      break;
    }
    case 1: {
      const fs::path note = root / "Note";
      // One text serves as four records. put creates the folder again if an earlier input led to
      // its removal.
      put(note / "vellumor.json", text);
      put(note / "opened.json", text);
      put(note / "note.ink.json", text);
      put(note / "note.md", text);
      Library lib(root);
      (void)lib.info(note);
      (void)Library::titleOf(note);
      (void)lib.dropIfEmpty(note);
      (void)Inbox::stamp(note);
      (void)Inbox::read(note);
      break;
    }
    case 2: {
      put(scratch() / "state/state.json", text);
      put(scratch() / "state/cards.json", text);
      // Only getters follow, so DeviceState posts no write over the text under test.
      auto state = DeviceState::load(scratch() / "state");
      (void)state->tabs();
      (void)state->pins("pen");
      (void)state->view("a");
      (void)state->counter("onenoteLater");
      (void)state->penStyle();
      NoteCards cards(scratch() / "state/cards.json");
      (void)cards.lookup(scratch() / "state/cards.json", FileFacts{1, 2});
      break;
    }
    default: {
      put(root / "space.json", text);
      put(root / "Term/semester.json", text);
      put(root / "Term/folder.json", text);
      put(root / ".trash/.places.json", text);
      (void)Spaces(root).read();
      (void)Library::folderColor(root / "Term");
      (void)Library(root).trashed();
      break;
    }
  }
  return 0;
}
