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

struct FontState {
  FcConfig* config = nullptr;
  PangoFontMap* fontMap = nullptr;
  PangoContext* context = nullptr;
  std::atomic<unsigned> generation{1};
  std::string tempDir;  // holds fonts given as bytes
  int tempCount = 0;
  std::set<std::string> added;  // a file added twice would only duplicate its faces
};

void removeTempFonts();

// A font map and context on the shared configuration. Pango's font maps and contexts are not
// thread-safe, so each thread that lays out text (the UI thread, the file queue that packs
// notes) gets its own; the fontconfig configuration underneath is shared.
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
    // An empty configuration: no system font folders, no user rules.
    st->config = FcConfigCreate();
    FcConfigParseAndLoadFromMemory(st->config, reinterpret_cast<const FcChar8*>(kAliases), FcFalse);
    makeMap(st->config, st->fontMap, st->context);
    std::atexit(removeTempFonts);
    return st;
  }();
  return *s;
}

// The font map of a thread other than the one that first used fonts; it follows the fonts
// added since it was made.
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

void changed() {
  FontState& s = state();
  pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(s.fontMap));
  pango_context_changed(s.context);
  ++s.generation;
}

void removeTempFonts() {
  FontState& s = state();
  if (s.tempDir.empty()) return;
  for (int i = 0; i < s.tempCount; ++i)
    g_remove((s.tempDir + "/font-" + std::to_string(i)).c_str());
  g_rmdir((s.tempDir + "/empty").c_str());
  g_rmdir(s.tempDir.c_str());
}

bool isFontFileName(const std::string& name) {
  auto dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  std::string ext = name.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == "ttf" || ext == "otf" || ext == "ttc" || ext == "otc";
}

Result<void> addFile(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  std::string key = real ? real : path;
  free(real);
  if (state().added.count(key)) return {};
  int faces = 0;
  FcFreeTypeQueryAll(reinterpret_cast<const FcChar8*>(path.c_str()), -1, nullptr, &faces, nullptr);
  if (faces <= 0) return fail(ErrorKind::Format, "not a usable font: " + path);
  if (!FcConfigAppFontAddFile(state().config, reinterpret_cast<const FcChar8*>(path.c_str())))
    return fail(ErrorKind::Io, "cannot add font: " + path);
  state().added.insert(key);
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
    if (g_file_test(dir.c_str(), G_FILE_TEST_IS_DIR)) (void)loadFontFolder(dir);
    FontState& s = state();
    if (hasAnyFace(s.config)) return;
    std::fprintf(stderr, "vellumor: no usable fonts in %s, using the system's fonts\n", dir.c_str());
    for (const char* system : {"/usr/share/fonts", "/usr/local/share/fonts"})
      if (g_file_test(system, G_FILE_TEST_IS_DIR))
        FcConfigAppFontAddDir(s.config, reinterpret_cast<const FcChar8*>(system));
    if (hasAnyFace(s.config))
      changed();
    else
      std::fprintf(stderr, "vellumor: no fonts found, text cannot be measured\n");
  });
}

}  // namespace

namespace detail {

PangoContext* pangoContext() {
  ensureBundleFonts();
  FontState& s = state();
  if (std::this_thread::get_id() == firstThread()) return s.context;
  thread_local ThreadFonts mine;
  const unsigned now = s.generation.load();
  if (!mine.context) {
    makeMap(s.config, mine.fontMap, mine.context);
  } else if (mine.generation != now) {
    pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(mine.fontMap));
    pango_context_changed(mine.context);
  }
  mine.generation = now;
  return mine.context;
}

unsigned fontGeneration() { return state().generation; }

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
  int added = 0;
  for (const std::string& n : names)
    if (isFontFileName(n) && addFile(dir + "/" + n)) ++added;
  if (added > 0) changed();
  return added;
}

Result<void> loadFontFile(const std::string& path) {
  if (!g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR)) return fail(ErrorKind::Io, "no font file: " + path);
  auto r = addFile(path);
  if (r) changed();
  return r;
}

namespace {

// Fonts given as bytes live in a private temporary folder, removed at exit.
Result<std::string> writeTempFont(std::span<const uint8_t> bytes) {
  if (bytes.size() < 12) return fail(ErrorKind::Format, "font data too short");
  FontState& s = state();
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
  std::string path = s.tempDir + "/font-" + std::to_string(s.tempCount);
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
  auto path = writeTempFont(bytes);
  if (!path) return fail(path.error());
  auto r = addFile(*path);
  if (!r) {
    g_remove(path->c_str());
    return fail(ErrorKind::Format, "font data is not a usable font");
  }
  changed();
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
  auto path = writeTempFont(bytes);
  if (!path) return fail(path.error());
  FontState& s = state();
  FcFontSet* found = FcFontSetCreate();
  int faces = 0;
  FcFreeTypeQueryAll(reinterpret_cast<const FcChar8*>(path->c_str()), -1, nullptr, &faces, found);
  if (faces <= 0 || found->nfont <= 0) {
    FcFontSetDestroy(found);
    g_remove(path->c_str());
    return fail(ErrorKind::Format, "font data is not a usable font");
  }
  // Adding a folder makes sure the application font set exists; ours holds no fonts yet.
  if (!FcConfigGetFonts(s.config, FcSetApplication)) {
    const std::string empty = s.tempDir + "/empty";
    g_mkdir(empty.c_str(), 0700);
    FcConfigAppFontAddDir(s.config, reinterpret_cast<const FcChar8*>(empty.c_str()));
  }
  FcFontSet* app = FcConfigGetFonts(s.config, FcSetApplication);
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
  if (!added) return fail(ErrorKind::Internal, "cannot add font family " + family);
  s.added.insert(*path);
  changed();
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
