#!/bin/sh
# The layers as the build enforces them. Fails (exit 1) on an include that crosses a layer (also
# by a quoted path that climbs out with ".."), an include named by a macro outside the toolkit, a
# third-party header outside the packages that may use it (the composition root included), file
# or thread headers in the formula engine, a reach into another package's detail/ folder, a
# formula engine header named without its kolvane/ prefix, a second Result template, UTF
# converter or atomic writer, or a package that adds the repository root to its include path.
#
#   tools/layers/check_layers.sh [ROOT]      (ROOT: the checkout; default: this script's)
#
# Tests, fuzz entries, benchmarks and tools make fixtures with any library they need, so only
# the package rules hold for them (a test may build a PDF to feed the library's tests).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=${1:-$(cd "$here/../.." && pwd)}
cd "$root"

# Includes of every source file of the packages, one per line:
#   file<TAB>included path<TAB>where a quoted path with ".." lands, from the checkout's top
# An include named by a macro is listed as "(macro)".
list_includes() {
  for top in base toolkit pdf kolvane kolvane_paint vellumor_formula app launcher; do
    [ -d "$top" ] || continue
    find "$top" \( -name '*.cc' -o -name '*.h' -o -name '*.cpp' \) -type f
  done | sort | while IFS= read -r f; do
    # Each as its opening mark and path ("pdf/worker.h as "pdf/worker.h); a macro as "(macro) NAME".
    sed -n -e 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*\([<"][^>"]*\)[>"].*/\1/p' \
           -e 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*\([^<"[:space:]].*\)/(macro) \1/p' "$f" |
      while IFS= read -r inc; do
        case "$inc" in
          "(macro)"*) printf '%s\t(macro)\t\t%s\n' "$f" "${inc#(macro) }"; continue ;;
        esac
        path=${inc#?}
        landed=
        case "$inc" in
          \"*..*) landed=$(realpath -m --relative-to=. "$(dirname "$f")/$path") ;;
        esac
        printf '%s\t%s\t%s\t%s\n' "$f" "$path" "$landed" "$inc"
      done
  done
}

list_includes | awk -F '\t' '
# The package a file belongs to.
function pkg_of_file(f,   p) {
  # The composition root: app/main.cc and the wiring files beside it, with their tests.
  if (f ~ /^app\/[^\/]*$/ || f ~ /^app\/tests\//) return "root"
  split(f, p, "/")
  if (p[1] == "app") return "app/" p[2]
  if (p[1] == "kolvane") return "kolvane"
  if (p[1] == "toolkit") return "toolkit"
  return p[1]
}
# The package an include names (its first folder), or "" for the file'"'"'s own headers.
function pkg_of_include(inc,   p, n) {
  n = split(inc, p, "/")
  if (n < 2) return ""
  if (p[1] == "base" || p[1] == "testing") return "base"
  if (p[1] == "toolkit" || p[1] == "platform") return "toolkit"
  if (p[1] == "pdf") return "pdf"
  if (p[1] ~ /^(ast|font|layout|lexer|macros|parser|source|symbols|kolvane)$/) return "kolvane"
  if (p[1] == "kolvane_paint") return "kolvane_paint"
  if (p[1] == "vellumor_formula") return "vellumor_formula"
  if (p[1] ~ /^(shell|rich|notes|editor|library|canvas|onenote)$/) return "app/" p[1]
  return ""
}
function fixture(f) { return f ~ /(^|\/)(tests|fuzz)\// }
# Third-party libraries beside the system and C++ headers, and the packages that may use each.
function thirdParty(inc) {
  if (inc ~ /^mupdf\//) return "mupdf"
  if (inc ~ /^(gtk|gdk|glib|gio|pango|cairo|fontconfig|freetype|harfbuzz)/ || inc == "ft2build.h" || inc ~ /^hb(-|\.h$)/) return "gui"
  if (inc ~ /^gtest\/|^gmock\/|^benchmark\//) return "testing"
  if (inc ~ /^unicode\//) return "icu"
  if (inc == "sodium.h" || inc ~ /^sodium\//) return "sodium"
  if (inc == "zip.h" || inc == "zipconf.h") return "zip"
  if (inc ~ /^simdjson/) return "simdjson"
  if (inc ~ /^nlohmann\//) return "json"
  if (inc ~ /^curl\//) return "curl"
  if (inc ~ /^(png|jpeglib|zlib)\.h$/ || inc ~ /^openssl\//) return "codec"
  return ""
}
function bad(f, inc, why) { printf "%s: includes \"%s\": %s\n", f, inc, why; failed = 1 }
BEGIN {
  # Who may include whom (besides itself and base/, which everyone may use).
  allow["kolvane"] = ""
  allow["toolkit"] = ""
  allow["pdf"] = ""
  allow["launcher"] = " toolkit "
  allow["kolvane_paint"] = " kolvane toolkit "
  allow["vellumor_formula"] = " kolvane_paint kolvane toolkit "
  allow["app/shell"] = " toolkit "
  allow["app/rich"] = " app/shell vellumor_formula kolvane_paint kolvane toolkit "
  allow["app/notes"] = " pdf app/rich app/shell vellumor_formula kolvane_paint kolvane toolkit "
  ui = " app/notes app/rich app/shell vellumor_formula kolvane_paint kolvane toolkit "
  allow["app/editor"] = ui " app/canvas "
  allow["app/library"] = ui
  allow["app/canvas"] = ui
  allow["app/onenote"] = ui
  # Fixtures of tests may also make PDFs directly.
  fixtureExtra["app/library"] = " pdf "
  fixtureExtra["app/editor"] = " pdf "
  fixtureExtra["app/canvas"] = " pdf "
  fixtureExtra["app/onenote"] = " pdf "
  fixtureExtra["app/rich"] = " pdf "
  fixtureExtra["kolvane"] = ""
  # The other libraries, by the packages that may use them (the composition root: none of these).
  lib["icu"] = " app/rich "
  lib["sodium"] = " app/shell app/notes app/library app/canvas "
  lib["zip"] = " app/notes "
  lib["simdjson"] = " app/notes "
  lib["json"] = " app/shell app/notes app/editor app/library app/canvas app/onenote root "
  lib["curl"] = " app/shell "
  lib["codec"] = " toolkit "
}
{
  f = $1; inc = $2; landed = $3
  from = pkg_of_file(f)
  if (inc == "(macro)") {
    # FreeType names its headers by macros; nowhere else may an include hide its target.
    if (!fixture(f) && from != "toolkit" && from != "launcher") bad(f, $4, "an include named by a macro hides what it reaches")
    next
  }
  if (inc ~ /^\//) { bad(f, inc, "an absolute include reaches outside the packages"); next }
  # The formula engine touches no files and starts no threads.
  if (from == "kolvane" && !fixture(f) && inc ~ /^(fstream|filesystem|thread)$/) {
    bad(f, inc, "kolvane/ reads no files and starts no threads")
    next
  }
  # Third-party headers: MuPDF only in pdf/; GTK, GDK, Cairo, Pango, fontconfig, FreeType and
  # HarfBuzz only in toolkit/ and launcher/; the other libraries where the table above says.
  tp = thirdParty(inc)
  if (tp == "mupdf") {
    if (from != "pdf") bad(f, inc, "MuPDF lives only in pdf/")
    next
  }
  if (tp == "gui") {
    if (fixture(f)) next
    if (from == "base" || from == "kolvane") { bad(f, inc, from "/ is pure C++"); next }
    # The shell runs its loop on GLib (no drawing); MuPDF brings its own FreeType.
    if (from == "app/shell" && inc ~ /^(glib|gio)/) next
    if (from == "pdf" && inc !~ /^(gtk|gdk|pango|cairo)/) next
    if (from != "toolkit" && from != "launcher")
      bad(f, inc, "GTK, Cairo, Pango, FreeType and HarfBuzz live only in toolkit/ and launcher/")
    next
  }
  if (tp == "testing") next
  if (tp != "") {
    if (fixture(f)) next
    if (from == "base" || from == "kolvane") { bad(f, inc, from "/ is pure C++"); next }
    if (!index(lib[tp], " " from " ")) bad(f, inc, from "/ may not use " tp)
    next
  }
  if (from == "root") next
  # A quoted path that climbs out with ".." counts as the file it lands on.
  if (landed != "") {
    if (landed ~ /^\.\./) { bad(f, inc, "reaches outside the checkout"); next }
    lp = pkg_of_file(landed)
    if (lp != from) {
      if (fixture(f) || (lp != "base" && !index(allow[from], " " lp " ")))
        bad(f, inc, "a path with \"..\" reaches into " lp "/")
      else
        bad(f, inc, "another package is included by its name, not by a path with \"..\"")
      next
    }
  }
  to = pkg_of_include(inc)
  # The engine publishes its headers as kolvane/<folder>/...; each folder of kolvane/src keeps
  # its detail/ headers to itself and includes them as "detail/...".
  if (to == "kolvane") {
    if (inc !~ /^kolvane\//) { bad(f, inc, "formula engine headers are included as kolvane/..."); next }
    if (inc ~ /\/detail\//) { bad(f, inc, "reaches into another package'"'"'s detail/"); next }
  }
  if (to == "" || to == from) next
  # Another package'"'"'s internals.
  if (inc ~ /\/detail\//) { bad(f, inc, "reaches into another package'"'"'s detail/"); next }
  if (to == "base") next
  if (index(allow[from], " " to " ")) next
  if (fixture(f) && index(fixtureExtra[from], " " to " ")) next
  bad(f, inc, from "/ may not use " to "/")
}
END { exit failed }
' || status=1

# One of each: the Result template, the UTF-8/UTF-16 converter, the atomic writer.
one_of() {
  what=$1 pattern=$2 home=$3
  found=$(grep -rlE --include='*.h' --include='*.cc' "$pattern" base toolkit pdf kolvane kolvane_paint vellumor_formula app launcher 2>/dev/null |
    grep -vE "^$home" | grep -vE '(^|/)(tests|fuzz)/' || true)
  if [ -n "$found" ]; then
    echo "a second $what outside $home:"
    echo "$found" | sed 's/^/  /'
    status=1
  fi
}
# The font reader's own Result is on its way out (its owners port it); nothing else may join it.
one_of "Result template" 'class (\[\[nodiscard\]\] )?Result[[:space:]]*(\{|<|$)' 'base/include/base/result.h' 
one_of "UTF-8 decoder" '(0x|0X)[Ee]0\)?[[:space:]]*==[[:space:]]*(0x|0X)[Cc]0|>>[[:space:]]*5\)?[[:space:]]*==[[:space:]]*6' base/src/utf.cc
# An atomic writer flushes a file and renames it: only SwapFile does both.
writers=$(for f in $(grep -rlE --include='*.cc' 'fsync[[:space:]]*\(' base toolkit pdf kolvane kolvane_paint vellumor_formula app launcher 2>/dev/null); do
  case "$f" in base/src/swap_file.cc|*/tests/*|*/fuzz/*) continue ;; esac
  grep -lE 'rename[[:space:]]*\(' "$f" || true
done)
if [ -n "$writers" ]; then
  echo "a second atomic writer outside base/src/swap_file.cc:"
  echo "$writers" | sed 's/^/  /'
  status=1
fi

# No package adds the repository root to its include path.
roots=$(grep -rnE --include=CMakeLists.txt 'include_directories\([^)]*\$\{(PROJECT|CMAKE)_SOURCE_DIR\}[[:space:]]*\)' . 2>/dev/null |
  grep -vE '^\./(build[^/]*|node_modules|tools/layers/tests)/' || true)
if [ -n "$roots" ]; then
  echo "the repository root as an include path:"
  echo "$roots" | sed 's/^/  /'
  status=1
fi

exit ${status:-0}
