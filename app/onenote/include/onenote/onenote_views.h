// The views of the notebook import: the home screen's card in its three faces, the notebook
// choice dialog and the "Imported" place with its two columns. They read `OneNoteHome` and call
// its workflows; every rebuild of the home screen builds them anew from it. The find field's
// text and focus outlive the rebuilds in `OneNoteScreens`.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "onenote/onenote_home.h"
#include "toolkit/text_field.h"
#include "toolkit/view.h"

namespace vellumor::onenote {

// Where the views report their controls by stable key (tests and keyboard drivers): the view,
// what a tap runs (may be empty) and the accessible label.
using OneNoteKeys =
    std::function<void(const std::string& key, toolkit::View* view, std::function<void()> tap, const std::string& label)>;

class OneNoteScreens {
 public:
  explicit OneNoteScreens(OneNoteHome& home);
  ~OneNoteScreens();

  OneNoteHome& home() { return home_; }
  // The card of the home content, `width` wide; nullptr while it is hidden.
  std::unique_ptr<toolkit::View> card(double width, const OneNoteKeys& keys);
  // The "Imported" place: title, progress, and the notebooks beside the pages of one section.
  std::unique_ptr<toolkit::View> panel(const OneNoteKeys& keys);
  toolkit::TextEditingController& findText() { return *find_; }

 private:
  std::unique_ptr<toolkit::View> sectionsList(const OneNoteKeys& keys);
  std::unique_ptr<toolkit::View> pagesList(const OneNoteKeys& keys);
  std::unique_ptr<toolkit::View> sectionRow(const OneNoteKeys& keys, std::size_t book, std::size_t index,
                                            double indent, const std::string& key, const std::string& sub);

  OneNoteHome& home_;
  std::shared_ptr<toolkit::TextEditingController> find_;
  std::shared_ptr<bool> refocus_;
  std::shared_ptr<double> cardHeight_;
};

// The dialog "Bring notes from OneNote": one row per notebook with its box; it answers the
// chosen notebooks through `done`, or nothing when it is closed another way.
class OneNoteChoiceDialog : public toolkit::View {
 public:
  OneNoteChoiceDialog(OneNoteChoice choice, std::function<void(std::optional<std::vector<OneNoteBook>>)> done);
  const OneNoteChoice& choice() const { return choice_; }
  // Controls by key: "notebook:<name>", "Bring the chosen notebooks", "Cancel"/"Close".
  toolkit::View* find(const std::string& key) const;
  bool tap(const std::string& key);
  void toggle(std::size_t row);

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override { return layoutAsProxy(c); }

 private:
  struct Keyed {
    toolkit::View* view = nullptr;
    std::function<void()> tap;
  };
  void build();
  void answer(std::optional<std::vector<OneNoteBook>> a);
  OneNoteChoice choice_;
  std::function<void(std::optional<std::vector<OneNoteBook>>)> done_;
  std::map<std::string, Keyed> keys_;
};

// Opens the choice as a modal over `context`; `done` runs once.
void showOneNoteChoice(toolkit::View* context, OneNoteChoice choice,
                       std::function<void(std::optional<std::vector<OneNoteBook>>)> done);

// "Today", "Yesterday", "12 Mar" or "12 Mar 2023" for an ISO time as the program writes it
// against now (microseconds since the epoch); none when the text is not a date and time.
std::optional<std::string> oneNoteShortDate(const std::string& iso, std::int64_t nowMicros);

}  // namespace vellumor::onenote
