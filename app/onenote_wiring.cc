/*
 * Builds the sets of functions through which the notebook import reaches the library, the PDF
 * worker and the home screen. noteShelf wraps a library in create and query functions, and
 * pdfShapes turns a file path into page ratios by a job it waits for. wireOneNote fills the hooks,
 * moves them into a OneNoteHome, builds the screens over it and returns the functions the home
 * view calls. Hooks that reach the route hold plain pointers to it or its parts, while the
 * import's own two objects travel along in the returned owner.
 */
#include "onenote_wiring.h"

#include <memory>

#include "home_navigation.h"
#include "library/device_state.h"
#include "library/library.h"
#include "library/name_dialog.h"
#include "note_sessions.h"
#include "onenote/onenote_home.h"
#include "onenote/onenote_views.h"
#include "pdf/worker.h"

namespace vellumor::app {

namespace fs = std::filesystem;

onenote::NoteShelf noteShelf(const fs::path& root) {
  // A library of its own: the import's file work runs on the file queue while the home screen
  // may read its library again.
  auto library = std::make_shared<library::Library>(root);
  onenote::NoteShelf shelf;
  shelf.root = root;
  // The shared pointer is captured by both create functions, so the library stays alive as long as
  // one of them does, long after this function has returned.
  shelf.createNote = [library](std::string_view title, const fs::path& folder) -> base::Result<fs::path> {
    return library->createNote(title, folder);
  };
  shelf.createFolder = [library](std::string_view name, const fs::path& inside) -> base::Result<fs::path> {
    return library->createFolder(name, inside);
  };
  // A static call, as in isNote below, so neither function holds on to the library.
  shelf.cleanName = [](std::string_view name, std::string_view fallback) {
    return library::Library::cleanName(name, fallback);
  };
  shelf.isNote = [](const fs::path& folder) { return library::Library::isNote(folder); };
  return shelf;
}

onenote::PdfShapes pdfShapes(pdf::Worker& worker) {
  return [&worker](const fs::path& file) -> base::Result<std::vector<double>> {
    // The session is touched only inside the job; get() holds the caller until the job has run and
    // hands back its result or its error.
    return worker
        .submit(pdf::Priority::Export,
                [path = file.string()](pdf::Session& s) -> base::Result<std::vector<double>> {
                  // Once this has succeeded, each way out of the job closes the handle again, the
                  // failing page included.
                  auto h = s.open(path);
                  if (!h) return base::propagate(h);
                  std::vector<double> shapes;
                  // When the session has no document for the handle, the result is an empty list,
                  // not an error.
                  if (pdf::WorkerDocument* d = s.document(*h)) {
                    const int n = d->pageCount();
                    for (int i = 0; i < n; ++i) {
                      auto size = d->pageSize(i);
                      // A zero width would spoil the division below, and skipping the page would
                      // shift the later ones, as a ratio's index is its page number. So one bad
                      // page fails the whole file.
                      if (!size || size->width <= 0 || size->height <= 0) {
                        s.close(*h);
                        return base::fail(base::ErrorKind::Format, "A page of the PDF has no size.");
                      }
                      // A page 600 wide and 900 high gives 1.5, the same page on its side about
                      // 0.67.
                      shapes.push_back(double(size->height) / double(size->width));
                    }
                  }
                  s.close(*h);
                  return shapes;
                })
        .get();
  };
}

library::HomeOneNote wireOneNote(library::HomeList& route, onenote::PdfShapes shapes,
                                 std::function<void(std::function<void()>)> background,
                                 std::function<void(std::function<void()>)> post,
                                 std::function<void(std::function<void()>)> importer) {
  // These addresses are taken once and copied into the hooks, so the state and its navigation must
  // stay where they are while the hooks are in use.
  library::HomeList* list = &route;
  library::HomeState* state = &route.state();
  library::HomeNavigation* nav = &state->navigation();
  onenote::OneNoteHomeHooks h;
  // Builds a new shelf from the current root at each call, so a library opened later is picked up;
  // without one there is no shelf.
  h.shelf = [state]() -> std::optional<onenote::NoteShelf> {
    if (!state->library()) return std::nullopt;
    return noteShelf(state->library()->root());
  };
  h.shapes = std::move(shapes);
  h.readCounter = [state](const std::string& key) -> std::optional<int> {
    library::DeviceState* d = state->deviceState();
    // No device state answers "unknown", which the caller can tell from a counter that stands at
    // 0.
    if (!d) return std::nullopt;
    return static_cast<int>(d->counter(key));
  };
  // The save runs on the device state's own chain; nothing waits for it.
  h.writeCounter = [state](const std::string& key, int value) {
    if (library::DeviceState* d = state->deviceState()) d->setCounter(key, value);
  };
  h.folderOpen = [nav] { return !nav->trail().empty(); };
  h.changed = [list] { list->home().rebuild(); };
  h.refresh = [state, nav] { state->report(nav->refresh(), "Could not open the folder"); };
  h.convertAll = [sessions = &state->sessions()] { sessions->convertAll(); };
  h.problem = [list](const std::string& title, const std::string& text, const std::string& details) {
    list->showSnack({library::Snack::Kind::problem, title, text, details, {}});
  };
  h.done = [list](const std::string& text) { list->showSnack({library::Snack::Kind::done, text, {}, {}, {}}); };
  h.chooseFolder = [list, nav](const std::string& title, std::function<void(std::optional<fs::path>)> answer) {
    auto rows = nav->folderChoices(std::nullopt, false);
    if (!rows) {
      // A folder list that cannot be read counts as no choice: the answer is given at once, so the
      // import is not left waiting for a chooser that will not appear.
      answer(std::nullopt);
      return;
    }
    library::showFolderChooser(&list->home(), title, *rows, std::move(answer));
  };
  h.showChoice = [list](onenote::OneNoteChoice choice,
                        std::function<void(std::optional<std::vector<onenote::OneNoteBook>>)> answer) {
    onenote::showOneNoteChoice(&list->home(), std::move(choice), std::move(answer));
  };
  h.background = std::move(background);
  h.post = std::move(post);
  h.importer = std::move(importer);

  // Members are destroyed in reverse order, so the screens go before the home they were built on;
  // keep them declared this way round.
  struct Owned {
    std::unique_ptr<onenote::OneNoteHome> home;
    std::unique_ptr<onenote::OneNoteScreens> screens;
  };
  auto owned = std::make_shared<Owned>();
  owned->home = std::make_unique<onenote::OneNoteHome>(std::move(h));
  owned->screens = std::make_unique<onenote::OneNoteScreens>(*owned->home);
  // The functions below capture these plain pointers and keep nothing alive themselves. They are
  // valid only while a copy of the owner exists.
  onenote::OneNoteHome* home = owned->home.get();
  onenote::OneNoteScreens* screens = owned->screens.get();

  library::HomeOneNote o;
  o.available = [home] { return home->hasOneNote(); };
  o.booted = [home] { home->lookForOneNote(); };
  o.card = [screens](double width, const library::HomeKeySink& keys) { return screens->card(width, keys); };
  o.panel = [screens](const library::HomeKeySink& keys) { return screens->panel(keys); };
  o.newPages = [home] { return home->importedNew(); };
  o.choose = [home] { home->chooseOneNote(); };
  o.entered = [home] { home->entered(); };
  o.owner = owned;
  return o;
}

}  // namespace vellumor::app
