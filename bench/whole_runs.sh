#!/usr/bin/env bash
# Whole runs of the console program against a peer finite-element program (FreeFEM,
# "FreeFem++-nw", installed for this benchmark only) on the same problems at the same
# true error: both sides print it against the closed form. For each case the console
# program runs first (untimed) for its true error; the peer's mesh (or adaptation
# tolerance) is then taken as the coarsest of a fixed ladder that reaches at most that
# error; then PAIRS timed runs alternate between the two and the median wall-time
# ratio (console / peer) is printed, with the console program's speedup on four workers
# (its one-worker time over its four-worker time: above 1 when four are faster).
#
#   bench/whole_runs.sh build/console/morvane6c [pairs] [cases...]
#
# Cases: square_fixed square_fixed6 square_adaptive square_adaptive7 lshape lshape7
#        cube heat modes modes6 (default: all but the 10^6-unknown ones).
set -u
prog=$(readlink -f "${1:?usage: whole_runs.sh path/to/morvane6c [pairs] [cases...]}")
pairs=${2:-3}
shift $(( $# >= 2 ? 2 : 1 ))
cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=(square_fixed square_adaptive square_adaptive7 lshape cube heat modes)
here=$(cd "$(dirname "$0")/whole_runs" && pwd)
peer=${PEER:-FreeFem++-nw}
command -v "$peer" >/dev/null || { echo "no $peer: apt-get install freefem++ libfreefem++" >&2; exit 2; }
# The Debian peer looks for its plugins under its own version's folder.
export FF_LOADPATH=${FF_LOADPATH:-/usr/lib/freefem++}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# case -> script, console substitutions, peer parameter and its ladder
setup() {
  peer_script=""
  # Steps of 2^(1/4): the peer is matched at the first rung that reaches our error.
  ladder_n="8 10 11 13 16 19 22 27 32 38 45 54 64 76 90 107 128 152 181 215 256 304 362 430 512 609 724 861 1024"
  ladder_e="0.1 0.05 0.02 0.01 0.005 0.002 0.001 0.0005 0.0002 0.0001 0.00005 0.00002 0.00001 0.000005 0.000002 0.000001 0.0000005 0.0000002 0.0000001"
  case $1 in
    square_fixed) script=square_fixed; subst="s/NGRID_HERE/160/"; key=N_HERE; ladder=$ladder_n ;;
    square_fixed6) script=square_fixed; subst="s/NGRID_HERE/500/"; key=N_HERE; ladder=$ladder_n ;;
    # The smooth square is met by the peer's faster way, a uniform mesh (its own adaptive
    # runs, square_adaptive.edp, take several times longer to the same error).
    square_adaptive) script=square_adaptive; subst="s/ERRLIM_HERE/1e-6/"; peer_script=square_fixed; key=N_HERE; ladder=$ladder_n ;;
    square_adaptive7) script=square_adaptive; subst="s/ERRLIM_HERE/1e-7/"; peer_script=square_fixed; key=N_HERE; ladder=$ladder_n ;;
    lshape) script=lshape; subst="s/ERRLIM_HERE/1e-6/"; key=E_HERE; ladder=$ladder_e ;;
    lshape7) script=lshape; subst="s/ERRLIM_HERE/1e-7/"; key=E_HERE; ladder=$ladder_e ;;
    cube) script=cube; subst="s/NGRID_HERE/24/"; key=N_HERE; ladder="4 6 8 10 12 14 16 20 24 28 32 40" ;;
    heat) script=heat; subst="s/ERRLIM_HERE/1e-4/"; key=STEPS_HERE; ladder=$ladder_n ;;
    modes) script=modes; subst="s/ERRLIM_HERE/1e-5/"; key=N_HERE; ladder=$ladder_n ;;
    modes6) script=modes; subst="s/ERRLIM_HERE/1e-6/"; key=N_HERE; ladder=$ladder_n ;;
    *) echo "unknown case $1" >&2; return 1 ;;
  esac
  peer_script=${peer_script:-$script}
}

now() { date +%s.%N; }
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# Runs the console program on case script with the given workers; prints "seconds error".
run_console() {
  local name=$1 threads=$2
  local dir="$work/c$threads"
  mkdir -p "$dir"
  rm -f "$dir/$name".p[0-9]* "$dir/$name.eig"
  sed "$subst; s/THREADS_HERE/$threads/" "$here/$script.pde" > "$dir/$name.pde"
  local t0 t1
  t0=$(now)
  (cd "$dir" && "$prog" "$name" > run.out 2>&1)
  t1=$(now)
  local err
  case $script in
    heat)  # the history's last value, at t = 1
      err=$(tr -s ' ' '\n' < "$dir/$name.p01" 2>/dev/null | grep -v "^$" | tail -1) ;;
    modes)  # the largest relative error of the five eigenvalues
      err=$(grep -E "^ *[0-9]+: " "$dir/$name.eig" 2>/dev/null | head -5 | awk -F': ' \
            'BEGIN {split("2 5 5 8 10", m, " "); pi = atan2(0, -1)}
             {e = $2 / (m[NR] * pi * pi) - 1; if (e < 0) e = -e; if (e > w) w = e} END {print w + 0}') ;;
    *) err=$(grep -ho "TRUEERR=[ ]*[-0-9.eE+]*" "$dir/$name.p01" 2>/dev/null | tail -1 | awk '{print $NF}' | sed 's/=//') ;;
  esac
  echo "$(echo "$t1 - $t0" | bc) ${err:-nan}"
}

# Runs the peer with its parameter; prints "seconds error".
run_peer() {
  local value=$1 dir="$work/peer"
  mkdir -p "$dir"
  sed "s/$key/$value/; s/STEPS_HERE/$value/" "$here/$peer_script.edp" > "$dir/case.edp"
  local t0 t1
  t0=$(now)
  (cd "$dir" && "$peer" -v 0 case.edp > run.out 2>&1)
  t1=$(now)
  echo "$(echo "$t1 - $t0" | bc) $(grep -o "TRUEERR [-0-9.eE+]*" "$dir/run.out" | awk '{print $2}')"
}

printf "%-17s %11s %11s %9s %9s %9s %8s\n" case console_err peer_err console_s peer_s ratio speedup4
for c in "${cases[@]}"; do
  setup "$c" || continue
  read -r _ target <<< "$(run_console "$c" 1)"
  chosen=""
  for v in $ladder; do
    read -r _ got <<< "$(run_peer "$v")"
    if [ -n "$got" ] && awk -v g="$got" -v t="$target" 'BEGIN {exit !(g <= t)}'; then chosen=$v; break; fi
  done
  if [ -z "$chosen" ]; then echo "$c: the peer does not reach $target on its ladder"; continue; fi
  mine=() theirs=() four=() ratios=() speedups=()
  peer_err=""
  for ((p = 1; p <= pairs; ++p)); do
    read -r a _ <<< "$(run_console "$c" 1)"
    read -r b peer_err <<< "$(run_peer "$chosen")"
    read -r d _ <<< "$(run_console "$c" 4)"
    mine+=("$a") theirs+=("$b")
    ratios+=("$(echo "$a / $b" | bc -l)") speedups+=("$(echo "$a / $d" | bc -l)")
  done
  printf "%-17s %11.3e %11.3e %9.2f %9.2f %9.2f %8.2f\n" "$c" "$target" "$peer_err" \
    "$(printf "%s\n" "${mine[@]}" | median)" "$(printf "%s\n" "${theirs[@]}" | median)" \
    "$(printf "%s\n" "${ratios[@]}" | median)" "$(printf "%s\n" "${speedups[@]}" | median)"
done
