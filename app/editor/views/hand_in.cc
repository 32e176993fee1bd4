// Handing the note in (a saved copy, printing), filing an inbox note, and the PDFs attached to
// the note, each opened in an editor of its own over this one.
#include <memory>

#include "editor/ink_page.h"
#include "editor/popup_place.h"
#include "editor/screen_bars.h"
#include "editor/shortcuts.h"
#include "shell/ds_button.h"
#include "shell/ds_frames.h"
#include "shell/ds_menu.h"
#include "toolkit/views.h"
#include "shell/lab.h"
#include "toolkit/host.h"

namespace vellumor::editor {

void HandIn::fileNote() {
  const InkPageArgs& args = state_.args();
  if (filing_ || !args.filing) return;
  if (!args.prompting) {
    fileNow();
    return;
  }
  std::weak_ptr<bool> alive = state_.alive();
  args.prompting([this, alive] {
    if (auto a = alive.lock(); a && *a) fileNow();
  });
}

void HandIn::fileNow() {
  InkPageState& s = state_;
  if (filing_ || !s.args().filing) return;
  filing_ = true;
  s.changed();
  std::optional<std::string> place;
  try {
    place = s.args().filing();
  } catch (...) {
    if (s.mounted()) {
      filing_ = false;
      s.changed();
    }
    throw;
  }
  if (!s.mounted()) return;
  filing_ = false;
  if (place) {
    filedTo_ = *place;
    if (s.services().notice) s.services().notice("Will file in " + *place + " when you close this PDF");
  }
  s.changed();
}

std::vector<InkPage::MenuItem> InkPage::handIn() {
  std::vector<MenuItem> out;
  // The design layout's wording; the classic bar (narrow windows too) offers a copy.
  out.push_back({designInUse(*this) ? "Save as PDF\u2026" : "Save a copy\u2026", [this] { saveCopy(); }});
  out.push_back({"Print\u2026", [this] {
                   state_->copies().printNote([this, alive = state_->alive()](const std::string& error) {
                     if (*alive && !error.empty()) showMessage(error);
                   });
                 }});
  return out;
}

std::string InkPage::filingLabel() const {
  const InkPageState& s = *state_;
  if (!s.args().filing) return {};
  return s.handIn().filedTo() ? "Folder: " + *s.handIn().filedTo() : "File note";
}

void InkPage::showAttachments() {
  InkPageState& s = *state_;
  const auto& attachments = s.handIn().attachments();
  if (attachments.empty() || !s.loaded() || s.column().pages().empty()) return;
  // A dialog of one row per attached PDF; choosing a row closes it and opens that PDF.
  auto frame = std::make_shared<toolkit::View*>(nullptr);
  auto column = std::make_unique<toolkit::Column>();
  column->setCrossAlign(toolkit::CrossAlign::Stretch);
  column->setFillMainAxis(false);
  for (std::size_t i = 0; i < attachments.size(); ++i)
    column->add(std::make_unique<shell::DsMenuRow>(
        attachments[i].title,
        [this, frame, i, alive = s.alive()] {
          closeEditorDialog(*frame);
          if (*alive) openAttachment(i);
        },
        std::nullopt, false, false, i == 0));
  auto body = std::make_unique<toolkit::ScrollView>(std::move(column));
  std::vector<std::unique_ptr<toolkit::View>> actions;
  actions.push_back(std::make_unique<shell::DsButton>("Close", [frame] { closeEditorDialog(*frame); },
                                                      shell::DsButtonKind::ghost, std::nullopt, 40));
  auto dialog = std::make_unique<shell::DialogFrame>("PDF attachments", std::move(body), std::move(actions), true, 400);
  *frame = dialog.get();
  showEditorDialog(*this, std::move(dialog));
  markNeedsPaint();
}

void InkPage::openAttachment(std::size_t i) {
  InkPageState& s = *state_;
  if (i >= s.handIn().attachments().size() || attachedOpen_) return;
  const HandIn::Attachment a = s.handIn().attachments()[i];
  attachedOpen_ = true;
  // What this note holds is on disk before the attached note's own editor starts.
  s.saver().saveNow(false, [this, alive = s.alive(), a] {
    if (!*alive) return;
    InkPageArgs args;
    args.dir = a.dir;
    args.title = a.title;
    args.accent = state_->args().accent;
    args.formulas = state_->args().formulas;
    args.attached = true;
    auto holder = std::make_shared<InkPage*>(nullptr);
    args.onClose = [this, alive, holder] {
      if (!*alive || !*holder) return;
      attachedOpen_ = false;
      requestFocus();
      // Called from inside the nested editor's own handler: retired, not destroyed.
      if (auto mine = removeChild(*holder)) toolkit::Host::instance().retire(std::move(mine));
      *holder = nullptr;
      markNeedsPaint();
    };
    auto nested = std::make_unique<InkPage>(std::move(args), state_->services().pdf, *loop_);
    InkPage* view = nested.get();
    *holder = view;
    addChild(std::move(nested));
    view->requestFocus();
    markNeedsLayout();
  });
}

}  // namespace vellumor::editor
