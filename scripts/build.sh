#!/usr/bin/env bash
# Configures and builds into a build folder:
#   build.sh BUILD_DIR BUILD_TYPE [extra cmake options...] [-- target...]
# Without targets everything the configuration holds is built.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; type=$2; shift 2
options=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do options+=("$1"); shift; done
[ $# -gt 0 ] && shift
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "${options[@]+"${options[@]}"}" >/dev/null
cmake --build "$dir" --parallel "$(nproc)" "${targets[@]+"${targets[@]}"}"
