#!/bin/sh
# Sets up the machine, builds everything and runs every test.
set -eu
cd "$(dirname "$0")"
./scripts/setup.sh
JOBS="$(nproc 2>/dev/null || echo 2)"
cd build
ctest --output-on-failure -j "$JOBS"
