/*
 * Asks the user for a name, a folder, a colour or a PDF file and hands the answer to a callback,
 * with nullopt standing for no answer. The first three share one path: a build function makes the
 * view, close() sends a std::any out through the popup or route, and a result handler casts it
 * back, so the type put in must be exactly the type read out. Their callbacks are wrapped to run
 * at most once, and also run when nothing could be shown. The PDF question goes straight to the
 * platform's file chooser.
 */
#include "library/name_dialog.h"

#include <algorithm>

#include "library/card_covers.h"
#include "platform/file_chooser.h"
#include "shell/colour_picker.h"
#include "shell/design.h"
#include "shell/ds_button.h"
#include "shell/themed_field.h"
#include "shell/ds_frames.h"
#include "shell/ds_menu.h"
#include "shell/ds_popup_host.h"
#include "toolkit/navigator.h"
#include "toolkit/views.h"

namespace vellumor::library {

using shell::Ds;
using toolkit::View;
using ViewPtr = std::unique_ptr<View>;

namespace {

// Closes the popup or pops the route holding v with a result (nothing when v is on neither).
void close(View* v, std::any result) {
  // The result is passed on unmoved here, because the navigator below still needs it when v is in
  // no popup.
  if (shell::closeDsPopup(v, result)) return;
  if (auto* nav = toolkit::Navigator::of(v)) nav->pop(std::move(result));
}

}  // namespace

// Both layouts share the same field and buttons; panel only decides whether they stand in a
// DialogFrame or in a bare padded column for a popup.
NamePrompt::NamePrompt(const AskRequest& r, bool panel, std::function<void(std::optional<std::string>)> done)
    : done_(std::move(done)) {
  const std::u16string initial = toolkit::toUtf16(r.initial);
  controller_ = std::make_shared<toolkit::TextEditingController>(initial);
  // The whole initial text is selected, so typing replaces it. The end is counted in UTF-16 units,
  // the same units as the controller's text.
  controller_->setSelection({0, static_cast<int>(initial.size())});
  // The hint stands in the field while it is empty.
  auto themed = std::make_unique<shell::ThemedField>(controller_, r.hint);
  // Taken before themed is moved into the view tree: the move hands over ownership but leaves the
  // object in place, so this non-owning pointer stays good while the tree holds the field.
  field_ = &themed->field();
  field_->onSubmit = [this] { confirm(); };
  ViewPtr body = std::move(themed);
  auto cancelButton = std::make_unique<shell::DsButton>("Cancel", [this] { cancel(); }, shell::DsButtonKind::ghost);
  auto okButton = std::make_unique<shell::DsButton>(r.confirm, [this] { confirm(); }, shell::DsButtonKind::primary);
  if (!panel) {
    std::vector<ViewPtr> actions;
    actions.push_back(std::move(cancelButton));
    actions.push_back(std::move(okButton));
    addChild(std::make_unique<shell::DialogFrame>(r.title, std::move(body), std::move(actions), true, 400));
  } else {
    auto col = std::make_unique<toolkit::Column>();
    col->setFillMainAxis(false);
    col->setCrossAlign(toolkit::CrossAlign::Stretch);
    col->add(toolkit::TextView::utf8(r.title, Ds::title()));
    col->add(std::make_unique<toolkit::SizedBox>(0, 12));
    col->add(std::move(body));
    col->add(std::make_unique<toolkit::SizedBox>(0, 12));
    auto row = std::make_unique<toolkit::Row>();
    row->setMainAlign(toolkit::MainAlign::End);
    row->setSpacing(8);
    row->add(std::move(cancelButton));
    row->add(std::move(okButton));
    col->add(std::move(row));
    addChild(std::make_unique<toolkit::SizedBox>(300, std::nullopt,
                                                 std::make_unique<toolkit::Padding>(toolkit::Insets{16, 16, 16, 16}, std::move(col))));
  }
}

// The field takes the focus once it is on screen (not before: it has no window yet).
toolkit::Size NamePrompt::onLayout(const toolkit::Constraints& c) {
  // A view that is its own root is not attached yet. focused_ limits this to one request, so a
  // later layout does not pull the focus back into the field.
  if (!focused_ && root() != this) {
    focused_ = true;
    field_->requestFocus();
  }
  return layoutAsProxy(c);
}

// The callback and the text are taken into locals first, as close() may destroy this prompt. An
// empty field gives an empty string, which is still an answer and differs from nullopt.
void NamePrompt::confirm() {
  auto done = std::move(done_);
  done_ = nullptr;
  const std::string text = toolkit::toUtf8(controller_->text());
  close(this, std::any(text));
  if (done) done(text);
}

// The empty std::any is what the result handler in showNamePrompt reads as nullopt, so the route's
// result and the direct call agree.
void NamePrompt::cancel() {
  auto done = std::move(done_);
  done_ = nullptr;
  close(this, std::any());
  if (done) done(std::nullopt);
}

void showNamePrompt(View* context, const AskRequest& request, bool anchored,
                    std::function<void(std::optional<std::string>)> done) {
  // One answer only: from a button, or from the route's end (barrier tap, Escape).
  auto once = std::make_shared<std::function<void(std::optional<std::string>)>>(std::move(done));
  // The function is taken out and cleared before it is called, so a second answer finds nothing,
  // even one that arrives while the first is still running. A button press does answer twice:
  // through the route's result and through done.
  auto answer = [once](std::optional<std::string> a) {
    if (!*once) return;
    auto fn = std::move(*once);
    *once = nullptr;
    fn(std::move(a));
  };
  auto build = [request, anchored, answer]() -> ViewPtr {
    return std::make_unique<NamePrompt>(request, anchored, answer);
  };
  // any_cast on a pointer gives null for an empty or differently typed value, so a dismissed route
  // ends here as nullopt without throwing.
  auto onResult = [answer](std::any r) {
    if (const auto* s = std::any_cast<std::string>(&r)) answer(*s);
    else answer(std::nullopt);
  };
  const bool shown = anchored ? shell::showDsPopup(context, build, onResult) : shell::showDialog(context, build, onResult);
  // Nothing on screen means no button or route end would ever answer, so the caller is told here.
  if (!shown) answer(std::nullopt);
}

void showFolderChooser(View* context, const std::string& title, const std::vector<FolderChoice>& rows,
                       std::function<void(std::optional<std::filesystem::path>)> done) {
  auto once = std::make_shared<std::function<void(std::optional<std::filesystem::path>)>>(std::move(done));
  auto answer = [once](std::optional<std::filesystem::path> a) {
    if (!*once) return;
    auto fn = std::move(*once);
    *once = nullptr;
    fn(std::move(a));
  };
  auto build = [title, rows]() -> ViewPtr {
    auto list = std::make_unique<toolkit::Column>();
    list->setFillMainAxis(false);
    list->setCrossAlign(toolkit::CrossAlign::Stretch);
    // The rows and the Cancel button need the frame they close, but the frame is made after them.
    // They share this slot, which is filled at the end of build and stays null until then.
    auto holder = std::make_shared<View*>(nullptr);
    for (const FolderChoice& row : rows) {
      const std::filesystem::path folder = row.folder;
      auto tap = [holder, folder] {
        // The value must go in as a filesystem::path; a string here would fail the cast in the
        // result handler and count as cancelled.
        if (*holder) close(*holder, std::any(folder));
      };
      // The present folder gets an empty tap function, so choosing the place the item is already
      // in does nothing.
      auto r = std::make_unique<shell::DsMenuRow>(row.label, row.present ? std::function<void()>() : tap,
                                                  shell::Icon{row.depth == 0 && row.key.empty() ? char32_t(0xE25A) : char32_t(0xE256)},
                                                  false, row.present);
      list->add(std::make_unique<toolkit::Padding>(toolkit::Insets{16.0 * row.depth, 0, 0, 0}, std::move(r)));
    }
    // The list grows with its rows up to 360: 3 rows give 44 * 3 + 8 = 140, 8 rows give exactly
    // 360, and longer lists scroll inside that height.
    const double h = std::min(360.0, 44.0 * rows.size() + 8);
    auto scroll = std::make_unique<toolkit::SizedBox>(std::nullopt, h, std::make_unique<toolkit::ScrollView>(std::move(list)));
    std::vector<ViewPtr> actions;
    actions.push_back(std::make_unique<shell::DsButton>("Cancel", [holder] {
      if (*holder) close(*holder, std::any());
    }, shell::DsButtonKind::ghost));
    auto frame = std::make_unique<shell::DialogFrame>(title, std::move(scroll), std::move(actions), true, 420);
    *holder = frame.get();
    return frame;
  };
  const bool shown = shell::showDialog(context, build, [answer](std::any r) {
    if (const auto* p = std::any_cast<std::filesystem::path>(&r)) answer(*p);
    else answer(std::nullopt);
  });
  if (!shown) answer(std::nullopt);
}

void showColourChooser(View* context, std::optional<std::int64_t> present,
                       std::function<void(std::optional<std::int64_t>)> done) {
  auto once = std::make_shared<std::function<void(std::optional<std::int64_t>)>>(std::move(done));
  auto answer = [once](std::optional<std::int64_t> a) {
    if (!*once) return;
    auto fn = std::move(*once);
    *once = nullptr;
    fn(a);
  };
  auto build = [present]() -> ViewPtr {
    auto holder = std::make_shared<View*>(nullptr);
    auto col = std::make_unique<toolkit::Column>();
    col->setFillMainAxis(false);
    col->setCrossAlign(toolkit::CrossAlign::Center);
    auto swatches = std::make_unique<toolkit::Row>();
    swatches->setFillMainAxis(false);
    swatches->setSpacing(10);
    static constexpr std::uint32_t kSwatches[] = {0xFF4F7CF7, 0xFF38C793, 0xFFFF9F43, 0xFFF4C95D,
                                                  0xFF8B6FF7, 0xFFF46AC2, 0xFF22B8CF};
    for (std::uint32_t argb : kSwatches) {
      toolkit::Decoration d = toolkit::Decoration::filled(toolkit::Color(argb), 14);
      // Only the low 32 bits are compared, so a stored colour matches its swatch whether or not
      // its upper half was sign-extended.
      if (present && static_cast<std::uint32_t>(*present) == argb) {
        d.borderColor = Ds::ink;
        d.borderWidth = 2;
      }
      auto dot = std::make_unique<toolkit::BoxView>(d);
      dot->setFixedSize(28, 28);
      shell::DsPressableOptions o;
      o.label = "Colour";
      o.focusRadius = 14;
      o.onTap = [holder, argb] {
        // Widened to int64_t because the result handler casts to exactly that type; a plain
        // uint32_t would be read as no choice.
        if (*holder) close(*holder, std::any(static_cast<std::int64_t>(argb)));
      };
      swatches->add(std::make_unique<shell::DsPressable>(std::move(o), std::move(dot)));
    }
    col->add(std::move(swatches));
    col->add(std::make_unique<toolkit::SizedBox>(0, 16));
    // Without a present colour the picker starts from the first swatch.
    const toolkit::Color start(present ? static_cast<std::uint32_t>(*present) : 0xFF4F7CF7u);
    col->add(std::make_unique<shell::ColourPicker>(start, [holder](toolkit::Color c) {
      if (*holder) close(*holder, std::any(static_cast<std::int64_t>(c.argb)));
    }));
    auto frame = std::make_unique<shell::DialogFrame>("Colour", std::move(col), std::vector<ViewPtr>{}, true, 360);
    *holder = frame.get();
    return frame;
  };
  const bool shown = shell::showDialog(context, build, [answer](std::any r) {
    if (const auto* c = std::any_cast<std::int64_t>(&r)) answer(*c);
    else answer(std::nullopt);
  });
  if (!shown) answer(std::nullopt);
}

void choosePdfFile(std::function<void(std::optional<std::filesystem::path>)> done) {
  toolkit::platform::openPdf([done = std::move(done)](toolkit::platform::PathResult r) {
    // A failed chooser and one that returns no path look the same to the caller: both give
    // nullopt.
    if (r && *r) done(std::filesystem::path(**r));
    else done(std::nullopt);
  });
}

}  // namespace vellumor::library
