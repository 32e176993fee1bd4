// The view widget: runs the engine inside a GtkDrawingArea.
//
// The launcher realizes the view inside a hidden window and shows the window at "first-frame".
// A hidden window never draws, so the first frame is painted off screen right after the appcode
// has started; later frames follow the widget's frame clock, and only while the engine asks for
// them (a tick callback exists only then: no wake-ups at rest).
#include <pango/pangocairo.h>

#include <cmath>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "detail/event_adapter.h"
#include "detail/gtk_clipboard.h"
#include "detail/registrar.h"
#include "toolkit/host.h"
#include "detail/host_paint.h"
#include "vellumor_embedder.h"

namespace {

// The view's C++ members. GObject allocates the instance struct as zeroed memory and runs no
// constructors on it, so these live in an object of their own, created in vellumor_view_init and
// deleted in finalize.
struct ViewState {
  toolkit::gtk::EventAdapter events;
  std::string loadError;
  std::vector<gchar*> pluginNames{nullptr};  // NULL-terminated, owned
  // Indexed by the value of toolkit::Cursor and filled on first use by setCursor. Unrealize drops
  // the entries, and they are created again when needed.
  GdkCursor* cursors[16] = {};
  // What the input method was last told, so that syncTextInput sends focus changes just when the
  // answer differs.
  bool imFocused = false;
};

enum { SIGNAL_FIRST_FRAME, N_SIGNALS };
guint signals[N_SIGNALS];

}  // namespace

// GObject zeroes this struct, so the flags start as FALSE. For tickId and startIdle 0 means that
// no callback is pending; both must go back to 0 when their source is removed, or a new one would
// not be scheduled.
struct _VellumorView {
  GtkDrawingArea parent_instance;
  VellumorEngineProject* project;
  GdkRGBA background;
  GtkIMContext* im;
  guint tickId;
  guint startIdle;
  gboolean started;
  gboolean firstFrameShown;
  ViewState* state;
};

// Declared ahead because the type macro below refers to it.
static void vellumor_view_registry_iface_init(VellumorPluginRegistryInterface* iface);

G_DEFINE_TYPE_WITH_CODE(VellumorView, vellumor_view, GTK_TYPE_DRAWING_AREA,
                        G_IMPLEMENT_INTERFACE(VELLUMOR_TYPE_PLUGIN_REGISTRY, vellumor_view_registry_iface_init))

namespace {

// The engine is one per process; this is the view that drives it.
VellumorView* activeView = nullptr;

toolkit::Host& host() { return toolkit::Host::instance(); }

// The desktop's "enable animations" setting (an accessibility choice), now and when it changes.
void readAnimationSetting(GtkSettings* settings) {
  gboolean enabled = TRUE;
  g_object_get(settings, "gtk-enable-animations", &enabled, nullptr);
  host().setAnimationsEnabled(enabled);
}

void followAnimationSetting(GtkWidget* widget) {
  GtkSettings* settings = gtk_widget_get_settings(widget);
  if (!settings) return;
  readAnimationSetting(settings);
  // The handler is connected once per process, since it touches the host and no view. A later view
  // still reads the current value above but adds no second handler.
  static bool connected = false;
  if (connected) return;
  connected = true;
  g_signal_connect(settings, "notify::gtk-enable-animations",
                   G_CALLBACK(+[](GtkSettings* s, GParamSpec*, gpointer) { readAnimationSetting(s); }), nullptr);
}

// Host time in seconds. The frame clock and g_get_monotonic_time both count microseconds on the
// same time scale, so the fallback for a widget without a clock does not make time jump. For
// example, 2500000 becomes 2.5.
double frameSeconds(VellumorView* self) {
  GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(self));
  gint64 us = clock ? gdk_frame_clock_get_frame_time(clock) : g_get_monotonic_time();
  return us / 1e6;
}

// The gate in front of the event, frame and input method paths. It is false before startEngine,
// after a failed load, in a second view that was refused, and once dispose has cleared activeView.
bool running(VellumorView* self) { return self->started && self->state->loadError.empty() && activeView == self; }

void updateViewport(VellumorView* self, int fallbackWidth, int fallbackHeight) {
  GtkWidget* w = GTK_WIDGET(self);
  int width = gtk_widget_get_allocated_width(w);
  int height = gtk_widget_get_allocated_height(w);
  // A widget that has not been laid out reports a size of 1 by 1. Laying the app out at that size
  // would be useless, so the caller's fallback is used instead.
  if (width <= 1 || height <= 1) {
    width = fallbackWidth;
    height = fallbackHeight;
  }
  host().setViewport(width, height, gtk_widget_get_scale_factor(w));
}

// One frame: advance the host, queue the areas it changed, then stay only if it wants another. GTK
// drops the callback on G_SOURCE_REMOVE, so tickId is cleared with it; with a stale id
// requestFrame would never add a new callback.
gboolean onTick(GtkWidget* widget, GdkFrameClock* clock, gpointer) {
  VellumorView* self = VELLUMOR_VIEW(widget);
  if (!running(self)) {
    self->tickId = 0;
    return G_SOURCE_REMOVE;
  }
  host().frame(gdk_frame_clock_get_frame_time(clock) / 1e6);
  for (const toolkit::Rect& r : host().dirtyRegion()) {
    // The draw area takes whole numbers, and casting alone would lose the edge: a rectangle from
    // 10.4 to 15.4 would become x 10 and width 5, which ends at 15.
    toolkit::Rect out = r.roundedOut();
    gtk_widget_queue_draw_area(widget, static_cast<int>(out.x), static_cast<int>(out.y),
                               static_cast<int>(out.width), static_cast<int>(out.height));
  }
  // A frame request made during frame() adds no callback, because tickId is still set then. Asking
  // the host here is what picks such a request up.
  if (host().wantsFrame()) return G_SOURCE_CONTINUE;
  self->tickId = 0;
  return G_SOURCE_REMOVE;
}

// Safe to call repeatedly: while a tick callback exists, more requests do nothing.
void requestFrame(VellumorView* self) {
  if (self->tickId == 0) self->tickId = gtk_widget_add_tick_callback(GTK_WIDGET(self), onTick, nullptr, nullptr);
}

// Maps to the CSS cursor names that gdk_cursor_new_from_name understands. Values without a case of
// their own get the default arrow.
const char* cursorName(toolkit::Cursor c) {
  using toolkit::Cursor;
  switch (c) {
    case Cursor::Pointer: return "pointer";
    case Cursor::Text: return "text";
    case Cursor::Crosshair: return "crosshair";
    case Cursor::Move: return "move";
    case Cursor::Grab: return "grab";
    case Cursor::Grabbing: return "grabbing";
    case Cursor::ResizeEW: return "ew-resize";
    case Cursor::ResizeNS: return "ns-resize";
    case Cursor::ResizeNWSE: return "nwse-resize";
    case Cursor::ResizeNESW: return "nesw-resize";
    case Cursor::NotAllowed: return "not-allowed";
    case Cursor::Wait: return "wait";
    case Cursor::None: return "none";
    default: return "default";
  }
}

void setCursor(VellumorView* self, toolkit::Cursor c) {
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(self));
  // Without a realized window there is nothing to set the cursor on, and the request is dropped.
  if (!window) return;
  size_t index = static_cast<size_t>(c);
  // A cursor value beyond the cache is ignored, so the array has to grow if the enum passes 16
  // values.
  if (index >= G_N_ELEMENTS(self->state->cursors)) return;
  // A reference into the cache, so the cursor created below is stored there. A failed lookup
  // leaves NULL and is tried again next time.
  GdkCursor*& cursor = self->state->cursors[index];
  if (!cursor) cursor = gdk_cursor_new_from_name(gtk_widget_get_display(GTK_WIDGET(self)), cursorName(c));
  gdk_window_set_cursor(window, cursor);  // NULL (unknown name) = the parent's cursor
}

// Keeps the input method in step with the focused view: focused while it takes text, with the
// candidate window at its caret.
void syncTextInput(VellumorView* self) {
  bool wants = running(self) && gtk_widget_has_focus(GTK_WIDGET(self)) && host().wantsTextInput();
  if (wants != self->state->imFocused) {
    // Stored before the calls below: a reset can emit signals that lead back to the host, and a
    // nested call must already see the new state.
    self->state->imFocused = wants;
    if (wants) {
      gtk_im_context_focus_in(self->im);
    } else {
      // Drops a half-finished composition before focus leaves, so it does not turn up in the next
      // field that takes text.
      gtk_im_context_reset(self->im);
      gtk_im_context_focus_out(self->im);
    }
  }
  if (wants) {
    toolkit::Rect r = host().textInputCaretRect().roundedOut();
    // A caret can be thinner than a pixel or have no width at all, so each side is kept at 1 or
    // more.
    GdkRectangle area{static_cast<int>(r.x), static_cast<int>(r.y), std::max(1, static_cast<int>(r.width)),
                      std::max(1, static_cast<int>(r.height))};
    gtk_im_context_set_cursor_location(self->im, &area);
  }
}

void paintError(VellumorView* self, cairo_t* cr) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  std::string text = "Vellumor could not start.\n" + self->state->loadError;
  pango_layout_set_text(layout, text.c_str(), -1);
  PangoFontDescription* font = pango_font_description_from_string("Sans 14");
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  // Leaves 32 on the left, where the text starts, and 32 on the right. An 800 wide view wraps at
  // 736, and a very narrow one at 1, because a negative width would turn wrapping off. Pango
  // counts in units of PANGO_SCALE.
  pango_layout_set_width(layout, std::max(1, gtk_widget_get_allocated_width(GTK_WIDGET(self)) - 64) * PANGO_SCALE);
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  const GdkRGBA& bg = self->background;
  // Perceived brightness of the background, with green weighing most. The default black gives 0
  // and so light ink at 0.92; white gives 1 and dark ink at 0.1.
  double light = 0.299 * bg.red + 0.587 * bg.green + 0.114 * bg.blue;
  double ink = light > 0.5 ? 0.1 : 0.92;
  cairo_set_source_rgb(cr, ink, ink, ink);
  cairo_move_to(cr, 32, 32);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
}

// Paints the engine with the device scale in the transform, as headless renders do: the engine
// sizes its cached masks from the transform, and GDK's surfaces carry the scale apart from it
// (a scaled screen then showed masks drawn at one pixel per point). The clip's device pixels
// are drawn into an image of their own and copied over one to one.
void paintHost(cairo_t* cr) {
  double sx = 1, sy = 1;
  cairo_surface_get_device_scale(cairo_get_target(cr), &sx, &sy);
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  bool translationOnly = m.xx == 1 && m.yy == 1 && m.xy == 0 && m.yx == 0;
  // At scale 1 no extra image is needed. A transform that scales or rotates is painted directly
  // too, because the copy below handles only an offset.
  if ((sx == 1 && sy == 1) || !translationOnly) {
    toolkit::detail::HostPainter::paint(host(), cr);
    return;
  }
  double x1, y1, x2, y2;
  // Just the clipped part is rendered, so a small redraw needs a small image.
  cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
  // The clip in device pixels, rounded outwards so that partly covered pixels are included. With
  // scale 2, an offset of 10 and a clip from 0 to 100, dx is 20 and dw is 220 - 20 = 200.
  int dx = static_cast<int>(std::floor((x1 + m.x0) * sx)), dy = static_cast<int>(std::floor((y1 + m.y0) * sy));
  int dw = static_cast<int>(std::ceil((x2 + m.x0) * sx)) - dx, dh = static_cast<int>(std::ceil((y2 + m.y0) * sy)) - dy;
  if (dw <= 0 || dh <= 0) return;
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, dw, dh);
  cairo_t* inner = cairo_create(image);
  // Cairo applies the last transform first: a point is moved by the widget's offset, scaled to
  // device pixels, then shifted so that the clip's corner lands at 0,0. In the example above, user
  // x 0 becomes 10, then 20, then 0.
  cairo_translate(inner, -dx, -dy);
  cairo_scale(inner, sx, sy);
  cairo_translate(inner, m.x0, m.y0);
  toolkit::detail::HostPainter::paint(host(), inner);
  cairo_destroy(inner);
  cairo_save(cr);
  cairo_identity_matrix(cr);
  // Cancels the surface's device scale, so one unit is one device pixel and dx, dy can be used as
  // they are. The clip set by GTK still applies.
  cairo_scale(cr, 1 / sx, 1 / sy);
  cairo_set_source_surface(cr, image, dx, dy);
  // The pixels match one to one, so filtering could only blur them.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(image);
}

// Fills the background first in every state, so a view that has not started shows plain colour.
// After that comes the error text or the engine, never both. Used by the draw handler and by the
// off-screen first frame.
void paintFrame(VellumorView* self, cairo_t* cr) {
  gdk_cairo_set_source_rgba(cr, &self->background);
  cairo_paint(cr);
  if (!self->started) return;
  if (!self->state->loadError.empty()) {
    paintError(self, cr);
  } else if (running(self)) {
    paintHost(cr);
  }
}

// Closing the window asks the app first (it may still be saving). The answer can come later,
// so the close is refused now and redone once the app allows it; the application is held
// meanwhile so the main loop keeps running.
struct ExitRequest {
  // The weak reference does not keep the window alive, and reading it gives NULL once the window
  // is gone. GLib tracks a GWeakRef by its address, so this object must stay in place; sharing it
  // through a pointer ensures that.
  explicit ExitRequest(GtkWidget* top) { g_weak_ref_init(&window, top); }
  ~ExitRequest() { g_weak_ref_clear(&window); }
  GWeakRef window;
  // True from the close request until the app answers; further close attempts in between are
  // swallowed.
  bool pending = false;
};
using ExitRequestRef = std::shared_ptr<ExitRequest>;

// The window's focus and minimised state become the app's lifecycle state (focus-out is
// inactive, minimised is hidden, a close request is paused), so screens can save in time.
void reportAppState(GtkWidget* top, bool closing) {
  if (!GTK_IS_WINDOW(top)) return;
  GdkWindow* window = gtk_widget_get_window(top);
  // A window that is not realized yet counts as having no state bits, which leaves the decision to
  // the active flag.
  const GdkWindowState state = window ? gdk_window_get_state(window) : GdkWindowState(0);
  host().setAppState(toolkit::gtk::appStateOf(gtk_window_is_active(GTK_WINDOW(top)), state, closing));
}

void onActiveChanged(GtkWidget* top, GParamSpec*, gpointer) { reportAppState(top, false); }

gboolean onWindowState(GtkWidget* top, GdkEventWindowState* event, gpointer) {
  // Takes the state from the event, which describes this very change. Returning FALSE below lets
  // other handlers see the event.
  host().setAppState(toolkit::gtk::appStateOf(gtk_window_is_active(GTK_WINDOW(top)), event->new_window_state, false));
  return FALSE;
}

// Returning TRUE keeps the window open, and FALSE lets GTK destroy it. If the app answers inside
// requestExit, the return value carries the answer. If it answers later, this call has already
// returned TRUE and the callback destroys the window itself.
gboolean onDeleteEvent(GtkWidget* top, GdkEvent*, gpointer data) {
  // A copy: the answer may come after the window (and this handler's data) is gone.
  ExitRequestRef request = *static_cast<ExitRequestRef*>(data);
  if (request->pending) return TRUE;
  reportAppState(top, true);
  request->pending = true;
  GApplication* app = g_application_get_default();
  if (app) g_application_hold(app);
  struct Answer {
    bool inCall = true;  // still inside requestExit: the answer decides this very close
    bool given = false;
    bool allow = false;
  };
  // Shared because a late answer arrives after this function has returned and its locals are gone.
  auto answer = std::make_shared<Answer>();
  host().requestExit([request, app, answer](bool allow) {
    // Only the first answer counts. A second one would release the application again, against a
    // single hold.
    if (answer->given) return;
    answer->given = true;
    answer->allow = allow;
    request->pending = false;
    if (!allow) {
      // The close was refused: the window stays, in whatever state it is really in.
      if (GtkWidget* w = GTK_WIDGET(g_weak_ref_get(&request->window))) {
        reportAppState(w, false);
        g_object_unref(w);
      }
    }
    // For a late yes only: inside the call, GTK destroys the window after the FALSE below.
    // gtk_widget_destroy does not emit delete-event, so the app is not asked twice.
    if (!answer->inCall && allow) {
      if (GtkWidget* w = GTK_WIDGET(g_weak_ref_get(&request->window))) {
        gtk_widget_destroy(w);
        // g_weak_ref_get returned a strong reference, which has to be given back.
        g_object_unref(w);
      }
    }
    // Comes last: this may drop the final hold and let the main loop end, so the window is dealt
    // with first.
    if (app) g_application_release(app);
  });
  // From here on an answer counts as late and has to close the window itself.
  answer->inCall = false;
  return answer->given && answer->allow ? FALSE : TRUE;
}

void watchWindowClose(GtkWidget* top) {
  // The handler owns a heap copy of the shared pointer. GLib deletes it when the signal is
  // disconnected or the window goes away, while an unanswered request keeps its own copy.
  g_signal_connect_data(top, "delete-event", G_CALLBACK(onDeleteEvent), new ExitRequestRef(std::make_shared<ExitRequest>(top)),
                        +[](gpointer data, GClosure*) { delete static_cast<ExitRequestRef*>(data); },
                        GConnectFlags(0));
  g_signal_connect(top, "notify::is-active", G_CALLBACK(onActiveChanged), nullptr);
  g_signal_connect(top, "window-state-event", G_CALLBACK(onWindowState), nullptr);
}

// Runs once the launcher has finished building the window (plugins are registered by then).
gboolean startEngine(gpointer data) {
  VellumorView* self = VELLUMOR_VIEW(data);
  self->startIdle = 0;
  if (self->started) return G_SOURCE_REMOVE;
  // Set before anything else, because running() depends on it and the host may call back during
  // the load. It also stays set, so realizing the widget again does not load the appcode a second
  // time.
  self->started = TRUE;
  GtkWidget* widget = GTK_WIDGET(self);

  int fallbackWidth = 1280, fallbackHeight = 720;
  if (GtkWidget* top = gtk_widget_get_toplevel(widget); GTK_IS_WINDOW(top)) {
    gtk_window_get_default_size(GTK_WINDOW(top), &fallbackWidth, &fallbackHeight);
    // GTK reports -1 for a default size that was never set; one missing side replaces both.
    if (fallbackWidth <= 0 || fallbackHeight <= 0) fallbackWidth = 1280, fallbackHeight = 720;
    watchWindowClose(top);
  }

  if (activeView && activeView != self) {
    // Takes the same path as a failed load: this view shows the message and running() stays false,
    // so the first view keeps the host.
    self->state->loadError = "The engine already runs in another view.";
  } else {
    activeView = self;
    // The listeners and the viewport are in place before the appcode loads, so it can ask for
    // frames, cursors or the clipboard while starting. They capture plain pointers to this view,
    // which is why dispose has to clear them.
    host().setFrameRequester([self] { requestFrame(self); });
    followAnimationSetting(widget);
    host().setCursorListener([self](toolkit::Cursor c) { setCursor(self, c); });
    host().setTextInputListener([self] { syncTextInput(self); });
    host().setClipboard(toolkit::gtk::makeGtkClipboard(widget));
    host().setPresentRequester([widget] {
      if (GtkWidget* top = gtk_widget_get_toplevel(widget); GTK_IS_WINDOW(top)) gtk_window_present(GTK_WINDOW(top));
    });
    updateViewport(self, fallbackWidth, fallbackHeight);

    std::vector<std::string> args;
    // The argument list ends with a NULL entry, so an empty list gives no arguments.
    for (gchar** a = vellumor_engine_project_get_entrypoint_arguments(self->project); *a; ++a) args.emplace_back(*a);
    std::string error;
    bool loaded = false;
    // An exception out of the appcode's start must not take the window down with it.
    try {
      const gchar* appcode = vellumor_engine_project_get_appcode_path(self->project);
      loaded = toolkit::loadAppcode(appcode ? std::string(appcode) : toolkit::defaultAppcodePath(), args, &error);
    } catch (const std::exception& e) {
      error = std::string("the application code failed to start: ") + e.what();
    } catch (...) {
      error = "the application code failed to start";
    }
    // Guarantees a non-empty message on failure, because an empty loadError would count as success
    // in running().
    if (!loaded) self->state->loadError = error.empty() ? "The application code could not be loaded." : error;
  }
  if (!self->state->loadError.empty()) {
    g_warning("vellumor: %s", self->state->loadError.c_str());
  }

  // The first frame, drawn off screen: the window may still be hidden.
  if (running(self)) host().frame(frameSeconds(self));
  int scale = gtk_widget_get_scale_factor(widget);
  // Sized in device pixels: 1280 by 720 at scale 2 gives 2560 by 1440. The device scale set below
  // lets the painting code keep using widget units, as with a real window surface.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, fallbackWidth * scale, fallbackHeight * scale);
  cairo_surface_set_device_scale(surface, scale, scale);
  cairo_t* cr = cairo_create(surface);
  paintFrame(self, cr);
  cairo_destroy(cr);
  // The pixels are thrown away; the visible frame comes from the redraw queued below.
  cairo_surface_destroy(surface);
  // The widget may have received focus before the engine ran, when syncTextInput had to say no.
  syncTextInput(self);

  self->firstFrameShown = TRUE;
  // Emitted after a failed start as well. The launcher shows the window on this signal, so the
  // user gets to see the error text.
  g_signal_emit(self, signals[SIGNAL_FIRST_FRAME], 0);
  gtk_widget_queue_draw(widget);
  // The app may want more frames straight away, for instance for an animation, and this starts the
  // ticks for them.
  if (running(self) && host().wantsFrame()) requestFrame(self);
  return G_SOURCE_REMOVE;
}

// ---- IM context callbacks.
void onCommit(GtkIMContext*, const gchar* text, gpointer data) {
  VellumorView* self = VELLUMOR_VIEW(data);
  // The input method can still emit signals when the engine is not running, and then there is
  // nobody to take the text.
  if (!running(self)) return;
  toolkit::TextInputEvent e;
  e.kind = toolkit::TextInputKind::Commit;
  e.text = text;
  host().textInput(e);
}

void onPreeditChanged(GtkIMContext* im, gpointer data) {
  VellumorView* self = VELLUMOR_VIEW(data);
  if (!running(self)) return;
  gchar* text = nullptr;
  gint cursor = 0;
  // The styling attributes are not requested. GTK gives the cursor in characters, not bytes, so
  // after two accented letters it is 2 even though the UTF-8 text is longer.
  gtk_im_context_get_preedit_string(im, &text, nullptr, &cursor);
  toolkit::TextInputEvent e;
  e.kind = toolkit::TextInputKind::Preedit;
  e.text = text ? text : "";
  e.cursor = cursor;
  g_free(text);
  host().textInput(e);
}

void onPreeditEnd(GtkIMContext*, gpointer data) {
  VellumorView* self = VELLUMOR_VIEW(data);
  if (!running(self)) return;
  toolkit::TextInputEvent e;
  e.kind = toolkit::TextInputKind::PreeditEnd;
  host().textInput(e);
}

// GTK counts in characters relative to the cursor: offset -1 with count 1 means the character just
// before it. TRUE tells the input method that the request was handled.
gboolean onDeleteSurrounding(GtkIMContext*, gint offset, gint count, gpointer data) {
  VellumorView* self = VELLUMOR_VIEW(data);
  if (!running(self)) return FALSE;
  toolkit::TextInputEvent e;
  e.kind = toolkit::TextInputKind::DeleteSurrounding;
  e.deleteOffset = offset;
  e.deleteCount = count;
  host().textInput(e);
  return TRUE;
}

}  // namespace

// ---- Widget overrides.

static void vellumor_view_realize(GtkWidget* widget) {
  // The parent goes first because it creates the window that the input method is given below.
  GTK_WIDGET_CLASS(vellumor_view_parent_class)->realize(widget);
  VellumorView* self = VELLUMOR_VIEW(widget);
  gtk_im_context_set_client_window(self->im, gtk_widget_get_window(widget));
  // Deferred to an idle callback so the launcher can finish its setup. The id prevents a second
  // start when the widget is realized again before the callback has run.
  if (!self->started && self->startIdle == 0) self->startIdle = g_idle_add(startEngine, self);
}

static void vellumor_view_unrealize(GtkWidget* widget) {
  VellumorView* self = VELLUMOR_VIEW(widget);
  // A tick callback left on would keep its id, and requestFrame would then add none after the
  // widget is realized again.
  if (self->tickId) {
    gtk_widget_remove_tick_callback(widget, self->tickId);
    self->tickId = 0;
  }
  gtk_im_context_set_client_window(self->im, nullptr);
  // Cursors belong to the display, which can differ the next time the widget is realized.
  for (GdkCursor*& c : self->state->cursors) g_clear_object(&c);
  GTK_WIDGET_CLASS(vellumor_view_parent_class)->unrealize(widget);
}

static void vellumor_view_size_allocate(GtkWidget* widget, GtkAllocation* allocation) {
  GTK_WIDGET_CLASS(vellumor_view_parent_class)->size_allocate(widget, allocation);
  VellumorView* self = VELLUMOR_VIEW(widget);
  // Sizes that arrive before the start are not lost: startEngine reads the allocation itself.
  if (running(self)) {
    updateViewport(self, allocation->width, allocation->height);
    requestFrame(self);
  }
}

static gboolean vellumor_view_draw(GtkWidget* widget, cairo_t* cr) {
  VellumorView* self = VELLUMOR_VIEW(widget);
  // A size change or a state change since the last tick: bring the layout up to date first.
  if (running(self) && host().wantsFrame()) host().frame(frameSeconds(self));
  paintFrame(self, cr);
  return TRUE;
}

// Shared path for mouse, touch and leave events. Events the adapter drops, such as GDK's extra
// double-press events, return FALSE and go on to other handlers.
static gboolean vellumor_view_pointer_event(GtkWidget* widget, GdkEvent* event) {
  VellumorView* self = VELLUMOR_VIEW(widget);
  if (!running(self)) return FALSE;
  // The click takes keyboard focus before the host sees it, so a text field it activates can turn
  // on the input method at once.
  if (event->type == GDK_BUTTON_PRESS && !gtk_widget_has_focus(widget)) gtk_widget_grab_focus(widget);
  if (auto e = self->state->events.pointer(event)) {
    host().pointer(*e);
    return TRUE;
  }
  return FALSE;
}

static gboolean vellumor_view_button_event(GtkWidget* widget, GdkEventButton* event) {
  // GdkEvent is a union of the specific event structs, so this cast gives back the same event.
  return vellumor_view_pointer_event(widget, reinterpret_cast<GdkEvent*>(event));
}
static gboolean vellumor_view_motion_event(GtkWidget* widget, GdkEventMotion* event) {
  return vellumor_view_pointer_event(widget, reinterpret_cast<GdkEvent*>(event));
}
static gboolean vellumor_view_crossing_event(GtkWidget* widget, GdkEventCrossing* event) {
  return vellumor_view_pointer_event(widget, reinterpret_cast<GdkEvent*>(event));
}
static gboolean vellumor_view_touch_event(GtkWidget* widget, GdkEventTouch* event) {
  return vellumor_view_pointer_event(widget, reinterpret_cast<GdkEvent*>(event));
}

static gboolean vellumor_view_scroll_event(GtkWidget* widget, GdkEventScroll* event) {
  VellumorView* self = VELLUMOR_VIEW(widget);
  if (!running(self)) return FALSE;
  if (auto e = self->state->events.scroll(event)) host().scroll(*e);
  // Counts as handled even when the adapter returns nothing, so an enclosing container does not
  // scroll instead.
  return TRUE;
}

static gboolean vellumor_view_gesture_event(GtkWidget* widget, GdkEvent* event) {
  VellumorView* self = VELLUMOR_VIEW(widget);
  if (!running(self)) return FALSE;
  if (auto e = self->state->events.gesture(event)) host().gesture(*e);
  return TRUE;
}

static gboolean vellumor_view_key_event(GtkWidget* widget, GdkEventKey* event) {
  VellumorView* self = VELLUMOR_VIEW(widget);
  if (!running(self)) return FALSE;
  // The adapter sees every key, so repeat tracking stays right when the input method eats one.
  auto e = self->state->events.key(event);
  // A key the input method takes is not sent to the host as a key; its text comes back through
  // onCommit or onPreeditChanged.
  if (self->state->imFocused && gtk_im_context_filter_keypress(self->im, event)) return TRUE;
  if (e) host().key(*e);
  // Unhandled keys stay here: GTK would otherwise move the keyboard focus out of the view
  // (Tab, arrows), and the app has nothing else in the window to give it to.
  return TRUE;
}

static gboolean vellumor_view_focus_in(GtkWidget* widget, GdkEventFocus* event) {
  GTK_WIDGET_CLASS(vellumor_view_parent_class)->focus_in_event(widget, event);
  // GTK has already updated the widget's focus flag when it sends this event, so the check in
  // syncTextInput sees the new value.
  syncTextInput(VELLUMOR_VIEW(widget));
  return FALSE;
}

static gboolean vellumor_view_focus_out(GtkWidget* widget, GdkEventFocus* event) {
  GTK_WIDGET_CLASS(vellumor_view_parent_class)->focus_out_event(widget, event);
  syncTextInput(VELLUMOR_VIEW(widget));
  return FALSE;
}

static void vellumor_view_dispose(GObject* object) {
  VellumorView* self = VELLUMOR_VIEW(object);
  // The idle callback holds a plain pointer to this view and would otherwise run on a destroyed
  // widget.
  if (self->startIdle) {
    g_source_remove(self->startIdle);
    self->startIdle = 0;
  }
  // A refused second view must not clear the listeners, because they belong to the view that runs.
  // Resetting activeView lets a later view start.
  if (activeView == self) {
    host().setFrameRequester(nullptr);
    host().setCursorListener(nullptr);
    host().setTextInputListener(nullptr);
    host().setPresentRequester(nullptr);
    activeView = nullptr;
  }
  g_clear_object(&self->im);
  g_clear_object(&self->project);
  G_OBJECT_CLASS(vellumor_view_parent_class)->dispose(object);
}

static void vellumor_view_finalize(GObject* object) {
  VellumorView* self = VELLUMOR_VIEW(object);
  // Frees each copied name; the closing NULL entry is harmless to g_free. This waits for finalize
  // because dispose may run more than once, and state must exist until the end.
  for (gchar* name : self->state->pluginNames) g_free(name);
  delete self->state;
  G_OBJECT_CLASS(vellumor_view_parent_class)->finalize(object);
}

// Press and release share one handler for buttons and another for keys, as the adapter tells them
// apart by event type. Gestures have no slot here and are connected in vellumor_view_init.
static void vellumor_view_class_init(VellumorViewClass* klass) {
  GObjectClass* object = G_OBJECT_CLASS(klass);
  object->dispose = vellumor_view_dispose;
  object->finalize = vellumor_view_finalize;
  GtkWidgetClass* widget = GTK_WIDGET_CLASS(klass);
  widget->realize = vellumor_view_realize;
  widget->unrealize = vellumor_view_unrealize;
  widget->size_allocate = vellumor_view_size_allocate;
  widget->draw = vellumor_view_draw;
  widget->button_press_event = vellumor_view_button_event;
  widget->button_release_event = vellumor_view_button_event;
  widget->motion_notify_event = vellumor_view_motion_event;
  widget->leave_notify_event = vellumor_view_crossing_event;
  widget->touch_event = vellumor_view_touch_event;
  widget->scroll_event = vellumor_view_scroll_event;
  widget->key_press_event = vellumor_view_key_event;
  widget->key_release_event = vellumor_view_key_event;
  widget->focus_in_event = vellumor_view_focus_in;
  widget->focus_out_event = vellumor_view_focus_out;

  signals[SIGNAL_FIRST_FRAME] = g_signal_new("first-frame", G_TYPE_FROM_CLASS(klass), G_SIGNAL_RUN_LAST, 0, nullptr,
                                             nullptr, nullptr, G_TYPE_NONE, 0);
}

// Runs inside g_object_new, before vellumor_view_new stores the project, so nothing here may use
// it.
static void vellumor_view_init(VellumorView* self) {
  self->state = new ViewState();
  self->background = GdkRGBA{0, 0, 0, 1};
  GtkWidget* widget = GTK_WIDGET(self);
  // Without this the widget could not take focus and would get no key events.
  gtk_widget_set_can_focus(widget, TRUE);
  // GDK delivers only the kinds of event a window asks for, so a new handler in class_init may
  // need its mask added here.
  gtk_widget_add_events(widget, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                    GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK | GDK_TOUCH_MASK |
                                    GDK_TOUCHPAD_GESTURE_MASK | GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK |
                                    GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK | GDK_FOCUS_CHANGE_MASK);
  // Touch-pad gestures arrive through the generic event signal only.
  g_signal_connect(widget, "event", G_CALLBACK(+[](GtkWidget* w, GdkEvent* event, gpointer) -> gboolean {
                     if (event->type == GDK_TOUCHPAD_PINCH || event->type == GDK_TOUCHPAD_SWIPE) {
                       return vellumor_view_gesture_event(w, event);
                     }
                     return FALSE;
                   }),
                   nullptr);
  self->im = gtk_im_multicontext_new();
  // The handlers get a plain pointer to the view, which holds the reference to the context.
  g_signal_connect(self->im, "commit", G_CALLBACK(onCommit), self);
  g_signal_connect(self->im, "preedit-changed", G_CALLBACK(onPreeditChanged), self);
  g_signal_connect(self->im, "preedit-end", G_CALLBACK(onPreeditEnd), self);
  g_signal_connect(self->im, "delete-surrounding", G_CALLBACK(onDeleteSurrounding), self);
  // Swapped, so the lambda receives the view as its first argument. Moving to a screen with
  // another scale changes the pixels but not necessarily the allocation, so the viewport has to be
  // refreshed here as well.
  g_signal_connect_swapped(widget, "notify::scale-factor", G_CALLBACK(+[](VellumorView* view) {
                             if (running(view)) {
                               updateViewport(view, 1280, 720);
                               requestFrame(view);
                             }
                           }),
                           self);
}

// ---- Registry.

static VellumorPluginRegistrar* vellumor_view_get_registrar_for_plugin(VellumorPluginRegistry* registry,
                                                                       const gchar* name) {
  VellumorView* self = VELLUMOR_VIEW(registry);
  auto& names = self->state->pluginNames;
  // Inserted in front of the closing NULL, so the list stays terminated: {a, NULL} becomes {a, b,
  // NULL}. The view keeps its own copy of the name.
  names.insert(names.end() - 1, g_strdup(name));
  return vellumor_plugin_registrar_new_for_view(GTK_WIDGET(self), name);
}

static void vellumor_view_registry_iface_init(VellumorPluginRegistryInterface* iface) {
  iface->get_registrar_for_plugin = vellumor_view_get_registrar_for_plugin;
}

// ---- Public API.

VellumorView* vellumor_view_new(VellumorEngineProject* project) {
  g_return_val_if_fail(VELLUMOR_IS_ENGINE_PROJECT(project), nullptr);
  VellumorView* self = VELLUMOR_VIEW(g_object_new(VELLUMOR_TYPE_VIEW, nullptr));
  // The view holds its own reference, released in dispose, so the caller may drop theirs.
  self->project = VELLUMOR_ENGINE_PROJECT(g_object_ref(project));
  return self;
}

void vellumor_view_set_background_color(VellumorView* self, const GdkRGBA* color) {
  g_return_if_fail(VELLUMOR_IS_VIEW(self));
  g_return_if_fail(color != nullptr);
  // Copied, so the caller's colour need not outlive the call. The ink of the error text is worked
  // out at each paint and follows the new colour.
  self->background = *color;
  gtk_widget_queue_draw(GTK_WIDGET(self));
}

const gchar* const* vellumor_view_get_plugin_names(VellumorView* self) {
  g_return_val_if_fail(VELLUMOR_IS_VIEW(self), nullptr);
  // The array belongs to the view and must not be freed. Registering another plugin can move it,
  // so the pointer should not be kept across registrations.
  return self->state->pluginNames.data();
}
