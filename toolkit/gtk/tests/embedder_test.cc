/*
 * Tests the embedder's public C interface and the GTK clipboard. The project tests need no display
 * and check who owns the strings. The view tests create real widgets, so their fixture skips them
 * when no display is named in the environment; the clipboard test also runs the main loop until
 * each asynchronous read has answered.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "detail/gtk_clipboard.h"
#include "vellumor_embedder.h"

namespace {

std::vector<std::string> strings(gchar** v) {
  std::vector<std::string> out;
  // Accepts a null vector as well, giving an empty list.
  for (; v && *v; ++v) out.emplace_back(*v);
  return out;
}

TEST(EngineProject, KeepsItsOwnCopyOfTheArguments) {
  VellumorEngineProject* project = vellumor_engine_project_new();
  EXPECT_TRUE(strings(vellumor_engine_project_get_entrypoint_arguments(project)).empty());

  // The space in the first argument shows that the vector is passed on whole, without being split
  // again.
  gchar* args[] = {g_strdup("/tmp/a b.pdf"), g_strdup("--x"), nullptr};
  vellumor_engine_project_set_entrypoint_arguments(project, args);
  // Freeing the originals before reading back means a setter that kept the caller's pointers would
  // not pass unnoticed.
  g_free(args[0]);
  g_free(args[1]);
  EXPECT_EQ(strings(vellumor_engine_project_get_entrypoint_arguments(project)),
            (std::vector<std::string>{"/tmp/a b.pdf", "--x"}));

  vellumor_engine_project_set_entrypoint_arguments(project, nullptr);
  EXPECT_TRUE(strings(vellumor_engine_project_get_entrypoint_arguments(project)).empty());
  g_object_unref(project);
}

TEST(EngineProject, AppcodePathDefaultsAndCanBeChosen) {
  VellumorEngineProject* project = vellumor_engine_project_new();
  EXPECT_EQ(vellumor_engine_project_get_appcode_path(project), nullptr);
  gchar* path = g_strdup("/opt/bundle/lib/libvellumor_gallery.so");
  vellumor_engine_project_set_appcode_path(project, path);
  g_free(path);
  EXPECT_STREQ(vellumor_engine_project_get_appcode_path(project), "/opt/bundle/lib/libvellumor_gallery.so");
  // An empty path has to bring back the default, seen here as NULL.
  vellumor_engine_project_set_appcode_path(project, "");
  EXPECT_EQ(vellumor_engine_project_get_appcode_path(project), nullptr);
  g_object_unref(project);
}

// Widgets need a display; under plain ctest there may be none.
class ViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // No display is a skip, but a display that is named and cannot be opened is a failure.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "no display";
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "cannot open the display";
  }
};

TEST_F(ViewTest, RegistryHandsOutNamedRegistrarsThatForgetAGoneView) {
  VellumorEngineProject* project = vellumor_engine_project_new();
  VellumorView* view = vellumor_view_new(project);
  // New widgets start with a floating reference; sinking it gives the test a real one to release
  // below.
  g_object_ref_sink(view);
  g_object_unref(project);  // the view keeps its own

  VellumorPluginRegistrar* a =
      vellumor_plugin_registry_get_registrar_for_plugin(VELLUMOR_PLUGIN_REGISTRY(view), "FileChooserPlugin");
  VellumorPluginRegistrar* b =
      vellumor_plugin_registry_get_registrar_for_plugin(VELLUMOR_PLUGIN_REGISTRY(view), "PrintingPlugin");
  EXPECT_STREQ(vellumor_plugin_registrar_get_name(a), "FileChooserPlugin");
  EXPECT_EQ(vellumor_plugin_registrar_get_view(b), GTK_WIDGET(view));
  // Released while the view lives, which exercises the removal of the weak pointer. The names
  // checked next must still include this plugin.
  g_object_unref(a);
  const gchar* const* names = vellumor_view_get_plugin_names(view);
  ASSERT_NE(names, nullptr);
  EXPECT_STREQ(names[0], "FileChooserPlugin");
  EXPECT_STREQ(names[1], "PrintingPlugin");
  EXPECT_EQ(names[2], nullptr);

  gtk_widget_destroy(GTK_WIDGET(view));
  g_object_unref(view);
  // The second registrar outlives the view on purpose: its pointer must now read as NULL.
  EXPECT_EQ(vellumor_plugin_registrar_get_view(b), nullptr);
  g_object_unref(b);
}

TEST_F(ViewTest, ClipboardTextAndPicturesGoThroughTheDesktopClipboard) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  VellumorEngineProject* project = vellumor_engine_project_new();
  GtkWidget* view = GTK_WIDGET(vellumor_view_new(project));
  g_object_unref(project);
  // The view joins a window first, so that it has a display to take the clipboard from.
  gtk_container_add(GTK_CONTAINER(window), view);
  std::shared_ptr<toolkit::Clipboard> clipboard = toolkit::gtk::makeGtkClipboard(view);

  // Takes the flag by reference to see the callback change it. Each iteration may block for an
  // event, and the count limits how many are handled.
  auto spin = [](const bool& done) {
    for (int i = 0; i < 1000 && !done; ++i) g_main_context_iteration(nullptr, TRUE);
  };
  // Holds two-byte and three-byte UTF-8 sequences, so a mix-up of bytes and characters would show
  // in the comparison.
  clipboard->setText("x\u00b2 + 1 \xe2\x80\x94 \xc3\xa9");
  std::optional<std::string> text;
  bool got = false;
  clipboard->readText([&](std::optional<std::string> t) {
    text = std::move(t);
    got = true;
  });
  spin(got);
  ASSERT_TRUE(got);
  EXPECT_EQ(text, "x\u00b2 + 1 \xe2\x80\x94 \xc3\xa9");

  // A 2 x 1 PNG goes in and comes back as a PNG of the same size.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2, 1);
  std::vector<uint8_t> png;
  cairo_surface_write_to_png_stream(
      s,
      [](void* out, const unsigned char* data, unsigned int n) {
        auto* v = static_cast<std::vector<uint8_t>*>(out);
        // Cairo may deliver the file in several pieces, so each one is appended.
        v->insert(v->end(), data, data + n);
        return CAIRO_STATUS_SUCCESS;
      },
      &png);
  cairo_surface_destroy(s);
  clipboard->setImagePng(png);
  std::optional<std::vector<uint8_t>> image;
  // Reset for the second read; left true, spin would return at once.
  got = false;
  clipboard->readImagePng([&](std::optional<std::vector<uint8_t>> p) {
    image = std::move(p);
    got = true;
  });
  spin(got);
  ASSERT_TRUE(got);
  ASSERT_TRUE(image);
  // Guards the indexes below: signature (8 bytes), chunk length (4), chunk type (4), width (4) and
  // height (4) fill bytes 0 to 23.
  ASSERT_GT(image->size(), 24u);
  EXPECT_EQ(std::string(image->begin() + 1, image->begin() + 4), "PNG");
  // Width is big-endian in bytes 16 to 19, so the value 2 sits in the last of them; height follows
  // in the same way and ends at 23.
  EXPECT_EQ((*image)[19], 2);  // width in the IHDR chunk
  EXPECT_EQ((*image)[23], 1);  // height
  gtk_widget_destroy(window);
}

}  // namespace
