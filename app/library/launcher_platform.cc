// What the home screen asks of the platform: page facts of a PDF on the worker, and showing a
// folder in the file manager.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/utf.h"
#include "library/launcher.h"
#include "pdf/worker.h"

extern char** environ;

namespace vellumor::library {

PdfFacts pdfFactsOn(pdf::Worker& worker) {
  return [&worker](const fs::path& file) -> Result<std::pair<int, std::string>> {
    return worker
        .submit(pdf::Priority::Visible,
                [path = file.string()](pdf::Session& s) -> Result<std::pair<int, std::string>> {
                  auto h = s.open(path);
                  if (!h) return fail(ErrorKind::Format, h.error().message);
                  pdf::Document* d = s.document(*h);
                  const int pages = d ? d->pageCount() : 0;
                  std::string text;
                  if (pages > 0) {
                    if (auto page = d->loadPage(0)) {
                      if (auto t = (*page)->text()) text = base::toUtf8(t->text);
                    }
                  }
                  s.close(*h);
                  return std::make_pair(pages, text);
                })
        .get();
  };
}

namespace {

// Runs the program with exactly these arguments (no shell) and waits; the exit status.
Result<int> runArgv(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int err = ::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
  if (err != 0) return fail(ErrorKind::Io, argv[0] + ": " + std::strerror(err));
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return fail(ErrorKind::Io, argv[0] + ": " + std::strerror(errno));
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// file:// address with every byte outside the unreserved set and "/" percent-encoded, so it
// can sit inside a quoted GVariant string as it is.
std::string fileUri(const fs::path& folder) {
  static const char* hex = "0123456789ABCDEF";
  std::string out = "file://";
  for (unsigned char c : fs::absolute(folder).lexically_normal().string()) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace

Result<void> revealFolder(const fs::path& folder) {
  auto viaBus = runArgv({"gdbus", "call", "--session", "--dest", "org.freedesktop.FileManager1",
                         "--object-path", "/org/freedesktop/FileManager1", "--method",
                         "org.freedesktop.FileManager1.ShowFolders", "['" + fileUri(folder) + "']",
                         ""});
  if (viaBus && *viaBus == 0) return {};
  auto open = runArgv({"xdg-open", folder.string()});
  if (!open) return failWith(open.error());
  if (*open != 0) return fail(ErrorKind::Io, "xdg-open ended with status " + std::to_string(*open));
  return {};
}

}  // namespace vellumor::library
