// The appcode's entry: the engine calls it once, on the main thread, with the arguments the
// program was started with (the program name not included).
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "shell/start_screen.h"
#include "toolkit/host.h"

namespace {

// Tests name a file in VELLUMOR_ARGS_LOG to see what the entry received: one argument per line.
// The file must not exist yet, so the switch can never overwrite anything.
void logArgumentsForTests(const std::vector<std::string>& args) {
  const char* path = std::getenv("VELLUMOR_ARGS_LOG");
  if (!path || !*path) return;
  int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  std::string text;
  for (const std::string& a : args) text += a + "\n";
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n <= 0) break;
    p += n;
    left -= static_cast<size_t>(n);
  }
  close(fd);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int vellumor_appcode_main(int argc, const char* const* argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc && argv[i]; ++i) args.emplace_back(argv[i]);
  logArgumentsForTests(args);
  toolkit::runApp(std::make_unique<vellumor::shell::StartScreen>(std::move(args)));
  return 0;
}
