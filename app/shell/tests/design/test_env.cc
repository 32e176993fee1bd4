// Points the design tests at the bundle's fonts.
#include <cstdlib>

namespace {
const bool kEnvSet = [] {
  setenv("VELLUMOR_FONT_DIR", DS_FONT_DIR, 0);
  return true;
}();
}  // namespace
