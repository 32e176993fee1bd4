// Linked into every test binary that draws text: points the toolkit at the bundle's fonts even
// where the test runner drops the environment, and keeps the font and drawing libraries'
// lifetime caches (freed only at exit) out of leak reports under the sanitizers.
#include <cstdlib>

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libpango-1.0.so\nleak:libpangoft2-1.0.so\n"
         "leak:libpangocairo-1.0.so\nleak:libcairo.so\nleak:libpixman-1.so\n"
         "leak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:libharfbuzz.so\nleak:libfreetype.so\n";
}

namespace {
const bool kEnvSet = [] {
  setenv("VELLUMOR_FONT_DIR", VELLUMOR_TEST_FONT_DIR, 0);
  setenv("LSAN_OPTIONS", "suppressions=" VELLUMOR_TEST_LSAN_SUPPRESSIONS, 0);
  return true;
}();
}  // namespace
