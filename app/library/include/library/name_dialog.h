// The prompts of the home screen: the name dialog (or the name panel beside a button), the
// folder chooser, the colour chooser and the desktop's open-file dialog for a PDF. Each
// completes with the answer, or with nothing when it was cancelled or dismissed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library/home_state.h"
#include "toolkit/text_field.h"
#include "toolkit/view.h"

namespace vellumor::library {

// The field and buttons of a name prompt: the initial text comes selected; Enter or the
// confirm button ("name-ok") answers with the text, "Cancel" with nothing.
class NamePrompt : public toolkit::View {
 public:
  NamePrompt(const AskRequest& request, bool panel, std::function<void(std::optional<std::string>)> done);
  toolkit::TextField* field() const { return field_; }
  std::shared_ptr<toolkit::TextEditingController> controller() const { return controller_; }
  void confirm();
  void cancel();

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override;

 private:
  bool focused_ = false;
  std::shared_ptr<toolkit::TextEditingController> controller_;
  toolkit::TextField* field_ = nullptr;
  std::function<void(std::optional<std::string>)> done_;
};

// A dialog (or, anchored, a panel beside `context`) asking for a name.
void showNamePrompt(toolkit::View* context, const AskRequest& request, bool anchored,
                    std::function<void(std::optional<std::string>)> done);
// A dialog listing the folders (indented by depth; the item's present folder dimmed).
void showFolderChooser(toolkit::View* context, const std::string& title, const std::vector<FolderChoice>& rows,
                       std::function<void(std::optional<std::filesystem::path>)> done);
// A dialog with the automatic palette and a free colour picker.
void showColourChooser(toolkit::View* context, std::optional<std::int64_t> present,
                       std::function<void(std::optional<std::int64_t>)> done);
// The desktop's open-file dialog for one PDF.
void choosePdfFile(std::function<void(std::optional<std::filesystem::path>)> done);

}  // namespace vellumor::library
