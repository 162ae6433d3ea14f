#!/usr/bin/env bash
# The 3-D mesh stage against a peer mesher (gmsh, "gmsh -3" with its default 3-D
# algorithm, installed for this benchmark only) on the same solids at the same count of
# tetrahedra: the unit cube, a cylinder of radius 0.5 and height 1, and a box of two unit
# layers. The console program meshes a script without variables (it builds the mesh and
# ends); its count is read once, untimed, from a run of the same script with a variable.
# The peer's size is then scaled towards our count (its count jumps with the size, so
# the closest of a few tries is kept). PAIRS timed runs alternate between the two; the
# peer's count printed is that of the meshes it timed (read after every timed run), and
# the ratio is of the median times per tetrahedron (console / peer).
#
#   bench/peer_mesh3.sh build/console/morvane6c [pairs] [case:ngrid ...]
#
# Cases: cube, cylinder, layers (default: cube:28 cylinder:30 layers:40, each about
# 10^5 tetrahedra; cube:40 gives about 3 10^5).
set -u
prog=$(readlink -f "${1:?usage: peer_mesh3.sh path/to/morvane6c [pairs] [case:ngrid ...]}")
pairs=${2:-3}
shift $(( $# >= 2 ? 2 : 1 ))
cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=(cube:28 cylinder:30 layers:40)
peer=${PEER:-gmsh}
command -v "$peer" >/dev/null || { echo "no $peer: apt-get install --no-install-recommends gmsh" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# The console script of a case: with "u" a Laplace problem (for the count), else the mesh alone.
console_script() {
  local shape=$1 ngrid=$2 variable=$3 layers="z = 0, 1" value=""
  [ -n "$variable" ] && value="VALUE(u) = 0 "
  local outline="START(0,0) ${value}LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE"
  [ "$shape" = layers ] && layers="z = 0, 1, 2"
  [ "$shape" = cylinder ] && outline="START(0.5,0) ${value}ARC(CENTER = 0, 0) ANGLE = 360"
  printf "TITLE '%s'\nSELECT\n  ngrid = %d\n  order = 1\nCOORDINATES\n  cartesian3\n" "$shape" "$ngrid"
  [ -n "$variable" ] && printf "VARIABLES\n  u\nEQUATIONS\n  div(grad(u)) = 0\n"
  printf "EXTRUSION\n  %s\nBOUNDARIES\n  REGION 1\n    %s\n" "$layers" "$outline"
  printf "END\n"
}

peer_geometry() {
  echo 'SetFactory("OpenCASCADE");'
  case $1 in
    cube) echo 'Box(1) = {0, 0, 0, 1, 1, 1};' ;;
    cylinder) echo 'Cylinder(1) = {0, 0, 0, 0, 0, 1, 0.5};' ;;
    layers) echo 'Box(1) = {0, 0, 0, 1, 1, 1};'; echo 'Box(2) = {0, 0, 1, 1, 1, 1};'
            echo 'BooleanFragments{ Volume{1}; Delete; }{ Volume{2}; Delete; }' ;;
  esac
}

# Tetrahedra in a gmsh 4 mesh file: element blocks of type 4.
peer_count() {
  awk '/^\$Elements/ {e = 1; getline; blocks = $1; next}
       e && blocks > 0 && NF == 4 && left == 0 {if ($3 == 4) n += $4; left = $4; blocks--; next}
       e && left > 0 {left--}
       /^\$EndElements/ {e = 0}
       END {print n + 0}' "$1"
}

run_peer() {  # size -> seconds
  local t0 t1
  t0=$(now)
  "$peer" -3 "$work/solid.geo" -clmax "$1" -o "$work/solid.msh" -v 1 > /dev/null 2>&1
  t1=$(now)
  echo "$t1 - $t0" | bc -l
}

run_console() {  # -> seconds
  local t0 t1
  t0=$(now)
  (cd "$work" && HOME=$work "$prog" grid < /dev/null > grid.out 2>&1)
  t1=$(now)
  grep -q -- "--DONE--" "$work/grid.out" || { echo "console run failed" >&2; cat "$work/grid.out" >&2; exit 1; }
  echo "$t1 - $t0" | bc -l
}

printf "%-10s %5s %9s %9s %8s %8s %8s %8s\n" case ngrid ours peers h ours_s peer_s per_cell
for c in "${cases[@]}"; do
  shape=${c%%:*} ngrid=${c##*:}
  console_script "$shape" "$ngrid" u > "$work/count.pde"
  (cd "$work" && HOME=$work "$prog" count < /dev/null > count.out 2>&1)
  ours=$(grep -o "Cells=[0-9]*" "$work/count.log" | head -1 | cut -d= -f2)
  [ -n "$ours" ] || { echo "$c: no cell count" >&2; continue; }
  console_script "$shape" "$ngrid" "" > "$work/grid.pde"
  peer_geometry "$shape" > "$work/solid.geo"
  # About 5.5 tetrahedra to a cube of the size's edge; then scaled by the count.
  h=$(echo "e(l(2 * 5.5 / $ours) / 3)" | bc -l)
  best_h=$h best_off=-1
  for _ in 1 2 3 4 5 6 7 8; do
    run_peer "$h" > /dev/null
    peers=$(peer_count "$work/solid.msh")
    [ "$peers" -gt 0 ] || break
    off=$(echo "$peers / $ours" | bc -l)
    # The distance of this count from ours, as a factor (0: the same count).
    far=$(echo "x = l($off); if (x < 0) -x else x" | bc -l)
    if [ "$best_off" = -1 ] || [ "$(echo "$far < $best_off" | bc -l)" = 1 ]; then best_h=$h best_off=$far; fi
    if [ "$(echo "$off > 0.97 && $off < 1.03" | bc -l)" = 1 ]; then break; fi
    h=$(echo "$h * e(l($off) / 3)" | bc -l)
  done
  h=$best_h
  for _ in $(seq "$pairs"); do
    run_console >> "$work/ours.t"
    run_peer "$h" >> "$work/peer.t"
    peer_count "$work/solid.msh" >> "$work/peer.n"
  done
  a=$(median < "$work/ours.t") b=$(median < "$work/peer.t") peers=$(median < "$work/peer.n")
  [ "$peers" -gt 0 ] || { echo "$c: the peer made no mesh" >&2; rm -f "$work"/*.t "$work/peer.n"; continue; }
  printf "%-10s %5d %9d %9d %8.5f %8.2f %8.2f %8.2f\n" "$shape" "$ngrid" "$ours" "$peers" "$h" "$a" "$b" \
    "$(echo "($a / $ours) / ($b / $peers)" | bc -l)"
  rm -f "$work/ours.t" "$work/peer.t" "$work/peer.n"
done
