// The home state's spaces and semesters: switching, and making new ones.
#include <algorithm>

#include "home_navigation.h"

namespace vellumor::library {

// The space that lives in the library root gets the empty key. readBoot builds its keys by the
// same rule, so the two must stay in step or the saved space is not found at the next start.
std::string HomeNavigation::relOf(const Space& space) const {
  if (!core_.library || space.folder == core_.library->root()) return {};
  return core_.library->rel(space.folder);
}

// Space, semester and trail are set before changed(), so a listener never sees the new space with
// the old trail. The key saved in the device state is what the next boot looks for.
void HomeNavigation::showSpace(const Space& space, const Semester& semester) {
  space_ = space;
  semester_ = semester;
  trail_.clear();
  core_.changed();
  if (core_.device) core_.device->setSpace(relOf(space));
  refreshShown();
}

void HomeNavigation::showNewSpace(const std::string& relPath) {
  if (!core_.library) return;
  auto spaces = Spaces(core_.library->root(), core_.hooks.clock).read();
  if (!spaces || spaces->empty()) return;
  spaces_ = std::move(*spaces);
  // If no space has that path, the first one in the list is shown.
  const Space* shown = &spaces_.front();
  for (const Space& s : spaces_)
    if (relOf(s) == relPath) {
      shown = &s;
      break;
    }
  if (shown->semesters.empty()) return;
  // showSpace takes references, so it gets a copy that does not depend on spaces_ staying as it
  // is.
  const Space space = *shown;
  showSpace(space, space.current());
}

// A name that cleans to nothing counts as success and makes nothing; only a failure on disk comes
// back as an error.
Result<void> HomeNavigation::newSpace(std::string_view name, std::string_view icon, bool semesters) {
  if (!core_.library) return {};
  if (Library::cleanTitle(name).empty()) return {};
  auto made = Spaces(core_.library->root(), core_.hooks.clock).newSpace(name, icon, semesters);
  if (!made) return propagate(made);
  showNewSpace(core_.library->rel(made->folder));
  return {};
}

Result<SemesterPlan> HomeNavigation::semesterPlan() const {
  SemesterPlan plan;
  if (!core_.library || !space_ || space_->semesters.empty()) return plan;
  std::vector<std::string> used;
  for (const Semester& s : space_->semesters) used.push_back(s.name);
  const TermNames names = Spaces::termNames(localDate(core_.nowMicros()), used);
  plan.suggestion = names.suggestion;
  plan.before = names.before;
  const Semester& last = space_->current();
  // An unnamed semester takes the name proposed for the earlier term.
  plan.stays = last.name.empty() ? names.before : last.name;
  auto listing = core_.library->scan(last.folder);
  if (!listing) return propagate(listing);
  for (const FolderInfo& f : listing->folders)
    if (f.name != "Unsorted") plan.subjects.push_back(f);
  return plan;
}

Result<void> HomeNavigation::newSemester(std::string_view name, const std::string& before, const std::vector<fs::path>& copy) {
  if (!core_.library || !space_) return {};
  if (Library::cleanTitle(name).empty()) return {};
  auto made = Spaces(core_.library->root(), core_.hooks.clock).newSemester(*space_, name, before, copy);
  if (!made) return propagate(made);
  showNewSpace(relOf(*space_));
  return {};
}

}  // namespace vellumor::library
