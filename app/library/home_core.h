// What every part of the home state shares: the configuration, the hooks, the library and the
// stores the boot read, and the helpers that run work off the UI thread and report back.
#pragma once

#include <memory>
#include <string>

#include "detail/text.h"
#include "library/home_state.h"
#include "notes/note_store.h"

namespace vellumor::library {

// A note's name without its ".pdf" (any case).
inline std::string withoutPdf(std::string name) {
  if (name.size() > 4 && detail::toLower(name.substr(name.size() - 4)) == ".pdf")
    name.resize(name.size() - 4);
  return name;
}

// The last part of a path with either separator.
inline std::string fileNameOf(const std::string& path) {
  const auto cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

struct HomeCore {
  HomeCore(HomeConfig c, HomeHooks h)
      : config(std::move(c)), hooks(std::move(h)), alive(std::make_shared<bool>(true)) {}

  HomeConfig config;
  HomeHooks hooks;
  // False once the screen is gone; every late callback checks it first.
  std::shared_ptr<bool> alive;

  std::shared_ptr<Library> library;  // shared with the jobs on the file queue
  std::unique_ptr<DeviceState> device;
  std::shared_ptr<notes::NoteStore> store;  // shared with the jobs on the file queue
  std::unique_ptr<NoteCards> cards;

  bool live() const { return *alive; }
  void changed() const {
    if (hooks.changed) hooks.changed();
  }
  void tabsChanged() const {
    if (hooks.tabsChanged) hooks.tabsChanged();
    else changed();
  }
  bool tabbed() const { return !hooks.tabbed || hooks.tabbed(); }
  void trace(const std::string& line) const {
    if (hooks.trace) hooks.trace(line);
  }
  void snackProblem(std::string title, std::string text, std::string details = {}) const;
  // A step of a UI action failed: the action ends there and shows the failure as a problem
  // snack with the error's text as details; a cancelled step says nothing.
  void snackFailed(std::string title, const Error& error,
                   std::string text = "Check that the folder can be written and try again.") const;
  std::int64_t nowMicros() const;

  // Runs work on the file queue and hands its result to done on the UI thread (unless the
  // state is gone by then); both in place without the hooks.
  template <class T>
  void offUi(std::function<T()> work, std::function<void(T)> done) const {
    if (!hooks.background || !hooks.post) {
      done(work());
      return;
    }
    hooks.background([work = std::move(work), done = std::move(done), post = hooks.post,
                      alive = alive]() mutable {
      auto result = std::make_shared<T>(work());
      post([result, done = std::move(done), alive]() mutable {
        if (*alive) done(std::move(*result));
      });
    });
  }
};

}  // namespace vellumor::library
