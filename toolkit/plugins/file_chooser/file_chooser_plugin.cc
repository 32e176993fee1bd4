// File dialogs through GtkFileChooserNative: the desktop portal's dialog where there is one,
// GTK's own dialog otherwise.
#include "file_chooser_plugin.h"

#include <cctype>
#include <memory>
#include <string>

#include "detail/view_ref.h"
#include "platform/file_chooser.h"

namespace toolkit::plugins {
namespace {

using platform::FileTypeGroup;
using platform::PathCallback;

// "*.[pP][dD][fF]": GTK's patterns are case-sensitive, and portals accept only globs.
std::string caseFreeGlob(const std::string& extension) {
  std::string glob = "*.";
  for (char c : extension) {
    unsigned char u = static_cast<unsigned char>(c);
    if (std::isalpha(u)) {
      glob += '[';
      glob += static_cast<char>(std::tolower(u));
      glob += static_cast<char>(std::toupper(u));
      glob += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']') {
      glob += '[';
      glob += c;
      glob += ']';
    } else {
      glob += c;
    }
  }
  return glob;
}

void addGroups(GtkFileChooser* chooser, const std::vector<FileTypeGroup>& groups) {
  for (const FileTypeGroup& group : groups) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, group.label.c_str());
    for (const std::string& ext : group.extensions) gtk_file_filter_add_pattern(filter, caseFreeGlob(ext).c_str());
    for (const std::string& mime : group.mimeTypes) gtk_file_filter_add_mime_type(filter, mime.c_str());
    gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
  }
}

struct Pending {
  PathCallback done;
};

void onResponse(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  platform::PathResult result = std::optional<std::string>();
  if (response == GTK_RESPONSE_ACCEPT) {
    gchar* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
    if (path) {
      result = std::optional<std::string>(path);
    } else {
      result = platform::fail(platform::ErrorKind::Io, "The chosen file is not on this computer");
    }
    g_free(path);
  }
  g_object_unref(dialog);
  pending->done(std::move(result));
}

class NativeFileChooser final : public platform::FileChooser {
 public:
  explicit NativeFileChooser(GtkWidget* view) : view_(view) {}

  void openFile(const platform::OpenFileRequest& request, PathCallback done) override {
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        request.title.empty() ? "Open" : request.title.c_str(), view_.window(), GTK_FILE_CHOOSER_ACTION_OPEN,
        request.confirmButtonText.empty() ? "Open" : request.confirmButtonText.c_str(), "Cancel");
    addGroups(GTK_FILE_CHOOSER(dialog), request.groups);
    run(dialog, std::move(done));
  }

  void saveFile(const platform::SaveFileRequest& request, PathCallback done) override {
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        request.title.empty() ? "Save" : request.title.c_str(), view_.window(), GTK_FILE_CHOOSER_ACTION_SAVE,
        request.confirmButtonText.empty() ? "Save" : request.confirmButtonText.c_str(), "Cancel");
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    addGroups(chooser, request.groups);
    if (!request.suggestedName.empty()) gtk_file_chooser_set_current_name(chooser, request.suggestedName.c_str());
    // Saves start in the user's documents (else home), never in whatever folder the program
    // happened to be started from.
    const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
    const char* start = documents && g_file_test(documents, G_FILE_TEST_IS_DIR) ? documents : g_get_home_dir();
    if (start) gtk_file_chooser_set_current_folder(chooser, start);
    run(dialog, std::move(done));
  }

 private:
  void run(GtkFileChooserNative* dialog, PathCallback done) {
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    g_signal_connect(dialog, "response", G_CALLBACK(onResponse), new Pending{std::move(done)});
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  }

  ViewRef view_;
};

}  // namespace
}  // namespace toolkit::plugins

void file_chooser_plugin_register_with_registrar(VellumorPluginRegistrar* registrar) {
  g_return_if_fail(VELLUMOR_IS_PLUGIN_REGISTRAR(registrar));
  toolkit::platform::installFileChooser(
      std::make_unique<toolkit::plugins::NativeFileChooser>(vellumor_plugin_registrar_get_view(registrar)));
}
