#!/usr/bin/env bash
# Builds every fuzz target with clang and libFuzzer and runs each for SECONDS:
#   fuzz/run_fuzzers.sh SECONDS [TARGET...]
# A target also stops after FUZZ_RUNS inputs (default two million), whichever comes first.
# FUZZ_JOBS targets run at once (default: half the cores). Inputs are capped at 16 KiB, which
# reaches every structure of every format and keeps a large regression seed from slowing a run.
# New inputs collect in build/fuzz/work/<target>; an input that breaks a target lands in
# build/fuzz/artifacts/<target>, to be fixed and kept in fuzz/regressions/<target> under the
# fault's name.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:?usage: run_fuzzers.sh SECONDS [TARGET...]}
shift
build="$root/build/fuzz"
jobs=${FUZZ_JOBS:-$(( $(nproc) / 2 > 0 ? $(nproc) / 2 : 1 ))}

flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -gline-tables-only"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVLK_FUZZ=ON -DVLK_BUILD_TESTS=OFF \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target vlk_fuzz_targets

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for source in "$root"/fuzz/targets/*.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi

# A small quarantine keeps ASan's own memory down. A single allocation over 256 MB is a finding
# (-malloc_limit_mb); the whole process, with the sanitizers' shadow memory and the fuzzer's corpus,
# may grow to 2 GB before that counts as running out of memory.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1:quarantine_size_mb=16}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp}
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8

# Each run's scratch files go into a folder of its own (in memory where there is /dev/shm), removed
# when the run ends: a target that aborts on a finding cannot remove its own.
scratch_parent=/dev/shm
[ -d "$scratch_parent" ] && [ -w "$scratch_parent" ] || scratch_parent=${TMPDIR:-/tmp}

run_one() {
  local target=$1
  local work="$build/work/$target" artifacts="$build/artifacts/$target/"
  mkdir -p "$work" "$artifacts"
  local seeds=("$root/fuzz/corpus/$target" "$root/tests/fixtures")
  [ -d "$root/fuzz/regressions/$target" ] && seeds+=("$root/fuzz/regressions/$target")
  local scratch
  scratch=$(mktemp -d "$scratch_parent/vlk-fuzz-$target-XXXXXX")
  VLK_FUZZ_SCRATCH_BASE="$scratch" "$build/fuzz/fuzz_$target" -max_total_time="$seconds" \
    -runs="${FUZZ_RUNS:-2000000}" -max_len=16384 -rss_limit_mb=2048 -timeout=1 \
    -malloc_limit_mb=256 -print_final_stats=1 -artifact_prefix="$artifacts" \
    "$work" "${seeds[@]}" >"$build/$target.log" 2>&1
  echo $? >"$build/$target.rc"
  rm -rf "$scratch"
}

mkdir -p "$build"
failed=0
set +e
for target in "${targets[@]}"; do
  rm -f "$build/$target.rc"
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 1; done
  run_one "$target" &
done
wait
set -e
printf '%-16s %-6s %12s %8s %8s\n' target result inputs cov ft
for target in "${targets[@]}"; do
  if [ "$(cat "$build/$target.rc" 2>/dev/null)" = 0 ]; then result=ok; else result=FAILED; failed=1; fi
  log="$build/$target.log"
  inputs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n1 || true)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n1 | cut -d' ' -f2 || true)
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -n1 | cut -d' ' -f2 || true)
  printf '%-16s %-6s %12s %8s %8s\n' "$target" "$result" "${inputs:-?}" "${cov:-?}" "${ft:-?}"
  [ "$result" = ok ] || echo "  see $log and $build/artifacts/$target/"
done
exit $failed
