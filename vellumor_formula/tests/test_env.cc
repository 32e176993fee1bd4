// Points the tests at the bundle's fonts even where the runner drops the environment, and keeps
// the font libraries' lifetime caches out of leak reports.
#include <cstdlib>

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libpango-1.0.so\nleak:libpangoft2-1.0.so\n"
         "leak:libpangocairo-1.0.so\nleak:libcairo.so\nleak:libpixman-1.so\n"
         "leak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:libharfbuzz.so\nleak:libfreetype.so\n";
}

namespace {
const bool kEnvSet = [] {
  setenv("VELLUMOR_FONT_DIR", FORMULA_FONT_DIR, 0);
  return true;
}();
}  // namespace
