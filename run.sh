#!/usr/bin/env bash
# Sets up what is missing, builds (Release) and starts Vellumor in a window.
set -euo pipefail
cd "$(dirname "$0")"
if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
  echo "run.sh: no display found (set DISPLAY or WAYLAND_DISPLAY, or run under xvfb-run)" >&2
  exit 1
fi
./tools/setup.sh
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build build -j "$(nproc)" --target bundle
exec build/bundle/vellumor "$@"
