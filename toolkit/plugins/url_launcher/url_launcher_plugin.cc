/*
 * Hands links to the program the desktop has set for them, through GIO, and reports a failed start
 * as an Io error. Registration installs one launcher bound to the registrar's view.
 */
#include "url_launcher_plugin.h"

#include <memory>
#include <string>

#include "detail/view_ref.h"
#include "platform/url_launcher.h"

namespace toolkit::plugins {
namespace {

class DesktopUrlLauncher final : public platform::UrlLauncher {
 public:
  explicit DesktopUrlLauncher(GtkWidget* view) : view_(view) {}

  platform::Result<void> launch(const std::string& url) override {
    // The view may be gone by the time a link is opened; the default display then supplies the
    // launch context, and without a display GIO gets none.
    GdkDisplay* display = view_.view() ? gtk_widget_get_display(view_.view()) : gdk_display_get_default();
    GdkAppLaunchContext* context = display ? gdk_display_get_app_launch_context(display) : nullptr;
    GError* error = nullptr;
    gboolean ok = g_app_info_launch_default_for_uri(url.c_str(), context ? G_APP_LAUNCH_CONTEXT(context) : nullptr,
                                                    &error);
    if (context) g_object_unref(context);
    if (ok) return {};
    // Copied before g_clear_error frees the text.
    std::string message = error ? error->message : "The link could not be opened";
    g_clear_error(&error);
    return platform::fail(platform::ErrorKind::Io, message);
  }

 private:
  ViewRef view_;
};

}  // namespace
}  // namespace toolkit::plugins

void url_launcher_plugin_register_with_registrar(VellumorPluginRegistrar* registrar) {
  g_return_if_fail(VELLUMOR_IS_PLUGIN_REGISTRAR(registrar));
  toolkit::platform::installUrlLauncher(
      std::make_unique<toolkit::plugins::DesktopUrlLauncher>(vellumor_plugin_registrar_get_view(registrar)));
}
