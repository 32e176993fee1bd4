/*
 * Finds the program's folder, the data folder and the application library, and starts that library
 * inside this process. Paths begin at the executable's own folder, or at the working directory if
 * that can't be read. loadAppcode turns a failed load, a missing entry point, an exception or a
 * non-zero return code into false with a message.
 */
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <exception>

#include "toolkit/host.h"

namespace toolkit {

std::string programDir() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  // readlink adds no terminating zero, so the length it returned has to be used.
  std::string path(buf, size_t(n));
  size_t slash = path.rfind('/');
  // A program directly under the root keeps the slash: /app gives / and not an empty text.
  return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

std::string defaultAppcodePath() { return programDir() + "/lib/libvellumor_app.so"; }

std::string dataDir() {
  // An empty variable counts as unset.
  if (const char* env = std::getenv("VELLUMOR_DATA_DIR"); env && *env) return env;
  return programDir() + "/data";
}

bool loadAppcode(const std::string& libraryPath, const std::vector<std::string>& args,
                 std::string* error) {
  auto failWith = [&](std::string message) {
    if (error) *error = std::move(message);
    return false;
  };
  // The appcode stays loaded for the life of the process: its views and callbacks live on.
  void* handle = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    return failWith("cannot load appcode " + libraryPath + ": " + (why ? why : "unknown error"));
  }
  using Entry = int (*)(int, const char* const*);
  auto entry = reinterpret_cast<Entry>(dlsym(handle, "vellumor_appcode_main"));
  if (!entry) return failWith("appcode " + libraryPath + " has no vellumor_appcode_main");
  // Set before the entry runs, so the arguments are in place when its code uses the Host.
  Host::instance().setArguments(args);
  std::vector<const char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  int rc = 0;
  // An exception must not take the host down: it becomes the failure message.
  try {
    rc = entry(int(args.size()), argv.data());
  } catch (const std::exception& e) {
    return failWith(std::string("appcode entry failed: ") + e.what());
  } catch (...) {
    return failWith("appcode entry failed with an unknown exception");
  }
  if (rc != 0) return failWith("appcode entry returned " + std::to_string(rc));
  return true;
}

}  // namespace toolkit
