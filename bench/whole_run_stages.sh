#!/usr/bin/env bash
# Wall time of a whole console run by stage, on one worker and on four, for one or
# more builds of the console program side by side: mesh, renumbering, structure,
# assembly, factor (with the sweep plans), the iterative solve, the error measures.
#
# Each run is sampled by perf (300 per second on every thread); the run's time is cut
# into 100 ms slices and each slice goes to the stage that most of its samples, over
# all threads, belong to, by the function they fall in. A slice's stage is thus the
# one the run was in, whichever threads worked in it, so the stages add up to the
# wall time and read the same for one worker as for four. The runs interleave (each
# repetition runs every build on every worker count in turn) and the medians print as
# a table ready to paste, with the machine's load before and after.
#
#   bench/whole_run_stages.sh [-r reps] [-c cpus] case morvane6c [morvane6c...]
#
# Cases: square (the fixed square at about 10^6 unknowns), cube (about 10^5).
# NGRID sets another size of either case.
# Cpus: the taskset list, default 10-13 (four processors for four workers).
set -u
reps=3
cpus=10-13
while getopts "r:c:" o; do
  case $o in
    r) reps=$OPTARG ;;
    c) cpus=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
case_name=${1:?usage: whole_run_stages.sh [-r reps] [-c cpus] square|cube morvane6c...}
shift
[ $# -ge 1 ] || { echo "no console program given" >&2; exit 2; }
command -v perf >/dev/null || { echo "no perf" >&2; exit 2; }
here=$(cd "$(dirname "$0")/whole_runs" && pwd)
case $case_name in
  square) script=square_fixed; subst="s/NGRID_HERE/${NGRID:-500}/" ;;
  cube) script=cube; subst="s/NGRID_HERE/${NGRID:-24}/" ;;
  *) echo "unknown case $case_name" >&2; exit 2 ;;
esac
progs=()
for p in "$@"; do progs+=("$(readlink -f "$p")"); done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stages="mesh renumber structure assembly factor solve measure other"

# Prints the seconds of each stage of a perf record, in the order of $stages.
stage_times() {
  perf script -i "$1" -F tid,time,ip,sym 2>/dev/null | awk -v names="$stages" '
    function stage(s) {
      # The factor and what a hold builds for the sweeps (first: the workers of
      # the factor run in the shares of a sweep plan).
      if (s ~ /ic_factor|ic_spread_row|SparseMx::factor|sweep_plan::build|sweep_plan::refill|sweep_plan::pass_entries|share_levels|check_symmetry|symmetric_rows|build_sweep_rows|rows_packed/) return "factor"
      # The solve: products, sweeps, vector kernels and the Krylov steps.
      if (s ~ /SparseMx::mv|ic_lower|ic_upper|lu_solve|by_pieces|over_blocks|real_vector|run_share|stage_count::wait_for|fused_pass|sparsecg|krylov/) return "solve"
      if (s ~ /centroid_order|renumbering/) return "renumber"
      if (s ~ /build_structure|link_matrix|map_matrix|lay_rows/) return "structure"
      if (s ~ /add_submatrix|load_submatrix|dmatrix::product|element_matrix|add_direct_sum|add_point_matrix/) return "assembly"
      if (s ~ /measures::/) return "measure"
      if (s ~ /nodefront|relaxer|coremesh|feature_grid|compmesh|push_to_surface/) return "mesh"
      return ""
    }
    { t = $2 + 0; if (!started) { t0 = t; started = 1 }
      $1 = ""; $2 = ""; s = stage($0); b = int((t - t0) * 10); if (b > last) last = b
      if (s != "") n[b, s]++ }
    END {
      split(names, list, " ")
      for (b = 0; b <= last; ++b) {
        best = "other"; most = 0
        for (i in list) if (n[b, list[i]] > most) { most = n[b, list[i]]; best = list[i] }
        sec[best] += 0.1
      }
      for (i = 1; i <= length(list); ++i) printf "%.1f ", sec[list[i]]
      print ""
    }'
}

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

load() { echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) processors, load average$(uptime | sed 's/.*load average[s]*://')"; }
started=$(load)
for ((r = 1; r <= reps; ++r)); do
  for ((b = 0; b < ${#progs[@]}; ++b)); do
    for workers in 1 4; do
      dir="$work/b$b-w$workers"
      mkdir -p "$dir"
      sed "$subst; s/THREADS_HERE/$workers/; /TABLE_HERE/d" "$here/$script.pde" > "$dir/run.pde"
      t0=$(date +%s.%N)
      (cd "$dir" && taskset -c "$cpus" perf record -q -F 300 -o perf.data "${progs[$b]}" run > run.out 2>&1)
      t1=$(date +%s.%N)
      echo "$(echo "$t1 - $t0" | bc) $(stage_times "$dir/perf.data")" >> "$work/b$b-w$workers.times"
    done
  done
done

echo "start: $started"
echo
header="| program | workers | wall s |" rule="|---|---|---|"
for s in $stages; do header+=" $s s |" rule+="---|"; done
echo "$header"
echo "$rule"
speedups=()
for ((b = 0; b < ${#progs[@]}; ++b)); do
  name="$(basename "$(dirname "${progs[$b]}")")/$(basename "${progs[$b]}")"
  for workers in 1 4; do
    f="$work/b$b-w$workers.times"
    row="| $name | $workers | $(printf "%.1f" "$(awk '{print $1}' "$f" | median)") |"
    col=2
    for s in $stages; do
      row+=" $(printf "%.1f" "$(awk -v c=$col '{print $c}' "$f" | median)") |"
      col=$((col + 1))
    done
    echo "$row"
  done
  one=$(awk '{print $1}' "$work/b$b-w1.times" | median)
  four=$(awk '{print $1}' "$work/b$b-w4.times" | median)
  line="$name: four workers over one $(echo "scale=2; $one / $four" | bc); by stage:"
  col=2
  for s in $stages; do
    line+=" $s $(paste <(awk -v c=$col '{print $c}' "$work/b$b-w1.times" | median) \
                       <(awk -v c=$col '{print $c}' "$work/b$b-w4.times" | median) |
                 awk '{print ($2 > 0) ? sprintf("%.2f", $1 / $2) : "-"}')"
    col=$((col + 1))
  done
  speedups+=("$line")
done
echo
for line in "${speedups[@]}"; do echo "$line"; done
echo "end: $(load)"
