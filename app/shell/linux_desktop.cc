/*
 * Registers an AppImage with the user's desktop by writing an icon and a desktop entry, and shows
 * files or folders in the file manager. For the first, the environment is copied into a DesktopEnv
 * on the caller's thread and integrate() works from that copy alone, so it can run in the
 * background. For the second, reveal() asks the file manager over D-Bus and falls back to
 * xdg-open. Failures come back as false or as a RevealResult with a message.
 */
#include "shell/linux_desktop.h"


#include <cstdlib>
#include <filesystem>
#include <optional>

#include "base/swap_file.h"
#include "detail/file_io.h"
#include "base/process.h"

namespace vellumor::shell {
namespace fs = std::filesystem;
namespace {

const char* env(const char* name) { return std::getenv(name); }

// Searching resumes after the inserted text; otherwise doubling a backslash would find its own
// result again and never end. from must not be empty.
std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
  size_t pos = 0;
  while ((pos = s.find(from, pos)) != std::string::npos) {
    s.replace(pos, from.size(), to);
    pos += to.size();
  }
  return s;
}

}  // namespace

// Two layers of escaping: first the quoting inside Exec's double quotes, then the doubling of each
// backslash that desktop entry strings need. The path a$b becomes "a\$b" and then "a\\$b".
std::string execArg(const std::string& path) {
  std::string quoted = "\"";
  for (char c : path) {
    if (c == '\\' || c == '"' || c == '`' || c == '$') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  return replaceAll(quoted, "\\", "\\\\");
}

std::string desktopEntry(const std::string& programPath, const std::string& iconPath) {
  // integrate() compares this text with the installed file, so a change to any line here rewrites
  // the entry on the next run. TryExec takes a bare path, so it gets the backslash doubling but
  // not the quotes.
  return std::string("[Desktop Entry]\n") + "Type=Application\n" + "Name=Vellumor\n" +
         "Comment=Notes, drawing and PDFs on one page\n" + "Exec=" + execArg(programPath) + " %f\n" +
         "TryExec=" + replaceAll(programPath, "\\", "\\\\") + "\n" + "Icon=" + iconPath + "\n" +
         "StartupWMClass=" + kAppId + "\n" + "MimeType=application/pdf;\n" + "Categories=Education;\n" +
         "Terminal=false\n";
}

namespace {

// The environment, read on the caller's thread.
struct DesktopEnv {
  // nullopt means the variable is unset; an empty value is kept and judged in integrate().
  std::optional<std::string> appImage, home, xdgDataHome;
  bool testRun = false;
  std::string shippedIcon;
};

// Copies the value, since the pointer from getenv may not survive a later change to the
// environment.
std::optional<std::string> envValue(const char* name) {
  const char* v = env(name);
  return v ? std::optional<std::string>(v) : std::nullopt;
}

DesktopEnv readDesktopEnv(const std::string& shippedIcon, bool testRun) {
  return {envValue("APPIMAGE"), envValue("HOME"), envValue("XDG_DATA_HOME"), testRun, shippedIcon};
}

// Looks in the data folder beside the running program. An empty result means the program's path
// could not be found, and integrate() then copies no icon.
std::string defaultShippedIcon() {
  std::error_code ec;
  fs::path exe = fs::canonical("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string() + "/data/" + kAppId + ".png";
}

// Returns true only if the icon or the entry was written; false covers both nothing to do and
// failure. HOME must be set even when XDG_DATA_HOME names the folder.
bool integrate(const DesktopEnv& e) {
  if (!e.appImage || e.appImage->empty() || !e.home || e.testRun) return false;
  // Some filesystem calls below take no error code and throw; the catch turns that into false.
  try {
    const std::string data = e.xdgDataHome && !e.xdgDataHome->empty() ? *e.xdgDataHome : *e.home + "/.local/share";
    const std::string icon = data + "/icons/" + kAppId + ".png";
    const std::string entryPath = data + "/applications/" + kAppId + ".desktop";

    bool iconCopied = false;
    if (!e.shippedIcon.empty() && fs::is_regular_file(e.shippedIcon)) {
      std::optional<std::string> bytes = detail::readFile(e.shippedIcon);
      if (!bytes) return false;
      std::error_code sizeEc;
      auto installedSize = fs::file_size(icon, sizeEc);
      // Only sizes are compared. An error, as when no icon is installed yet, also leads to a copy.
      if (sizeEc || installedSize != bytes->size()) {
        fs::create_directories(fs::path(icon).parent_path());
        if (!base::SwapFile::write(icon, *bytes)) return false;
        iconCopied = true;
      }
    }

    const std::string text = desktopEntry(*e.appImage, icon);
    // An entry that already matches is left alone, which also spares the database update.
    if (std::optional<std::string> current = detail::readFile(entryPath); current && *current == text)
      return iconCopied;
    const std::string folder = fs::path(entryPath).parent_path().string();
    fs::create_directories(folder);
    if (!base::SwapFile::write(entryPath, text)) return false;
    // Refreshes the desktop's list of which programs open which file types; its outcome doesn't
    // affect the result.
    base::startDetached({"update-desktop-database", folder});
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

bool integrateLinuxDesktop(bool testRun) { return integrate(readDesktopEnv(defaultShippedIcon(), testRun)); }

bool integrateLinuxDesktop(const std::string& shippedIcon, bool testRun) {
  return integrate(readDesktopEnv(shippedIcon, testRun));
}

void integrateLinuxDesktopAsync(Loop& loop, const Queue& desktop, bool testRun) {
  DesktopEnv e = readDesktopEnv(defaultShippedIcon(), testRun);
  // Repeats integrate()'s first test, so that an ordinary run queues no work.
  if (!e.appImage || e.appImage->empty() || !e.home || e.testRun) return;  // nothing to do: no thread
  runInBackground(desktop, loop, [e] { integrate(e); });
}

// Works on bytes, not characters: a space becomes %20 and a UTF-8 ü becomes %C3%BC.
std::string fileUri(const std::string& absolutePath) {
  static const char* hex = "0123456789ABCDEF";
  std::string out = "file://";
  // Must be unsigned: a negative char would index before the start of hex.
  for (unsigned char c : absolutePath) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '/' || c == '-' || c == '_' || c == '.' || c == '~' || c == '!' || c == '$' ||
                 c == '&' || c == '\'' || c == '(' || c == ')' || c == '*' || c == '+' || c == ',' ||
                 c == ';' || c == '=' || c == ':' || c == '@';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

namespace {

// ShowItems selects a file in its folder; ShowFolders opens the folder itself. Either way the
// path travels as one argument, never through a shell.
RevealResult reveal(const std::string& path, bool folderItself) {
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  if (ec) absolute = path;
  // The URI goes inside single quotes in gdbus's array text, and fileUri leaves an apostrophe
  // plain, so it is escaped here. A backslash in the path is already %5C and can't be mistaken for
  // that escape.
  std::string uri = replaceAll(fileUri(absolute.lexically_normal().string()), "'", "\\'");
  const std::string method = folderItself ? "org.freedesktop.FileManager1.ShowFolders"
                                          : "org.freedesktop.FileManager1.ShowItems";
  base::ProcessResult bus = base::runProcess(
      {"gdbus", "call", "--session", "--dest", "org.freedesktop.FileManager1", "--object-path",
       "/org/freedesktop/FileManager1", "--method", method, "['" + uri + "']", ""});
  if (bus.started && bus.exitCode == 0) return {};
  // xdg-open on a file would open the file itself, so its parent folder is used instead.
  std::string folder = folderItself ? absolute.lexically_normal().string()
                                    : absolute.lexically_normal().parent_path().string();
  base::ProcessResult open = base::runProcess({"xdg-open", folder}, nullptr, true);
  if (!open.started) return {false, "xdg-open could not be started"};
  if (open.exitCode == 0) return {};
  return {false, "xdg-open: " + open.standardError};
}

}  // namespace

RevealResult revealOnLinux(const std::string& path) { return reveal(path, false); }

RevealResult showFolderOnLinux(const std::string& folder) { return reveal(folder, true); }

void revealOnLinuxAsync(Loop& loop, const Queue& desktop, const std::string& path,
                        std::function<void(RevealResult)> done) {
  // Shared by both lambdas: the first fills it in the background and the second hands it to done,
  // after this function has returned.
  auto result = std::make_shared<RevealResult>();
  runInBackground(
      desktop, loop, [result, path] { *result = revealOnLinux(path); },
      [result, done = std::move(done)] {
        if (done) done(*result);
      });
}

}  // namespace vellumor::shell
