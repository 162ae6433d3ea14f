#!/bin/sh
# Builds the tests with the address and undefined-behaviour sanitizers into
# ./build-sanitize and runs the CTest cases matching the given regular expression
# (all when none is given), building only the named target when a second argument
# gives one: scripts/sanitize.sh 'PlotStream' test_drawing
set -eu
cd "$(dirname "$0")/.."
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/morvane6-ccache}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
JOBS="$(nproc 2>/dev/null || echo 2)"
FLAGS="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMORVANE_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$FLAGS" -DCMAKE_EXE_LINKER_FLAGS="$FLAGS"
cmake --build build-sanitize -j "$JOBS" ${2:+--target "$2"}
cd build-sanitize
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j "$JOBS" ${1:+-R "$1"}
