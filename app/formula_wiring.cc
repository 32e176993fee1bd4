#include "formula_wiring.h"

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "rich/display.h"
#include "shell/loop.h"
#include "toolkit/text.h"
#include "vellumor_formula/views.h"

namespace vellumor::app {

namespace {

using Image = notes::FormulaImage;

notes::Result<Image> imageOf(std::optional<formula::FormulaPicture> picture) {
  if (!picture) return notes::fail(notes::ErrorKind::Internal, "The formula picture could not be made.");
  return Image{std::move(picture->png), picture->width, picture->height, picture->baseline};
}

notes::Result<Image> paintFormula(const std::string& latex, double size, notes::Argb color) {
  return imageOf(formula::formulaPng(toolkit::toUtf16(latex), size, toolkit::Color(color)));
}

}  // namespace

void installFormulas() { rich::installStructuredFormulas(); }

notes::PackServices formulaPackServices() {
  notes::PackServices services;
  services.formulaDimensions = rich::structuredFormulaDimensions;
  // Pictures are painted on the UI thread (the painter and its fonts live there). A packing run on
  // another thread hands the work over and waits a bounded time, so a busy UI leaves a formula
  // out of one PDF instead of stalling the save.
  // After one late answer the UI is taken as busy (it may itself be waiting for this save), and
  // further formulas fail at once until the loop runs again.
  const std::thread::id ui = std::this_thread::get_id();
  static std::atomic<bool> uiBusy{false};
  services.formulaPng = [ui](const std::string& latex, double size, notes::Argb color) -> notes::Result<Image> {
    if (std::this_thread::get_id() == ui) return paintFormula(latex, size, color);
    if (uiBusy.load()) return notes::fail(notes::ErrorKind::Cancelled, "The formula picture was not ready in time.");
    auto done = std::make_shared<std::promise<notes::Result<Image>>>();
    auto answer = done->get_future();
    // The UI thread paints once the formula's fonts are there and never waits for them.
    shell::mainLoop().post([done, latex, size, color] {
      uiBusy.store(false);
      formula::formulaPngWhenReady(toolkit::toUtf16(latex), size, toolkit::Color(color),
                                   [done](std::optional<formula::FormulaPicture> picture) {
                                     done->set_value(imageOf(std::move(picture)));
                                   });
    });
    if (answer.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      uiBusy.store(true);
      return notes::fail(notes::ErrorKind::Cancelled, "The formula picture was not ready in time.");
    }
    return answer.get();
  };
  return services;
}

}  // namespace vellumor::app
