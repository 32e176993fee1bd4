#!/bin/sh
# The check must fail on a tree with planted bad includes, and name each one.
here=$(cd "$(dirname "$0")" && pwd)
if out=$("$here/check_layers.sh" "$here/tests/planted" 2>&1); then
  echo "the check passed a tree with bad includes"
  exit 1
fi
for want in 'app/library/reaches_pdf.cc: includes "pdf/worker.h"' \
            'kolvane/src/parser/draws.cc: includes "toolkit/canvas.h"' \
            'kolvane/src/parser/draws.cc: includes "cairo.h"' \
            'kolvane/src/parser/draws.cc: includes "layout/box.h"' \
            'kolvane/src/parser/draws.cc: includes "kolvane/macros/detail/definers.h"' \
            'app/notes/reach_in.cc: includes "rich/detail/runs.h"' \
            'app/editor/climbs.cc: includes "../../pdf/include/pdf/worker.h"' \
            'app/editor/hidden.cc: includes "WORKER"' \
            'app/library/shapes.cc: includes "hb.h"' \
            'kolvane/src/layout/files.cc: includes "fstream"' \
            'kolvane/src/layout/files.cc: includes "filesystem"' \
            'kolvane/src/layout/files.cc: includes "thread"' \
            'kolvane/src/layout/files.cc: includes "png.h"' \
            'app/shell/packs.cc: includes "simdjson.h"' \
            'app/shell/packs.cc: includes "zip.h"' \
            'app/rich/signs.cc: includes "sodium.h"' \
            'app/wiring.cc: includes "mupdf/fitz.h"' \
            'app/wiring.cc: includes "gtk/gtk.h"' \
            'app/rich/own_result.h' \
            'app/notes/writer.cc' \
            'app/rich/decode.cc' \
            'the repository root as an include path'; do
  case "$out" in
    *"$want"*) ;;
    *) echo "not reported: $want"; echo "$out"; exit 1 ;;
  esac
done
echo "every planted fault reported"
