#!/bin/bash
# The thin and sharp solids of the examples folder meshed at every NGRID from 10 to 120:
# for each run its outcome (done, the mesher's failure message, another error, killed at
# the time limit) and its wall time, then the count of each outcome per shape.
# Usage: bench/thin_layers_sweep.sh [morvane6c] [first] [last] [jobs] [shapes]
set -u
here=$(cd "$(dirname "$0")" && pwd)
program=${1:-$here/../build/console/morvane6c}
first=${2:-10}
last=${3:-120}
jobs=${4:-3}
shapes=${5:-thin_wedge thin_shell thin_disk thin_tube}
limit=300
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

one() {
  local shape=$1 n=$2 base=${1}_${2}
  sed "s/^  ngrid = .*/  ngrid = $n/" "$here/../examples/$shape.pde" > "$work/$base.pde"
  local start=$(date +%s.%N)
  (cd "$work" && HOME=$work timeout $limit "$program" "$base" < /dev/null > "$base.out" 2>&1)
  local rc=$? took=$(echo "$(date +%s.%N) - $start" | bc)
  local outcome
  if [ $rc -eq 124 ]; then outcome=killed
  elif grep -q -- "--DONE--" "$work/$base.out"; then outcome=done
  elif grep -q "Mesh Construction Has Failed" "$work/$base.log" 2>/dev/null; then outcome=failed
  else outcome="error:$(grep -m1 -o -E '(Error|\*\*\*\*\*)[^\n]{0,60}' "$work/$base.out" | head -1 | tr ' ' '_')"
  fi
  printf "%s %3d %-8s %6.1fs\n" "$shape" "$n" "$outcome" "$took"
}
export -f one
export here program work limit

for shape in $shapes; do
  seq "$first" "$last" | xargs -P "$jobs" -I{} bash -c "one $shape {}"
done | sort -k1,1 -k2,2n | tee "$work/all.txt"
echo
awk '{ split($3, o, ":"); count[$1 " " o[1]]++ } END { for (k in count) print k, count[k] }' "$work/all.txt" | sort
