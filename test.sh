#!/usr/bin/env bash
# Sets up what is missing, builds, and runs every test.
# A second build tree runs the tests of the outside-input readers under AddressSanitizer + UBSan;
# a third builds the fuzz targets with clang and runs each for a moment.
set -euo pipefail
cd "$(dirname "$0")"
./tools/setup.sh

JOBS=$(nproc)
launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# Paths inside the checkout count relative to the build folder, so a clone in another folder
# (CI's) reuses what this machine's compiler cache already holds.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" >/dev/null
cmake --build build -j "$JOBS"
status=0
(cd build && ctest --output-on-failure -j "$JOBS" --timeout 300) || status=$?

if [[ ${VELLUMOR_SKIP_ASAN:-0} != 1 ]]; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLUMOR_SANITIZE=ON \
        -DVELLUMOR_BENCH=OFF "${launcher[@]}" >/dev/null
  cmake --build build-asan -j "$JOBS" --target input_tests
  (cd build-asan && ctest --output-on-failure -j "$JOBS" -L input --timeout 600) || status=$?
fi

# A third tree builds the libFuzzer targets with clang (and only what they need) and runs each
# briefly from its corpus, so the fuzz build cannot rot. VELLUMOR_SKIP_FUZZ=1 skips it.
if [[ ${VELLUMOR_SKIP_FUZZ:-0} != 1 ]]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DVELLUMOR_FUZZ=ON -DVELLUMOR_BENCH=OFF \
        "${launcher[@]}" >/dev/null
  cmake --build build-fuzz -j "$JOBS" --target fuzz_targets
  tools/fuzz/smoke.sh build-fuzz || status=$?
fi
exit $status
