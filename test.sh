#!/usr/bin/env bash
# Installs what is missing, builds and runs every test with ctest.
#   ./test.sh          normal build
#   ./test.sh --asan   AddressSanitizer + UndefinedBehaviorSanitizer build
#   ./test.sh --fuzz SECONDS   clang + libFuzzer build, every fuzz target run for SECONDS
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
mode=debug
extra=()
fuzz_seconds=""
while [ $# -gt 0 ]; do
  case "$1" in
    --asan) mode=asan; extra+=(-DVLK_SANITIZE=ON) ;;
    --fuzz)
      fuzz_seconds=${2:-}
      if ! [[ "$fuzz_seconds" =~ ^[0-9]+$ ]]; then echo "--fuzz needs a number of seconds" >&2; exit 2; fi
      shift ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
  shift
done
"$root/scripts/install-deps.sh"
if [ -n "$fuzz_seconds" ]; then
  exec "$root/fuzz/run_fuzzers.sh" "$fuzz_seconds"
fi
if [ "$mode" = debug ]; then
  # Debug information costs a third of the compile and link time and this run never reads it; the
  # sanitizing build keeps it for its reports.
  extra+=("-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG")
fi
build="$root/build/test-$mode"
"$root/scripts/build.sh" "$build" RelWithDebInfo "${extra[@]+"${extra[@]}"}"
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Qt's own start-up allocations are not ours to chase.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp}
cd "$build"
# Each entry's time limit is set where it is defined (VLK_TEST_TIMEOUT in CMakeLists.txt).
ctest --output-on-failure --parallel "$(nproc)"
