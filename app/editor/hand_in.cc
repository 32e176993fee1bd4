// Handing the note in (a saved copy, printing), filing an inbox note, and the PDFs attached to
// the note, each opened in an editor of its own over this one.
#include <memory>

#include "editor/ink_page.h"
#include "editor/popup_place.h"
#include "editor/screen_bars.h"
#include "shell/lab.h"
#include "toolkit/host.h"

namespace vellumor::editor {

void InkPageState::fileNote() {
  if (filing || !args_.filing) return;
  if (!args_.prompting) {
    fileNow();
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  args_.prompting([this, alive] {
    if (auto a = alive.lock(); a && *a) fileNow();
  });
}

void InkPageState::fileNow() {
  if (filing || !args_.filing) return;
  filing = true;
  changed();
  std::optional<std::string> place;
  try {
    place = args_.filing();
  } catch (...) {
    if (*alive_) {
      filing = false;
      changed();
    }
    throw;
  }
  if (!*alive_) return;
  filing = false;
  if (place) {
    filedTo = *place;
    if (services_.notice) services_.notice("Will file in " + *place + " when you close this PDF");
  }
  changed();
}

std::vector<InkPage::MenuItem> InkPage::handIn() {
  std::vector<MenuItem> out;
  // The design layout's wording; the classic bar (narrow windows too) offers a copy.
  out.push_back({designInUse(*this) ? "Save as PDF\u2026" : "Save a copy\u2026", [this] { saveCopy(); }});
  out.push_back({"Print\u2026", [this] {
                   state_->printNote([this, alive = state_->alive()](const std::string& error) {
                     if (*alive && !error.empty()) showMessage(error);
                   });
                 }});
  return out;
}

std::string InkPage::filingLabel() const {
  const InkPageState& s = *state_;
  if (!s.args().filing) return {};
  return s.filedTo ? "Folder: " + *s.filedTo : "File note";
}

void InkPage::showAttachments() {
  InkPageState& s = *state_;
  if (s.attachments.empty() || !s.loaded() || s.pages.empty()) return;
  toolkit::Rect anchor{8, barHeight(), 0, 0};
  for (const BarButton& b : barButtons())
    if (b.label == "PDF attachments") anchor = b.rect;
  if (auto r = screenControl(*this, "PDF attachments")) anchor = *r;
  std::vector<EditorMenuItem> items;
  for (std::size_t i = 0; i < s.attachments.size(); ++i)
    items.push_back({s.attachments[i].title, [this, i] { openAttachment(i); }});
  toggleEditorMenu(*this, "attachments", anchor, std::move(items));
  markNeedsPaint();
}

void InkPage::openAttachment(std::size_t i) {
  InkPageState& s = *state_;
  if (i >= s.attachments.size() || attachedOpen_) return;
  const InkPageState::Attachment a = s.attachments[i];
  attachedOpen_ = true;
  // What this note holds is on disk before the attached note's own editor starts.
  s.saveNow(false, [this, alive = s.alive(), a] {
    if (!*alive) return;
    InkPageArgs args;
    args.dir = a.dir;
    args.title = a.title;
    args.accent = state_->args().accent;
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
