/*
 * Finds, downloads and installs a newer program image. Updater::run() first looks for stored news
 * of the running version, then for a pending image whose digest still matches, and only then
 * clears old files and goes to the network, where check() verifies a signed manifest, judge()
 * picks this platform's entry and download() keeps the image if its digest fits. Two JSON files in
 * the updates folder carry the result over to later calls, and install() puts the pending image in
 * place of the one named by APPIMAGE. UpdateState runs the search in the background and passes the
 * notice to its listeners.
 */
#include "shell/updater.h"

#include <algorithm>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "base/swap_file.h"
#include "detail/file_io.h"
#include "detail/http_get.h"
#include "base/process.h"
#include "detail/update_json.h"
#include "shell/linux_desktop.h"
#include "shell/app_version.h"

#ifndef VELLUMOR_UPDATE_HOST
#define VELLUMOR_UPDATE_HOST ""
#endif
#ifndef VELLUMOR_UPDATE_PUBLIC_KEY
#define VELLUMOR_UPDATE_PUBLIC_KEY ""
#endif

namespace vellumor::shell {
namespace fs = std::filesystem;
namespace {

// sodium_init returns 1 when the library is already set up, so only a negative value is a failure.
// The static makes the call happen once, even with several threads.
bool sodiumReady() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::string hex(const unsigned char* bytes, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

// Incremental SHA-256 so a large file is never held whole in memory.
class Sha256 {
 public:
  Sha256() { crypto_hash_sha256_init(&state_); }
  void update(std::string_view bytes) {
    crypto_hash_sha256_update(&state_, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  }
  // Finalises the state, so call it once, after the last update().
  std::string hexDigest() {
    unsigned char out[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state_, out);
    return hex(out, sizeof out);
  }

 private:
  crypto_hash_sha256_state state_;
};

// The last read usually comes up short and sets the fail bit, yet gcount() still reports valid
// bytes, so they are hashed before the loop ends. Only bad() counts as a read error; an empty file
// gives the digest of no bytes.
std::optional<std::string> fileDigest(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  Sha256 sha;
  std::vector<char> buf(1 << 20);
  while (in) {
    in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    if (in.gcount() > 0) sha.update(std::string_view(buf.data(), static_cast<size_t>(in.gcount())));
  }
  if (in.bad()) return std::nullopt;
  return sha.hexDigest();
}

std::optional<UpdateInfo> readInfo(const std::string& path) {
  std::optional<std::string> text = detail::readFile(path, 1 << 20);
  if (!text) return std::nullopt;
  return UpdateInfo::fromJson(*text);
}

// An empty variable counts as unset. If neither helps, the empty result makes updates() give up
// instead of building a path directly under the root.
std::string applicationSupport() {
  const char* x = std::getenv("XDG_DATA_HOME");
  std::string base;
  if (x && *x) base = x;
  else if (const char* home = std::getenv("HOME"); home && *home) base = std::string(home) + "/.local/share";
  else return "";
  return base + "/" + kAppId;
}

detail::HttpOptions httpOptions(const UpdaterSettings& s) {
  detail::HttpOptions o;
  o.caFile = s.caFile;
  return o;
}

// Adds execute permission wherever read permission is.
bool makeExecutable(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return false;
  mode_t mode = st.st_mode & 07777;
  // Shifting the read bits right by two lands them on the execute bits: 0640 gives 0110 and
  // becomes 0750.
  mode |= (mode & 0444) >> 2;
  return chmod(path.c_str(), mode) == 0;
}

// 64 lower-case hexadecimal digits. The text comes from the network: checked by hand, never
// through a backtracking matcher.
bool isDigest(const std::string& s) {
  return s.size() == 64 &&
         std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

UpdaterSettings defaultUpdaterSettings() {
  UpdaterSettings s;
  const std::string host = VELLUMOR_UPDATE_HOST;
  const std::string key = VELLUMOR_UPDATE_PUBLIC_KEY;
  s.manifestUrl = host.empty() ? "" : "https://" + host + "/latest.json";
  size_t keyLen = 0;
  // keyLen shows that the whole key buffer was filled, since text that stops being hexadecimal
  // part way yields fewer bytes.
  bool keyOk = sodiumReady() && key.size() == 64 &&
               sodium_hex2bin(s.publicKey.data(), s.publicKey.size(), key.data(), key.size(), nullptr,
                              &keyLen, nullptr) == 0 &&
               keyLen == s.publicKey.size();
  // With an empty version isNewer answers false for each candidate, so a missing host or a
  // malformed key cannot lead to an update.
  s.version = (!host.empty() && keyOk) ? kAppVersion : "";
  return s;
}

Updater::Updater(UpdaterSettings settings) : settings_(std::move(settings)) {}

// Creates the folder if needed, so callers can write there at once; a folder that already exists
// is no error. An explicit updatesDir wins over the per-user data directory.
std::optional<std::string> Updater::updates() const {
  std::string folder = settings_.updatesDir;
  if (folder.empty()) {
    std::string support = applicationSupport();
    if (support.empty()) return std::nullopt;
    folder = support + "/updates";
  }
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return std::nullopt;
  return folder;
}

// verified(), download() and install() take the image's name from here and so agree on it. The
// version test keeps text read from JSON from naming a place outside folder.
std::optional<std::string> Updater::path(const std::string& folder, const std::string& version) {
  if (!isSafeVersion(version)) return std::nullopt;
  return folder + "/Vellumor-" + version + ".AppImage";
}

bool Updater::verified(const std::string& folder, const UpdateInfo& info) const {
  std::optional<std::string> file = path(folder, info.version);
  if (!file) return false;
  std::error_code ec;
  if (!fs::is_regular_file(*file, ec)) return false;
  std::optional<std::string> digest = fileDigest(*file);
  return digest && *digest == info.sha256;
}

void Updater::clean(const std::string& folder) {
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
    // is_regular_file follows links, so a link to a file needs its own test.
    if (!e.is_regular_file() || e.is_symlink()) continue;
    const std::string name = e.path().filename().string();
    auto endsWith = [&](std::string_view tail) {
      // The size test comes first because the subtraction would wrap for a name shorter than the
      // tail.
      return name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
    };
    // ".download": an interrupted download's partial file.
    if (endsWith(".exe") || endsWith(".AppImage") || endsWith("pending.json") || endsWith(".AppImage.download"))
      fs::remove(e.path());
  }
}

// Ties the download to https and to the manifest's own host; a manifest URL without a host matches
// nothing.
bool Updater::ours(const std::string& url) const {
  detail::UrlParts target = detail::urlParts(url);
  detail::UrlParts server = detail::urlParts(settings_.manifestUrl);
  return target.scheme == "https" && !server.host.empty() && target.host == server.host;
}

// Version and highlights sit at the top of the manifest, url and sha256 under the platform's key.
// They are gathered into one flat object so that updateInfoFromJson can apply its type checks; a
// missing url or sha256 is left out and fails there.
std::optional<UpdateInfo> Updater::judge(std::string_view manifest) const {
  try {
    nlohmann::json m = nlohmann::json::parse(manifest, nullptr, false);
    if (m.is_discarded() || !m.is_object()) return std::nullopt;
    auto entry = m.find(settings_.platform);
    auto version = m.find("version");
    if (entry == m.end() || !entry->is_object()) return std::nullopt;
    if (version == m.end() || !version->is_string()) return std::nullopt;
    if (!isNewer(version->get_ref<const std::string&>(), settings_.version)) return std::nullopt;
    nlohmann::json candidate = nlohmann::json::object();
    candidate["version"] = *version;
    if (auto u = entry->find("url"); u != entry->end()) candidate["url"] = *u;
    if (auto d = entry->find("sha256"); d != entry->end()) candidate["sha256"] = *d;
    if (auto h = m.find("highlights"); h != m.end()) candidate["highlights"] = *h;
    std::optional<UpdateInfo> info = detail::updateInfoFromJson(candidate);
    if (!info || !ours(info->url)) return std::nullopt;
    if (!isDigest(info->sha256)) return std::nullopt;
    // The version becomes part of a file name.
    if (!isSafeVersion(info->version)) return std::nullopt;
    return info;
  } catch (...) {
    return std::nullopt;
  }
}

// The signature is checked over the raw manifest bytes before they are parsed. A network failure,
// a bad signature and the lack of a newer version all give nullopt.
std::optional<UpdateInfo> Updater::check() const {
  try {
    if (!sodiumReady()) return std::nullopt;
    const detail::HttpOptions options = httpOptions(settings_);
    std::string manifest, signature;
    if (!detail::httpGet(settings_.manifestUrl, kManifestLimit, options, &manifest).ok) return std::nullopt;
    if (!detail::httpGet(settings_.manifestUrl + ".sig", kSignatureLimit, options, &signature).ok)
      return std::nullopt;
    // The signature is raw bytes, not text. The verify call takes no length for it, so a shorter
    // string would be read past its end.
    if (signature.size() != crypto_sign_BYTES) return std::nullopt;
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                    reinterpret_cast<const unsigned char*>(manifest.data()), manifest.size(),
                                    settings_.publicKey.data()) != 0)
      return std::nullopt;
    return judge(manifest);
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<std::string> Updater::download(const UpdateInfo& info, const std::string& folder) const {
  try {
    std::optional<std::string> file = path(folder, info.version);
    if (!file || !sodiumReady()) return std::nullopt;
    // Streamed to a side file while hashing; only a matching digest makes it the program file.
    const std::string part = *file + ".download";
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    if (!out) return std::nullopt;
    Sha256 sha;
    std::function<bool(std::string_view)> sink = [&](std::string_view chunk) {
      sha.update(chunk);
      out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
      return static_cast<bool>(out);
    };
    detail::HttpResult got = detail::httpGet(info.url, kDownloadLimit, httpOptions(settings_), sink);
    // Closing flushes the buffer, so a late write error such as a full disk shows in !out before
    // the rename.
    out.close();
    std::error_code ec;
    if (!got.ok || !out || sha.hexDigest() != info.sha256) {
      fs::remove(part, ec);
      return std::nullopt;
    }
    // Both names are in one folder, so the rename is a single step and the final name does not
    // show a half-written image.
    fs::rename(part, *file, ec);
    if (ec) {
      fs::remove(part, ec);
      return std::nullopt;
    }
    return file;
  } catch (...) {
    return std::nullopt;
  }
}

// In the returned notice, ready is false for news about the running version and true for an image
// waiting to be installed.
std::optional<UpdateNotice> Updater::run() const {
  if (!supported()) return std::nullopt;
  try {
    std::optional<std::string> folder = updates();
    if (!folder) return std::nullopt;
    std::optional<UpdateInfo> news = readInfo(*folder + "/whatsnew.json");
    // Stored news wins over everything else: no check for updates is made until newsSeen() removes
    // the file.
    if (news && news->version == settings_.version) return UpdateNotice{*news, false};
    std::optional<UpdateInfo> pending = readInfo(*folder + "/pending.json");
    if (pending && isNewer(pending->version, settings_.version) && verified(*folder, *pending))
      return UpdateNotice{*pending, true};
    // Reached only without a usable pending image, so nothing still wanted is deleted.
    clean(*folder);
    std::optional<UpdateInfo> info = check();
    if (!info) return std::nullopt;
    if (!download(*info, *folder)) return std::nullopt;
    const std::string json = info->toJson();
    // Written after the image has its final name, so the record does not announce a file that is
    // still on its way. If the next write fails, a later run() still finds the pending image.
    if (!base::SwapFile::write(*folder + "/pending.json", json)) return std::nullopt;
    if (!base::SwapFile::write(*folder + "/whatsnew.json", json)) return std::nullopt;
    return UpdateNotice{*info, true};
  } catch (...) {
    return std::nullopt;
  }
}

void Updater::newsSeen() const {
  try {
    std::optional<std::string> folder = updates();
    std::error_code ec;
    if (folder) fs::remove(*folder + "/whatsnew.json", ec);
  } catch (...) {
  }
}

// True means the new image is in place; with exitAfter a success does not return at all. The
// pending record and its digest are checked again here rather than taken from an earlier run().
bool Updater::install(bool exitAfter, bool restart) const {
  try {
    if (!supported() || !sodiumReady()) return false;
    std::optional<std::string> folder = updates();
    if (!folder) return false;
    std::optional<UpdateInfo> pending = readInfo(*folder + "/pending.json");
    if (!pending || !isNewer(pending->version, settings_.version) || !verified(*folder, *pending)) return false;
    const char* appImage = std::getenv("APPIMAGE");
    if (!appImage || !*appImage) return false;
    const std::string target = appImage;
    // The copy lies beside the target because rename cannot cross filesystems, and the updates
    // folder may be on another one.
    const std::string copy = target + ".new";
    std::optional<std::string> source = path(*folder, pending->version);
    if (!source) return false;

    // Copy while hashing what is copied: the file may have changed since it was verified.
    std::ifstream in(*source, std::ios::binary);
    std::ofstream out(copy, std::ios::binary | std::ios::trunc);
    if (!in || !out) return false;
    Sha256 sha;
    std::vector<char> buf(1 << 20);
    while (in) {
      in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
      std::streamsize n = in.gcount();
      if (n <= 0) break;
      sha.update(std::string_view(buf.data(), static_cast<size_t>(n)));
      out.write(buf.data(), n);
    }
    out.close();
    std::error_code ec;
    if (in.bad() || !out || sha.hexDigest() != pending->sha256) {
      fs::remove(copy, ec);
      return false;
    }
    // Done on the copy, before the rename, because a newly created file has no execute bits.
    makeExecutable(copy);
    fs::rename(copy, target, ec);
    if (ec) return false;
    if (restart) base::startDetached({target});
    // _Exit runs no destructors or exit handlers and flushes no streams, so callers must save
    // their data first.
    if (exitAfter) std::_Exit(0);
    return true;
  } catch (...) {
    return false;
  }
}

// The job works on its own copy of the updater and leaves its answer in a shared slot, so it does
// not need this object to stay alive.
void UpdateState::start(Loop& loop) {
  auto result = std::make_shared<std::optional<UpdateNotice>>();
  Updater updater = updater_;
  runInBackground(
      queues_.updates, loop, [result, updater] { *result = updater.run(); },
      [this, alive = std::weak_ptr<bool>(alive_), result] {
        // alive is tested before any member is touched, since this object may be gone when the job
        // ends.
        if (!alive.expired() && *result) setNotice(*result);
      });
}

// News is also forgotten on disk, while a ready update keeps its files and is offered again by the
// next run().
void UpdateState::dismiss() {
  if (!notice_) return;
  if (!notice_->ready) updater_.newsSeen();
  setNotice(std::nullopt);
}

void UpdateState::setNotice(std::optional<UpdateNotice> notice) {
  notice_ = std::move(notice);
  // Calls go through a copy, because a listener may add or remove listeners and so disturb the
  // iteration. One removed during the round can still be called in it.
  auto listeners = listeners_;
  for (auto& [id, fn] : listeners) fn();
}

UpdateState::ListenerId UpdateState::addListener(std::function<void()> listener) {
  // The counter only moves up, so the id of a removed listener is not handed to the next one.
  listeners_[++next_] = std::move(listener);
  return next_;
}

void UpdateState::removeListener(ListenerId id) { listeners_.erase(id); }

}  // namespace vellumor::shell
