#!/usr/bin/env bash
# Whole runs of the console program against a peer finite-element program (FreeFEM,
# "FreeFem++-nw", installed for this benchmark only) on the same problems at the same
# true error. Both errors are measured here, the same way for both programs: each
# exports its solution on one fine grid (the console program a TABLE, the peer a text
# file) and grid_error.awk integrates the squared difference from the closed form by
# the trapezoidal rule; neither program's own integral is read. The eigenvalue case
# reads both programs' eigenvalues against (m^2 + n^2) pi^2.
#
# For each case the console program runs first (untimed) for its error. The peer's
# parameter (mesh size, steps or adaptation tolerance) walks a ladder of steps 2^(1/4)
# until its error reaches ours, and then a finer ladder of steps 2^(1/16) between the
# last two rungs; the peer's time at our error is read off a log-log line through the
# rungs either side of the match (SIDE of them each side, two for the cube, whose
# conjugate gradients jump in time from one mesh size to the next), so a ratio never
# hangs on one rung. Then PAIRS timed rounds alternate: the console program on one
# worker, the peer on each of those rungs, the console program on four workers. The
# medians print as a table ready to paste: both errors, the console program's times on
# one and on four workers, the peer's time, their ratio (console on one worker / peer)
# and the one-worker time over the four-worker time (above 1 when four are faster);
# beneath it the peer's rungs with their errors and times, and the machine's load
# before and after (figures taken on a shared machine say so).
#
#   bench/whole_runs.sh build/console/morvane6c [pairs] [cases...]
#
# Cases: square_fixed square_fixed6 square_adaptive square_adaptive7 lshape lshape7
#        cube heat modes modes6 (default: all but the 10^6-unknown ones).
# TASKSET=11-14 pins every run to those processors.
set -u
prog=$(readlink -f "${1:?usage: whole_runs.sh path/to/morvane6c [pairs] [cases...]}")
pairs=${2:-3}
shift $(( $# >= 2 ? 2 : 1 ))
cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=(square_fixed square_adaptive square_adaptive7 lshape cube heat modes)
here=$(cd "$(dirname "$0")/whole_runs" && pwd)
peer=${PEER:-FreeFem++-nw}
# The cube's peer script loads the 3-D meshes of libfreefem++.
command -v "$peer" >/dev/null || { echo "no $peer: apt-get install freefem++ libfreefem++" >&2; exit 2; }
# The Debian peer looks for its plugins under its own version's folder.
export FF_LOADPATH=${FF_LOADPATH:-/usr/lib/freefem++}
pin=()
[ -n "${TASKSET:-}" ] && pin=(taskset -c "$TASKSET")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# case -> script, console substitutions, peer parameter and its ladder, the error grid
setup() {
  peer_script="" side=1 box="0 1 0 1" dim=2 grid=1000 kind=square
  # Steps of 2^(1/4), refined near the match.
  ladder_n="8 10 11 13 16 19 22 27 32 38 45 54 64 76 90 107 128 152 181 215 256 304 362 430 512 609 724 861 1024"
  ladder_e="0.1 0.05 0.02 0.01 0.005 0.002 0.001 0.0005 0.0002 0.0001 0.00005 0.00002 0.00001 0.000005 0.000002 0.000001 0.0000005 0.0000002 0.0000001"
  case $1 in
    square_fixed) script=square_fixed; subst="s/NGRID_HERE/160/"; key=N_HERE; ladder=$ladder_n ;;
    square_fixed6) script=square_fixed; subst="s/NGRID_HERE/500/"; key=N_HERE; ladder=$ladder_n ;;
    # The smooth square is met by the peer's faster way, a uniform mesh (its own adaptive
    # runs, square_adaptive.edp, take several times longer to the same error).
    square_adaptive) script=square_adaptive; subst="s/ERRLIM_HERE/1e-6/"; peer_script=square_fixed; key=N_HERE; ladder=$ladder_n ;;
    square_adaptive7) script=square_adaptive; subst="s/ERRLIM_HERE/1e-7/"; peer_script=square_fixed; key=N_HERE; ladder=$ladder_n ;;
    lshape) script=lshape; subst="s/ERRLIM_HERE/1e-6/"; key=E_HERE; ladder=$ladder_e kind=lshape box="-1 1 -1 1" ;;
    lshape7) script=lshape; subst="s/ERRLIM_HERE/1e-7/"; key=E_HERE; ladder=$ladder_e kind=lshape box="-1 1 -1 1" ;;
    cube) script=cube; subst="s/NGRID_HERE/24/"; key=N_HERE; ladder="4 6 8 10 12 14 16 20 24 28 32 40"
          kind=cube dim=3 box="0 1 0 1 0 1" grid=100 side=2 ;;
    heat) script=heat; subst="s/ERRLIM_HERE/1e-4/"; key=STEPS_HERE; ladder=$ladder_n kind=heat ;;
    modes) script=modes; subst="s/ERRLIM_HERE/1e-5/"; key=N_HERE; ladder=$ladder_n kind="" ;;
    modes6) script=modes; subst="s/ERRLIM_HERE/1e-6/"; key=N_HERE; ladder=$ladder_n kind="" ;;
    *) echo "unknown case $1" >&2; return 1 ;;
  esac
  peer_script=${peer_script:-$script}
  read -r x0 x1 y0 y1 z0 z1 <<< "$box"
  local points="$((grid + 1)), $((grid + 1))"
  [ "$dim" = 3 ] && points="$points, $((grid + 1))"
  table_item="TABLE(u) POINTS = ($points) FILE 'grid.tbl'"
  # A time-dependent run exports at its end time.
  if [ "$kind" = heat ]; then table_item="PLOTS\n  FOR t = 1\n    $table_item"; fi
}

now() { date +%s.%N; }
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# The error of a grid file (table=1: a console TABLE export).
grid_error() {
  awk -v kind="$kind" -v dim="$dim" -v m="$grid" -v table="$2" -v x0="$x0" -v x1="$x1" -v y0="$y0" \
    -v y1="$y1" -v z0="${z0:-0}" -v z1="${z1:-0}" -f "$here/grid_error.awk" "$1" 2>/dev/null || echo nan
}

# The largest relative error of the first five eigenvalues in a file of "k: value" lines.
mode_error() {
  grep -E "^ *[0-9]+: " "$1" 2>/dev/null | head -5 | awk -F': ' \
    'BEGIN {split("2 5 5 8 10", m, " "); pi = atan2(0, -1)}
     {e = $2 / (m[NR] * pi * pi) - 1; if (e < 0) e = -e; if (e > w) w = e} END {print (NR == 5) ? w : "nan"}'
}

# Runs the console program on the case with the given workers; prints its seconds, and
# with "measure" its error instead (an untimed run that exports the grid).
run_console() {
  local name=$1 threads=$2 mode=${3:-}
  local dir="$work/c$threads"
  mkdir -p "$dir"
  rm -f "$dir/$name".p[0-9]* "$dir/$name.eig" "$dir"/grid*.tbl
  local item=""
  [ "$mode" = measure ] && item=$table_item
  sed "$subst; s/THREADS_HERE/$threads/; s|^ *TABLE_HERE|  $item|" "$here/$script.pde" > "$dir/$name.pde"
  local t0 t1
  t0=$(now)
  (cd "$dir" && "${pin[@]}" "$prog" "$name" > run.out 2>&1)
  t1=$(now)
  if [ "$mode" != measure ]; then echo "$t1 - $t0" | bc; return; fi
  if [ -z "$kind" ]; then mode_error "$dir/$name.eig"; return; fi
  local table
  table=$(ls "$dir"/grid*.tbl 2>/dev/null | tail -1)
  if [ -n "$table" ]; then grid_error "$table" 1; else echo nan; fi
}

# Runs the peer with its parameter; prints its seconds, or with "measure" its error on
# the grid, or with "own" the error it prints itself.
run_peer() {
  local value=$1 mode=${2:-} dir="$work/peer"
  mkdir -p "$dir"
  rm -f "$dir/grid.txt"
  sed "s/$key/$value/; s/STEPS_HERE/$value/" "$here/$peer_script.edp" > "$dir/case.edp"
  if [ "$mode" = measure ] && [ -n "$kind" ]; then
    # The solution on the grid, appended after the script's own end.
    local at="u(X0 + (X1 - X0)*i/M, Y0 + (Y1 - Y0)*j/M)" loops="for (int j = 0; j <= M; j++) for (int i = 0; i <= M; i++)"
    if [ "$dim" = 3 ]; then
      at="u(X0 + (X1 - X0)*i/M, Y0 + (Y1 - Y0)*j/M, Z0 + (Z1 - Z0)*k/M)"
      loops="for (int k = 0; k <= M; k++) $loops"
    fi
    { echo "{"
      echo "  real M = $grid, X0 = $x0, X1 = $x1, Y0 = $y0, Y1 = $y1, Z0 = ${z0:-0}, Z1 = ${z1:-0};"
      echo "  ofstream grid(\"grid.txt\");"
      echo "  grid.precision(12);"
      echo "  $loops grid << $at << \"\\n\";"
      echo "}"; } >> "$dir/case.edp"
  fi
  local t0 t1
  t0=$(now)
  (cd "$dir" && "${pin[@]}" "$peer" -v 0 case.edp > run.out 2>&1)
  t1=$(now)
  case $mode in
    measure) [ -n "$kind" ] && grid_error "$dir/grid.txt" 0 || own_error "$dir/run.out" ;;
    own) own_error "$dir/run.out" ;;
    *) echo "$t1 - $t0" | bc ;;
  esac
}

# The error the peer prints itself (its high-order quadrature, or its eigenvalues).
own_error() { grep -o "TRUEERR [-0-9.eE+]*" "$1" | awk '{print $2}'; }

# Values strictly between two rungs at steps of 2^(1/16) (rounded for an integer ladder).
finer() {
  awk -v a="$1" -v b="$2" 'BEGIN {
    whole = (a == int(a) && b == int(b)); r = 2 ^ (1 / 16); if (b < a) r = 1 / r
    for (v = a * r; (b > a) ? v < b * 0.999 : v > b * 1.001; v *= r) {
      w = whole ? int(v + 0.5) : sprintf("%.3g", v)
      if (w != a && w != b && w != last) print w
      last = w
    }}'
}

# The peer's error at a rung, measured once, into peer_err.
declare -A peer_err
measure_peer() { [ -n "${peer_err[$1]:-}" ] || peer_err[$1]=$(run_peer "$1" measure); }
below() { awk -v g="$1" -v t="$2" 'BEGIN {exit !(g != "nan" && g != "" && g <= t)}'; }

load() { echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) processors, load average$(uptime | sed 's/.*load average[s]*://')"; }
echo "start: $(load)"
echo
echo "| case | console error | peer error above | peer error below | console 1 worker s | console 4 workers s | peer s | ratio | 4 workers over 1 |"
echo "|---|---|---|---|---|---|---|---|---|"
notes=()
for c in "${cases[@]}"; do
  setup "$c" || continue
  peer_err=()
  target=$(run_console "$c" 1 measure)
  [ "$target" != nan ] || { notes+=("$c: no console error (see its run)"); continue; }
  # The coarse ladder to the first rung at our error, then the finer one before it.
  # Rungs whose own error is over twice ours are passed over unmeasured.
  rungs=() prev=""
  declare -A far=()
  for v in $ladder; do
    if ! below "$(run_peer "$v" own)" "$(awk -v t="$target" 'BEGIN {print 2 * t}')"; then
      far[$v]=1 rungs+=("$v") prev=$v
      continue
    fi
    measure_peer "$v"
    if below "${peer_err[$v]}" "$target"; then
      [ -n "$prev" ] && rungs+=($(finer "$prev" "$v"))
      rungs+=("$v")
      break
    fi
    rungs+=("$v")
    prev=$v
  done
  match=-1
  for ((i = 0; i < ${#rungs[@]}; ++i)); do
    [ -n "${far[${rungs[$i]}]:-}" ] && continue
    measure_peer "${rungs[$i]}"
    if below "${peer_err[${rungs[$i]}]}" "$target"; then match=$i; break; fi
  done
  unset far
  if [ $match -lt 0 ]; then notes+=("$c: the peer does not reach $target on its ladder"); continue; fi
  # SIDE rungs above our error and SIDE at or below it (more of the ladder when needed).
  timed=()
  for ((i = match - side; i < match; ++i)); do [ $i -ge 0 ] && timed+=("${rungs[$i]}"); done
  # Past the match, the finer ladder on towards twice (or half) the matched value.
  m0=${rungs[$match]}
  rest=($(finer "$m0" "$(awk -v v="$m0" -v up="$(echo $ladder | awk '{print ($2 > $1)}')" \
                         'BEGIN {print up ? 2 * v : v / 2}')"))
  timed+=("$m0")
  for ((i = 0; i < side - 1 && i < ${#rest[@]}; ++i)); do timed+=("${rest[$i]}"); done
  above=nan below_e=nan
  [ $match -gt 0 ] && above=${peer_err[${rungs[$((match - 1))]}]}
  below_e=${peer_err[${rungs[$match]}]}
  for v in "${timed[@]}"; do measure_peer "$v"; done
  mine=() four=() ratios=() speedups=() peers=()
  declare -A rung_times=()
  for ((p = 1; p <= pairs; ++p)); do
    a=$(run_console "$c" 1)
    fit_in=""
    for v in "${timed[@]}"; do
      b=$(run_peer "$v")
      rung_times[$v]+="$b "
      fit_in+="${peer_err[$v]} $b"$'\n'
    done
    d=$(run_console "$c" 4)
    b=$(printf "%s" "$fit_in" | awk -v target="$target" -f "$here/fit_time.awk")
    mine+=("$a") four+=("$d") peers+=("$b")
    ratios+=("$(echo "$a / $b" | bc -l)") speedups+=("$(echo "$a / $d" | bc -l)")
  done
  printf "| %s | %.3e | %.3e | %.3e | %.2f | %.2f | %.2f | %.2f | %.2f |\n" "$c" "$target" "$above" "$below_e" \
    "$(printf "%s\n" "${mine[@]}" | median)" "$(printf "%s\n" "${four[@]}" | median)" \
    "$(printf "%s\n" "${peers[@]}" | median)" \
    "$(printf "%s\n" "${ratios[@]}" | median)" "$(printf "%s\n" "${speedups[@]}" | median)"
  line="$c, peer rungs:"
  for v in "${timed[@]}"; do
    line+=" $v: $(printf "%.3e" "${peer_err[$v]}") $(printf "%.2fs" "$(printf "%s\n" ${rung_times[$v]} | median)");"
  done
  notes+=("$line")
  unset rung_times
done
echo
for line in "${notes[@]}"; do echo "$line"; done
echo "end: $(load)"
