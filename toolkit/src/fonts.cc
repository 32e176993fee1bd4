#include <fontconfig/fontconfig.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <atomic>
#include <thread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <utility>
#include <set>

#include "detail/fonts.h"
#include "toolkit/host.h"
#include "toolkit/text.h"

namespace toolkit {
namespace {

// Generic names, the code fonts and the icon family names the app asks for, mapped onto the
// bundle's families. "same" keeps the asked family as strong as a real name, so an icon font
// without Latin coverage still wins over a text font.
constexpr const char* kAliases = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <alias binding="same"><family>sans-serif</family><prefer><family>Nunito</family><family>Inter</family></prefer></alias>
  <alias binding="same"><family>sans</family><prefer><family>Nunito</family><family>Inter</family></prefer></alias>
  <alias binding="same"><family>serif</family><prefer><family>Latin Modern Roman</family></prefer></alias>
  <alias binding="same"><family>monospace</family><prefer><family>DejaVu Sans Mono</family></prefer></alias>
  <alias binding="same"><family>Consolas</family><prefer><family>DejaVu Sans Mono</family></prefer></alias>
  <alias binding="same"><family>Menlo</family><prefer><family>DejaVu Sans Mono</family></prefer></alias>
  <alias binding="same"><family>Courier New</family><prefer><family>DejaVu Sans Mono</family></prefer></alias>
  <alias binding="same"><family>PhosphorRegular</family><prefer><family>Phosphor</family></prefer></alias>
  <alias binding="same"><family>PhosphorFill</family><prefer><family>Phosphor-Fill</family></prefer></alias>
  <alias binding="same"><family>PhosphorBold</family><prefer><family>Phosphor-Bold</family></prefer></alias>
  <alias binding="same"><family>PhosphorDuotone</family><prefer><family>Phosphor-Duotone</family></prefer></alias>
</fontconfig>
)";

// Fonts may be added from any thread while others lay out text. Pango's font maps and
// contexts are not thread-safe, so every thread that lays out text has its own, and only that
// thread ever touches them. A change never edits a configuration in use either: it builds the
// next one (the aliases and a copy of every face so far, plus the new faces) under `lock` and
// publishes it with a new generation; each thread moves its font map onto the newest
// configuration the next time it asks for its context. A published configuration is never
// changed again; the maps that still use one hold their own reference.
struct FontState {
  std::mutex lock;             // guards everything below but `generation`'s reads
  FcConfig* config = nullptr;  // the published configuration
  std::atomic<unsigned> generation{1};
  std::string tempDir;  // holds fonts given as bytes
  int tempCount = 0;
  std::set<std::string> added;  // a file added twice would only duplicate its faces
};

void removeTempFonts();

FcConfig* aliasConfig() {
  // An empty configuration: no system font folders, no user rules.
  FcConfig* c = FcConfigCreate();
  FcConfigParseAndLoadFromMemory(c, reinterpret_cast<const FcChar8*>(kAliases), FcFalse);
  return c;
}

// A font map and context on a configuration, for the calling thread alone.
void makeMap(FcConfig* config, PangoFontMap*& map, PangoContext*& context) {
  map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
  pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), config);
  context = pango_font_map_create_context(map);
  // Text is zoomed freely: unhinted metrics and unrounded positions keep layout scale-free.
  cairo_font_options_t* opts = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_SLIGHT);
  cairo_font_options_set_antialias(opts, CAIRO_ANTIALIAS_GRAY);
  pango_cairo_context_set_font_options(context, opts);
  cairo_font_options_destroy(opts);
  pango_context_set_round_glyph_positions(context, FALSE);
}

FontState& state() {
  static FontState* s = [] {
    auto* st = new FontState();
    st->config = aliasConfig();
    std::atexit(removeTempFonts);
    return st;
  }();
  return *s;
}

// The private folder for fonts given as bytes; under the lock.
Result<std::string> tempDir(FontState& s) {
  if (s.tempDir.empty()) {
    GError* err = nullptr;
    gchar* dir = g_dir_make_tmp("vellumor-fonts-XXXXXX", &err);
    if (!dir) {
      std::string m = err ? err->message : "cannot create";
      if (err) g_error_free(err);
      return fail(ErrorKind::Io, "temporary font folder: " + m);
    }
    s.tempDir = dir;
    g_free(dir);
  }
  return s.tempDir;
}

// Makes sure a configuration has an application font set to add faces to. Adding a file makes
// the set before it looks at the file, so a name in our private folder that is never created
// makes an empty set (a folder would want a font cache, which our configuration has none of).
// Under the lock.
FcFontSet* applicationSet(FontState& s, FcConfig* c) {
  if (FcFontSet* app = FcConfigGetFonts(c, FcSetApplication)) return app;
  auto dir = tempDir(s);
  if (!dir) return nullptr;
  const std::string none = *dir + "/none";
  (void)FcConfigAppFontAddFile(c, reinterpret_cast<const FcChar8*>(none.c_str()));
  return FcConfigGetFonts(c, FcSetApplication);
}

// The next configuration: the published one's aliases and faces, ready for more. Under the lock.
FcConfig* nextConfig(FontState& s) {
  FcConfig* next = aliasConfig();
  const FcFontSet* have = FcConfigGetFonts(s.config, FcSetApplication);
  if (have && have->nfont > 0) {
    FcFontSet* app = applicationSet(s, next);
    for (int i = 0; app && i < have->nfont; ++i) {
      FcPattern* face = FcPatternDuplicate(have->fonts[i]);
      if (!FcFontSetAdd(app, face)) FcPatternDestroy(face);
    }
  }
  return next;
}

// Makes `next` the configuration every thread moves to. Under the lock.
void publish(FontState& s, FcConfig* next) {
  FcConfig* old = s.config;
  s.config = next;
  s.generation.fetch_add(1, std::memory_order_release);
  FcConfigDestroy(old);
}

// One thread's font map and context, on the configuration of `generation`.
struct ThreadFonts {
  PangoFontMap* fontMap = nullptr;
  PangoContext* context = nullptr;
  unsigned generation = 0;
  ~ThreadFonts() {
    if (context) g_object_unref(context);
    if (fontMap) g_object_unref(fontMap);
  }
};

std::thread::id& firstThread() {
  static std::thread::id id = std::this_thread::get_id();
  return id;
}

// Brings the calling thread's own font map onto the published configuration.
void follow(ThreadFonts& mine) {
  FontState& s = state();
  if (mine.context && mine.generation == s.generation.load(std::memory_order_acquire)) return;
  FcConfig* config = nullptr;
  unsigned generation = 0;
  {
    std::lock_guard hold(s.lock);
    config = FcConfigReference(s.config);
    generation = s.generation.load();
  }
  if (!mine.context) {
    makeMap(config, mine.fontMap, mine.context);
  } else {
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(mine.fontMap), config);
    pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(mine.fontMap));
    pango_context_changed(mine.context);  // layouts made on it shape again
  }
  FcConfigDestroy(config);
  mine.generation = generation;
}

// The calling thread's fonts. The first thread's live as long as the process (layouts in static
// caches outlive thread-local objects); other threads' go with the thread.
ThreadFonts& own() {
  if (std::this_thread::get_id() == firstThread()) {
    static ThreadFonts* first = new ThreadFonts();
    return *first;
  }
  thread_local ThreadFonts mine;
  return mine;
}

// This thread's fonts once it laid text out (adding fonts alone makes none).
thread_local ThreadFonts* here = nullptr;

// After a change made on this thread, its layouts shape again at once; other threads follow
// when they next lay text out.
void followHere() {
  if (here) follow(*here);
}

void removeTempFonts() {
  FontState& s = state();
  std::lock_guard hold(s.lock);
  if (s.tempDir.empty()) return;
  for (int i = 0; i < s.tempCount; ++i)
    g_remove((s.tempDir + "/font-" + std::to_string(i)).c_str());
  g_rmdir(s.tempDir.c_str());
}

bool isFontFileName(const std::string& name) {
  auto dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  std::string ext = name.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == "ttf" || ext == "otf" || ext == "ttc" || ext == "otc";
}

// Adds a font file's faces to `config` (the next configuration); under the lock.
Result<void> addFile(FontState& s, FcConfig* config, const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  std::string key = real ? real : path;
  free(real);
  if (s.added.count(key)) return {};
  int faces = 0;
  FcFreeTypeQueryAll(reinterpret_cast<const FcChar8*>(path.c_str()), -1, nullptr, &faces, nullptr);
  if (faces <= 0) return fail(ErrorKind::Format, "not a usable font: " + path);
  if (!FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path.c_str())))
    return fail(ErrorKind::Io, "cannot add font: " + path);
  s.added.insert(key);
  return {};
}

bool hasAnyFace(FcConfig* config) {
  const FcFontSet* set = FcConfigGetFonts(config, FcSetApplication);
  return set && set->nfont > 0;
}

// The bundle's fonts join before any text is shaped ($VELLUMOR_FONT_DIR replaces the folder).
// Without a single face Pango lays text out with metrics it never sets, so the same text
// measures differently on every call: the system's fonts stand in, with a warning.
void ensureBundleFonts() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::string dir;
    if (const char* env = std::getenv("VELLUMOR_FONT_DIR"); env && *env)
      dir = env;
    else
      dir = dataDir() + "/fonts";
    // What counts is whether any face came in, checked just below.
    if (g_file_test(dir.c_str(), G_FILE_TEST_IS_DIR)) vellumor::base::bestEffort(loadFontFolder(dir));
    FontState& s = state();
    std::unique_lock hold(s.lock);
    if (hasAnyFace(s.config)) return;
    std::fprintf(stderr, "vellumor: no usable fonts in %s, using the system's fonts\n", dir.c_str());
    FcConfig* next = nextConfig(s);
    for (const char* system : {"/usr/share/fonts", "/usr/local/share/fonts"})
      if (g_file_test(system, G_FILE_TEST_IS_DIR))
        FcConfigAppFontAddDir(next, reinterpret_cast<const FcChar8*>(system));
    if (hasAnyFace(next)) {
      publish(s, next);
      hold.unlock();
      followHere();
    } else {
      FcConfigDestroy(next);
      std::fprintf(stderr, "vellumor: no fonts found, text cannot be measured\n");
    }
  });
}

}  // namespace

namespace detail {

PangoContext* pangoContext() {
  ensureBundleFonts();
  if (!here) here = &own();
  follow(*here);
  return here->context;
}

unsigned fontGeneration() { return state().generation.load(std::memory_order_acquire); }

}  // namespace detail

Result<int> loadFontFolder(const std::string& dir) {
  GError* err = nullptr;
  GDir* d = g_dir_open(dir.c_str(), 0, &err);
  if (!d) {
    std::string m = err ? err->message : "cannot open";
    if (err) g_error_free(err);
    return fail(ErrorKind::Io, "font folder " + dir + ": " + m);
  }
  std::set<std::string> names;  // sorted: the same order on every machine
  while (const char* n = g_dir_read_name(d)) names.insert(n);
  g_dir_close(d);
  FontState& s = state();
  std::unique_lock hold(s.lock);
  FcConfig* next = nextConfig(s);
  int added = 0;
  for (const std::string& n : names)
    if (isFontFileName(n) && addFile(s, next, dir + "/" + n)) ++added;
  if (added == 0) {
    FcConfigDestroy(next);
    return 0;
  }
  publish(s, next);
  hold.unlock();
  followHere();
  return added;
}

Result<void> loadFontFile(const std::string& path) {
  if (!g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR)) return fail(ErrorKind::Io, "no font file: " + path);
  FontState& s = state();
  std::unique_lock hold(s.lock);
  FcConfig* next = nextConfig(s);
  auto r = addFile(s, next, path);
  if (!r) {
    FcConfigDestroy(next);
    return r;
  }
  publish(s, next);
  hold.unlock();
  followHere();
  return r;
}

namespace {

// Fonts given as bytes live in a private temporary folder, removed at exit. Under the lock.
Result<std::string> writeTempFont(FontState& s, std::span<const uint8_t> bytes) {
  if (bytes.size() < 12) return fail(ErrorKind::Format, "font data too short");
  auto dir = tempDir(s);
  if (!dir) return propagate(dir);
  std::string path = *dir + "/font-" + std::to_string(s.tempCount);
  GError* err = nullptr;
  if (!g_file_set_contents(path.c_str(), reinterpret_cast<const gchar*>(bytes.data()),
                           gssize(bytes.size()), &err)) {
    std::string m = err ? err->message : "cannot write";
    if (err) g_error_free(err);
    return fail(ErrorKind::Io, "temporary font file: " + m);
  }
  ++s.tempCount;
  return path;
}

}  // namespace

Result<void> loadFontBytes(std::span<const uint8_t> bytes) {
  FontState& s = state();
  std::unique_lock hold(s.lock);
  auto path = writeTempFont(s, bytes);
  if (!path) return propagate(path);
  FcConfig* next = nextConfig(s);
  auto r = addFile(s, next, *path);
  if (!r) {
    FcConfigDestroy(next);
    g_remove(path->c_str());
    return fail(ErrorKind::Format, "font data is not a usable font");
  }
  publish(s, next);
  hold.unlock();
  followHere();
  return {};
}

namespace {

// Keeps only the characters in [first, last]; the rest of the face stays unreachable.
FcCharSet* charsetWithin(const FcCharSet* all, char32_t first, char32_t last) {
  FcCharSet* out = FcCharSetCreate();
  if (!all) return out;
  FcChar32 map[FC_CHARSET_MAP_SIZE];
  FcChar32 next = 0;
  for (FcChar32 page = FcCharSetFirstPage(all, map, &next); page != FC_CHARSET_DONE;
       page = FcCharSetNextPage(all, map, &next)) {
    if (page + 0xFF < first || page > last) continue;
    for (FcChar32 i = 0; i < 256; ++i)
      if ((map[i / 32] >> (i % 32)) & 1) {
        const FcChar32 c = page + i;
        if (c >= first && c <= last) FcCharSetAddChar(out, c);
      }
  }
  return out;
}

Result<void> addFaces(std::span<const uint8_t> bytes, const std::string& family,
                      std::optional<std::pair<char32_t, char32_t>> only) {
  if (family.empty()) return fail(ErrorKind::Internal, "a font needs a family name");
  ensureBundleFonts();  // the bundle makes the application font set; a folder scan would be noisy
  FontState& s = state();
  std::unique_lock hold(s.lock);
  auto path = writeTempFont(s, bytes);
  if (!path) return propagate(path);
  FcFontSet* found = FcFontSetCreate();
  int faces = 0;
  FcFreeTypeQueryAll(reinterpret_cast<const FcChar8*>(path->c_str()), -1, nullptr, &faces, found);
  if (faces <= 0 || found->nfont <= 0) {
    FcFontSetDestroy(found);
    g_remove(path->c_str());
    return fail(ErrorKind::Format, "font data is not a usable font");
  }
  FcConfig* next = nextConfig(s);
  FcFontSet* app = applicationSet(s, next);
  bool added = false;
  for (int i = 0; i < found->nfont; ++i) {
    FcPattern* face = FcPatternDuplicate(found->fonts[i]);
    FcPatternDel(face, FC_FAMILY);
    FcPatternDel(face, FC_FAMILYLANG);
    FcPatternDel(face, FC_FULLNAME);
    FcPatternDel(face, FC_FULLNAMELANG);
    FcPatternAddString(face, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddString(face, FC_FULLNAME, reinterpret_cast<const FcChar8*>(family.c_str()));
    if (only) {
      // The matcher picks fallbacks by coverage and language: with neither for ordinary text
      // the face is found only by its family name.
      FcCharSet* all = nullptr;
      FcPatternGetCharSet(face, FC_CHARSET, 0, &all);
      FcCharSet* kept = charsetWithin(all, only->first, only->second);
      FcPatternDel(face, FC_CHARSET);
      FcPatternAddCharSet(face, FC_CHARSET, kept);
      FcCharSetDestroy(kept);
      FcPatternDel(face, FC_LANG);
      FcLangSet* none = FcLangSetCreate();
      FcPatternAddLangSet(face, FC_LANG, none);
      FcLangSetDestroy(none);
    }
    if (app && FcFontSetAdd(app, face)) {
      added = true;
    } else {
      FcPatternDestroy(face);
    }
  }
  FcFontSetDestroy(found);
  if (!added) {
    FcConfigDestroy(next);
    return fail(ErrorKind::Internal, "cannot add font family " + family);
  }
  s.added.insert(*path);
  publish(s, next);
  hold.unlock();
  followHere();
  return {};
}

}  // namespace

Result<void> loadFontBytes(std::span<const uint8_t> bytes, const std::string& family) {
  return addFaces(bytes, family, std::nullopt);
}

Result<void> loadPrivateFontBytes(std::span<const uint8_t> bytes, const std::string& family, char32_t first,
                                  char32_t last) {
  if (first > last) return fail(ErrorKind::Internal, "an empty character range");
  return addFaces(bytes, family, std::make_pair(first, last));
}

std::string fontFamilyForCharacter(const TextStyle& style, char32_t c) {
  PangoContext* ctx = detail::pangoContext();
  PangoFontDescription* d = pango_font_description_new();
  pango_font_description_set_family(d, style.family.c_str());
  pango_font_description_set_weight(d, PangoWeight(std::clamp(style.weight, 100, 1000)));
  pango_font_description_set_style(d, style.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_font_description_set_absolute_size(d, std::max(1.0, style.size) * PANGO_SCALE);
  PangoFontset* set = pango_font_map_load_fontset(pango_context_get_font_map(ctx), ctx, d,
                                                  pango_context_get_language(ctx));
  pango_font_description_free(d);
  if (!set) return {};
  std::string family;
  PangoFont* font = pango_fontset_get_font(set, c);
  if (font && pango_font_has_char(font, gunichar(c))) {
    PangoFontDescription* got = pango_font_describe(font);
    if (const char* f = pango_font_description_get_family(got)) family = f;
    pango_font_description_free(got);
  }
  if (font) g_object_unref(font);
  g_object_unref(set);
  return family;
}

std::vector<std::string> fontFamilies() {
  PangoContext* ctx = detail::pangoContext();
  PangoFontFamily** families = nullptr;
  int n = 0;
  pango_font_map_list_families(pango_context_get_font_map(ctx), &families, &n);
  std::set<std::string> names;
  for (int i = 0; i < n; ++i) names.insert(pango_font_family_get_name(families[i]));
  g_free(families);
  return {names.begin(), names.end()};
}

bool hasFontFamily(const std::string& family) {
  auto all = fontFamilies();
  return std::any_of(all.begin(), all.end(),
                     [&](const std::string& f) { return g_ascii_strcasecmp(f.c_str(), family.c_str()) == 0; });
}

}  // namespace toolkit
