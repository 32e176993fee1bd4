// The trash: deleted items wait in root/.trash as "<ms>-<name>" for 30 days, with their
// former folder recorded in .places.json; folders set aside by conversions wait in
// .trash/.kept the same way.
#include <algorithm>
#include <cerrno>

#include "detail/fs_util.h"
#include "detail/json.h"
#include "detail/text.h"
#include "library.h"

namespace vellumor::library {

namespace {

// The leading number of "<ms>-<name>", when the part before the first "-" is one.
std::optional<std::int64_t> stampOf(const std::string& entry) {
  // Without a dash the whole name is taken as the head, so "123" counts as stamp 123.
  const std::size_t dash = entry.find('-');
  const std::string head = entry.substr(0, dash);
  // Eighteen digits always fit in 64 signed bits, so the conversion below cannot overflow.
  if (head.empty() || head.size() > 18) return std::nullopt;
  for (char c : head)
    if (c < '0' || c > '9') return std::nullopt;
  return std::stoll(head);
}

// The name without its leading "<digits>-".
std::string withoutStamp(const std::string& entry) {
  std::size_t i = 0;
  while (i < entry.size() && entry[i] >= '0' && entry[i] <= '9') ++i;
  // Cuts at the first dash only: "1767225600000-plan-b" gives "plan-b". Digits with no dash after
  // them, or with nothing before the dash, leave the name whole.
  if (i > 0 && i < entry.size() && entry[i] == '-') return entry.substr(i + 1);
  return entry;
}

}  // namespace

fs::path Library::trash() const { return detail::join(root_, ".trash"); }
fs::path Library::kept() const { return detail::join(trash(), ".kept"); }
fs::path Library::placesFile() const { return detail::join(trash(), ".places.json"); }

Result<fs::path> Library::trashItem(const fs::path& entity) const {
  if (auto r = detail::makeDirs(trash()); !r) return propagate(r);
  const fs::path parent = detail::normal(entity).parent_path();
  // A parent no longer than the root means the item lay directly in it, recorded as an empty
  // place; Physics/Waves.pdf records "Physics".
  const std::string place =
      root_.string().size() < parent.string().size() ? rel(parent) : std::string();
  auto moved = moveStamped(entity, trash());
  if (!moved) return propagate(moved);
  // The place is a convenience for restoring; losing it is silent.
  auto map = places();
  // The key is the entry's final name in the trash, known only after the move, as a clash can
  // change it.
  map[name(*moved)] = place;
  detail::OrderedJson j = detail::OrderedJson::object();
  for (const auto& [k, v] : map) j[k] = v;
  bestEffort(detail::writeSwapped(placesFile(), detail::dumpCompact(j)));
  return *moved;
}

// Gives the recorded folders by entry name, limited to entries still in the trash. A places file
// that is missing or isn't a JSON object gives an empty map, so callers treat the place as
// unknown. As trashItem writes this map back, stale records disappear there.
std::map<std::string, std::string> Library::places() const {
  std::map<std::string, std::string> out;
  auto j = detail::readJsonFile(placesFile());
  if (!j || !j->is_object()) return out;
  auto names = detail::listNames(trash());
  if (!names) return out;
  const std::set<std::string> present(names->begin(), names->end());
  for (auto it = j->begin(); it != j->end(); ++it) {
    if (!present.count(it.key())) continue;
    // A value that isn't a string is kept as its JSON text, so a 5 becomes "5".
    out[it.key()] = it->is_string() ? it->get<std::string>() : detail::dumpCompact(*it);
  }
  return out;
}

Result<std::vector<Trashed>> Library::trashed() const {
  std::vector<Trashed> out;
  // Before the first deletion there is no trash folder, which counts as an empty list and not as
  // an error.
  if (!detail::statOf(trash(), true).directory) return out;
  const auto where = places();
  auto names = detail::listNames(trash());
  if (!names) return propagate(names);
  for (const std::string& n : *names) {
    // Skips .kept and .places.json, which live in the same folder.
    if (n.empty() || n[0] == '.') continue;
    const auto ms = stampOf(n);
    if (!ms) continue;
    const fs::path entry = detail::join(trash(), n);
    const std::size_t dash = n.find('-');
    std::string shown = dash == std::string::npos ? std::string() : n.substr(dash + 1);
    // Only files lose the ending, in either letter case; a folder called Folder.pdf keeps its full
    // name.
    if (!detail::statOf(entry, false).directory && detail::endsWithNoCase(shown, ".pdf"))
      shown.resize(shown.size() - 4);
    auto place = where.find(n);
    out.push_back(Trashed{entry, shown, *ms, place == where.end() ? std::string() : place->second});
  }
  // Newest first; entries with equal stamps keep the order in which the folder was listed.
  std::stable_sort(out.begin(), out.end(), [](const Trashed& a, const Trashed& b) {
    return a.deletedMillis > b.deletedMillis;
  });
  return out;
}

// Moves an entry into the given folder under its old name, or a free variant such as "Maths 2"
// when that is taken. The places file is left as it is, because places() ignores records of
// entries that are gone.
Result<fs::path> Library::restore(const fs::path& entry, const fs::path& folder) const {
  std::string base = withoutStamp(name(entry));
  const bool isFolder = detail::statOf(entry, false).directory;
  if (!isFolder && detail::endsWithNoCase(base, ".pdf")) base.resize(base.size() - 4);
  auto n = isFolder ? uniqueName(folder, base) : uniquePdfName(folder, base);
  if (!n) return propagate(n);
  const fs::path to = detail::join(folder, *n);
  // The free name was chosen a moment earlier and may have been taken since; the move then fails
  // instead of replacing what is there.
  if (const int err = detail::renameNoReplace(entry, to); err != 0)
    return failWith(detail::ioError("Cannot restore", entry, err));
  return to;
}

Result<fs::path> Library::restoreTrashed(const Trashed& item) const {
  // The recorded place comes from a file on disk: it must name a folder inside the library
  // and outside the trash, else the item goes back to the root.
  fs::path target = root_;
  if (!item.place.empty()) {
    // Normalising comes before the checks, so a place with ".." in it is judged by where it really
    // leads.
    const fs::path wanted = detail::normal(detail::join(root_, item.place));
    if (detail::within(wanted, root_) && !detail::within(wanted, trash()) &&
        detail::statOf(wanted, true).directory)
      target = wanted;
  }
  return restore(item.entity, target);
}

// Removes what is older than the limit from the trash and from the set-aside folders. The first
// failure ends the pass, leaving later entries for another call.
Result<void> Library::emptyOldTrash() const {
  const std::int64_t cutoff = nowMillis() - kTrashDaysMillis;
  for (const fs::path& dir : {trash(), kept()}) {
    if (!detail::statOf(dir, false).directory) continue;
    auto names = detail::listNames(dir);
    if (!names) return propagate(names);
    for (const std::string& n : *names) {
      const auto ms = stampOf(n);
      // Names without a stamp have no age and stay, which also keeps .kept and .places.json from
      // being deleted.
      if (!ms || *ms >= cutoff) continue;
      if (auto r = detail::removeAll(detail::join(dir, n)); !r) return r;
    }
  }
  return {};
}

}  // namespace vellumor::library
