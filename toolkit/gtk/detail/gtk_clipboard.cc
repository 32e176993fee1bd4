/*
 * Connects the toolkit's clipboard interface to a GTK clipboard, for text and for PNG images.
 * Writing hands the data to GTK directly; reading is asynchronous, so the caller's callback
 * travels through GTK on the heap and is freed after its one call. Images cross as pixbufs,
 * decoded from PNG on the way in and encoded again on the way out.
 */
#include "detail/gtk_clipboard.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace toolkit::gtk {
namespace {

class GtkSystemClipboard final : public Clipboard {
 public:
  explicit GtkSystemClipboard(GtkClipboard* board) : board_(board) {}

  void setText(const std::string& utf8) override {
    gtk_clipboard_set_text(board_, utf8.data(), static_cast<gint>(utf8.size()));
    // Asks the desktop's clipboard manager to keep the text after the program exits.
    gtk_clipboard_store(board_);
  }

  void readText(std::function<void(std::optional<std::string>)> done) override {
    // The request can finish after this method has returned, so the callback cannot live on its
    // stack.
    auto* pending = new std::function<void(std::optional<std::string>)>(std::move(done));
    gtk_clipboard_request_text(
        board_,
        [](GtkClipboard*, const gchar* text, gpointer data) {
          auto* cb = static_cast<std::function<void(std::optional<std::string>)>*>(data);
          (*cb)(text ? std::optional<std::string>(text) : std::nullopt);
          delete cb;
        },
        pending);
  }

  void setImagePng(std::vector<uint8_t> png) override {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (!loader) return;
    bool ok = gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr);
    // Closing comes first in the expression so that it runs even after a failed write, and `&& ok`
    // keeps that failure.
    ok = gdk_pixbuf_loader_close(loader, nullptr) && ok;
    if (GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr) {
      gtk_clipboard_set_image(board_, pixbuf);
    }
    // The pixbuf belongs to the loader, so the loader is released only after the clipboard has
    // taken its own reference.
    g_object_unref(loader);
  }

  void readImagePng(std::function<void(std::optional<std::vector<uint8_t>>)> done) override {
    using Done = std::function<void(std::optional<std::vector<uint8_t>>)>;
    gtk_clipboard_request_image(
        board_,
        [](GtkClipboard*, GdkPixbuf* pixbuf, gpointer data) {
          auto* cb = static_cast<Done*>(data);
          std::optional<std::vector<uint8_t>> out;
          // Starts null so that g_free below is harmless when there was no image to encode.
          gchar* buffer = nullptr;
          gsize size = 0;
          if (pixbuf && gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr)) {
            out.emplace(reinterpret_cast<uint8_t*>(buffer), reinterpret_cast<uint8_t*>(buffer) + size);
          }
          g_free(buffer);
          (*cb)(std::move(out));
          delete cb;
        },
        new Done(std::move(done)));
  }

 private:
  GtkClipboard* board_;  // owned by GTK for the life of the display
};

}  // namespace

std::shared_ptr<Clipboard> makeGtkClipboard(GtkWidget* view) {
  // The view serves only to find its display; the clipboard keeps no reference to the widget.
  return std::make_shared<GtkSystemClipboard>(
      gtk_clipboard_get_for_display(gtk_widget_get_display(view), GDK_SELECTION_CLIPBOARD));
}

}  // namespace toolkit::gtk
