// The file dialogs as a user meets them: the test types into GTK's dialog on the X server it
// runs under (xvfb-run) and checks what reaches the caller.
#include <gtest/gtest.h>

#include <cstdlib>
#include <gtk/gtk.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "file_chooser_plugin.h"
#include "platform/file_chooser.h"

namespace toolkit::plugins {
namespace {

namespace fs = std::filesystem;

class FileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "no display";
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "cannot open the display";
    if (std::string(XDOTOOL).empty()) GTEST_SKIP() << "xdotool missing";
    dir_ = fs::temp_directory_path() / ("vellumor-dialog-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    project_ = vellumor_engine_project_new();
    view_ = GTK_WIDGET(vellumor_view_new(project_));
    g_object_ref_sink(view_);
    VellumorPluginRegistrar* registrar =
        vellumor_plugin_registry_get_registrar_for_plugin(VELLUMOR_PLUGIN_REGISTRY(view_), "FileChooserPlugin");
    file_chooser_plugin_register_with_registrar(registrar);
    g_object_unref(registrar);
  }
  void TearDown() override {
    platform::installFileChooser(nullptr);
    if (view_) g_object_unref(view_);
    if (project_) g_object_unref(project_);
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // Shows a dialog through `ask`, focuses the window titled `title`, runs the xdotool steps one
  // after another (each "xdotool <step>"), and returns what the caller got.
  platform::PathResult answer(const std::function<void(platform::PathCallback)>& ask, const std::string& title,
                              const std::vector<std::string>& steps) {
    std::optional<platform::PathResult> got;
    ask([&](platform::PathResult r) { got = std::move(r); });
    std::string xdo = std::string("'") + XDOTOOL + "'";
    std::string script = xdo + " search --sync --onlyvisible --name '^" + title + "$' windowfocus --sync";
    for (const std::string& step : steps) script += "; sleep 0.4; " + xdo + " " + step;
    gchar* argv[] = {const_cast<gchar*>("/bin/sh"), const_cast<gchar*>("-c"), script.data(), nullptr};
    GError* error = nullptr;
    EXPECT_TRUE(g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &error))
        << (error ? error->message : "");
    g_clear_error(&error);
    gint64 end = g_get_monotonic_time() + 30 * G_USEC_PER_SEC;
    while (!got && g_get_monotonic_time() < end) {
      if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
    }
    if (!got) return platform::fail(platform::ErrorKind::Internal, "the dialog never answered");
    return *got;
  }

  fs::path dir_;
  VellumorEngineProject* project_ = nullptr;
  GtkWidget* view_ = nullptr;
};

TEST_F(FileDialogTest, OpenGivesTheTypedPathAndCancelGivesNone) {
  fs::path pdf = dir_ / "Lecture 3.pdf";
  std::ofstream(pdf) << "%PDF-1.4\n";
  // "/" opens the location field; the rest of the path goes into it.
  platform::PathResult chosen = answer(platform::openPdf, "Open a PDF",
                                       {"type /", "type --delay 20 '" + pdf.string().substr(1) + "'", "key Return"});
  ASSERT_TRUE(chosen) << chosen.error().message;
  EXPECT_EQ(chosen->value_or(""), pdf.string());

  platform::PathResult cancelled = answer(platform::openPicture, "Choose a picture", {"key Escape"});
  ASSERT_TRUE(cancelled) << cancelled.error().message;
  EXPECT_FALSE(cancelled->has_value());
}

TEST_F(FileDialogTest, SaveOffersTheSuggestedNameAndGivesTheChosenPath) {
  fs::path target = dir_ / "report.final.pdf";
  // The name field holds the suggestion; a folder typed in front of it picks where it goes.
  platform::PathResult chosen = answer(
      [](platform::PathCallback done) { platform::saveAs("report.final.pdf", "application/pdf", std::move(done)); },
      "Save as", {"key Home", "type --delay 20 '" + dir_.string() + "/'", "key Return"});
  ASSERT_TRUE(chosen) << chosen.error().message;
  EXPECT_EQ(chosen->value_or(""), target.string());
}

}  // namespace
}  // namespace toolkit::plugins
