// Spaces and semesters: folders marked by space.json (directly in the root) and
// semester.json (in a space folder or the root). The root is always the first space, and a
// space's first semester is the space folder itself.
//
// Blocking, like `Library`.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/library.h"

namespace vellumor::library {

struct Semester {
  fs::path folder;
  std::string name;
};

struct Space {
  fs::path folder;
  std::string name;
  std::string icon;  // backpack, house, briefcase, books, notebook or globe
  bool usesSemesters = false;
  std::vector<Semester> semesters;  // oldest first; the first is the space folder itself

  const Semester& current() const { return semesters.back(); }
};

struct TermNames {
  std::string suggestion;
  std::string before;
};

class Spaces {
 public:
  // Microseconds since the epoch, for "started".
  using Clock = std::function<std::int64_t()>;

  explicit Spaces(fs::path root, Clock clock = {});

  // The root space first, then the space folders by lower-case name.
  Result<std::vector<Space>> read() const;
  Result<Space> newSpace(std::string_view name, std::string_view icon, bool semesters) const;
  // `copy`: folders whose subjects and topics (with colours, without notes) the new semester
  // starts with.
  Result<Semester> newSemester(const Space& space, std::string_view name,
                               const std::optional<std::string>& firstName,
                               const std::vector<fs::path>& copy) const;

  static TermNames termNames(const CivilDate& date, const std::vector<std::string>& used);
  static std::string termName(const CivilDate& date);
  // Copies the folder tree (and folder.json colours) without notes, shelves, dot folders or
  // anything reached through a symbolic link.
  static Result<void> skeleton(const fs::path& source, const fs::path& target);

  // "started" text to a time (microseconds); none when it is not a date.
  static std::optional<std::int64_t> parseStarted(std::string_view text);

 private:
  Result<Space> readSpace(const fs::path& folder, bool isRoot) const;

  fs::path root_;
  Clock clock_;
};

}  // namespace vellumor::library
