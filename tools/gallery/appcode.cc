// The gallery as an appcode: `vellumor-shot --app lib/libvellumor_gallery.so` renders it.
#include "gallery.h"
#include "toolkit/host.h"

extern "C" __attribute__((visibility("default"))) int vellumor_appcode_main(int, const char* const*) {
  toolkit::runApp(vellumor::gallery::buildGallery());
  return 0;
}
