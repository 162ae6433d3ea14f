#!/bin/sh
# Installs the system packages the build needs (only those missing), then
# configures and builds into ./build. Shared by run.sh and test.sh.
set -eu
cd "$(dirname "$0")/.."

# python3-ezdxf only writes drawings for the DXF import tests (they skip without it);
# ghostscript and x11-common only serve the drawing tests: EPS rendering and the colour-name table.
# python3-vtk9 and netcdf-bin are the independent readers of the VTK and netCDF export tests;
# imagemagick, poppler-utils and fonts-liberation check the GUI's image exports, printed pages and plot fonts.
# qt6-base-dev builds the GUI program; fonts-dejavu-core gives its offscreen tests a font.
PACKAGES="g++ cmake ninja-build libgtest-dev libgmock-dev libbenchmark-dev ccache liblapack-dev python3-ezdxf ghostscript x11-common python3-vtk9 netcdf-bin qt6-base-dev fonts-dejavu-core fonts-liberation imagemagick poppler-utils"
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "Installing:$missing"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 update -qq
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 install -y -qq $missing
fi

# The compiler cache lives outside the clone so that fresh clones reuse it.
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/morvane6-ccache}"
# Paths relative to the source folder, so that every clone and work tree shares hits.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
# With debug information ccache also hashes the build folder; the folder only names
# source paths in that information, so leave it out and let clones hit each other.
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
JOBS="$(nproc 2>/dev/null || echo 2)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$JOBS"
