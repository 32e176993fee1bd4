// The home screen's place in the library: the space and semester shown, the trail of folders,
// the listing with its refresh, the places of the sidebar and the folder chooser.
#pragma once

#include <chrono>
#include <optional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "home_core.h"

namespace vellumor::library {

class HomeTabs;

class HomeNavigation {
 public:
  static constexpr std::chrono::milliseconds kRefreshEvery{400};
  static constexpr int kRefreshTries = 5;
  using Sleep = std::function<void(std::chrono::milliseconds)>;
  using Unfiled = std::vector<std::pair<fs::path, std::string>>;

  HomeNavigation(HomeCore& core, HomeTabs& tabs) : core_(core), tabs_(tabs) {}

  const std::optional<Listing>& listing() const { return listing_; }
  const std::optional<LatestNote>& latest() const { return latest_; }
  const Unfiled& unfiled() const { return unfiled_; }
  const std::vector<TrailEntry>& trail() const { return trail_; }
  const std::vector<Space>& spaces() const { return spaces_; }
  const std::optional<Space>& currentSpace() const { return space_; }
  const std::optional<Semester>& currentSemester() const { return semester_; }
  Place place() const { return place_; }
  const std::optional<std::vector<Trashed>>& trashEntries() const { return trashEntries_; }
  bool goingBack() const { return goingBack_; }
  bool stagger() const { return stagger_; }
  void staggerDone() { stagger_ = false; }

  // The boot's reading, installed on the UI thread.
  void installSpaces(std::vector<Space> spaces, std::optional<Space> space, std::optional<Semester> semester);
  void installListing(Listing listing, std::optional<LatestNote> latest, Unfiled unfiled);
  void showTrash(std::vector<Trashed> entries);

  // Any thread: the notes waiting in the inbox with their titles.
  static Result<Unfiled> unfiledOf(const Library& library, const Sleep& sleep);

  // The folder at the top of the trail: the semester's, else the library's root.
  fs::path topFolder() const;
  fs::path here() const;
  Result<void> refresh();
  // A refresh whose failure goes to the trace (the shown listing stays as it was).
  void refreshShown();
  // Items deleted or moved away whose files follow later (a note still closing): the listing
  // leaves them out from now on, until `unhide` of the mark `hide` gave. `follow` carries the
  // mark when such a note is renamed or converted meanwhile.
  int hide(const fs::path& item);
  void unhide(int mark);
  void follow(const fs::path& from, const fs::path& to);
  Result<void> goTo(std::size_t length);
  Result<void> enter(const FolderInfo& folder);
  std::int64_t colourOf(const std::string& name) const;
  Result<void> goPlace(Place place);

  // ---- spaces and semesters (home_spaces.cc) ----
  void showSpace(const Space& space, const Semester& semester);
  void showNewSpace(const std::string& relPath);
  std::string relOf(const Space& space) const;
  Result<void> newSpace(std::string_view name, std::string_view icon, bool semesters);
  Result<SemesterPlan> semesterPlan() const;
  Result<void> newSemester(std::string_view name, const std::string& before, const std::vector<fs::path>& copy);

  // ---- folder chooser ----
  Result<std::vector<FolderChoice>> folderChoices(const std::optional<fs::path>& item, bool filing) const;
  Result<std::optional<fs::path>> chooseFolder(const std::optional<fs::path>& item, bool filing = false,
                                               const std::optional<std::string>& title = {});

 private:
  HomeCore& core_;
  HomeTabs& tabs_;
  std::vector<Space> spaces_;
  std::optional<Space> space_;
  std::optional<Semester> semester_;
  std::optional<Listing> listing_;
  std::optional<LatestNote> latest_;
  Unfiled unfiled_;
  std::vector<TrailEntry> trail_;
  Place place_ = Place::notes;
  std::optional<std::vector<Trashed>> trashEntries_;
  std::map<fs::path, int> leaving_;
  int marks_ = 0;
  // Leaves the items in `leaving_` out of the listing and the latest note.
  void dropLeaving();
  bool goingBack_ = false;
  bool stagger_ = true;
};

}  // namespace vellumor::library
