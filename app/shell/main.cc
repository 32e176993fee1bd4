// The appcode's entry: the engine calls it once, on the main thread, with the arguments the
// program was started with (the program name not included).
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "editor/ink_page.h"
#include "library/home_list.h"
#include "library/library.h"
#include "shell/app_lifecycle.h"
#include "shell/error_view.h"
#include "shell/loop.h"
#include "shell/startup.h"
#include "shell/trace.h"
#include "shell/updater.h"
#include "toolkit/host.h"

namespace {

// Tests name a file in VELLUMOR_ARGS_LOG to see what the entry received: one argument per line.
// The file must not exist yet, so the switch can never overwrite anything.
void logArgumentsForTests(const std::vector<std::string>& args) {
  const char* path = std::getenv("VELLUMOR_ARGS_LOG");
  if (!path || !*path) return;
  int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  std::string text;
  for (const std::string& a : args) text += a + "\n";
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n <= 0) break;
    p += n;
    left -= static_cast<size_t>(n);
  }
  close(fd);
}

// The toolkit's frame timings, in the trace's terms.
vellumor::shell::StartHooks toolkitHooks() {
  toolkit::Host& host = toolkit::Host::instance();
  vellumor::shell::StartHooks hooks;
  hooks.frameTimings = [&host](std::function<void(const std::vector<vellumor::shell::FrameTiming>&)> sink) {
    host.setFrameTimingListener([sink](const toolkit::Host::FrameTiming& t) {
      vellumor::shell::FrameTiming f;
      f.buildStartUs = static_cast<int64_t>(t.frameTime * 1e6);
      f.buildFinishUs = f.buildStartUs + static_cast<int64_t>(t.buildMs * 1000);
      f.rasterStartUs = f.buildFinishUs;
      f.rasterFinishUs = f.rasterStartUs + static_cast<int64_t>(t.paintMs * 1000);
      sink({f});
    });
  };
  hooks.afterNextFrame = [&host](std::function<void()> fn) { host.addPostFrameCallback(std::move(fn)); };
  return hooks;
}

// The open note editor, for the window's exit: its pending changes are written before the
// note is packed and the program ends.
struct OpenEditor {
  vellumor::editor::InkPage* page = nullptr;
  std::shared_ptr<bool> alive;
};
OpenEditor& openEditor() {
  static OpenEditor e;
  return e;
}

void flushOpenEditor(std::function<void()> then) {
  OpenEditor& e = openEditor();
  if (!e.page || !e.alive || !*e.alive) {
    then();
    return;
  }
  e.page->state().saveNow(false, std::move(then));
}

// The note editor for one open of the home screen.
vellumor::library::EditorRoute makeEditor(const vellumor::library::EditorRequest& r,
                                          vellumor::library::LauncherState& state,
                                          vellumor::notes::PdfPages& pages, vellumor::library::EditorExit exit) {
  using namespace vellumor;
  editor::InkPageArgs a;
  a.dir = r.folder;
  a.title = r.title;
  a.accent = static_cast<std::uint32_t>(r.colour);
  a.openMap = r.openMap;
  a.replace = r.replace;
  a.animate = r.animate;
  a.filing = r.filing;
  a.storePdf = r.store;
  a.onClose = exit.closed;
  a.onClosed = [saved = exit.saved](editor::SaveOutcome o) {
    if (saved) saved(o.ok, o.error);
  };
  a.nameFromText = [](const std::string& md) { return library::Library::nameFromText(md); };
  const int id = r.openId;
  a.settle = [&state, id] { state.settle(id); };
  if (library::DeviceState* device = state.deviceState()) {
    if (auto v = device->view(r.relPath)) a.view = editor::ViewRecord{v->y, v->zoom};
    a.reportView = [device, rel = r.relPath](double y, double zoom) { (void)device->setView(rel, y, zoom); };
  }
  auto page = std::make_unique<editor::InkPage>(std::move(a), &pages, shell::mainLoop());
  editor::InkPage* raw = page.get();
  openEditor() = {raw, raw->state().alive()};
  return {std::move(page), [raw] { raw->close(); }};
}

// The application object: lives for the whole run, answers the platform's exit request.
std::unique_ptr<vellumor::shell::AppLifecycle>& application() {
  static std::unique_ptr<vellumor::shell::AppLifecycle> app;
  return app;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int vellumor_appcode_main(int argc, const char* const* argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc && argv[i]; ++i) args.emplace_back(argv[i]);
  logArgumentsForTests(args);
  using namespace vellumor::shell;
  AppConfig config = startShell(args, mainLoop(), toolkitHooks());
  application() = std::make_unique<AppLifecycle>(mainLoop(), Updater(config.updater));
  // Closing the window waits (at most 20 s) for the open note to save, then installs a ready
  // update; the answer is always yes.
  toolkit::Host::instance().setExitHandler([](std::function<void(bool)> reply) {
    flushOpenEditor([reply] { application()->onExitRequest([reply] { reply(true); }); });
  });
  // The home route: the library of notes, booted on the folders chosen above.
  vellumor::library::HomeRouteConfig home;
  if (config.notesDir) home.notesDir = *config.notesDir;
  if (config.stateDir) home.stateDir = *config.stateDir;
  home.pendingPdf = pendingPdf();
  pendingPdf().reset();
  home.after = [](std::chrono::milliseconds d, std::function<void()> fn) { mainLoop().after(d, std::move(fn)); };
  home.saveOnExit = [](std::function<void()> save) {
    if (!save) saveOnExit() = nullptr;
    else saveOnExit() = [save](std::function<void()> done) { save(); done(); };
  };
  home.trace = [](const std::string& line) { Trace::note(line); };
  home.post = [](std::function<void()> fn) { mainLoop().post(std::move(fn)); };
  home.makeEditor = makeEditor;
  auto homeRoute = vellumor::library::makeHomeRoute(std::move(home));
  vellumor::library::LauncherState& state = homeRoute->state();
  externalOpens().listen([&state](const std::string& path) { state.openExternal(path); });
  // A page that fails shows what went wrong instead of ending the program.
  installErrorView();
  toolkit::runApp(std::move(homeRoute));
  return 0;
}
