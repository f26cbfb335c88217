#!/usr/bin/env bash
# Redraws the pictures the README shows (docs/*.png) from the tests that draw the real windows:
# builds the window tests into the test build folder and runs the picture's test with
# VLK_UPDATE_DOC_SCREENSHOTS=1, which copies its screenshot into docs/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/test-debug"
"$root/scripts/build.sh" "$build" RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG" -- test_app
QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy LC_ALL=C.UTF-8 VLK_UPDATE_DOC_SCREENSHOTS=1 \
  "$build/tests/test_app" --gtest_brief=1 --gtest_filter='MainForm.AnAlbumOpenedFromItsSheetIsReadyToSplit'
ls -l "$root/docs/first-split.png"
