#!/usr/bin/env bash
# Runs every fuzz binary of a fuzz build tree for a short while from its corpus, so the targets
# keep compiling and starting. New corpus inputs land in a scratch folder, never in the checkout;
# an input that crashes a target is kept in BUILD_DIR/fuzz/findings.
# usage: tools/fuzz/smoke.sh BUILD_DIR [RUNS]
set -uo pipefail
build=${1:?usage: smoke.sh BUILD_DIR [RUNS]}
runs=${2:-${VELLUMOR_FUZZ_RUNS:-2000}}
jobs=${VELLUMOR_FUZZ_JOBS:-$(nproc)}
# The font and drawing libraries' process-lifetime caches are no leaks.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")/../.." && pwd)/base/testing/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vellumor-fuzz-smoke.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
# An input that crashes a target is kept here, to be added to its corpus once mended.
findings=$build/fuzz/findings
mkdir -p "$findings"
declare -A corpus=()
if [[ -f $build/fuzz/corpora.txt ]]; then
  while IFS='=' read -r name dir; do [[ -n $name ]] && corpus[$name]=$dir; done <"$build/fuzz/corpora.txt"
fi
smoke() {
  local bin=$1 name dir
  name=$(basename "$bin")
  dir=${corpus[$name]:-}
  mkdir -p "$scratch/$name"
  # -entropic=0: the entropic schedule's bookkeeping would take most of a short run.
  if "$bin" -runs="$runs" -max_total_time=60 -timeout=10 -rss_limit_mb=1024 -malloc_limit_mb=1024 \
       -entropic=0 -print_final_stats=0 -artifact_prefix="$findings/$name-" "$scratch/$name" ${dir:+"$dir"} \
       >"$scratch/$name.log" 2>&1; then
    echo "fuzz smoke: $name ok"
  else
    echo "fuzz smoke: $name FAILED (last lines of its log follow)"
    tail -n 30 "$scratch/$name.log"
    return 1
  fi
}
status=0
for bin in "$build"/fuzz/fuzz_*; do
  [[ -x $bin ]] || continue
  while (($(jobs -rp | wc -l) >= jobs)); do wait -n || status=1; done
  smoke "$bin" &
done
while (($(jobs -rp | wc -l) > 0)); do wait -n || status=1; done
exit $status
