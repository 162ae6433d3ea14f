#!/bin/sh
# Builds the tests under AddressSanitizer with UndefinedBehaviorSanitizer
# (./build-asan) and under ThreadSanitizer (./build-tsan), each out of tree, and
# runs the CTest cases matching the given regular expression (all when none is
# given), building only the named target when a second argument gives one:
#   scripts/sanitize.sh                       the whole suite, both configurations
#   scripts/sanitize.sh 'PlotStream' test_drawing
# SANITIZERS names the configurations ("asan tsan" by default), JOBS the
# parallel jobs. Any sanitizer report fails the run. After the AddressSanitizer cases
# of the whole suite (or whenever FUZZ_INPUTS is set) the fuzz driver runs FUZZ_INPUTS
# mutated example scripts (100; FUZZ_SECONDS each at most, FUZZ_SEED its seed); its
# findings are kept in build-asan/fuzz-findings.
# Not part of ./test.sh.
set -eu
cd "$(dirname "$0")/.."
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/morvane6-ccache}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
JOBS="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
PATTERN="${1:-}"
TARGET="${2:-}"
SKIP=""

# One configuration: its folder and flags; the sanitizer options are already in
# the environment when the cases run.
run() {
  dir="$1"
  flags="$2"
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANE_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags"
  cmake --build "$dir" -j "$JOBS" ${TARGET:+--target "$TARGET"}
  (cd "$dir" && ctest --output-on-failure -j "$JOBS" ${PATTERN:+-R "$PATTERN"} ${SKIP:+-E "$SKIP"})
}

# The cases that test the program's own fault handler itself: under AddressSanitizer
# they run apart, with the handler allowed, since elsewhere the sanitizer keeps
# SIGSEGV for itself.
HANDLER_CASES='PlatformDeathTest|WorkerPool\.(FatalSignals|StackOverflowInATask|SameSignalTwice)'
# The undefined-behaviour checker tests an object's readability through a pipe: under
# the few file descriptors this case leaves a run it cannot make one and reports every
# object it checks as invalid, whatever the program does.
FD_STARVED_CASES='OutputFaults\.ARunShortOfOpenFilesIsDoneOrSaysWhatItCouldNotOpen'


for config in ${SANITIZERS:-asan tsan}; do
  case "$config" in
    asan)
      # Redzones make ASan frames several times larger: a 2000-deep chain of definitions
      # that needs under 1 MB of an 8 MB stack in a normal build overflows 8 MB here.
      ulimit -s 65536 2>/dev/null || true
      # The program's own SIGSEGV handler would turn a fault into a message and exit 0:
      # under the sanitizer the fault must be reported as one.
      export ASAN_OPTIONS="detect_leaks=1:allow_user_segv_handler=0"
      export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
      SKIP="$HANDLER_CASES|$FD_STARVED_CASES"
      run build-asan "-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
      SKIP=""
      if [ -z "$PATTERN" ]; then
        (cd build-asan && ASAN_OPTIONS="detect_leaks=1" ctest --output-on-failure -R "$HANDLER_CASES")
      fi
      # Mutated example scripts through the sanitized console program: with the whole
      # suite, or when FUZZ_INPUTS is given (0 skips).
      if { [ -z "$PATTERN" ] || [ -n "${FUZZ_INPUTS:-}" ]; } && [ "${FUZZ_INPUTS:-100}" -gt 0 ]; then
        cmake --build build-asan -j "$JOBS" --target morvane6c fuzz_scripts
        build-asan/tests/fuzz_scripts build-asan/console/morvane6c examples build-asan/fuzz-findings \
          "${FUZZ_INPUTS:-100}" "${FUZZ_SECONDS:-20}" "${FUZZ_SEED:-48}"
      fi
      unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
      ;;
    tsan)
      # A stack that overflows inside the sanitizer's own frames leaves its state broken
      # when the handler jumps out: that case dies now and then here, never in a plain build.
      # The sanitizer keeps at most 65536 frames of a stack: a script nested past the
      # program's stack guard recurses deeper than that by design, and the sanitizer
      # itself fails there (ASan runs that case).
      SKIP='WorkerPool\.StackOverflowInATask|ScriptDepth\.AnExpressionNestedPastTheStackIsAnErrorInsideIt'
      TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan.supp" run build-tsan "-fsanitize=thread"
      SKIP=""
      ;;
    *)
      echo "Unknown sanitizer configuration: $config (asan or tsan)" >&2
      exit 2
      ;;
  esac
done
