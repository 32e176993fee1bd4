// The composition root and the appcode's entry: the engine calls it once, on the main thread,
// with the arguments the program was started with (the program name not included). It makes
// the services (the PDF worker, the note packer, the file queue), hands them to the screens
// through their hooks, and draws the first frame before anything reads the disk.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/result.h"
#include "base/serial_queue.h"
#include "base/swap_file.h"
#include "canvas/canvas.h"
#include "editor/ink_page.h"
#include "editor/note_title.h"
#include "formula_wiring.h"
#include "rich/formula_seam.h"
#include "home_tabs.h"
#include "lab_wiring.h"
#include "library/home_list.h"
#include "library/library.h"
#include "note_sessions.h"
#include "notes/note_container.h"
#include "notes/note_pdf.h"
#include "notes/pdf_pages.h"
#include "onenote_wiring.h"
#include "pdf/worker.h"
#include "shell/linux_desktop.h"
#include "shell/app_lifecycle.h"
#include "shell/error_view.h"
#include "shell/lab.h"
#include "shell/loop.h"
#include "shell/open_channel.h"
#include "shell/os_adapters.h"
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

// The switches test runs set in the environment, read once here and handed to what they change.
struct TestSwitches {
  // VELLUMOR_TEST: editors show at once and keep the loop turning until the note is on
  // screen; the library keeps notes as folders.
  bool headless = false;
  // VELLUMOR_TEST_RUN present: no desktop integration; not empty: the home screen shows fixed
  // texts where the real ones vary.
  bool run = false;
  bool fixedTexts = false;
};

const TestSwitches& testSwitches() {
  static const TestSwitches switches = [] {
    TestSwitches t;
    t.headless = std::getenv("VELLUMOR_TEST") != nullptr;
    const char* run = std::getenv(vellumor::shell::kTestRunVariable);
    t.run = run != nullptr;
    t.fixedTexts = run && *run;
    return t;
  }();
  return switches;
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
  hooks.testRun = testSwitches().run;
  return hooks;
}

// The services every screen shares. Made once and kept to the end of the process: a job still
// running when the window closes (a save past the exit cap) may use them until exit.
// What packing a note needs from the other packages: formula pictures and sizes, and the outline
// of canvas pages.
vellumor::notes::PackServices packServices() {
  vellumor::notes::PackServices s = vellumor::app::formulaPackServices();
  s.canvasOutline = [](std::string_view text) {
    return vellumor::canvas::CanvasDoc::parse(std::string(text)).outline();
  };
  s.sheet = [] { return vellumor::app::sheetShown(); };
  return s;
}

struct Services {
  vellumor::pdf::Worker worker;
  vellumor::notes::PdfNotePacker packer{worker, packServices()};
  vellumor::base::SerialQueue files;  // note store, library and desktop work, in order
  // A notebook import's own worker: it waits on OneNote for minutes and hands each page's
  // writing to `files`.
  vellumor::base::SerialQueue imports;
  // The editor's packing and taking over of a PDF's annotations: they wait on the PDF worker,
  // so they run here, never on the worker itself.
  vellumor::base::SerialQueue packs;
  // PDF pages for the editor; answers come back on the main loop.
  std::unique_ptr<vellumor::notes::PdfPages> pages = vellumor::notes::PdfPages::onWorker(
      worker, [](std::function<void()> fn) { vellumor::shell::mainLoop().post(std::move(fn)); }, packServices(),
      [this](std::function<void()> job) { packs.post(std::move(job)); });
};

// The shell's background work: the desktop integration, the file manager, the clipboard's
// helpers and installing updates; and, apart, the update check, which may download for minutes.
vellumor::base::SerialQueue& desktopQueue() {
  static auto* queue = new vellumor::base::SerialQueue();  // never destroyed, like the services
  return *queue;
}
vellumor::base::SerialQueue& updatesQueue() {
  static auto* queue = new vellumor::base::SerialQueue();
  return *queue;
}
vellumor::shell::ShellQueues shellQueues() {
  return {[](std::function<void()> job) { desktopQueue().post(std::move(job)); },
          [](std::function<void()> job) { updatesQueue().post(std::move(job)); }};
}

Services& services() {
  static Services* s = new Services();  // never destroyed: see above
  return *s;
}

// Runs work on the file queue; the host counts it until the queue's answer reached the UI
// thread (the work posts its own answer first, so the count ends after it).
void onFileQueue(std::function<void()> work) {
  toolkit::Host::instance().workStarted();
  services().files.post([work = std::move(work)] {
    work();
    vellumor::shell::mainLoop().post([] { toolkit::Host::instance().workEnded(); });
  });
}

// Runs a notebook import on its own worker, counted like the file queue's work.
void onImportQueue(std::function<void()> work) {
  toolkit::Host::instance().workStarted();
  services().imports.post([work = std::move(work)] {
    work();
    vellumor::shell::mainLoop().post([] { toolkit::Host::instance().workEnded(); });
  });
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
  e.page->state().saver().saveNow(false, std::move(then));
}

// For test runs: VELLUMOR_TEST_EXIT_SAVE_MS makes the save on exit take that long more on the
// file queue, as a slow disk would.
std::chrono::milliseconds extraExitSave() {
  static const std::chrono::milliseconds extra = [] {
    const char* v = std::getenv("VELLUMOR_TEST_EXIT_SAVE_MS");
    if (!v || !*v) return std::chrono::milliseconds(0);
    char* end = nullptr;
    const long ms = std::strtol(v, &end, 10);
    return *end || ms < 0 ? std::chrono::milliseconds(0) : std::chrono::milliseconds(ms);
  }();
  return extra;
}

// The save before the program ends: the open editor writes its changes, then the open PDF
// note is saved. All of it counts against the lifecycle's cap, so a slow save never holds the
// window open past it; the UI thread only starts the steps and waits for none.
void saveBeforeExit(std::function<void()> done) {
  vellumor::shell::Trace::note("exit: saving");
  flushOpenEditor([done = std::move(done)]() mutable {
    vellumor::shell::SaveHook save = vellumor::shell::saveOnExit();
    auto finish = [done = std::move(done)] {
      vellumor::shell::Trace::note("exit: saved");
      done();
    };
    auto run = [save, finish] {
      if (save) save(finish);
      else finish();
    };
    if (extraExitSave().count() > 0) {
      services().files.post([run] {
        std::this_thread::sleep_for(extraExitSave());
        vellumor::shell::mainLoop().post(run);
      });
      return;
    }
    run();
  });
}

// The note editor for one open of the home screen.
vellumor::library::EditorRoute makeEditor(const vellumor::library::EditorRequest& r,
                                          vellumor::library::HomeState& state,
                                          vellumor::notes::PdfPages& pages, vellumor::library::EditorExit exit) {
  using namespace vellumor;
  editor::InkPageArgs a;
  a.headless = testSwitches().headless;
  // One rich clipboard for every editor of the program: a copy in one note pastes into another.
  static const auto clipboard = std::make_shared<editor::RichClipboard>();
  a.clipboard = clipboard;
  a.formulas = rich::structuredFormulaEditing();
  a.dir = r.folder;
  a.title = r.title;
  a.accent = static_cast<std::uint32_t>(r.colour);
  a.openMap = r.openMap;
  a.replace = r.replace;
  a.animate = r.animate;
  a.filing = r.filing;
  a.prompting = r.prompting;
  a.tabKey = r.relPath;
  library::HomeTabs& tabs = state.tabs();
  a.tabs = [&tabs] {
    std::vector<editor::EditorTab> out;
    for (const library::TabInfo& t : tabs.tabs())
      out.push_back({t.relPath, t.title, static_cast<std::uint32_t>(t.colour)});
    return out;
  };
  a.openTab = [&tabs](const std::string& rel) { tabs.openTab(rel); };
  a.closeTab = [&tabs](const std::string& rel) { tabs.closeTab(rel); };
  if (r.store)
    a.storePdf = [store = r.store](std::function<void(notes::Result<std::filesystem::path>)> done) {
      // The note store's work runs on the file queue, in order with the home screen's.
      onFileQueue([store, done] {
        auto result = store();
        shell::mainLoop().post([done, result] { done(result); });
      });
    };
  a.reveal = [](const std::filesystem::path& file) {
    shell::revealOnLinuxAsync(shell::mainLoop(), shellQueues().desktop, file.string(), [](shell::RevealResult) {});
  };
  a.onClose = exit.closed;
  a.onClosed = [saved = exit.saved](editor::SaveOutcome o) {
    if (saved) saved(o.ok, o.error);
  };
  a.files = [](std::function<void()> job) { services().files.post(std::move(job)); };
  a.nameFromText = [](const std::string& md) { return library::Library::nameFromText(md); };
  a.cleanTitle = [](const std::string& typed) { return library::Library::cleanTitle(typed); };
  const int id = r.openId;
  // Only a tab route lets the routes under it go once it is on screen.
  if (r.tabbed) a.settle = [&sessions = state.sessions(), id] { sessions.settle(id); };
  if (library::DeviceState* device = state.deviceState()) {
    if (auto v = device->view(r.relPath)) a.view = editor::ViewRecord{v->y, v->zoom};
    a.reportView = [device, rel = r.relPath](double y, double zoom) { device->setView(rel, y, zoom); };
    a.penStyle = device->penStyle();
    a.onPenStyle = [device](const std::string& json) { device->setPenStyle(json); };
    a.pins = [device](const std::string& tool) { return device->pins(tool); };
    a.setPins = [device](const std::string& tool, const std::vector<std::int64_t>& argb) { device->setPins(tool, argb); };
  }
  auto page = std::make_unique<editor::InkPage>(std::move(a), &pages, shell::mainLoop());
  editor::InkPage* raw = page.get();
  openEditor() = {raw, raw->state().alive()};
  auto alive = raw->state().alive();
  return {std::move(page), [raw] { raw->close(); },
          [raw, alive](const std::string& title) {
            if (*alive && !title.empty()) editor::renameNote(*raw, title);
          }};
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
  // A launch that names a PDF while the program already runs on the same folders hands the PDF
  // over and ends before anything of its own has started.
  const char* homeFolder = std::getenv("VELLUMOR_HOME");
  const std::optional<std::string> channelPath = openChannelPath(homeFolder ? homeFolder : "");
  if (channelPath) {
    if (std::optional<std::string> pdf = choosePendingPdf(args)) {
      std::error_code ec;
      const std::filesystem::path absolute = std::filesystem::absolute(*pdf, ec);
      if (sendOpenCall(*channelPath, "open", ec ? *pdf : absolute.string())) std::exit(0);
    }
  }
  StartHooks hooks = toolkitHooks();
  hooks.desktop = shellQueues().desktop;
  AppConfig config = startShell(args, mainLoop(), hooks);
  copyPictureToClipboard = [](Bytes png, BoolCallback done) {
    writeClipboardPictureAsync(mainLoop(), shellQueues().desktop, std::move(png), std::move(done));
  };
  // Later launches hand their files over here; without the channel (another window of the same
  // folders listens) this window simply opens its own files.
  static std::unique_ptr<OpenChannel> channel;
  if (channelPath) {
    auto listening = OpenChannel::listen(*channelPath, [](std::string method, std::string argument) {
      mainLoop().post([method = std::move(method), argument = std::move(argument)] {
        handleOpenChannelCall(externalOpens(), method, ChannelValue(argument));
        // The file shows in this window: bring it to the front.
        if (method == "open") toolkit::Host::instance().presentWindow();
      });
    });
    if (listening) channel = std::move(*listening);
    else Trace::note("open-file channel: " + listening.error().message);
  }
  vellumor::app::wireLabFlags(lab());
  vellumor::app::installFormulas();
  (void)services();  // the packing services take the UI thread as theirs
  application() = std::make_unique<AppLifecycle>(mainLoop(), Updater(config.updater), AppLifecycle::Installer{},
                                                 shellQueues());
  // Closing the window waits (at most 20 s) for the open note to save, then installs a ready
  // update; the answer is always yes.
  toolkit::Host::instance().setExitHandler([](std::function<void(bool)> reply) {
    application()->onExitRequest(saveBeforeExit, [reply] {
      Trace::note("exit: closing");
      // The file queue may still be busy with the save: the log is written here, once.
      if (const char* file = std::getenv("VELLUMOR_TRACE_FILE"); file && *file)
        vellumor::base::bestEffort(
            vellumor::base::SwapFile::write(file, Trace::report(), vellumor::base::SwapFile::Folders::MustExist));
      reply(true);
    });
  });
  // The home route: the library of notes, booted on the folders chosen above.
  vellumor::library::HomeRouteConfig home;
  home.notesAsPdfs = !testSwitches().headless;
  home.testRun = testSwitches().fixedTexts;
  if (config.notesDir) home.notesDir = *config.notesDir;
  if (config.stateDir) home.stateDir = *config.stateDir;
  home.pendingPdf = pendingPdf();
  pendingPdf().reset();
  home.packer = &services().packer;
  home.pdfFacts = [](const std::filesystem::path& pdf) {
    return vellumor::notes::pdfFacts(services().worker, pdf);
  };
  home.after = [](std::chrono::milliseconds d, std::function<void()> fn) { mainLoop().after(d, std::move(fn)); };
  // The save runs on the file queue and reports when it ends, so the lifecycle's 20 s cap
  // holds and the window never freezes while it waits.
  home.saveOnExit = [](vellumor::library::ExitSave save) { saveOnExit() = std::move(save); };
  home.trace = [](const std::string& line) {
    Trace::note(line);
    // VELLUMOR_TRACE_FILE names a file that gets the timing log once the library is read (how
    // a test sees that the first frame came before the boot ended), and again on closing.
    const char* file = std::getenv("VELLUMOR_TRACE_FILE");
    if (file && *file && line == "home: library read") {
      onFileQueue([report = Trace::report(), path = std::string(file)] {
        vellumor::base::bestEffort(vellumor::base::SwapFile::write(path, report, vellumor::base::SwapFile::Folders::MustExist));
      });
    }
  };
  home.background = onFileQueue;
  home.post = [](std::function<void()> fn) { mainLoop().post(std::move(fn)); };
  home.reveal = [](const std::filesystem::path& folder,
                   std::function<void(vellumor::base::Result<void>)> done) {
    auto shown = std::make_shared<RevealResult>();
    onFileQueue([shown, folder, done = std::move(done)] {
      *shown = showFolderOnLinux(folder.string());
      mainLoop().post([shown, done] {
        if (shown->ok) done({});
        else done(vellumor::base::fail(vellumor::base::ErrorKind::Io, shown->error));
      });
    });
  };
  home.afterFirstFrame = [](std::function<void()> fn) {
    toolkit::Host::instance().addPostFrameCallback([fn = std::move(fn)] {
      Trace::note("home: first frame drawn");
      fn();
    });
  };
  home.makeEditor = makeEditor;
  home.pages = services().pages.get();
  home.updates = &application()->updates();
  auto homeRoute = vellumor::library::makeHomeRoute(std::move(home));
  // The notebook import gets the library, the PDF worker and the file queue here; it shows only
  // where OneNote answers (never on Linux).
  homeRoute->home().setOneNote(vellumor::app::wireOneNote(
      *homeRoute, vellumor::app::pdfShapes(services().worker), onFileQueue,
      [](std::function<void()> fn) { mainLoop().post(std::move(fn)); }, onImportQueue));
  vellumor::library::HomeState& state = homeRoute->state();
  externalOpens().listen([&sessions = state.sessions()](const std::string& path) { sessions.openExternal(path); });
  // A page that fails shows what went wrong instead of ending the program.
  installErrorView();
  toolkit::runApp(std::move(homeRoute));
  return 0;
}
