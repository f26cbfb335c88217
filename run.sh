#!/usr/bin/env bash
# Installs what is missing, builds the program (Release) and starts it. Only the program and the
# files beside it are built; tests, benchmarks and fuzz targets are ./test.sh's.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build/release" Release \
  -DVLK_BUILD_TESTS=OFF -DVLK_BUILD_BENCH=OFF -DVLK_BUILD_FUZZ=OFF \
  -- velkin-audio-diradudo vlk_resources
exec "$root/build/release/velkin-audio-diradudo" "$@"
