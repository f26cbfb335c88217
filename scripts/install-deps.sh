#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the program need; only what is missing.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config
  # the linker the build asks for: links the many test programs in a fraction of GNU ld's time, and
  # leaves out of the benchmark's tag-writer process the libraries it never calls
  lld
  # libraries
  qt6-base-dev libxml2-dev libxslt1-dev
  libavformat-dev libavcodec-dev libavutil-dev libswresample-dev
  libsdl2-dev libcurl4-openssl-dev libcdio-dev
  # the code page of text files written without a byte-order mark (CUE sheets)
  libuchardet-dev
  # HTTPS certificates the update check verifies against; openssl makes the tests' self-signed one
  ca-certificates openssl
  zlib1g-dev libjpeg-dev libpng-dev libvorbis-dev libogg-dev
  # tests
  libgtest-dev libgmock-dev libxml2-utils python3 python3-mutagen sox id3v2 mp3val
  # time zones the file-time tests switch between
  tzdata
  # the fonts the windows ask for by name, so offscreen pictures look the same everywhere
  fonts-dejavu-core
  # the icon theme the toolbars and buttons fall back to when the desktop has none
  adwaita-icon-theme
  # encoders, taggers and outside readers the program and the tests call
  ffmpeg lame flac vorbis-tools musepack-tools wavpack mp3gain vorbisgain
  # benchmark only: the split benchmark's comparison tool
  shntool
  # benchmark only: the comparison reader of the facade benchmark
  libtag1-dev
  # benchmark only: the X server the main window's start-up is timed on, and the damage extension's
  # client library that sees the window's first drawing
  xvfb libxcb-damage0-dev
  # the fuzz build (./test.sh --fuzz)
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# The package lists may be stale or absent on a new machine: refresh once, then install.
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
