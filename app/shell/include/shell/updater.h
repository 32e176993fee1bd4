// The self-updater: a signed manifest from the update server, a verified download kept as the
// pending update, and its installation over the running AppImage. Every step fails quietly
// (none / false). The operations block on network and disk: UpdateState runs them off the UI
// thread; the others may be called from any one thread at a time.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/loop.h"

namespace vellumor::shell {

struct Highlight {
  std::string title;
  std::string text;
  bool operator==(const Highlight&) const = default;
};

struct UpdateInfo {
  std::string version;
  std::string url;
  std::string sha256;  // 64 lower-case hexadecimal digits once checked
  std::vector<Highlight> highlights;
  bool operator==(const UpdateInfo&) const = default;

  // Compact JSON with the keys version, url, sha256, highlights in that order.
  std::string toJson() const;
  // None unless the text is a JSON object with texts for version, url and sha256 and, when
  // present and not null, a list for highlights (elements that are not {title, text} are skipped).
  static std::optional<UpdateInfo> fromJson(std::string_view jsonText);
};

struct UpdateNotice {
  UpdateInfo info;
  bool ready = false;  // downloaded and verified; false: news about the running version
  bool operator==(const UpdateNotice&) const = default;
};

// Whether version a is newer than b: up to three numeric components, "+build" dropped; an
// unreadable text is never newer and nothing is newer than it.
bool isNewer(std::string_view a, std::string_view b);
// Versions that may become part of a file name: [0-9A-Za-z.+-], no "..".
bool isSafeVersion(std::string_view version);

struct UpdaterSettings {
  std::string version;      // empty: the updater is off
  std::string manifestUrl;  // https://host/latest.json; the signature lies at + ".sig"
  std::string platform = "linux";
  std::array<uint8_t, 32> publicKey{};
  std::string updatesDir;  // empty: "updates" in the application-support folder
  std::string caFile;      // empty: the system's trusted certificates
};

// Built with the update server's host and key from the build settings; off (empty version)
// when either is missing.
UpdaterSettings defaultUpdaterSettings();

class Updater {
 public:
  static constexpr size_t kManifestLimit = 100000;
  static constexpr size_t kSignatureLimit = 1000;
  static constexpr uint64_t kDownloadLimit = 419430400;  // 400 MiB

  explicit Updater(UpdaterSettings settings);
  const UpdaterSettings& settings() const { return settings_; }
  bool supported() const { return !settings_.version.empty(); }

  std::optional<UpdateNotice> run() const;
  std::optional<UpdateInfo> check() const;
  // The manifest's verdict once its signature has verified: an update newer than the running
  // version, on the update server over HTTPS, with a well-formed digest; else none.
  std::optional<UpdateInfo> judge(std::string_view manifest) const;
  // The written program file, or none (also when the digest differs: then nothing is kept).
  std::optional<std::string> download(const UpdateInfo& info, const std::string& folder) const;
  bool installOnExit() const { return install(false, false); }
  // Installs, starts the new program detached and ends this process.
  bool installNow() const { return install(true, true); }
  void newsSeen() const;

  // The updates folder, created with missing parents; none when it cannot be made.
  std::optional<std::string> updates() const;
  // folder + "/Vellumor-" + version + ".AppImage"; none for a version unsafe in a file name.
  static std::optional<std::string> path(const std::string& folder, const std::string& version);
  bool verified(const std::string& folder, const UpdateInfo& info) const;
  // Deletes stale program files and pending.json; throws std::filesystem errors.
  static void clean(const std::string& folder);
  bool install(bool exitAfter, bool restart) const;

 private:
  bool ours(const std::string& url) const;
  UpdaterSettings settings_;
};

// What the home screen shows about updates.
class UpdateState {
 public:
  // The round runs on queues.updates; installing from the card on queues.desktop.
  explicit UpdateState(Updater updater, ShellQueues queues = {})
      : updater_(std::move(updater)), queues_(std::move(queues)) {}
  ~UpdateState() { *alive_ = false; }
  UpdateState(const UpdateState&) = delete;
  UpdateState& operator=(const UpdateState&) = delete;
  const Updater& updater() const { return updater_; }
  const ShellQueues& queues() const { return queues_; }
  const std::optional<UpdateNotice>& notice() const { return notice_; }

  // Runs the update round in the background; its result becomes the notice on the loop
  // (dropped when the state is gone by then).
  void start(Loop& loop);
  void dismiss();
  // Sets the notice and tells the listeners (what start does when the round ends).
  void setNotice(std::optional<UpdateNotice> notice);

  using ListenerId = int;
  ListenerId addListener(std::function<void()> listener);
  void removeListener(ListenerId id);

 private:
  Updater updater_;
  ShellQueues queues_;
  std::optional<UpdateNotice> notice_;
  std::map<ListenerId, std::function<void()>> listeners_;
  ListenerId next_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vellumor::shell
