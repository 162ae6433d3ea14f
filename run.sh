#!/bin/sh
# Sets up the machine, builds everything and runs the console program morvane6c:
# on the script (and switches) given, or else on a copy of an example in build/run/,
# whose problem log it shows afterwards. The exit code is the program's.
set -eu
root="$(cd "$(dirname "$0")" && pwd)"
"$root/scripts/setup.sh"
program="$root/build/console/morvane6c"
if [ $# -gt 0 ]; then
  exec "$program" "$@"
fi
run="$root/build/run"
rm -rf "$run"
mkdir -p "$run"
cp "$root"/examples/*.pde "$root"/examples/*.inc "$root"/examples/*.tbl "$run"/
cd "$run"
echo "morvane6c plate.pde (in $run)"
status=0
"$program" plate.pde || status=$?
echo "--- plate.log"
cat plate.log
# The summary's print file: the centre value and the integral, against 1/16 and 1/36.
if [ -f plate.p01 ]; then
  echo "--- plate.p01"
  cat plate.p01
fi
exit "$status"
