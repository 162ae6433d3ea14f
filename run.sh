#!/bin/sh
# Sets up the machine, builds everything and runs the demonstration driver.
set -eu
cd "$(dirname "$0")"
./scripts/setup.sh
./build/demo/mrvn_demo "$@"
