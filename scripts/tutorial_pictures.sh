#!/bin/sh
# Draws the tutorial's pictures: runs every script of docs/tutorial under the GUI
# program on the offscreen platform, each in a folder and HOME of its own, and puts
# the PNG pictures its plots ask for into OUTDIR (docs/tutorial when none is given):
#   scripts/tutorial_pictures.sh build/gui/Morvane6
#   scripts/tutorial_pictures.sh build/gui/Morvane6 build/tutorial-pictures
# A script that fails to end done, or draws no picture, fails the whole.
set -eu
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 MORVANE6 [OUTDIR]" >&2
  exit 2
fi
program="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
cd "$(dirname "$0")/.."
tutorial="$PWD/docs/tutorial"
out="${2:-$tutorial}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
status=0
for script in "$tutorial"/*.pde; do
  name="$(basename "$script" .pde)"
  work="$scratch/$name"
  mkdir -p "$work/home"
  cp "$script" "$work/"
  (cd "$work" && HOME="$work/home" QT_QPA_PLATFORM=offscreen LC_NUMERIC=C "$program" -S "$name.pde" >"$work/output" 2>&1) || {
    echo "$name: the program ended with $?" >&2
    status=1
    continue
  }
  if ! grep -q -- "--DONE--" "$work/$name.log"; then
    echo "$name: the run did not end done:" >&2
    cat "$work/$name.log" >&2
    status=1
    continue
  fi
  found=0
  for picture in "$work/$name"_*.png; do
    [ -f "$picture" ] || continue
    cp "$picture" "$out/"
    found=1
  done
  if [ "$found" -eq 0 ]; then
    echo "$name: the run drew no PNG picture" >&2
    status=1
  fi
done
exit $status
