// The space switcher under the top-level title, the panel it opens, and the "New space" and
// "Start a new semester" dialogs. The workflows they start belong to the home state's
// navigation.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "library/home_state.h"
#include "shell/icons.h"
#include "toolkit/view.h"

namespace vellumor::library {

// "School, Spring semester 2026"; the space name alone without semesters or a semester name.
std::string shelfLabel(const Space& space, const Semester& semester);
// The two-tone pair of a space picture key ("backpack", "house", ...).
std::pair<shell::Icon, shell::Icon> spacePicture(const std::string& key);
inline constexpr const char* kSpacePictures[] = {"backpack", "house", "briefcase", "books", "notebook", "globe"};

// One row of the switcher panel.
struct SwitcherRow {
  enum class Kind { head, space, newSpace, divider, semester, newSemester } kind;
  std::string key, label, sub;
  bool selected = false;
  std::size_t index = 0;  // into the spaces, or into the current space's semesters
};
std::vector<SwitcherRow> switcherRows(const std::vector<Space>& spaces, const Space& current, const Semester& semester);

// Opens the panel at the anchor and carries out the choice (switch, new space, new semester).
// The dialogs open over `context`, which lives as long as `alive` (the anchor may be rebuilt).
void openSwitcher(toolkit::View* anchor, toolkit::View* context, HomeState& state, std::weak_ptr<bool> alive);

// The dialogs: each answers once, with nothing when closed otherwise.
struct NewSpaceAnswer {
  std::string name, icon;
  bool semesters = false;
};
void showNewSpaceDialog(toolkit::View* context, std::function<void(std::optional<NewSpaceAnswer>)> done);
struct NewSemesterAnswer {
  std::string name;
  std::vector<fs::path> copy;
};
void showNewSemesterDialog(toolkit::View* context, const HomeState::SemesterPlan& plan, HomeState& state,
                           std::function<void(std::optional<NewSemesterAnswer>)> done);

}  // namespace vellumor::library
