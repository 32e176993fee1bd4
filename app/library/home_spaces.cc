// The home state's spaces and semesters: switching, and making new ones.
#include <algorithm>

#include "library/home_state.h"

namespace vellumor::library {

std::string HomeState::relOf(const Space& space) const {
  if (!library_ || space.folder == library_->root()) return {};
  return library_->rel(space.folder);
}

void HomeState::showSpace(const Space& space, const Semester& semester) {
  space_ = space;
  semester_ = semester;
  trail_.clear();
  changed();
  if (device_) (void)device_->setSpace(relOf(space));
  (void)refresh();
}

void HomeState::showNewSpace(const std::string& relPath) {
  if (!library_) return;
  auto spaces = Spaces(library_->root(), hooks_.clock).read();
  if (!spaces || spaces->empty()) return;
  spaces_ = std::move(*spaces);
  const Space* shown = &spaces_.front();
  for (const Space& s : spaces_)
    if (relOf(s) == relPath) {
      shown = &s;
      break;
    }
  if (shown->semesters.empty()) return;
  const Space space = *shown;
  showSpace(space, space.current());
}

Result<void> HomeState::newSpace(std::string_view name, std::string_view icon, bool semesters) {
  if (!library_) return {};
  if (Library::cleanTitle(name).empty()) return {};
  auto made = Spaces(library_->root(), hooks_.clock).newSpace(name, icon, semesters);
  if (!made) return failWith(made.error());
  showNewSpace(library_->rel(made->folder));
  return {};
}

Result<HomeState::SemesterPlan> HomeState::semesterPlan() const {
  SemesterPlan plan;
  if (!library_ || !space_ || space_->semesters.empty()) return plan;
  std::vector<std::string> used;
  for (const Semester& s : space_->semesters) used.push_back(s.name);
  const TermNames names = Spaces::termNames(localDate(nowMicros()), used);
  plan.suggestion = names.suggestion;
  plan.before = names.before;
  const Semester& last = space_->current();
  plan.stays = last.name.empty() ? names.before : last.name;
  auto listing = library_->scan(last.folder);
  if (!listing) return failWith(listing.error());
  for (const FolderInfo& f : listing->folders)
    if (f.name != "Unsorted") plan.subjects.push_back(f);
  return plan;
}

Result<void> HomeState::newSemester(std::string_view name, const std::string& before, const std::vector<fs::path>& copy) {
  if (!library_ || !space_) return {};
  if (Library::cleanTitle(name).empty()) return {};
  auto made = Spaces(library_->root(), hooks_.clock).newSemester(*space_, name, before, copy);
  if (!made) return failWith(made.error());
  showNewSpace(relOf(*space_));
  return {};
}

}  // namespace vellumor::library
